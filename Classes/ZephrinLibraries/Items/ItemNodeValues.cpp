/*
 * Reads layout values and looks up tree facts on behalf of item nodes. A number first passes
 * through the node's own resolver, and the caller's variable is written once the result is known
 * to be numeric, so a bad value costs a report and nothing else.
 */
#include "Items/ItemNodeValues.h"

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

namespace item_node_values {

void reportBadValue(const char* nodeClass, const std::string& nodeName, const std::string& key)
{
    NodeBase::report(std::string(nodeClass) + " setNodeValue: ignored a value of the wrong type for \"" + key +
                     "\" on node named " + nodeName + ".");
}

bool readNumber(const char* nodeClass, const NodeBase& node, const nlohmann::json& value, const std::string& key,
                float& out)
{
    const nlohmann::json resolved = node.getValueFromInput(value, zcore::Size(0.0f, 0.0f), zcore::Size(0.0f, 0.0f));
    if (!resolved.is_number()) {
        reportBadValue(nodeClass, node.getName(), key);
        return false;
    }
    out = resolved.get<float>();
    return true;
}

std::string baseResourceIDOf(const NodeBase& node)
{
    auto info = node.getBaseResourceSpecification();
    return info ? info->getBaseResourceID() : std::string();
}

// The controller is locked for the length of the call. A dead controller, a missing root and a
// root without children give the same null.
std::shared_ptr<NodeBase> topItemNode(const std::weak_ptr<ZPNodeController>& controller)
{
    auto live = controller.lock();
    if (!live)
        return nullptr;
    auto root = live->getRootNode();
    if (!root || root->getChildren().empty())
        return nullptr;
    return root->getChildren().front();
}

} // namespace item_node_values
