#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AppShell/ZPProductCommandQueue.h"
#include "Platform/ZPLifecycleManagerSystem.h"

class KaloReward;

// The screen that reveals a reward; the reveal screen's entry unless replaced.
struct KaloRewardLinks {
    // Shows a reward with items, rubies or event currency and holds a block on reward display
    // while it is open.
    std::function<void(std::shared_ptr<KaloReward> reward)> showRewardsReceived;
};

// The one way a reward the server granted reaches the player: "GotReward" arrives here (the
// manager is the command queue's KaloRewardHandlerHook), is queued and shown one at a time on
// the currency screen (coins only) or the reveal screen (everything else). Any flow may hold
// display back with a block and a reason; rewards then wait and are shown when the last block
// is lowered. A lifecycle system, registered by KaloLifecycleSetup; the instance is made on
// first use, registers itself as the hook and is never destroyed. Main thread only.
class KaloRewardManager : public ZPLifecycleManagerSystem, public KaloRewardHandlerHook {
public:
    static KaloRewardManager* sharedManager();
    static KaloRewardLinks& links();

    // Blocks display until completeWithoutErrors. Queued rewards stay: the server has already
    // credited them, so they must still be shown.
    void reset() override;
    // Leaves the cards of the rewards still waiting out of the card manager's progress
    // baseline (it starts just before), so their reveal shows the sets' progress.
    bool startup() override;
    // Enables the manager and lowers the reset's block ("RewardManComplete").
    void completeWithoutErrors() override;

    // Raw until enabled; then queued, and shown when nothing blocks display.
    void addRewardFromJson(const nlohmann::json& reward) override;
    void incrementBlockRewardHandling(const std::string& reason);
    // The decrement that brings the counter to 0 shows the next queued reward. A surplus one
    // is alerted and clamped at 0.
    void decrementBlockRewardHandling(const std::string& reason);
    // Folds every queued reward into the oldest, which stays the only entry.
    void mergeQueuedRewards();
    // Shows the oldest queued reward; alerted and refused while blocked or with nothing queued.
    void processNextReward();
    void progressSeasonTasksForReward(const std::shared_ptr<KaloReward>& reward);
    // Posts "RewardDidNotShow" with the block trail; nothing with an empty trail.
    void logRewardDidNotShow();

    bool isEnabled = false;
    // Rewards are shown only while it is 0; never below 0.
    std::int32_t blockRewardHandling = 0;
    // Every change since the counter was last 0: "<counter>:<reason>;".
    std::string blockTrail;
    std::deque<std::shared_ptr<KaloReward>> rewardQueue;
    // Arrived before the first completeWithoutErrors, in arrival order.
    std::vector<nlohmann::json> pendingRawRewards;

private:
    KaloRewardManager() = default;
    void queuePendingRawRewards();
};
