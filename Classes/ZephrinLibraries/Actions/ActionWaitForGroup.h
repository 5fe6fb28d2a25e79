#pragma once

#include "Actions/ZPControlAction.h"

// Waits until no action of the group "WaitForGroup" is active, checking once per step, then
// ends. Its own clock does not advance.
class ActionWaitForGroup : public ZPControlAction {
public:
    ActionWaitForGroup(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                       std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                       float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    void advanceByTime(float seconds) override;

    std::string getWaitForGroup() const { return waitForGroup; }
    void setWaitForGroup(std::string group) { waitForGroup = std::move(group); }

private:
    std::string waitForGroup;
};
