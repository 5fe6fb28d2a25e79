// The season pass manager on rows placed in a real object store, at chosen moments of a
// virtual clock: levels, reward marks, months and times, task periods and the task store.
#include <gtest/gtest.h>

#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Crates/KaloRewardDefinition.h"
#include "FakeServices.h"
#include "FileSizeLimit.h"
#include "Foundation/ZPSecureDictionary.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/Host/HostClock.h"
#include "Season/KaloSeasonPassManager.h"
#include "TestFiles.h"
#include "TestPaths.h"

using nlohmann::json;

namespace season_rows_test {

// UTC seconds of a date whose month counts from 1, while tm_mon counts from 0. The season keys
// below count from 0 as well, so March is 3 here but 2 in putSeason and putStatus.
double utcSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return static_cast<double>(timegm(&parts));
}

// P[i] = 100 (i + 1) + 50 i: 100, 250, 400, ...
json thresholds(std::size_t count = 30)
{
    // The default 30 entries end at P[29] = 3000 + 1450 = 4450, the points of the highest level.
    // Other counts are for tests that need a list of the wrong length.
    json points = json::array();
    for (std::size_t i = 0; i < count; ++i)
        points.push_back(100 * (i + 1) + 50 * i);
    return points;
}

// Reward i is worth 100 + i coins, so no two rewards of a track are equal.
json track(std::size_t count)
{
    json rewards = json::array();
    for (std::size_t i = 0; i < count; ++i)
        rewards.push_back({{"GoldCoins", 100 + static_cast<int>(i)}});
    return rewards;
}

// The fixture stores rows as the text the game would find and moves the clock by hand. The manager
// is a shared instance, so anything a test sets on it directly must be put back or overwritten
// before the next one.
class SeasonPassRowsTest : public ::testing::Test {
protected:
    // The fixture's members are built before SetUp runs, so the store is already there. Every test
    // starts at noon on 10 March 2027, which makes month 2 the current season unless the test
    // moves the clock.
    void SetUp() override { at(utcSeconds(2027, 3, 10, 12)); }
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }

    // Each call installs a new virtual clock, so time can also jump backwards between the cases of
    // one test.
    static void at(double seconds) { zhost::HostClock::setCurrent(zhost::HostClock::createVirtual(seconds)); }
    static ZPZephrinObjectManager* store() { return zptest::ObjectStoreFixture::store(); }
    static KaloSeasonPassManager* manager() { return KaloSeasonPassManager::sharedManager(); }

    // Takes the rewards as raw text so that broken JSON can be stored too. The key is the word
    // Season with the 0-based month, "Season2" for March. A failed ASSERT returns from this helper
    // but does not stop the calling test.
    static void putSeason(int month, const std::string& rewardsText)
    {
        ASSERT_TRUE(store()->setRowValue(
            ZPRow("KaloSeasons", {{"key", "Season" + std::to_string(month)}, {"rewards", rewardsText}})));
    }
    // A whole season: 30 thresholds, one gold reward per threshold and one standard reward for
    // every second threshold.
    static void putSeason(int month)
    {
        putSeason(month, json{{"Points", thresholds()}, {"Gold", track(30)}, {"Standard", track(15)}}.dump());
    }
    // The user's status is keyed by the bare month, "2", unlike the season row's "Season2".
    // ownPass is text because the tests also try spellings other than "0" and "1". The year is
    // fixed, so tests vary the month and the clock instead.
    static void putStatus(int month, int points, const std::string& ownPass, const std::string& rewardsText,
                          const std::string& tasksText = "{}")
    {
        ASSERT_TRUE(store()->setRowValue(ZPRow("KaloUserSeasonStatus", {{"key", std::to_string(month)},
                                                                        {"year", "2027"},
                                                                        {"dateModified", "1700000000000"},
                                                                        {"points", std::to_string(points)},
                                                                        {"ownSeasonPass", ownPass},
                                                                        {"rewards", rewardsText},
                                                                        {"tasks", tasksText}})));
    }
    // One 0 per reward of each track; a test sets an entry to 1 to mark that reward as claimed.
    static std::string claimedNone() { return json{{"Standard", std::vector<int>(15, 0)}, {"Gold", std::vector<int>(30, 0)}}.dump(); }
    static void putTask(const std::string& key, const std::string& type, int countNeeded, const std::string& extraColumn = "",
                        const std::string& extraValue = "")
    {
        ZPRow row("KaloSeasonTask", {{"key", key}, {"requirementType", type}, {"countNeeded", std::to_string(countNeeded)},
                                     {"points", "50"}, {"isDaily", "0"}});
        // The extra column is set only when it is named, so a plain task carries no requirement
        // beyond its type.
        if (!extraColumn.empty())
            row[extraColumn] = extraValue;
        ASSERT_TRUE(store()->setRowValue(row));
    }
    // The prefix, then "." up to the track's length.
    static std::string row(const std::string& prefix, std::size_t length)
    {
        // The subtraction is unsigned, so a prefix longer than the track would wrap to a huge
        // length. The callers pass at most 4 letters for 15 or 30 rewards.
        return prefix + std::string(length - prefix.size(), '.');
    }
    // "c" claimable, "x" claimed, "." neither, one letter per reward of the track.
    static std::string marks(bool gold, int month)
    {
        std::string text;
        // A reward both claimed and claimable gives "!", a letter no expected text holds, so that
        // combination fails the comparison.
        for (const auto& reward : KaloSeasonPassManager::getRewards(gold, month))
            text += reward->claimed ? (reward->claimable ? "!" : "x") : reward->claimable ? "c" : ".";
        return text;
    }
    // Task keys in list order, with "*" after a task marked done, so one comparison checks the
    // content, the order and the done marks.
    static std::vector<std::string> keys(const SeasonTaskList& tasks)
    {
        std::vector<std::string> out;
        for (const auto& task : tasks)
            out.push_back(task->key + (task->isDone ? "*" : ""));
        return out;
    }

    // The store is set up from the config in the Resources folder, so the rows must fit the tables
    // and columns declared there. The services are declared after it and are therefore destroyed
    // first.
    zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
    zptest::FakeServices services = zptest::FakeServices::install();
};

TEST_F(SeasonPassRowsTest, LevelsCountAThresholdEqualToThePointsAsReached)
{
    putSeason(2);  // March
    struct Case {
        int points;
        int level, span, into;
    };
    // With 249 points P[0] = 100 is reached and P[1] = 250 is not: level 1, span 250 - 100 = 150,
    // and 249 - 100 = 149 points into it. The first level spans 100 because it starts at 0. From
    // P[29] = 4450 on there is no next threshold, so span and points into the level are both 0.
    const Case cases[] = {
        {0, 0, 100, 0},     {99, 0, 100, 99},   {100, 1, 150, 0},  {249, 1, 150, 149},
        {250, 2, 150, 0},   {4449, 29, 150, 149}, {4450, 30, 0, 0},  {99999, 30, 0, 0},
    };
    // The status row is rewritten while the shared manager lives on, so its answers must follow
    // the store's current row and not one read earlier.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        putStatus(2, c.points, "0", claimedNone());
        EXPECT_EQ(manager()->getCurrentLevel(), c.level);
        EXPECT_EQ(manager()->getLevelPointSpan(), c.span);
        EXPECT_EQ(manager()->getPointsIntoLevel(), c.into);
    }
}

TEST_F(SeasonPassRowsTest, BrokenOrMissingRowsGiveLevelZeroWithoutThrowing)
{
    // The status is stored before any season, so the first check has points but no thresholds to
    // compare them with.
    putStatus(2, 500, "0", claimedNone());
    EXPECT_EQ(manager()->getCurrentLevel(), 0) << "no season row";
    // The list must have exactly 30 thresholds: 29 and 31 are refused as a whole, not read as far
    // as they go. The other texts are cut off, hold a string where the list belongs, or are an
    // array at the top level. 500 points would give level 2 with a good row, so the 0 comes from
    // the refusal.
    const std::string broken[] = {
        json{{"Points", thresholds(29)}}.dump(),
        json{{"Points", thresholds(31)}}.dump(),
        "{\"Points\": [100, ",
        json{{"Points", "many"}}.dump(),
        "[]",
    };
    for (const std::string& rewards : broken) {
        SCOPED_TRACE(rewards);
        putSeason(2, rewards);
        EXPECT_EQ(manager()->getCurrentLevel(), 0);
        EXPECT_EQ(manager()->getLevelPointSpan(), 0);
        EXPECT_EQ(manager()->getClaimableRewardCount(), 0);
    }
    putSeason(2);
    ASSERT_TRUE(store()->setRowValue(ZPRow("KaloUserSeasonStatus", {{"key", "2"}, {"points", "lots"}})));
    EXPECT_EQ(manager()->getCurrentLevel(), 0) << "points that do not read count as 0";
}

TEST_F(SeasonPassRowsTest, RewardMarksFollowPointsPassAndClaims)
{
    putSeason(2);
    json claimed = json::parse(claimedNone());
    // One claim lies on a reward not yet reached in some cases and one on a gold reward, to show
    // that "x" needs neither the points nor the pass.
    claimed["Standard"][1] = 1;
    claimed["Gold"][0] = 1;
    struct Case {
        int points;
        std::string ownPass;
        std::string standard, gold;
    };
    // Standard reward i needs P[2i + 1]: 250 for reward 0, never P[0] = 100.
    const Case cases[] = {
        {100, "1", ".x", "x"},
        {250, "1", "cx", "xc"},
        {550, "1", "cx", "xccc"},
        {550, "0", "cx", "x"},
        {550, "true", "cx", "x"},
        {550, "1.000000", "cx", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " " + c.ownPass);
        putStatus(2, c.points, c.ownPass, claimed.dump());
        EXPECT_EQ(marks(false, 2), row(c.standard, 15));
        EXPECT_EQ(marks(true, 2), row(c.gold, 30));
    }
    // The 4 are standard 0 and gold 1, 2 and 3; standard 1 and gold 0 are reached too but already
    // claimed.
    putStatus(2, 550, "1", claimed.dump());
    EXPECT_EQ(manager()->getClaimableRewardCount(), 4);
}

TEST_F(SeasonPassRowsTest, MalformedClaimsReadAsUnclaimedAndAShortTrackIsLeftUnmarked)
{
    putSeason(2);
    // Unreadable claims do not hide what the points have earned: 250 points reach P[0] and P[1],
    // which opens gold 0 and 1 and standard 0.
    for (const std::string& rewards : {std::string("not json"), std::string("{\"Gold\": 5}"), std::string("{}")}) {
        SCOPED_TRACE(rewards);
        putStatus(2, 250, "1", rewards);
        EXPECT_EQ(marks(false, 2), row("c", 15));
        EXPECT_EQ(marks(true, 2), row("cc", 30));
    }
    // With 29 gold rewards instead of 30 none is marked, although 250 points and the pass would
    // open the first two. The rewards themselves are still returned, and the log says why they
    // stay unmarked.
    putSeason(2, json{{"Points", thresholds()}, {"Gold", track(29)}, {"Standard", track(15)}}.dump());
    std::string log = zptest::capturedStdout([] { EXPECT_EQ(marks(true, 2), std::string(29, '.')); });
    EXPECT_NE(log.find("Invalid Award amount"), std::string::npos) << log;
    EXPECT_TRUE(KaloSeasonPassManager::getRewards(true, 5).empty()) << "no rows for June";
}

// The badge's count agrees with the tracks' marks on odd texts too, a text nested too deeply
// to be read among them.
TEST_F(SeasonPassRowsTest, TheBadgeCountsWhatTheTracksMark)
{
    // The tracks are dumped to text and joined by hand because a json object keeps its keys sorted
    // and unique, while the texts below need other key orders and repeated keys.
    const std::string points = thresholds().dump();
    const std::string gold = track(30).dump();
    const std::string standard = track(15).dump();
    // In the second text the first five thresholds give way to 100.9, "250", null, 400 and 550,
    // and the rest follows from the fifth comma, so the list is still 30 long. The third swaps the
    // first three gold rewards in the same way. Others repeat a key, add an unknown one, wrap
    // everything in an array, break off, or nest 300 arrays.
    const std::string texts[] = {
        R"({"Points": )" + points + R"(, "Gold": )" + gold + R"(, "Standard": )" + standard + "}",
        R"({"Standard": )" + standard + R"(, "Points": [100.9, "250", null, 400, 550)" +
            points.substr(points.find(",", points.find(",", points.find(",", points.find(",", points.find(",") + 1) + 1) + 1) + 1)) +
            R"(, "Gold": )" + gold + "}",
        R"({"Points": 5, "Points": )" + points + R"(, "Gold": [[1], {"a": [2]}, 3)" + gold.substr(gold.find(",", gold.find(",", gold.find(",") + 1) + 1)) +
            R"(, "Standard": )" + standard + "}",
        R"({"Points": )" + points + R"(, "Gold": )" + gold + R"(, "Standard": )" + standard + R"(, "Gold": {"x": 1}})",
        R"({"Points": )" + points + R"(, "Gold": )" + gold + R"(, "Standard": )" + standard + R"(, "Extra": [[1, 2], 3]})",
        "[" + points + "]",
        R"({"Points": )" + points + ", ",
        R"({"Points": )" + points + R"(, "Gold": )" + gold + R"(, "Standard": )" + standard + R"(, "Extra": )" +
            std::string(300, '[') + std::string(300, ']') + "}",
    };
    json claimed = json::parse(claimedNone());
    claimed["Gold"][2] = 1;
    // 700 points reach exactly P[4], so five gold rewards and the first two standard rewards are
    // open before claims; standard 2 would need P[5] = 850.
    putStatus(2, 700, "1", claimed.dump());
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        putSeason(2, text);
        // The expected number is counted from the marks themselves, so this loop checks that the
        // two ways of reading a text agree, whatever they make of it.
        int marked = 0;
        for (const bool isGold : {false, true})
            for (const auto& reward : KaloSeasonPassManager::getRewards(isGold, 2))
                marked += reward->claimable ? 1 : 0;
        EXPECT_EQ(manager()->getClaimableRewardCount(), marked);
    }
    // A fixed number for the plain text, since agreement alone would also hold if both sides found
    // nothing.
    putSeason(2, texts[0]);
    EXPECT_EQ(manager()->getClaimableRewardCount(), 2 + 4) << "standard 0 and 1; gold 0, 1, 3 and 4 (2 is claimed)";
    putSeason(2, texts[std::size(texts) - 1]);
    EXPECT_EQ(manager()->getClaimableRewardCount(), 0) << "nested deeper than outside JSON may";

    // Thresholds outside int's range read as 0, so those levels are reached.
    json huge = json::parse(texts[0]);
    // Read as large numbers, these two would close gold 0 and 1 and standard 0. Read as 0 they
    // leave the count as it was, and 700 points still reach five thresholds.
    huge["Points"][0] = 5000000000LL;
    huge["Points"][1] = 1e300;
    putSeason(2, huge.dump());
    EXPECT_EQ(manager()->getClaimableRewardCount(), 2 + 4);
    EXPECT_EQ(manager()->getCurrentLevel(), 5);
}

TEST_F(SeasonPassRowsTest, LastSeasonOfJanuaryIsDecember)
{
    // In January the previous month must wrap from 0 to 11 instead of becoming -1.
    at(utcSeconds(2027, 1, 5));
    putSeason(11);
    // 250 points reach P[1], which opens standard 0 without the pass; 100 points below reach P[0]
    // alone, which no standard reward uses.
    putStatus(11, 250, "0", claimedNone());
    EXPECT_TRUE(manager()->hasClaimableLastSeasonRewards());
    putStatus(11, 100, "0", claimedNone());
    EXPECT_FALSE(manager()->hasClaimableLastSeasonRewards()) << "gold 0 is reached but needs the pass";
    EXPECT_EQ(manager()->getPreviousMonth(), 11);
}

TEST_F(SeasonPassRowsTest, MonthsYearsAndSeasonEnds)
{
    struct Case {
        double now;
        int offset;
        int month, year;
        double seasonEnd;
    };
    // The debug offset moves the month but neither the year nor the season's end: 10 March plus 25
    // days is in April, month 3, yet the season still ends on 1 April. 20 December plus 25 days
    // gives month 0 while the year stays 2027.
    const Case cases[] = {
        {utcSeconds(2027, 3, 10, 12), 0, 2, 2027, utcSeconds(2027, 4, 1)},
        {utcSeconds(2027, 3, 10, 12), 25, 3, 2027, utcSeconds(2027, 4, 1)},
        {utcSeconds(2027, 3, 31, 23, 59, 59), 0, 2, 2027, utcSeconds(2027, 4, 1)},
        {utcSeconds(2027, 12, 20), 25, 0, 2027, utcSeconds(2028, 1, 1)},
        {utcSeconds(2027, 12, 31, 23, 59, 59), 0, 11, 2027, utcSeconds(2028, 1, 1)},
        {utcSeconds(2028, 1, 1), 0, 0, 2028, utcSeconds(2028, 2, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.now) + " +" + std::to_string(c.offset));
        at(c.now);
        manager()->debugDayOffset = c.offset;
        EXPECT_EQ(manager()->getCurrentMonth(), c.month);
        EXPECT_EQ(KaloSeasonPassManager::getCurrentYear(), c.year);
        EXPECT_EQ(KaloSeasonPassManager::getNextMonthStartTime(), c.seasonEnd);
        // The pass stops being sold one day, 86400 seconds, before the season ends.
        EXPECT_EQ(KaloSeasonPassManager::getPassSaleEndTime(), c.seasonEnd - 86400);
    }
    // The offset lives on the shared manager and would shift the month in later tests if it
    // stayed.
    manager()->debugDayOffset = 0;
    EXPECT_EQ(KaloSeasonPassManager::getSeasonPackageID(7), "KaloSeasons+Season7");
}

TEST_F(SeasonPassRowsTest, DayPeriodsAreCurrentStrictlyInsideTheirDayAndWeeksFromTheirStart)
{
    const double day1 = utcSeconds(2027, 3, 1);
    const double day2 = utcSeconds(2027, 3, 2);
    putTask("D1", "Wiki", 1);
    putTask("D2", "Wiki", 1);
    putTask("W1", "Vote", 3);
    putTask("W2", "Vote", 3);
    // Period dates are stored in milliseconds, the clock runs in seconds, hence the factor 1000.
    // "Gone" has no task row and must drop out of the list. Some weeks have no Done list, and
    // their tasks count as open.
    const json tasks = {
        {"Daily",
         {{{"Date", day1 * 1000}, {"Tasks", {"D1", "Gone"}}, {"Done", {0, 0}}},
          {{"Date", day2 * 1000}, {"Tasks", {"D2", "D1"}}, {"Done", {0, 1}}}}},
        {"Weekly",
         {{{"Date", day1 * 1000}, {"Tasks", {"W1", "W2"}}, {"Done", {1, 0}}},
          {{"Date", day2 * 1000}, {"Tasks", {"W2"}}},
          {{"Date", utcSeconds(2027, 3, 15) * 1000}, {"Tasks", {"W1", "W2", "W1", "W2", "W1", "W2", "W1"}}},
          {{"Date", utcSeconds(2027, 3, 22) * 1000}, {"Tasks", {"W1"}}}}},
    };
    putStatus(2, 0, "0", claimedNone(), tasks.dump());
    struct Case {
        double now;
        std::vector<std::string> daily, weeklyOpen, weeklyDone;
        std::size_t upcoming;
        double weeklyReset;
    };
    const double week3 = utcSeconds(2027, 3, 15);
    const double week4 = utcSeconds(2027, 3, 22);
    // At day2 the weeks still ahead hold 7 + 1 = 8 tasks and at day1 + 0.5 they hold 9, yet the
    // upcoming list has 6 both times. At week4 all weeks are released, so the ten open tasks
    // appear in period order, nothing is upcoming and the reset is 0. D1 is done on the second day
    // and so is missing from that day's list.
    const Case cases[] = {
        // At exactly a day's start neither that day nor the one before is current; a week is
        // released at exactly its start.
        {day2, {}, {"W2", "W2"}, {"W1*"}, 6, week3},
        {day2 + 1, {"D2"}, {"W2", "W2"}, {"W1*"}, 6, week3},
        {day1 + 0.5, {"D1"}, {"W2"}, {"W1*"}, 6, day2},
        {week4, {}, {"W2", "W2", "W1", "W2", "W1", "W2", "W1", "W2", "W1", "W1"}, {"W1*"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.now));
        at(c.now);
        EXPECT_EQ(keys(manager()->getDailyTasks()), c.daily);
        EXPECT_EQ(keys(manager()->getWeeklyTasks(false)), c.weeklyOpen);
        EXPECT_EQ(keys(manager()->getWeeklyTasks(true)), c.weeklyDone);
        const SeasonTaskList upcoming = manager()->getUpcomingWeeklyTasks();
        EXPECT_EQ(upcoming.size(), c.upcoming);
        for (const auto& task : upcoming)
            EXPECT_FALSE(task->isDone);
        // The weekly reset is the start of the next week not yet released, so at day1 + 0.5 it is
        // day2 and after that week 3.
        EXPECT_EQ(manager()->getWeeklyResetTime(), c.weeklyReset);
    }
    at(day1 + 0.5);
    EXPECT_EQ(manager()->getDailyResetTime(), day2);
    // Without a later day to point to, the reset is counted from the current time, so it moves
    // along with the clock.
    at(day2 + 1);
    EXPECT_EQ(manager()->getDailyResetTime(), day2 + 1 + 86760) << "no later day period: the month's last day";
}

TEST_F(SeasonPassRowsTest, MissingOrBrokenTaskPeriodsGiveEmptyListsAndZeroResets)
{
    putTask("W1", "Vote", 3);
    // The third text is valid JSON, but its week has no date and its Done is a string; that string
    // must not make W1 count as done.
    for (const std::string& tasks : {std::string("{\"Weekly\": ["), std::string("[1, 2]"),
                                     std::string("{\"Weekly\": [{\"Tasks\": [\"W1\"], \"Done\": \"no\"}]}")}) {
        SCOPED_TRACE(tasks);
        putStatus(2, 0, "0", claimedNone(), tasks);
        EXPECT_TRUE(manager()->getDailyTasks().empty());
        EXPECT_EQ(manager()->getWeeklyTasks(true).size(), 0u);
        EXPECT_EQ(manager()->getCompletedTaskCount(), 0);
    }
    // A week without a date is neither released nor upcoming.
    EXPECT_EQ(keys(manager()->getUpcomingWeeklyTasks()), std::vector<std::string>{});
    // With the status row gone there are no periods at all, so the lists are empty and both resets
    // are 0.
    store()->deleteRow("KaloUserSeasonStatus", "2");
    EXPECT_TRUE(manager()->getWeeklyTasks(false).empty());
    EXPECT_EQ(manager()->getDailyResetTime(), 0);
    EXPECT_EQ(manager()->getWeeklyResetTime(), 0);
}

TEST_F(SeasonPassRowsTest, ProgressIsCappedKeyedByTaskAndPeriodAndSavedOnlyWhenItMoves)
{
    const double week = utcSeconds(2027, 3, 1);
    putTask("Merge10", "Merge", 10);
    putTask("GiveTwo", "TradeGive", 5);
    putTask("GetThree", "TradeGet", 5);
    putTask("Votes", "Vote", 2);
    // This task counts cards matching its query, so F1 of FrontierSet counts and O1 of the other
    // set does not.
    putTask("FrontierOnly", "Collect", 5, "cardRequirementQuery", "KaloCollectableCards.setKey = 'FrontierSet'");
    ASSERT_TRUE(store()->setRowValue(ZPRow("KaloCollectableCards", {{"key", "F1"}, {"setKey", "FrontierSet"}})));
    ASSERT_TRUE(store()->setRowValue(ZPRow("KaloCollectableCards", {{"key", "O1"}, {"setKey", "Other"}})));
    const json tasks = {{"Daily", json::array()},
                        {"Weekly", {{{"Date", week * 1000}, {"Tasks", {"Merge10", "GiveTwo", "GetThree", "Votes", "FrontierOnly"}},
                                     {"Done", {0, 0, 0, 0, 0}}}}}};
    putStatus(2, 0, "0", claimedNone(), tasks.dump());
    KaloSeasonPassManager& pass = *manager();
    // Reads the list afresh on each call, and gives -1 for a task that is not among the open ones.
    // A task that reaches its goal stays in that list, since it is the row's Done entry that moves
    // it out.
    auto progressOf = [&](const std::string& key) {
        for (const auto& task : pass.getWeeklyTasks(false))
            if (task->key == key)
                return task->progress;
        return -1;
    };
    pass.progressMergeTasks({"a", "b", "c", "d", "e", "f", "g", "h"});
    pass.progressMergeTasks({"a", "b", "c", "d", "e"});
    EXPECT_EQ(progressOf("Merge10"), 10) << "8 + 5 capped at the goal";
    // The first list credits the task for given cards and the second the one for received cards,
    // each by its own length.
    pass.progressTradeTasks({"a", "b"}, {"c", "d", "e"});
    EXPECT_EQ(progressOf("GiveTwo"), 2);
    EXPECT_EQ(progressOf("GetThree"), 3);
    // The action must match the task's type: one vote moves Votes to 1, and the two other actions
    // leave it there.
    pass.progressActionTask("Vote");
    pass.progressActionTask("Wiki");
    pass.progressActionTask("Merge");
    EXPECT_EQ(progressOf("Votes"), 1);
    // F1 counts twice, O1 belongs to another set and "missing" has no card row, which makes 2.
    pass.progressCollectTasks({"F1", "O1", "F1", "missing"});
    EXPECT_EQ(progressOf("FrontierOnly"), 2) << "a card listed twice counts twice";
    EXPECT_EQ(progressOf("Merge10"), 10);

    const json stored = ZPSecureDictionary::LoadSecureDictionaryWithKey("TaskStatusDictionary");
    // The period's date is part of the name, so the same task in another week has its own count.
    // Here it is "Merge101803859200000"; the cast to a whole number keeps decimals out of it.
    const std::string name = "Merge10" + std::to_string(static_cast<long long>(week * 1000));
    ASSERT_TRUE(stored.contains(name)) << stored.dump();
    EXPECT_EQ(stored[name]["Count"], 10);
    EXPECT_EQ(stored[name]["Date"], week * 1000);
    // A capped task is not credited or saved again: a save would write the period's date back.
    json edited = stored;
    // The changed date acts as a marker: it is recent enough to survive the pruning on load, and a
    // save by the manager would replace it with 1 March.
    edited[name]["Date"] = utcSeconds(2027, 3, 9) * 1000;
    ZPSecureDictionary::SaveSecureDictionaryWithKey("TaskStatusDictionary", edited);
    // The manager works on its copy in memory, so the edited store must be loaded before the next
    // credit is tried.
    pass.loadTaskStatus();
    pass.progressMergeTasks({"a"});
    EXPECT_EQ(ZPSecureDictionary::LoadSecureDictionaryWithKey("TaskStatusDictionary")[name]["Date"], edited[name]["Date"]);
    // Merge10 alone has reached its goal; the others stand at 2 of 5, 3 of 5, 1 of 2 and 2 of 5.
    EXPECT_EQ(pass.getCompletedTaskCount(), 1);
}

TEST_F(SeasonPassRowsTest, ARangeGameCreditsOnlyTheTasksItMeetsInEveryCondition)
{
    ASSERT_TRUE(store()->setRowValue(ZPRow("KaloGun", {{"key", "Glock"}, {"gunType", "Pistol"}})));
    putTask("AnyRange", "Range", 9);
    // The place is an upper bound, while points, shots and accuracy are lower bounds. The range
    // must match by key and the gun through a query on its row.
    ASSERT_TRUE(store()->setRowValue(ZPRow("KaloSeasonTask", {{"key", "Strict"},
                                                              {"requirementType", "Range"},
                                                              {"countNeeded", "9"},
                                                              {"minPlace", "2"},
                                                              {"minPoints", "500"},
                                                              {"minShots", "10"},
                                                              {"minAccuracy", "50.5"},
                                                              {"rangeKey", "Desert"},
                                                              {"gunRequirementQuery", "gunType = 'Pistol'"}})));
    putTask("NotRange", "Vote", 9);
    const json tasks = {{"Daily", json::array()},
                        {"Weekly", {{{"Date", utcSeconds(2027, 3, 1) * 1000}, {"Tasks", {"AnyRange", "Strict", "NotRange"}}}}}};
    putStatus(2, 0, "0", claimedNone(), tasks.dump());
    struct Case {
        int points, shots, place;
        const char* range;
        const char* gun;
        float accuracy;
        int any, strict;
    };
    // From the fourth case on, each game misses exactly one of Strict's conditions, so a condition
    // that is ignored shows up by itself. 50.5 has an exact float value, which lets the first case
    // test equality. The AK has no gun row here and so cannot match the query.
    const Case cases[] = {
        {500, 10, 2, "Desert", "Glock", 50.5f, 1, 1},  // every bound met exactly
        {0, 0, 4, "Forest", "AK", 0.0f, 1, 0},         // the default worst place is 4
        {0, 0, 5, "Forest", "AK", 0.0f, 0, 0},
        {499, 10, 2, "Desert", "Glock", 60.0f, 1, 0},
        {500, 9, 2, "Desert", "Glock", 60.0f, 1, 0},
        {500, 10, 3, "Desert", "Glock", 60.0f, 1, 0},
        {500, 10, 2, "Forest", "Glock", 60.0f, 1, 0},
        {500, 10, 2, "Desert", "AK", 60.0f, 1, 0},
        {500, 10, 2, "Desert", "Glock", 50.4f, 1, 0},
    };
    // Progress adds up over the cases, so the expected values are running sums. They end at 8 and
    // 1, below the goal of 9, so the cap does not interfere.
    int any = 0;
    int strict = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " " + c.range + " " + c.gun);
        manager()->progressRangeTasks(c.points, c.shots, c.place, c.range, c.gun, c.accuracy);
        any += c.any;
        strict += c.strict;
        std::map<std::string, int> progress;
        for (const auto& task : manager()->getWeeklyTasks(false))
            progress[task->key] = task->progress;
        EXPECT_EQ(progress["AnyRange"], any);
        EXPECT_EQ(progress["Strict"], strict);
        EXPECT_EQ(progress["NotRange"], 0);
    }
}

TEST_F(SeasonPassRowsTest, RequirementQueriesFromRowsAreReadOnlyAndOneStatement)
{
    // The card's itemKey names the gun row, which is how a condition on KaloGun can select the
    // card F1.
    ASSERT_TRUE(store()->setRowValue(ZPRow("KaloCollectableCards", {{"key", "F1"}, {"setKey", "FrontierSet"}, {"itemKey", "AK"}})));
    ASSERT_TRUE(store()->setRowValue(ZPRow("KaloGun", {{"key", "AK"}, {"gunType", "Rifle"}})));
    KaloSeasonPassManager& pass = *manager();
    EXPECT_EQ(pass.getCardKeysForQuery("KaloGun.gunType = 'Rifle'"), std::set<std::string>{"F1"});
    // The condition 1 = 1 would match every row if the first statement ran by itself, so an empty
    // result shows that the whole text was refused. A query naming an unknown column gives no
    // match either, instead of an error.
    for (const std::string& query : {std::string("1 = 1; DELETE FROM KaloCollectableCards"),
                                     std::string("1 = 1; DROP TABLE KaloGun"), std::string("no such column = 3")}) {
        SCOPED_TRACE(query);
        EXPECT_TRUE(pass.getCardKeysForQuery(query).empty());
        SeasonTask task;
        task.gunRequirementQuery = query;
        EXPECT_FALSE(pass.gunKeyMeetsTask("AK", task));
    }
    // The rows are counted after all the queries, as proof that neither the delete nor the drop
    // took effect.
    EXPECT_EQ(store()->itemCountForType("KaloCollectableCards"), 1);
    EXPECT_EQ(store()->itemCountForType("KaloGun"), 1);
    SeasonTask rifles;
    rifles.gunRequirementQuery = "gunType = 'Rifle'";
    EXPECT_TRUE(pass.gunKeyMeetsTask("AK", rifles));
    EXPECT_FALSE(pass.gunKeyMeetsTask("Glock", rifles));
}

TEST_F(SeasonPassRowsTest, TheTaskStorePrunesEntriesOlderThanFortyFiveDays)
{
    const double nowMs = utcSeconds(2027, 3, 10, 12) * 1000;
    const double day = 86400000.0;
    // The entries are saved before the manager loads them, because pruning happens on load. Edge
    // is exactly 45 days old and stays: an entry must be older than that to go.
    ZPSecureDictionary::SaveSecureDictionaryWithKey(
        "TaskStatusDictionary", json{{"Old", {{"Date", nowMs - 46 * day}, {"Count", 1}}},
                                     {"Edge", {{"Date", nowMs - 45 * day}, {"Count", 2}}},
                                     {"Young", {{"Date", nowMs - 44 * day}, {"Count", 3}}}});
    manager()->loadTaskStatus();
    EXPECT_EQ(manager()->taskStatus.size(), 2u);
    EXPECT_FALSE(manager()->taskStatus.contains("Old"));
    // Pruning has to reach the saved store as well as memory, or the old entry would come back
    // with the next load.
    const json saved = ZPSecureDictionary::LoadSecureDictionaryWithKey("TaskStatusDictionary");
    EXPECT_TRUE(saved.contains("Edge") && saved.contains("Young") && !saved.contains("Old")) << saved.dump();
}

// A save on a full disk must not end the game: the status stays in memory, the saved one whole.
TEST_F(SeasonPassRowsTest, TheTaskStoreThatCannotBeSavedOnAFullDiskEndsNothing)
{
    // A small status is saved first without a limit, so there is a whole one that the failing save
    // could damage.
    manager()->taskStatus = json{{"Kept", {{"Date", 1.0}, {"Count", 1}}}};
    manager()->saveTaskStatus();
    // The limited save runs in a child process, so a signal would end the child and be reported
    // here. The 4096 digits make the new status too large for the limit.
    const zptest::ChildEnd end = zptest::runWithFileSizeLimit(64, false, [] {
        manager()->taskStatus["Later"] = {{"Date", 2.0}, {"Count", std::string(4096, '9')}};
        manager()->saveTaskStatus();
        // Exit code 7 means that the child got past the failed save and still holds the new entry;
        // 8 would mean that the entry was lost.
        return manager()->taskStatus.contains("Later") ? 7 : 8;
    });
    ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.exitCode, 7);
    // The child's change stays in the child, so the status here still holds just "Kept", and the
    // store must match it in full.
    EXPECT_EQ(ZPSecureDictionary::LoadSecureDictionaryWithKey("TaskStatusDictionary"), manager()->taskStatus);
}

}  // namespace season_rows_test
