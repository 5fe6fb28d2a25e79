// The widget node classes join the node factory's type table when the library loads: the
// scene graph sits below the widgets and cannot name them itself.

#include "SceneGraph/ZPNodeTypes.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCheckbox.h"
#include "Widgets/NodeCustomTableView.h"
#include "Widgets/NodeGraph.h"
#include "Widgets/NodeGridLayout.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeSlider.h"
#include "Widgets/NodeTab.h"
#include "Widgets/NodeTextEdit.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeTiledBackground.h"

namespace zp_widget_node_types_detail {

// Carries no data; it exists so that its constructor can run the registrations below as a side
// effect.
struct WidgetTypeRegistration {
    WidgetTypeRegistration()
    {
        // Pairs a type name with the address of a make function. No node is built here, but each
        // class must be complete, hence the widget headers above. A new widget needs its header
        // and a line here.
        ZPNodeTypes::registerType("TextLabel", &ZPNodeTypes::make<NodeTextLabel>);
        ZPNodeTypes::registerType("NineSprite", &ZPNodeTypes::make<NodeNineSprite>);
        ZPNodeTypes::registerType("Button", &ZPNodeTypes::make<NodeButton>);
        ZPNodeTypes::registerType("TextMultiLine", &ZPNodeTypes::make<NodeTextMultiLine>);
        ZPNodeTypes::registerType("Checkbox", &ZPNodeTypes::make<NodeCheckbox>);
        ZPNodeTypes::registerType("Tab", &ZPNodeTypes::make<NodeTab>);
        ZPNodeTypes::registerType("ProgressIndicator", &ZPNodeTypes::make<NodeProgressIndicator>);
        ZPNodeTypes::registerType("ScrollContainer", &ZPNodeTypes::make<NodeScrollContainer>);
        ZPNodeTypes::registerType("CustomTableView", &ZPNodeTypes::make<NodeCustomTableView>);
        ZPNodeTypes::registerType("TiledBackground", &ZPNodeTypes::make<NodeTiledBackground>);
        ZPNodeTypes::registerType("TextEdit", &ZPNodeTypes::make<NodeTextEdit>);
        ZPNodeTypes::registerType("GridLayout", &ZPNodeTypes::make<NodeGridLayout>);
        ZPNodeTypes::registerType("Slider", &ZPNodeTypes::make<NodeSlider>);
        ZPNodeTypes::registerType("Graph", &ZPNodeTypes::make<NodeGraph>);
    }
};

// Constructed during static initialization. C++ sets no order between the globals of different
// source files, so registerType has to work before other files' globals exist. Nothing refers to
// this object by name, so a linker may leave it out when the code sits in a static archive.
const WidgetTypeRegistration registration;

} // namespace zp_widget_node_types_detail
