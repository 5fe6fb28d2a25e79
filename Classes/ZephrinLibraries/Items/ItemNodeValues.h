#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

class NodeBase;

// Reading of the mount and attach nodes' layout values: a value of the wrong type is reported
// in the node class's name and leaves the member as it was.
namespace item_node_values {

void reportBadValue(const char* nodeClass, const std::string& nodeName, const std::string& key);

// A number or unit expression evaluated with zero reference sizes; false when it is neither.
bool readNumber(const char* nodeClass, const NodeBase& node, const nlohmann::json& value, const std::string& key,
                float& out);

} // namespace item_node_values
