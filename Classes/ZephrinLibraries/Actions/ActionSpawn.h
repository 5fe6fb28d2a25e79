#pragma once

#include <memory>
#include <vector>

#include "Actions/ZPControlAction.h"

// Starts all its children at once and lasts until the last has finished. Reversed, children
// shorter than the spawn are wrapped as [pause, child] so that all of them end together. It can
// start part-way and be scrubbed by hand, then handed back to the clock.
class ActionSpawn : public ZPControlAction {
public:
    ActionSpawn(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID, float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    // Current time over the longest child still listed; 0 when none lasts longer than 0 s.
    float getCompletionPercent() const override;
    void advanceByTime(float seconds) override;
    std::shared_ptr<ZPAction> willStart() override;
    void willCancel() override;
    void reverseAction() override;
    void setupAsManual() override;
    void endManualControl() override;
    void endManualControlAndAutomate() override;
    void manuallySetToPercent(float percent) override;
    void childFinished(std::shared_ptr<ZPAction> child) override;

    // One manual copy per entry of the children (the same actions, set up as manual).
    void createManualActions();

private:
    // True while the constructor builds and reverses the children: this action has no shared
    // pointer yet, so wrappers made then get their parent from the factory afterwards.
    bool buildingChildren = false;
    std::vector<std::shared_ptr<ZPAction>> manualActions;
    float manualTime = 0.0f;
};
