// Where the home screen's taps lead, the trade and username checks in front of some of them, the
// tutorial triggers of its start, the season-pass opening's spinner, and the chart popup.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "HomeScreenKit.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "TestFiles.h"
#include "TextCount.h"
#include "Widgets/NodeTextMultiLine.h"

using json = nlohmann::json;

namespace home_navigation_test {

// Hands tap activities to the home screen and compares what it calls, shows or prints with what is
// expected. Its outward links are replaced by recorders that append to one ordered list, so a test
// sees both which targets were reached and in what order. The list is cleared just before the step
// under test, because showing the screen may add calls of its own. Tests about popups read the
// popup's nodes, while the start and empty-link tests read captured output. The season-pass test
// keeps the claim's callbacks and fires them itself.
class HomeNavigationTest : public zptest::home::HomeScreenFixture {
protected:
    // Every navigation slot records its name (and what it was handed).
    void recordNavigation()
    {
        // Must stay a reference: the slots are set on the links the screen itself uses, and a copy
        // would leave those untouched. The recorders capture this fixture, so they are valid only
        // while the test object lives.
        HomeLinks& links = HomeScreenV2::links();
        const auto record = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
        // For slots that are handed the screen to replace, the entry also tells whether it was the
        // home screen: "showStore(home)" if so, "showStore(?)" for any other pointer, null
        // included.
        const auto recordReplacing = [this](const char* name) {
            return [this, name](ZPScreen* home) {
                calls.push_back(std::string(name) + (home == HomeScreenV2::screen() ? "(home)" : "(?)"));
            };
        };
        links.showSetDetails = record("showSetDetails");
        links.showTopCharts = record("showTopCharts");
        links.pushUserProfile = [this](const std::string& user) { calls.push_back("pushUserProfile:" + user); };
        links.markAllNewsRead = record("markAllNewsRead");
        // Recorded although it opens nothing, because the news tap must mark, then count, then
        // show, and the list proves that order.
        links.countUnreadNews = [this] {
            calls.push_back("countUnreadNews");
            return 0;
        };
        links.showNews = record("showNews");
        links.showContests = recordReplacing("showContests");
        links.showStore = recordReplacing("showStore");
        // Reads the member when asked, not when installed, so a test can switch the event on
        // between taps. The question itself leaves no entry in the list.
        links.isEventRunning = [this] { return eventRunning; };
        links.showCurrentEvent = record("showCurrentEvent");
        links.showFriends = record("showFriends");
        links.showAvatarSelect = record("showAvatarSelect");
        links.showMergeCards = record("showMergeCards");
        links.showSettings = record("showSettings");
        links.showCardCollection = recordReplacing("showCardCollection");
        links.showCollection = recordReplacing("showCollection");
        links.showKnowledgeBase = record("showKnowledgeBase");
        links.showChallenges = record("showChallenges");
        links.openClanArea = record("openClanArea");
        links.openRangeLobby = record("openRangeLobby");
        links.showRangeNoRewards = record("showRangeNoRewards");
        links.triggerOffer = [this](const std::string& trigger) { calls.push_back("triggerOffer:" + trigger); };
        links.showTrades = record("showTrades");
        links.showGoldPassPopup = [this](int month) { calls.push_back("showGoldPassPopup:" + std::to_string(month)); };
        // A fixed month keeps the expected "showGoldPassPopup:4" independent of the date the test
        // runs on.
        links.currentSeasonMonth = [] { return 4; };
    }

    std::string popupTitle()
    {
        return textOf(*ZPEasyPopupScreen::screen(), "TitleLabel");
    }
    std::string popupText()
    {
        // The cast gives null both for a missing node and for one of another type, so either ends
        // as "<no text>" and a failed comparison instead of a crash.
        auto text = std::dynamic_pointer_cast<NodeTextMultiLine>(
            ZPEasyPopupScreen::screen()->nodeNamed("ContentText", false, nullptr));
        return text ? text->getText() : "<no text>";
    }

    bool eventRunning = false;
};

} // namespace home_navigation_test

using namespace home_navigation_test;

// Each exact activity reaches its target; an activity containing "UserTouched" goes to the
// showcase; anything else is ignored.
TEST_F(HomeNavigationTest, EachActivityReachesItsTarget)
{
    recordNavigation();
    HomeScreenV2* home = showHome();
    struct Case {
        const char* activity;
        bool eventRunning;
        std::vector<std::string> calls;
    };
    // Lists are compared whole, so an additional call or a changed order fails the row. The event
    // activity comes twice: without a running event it must call nothing, with one it opens the
    // event.
    const Case cases[] = {
        {"myCardsTapped", false, {"showSetDetails"}},
        {"leaderboardsTapped", false, {"showTopCharts"}},
        {"profileTouched", false, {"pushUserProfile:me"}},
        {"newsTapped", false, {"markAllNewsRead", "countUnreadNews", "showNews"}},
        {"contestTapped", false, {"showContests(home)"}},
        {"buyTapped", false, {"showStore(home)"}},
        {"eventTapped", false, {}},
        {"eventTapped", true, {"showCurrentEvent"}},
        {"friendsTapped", false, {"showFriends"}},
        {"avatarTouched", false, {"showAvatarSelect"}},
        {"mergeTapped", false, {"showMergeCards"}},
        {"settingsTapped", false, {"showSettings"}},
        {"cardsTapped", false, {"showCardCollection(home)"}},
        {"gunsTapped", false, {"showCollection(home)"}},
        {"knowledgeBaseTapped", false, {"showKnowledgeBase"}},
        {"challengesTapped", false, {"showChallenges"}},
        {"clanTapped", false, {"openClanArea"}},
        {"rangeTapped", false, {"openRangeLobby"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.activity);
        calls.clear();
        eventRunning = c.eventRunning;
        // The result says that the activity was recognised, not that something opened:
        // "eventTapped" without an event still returns true with an empty list.
        EXPECT_TRUE(activity(*home, c.activity));
        EXPECT_EQ(calls, c.calls);
    }

    // With no range use left the ranges are not downloaded: the no-rewards screen opens.
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // The reset date is kept in milliseconds while the clock gives seconds. A reset at this very
    // moment puts the user inside the current period, where three uses leave 3 - 3 = 0; a reset
    // older than the period would give all three back and open the lobby.
    user->lastRangeResetDate = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
    user->rangeUses = 3;
    calls.clear();
    EXPECT_TRUE(activity(*home, "rangeTapped"));
    EXPECT_EQ(calls, std::vector<std::string>{"showRangeNoRewards"});

    calls.clear();
    // Near misses: a missing letter, an empty name and two with the wrong case, which show that
    // both the exact names and the "UserTouched" search are case-sensitive.
    for (const char* ignored : {"gunTapped", "", "GunsTapped", "usertouched"}) {
        SCOPED_TRACE(ignored);
        EXPECT_FALSE(activity(*home, ignored));
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(activity(*home, "designUserTouched")) << "any activity containing UserTouched is the showcase's";
}

// A real tap on a button whose link is not installed (this test installs none) says so in one
// log line and changes nothing on screen.
TEST_F(HomeNavigationTest, TapOnAnEmptySlotLogsOneLine)
{
    HomeScreenV2* home = showHome();
    // Taken before the tap, so that the comparison at the end shows whether a screen was added or
    // removed.
    const std::vector<std::string> before = stackNames();
    std::shared_ptr<NodeBase> button = home->nodeNamed("LeaderboardsButton", false, nullptr);
    ASSERT_NE(button, nullptr);
    // The tap goes through the button's place on the surface instead of the activity name, so the
    // button's own wiring is tested too. Settling inside the capture also catches output that
    // comes some frames later.
    const std::string printed = zptest::capturedStdout([&] {
        tapAt(screenPointOf(*home, button));
        settle();
    });
    EXPECT_EQ(
        zptest::countOf(printed, "HomeScreenV2: no link is installed for the chart selection screen; nothing happens."),
        1u)
        << printed;
    EXPECT_EQ(stackNames(), before);
}

// The offer trigger fires first whatever follows; gold-pass-only trading without perks asks for
// the pass even with enough points; otherwise the points decide.
TEST_F(HomeNavigationTest, TradeTapChecksTheGoldPassThenThePoints)
{
    struct Case {
        const char* name;
        bool goldPassOnly;
        bool perks;
        int points;
        std::vector<std::string> calls;
        // Null means that no popup may appear.
        const char* title;
    };
    // The first row has 500 points to show that points do not stand in for the pass. The third
    // sits on the limit: exactly 100 of 100 is enough. The last, with 42, falls short.
    const Case cases[] = {
        {"gold pass only, no perks, enough points", true, false, 500, {"triggerOffer:TradeTapped"},
         "REQUIRES ACTIVE GOLD PASS"},
        {"gold pass only with perks", true, true, 500, {"triggerOffer:TradeTapped", "showTrades"}, nullptr},
        {"enough points", false, false, 100, {"triggerOffer:TradeTapped", "showTrades"}, nullptr},
        {"too few points", false, false, 42, {"triggerOffer:TradeTapped"}, "TRADING REQUIRES MORE COLLECTION POINTS"},
    };
    recordNavigation();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is left out, not set to false, when a case does not need it, so the other rows
        // also check that a missing key means no restriction.
        loadConfiguration("{}", c.goldPassOnly ? R"(, "OnlyGoldPassTrades": true)" : "");
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        user->points = c.points;
        user->tradeCount = 0;
        // An end time far in the future makes the perks active; zero lies in the past and makes
        // them lapsed.
        user->seasonPassPerksUntil = c.perks ? 4.0e12 : 0.0;
        HomeScreenV2* home = showHome();
        calls.clear();
        EXPECT_TRUE(activity(*home, "tradeTapped"));
        settle();
        EXPECT_EQ(calls, c.calls);
        // Checks both directions: the popup must be there when a title is expected and must be
        // absent when none is.
        EXPECT_EQ(shown("ZPEasyPopupScreen"), c.title != nullptr);
        if (c.title) {
            EXPECT_EQ(popupTitle(), c.title);
        }
        // Only this row reaches the points message, whose text carries both the player's 42 and
        // the required 100.
        if (c.points == 42) {
            EXPECT_EQ(popupText(), "You only have 42 of 100 Collection Points (CP) needed to Trade. Gain collection "
                                   "points by collecting more cards. Higher rarity cards are worth more CP.");
        }
        if (c.goldPassOnly && !c.perks) {
            // "VIEW GOLD PASS" opens the gold pass of the current month.
            frames(30);
            // Drops the offer trigger recorded by the trade tap, so the list holds just what the
            // popup's button calls.
            calls.clear();
            ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
            popup->handleNodeActivity("ButtonPressed", popup->nodeNamed("PopupButton1", false, nullptr),
                                      NodeActivityData());
            EXPECT_EQ(calls, std::vector<std::string>{"showGoldPassPopup:4"});
        }
        // A popup left standing would make the next case's check for a shown popup meaningless.
        ZPScreen::hideAll();
        settle();
    }
}

// The range opens its lobby while uses are left; the username check stands in front of the
// range and the clan, and its failure shows the message under "Error".
TEST_F(HomeNavigationTest, RangeAndClanWaitForTheUsername)
{
    recordNavigation();
    HomeScreenV2* home = showHome();
    // The name is emptied on the shared user record after the home screen is up, so the check has
    // to read it at the time of the tap.
    ZPProductUserManager::sharedManager()->name.clear();
    for (const char* tap : {"rangeTapped", "clanTapped"}) {
        SCOPED_TRACE(tap);
        calls.clear();
        activity(*home, tap);
        settle();
        EXPECT_TRUE(calls.empty()) << "nothing opens before the player has a name";
        EXPECT_TRUE(shown("ZPInputScreen")) << "the username form asks first";
        // Without this the form opened by the range tap would still be up in the clan round, which
        // would then pass without asking anything.
        ZPScreen::hideAll();
        settle();
    }
}

// The chain of start stops at the first trigger that starts a tutorial; "Coins20000" is only tried
// after "Coins10000" started none.
TEST_F(HomeNavigationTest, StartTriesTheTriggersInOrderUntilOneStartsATutorial)
{
    struct Case {
        const char* name;
        int points;
        const char* clan;
        int coins;
        int merges;
        int trades;
        const char* configured; // the one trigger that has a tutorial
        std::vector<std::string> tried;
    };
    // The full order of the chain, expected only when every condition holds and no trigger has a
    // tutorial.
    const std::vector<std::string> all = {"TryBuyOnHomeScreen", "NeedClan1", "NeedClan2", "NeedClan3", "TradeReady",
                                          "MergesReady20", "MergesReady", "Coins10000", "Coins20000"};
    // A trigger whose condition fails is skipped without being tried. With 15000 coins
    // "Coins20000" has a tutorial, yet only "Coins10000" is tried, since the coins do not reach
    // the second. With 25 merges "MergesReady20" is tried first, starts nothing, and "MergesReady"
    // follows.
    const Case cases[] = {
        {"buy first, whatever else holds", 5000, "", 25000, 25, 1, "TryBuyOnHomeScreen", {"TryBuyOnHomeScreen"}},
        {"1500 points, no clan", 1500, "", 0, 0, 0, "NeedClan1", {"TryBuyOnHomeScreen", "NeedClan1"}},
        {"5000 points, the first clan nudge", 5000, "", 25000, 0, 0, "NeedClan1", {"TryBuyOnHomeScreen", "NeedClan1"}},
        {"5000 points, only the third clan nudge", 5000, "", 0, 0, 0, "NeedClan3",
         {"TryBuyOnHomeScreen", "NeedClan1", "NeedClan2", "NeedClan3"}},
        {"5000 points in a clan", 5000, "FOX", 0, 0, 1, "TradeReady", {"TryBuyOnHomeScreen", "TradeReady"}},
        {"a trade waits before the merges", 0, "", 0, 25, 1, "TradeReady", {"TryBuyOnHomeScreen", "TradeReady"}},
        {"25 merges", 0, "", 0, 25, 0, "MergesReady", {"TryBuyOnHomeScreen", "MergesReady20", "MergesReady"}},
        {"25000 coins, the first coin tutorial", 0, "", 25000, 0, 0, "Coins10000", {"TryBuyOnHomeScreen", "Coins10000"}},
        {"25000 coins, only the second", 0, "", 25000, 0, 0, "Coins20000",
         {"TryBuyOnHomeScreen", "Coins10000", "Coins20000"}},
        {"15000 coins", 0, "", 15000, 0, 0, "Coins20000", {"TryBuyOnHomeScreen", "Coins10000"}},
        {"every condition, no tutorial", 5000, "", 25000, 25, 1, "Nothing", all},
    };
    // Gives each round's tutorial a new name; the second round's configuration reads {"NeedClan1":
    // {"Tut2": {}}}.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A tutorial of its own each round: one that has run never runs again.
        loadConfiguration(std::string(R"({")") + c.configured + R"(": {"Tut)" + std::to_string(++round) + R"(": {}}})");
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        user->points = c.points;
        user->clan = c.clan;
        user->goldCoins = c.coins;
        // Both counts have to be in place before the screen is shown, because its start uses them
        // to decide on the trade and merge triggers.
        HomeScreenV2::links().countAllMerges = [&](int, int) { return c.merges; };
        HomeScreenV2::links().countTradesAwaitingPlayer = [&] { return c.trades; };
        HomeScreenV2* home = HomeScreenV2::screen();
        const std::string printed = zptest::capturedStdout([&] {
            home->show();
            settle();
        });
        std::vector<std::string> tried;
        std::istringstream lines(printed);
        // Keeps the lines that begin with the 17-character prefix and cuts it off, so "REACHED
        // TRIGGER: NeedClan1" becomes "NeedClan1". "CollectionHomeOpened" is left out because it
        // does not belong to the chain under test.
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("REACHED TRIGGER: ", 0) == 0 && line != "REACHED TRIGGER: CollectionHomeOpened")
                tried.push_back(line.substr(17));
        EXPECT_EQ(tried, c.tried);
        ZPScreen::hideAll();
        settle();
        // Unloads the screen so the next round shows it anew; the capture only keeps its output
        // out of the test log.
        zptest::capturedStdout([&] { home->unloadAll(); });
    }
}

// Every end of the season-pass opening takes the spinner away exactly once: its owner missing,
// a failed claim (with the message), and a claim that answers twice.
TEST_F(HomeNavigationTest, SeasonPassOpeningRemovesTheSpinnerExactlyOnce)
{
    HomeScreenV2* home = showHome();
    ZPQuickSpinnerScreen* spinner = ZPQuickSpinnerScreen::screen();
    // Later counts are compared with this value, not with zero, so requests already held by others
    // do not matter.
    const int start = spinner->requestCount;
    HomeLinks& links = HomeScreenV2::links();

    std::string printed = zptest::capturedStdout([&] { activity(*home, "seasonPassTapped"); });
    EXPECT_EQ(spinner->requestCount, start) << "an empty slot";
    EXPECT_NE(printed.find("HomeScreenV2: no link is installed for the season pass"), std::string::npos);

    // Holding the two callbacks lets the test choose when the claim answers, and how often.
    std::function<void(const json&, const std::string&)> fail;
    std::function<void(int)> claimed;
    links.claimSeasonTasks = [&](std::function<void(int)> onClaimed,
                                 std::function<void(const json&, const std::string&)> onFailure) {
        claimed = std::move(onClaimed);
        fail = std::move(onFailure);
    };
    std::vector<std::string> passBar;
    links.showPassBar = [&](int points, ZPScreen* shownHome, ZPScreen* caller) {
        // Null callers are written as "none", so a lost caller shows up as a wrong entry.
        passBar.push_back(std::to_string(points) + (shownHome == home ? " home" : " ?") +
                          (caller ? " " + caller->screenName() : " none"));
    };

    home->openSeasonPass(nullptr);
    EXPECT_EQ(spinner->requestCount, start + 1) << "up until the claim answers";
    printed = zptest::capturedStdout([&] { fail(json::object(), "Season closed"); });
    EXPECT_EQ(spinner->requestCount, start);
    EXPECT_NE(printed.find("Season closed"), std::string::npos) << "the message is shown";

    // Opening again replaces both stored callbacks, so the calls below answer this second claim
    // and not the failed one.
    home->openSeasonPass(HomeSortScreen::screen());
    // Only the first answer may count. If each of the three took a spinner request away, the count
    // would end at start + 1 - 3, two below where it began, and the bar would be shown twice.
    claimed(30);
    claimed(30);
    fail(json::object(), "late");
    EXPECT_EQ(spinner->requestCount, start);
    EXPECT_EQ(passBar, std::vector<std::string>{"30 home HomeSortScreen"});
}
