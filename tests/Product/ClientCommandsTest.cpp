/*
 * Sends commands through the queue to a game server whose replies carry client commands, and
 * checks what those do to the store, the listeners, the answers and the log. A test puts a JSON
 * array into the server's switches, sends a batch and then looks at the results. The tests hold
 * the queue to an order: tables are written, their listeners are told, and then the commands still
 * without an answer get one. The switches stay in force on the server until they are replaced, so
 * a test that goes on to send more has to keep track of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Product/ZPProductUserManager.h"
#include "CommandQueueTestKit.h"
#include "FakeProductHooks.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "Screens/ZPScreen.h"

namespace client_commands_test {

using namespace command_queue_kit;

// A screen told of the owned cards' updates through its table-update hook.
class OwnedCardsScreen : public ZPScreen {
public:
    OwnedCardsScreen() { subscribeGroup({}, {"KaloOwnedCards"}); }
    // Ends the subscription while the object is still whole, so that no update goes to a destroyed
    // screen.
    ~OwnedCardsScreen() override { unsubscribeToAll(); }
    void gotZephrinObjectUpdateForType(const std::string& type, json& modifiedKeys) override
    {
        // The keys arrive by reference, so a copy is stored for the checks made later.
        received.emplace_back(type, modifiedKeys);
    }
    // In order of arrival, with the bare table name and not the notification's name.
    std::vector<std::pair<std::string, json>> received;
};

class ClientCommandsTest : public QueueWithGameServer {
protected:
    void SetUp() override
    {
        // The base set-up goes first, because registering a user needs the fixture in place.
        QueueWithGameServer::SetUp();
        registerUser();
    }

    // One SubmitSessionStats command answered by a reply carrying the client commands; the log of it.
    std::string runReplyWith(const char* clientCommands, Answers& answers)
    {
        zpgameserver::TestSwitches switches;
        switches.clientCommands = clientCommands;
        setSwitches(switches);
        // A command the server answers with no data, so the reply holds only the client commands.
        std::string log = zptest::capturedStdout([&] { send({answers.command("SubmitSessionStats")}); });
        // Default switches again, so that the replies to later sends do not repeat these client
        // commands.
        setSwitches({});
        return log;
    }

    static ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }
    static bool hasRow(const std::string& table, const std::string& key)
    {
        // A missing row still comes back as a row object, so presence is read from its exists
        // field.
        return store()->getPackageForType(table, key).exists;
    }
    static bool contains(const std::string& log, const std::string& line)
    {
        return log.find(line) != std::string::npos;
    }
};

TEST_F(ClientCommandsTest, AddToTablesWritesTheServersTablesAndTellsEachItsKeysBeforeTheAnswers)
{
    // Both the notifications and the command's answer are added here, which makes their relative
    // order visible in one list.
    std::vector<std::string> order;
    TableUpdateListener listener({"KaloOwnedCards", "KaloLoadouts", "KaloFavorites", "ZPFileTable", "NoSuchTable"});
    // The listener and the screen hear of the same update in two forms: the listener gets
    // "UpdateNotification-" names with a ModifiedKeys object, the screen the table name with the
    // bare array of keys.
    OwnedCardsScreen screen;
    listener.onReceive = [&](const std::string& name) { order.push_back(name); };
    zpgameserver::TestSwitches switches;
    // Rows may come as an array or as an object whose values are the rows, as KaloFavorites shows.
    // One key is the number 7, one table has no rows, one does not exist, and ZPFileTable belongs
    // to the store itself.
    switches.clientCommands = R"([{"command": "AddToTables", "data": {
            "KaloOwnedCards": [{"key": "a", "card": "Pistol", "dateModified": 3}, {"key": 7, "card": "Rifle"}],
            "KaloLoadouts": [],
            "KaloFavorites": {"first": {"key": "f1", "entryKey": "u++1"}},
            "NoSuchTable": [{"key": "x"}],
            "ZPFileTable": [{"fileKey": "planted", "fileName": "planted"}]},
        "last_delete": {"KaloOwnedCards": 1234.5}}])";
    setSwitches(switches);
    auto command = ZPServerCommandObject::createServerCommand(
        "SubmitSessionStats", json(), [&](const json&) { order.push_back("answered"); }, nullptr);
    const std::string log = zptest::capturedStdout([&] { send({command}); });

    // The tables are announced by name order and not in the order of the reply. KaloLoadouts is
    // announced although it brought no rows; the two refused tables are not.
    EXPECT_EQ(order, (std::vector<std::string>{"UpdateNotification-KaloFavorites", "UpdateNotification-KaloLoadouts",
                                               "UpdateNotification-KaloOwnedCards", "answered"}));
    // The numeric key 7 turns into the text "7.000000", both in the notification and as the key
    // under which the row is found below.
    EXPECT_EQ(listener.received,
              (std::vector<std::pair<std::string, json>>{
                  {"UpdateNotification-KaloFavorites", json::parse(R"({"ModifiedKeys": ["f1"]})")},
                  {"UpdateNotification-KaloLoadouts", json::parse(R"({"ModifiedKeys": []})")},
                  {"UpdateNotification-KaloOwnedCards", json::parse(R"({"ModifiedKeys": ["a", "7.000000"]})")}}));
    EXPECT_EQ(screen.received,
              (std::vector<std::pair<std::string, json>>{{"KaloOwnedCards", json::parse(R"(["a", "7.000000"])")}}));
    EXPECT_EQ(store()->getPackageForType("KaloOwnedCards", "a")["card"], "Pistol");
    EXPECT_EQ(store()->getPackageForType("KaloOwnedCards", "7.000000")["card"], "Rifle");
    EXPECT_TRUE(hasRow("KaloFavorites", "f1"));
    EXPECT_FALSE(hasRow("ZPFileTable", "planted")) << "the server wrote the store's own bookkeeping";
    // The last_delete entry beside the data sets the table's delete time.
    EXPECT_EQ(store()->getServerDeleteTimeForType("KaloOwnedCards"), 1234.5);
    // The ADDING lines count the rows offered, 2 + 0 + 1 + 1 + 1 = 5, while the total says 3,
    // since the rows for NoSuchTable and ZPFileTable are not stored. The last two texts stop
    // before the elapsed time, which varies.
    for (const char* line : {"ADDING 2 TO KaloOwnedCards\n", "ADDING 0 TO KaloLoadouts\n",
                             "ADDING 1 TO KaloFavorites\n", "ADDING 1 TO NoSuchTable\n", "ADDING 1 TO ZPFileTable\n",
                             "Added 3 items to tables in ", "Finished processing server commands in "})
        EXPECT_TRUE(contains(log, line)) << line << " in\n" << log;
}

TEST_F(ClientCommandsTest, ClearTableKeepsTheRowsTheSameReplyBringsBack)
{
    // Stored out of order on purpose: the cleared keys are expected as "b", "d".
    for (const char* key : {"d", "b", "a", "c"})
        ASSERT_TRUE(store()->setRowValue(ZPRow("KaloOwnedCards", {{"key", key}, {"card", "old"}})));
    // The zpBundled mark is what protects a row from ClearTable; z and "shipped" have it, the
    // other four do not.
    ASSERT_TRUE(store()->setRowValue(ZPRow("KaloOwnedCards", {{"key", "z"}, {"zpBundled", "1"}})));
    ASSERT_TRUE(store()->setRowValue(ZPRow("KaloFavorites", {{"key", "shipped"}, {"zpBundled", "1"}})));
    TableUpdateListener listener({"KaloOwnedCards", "KaloFavorites"});
    Answers answers;
    // The clear comes before the rows in the reply, yet a and c must be spared because AddToTables
    // brings them back, one named by "ID" and the other by "key".
    const std::string log = runReplyWith(R"([
        {"command": "ClearTable", "table": "KaloOwnedCards"},
        {"command": "ClearTable", "table": "KaloFavorites"},
        {"command": "AddToTables", "data": {"KaloOwnedCards": [{"key": "c", "card": "new"}, {"ID": "a", "card": "new"}]}}])",
                                         answers);
    EXPECT_EQ(answers.list, std::vector<std::string>{"success null"});
    // One notification covers both steps: the cleared keys b and d, then the written key c.
    // KaloFavorites is not announced, because its only row is bundled and nothing in it changed.
    EXPECT_EQ(listener.received,
              (std::vector<std::pair<std::string, json>>{
                  {"UpdateNotification-KaloOwnedCards", json::parse(R"({"ModifiedKeys": ["b", "d", "c"]})")}}));
    EXPECT_FALSE(hasRow("KaloOwnedCards", "b"));
    EXPECT_FALSE(hasRow("KaloOwnedCards", "d"));
    EXPECT_EQ(store()->getPackageForType("KaloOwnedCards", "c")["card"], "new");
    EXPECT_EQ(store()->getPackageForType("KaloOwnedCards", "a")["card"], "new");
    EXPECT_TRUE(hasRow("KaloOwnedCards", "z")) << "a row that came with the app was cleared";
    EXPECT_TRUE(hasRow("KaloFavorites", "shipped"));
    // The 4 are a, b, c and d; the bundled z is not counted.
    EXPECT_TRUE(contains(log, "Starting delete with 4\nEnding delete with 2\n")) << log;
}

TEST_F(ClientCommandsTest, ClearTableWithoutATableOrOfTheStoresOwnTablesClearsNothing)
{
    // Gives ZPFileTable a record that a wrongly allowed clear would remove.
    ZPFileManager::recordFile("KaloGun", "Pistol", "skin.png", "S");
    Answers answers;
    const std::string log = runReplyWith(R"([{"command": "ClearTable"}, {"command": "ClearTable", "table": 5},
                                             {"command": "ClearTable", "table": "ZPFileTable"}])",
                                         answers);
    // Bad client commands do not turn the batch's own command into a failure.
    EXPECT_EQ(answers.list, std::vector<std::string>{"success null"});
    // One box for the command without a table and one for the table given as the number 5. The
    // attempt on ZPFileTable is only logged. The size is asserted because the entries are indexed
    // next.
    ASSERT_EQ(services.messageBox->shown.size(), 2u);
    EXPECT_EQ(services.messageBox->shown[0].message, "DATABASE ERROR");
    EXPECT_EQ(services.messageBox->shown[0].title, "Failed to clear table due to bad command");
    EXPECT_TRUE(ZPFileManager::isRecordedAt("KaloGun+Pistol+skin.png", "S"));
    EXPECT_TRUE(contains(log, "ClearTable: the store's own table ZPFileTable is not cleared by the server")) << log;
}

// Rows the server orders deleted go, with their files, after every notification and in none.
TEST_F(ClientCommandsTest, RowDeletionsRunAfterTheNotificationsWithTheRowsFiles)
{
    ASSERT_TRUE(store()->setRowValue(ZPRow("KaloOwnedCards", {{"key", "gone"}, {"card", "old"}})));
    // A row's file is named from the table, the row key and the file name, joined with "+". The
    // file is both written to disk and recorded, since the deletion has to remove both.
    const std::string file = ZPFileManager::pathForLocation("S", "KaloOwnedCards+gone+shot.png");
    zptest::writeFile(file, "png");
    ASSERT_TRUE(ZPFileManager::recordFile("KaloOwnedCards", "gone", "shot.png", "S"));
    // A known delete time, so that the order aimed at DeleteTimes below would show if it were
    // carried out.
    store()->setServerDeleteTimeForType("KaloOwnedCards", 99.0);
    TableUpdateListener listener({"KaloOwnedCards", "ZPRowDelete"});
    std::vector<bool> presentWhenNotified;
    // Looks in the store while the notification is being delivered; a check after the send could
    // not tell when the row went.
    listener.onReceive = [&](const std::string&) { presentWhenNotified.push_back(hasRow("KaloOwnedCards", "gone")); };
    Answers answers;
    // The entry d1 names an ordinary row, while d2 names the delete time that the store keeps for
    // KaloOwnedCards and must have no effect.
    runReplyWith(R"([{"command": "AddToTables", "data": {
        "KaloOwnedCards": [{"key": "other"}],
        "ZPRowDelete": [{"key": "d1", "tableName": "KaloOwnedCards", "rowKey": "gone"},
                        {"key": "d2", "tableName": "DeleteTimes", "rowKey": "KaloOwnedCards"}]}}])",
                 answers);
    // One value for each of the two notifications: the row was still there both times.
    EXPECT_EQ(presentWhenNotified, (std::vector<bool>{true, true}));
    EXPECT_EQ(listener.received,
              (std::vector<std::pair<std::string, json>>{
                  {"UpdateNotification-KaloOwnedCards", json::parse(R"({"ModifiedKeys": ["other"]})")},
                  {"UpdateNotification-ZPRowDelete", json::parse(R"({"ModifiedKeys": ["d1", "d2"]})")}}));
    EXPECT_FALSE(hasRow("KaloOwnedCards", "gone"));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(ZPFileManager::isRecordedAt("KaloOwnedCards+gone+shot.png", "S"));
    EXPECT_EQ(store()->getServerDeleteTimeForType("KaloOwnedCards"), 99.0) << "the bookkeeping was deleted";
}

// Each command answered once: by the RespondToIndex that names it, or else by the final pass.
TEST_F(ClientCommandsTest, RespondToIndexAnswersTheCommandItNamesAndNoOther)
{
    zpgameserver::TestSwitches switches;
    // These entries cover a plain response, a failure with a message and a response, an explicit
    // "failed": false and a failure without a message. They also include indexes that are out of
    // range, negative or text.
    switches.clientCommands = R"([
        {"command": "RespondToIndex", "index": 0, "response": {"x": 1}},
        {"command": "RespondToIndex", "index": 1, "failed": true, "error": "Not yours", "response": {"y": 2}},
        {"command": "RespondToIndex", "index": 2, "failed": false, "response": [3]},
        {"command": "RespondToIndex", "index": 3, "failed": true},
        {"command": "RespondToIndex", "index": 9, "response": "outside"},
        {"command": "RespondToIndex", "index": -1},
        {"command": "RespondToIndex", "index": "1"},
        {"command": "RespondToIndex", "index": 5}])";
    setSwitches(switches);
    // Made at full size first, so the elements stay where they are while the commands' callbacks
    // write to them.
    std::vector<Answers> answers(6);
    std::vector<std::shared_ptr<ZPServerCommandObject>> commands;
    for (Answers& each : answers)
        commands.push_back(each.command("SubmitSessionStats"));
    // A refresh takes no index: the entries after it keep theirs.
    commands.insert(commands.begin() + 4, answers[5].command("SyncAllTableTimes"));
    std::string log = zptest::capturedStdout([&] { send(commands); });
    // Row i belongs to answers[i] and not to commands[i]: the refresh was inserted at position 4,
    // which moves answers[4] to position 5. A failure without an error text gives an empty
    // message, hence "failure " with nothing after it.
    const std::vector<std::vector<std::string>> expected = {{"success {\"x\":1}"}, {"failure Not yours"},
                                                            {"success [3]"},       {"failure "},
                                                            {"success null"},      {"success null", "success null"}};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(answers[i].list, expected[i]);
    }
    // A failure passes its response along too, not just the message.
    EXPECT_EQ(answers[1].replies, std::vector<json>{json::parse(R"({"y": 2})")});
    // The state is 3 after a failure and 1 after a success.
    EXPECT_EQ(commands[1]->responseState, 3);
    EXPECT_EQ(commands[0]->responseState, 1);
    // The index is logged as JSON, so the text "1" appears in quotes. It is refused even though
    // the batch has a command with index 1.
    for (const char* index : {"9", "-1", "\"1\""})
        EXPECT_TRUE(contains(log, std::string("RespondToIndex for no command of the batch: ") + index)) << index << log;
}

// A command that takes its answer gets the same answers as one that is lent them: its own
// response, null from the final pass, and for a leading refresh the whole reply.
TEST_F(ClientCommandsTest, ACommandTakingItsAnswerIsAnsweredLikeAnyOther)
{
    zpgameserver::TestSwitches switches;
    switches.clientCommands = R"([
        {"command": "RespondToIndex", "index": 0, "response": [{"userID_1": "a", "offer": "[[\"x\"],[]]"}]},
        {"command": "RespondToIndex", "index": 1, "failed": true, "error": "Not yours"},
        {"command": "Reset"}])";
    setSwitches(switches);
    // One list for each command, numbered as created, so it still fits after the rotation below.
    std::vector<std::vector<json>> taken(4);
    std::vector<std::string> failures;
    std::vector<std::shared_ptr<ZPServerCommandObject>> commands;
    for (std::size_t i = 0; i < taken.size(); ++i)
        commands.push_back(ZPServerCommandObject::createTakingServerCommand(
            i == 3 ? "SyncAllTableTimes" : "SubmitSessionStats", json(),
            [&taken, i](json&& answer) { taken[i].push_back(std::move(answer)); },
            [&failures](const json&, const std::string& message) { failures.push_back(message); }));
    // Moves the refresh from the end to the front, giving 3, 0, 1, 2. A refresh takes no index, so
    // RespondToIndex 0 and 1 still reach the first two commands.
    std::rotate(commands.begin(), commands.begin() + 3, commands.end());
    send(commands);
    // The offer is text that happens to look like JSON; it has to arrive as that text, unparsed.
    EXPECT_EQ(taken[0], std::vector<json>{json::parse(R"([{"userID_1": "a", "offer": "[[\"x\"],[]]"}])")});
    EXPECT_TRUE(taken[1].empty());
    EXPECT_EQ(failures, std::vector<std::string>{"Not yours"});
    // No RespondToIndex names this command, so the final pass answers it with null.
    EXPECT_EQ(taken[2], std::vector<json>{json()});
    ASSERT_EQ(taken[3].size(), 1u);
    EXPECT_TRUE(taken[3][0].contains("metadata"));
    // The server's own entries come first in the reply, so the switched-on client command is the
    // last one.
    EXPECT_EQ(taken[3][0]["commands"].back(), json::parse(R"({"command": "Reset"})"));
    // The Reset in the reply raised this flag on the shared lifecycle manager; it is lowered again
    // so that it does not linger.
    ZPLifecycleManager::sharedManager()->resetRequested = false;

    // Lent instead (as a queue that only lends answers does), the answer reaches it as a copy.
    std::vector<json> lent;
    // This command is never sent. Its onSuccess is called directly with a const answer, so the
    // callback, which takes its argument by moving, has to be given a copy. The comparison at the
    // end would fail if the original had been emptied.
    const auto command = ZPServerCommandObject::createTakingServerCommand(
        "GetTrades", json(), [&lent](json&& answer) { lent.push_back(std::move(answer)); }, nullptr);
    ASSERT_TRUE(command->onSuccess);
    const json answer = json::array({1, 2});
    command->onSuccess(answer);
    EXPECT_EQ(lent, std::vector<json>{answer});
}

TEST_F(ClientCommandsTest, ResetGivesALeadingRefreshTheWholeReplyAndAsksForALifecycleReset)
{
    ZPLifecycleManager* lifecycle = ZPLifecycleManager::sharedManager();
    zpgameserver::TestSwitches switches;
    switches.clientCommands = R"([{"command": "Reset"}])";
    setSwitches(switches);
    Answers refresh;
    // Alone in its batch, so the refresh is the leading command and gets the whole reply.
    send({refresh.command("SyncAllTableTimes")});
    ASSERT_EQ(refresh.replies.size(), 1u);
    EXPECT_TRUE(refresh.replies[0].contains("metadata"));
    EXPECT_EQ(refresh.replies[0]["commands"].back(), json::parse(R"({"command": "Reset"})"));
    EXPECT_TRUE(lifecycle->resetRequested);

    // Lowered so that the second send has to raise it again.
    lifecycle->resetRequested = false;
    Answers other;
    send({other.command("SubmitSessionStats"), other.command("SyncAllTableTimes")});
    // The refresh is second in this batch and gets null like an ordinary command. Both commands
    // report to the same list, so it has two entries.
    EXPECT_EQ(other.list, (std::vector<std::string>{"success null", "success null"}));
    EXPECT_TRUE(lifecycle->resetRequested);
}

TEST_F(ClientCommandsTest, RequestTablesRefreshSendsARefreshOnceTheReplyIsHandled)
{
    zpgameserver::TestSwitches switches;
    switches.clientCommands = R"([{"command": "RequestTablesRefresh"}])";
    setSwitches(switches);
    // The set-up has already posted requests, so the counts below are relative to this one.
    const std::size_t before = bodies().size();
    std::string whenAnswered;
    auto command = ZPServerCommandObject::createServerCommand(
        "SubmitSessionStats", json(),
        [&](const json&) {
            // Must happen here, before the refresh is sent: its reply would otherwise ask for
            // another refresh, and the queue would never fall idle.
            setSwitches({});
            // Records the state at the moment of the answer: the batch itself has been posted (1),
            // and the refresh is queued but not yet sent (1).
            whenAnswered = "posted " + std::to_string(bodies().size() - before) + ", waiting " +
                           std::to_string(queue->batchQueue.size());
        },
        nullptr);
    queue->addCommand(command);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(whenAnswered, "posted 1, waiting 1");
    ASSERT_EQ(bodies().size(), before + 2);
    const json refresh = json::parse(bodies().back());
    // The refresh carries no commands, only the table times, and the server answers from those.
    EXPECT_EQ(refresh["commands"], json::array());
    EXPECT_TRUE(refresh["tableTimes"].contains("KaloOwnedCards"));
}

// A bad client command is reported and skipped; the others of the reply still run.
TEST_F(ClientCommandsTest, TheOtherClientCommandsRunAroundBadOnes)
{
    zptest::FakePlatformHook platform;
    platform.install();
    ZPProductUserManager* users = ZPProductUserManager::sharedManager();
    // Remembered to show that SwitchUser, which comes here without a secret, leaves the current
    // user alone.
    const std::string userID = ZPIdentityManager::sharedManager()->currentUser->UserID;
    Answers answers;
    const std::string log = runReplyWith(R"([42, {"nocommand": 1}, {"command": 7}, {"command": "Teleport"},
        {"command": "SwitchUser", "user": "Mallory"},
        {"command": "SetUserData", "name": "Ada", "points": "lots", "subscribedUntil": 0},
        {"command": "GotReward", "reward": "crate"},
        {"command": "DebugOnlyMessage", "text": "hello"},
        {"command": "SetUserData", "name": "Bea", "points": 12, "subscribedUntil": 0},
        {"command": "ShowMessage", "message": "Welcome back", "title": "News"}])",
                                         answers);
    EXPECT_EQ(answers.list, std::vector<std::string>{"success null"});
    EXPECT_EQ(ZPIdentityManager::sharedManager()->currentUser->UserID, userID);
    // Name and points come from the second SetUserData, so it ran in spite of the bad entries
    // before it, among them one with text for the points.
    EXPECT_EQ(users->name, "Bea");
    EXPECT_EQ(users->points, 12);
    // The single box is from ShowMessage; DebugOnlyMessage adds none here.
    ASSERT_EQ(services.messageBox->shown.size(), 1u);
    EXPECT_EQ(services.messageBox->shown[0].title, "News");
    EXPECT_EQ(services.messageBox->shown[0].message, "Welcome back");
    // The line about the missing command appears three times: for 42, which is not an object, for
    // the object without "command", and for the one whose "command" is a number.
    for (const char* line :
         {"No command variable in command array\nNo command variable in command array\n"
          "No command variable in command array\nUnimplemented client command Teleport executed\n"
          "Got a switch user command with an invalud user/secret pair\n",
          "ZPProductCommandQueue GotReward: no reward manager is registered; the reward is not shown: "})
        EXPECT_TRUE(contains(log, line)) << line << " in\n" << log;

    // With a reward manager registered, the reward reaches it whole; one that throws stops
    // only its own client command.
    struct Rewards : KaloRewardHandlerHook {
        void addRewardFromJson(const json& reward) override
        {
            // Throws before anything is stored, so a broken reward leaves no trace in received.
            if (reward.value("reward", "") == "broken")
                throw std::runtime_error("no such reward");
            // Keeps the client command as it came, including its "command" field, which the
            // comparison below expects.
            received.push_back(reward);
        }
        std::vector<json> received;
    };
    auto rewards = std::make_shared<Rewards>();
    KaloRewardHandlerHook::registerHook(rewards);
    Answers more;
    const std::string rewardLog = runReplyWith(R"([{"command": "GotReward", "reward": "broken"},
        {"command": "GotReward", "reward": "crate"}, {"command": "SetUserData", "name": "Cy", "subscribedUntil": 0}])",
                                               more);
    // The registration is shared by the process, so the handler is taken out before the checks,
    // and later tests start without one.
    KaloRewardHandlerHook::registerHook(nullptr);
    EXPECT_EQ(rewards->received, std::vector<json>{json::parse(R"({"command": "GotReward", "reward": "crate"})")});
    // The exception is caught around the single client command and logged with that command's name
    // and the exception's text.
    EXPECT_TRUE(contains(rewardLog, "ZPProductCommandQueue runClientCommands: GotReward failed: no such reward\n"))
        << rewardLog;
    // SetUserData stands after the failed reward, so the new name shows that the rest of the reply
    // was still carried out.
    EXPECT_EQ(users->name, "Cy");
    EXPECT_EQ(more.list, std::vector<std::string>{"success null"});
}

}  // namespace client_commands_test
