// The item node classes join the node factory's type table, and the node controller learns to
// answer its mount questions, when the library loads: the scene graph sits below the items
// and cannot name them itself.

#include <algorithm>
#include <set>

#include "Items/NodeAttach.h"
#include "Items/NodeMount.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeTypes.h"

namespace zp_item_node_types_detail {

// Finds the mounts that all three mount questions start from. The cast is needed because the
// search returns base nodes, and it drops any that are not really a NodeMount.
std::vector<std::shared_ptr<NodeMount>> mountsBelow(NodeBase& root)
{
    std::vector<std::shared_ptr<NodeMount>> mounts;
    for (const auto& node : root.getAllDescendantsMatching("NodeMount", "", "", "", "", ""))
        if (auto mount = std::dynamic_pointer_cast<NodeMount>(node))
            mounts.push_back(std::move(mount));
    return mounts;
}

bool listsType(const std::vector<std::string>& types, const std::string& type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Does its work in the constructor, so creating one object is enough to register the node types
// and the mount questions.
struct ItemTypeRegistration {
    ItemTypeRegistration()
    {
        ZPNodeTypes::registerType("Mount", &ZPNodeTypes::make<NodeMount>);
        ZPNodeTypes::registerType("Attach", &ZPNodeTypes::make<NodeAttach>);

        ZPNodeController::MountQueries queries;
        // The set merges types that several mounts share. Only the real types are gathered here,
        // whereas the next question also looks at the other types.
        queries.allMountTypes = [](NodeBase& root) {
            std::set<std::string> types;
            for (const auto& mount : mountsBelow(root))
                for (auto& type : mount->getRealMountTypesWithoutOrientation())
                    types.insert(std::move(type));
            return types;
        };
        queries.mountsWithType = [](NodeBase& root, const std::string& type) {
            std::vector<std::shared_ptr<NodeMount>> found;
            for (const auto& mount : mountsBelow(root)) {
                // The two lists are tested independently, so a mount that names the type in both
                // is added twice in a row.
                if (listsType(mount->getRealMountTypesWithoutOrientation(), type))
                    found.push_back(mount);
                if (listsType(mount->getOtherMountTypesWithoutOrientation(), type))
                    found.push_back(mount);
            }
            return found;
        };
        queries.maxRailMountWidth = [](NodeBase& root) {
            // The search starts at 1, so that is the answer when there are no mounts or all are
            // narrower.
            float widest = 1.0f;
            for (const auto& mount : mountsBelow(root))
                widest = std::max(widest, mount->getWidth());
            return widest;
        };
        ZPNodeController::setMountQueries(std::move(queries));
    }
};

// Nothing refers to this object; it exists for its constructor. That runs during static
// initialisation, whose order between source files is not fixed, so the type table and the query
// slot must be usable by then.
const ItemTypeRegistration registration;

}  // namespace zp_item_node_types_detail
