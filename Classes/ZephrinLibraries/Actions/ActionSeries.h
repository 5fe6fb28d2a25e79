#pragma once

#include <memory>
#include <vector>

#include "Actions/ZPControlAction.h"

// Runs its children one after another: starts the first, waits for its childFinished, drops
// it and starts the next until the list is empty. It can start part-way (earlier children are
// run at their end through the controller), run in reverse, take appended actions while it
// runs, take over a first child that is already running ("FirstItemAlreadyRunning"), and be
// scrubbed by hand (manuallySetToPercent) and then handed back to the clock.
class ActionSeries : public ZPControlAction {
public:
    ActionSeries(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                 std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                 float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    // Current time over the summed durations of the children still listed; no easing curve.
    float getCompletionPercent() const override;
    // Steps the clock only; ends once the list is empty, never on time alone.
    void advanceByTime(float seconds) override;
    std::shared_ptr<ZPAction> willStart() override;
    void willCancel() override;
    void reverseAction() override;
    void appendAction(const std::shared_ptr<ZPAction>& action) override;
    void endManualControl() override;
    void endManualControlAndAutomate() override;
    void manuallySetToPercent(float percent) override;
    void childFinished(std::shared_ptr<ZPAction> child) override;

    // Runs the first child (forked children are run and dropped at once).
    void startNextAction();
    bool getFirstItemAlreadyRunning() const { return firstItemAlreadyRunning; }

private:
    // Entry i (empty entries counted) set up for manual control at percent 0; empty for an
    // empty entry or an index outside the list.
    std::shared_ptr<ZPAction> manualChildAt(int index) const;
    bool isReversedManually(const std::shared_ptr<ZPAction>& child) const;
    void forgetReversedManually(const std::shared_ptr<ZPAction>& child);

    bool firstItemAlreadyRunning = false;
    bool manualControlEnded = false;
    int manualIndex = 0;
    float manualPercent = 0.0f;
    std::shared_ptr<ZPAction> manualChild;
    // Children that a backward drag flipped; they are flipped back when passed forwards again.
    std::vector<std::shared_ptr<ZPAction>> reversedManualChildren;
};
