// The clan rewards tab over its bundled layout on the headless surface: the week shown on the
// virtual clock, the tiers the clan's XP unlocks from the loaded configuration, the selection
// rules as the player taps the cells, the claim the loopback game server receives, the reward
// cells from the server's weekly offer, and the how-to-earn list.

#include "../Clans/ClanScreensKit.h"

#include <cmath>
#include <set>

#include "Product/ZPProductConfigManager.h"
#include "ClanEmblems/ClanRewardsScreen.h"
#include "ClanEmblems/RewardsHowToEarnPopup.h"
#include "Clans/ClanAreaSetup.h"
#include "ClanEmblems/ClanEmblemsSetup.h"
#include "Clans/ClanMenuBar.h"
#include "Common/KaloRarityHelpers.h"
#include "GameConfiguration.h"
#include "Networking/ZPServerCommand.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "TestFiles.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeWebImage.h"

namespace clan_rewards_screen_test {

using namespace zptest::clans;

constexpr double kWeek = 604800.0;
// A week number of today's dates, far from the server's own weeks.
constexpr int64_t kFarWeek = 3000;
const char* const kThresholds = "[100, 200, 400, 800, 1600, 3200]";

class ClanRewardsScreenFixture : public ClanScreensFixture {
protected:
    static ClanRewardsScreen* rewards() { return ClanRewardsScreen::screen(); }

    // The configuration with the given "ClanXPRewards" section and "XPClaimReward" (null: left out).
    static void loadRewardsConfig(const json& xpRewards, const json& xpClaimReward = nullptr)
    {
        json document = json::parse(zptest::gameConfigurationDocument());
        document["ClanConfig"]["ClanXPRewards"] = xpRewards;
        if (!xpClaimReward.is_null())
            document["ClanConfig"]["XPClaimReward"] = xpClaimReward;
        ASSERT_TRUE(zptest::loadGameConfiguration(document.dump()));
    }

    static void loadThresholds(int64_t bonusAt = 300)
    {
        loadRewardsConfig(json{{"TotalXPToLevel", json::parse(kThresholds)}, {"PersonalBonusAt", bonusAt}});
    }

    static void setServerSeconds(double seconds) { ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(seconds); }

    // The player's own XP in the week before `week` and in `week`, and the last week claimed.
    static void setPlayerWeeks(int64_t week, int64_t lastXP, int64_t xp, int64_t claimed = 0)
    {
        user()->clanLastPeriod = week - 1;
        user()->clanLastXP = lastXP;
        user()->clanPeriod = week;
        user()->clanXP = xp;
        user()->clanRewardClaimedPeriod = claimed;
    }

    static void setClanWeeks(int64_t week, int64_t lastXP, int64_t xp)
    {
        manager()->setClan(json{{"ID", kClanID}, {"name", "Night Owls"}, {"tag", "NOWL"}, {"lastPeriod", week - 1},
                                {"lastPeriodXP", lastXP}, {"period", week}, {"periodXP", xp}});
    }

    // The far week's clock, a clan that earned clanXP in the week before it, the player personalXP.
    void endedWeek(int64_t clanXP, int64_t personalXP)
    {
        setServerSeconds(kFarWeek * kWeek + 3600);
        setPlayerWeeks(kFarWeek, personalXP, 0);
        setClanWeeks(kFarWeek, clanXP, 0);
    }

    void open()
    {
        if (rewards()->isScreenActive()) {
            rewards()->hide();
            settle();
        }
        rewards()->show();
        settle();
        frames(2);
        ASSERT_TRUE(rewards()->isScreenLoaded());
    }

    std::shared_ptr<NodeBase> node(const std::string& name, std::shared_ptr<NodeBase> start = nullptr)
    {
        return rewards()->nodeNamed(name, false, start);
    }

    std::string text(const std::string& name, std::shared_ptr<NodeBase> start = nullptr)
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(node(name, start));
        return label ? label->getText() : "<no label>";
    }

    float bar(const std::string& name)
    {
        auto progress = std::dynamic_pointer_cast<NodeProgressIndicator>(node(name));
        return progress ? progress->getProgressPercent() : -1.0f;
    }

    std::shared_ptr<NodeBase> cell(int number) { return node("RewardContainer" + std::to_string(number)); }

    // The player's tap on a cell: its touch sends "rewardTapped".
    void tapCell(int number)
    {
        std::shared_ptr<NodeBase> touch = node("RewardTouch", cell(number));
        ASSERT_NE(touch, nullptr) << "cell " << number;
        rewards()->handleNodeActivity("rewardTapped", touch, NodeActivityData());
    }

    std::set<int> selected() const
    {
        std::set<int> indexes;
        for (int i = 0; i < ClanRewardsScreen::kRewardCount; ++i)
            if (rewards()->selectedRewards[static_cast<size_t>(i)])
                indexes.insert(i);
        return indexes;
    }

    std::set<int> glowing()
    {
        std::set<int> indexes;
        for (int i = 0; i < ClanRewardsScreen::kRewardCount; ++i)
            if (std::shared_ptr<NodeBase> container = cell(i + 1); container && container->getRenderEnabled())
                indexes.insert(i);
        return indexes;
    }
};

}  // namespace clan_rewards_screen_test

using namespace clan_rewards_screen_test;

// The week is server seconds / 604800 truncated: one second before a week's start is still the
// week before. The countdown aims at the end of the current week, whichever week is shown.
TEST_F(ClanRewardsScreenFixture, WeeksTurnAtMultiplesOf604800Seconds)
{
    loadThresholds();
    const int64_t k = kFarWeek;
    setClanWeeks(k - 1, 400, 0);
    setPlayerWeeks(k - 1, 120, 0);
    struct Case {
        double seconds;
        int64_t week;
        bool claimable;  // the player's XP is in week k - 2, the week that ended before k - 1
    } cases[] = {{k * kWeek - 1, k - 1, true}, {k * kWeek, k, false}};
    for (const Case& c : cases) {
        setServerSeconds(c.seconds);
        EXPECT_EQ(ClanRewardsScreen::currentWeek(), c.week) << c.seconds;
        EXPECT_EQ(ClanRewardsScreen::hasUnclaimedReward(), c.claimable) << c.seconds;
        rewards()->computeWeekData(c.seconds);
        EXPECT_EQ(rewards()->weekEndTime, (c.week + 1) * kWeek) << c.seconds;
        EXPECT_EQ(rewards()->weekFinished, c.claimable) << c.seconds;
        EXPECT_EQ(rewards()->shownPeriod, c.claimable ? c.week - 1 : c.week) << c.seconds;
    }
    EXPECT_EQ(ClanRewardsScreen::weekOfServerTime(std::nan("")), 0);
}

// Tiers unlock at each threshold reached; the running mode shows the next tier's target and the
// claim mode the padlock and grey on the tiers above the unlocked ones.
TEST_F(ClanRewardsScreenFixture, TiersUnlockAtTheirThresholds)
{
    loadThresholds();
    struct TierCase {
        int64_t xp;
        int32_t tiers;
    } tierCases[] = {{0, 0}, {99, 0}, {100, 1}, {399, 2}, {400, 3}, {3199, 5}, {3200, 6}, {100000, 6}};
    for (const TierCase& c : tierCases)
        EXPECT_EQ(ClanRewardsScreen::getUnlockedTierCount(c.xp), c.tiers) << c.xp;
    const int64_t totals[] = {0, 100, 200, 400, 800, 1600, 3200, 0};
    for (int tier = 0; tier <= 7; ++tier)
        EXPECT_EQ(ClanRewardsScreen::getTotalXPForTier(tier), totals[tier]) << tier;

    // Running mode (the player earned nothing last week) at this week's clan XP.
    struct RunningCase {
        int64_t clanXP;
        std::string label, progress;
        float bar;
    } runningCases[] = {{3199, "Unlock Tier 6", "3199/3200", 3199.0f / 3200.0f},
                        {3200, "All Tiers Unlocked", "3200/3200", 1.0f},
                        {150, "Unlock Tier 2", "150/200", 0.75f}};
    for (const RunningCase& c : runningCases) {
        setServerSeconds(kFarWeek * kWeek + 60);
        setPlayerWeeks(kFarWeek, 0, 40);
        setClanWeeks(kFarWeek, 5000, c.clanXP);
        open();
        EXPECT_FALSE(rewards()->weekFinished) << c.clanXP;
        EXPECT_EQ(text("UnlockNextTierLabel"), c.label);
        EXPECT_EQ(text("TeamPointsProgress"), c.progress);
        EXPECT_FLOAT_EQ(bar("TeamXPBar"), c.bar);
        EXPECT_EQ(text("MyPointsProgress"), "40/300");
        EXPECT_EQ(text("WeekEndsTitle"), "Week Ends In") << "running mode keeps the layout's title";
        EXPECT_EQ(node("WeekNotFinishedWrapper")->getTransformation().offset.x, 0.0f);
        EXPECT_EQ(node("WeekFinishedWrapper")->getTransformation().offset.x, 5000.0f);
    }

    // Claim mode with two tiers: tiers 3 to 6 carry the padlock and the grey.
    endedWeek(250, 120);
    open();
    ASSERT_TRUE(rewards()->weekFinished);
    EXPECT_EQ(text("WeekEndsTitle"), "Claiming Ends");
    EXPECT_EQ(node("WeekNotFinishedWrapper")->getTransformation().offset.x, 5000.0f);
    EXPECT_EQ(node("WeekFinishedWrapper")->getTransformation().offset.x, 0.0f);
    EXPECT_EQ(node("LeftButton"), nullptr) << "the arrows are taken out on load";
    EXPECT_EQ(node("RightButton"), nullptr);
    for (int tier = 1; tier <= 6; ++tier) {
        std::shared_ptr<NodeBase> container = node("Tier" + std::to_string(tier) + "Container");
        ASSERT_NE(container, nullptr);
        const bool locked = tier > 2;
        EXPECT_EQ(node("CheckMarkIcon", container)->getSprite(), locked ? "locked" : "CheckMark") << tier;
        EXPECT_FLOAT_EQ(container->getColor().x, locked ? 0.6f : 1.0f) << tier;
    }

    // The countdown runs once a second of frames, to the end of the current week.
    frames(70);
    EXPECT_EQ(text("Countdown"), ZPSynchedTimeManager::getDeltaStringForServerTime((kFarWeek + 1) * kWeek));
}

// Claim mode needs an unclaimed ended week, the player's XP in it and a tier; the badge's answer
// agrees, and personal XP equal to the threshold unlocks the bonus.
TEST_F(ClanRewardsScreenFixture, ClaimModeNeedsAnUnclaimedWeekWithXPAndATier)
{
    loadThresholds();
    struct Case {
        const char* what;
        int64_t claimed, personalXP, clanXP;
        bool inClanPeriodSlot;
        bool claimMode, bonus;
    } cases[] = {
        {"all three hold", kFarWeek - 2, 300, 100, false, true, true},
        {"XP one below the threshold", kFarWeek - 2, 299, 400, false, true, false},
        {"XP in the record's other slot", kFarWeek - 2, 120, 400, true, true, false},
        {"already claimed", kFarWeek - 1, 300, 400, false, false, false},
        {"no XP last week", kFarWeek - 2, 0, 400, false, false, false},
        {"no tier last week", kFarWeek - 2, 300, 99, false, false, false},
    };
    for (const Case& c : cases) {
        endedWeek(c.clanXP, 0);
        setPlayerWeeks(kFarWeek, c.inClanPeriodSlot ? 0 : c.personalXP, 0, c.claimed);
        if (c.inClanPeriodSlot) {
            user()->clanPeriod = kFarWeek - 1;
            user()->clanXP = c.personalXP;
            user()->clanLastPeriod = kFarWeek - 7;
        }
        EXPECT_EQ(ClanRewardsScreen::hasUnclaimedReward(), c.claimMode) << c.what;
        open();
        EXPECT_EQ(rewards()->weekFinished, c.claimMode) << c.what;
        EXPECT_EQ(rewards()->bonusUnlocked, c.bonus) << c.what;
        EXPECT_EQ(rewards()->shownPeriod, c.claimMode ? kFarWeek - 1 : kFarWeek) << c.what;
    }
    // Any tap in running mode only explains.
    tapCell(1);
    EXPECT_EQ(fadingText(), "You can select your rewards at the end of the week");
    EXPECT_TRUE(selected().empty());

    // The badge leaves the bonus threshold aside: a missing one changes nothing there.
    loadRewardsConfig(json{{"TotalXPToLevel", json::parse(kThresholds)}});
    endedWeek(400, 5);
    EXPECT_TRUE(ClanRewardsScreen::hasUnclaimedReward());
}

// The selection rules as the player taps cells (reward numbers 1 to 18), then "CLAIM": the flags,
// the glow on the chosen cells, the warning shown, or the claim the server receives.
TEST_F(ClanRewardsScreenFixture, TapsFollowTheTierRulesAndTheClaimTakesTheChoices)
{
    loadThresholds();
    struct Case {
        const char* what;
        int64_t clanXP;  // 200: two tiers, 400: three
        bool bonus;
        std::vector<int> taps;
        std::set<int> flags;
        std::string warning;  // "" sends the claim
        std::vector<int> rewardIndexes;
        int bonusColumn, bonusIndex;
    } cases[] = {
        {"locked bonus: another column moves the choice", 400, false, {1, 3}, {2},
         "Select a reward from each unlocked tier", {}, -1, -1},
        {"locked bonus: the chosen one stays chosen", 400, false, {1, 3, 3}, {2},
         "Select a reward from each unlocked tier", {}, -1, -1},
        {"locked bonus: one per tier", 400, false, {1, 4, 9}, {0, 3, 8}, "", {0, 0, 2}, -1, -1},
        {"bonus: a second pair takes the first pair's second choice", 200, true, {1, 2, 4, 6}, {0, 3, 5}, "", {0, 0}, 1, 2},
        {"bonus: the worked example", 400, true, {3, 4, 5, 7}, {2, 3, 4, 6}, "", {2, 0, 0}, 1, 1},
        {"bonus: a third choice in a tier replaces the second", 400, true, {1, 2, 3}, {0, 2},
         "Select a reward from each unlocked tier", {}, -1, -1},
        {"bonus: a tap on a chosen reward takes it back", 400, true, {1, 1}, {},
         "Select a reward from each unlocked tier", {}, -1, -1},
        {"a gap before tier 3 counts as a missing tier", 400, false, {1, 7}, {0, 6},
         "Select a reward from each unlocked tier", {}, -1, -1},
        {"bonus unlocked but no pair", 400, true, {1, 4, 7}, {0, 3, 6},
         "Select an extra bonus reward from one unlocked tier", {}, -1, -1},
        {"a tier the clan did not unlock", 400, false, {10}, {}, "Select a reward from each unlocked tier", {}, -1, -1},
    };
    for (const Case& c : cases) {
        endedWeek(c.clanXP, c.bonus ? 300 : 299);
        open();
        ASSERT_TRUE(rewards()->weekFinished) << c.what;
        for (int tap : c.taps)
            tapCell(tap);
        EXPECT_EQ(selected(), c.flags) << c.what;
        EXPECT_EQ(glowing(), c.flags) << c.what;
        if (c.taps == std::vector<int>{10}) {
            EXPECT_EQ(fadingText(), "Your clan did not unlock Tier 4") << c.what;
        }
        EXPECT_EQ(rewards()->getSelectionWarning(), c.warning) << c.what;
        const size_t sent = commandsNamed("ClaimClanRewards").size();
        rewards()->handleNodeActivity("claimButtonTapped", nullptr, NodeActivityData());
        ASSERT_TRUE(waitForServer());
        const std::vector<json> claims = commandsNamed("ClaimClanRewards");
        if (!c.warning.empty()) {
            EXPECT_EQ(fadingText(), c.warning) << c.what;
            EXPECT_EQ(claims.size(), sent) << c.what;
            continue;
        }
        ASSERT_EQ(claims.size(), sent + 1) << c.what;
        EXPECT_EQ(claims.back()["rewardIndexes"], json(c.rewardIndexes)) << c.what;
        EXPECT_EQ(claims.back()["bonusColumn"], c.bonusColumn) << c.what;
        EXPECT_EQ(claims.back()["bonusIndex"], c.bonusIndex) << c.what;
    }

    // With no tier and the bonus locked there is nothing to warn about: the claim goes out empty.
    setServerSeconds(kFarWeek * kWeek + 60);
    setPlayerWeeks(kFarWeek, 0, 0);
    setClanWeeks(kFarWeek, 0, 0);
    open();
    EXPECT_EQ(rewards()->getSelectionWarning(), "");
    rewards()->handleNodeActivity("claimButtonTapped", nullptr, NodeActivityData());
    ASSERT_TRUE(waitForServer());
    const json last = commandsNamed("ClaimClanRewards").back();
    EXPECT_EQ(last["rewardIndexes"], json::array());
    EXPECT_EQ(last["bonusColumn"], -1);
    EXPECT_EQ(last["bonusIndex"], -1);
    EXPECT_EQ(zptest::messageBoxTitles(*services.messageBox).back(), "Error") << "the server's refusal is shown";
}

// Only "RewardContainer" followed by a whole number 1 to 18 names a cell; any other name of the
// tapped node's parent does nothing.
TEST_F(ClanRewardsScreenFixture, OnlyAWholeCellNumberSelects)
{
    loadThresholds();
    endedWeek(3200, 10);
    open();
    std::shared_ptr<NodeBase> root = node("Tier1Container");
    ASSERT_NE(root, nullptr);
    const char* names[] = {"RewardContainerX", "RewardContainer", "RewardContainer 2", "RewardContainer+2",
                           "RewardContainer2x", "RewardContainer0", "RewardContainer19", "RewardContainer99999999999",
                           "Reward2"};
    for (const char* name : names) {
        auto parent = ZPNodeFactory::createAndLoad<NodeBase>(name, root, json::object());
        auto touch = ZPNodeFactory::createAndLoad<NodeBase>("Tap", parent, json::object());
        EXPECT_TRUE(rewards()->handleNodeActivity("rewardTapped", touch, NodeActivityData())) << name;
        EXPECT_TRUE(selected().empty()) << name;
    }
    EXPECT_EQ(fadingText(), "");
    tapCell(18);
    EXPECT_EQ(selected(), (std::set<int>{17}));
    EXPECT_FALSE(rewards()->handleNodeActivity("somethingElse", nullptr, NodeActivityData()));
}

// Missing configuration is survived: no list keeps six tiers, a missing bonus threshold keeps the
// bonus locked (and its bar empty), and thresholds of 0 show full bars rather than a division by
// zero.
TEST_F(ClanRewardsScreenFixture, MissingOrZeroThresholdsLeaveSafeBars)
{
    struct Case {
        const char* what;
        const char* section;
        int64_t personalXP, clanXP;
        int32_t tiers;
        bool bonus;
        float myBar;
    } cases[] = {
        {"no list, no threshold", R"({})", 50, 0, 6, false, 0.0f},
        {"a list of text", R"({"TotalXPToLevel": ["a", 2], "PersonalBonusAt": 100})", 50, 0, 6, false, 0.5f},
        {"a threshold of 0", R"({"TotalXPToLevel": [0, 0, 0, 0, 0, 0], "PersonalBonusAt": 0})", 0, 0, 6, true, 1.0f},
        {"the section missing", R"(null)", 10, 0, 6, false, 0.0f},
    };
    for (const Case& c : cases) {
        loadRewardsConfig(json::parse(c.section));
        // Running mode: the player earned nothing last week.
        setServerSeconds(kFarWeek * kWeek + 60);
        setPlayerWeeks(kFarWeek, 0, c.personalXP);
        setClanWeeks(kFarWeek, 0, c.clanXP);
        open();
        EXPECT_EQ(rewards()->unlockedTierCount, c.tiers) << c.what;
        EXPECT_EQ(rewards()->bonusUnlocked, c.bonus) << c.what;
        EXPECT_EQ(rewards()->nextTierXP, 0) << c.what;
        const float team = bar("TeamXPBar");
        const float mine = bar("MyPointsBar");
        EXPECT_TRUE(std::isfinite(team) && std::isfinite(mine)) << c.what;
        EXPECT_FLOAT_EQ(team, 1.0f) << c.what;
        EXPECT_FLOAT_EQ(mine, c.myBar) << c.what;
        EXPECT_EQ(text("UnlockNextTierLabel"), "All Tiers Unlocked") << c.what;
    }
}

// The server's offer for the week that has just ended fills every cell by its picture case;
// amounts of gold and clan coins carry commas, rubies none, and a card list that is no sticker
// leaves its cell as laid out.
TEST_F(ClanRewardsScreenFixture, CellsShowEveryPictureCaseOfTheServersOffer)
{
    loadRewardsConfig(json::parse(R"({"TotalXPToLevel": [300, 700, 1200, 2000, 3000, 4500], "PersonalBonusAt": 300})"));
    // The server's own week, the player's and the demo clan's XP as the server sends them.
    ZPServerCommand::getUserDataWithSuccess([](const json&) {}, [](const json&, const std::string&) {});
    ASSERT_TRUE(waitForServer());
    json clan;
    server->logic().withStore([&](zpgameserver::PlayerStore& store) {
        clan = zpgameserver::clan_directory::clanRecord(store, server->logic().content(), kClanID);
    });
    manager()->setClan(clan);
    ASSERT_TRUE(ClanRewardsScreen::hasUnclaimedReward());
    open();
    ASSERT_TRUE(rewards()->weekFinished);
    EXPECT_EQ(rewards()->unlockedTierCount, 3);
    EXPECT_TRUE(rewards()->bonusUnlocked);
    EXPECT_EQ(text("MyPointsProgress"), "420/300");

    struct Case {
        int number;
        std::string label, sub, picture;
    } cases[] = {
        {1, "Gold Coins", "x1,500", "CoinReward"},        {2, "Rubies", "x1500", "RubyReward"},
        {3, "Clan Coins", "x250", "ClanCoinReward"},      {4, "Gold Coins", "x3,000", "CoinReward"},
        {5, "", "", ""},                                  {6, "Rubies", "x50", "RubyReward"},
        {7, "Clan Coins", "x500", "ClanCoinReward"},      {8, "Gold Coins", "x5,000", "CoinReward"},
        {10, "Hydra", "Avatar", "AvatarReward"},          {11, "Profile Title", "Epic", "TitlePlate"},
        {12, "Star Sticker", "Rare Sticker", "CardReward"}, {13, "Standard", "x2", "CardRewardFlip"},
        {14, "Demo Set", "3x Epic Cards", "CardRewardFlip"}, {15, "Demo Set", "Common Card", "CardRewardFlip"},
        {16, "Gold Coins", "x10,000", "CoinReward"},      {18, "Clan Coins", "x1,000", "ClanCoinReward"},
    };
    for (const Case& c : cases) {
        std::shared_ptr<NodeBase> container = cell(c.number);
        ASSERT_NE(container, nullptr) << c.number;
        EXPECT_EQ(text("RewardLabel", container), c.label) << c.number;
        EXPECT_EQ(text("RewardSub", container), c.sub) << c.number;
        std::shared_ptr<NodeBase> holder = node("Reward", container);
        ASSERT_NE(holder, nullptr);
        if (c.picture.empty())
            EXPECT_TRUE(holder->getChildren().empty()) << c.number;
        else
            EXPECT_NE(node(c.picture, holder), nullptr) << c.number;
    }
    EXPECT_EQ(text("TitleLabel", cell(11)), "Yeti");
    const zcore::Vec4 epic = getRarityColor(3);
    EXPECT_FLOAT_EQ(node("RewardSub", cell(11))->getColor().z, epic.z);
    auto flip = std::dynamic_pointer_cast<NodeWebImage>(node("CardRewardFlip", cell(14)));
    ASSERT_NE(flip, nullptr);
}

// A weekly offer whose text is no JSON shows "Failed to load rewards" once and fills nothing;
// a week without an offer shows nothing at all.
TEST_F(ClanRewardsScreenFixture, AnUnreadableOfferIsReportedOnce)
{
    loadThresholds();
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
        ZPRow("KaloClanRewardStore", {{"key", "broken"}, {"period", std::to_string(kFarWeek - 1)},
                                      {"store", "[[{\"GoldCoins\": 5}], not json"}, {"isActive", "1"},
                                      {"productTarget", "255"}})));
    endedWeek(400, 50);
    const size_t before = services.messageBox->shown.size();
    open();
    ASSERT_EQ(services.messageBox->shown.size(), before + 1);
    EXPECT_EQ(services.messageBox->shown.back().title.value_or(""), "Error");
    EXPECT_EQ(services.messageBox->shown.back().message.value_or(""), "Failed to load rewards");
    for (int number = 1; number <= 18; ++number)
        EXPECT_EQ(text("RewardLabel", cell(number)), "") << number;

    // The week after has no row: no message.
    setServerSeconds((kFarWeek + 5) * kWeek);
    open();
    EXPECT_EQ(services.messageBox->shown.size(), before + 1);
}

// The how-to-earn rows: the eleven definitions in their fixed order, only for the keys present,
// amounts with commas; the popup opens over the rewards, fills its cells and closes on back.
TEST_F(ClanRewardsScreenFixture, HowToEarnListsTheConfiguredKeysInOrder)
{
    struct Row {
        std::string label, icon, value;
    };
    struct Case {
        const char* what;
        const char* xpClaimReward;  // "" leaves it out
        std::vector<Row> rows;
    } cases[] = {
        {"two keys", R"({"Common": 5, "Tier1": 1500})", {{"Common", "common_card", "5"}, {"Tier 1", "t1_card", "1,500"}}},
        {"all eleven",
         R"({"Tier1": 1, "Tier2": 2, "Tier3": 3, "Tier4": 4, "Tier5": 5, "Common": 6, "Uncommon": 7, "Rare": 8,
             "Epic": 9, "Legendary": 10, "Mythical": 12000})",
         {{"Mythical", "mythical_card", "12,000"}, {"Legendary", "legendary_card", "10"}, {"Epic", "epic_card", "9"},
          {"Rare", "rare_card", "8"}, {"Uncommon", "uncommon_card", "7"}, {"Common", "common_card", "6"},
          {"Tier 5", "t5_card", "5"}, {"Tier 4", "t4_card", "4"}, {"Tier 3", "t3_card", "3"},
          {"Tier 2", "t2_card", "2"}, {"Tier 1", "t1_card", "1"}}},
        {"a value that is no number", R"({"Rare": "ten", "Epic": 7, "Tier 1": 3})", {{"Epic", "epic_card", "7"}}},
        {"no table", "", {}},
    };
    loadThresholds();
    endedWeek(400, 50);
    open();
    RewardsHowToEarnPopup* popup = RewardsHowToEarnPopup::screen();
    for (const Case& c : cases) {
        loadRewardsConfig(json{{"TotalXPToLevel", json::parse(kThresholds)}, {"PersonalBonusAt", 300}},
                          *c.xpClaimReward ? json::parse(c.xpClaimReward) : json(nullptr));
        ASSERT_TRUE(rewards()->handleNodeActivity("howToEarnButtonTapped", nullptr, NodeActivityData()));
        settle();
        frames(2);
        ASSERT_TRUE(popup->isScreenActive()) << c.what;
        ASSERT_EQ(popup->rows.size(), c.rows.size()) << c.what;
        auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(popup->nodeNamed("CollectionViewer", true, nullptr));
        ASSERT_NE(viewer, nullptr);
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(popup->rows[i].label, c.rows[i].label) << c.what << " " << i;
            EXPECT_EQ(popup->rows[i].icon, c.rows[i].icon) << c.what << " " << i;
            EXPECT_EQ(popup->rows[i].value, c.rows[i].value) << c.what << " " << i;
            const auto placed = viewer->activeCells.find(static_cast<int>(i));
            ASSERT_NE(placed, viewer->activeCells.end()) << c.what << " " << i;
            const NodeVector& nodes = placed->second.nodes;
            ASSERT_GE(nodes.size(), 4u);
            EXPECT_EQ(nodes[1]->getSprite(), c.rows[i].icon);
            EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(nodes[2])->getText(), c.rows[i].label);
            EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(nodes[3])->getText(), c.rows[i].value);
        }
        // A tap on a row does nothing; an index past the rows fills nothing and is reported.
        popup->itemWasTapped(0, 0, 0, viewer.get());
        EXPECT_TRUE(popup->isScreenActive());
        NodeVector spare;
        const std::string log = zptest::capturedStdout(
            [&] { popup->populateCellWithItem(static_cast<int>(c.rows.size()), 0, 0, "ProbabilityItem", spare, viewer.get()); });
        EXPECT_NE(log.find("Out of index item"), std::string::npos) << c.what;
        EXPECT_FALSE(popup->handleNodeActivity("rewardTapped", nullptr, NodeActivityData()));
        ASSERT_TRUE(popup->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
        settle();
        frames(2);
        EXPECT_FALSE(popup->isScreenActive()) << c.what;
        EXPECT_TRUE(rewards()->isScreenActive());
    }
}

// The clan tab bar reaches the rewards as tab 2 and counts its waiting reward on the badge.
TEST_F(ClanRewardsScreenFixture, TheTabBarOpensTheRewardsAndCountsTheBadge)
{
    loadThresholds();
    endedWeek(400, 50);
    ClanAreaSetup::install();
    ClanEmblemsSetup::install();
    EXPECT_EQ(ClanMenuBar::screen()->getTabScreen(2), rewards());
    ASSERT_TRUE(ClanMenuBar::links().hasUnclaimedReward);
    EXPECT_TRUE(ClanMenuBar::links().hasUnclaimedReward());
    user()->clanRewardClaimedPeriod = kFarWeek - 1;
    EXPECT_FALSE(ClanMenuBar::links().hasUnclaimedReward());
}
