#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

class NodeBase;
class ZPNodeController;

// Reading of the mount and attach nodes' layout values: a value of the wrong type is reported
// in the node class's name and leaves the member as it was. Also the facts of the tree both
// kinds of node ask for.
namespace item_node_values {

void reportBadValue(const char* nodeClass, const std::string& nodeName, const std::string& key);

// A number or unit expression evaluated with zero reference sizes; false when it is neither.
bool readNumber(const char* nodeClass, const NodeBase& node, const nlohmann::json& value, const std::string& key,
                float& out);

// The base resource a node was built from; "" when it has none.
std::string baseResourceIDOf(const NodeBase& node);
// The item node at the top of a controller's tree (its root's first child), or null.
std::shared_ptr<NodeBase> topItemNode(const std::weak_ptr<ZPNodeController>& controller);

} // namespace item_node_values
