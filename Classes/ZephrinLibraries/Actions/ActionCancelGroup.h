#pragma once

#include "Actions/ZPControlAction.h"

// Cancels the active action of the group named by its "Group" when it ends: at once without a
// "Duration". Its own group is cleared so that running it does not compete with that group.
class ActionCancelGroup : public ZPControlAction {
public:
    ActionCancelGroup(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                      std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                      float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    std::shared_ptr<ZPAction> willStart() override;
    void willEnd() override;
    void manualStart() override;
    void manualEnd() override;
    void start() override;
    void end() override;

    std::string getCancelGroup() const { return cancelGroup; }

private:
    std::string cancelGroup;
};
