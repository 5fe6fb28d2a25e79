#include "ContestStoreKit.h"

#include <algorithm>

#include "Product/KaloOwnedItemsManager.h"
#include "Contests/KaloContest.h"
#include "Customisation/CustomisationContestLinks.h"
#include "Customisation/CustomisationSetup.h"
#include "Contests/KaloTeamStats.h"
#include "Networking/ZPSynchedTimeManager.h"

namespace contest_helpers_test {

using zptest::contests::ContestStoreFixture;
using zptest::contests::kWallTime;

class ContestHelpersTest : public ContestStoreFixture {};

TEST_F(ContestHelpersTest, EnteringContestsAreThoseStartingAfterNowByJudgingEnd)
{
    const std::string later = std::to_string(kWallTime + 100.0);
    put("KaloActiveContests", {{"key", "B-1"}, {"state", "entering"}, {"startDate", later}, {"judgeEndDate", "30"}});
    put("KaloActiveContests", {{"key", "A-2"}, {"state", "entering"}, {"startDate", later}, {"judgeEndDate", "20"}});
    put("KaloActiveContests", {{"key", "C-3"}, {"state", "entering"}, {"startDate", later}, {"judgeEndDate", "30"}});
    put("KaloActiveContests", {{"key", "Old-4"}, {"state", "entering"}, {"startDate", std::to_string(kWallTime - 1.0)},
                               {"judgeEndDate", "10"}});
    put("KaloActiveContests", {{"key", "Judged-5"}, {"state", "viewing"}, {"startDate", later}, {"judgeEndDate", "5"}});
    std::vector<std::string> keys;
    for (const KaloContest& contest : getEnteringContestKeys())
        keys.push_back(contest.contestKey);
    // Equal judging ends keep the store's order.
    EXPECT_EQ(keys, (std::vector<std::string>{"A-2", "B-1", "C-3"}));
}

TEST_F(ContestHelpersTest, TheOpenRuleClosesEntriesThreeHundredSecondsBeforeJudging)
{
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
    struct Case {
        const char* name;
        std::string judgeStartDate;  // "" for no contest row
        bool open;
    };
    char exact[64], early[64];
    std::snprintf(exact, sizeof exact, "%f", (now + 300.0) * 1000.0);
    std::snprintf(early, sizeof early, "%f", (now + 299.9) * 1000.0);
    const Case cases[] = {
        {"exactly 300 s", exact, true},
        {"299.9 s", early, false},
        {"an hour", std::to_string((now + 3600.0) * 1000.0), true},
        {"not a number", "soon", false},
        {"no contest row", "", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = "Duel-" + std::to_string(++n);
        if (!c.judgeStartDate.empty())
            put("KaloActiveContests", {{"key", key}, {"judgeStartDate", c.judgeStartDate}});
        EXPECT_EQ(isContestOpenForEntry(KaloContest(key)), c.open);
    }
    EXPECT_NEAR(getSecondsUntilJudging(KaloContest("Duel-3")), 3600.0, 1e-3);
    EXPECT_NEAR(getSecondsUntilJudging(KaloContest("missing")), -now, 1e-3);
}

TEST_F(ContestHelpersTest, TheTopicRowAndTheEntryRowFollowTheContestRowAndKey)
{
    put("KaloContestTopics", {{"key", "Camo"}, {"title", "Desert Camo"}});
    put("KaloActiveContests", {{"key", "Camo-1765152000"}, {"topicKey", "Camo"}});
    put("KaloActiveContests", {{"key", "NoTopic-1"}, {"topicKey", "Gone"}});
    put("KaloEntries", {{"key", "E1"}, {"contestStartDate", "1765152000"}});
    put("KaloEntries", {{"key", "E2"}, {"contestStartDate", "Plain"}});
    EXPECT_EQ(getContestTopicRow(KaloContest("Camo-1765152000"))["title"], "Desert Camo");
    EXPECT_FALSE(getContestTopicRow(KaloContest("NoTopic-1")).exists);
    EXPECT_FALSE(getContestTopicRow(KaloContest("missing")).exists);

    struct Case {
        const char* key;
        const char* entry;  // "" for none
    };
    const Case cases[] = {
        {"Camo-1765152000", "E1"},
        {"Other-Camo-1765152000", "E1"},
        {"Plain", "E2"},
        {"Camo-1765152001", ""},
        {"Camo-", ""},
        // A key built to break out of the clause matches nothing and harms nothing.
        {"Camo-1 OR 1=1", ""},
        {"Camo-0; DROP TABLE KaloEntries", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const ZPRow found = getEntryRowForContest(KaloContest(c.key));
        EXPECT_EQ(found.exists ? found.primaryKey() : std::string(), c.entry);
    }
    EXPECT_EQ(store()->itemCountForType("KaloEntries"), 2);
}

TEST_F(ContestHelpersTest, GunLimitsSelectUsableRowsWithoutTheDefaultRow)
{
    for (const char* gun : {"Default", "Pistol", "Rifle", "Shotgun"})
        put("KaloGun", {{"key", gun}, {"name", gun}});
    put("KaloGun", {{"key", "Retired"}, {"name", "Pistol"}, {"isActive", "0"}});
    struct Case {
        const char* name;
        const char* query;
        std::vector<std::string> guns;
    };
    const Case cases[] = {
        {"every gun", "*", {"Pistol", "Rifle", "Shotgun"}},
        {"double equals", "name == 'Pistol'", {"Pistol"}},
        {"three equals", "name === 'Rifle'", {"Rifle"}},
        {"the Default row selected", "name = 'Default' OR name = 'Rifle'", {"Rifle"}},
        {"a blank before the star", " *", {}},
        {"no query", "", {}},
        {"not SQL", "name is very nice", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string topic = "T" + std::to_string(++n);
        put("KaloContestTopics", {{"key", topic}, {"gunLimitQuery", c.query}});
        put("KaloActiveContests", {{"key", topic + "-1"}, {"topicKey", topic}});
        std::vector<ZPRow> rows;
        zptest::capturedStdout([&] { rows = getGunLimitRowsForContest(KaloContest(topic + "-1"), false); });
        EXPECT_EQ(keysOf(rows), c.guns);
    }
    // Owned only: the player owns none of the catalogue guns here.
    std::vector<ZPRow> owned;
    zptest::capturedStdout([&] { owned = getGunLimitRowsForContest(KaloContest("T1-1"), true); });
    std::vector<std::string> expected;
    for (const char* gun : {"Pistol", "Rifle", "Shotgun"})
        if (KaloOwnedItemsManager::sharedManager()->isItemOwnedForBaseResourceID(std::string("KaloGun+") + gun))
            expected.push_back(gun);
    EXPECT_EQ(keysOf(owned), expected);
}

// The customisation screens reach the topic's pattern and attachment limits through the
// links the contests area fills at launch.
TEST_F(ContestHelpersTest, TheCustomisationLinksGiveTheTopicsPatternAndAttachmentLimits)
{
    for (const char* pattern : {"Default", "Tiger", "Camo"})
        put("KaloPattern", {{"key", pattern}, {"name", pattern}});
    for (const char* attachment : {"Scope", "Grip"})
        put("KaloAttachment", {{"key", attachment}, {"name", attachment}});
    put("KaloContestTopics", {{"key", "T"}, {"patternLimitQuery", "name == 'Tiger'"}, {"attachmentLimitQuery", "*"}});
    put("KaloActiveContests", {{"key", "T-1"}, {"topicKey", "T"}});
    CustomisationSetup::install();
    const auto contest = std::make_shared<KaloContest>("T-1");
    EXPECT_EQ(keysOf(getPatternLimitRowsForContest(contest)), std::vector<std::string>{"Tiger"});
    std::vector<std::string> attachments = keysOf(getAttachmentLimitRowsForContest(contest));
    std::sort(attachments.begin(), attachments.end());
    EXPECT_EQ(attachments, (std::vector<std::string>{"Grip", "Scope"}));
    // No contest, no rows.
    EXPECT_TRUE(getPatternLimitRowsForContest(std::shared_ptr<KaloContest>()).empty());
}

class TeamStatsTest : public ContestStoreFixture {
protected:
    static void putFigure(int team, const char* figure, int month, const std::string& value)
    {
        put("KaloTeamStats",
            {{"key", "Team" + std::to_string(team) + figure + std::to_string(month)}, {"value", value}});
    }
};

TEST_F(TeamStatsTest, AFigureReadsTheLeadingWholeNumberOfItsValue)
{
    struct Case {
        const char* value;  // nullptr for no row
        int points;
        const char* alert;  // nullptr for none
    };
    const Case cases[] = {
        {"40", 40, nullptr},
        {"17 points", 17, nullptr},
        {"  -5", -5, nullptr},
        {"+8", 8, nullptr},
        {"1.000000", 1, nullptr},
        {"lots", 0, "Error reading team value"},
        {"99999999999", 0, "Error reading team value"},
        {nullptr, 0, "Could not find monthly stats!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(no row)");
        if (c.value)
            putFigure(2, "Points", 11, c.value);
        else
            store()->deleteRow("KaloTeamStats", "Team2Points11");
        int points = -1;
        const std::string log = zptest::capturedStdout([&] { points = getTeamPointsForMonth(2, 11); });
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(log.find(c.alert ? c.alert : "Error") != std::string::npos, c.alert != nullptr) << log;
    }
}

TEST_F(TeamStatsTest, TheLeaderIsTheHighestFigureWithTiesToTheHigherTeam)
{
    // The clock stands in December: last month is November.
    struct Case {
        std::vector<const char*> points;  // teams 1-3; nullptr for a missing row
        int winner;
    };
    const Case cases[] = {
        {{"40", "40", "10"}, 2}, {{"40", "10", "40"}, 3}, {{"7", "7", "7"}, 3},
        {{"50", "10", "20"}, 1}, {{"1", "2", "3"}, 3},   {{nullptr, "10", "90"}, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(++n));
        for (int team = 1; team <= 3; ++team) {
            if (c.points[team - 1])
                putFigure(team, "Points", 11, c.points[team - 1]);
            else
                store()->deleteRow("KaloTeamStats", "Team" + std::to_string(team) + "Points11");
        }
        int winner = 0;
        const std::string log = zptest::capturedStdout([&] { winner = getLastMonthWinningTeam(); });
        EXPECT_EQ(winner, c.winner);
        EXPECT_EQ(log.find("Error finding team stats!") != std::string::npos, c.points[0] == nullptr) << log;
    }
    EXPECT_EQ(getTeamPointsLastMonth(3), 90);
    putFigure(1, "Joined", 12, "5");
    putFigure(2, "Joined", 12, "9");
    putFigure(3, "Joined", 12, "9");
    EXPECT_EQ(getMostJoinedTeamThisMonth(), 2);
    putFigure(3, "Points", 12, "64");
    EXPECT_EQ(getTeamPointsThisMonth(3), 64);
}

TEST_F(TeamStatsTest, JanuaryReadsLastMonthFromDecember)
{
    clock->advanceTo(1799971200.0 - kWallTime);  // 2027-01-15
    putFigure(1, "Points", 12, "3");
    putFigure(2, "Points", 12, "30");
    putFigure(3, "Points", 12, "12");
    EXPECT_EQ(currentUTCMonth(), 1);
    EXPECT_EQ(getLastMonthWinningTeam(), 2);
    EXPECT_EQ(getTeamPointsLastMonth(1), 3);
}

TEST_F(TeamStatsTest, DaysLeftCountToTheMonthsLastDay)
{
    struct Case {
        int year, month, day, left;
    };
    const Case cases[] = {
        {2024, 2, 29, 0}, {2024, 2, 28, 1}, {2025, 2, 28, 0}, {2000, 2, 28, 1}, {1900, 2, 28, 0},
        {2026, 4, 30, 0}, {2026, 3, 30, 1}, {2026, 3, 1, 30}, {2026, 12, 31, 0}, {2026, 6, 1, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        EXPECT_EQ(daysLeftInMonth(c.year, c.month, c.day), c.left);
    }
    // The clock's own date: 2026-12-10.
    EXPECT_EQ(getDaysLeftInMonth(), 21);
    EXPECT_EQ(previousMonth(1), 12);
}

}  // namespace contest_helpers_test
