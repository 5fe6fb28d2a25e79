// The reward reveal over its bundled layout and the bundled daily crate, with the real screen
// manager, installer, object store (the game server's demo catalogue) and reward manager.
#include "../Screens/BundledScreensKit.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Actions/ActionGenerateActivity.h"
#include "Actions/ZPActionController.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloRarityHelpers.h"
#include "Crates/KaloReward.h"
#include "Crates/KaloRewardManager.h"
#include "Cards/KaloRewardSeams.h"
#include "Crates/RewardsReceivedScreen.h"
#include "FakeServices.h"
#include "LayoutEdit.h"
#include "LoggedLines.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "TestFiles.h"
#include "Widgets/NodeTextLabel.h"

namespace rewards_received_test {

using nlohmann::json;

// The fixture plays the reveal against singletons that outlive a test, so SetUp puts catalogue,
// balances and reward manager into a known state first. A typical test stores the counts the
// player owns, hands the manager a reward as JSON, waits with waitForReveal, and then either steps
// by hand with waitForRevealed and tap or lets tapThrough collect the leave names.
class RewardsReceivedScreenTest : public zptest::screens::EnginePopupsFixture {
protected:
    void SetUp() override
    {
        // The engine has to be up before the store and managers are touched. A fatal assertion in
        // the base SetUp returns from that function alone, hence the explicit check after it.
        EnginePopupsFixture::SetUp();
        if (HasFatalFailure())
            return;
        services = zptest::FakeServices::install();
        // The catalogue rows the loopback server sends a new player.
        for (const char* file : {"cards.json", "rewards.json"}) {
            // Each content file is an object whose "tables" maps a table name to an array of rows,
            // so a row goes into the store under the name of the table that lists it.
            const json content = json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/" + file));
            for (const auto& [table, rows] : content["tables"].items())
                for (const json& row : rows)
                    ASSERT_TRUE(store()->setRowValue(row, table)) << table;
        }
        // These are the balances after the reward has been credited. The screen subtracts the
        // reward to get its starting figure: 1025 coins with a reward of 25 start at 1000, and 40
        // rubies with 10 start at 30.
        user()->goldCoins = 1025;
        user()->rubies = 40;
        user()->points = 100;
        // The reset puts the manager in its start-up state, in which it blocks rewards; completing
        // the start-up lifts that block, so a reward added by a test can start.
        manager()->reset();
        manager()->completeWithoutErrors();
    }

    static ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }
    static ZPProductUserManager* user() { return ZPProductUserManager::sharedManager(); }
    static KaloRewardManager* manager() { return KaloRewardManager::sharedManager(); }
    static RewardsReceivedScreen* reveal() { return RewardsReceivedScreen::screen(); }

    // The player's count after the server credited the reward.
    static void owned(const std::string& card, int count)
    {
        // The count includes the copies in the reward, so a test picks new or duplicate by the
        // difference. Owning 1 with 1 copy in the reward means 0 before, a new card; owning 5 with
        // 2 copies means 3 before, a duplicate.
        ASSERT_TRUE(store()->setRowValue(ZPRow(
            "KaloOwnedCollectableCards", {{"key", card}, {"card", card}, {"count", std::to_string(count)}})));
    }

    // Runs frames until the condition holds, with a budget of 60 frames a second: the default 5.0
    // gives at most 300. The condition is tested before each frame, so one that already holds
    // costs no frame, and once more for the result, so it should have no side effects.
    template <class Condition>
    bool framesUntil(Condition condition, double seconds = 5.0)
    {
        for (int i = 0; i < int(seconds * 60) && !condition(); ++i)
            frame();
        return condition();
    }

    void waitForReveal()
    {
        // Both parts are needed: tap passes backgroundBox on as the tapped node, so a loaded
        // screen without it is not ready. The budget is 120 frames. A failed assertion here ends
        // this helper but not the test that called it.
        ASSERT_TRUE(framesUntil([] { return reveal()->isScreenLoaded() && reveal()->backgroundBox; }, 2.0));
        ASSERT_TRUE(shown("RewardsReceivedScreen"));
    }

    // The part on show waits for a tap.
    bool waitForRevealed() { return framesUntil([] { return !reveal()->revealAnimating; }); }

    void tap()
    {
        // Hands the activity straight to the screen's handler, without a touch position or hit
        // test. What the tap does depends on the state at that moment: it may be ignored, hurry
        // the animation, or start the leave.
        reveal()->handleNodeActivity("backgroundTapped", reveal()->backgroundBox, NodeActivityData());
    }

    // The multiplier of the screen's own action controller. The tests see 1.0 normally, 2.5 for a
    // leave started by a tap and 4.0 for a card hurried while it animates.
    float speed() { return reveal()->nodeController->getActionController()->getTimeMultiplier(); }

    std::string text(const std::string& name)
    {
        const auto label = std::dynamic_pointer_cast<NodeTextLabel>(reveal()->nodeNamed(name, false, nullptr));
        return label ? label->getText() : "<none>";
    }

    // The colour a node of the reveal ends with; all zero without the node.
    static zcore::Vec4 colorOf(const std::string& name)
    {
        const std::shared_ptr<NodeBase> node = reveal()->nodeNamed(name, false, nullptr);
        return node ? node->getColor() : zcore::Vec4();
    }

    // The stored leave of the part on show ("CoinRewardLeave", ...).
    static std::string leaveName()
    {
        // The pending action is a list such as "HeaderPullUp", "CoinPackRewardLeave" and an
        // activity object. The header step is shared and the object is no string, so the first
        // other string names the part. A list without one, as after a step that found no catalogue
        // row, gives "<signals>".
        const json& leave = reveal()->pendingAction;
        for (const json& step : leave)
            if (step.is_string() && step.get<std::string>() != "HeaderPullUp")
                return step.get<std::string>();
        return "<signals>";
    }

    // Every part until the screen leaves: its leave name, and the card name for a card.
    std::vector<std::string> tapThrough()
    {
        std::vector<std::string> parts;
        // Taps before kTapDelay are ignored, so a first tap made too soon would leave the same
        // part on show and record it twice.
        framesUntil([] { return reveal()->elapsedTime >= RewardsReceivedScreen::kTapDelay; });
        // The guard ends the loop after 100 parts if the reveal never leaves, so a stuck reveal
        // fails its comparison rather than hanging the run.
        for (int guard = 0; guard < 100 && reveal()->isScreenActive() && reveal()->isScreenLoaded(); ++guard) {
            if (!waitForRevealed())
                break;
            // The state is looked at again because the wait above ran frames: the screen may have
            // left, or reached its end and be waiting for the sticker sheet or progress screen.
            // Neither is a part to record.
            if (!reveal()->isScreenActive() || reveal()->waitingForProgressScreen || reveal()->waitingForStickerSheet)
                break;
            std::string part = leaveName();
            // A prefix test that covers the plain, new and pack leaves of a card. The name is
            // added so that the order of cards can be compared, as in
            // "CollectibleCardRewardLeaveNew:MP5 Night Raid".
            if (part.rfind("CollectibleCard", 0) == 0)
                part += ":" + text("CardNameText");
            // Recorded before the tap, since the tap starts the leave and the next step then
            // replaces both the pending action and the card name.
            parts.push_back(part);
            tap();
        }
        // Gives the screen time to finish leaving. The result is dropped on purpose: when the
        // sticker sheet keeps the reveal waiting, this runs out its 300 frames and the parts are
        // returned with the screen still up.
        framesUntil([] { return !reveal()->isScreenActive(); });
        return parts;
    }

    // Kept for the length of the test; the tests on failed installs read the recorded message
    // boxes through it.
    zptest::FakeServices services;
};

// The sticker sheet as the reveal sees it: busy until the test says otherwise.
struct RecordingStickerSheet : KaloStickerSheetHook {
    // Starts busy so that a reveal with a new sticker has to wait at its end; a test sets it to
    // false to let the reveal go on.
    bool busy = true;
    // Sheet keys in the order they were asked for, repeats included, so a sheet loaded twice would
    // show as two entries.
    std::vector<std::string> loaded;
    std::vector<std::pair<std::string, std::vector<std::string>>> shownSheets;
    bool isBusy() override { return busy; }
    // Records the request and drops both callbacks without calling them, so the reveal gets no
    // answer about the load and must not depend on one.
    void loadSheet(const std::string& sheetKey, bool, std::function<void()>, std::function<void()>) override
    {
        loaded.push_back(sheetKey);
    }
    void showSheetWithNewStickers(const std::string& sheetKey, const std::vector<std::string>& stickers) override
    {
        shownSheets.emplace_back(sheetKey, stickers);
    }
    // Held weakly, so the recorder does not keep the reveal alive; a test locks it to see who was
    // registered.
    void setDelegate(std::weak_ptr<StickerSheetScreenDelegate> given) override { delegate = std::move(given); }
    std::weak_ptr<StickerSheetScreenDelegate> delegate;
};

// A layout without the coin balance label.
class RewardsWithoutCoinLabelTest : public RewardsReceivedScreenTest {
protected:
    void addPackages(const std::string& packages) override
    {
        // Both strings carry their YAML indentation, so they match list entries at that depth. The
        // label is taken out before the screen loads the layout, which leaves the screen's
        // coinsValue null.
        zptest::rewards::eraseLayoutLines(packages + "/KaloMenu+RewardsReceivedScreen+Data.yaml", "          - Name: CoinsValue",
                                          "          - Name: CustomMessage");
    }
};

// A layout whose card leave takes a moment, as the served layouts' do, so a tap can fall in it.
class RewardsWithAnimatedCardLeaveTest : public RewardsReceivedScreenTest {
protected:
    void addPackages(const std::string& packages) override
    {
        const std::string path = packages + "/KaloMenu+RewardsReceivedScreen+Data.yaml";
        std::string layout = zptest::readFile(path);
        const std::string leave = "  CollectibleCardRewardLeave:\n    Spawn:\n";
        const std::size_t at = layout.find(leave);
        // Without this check a changed layout would leave nothing to insert into, and the test
        // would run with a leave that ends too soon for a tap to fall in it.
        ASSERT_NE(at, std::string::npos);
        // Inserted straight after the "Spawn:" line, as one more entry of that list. The half
        // second lasts about 30 frames, during which the card's leave is still running.
        layout.insert(at + leave.size(), "      - {ActionType: AnimateProperty, Nodes: \"@Header\", Property: "
                                         "Transformation.Position, End: {Y: 900}, Duration: 0.5}\n");
        zptest::writeFile(path, layout);
    }
};

// Covers the whole order of a mixed reward. Copies owned against copies in the reward give 1-1 and
// 1-1 for the epic and the rare, both new, and 3-1 and 5-2 for the legendary and the common, both
// duplicates. New cards go first even though the legendary is rarer than either.
TEST_F(RewardsReceivedScreenTest, AMixedRewardRevealsCurrenciesThenNewCardsRarestFirstThenDuplicates)
{
    // Before: the epic and the rare unowned, two commons owned.
    owned("DemoM1911Epic", 1);
    owned("DemoMP5Rare", 1);
    owned("DemoAK47Common", 5);
    owned("DemoThompsonLegendary", 3);
    manager()->addRewardFromJson(json::parse(R"({"goldCoins": 25, "totalGoldCoins": 25, "totalRubies": 10,
        "crate": "DailyCrate", "KaloCollectableCards": ["DemoAK47Common", "DemoMP5Rare", "DemoThompsonLegendary",
        "DemoM1911Epic", "DemoAK47Common"]})"));
    waitForReveal();
    EXPECT_EQ(text("CoinsValue"), "1000") << "the balance before the reward";
    EXPECT_EQ(text("RubiesValue"), "30");
    // Copies are counted per card key, and the common card is listed twice in the reward.
    EXPECT_EQ(reveal()->rewardCardCounts["DemoAK47Common"], 2);

    const std::vector<std::string> parts = tapThrough();
    // The two copies of the common card are separate parts, so each needs its own tap. The card
    // names come from the catalogue rows, not from the keys in the reward.
    const std::vector<std::string> expected = {
        "CoinRewardLeave", "RubyRewardLeave", "CollectibleCardRewardLeaveNew:M1911 Heirloom",
        "CollectibleCardRewardLeaveNew:MP5 Night Raid", "CollectibleCardRewardLeave:Thompson Speakeasy",
        "CollectibleCardRewardLeave:AK-47 Field", "CollectibleCardRewardLeave:AK-47 Field"};
    EXPECT_EQ(parts, expected);
    EXPECT_FALSE(shown("RewardsReceivedScreen"));
    EXPECT_EQ(manager()->blockRewardHandling, 0);
}

TEST_F(RewardsReceivedScreenTest, TapsWaitForTheFirstSecondsThenSpeedUpOrMoveOn)
{
    owned("DemoMP5Rare", 1);
    manager()->addRewardFromJson(json::parse(R"({"goldCoins": 25, "totalGoldCoins": 25, "KaloCollectableCards": ["DemoMP5Rare"]})"));
    waitForReveal();
    // Three entries mean the coin step has stored its leave: the header step, the named leave and
    // the activity that asks for the next reward.
    ASSERT_TRUE(framesUntil([] { return reveal()->revealAnimating && reveal()->pendingAction.size() == 3; }));
    EXPECT_EQ(leaveName(), "CoinRewardLeave");
    // A copy rather than a reference, so the comparison after the tap can show that the pending
    // action was left alone.
    const json leave = reveal()->pendingAction;
    // Too early: nothing changes.
    ASSERT_LT(reveal()->elapsedTime, RewardsReceivedScreen::kTapDelay);
    // The coin part is now waiting, so the delay is the one thing left that can hold the tap back.
    // This relies on its animation ending before kTapDelay.
    ASSERT_TRUE(waitForRevealed());
    tap();
    EXPECT_EQ(speed(), 1.0f);
    EXPECT_EQ(reveal()->pendingAction, leave);
    EXPECT_FALSE(reveal()->revealAnimating);

    ASSERT_TRUE(framesUntil([] { return reveal()->elapsedTime >= RewardsReceivedScreen::kTapDelay; }));
    // The same tap on the same waiting part now counts: the delay has passed, so it starts the
    // leave and speeds it up.
    tap();
    EXPECT_EQ(speed(), 2.5f) << "the leave started by a tap";
    // The card step starts at normal speed; a tap while it animates hurries it, and before a
    // new card's end the reveal still waits for another tap.
    ASSERT_TRUE(framesUntil([] { return leaveName() == "CollectibleCardRewardLeaveNew"; }));
    // The faster speed belongs to the leave and must be gone when the next step begins; otherwise
    // the card would be revealed at 2.5 as well.
    EXPECT_EQ(speed(), 1.0f);
    ASSERT_TRUE(reveal()->revealAnimating);
    tap();
    EXPECT_EQ(speed(), 4.0f);
    // A duplicate card tapped while it animates sets this flag and leaves by itself when its
    // animation ends. A new card does not, so the player cannot tap past it unseen.
    EXPECT_FALSE(reveal()->leaveWhenAnimationEnds);
    ASSERT_TRUE(waitForRevealed());
    // A few frames of margin, in which a reveal that moved on by itself would have started to
    // leave.
    frames(10);
    EXPECT_TRUE(shown("RewardsReceivedScreen")) << "a new card waits for its tap";
    tap();
    EXPECT_TRUE(framesUntil([] { return !reveal()->isScreenActive(); }));
}

// A single card repeated makes the number left equal to the number of copies while the first is on
// show. A common duplicate brings the button at 3 cards; a rare one does not at 60 but does at 61.
TEST_F(RewardsReceivedScreenTest, TheSkipButtonComesForCommonDuplicatesOrLongRunsAndSkipsTheRest)
{
    struct Case {
        const char* name;
        std::string firstCard;
        int count;  // copies in the reward
        bool buttonShown;
    };
    const std::vector<Case> cases = {
        {"common duplicate", "DemoAK47Common", 3, true},
        {"rare duplicate, few left", "DemoMP5Rare", 3, false},
        {"rare duplicate, 60 left", "DemoMP5Rare", 60, false},
        {"rare duplicate, 61 left", "DemoMP5Rare", 61, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With 100 owned, even the longest case leaves 100 - 61 = 39 copies from before, so the
        // first card is a duplicate in each case.
        owned(c.firstCard, 100);
        json cards = json::array();
        for (int i = 0; i < c.count; ++i)
            cards.push_back(c.firstCard);
        manager()->addRewardFromJson(json{{"KaloCollectableCards", cards}});
        waitForReveal();
        ASSERT_TRUE(framesUntil([] { return reveal()->elapsedTime >= RewardsReceivedScreen::kTapDelay; }));
        ASSERT_TRUE(waitForRevealed());
        EXPECT_EQ(reveal()->skipDuplicatesShown, c.buttonShown);
        // Sent in the cases without a button too, because the handling of the skip is the same
        // whether or not the button is on show.
        reveal()->handleNodeActivity(RewardsReceivedScreen::kSkipDuplicateCardsTapped, reveal()->backgroundBox,
                                     NodeActivityData());
        EXPECT_FALSE(reveal()->skipDuplicatesShown);
        // The rest becomes one summary of the cards left.
        ASSERT_TRUE(framesUntil([] { return leaveName() == "DuplicateCardsRewardLeave"; }));
        // The card already on show is not counted again: 3 copies give "+2" and 61 give "+60".
        EXPECT_EQ(text("DuplicateCardsText"), "+" + std::to_string(c.count - 1) + " Duplicate Cards");
        ASSERT_TRUE(waitForRevealed());
        tap();
        ASSERT_TRUE(framesUntil([] { return !reveal()->isScreenActive(); }));
        EXPECT_EQ(manager()->blockRewardHandling, 0);
        // Lets what the leaving screen still has running finish, so the next case starts from a
        // quiet state.
        settle();
    }
}

TEST_F(RewardsReceivedScreenTest, TheEndReleasesTheRewardBlockOnceAndTheNextRewardFollows)
{
    // A flow holding display: the reveal's own block goes on top of it.
    manager()->incrementBlockRewardHandling("SpinShow");
    // Called directly instead of through the queue, because the block taken above would keep a
    // queued reward waiting. Zero gold coins make no coin step, so the rubies are the one part.
    RewardsReceivedScreen::showScreenForQueuedReward(
        std::make_shared<KaloReward>(json::parse(R"({"totalRubies": 5, "totalGoldCoins": 0})")));
    // The flag covers the time from the request until the screen is shown, and the spinner is held
    // over the same span.
    EXPECT_TRUE(reveal()->isStarting);
    waitForReveal();
    EXPECT_FALSE(reveal()->isStarting);
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    EXPECT_EQ(tapThrough(), std::vector<std::string>{"RubyRewardLeave"});
    // Extra frames after the end, so that a second release would have time to show up in the
    // trail.
    frames(30);
    // Each entry is the count after the change and the reason given. The reveal raises the count
    // from 1 to 2 and brings it back to 1, leaving the flow's own block in place.
    EXPECT_EQ(manager()->blockTrail, "1:SpinShow;2:RewardsStart;1:RewardsLeave;");
    manager()->decrementBlockRewardHandling("SpinShow");

    // With nothing to reveal the crate opens and the screen leaves at once.
    manager()->addRewardFromJson(json::parse(R"({"totalRubies": 0, "KaloCollectableAvatars": {}})"));
    RewardsReceivedScreen::showScreenForQueuedReward(std::make_shared<KaloReward>(json::object()));
    waitForReveal();
    // No tap is made here: the screen has to leave by itself when no part is waiting for one.
    EXPECT_TRUE(framesUntil([] { return !reveal()->isScreenActive(); }));
    EXPECT_EQ(manager()->blockRewardHandling, 0);
}

TEST_F(RewardsReceivedScreenTest, AFailedInstallShowsOneMessageAndTheNextRewardIsShown)
{
    // A crate the store knows without a package to install.
    ASSERT_TRUE(store()->setRowValue(ZPRow("KaloCrate", {{"key", "BrokenCrate"}, {"name", "Broken"}, {"isActive", "1"}})));
    // The block keeps both rewards in the queue until the second has been added. Releasing it
    // starts the first, whose install fails while the other waits behind it.
    manager()->incrementBlockRewardHandling("SpinShow");
    manager()->addRewardFromJson(json::parse(R"({"totalRubies": 5, "crate": "BrokenCrate"})"));
    manager()->addRewardFromJson(json::parse(R"({"totalRubies": 7})"));
    manager()->decrementBlockRewardHandling("SpinShow");
    // The failed reveal either clears its flag or is followed by the next one becoming active, and
    // either may be seen first, so both end the wait.
    ASSERT_TRUE(framesUntil([] { return !reveal()->isStarting || reveal()->isScreenActive(); }));
    waitForReveal();
    int errors = 0;
    for (const zptest::FakeMessageBox::Shown& message : services.messageBox->shown)
        errors += message.message == "Reward received but there was a download error that kept from showing it.";
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    // The second reward names no crate and so gets the daily one, which tells the two rewards
    // apart.
    EXPECT_EQ(reveal()->reward->crate, "DailyCrate") << "the second reward is the one shown";
    // This block belongs to the second reveal. A leftover from the failed one would make it 2 and
    // would keep later rewards from starting.
    EXPECT_EQ(manager()->blockRewardHandling, 1);
    EXPECT_EQ(tapThrough(), std::vector<std::string>{"RubyRewardLeave"});
    EXPECT_EQ(manager()->blockRewardHandling, 0);
}

TEST_F(RewardsReceivedScreenTest, AStepWithoutItsCatalogueRowStillMovesTheRevealOn)
{
    owned("NoSuchCard", 1);
    // The log is captured while the lambda runs, so the reveal is played inside it and the lines
    // are examined afterwards.
    const std::vector<std::string> lines = zptest::rewards::loggedLines([this] {
        manager()->addRewardFromJson(json::parse(R"({"KaloSticker": ["NoSuchSticker"], "KaloCollectableCards": ["NoSuchCard"],
            "totalRubies": 1})"));
        waitForReveal();
        // Both steps without a row still store something to run on a tap, but no named leave,
        // hence two "<signals>" entries after the rubies.
        EXPECT_EQ(tapThrough(), (std::vector<std::string>{"RubyRewardLeave", "<signals>", "<signals>"}));
    });
    EXPECT_FALSE(shown("RewardsReceivedScreen"));
    EXPECT_EQ(manager()->blockRewardHandling, 0) << "the block is released";
    const auto logged = [&lines](const std::string& part) {
        return std::count_if(lines.begin(), lines.end(),
                             [&part](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    // Exactly one line for each missing row shows that the step ran once and was not started again
    // by the tap that followed.
    EXPECT_EQ(logged("revealSticker: Sticker named NoSuchSticker not found."), 1);
    EXPECT_EQ(logged("revealCollectableCard: Card named NoSuchCard not found."), 1);
}

// Cards [.., X without its catalogue row, Y] with a tap during the leave before X: X's step
// ends at once and, the tap having asked to move on, runs the next step from inside. That one
// must reveal Y, not X a second time.
TEST_F(RewardsWithAnimatedCardLeaveTest, ACardStepEndingAtOnceLetsTheNextCardBeRevealed)
{
    // The cards play in the order MP5, MP5, the unknown card, AK-47. With 2 MP5 owned and 2 in the
    // reward, the first copy is new and the second is a duplicate.
    owned("DemoMP5Rare", 2);
    owned("NoSuchCard", 1);
    owned("DemoAK47Common", 5);
    // Played with the log captured (and with it any failure printed), so what matters is
    // noted here and checked after.
    std::string reached = "nothing";
    // Declared outside the lambda, like the progress marker above, so the values can be checked
    // once the log is no longer captured.
    std::string shownAfter;
    std::string nameAfter;
    const std::vector<std::string> lines = zptest::rewards::loggedLines([&] {
        manager()->addRewardFromJson(json::parse(
            R"({"KaloCollectableCards": ["DemoAK47Common", "NoSuchCard", "DemoMP5Rare", "DemoMP5Rare"]})"));
        if (!framesUntil([] { return reveal()->isScreenLoaded() && reveal()->backgroundBox; }, 2.0) ||
            !framesUntil([] { return reveal()->elapsedTime >= RewardsReceivedScreen::kTapDelay; }))
            return;
        // The first copy of the new MP5 waits for its tap.
        if (!waitForRevealed() || leaveName() != "CollectibleCardRewardLeaveNew")
            return;
        // The marker moves on after each stage, so a failure names the last one reached, such as
        // "the second copy", where an early return would otherwise say nothing.
        reached = "the first copy";
        tap();
        // The second copy is no longer new: a tap while it shows moves on when it ends...
        if (!framesUntil([] { return reveal()->revealAnimating && leaveName() == "CollectibleCardRewardLeave"; }))
            return;
        tap();
        if (!reveal()->leaveWhenAnimationEnds)
            return;
        reached = "the second copy";
        // ...and one during its leave asks the same of the card after it.
        if (!framesUntil([] { return reveal()->revealAnimating && !reveal()->leaveWhenAnimationEnds; }))
            return;
        tap();
        if (!reveal()->leaveWhenAnimationEnds)
            return;
        reached = "its leave";
        // The unknown card's step ends inside this wait, and the request to move on carries the
        // reveal to the card after it without another tap.
        if (!waitForRevealed())
            return;
        shownAfter = leaveName();
        nameAfter = text("CardNameText");
        tap();
        if (framesUntil([] { return !reveal()->isScreenActive(); }))
            reached = "the end";
    });
    EXPECT_EQ(reached, "the end");
    EXPECT_EQ(shownAfter, "CollectibleCardRewardLeave");
    EXPECT_EQ(nameAfter, "AK-47 Field") << "the card after the one without a row";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("revealCollectableCard: Card named NoSuchCard not found.") !=
                                       std::string::npos;
                            }),
              1)
        << "its step ran once";
    EXPECT_EQ(manager()->blockRewardHandling, 0);
}

TEST_F(RewardsReceivedScreenTest, ItemAndCardStepsFillTheirTextsAndPreviews)
{
    // The title needs a row of its own so that its name can be shown in the item text.
    ASSERT_TRUE(store()->setRowValue(ZPRow("KaloProfileTitle", {{"key", "Ace"}, {"name", "Ace"}, {"isActive", "1"}})));
    owned("DemoMP5Rare", 1);
    // The number beside an item is the coins paid for a duplicate: 40 makes the gun a duplicate, 0
    // makes the title new. The card comes between the two in the reveal.
    manager()->addRewardFromJson(json::parse(R"({"KaloGun": {"AK-47": 40}, "KaloProfileTitle": {"Ace": 0},
        "KaloCollectableCards": ["DemoMP5Rare"]})"));
    waitForReveal();
    ASSERT_TRUE(framesUntil([] { return reveal()->elapsedTime >= RewardsReceivedScreen::kTapDelay; }));
    ASSERT_TRUE(waitForRevealed());
    // A duplicate gun paid 40 coins: the duplicate animations and the count-up by 40.
    EXPECT_EQ(leaveName(), "ItemRewardDuplicateLeave");
    EXPECT_EQ(text("DuplicateCount"), "+40");
    // The count-up takes some frames, so the label is polled for up to 60 of them. The target is
    // 1025 + 40 = 1065.
    EXPECT_TRUE(framesUntil([this] { return text("CoinsValue") == std::to_string(1025 + 40); }, 1.0))
        << text("CoinsValue");
    // Gun and badge are shown under the same node name, so the node is looked up again for each
    // step; a pointer kept from the gun would not be the badge.
    const std::shared_ptr<NodeBase> gun = reveal()->nodeNamed("ItemRewardPreview", false, nullptr);
    ASSERT_TRUE(gun);
    // The preview fills its cluster's backing (a size relative to its parent's).
    EXPECT_GE(gun->getSpriteSize().width, 200.0f);
    tap();
    ASSERT_TRUE(framesUntil([] { return leaveName() == "CollectibleCardRewardLeaveNew"; }));
    ASSERT_TRUE(waitForRevealed());
    EXPECT_EQ(text("CardRarityText"), "Rare");
    // The card's picture takes its size from the card's row and comes transparent; the reveal
    // fades it in.
    EXPECT_EQ(RewardsReceivedScreen::constructCardPreviewNode("DemoMP5Rare"), json::parse(R"({"Tags": ["ItemPreview"],
        "LayerField": 150, "ItemPreview": "KaloCollectableCards+DemoMP5Rare", "PlaceHolderBaseResource": "CardBack.png",
        "UseItemSize": true, "Transformation": {"Scale": {"X": "30%SW", "Y": "30%SW"}}, "Color": {"A": 0}})"));
    const std::shared_ptr<NodeBase> picture = reveal()->nodeNamed("CollectableCardReward", false, nullptr);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->getColor().w, 1.0f) << "faded in by the reveal";
    // The rarity text takes its rarity's colour transparent and is faded in as well.
    EXPECT_EQ(colorOf("CardRarityText").x, getRarityColor(2).x);
    EXPECT_EQ(colorOf("CardRarityText").w, 1.0f) << "faded in by the reveal";
    tap();
    ASSERT_TRUE(framesUntil([] { return leaveName() == "ItemRewardLeave"; }));
    ASSERT_TRUE(waitForRevealed());
    EXPECT_EQ(text("ItemText"), "New Title: \"Ace\"");
    const std::shared_ptr<NodeBase> badge = reveal()->nodeNamed("ItemRewardPreview", false, nullptr);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->getNodeData().value("Sprite", ""), "newBadge");
    // The menu sheet holds the badge, drawn to its backing's height.
    EXPECT_GE(badge->getSpriteSize().height, 200.0f);
    tap();
    EXPECT_TRUE(framesUntil([] { return !reveal()->isScreenActive(); }));
}

// A sticker's picture and its rarity text come transparent; the reveal, plain or from a sticker
// pack, fades both in, so the sticker is seen.
TEST_F(RewardsReceivedScreenTest, AStickerStepFadesItsPictureAndRarityTextIn)
{
    // The demo sheet "Star" and its Rare sticker, as the game server sends them.
    const json content = json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/stickers.json"));
    // The sticker and its sheet share the key "Star" in two tables, and both rows are stored,
    // since the sticker's step draws on its catalogue data.
    for (const char* table : {"KaloSticker", "KaloStickerSheet"})
        for (const json& row : content["tables"][table])
            if (row["key"] == "Star") {
                ASSERT_TRUE(store()->setRowValue(row, table));
            }
    for (const bool pack : {false, true}) {
        SCOPED_TRACE(pack ? "sticker pack" : "crate");
        ZPRow crate = store()->getPackageForType("KaloCrate", "DailyCrate");
        // Written in both rounds, so the first does not depend on what the crate row held before.
        crate["isStickerPack"] = pack ? "1" : "0";
        ASSERT_TRUE(store()->setRowValue(crate));
        manager()->addRewardFromJson(json::parse(R"({"KaloSticker": ["Star"]})"));
        waitForReveal();
        // The leave's name is the visible sign of which set of animations was chosen, and it is
        // stored before the animation ends.
        ASSERT_TRUE(framesUntil([pack] { return leaveName() == (pack ? "StickerPackRewardLeave" : "StickerRewardLeave"); }));
        ASSERT_TRUE(waitForRevealed());
        EXPECT_EQ(text("StickerNameText"), "Star");
        EXPECT_EQ(text("StickerRarityText"), "Rare Sticker");
        const std::shared_ptr<NodeBase> picture = reveal()->nodeNamed("ItemRewardPreview", false, nullptr);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->getNodeData().value("SpriteMapBaseResourceID", ""), "KaloSticker+Star");
        EXPECT_EQ(picture->getColor().w, 1.0f) << "faded in by the reveal";
        // Sized to its cluster's backing (a size relative to its parent's), not to a bare node's 1 x 1.
        EXPECT_GE(picture->getSpriteSize().width, 200.0f);
        EXPECT_EQ(colorOf("StickerRarityText").x, getRarityColor(2).x);
        EXPECT_EQ(colorOf("StickerRarityText").w, 1.0f) << "faded in by the reveal";
        ASSERT_TRUE(framesUntil([] { return reveal()->elapsedTime >= RewardsReceivedScreen::kTapDelay; }));
        tap();
        ASSERT_TRUE(framesUntil([] { return !reveal()->isScreenActive(); }));
    }
}

// The end of a reveal has two waits in a fixed order: the sheet with the new stickers first, then
// the progress screen. The reward block is kept until both are over.
TEST_F(RewardsReceivedScreenTest, TheEndWaitsForTheNewStickersSheetThenForTheProgressScreen)
{
    const auto sheet = std::make_shared<RecordingStickerSheet>();
    // Registered before the reward is added, because the reveal asks for the sheet while it is
    // being shown.
    KaloStickerSheetHook::registerHook(sheet);
    bool progressActive = false;
    std::vector<std::map<std::string, CollectionProgressUpgrade>> progressShown;
    // Stands in for the progress screen: it keeps the changes it was given and counts as active
    // until the test clears the flag.
    RewardsReceivedScreen::links().showProgressScreen = [&](std::map<std::string, CollectionProgressUpgrade> changes) {
        progressShown.push_back(std::move(changes));
        progressActive = true;
    };
    RewardsReceivedScreen::links().isProgressScreenActive = [&] { return progressActive; };
    // The baseline of the card groups' owned counts, before the reward's cards.
    KaloCollectableCardManager::sharedManager()->getCollectionProgressUpgrades();
    owned("Sticker_Skull", 1);
    manager()->addRewardFromJson(json::parse(R"({"KaloCollectableCards": ["Sticker_Skull"]})"));
    waitForReveal();
    EXPECT_EQ(sheet->loaded, std::vector<std::string>{"Skull"}) << "the sheet is fetched while the reveal runs";
    EXPECT_EQ(sheet->delegate.lock().get(), static_cast<StickerSheetScreenDelegate*>(reveal()))
        << "the sheet asks the reveal for the sticker counts";
    // The sheet's key comes from the card's key: "Sticker_Skull" has no hyphen, so what follows
    // the prefix is the sheet.
    EXPECT_EQ(reveal()->neededStickerSheets, std::set<std::string>{"Skull"});
    // The wait at the end of tapThrough runs out here, because the sheet is still busy, so the
    // screen is up when the checks below are made.
    EXPECT_EQ(tapThrough(), std::vector<std::string>{"CollectibleCardRewardLeaveNew:Skull Sticker"});

    ASSERT_EQ(sheet->shownSheets.size(), 1u);
    EXPECT_EQ(sheet->shownSheets[0].first, "Skull");
    EXPECT_EQ(sheet->shownSheets[0].second, std::vector<std::string>{"Skull"});
    frames(30);
    EXPECT_TRUE(shown("RewardsReceivedScreen")) << "waits while the sheet is up";
    EXPECT_TRUE(progressShown.empty());
    // Nothing notifies the reveal of this change; it finds out by asking isBusy again in a later
    // frame.
    sheet->busy = false;
    ASSERT_TRUE(framesUntil([&] { return !progressShown.empty(); }, 1.0));
    ASSERT_EQ(progressShown[0].size(), 1u);
    // One card was added after the baseline, so the count of its group goes up by exactly one.
    EXPECT_EQ(progressShown[0].begin()->second.newCount, progressShown[0].begin()->second.previousCount + 1);
    frames(30);
    EXPECT_TRUE(shown("RewardsReceivedScreen")) << "waits while the progress screen is up";
    EXPECT_EQ(manager()->blockRewardHandling, 1);
    progressActive = false;
    EXPECT_TRUE(framesUntil([] { return !reveal()->isScreenActive(); }, 1.0));
    EXPECT_EQ(manager()->blockRewardHandling, 0);
    // The frames run while the progress screen was up must not have asked for it a second time.
    EXPECT_EQ(progressShown.size(), 1u);
    KaloStickerSheetHook::registerHook(nullptr);
    // The links hold lambdas over locals of this test, so they are replaced before those locals
    // go.
    RewardsReceivedScreen::links() = RewardsReceivedLinks();
}

TEST_F(RewardsReceivedScreenTest, ALifecycleResetMidRevealLeavesNoBlockAndNoSpinner)
{
    manager()->addRewardFromJson(json::parse(R"({"totalRubies": 5})"));
    waitForReveal();
    // The start-up reset: every screen goes, the manager blocks until the start-up completes.
    manager()->reset();
    ZPScreen::hideAll();
    settle();
    manager()->completeWithoutErrors();
    // Time for a late callback of the hidden reveal to arrive, which could bring back the screen,
    // the spinner or a block.
    frames(30);
    EXPECT_FALSE(shown("RewardsReceivedScreen"));
    EXPECT_EQ(manager()->blockRewardHandling, 0);
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    EXPECT_FALSE(reveal()->isStarting);
}

TEST_F(RewardsReceivedScreenTest, AStickerPackCrateRevealsAtItsSpawnPointWithThePackAnimations)
{
    ZPRow crate = store()->getPackageForType("KaloCrate", "DailyCrate");
    ASSERT_TRUE(crate.exists);
    crate["isStickerPack"] = "1";
    ASSERT_TRUE(store()->setRowValue(crate));
    owned("DemoMP5Rare", 1);
    manager()->addRewardFromJson(json::parse(R"({"goldCoins": 5, "totalGoldCoins": 5, "KaloCollectableCards": ["DemoMP5Rare"]})"));
    waitForReveal();
    ASSERT_TRUE(framesUntil([] { return leaveName() == "CoinPackRewardLeave"; }));
    const std::shared_ptr<NodeBase> coins = reveal()->nodeNamed("CoinReward", false, nullptr);
    ASSERT_TRUE(coins);
    // A node holds its parent weakly, so the pointer is locked and checked before the name is
    // read.
    ASSERT_TRUE(coins->getParent().lock());
    EXPECT_EQ(coins->getParent().lock()->getName(), "StickerSpawnPoint");
    // The full list is compared: the header step, the pack's leave, and the activity that makes
    // the reveal process its next reward. Without that last entry the leave would play and the
    // reveal would stop there.
    EXPECT_EQ(reveal()->pendingAction, json::array({"HeaderPullUp", "CoinPackRewardLeave",
                                                    ActionGenerateActivity::constructActionTemplate(
                                                        RewardsReceivedScreen::kProcessNextReward, json::object())}));
    EXPECT_EQ(tapThrough(), (std::vector<std::string>{"CoinPackRewardLeave", "CollectibleCardPackRewardLeaveNew:MP5 Night Raid"}));
}

TEST_F(RewardsWithoutCoinLabelTest, TheCoinStepWithoutItsLabelStillEndsAndMovesOn)
{
    manager()->addRewardFromJson(json::parse(R"({"goldCoins": 25, "totalGoldCoins": 25, "totalRubies": 3})"));
    waitForReveal();
    // Confirms that the edited layout took effect; with the label still present the test would
    // prove nothing about its absence.
    EXPECT_FALSE(reveal()->coinsValue);
    // The coin step has no label to count up but must still store its leave and finish its
    // animation, or the rubies behind it would never be reached.
    EXPECT_EQ(tapThrough(), (std::vector<std::string>{"CoinRewardLeave", "RubyRewardLeave"}));
    EXPECT_EQ(manager()->blockRewardHandling, 0);
}

TEST_F(RewardsReceivedScreenTest, ASuccessReportedAtOnceStillShowsOnALaterFrameBehindTheSpinnerUntilThen)
{
    // The state a started reveal holds: its reward, block, spinner request and flag; then the
    // installer answers at once, as it does when nothing has to be downloaded.
    reveal()->reward = std::make_shared<KaloReward>(json::parse(R"({"totalRubies": 5, "totalGoldCoins": 0})"));
    // Set by hand because the installer is bypassed. The block, spinner request and flag are each
    // given back once by the reveal, so leaving one out would unbalance its counter.
    manager()->incrementBlockRewardHandling("RewardsStart");
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    reveal()->isStarting = true;
    // The success handler must not show the screen within the call, so the state right after it is
    // still that of a starting reveal.
    RewardsReceivedScreen::dependenciesInstalled(json::object());
    EXPECT_TRUE(reveal()->isStarting);
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 1);
    EXPECT_FALSE(shown("RewardsReceivedScreen"));
    // Until the frame that shows it, the reveal is still starting behind the spinner.
    int frameCount = 0;
    // At most 10 frames are allowed. The checks come before each frame, so they hold for the state
    // up to the very frame that shows the screen.
    for (; frameCount < 10 && !shown("RewardsReceivedScreen"); ++frameCount) {
        EXPECT_TRUE(reveal()->isStarting);
        EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 1);
        frame();
    }
    // At least one frame must have run, which rules out a screen shown from inside the handler.
    EXPECT_GE(frameCount, 1);
    ASSERT_TRUE(shown("RewardsReceivedScreen"));
    EXPECT_FALSE(reveal()->isStarting);
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    EXPECT_EQ(tapThrough(), std::vector<std::string>{"RubyRewardLeave"});
    EXPECT_EQ(manager()->blockRewardHandling, 0);
}

TEST_F(RewardsReceivedScreenTest, AFailureWithARewardQueuedStartsItInsideAndKeepsItsSpinnerAndFlag)
{
    // The state a started reveal holds: its block, its spinner request and the flag.
    manager()->incrementBlockRewardHandling("RewardsStart");
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    reveal()->isStarting = true;
    manager()->addRewardFromJson(json::parse(R"({"totalRubies": 7})"));
    // The block keeps the reward in the queue, which is what lets the failure find it there.
    ASSERT_EQ(manager()->rewardQueue.size(), 1u);
    // Releasing the block starts the queued reward within this call. The failed reveal has to give
    // up its spinner and flag before that; done afterwards, the clean-up would take away those of
    // the new reveal. The block goes 1, 0, 1.
    RewardsReceivedScreen::dependenciesFailed(json::object(), "the installer's text");
    // The next reveal began inside the release and keeps what it took.
    EXPECT_TRUE(reveal()->isStarting);
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 1);
    EXPECT_EQ(manager()->blockRewardHandling, 1);
    ASSERT_EQ(services.messageBox->shown.size(), 1u);
    // The player gets the fixed message, and the installer's own text does not appear in it.
    EXPECT_EQ(services.messageBox->shown[0].message,
              "Reward received but there was a download error that kept from showing it.");
    EXPECT_EQ(services.messageBox->shown[0].title, "Error");
    waitForReveal();
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    EXPECT_EQ(tapThrough(), std::vector<std::string>{"RubyRewardLeave"});
    EXPECT_EQ(manager()->blockRewardHandling, 0);
}

TEST_F(RewardsReceivedScreenTest, NewStickersOfOneSheetLoadItOnceAndOtherCardsLoadNone)
{
    const auto sheet = std::make_shared<RecordingStickerSheet>();
    // Not busy from the start, so the reveal does not stop at its end to wait for the sheet.
    sheet->busy = false;
    KaloStickerSheetHook::registerHook(sheet);
    ZPRow skull = store()->getPackageForType("KaloCollectableCards", "Sticker_Skull");
    ASSERT_TRUE(skull.exists);
    for (const char* key : {"Sticker_Starter-Fox", "Sticker_Starter-Owl", "Sticker_Alpha-One"}) {
        // A copy of the skull's row under a new key, which gives the card complete data without
        // adding to the catalogue files.
        ZPRow row = skull;
        row["key"] = key;
        ASSERT_TRUE(store()->setRowValue(row));
        owned(key, 1);
    }
    struct Case {
        const char* name;
        const char* reward;
        std::vector<std::string> loaded;
    };
    // The sheet is the part of the key before the hyphen: "Sticker_Starter-Owl" and
    // "Sticker_Starter-Fox" both give "Starter", loaded once. The keys are gathered in a set, so
    // "Alpha" comes first although the reward lists a Starter card before it.
    for (const Case& c : {Case{"two of one sheet and one of another",
                               R"({"KaloCollectableCards": ["Sticker_Starter-Owl", "Sticker_Alpha-One", "Sticker_Starter-Fox"]})",
                               {"Alpha", "Starter"}},
                          Case{"no sticker cards", R"({"totalRubies": 3})", {}}}) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by both cases, so the requests of the first must not count for
        // the second.
        sheet->loaded.clear();
        manager()->addRewardFromJson(json::parse(c.reward));
        waitForReveal();
        EXPECT_EQ(sheet->loaded, c.loaded);
        tapThrough();
        ASSERT_TRUE(framesUntil([] { return !reveal()->isScreenActive(); }));
    }
    KaloStickerSheetHook::registerHook(nullptr);
}

TEST_F(RewardsReceivedScreenTest, TheCardOrderPutsTheRarerCardFirstAndAnUnknownCardLast)
{
    ASSERT_TRUE(store()->setRowValue(ZPRow("KaloCollectableCards", {{"key", "RareOne"}, {"rarity", "3"}})));
    ASSERT_TRUE(store()->setRowValue(ZPRow("KaloCollectableCards", {{"key", "CommonOne"}, {"rarity", "0"}})));
    ASSERT_TRUE(store()->setRowValue(ZPRow("KaloCollectableCards", {{"key", "OtherRare"}, {"rarity", "3"}})));
    struct Case {
        const char* a;
        const char* b;
        bool before;
    };
    // Equal rarities give false in both directions, as a comparison used for sorting must; true
    // both ways would make the sort's behaviour undefined. A card without a row goes behind rarity
    // 3 and does not go ahead of even rarity 0.
    for (const Case& c : {Case{"RareOne", "CommonOne", true}, Case{"CommonOne", "RareOne", false},
                          Case{"RareOne", "OtherRare", false}, Case{"OtherRare", "RareOne", false},
                          Case{"RareOne", "NoSuchCard", true}, Case{"NoSuchCard", "CommonOne", false}}) {
        SCOPED_TRACE(std::string(c.a) + " before " + c.b);
        EXPECT_EQ(RewardsReceivedScreen::cardGoesBefore(c.a, c.b), c.before);
    }
}

}  // namespace rewards_received_test
