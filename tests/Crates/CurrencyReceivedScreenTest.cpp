/*
 * Drives the currency reveal screen frame by frame and reads back its labels, animation flag,
 * playback speed, drawn rectangles and the manager's reward block. The balances sit on the shared
 * user object and already include the reward, so the screen has to work backwards to the number it
 * counts from. A test sets the balances, shows a reward, runs frames until a condition holds, and
 * then taps or checks. Order matters: a tap during the animation speeds it up, while a tap after
 * it moves on to the rubies or closes the screen.
 */
#include "RewardScreensKit.h"

#include "LayoutEdit.h"

#include <filesystem>


#include "Actions/ZPActionController.h"
#include "SceneGraph/ZPNodeController.h"
#include "TestFiles.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace currency_screen_test {

using namespace zptest::rewards;

class CurrencyReceivedScreenTest : public RewardScreensFixture {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base set-up returns only from that function, so the check after
        // it keeps startUp() from running on a half-built fixture.
        RewardScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        // These are the totals after the reward: with 1025 coins, a reward of 25 starts its count
        // at 1000 and a reward of 3 at 1022.
        user()->goldCoins = 1025;
        user()->rubies = 40;
        startUp();
    }

    // Shows the reward the way the server's "GotReward" does, up to the frame its layout loads.
    void receive(const std::string& reward)
    {
        manager()->addRewardFromJson(json::parse(reward));
        waitForLoad();
    }

    // Rubies go to the reveal screen through the manager; the screen itself counts them too.
    void showDirectly(const std::string& reward)
    {
        CurrencyReceivedScreen::showScreenForReward(std::make_shared<KaloReward>(json::parse(reward)));
        waitForLoad();
    }

    // Being fatal assertions in a helper, these end only the helper; the calling test runs on
    // after a failure here.
    void waitForLoad()
    {
        ASSERT_TRUE(framesUntil([] { return currency()->isScreenLoaded() && currency()->backgroundBox; }, 1.0));
        ASSERT_TRUE(shown("CurrencyReceivedScreen"));
    }

    std::shared_ptr<NodeBase> node(const std::string& name)
    {
        return currency()->nodeNamed(name, false, nullptr);
    }

    std::string text(const std::string& name)
    {
        const auto label = std::dynamic_pointer_cast<NodeTextLabel>(node(name));
        return label ? label->getText() : "<none>";
    }

    // Calls the screen's handler directly, so no touch position or hit test is involved.
    void tap() { currency()->handleNodeActivity("backgroundTapped", node("BackgroundImage"), NodeActivityData()); }

    float speed() { return currency()->nodeController->getActionController()->getTimeMultiplier(); }

    // The label's texts, once per change, while frames run until the condition holds.
    template <class Condition>
    std::vector<std::string> textsUntil(const std::string& name, Condition condition, double seconds = 5.0)
    {
        // The condition is checked before each frame and the text is read after it, so the value
        // that ends the wait is still recorded. Texts of 1000, 1000, 1001 come back as 1000, 1001.
        // Running out of frames (300 for the default 5 seconds) is not a failure in itself, so
        // callers must check the result.
        std::vector<std::string> seen;
        for (int i = 0; i < int(seconds * 60) && !condition(); ++i) {
            frame();
            const std::string now = text(name);
            if (seen.empty() || seen.back() != now)
                seen.push_back(now);
        }
        return seen;
    }
};

// A layout without the coin balance label.
class CurrencyWithoutCoinLabelTest : public CurrencyReceivedScreenTest {
protected:
    void addPackages(const std::string& packages) override
    {
        // The edit goes into the package's layout file, not the live node, so the screen loads
        // without the label. The leading spaces are part of both search strings and have to follow
        // the layout's indentation.
        zptest::rewards::eraseLayoutLines(packages + "/KaloMenu+CurrencyReceivedScreen+Data.yaml", "          - Name: CoinsValue",
                                          "          - Name: CustomMessage");
    }
};

}  // namespace currency_screen_test

using namespace currency_screen_test;

TEST_F(CurrencyReceivedScreenTest, TheCoinsCountUpFromTheBalanceBeforeTheRewardAndATapLeavesAndReleasesTheBlock)
{
    receive(R"({"goldCoins": 25, "totalGoldCoins": 25})");
    EXPECT_EQ(currency()->screenLayer, 55.0f);
    EXPECT_EQ(manager()->blockRewardHandling, 1);
    EXPECT_EQ(text("CoinsValue"), "1000");
    EXPECT_EQ(text("RubiesValue"), "40") << "the ruby box comes with every showing";
    EXPECT_EQ(text("CoinText"), "") << "nothing before the half second";

    const std::vector<std::string> counted = textsUntil("CoinsValue", [&] { return text("CoinsValue") == "1025"; });
    // The expected list has 26 entries: the starting 1000 and one for each of the 25 coins.
    std::vector<std::string> expected = {"1000"};
    for (int v = 1001; v <= 1025; ++v)
        expected.push_back(std::to_string(v));
    EXPECT_EQ(counted, expected) << "one step per coin";
    EXPECT_EQ(text("CoinText"), "+25 Coins");
    EXPECT_EQ(currency()->reward->goldCoins, 0) << "shown once";
    EXPECT_FALSE(currency()->isAnimating) << "the header is down: a tap now moves on";

    // Taken before the tap, because the screen has gone by the time its parent is checked; the
    // shared pointer keeps the node alive until then.
    const std::shared_ptr<NodeBase> backdrop = node("BackgroundImage");
    tap();
    ASSERT_TRUE(framesUntil([&] { return !shown("CurrencyReceivedScreen"); }));
    EXPECT_EQ(backdrop->getParent().lock(), nullptr) << "the backdrop is detached as the screen leaves";
    EXPECT_EQ(manager()->blockRewardHandling, 0);
    EXPECT_EQ(manager()->blockTrail, "");
}

// A tap while the coins animate (before the header is down) hurries everything, the forked
// count-up included, and skips nothing.
TEST_F(CurrencyReceivedScreenTest, ATapWhileAnimatingDoublesTheSpeedWithoutSkipping)
{
    showDirectly(R"({"goldCoins": 25, "totalGoldCoins": 25, "totalRubies": 5})");
    ASSERT_TRUE(framesUntil([&] { return text("CoinText") == "+25 Coins"; }));
    // The reward text appears before the animation ends; without this state the tap would move on
    // rather than speed things up.
    ASSERT_TRUE(currency()->isAnimating);
    tap();
    EXPECT_EQ(speed(), 2.0f);
    EXPECT_TRUE(currency()->isAnimating);
    // Counts checks of the condition, which is one more than the frames run. At double speed the
    // 25 steps need about 38 frames, well under the limit of 50.
    int framesTaken = 0;
    const std::vector<std::string> counted = textsUntil("CoinsValue", [&] {
        ++framesTaken;
        return text("CoinsValue") == "1025";
    });
    EXPECT_TRUE(shown("CurrencyReceivedScreen")) << "the tap did not move on";
    ASSERT_FALSE(counted.empty());
    EXPECT_EQ(counted.back(), "1025");
    // A step lasts about one and a half frames at double speed, so no value is jumped over. The
    // bound stays below 26 because sampling starts only after the tap.
    EXPECT_GE(counted.size(), 20u) << "every step still runs";
    EXPECT_LT(framesTaken, 50) << "25 steps of 0.05 s take 75 frames at the normal speed";
    ASSERT_TRUE(framesUntil([&] { return !currency()->isAnimating; }));
    tap();
    ASSERT_TRUE(framesUntil([&] { return text("RubyText") == "+5 Rubies"; }));
    EXPECT_EQ(speed(), 1.0f) << "the rubies run at the normal speed again";
}

TEST_F(CurrencyReceivedScreenTest, CoinsThenRubiesEachWaitForATap)
{
    // Set before the screen is shown, so that 45 less the reward's 5 gives the 40 expected below.
    user()->rubies = 45;
    showDirectly(R"({"goldCoins": 3, "totalGoldCoins": 3, "totalRubies": 5})");
    EXPECT_EQ(text("RubiesValue"), "40");
    ASSERT_TRUE(framesUntil([&] { return text("CoinsValue") == "1025" && !currency()->isAnimating; }));
    EXPECT_EQ(text("CoinText"), "+3 Coins");
    // Sixty frames are a full second, longer than the half-second opening delay, so rubies that
    // started by themselves would show up here.
    frames(60);
    EXPECT_EQ(text("RubiesValue"), "40") << "rubies wait for the tap";
    EXPECT_EQ(text("RubyText"), "");
    tap();
    ASSERT_TRUE(framesUntil([&] { return text("RubyText") == "+5 Rubies"; }));
    EXPECT_EQ(text("CoinText"), "") << "the coin reward left";
    ASSERT_TRUE(framesUntil([&] { return text("RubiesValue") == "45" && !currency()->isAnimating; }));
    EXPECT_EQ(currency()->reward->totalRubies, 0) << "shown once";
    EXPECT_TRUE(shown("CurrencyReceivedScreen"));
    tap();
    ASSERT_TRUE(framesUntil([&] { return !shown("CurrencyReceivedScreen"); }));
    EXPECT_EQ(manager()->blockRewardHandling, 0);
}

// The boxes, icons and highlights are drawn at their layout sizes and places (layout units,
// the camera 1500 high), those of the clusters the screen adds as well: untextured squares take
// no pixel-density scale, which made them ten times their size and hid the screen below.
TEST_F(CurrencyReceivedScreenTest, EveryBoxIconAndHighlightIsDrawnAtItsLayoutSizeAndPlace)
{
    struct Expected {
        const char* node;
        float x;  // the centre, from the background box's
        float y;
        float width;
        float height;
    };
    // Positions are measured from the centre of BackgroundBox, so where the whole group sits on
    // screen does not matter. CoinsBox, centred at -230 and 420 wide, spans -440 to -20. A missing
    // node ends the lambda, leaving the remaining boxes unchecked.
    const auto check = [&](const std::vector<Expected>& boxes) {
        const zcore::Rect origin = node("BackgroundBox")->getRenderBoundingRect();
        const float originX = origin.origin.x + origin.size.width * 0.5f;
        const float originY = origin.origin.y + origin.size.height * 0.5f;
        for (const Expected& e : boxes) {
            SCOPED_TRACE(e.node);
            const std::shared_ptr<NodeBase> found = node(e.node);
            ASSERT_TRUE(found);
            const zcore::Rect r = found->getRenderBoundingRect();
            EXPECT_NEAR(r.size.width, e.width, 1.0f);
            EXPECT_NEAR(r.size.height, e.height, 1.0f);
            EXPECT_NEAR(r.origin.x + r.size.width * 0.5f - originX, e.x, 1.0f);
            EXPECT_NEAR(r.origin.y + r.size.height * 0.5f - originY, e.y, 1.0f);
        }
    };
    user()->rubies = 45;
    showDirectly(R"({"goldCoins": 3, "totalGoldCoins": 3, "totalRubies": 5})");
    // Waiting for the animation to end means the boxes are measured at rest. CoinReward has to be
    // checked before the tap, since the coin reward leaves when the rubies start.
    ASSERT_TRUE(framesUntil([&] { return text("CoinsValue") == "1025" && !currency()->isAnimating; }));
    check({{"CoinsBox", -230, 0, 420, 140},
           {"CoinsIcon", -380, 0, 80, 80},
           {"RubiesBox", 230, 0, 420, 140},
           {"RubiesIcon", 80, 0, 80, 80},
           {"CoinReward", -230, 0, 440, 160}});
    const zcore::Rect header = node("HeaderBacking")->getRenderBoundingRect();
    EXPECT_NEAR(header.size.width, 700, 1.0f);
    EXPECT_NEAR(header.size.height, 160, 1.0f);
    tap();
    ASSERT_TRUE(framesUntil([&] { return text("RubiesValue") == "45" && !currency()->isAnimating; }));
    check({{"RubyReward", 230, 0, 440, 160}, {"RubiesBox", 230, 0, 420, 140}});
}

TEST_F(CurrencyReceivedScreenTest, ARewardWithoutCoinsOrRubiesShowsTheBalancesAndLeavesAfterHalfASecond)
{
    // With no coins or rubies in the reward nothing is subtracted, so both labels show the full
    // balances at once, and the screen closes without a tap.
    receive(R"({"clanCoins": 4, "totalClanCoins": 4, "KaloReticle": {"Dot": 0}})");
    EXPECT_EQ(text("CoinsValue"), "1025");
    EXPECT_EQ(text("RubiesValue"), "40");
    // Twenty frames are a third of a second, short of the half-second at which the screen leaves.
    frames(20);
    EXPECT_TRUE(shown("CurrencyReceivedScreen")) << "still up before the half second";
    ASSERT_TRUE(framesUntil([&] { return !shown("CurrencyReceivedScreen"); }, 1.0));
    EXPECT_EQ(manager()->blockRewardHandling, 0);
}

TEST_F(CurrencyReceivedScreenTest, AMessageIsShownAndAnEmptyOneLeavesTheLayoutsText)
{
    struct Case {
        const char* reward;
        const char* text;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {R"({"message": "Welcome back!"})", "Welcome back!", true},
        {R"({"message": ""})", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reward);
        receive(c.reward);
        const auto message = std::dynamic_pointer_cast<NodeTextMultiLine>(node("CustomMessage"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->getText(), c.text);
        EXPECT_EQ(message->getRenderEnabled(), c.drawn);
        // Both cases share one fixture, so the first screen must be gone before the next reward
        // arrives. Neither reward holds currency, so no tap is needed.
        ASSERT_TRUE(framesUntil([&] { return !shown("CurrencyReceivedScreen"); }));
    }
}

// Without its balance label the count-up has no target: it is left out, and the header, the
// text and the signals run as usual.
TEST_F(CurrencyWithoutCoinLabelTest, ACountUpWithoutItsLabelIsLeftOutAndTheSignalsStay)
{
    receive(R"({"goldCoins": 25, "totalGoldCoins": 25})");
    EXPECT_EQ(currency()->coinsValue, nullptr);
    ASSERT_TRUE(framesUntil([&] { return text("CoinText") == "+25 Coins"; }));
    ASSERT_TRUE(framesUntil([&] { return !currency()->isAnimating; }, 1.0)) << "rewardAnimationFinished still comes";
    tap();
    ASSERT_TRUE(framesUntil([&] { return !shown("CurrencyReceivedScreen"); }));
    EXPECT_EQ(manager()->blockRewardHandling, 0);
}
