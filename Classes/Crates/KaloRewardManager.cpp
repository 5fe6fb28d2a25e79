/*
 * Takes granted rewards as JSON, records them on the device until they are shown and hands them to
 * a screen one at a time. A reward goes from addRewardFromJson to the raw list while the manager
 * is not enabled, otherwise straight to rewardQueue, and processNextReward takes it from the
 * front. blockRewardHandling holds display back while it is above 0, so increments and decrements
 * must come in pairs. startup puts rewards left from an earlier run in front and should run before
 * completeWithoutErrors, which enables the manager and releases one block. The record's IDs travel
 * with each reward so that forgetShown can remove the right entries.
 */
#include "Crates/KaloRewardManager.h"

#include <algorithm>
#include <exception>

#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "Crates/CurrencyReceivedScreen.h"
#include "Crates/KaloReward.h"
#include "Cards/KaloRewardSeams.h"
#include "Crates/RewardsReceivedScreen.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSecureDictionary.h"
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
    // Follows the rules of the KaloReward constructor, so both agree on what is shown: a flag that
    // is not a boolean counts as not silent, and one card that is not a string drops the whole
    // list.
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
        // The hook wants a shared pointer, but this object has no owner, so the deleter does
        // nothing and releasing the hook leaves the manager alive. registerHook must not call
        // sharedManager(), because entering the initialisation of a static again from within it is
        // undefined.
        KaloRewardHandlerHook::registerHook(
            std::shared_ptr<KaloRewardHandlerHook>(static_cast<KaloRewardHandlerHook*>(made),
                                                   [](KaloRewardHandlerHook*) {}));
        return made;
    }();
    return instance;
}

KaloRewardLinks& KaloRewardManager::links()
{
    // Returned by reference so that the slot can be replaced or emptied; processNextReward checks
    // for an empty one.
    static KaloRewardLinks slots{&RewardsReceivedScreen::showScreenForQueuedReward};
    return slots;
}

void KaloRewardManager::reset()
{
    // This one block is the one completeWithoutErrors releases. Queues, trail and the enabled flag
    // are left as they are.
    blockRewardHandling = 1;
}

void KaloRewardManager::loadKept()
{
    if (keptLoaded_)
        return;
    keptLoaded_ = true;
    kept_ = ZPSecureDictionary::LoadSecureDictionaryWithKey(kUnshownRewardsKey);
    // value() throws on anything but an object, hence the order of the tests. A record of the
    // wrong shape is replaced by an empty one.
    if (!kept_.is_object() || !kept_.value("rewards", json()).is_array())
        kept_ = json{{"next", 1}, {"rewards", json::array()}};
    if (!kept_.value("next", json()).is_number_unsigned())
        kept_["next"] = 1;
    // IDs must stay unique, or forgetShown would erase another reward's entry. With entries 4 and
    // 7 and a stored next of 5, next becomes 8. The IDs seen here are noted as an earlier run's
    // before this run adds its own.
    for (const json& entry : kept_["rewards"]) {
        const json id = entry.is_object() ? entry.value("id", json()) : json();
        if (id.is_number_unsigned()) {
            earlierRunIDs_.push_back(id.get<std::uint64_t>());
            kept_["next"] = std::max(kept_["next"].get<std::uint64_t>(), id.get<std::uint64_t>() + 1);
        }
    }
}

void KaloRewardManager::saveKept()
{
    try {
        // Writes the whole list, so a later save that succeeds also covers entries whose own save
        // failed.
        ZPSecureDictionary::SaveSecureDictionaryWithKey(kUnshownRewardsKey, kept_);
    } catch (const std::exception& error) {
        // A full disk: the reward is still shown in this run; only a kill before then loses it.
        ZPLogMessage(std::string("KaloRewardManager: could not keep the unshown rewards: ") + error.what());
    }
}

// Returns the new record's ID, or 0 when nothing was recorded, which is the case for a silent
// reward or a value that is not an object. A fresh list starts at 1, which leaves 0 free for that
// meaning.
std::uint64_t KaloRewardManager::keepUnshown(const json& reward)
{
    const auto silent = reward.is_object() ? reward.find("isSilent") : reward.end();
    if (!reward.is_object() || (silent != reward.end() && silent->is_boolean() && silent->get<bool>()))
        return 0;
    loadKept();
    const std::uint64_t id = kept_["next"].get<std::uint64_t>();
    kept_["next"] = id + 1;
    // The ID goes in as an unsigned number because the readers of this list accept no other kind.
    kept_["rewards"].push_back(json{{"id", id}, {"reward", reward}});
    saveKept();
    return id;
}

void KaloRewardManager::forgetShown(const std::shared_ptr<KaloReward>& reward)
{
    // A merged reward brings the IDs of all the rewards folded into it, and they are removed
    // together.
    if (!reward || reward->keptIDs.empty())
        return;
    loadKept();
    json& rewards = kept_["rewards"];
    const auto before = rewards.size();
    for (auto it = rewards.begin(); it != rewards.end();) {
        const json id = it->is_object() ? it->value("id", json()) : json();
        const bool shown = id.is_number_unsigned() && std::find(reward->keptIDs.begin(), reward->keptIDs.end(),
                                                                id.get<std::uint64_t>()) != reward->keptIDs.end();
        // erase returns the element after the removed one, so the iterator is advanced only when
        // nothing was removed.
        it = shown ? rewards.erase(it) : it + 1;
    }
    reward->keptIDs.clear();
    // The record is written again only if an entry was really removed.
    if (rewards.size() != before)
        saveKept();
}

bool KaloRewardManager::startup()
{
    // Rewards granted in an earlier run that never reached their screen go first.
    if (!earlierRunRestored_) {
        earlierRunRestored_ = true;
        loadKept();
        std::vector<json> earlier;
        std::vector<std::uint64_t> earlierIDs;
        for (const json& entry : kept_["rewards"]) {
            const json id = entry.is_object() ? entry.value("id", json()) : json();
            // Rewards recorded in this run before startup are in kept_ too, but already wait in
            // the raw list. Matching against earlierRunIDs_ keeps them from being queued twice.
            if (id.is_number_unsigned() && entry.contains("reward") &&
                std::find(earlierRunIDs_.begin(), earlierRunIDs_.end(), id.get<std::uint64_t>()) != earlierRunIDs_.end()) {
                earlier.push_back(entry["reward"]);
                earlierIDs.push_back(id.get<std::uint64_t>());
            }
        }
        if (!earlier.empty())
            ZPLogMessage("KaloRewardManager: " + std::to_string(earlier.size()) +
                         " granted rewards were never shown; showing them now");
        // The two lists are matched by index, so the ID list is padded with 0 to equal length
        // before both get the same number of entries in front. Two waiting and three earlier
        // rewards give five of each, the earlier ones at 0..2.
        pendingKeptIDs.resize(pendingRawRewards.size(), 0);
        pendingRawRewards.insert(pendingRawRewards.begin(), earlier.begin(), earlier.end());
        pendingKeptIDs.insert(pendingKeptIDs.begin(), earlierIDs.begin(), earlierIDs.end());
    }
    // The card manager started just before and counted the waiting rewards' cards as owned.
    std::vector<std::string> unshownCards;
    for (const json& raw : pendingRawRewards)
        kalo_reward_manager_detail::appendShownCardKeys(raw, unshownCards);
    // Looks at rewards already built as well, since any decrement turns raw ones into queued ones.
    for (const std::shared_ptr<KaloReward>& reward : rewardQueue)
        if (reward && !reward->isSilent)
            unshownCards.insert(unshownCards.end(), reward->collectableCards.begin(), reward->collectableCards.end());
    if (!unshownCards.empty())
        KaloCollectableCardManager::sharedManager()->leaveUnshownCardsOutOfProgressBaseline(unshownCards);
    return true;
}

void KaloRewardManager::completeWithoutErrors()
{
    // Set before the decrement, so a reward that arrives while the queue is being worked goes
    // straight into it instead of onto the raw list.
    isEnabled = true;
    decrementBlockRewardHandling("RewardManComplete");
}

void KaloRewardManager::addRewardFromJson(const json& reward)
{
    // Recorded before it is queued, so that a process killed at any later point before display
    // still finds the reward at the next start.
    const std::uint64_t kept = keepUnshown(reward);
    if (!isEnabled) {
        pendingKeptIDs.resize(pendingRawRewards.size(), 0);
        pendingRawRewards.push_back(reward);
        pendingKeptIDs.push_back(kept);
        return;
    }
    rewardQueue.push_back(std::make_shared<KaloReward>(reward));
    if (kept != 0)
        rewardQueue.back()->keptIDs.push_back(kept);
    // A blocked reward is not lost: it waits in the queue until a decrement brings the counter to
    // 0. Unblocked, the front of the queue is processed, which is this reward only if nothing
    // waited before it.
    if (blockRewardHandling > 0)
        logRewardDidNotShow();
    else
        processNextReward();
}

void KaloRewardManager::incrementBlockRewardHandling(const std::string& reason)
{
    ++blockRewardHandling;
    // Each entry holds the counter after the change and the reason: two increments A and B from 0
    // give "1:A;2:B;".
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
    // The trail thus covers only the changes since the counter was last 0.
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
    // Swapped out first, so the loop runs over local lists and a reward added meanwhile lands in
    // the emptied members.
    raw.swap(pendingRawRewards);
    std::vector<std::uint64_t> ids;
    ids.swap(pendingKeptIDs);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        rewardQueue.push_back(std::make_shared<KaloReward>(raw[i]));
        if (i < ids.size() && ids[i] != 0)
            rewardQueue.back()->keptIDs.push_back(ids[i]);
    }
}

void KaloRewardManager::mergeQueuedRewards()
{
    if (rewardQueue.empty())
        return;
    std::shared_ptr<KaloReward> merged = rewardQueue.front();
    rewardQueue.pop_front();
    while (!rewardQueue.empty()) {
        merged->mergeWith(rewardQueue.front());
        // mergeWith leaves the IDs alone. Without this line the folded rewards would stay recorded
        // after display and come up again at the next start.
        merged->keptIDs.insert(merged->keptIDs.end(), rewardQueue.front()->keptIDs.begin(),
                               rewardQueue.front()->keptIDs.end());
        rewardQueue.pop_front();
    }
    rewardQueue.push_back(std::move(merged));
}

void KaloRewardManager::processNextReward()
{
    using kalo_reward_manager_detail::alert;
    // A loop rather than recursion: a long run of silent rewards must not grow the stack.
    while (true) {
        // Tested on each pass, so a block raised while a silent reward is being handled stops the
        // run before the next reward is taken.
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
        // From here the reward reaches its screen (or is silent): no later start shows it again.
        forgetShown(reward);
        // Comes before the silent check, so silent rewards count toward season tasks too.
        progressSeasonTasksForReward(reward);
        if (reward->isSilent)
            continue;
        // 50 gold coins alone go to the currency screen; with 5 rubies added, the reveal screen
        // takes the whole reward.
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
    // Exchanged cards mark the reward as a trade; the received cards then count for trade tasks
    // instead of collect tasks.
    if (reward->exchangedCards.empty())
        KaloRewardSeams::progressCollectTasks(reward->collectableCards);
    else
        KaloRewardSeams::progressTradeTasks(reward->exchangedCards, reward->collectableCards);
}

void KaloRewardManager::logRewardDidNotShow()
{
    // reset() raises the counter without a trail entry, so a block that comes from it alone sends
    // nothing.
    if (blockTrail.empty())
        return;
    ZPMixpanelHelper::logError("RewardDidNotShow", json{{"DebugInformation", blockTrail}});
}
