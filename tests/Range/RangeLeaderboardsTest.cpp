// The range leaderboards over the real checksummed score files of a temporary home and their
// bundled layout on the headless surface: the first game, the per-gun best (equal and lower
// scores leave it), the 50-entry cap with the 51st game, separate ranges, a damaged table, the
// range use counted on every recording, the headings and list cells, and the back button that
// takes both screens out.
#include "../Screens/BundledScreensKit.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPSecureDictionary.h"
#include "Foundation/ZPServiceHooks.h"
#include "Networking/ZPStatTrackingManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Range/TargetRangeLeaderboards.h"
#include "Range/TargetRangeScreen.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

namespace range_leaderboards_test {

using json = nlohmann::json;

// Drives the range leaderboards screen with made-up games and checks what it stores and shows. The
// tests record through recordScore or showForScore, then compare the table loaded back by range
// key, the screen's own fields or its label texts. The screen and the stat counters are shared
// state, so SetUp adds the gun and range rows and empties the counters before a test records
// anything.
class RangeLeaderboardsTest : public zptest::screens::BundledScreensFixture {
protected:
    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the rows would be added to a half-built fixture.
        if (HasFatalFailure())
            return;
        put("KaloGun", {{"key", "M4"}, {"name", "M4 Carbine"}});
        put("KaloGun", {{"key", "MP5"}, {"name", "MP5 Compact"}});
        put("KaloRange", {{"key", "TrainingFacility"}, {"name", "Training Facility"}});
        // Reading the stats also clears them, so the RangeUsed totals below count only the test's
        // own recordings.
        ZPStatTrackingManager::sharedManager()->getStatsAndClear();
        boards = TargetRangeLeaderboards::screen();
    }

    // Returns void because ASSERT_TRUE needs it. The columns come by value so that the defaults
    // can be added and the map then moved into the row.
    static void put(const std::string& table, std::unordered_map<std::string, std::string> columns)
    {
        // emplace leaves an existing key alone, so a caller may pass its own value for any of
        // these three columns.
        columns.emplace("isActive", "1");
        columns.emplace("productTarget", "128");
        columns.emplace("dateModified", "1");
        ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(ZPRow(table, std::move(columns))));
    }

    static json saved(const std::string& range)
    {
        return ZPSecureDictionary::LoadSecureDictionaryWithKey(TargetRangeLeaderboards::tableKeyForRange(range));
    }

    // Keeps the stored order, so comparing the result also checks the sorting. The table must hold
    // "HighScore": the const lookup doesn't add a missing key.
    static std::vector<int> scoresOf(const json& table)
    {
        std::vector<int> scores;
        for (const json& entry : table["HighScore"])
            scores.push_back(entry["score"].get<int>());
        return scores;
    }

    std::string text(const std::string& node)
    {
        const auto label = boards->typedNodeNamed<NodeTextLabel>(node, "test");
        // A missing label gives a text that no expectation matches, so the test fails readably
        // instead of dereferencing null.
        return label ? label->getText() : "<none>";
    }

    TargetRangeLeaderboards* boards = nullptr;
};

TEST_F(RangeLeaderboardsTest, KeepsTheBestGamesAndEachGunsStrictlyBetterBest)
{
    boards->recordScore(300, "M4", "TrainingFacility");
    json table = saved("TrainingFacility");
    EXPECT_EQ(table["HighScore"], json::parse(R"([{"gun": "M4", "score": 300}])"));
    EXPECT_EQ(table["HighScorePerGun"], json::parse(R"({"M4": 300})"));

    // A lower score and an equal one leave the best; both still enter the list.
    boards->recordScore(120, "M4", "TrainingFacility");
    boards->recordScore(300, "M4", "TrainingFacility");
    boards->recordScore(450, "MP5", "TrainingFacility");
    table = saved("TrainingFacility");
    // Highest first, with both 300s kept: equal scores are not merged.
    EXPECT_EQ(scoresOf(table), (std::vector<int>{450, 300, 300, 120}));
    EXPECT_EQ(table["HighScorePerGun"], json::parse(R"({"M4": 300, "MP5": 450})"));
    // Fatal, because the next lines index both entries. They too run from the highest score down:
    // MP5 with 450, then M4 with 300.
    ASSERT_EQ(boards->gunBests.size(), 2u);
    EXPECT_EQ(boards->gunBests[0].gunKey, "MP5");
    EXPECT_EQ(boards->gunBests[1].score, 300);

    // Every recording counted a finished range use.
    const json stats = ZPStatTrackingManager::sharedManager()->getStatsAndClear();
    EXPECT_EQ(stats["ToAdd"]["RangeUsed"], 4);
}

TEST_F(RangeLeaderboardsTest, TheFiftyFirstGameDropsOneAndALowNewScoreLeavesAtOnce)
{
    // Fills the list to its cap with the scores 100 to 149.
    for (int game = 0; game < 50; ++game)
        boards->recordScore(100 + game, "M4", "TrainingFacility");
    ASSERT_EQ(saved("TrainingFacility")["HighScore"].size(), 50u);

    // 7 is below all fifty scores, so it is the one dropped and 100 stays last.
    boards->recordScore(7, "MP5", "TrainingFacility");
    json table = saved("TrainingFacility");
    ASSERT_EQ(table["HighScore"].size(), 50u);
    EXPECT_EQ(table["HighScore"].back()["score"], 100);
    EXPECT_EQ(boards->newScore, 7);
    // The gun's best is kept even though its game left the list.
    EXPECT_EQ(table["HighScorePerGun"]["MP5"], 7);

    // 500 enters at the front and pushes out 100, which leaves 101 as the lowest.
    boards->recordScore(500, "M4", "TrainingFacility");
    table = saved("TrainingFacility");
    ASSERT_EQ(table["HighScore"].size(), 50u);
    EXPECT_EQ(table["HighScore"].front()["score"], 500);
    EXPECT_EQ(table["HighScore"].back()["score"], 101);
    // 50 games from the loop plus the 7 and the 500; the dropped game counts too.
    EXPECT_EQ(ZPStatTrackingManager::sharedManager()->getStatsAndClear()["ToAdd"]["RangeUsed"], 52);
}

TEST_F(RangeLeaderboardsTest, RangesKeepSeparateTablesAndADamagedOneStartsEmpty)
{
    // The same gun is used on both ranges: in a shared table, 90 could not replace the best of
    // 200.
    boards->recordScore(200, "M4", "TrainingFacility");
    boards->recordScore(90, "M4", "EventYard");
    EXPECT_EQ(saved("TrainingFacility")["HighScorePerGun"]["M4"], 200);
    EXPECT_EQ(saved("EventYard")["HighScorePerGun"]["M4"], 90);

    const std::string path = ZPFilePathsHook::registeredHook()->backedUpStoragePathForFile(
        TargetRangeLeaderboards::tableKeyForRange("EventYard") + "-SecureDict.json");
    std::string damaged = zptest::readFile(path);
    ASSERT_FALSE(damaged.empty());
    // Flips one bit in the middle of the file. The length stays the same, but the content no
    // longer fits its checksum.
    damaged[damaged.size() / 2] ^= 0x20;
    zptest::writeFile(path, damaged);

    // Had the old table survived, the list would hold 90 as well as 40.
    boards->recordScore(40, "MP5", "EventYard");
    EXPECT_EQ(saved("EventYard")["HighScore"], json::parse(R"([{"gun": "MP5", "score": 40}])"));
    // The other range's table is untouched.
    EXPECT_EQ(scoresOf(saved("TrainingFacility")), std::vector<int>{200});
}

TEST_F(RangeLeaderboardsTest, ShowsTheScoreHeadingsAndBothListsAndBackTakesOutTheRangeToo)
{
    boards->recordScore(450, "MP5", "TrainingFacility");
    boards->recordScore(120, "M4", "TrainingFacility");
    // The range screen goes up first, so that the back button has two screens to take out.
    TargetRangeScreen::screen()->show();
    // Records the game as well as showing it: the list becomes 450, 300, 120, and M4's best rises
    // from 120 to 300.
    TargetRangeLeaderboards::showForScore(300, "M4", "TrainingFacility");
    settle();
    ASSERT_TRUE(shown("TargetRangeLeaderboards"));
    EXPECT_EQ(text("NewScore"), "300");
    EXPECT_EQ(text("CurrentGunLabel"), "M4 Carbine");
    // Go by the texts, not the node names: TopPerGunLabel heads the list of all games and
    // TopThisGunLabel the one per gun. The range's name appears in capitals.
    EXPECT_EQ(text("TopPerGunLabel"), "YOUR TOP TRAINING FACILITY SCORES");
    EXPECT_EQ(text("TopThisGunLabel"), "YOUR TOP TRAINING FACILITY SCORES PER GUN");

    const auto all = boards->typedNodeNamed<NodeCollectionViewer>("TopThisArena", "test");
    const auto perGun = boards->typedNodeNamed<NodeCollectionViewer>("TopPerGunThisArena", "test");
    ASSERT_TRUE(all && perGun);
    struct Row {
        NodeCollectionViewer* viewer;
        int index;
        std::vector<std::string> texts;
    };
    // The full list's cells read place, score, gun name; the per-gun cells read gun name, an empty
    // text, score.
    const Row rows[] = {
        {all.get(), 0, {"1st", "450", "MP5 Compact"}},
        {all.get(), 2, {"3rd", "120", "M4 Carbine"}},
        {perGun.get(), 0, {"MP5 Compact", "", "450"}},
        {perGun.get(), 1, {"M4 Carbine", "", "300"}},
    };
    for (const Row& row : rows) {
        // Node 0 is a plain node standing for the cell itself; the three labels follow it, hence
        // the n + 1 below.
        NodeVector nodes = {std::make_shared<NodeBase>()};
        for (int n = 0; n < 3; ++n)
            nodes.push_back(std::make_shared<NodeTextLabel>());
        // The viewer passed in decides which of the two lists fills the cell, so the same index
        // gives different texts.
        boards->populateCellWithItem(row.index, 0, row.index, TargetRangeLeaderboards::kCellType, nodes, row.viewer);
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(std::static_pointer_cast<NodeTextLabel>(nodes[static_cast<std::size_t>(n + 1)])->getText(),
                      row.texts[static_cast<std::size_t>(n)])
                << row.viewer->getName() << " " << row.index;
    }

    // An unknown activity is reported as not handled and must leave the screens up.
    EXPECT_FALSE(boards->handleNodeActivity("somethingElse", nullptr, NodeActivityData()));
    EXPECT_TRUE(boards->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    settle();
    EXPECT_FALSE(shown("TargetRangeLeaderboards"));
    EXPECT_FALSE(shown("TargetRangeScreen"));
}

TEST_F(RangeLeaderboardsTest, ARangeWithoutARowHeadsWithItsKey)
{
    // SetUp adds no KaloRange row for this key, so the heading falls back to the key itself, in
    // capitals.
    boards->recordScore(10, "M4", "backLot");
    // This test doesn't go through showForScore, so it fills the labels itself, after the
    // recording has set the range.
    boards->populateLabels();
    boards->show();
    settle();
    EXPECT_EQ(text("TopPerGunLabel"), "YOUR TOP BACKLOT SCORES");
    EXPECT_EQ(text("TopThisGunLabel"), "YOUR TOP BACKLOT SCORES PER GUN");
}

}  // namespace range_leaderboards_test
