// The season pass manager and the game server's season commands through the game's own queue
// against the loopback game server: start-up, the demo player's judged entry crediting its
// tasks, finishing them, reward claims, and what the server refuses.
#include "../Product/CommandQueueTestKit.h"

#include <ctime>

#include "Product/ZPProductUserManager.h"
#include "Foundation/ZPSecureDictionary.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Season/KaloSeasonPassManager.h"

namespace season_server_test {

using namespace command_queue_kit;

// Gives the month as 0 to 11 in UTC, worked out from the synchronised server time, so it can be
// compared directly with the "month" field of the season commands.
int serverMonth()
{
    const std::time_t now = static_cast<std::time_t>(ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds());
    std::tm parts{};
    gmtime_r(&now, &parts);
    return parts.tm_mon;
}

// Each test starts with a registered user whose data has been fetched, then drives the pass
// manager through the command queue: a call is made, waitUntilIdle lets the replies arrive, and
// the helpers read the outcome. The row helpers ask the object store again at each call, so they
// show the state after the latest reply and not a copy taken earlier.
class SeasonPassServerTest : public QueueWithGameServer {
protected:
    void SetUp() override
    {
        // The base set-up comes first because registerUser and answerOf work through its queue and
        // server. A fatal failure inside SetUp keeps the test body from running.
        QueueWithGameServer::SetUp();
        // The holder of the user record, which the replies' user data fill.
        ZPProductUserManager::sharedManager();
        registerUser();
        // The start-up batch's user record (the demo player's crate slots) and the catalogue rows.
        ASSERT_EQ(answerOf("GetUserData").rfind("success", 0), 0u) << last.dump();
    }
    static KaloSeasonPassManager* pass() { return KaloSeasonPassManager::sharedManager(); }
    static ZPRow status(int month)
    {
        return ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloUserSeasonStatus", std::to_string(month));
    }
    // Points are stored as text. The row must exist by now, since std::stoi throws on text without
    // a number; startPass checks this for the current month.
    static int points(int month) { return std::stoi(status(month)["points"]); }
    static json tasksOf(int month) { return json::parse(status(month)["tasks"]); }
    void startPass()
    {
        ASSERT_TRUE(pass()->startup());
        // The row is looked for only once the queue is idle, so that the reply to the month's
        // request can be merged first.
        ASSERT_TRUE(waitUntilIdle());
        ASSERT_TRUE(status(pass()->getCurrentMonth()).exists);
    }
    // Returns -1 when the key is not among the listed tasks, which keeps a missing task apart from
    // a listed one with progress 0.
    int progressOf(const std::string& key)
    {
        for (const auto& task : pass()->getWeeklyTasks(false))
            if (task->key == key)
                return task->progress;
        return -1;
    }
    // Claims the finished tasks: the points gained, or -1 - (failure).
    int claimTasks(std::string* failure = nullptr)
    {
        // The start value -100 survives only if neither callback runs, so a lost answer differs
        // from the 0 of an empty claim and the -1 of a failed one.
        int gained = -100;
        pass()->claimTasksIfNeeded([&](int points) { gained = points; },
                                   [&](const json&, const std::string& message) {
                                       if (failure)
                                           *failure = message;
                                       gained = -1;
                                   });
        // The callbacks write to gained and failure by reference, so the queue has to be drained
        // before this function returns and its locals end.
        EXPECT_TRUE(waitUntilIdle());
        return gained;
    }
};

// Follows one judged entry from the crate slot to the points. The numbers are 240 demo points at
// the start, 60 for the finished contest task and 300 at the end; a second claim adds nothing and
// sends no second command.
TEST_F(SeasonPassServerTest, TheDemoEntryCreditsItsTasksOnceAndFinishingThemRaisesThePoints)
{
    startPass();
    const int month = pass()->getCurrentMonth();
    ASSERT_EQ(server.commandsSent("GetTasks").size(), 1u);
    EXPECT_EQ(server.commandsSent("GetTasks")[0]["month"], month);
    EXPECT_EQ(points(month), 240);
    EXPECT_EQ(status(month)["ownSeasonPass"], "0");
    EXPECT_EQ(pass()->getCurrentLevel(), 2) << "240 points pass 100 and 210";
    EXPECT_EQ(pass()->getClaimableRewardCount(), 1) << "the free reward of level 2 only: no gold pass";
    EXPECT_EQ(claimTasks(), 0) << "nothing finished yet";
    EXPECT_TRUE(server.commandsSent("FinishTasks").empty());

    int done = 0;
    // The second scan meets the same entry again. Both scans call the callback, so done reaches 2,
    // yet the contest task stays at 1 and the star task at 3 instead of doubling.
    for (int scan = 0; scan < 2; ++scan) {
        pass()->scanContestSlotsAndCreditDesigns(true, [&] { ++done; });
        ASSERT_TRUE(waitUntilIdle());
    }
    EXPECT_EQ(done, 2);
    EXPECT_EQ(progressOf("WeeklyContest"), 1);
    EXPECT_EQ(progressOf("WeeklyStar"), 3) << "the medal value, once per entry";
    EXPECT_EQ(pass()->getCompletedTaskCount(), 1);

    // The first week's start in milliseconds, kept as the double from the row because it is needed
    // twice: in the expected command and in the key of the stored progress.
    const double week1 = tasksOf(month)["Weekly"][0]["Date"].get<double>();
    EXPECT_EQ(claimTasks(), 60);
    ASSERT_EQ(server.commandsSent("FinishTasks").size(), 1u);
    EXPECT_EQ(server.commandsSent("FinishTasks")[0]["tasks"],
              json::parse(R"([{"key": "WeeklyContest", "daily": false, "startDate": )" + json(week1).dump() + "}]"));
    EXPECT_EQ(points(month), 300);
    EXPECT_EQ(tasksOf(month)["Weekly"][0]["Done"][0], 1);
    EXPECT_EQ(claimTasks(), 0) << "a finished task drops out of the open tasks";
    EXPECT_EQ(server.commandsSent("FinishTasks").size(), 1u);
    const json stored = ZPSecureDictionary::LoadSecureDictionaryWithKey("TaskStatusDictionary");
    // Stored progress is keyed by the task's key followed by the start of its period without
    // decimals: a start of 1700000000000.0 gives "WeeklyContest1700000000000". The Contests map
    // remembers the credited entry, here 9001.
    EXPECT_EQ(stored["WeeklyContest" + ZPString::doubleToStringWithNoDecimal(week1)]["Contests"], json::parse(R"({"9001": 1})"));
}

TEST_F(SeasonPassServerTest, AStaleRowIsAskedForAgainWithoutLosingStoredProgress)
{
    const int month = serverMonth();
    const std::string userID = ZPIdentityManager::sharedManager()->currentUser->UserID;
    // Stores the current player's own id, so that startup sees no change of player, which would
    // delete the progress this test wants kept.
    ZPEnvironmentManager::sharedManager()->setData(userID, KaloSeasonPassManager::kPassUserIDKey, 2);
    // The key matches the running month, but the year and the modification time are old. The 5
    // points differ from the server's 240, so the last check can tell which row is in the store.
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(ZPRow(
        "KaloUserSeasonStatus",
        {{"key", std::to_string(month)}, {"year", "2001"}, {"dateModified", "1635444273126"}, {"points", "5"}})));
    // A Date of 1.0e20 lies far beyond the present in milliseconds, so this entry cannot pass for
    // one of a period that is over.
    const json progress = json::parse(R"({"DailyWiki1": {"Count": 1, "Contests": {}, "Date": 1.0e20}})");
    ZPSecureDictionary::SaveSecureDictionaryWithKey("TaskStatusDictionary", progress);
    ASSERT_TRUE(pass()->startup());
    // Checked before the queue is drained, which shows that startup itself loads the progress
    // without waiting for the server's answer.
    EXPECT_EQ(pass()->taskStatus, progress) << "loaded, not cleared: the next write keeps running periods";
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(server.commandsSent("GetTasks").size(), 1u);
    EXPECT_EQ(server.commandsSent("GetTasks")[0]["month"], month);
    EXPECT_EQ(points(month), 240) << "the server's row replaced the stale one";
}

TEST_F(SeasonPassServerTest, OnlyASwitchToAnotherPlayerDeletesTheStoredProgress)
{
    const std::string userID = ZPIdentityManager::sharedManager()->currentUser->UserID;
    const json progress = json::parse(R"({"Kept1": {"Count": 1, "Contests": {}, "Date": 1.0e20}})");
    struct Case {
        const char* stored;  // nullptr: no key
        bool kept;
    };
    // The word "same" stands for the current user's id and is replaced by it in the setData call
    // below. The only case expected to lose the progress is the one with another player's id.
    const Case cases[] = {{nullptr, true}, {"", true}, {"same", true}, {"SomeoneElse", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        // Written afresh in each round, so that a deletion in one case cannot decide the result of
        // the next.
        ZPSecureDictionary::SaveSecureDictionaryWithKey("TaskStatusDictionary", progress);
        ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
        // The previous round's startup left the user's id under this key, so without the removal
        // the case with no key would repeat the case with the same id.
        environment->removeAllDataForKey(KaloSeasonPassManager::kPassUserIDKey);
        if (c.stored)
            environment->setData(std::string(c.stored) == "same" ? userID : std::string(c.stored),
                                 KaloSeasonPassManager::kPassUserIDKey, 2);
        ASSERT_TRUE(pass()->startup());
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(ZPSecureDictionary::LoadSecureDictionaryWithKey("TaskStatusDictionary").contains("Kept1"), c.kept);
        EXPECT_EQ(environment->getDataForKey(KaloSeasonPassManager::kPassUserIDKey), userID);
    }
    // The first start asked for the month; the next found it current and fetched next month's
    // ahead of time, once.
    std::vector<int> months;
    for (const json& command : server.commandsSent("GetTasks"))
        months.push_back(command["month"].get<int>());
    // Months wrap at the year's end: in month 11 the one fetched ahead is (11 + 1) % 12 = 0. The
    // four starts together send just these two requests, in this order.
    const int month = serverMonth();
    EXPECT_EQ(months, (std::vector<int>{month, (month + 1) % 12}));
}

TEST_F(SeasonPassServerTest, TheServerFinishesOnlyOpenTasksOfItsOwnPeriods)
{
    startPass();
    const int month = pass()->getCurrentMonth();
    const json periods = tasksOf(month);
    // Seconds become milliseconds here, the unit of the Date values in the row.
    const double nowMs = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000;
    json today, otherDay;
    for (const json& day : periods["Daily"]) {
        // A day covers 86400000 ms from its start, with the end left out, so midnight belongs to
        // the new day alone. Days that do not hold the present overwrite each other in otherDay,
        // and any one of them will do.
        const double start = day["Date"].get<double>();
        (start <= nowMs && nowMs < start + 86400000.0 ? today : otherDay) = day;
    }
    ASSERT_TRUE(today.is_object() && otherDay.is_object());
    const double week1 = periods["Weekly"][0]["Date"].get<double>();
    auto entry = [](const std::string& key, double start, bool daily) {
        return json{{"key", key}, {"startDate", start}, {"daily", daily}};
    };
    // This entry is valid alone. Put into refused batches, it shows that a single bad or repeated
    // entry also keeps the good one from being credited.
    const json good = entry("DailyWiki", today["Date"].get<double>(), true);
    struct Case {
        const char* what;
        json tasks;
    };
    // Start dates must match exactly: week1 + 1 is one millisecond off and is already refused. The
    // daily flag must fit the task as well.
    const Case refused[] = {
        {"unknown task", json::array({entry("NoSuchTask", week1, false)})},
        {"another day", json::array({entry("DailyWiki", otherDay["Date"].get<double>(), true)})},
        {"a daily task as weekly", json::array({entry("DailyWiki", today["Date"].get<double>(), false)})},
        {"a weekly task of another week", json::array({entry("WeeklyContest", week1 + 1, false)})},
        {"one bad task spoils the batch", json::array({good, entry("WeeklyContest", week1 + 7 * 86400000.0, false)})},
        {"the same task twice", json::array({good, good})},
        {"not a list", json("DailyWiki")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(answerOf("FinishTasks", {{"tasks", c.tasks}}).rfind("failure", 0), 0u);
        // Read after each refusal, because a partly credited batch would show here as 260 instead
        // of 240.
        EXPECT_EQ(points(month), 240);
    }
    // The same entry now succeeds, so the refused batches did not use it up. It adds 20 points:
    // 240 + 20 = 260.
    EXPECT_EQ(answerOf("FinishTasks", {{"tasks", json::array({good})}}).rfind("success", 0), 0u);
    EXPECT_EQ(points(month), 260);
    EXPECT_EQ(answerOf("FinishTasks", {{"tasks", json::array({good})}}), "failure Task not available")
        << "a finished task is not credited again";
    EXPECT_EQ(points(month), 260);
}

TEST_F(SeasonPassServerTest, TheServerGrantsARewardOnlyWhenItsOwnRowsSaySo)
{
    startPass();
    const int month = pass()->getCurrentMonth();
    struct Case {
        json request;
        std::string answer;
    };
    // Levels count from 0 here. The 240 points pass the thresholds 100 and 210, so levels 0 and 1
    // are reached and level 2 is not. Level 1 has no free reward. Level 30 is answered with the
    // missing reward although it is also unreached and the gold pass is not owned, so that check
    // comes before those two.
    const Case refused[] = {
        {{{"level", 0}, {"month", 12}, {"goldPass", false}}, "failure Bad month"},
        {{{"level", 0}, {"month", -1}, {"goldPass", false}}, "failure Bad month"},
        {{{"level", 0}, {"month", (month + 1) % 12}, {"goldPass", false}}, "failure That season is not running"},
        {{{"level", 2}, {"month", month}, {"goldPass", false}}, "failure That level has not been reached"},
        {{{"level", 0}, {"month", month}, {"goldPass", true}}, "failure A gold pass is needed for that reward"},
        {{{"level", 1}, {"month", month}, {"goldPass", false}}, "failure There is no reward at that level"},
        {{{"level", 30}, {"month", month}, {"goldPass", true}}, "failure There is no reward at that level"},
        {{{"level", "0"}, {"month", month}, {"goldPass", false}}, "failure Error: Malformed request"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.request.dump());
        EXPECT_EQ(answerOf("ClaimReward", c.request), c.answer);
    }
    EXPECT_EQ(answerOf("GetTasks", {{"month", "3"}}), "failure Bad month");
    EXPECT_EQ(json::parse(status(month)["rewards"])["Standard"][0], 0);

    // Read before the claim, as the reply's user data changes the balance.
    const int coins = ZPProductUserManager::sharedManager()->goldCoins;
    bool answered = false;
    pass()->claimReward(false, 0, [&](const json&) { answered = true; }, nullptr);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(answered);
    EXPECT_EQ(json::parse(status(month)["rewards"])["Standard"][0], 1);
    EXPECT_EQ(ZPProductUserManager::sharedManager()->goldCoins, coins + 200) << "the first free reward's coins";
    EXPECT_EQ(pass()->getClaimableRewardCount(), 0);
    EXPECT_EQ(answerOf("ClaimReward", {{"level", 0}, {"month", month}, {"goldPass", false}}),
              "failure That reward has been claimed already");
    EXPECT_EQ(answerOf("ClaimAllSeasonRewards", {{"month", month}}).rfind("success", 0), 0u) << "nothing left: success";
    // Half a year away is neither the running month nor the next one; for month 11 it is (11 + 6)
    // % 12 = 5.
    EXPECT_EQ(answerOf("ClaimAllSeasonRewards", {{"month", (month + 6) % 12}}), "failure No season status for that month");
}

TEST_F(SeasonPassServerTest, ClaimAllTakesEveryClaimableRewardOfTheMonth)
{
    startPass();
    const int month = pass()->getCurrentMonth();
    EXPECT_EQ(answerOf("ClaimAllSeasonRewards", {{"month", month}}).rfind("success", 0), 0u);
    const json rewards = json::parse(status(month)["rewards"]);
    EXPECT_EQ(rewards["Standard"][0], 1);
    // The second free reward belongs to level 2, which 240 points do not reach, so claiming all
    // must leave its mark at 0.
    EXPECT_EQ(rewards["Standard"][1], 0);
    EXPECT_EQ(rewards["Gold"][0], 0) << "no gold pass";
}

TEST_F(SeasonPassServerTest, AnUnjudgedEntryRefreshesOnceAndAFailedRefreshStopsTheChain)
{
    startPass();
    // The part of the contest name after the dash, 7001, is the key of the entry row written next.
    // That row's percentile and position of 0 make the entry an unjudged one.
    ZPProductUserManager::sharedManager()->crateSlotsEarned =
        json::parse(R"([{"status": "Ready", "contest": "Later-7001"}, {"status": "Open", "contest": "X-1"}])");
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
        ZPRow("KaloEntries", {{"key", "7001"}, {"percentile", "0"}, {"position", "0"}, {"dateModified", "1"}})));
    int done = 0;
    // Counted just before the scan, so that requests made by the start-up do not blur the count of
    // refreshes.
    const std::size_t requestsBefore = bodies().size();
    const std::string log = zptest::capturedStdout([&] {
        pass()->scanContestSlotsAndCreditDesigns(true, [&] { ++done; });
        EXPECT_TRUE(waitUntilIdle());
    });
    EXPECT_EQ(done, 1) << "the rescan after the refresh finishes the chain";
    EXPECT_EQ(bodies().size(), requestsBefore + 1) << "one refresh per chain";
    // The spinner's count is back at 0 after the good refresh, and is checked again after the
    // failed one: each path has to release what it requested.
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);

    zpgameserver::TestSwitches down;
    down.zephrinError = "Error: down";
    // The switch must be set before the scan. The entry is still unjudged, so this scan asks for a
    // refresh again and now gets the error.
    setSwitches(down);
    const std::string failedLog = zptest::capturedStdout([&] {
        pass()->scanContestSlotsAndCreditDesigns(true, [&] { ++done; });
        EXPECT_TRUE(waitUntilIdle());
    });
    EXPECT_EQ(done, 1) << "a failed refresh never calls onDone";
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    EXPECT_NE(failedLog.find("the refresh of the contest entries failed"), std::string::npos) << failedLog;
}

}  // namespace season_server_test
