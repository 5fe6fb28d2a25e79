// The contests hub over its bundled layout, with the player's record, entries and team figures
// from the loopback game server: the results slots and their taps, the teams, voting and the
// way to the contest list.

#include "ContestHubKit.h"

#include "../Crates/LoggedLines.h"
#include "Home/HomeLinksSetup.h"
#include "Product/BackgroundScreen.h"
#include "Product/ZPProductUserManager.h"
#include "Contests/ChooseTeamScreen.h"
#include "Contests/ContestVoteLoadingScreen.h"
#include "Contests/ContestsLinks.h"
#include "Contests/ContestsListScreen.h"
#include "Contests/ContestsMyEntriesScreen.h"
#include "Contests/KaloTeamStats.h"
#include "Crates/KaloEarnedCrateDataParser.h"
#include "Crates/KaloEarnedCrateSlotFormatter.h"
#include "Platform/ZPLifecycleManager.h"
#include "Profile/ProfileScreen.h"
#include "Profile/ProfileSetup.h"
#include "Profile/SocialSetup.h"

namespace contests_my_entries_test {

using namespace contest_hub_kit;

// After SetUp the store holds what the loopback server sent, and the hub makes one formatter per
// results slot from the player's record and the matching entries. The tests show the hub through
// openHub, read its slots and texts or send it taps, and let transitions settle before checking
// which screens are shown. A tap on a judging slot leaves through contestsLinks(), where SetUp has
// it recorded in judged. The links and the lifecycle stage are shared state that outlives a test,
// so TearDown puts both back.
class ContestsMyEntriesScreenTest : public ContestHubScene {
protected:
    void SetUp() override
    {
        ContestHubScene::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be looked for here.
        if (HasFatalFailure())
            return;
        // The server's contests, entries and team figures, as the start-up sync brings them.
        ZPServerCommand::syncAllTableTimesWithSuccess([](const json&) {}, [](const json&, const std::string&) {});
        // The sync answers later; a hub opened before the entries are in would show empty slots.
        ASSERT_TRUE(waitUntilIdle());
        // The lambda captures the fixture, so it must not stay in the links after the test;
        // TearDown clears it.
        contestsLinks().showJudgingSlot = [this](const std::shared_ptr<KaloEarnedCrateDataParser>& slot) {
            judged.push_back(slot->contestKey);
        };
    }
    void TearDown() override
    {
        contestsLinks() = ContestsLinks();
        ZPLifecycleManager::sharedManager()->currentStage = stageBefore;
        ContestHubScene::TearDown();
    }
    ContestsMyEntriesScreen* openHub()
    {
        ContestsMyEntriesScreen* hub = ContestsMyEntriesScreen::screen();
        show(hub);
        return hub;
    }
    static std::vector<int> statuses(ContestsMyEntriesScreen* hub)
    {
        std::vector<int> found;
        for (const auto& formatter : hub->crateSlotFormatters)
            found.push_back(formatter->parser->getStatus());
        return found;
    }
    // The month is part of the key: team 2's row is Team2Points followed by the current UTC month,
    // and the points are stored as text.
    static void putPoints(int team, int points)
    {
        const std::string key = "Team" + std::to_string(team) + "Points" + std::to_string(currentUTCMonth());
        put("KaloTeamStats", {{"key", key}, {"value", std::to_string(points)}});
    }
    // Calls the handler directly so that the parameter can be JSON of another kind than text, null
    // included.
    static bool crateTouched(ContestsMyEntriesScreen* hub, const json& parameter)
    {
        return hub->handleNodeActivity("contestCrateTouched", nullptr, NodeActivityData::ofJSON(parameter));
    }

    std::vector<std::string> judged;
    // Read while the fixture is constructed, before SetUp runs, so TearDown restores the stage
    // that the test found.
    int stageBefore = ZPLifecycleManager::sharedManager()->currentStage;
};

TEST_F(ContestsMyEntriesScreenTest, TheHubShowsTheSlotsTheTeamsAndABackButtonHome)
{
    HomeLinksSetup::install();
    ContestsMyEntriesScreen* hub = openHub();
    // Ready, Judging, Empty as the server's record has them.
    EXPECT_EQ(statuses(hub), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(hub->countOpenContestTargets(), 1);
    // The hub replaces the home screen: its back button is the way home.
    const auto back = hub->nodeNamed("BackButton", false, nullptr);
    ASSERT_TRUE(back);
    // A node can be found and still be cut off from the tree; a live parent shows that the button
    // is attached.
    EXPECT_FALSE(back->getParent().expired());
    // Team 2: own team in the middle, the next one on the right.
    const char* patches[] = {"hydra_patch", "kraken_patch", "phoenix_patch"};
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        const auto logo = hub->nodeNamed("TeamLogo" + std::to_string(p), false, nullptr);
        ASSERT_TRUE(logo);
        EXPECT_EQ(logo->getSprite(), patches[p - 1]);
        EXPECT_EQ(text(hub, "Team" + std::to_string(p) + "StarCount"), std::to_string(getTeamPointsThisMonth(p)));
    }
    EXPECT_EQ(text(hub, "DaysRemainingCount"), std::to_string(getDaysLeftInMonth()));

    EXPECT_TRUE(activity(hub, "backButtonTapped"));
    settle();
    EXPECT_TRUE(shown("HomeScreenV2"));
    EXPECT_FALSE(shown("ContestsMyEntriesScreen"));
}

TEST_F(ContestsMyEntriesScreenTest, TheOwnTeamWinsATieForTheLeadAndLosesBehindEitherTeam)
{
    struct Case {
        int points[3];
        const char* status;
    };
    // Points are in team order and the player is in team 2. 30 against 30 still wins, while 30
    // against 31 loses by one point, so the own team must be at least level with both others.
    const Case cases[] = {
        {{10, 30, 20}, "Your team is WINNING!"},
        {{30, 30, 20}, "Your team is WINNING!"},
        {{10, 20, 30}, "Your team is LOSING!"},
        {{31, 30, 0}, "Your team is LOSING!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        for (int team = 1; team <= 3; ++team)
            putPoints(team, c.points[team - 1]);
        ContestsMyEntriesScreen* hub = openHub();
        EXPECT_EQ(text(hub, "TeamStatusText"), c.status);
        // Hidden so that the next openHub shows the hub afresh with the next case's points.
        hub->hide();
        settle();
    }
}

TEST_F(ContestsMyEntriesScreenTest, ASlotTapActsOnItsStatusAndOtherNumbersDoNothing)
{
    ContestsMyEntriesScreen* hub = openHub();
    // 0, 4 and -2 lie outside slots 1 to 3, x1 is no number and json() is null. The tap counts as
    // handled in each case, but no transition starts.
    for (const json& parameter : {json("0"), json("4"), json("x1"), json(), json("-2")}) {
        SCOPED_TRACE(parameter.dump());
        EXPECT_TRUE(crateTouched(hub, parameter));
        EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::None);
    }
    EXPECT_TRUE(crateTouched(hub, "2"));
    // Exactly one key, so none of the useless taps above reached the link either.
    EXPECT_EQ(judged, (std::vector<std::string>{"CrateJudgedContest-1766361600"}));

    EXPECT_TRUE(crateTouched(hub, "1"));
    settle();
    EXPECT_TRUE(shown("CrateSlotOpeningScreen"));
    ZPScreen::hideAll();
    settle();

    hub = openHub();
    // The trailing blank does no harm, though x1 was refused. Slot 3 is empty, so this tap leads
    // to the contest list.
    EXPECT_TRUE(crateTouched(hub, "3 "));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::SlideLeftReplace);
    // The hub has entered itself here, which is what brings it back when the list closes.
    EXPECT_EQ(ContestsListScreen::screen()->screensToShowOnClose, (std::vector<ZPScreen*>{hub}));
    settle();
    EXPECT_TRUE(shown("ContestsListScreen"));
    EXPECT_FALSE(shown("ContestsMyEntriesScreen"));
    EXPECT_NEAR(BackgroundScreen::screen()->horizontalFraction, 0.75f, 1e-4f);

    // Closing the list comes back here.
    EXPECT_TRUE(activity(ContestsListScreen::screen(), "closeButtonTapped"));
    settle();
    EXPECT_TRUE(shown("ContestsMyEntriesScreen"));
    EXPECT_NEAR(BackgroundScreen::screen()->horizontalFraction, 0.0f, 1e-4f);
}

TEST_F(ContestsMyEntriesScreenTest, UserRecordUpdatesCountOnlyOnceStartUpHasFinished)
{
    ContestsMyEntriesScreen* hub = openHub();
    const json allEmpty = json::parse(R"([{"status": "Empty"}, {"status": "Empty"}, {"status": "Empty"}])");
    ZPProductUserManager::sharedManager()->crateSlotsEarned = allEmpty;
    json modified = json::array();

    // At stage 4 the update is ignored: the record already has three empty slots, yet the count
    // stays at 1. The same call at stage 5 brings it to 3.
    ZPLifecycleManager::sharedManager()->currentStage = 4;
    // A copy, because the reload replaces the hub's own formatters and the first one is compared
    // below.
    const auto before = hub->crateSlotFormatters;
    hub->gotZephrinObjectUpdateForType("KaloUser", modified);
    EXPECT_EQ(hub->countOpenContestTargets(), 1);

    ZPLifecycleManager::sharedManager()->currentStage = 5;
    hub->gotZephrinObjectUpdateForType("KaloUser", modified);
    frames(2);
    EXPECT_EQ(hub->countOpenContestTargets(), 3);
    // Shown, so it loaded again with new formatters.
    ASSERT_EQ(hub->crateSlotFormatters.size(), 3u);
    EXPECT_NE(hub->crateSlotFormatters[0], before[0]);
}

TEST_F(ContestsMyEntriesScreenTest, EntriesThatArriveAfterTheLoadFillTheirSlots)
{
    // Without entries, the slots that the record has as ready and judging read 0 too. The hub
    // stays open through the second sync, so the change to 2, 1, 0 comes from the arriving rows
    // and not from a new opening.
    for (ZPRow& entry : store()->getPackagesForType("KaloEntries"))
        store()->deleteRow(entry);
    ContestsMyEntriesScreen* hub = openHub();
    EXPECT_EQ(statuses(hub), (std::vector<int>{0, 0, 0}));
    ZPServerCommand::syncAllTableTimesWithSuccess([](const json&) {}, [](const json&, const std::string&) {});
    ASSERT_TRUE(waitUntilIdle());
    frames(2);
    EXPECT_EQ(statuses(hub), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(hub->countOpenContestTargets(), 1);
}

TEST_F(ContestsMyEntriesScreenTest, VoteNowHoldsTwoSpinnerRequestsAndBringsTheVoteLoadingScreen)
{
    ContestsMyEntriesScreen* hub = openHub();
    EXPECT_TRUE(activity(hub, "voteNowButtonTapped"));
    // Read straight after the tap, before the answer is waited for. Both requests must be released
    // for the count to return to 0, and they belong to a single GetBallot command.
    EXPECT_EQ(spinnerCount(), 2);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(spinnerCount(), 0);
    settle();
    EXPECT_TRUE(shown("ContestVoteLoadingScreen"));
    EXPECT_EQ(text(ContestVoteLoadingScreen::screen(), "ContestTitle"), "Chrome Dreams");
    EXPECT_EQ(sent("GetBallot").size(), 1u);
}

TEST_F(ContestsMyEntriesScreenTest, AFailedVoteRequestEndsWithTheContestsPopup)
{
    ContestsMyEntriesScreen* hub = openHub();
    // Sends commands to a local address where the request is meant to fail; the failure path must
    // release both spinner requests as well.
    ZPZephrinObjectConfig::setCommandEndpointOverride("http://127.0.0.1:9/");
    EXPECT_TRUE(activity(hub, "voteNowButtonTapped"));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(spinnerCount(), 0);
    frames(2);
    // "Ballot not available" came first; the hub's popup replaces it.
    EXPECT_EQ(zptest::easyPopupTitle(), "CONTESTS");
    EXPECT_FALSE(popupMessage().empty());
    EXPECT_FALSE(shown("ContestVoteLoadingScreen"));
}

TEST_F(ContestsMyEntriesScreenTest, TheLeaderboardsAndStarsOpenOverTheHub)
{
    ContestsMyEntriesScreen* hub = openHub();
    EXPECT_TRUE(activity(hub, "StarsPanelTouch"));
    frames(2);
    EXPECT_EQ(zptest::easyPopupTitle(), "STARS");
    EXPECT_EQ(popupMessage(), "Compete in contests to earn the most stars!");
    ZPEasyPopupScreen::screen()->removeCurrentPopup();
    settle();
    EXPECT_TRUE(activity(hub, "leaderboardButtonTapped"));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::LayDown);
    settle();
    EXPECT_TRUE(shown("ContestsLeaderboardsScreen"));
    // The leaderboards lie over the hub, which stays shown, unlike the slide to the contest list,
    // which replaces it.
    EXPECT_TRUE(shown("ContestsMyEntriesScreen"));
    // An unknown activity is answered with false, while a known one with a useless slot number,
    // such as 4, is answered with true.
    EXPECT_FALSE(activity(hub, "noSuchActivity"));
}

// With the profile area's set-up the hub's profile button shows the player's own profile and
// its chat button goes to the game's social screen (a player with no team picks one first).
TEST_F(ContestsMyEntriesScreenTest, TheProfileAreasSetUpLinksTheProfileAndChatButtons)
{
    ProfileSetup::install();
    SocialSetup::install();
    ZPProductUserManager::sharedManager()->teamPicked = false;
    ContestsMyEntriesScreen* hub = openHub();
    EXPECT_TRUE(activity(hub, "profileButtonTapped"));
    settle();
    ASSERT_TRUE(shown("ProfileScreen"));
    // Calling back() on an empty stack is undefined, so the test stops here if no profile was
    // pushed.
    ASSERT_FALSE(ProfileScreen::screen()->userIdStack.empty());
    EXPECT_EQ(ProfileScreen::screen()->userIdStack.back(), "me");
    ProfileScreen::screen()->hide();
    settle();
    EXPECT_TRUE(activity(hub, "discordButtonTapped"));
    settle();
    EXPECT_TRUE(shown("ChooseTeamScreen"));
}

}  // namespace contests_my_entries_test
