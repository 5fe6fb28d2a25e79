/*
 * Drives the card-set progress screen frame by frame and checks its row order, timing, labels,
 * closing rules and the special offers asked for on closing. A base fixture starts the engine with
 * fake services and a recording offer hook. One derived fixture fills the object store with small
 * sets and variants and shows the screen directly, while the other loads the demo catalogue and
 * reaches the screen through a real reward reveal. Tests show the screen, advance frames until its
 * rows have finished, tap back, then read what the hook recorded.
 */
#include "../Screens/BundledScreensKit.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Product/ZPProductUserManager.h"
#include "Cards/RewardsReceivedProgressScreen.h"
#include "Crates/RewardsReceivedProgressSetup.h"
#include "Crates/KaloRewardManager.h"
#include "Crates/RewardsReceivedScreen.h"
#include "FakeServices.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "RecordingOfferHook.h"
#include "SceneGraph/NodeActivityData.h"
#include "Screens/ZPScreenManager.h"
#include "TestFiles.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"

namespace rewards_progress_test {

using Changes = RewardsReceivedProgressScreen::ProgressChanges;

// The screens on the headless surface with the recording host services and the special
// offers recorded.
class ProgressScreensFixture : public zptest::screens::EnginePopupsFixture {
protected:
    void SetUp() override
    {
        // The fakes are installed before the engine's own set-up, so they are already in place
        // when it runs.
        services = zptest::FakeServices::install();
        EnginePopupsFixture::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so the flag has to
        // be checked here before anything builds on it.
        if (HasFatalFailure())
            return;
        KaloSpecialOfferHook::registerHook(offers);
    }

    void TearDown() override
    {
        // GoogleTest also calls this when SetUp stopped early, so it must cope with a hook that
        // was never registered. Clearing the hook keeps this test's recorder from being registered
        // when the next test starts.
        KaloSpecialOfferHook::registerHook(nullptr);
        EnginePopupsFixture::TearDown();
    }

    // Steps frames until the condition holds, counting 60 frames to a second, so the default
    // allows at most 300. The condition is tested before each frame: if it already holds, no frame
    // runs. The final call reports the state after the last frame, so success on that frame still
    // counts.
    template <class Condition>
    bool framesUntil(Condition condition, double seconds = 5.0)
    {
        for (int i = 0; i < int(seconds * 60) && !condition(); ++i)
            frame();
        return condition();
    }

    static RewardsReceivedProgressScreen* progress() { return RewardsReceivedProgressScreen::screen(); }

    zptest::FakeServices services;
    std::shared_ptr<zptest::RecordingOfferHook> offers = std::make_shared<zptest::RecordingOfferHook>();
};

class RewardsReceivedProgressScreenTest : public ProgressScreensFixture {
protected:
    void SetUp() override
    {
        ProgressScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        putSet("Frontier", "Frontier Set");
        putSet("Arctic", "Arctic Set");
        putVariant("Base", "Base Variant", "Frontier", "0");
        putVariant("Gold", "Gold Variant", "Frontier", "3");
        // The lower-case key is deliberate: 'a' sorts after 'B' and 'G' by byte value but would
        // come first in a case-blind order, so the expected row orders tell the two apart.
        putVariant("alpine", "Alpine Variant", "Arctic", "1");
    }

    static void put(const std::string& table, std::unordered_map<std::string, std::string> columns)
    {
        // emplace leaves an existing key alone, so these are defaults that a caller's own column
        // of the same name overrides.
        columns.emplace("isActive", "1");
        columns.emplace("productTarget", "128");
        columns.emplace("dateModified", "1");
        ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(ZPRow(table, std::move(columns)))) << table;
    }
    static void putSet(const std::string& key, const std::string& name)
    {
        put("KaloCollectableSets", {{"key", key}, {"name", name}});
    }
    static void putVariant(const std::string& key, const std::string& name, const std::string& set,
                           const std::string& rarityForOffer)
    {
        put("KaloCollectableSetVariant",
            {{"key", key}, {"name", name}, {"setKey", set}, {"rarityForOffer", rarityForOffer}});
    }

    // Shows the changes as the reveal screen does, up to the frame the layout has loaded and the
    // viewer has filled its cells.
    void show(const Changes& changes)
    {
        RewardsReceivedProgressScreen::showScreenWithProgressChanges(changes);
        // An empty map never yields cells, so it must not be waited on for them; without that
        // exception the case with no rows would run out of its 60 frames and fail.
        const auto ready = [&changes] {
            const auto& viewer = progress()->viewer;
            return progress()->isScreenLoaded() && viewer && (changes.empty() || !viewer->activeCells.empty());
        };
        ASSERT_TRUE(framesUntil(ready, 1.0)) << "the layout loaded and the viewer placed its cells";
        ASSERT_TRUE(progress()->isScreenLoaded());
        ASSERT_TRUE(shown("RewardsReceivedProgressScreen"));
        ASSERT_EQ(progress()->rowKeys.size(), changes.size());
    }

    // Frames until the rows have run.
    void runUntilFinished()
    {
        ASSERT_TRUE(framesUntil([] { return progress()->finished; }));
    }

    // Frames until the hide has ended, then asks whether the screen is still up.
    bool stillShownAfterSettling()
    {
        settle();
        return shown("RewardsReceivedProgressScreen");
    }

    static void tapBack()
    {
        // The activity counts as handled even while the rows still run, so a true result does not
        // mean that the screen is closing; tests check that separately.
        EXPECT_TRUE(progress()->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    }

    // The text of the named node of row i's cell in the viewer.
    static std::string cellText(int row, int nameIndex)
    {
        // Only active cells can be read. The size check keeps the index in range: nodes[0] is
        // skipped, so name indexes 0 to 4 reach nodes 1 to 5. The tests use 0 for the set, 1 for
        // the variant, 3 for the count and 4 for the percentage. The bracketed results make a
        // missing cell or label differ from an empty text.
        const auto& cells = progress()->viewer->activeCells;
        const auto cell = cells.find(row);
        if (cell == cells.end() || cell->second.nodes.size() != 6)
            return "<no cell>";
        const auto label = std::dynamic_pointer_cast<NodeTextLabel>(cell->second.nodes[nameIndex + 1]);
        return label ? label->getText() : "<no label>";
    }
};

TEST_F(RewardsReceivedProgressScreenTest, ThreeRowsRunOneAfterAnotherAndTheScreenFinishesJustAfterTheLastArrives)
{
    // Byte order puts "Base" and "Gold" before "alpine".
    show({{"alpine+G1", {0, 4, 4}}, {"Gold+G1", {1, 3, 5}}, {"Base+G1", {2, 6, 10}}});
    // The three numbers of a change are the old count, the new count and the total. Base goes from
    // 2/10 to 6/10, Gold from 1/5 to 3/5 and alpine from 0/4 to 4/4, which gives the start and end
    // fractions below. The end time is 1.0 + 0.2 per row, so 1.6 for three.
    EXPECT_EQ(progress()->rowKeys, (std::vector<std::string>{"Base+G1", "Gold+G1", "alpine+G1"}));
    EXPECT_FLOAT_EQ(progress()->endTime, 1.6f);
    ASSERT_EQ(progress()->bars.size(), 3u) << "every row was filled";

    struct Seen {
        float firstMoved = -1.0f;
        float arrived = -1.0f;
    };
    // Negative times mean "not seen yet". If a row never moves or arrives, its -1 fails the lower
    // bounds after the loop.
    std::vector<Seen> seen(3);
    const float starts[] = {0.2f, 0.2f, 0.0f};
    const float ends[] = {0.6f, 0.6f, 1.0f};
    float finishedAt = -1.0f;
    float lastUnfinished = 0.0f;
    // The cap of 150 frames ends the loop even if the screen never finishes; finishedAt then stays
    // -1 and the later check against 1.6 fails.
    for (int i = 0; i < 150 && finishedAt < 0.0f; ++i) {
        frame();
        const float elapsed = progress()->elapsed;
        // Until the first step the bars show the fill's values.
        if (elapsed <= 0.0f)
            continue;
        for (int row = 0; row < 3; ++row) {
            const float bar = progress()->bars[row]->getProgressPercent();
            if (seen[row].firstMoved < 0.0f && bar > starts[row] + 1e-4f)
                seen[row].firstMoved = elapsed;
            // The tolerance is tighter than the one for movement, so a bar that is merely close to
            // its end is not taken as arrived.
            if (seen[row].arrived < 0.0f && std::fabs(bar - ends[row]) < 1e-5f)
                seen[row].arrived = elapsed;
            if (seen[row].arrived < 0.0f) {
                EXPECT_FALSE(progress()->finished) << "row " << row << " still moves";
            }
        }
        if (progress()->finished)
            finishedAt = elapsed;
        else
            lastUnfinished = elapsed;
    }
    const float step = ZPScreenManagerConstants::FixedStep;
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // Row i starts at 0.4 + 0.2 * i and arrives 0.6 later, so neighbouring rows overlap: row 1
        // sets off at 0.6 while row 0 arrives at 1.0. A frame can only observe an event at or
        // after its moment, hence the allowance of one fixed step. The last row arrives at 1.4,
        // which is 0.2 before the end time.
        EXPECT_GT(seen[row].firstMoved, 0.4f + 0.2f * row);
        EXPECT_LE(seen[row].firstMoved, 0.4f + 0.2f * row + step + 1e-4f);
        EXPECT_GE(seen[row].arrived, 1.0f + 0.2f * row - 1e-4f);
        EXPECT_LE(seen[row].arrived, 1.0f + 0.2f * row + step + 1e-4f);
    }
    EXPECT_GT(finishedAt, 1.6f);
    EXPECT_LE(finishedAt, 1.6f + step + 1e-4f);
    EXPECT_LE(lastUnfinished, 1.6f);
    EXPECT_EQ(cellText(2, 3), "4/4");
    EXPECT_EQ(cellText(2, 4), "100.00%");

    // Finished, the rows stay where they arrived.
    frames(30);
    // The clock itself stops on finishing, so thirty more frames leave it at the value it had
    // then.
    EXPECT_FLOAT_EQ(progress()->elapsed, finishedAt);
}

TEST_F(RewardsReceivedProgressScreenTest, ThreeToFiveOfTwelveShowsAThirdAndFourOfTwelveHalfWay)
{
    show({{"Base+G1", {3, 5, 12}}, {"Gold+G1", {10, 30, 100}}});
    struct Case {
        int row;
        float fraction;
        float bar;
        const char* count;
        const char* percent;
    };
    // Three quarters of the way from 3 to 5 is 4.5: the count drops the fraction and shows 4/12,
    // while the bar and the percentage keep it, 4.5 / 12 = 37.50%. The fractions also jump
    // backwards, from 1 to 0, so a row's display must depend on the given fraction alone.
    for (const Case& c : {Case{0, 0.5f, 0.3333f, "4/12", "33.33%"}, Case{0, 1.0f, 0.4167f, "5/12", "41.67%"},
                          Case{0, 0.0f, 0.25f, "3/12", "25.00%"}, Case{0, 0.75f, 0.375f, "4/12", "37.50%"},
                          Case{1, 0.5f, 0.2f, "20/100", "20.00%"}}) {
        SCOPED_TRACE(std::to_string(c.row) + " at " + std::to_string(c.fraction));
        // Called directly with no frame in between, so the screen's own clock cannot move the row
        // before it is read.
        progress()->animateRow(c.row, c.fraction);
        EXPECT_NEAR(progress()->bars[c.row]->getProgressPercent(), c.bar, 1e-4f);
        EXPECT_EQ(cellText(c.row, 3), c.count);
        EXPECT_EQ(cellText(c.row, 4), c.percent);
    }
}

TEST_F(RewardsReceivedProgressScreenTest, RowsNameTheSetWithItsGroupAndTheVariant)
{
    // A key without "+", a one-letter group, a proper group, and a variant with no row.
    show({{"Base", {0, 1, 4}}, {"Base+X", {0, 1, 4}}, {"Base+G7", {0, 1, 4}}, {"Ghost+G1", {0, 1, 4}}});
    ASSERT_EQ(progress()->rowKeys, (std::vector<std::string>{"Base", "Base+G7", "Base+X", "Ghost+G1"}));
    struct Case {
        int row;
        const char* setLabel;
        const char* variantLabel;
    };
    // Only G7 appears in brackets: a missing group and the one-letter X both leave the bare set
    // name. The variant is looked up by the part before the "+", so the first three rows share
    // one.
    for (const Case& c : {Case{0, "Frontier Set", "Base Variant"}, Case{1, "Frontier Set (G7)", "Base Variant"},
                          Case{2, "Frontier Set", "Base Variant"}, Case{3, "", ""}}) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(cellText(c.row, 0), c.setLabel);
        EXPECT_EQ(cellText(c.row, 1), c.variantLabel);
    }
    // The row without a variant keeps the layout's texts and never moves.
    EXPECT_EQ(progress()->bars.count(3), 0u);
    runUntilFinished();
    EXPECT_EQ(cellText(3, 3), "");
    EXPECT_EQ(cellText(1, 3), "1/4");
}

TEST_F(RewardsReceivedProgressScreenTest, TapsBeforeTheRowsHaveRunKeepTheScreenOpen)
{
    // 5 of 6 is one short, so an accepted close would ask for a finisher. That makes the empty
    // record below proof that the early taps were ignored. With one row the end time is 1.2.
    show({{"Base+G1", {3, 5, 6}}});
    frames(30);
    ASSERT_FALSE(progress()->finished);
    tapBack();
    progress()->itemWasTapped(0, 0, 0, progress()->viewer.get());
    EXPECT_TRUE(offers->asked.empty());
    EXPECT_TRUE(stillShownAfterSettling());

    runUntilFinished();
    tapBack();
    EXPECT_FALSE(stillShownAfterSettling());
    // A finisher entry reads: cards still missing, set, group, variant. No offer is set up as
    // shown here, so the general trigger follows.
    EXPECT_EQ(offers->asked, (std::vector<std::string>{"finisher 1 Frontier G1 Base", "trigger NewCardsFound"}));
    // The next showing starts from the map handed to it alone.
    EXPECT_TRUE(progress()->changes.empty());
    EXPECT_TRUE(progress()->rowKeys.empty());
}

TEST_F(RewardsReceivedProgressScreenTest, AFinisherIsAskedForTheFirstGroupOneOrTwoShortAndAShownOneEndsTheWalk)
{
    // Both variants appear below in groups one card short, so only their rarity can keep them from
    // being asked for. Base, with rarity 0, is asked for, so zero counts as valid.
    putVariant("Minus", "Minus Variant", "Frontier", "-1");
    putVariant("Word", "Word Variant", "Frontier", "high");
    struct Case {
        const char* name;
        Changes changes;
        std::set<std::string> shownFor;
        std::vector<std::string> asked;
        bool badVariant = false;
    };
    // The shortfall is the total minus the new count: 1, 4, 6 is two short and asks, 1, 4, 7 is
    // three short and does not, and 1, 4, 4 is complete. The old count plays no part in these
    // expectations.
    const std::vector<Case> cases = {
        {"two groups one short: byte order first, and its offer ends the walk",
         {{"alpine+G2", {0, 3, 4}}, {"Gold+G1", {1, 4, 5}}},
         {"Gold", "alpine"},
         {"finisher 1 Frontier G1 Gold"}},
        {"no offer shown: every group asked, then the general trigger",
         {{"alpine+G2", {0, 3, 4}}, {"Gold+G1", {1, 4, 5}}},
         {},
         {"finisher 1 Frontier G1 Gold", "finisher 1 Arctic G2 alpine", "trigger NewCardsFound"}},
        {"two short asks; none, three short or no whole non-negative rarity do not",
         {{"Base+G1", {1, 4, 4}}, {"Base+G2", {1, 4, 7}}, {"Base+G3", {1, 4, 6}}, {"Minus+G1", {1, 4, 5}},
          {"Word+G1", {1, 4, 5}}},
         {},
         {"finisher 2 Frontier G3 Base", "trigger NewCardsFound"}},
        {"a key without a group asks with an empty group",
         {{"Base", {0, 1, 2}}},
         {"Base"},
         {"finisher 1 Frontier  Base"}},
        {"a variant without a row is alerted and passed over",
         {{"Ghost+G1", {0, 4, 5}}, {"Gold+G1", {0, 3, 5}}},
         {},
         {"finisher 2 Frontier G1 Gold", "trigger NewCardsFound"},
         true},
        {"no rows: only the general trigger", {}, {}, {"trigger NewCardsFound"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one screen and one recorder, so the record and the set of variants with
        // a shown offer are replaced each time. Each case must also end with the screen hidden
        // before the next one shows it.
        offers->asked.clear();
        offers->finisherShownFor = c.shownFor;
        show(c.changes);
        // With no rows the end time is still 1.0, so an empty screen also has to run before it can
        // be closed.
        EXPECT_FLOAT_EQ(progress()->endTime, 1.0f + 0.2f * static_cast<float>(c.changes.size()));
        runUntilFinished();
        // Only the closing tap is captured, because the walk over the groups happens there. The
        // comparison below works both ways: the alert must be absent from every case not marked
        // for it.
        const std::string log = zptest::capturedStdout([] { tapBack(); });
        EXPECT_EQ(offers->asked, c.asked);
        EXPECT_EQ(log.find("Bad Variant Found!") != std::string::npos, c.badVariant) << log;
        EXPECT_FALSE(stillShownAfterSettling());
    }
}

// The reveal of a reward with cards, over the game server's demo catalogue and the bundled
// daily crate, with the real reward manager.
class RevealEndsOnProgressTest : public ProgressScreensFixture {
protected:
    void SetUp() override
    {
        ProgressScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* file : {"cards.json", "rewards.json"}) {
            const nlohmann::json content = nlohmann::json::parse(
                zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/" + file));
            for (const auto& [table, rows] : content["tables"].items())
                for (const nlohmann::json& row : rows)
                    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(row, table)) << table;
        }
        ZPProductUserManager::sharedManager()->points = 100;
        KaloRewardManager::sharedManager()->reset();
        KaloRewardManager::sharedManager()->completeWithoutErrors();
    }

    static RewardsReceivedScreen* reveal() { return RewardsReceivedScreen::screen(); }
};

TEST_F(RevealEndsOnProgressTest, TheRevealOpensTheProgressOfTheNewCardsAndLeavesOnlyAfterItCloses)
{
    // Has to come before the reward is added, since the reveal is expected to open the progress
    // screen through this set-up.
    RewardsReceivedProgressSetup::install();
    // The server has credited the card: the store holds the count after the reward.
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
        ZPRow("KaloOwnedCollectableCards", {{"key", "DemoMP5Rare"}, {"card", "DemoMP5Rare"}, {"count", "1"}})));
    KaloRewardManager::sharedManager()->addRewardFromJson(
        nlohmann::json::parse(R"({"crate": "DailyCrate", "KaloCollectableCards": ["DemoMP5Rare"]})"));
    ASSERT_TRUE(framesUntil([] { return reveal()->isScreenLoaded() && reveal()->backgroundBox; }, 2.0));
    ASSERT_TRUE(framesUntil([] { return reveal()->elapsedTime >= RewardsReceivedScreen::kTapDelay; }));
    // The number of taps a reveal needs is not fixed here, so it taps up to 20 times and stops
    // once the progress shows or the reveal closes. The assertion after the loop tells these
    // outcomes apart.
    for (int taps = 0; taps < 20 && !shown("RewardsReceivedProgressScreen") && reveal()->isScreenActive(); ++taps) {
        framesUntil([this] { return !reveal()->revealAnimating || shown("RewardsReceivedProgressScreen"); });
        // The wait above may have ended because the progress opened, so this is checked again to
        // avoid tapping the reveal beneath it.
        if (!shown("RewardsReceivedProgressScreen"))
            reveal()->handleNodeActivity("backgroundTapped", reveal()->backgroundBox, NodeActivityData());
        frames(2);
    }
    ASSERT_TRUE(shown("RewardsReceivedProgressScreen")) << "the reveal ends on the card-set progress";
    ASSERT_TRUE(framesUntil([] { return progress()->isScreenLoaded() && progress()->viewer; }));
    EXPECT_EQ(progress()->rowKeys, (std::vector<std::string>{"Standard+Dawn Patrol"}));

    // The reveal waits while the progress is up, finished or not.
    ASSERT_TRUE(framesUntil([] { return progress()->finished; }));
    frames(30);
    EXPECT_TRUE(reveal()->isScreenActive());
    EXPECT_EQ(KaloRewardManager::sharedManager()->blockRewardHandling, 1) << "the reveal's block is still held";

    EXPECT_TRUE(progress()->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    // Both screens must be gone before the block count is read, as the reveal holds its block
    // until it leaves.
    EXPECT_TRUE(framesUntil([this] { return !reveal()->isScreenActive() && !shown("RewardsReceivedProgressScreen"); }));
    EXPECT_EQ(KaloRewardManager::sharedManager()->blockRewardHandling, 0);
    EXPECT_EQ(offers->asked, (std::vector<std::string>{"trigger NewCardsFound"}))
        << "the demo variants have no offer rarity";
}

}  // namespace rewards_progress_test
