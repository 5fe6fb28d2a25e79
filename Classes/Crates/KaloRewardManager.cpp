#include "Crates/KaloRewardManager.h"

#include <algorithm>

#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "Crates/CurrencyReceivedScreen.h"
#include "Crates/KaloReward.h"
#include "Crates/KaloRewardSeams.h"
#include "Crates/RewardsReceivedScreen.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPMixpanelHelper.h"

using nlohmann::json;

namespace kalo_reward_manager_detail {

void alert(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// The card keys of a raw reward that will be shown; malformed members are reported when the
// reward is read.
void appendShownCardKeys(const json& raw, std::vector<std::string>& into)
{
    if (!raw.is_object())
        return;
    const auto silent = raw.find("isSilent");
    if (silent != raw.end() && silent->is_boolean() && silent->get<bool>())
        return;
    const auto cards = raw.find(KaloTables::KaloCollectableCards);
    if (cards == raw.end() || !cards->is_array() ||
        !std::all_of(cards->begin(), cards->end(), [](const json& card) { return card.is_string(); }))
        return;
    for (const json& card : *cards)
        into.push_back(card.get<std::string>());
}

}  // namespace kalo_reward_manager_detail

KaloRewardManager* KaloRewardManager::sharedManager()
{
    // Never destroyed: the lifecycle manager and the command queue hold it for the process.
    static KaloRewardManager* const instance = [] {
        auto* made = new KaloRewardManager();
        KaloRewardHandlerHook::registerHook(
            std::shared_ptr<KaloRewardHandlerHook>(static_cast<KaloRewardHandlerHook*>(made),
                                                   [](KaloRewardHandlerHook*) {}));
        return made;
    }();
    return instance;
}

KaloRewardLinks& KaloRewardManager::links()
{
    static KaloRewardLinks slots{&RewardsReceivedScreen::showScreenForQueuedReward};
    return slots;
}

void KaloRewardManager::reset()
{
    blockRewardHandling = 1;
}

bool KaloRewardManager::startup()
{
    // The card manager started just before and counted the waiting rewards' cards as owned.
    std::vector<std::string> unshownCards;
    for (const json& raw : pendingRawRewards)
        kalo_reward_manager_detail::appendShownCardKeys(raw, unshownCards);
    for (const std::shared_ptr<KaloReward>& reward : rewardQueue)
        if (reward && !reward->isSilent)
            unshownCards.insert(unshownCards.end(), reward->collectableCards.begin(), reward->collectableCards.end());
    if (!unshownCards.empty())
        KaloCollectableCardManager::sharedManager()->leaveUnshownCardsOutOfProgressBaseline(unshownCards);
    return true;
}

void KaloRewardManager::completeWithoutErrors()
{
    isEnabled = true;
    decrementBlockRewardHandling("RewardManComplete");
}

void KaloRewardManager::addRewardFromJson(const json& reward)
{
    if (!isEnabled) {
        pendingRawRewards.push_back(reward);
        return;
    }
    rewardQueue.push_back(std::make_shared<KaloReward>(reward));
    if (blockRewardHandling > 0)
        logRewardDidNotShow();
    else
        processNextReward();
}

void KaloRewardManager::incrementBlockRewardHandling(const std::string& reason)
{
    ++blockRewardHandling;
    blockTrail += std::to_string(blockRewardHandling) + ":" + reason + ";";
}

void KaloRewardManager::decrementBlockRewardHandling(const std::string& reason)
{
    --blockRewardHandling;
    blockTrail += std::to_string(blockRewardHandling) + ":" + reason + ";";
    if (blockRewardHandling < 0) {
        kalo_reward_manager_detail::alert("KaloRewardManager decrementBlockRewardHandling: Attempted to decrement "
                                          "BlockRewardHandling to a negative value. Resetting to zero.");
        blockRewardHandling = 0;
    }
    if (blockRewardHandling == 0)
        blockTrail.clear();
    // Raw rewards become rewards at any decrement, whatever the counter.
    queuePendingRawRewards();
    if (!rewardQueue.empty() && blockRewardHandling == 0)
        processNextReward();
}

void KaloRewardManager::queuePendingRawRewards()
{
    if (pendingRawRewards.empty())
        return;
    std::vector<json> raw;
    raw.swap(pendingRawRewards);
    for (const json& reward : raw)
        rewardQueue.push_back(std::make_shared<KaloReward>(reward));
}

void KaloRewardManager::mergeQueuedRewards()
{
    if (rewardQueue.empty())
        return;
    std::shared_ptr<KaloReward> merged = rewardQueue.front();
    rewardQueue.pop_front();
    while (!rewardQueue.empty()) {
        merged->mergeWith(rewardQueue.front());
        rewardQueue.pop_front();
    }
    rewardQueue.push_back(std::move(merged));
}

void KaloRewardManager::processNextReward()
{
    using kalo_reward_manager_detail::alert;
    // A loop rather than recursion: a long run of silent rewards must not grow the stack.
    while (true) {
        if (blockRewardHandling != 0) {
            alert("KaloRewardManager processNextReward: Attempted to process a reward while reward handling is "
                  "blocked.");
            logRewardDidNotShow();
            return;
        }
        if (rewardQueue.empty()) {
            alert("KaloRewardManager processNextReward: Attempted to process a reward, but the rewards queue is empty.");
            return;
        }
        std::shared_ptr<KaloReward> reward = rewardQueue.front();
        rewardQueue.pop_front();
        progressSeasonTasksForReward(reward);
        if (reward->isSilent)
            continue;
        if (!reward->hasNoItems() || reward->totalRubies != 0 || reward->totalEventCurrency != 0) {
            if (links().showRewardsReceived) {
                links().showRewardsReceived(reward);
                return;
            }
            ZPLogMessage(
                "KaloRewardManager: no link is installed for the reward reveal screen; the reward is not shown.");
            // Nothing holds display, so the rewards behind it go on as they would.
            if (rewardQueue.empty())
                return;
            continue;
        }
        CurrencyReceivedScreen::screen();
        CurrencyReceivedScreen::showScreenForReward(reward);
        return;
    }
}

void KaloRewardManager::progressSeasonTasksForReward(const std::shared_ptr<KaloReward>& reward)
{
    if (!reward || reward->collectableCards.empty())
        return;
    if (reward->exchangedCards.empty())
        KaloRewardSeams::progressCollectTasks(reward->collectableCards);
    else
        KaloRewardSeams::progressTradeTasks(reward->exchangedCards, reward->collectableCards);
}

void KaloRewardManager::logRewardDidNotShow()
{
    if (blockTrail.empty())
        return;
    ZPMixpanelHelper::logError("RewardDidNotShow", json{{"DebugInformation", blockTrail}});
}
