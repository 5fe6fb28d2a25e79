// The widget node classes join the node factory's type table when the library loads: the
// scene graph sits below the widgets and cannot name them itself.

#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCheckbox.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTab.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace zp_widget_node_types_detail {

struct WidgetTypeRegistration {
    WidgetTypeRegistration()
    {
        ZPNodeFactory::registerNodeType("TextLabel", &ZPNodeFactory::makeNodeOfClass<NodeTextLabel>);
        ZPNodeFactory::registerNodeType("NineSprite", &ZPNodeFactory::makeNodeOfClass<NodeNineSprite>);
        ZPNodeFactory::registerNodeType("Button", &ZPNodeFactory::makeNodeOfClass<NodeButton>);
        ZPNodeFactory::registerNodeType("TextMultiLine", &ZPNodeFactory::makeNodeOfClass<NodeTextMultiLine>);
        ZPNodeFactory::registerNodeType("Checkbox", &ZPNodeFactory::makeNodeOfClass<NodeCheckbox>);
        ZPNodeFactory::registerNodeType("Tab", &ZPNodeFactory::makeNodeOfClass<NodeTab>);
        ZPNodeFactory::registerNodeType("ProgressIndicator",
                                        &ZPNodeFactory::makeNodeOfClass<NodeProgressIndicator>);
    }
};

const WidgetTypeRegistration registration;

} // namespace zp_widget_node_types_detail
