#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductCommandQueue.h"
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
    // The device's record of each pending raw reward (0: none), parallel to it.
    std::vector<std::uint64_t> pendingKeptIDs;

    // Every granted reward that is not silent is kept on the device under this secure
    // dictionary key until it is handed to its screen: {"next": id, "rewards": [{"id", "reward"}]}.
    // A start-up cut short (the process killed) shows the rewards still kept at the next one.
    static constexpr const char* kUnshownRewardsKey = "KaloUnshownRewards";

private:
    KaloRewardManager() = default;
    void queuePendingRawRewards();
    // Keeps the reward on the device; its record, or 0 for a silent one.
    std::uint64_t keepUnshown(const nlohmann::json& reward);
    // Drops the records of a reward handed to its screen.
    void forgetShown(const std::shared_ptr<KaloReward>& reward);
    void loadKept();
    void saveKept();

    nlohmann::json kept_;
    bool keptLoaded_ = false;
    // The records an earlier run left, put back in front of the pending rewards at the first
    // start-up of this run.
    std::vector<std::uint64_t> earlierRunIDs_;
    bool earlierRunRestored_ = false;
};
