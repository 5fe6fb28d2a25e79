// The home screen on its bundled layout: badges and target markers from the counts of later
// work, the clan label and emblem, the event button, the player banner, the object-store updates
// it follows, its once-a-second refresh and the start-up popup check.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Product/KaloPopupManager.h"
#include "Foundation/ZPMath.h"
#include "HomeScreenKit.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "RecordingPopupSteps.h"
#include "TestFiles.h"

using json = nlohmann::json;

namespace home_screen_test {

class HomeScreenTest : public zptest::home::HomeScreenFixture {
protected:
    // Home time goes by in frames of a sixtieth of a second.
    void advance(double seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i)
            frame();
    }
};

} // namespace home_screen_test

using namespace home_screen_test;

// Every badge sits at x 0 with its count, or at 10000 with 0; the gold pass and challenges badges
// share the completed-task count.
TEST_F(HomeScreenTest, BadgesShowTheirCountsAndMoveOutOfViewAtZero)
{
    struct Case {
        const char* name;
        int news, trades, merges, completed, claimable, setRewards, clan;
        int goldPass, challenges;
    };
    const Case cases[] = {
        {"all zero", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"one each", 1, 1, 1, 1, 1, 1, 1, 2, 2},
        {"three finished tasks, nothing else", 0, 0, 0, 3, 0, 0, 0, 3, 3},
        {"mixed", 4, 2, 3, 0, 2, 1, 4, 2, 1},
    };
    HomeLinks& links = HomeScreenV2::links();
    Case current{};
    links.countUnreadNews = [&] { return current.news; };
    links.countTradesAwaitingPlayer = [&] { return current.trades; };
    links.countAllMerges = [&](int, int) { return current.merges; };
    links.completedTaskCount = [&] { return current.completed; };
    links.claimableRewardCount = [&] { return current.claimable; };
    links.countClaimableSetRewards = [&] { return current.setRewards; };
    links.clanBadgeCount = [&] { return current.clan; };
    HomeScreenV2* home = showHome();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current = c;
        home->refreshNewsBadge();
        home->refreshTradeBadge();
        home->refreshMergeBadge();
        home->refreshChallengeBadges();
        home->refreshClanBadge();
        const std::pair<const char*, int> badges[] = {{"NewsBadge", c.news},         {"TradeBadge", c.trades},
                                                      {"MergeBadge", c.merges},      {"GoldPassBadge", c.goldPass},
                                                      {"ChallengesBadge", c.challenges}, {"ClanBadge", c.clan}};
        for (const auto& [badge, count] : badges) {
            SCOPED_TRACE(badge);
            EXPECT_EQ(offsetXOf(*home, badge), count == 0 ? 10000.0f : 0.0f);
            EXPECT_EQ(textOf(*home, std::string(badge) + "Text"), std::to_string(count));
        }
        EXPECT_EQ(home->mergeCount, c.merges);
    }
}

// Marker k of a row is drawn while the count is below 4 - k; both rows read their own count.
TEST_F(HomeScreenTest, TargetMarkersRenderWhileTheCountIsBelowTheirPlace)
{
    int targets = 0;
    HomeScreenV2::links().countOpenContestTargets = [&] { return targets; };
    HomeScreenV2* home = showHome();
    struct Case {
        int n;
        bool third, second, first;
    };
    for (const Case& c : {Case{0, true, true, true}, Case{1, false, true, true}, Case{2, false, false, true},
                          Case{3, false, false, false}, Case{7, false, false, false}}) {
        SCOPED_TRACE(c.n);
        targets = c.n;
        home->refreshContestTargets();
        EXPECT_EQ(home->nodeNamed("ContestTarget3Center", false, nullptr)->getRenderEnabled(), c.third);
        EXPECT_EQ(home->nodeNamed("ContestTarget2Center", false, nullptr)->getRenderEnabled(), c.second);
        EXPECT_EQ(home->nodeNamed("ContestTarget1Center", false, nullptr)->getRenderEnabled(), c.first);
        if (c.n > 3)
            continue;
        // The range row counts the uses left in the current period.
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        user->lastRangeResetDate = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
        user->rangeUses = 3 - c.n;
        home->refreshRangeTargets();
        EXPECT_EQ(home->nodeNamed("Target3Center", false, nullptr)->getRenderEnabled(), c.third);
        EXPECT_EQ(home->nodeNamed("Target2Center", false, nullptr)->getRenderEnabled(), c.second);
        EXPECT_EQ(home->nodeNamed("Target1Center", false, nullptr)->getRenderEnabled(), c.first);
    }
}

// Without a clan the label invites and the emblem shows the rainbow backing; a clan's emblem
// that is not a list has no layers. The clan manager's calls refresh the label and badge while
// the screen is loaded, and the screen leaves the listener set when it unloads.
TEST_F(HomeScreenTest, ClanLabelAndEmblemFollowTheClanManager)
{
    HomeLinks& links = HomeScreenV2::links();
    json clan;
    std::vector<std::string> layers;
    std::vector<ClanManagerDelegate*> listeners;
    int clanCount = 0;
    links.currentClan = [&] { return clan; };
    links.setEmblemLayers = [&](const std::shared_ptr<NodeBase>& emblem, const std::vector<std::string>& given) {
        EXPECT_EQ(emblem->getName(), "Emblem");
        layers = given;
    };
    links.addClanListener = [&](ClanManagerDelegate* listener) { listeners.push_back(listener); };
    links.removeClanListener = [&](ClanManagerDelegate* listener) { std::erase(listeners, listener); };
    links.clanBadgeCount = [&] { return clanCount; };
    HomeScreenV2* home = showHome();
    ASSERT_EQ(listeners.size(), 1u);
    ClanManagerDelegate* listener = listeners[0];
    EXPECT_EQ(textOf(*home, "ClanLabel"), "JOIN A CLAN");
    EXPECT_EQ(layers, std::vector<std::string>{"Backing_Rainbow_0"});

    struct Case {
        const char* name;
        const char* clan;
        void (ClanManagerDelegate::*call)();
        const char* label;
        std::vector<std::string> layers;
    };
    const Case cases[] = {
        {"joined", R"({"name": "Red Foxes", "emblem": ["Backing_Blue_2", "Fox_1"]})", &ClanManagerDelegate::clanUpdated,
         "RED FOXES", {"Backing_Blue_2", "Fox_1"}},
        {"emblem not a list", R"({"name": "Owls", "emblem": "Owl_1"})", &ClanManagerDelegate::clanConnectionClosed,
         "OWLS", {}},
        {"booted", "null", &ClanManagerDelegate::bootedFromClan, "JOIN A CLAN", {"Backing_Rainbow_0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clan = json::parse(c.clan);
        (listener->*c.call)();
        EXPECT_EQ(textOf(*home, "ClanLabel"), c.label);
        EXPECT_EQ(layers, c.layers);
    }

    clanCount = 5;
    listener->clanCountsChanged();
    EXPECT_EQ(offsetXOf(*home, "ClanBadge"), 0.0f);
    EXPECT_EQ(textOf(*home, "ClanBadgeText"), "5");

    home->hide();
    settle();
    EXPECT_EQ(listeners.size(), 1u) << "the home screen stays loaded when it leaves the stack";
    home->unloadAll();
    EXPECT_TRUE(listeners.empty());
}

// With no event running the event button is taken out of the tree and stays out, even if an
// event starts, until the layout loads again.
TEST_F(HomeScreenTest, EventButtonIsGoneUntilTheLayoutLoadsAgain)
{
    bool running = false;
    HomeLinks& links = HomeScreenV2::links();
    links.isEventRunning = [&] { return running; };
    links.currentEventKey = [] { return std::string("SpringFling"); };
    links.currentEventName = [] { return std::string("Spring fling"); };
    HomeScreenV2* home = showHome();
    EXPECT_EQ(home->nodeNamed("EventButton", false, nullptr), nullptr);

    running = true;
    home->refreshEventButton();
    EXPECT_EQ(home->nodeNamed("EventButton", false, nullptr), nullptr) << "not back before the next load";

    home->hide();
    settle();
    home->unloadAll();
    home = showHome();
    ASSERT_NE(home->nodeNamed("EventButton", false, nullptr), nullptr);
    EXPECT_EQ(textOf(*home, "EventLabel"), "EVENT: SPRING FLING");
}

// The banner shows the record: currencies with thousands separators, the points short.
TEST_F(HomeScreenTest, BannerShowsThePlayersRecord)
{
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    user->title = "Sharpshooter";
    user->skill = 1250;
    user->stars = 7;
    user->rubies = 12500;
    user->goldCoins = 1234567;
    user->points = 4321;
    HomeScreenV2* home = showHome();
    EXPECT_EQ(textOf(*home, "PlayerTitle"), "Sharpshooter");
    EXPECT_EQ(textOf(*home, "UsernameLabel"), "Tester");
    EXPECT_EQ(textOf(*home, "SkillLabel"), "1250");
    EXPECT_EQ(textOf(*home, "StarsLabel"), "7");
    EXPECT_EQ(textOf(*home, "RubiesLabel"), "12,500");
    EXPECT_EQ(textOf(*home, "CoinsLabel"), "1,234,567");
    EXPECT_EQ(textOf(*home, "CPLabel"), ZPMath::numberTo5Digits(4321));

    // A changed record arrives as the user update the command queue sends.
    user->goldCoins = 2000;
    json update = {{"ModifiedKeys", json::array({"me"})}};
    ZPScreen::sendScreenNotification("UpdateNotification-KaloUser", update);
    EXPECT_EQ(textOf(*home, "CoinsLabel"), "2,000");
}

// An owned-card update recounts the merges before the challenge badges; a season status update
// refreshes only the challenge badges.
TEST_F(HomeScreenTest, ObjectStoreUpdatesRefreshTheirBadgesInOrder)
{
    HomeLinks& links = HomeScreenV2::links();
    links.countAllMerges = [&](int, int) {
        calls.push_back("merges");
        return 2;
    };
    links.completedTaskCount = [&] {
        calls.push_back("tasks");
        return 0;
    };
    links.claimableRewardCount = [] { return 0; };
    links.countClaimableSetRewards = [] { return 0; };
    showHome();

    struct Case {
        const char* type;
        std::vector<std::string> calls;
    };
    for (const Case& c : {Case{"KaloOwnedCollectableCards", {"merges", "tasks"}}, Case{"KaloUserSeasonStatus", {"tasks"}}}) {
        SCOPED_TRACE(c.type);
        calls.clear();
        json update = {{"ModifiedKeys", json::array({"k"})}};
        ZPScreen::sendScreenNotification(std::string("UpdateNotification-") + c.type, update);
        EXPECT_EQ(calls, c.calls);
    }
}

// The trade badge and the contest markers are refreshed once a second of frames, not every frame.
TEST_F(HomeScreenTest, TradeBadgeAndContestMarkersRefreshOnceASecond)
{
    int tradeAsks = 0;
    int contestAsks = 0;
    HomeScreenV2::links().countTradesAwaitingPlayer = [&] { return ++tradeAsks, 1; };
    HomeScreenV2::links().countOpenContestTargets = [&] { return ++contestAsks, 0; };
    showHome();
    tradeAsks = contestAsks = 0;
    for (int i = 0; i < 60 * 3 + 10; ++i)
        frame();
    EXPECT_GE(tradeAsks, 2);
    EXPECT_LE(tradeAsks, 3);
    EXPECT_EQ(contestAsks, tradeAsks);
}

// The start-up popup check runs once per home screen, 4.5 s of home time after it first
// advances; a lifecycle reset forgets the screen, and the fresh one checks again.
TEST_F(HomeScreenTest, StartupPopupCheckRunsOncePerScreenAfterFourAndAHalfSeconds)
{
    zptest::RecordingPopupSteps steps;
    steps.install(*KaloPopupManager::sharedManager());
    HomeScreenV2* home = showHome();
    advance(4.0);
    EXPECT_TRUE(steps.calls.empty()) << "not before 4.5 s";
    advance(1.0);
    ASSERT_FALSE(steps.calls.empty());
    EXPECT_TRUE(home->popupShown);
    const size_t afterFirst = steps.calls.size();
    advance(10.0);
    EXPECT_EQ(steps.calls.size(), afterFirst) << "once per screen";

    zptest::capturedStdout([&] { screens->reset(); });
    settle();
    EXPECT_EQ(screens->getScreenWithName("HomeScreenV2"), nullptr) << "forgotten on reset";
    // The reset brings the splash back; the home screen comes after it.
    ZPScreen::hideAll();
    settle();
    home = showHome();
    EXPECT_FALSE(home->popupShown);
    advance(4.0);
    EXPECT_FALSE(home->popupShown);
    advance(1.0);
    EXPECT_TRUE(home->popupShown) << "the fresh screen checks again";
}

// A player busy on the home screen when the 4.5 s come is not interrupted: the popup waits
// until the screen has been left untouched for two seconds, so it never takes a tap meant for home.
TEST_F(HomeScreenTest, TheStartupPopupWaitsForAPauseInThePlayersTaps)
{
    zptest::RecordingPopupSteps steps;
    steps.install(*KaloPopupManager::sharedManager());
    HomeScreenV2* home = showHome();
    advance(3.5);
    // Taps every half second, on past the 4.5 s.
    for (int i = 0; i < 6; ++i) {
        home->touchBegin(10.0f, 10.0f, 1);
        home->touchEnd(10.0f, 10.0f);
        advance(0.5);
        EXPECT_TRUE(steps.calls.empty()) << "shown while the player taps, after " << 3.5 + 0.5 * (i + 1) << " s";
    }
    advance(1.0);
    EXPECT_TRUE(steps.calls.empty()) << "one second after the last tap";
    advance(1.2);
    EXPECT_FALSE(steps.calls.empty()) << "two seconds after the last tap";
    EXPECT_TRUE(home->popupShown);
}
