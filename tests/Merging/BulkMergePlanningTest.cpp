// The bulk merge's card picking and planning, on pools and entries built in the test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Merging/BulkMergePlanning.h"

namespace bulk_merge_planning_test {

using Merges = std::vector<std::vector<std::string>>;

// Checks a planner that picks cards one at a time from pools of counts and gives a plan only when
// all the merges asked for can be filled. A pick lowers the last card of the leading run of equal
// counts, which keeps the pool sorted without moving anything: from A 3, B 3, C 2 it takes B and
// leaves 3, 2, 2. An empty string means that no card has a copy to spare. The later tests apply
// this rule across several merges and entries, and to entries whose cards must share one match
// value.
TEST(BulkMergePlanningTest, APickTakesTheLastOfTheLeadingRunAndNeverALastCopy)
{
    struct Case {
        const char* name;
        BulkMergePool pool;
        std::vector<std::string> picks;
    };
    for (const Case& c : {Case{"three, three, two", {{"A", 3}, {"B", 3}, {"C", 2}}, {"B", "A", "C", "B", "A", ""}},
                          Case{"highest is one", {{"A", 1}, {"B", 1}}, {""}},
                          Case{"empty", {}, {""}},
                          Case{"one card", {{"A", 3}}, {"A", "A", ""}}}) {
        SCOPED_TRACE(c.name);
        BulkMergePool pool = c.pool;
        std::vector<std::string> picks;
        for (size_t i = 0; i < c.picks.size(); ++i)
            picks.push_back(pickBulkMergeCard(pool));
        EXPECT_EQ(picks, c.picks);
        for (size_t i = 1; i < pool.size(); ++i)
            EXPECT_GE(pool[i - 1].second, pool[i].second) << "the pool stays sorted";
    }
}

TEST(BulkMergePlanningTest, TwentyOneCopiesGiveTenPairsAndKeepOneTwentyGiveNoPlan)
{
    BulkMergeEntry entry;
    entry.quantity = 2;
    // One of the 21 copies must stay, so 20 are free for ten pairs. With 20 copies only 19 are
    // free: nine pairs fit, the tenth lacks a card, and the whole plan comes back empty.
    entry.cardCounts = {{"A", 21}};
    const Merges plan = planBulkMerges({entry}, 10);
    ASSERT_EQ(plan.size(), 10u);
    for (const auto& merge : plan)
        EXPECT_EQ(merge, (std::vector<std::string>{"A", "A"}));
    entry.cardCounts = {{"A", 20}};
    EXPECT_TRUE(planBulkMerges({entry}, 10).empty()) << "already planned merges are dropped";
    EXPECT_TRUE(planBulkMerges({entry}, 0).empty());
}

TEST(BulkMergePlanningTest, EntriesShareOneCountPerCardSoACardKeepsItsLastCopy)
{
    struct Case {
        const char* name;
        std::vector<BulkMergeEntry> entries;
        int merges;
        Merges plan;
    };
    // X has two copies and so one to spare, Y has three and two to spare. Two merges over two
    // entries need four picks, but X and Y together offer only three.
    BulkMergeEntry onlyX{1, {{"X", 2}}, false, {}};
    BulkMergeEntry xOrY{1, {{"X", 2}, {"Y", 3}}, false, {}};
    for (const Case& c : {
             // Each entry alone could take X's spare copy; together they would take both copies.
             Case{"both admit only X", {onlyX, onlyX}, 1, {}},
             Case{"the second turns to Y", {onlyX, xOrY}, 1, {{"X", "Y"}}},
             Case{"Y runs out on the second merge", {xOrY, xOrY}, 2, {}},
             Case{"one merge over both", {xOrY, xOrY}, 1, {{"Y", "Y"}}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(planBulkMerges(c.entries, c.merges), c.plan);
    }
}

TEST(BulkMergePlanningTest, AFullMatchEntryTakesEachMergeFromOneValue)
{
    // By count alone the picks would mix M4 and AK cards in one merge.
    BulkMergeEntry entry;
    entry.quantity = 3;
    entry.forceFullMatch = true;
    entry.cardCounts = {{"AK1", 3}, {"AK2", 3}, {"M4", 6}};
    entry.matchValues = {{"AK1", "AK-47"}, {"AK2", "AK-47"}, {"M4", "M4"}};
    EXPECT_EQ(planBulkMerges({entry}, 1), (Merges{{"M4", "M4", "M4"}})) << "the value with the most spare copies";
    // The first merge leaves M4 with two spare copies, too few for three cards, so the second
    // turns to the AK-47 value with its four. There AK2 goes first as the last of the tie, then
    // AK1 with the higher count, then AK2 on the new tie.
    EXPECT_EQ(planBulkMerges({entry}, 2), (Merges{{"M4", "M4", "M4"}, {"AK2", "AK1", "AK2"}}));
    EXPECT_TRUE(planBulkMerges({entry}, 3).empty()) << "two spare M4 and one spare AK do not make a merge";

    // M4 still has the most copies, so only its missing value can keep it out of the plan.
    entry.matchValues.erase("M4");
    EXPECT_EQ(planBulkMerges({entry}, 1), (Merges{{"AK2", "AK1", "AK2"}})) << "a card without a value is not taken";
}

}  // namespace bulk_merge_planning_test
