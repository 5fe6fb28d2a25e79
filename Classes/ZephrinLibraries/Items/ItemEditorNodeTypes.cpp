// The editor's interaction nodes join the node factory's type table when the library loads.

#include "Items/NodeArc.h"
#include "Items/NodeOrbControl.h"
#include "SceneGraph/ZPNodeTypes.h"

namespace item_editor_node_types_detail {

struct EditorTypeRegistration {
    EditorTypeRegistration()
    {
        ZPNodeTypes::registerType("Arc", &ZPNodeTypes::make<NodeArc>);
        ZPNodeTypes::registerType("OrbControl", &ZPNodeTypes::make<NodeOrbControl>);
    }
};

const EditorTypeRegistration editorRegistration;

}  // namespace item_editor_node_types_detail
