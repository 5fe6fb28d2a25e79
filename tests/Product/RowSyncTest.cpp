/*
 * Puts rows that wait for syncing into the client's object store, runs the command queue's
 * periodic sync against a test game server, and checks both the commands the server received and
 * the state left in the rows. A test writes rows with put() or putOwnedCard(), may change how the
 * server answers with setSwitches(), then calls sync() and reads the outcome through state(). Two
 * columns carry that outcome: needsSynced says whether the row still waits, syncRetriesRemaining
 * how many refusals it can still take. Rows are read back from the shared store after a sync,
 * because a ZPRow obtained earlier is a separate object.
 */
#include <gtest/gtest.h>

#include "Product/ZPProductRowSync.h"
#include "CommandQueueTestKit.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace row_sync_test {

using namespace command_queue_kit;

// A contest entry the game server's content lists: the server keeps marks of known entries only.
const std::string kEntry = "D3516E0000000000000000000000C001++1765152000";

// Fixture with a registered player who holds a row for the card used in the tests, so that a sync
// is refused or accepted for the reason under test and not for a missing player or card.
class RowSyncTest : public QueueWithGameServer {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: registering and asking for the gun row both need the
        // queue and the server it creates.
        QueueWithGameServer::SetUp();
        registerUser();
        // The server keeps a card's place only for a card the player holds a row for.
        ASSERT_EQ(answerOf("CreateGunStatusRow", {{"gun", "DemoPistol"}}).rfind("success", 0), 0u);
        // Taken last, so that the requests made by the set-up itself are not counted as sync
        // traffic.
        before = bodies().size();
    }

    static ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }
    static void put(const std::string& table, std::unordered_map<std::string, std::string> columns)
    {
        // A fatal assertion leaves put() but not the calling test, which runs on with the row
        // missing; its later state() check then reports "gone".
        ASSERT_TRUE(store()->setRowValue(ZPRow(table, std::move(columns))));
    }
    static ZPRow row(const std::string& table, const std::string& key)
    {
        return store()->getPackageForType(table, key);
    }
    // "needsSynced/syncRetriesRemaining" of the row, "gone" when it no longer exists.
    static std::string state(const std::string& table, const std::string& key)
    {
        const ZPRow found = row(table, key);
        return found.exists ? found["needsSynced"] + "/" + found["syncRetriesRemaining"] : "gone";
    }
    static void putOwnedCard(const std::string& key, const std::string& retries = "2")
    {
        // The numbers are stored as text and have to be parsed before sending. The fractions are
        // deliberate: 1700000000.5 survives in a double but not in a 32-bit float, and 0.1 shows
        // which width the location passes through.
        put("KaloOwnedCards", {{"key", key},
                               {"card", "DemoPistol"},
                               {"dateModified", "1700000000.5"},
                               {"xLocation", "0.1"},
                               {"yLocation", "2"},
                               {"activeLoadout", "3"},
                               {"needsSynced", "1"},
                               {"syncRetriesRemaining", retries}});
    }

    // Runs one periodic sync to its end; the commands the server received from it (none
    // when no request was made).
    json sync()
    {
        // An unchanged count after the queue is idle means no request was made, which gives a null
        // json; comparing with json() therefore asserts silence, not an empty command list. With
        // several requests the result holds the commands of the last one: for 120 rows it would be
        // the final 20, so such a test has to read bodies() itself.
        const std::size_t sent = bodies().size();
        queue->periodicSync();
        EXPECT_TRUE(waitUntilIdle());
        return bodies().size() == sent ? json() : json::parse(bodies().back())["commands"];
    }

    // Number of requests the server had received when the set-up ended; the index in bodies() of
    // the first request a test causes.
    std::size_t before = 0;
};

TEST_F(RowSyncTest, NoWaitingRowMakesNoRequest)
{
    put("KaloOwnedCards", {{"key", "settled"}, {"card", "DemoPistol"}, {"needsSynced", "0"}});
    EXPECT_EQ(sync(), json());
    EXPECT_EQ(bodies().size(), before);
    // A sync that finds nothing to send must not leave the queue marked busy.
    EXPECT_FALSE(queue->callInFlight);
}

TEST_F(RowSyncTest, WaitingRowsOfTheThreeTablesGoInOneRequestAndAreSettledByTheAnswer)
{
    // Starts with one retry left, so the "0/2" expected later shows that success also restores the
    // count and does not merely clear needsSynced.
    putOwnedCard("oc1", "1");
    // Has retries but does not wait, so it must be absent from the request. The favourite and the
    // upvote below have no retry column at all, and settling them must still write 2.
    put("KaloOwnedCards", {{"key", "oc2"}, {"card", "Rifle"}, {"needsSynced", "0"}, {"syncRetriesRemaining", "2"}});
    put("KaloFavorites", {{"key", "fav1"}, {"entryKey", kEntry}, {"needsDeleted", "0"}, {"needsSynced", "1"}});
    put("KaloUpvotes", {{"key", "up1"}, {"entryKey", kEntry}, {"vote", "-1"}, {"needsSynced", "1"}});
    const std::string log = zptest::capturedStdout([&] {
        // The index runs on across the tables: cards, then upvotes, then favourites. The entry key
        // is split at "++" into user and contest, and the contest becomes a number.
        // 0.10000000149011612 is 0.1 after a trip through a 32-bit float, so the location is
        // narrowed while the date keeps its half second.
        EXPECT_EQ(sync(), json::parse(R"([
            {"activeLoadout": 3, "card": "DemoPistol", "command": "SetCardConfiguration", "dateModified": 1700000000.5,
             "index": 0, "xLocation": 0.10000000149011612, "yLocation": 2.0},
            {"command": "SetUpvotes", "index": 1, "votes": [{"contest": 1765152000.0, "user": "D3516E0000000000000000000000C001", "vote": -1}]},
            {"command": "SetFavorites", "favorites": [{"action": "ADD", "contest": 1765152000.0, "user": "D3516E0000000000000000000000C001"}], "index": 2}])"));
    });
    EXPECT_EQ(state("KaloOwnedCards", "oc1"), "0/2");
    EXPECT_EQ(state("KaloFavorites", "fav1"), "0/2");
    EXPECT_EQ(state("KaloUpvotes", "up1"), "0/2");
    // The card line carries the name "KaloOwnedCardsPackage", unlike the other two, which use the
    // plain table name; the texts are compared exactly.
    for (const char* line :
         {"KaloOwnedCardsPackage row oc1 successfully synced\n", "KaloUpvotes row up1 successfully synced\n",
          "KaloFavorites row fav1 successfully synced\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_EQ(sync(), json()) << "a settled row was sent again";
}

TEST_F(RowSyncTest, MoreRowsThanTheServerTakesInOneRequestGoInSeveralAndAreAllSettled)
{
    // The server refuses a request of more than 100 commands whole.
    for (int i = 0; i < 120; ++i)
        putOwnedCard("many" + std::to_string(i));
    // The returned commands are ignored, as they would cover just the last of the three requests.
    sync();
    std::vector<std::size_t> sizes;
    for (std::size_t i = before; i < bodies().size(); ++i)
        sizes.push_back(json::parse(bodies()[i])["commands"].size());
    // The three sizes have to add up to the 120 rows, so the expectation holds while
    // kMaxSyncBatchCommands is 50: 50 + 50 + 20. A changed constant needs a new remainder here.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{kMaxSyncBatchCommands, kMaxSyncBatchCommands, 20}));
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(state("KaloOwnedCards", "many" + std::to_string(i)), "0/2") << i;
}

// The action sent and the fate of the row follow different tests of needsDeleted: an empty or
// unexpected text already sends a removal, but does not get the local row deleted.
TEST_F(RowSyncTest, AFavouriteNotMarkedAddedIsSentAsARemovalAndDeletedOnSuccess)
{
    struct Case {
        const char* key;
        const char* needsDeleted;
    };
    const std::vector<Case> cases = {{"marked", "1"}, {"empty", ""}, {"other", "yes"}};
    for (const Case& c : cases)
        put("KaloFavorites",
            {{"key", c.key}, {"entryKey", kEntry}, {"needsDeleted", c.needsDeleted}, {"needsSynced", "1"}});
    const json commands = sync();
    // Fatal on purpose: the loop below would pass without checking a thing if no command had been
    // sent.
    ASSERT_EQ(commands.size(), cases.size());
    for (const json& command : commands)
        EXPECT_EQ(command["favorites"][0]["action"], "DELETE") << command;
    // Only a row marked "1" is deleted; the others are settled.
    EXPECT_EQ(state("KaloFavorites", "marked"), "gone");
    EXPECT_EQ(state("KaloFavorites", "empty"), "0/2");
    EXPECT_EQ(state("KaloFavorites", "other"), "0/2");
}

// A row that cannot be turned into a command would fail the same way at each sync, so it is
// settled locally with a log line instead of waiting forever.
TEST_F(RowSyncTest, RowsThatCannotBeReadAreSettledWithoutBeingSent)
{
    struct Case {
        const char* table;
        std::unordered_map<std::string, std::string> columns;
        const char* logLine;
    };
    // An entry key must split at "++" into exactly a user and a contest. "U9" and "U9+12" hold no
    // separator, "U9++1++2" gives three parts and "U9++" has an empty contest. The other rows have
    // a good key or card but a number that is empty or not numeric.
    const std::vector<Case> cases = {
        {"KaloFavorites",
         {{"key", "f-plain"}, {"entryKey", "U9"}, {"needsDeleted", "0"}},
         "Strange Favorite Key! Aborting for U9\n"},
        {"KaloFavorites",
         {{"key", "f-twice"}, {"entryKey", "U9++1++2"}, {"needsDeleted", "0"}},
         "Strange Favorite Key! Aborting for U9++1++2\n"},
        {"KaloFavorites",
         {{"key", "f-nocontest"}, {"entryKey", "U9++"}, {"needsDeleted", "1"}},
         "Strange Favorite Key! Aborting for U9++\n"},
        {"KaloUpvotes",
         {{"key", "u-plain"}, {"entryKey", "U9+12"}, {"vote", "1"}},
         "Strange Upvote Key! Aborting for U9+12\n"},
        {"KaloUpvotes",
         {{"key", "u-vote"}, {"entryKey", "U9++12"}, {"vote", ""}},
         "KaloUpvotes row u-vote has an unreadable vote; it is not synced\n"},
        {"KaloOwnedCards",
         {{"key", "c-date"},
          {"card", "DemoPistol"},
          {"dateModified", ""},
          {"xLocation", "1"},
          {"yLocation", "1"},
          {"activeLoadout", "0"}},
         "KaloOwnedCards row c-date has unreadable numbers; it is not synced\n"},
        {"KaloOwnedCards",
         {{"key", "c-loadout"},
          {"card", "DemoPistol"},
          {"dateModified", "5"},
          {"xLocation", "1"},
          {"yLocation", "1"},
          {"activeLoadout", "first"}},
         "KaloOwnedCards row c-loadout has unreadable numbers; it is not synced\n"},
    };
    for (const Case& c : cases) {
        auto columns = c.columns;
        columns["needsSynced"] = "1";
        // Starting from 1 tells settling from refusing: a counted refusal would leave "1/0", while
        // settling gives "0/2".
        columns["syncRetriesRemaining"] = "1";
        put(c.table, columns);
    }
    json commands;
    const std::string log = zptest::capturedStdout([&] { commands = sync(); });
    // Null, not an empty array: with no readable row at all, no request may go out.
    EXPECT_EQ(commands, json()) << commands;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns.at("key"));
        EXPECT_EQ(state(c.table, c.columns.at("key")), "0/2");
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    }
}

// Three refusals from "2": 1, then 0, then given up and back at 2; a row at 0 or below is
// given up at its first refusal. The server refuses each command of the request by its index.
TEST_F(RowSyncTest, RefusedSendsCountTheRetriesDownAndThenGiveTheRowUp)
{
    // Three starting counts, to cover the countdown and both ways of having nothing left to count
    // down. The upvote shows that the same rule holds for another table.
    putOwnedCard("two", "2");
    putOwnedCard("zero", "0");
    putOwnedCard("negative", "-3");
    put("KaloUpvotes",
        {{"key", "up"}, {"entryKey", kEntry}, {"vote", "1"}, {"needsSynced", "1"}, {"syncRetriesRemaining", "2"}});
    // Makes a server answer that refuses the commands with indexes 0 to count - 1. The count has
    // to match the number of rows still waiting, or some command would go without its refusal.
    const auto refuseFirst = [](int count) {
        json answers = json::array();
        for (int i = 0; i < count; ++i)
            answers.push_back(
                json{{"command", "RespondToIndex"}, {"index", i}, {"failed", true}, {"error", "Refused"}});
        zpgameserver::TestSwitches refusing;
        refusing.clientCommands = answers.dump();
        return refusing;
    };
    setSwitches(refuseFirst(4));

    // All four rows go out, including those at 0 and -3: the retry count does not decide whether a
    // row is sent, needsSynced does.
    std::string log = zptest::capturedStdout([&] { EXPECT_EQ(sync().size(), 4u); });
    EXPECT_EQ(state("KaloOwnedCards", "two"), "1/1");
    // Giving up leaves the same "0/2" as success, so the state alone cannot tell the two apart;
    // the log does.
    EXPECT_EQ(state("KaloOwnedCards", "zero"), "0/2");
    EXPECT_EQ(state("KaloOwnedCards", "negative"), "0/2");
    EXPECT_EQ(state("KaloUpvotes", "up"), "1/1");
    EXPECT_NE(log.find("SetCardConfiguration error: Refused\n"), std::string::npos) << log;
    EXPECT_NE(log.find("KaloUpvotes row up FAILED to synced\n"), std::string::npos) << log;
    // The two tables log a refusal differently: the card line above carries the server's message,
    // whereas the upvote line must end right after "synced".
    EXPECT_EQ(log.find("KaloUpvotes row up FAILED to synced: "), std::string::npos) << "the message was logged";

    // The rows at 0 and -3 have been given up, which leaves the card "two" and the upvote "up" to
    // refuse.
    setSwitches(refuseFirst(2));
    EXPECT_EQ(sync().size(), 2u);
    // A count of 0 is still waiting; the row is given up by the next refusal, not by reaching
    // zero.
    EXPECT_EQ(state("KaloOwnedCards", "two"), "1/0");
    EXPECT_EQ(sync().size(), 2u);
    EXPECT_EQ(state("KaloOwnedCards", "two"), "0/2");
    EXPECT_EQ(state("KaloUpvotes", "up"), "0/2");
    EXPECT_EQ(sync(), json());
}

// A request that failed as a whole never reached the server's handlers (offline, an error
// status, an empty, unreadable or unverified reply): every row waits for the next sync with its
// retries unchanged, however often that happens, and the next answered sync settles it.
TEST_F(RowSyncTest, ARequestThatFailedAsAWholeLeavesEveryRowPending)
{
    // The counts 1, 0 and 2 differ so that a wrong decrement or reset would show in each row. The
    // favourite at 0 is the sharpest check, since a single counted refusal would give it up.
    putOwnedCard("card", "1");
    put("KaloFavorites", {{"key", "fav"},
                          {"entryKey", kEntry},
                          {"needsDeleted", "0"},
                          {"needsSynced", "1"},
                          {"syncRetriesRemaining", "0"}});
    put("KaloUpvotes",
        {{"key", "up"}, {"entryKey", kEntry}, {"vote", "1"}, {"needsSynced", "1"}, {"syncRetriesRemaining", "2"}});
    struct Case {
        const char* name;
        zpgameserver::TestSwitches switches;
    };
    // Each case starts from default switches and sets one fault, so the faults are tested apart.
    std::vector<Case> cases(4);
    cases[0].name = "an error status";
    cases[0].switches.failStatus = 500;
    cases[1].name = "an unverified reply";
    cases[1].switches.corruptSignature = true;
    cases[2].name = "an empty reply";
    cases[2].switches.emptyBody = true;
    cases[3].name = "a reply that is not JSON";
    cases[3].switches.rawBody = "{not json";
    // The rows are not written again between cases, so the counts have to survive four failed
    // requests in a row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSwitches(c.switches);
        // The request does arrive, with its three commands, in all four cases; it is the reply
        // that is unusable.
        std::string log = zptest::capturedStdout([&] { EXPECT_EQ(sync().size(), 3u); });
        EXPECT_EQ(state("KaloOwnedCards", "card"), "1/1");
        EXPECT_EQ(state("KaloFavorites", "fav"), "1/0");
        EXPECT_EQ(state("KaloUpvotes", "up"), "1/2");
        EXPECT_NE(log.find("KaloFavorites row fav was not answered ("), std::string::npos) << log;
    }
    // Default switches bring back normal answers, and the rows that have waited through the
    // failures are settled at once.
    setSwitches({});
    EXPECT_EQ(sync().size(), 3u);
    EXPECT_EQ(state("KaloOwnedCards", "card"), "0/2");
    EXPECT_EQ(state("KaloFavorites", "fav"), "0/2");
    EXPECT_EQ(state("KaloUpvotes", "up"), "0/2");
}

// The server refuses a mark of an entry it does not list and a vote outside -1..1: a refusal,
// so each row loses one retry; the server keeps nothing of them.
TEST_F(RowSyncTest, TheServerRefusesUnknownEntriesAndIllegalVotes)
{
    // Unlike the unreadable keys of the earlier test, "U9++12" splits cleanly into user and
    // contest, so the client sends it and it is the server that refuses it.
    put("KaloFavorites", {{"key", "unknown"},
                          {"entryKey", "U9++12"},
                          {"needsDeleted", "0"},
                          {"needsSynced", "1"},
                          {"syncRetriesRemaining", "2"}});
    // The vote is a readable number, so the client passes it on; the range is checked by the
    // server.
    put("KaloUpvotes",
        {{"key", "five"}, {"entryKey", kEntry}, {"vote", "5"}, {"needsSynced", "1"}, {"syncRetriesRemaining", "2"}});
    // The accepted row beside the refused ones shows that a refusal touches just the command it
    // names.
    put("KaloFavorites", {{"key", "known"}, {"entryKey", kEntry}, {"needsDeleted", "0"}, {"needsSynced", "1"}});
    EXPECT_EQ(sync().size(), 3u);
    EXPECT_EQ(state("KaloFavorites", "unknown"), "1/1");
    EXPECT_EQ(state("KaloUpvotes", "five"), "1/1");
    EXPECT_EQ(state("KaloFavorites", "known"), "0/2");
    answerOf("GetFavorites", json::object());
    // One favourite in the server's list proves that the unknown entry was not stored along with
    // the known one.
    ASSERT_EQ(last["favorites"].size(), 1u) << last;
    EXPECT_EQ(last["favorites"][0]["entryKey"], kEntry);
    // The content's 30 upvotes; the refused vote counts nothing.
    EXPECT_EQ(last["favorites"][0]["upvotes"], 30);

    // After one refusal the row still has needsSynced at 1, so correcting the vote is enough for
    // the next sync to send it. The vote of -1 then takes the count from 30 to 29. The unknown
    // favourite is sent again too and does not matter here.
    ZPRow vote = row("KaloUpvotes", "five");
    vote["vote"] = "-1";
    store()->setRowValue(vote);
    sync();
    answerOf("GetFavorites", json::object());
    EXPECT_EQ(last["favorites"][0]["upvotes"], 29) << last;
}

// A change game code makes while the row's command is in flight is not settled unsent: the
// row keeps waiting and the next sync sends the change.
TEST_F(RowSyncTest, ARowChangedWhileInFlightKeepsWaitingForTheNextSync)
{
    putOwnedCard("moved", "2");
    putOwnedCard("gone", "2");
    zpgameserver::TestSwitches slow;
    // Holds the answer back long enough for the row changes below to happen while the request is
    // under way.
    slow.delayMs = 300;
    setSwitches(slow);
    // Called directly because sync() would wait for the answer, and the changes have to fall
    // between sending and answering.
    queue->periodicSync();
    // Without a call in flight the changes would simply come after the sync, and the test would
    // prove nothing.
    ASSERT_TRUE(queue->callInFlight);
    // The edit leaves needsSynced and the retries as they are, so the answer handler has to notice
    // the changed content itself.
    ZPRow moved = row("KaloOwnedCards", "moved");
    moved["xLocation"] = "5";
    store()->setRowValue(moved);
    ZPRow gone = row("KaloOwnedCards", "gone");
    store()->deleteRow(gone);
    std::string log = zptest::capturedStdout([&] { ASSERT_TRUE(waitUntilIdle()); });
    // Neither settled nor charged with a retry: the server accepted the old place, but the new one
    // has not been sent.
    EXPECT_EQ(state("KaloOwnedCards", "moved"), "1/2");
    EXPECT_NE(log.find("Row disappeared on update for OwnedCards\n"), std::string::npos) << log;

    setSwitches({});
    const json commands = sync();
    // One command, not two: the answer for the deleted row must not bring that row back into the
    // store.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]["xLocation"], 5.0);
    EXPECT_EQ(state("KaloOwnedCards", "moved"), "0/2");
}

}  // namespace row_sync_test
