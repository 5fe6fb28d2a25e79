/*
 * Shows a clan's weekly rewards tab and lets the player pick and claim from the tiers the clan
 * unlocked. Loading first settles which week is shown, last week while its reward is claimable and
 * otherwise the running one, and the tiers, bars and offer cells are then drawn from that result.
 * Taps on cells change one flat array of flags, ordered tier by tier, which the warning check and
 * the claim both read. A claim goes to the server only after the warning check finds nothing to
 * say.
 */
#include "ClanEmblems/ClanRewardsScreen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Cards/KaloCollectableCardRewardDefinition.h"
#include "ClanEmblems/RewardsHowToEarnPopup.h"
#include "Clans/ClanMenuBar.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanManager.h"
#include "Common/KaloConstants.h"
#include "Common/KaloRarityHelpers.h"
#include "Crates/KaloRewardDefinition.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Store/KaloCollectableStoreManager.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace clan_rewards_detail {

using nlohmann::json;

// Cell nodes carry this prefix and a number counted from 1 across all tiers. Filling a cell,
// reading a tap and marking a choice all rely on it, so the name must stay in step with the
// layout.
const char* const kContainerPrefix = "RewardContainer";
// The x offset that pushes the unused week wrapper aside; the wrapper stays loaded, and an offset
// of 0 brings it back.
constexpr float kOutOfView = 5000.0f;

// One clock for every showing: the countdown text changes once a second of frame time.
double countdownAccumulator = 0;

// Each caller passes its own static flag, so every setting complains at most once per run even
// though it is read anew on each query.
void reportOnce(bool& reported, const std::string& text)
{
    if (reported)
        return;
    reported = true;
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// The six thresholds, or nothing (reported once) when the list is missing or holds anything
// but integers: the caller then keeps the six-tier rule.
std::optional<std::vector<int64_t>> tierThresholds()
{
    static bool reported = false;
    // The section is held in a local copy because the iterator below points into it. The object
    // test comes before the lookup so that a missing section is reported like a missing list.
    const json section = ZPProductConfigManager::sharedManager()->getConfiguration(ClanXPRewards);
    const auto list = section.is_object() ? section.find("TotalXPToLevel") : section.end();
    if (!section.is_object() || list == section.end() || !list->is_array()) {
        reportOnce(reported, "ClanRewardsScreen: \"TotalXPToLevel\" is not configured");
        return std::nullopt;
    }
    std::vector<int64_t> thresholds;
    // The length isn't checked here, so callers must bound their index by the list's size as well
    // as by kTierCount.
    for (const json& entry : *list) {
        if (!entry.is_number_integer()) {
            reportOnce(reported, "ClanRewardsScreen: \"TotalXPToLevel\" holds a value that is no integer");
            return std::nullopt;
        }
        thresholds.push_back(entry.get<int64_t>());
    }
    return thresholds;
}

// Nothing and 0 mean different things here: a configured 0 is a bonus that is reached at once,
// while a missing value must keep it locked.
std::optional<int64_t> personalBonusThreshold()
{
    static bool reported = false;
    const json section = ZPProductConfigManager::sharedManager()->getConfiguration(ClanXPRewards);
    const auto value = section.is_object() ? section.find("PersonalBonusAt") : section.end();
    if (!section.is_object() || value == section.end() || !value->is_number_integer()) {
        reportOnce(reported, "ClanRewardsScreen: \"PersonalBonusAt\" is not configured; the bonus stays locked");
        return std::nullopt;
    }
    return value->get<int64_t>();
}

// A bar's fill for value / threshold: a threshold of 0 or below counts as reached, so no
// division by zero ever reaches the node.
float progressRatio(int64_t value, int64_t threshold)
{
    if (threshold <= 0)
        return 1.0f;
    // Dividing as doubles keeps the fraction that integers would drop: 150 of 600 gives 0.25. The
    // clamp holds 700 of 600 at 1 and a negative value at 0.
    const double ratio = static_cast<double>(value) / static_cast<double>(threshold);
    return static_cast<float>(std::clamp(ratio, 0.0, 1.0));
}

void setText(const std::shared_ptr<NodeBase>& node, const std::string& text)
{
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(node))
        label->setText(text);
}

// The lowest key of a map whose order the definition does not keep: the same on every run.
template <class Map>
std::string lowestKey(const Map& map)
{
    std::string lowest;
    bool any = false;
    for (const auto& [key, value] : map)
        if (!any || key < lowest) {
            lowest = key;
            any = true;
        }
    return lowest;
}

// Accepts only text that is a whole number from 0 to 5: "3" passes, while "", "3x" and "7" fail.
// The output may already have been written on failure, as with "7", so callers must use it only
// after true.
bool readRarity(const std::string& text, int& rarity)
{
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, rarity);
    return !text.empty() && parsed.ec == std::errc() && parsed.ptr == end && rarity >= 0 && rarity <= 5;
}

void setRaritySub(const std::shared_ptr<NodeBase>& sub, int rarity, const std::string& text)
{
    setText(sub, text);
    if (sub)
        sub->setColor(getRarityColor(rarity));
}

} // namespace clan_rewards_detail

ClanRewardsScreen::ClanRewardsScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+ClanRewardsScreen");
    screenLayer = 14.6f;
    passesTouchesThrough = true;
    unloadOnStop = true;
}

ClanRewardsScreen* ClanRewardsScreen::screen()
{
    return sharedScreen<ClanRewardsScreen>("ClanRewardsScreen");
}

// Counts whole weeks of kWeekSeconds since server time zero, so 2.5 weeks give week 2. Converting
// a NaN or an infinity to an integer is undefined in C++, hence the early 0.
int64_t ClanRewardsScreen::weekOfServerTime(double serverSeconds)
{
    if (!std::isfinite(serverSeconds))
        return 0;
    return static_cast<int64_t>(std::trunc(serverSeconds / kWeekSeconds));
}

int64_t ClanRewardsScreen::currentWeek()
{
    return weekOfServerTime(ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds());
}

// Two periods are stored with the user, and they are matched by number, not by position. A week
// still held in clanPeriod is therefore found even after the next one has begun; a period that
// matches neither counts as 0.
int64_t ClanRewardsScreen::getPersonalXPForPeriod(int64_t period)
{
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    if (user->clanPeriod == period)
        return user->clanXP;
    if (user->clanLastPeriod == period)
        return user->clanLastXP;
    return 0;
}

// Works like the personal lookup, on the clan's two stored periods. A player without a clan gets
// 0.
int64_t ClanRewardsScreen::getClanXPForPeriod(int64_t period)
{
    const std::shared_ptr<KaloClan>& clan = KaloClanManager::sharedManager()->clan;
    if (!clan)
        return 0;
    if (clan->period == period)
        return clan->periodXP;
    if (clan->lastPeriod == period)
        return clan->lastPeriodXP;
    return 0;
}

// The index of the first threshold above the clan's XP is the number of tiers reached. With
// thresholds 100, 200 and 300, an XP of 250 stops at index 2, so two tiers are unlocked; exactly
// 200 gives two as well. Without a usable list all tiers count as unlocked.
int32_t ClanRewardsScreen::getUnlockedTierCount(int64_t clanXP)
{
    const auto thresholds = clan_rewards_detail::tierThresholds();
    if (!thresholds)
        return kTierCount;
    for (size_t i = 0; i < thresholds->size() && i < static_cast<size_t>(kTierCount); ++i)
        if ((*thresholds)[i] > clanXP)
            return static_cast<int32_t>(i);
    return kTierCount;
}

// Returns 0 both for a configured 0 and for a missing value, so ask isPersonalBonusConfigured
// before comparing XP with it.
int64_t ClanRewardsScreen::getPersonalBonusAt()
{
    return clan_rewards_detail::personalBonusThreshold().value_or(0);
}

bool ClanRewardsScreen::isPersonalBonusConfigured()
{
    return clan_rewards_detail::personalBonusThreshold().has_value();
}

// Tiers count from 1 here, unlike the zero-based tiers of the selection code. An unknown tier or a
// list too short for it gives 0, which progressRatio draws as a full bar.
int64_t ClanRewardsScreen::getTotalXPForTier(int32_t tier)
{
    if (tier < 1 || tier > kTierCount)
        return 0;
    const auto thresholds = clan_rewards_detail::tierThresholds();
    if (!thresholds || static_cast<size_t>(tier) > thresholds->size())
        return 0;
    return (*thresholds)[static_cast<size_t>(tier - 1)];
}

// Static, so the clan menu bar can ask through its link without the tab being loaded. Only the
// week just ended can be claimed: in week 100 the period is 99, and a claimed period of 99 or
// later answers false. The player must also have earned XP in it, not just the clan.
bool ClanRewardsScreen::hasUnclaimedReward()
{
    const int64_t period = currentWeek() - 1;
    if (ZPProductUserManager::sharedManager()->clanRewardClaimedPeriod >= period)
        return false;
    return getUnlockedTierCount(getClanXPForPeriod(period)) > 0 && getPersonalXPForPeriod(period) > 0;
}

// Picks the week to show and derives everything the drawing methods read, so it must run before
// them. In week 100 it tries week 99 first and stays there if that is claimable; otherwise all
// four values are taken again for week 100.
void ClanRewardsScreen::computeWeekData(double serverSeconds)
{
    const int64_t week = weekOfServerTime(serverSeconds);
    // The end of the running week in both cases: once it passes, the claimable week is no longer
    // the one just before the current week.
    weekEndTime = static_cast<double>(week + 1) * kWeekSeconds;
    const auto showWeek = [this](int64_t period) {
        shownPeriod = period;
        teamXP = getClanXPForPeriod(period);
        unlockedTierCount = getUnlockedTierCount(teamXP);
        personalXP = getPersonalXPForPeriod(period);
    };
    showWeek(week - 1);
    // Reads the values showWeek has just stored for last week, so the two statements can't be
    // swapped.
    weekFinished = ZPProductUserManager::sharedManager()->clanRewardClaimedPeriod < shownPeriod && personalXP != 0 &&
                   unlockedTierCount != 0;
    if (!weekFinished)
        showWeek(week);
    personalBonusAt = getPersonalBonusAt();
    // The configured test is needed because the threshold reads as 0 when missing, and any XP from
    // 0 up would then unlock the bonus.
    bonusUnlocked = isPersonalBonusConfigured() && personalXP >= personalBonusAt;
    // With two tiers unlocked the goal is tier 3. The cap at 5 keeps the goal on tier 6 once all
    // are unlocked, instead of asking for a seventh.
    nextTierXP = getTotalXPForTier(std::min(unlockedTierCount, 5) + 1);
}

void ClanRewardsScreen::didLoadAll()
{
    using namespace clan_rewards_detail;
    ZPScreen::didLoadAll();
    // An empty weak pointer detaches the button from its parent; a layout without these nodes is
    // accepted.
    for (const char* name : {"LeftButton", "RightButton"})
        if (std::shared_ptr<NodeBase> button = nodeNamed(name, true, nullptr))
            button->setParent(std::weak_ptr<NodeBase>());
    // The week must be settled first: the tiers need unlockedTierCount, the bars need the XP
    // values, and the offer is looked up by shownPeriod.
    computeWeekData(ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds());
    showTiers();
    showProgress();
    if (weekFinished)
        setTextNode("WeekEndsTitle", "Claiming Ends", true);
    loadOffer();
    selectedRewards.fill(false);
}

// Only locked tiers are changed; unlocked ones keep the layout's look. With four tiers unlocked,
// containers 5 and 6 get the lock sprite and the grey tint.
void ClanRewardsScreen::showTiers()
{
    for (int i = 1; i <= kTierCount; ++i) {
        std::shared_ptr<NodeBase> tier = nodeNamed("Tier" + std::to_string(i) + "Container", true, nullptr);
        if (!tier)
            continue;
        std::shared_ptr<NodeBase> check = nodeNamed("CheckMarkIcon", false, tier);
        std::shared_ptr<NodeBase> ready = nodeNamed("ReadyClaimLabel", false, tier);
        if (!check || !ready) {
            report("Failure to find nodes");
            continue;
        }
        if (i > unlockedTierCount) {
            check->setSprite("locked");
            tier->setColor(zcore::Vec4(0.6f, 0.6f, 0.6f, 1.0f));
        }
    }
}

void ClanRewardsScreen::showProgress()
{
    using namespace clan_rewards_detail;
    setTextNode("MyPointsProgress", std::to_string(personalXP) + "/" + std::to_string(personalBonusAt), true);
    // Without a configured threshold the bonus stays locked, and so the bar stays empty.
    if (auto bar = typedNodeNamed<NodeProgressIndicator>("MyPointsBar", "ClanRewardsScreen", true))
        bar->setProgressPercent(isPersonalBonusConfigured() ? progressRatio(personalXP, personalBonusAt) : 0.0f);

    std::shared_ptr<NodeBase> running = nodeNamed("WeekNotFinishedWrapper", true, nullptr);
    std::shared_ptr<NodeBase> finished = nodeNamed("WeekFinishedWrapper", true, nullptr);
    if (!running || !finished)
        return;
    running->getTransformation().offset.x = weekFinished ? kOutOfView : 0.0f;
    finished->getTransformation().offset.x = weekFinished ? 0.0f : kOutOfView;
    // The texts and the bar below belong to the running week's wrapper, so there is nothing more
    // to fill once claiming is open.
    if (weekFinished)
        return;
    setTextNode("UnlockNextTierLabel",
                unlockedTierCount == kTierCount ? std::string("All Tiers Unlocked")
                                                : "Unlock Tier " + std::to_string(unlockedTierCount + 1),
                true);
    setTextNode("TeamPointsProgress", std::to_string(teamXP) + "/" + std::to_string(nextTierXP), true);
    if (auto bar = typedNodeNamed<NodeProgressIndicator>("TeamXPBar", "ClanRewardsScreen", true))
        bar->setProgressPercent(progressRatio(teamXP, nextTierXP));
}

// Fills the cells from the stored offer for the shown week, a JSON list of tiers that each list
// their rewards. No row leaves the layout's cells as they are, without a message.
void ClanRewardsScreen::loadOffer()
{
    using namespace clan_rewards_detail;
    const std::vector<ZPRow> rows = ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(
        KaloTables::KaloClanRewardStore, "period = ?", {std::to_string(shownPeriod)});
    if (rows.empty())
        return;
    try {
        const json offer = json::parse(rows.front()["store"]);
        int number = 1;
        for (const json& tier : offer) {
            for (const json& element : tier) {
                // The number runs on across tiers and rises even when a container is missing, so
                // later rewards keep their cells. A tap turns it back into a tier by dividing by
                // kRewardsPerTier, so the offer must list that many rewards in each tier.
                std::shared_ptr<NodeBase> container =
                    nodeNamed(kContainerPrefix + std::to_string(number++), true, nullptr);
                // Built before the container is tested, so a malformed reward raises an error even
                // where no cell exists. Cells filled before the error keep their contents.
                const KaloRewardDefinition reward(element);
                if (container)
                    populateRewardCell(container, reward);
            }
        }
    } catch (const std::exception&) {
        ZPShowMessage("Failed to load rewards", "Error");
    }
}

void ClanRewardsScreen::advanceByTime(float seconds)
{
    using clan_rewards_detail::countdownAccumulator;
    ZPScreen::advanceByTime(seconds);
    countdownAccumulator += seconds;
    // Strictly more than one second must gather before the text is renewed, and the remainder is
    // dropped. The time left is computed from weekEndTime on each renewal, so the dropped part
    // adds no drift to the countdown.
    if (countdownAccumulator <= 1.0)
        return;
    countdownAccumulator = 0;
    setTextNode("Countdown", ZPSynchedTimeManager::getDeltaStringForServerTime(weekEndTime), false);
}

bool ClanRewardsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                           const NodeActivityData&)
{
    using namespace clan_rewards_detail;
    if (activity == "rewardTapped") {
        // The tapped node is a child of the cell, and the cell's name tells which reward is meant.
        // A missing node or parent leaves the name empty, and the prefix test then ends the call.
        std::shared_ptr<NodeBase> cell = node ? node->getParent().lock() : nullptr;
        std::string name = cell ? cell->getName() : std::string();
        if (name.rfind(kContainerPrefix, 0) != 0)
            return true;
        ZPString::findAndReplaceInString(name, kContainerPrefix, "");
        int number = 0;
        const char* end = name.data() + name.size();
        const auto parsed = std::from_chars(name.data(), end, number);
        // Only a whole decimal number names a cell; anything else ("RewardContainerX") does nothing.
        if (name.empty() || parsed.ec != std::errc() || parsed.ptr != end)
            return true;
        // "RewardContainer7" gives 7 and so index 6. Numbers beyond the cells are left to
        // toggleReward's range check.
        toggleReward(number - 1);
        return true;
    }
    if (activity == "claimButtonTapped") {
        const std::string warning = getSelectionWarning();
        if (!warning.empty())
            ZPFadingTextPopup::showText(warning);
        else
            claimSelectedReward();
        return true;
    }
    if (activity == "howToEarnButtonTapped") {
        RewardsHowToEarnPopup::screen()->showWithTransition(ZPTransitionType::LayDown);
        return true;
    }
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    return false;
}

// Keeps two rules: without the bonus at most one reward per tier, and with it a second reward in
// at most one tier. Refusals show a text and leave the selection untouched.
void ClanRewardsScreen::toggleReward(int index)
{
    if (!weekFinished) {
        ZPFadingTextPopup::showText("You can select your rewards at the end of the week");
        return;
    }
    if (index < 0 || index >= kRewardCount)
        return;
    // If a tier holds 3 rewards, index 4 lies in tier 1, the second one. Tiers count from 0 here,
    // so the test against the count refuses tier 2 when two are unlocked, and the text adds 1 for
    // the player.
    const int tier = index / kRewardsPerTier;
    if (tier >= unlockedTierCount) {
        ZPFadingTextPopup::showText("Your clan did not unlock Tier " + std::to_string(tier + 1));
        return;
    }
    // Clearing below can change cells in other tiers, so the old state is kept to find out which
    // ones need redrawing.
    const std::array<bool, kRewardCount> before = selectedRewards;
    bool otherInTier = false;
    for (int column = 0; column < kRewardsPerTier; ++column) {
        const int other = tier * kRewardsPerTier + column;
        otherInTier = otherInTier || (other != index && selectedRewards[static_cast<size_t>(other)]);
    }
    // Choosing a second reward in a tier moves the bonus there, so extra choices elsewhere must go
    // first. This also limits a tier to two: a third choice drops it back to its lowest column
    // before the new one is added.
    if (!selectedRewards[static_cast<size_t>(index)] && otherInTier)
        clearBonusSelections();
    // Clearing comes before the flip, so with the bonus locked the tapped reward always ends up
    // chosen: it replaces its neighbour, and a tap on the reward already chosen leaves it chosen.
    if (!bonusUnlocked)
        clearTierSelections(tier);
    selectedRewards[static_cast<size_t>(index)] = !selectedRewards[static_cast<size_t>(index)];
    for (int i = 0; i < kRewardCount; ++i)
        if (i == index || before[static_cast<size_t>(i)] != selectedRewards[static_cast<size_t>(i)])
            updateRewardSelection(i);
}

// Leaves each tier its lowest chosen column: flags 0, 1, 1 become 0, 1, 0. Tiers with one choice
// or none don't change.
void ClanRewardsScreen::clearBonusSelections()
{
    for (int tier = 0; tier < kTierCount; ++tier) {
        bool kept = false;
        for (int column = 0; column < kRewardsPerTier; ++column) {
            // A reference, so clearing the flag writes straight into selectedRewards.
            bool& flag = selectedRewards[static_cast<size_t>(tier * kRewardsPerTier + column)];
            if (flag && kept)
                flag = false;
            kept = kept || flag;
        }
    }
}

void ClanRewardsScreen::clearTierSelections(int tier)
{
    if (tier < 0 || tier >= kTierCount)
        return;
    for (int column = 0; column < kRewardsPerTier; ++column)
        selectedRewards[static_cast<size_t>(tier * kRewardsPerTier + column)] = false;
}

// The container's own tint marks the choice and is drawn only while the flag is set. Indexes count
// from 0 and cell names from 1, hence the added 1.
void ClanRewardsScreen::updateRewardSelection(int index)
{
    if (index < 0 || index >= kRewardCount)
        return;
    std::shared_ptr<NodeBase> container =
        nodeNamed(clan_rewards_detail::kContainerPrefix + std::to_string(index + 1), true, nullptr);
    if (!container || !nodeNamed("RewardSelected", false, container))
        return;
    container->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 0.35f));
    container->setRenderEnabled(selectedRewards[static_cast<size_t>(index)]);
}

// An empty string means the selection may be claimed. Missing tiers are reported before a missing
// bonus.
std::string ClanRewardsScreen::getSelectionWarning() const
{
    int chosenTiers = 0;
    bool anyDouble = false;
    for (int tier = 0; tier < kTierCount; ++tier) {
        int count = 0;
        for (int column = 0; column < kRewardsPerTier; ++column)
            count += selectedRewards[static_cast<size_t>(tier * kRewardsPerTier + column)] ? 1 : 0;
        anyDouble = anyDouble || count >= 2;
        // Counts an unbroken run from the first tier, not all tiers with a choice: choices in
        // tiers 0 and 2 give 1. Since toggleReward refuses locked tiers, reaching
        // unlockedTierCount means every unlocked tier has a choice.
        if (count > 0 && chosenTiers == tier)
            ++chosenTiers;
    }
    if (chosenTiers < unlockedTierCount)
        return "Select a reward from each unlocked tier";
    if (bonusUnlocked && !anyDouble)
        return "Select an extra bonus reward from one unlocked tier";
    return "";
}

// Relies on getSelectionWarning having passed, because it stops at the first tier without a
// choice. Column 1 in tier 0 and columns 0 and 2 in tier 1 give rewardIndexes 1, 0 with
// bonusColumn 1 and bonusIndex 2.
ClanRewardsScreen::Claim ClanRewardsScreen::buildClaim() const
{
    Claim claim;
    for (int tier = 0; tier < kTierCount; ++tier) {
        std::vector<int> columns;
        for (int column = 0; column < kRewardsPerTier; ++column)
            if (selectedRewards[static_cast<size_t>(tier * kRewardsPerTier + column)])
                columns.push_back(column);
        if (columns.empty())
            break;
        claim.rewardIndexes.push_back(columns.front());
        // Columns were gathered in rising order, so the second one is the extra choice. A negative
        // bonusColumn means none was found yet, and the first tier with two choices wins.
        if (columns.size() >= 2 && claim.bonusColumn < 0) {
            claim.bonusColumn = tier;
            claim.bonusIndex = columns[1];
        }
    }
    return claim;
}

void ClanRewardsScreen::claimSelectedReward()
{
    // Taken before the tab changes, so the request doesn't depend on the screen's state
    // afterwards. The callbacks capture nothing of this screen and can run after it has gone.
    const Claim claim = buildClaim();
    // The claim leaves the tab first: the chat shows what the clan says while the server answers.
    ClanMenuBar::screen()->switchToTab(3, nullptr);
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::claimClanRewards(
        claim.rewardIndexes, claim.bonusColumn, claim.bonusIndex,
        [](const nlohmann::json&) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ClanMenuBar::screen()->updateBadges();
        },
        [](const nlohmann::json&, const std::string& error) {
            // Both callbacks must take the spinner down, or it would stay up after a failed claim.
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(error, "Error");
        });
}

std::shared_ptr<NodeBase> ClanRewardsScreen::addPicture(const std::shared_ptr<NodeBase>& holder, const std::string& name,
                                                        const std::string& templateName, const std::string& key,
                                                        const nlohmann::json& value, bool webImage)
{
    // Works on its own copy of the template, so the picture key set for one cell doesn't reach the
    // next. Anything but an object is replaced, because setting a key on a JSON array or string
    // throws.
    nlohmann::json data = templateNamed(templateName);
    if (!data.is_object())
        data = nlohmann::json::object();
    if (!key.empty())
        data[key] = value;
    if (webImage)
        return ZPNodeFactory::createAndLoad<NodeWebImage>(name, holder, data);
    return ZPNodeFactory::createAndLoad<NodeBase>(name, holder, data);
}

// Shows one part of a reward, tried in a fixed order: an amount, then the first item, then cards.
// A cell lacking one of its three nodes is skipped whole.
void ClanRewardsScreen::populateRewardCell(const std::shared_ptr<NodeBase>& container, const KaloRewardDefinition& reward)
{
    std::shared_ptr<NodeBase> holder = nodeNamed("Reward", false, container);
    std::shared_ptr<NodeBase> label = nodeNamed("RewardLabel", false, container);
    std::shared_ptr<NodeBase> sub = nodeNamed("RewardSub", false, container);
    if (!holder || !label || !sub)
        return;
    if (populateAmountCell(holder, label, sub, reward))
        return;
    if (!reward.itemList.empty()) {
        populateItemCell(holder, label, sub, reward.itemList.front());
        return;
    }
    if (reward.cards)
        populateCardCell(holder, label, sub, reward);
}

// The first amount of at least 1 wins, so a reward with both gold and rubies shows the gold. False
// tells the caller to try items and cards.
bool ClanRewardsScreen::populateAmountCell(const std::shared_ptr<NodeBase>& holder, const std::shared_ptr<NodeBase>& label,
                                           const std::shared_ptr<NodeBase>& sub, const KaloRewardDefinition& reward)
{
    using clan_rewards_detail::setText;
    if (reward.goldCoins >= 1) {
        addPicture(holder, "CoinReward", "CoinReward", "", nullptr, false);
        setText(label, "Gold Coins");
        setText(sub, "x" + ZPMath::numberToCommaSeperated(reward.goldCoins));
        return true;
    }
    if (reward.clanCoins >= 1) {
        addPicture(holder, "ClanCoinReward", "ClanCoinReward", "", nullptr, false);
        setText(label, "Clan Coins");
        setText(sub, "x" + ZPMath::numberToCommaSeperated(reward.clanCoins));
        return true;
    }
    if (reward.rubies >= 1) {
        addPicture(holder, "RubyReward", "RubyReward", "", nullptr, false);
        setText(label, "Rubies");
        setText(sub, "x" + std::to_string(reward.rubies));
        return true;
    }
    return false;
}

void ClanRewardsScreen::populateItemCell(const std::shared_ptr<NodeBase>& holder, const std::shared_ptr<NodeBase>& label,
                                         const std::shared_ptr<NodeBase>& sub, const std::string& item)
{
    using namespace clan_rewards_detail;
    // An item must be a table name and a key joined by exactly one plus sign; "a+b+c" or a text
    // without one leaves the cell as it is.
    const size_t plus = item.find('+');
    if (plus == std::string::npos || item.find('+', plus + 1) != std::string::npos)
        return;
    const std::string type = item.substr(0, plus);
    const std::string key = item.substr(plus + 1);
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    if (type == KaloTables::KaloCollectableAvatars) {
        const ZPRow row = store->getPackageForType(type, key);
        if (!row.exists)
            return;
        addPicture(holder, "AvatarReward", "AvatarReward", "ItemPreview", "KaloCollectableAvatars+" + key, true);
        setText(label, row["name"]);
        setText(sub, "Avatar");
        return;
    }
    if (type == KaloTables::KaloProfileTitle) {
        const ZPRow row = store->getPackageForType(type, key);
        if (!row.exists)
            return;
        addPicture(holder, "TitlePlate", "TitleBackplate", "", nullptr, false);
        nlohmann::json title = templateNamed("TitleLabel");
        if (!title.is_object())
            title = nlohmann::json::object();
        title["Text"] = row["name"];
        ZPNodeFactory::createAndLoad<NodeTextLabel>("TitleLabel", holder, title);
        setText(label, "Profile Title");
        // An unreadable rarity leaves the line below the title as the layout has it; the plate and
        // the name are already in place.
        int rarity = 0;
        if (readRarity(row["rarity"], rarity))
            setRaritySub(sub, rarity, getRarityName(rarity));
    }
}

// The caller must have checked that reward.cards is set, as it is dereferenced at once. Three
// forms follow: a named sticker, cards of a variant from no particular set, and cards from a named
// set.
void ClanRewardsScreen::populateCardCell(const std::shared_ptr<NodeBase>& holder, const std::shared_ptr<NodeBase>& label,
                                         const std::shared_ptr<NodeBase>& sub, const KaloRewardDefinition& reward)
{
    using namespace clan_rewards_detail;
    const KaloCollectableCardRewardDefinition& cards = *reward.cards;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    if (!cards.cardList.empty()) {
        const std::string& card = cards.cardList.front();
        std::string lowered = card;
        ZPString::toLowercase(lowered);
        // The test ignores case and looks at the first card only; a card whose key lacks the word
        // leaves the cell unfilled.
        if (lowered.find("sticker") == std::string::npos)
            return;
        const ZPRow row = store->getPackageForType(KaloTables::KaloCollectableCards, card);
        if (!row.exists)
            return;
        addPicture(holder, "CardReward", "CardReward", "ItemPreview", "KaloCollectableCards+" + card, true);
        setText(label, row["name"]);
        int rarity = 0;
        if (readRarity(row["rarity"], rarity))
            setRaritySub(sub, rarity, getRarityName(rarity) + " Sticker");
        return;
    }
    const int total = cards.count + static_cast<int>(cards.cardList.size());
    KaloCollectableStoreManager* storeManager = KaloCollectableStoreManager::sharedManager();
    if (cards.set.empty()) {
        // The picture and name come from the lowest key, so several possible variants still give
        // the same cell each time.
        const std::string variant = lowestKey(cards.baseVariantPercent);
        const ZPRow row = store->getPackageForType(KaloTables::KaloCollectableSetVariant, variant);
        if (!row.exists)
            return;
        addPicture(holder, "CardRewardFlip", "CardRewardFlip", "ItemPreviewArray",
                   storeManager->getActiveVariantsForSets({variant}, cards.baseGroup), true);
        setText(label, row["name"]);
        // A single card gets an empty line, three cards read "x3".
        setText(sub, total < 2 ? std::string() : "x" + std::to_string(total));
        return;
    }
    // The empty test guards front(), which is undefined on an empty list. The empty key then goes
    // through the same row check as any other.
    const std::string variant = cards.variantChance.empty() ? std::string() : lowestKey(cards.variantChance.front());
    const ZPRow variantRow = store->getPackageForType(KaloTables::KaloCollectableSetVariant, variant);
    const ZPRow setRow = store->getPackageForType(KaloTables::KaloCollectableSets, cards.set);
    if (!variantRow.exists || !setRow.exists)
        return;
    setText(label, setRow["name"]);
    int rarity = 0;
    // The set's name is already shown by now, so an unreadable rarity costs only the picture and
    // the line below.
    if (!readRarity(variantRow["rarity"], rarity))
        return;
    addPicture(holder, "CardRewardFlip", "CardRewardFlip", "ItemPreviewArray",
               storeManager->getActiveVariantsForSets({variant}, cards.group), true);
    const std::string name = getRarityName(rarity);
    setRaritySub(sub, rarity, total < 2 ? name + " Card" : std::to_string(total) + "x " + name + " Cards");
}
