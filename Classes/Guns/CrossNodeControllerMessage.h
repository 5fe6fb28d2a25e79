#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class NodeBase;
class NodeDelegate;

// A message for nodes that may live under any of a screen's node controllers. It travels as the
// JSON data of the delegate activity "CrossNodeControllerNotify": {"Message": ..., "Nodes": [...]}.
struct CrossNodeControllerMessage {
    std::string message;
    std::vector<std::string> nodes;

    nlohmann::json toJSON() const { return nlohmann::json{{"Message", message}, {"Nodes", nodes}}; }

    // The receiver of a gun part's activities: its own delegate, else its controller's (its screen).
    static std::shared_ptr<NodeDelegate> delegateOf(const NodeBase& node);
    // Sends message to the nodes tagged target ("#" + message when target is empty) with sender
    // as the activity's node; nothing without a delegate.
    static void send(NodeBase& sender, const std::string& message, const std::string& target = "");
};

namespace GunConstants {
inline const std::string CrossNodeControllerNotify = "CrossNodeControllerNotify";
} // namespace GunConstants
