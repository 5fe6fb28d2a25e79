// The game server's profile commands against its shipped content: who can be found and
// followed, the follow rows the client gets, the clan invitation gates and the checked inputs.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ClanDirectory.h"
#include "GameContent.h"
#include "Foundation/ZPThreading.h"
#include "GameServerLogic.h"
#include "LoopbackGameServer.h"
#include "Networking/ZPIdentityManager.h"
#include "PlayerStore.h"

namespace profile_server_test {

using json = nlohmann::json;
using zpgameserver::GameServerLogic;
using zpgameserver::ServerRequest;

// Each secret belongs to the user ID above it. SetUp registers the pair, and requests sent for
// that user later are signed with the same secret.
const char* const kAlice = "A11CE000000000000000000000000011";
const char* const kAliceSecret = "a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1";
const char* const kBob = "B0B00000000000000000000000000012";
const char* const kBobSecret = "b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2";

// A request goes out through handle, which signs it, and send, which wraps a single command. The
// reply then splits in two: answerOf picks out the command's own answer and rowsOf the table rows
// delivered beside it. googletest builds a new fixture for each test, so the server object and
// startReply are not carried from one test to the next.
class ProfileServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's own thread plays the main thread; it has to be named before the first request
        // is handled.
        ZPThreading::setMainThreadToCurrentThread();
        // Registration is signed with the very secret it carries in its body. A status other than
        // 200 is a fatal failure in SetUp, which keeps the test body from running with a player
        // missing.
        for (const auto& [user, secret] : {std::pair{kAlice, kAliceSecret}, std::pair{kBob, kBobSecret}}) {
            json body = json::parse(R"({"commands":[{"command":"RegisterUser","index":0}],"platform":"linux"})");
            body["commands"][0]["UserID"] = user;
            body["commands"][0]["SharedSecret"] = secret;
            ASSERT_EQ(handle(body, secret).status, 200);
        }
    }

    // Signs and delivers a body, returning the raw reply so that SetUp can check the status as
    // well.
    zpgameserver::ServerReply handle(const json& body, const std::string& secret)
    {
        // The body is turned into text once, and the checksum is taken over that same text, so
        // what is signed is exactly what is sent.
        const std::string text = body.dump();
        return local.logic().handle(ServerRequest{text, {{"checksum", GameServerLogic::checksum(text, secret)}}});
    }
    // The whole reply of one command sent by Alice.
    json send(json command, const char* user = kAlice, const char* secret = kAliceSecret)
    {
        // The command is taken by value, so the index can be added without touching the caller's
        // object. It is 0 because the batch holds just this command.
        command["index"] = 0;
        // With exceptions switched off, a body that is not JSON gives a discarded value here
        // instead of a parse exception.
        return json::parse(handle(json{{"commands", {command}}, {"userID", user}}, secret).body, nullptr, false);
    }
    // The answer's members, or {"error"}; null when the command was answered without members.
    static json answerOf(const json& reply)
    {
        // The first RespondToIndex decides. A failed one is reduced to its error text, so tests
        // can compare a refusal with a whole {"error": ...} object.
        for (const json& answer : reply.value("commands", json::array()))
            if (answer.value("command", "") == "RespondToIndex")
                return answer.value("failed", false) ? json{{"error", answer["error"]}} : answer["response"];
        return nullptr;
    }
    // Collects the rows of one table from the AddToTables commands of a reply, in the order they
    // were sent. A reply may spread a table over several such commands.
    static json rowsOf(const json& reply, const std::string& table)
    {
        // Starting from an empty array rather than null makes a table that was not sent compare
        // and count as an empty list.
        json rows = json::array();
        for (const json& command : reply.value("commands", json::array()))
            if (command.value("command", "") == "AddToTables" && command["data"].contains(table))
                for (const json& row : command["data"][table])
                    rows.push_back(row);
        return rows;
    }
    // Keeps just the answer. Tests that also look at the delivered rows call send and take both
    // parts from the same reply, since asking again would run the command a second time.
    json ask(const json& command, const char* user = kAlice, const char* secret = kAliceSecret)
    {
        return answerOf(send(command, user, secret));
    }
    // Fetches the user's data as a client does at its start. Each call replaces startReply, so a
    // test must read one player's rows before it starts up again.
    void startUp(const char* user = kAlice, const char* secret = kAliceSecret)
    {
        startReply = send(json{{"command", "GetUserData"}}, user, secret);
    }
    void setRole(const std::string& user, int role)
    {
        local.logic().withStore([&](zpgameserver::PlayerStore& store) {
            zpgameserver::clan_directory::ensureMembers(store, local.logic().content(), user, 0);
            zpgameserver::clan_directory::setMembership(store, user, {"nowl-0001", role}, 0);
        });
    }

    zptest::InProcessGameServer local;
    json startReply;
};

// The starting rows come with the first GetUserData and are not repeated by the next one.
TEST_F(ProfileServerTest, ANewPlayerFollowsTheDemoPlayersAndHasBlockedTheRivalOnce)
{
    startUp();
    std::vector<std::string> followed;
    for (const json& row : rowsOf(startReply, "KaloFollows")) {
        // The row key is collected in the order sent, and the comparison after the loop checks
        // that order too.
        followed.push_back(row["key"]);
        EXPECT_EQ(row["userID"], kAlice);
        // A follow row is keyed by the followed player, while userID names the follower.
        EXPECT_EQ(row["userFollowed"], row["key"]);
    }
    EXPECT_EQ(followed, (std::vector<std::string>{"DemoTrader", "DemoLeader"}));
    const json blocks = rowsOf(startReply, "KaloUserBlocking");
    // Fatal on a wrong count, because the next line reads the first row.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]["key"], "DemoRival");
    // This second start replaces startReply, so the check below sees the new reply alone.
    startUp();
    EXPECT_TRUE(rowsOf(startReply, "KaloFollows").empty());
    // The block is the trade area's own: lifting it works on the content's rival.
    const json unblocked = send(json{{"command", "SetUserBlock"}, {"targetUser", "DemoRival"}, {"doBlock", false}});
    EXPECT_FALSE(answerOf(unblocked).contains("error")) << unblocked.dump();
    // Lifting a block delivers the block's row with isActive as the text "0"; the number 0 would
    // not compare equal.
    EXPECT_EQ(rowsOf(unblocked, "KaloUserBlocking")[0]["isActive"], "0");
}

// The expected numbers and names are those of the shipped demo content, so a change to DemoTrader
// there has to be made here as well.
TEST_F(ProfileServerTest, AnotherPlayersProfileRecord)
{
    const json trader = ask(json{{"command", "GetUsersProfile"}, {"otherUser", "DemoTrader"}});
    EXPECT_EQ(trader["name"], "DemoTrader");
    EXPECT_EQ(trader["team"], 2);
    EXPECT_DOUBLE_EQ(trader["tradeFairScore"].get<double>(), 7.4);
    EXPECT_EQ(trader["tradePoliteScore"], 10);
    EXPECT_EQ(trader["clanData"]["name"], "Night Owls");
    EXPECT_EQ(trader["clanData"]["tag"], "NOWL");
    // Within clanData, members is a count and not a list of players.
    EXPECT_TRUE(trader["clanData"]["members"].is_number_integer());
    EXPECT_EQ(trader["clan"], "nowl-0001");
    EXPECT_EQ(trader["clanInvites"], true);
    ASSERT_EQ(trader["follows"].size(), 2u);
    // The whole entry is compared, so a follow in a profile carries the name and userFollowed and
    // nothing else.
    EXPECT_EQ(trader["follows"][0], json::parse(R"({"name": "DemoLeader", "userFollowed": "DemoLeader"})"));

    // The rival is in no clan; a registered player is found by its profile ID in any case.
    EXPECT_FALSE(ask(json{{"command", "GetUsersProfile"}, {"otherUser", "DemoRival"}}).contains("clanData"));
    std::string bobsID = ZPIdentityManager::profileIDForUserID(kBob);
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF.
    for (char& c : bobsID)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The player is asked for by profile ID, but the record names it by its user ID.
    EXPECT_EQ(ask(json{{"command", "GetUsersProfile"}, {"otherUser", bobsID}})["userID"], kBob);
    // The boards' players have profiles too.
    const json board = ask(json{{"command", "GetUsersProfile"}, {"otherUser", "Board01"}});
    EXPECT_EQ(board["userID"], "Board01");
    EXPECT_EQ(board["profileID"], ZPIdentityManager::profileIDForUserID("Board01"));
    EXPECT_EQ(ask(json{{"command", "GetUsersProfile"}, {"otherUser", "Nobody"}}),
              json::parse(R"({"error": "Error: User not found"})"));
}

// Everyone the demo clans name (their members, the players their invitations and chat come from)
// is a player whose profile opens, in the clan the clans' content puts them in.
TEST_F(ProfileServerTest, EveryoneTheDemoClansNameHasAProfile)
{
    // The expectations are read from the content the server itself runs on, so new demo members,
    // invitations and messages are covered without changing the test.
    const json& clans = local.logic().content().document()["clans"];
    std::map<std::string, std::string> clanOf;
    for (const json& member : clans["members"])
        clanOf[member["ID"]] = member["clan"];
    // A set, since the same player may be a member, send invitations and write messages; each name
    // is then asked for once.
    std::set<std::string> named;
    for (const json& invitation : clans["invitations"])
        for (const char* column : {"userID", "sentByUserID"})
            named.insert(invitation[column].get<std::string>());
    for (const json& message : clans["messages"])
        named.insert(message["User"].get<std::string>());
    // These two names occur in the content's columns but are not looked up as players.
    named.erase("$player");
    named.erase("System");
    for (const auto& [member, clan] : clanOf)
        named.insert(member);
    // Guards against an empty or changed collection, with which the loop below could pass without
    // checking anybody.
    ASSERT_TRUE(named.count("DemoLantern") && named.count("DemoRecruit")) << "the content as this test knows it";
    for (const std::string& user : named) {
        const json profile = ask(json{{"command", "GetUsersProfile"}, {"otherUser", user}});
        ASSERT_FALSE(profile.contains("error")) << user << ": " << profile.dump();
        EXPECT_EQ(profile["userID"], user);
        // A player known only from an invitation or a message needs a profile but has no clan to
        // compare.
        if (clanOf.count(user))
            EXPECT_EQ(profile.value("clan", ""), clanOf[user]) << user;
    }
}

TEST_F(ProfileServerTest, FollowingAndUnfollowing)
{
    startUp();
    struct Case {
        const char* named;
        const char* error;  // nullptr: followed
    };
    // The cases share one server and their order counts: "demrv1" leads to DemoRival, so naming
    // DemoRival next meets a follow that already exists.
    for (const Case& c : std::vector<Case>{{"demrv1", nullptr},
                                           {"DemoRival", "Error: Already following"},
                                           {kAlice, "Error: You cannot follow yourself"},
                                           {"NOBODY", "Error: User not found"},
                                           {"ZZ", "Error: User not found"}}) {
        SCOPED_TRACE(c.named);
        const json reply = send(json{{"command", "FollowUser"}, {"userFollowed", c.named}});
        const json answer = answerOf(reply);
        if (c.error) {
            EXPECT_EQ(answer, json({{"error", c.error}}));
            // A refusal must not deliver a follow row either, or the client would list a player it
            // does not follow.
            EXPECT_TRUE(rowsOf(reply, "KaloFollows").empty());
            continue;
        }
        EXPECT_FALSE(answer.contains("error"));
        const json rows = rowsOf(reply, "KaloFollows");
        ASSERT_EQ(rows.size(), 1u);
        // The row is keyed by the user ID of the player found, not by the text that was typed.
        EXPECT_EQ(rows[0]["key"], "DemoRival");
        EXPECT_EQ(rows[0]["name"], "DemoRival");
        EXPECT_EQ(rows[0]["userID"], kAlice);
    }

    const json unfollowed = send(json{{"command", "UnfollowUser"}, {"userToUnfollow", "DemoTrader"}});
    // A removed follow reaches the client as a row of ZPRowDelete that names the table and the key
    // to drop.
    const json deletions = rowsOf(unfollowed, "ZPRowDelete");
    ASSERT_EQ(deletions.size(), 1u);
    EXPECT_EQ(deletions[0]["tableName"], "KaloFollows");
    EXPECT_EQ(deletions[0]["rowKey"], "DemoTrader");
    // The first unfollow removed the entry, so repeating it is an error and not a silent success.
    EXPECT_EQ(ask(json{{"command", "UnfollowUser"}, {"userToUnfollow", "DemoTrader"}}),
              json::parse(R"({"error": "Error: Not following"})"));
}

TEST_F(ProfileServerTest, TheFiftyFirstFollowIsRefused)
{
    // Forty-eight more players besides the two the content starts with.
    std::vector<std::string> players;
    // Registers 49 players: indexes 0 to 47 fill the list, 2 + 48 = 50, and index 48 is the one
    // too many. It must be registered too, or the refusal could be for an unknown user.
    for (int i = 0; i < 49; ++i) {
        // Room for 32 characters and the terminating zero.
        char id[33];
        std::snprintf(id, sizeof id, "F0110000000000000000000000%06d", i);
        players.emplace_back(id);
        json body = json::parse(R"({"commands":[{"command":"RegisterUser","index":0}],"platform":"linux"})");
        body["commands"][0]["UserID"] = id;
        body["commands"][0]["SharedSecret"] = kBobSecret;
        ASSERT_EQ(handle(body, kBobSecret).status, 200);
    }
    startUp();
    for (int i = 0; i < 48; ++i)
        ASSERT_FALSE(ask(json{{"command", "FollowUser"}, {"userFollowed", players[static_cast<std::size_t>(i)]}})
                         .contains("error"))
            << i;
    EXPECT_EQ(ask(json{{"command", "FollowUser"}, {"userFollowed", players[48]}}),
              json::parse(R"({"error": "Error: You can only have 50 friends"})"));
}

TEST_F(ProfileServerTest, ClanInvitationGatesInOrder)
{
    startUp();
    startUp(kBob, kBobSecret);
    // Alice is the sender throughout; what changes between the calls is her clan and role, Bob's
    // clan and openness, and the message.
    const auto invite = [this](const std::string& user, const std::string& message) {
        return ask(json{{"command", "InviteUserToClan"}, {"userID", user}, {"message", message}});
    };
    // New players join the Night Owls as members; that clan is open.
    EXPECT_EQ(invite("DemoTrader", "hi"), json::parse(R"({"error": "Error: Already in your clan"})"));
    EXPECT_EQ(invite("DemoRival", "hi"), json::parse(R"({"error": "Error: User does not accept invitations"})"));
    EXPECT_EQ(invite("Nobody", "hi"), json::parse(R"({"error": "Error: User not found"})"));
    // Bob leaves Alice's clan for another one, since otherwise each invitation to him would stop
    // at the "Already in your clan" gate.
    local.logic().withStore([&](zpgameserver::PlayerStore& store) {
        zpgameserver::clan_directory::setMembership(store, kBob, {"pike-0007", 0}, 0);
    });
    // 201 characters are refused and 200 are accepted two lines below, so the limit itself is
    // still allowed.
    EXPECT_EQ(invite(kBob, std::string(201, 'a')), json::parse(R"({"error": "Error: Message too long"})"));
    EXPECT_EQ(invite(kBob, "you shit"), json::parse(R"({"error": "Error: Profanity"})"));
    // An accepted invitation is answered without members, which answerOf gives as null.
    EXPECT_TRUE(invite(kBob, std::string(200, 'a')).is_null());
    // Bob switches invitations off: the same invitation is refused.
    EXPECT_FALSE(ask(json{{"command", "SetUserClanOpenness"}, {"openness", false}}, kBob, kBobSecret).contains("error"));
    EXPECT_EQ(invite(kBob, "hello"), json::parse(R"({"error": "Error: User does not accept invitations"})"));
    // The openness must be a real boolean; a text such as "no" is refused and not interpreted.
    EXPECT_EQ(ask(json{{"command", "SetUserClanOpenness"}, {"openness", "no"}}),
              json::parse(R"({"error": "Error: Invalid openness"})"));
    // A member may not invite for a clan that is not open; an officer may.
    local.logic().withStore([&](zpgameserver::PlayerStore& store) {
        zpgameserver::clan_directory::setMembership(store, kAlice, {"wren-0005", 0}, 0);
    });
    // Bob accepts invitations again, so his own setting cannot be what turns down the next one.
    EXPECT_FALSE(ask(json{{"command", "SetUserClanOpenness"}, {"openness", true}}, kBob, kBobSecret).contains("error"));
    EXPECT_EQ(invite(kBob, "hi"), json::parse(R"({"error": "Error: Rank too low"})"));
    local.logic().withStore([&](zpgameserver::PlayerStore& store) {
        // The clan stays the same and the role alone goes from 0 to 1, so the role is what opens
        // the gate.
        zpgameserver::clan_directory::setMembership(store, kAlice, {"wren-0005", 1}, 0);
    });
    EXPECT_TRUE(invite(kBob, "hi").is_null());
    // Without a clan at all.
    local.logic().withStore([&](zpgameserver::PlayerStore& store) {
        // An empty clan ID stands for belonging to no clan.
        zpgameserver::clan_directory::setMembership(store, kAlice, {"", 0}, 0);
    });
    EXPECT_EQ(invite(kBob, "hi"), json::parse(R"({"error": "Error: Not in a clan"})"));
}

TEST_F(ProfileServerTest, ListsOfUsersAndDesigns)
{
    // A valid name repeated 101 times, so the length of the list is the only thing wrong with it.
    json many = json::array();
    for (int i = 0; i < 101; ++i)
        many.push_back("DemoTrader");
    const json tooMany = json::parse(R"({"error": "Error: Invalid user list"})");
    EXPECT_EQ(ask(json{{"command", "GetMultipleUsers"}, {"users", many}}), tooMany);
    // One entry that is not text makes the whole list invalid, with the same error as a list that
    // is too long.
    EXPECT_EQ(ask(json{{"command", "GetMultipleUsers"}, {"users", json::array({"DemoTrader", 3})}}), tooMany);
    // An unknown user is left out without an error and the others keep the order asked for, so a
    // caller must match results by ID and not by position.
    const json users = ask(json{{"command", "GetMultipleUsers"}, {"users", json::array({"DemoRival", "Nobody", kBob})}});
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0]["ID"], "DemoRival");
    EXPECT_EQ(users[1]["ID"], kBob);
    for (const json& user : users)
        for (const char* key : {"name", "avatar", "points", "tradeFlags", "tradeActions"})
            EXPECT_TRUE(user.contains(key)) << key;

    const json top = ask(json{{"command", "GetTopDesignsForUser"}, {"otherUser", "DemoTrader"}});
    ASSERT_TRUE(top.is_array());
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top[0]["userID"], "DemoTrader");
    const json favourites = ask(json{{"command", "GetRecentFavoritesForUser"}, {"otherUser", "DemoTrader"}});
    ASSERT_EQ(favourites.size(), 1u);
    EXPECT_TRUE(favourites[0]["design"].is_string());
    // No favourites is an empty array, neither null nor an error.
    EXPECT_EQ(ask(json{{"command", "GetRecentFavoritesForUser"}, {"otherUser", "DemoRival"}}), json::array());
}

}  // namespace profile_server_test
