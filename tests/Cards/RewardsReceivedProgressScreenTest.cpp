#include "../Screens/BundledScreensKit.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Cards/RewardsReceivedProgressScreen.h"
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

class RewardsReceivedProgressScreenTest : public zptest::screens::EnginePopupsFixture {
protected:
    void SetUp() override
    {
        services = zptest::FakeServices::install();
        EnginePopupsFixture::SetUp();
        if (HasFatalFailure())
            return;
        KaloSpecialOfferHook::registerHook(offers);
        putSet("Frontier", "Frontier Set");
        putSet("Arctic", "Arctic Set");
        putVariant("Base", "Base Variant", "Frontier", "0");
        putVariant("Gold", "Gold Variant", "Frontier", "3");
        putVariant("alpine", "Alpine Variant", "Arctic", "1");
    }

    void TearDown() override
    {
        KaloSpecialOfferHook::registerHook(nullptr);
        EnginePopupsFixture::TearDown();
    }

    static void put(const std::string& table, std::unordered_map<std::string, std::string> columns)
    {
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

    static RewardsReceivedProgressScreen* progress() { return RewardsReceivedProgressScreen::screen(); }

    // Shows the changes as the reveal screen does, up to the frame the layout has loaded and the
    // viewer has filled its cells.
    void show(const Changes& changes)
    {
        RewardsReceivedProgressScreen::showScreenWithProgressChanges(changes);
        const auto ready = [&changes] {
            const auto& viewer = progress()->viewer;
            return progress()->isScreenLoaded() && viewer && (changes.empty() || !viewer->activeCells.empty());
        };
        for (int i = 0; i < 60 && !ready(); ++i)
            frame();
        ASSERT_TRUE(ready()) << "the layout loaded and the viewer placed its cells";
        ASSERT_TRUE(progress()->isScreenLoaded());
        ASSERT_TRUE(shown("RewardsReceivedProgressScreen"));
        ASSERT_EQ(progress()->rowKeys.size(), changes.size());
    }

    // Frames until the rows have run.
    void runUntilFinished()
    {
        for (int i = 0; i < 300 && !progress()->finished; ++i)
            frame();
        ASSERT_TRUE(progress()->finished);
    }

    // Frames until the hide has ended, then asks whether the screen is still up.
    bool stillShownAfterSettling()
    {
        settle();
        return shown("RewardsReceivedProgressScreen");
    }

    static void tapBack()
    {
        EXPECT_TRUE(progress()->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    }

    // The text of the named node of row i's cell in the viewer.
    static std::string cellText(int row, int nameIndex)
    {
        const auto& cells = progress()->viewer->activeCells;
        const auto cell = cells.find(row);
        if (cell == cells.end() || cell->second.nodes.size() != 6)
            return "<no cell>";
        const auto label = std::dynamic_pointer_cast<NodeTextLabel>(cell->second.nodes[nameIndex + 1]);
        return label ? label->getText() : "<no label>";
    }

    zptest::FakeServices services;
    std::shared_ptr<zptest::RecordingOfferHook> offers = std::make_shared<zptest::RecordingOfferHook>();
};

TEST_F(RewardsReceivedProgressScreenTest, ThreeRowsRunOneAfterAnotherAndTheScreenFinishesJustAfterTheLastArrives)
{
    // Byte order puts "Base" and "Gold" before "alpine".
    show({{"alpine+G1", {0, 4, 4}}, {"Gold+G1", {1, 3, 5}}, {"Base+G1", {2, 6, 10}}});
    EXPECT_EQ(progress()->rowKeys, (std::vector<std::string>{"Base+G1", "Gold+G1", "alpine+G1"}));
    EXPECT_FLOAT_EQ(progress()->endTime, 1.6f);
    ASSERT_EQ(progress()->bars.size(), 3u) << "every row was filled";

    struct Seen {
        float firstMoved = -1.0f;
        float arrived = -1.0f;
    };
    std::vector<Seen> seen(3);
    const float starts[] = {0.2f, 0.2f, 0.0f};
    const float ends[] = {0.6f, 0.6f, 1.0f};
    float finishedAt = -1.0f;
    float lastUnfinished = 0.0f;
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
    for (const Case& c : {Case{0, 0.5f, 0.3333f, "4/12", "33.33%"}, Case{0, 1.0f, 0.4167f, "5/12", "41.67%"},
                          Case{0, 0.0f, 0.25f, "3/12", "25.00%"}, Case{0, 0.75f, 0.375f, "4/12", "37.50%"},
                          Case{1, 0.5f, 0.2f, "20/100", "20.00%"}}) {
        SCOPED_TRACE(std::to_string(c.row) + " at " + std::to_string(c.fraction));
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
    EXPECT_EQ(offers->asked, (std::vector<std::string>{"finisher 1 Frontier G1 Base", "trigger NewCardsFound"}));
    // The next showing starts from the map handed to it alone.
    EXPECT_TRUE(progress()->changes.empty());
    EXPECT_TRUE(progress()->rowKeys.empty());
}

TEST_F(RewardsReceivedProgressScreenTest, AFinisherIsAskedForTheFirstGroupOneOrTwoShortAndAShownOneEndsTheWalk)
{
    putVariant("Minus", "Minus Variant", "Frontier", "-1");
    putVariant("Word", "Word Variant", "Frontier", "high");
    struct Case {
        const char* name;
        Changes changes;
        std::set<std::string> shownFor;
        std::vector<std::string> asked;
        bool badVariant = false;
    };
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
        offers->asked.clear();
        offers->finisherShownFor = c.shownFor;
        show(c.changes);
        EXPECT_FLOAT_EQ(progress()->endTime, 1.0f + 0.2f * static_cast<float>(c.changes.size()));
        runUntilFinished();
        const std::string log = zptest::capturedStdout([] { tapBack(); });
        EXPECT_EQ(offers->asked, c.asked);
        EXPECT_EQ(log.find("Bad Variant Found!") != std::string::npos, c.badVariant) << log;
        EXPECT_FALSE(stillShownAfterSettling());
    }
}

}  // namespace rewards_progress_test
