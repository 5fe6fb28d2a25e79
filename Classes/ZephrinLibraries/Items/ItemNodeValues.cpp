#include "Items/ItemNodeValues.h"

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"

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

} // namespace item_node_values
