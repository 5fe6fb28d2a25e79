// The game server against requests meant to hurt it: values nested too deep, batches too
// large, guessed passwords, many large requests, and the accounts' own commands (deletion,
// password change) leaving nothing of the player behind and no old secret working.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CommandTable.h"
#include "Foundation/ZPCrypto.h"
#include "GameServerLogic.h"
#include "LoginThrottle.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "TestFiles.h"

namespace game_server_attack_test {

using json = nlohmann::json;
using zpgameserver::GameServerLogic;
using zpgameserver::ReplyPhrases;
using zpgameserver::ServerReply;
using zpgameserver::ServerRequest;

// The deletion test searches the stored texts for kPlayer as a substring. That ID must therefore
// not occur inside kOther or either secret, or rows of the other player would be counted as well.
const char* const kPlayer = "A77AC4ED000000000000000000000001";
const char* const kSecret = "A77AC4ED0000000000000000000000000000000000000000000000000000001A";
const char* const kOther = "A77AC4ED000000000000000000000002";
const char* const kOtherSecret = "A77AC4ED0000000000000000000000000000000000000000000000000000002B";

// The resident set of this process in bytes.
long residentBytes()
{
    // The file counts in pages, and the resident set is its second number; the first is read only
    // to get past it. The page size turns the count into bytes.
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// GoogleTest builds a new fixture for each test, so players, locks and one-time commands of one
// test do not reach the next.
class GameServerAttackTest : public testing::Test {
protected:
    // By default the store is SQLite's in-memory database, which no second connection can read. A
    // derived fixture passes a file path instead.
    explicit GameServerAttackTest(const std::string& store = ":memory:")
        : phrases(ReplyPhrases::random()),
          logic(phrases, GameServerLogic::loadContent(zptest::gameServerContentDir()), store)
    {
    }

    // Signs with whatever secret it is given and returns the reply unchecked, so a test can send a
    // stale signature or expect a status other than 200.
    ServerReply send(const std::string& body, const std::string& secret)
    {
        return logic.handle(ServerRequest{body, {{"checksum", GameServerLogic::checksum(body, secret)}}});
    }
    ServerReply registerPlayer(const std::string& player, const std::string& secret)
    {
        // The innermost braces make one object and the pair around them an array, so "commands" is
        // a list of one. The request is signed with the secret it registers.
        const json body = {{"commands", {{{"command", "RegisterUser"}, {"index", 0}, {"UserID", player}, {"SharedSecret", secret}}}}};
        return send(body.dump(), secret);
    }
    // A batch of the player's, each command given its index.
    json batch(const std::string& player, const std::string& secret, json commands)
    {
        // The position becomes the index, so the third command gets 2. An index set by the caller
        // is overwritten.
        for (std::size_t i = 0; i < commands.size(); ++i)
            commands[i]["index"] = i;
        const ServerReply reply = send(json{{"commands", commands}, {"userID", player}}.dump(), secret);
        // Errors of the envelope, such as a batch that is too large, also come with status 200.
        // Callers find them in "zephrinError".
        EXPECT_EQ(reply.status, 200) << reply.body;
        return json::parse(reply.body, nullptr, false);
    }
    // "success", "failure <error>", or the envelope's error, for the one command of a batch.
    std::string answerOf(const std::string& player, const std::string& secret, json command)
    {
        // The envelope's error is looked at first, because it concerns the batch as a whole and
        // not the one command.
        const json reply = batch(player, secret, json::array({std::move(command)}));
        if (reply.contains("zephrinError"))
            return "error " + reply["zephrinError"].get<std::string>();
        for (const json& clientCommand : reply["commands"])
            if (clientCommand["command"] == "RespondToIndex")
                return clientCommand.value("failed", false) ? "failure " + clientCommand["error"].get<std::string>()
                                                            : "success";
        // A command that got no "RespondToIndex" counts as a success.
        return "success";
    }
    // The secret a "SwitchUser" of the reply hands over, "" without one.
    static std::string switchedSecret(const json& reply)
    {
        // The empty array as default lets a reply with only an envelope error through, with "" as
        // the result.
        for (const json& clientCommand : reply.value("commands", json::array()))
            if (clientCommand.value("command", "") == "SwitchUser")
                return clientCommand["secret"];
        return "";
    }

    // Members are built in the order of their declaration, and logic is constructed from phrases,
    // so phrases has to stay first.
    ReplyPhrases phrases;
    GameServerLogic logic;
};

// Arrays nested that deep around a scalar, as text.
std::string nested(std::size_t levels)
{
    // Two levels give "[[1]]". Joining text needs no recursion, so even 100,000 levels are no
    // trouble to build.
    return std::string(levels, '[') + "1" + std::string(levels, ']');
}

TEST_F(GameServerAttackTest, ValuesNestedPastTheClientsDepthAreRefusedBeforeAnyCopyOrDump)
{
    ASSERT_EQ(registerPlayer(kPlayer, kSecret).status, 200);
    // The envelope, its commands array and a command are three levels: 253 more make 256.
    auto withPad = [](std::size_t levels) {
        // The body is put together as text because nlohmann/json copies and dumps nested values
        // recursively. The test itself then never holds the deep value as a json object.
        return R"({"commands":[{"command":"GetUserData","index":0,"pad":)" + nested(levels) + R"(}],"userID":")" +
               kPlayer + "\"}";
    };
    EXPECT_EQ(send(withPad(253), kSecret).status, 200) << "256 levels are the client's own bound";
    // One level more: 3 + 254 makes 257, and the whole request is refused with status 400 before
    // any command is answered.
    const ServerReply tooDeep = send(withPad(254), kSecret);
    EXPECT_EQ(tooDeep.status, 400);
    EXPECT_EQ(tooDeep.body, GameServerLogic::kMalformed);

    // A design 100,000 levels deep (200 KB): as a member and as its JSON text.
    const std::string deep = nested(100000);
    // Here the depth is part of the request's own structure, so the envelope is refused as in the
    // case above.
    const std::string asMember = R"({"commands":[{"command":"SetDesign","index":0,"contest":"Arctic-4100000000",)"
                                 R"("design":{"T":"KaloGun","K":"DemoPistol","M":[)" + deep + R"(]}}],"userID":")" +
                                 kPlayer + "\"}";
    EXPECT_EQ(send(asMember, kSecret).status, 400);
    // As a string the design adds no depth to the envelope, which is accepted. The refusal has to
    // come from the command that reads the text, and is therefore a command's failure and not
    // status 400.
    const std::string designText = R"({"T":"KaloGun","K":"DemoPistol","M":[)" + deep + "]}";
    EXPECT_EQ(answerOf(kPlayer, kSecret,
                       {{"command", "SetDesign"}, {"contest", "Arctic-4100000000"}, {"design", designText}}),
              "failure Error: Invalid design");
    // The same for a second command that takes JSON text, which answers with an error of its own.
    EXPECT_EQ(answerOf(kPlayer, kSecret,
                       {{"command", "SetCardLoadout2"}, {"card", "DemoPistol"}, {"loadoutIndex", 0}, {"loadout", deep}}),
              "failure Error: Invalid loadout");
    EXPECT_EQ(answerOf(kPlayer, kSecret, {{"command", "GetUserData"}}), "success") << "the server still serves";
}

TEST_F(GameServerAttackTest, ABatchPastItsCommandOrPasswordBoundRunsNothing)
{
    ASSERT_EQ(registerPlayer(kPlayer, kSecret).status, 200);
    const json survey = {{"command", "SubmitSurvey"}, {"key", "FavouriteMode"}, {"answer", "Yes"}};
    const json address = {{"command", "AuthenticateUser"}, {"email", "bound@example.test"}, {"password", "Bound4242"}};
    const json login = {{"command", "Login"}, {"email", "nobody@example.test"}, {"password", "wrong"}, {"device", "d"}};
    struct Case {
        const char* what;
        json commands;
    };
    // The two commands that leave a trace stand first. A server that ran commands until it met the
    // bound would have carried them out already.
    json tooMany = json::array({address, survey});
    // Starts at the two commands present and includes the bound itself, which leaves one command
    // more than allowed. With a bound of 10, i runs from 2 to 10 and adds nine, making eleven.
    for (std::size_t i = tooMany.size(); i <= GameServerLogic::kMaxCommandsPerBatch; ++i)
        tooMany.push_back({{"command", "GetUserData"}});
    json tooCostly = json::array({address, survey});
    // This batch is sized by cost and not by count. The loop steps by the cost of one password, so
    // the length of the batch follows the constants if they change.
    for (int cost = 2 * zpgameserver::CommandTable::kPasswordCost; cost <= GameServerLogic::kMaxBatchCost;
         cost += zpgameserver::CommandTable::kPasswordCost)
        tooCostly.push_back(login);
    for (const Case& refused : {Case{"one command too many", tooMany}, Case{"one password digest too many", tooCostly}}) {
        // batch still expects status 200 here; the refusal is in the envelope.
        const json reply = batch(kPlayer, kSecret, refused.commands);
        EXPECT_EQ(reply.value("zephrinError", ""), GameServerLogic::kBatchTooLarge) << refused.what;
    }
    // Neither ran a command: the address and the vote are still free.
    EXPECT_EQ(answerOf(kPlayer, kSecret, survey), "success");
    EXPECT_EQ(answerOf(kPlayer, kSecret, address), "success");

    // The largest batches allowed run.
    tooMany.erase(tooMany.begin(), tooMany.begin() + 3);
    // The three erased commands are the address, the survey and one of the fillers.
    EXPECT_EQ(batch(kPlayer, kSecret, tooMany).value("zephrinError", ""), "");
    tooCostly.erase(tooCostly.begin(), tooCostly.begin() + 3);
    // The logins name an address that nobody registered, so they fail one by one. What is checked
    // is that the envelope carries no error, meaning the batch was run.
    EXPECT_EQ(batch(kPlayer, kSecret, tooCostly).value("zephrinError", ""), "");
}

TEST_F(GameServerAttackTest, FailedLoginsLockTheAddressAndTheAskerNotTheOthers)
{
    constexpr const char* kLocked = "failure Error: Too many failed logins, try again later";
    constexpr const char* kWrong = "failure Error: Invalid email or password";
    const std::string third = "A77AC4ED000000000000000000000003";
    const std::string thirdSecret = "A77AC4ED0000000000000000000000000000000000000000000000000000003C";
    // Three players are needed: kPlayer and kOther each own an address, and the third does the
    // guessing with no address of its own.
    for (const auto& [player, secret] : {std::pair<std::string, std::string>{kPlayer, kSecret}, {kOther, kOtherSecret},
                                         {third, thirdSecret}})
        ASSERT_EQ(registerPlayer(player, secret).status, 200);
    // Each login names the same device, so the different answers below come from the address and
    // the asker alone.
    auto login = [](const std::string& email, const std::string& password) {
        return json{{"command", "Login"}, {"email", email}, {"password", password}, {"device", "device-1"}};
    };
    ASSERT_EQ(answerOf(kPlayer, kSecret,
                       {{"command", "AuthenticateUser"}, {"email", "victim@example.test"}, {"password", "Right4242"}}),
              "success");
    ASSERT_EQ(answerOf(kOther, kOtherSecret,
                       {{"command", "AuthenticateUser"}, {"email", "bystander@example.test"}, {"password", "Right4343"}}),
              "success");

    // Guessing one address: after five misses even the right password waits.
    for (int i = 0; i < zpgameserver::LoginThrottle::kFreeFailures; ++i)
        EXPECT_EQ(answerOf(third, thirdSecret, login("victim@example.test", "guess" + std::to_string(i))), kWrong);
    // The last of the free misses still answered kWrong. From the next attempt on, the lock is
    // reported and the password makes no difference.
    EXPECT_EQ(answerOf(third, thirdSecret, login("victim@example.test", "Right4242")), kLocked);
    EXPECT_EQ(answerOf(kOther, kOtherSecret, login("victim@example.test", "Right4242")), kLocked)
        << "the address is locked for every asker";
    // The asker that guessed is locked for other addresses too; another asker is not.
    EXPECT_EQ(answerOf(third, thirdSecret, login("bystander@example.test", "Right4343")), kLocked);
    // kPlayer has no failed login and neither has this address, so the login goes through. It uses
    // batch because the answer's text would not show the secret, which is that of the address's
    // owner, kOther.
    const json reply = batch(kPlayer, kSecret, json::array({login("bystander@example.test", "Right4343")}));
    EXPECT_EQ(switchedSecret(reply), kOtherSecret);
}

// Works on the throttle directly. The time is a parameter of each call, so locks of many minutes
// are checked without waiting.
TEST(LoginThrottle, LocksDoubleUpToTheLongestAndASuccessOrTheirEndFreesThem)
{
    using zpgameserver::LoginThrottle;
    LoginThrottle throttle;
    std::int64_t now = 1000;
    // One failure fewer than the limit must leave no lock at all.
    for (int i = 0; i < LoginThrottle::kFreeFailures - 1; ++i)
        throttle.failed("a@example.test", "guesser", now);
    EXPECT_EQ(throttle.lockedFor("a@example.test", "guesser", now), 0);
    // The fifth failure locks; each one after doubles the lock, up to the longest.
    const std::int64_t expected[] = {30, 60, 120, 240, 480, 900, 900};
    // The clock stands still in this loop, so the time left is the full length of the newest lock.
    // After 480 doubling would give 960, which is cut to 900, and further failures stay there.
    for (std::int64_t lock : expected) {
        throttle.failed("a@example.test", "guesser", now);
        EXPECT_EQ(throttle.lockedFor("a@example.test", "someone", now), lock) << "the address, for everyone";
        EXPECT_EQ(throttle.lockedFor("b@example.test", "guesser", now), lock) << "the asker, for every address";
        // Neither this address nor this asker has failed, so the locks of the other two do not
        // touch the pair.
        EXPECT_EQ(throttle.lockedFor("b@example.test", "someone", now), 0);
    }
    // The last lock was set at 1000 for 900 seconds and ends at 1900: at 1899 one second is left,
    // at 1900 none.
    EXPECT_EQ(throttle.lockedFor("a@example.test", "someone", now + 899), 1);
    EXPECT_EQ(throttle.lockedFor("a@example.test", "someone", now + 900), 0) << "a lock ends";
    throttle.succeeded("a@example.test", "guesser");
    // Eleven failures came before this one. After the success it counts as the first again and
    // brings no lock.
    throttle.failed("a@example.test", "guesser", now + 900);
    EXPECT_EQ(throttle.lockedFor("a@example.test", "guesser", now + 900), 0) << "a success starts the count again";

    // Addresses without end: the entries stay bounded.
    for (std::size_t i = 0; i < LoginThrottle::kMaxTracked + 50; ++i)
        throttle.failed("many" + std::to_string(i) + "@example.test", "flooder", now + 1000 + static_cast<std::int64_t>(i));
    // Far more addresses failed than may be tracked, so old entries must have been dropped to make
    // room.
    EXPECT_LE(throttle.tracked(), LoginThrottle::kMaxTracked);
    // The moment of the loop's final failure, where i is kMaxTracked + 49, so the asker's newest
    // lock still has its full length.
    const std::int64_t last = now + 1000 + static_cast<std::int64_t>(LoginThrottle::kMaxTracked + 49);
    // The address asked about has never failed, so the 900 can only come from the asker's own
    // entry. Had that entry been dropped on the way, its count would have begun again.
    EXPECT_EQ(throttle.lockedFor("x@example.test", "flooder", last), 900) << "the busiest asker is kept";
}

TEST_F(GameServerAttackTest, ManyLargeRequestsLeaveNothingBehindAndLogBoundedNames)
{
    ASSERT_EQ(registerPlayer(kPlayer, kSecret).status, 200);
    std::vector<std::size_t> lineSizes;
    // The sink writes to a local of this test while logic lives on in the fixture, so no request
    // may be handled after the body ends.
    logic.setLogSink([&](const std::string& line) { lineSizes.push_back(line.size()); });
    // 60 requests of 480 KB, each naming a new unknown command.
    const long before = residentBytes();
    for (int i = 0; i < 60; ++i) {
        // The number in front makes each name a new one, so a server that remembered names could
        // not share an entry between requests.
        std::string name = std::to_string(i) + "-";
        name.resize(480 * 1024, 'x');
        const json reply = batch(kPlayer, kSecret, json::array({{{"command", name}}}));
        // An unknown command still gets a normal reply with a list of commands, not an error of
        // the envelope.
        ASSERT_TRUE(reply.contains("commands")) << i;
    }
    const long grown = residentBytes() - before;
    // 60 times 480 KB is about 28 MB, so keeping the names would pass the 20 MB bound. The room
    // below it is for the allocator's own growth.
    EXPECT_LT(grown, 20L << 20) << "the server kept " << (grown >> 20) << " MB of 28 MB sent";
    EXPECT_TRUE(logic.requestBodies().empty()) << "no test asked for the bodies";
    // One line is logged for each request. With names of 480 KB, lines under 200 characters mean
    // that the name is cut.
    ASSERT_EQ(lineSizes.size(), 60u);
    for (std::size_t size : lineSizes)
        EXPECT_LT(size, 200u);
}

class GameServerAccountAttackTest : public GameServerAttackTest {
protected:
    // newStore runs before the base class is built, so it has to be static and cannot put the path
    // into a member.
    GameServerAccountAttackTest() : GameServerAttackTest(newStore()) {}
    // A store file of the test's own, which a second connection reads.
    static std::string newStore()
    {
        storePath() = zptest::freshFolder("game-server-account-attack") + "/players.sqlite";
        return storePath();
    }
    static std::string& storePath()
    {
        // One path is shared by the tests of this fixture. Each construction overwrites it, so it
        // names the store of the test that is running.
        static std::string path;
        return path;
    }
    // The authorisation code of a password change from the old password.
    std::string authCode(const std::string& player, const std::string& oldPassword)
    {
        // Two steps: the old password is hashed with the first salt, then the player's ID followed
        // by that result with the second. The ID makes the code differ between accounts, and the
        // salts are those of this test's server.
        return ZPCrypto::HMACSHA1(player + ZPCrypto::HMACSHA1(oldPassword, logic.secrets().passwordSalt1),
                                  logic.secrets().passwordSalt2);
    }
};

TEST_F(GameServerAccountAttackTest, DeleteMeLeavesNoRowOfThePlayerAndTheIDIsNeverWelcomedAgain)
{
    ASSERT_EQ(registerPlayer(kPlayer, kSecret).status, 200);
    // The second player must exist before the follows below, and shows afterwards that the
    // deletion took only one account.
    ASSERT_EQ(registerPlayer(kOther, kOtherSecret).status, 200);
    // The start-up grants (welcome cards, clan membership, demo trades, counters), an address,
    // a vote, a follow and a chat link state: rows in many areas' tables.
    for (const json& command : {json{{"command", "GetUserData"}},
                                json{{"command", "AuthenticateUser"}, {"email", "gone@example.test"}, {"password", "Gone4242"}},
                                json{{"command", "SubmitSurvey"}, {"key", "FavouriteMode"}, {"answer", "No"}},
                                json{{"command", "FollowUser"}, {"userFollowed", kOther}},
                                json{{"command", "GetChatLinkState"}}})
        ASSERT_EQ(answerOf(kPlayer, kSecret, command), "success") << command.dump();
    // The follow in the other direction puts the deleted player's ID into a row that another
    // player caused.
    ASSERT_EQ(answerOf(kOther, kOtherSecret, {{"command", "FollowUser"}, {"userFollowed", kPlayer}}), "success");

    // A second connection to the same file, so the search sees what was written to the store and
    // not what the server holds in memory.
    zpgameserver::PlayerStore reader(storePath());
    // Every text of every row of every table that holds the ID.
    auto rowsHolding = [&reader](const std::string& id) {
        // Lists each hit as table and column, so a failure names the place. The ID is searched as
        // a part of the text, which also finds it inside joined keys and JSON texts; values that
        // are not text are passed over.
        std::vector<std::string> found;
        for (const std::string& table : reader.tableNames())
            for (const json& row : reader.query("SELECT * FROM " + table))
                for (const auto& [column, value] : row.items())
                    if (value.is_string() && value.get<std::string>().find(id) != std::string::npos)
                        found.push_back(table + "." + column);
        return found;
    };
    // Without this check the empty result after the deletion could simply mean that there had been
    // nothing to delete.
    ASSERT_GE(rowsHolding(kPlayer).size(), 8u) << "the fixture reaches many tables";

    EXPECT_EQ(answerOf(kPlayer, kSecret, {{"command", "DeleteMe"}, {"Confirm", true}}), "success");
    // This covers the other player's follow as well, since that row held the deleted ID.
    EXPECT_EQ(rowsHolding(kPlayer), std::vector<std::string>{});
    EXPECT_FALSE(logic.hasUser(kPlayer));
    EXPECT_TRUE(logic.hasUser(kOther));
    // Neither the same secret nor another takes the ID again, so no second welcome.
    for (const std::string& secret : {std::string(kSecret), std::string(kOtherSecret)}) {
        // Each attempt is signed with the secret it brings, so the refusal comes from the ID and
        // not from a bad signature.
        const json reply = json::parse(registerPlayer(kPlayer, secret).body);
        EXPECT_EQ(reply.value("zephrinError", ""), GameServerLogic::kUserExists);
    }
    // The refused attempts must not have written the ID back into a table.
    EXPECT_EQ(rowsHolding(kPlayer), std::vector<std::string>{});
    // The address is free for a new account.
    EXPECT_EQ(answerOf(kOther, kOtherSecret,
                       {{"command", "AuthenticateUser"}, {"email", "gone@example.test"}, {"password", "Back4242"}}),
              "success");
}

TEST_F(GameServerAccountAttackTest, APasswordChangeRotatesTheSecretAndAnAddressCanChangeItsFirstPassword)
{
    ASSERT_EQ(registerPlayer(kPlayer, kSecret).status, 200);
    ASSERT_EQ(registerPlayer(kOther, kOtherSecret).status, 200);
    ASSERT_EQ(answerOf(kPlayer, kSecret,
                       {{"command", "AuthenticateUser"}, {"email", "mine@example.test"}, {"password", "First4242"}}),
              "success");
    // A second device logs in and holds the account's secret.
    const json login = {{"command", "Login"}, {"email", "mine@example.test"}, {"password", "First4242"}, {"device", "d2"}};
    // The request is signed by the second player, yet the secret handed over is that of the
    // account whose address and password were given.
    ASSERT_EQ(switchedSecret(batch(kOther, kOtherSecret, json::array({login}))), kSecret);

    // The first change, by the password the address was made with.
    const json changed = batch(kPlayer, kSecret,
                               json::array({{{"command", "ChangePassword"},
                                             {"email", "mine@example.test"},
                                             {"password", "Second4242"},
                                             {"authCode", authCode(kPlayer, "First4242")}}}));
    const std::string rotated = switchedSecret(changed);
    // An ASSERT, because the later requests are signed with this secret and would tell nothing if
    // it were missing.
    ASSERT_EQ(rotated.size(), 64u) << changed.dump();
    EXPECT_NE(rotated, kSecret);
    // Goes through send with the index written by hand, signed with the secret from before the
    // change.
    EXPECT_EQ(json::parse(send(json{{"commands", {{{"command", "GetUserData"}, {"index", 0}}}}, {"userID", kPlayer}}.dump(),
                               kSecret)
                              .body)
                  .value("zephrinError", ""),
              GameServerLogic::kInvalidChecksum)
        << "the old secret no longer signs";
    EXPECT_EQ(answerOf(kPlayer, rotated, {{"command", "GetUserData"}}), "success");
    // The new password logs in and hands over the new secret; the next change takes it as the old one.
    const json again = {{"command", "Login"}, {"email", "mine@example.test"}, {"password", "Second4242"}, {"device", "d2"}};
    EXPECT_EQ(switchedSecret(batch(kOther, kOtherSecret, json::array({again}))), rotated);
    // The request is correctly signed, but its code is made from the first password, which is no
    // longer the current one. A valid signature alone does not allow a change.
    EXPECT_EQ(answerOf(kPlayer, rotated,
                       {{"command", "ChangePassword"},
                        {"email", "mine@example.test"},
                        {"password", "Third4242"},
                        {"authCode", authCode(kPlayer, "First4242")}}),
              "failure Error: Invalid authorization");
    // The same request with the code made from the second password is accepted, which shows that
    // the change before it replaced the stored password as well.
    const json third = batch(kPlayer, rotated,
                             json::array({{{"command", "ChangePassword"},
                                           {"email", "mine@example.test"},
                                           {"password", "Third4242"},
                                           {"authCode", authCode(kPlayer, "Second4242")}}}));
    EXPECT_FALSE(switchedSecret(third).empty()) << third.dump();
}

}  // namespace game_server_attack_test
