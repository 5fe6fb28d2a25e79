#pragma once

#include "Actions/ZPOneShotAction.h"

// Calls the target node's notify with "Message" and the calling node when it ends (gun parts and
// emitters react; the base node ignores it). Sends nothing when either node is gone.
class ActionNotify : public ZPOneShotAction {
public:
    ActionNotify(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                 std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                 float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    void end() override;

    std::string getMessage() const { return message; }

private:
    std::string message;
};
