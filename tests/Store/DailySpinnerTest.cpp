// The daily spinner and the spin-again popup over their bundled layouts, against the loopback
// game server with the shipped spinner configuration (the same text the client reads).

#include <gtest/gtest.h>

#include <cmath>

#include "../Crates/LayoutEdit.h"
#include "../Crates/LoggedLines.h"
#include "Common/KaloConstants.h"
#include "Crates/CurrencyReceivedScreen.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Crates/KaloRewardManager.h"
#include "Crates/RewardsReceivedScreen.h"
#include "GunParts/NodeShell.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Store/DailySpinnerScreen.h"
#include "Store/SpinAgainScreen.h"
#include "ShownTexts.h"
#include "StoreScreensKit.h"
#include "Widgets/NodeTextMultiLine.h"

namespace daily_spinner_test {

using json = nlohmann::json;

// The spinner configuration the server ships.
json shippedSpinnerConfig()
{
    const json content = json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/content.json"));
    return content["tables"]["KaloConfig"][0]["configData"]["DailyRewardConfig"]["DailySpinnerConfig"];
}

// Runs the spinner with the client reading the same configuration text as the server, so a slice
// index means the same reward on both sides. The helpers split the state in two: setLastSpin
// writes the client's idea of the last spin, serverSpinRow reads the server's record. Tests that
// need the two to disagree rely on neither helper touching the other side.
class DailySpinnerTest : public store_screens_kit::StoreScreensScene {
protected:
    void SetUp() override
    {
        StoreScreensScene::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so the failure has to be
        // looked up here before the reward manager is used.
        if (HasFatalFailure())
            return;
        // The launch enables the reward manager once start-up has finished.
        KaloRewardManager::sharedManager()->completeWithoutErrors();
    }
    std::string configuration() override
    {
        // The second argument is a bare JSON member, quoted key and value without a trailing
        // comma, which is spliced into the game configuration.
        return configurationWith("", "\"DailySpinnerConfig\": " + shippedSpinnerConfig().dump());
    }

    static DailySpinnerScreen* spinner() { return DailySpinnerScreen::screen(); }
    static KaloRewardManager* rewards() { return KaloRewardManager::sharedManager(); }
    static double serverNow() { return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds(); }
    // Changes the client's user alone; the server's spinner_state row stays as it is. The server
    // clock counts seconds and lastSpinDate milliseconds: 2 minutes ago at server second 1000
    // gives (1000 - 120) * 1000 = 880000.
    static void setLastSpin(int count, double minutesAgo)
    {
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        user->spinCount = count;
        user->lastSpinDate = (serverNow() - minutesAgo * 60.0) * 1000.0;
    }
    // The request to its end: the reply handled and any transition over.
    void finishRequest()
    {
        // A failed assertion here returns from this helper and not from the test. Callers that
        // can't go on without the reply wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitUntilIdle());
        frames(2);
        settle();
    }
    void showSpinner()
    {
        // A count of 0 makes a spin due whatever the date, so the request goes out even though the
        // last spin is set to this very moment.
        setLastSpin(0, 0);
        DailySpinnerScreen::showSpinnerIfDue();
        finishRequest();
        ASSERT_TRUE(shown("DailySpinnerScreen"));
    }
    // The server's spinner row of the player: count, last spin and streak.
    json serverSpinRow()
    {
        json rows;
        server->logic().withStore([&](zpgameserver::PlayerStore& players) {
            rows = players.query("SELECT spin_count, last_spin_ms, spin_streak FROM spinner_state WHERE player_id = ?",
                                 {player});
        });
        // A player without a row gives a null value, so callers check is_null before they read the
        // members.
        return rows.empty() ? json() : rows[0];
    }
    // Taps through the reveal of the spin's reward (the reveal screen, or the currency screen
    // for coins alone) while going holds.
    template <class Condition>
    void tapThroughReveal(Condition going)
    {
        RewardsReceivedScreen* reveal = RewardsReceivedScreen::screen();
        // The bound of 1200 frames, 20 seconds at 60 a second, turns a reveal that won't end into
        // a failed expectation in the caller instead of a hang. A tap goes out every twentieth
        // frame, and the reveal screen gets it only once its tap delay has passed.
        for (int i = 0; i < 1200 && going(); ++i) {
            frame();
            if (i % 20 == 0 && reveal->elapsedTime > RewardsReceivedScreen::kTapDelay)
                reveal->handleNodeActivity("backgroundTapped", reveal->backgroundBox, NodeActivityData());
            if (i % 20 == 0 && shown("CurrencyReceivedScreen"))
                CurrencyReceivedScreen::screen()->handleNodeActivity("backgroundTapped", nullptr, NodeActivityData());
        }
    }
    static std::string easyPopupText()
    {
        ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
        // No popup and a popup without a multi-line content text both give an empty string, so a
        // comparison with the expected message fails cleanly instead of reading through a null
        // pointer.
        if (!popup->currentWindow)
            return "";
        auto text = std::dynamic_pointer_cast<NodeTextMultiLine>(
            popup->currentWindow->getFirstDescendantMatching("", "", "", "ContentText", "", ""));
        return text ? text->getText() : "";
    }
};

TEST_F(DailySpinnerTest, AvailabilityAndTheDueCheckFollowTheCountAndThePeriodOnTheServersClock)
{
    const double minutes = shippedSpinnerConfig()["MinutesBetweenRewards"].get<double>();
    struct Case {
        const char* name;
        int count;
        double minutesAgo;
        bool available;
        bool due;
    };
    // The two checks have different limits: showSpinnerIfDue acts as soon as the period is over,
    // isSpinAvailable a full minute later. Half a minute past the period is therefore due but not
    // yet available. A count of zero or less passes both, whatever the date.
    for (const Case& c : {Case{"within the period", 1, minutes - 0.01, false, false},
                          Case{"past the period, within its extra minute", 1, minutes + 0.5, false, true},
                          Case{"past the period and its extra minute", 1, minutes + 1.5, true, true},
                          Case{"never spun, just now", 0, 0.0, true, true},
                          Case{"a count below zero", -1, 1.0, true, true}}) {
        SCOPED_TRACE(c.name);
        setLastSpin(c.count, c.minutesAgo);
        EXPECT_EQ(DailySpinnerScreen::isSpinAvailable(), c.available);
        // The server's record of commands grows over the cases, so each case compares with the
        // number sent before it.
        const std::size_t before = sent("SpinSpinner").size();
        DailySpinnerScreen::showSpinnerIfDue();
        // Straight after the call the request may still be under way or may already be recorded,
        // so either sign will do. The exact number is compared once the request has ended. Whether
        // the server grants the spin plays no part here.
        EXPECT_EQ(spinnerCount() > 0 || sent("SpinSpinner").size() > before, c.due);
        finishRequest();
        EXPECT_EQ(sent("SpinSpinner").size(), before + (c.due ? 1 : 0));
        ZPScreen::hideAll();
        settle();
    }
}

TEST_F(DailySpinnerTest, TheWheelTurnsDownOntoTheServersSliceAndTheRewardShowsOnlyAfterTheShot)
{
    ASSERT_NO_FATAL_FAILURE(showSpinner());
    DailySpinnerScreen* screen = spinner();
    const json config = shippedSpinnerConfig();
    ASSERT_EQ(screen->sliceCount, 12);
    ASSERT_EQ(screen->shellNodes.size(), 12u);
    const json record = serverSpinRow();
    ASSERT_FALSE(record.is_null());
    EXPECT_EQ(record["spin_count"], 1);
    EXPECT_EQ(screen->streakDays, record["spin_streak"].get<int>());
    // The streak in the server's row is the index into the multiplier list, so a streak of 0 takes
    // the first entry.
    EXPECT_EQ(screen->spinMultiplier, config["StreakMultiplier"][record["spin_streak"].get<std::size_t>()].get<int>());
    EXPECT_EQ(ZPProductUserManager::sharedManager()->spinCount, 1);
    ASSERT_GE(screen->rewardIndex, 0);
    ASSERT_LT(screen->rewardIndex, 12);
    // The slices stand on a circle of half the wheel's height, slice 0 at the top.
    const auto slice3 = screen->shellNodes[3]->getParent().lock();
    ASSERT_TRUE(slice3);
    // Twelve slices lie 30 degrees apart, so slice 3 is 90 degrees clockwise from the top: at
    // radius 350 that is (350, 0), turned by -90.
    EXPECT_NEAR(slice3->getTransformation().position.x, 350.0f, 0.01f);
    EXPECT_NEAR(slice3->getTransformation().position.y, 0.0f, 0.01f);
    EXPECT_NEAR(slice3->getTransformation().rotation.z, -90.0f, 0.001f);
    // Held since the request; nothing is revealed while the wheel turns.
    EXPECT_GE(rewards()->blockRewardHandling, 1);
    EXPECT_NE(rewards()->blockTrail.find("SpinShow"), std::string::npos);

    // The first tap starts the wheel. Until it has stopped, a second spin and the back button are
    // both turned down, so the screen can't be left while it still holds the rewards.
    EXPECT_TRUE(screen->handleNodeActivity("spin", nullptr, NodeActivityData()));
    EXPECT_FALSE(screen->handleNodeActivity("spin", nullptr, NodeActivityData()));
    EXPECT_FALSE(screen->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    // Slice i stands at -30 * i degrees, so turning the wheel by 30 * i brings it to the top; the
    // 720 adds two whole turns and doesn't change where it rests. Reward 3 gives 810 degrees and,
    // at a deceleration of 420, sqrt(1620 / 420), about 1.96 seconds.
    const float target = static_cast<float>(screen->rewardIndex * 30 + 720);
    EXPECT_FLOAT_EQ(screen->targetAngle, target);
    EXPECT_NEAR(screen->spinDuration, std::sqrt(2.0 * target / 420.0), 1e-5);

    int spinFrames = 0;
    // The angle falls towards the target from above. Starting the comparison one degree beyond
    // twice the target lets the first frame pass the "less than the last" check.
    float lastAngle = 2.0f * target + 1.0f;
    // The longest spin, to slice 11, covers 1050 degrees in sqrt(5), about 2.24 seconds or 134
    // frames, so 400 frames leave ample room and still end the loop if the shot fails to come.
    while (!screen->hasFired && spinFrames < 400) {
        frame();
        ++spinFrames;
        const float angle = screen->spinnerMount->getTransformation().rotation.z;
        // The frame that fires is left out, as the strict decrease and the absence of a reveal are
        // promised for the turning wheel; its resting angle is compared after the loop.
        if (!screen->hasFired) {
            EXPECT_LT(angle, lastAngle);
            EXPECT_GE(angle, target);
            EXPECT_FALSE(shown("RewardsReceivedScreen"));
        }
        lastAngle = angle;
    }
    ASSERT_TRUE(screen->hasFired);
    EXPECT_NEAR(spinFrames / 60.0, screen->spinDuration, 2.0 / 60.0);
    EXPECT_FLOAT_EQ(screen->spinnerMount->getTransformation().rotation.z, target);

    // The shot: the other eleven shells fly from the root, their contents gone; the winner stays.
    const std::shared_ptr<NodeBase> root = screen->nodeController->getRootNode();
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const std::shared_ptr<NodeShell>& shell = screen->shellNodes[static_cast<std::size_t>(i)];
        const bool winner = i == screen->rewardIndex;
        EXPECT_EQ(shell->getShellTypeSwitch(), winner ? 0 : 1);
        EXPECT_EQ(shell->getApplyPhysics(), !winner);
        EXPECT_EQ(shell->getParent().lock() == root, !winner);
        EXPECT_EQ(screen->contentNodes[static_cast<std::size_t>(i)]->getParent().lock() != nullptr, winner);
    }

    // The hold goes 1.5 s after the shot, and the reveal follows: the reveal screen, or the
    // currency screen for coins alone.
    int afterShot = 0;
    // Each pass looks at the hold before it advances a frame, so the state is checked for as long
    // as the timer is above zero. At 60 frames a second, 1.5 seconds are 90 frames, and the
    // tolerance below accepts 89 to 91.
    while (screen->timeRemaining > 0.0f && afterShot < 200) {
        EXPECT_GE(rewards()->blockRewardHandling, 1);
        EXPECT_FALSE(shown("RewardsReceivedScreen") || shown("CurrencyReceivedScreen")) << rewards()->blockTrail << " at " << afterShot;
        frame();
        ++afterShot;
    }
    EXPECT_NEAR(afterShot / 60.0, 1.5, 1.5 / 60.0);
    const auto revealing = [this] { return shown("RewardsReceivedScreen") || shown("CurrencyReceivedScreen"); };
    for (int i = 0; i < 120 && !revealing(); ++i)
        frame();
    ASSERT_TRUE(revealing()) << rewards()->blockTrail << " queued " << rewards()->rewardQueue.size();
    if (shown("RewardsReceivedScreen")) {
        // The spinner waits for the reveal before it closes.
        frames(10);
        EXPECT_TRUE(shown("DailySpinnerScreen"));
        EXPECT_FALSE(screen->isClosing);
    }
    tapThroughReveal([&] { return revealing(); });
    ASSERT_FALSE(revealing());
    settle();
    frames(2);
    settle();
    // A spin was counted, so the spinner only hides.
    EXPECT_FALSE(shown("DailySpinnerScreen"));
    EXPECT_FALSE(shown("SpinAgainScreen"));
    EXPECT_EQ(rewards()->blockRewardHandling, 0);
}

TEST_F(DailySpinnerTest, ASpinTheServerRefusesReleasesTheHoldAndShowsNothing)
{
    // Only the server knows of this spin, made just now. The client is then told it has none, so
    // it finds a spin due and sends a request that the server turns down. The row must still count
    // 1 afterwards.
    server->logic().withStore([&](zpgameserver::PlayerStore& players) {
        players.execute("INSERT INTO spinner_state (player_id, spin_count, last_spin_ms, spin_streak) VALUES (?, 1, ?, 0)",
                        {player, static_cast<std::int64_t>(serverNow() * 1000.0)});
    });
    setLastSpin(0, 0);
    DailySpinnerScreen::showSpinnerIfDue();
    ASSERT_NO_FATAL_FAILURE(finishRequest());
    EXPECT_FALSE(shown("DailySpinnerScreen"));
    EXPECT_EQ(spinnerCount(), 0);
    // The hold taken for the request has to be given back on a refusal too, or later rewards would
    // stay blocked.
    EXPECT_EQ(rewards()->blockRewardHandling, 0) << rewards()->blockTrail;
    EXPECT_EQ(serverSpinRow()["spin_count"], 1);
}

TEST_F(DailySpinnerTest, AnUnusableConfigurationOffersNoSpinAndSendsNothing)
{
    struct Case {
        const char* name;
        const char* members;
    };
    // These are fragments of one JSON object: the rewards end in a comma and must be followed by
    // another member, while the multipliers come last. Each case spoils one member and keeps the
    // others usable, so a refusal can be traced to that member.
    const std::string rewards = R"("Rewards": [{"GoldCoins": 5}], )";
    const std::string seven = R"("StreakMultiplier": [1, 1, 2, 1, 2, 2, 3])";
    const std::string cases[][2] = {
        {"no spinner configuration", ""},
        {"minutes as text", R"("DailySpinnerConfig": {"MinutesBetweenRewards": "1440", )" + rewards + seven + "}"},
        {"no rewards", R"("DailySpinnerConfig": {"MinutesBetweenRewards": 1440, "Rewards": [], )" + seven + "}"},
        {"rewards not a list", R"("DailySpinnerConfig": {"MinutesBetweenRewards": 1440, "Rewards": {}, )" + seven + "}"},
        {"six multipliers", R"("DailySpinnerConfig": {"MinutesBetweenRewards": 1440, )" + rewards +
                                R"("StreakMultiplier": [1, 1, 2, 1, 2, 2]})"},
        {"a multiplier as text", R"("DailySpinnerConfig": {"MinutesBetweenRewards": 1440, )" + rewards +
                                     R"("StreakMultiplier": [1, 1, 2, "1", 2, 2, 3]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        // The load itself must succeed in every case. That way it is the spinner's own check that
        // refuses the section, not a configuration that failed to load.
        ASSERT_TRUE(zptest::loadGameConfiguration(configurationWith("", c[1])));
        // With a count of 0 a usable configuration would offer a spin at once, so the
        // configuration is the sole reason for none being offered.
        setLastSpin(0, 0);
        const std::size_t before = sent("SpinSpinner").size();
        EXPECT_FALSE(DailySpinnerScreen::isSpinAvailable());
        DailySpinnerScreen::showSpinnerIfDue();
        DailySpinnerScreen::showSpinnerIfReady();
        EXPECT_EQ(spinnerCount(), 0);
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(sent("SpinSpinner").size(), before);
    }
}

TEST_F(DailySpinnerTest, CoinTextsCountThousandsFromOneThousand)
{
    struct Case {
        long long amount;
        const char* text;
    };
    // The remainder is cut off and not rounded: 1999 gives "1k" and 12500 gives "12k", while 999
    // is written out in full.
    for (const Case& c : {Case{999, "999"}, Case{1000, "1k"}, Case{500 * 2, "1k"}, Case{1999, "1k"}, Case{0, "0"},
                          Case{12500, "12k"}}) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(DailySpinnerScreen::coinText(c.amount), c.text);
    }
}

TEST_F(DailySpinnerTest, TheStreakRowAndTheRainbowFollowTheStreakAndTheMultiplier)
{
    struct Case {
        const char* name;
        int streak;
        int multiplier;
    };
    for (const Case& c : {Case{"first day, double", 0, 2}, Case{"a full week, triple", 7, 3}, Case{"day three", 2, 1}}) {
        SCOPED_TRACE(c.name);
        DailySpinnerScreen* screen = spinner();
        // The streak and multiplier are set by hand, without a request, and before the screen is
        // shown, because its row and contents are built from them. Hiding it at the end of each
        // case lets the next one build afresh.
        screen->streakDays = c.streak;
        screen->spinMultiplier = c.multiplier;
        screen->showWithTransition(ZPTransitionType::None);
        settle();
        ASSERT_TRUE(screen->isScreenLoaded());
        for (int day = 1; day <= 7; ++day) {
            SCOPED_TRACE(day);
            const auto inset = screen->nodeNamed("Day" + std::to_string(day) + "Inset", true, nullptr);
            ASSERT_TRUE(inset);
            // With a streak of 2, days 1 and 2 carry the check, day 3 has the backing of the
            // current day, and days 4 to 7 have neither. A streak of 7 checks every day and leaves
            // none backed.
            EXPECT_EQ(screen->nodeNamed("Check", false, inset) != nullptr, day - 1 < c.streak);
            EXPECT_EQ(screen->nodeNamed("Backing", false, inset) != nullptr, day - 1 == c.streak);
            const auto label =
                std::dynamic_pointer_cast<NodeTextLabel>(screen->nodeNamed("Day" + std::to_string(day) + "Multiplier",
                                                                           true, nullptr));
            ASSERT_TRUE(label);
            const std::string mult =
                std::to_string(shippedSpinnerConfig()["StreakMultiplier"][static_cast<std::size_t>(day - 1)].get<int>()) + "x";
            EXPECT_EQ(label->getText(), day - 1 < c.streak ? "" : mult);
        }
        // The triple multiplier adds its four highlight nodes to the cycling contents.
        const bool rainbow = c.multiplier == 3;
        EXPECT_EQ(screen->contentNodes.size(), rainbow ? 16u : 12u);
        EXPECT_EQ(screen->nodeNamed("OverButton", false, nullptr) != nullptr, rainbow);
        const zcore::Vec4 before = screen->contentNodes[0]->getColor();
        frames(5);
        const zcore::Vec4 after = screen->contentNodes[0]->getColor();
        EXPECT_EQ(before.x != after.x || before.y != after.y || before.z != after.z, rainbow);
        screen->hide();
        settle();
    }
}

TEST_F(DailySpinnerTest, TheSpinAgainPopupChecksTheCountedSpinsAndSaysWhyNoSpinCanBeHad)
{
    SpinAgainScreen* popup = SpinAgainScreen::screen();
    // Counts run one past the three checks to show that a fourth spin leaves all three lit; a
    // count of 2 lights the first two.
    for (int count = 0; count <= 4; ++count) {
        SCOPED_TRACE(count);
        setLastSpin(count, 1.0);
        popup->showWithTransition(ZPTransitionType::None);
        settle();
        ASSERT_TRUE(popup->isScreenLoaded());
        for (int n = 1; n <= 3; ++n) {
            const auto check = popup->nodeNamed("Check" + std::to_string(n), true, nullptr);
            ASSERT_TRUE(check);
            EXPECT_EQ(check->getRenderEnabled(), count >= n) << n;
        }
        EXPECT_TRUE(popup->nodeNamed("Subtext1", true, nullptr)->getRenderEnabled());
        const std::size_t before = sent("SpinSpinner").size();
        EXPECT_TRUE(popup->handleNodeActivity("spin", nullptr, NodeActivityData()));
        settle();
        EXPECT_EQ(zptest::easyPopupTitle(), "ERROR");
        // Without a subscription the tap ends in a message, and the count picks which: none
        // counted gives the text about videos, one or more the text about spins. The popup stays
        // open and no command is sent.
        EXPECT_EQ(easyPopupText(), count < 1 ? SpinAgainScreen::kNoVideos : SpinAgainScreen::kNoSpins);
        EXPECT_TRUE(shown("SpinAgainScreen"));
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(sent("SpinSpinner").size(), before);
        EXPECT_FALSE(popup->handleNodeActivity("unknown", nullptr, NodeActivityData()));
        ZPScreen::hideAll();
        settle();
    }
}

TEST_F(DailySpinnerTest, ASubscriberSpinsAgainAndTheSpinnerTakesThePopupsPlace)
{
    ZPProductUserManager::sharedManager()->isSubscribed = true;
    SpinAgainScreen* popup = SpinAgainScreen::screen();
    // The same count and date send nothing for a player without a subscription, so isSubscribed
    // alone accounts for the request here.
    setLastSpin(1, 1.0);
    popup->showWithTransition(ZPTransitionType::None);
    settle();
    EXPECT_FALSE(popup->nodeNamed("Subtext1", true, nullptr)->getRenderEnabled());
    EXPECT_TRUE(popup->handleNodeActivity("spin", nullptr, NodeActivityData()));
    EXPECT_EQ(spinnerCount(), 1);
    ASSERT_NO_FATAL_FAILURE(finishRequest());
    EXPECT_EQ(sent("SpinSpinner").size(), 1u);
    EXPECT_TRUE(shown("DailySpinnerScreen"));
    EXPECT_FALSE(shown("SpinAgainScreen"));
    EXPECT_TRUE(popup->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
}

TEST_F(DailySpinnerTest, AReplyWithoutTheSliceOrTheMultiplierIsAlertedAndReleasesTheHold)
{
    for (const char* response : {R"({"RewardIndex": 3})", R"({"Multiplier": 2})", R"([3, 2])",
                                 R"({"RewardIndex": "3", "Multiplier": 2})"}) {
        SCOPED_TRACE(response);
        zpgameserver::TestSwitches switches;
        // The whole reply is replaced, with a good envelope around a bad response, so it is the
        // spinner's own reading that fails. Its serverTime is the current server clock in
        // milliseconds.
        switches.replyMembers = R"({"metadata": {"cacheReady": true, "serverTime": )" +
                                std::to_string(static_cast<std::int64_t>(serverNow() * 1000.0)) +
                                R"(}, "commands": [{"command": "RespondToIndex", "index": 0, "response": )" + response +
                                "}]}";
        setLastSpin(0, 0);
        server->logic().setSwitches(switches);
        const std::vector<std::string> lines = zptest::rewards::loggedLines([&] {
            DailySpinnerScreen::showSpinnerIfDue();
            // A failed assertion leaves only the lambda, so the switches are still put back below.
            ASSERT_TRUE(waitUntilIdle());
            frames(2);
        });
        server->logic().setSwitches(zpgameserver::TestSwitches());
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.find("Invalid server response!") != std::string::npos;
                                }),
                  1);
        EXPECT_FALSE(shown("DailySpinnerScreen"));
        EXPECT_EQ(spinnerCount(), 0);
        EXPECT_EQ(rewards()->blockRewardHandling, 0) << rewards()->blockTrail;
    }
}

TEST_F(DailySpinnerTest, ARewardOfNoKnownKindKeepsContentsAndShellsInStepForTheShot)
{
    // The middle reward is of a kind the spinner can't draw. It still gets a node named "Empty",
    // which keeps the pattern at index 2 in both lists; without it the shot would pair shells with
    // the wrong contents.
    ASSERT_TRUE(zptest::loadGameConfiguration(configurationWith(
        "", R"("DailySpinnerConfig": {"MinutesBetweenRewards": 1440, "Rewards": [{"GoldCoins": 5}, {"Mystery": 1},)"
            R"( {"Patterns": ["TigerStripe"]}], "StreakMultiplier": [1, 1, 2, 1, 2, 2, 3]})")));
    DailySpinnerScreen* screen = spinner();
    screen->rewardIndex = 0;
    screen->spinMultiplier = 1;
    screen->showWithTransition(ZPTransitionType::None);
    settle();
    ASSERT_EQ(screen->sliceCount, 3);
    ASSERT_EQ(screen->contentNodes.size(), 3u);
    ASSERT_EQ(screen->shellNodes.size(), 3u);
    EXPECT_EQ(screen->contentNodes[1]->getName(), "Empty");
    EXPECT_EQ(screen->contentNodes[2]->getName(), "Pattern");
    ASSERT_TRUE(screen->handleNodeActivity("spin", nullptr, NodeActivityData()));
    for (int i = 0; i < 300 && !screen->hasFired; ++i)
        frame();
    ASSERT_TRUE(screen->hasFired);
    EXPECT_TRUE(screen->contentNodes[0]->getParent().lock());
    EXPECT_FALSE(screen->contentNodes[1]->getParent().lock());
    EXPECT_FALSE(screen->contentNodes[2]->getParent().lock());
    EXPECT_EQ(screen->shellNodes[0]->getShellTypeSwitch(), 0);
    EXPECT_EQ(screen->shellNodes[1]->getShellTypeSwitch(), 1);
    EXPECT_EQ(screen->shellNodes[2]->getShellTypeSwitch(), 1);
}

TEST_F(DailySpinnerTest, AfterTheShotTheSpinnerHidesOrGivesWayToTheSpinAgainPopup)
{
    struct Case {
        const char* name;
        int spinCount;
        bool newUser;
        bool spinAgain;
    };
    // The popup follows only when no spin is counted and the user isn't new; either condition
    // alone is enough to make the spinner just hide.
    for (const Case& c : {Case{"no spin counted", 0, false, true}, Case{"a new user", 0, true, false},
                          Case{"a spin counted", 1, false, false}}) {
        SCOPED_TRACE(c.name);
        ZPEnvironmentManager::sharedManager()->setData(c.newUser, KaloKeys::IsNewUser, Temporary);
        DailySpinnerScreen* screen = spinner();
        screen->rewardIndex = 2;
        screen->showWithTransition(ZPTransitionType::None);
        settle();
        // The reward display is held as the request holds it.
        rewards()->incrementBlockRewardHandling("SpinShow");
        ASSERT_TRUE(screen->handleNodeActivity("spin", nullptr, NodeActivityData()));
        // Set after the tap, which shows that the count is read when the screen closes and not
        // when the wheel starts.
        ZPProductUserManager::sharedManager()->spinCount = c.spinCount;
        // Slice 2 needs 780 degrees, about 1.93 seconds, and the hold another 1.5, so closing
        // starts after some 206 frames at the earliest.
        for (int i = 0; i < 400 && !screen->isClosing; ++i)
            frame();
        ASSERT_TRUE(screen->isClosing);
        settle();
        EXPECT_FALSE(shown("DailySpinnerScreen"));
        EXPECT_EQ(shown("SpinAgainScreen"), c.spinAgain);
        EXPECT_EQ(rewards()->blockRewardHandling, 0);
        ZPScreen::hideAll();
        settle();
    }
}

// A spinner layout that lacks its wheel.
class DailySpinnerWithoutWheelTest : public DailySpinnerTest {
protected:
    void addPackages(const std::string& packages) override
    {
        // Cuts the wheel's entry out of the layout text, which leaves the screen without a
        // spinnerMount to turn.
        zptest::rewards::eraseLayoutLines(packages + "/KaloMenu+DailySpinner+Data.yaml", "          - Name: SpinnerMount",
                                          "          - Name: Pointer");
    }
};

TEST_F(DailySpinnerWithoutWheelTest, TheSpinnerFiresAtOnceSoTheRewardStillShowsAndItCloses)
{
    ASSERT_NO_FATAL_FAILURE(showSpinner());
    DailySpinnerScreen* screen = spinner();
    EXPECT_FALSE(screen->spinnerMount);
    // No spin was tapped: both flags are set by showing the screen. The hold's release follows the
    // shot, so without a wheel the shot has to come by itself for the reward to get through.
    EXPECT_TRUE(screen->hasSpun);
    EXPECT_TRUE(screen->hasFired);
    const auto revealing = [this] { return shown("RewardsReceivedScreen") || shown("CurrencyReceivedScreen"); };
    for (int i = 0; i < 240 && !revealing(); ++i)
        frame();
    ASSERT_TRUE(revealing()) << rewards()->blockTrail;
    // The taps go on until the spinner is gone as well, since it closes after the reveal and not
    // together with it.
    tapThroughReveal([&] { return revealing() || shown("DailySpinnerScreen"); });
    EXPECT_FALSE(shown("DailySpinnerScreen"));
    EXPECT_EQ(rewards()->blockRewardHandling, 0);
}

}  // namespace daily_spinner_test
