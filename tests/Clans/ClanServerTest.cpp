// The game server's clan side: the chat service on its WebSocket listener, spoken to by the
// engine's WebSocket client, and the clan commands, against the server's own content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ClanChatService.h"
#include "ClanChatTestClient.h"
#include "ClanDirectory.h"
#include "Foundation/ZPCrypto.h"
#include "Foundation/ZPThreading.h"
#include "GameServerLogic.h"
#include "LocalGameServer.h"
#include "LoopbackGameServer.h"
#include "MainThreadPump.h"
#include "Networking/WebSocket.h"
#include "PlayerStore.h"
#include "TestFiles.h"

namespace clan_server_test {

using json = nlohmann::json;
using namespace std::chrono_literals;
using zcore::network::WebSocket;
using zptest::ChatClient;
using zpgameserver::GameServerLogic;
using zpgameserver::ServerRequest;

// Exercises the clan rules of an in-process game server by two routes: signed command bodies
// handed straight to its logic, and WebSocket clients talking to its chat listener. SetUp
// registers two players, Alice and Bob, whom the server's content places in the Night Owls as
// plain members. Helpers then put players into clans and roles directly in the store, which skips
// the rank rules and sends no chat frame. Chat checks rely on the exact number and order of frames
// a client has received, so the order in which clients authenticate matters.
const char* const kAlice = "A11CE000000000000000000000000001";
const char* const kAliceSecret = "a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1";
const char* const kBob = "B0B00000000000000000000000000002";
const char* const kBobSecret = "b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2";
const char* const kNightOwls = "nowl-0001";

// The checksum covers the exact body text, so the body is serialized once and that same string is
// both signed and sent.
ServerRequest signedWith(const std::string& body, const std::string& secret)
{
    return ServerRequest{body, {{"checksum", GameServerLogic::checksum(body, secret)}}};
}

// The server is a member of the fixture, and the test framework builds a new fixture for each
// test, so memberships, codes and mutes set by one test do not reach the next.
class ClanServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests wait by pumping the main thread, so the thread that runs them has to be
        // registered as that thread before any client connects.
        ZPThreading::setMainThreadToCurrentThread();
        registerOn(local);
    }

    // Takes the server as a parameter because some tests start servers of their own, with changed
    // content or one for each case, and need the same two players there.
    static void registerOn(zptest::InProcessGameServer& server)
    {
        for (const auto& [user, secret] : {std::pair{kAlice, kAliceSecret}, std::pair{kBob, kBobSecret}}) {
            json body = json::parse(R"({"commands":[{"command":"RegisterUser","index":0}],"platform":"linux"})");
            body["commands"][0]["UserID"] = user;
            body["commands"][0]["SharedSecret"] = secret;
            // The request that registers a secret is itself signed with that secret.
            ASSERT_EQ(server.logic().handle(signedWith(body.dump(), secret)).status, 200);
        }
    }

    // The reply members of the one command (on the test's server unless another is given), or
    // its error text as {"error"}.
    json command(const std::string& user, const std::string& secret, json command,
                 zptest::InProcessGameServer* server = nullptr)
    {
        // One command goes out in each request, so its index is 0 and the reply holds at most one
        // answer of interest.
        command["index"] = 0;
        const json body = {{"commands", {command}}, {"userID", user}};
        zptest::InProcessGameServer& on = server ? *server : local;
        const json reply = json::parse(on.logic().handle(signedWith(body.dump(), secret)).body, nullptr, false);
        // The reply may also carry commands for the client, such as its user data; only
        // "RespondToIndex" is the answer to what was asked.
        for (const json& answer : reply.value("commands", json::array()))
            if (answer.value("command", "") == "RespondToIndex")
                return answer.value("failed", false) ? json{{"error", answer["error"]}} : answer["response"];
        // Null therefore means either that no answer came or that the answer itself was null, as
        // for a clan that was not found. Refusals are different: they come back as an object with
        // "error".
        return nullptr;
    }
    // Writes the membership straight into the store, so any role can be given to anyone, even in a
    // full clan, and connected chat clients hear nothing of it. An empty clan takes the player
    // out.
    void setRole(const std::string& user, int role, const std::string& clan = kNightOwls)
    {
        local.logic().withStore([&](zpgameserver::PlayerStore& store) {
            zpgameserver::clan_directory::ensureMembers(store, local.logic().content(), user, 0);
            zpgameserver::clan_directory::setMembership(store, user, {clan, role}, 0);
        });
    }
    int roleOf(const std::string& user)
    {
        // Stays -1 when the player has no membership, which keeps "in no clan" apart from role 0,
        // the plain member.
        int role = -1;
        local.logic().withStore([&](zpgameserver::PlayerStore& store) {
            if (auto membership = zpgameserver::clan_directory::membershipOf(store, user))
                role = membership->role;
        });
        return role;
    }
    // The player's record as the client gets it with its user data.
    json userRecord(const std::string& user, const std::string& secret, zptest::InProcessGameServer& on)
    {
        // The answer to GetUserData arrives as a "SetUserData" command and not as a response to
        // the index, so command() would not return it.
        const json body = {{"commands", {{{"command", "GetUserData"}, {"index", 0}}}}, {"userID", user}};
        const json reply = json::parse(on.logic().handle(signedWith(body.dump(), secret)).body, nullptr, false);
        for (const json& answer : reply.value("commands", json::array()))
            if (answer.value("command", "") == "SetUserData")
                return answer;
        return nullptr;
    }
    // The text that chat frames are tagged with is read from the descriptor the running server
    // wrote, so the clients use what this server expects.
    std::string integrity() const { return json::parse(zptest::readFile(local.descriptorPath()))["clanChatIntegrityText"]; }
    std::string chatURL() { return local.server().clanChatEndpoint() + "/sandbox"; }

    // Alice, then Bob, authenticated on the chat, and Alice told that Bob came online.
    bool bothOnline(ChatClient& alice, ChatClient& bob)
    {
        // Alice has to be complete before Bob starts, since only then does his arrival reach her
        // as a frame of its own. Each client first gets its connection ID and the clan update;
        // afterwards Alice holds three frames and Bob two, and the tests count on from there.
        alice.authenticate(kAlice, kAliceSecret, integrity());
        if (!alice.waitFor(2))
            return false;
        bob.authenticate(kBob, kBobSecret, integrity());
        return bob.waitFor(2) && alice.waitFor(3);
    }

    zptest::InProcessGameServer local;
};

TEST_F(ClanServerTest, AFloodOfTextsIsNotBroadcastAndADeletedAccountsConnectionsClose)
{
    ChatClient alice(chatURL(), local.server().caFile());
    ChatClient bob(chatURL(), local.server().caFile());
    ASSERT_TRUE(bothOnline(alice, bob));

    // 100 texts at once: the member's bound goes out, the rest is dropped.
    for (int i = 0; i < 100; ++i)
        bob.sendTagged({{"Type", "ClanText"}, {"Text", "flood " + std::to_string(i)}}, integrity());
    // Taken from the service's constant, so the expected counts follow when the limit is changed.
    const std::size_t bound = zpgameserver::ClanChatService::kMaxTextsPerWindow;
    ASSERT_TRUE(bob.waitFor(2 + bound));
    // The condition is never met, so this pumps for the full time and gives any text beyond the
    // limit a chance to arrive before the counts are compared.
    zptest::pumpMainThreadUntil([] { return false; }, 500ms);
    EXPECT_EQ(bob.received.size(), 2 + bound);
    EXPECT_EQ(alice.received.size(), 3 + bound);
    // The texts are numbered from 0, so the last one let through is number bound - 1: it is the
    // first texts that are relayed and the later ones that are dropped.
    EXPECT_EQ(bob.received.back()["Text"], "flood " + std::to_string(bound - 1));

    // Bob deletes his account: his connection closes, Alice's stays.
    EXPECT_TRUE(command(kBob, kBobSecret, {{"command", "DeleteMe"}, {"Confirm", true}}).is_null());
    // The close reaches the client as an event on the main thread, so it has to be pumped for; by
    // then a close meant for Alice's connection would be expected too.
    EXPECT_TRUE(zptest::pumpMainThreadUntil([&] { return bob.closed; }, 5000ms));
    EXPECT_FALSE(alice.closed);
}

TEST_F(ClanServerTest, AnAuthenticatedPlayerGetsTheClanAndItsChatAndEveryTextGoesToTheWholeClan)
{
    ChatClient alice(chatURL(), local.server().caFile());
    alice.authenticate(kAlice, kAliceSecret, integrity());
    ASSERT_TRUE(alice.waitFor(2));
    // Frame 0 holds the connection ID; the clan's state follows in frame 1.
    const json update = alice.received[1];
    EXPECT_EQ(update["Type"], "UpdateClan");
    EXPECT_EQ(update["Clan"]["name"], "Night Owls");
    EXPECT_EQ(update["Clan"]["tag"], "NOWL");
    EXPECT_EQ(update["Clan"]["leader"], "DemoLeader");
    ASSERT_EQ(update["Messages"].size(), 9u);
    int system = 0;
    // Each comparison adds 1 or 0, which counts the messages of ChatType 1, the system ones.
    for (const json& message : update["Messages"])
        system += message["ChatType"] == 1;
    EXPECT_EQ(system, 1);
    std::vector<std::string> members;
    for (const json& member : update["AddMembers"])
        members.push_back(member["ID"].get<std::string>() + ":" + std::to_string(member["clanRole"].get<int>()));
    // Bob is registered but not listed yet, as nothing has been done for him on the clan side
    // before he connects. The number after the colon is the role.
    EXPECT_EQ(members, (std::vector<std::string>{std::string(kAlice) + ":0", "DemoLeader:3", "DemoTrader:1"}));
    // DemoLeader counts as active without having a connection in this test, while DemoTrader is
    // only a member.
    EXPECT_EQ(update["AddActive"], (json{kAlice, "DemoLeader"}));

    ChatClient bob(chatURL(), local.server().caFile());
    bob.authenticate(kBob, kBobSecret, integrity());
    ASSERT_TRUE(bob.waitFor(2));
    ASSERT_TRUE(alice.waitFor(3));
    EXPECT_EQ(alice.received[2], (json{{"Type", "UpdateClan"}, {"AddActive", {kBob}}})) << "Bob came online";

    bob.sendTagged({{"Type", "ClanText"}, {"Text", "evening, owls"}}, integrity());
    ASSERT_TRUE(alice.waitFor(4));
    ASSERT_TRUE(bob.waitFor(3));
    // The sender gets its own text back in the same form as everyone else, so the same checks
    // apply to Alice's fourth frame and Bob's third.
    for (const json& chat : {alice.received[3], bob.received[2]}) {
        EXPECT_EQ(chat["Type"], "AddChat");
        EXPECT_EQ(chat["User"], kBob);
        EXPECT_EQ(chat["Text"], "evening, owls");
        EXPECT_EQ(chat["ChatType"], 0);
        EXPECT_TRUE(chat["Date"].is_number());
    }
    // A player who comes later gets the last 50 of the clan's messages, the newest last.
    for (int i = 0; i < 45; ++i)
        bob.sendTagged({{"Type", "ClanText"}, {"Text", "line " + std::to_string(i)}}, integrity());
    // Waiting for all 45 echoes makes sure that the server has stored the lines before the next
    // client asks for the history.
    ASSERT_TRUE(bob.waitFor(3 + 45));
    ChatClient later(chatURL(), local.server().caFile());
    later.authenticate(kAlice, kAliceSecret, integrity());
    ASSERT_TRUE(later.waitFor(2));
    ASSERT_EQ(later.received[1]["Messages"].size(), 50u);
    EXPECT_EQ(later.received[1]["Messages"][49]["Text"], "line 44");
    EXPECT_EQ(later.received[1]["Messages"][0]["Text"], "Nice work, everyone.") << "the oldest five of 55 left out";

    const std::vector<std::string> journal = local.server().clanChat().journal();
    // Alice connected twice and Bob once, which gives three connections and two authentications
    // for Alice. The 46 tagged texts are the greeting and the 45 lines.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "GetConnection"), 3);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "ClientAuthenticate " + std::string(kAlice) + " key ok"), 2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "ClanText tag ok"), 46);
    // The journal may say whether a tag was right, but the text used for tagging must not appear
    // in it.
    for (const std::string& line : journal)
        EXPECT_EQ(line.find(integrity()), std::string::npos);
}

// A real member is shown with its own record wherever the clan lists it: the clan page, the
// chat's member list and the names on its texts, and its join request; a demo member keeps the
// content's record.
TEST_F(ClanServerTest, ARealMemberIsShownWithItsOwnRecordWhereverTheClanListsIt)
{
    // A null answer is the success of this command; a refusal would be an object with "error".
    ASSERT_TRUE(command(kBob, kBobSecret,
                        {{"command", "SetProfile"}, {"avatar", "Scout"}, {"banner", "FieldGreen"},
                         {"titleLeft", "Rookie"}, {"titleRight", "Marksman"}})
                    .is_null());
    // The content's new players start named, so the name is the one an account chose elsewhere.
    local.logic().withStore([](zpgameserver::PlayerStore& store) {
        store.execute("INSERT INTO account_names (player_id, name) VALUES (?, 'Bob Marks')", {kBob});
        store.execute("INSERT OR REPLACE INTO range_skills (player, skill) VALUES (?, 1777)", {kBob});
        // A player without cards has no CP, so Bob needs cards for the points expected of his
        // record below.
        store.execute("INSERT INTO home_collectable_cards (player_id, card_key, count, row_json, date_modified) "
                      "VALUES (?, 'DemoMP5Rare', 2, '{}', 0)",
                      {kBob});
    });
    setRole(kBob, 1);
    // The title is one string here, put together from the left and right halves set in the
    // profile.
    const json bob = {{"name", "Bob Marks"}, {"avatar", "Scout"}, {"banner", "FieldGreen"},
                      {"title", "Rookie Marksman"}, {"points", 100}, {"skill", 1777}};
    // Compares only the keys named in bob, so a record may carry more. A missing key is read as
    // null and fails the comparison, with the whole record printed.
    const auto expectBob = [&](const json& record) {
        for (const auto& [key, value] : bob.items())
            EXPECT_EQ(record.value(key, json()), value) << key << " of " << record.dump();
    };
    const auto memberOf = [](const json& members, const std::string& id) {
        for (const json& member : members)
            if (member.value("ID", "") == id)
                return member;
        return json();
    };

    {
        SCOPED_TRACE("the clan page");
        // No clanID is sent, so the answer is about the caller's own clan.
        const json members = command(kAlice, kAliceSecret, {{"command", "GetClan"}, {"getPlayers", true}})["members"];
        const json record = memberOf(members, kBob);
        expectBob(record);
        EXPECT_EQ(record.value("clanRole", -1), 1);
        EXPECT_EQ(record.value("clan", ""), kNightOwls);
        const json leader = memberOf(members, "DemoLeader");
        EXPECT_EQ(leader.value("name", ""), "Marlo Quill");
        EXPECT_EQ(leader.value("skill", 0), 1240);
        EXPECT_EQ(memberOf(members, kAlice).value("name", ""), "Tester") << "a member without a chosen name";
    }
    {
        SCOPED_TRACE("the chat");
        ChatClient aliceChat(chatURL(), local.server().caFile());
        ChatClient bobChat(chatURL(), local.server().caFile());
        ASSERT_TRUE(bothOnline(aliceChat, bobChat));
        // Bob is in Alice's first update already, because setRole made him a member before either
        // client connected.
        expectBob(memberOf(aliceChat.received[1]["AddMembers"], kBob));
        EXPECT_EQ(memberOf(aliceChat.received[1]["AddMembers"], "DemoTrader").value("name", ""), "Tess Varga");
        bobChat.sendTagged({{"Type", "ClanText"}, {"Text", "evening, owls"}}, integrity());
        ASSERT_TRUE(aliceChat.waitFor(4));
        EXPECT_EQ(aliceChat.received[3]["Name"], "Bob Marks");
    }
    {
        SCOPED_TRACE("the join request");
        // A member of a clan cannot ask to join another, so Bob leaves first. The command's reply
        // is the request record, which must already carry his own data.
        setRole(kBob, 0, "");
        expectBob(command(kBob, kBobSecret,
                          {{"command", "RequestJoinClan"}, {"clanID", "wren-0005"}, {"message", "Room?"}}));
        // Alice is moved into the clan that was asked, so that GetClanInvitations shows her the
        // request from the clan's side.
        setRole(kAlice, 3, "wren-0005");
        json listed;
        for (const json& request : command(kAlice, kAliceSecret, {{"command", "GetClanInvitations"}}))
            if (request.value("userID", "") == kBob && request.value("clanID", "") == "wren-0005")
                listed = request;
        expectBob(listed);
    }
}

TEST_F(ClanServerTest, AWrongTagOrKeyClosesTheConnection)
{
    struct Case {
        const char* what;
        std::string integrity;
        std::string secret;
    };
    // Each case has just one thing wrong: the first signs in with the right secret under a wrong
    // tag, the second tags correctly but proves another player's secret.
    for (const Case& c : {Case{"a tag of another integrity text", std::string(34, 'x'), kAliceSecret},
                          Case{"the key of another secret", integrity(), kBobSecret}}) {
        ChatClient alice(chatURL(), local.server().caFile());
        alice.authenticate(kAlice, c.secret, c.integrity);
        ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return alice.closed; }, 10000ms)) << c.what;
        // The connection ID is sent before anything is checked, so one frame is expected even
        // here; the clan's update must not follow it.
        EXPECT_EQ(alice.received.size(), 1u) << c.what << ": nothing after the connection ID";
    }
    const std::vector<std::string> journal = local.server().clanChat().journal();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "tag wrong"), journal.end());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "ClientAuthenticate " + std::string(kAlice) + " key wrong"),
              journal.end());

    // A tagged frame before "GetConnection" has no connection to be tagged for.
    ChatClient early(chatURL(), local.server().caFile());
    // Waits only for the socket to open and does not ask for a connection, so the tagged text is
    // the first thing the server receives.
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return early.opened; }, 10000ms));
    early.sendTagged({{"Type", "ClanText"}, {"Text", "hi"}}, integrity());
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return early.closed; }, 10000ms));
}

TEST_F(ClanServerTest, RolesFollowTheRankRulesAndAHandOverMakesTheOldLeaderCoLeader)
{
    struct Case {
        int mine, theirs, role;
        const char* error;  // nullptr: allowed
    };
    // A leader may set roles below its own, and a co-leader only those below co-leader, on members
    // ranked under it. So 2 giving 1 to a plain member passes, 2 giving 2 is refused, and 2 acting
    // on another 2 is refused. The last row, 0 giving 0 to 0, shows that rank is checked before
    // "This is their current role".
    const std::vector<Case> cases = {
        {3, 0, 2, nullptr}, {3, 2, 0, nullptr}, {3, 1, 1, "Error: This is their current role"},
        {2, 0, 1, nullptr}, {2, 1, 0, nullptr}, {2, 0, 2, "Error: Insufficient rank"},
        {2, 2, 1, "Error: Insufficient rank"}, {1, 0, 1, "Error: Insufficient rank"},
        {0, 0, 0, "Error: Insufficient rank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mine) + " gives " + std::to_string(c.role) + " to " + std::to_string(c.theirs));
        // Both roles are set again for each case, so an accepted change does not affect the next
        // row.
        setRole(kAlice, c.mine);
        setRole(kBob, c.theirs);
        const json reply = command(kAlice, kAliceSecret, {{"command", "PromoteClanUser"}, {"userID", kBob}, {"role", c.role}});
        if (c.error) {
            EXPECT_EQ(reply, (json{{"error", c.error}}));
            EXPECT_EQ(roleOf(kBob), c.theirs);
        } else {
            EXPECT_EQ(reply, json::object());
            EXPECT_EQ(roleOf(kBob), c.role);
        }
    }

    // The leader hands over: Bob leads, Alice is co-leader, and the clan's connections hear both.
    setRole("DemoLeader", 2);
    setRole(kAlice, 3);
    setRole(kBob, 0);
    ChatClient bob(chatURL(), local.server().caFile());
    bob.authenticate(kBob, kBobSecret, integrity());
    ASSERT_TRUE(bob.waitFor(2));
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "PromoteClanUser"}, {"userID", kBob}, {"role", 3}}), json::object());
    EXPECT_EQ(roleOf(kBob), 3);
    EXPECT_EQ(roleOf(kAlice), 2);
    // Two frames from connecting and two from the hand-over. The setRole calls add none, so the
    // frames can be counted exactly.
    ASSERT_TRUE(bob.waitFor(4));
    EXPECT_EQ(bob.received[2]["AddMembers"].size(), 1u) << "one member a frame, so the list is not replaced";
    EXPECT_EQ(bob.received[2]["AddMembers"][0]["clanRole"], 3);
    // The second frame is about the old leader and also names the new one in the clan's data, so a
    // client can update both from it.
    EXPECT_EQ(bob.received[3]["AddMembers"][0]["ID"], kAlice);
    EXPECT_EQ(bob.received[3]["Clan"]["leader"], kBob);
}

TEST_F(ClanServerTest, AKickNeedsRankAndTellsTheClanIncludingTheOneRemoved)
{
    ChatClient bob(chatURL(), local.server().caFile());
    bob.authenticate(kBob, kBobSecret, integrity());
    ASSERT_TRUE(bob.waitFor(2));
    // Bob still has role 0 here, so Alice outranks him as an officer and is refused all the same:
    // kicking takes at least a co-leader.
    setRole(kAlice, 1);
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "KickClanUser"}, {"userID", kBob}, {"offensive", false}}),
              (json{{"error", "Error: Insufficient rank"}}));
    setRole(kAlice, 2);
    // Equal rank is not enough either; with 2 against 2 the kick is refused, and with 2 against 1
    // it goes through.
    setRole(kBob, 2);
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "KickClanUser"}, {"userID", kBob}, {"offensive", false}}),
              (json{{"error", "Error: Insufficient rank"}}));
    setRole(kBob, 1);
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "KickClanUser"}, {"userID", kBob}, {"offensive", true}}),
              json::object());
    EXPECT_EQ(roleOf(kBob), -1) << "no clan any more";
    // Neither the refused kicks nor the role changes in the store sent a frame, so the third frame
    // is the removal, and it goes to the removed player as well.
    ASSERT_TRUE(bob.waitFor(3));
    EXPECT_EQ(bob.received[2], (json{{"Type", "UpdateClan"}, {"RemoveMember", kBob}}));
    // The same kick again finds no membership and is refused for that reason.
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "KickClanUser"}, {"userID", kBob}}),
              (json{{"error", "Error: No such member"}}));
}

TEST_F(ClanServerTest, InvitationsFlagsAndTheWeeklyChatReward)
{
    const json invitations = command(kAlice, kAliceSecret, {{"command", "GetClanInvitations"}});
    ASSERT_TRUE(invitations.is_array());
    // The list joins both sides: the player's own invitation, a request waiting at the player's
    // clan, and the player's own request that another clan denied.
    ASSERT_EQ(invitations.size(), 3u);
    EXPECT_EQ(invitations[0]["userID"], kAlice) << "the player's own invitation names the player";
    EXPECT_EQ(invitations[0]["clanID"], "iron-0002");
    EXPECT_EQ(invitations[0]["clanName"], "Iron Finches") << "the clan's keys come with it";
    EXPECT_EQ(invitations[1]["clanID"], kNightOwls);
    // False marks a request from a player to the clan, true an invitation by the clan.
    EXPECT_EQ(invitations[1]["clanToUser"], false);
    EXPECT_EQ(invitations[2]["clanID"], "wren-0005") << "the player's denied request";
    EXPECT_EQ(invitations[2]["denied"], true);
    EXPECT_EQ(invitations[2]["sentByUserID"], kAlice);

    // The date is taken as a number with a fraction; leaving it out is refused, as the next call
    // shows.
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "FlagClanChatMessage"}, {"otherUser", "DemoTrader"}, {"dateModified", 12.5}}),
              json::object());
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "FlagClanChatMessage"}, {"otherUser", "DemoTrader"}}),
              (json{{"error", "Error: Invalid dateModified"}}));
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "ClaimClanChatReward"}}), (json{{"clanPayStage", 2}}));
    // The first claim uses up the week's reward, so repeating it at once must pay nothing.
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "ClaimClanChatReward"}}), (json{{"error", "Error: Already claimed"}}));
}

TEST_F(ClanServerTest, TheDropSwitchEndsTheConnectionOfTheNextTextWithoutAnAnswer)
{
    zpgameserver::TestSwitches switches;
    // The value is the number of texts still to be answered with a dropped connection, and it
    // counts down to 0 as they arrive.
    switches.dropClanChatOnText = 1;
    local.logic().setSwitches(switches);
    ChatClient alice(chatURL(), local.server().caFile());
    alice.authenticate(kAlice, kAliceSecret, integrity());
    ASSERT_TRUE(alice.waitFor(2));
    alice.sendTagged({{"Type", "ClanText"}, {"Text", "anyone?"}}, integrity());
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return alice.closed; }, 10000ms));
    // Only the connection ID and the clan update arrived; the text that set off the drop was not
    // sent back.
    EXPECT_EQ(alice.received.size(), 2u);
    EXPECT_EQ(local.logic().switches().dropClanChatOnText, 0);

    // The switch is used up, so a new connection can send a text and receive it again as its third
    // frame.
    ChatClient again(chatURL(), local.server().caFile());
    again.authenticate(kAlice, kAliceSecret, integrity());
    ASSERT_TRUE(again.waitFor(2));
    again.sendTagged({{"Type", "ClanText"}, {"Text", "back"}}, integrity());
    ASSERT_TRUE(again.waitFor(3));
    EXPECT_EQ(again.received[2]["Text"], "back");
}

// ---- the clan page's commands ----

TEST_F(ClanServerTest, GetClanFindsAClanByIDOrTagAndAnswersNullForNone)
{
    // The clanID field takes a tag as well as an ID, and the answer always holds the full clan
    // record under "clan" when there is one.
    const json byTag = command(kAlice, kAliceSecret, {{"command", "GetClan"}, {"clanID", "REDL"}, {"getPlayers", true}});
    EXPECT_EQ(byTag["clan"]["name"], "Red Lanterns");
    EXPECT_EQ(byTag["clan"]["members"], 1);
    ASSERT_EQ(byTag["members"].size(), 1u);
    EXPECT_EQ(byTag["members"][0]["ID"], "DemoLantern");
    const json byID = command(kAlice, kAliceSecret, {{"command", "GetClan"}, {"clanID", "redl-0003"}, {"getPlayers", false}});
    EXPECT_EQ(byID["clan"]["tag"], "REDL");
    // Without getPlayers the member list is left out altogether and is not sent as an empty list.
    EXPECT_FALSE(byID.contains("members"));
    // An unknown clan is a null answer and not an error, so callers must check for null before
    // they read "clan".
    EXPECT_TRUE(command(kAlice, kAliceSecret, {{"command", "GetClan"}, {"clanID", "NOPE"}, {"getPlayers", true}}).is_null());
}

// Each case is a player without a clan trying one clan, with only the rule under test holding.
TEST_F(ClanServerTest, JoinRulesEachDecidedAlone)
{
    // Officers of the closed and the by-request clan, and a code of each.
    setRole(kBob, 1, "hern-0004");
    // Bob moves on to the next clan right after this, and the code still works below, so a code
    // does not depend on its maker staying in the clan.
    const json herons = command(kBob, kBobSecret, {{"command", "GetInvitationCode"}});
    ASSERT_TRUE(herons.is_string()) << herons;
    setRole(kBob, 1, "wren-0005");
    const json wrens = command(kBob, kBobSecret, {{"command", "GetInvitationCode"}});
    ASSERT_TRUE(wrens.is_string()) << wrens;

    struct Case {
        const char* name;
        const char* clan;
        std::string code;
        const char* error;  // "" when the player joins
    };
    // The order matters. The code for "hern-0004" is spent by the first case that succeeds with
    // it, so the next one is refused. The code for "wren-0005" is first tried at the wrong clan,
    // and that refusal must not use it up, since it lets the player in later.
    const std::vector<Case> cases = {
        {"open", "redl-0003", "", ""},
        {"closed without a code", "hern-0004", "", "Error: This clan is closed and is by invite only"},
        {"closed with another clan's code", "hern-0004", wrens, "Error: This clan is closed and is by invite only"},
        {"closed with its code", "hern-0004", herons, ""},
        {"the same code once more", "hern-0004", herons, "Error: This clan is closed and is by invite only"},
        {"by request without a code", "wren-0005", "", "Error: This clan takes members by request"},
        {"by request with its code", "wren-0005", wrens, ""},
        {"closed, invited", "iron-0002", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted case leaves Alice in a clan, which would make the next join fail for the
        // wrong reason.
        setRole(kAlice, 0, "");
        json join = {{"command", "JoinClan"}, {"clanID", c.clan}};
        if (!c.code.empty())
            join["inviteCode"] = c.code;
        const json reply = command(kAlice, kAliceSecret, join);
        if (std::string(c.error).empty()) {
            // A successful join answers with the clan and its members, the new one included, so
            // the client needs no second request.
            EXPECT_EQ(reply["clan"]["ID"], c.clan) << reply;
            EXPECT_EQ(roleOf(kAlice), 0);
            bool listed = false;
            for (const json& member : reply["members"])
                listed = listed || member["ID"] == kAlice;
            EXPECT_TRUE(listed);
        } else {
            EXPECT_EQ(reply, (json{{"error", c.error}}));
            // A refusal leaves the player without a clan, with no membership half written.
            EXPECT_EQ(roleOf(kAlice), -1);
        }
    }

    // A member of a clan joins no other; a full clan takes no one, not even with a code.
    setRole(kAlice, 0);
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "JoinClan"}, {"clanID", "redl-0003"}}),
              (json{{"error", "Error: You must leave your current clan before joining"}}));
    // The clan has one member from the content, so 49 more make 50. Bob is then put in past the
    // limit, as setRole does not check it, only to make a code.
    for (int i = 0; i < 49; ++i)
        setRole("filler-" + std::to_string(i), 0, "redl-0003");
    setRole(kBob, 1, "redl-0003");
    const json lanterns = command(kBob, kBobSecret, {{"command", "GetInvitationCode"}});
    // Alice is out of her clan again, so that the full clan is the only reason left for a refusal,
    // and the valid code must not outweigh it.
    setRole(kAlice, 0, "");
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "JoinClan"}, {"clanID", "redl-0003"}, {"inviteCode", lanterns}}),
              (json{{"error", "Error: This clan is already full"}}));
}

TEST_F(ClanServerTest, InvitationCodesAreSixteenLettersAndDigitsAndNeedRankOutsideOpenClans)
{
    setRole(kBob, 0, "hern-0004");
    EXPECT_EQ(command(kBob, kBobSecret, {{"command", "GetInvitationCode"}}), (json{{"error", "Error: Insufficient rank"}}));
    // In an open clan a plain member may make a code; the same role was refused in the closed clan
    // just before.
    setRole(kBob, 0, "redl-0003");
    const json open = command(kBob, kBobSecret, {{"command", "GetInvitationCode"}});
    ASSERT_TRUE(open.is_string());
    setRole(kBob, 1, "hern-0004");
    const json first = command(kBob, kBobSecret, {{"command", "GetInvitationCode"}});
    // Asking again gives a new code and not the earlier one, as the comparison further down
    // requires.
    const json second = command(kBob, kBobSecret, {{"command", "GetInvitationCode"}});
    for (const json& code : {open, first, second}) {
        ASSERT_TRUE(code.is_string());
        const std::string text = code;
        EXPECT_EQ(text.size(), 16u);
        // std::isalnum is only defined for values that fit an unsigned char, so the character is
        // converted first.
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            << text;
    }
    EXPECT_NE(first, second);
    setRole(kAlice, 0, "");
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "GetInvitationCode"}}), (json{{"error", "Error: Not in a clan"}}));
}

TEST_F(ClanServerTest, JoinRequestsAreCheckedAndRecordedOnce)
{
    setRole(kAlice, 0, "");
    // Sends the same request with a different message, so the cases differ only in what is being
    // checked.
    const auto request = [&](const std::string& message) {
        return command(kAlice, kAliceSecret, {{"command", "RequestJoinClan"}, {"clanID", "wren-0005"}, {"message", message}});
    };
    // 151 characters is the first length refused and 150 the last one taken. The refusal records
    // nothing, or the next request would be answered as already waiting.
    EXPECT_EQ(request(std::string(151, 'x')), (json{{"error", "Error: Your message must be under 150 characters"}}));
    const json record = request(std::string(150, 'y'));
    EXPECT_EQ(record["userID"], kAlice);
    EXPECT_EQ(record["clanID"], "wren-0005");
    EXPECT_EQ(record["clanToUser"], false);
    EXPECT_EQ(record["denied"], false);
    EXPECT_EQ(record["message"], std::string(150, 'y'));
    // One request for each player and clan can be open at a time; a second is refused and does not
    // replace the first message.
    EXPECT_EQ(request("again"), (json{{"error", "Error: Your request is already waiting for approval"}}));
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "FlagClanData"}, {"clan", "wren-0005"}}), json::object());
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "FlagClanData"}, {"clan", "nope"}}),
              (json{{"error", "Error: No such clan"}}));
}

// The clan page asks only a clan with room that is not closed; the request of a by-request
// clan still goes.
TEST_F(ClanServerTest, AJoinRequestGoesOnlyToAClanWithRoomThatIsNotClosed)
{
    setRole(kAlice, 0, "");
    const auto request = [&](const std::string& clan) {
        return command(kAlice, kAliceSecret, {{"command", "RequestJoinClan"}, {"clanID", clan}, {"message", "Room?"}});
    };
    const auto requests = [&] {
        json rows;
        local.logic().withStore([&](zpgameserver::PlayerStore& store) {
            // The fixed order makes two readings comparable as a whole, so a changed row is
            // noticed as well as an added one.
            rows = store.query("SELECT * FROM clans_join_requests ORDER BY player_id, clan_key");
        });
        return rows;
    };
    const json before = requests();
    // This clan is full and the next is closed. After both refusals the table has to be exactly as
    // it was before.
    EXPECT_EQ(request("gull-0006"), (json{{"error", "Error: This clan is already full"}})) << "50 members";
    EXPECT_EQ(request("hern-0004"), (json{{"error", "Error: This clan is closed and is by invite only"}}));
    EXPECT_EQ(requests(), before);
    EXPECT_EQ(request("wren-0005")["clanID"], "wren-0005");
    EXPECT_EQ(requests().size(), before.size() + 1);
}

// Sending a chat line earns the reward, and a muted player sends none.
TEST_F(ClanServerTest, AMutedMemberEarnsNoChatReward)
{
    const std::int64_t nowMs = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
    const auto muteAlice = [&](std::int64_t untilMs) {
        local.logic().withStore([&](zpgameserver::PlayerStore& store) {
            // The row is replaced as a whole, so the second call with a time in the past ends the
            // mute set by the first.
            store.execute("INSERT OR REPLACE INTO trading_standing (player_id, fair_score, polite_score, mute_until_ms, "
                          "mute_reason) VALUES (?, 10, 10, ?, 'spam')",
                          {kAlice, untilMs});
        });
    };
    const auto currencies = [&] {
        json rows;
        local.logic().withStore([&](zpgameserver::PlayerStore& store) {
            rows = store.query("SELECT * FROM currencies WHERE player_id = ? ORDER BY currency", {kAlice});
        });
        return rows;
    };
    const json claim = {{"command", "ClaimClanChatReward"}};
    const json before = currencies();
    // 36 hours are one and a half days, and the message rounds up to "2 more days".
    muteAlice(nowMs + 36 * 3600 * 1000);
    EXPECT_EQ(command(kAlice, kAliceSecret, claim), (json{{"error", "Error: You are muted for 2 more days because spam"}}));
    // Comparing all the player's currencies shows that the refused claim paid nothing at all.
    EXPECT_EQ(currencies(), before);
    muteAlice(nowMs - 1000);
    // The refusal did not use up the weekly claim, so the same command pays once the mute is over.
    EXPECT_EQ(command(kAlice, kAliceSecret, claim), (json{{"clanPayStage", 2}})) << "the week's reward is still there";
    EXPECT_NE(currencies(), before);
}

TEST_F(ClanServerTest, LeavingTellsTheClanAndTheChatNoLongerCarriesTheClanToThePlayer)
{
    ChatClient alice(chatURL(), local.server().caFile());
    ChatClient bob(chatURL(), local.server().caFile());
    ASSERT_TRUE(bothOnline(alice, bob));

    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "LeaveClan"}}), json::object());
    EXPECT_EQ(roleOf(kAlice), -1);
    // Bob had two frames after bothOnline and Alice three, so the same notice is his third and her
    // fourth: the one who leaves is told as well.
    ASSERT_TRUE(bob.waitFor(3));
    EXPECT_EQ(bob.received[2], (json{{"Type", "UpdateClan"}, {"RemoveMember", kAlice}}));
    ASSERT_TRUE(alice.waitFor(4));
    EXPECT_EQ(alice.received[3], (json{{"Type", "UpdateClan"}, {"RemoveMember", kAlice}}));

    bob.sendTagged({{"Type", "ClanText"}, {"Text", "gone already?"}}, integrity());
    // Bob's own copy shows that the server has dealt with the text; only then does a further wait
    // tell whether Alice got one too.
    ASSERT_TRUE(bob.waitFor(4));
    EXPECT_EQ(bob.received[3]["Text"], "gone already?");
    zptest::pumpMainThreadUntil([] { return false; }, 300ms);
    EXPECT_EQ(alice.received.size(), 4u) << "the clan's text no longer reaches the player who left";

    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "LeaveClan"}}), (json{{"error", "Error: Not in a clan"}}));
}

// Every way into a clan the clan page leads to (its join, a code's link, a request) asks the
// clan's minimum CP, as the page asks it first; a refusal leaves the codes and the requests as
// they were. An invitation from the clan is answered from its own row, which asks no CP.
TEST_F(ClanServerTest, TheClansMinimumCPHoldsForEveryWayInButAnInvitation)
{
    const double nowMs = static_cast<double>(std::time(nullptr)) * 1000.0;
    local.logic().withStore([&](zpgameserver::PlayerStore& store) {
        for (const char* id : {"wren-0005", "hern-0004"}) {
            // The whole record is read, changed in one field and saved, so the clan keeps its
            // other data. 50 lies between the CP of a player without cards and that of the
            // starting collection.
            json clan = zpgameserver::clan_directory::clanRecord(store, local.logic().content(), id);
            clan["minCP"] = 50;
            zpgameserver::clan_directory::saveClanRecord(store, id, clan, nowMs);
        }
    });
    setRole(kBob, 1, "hern-0004");
    const json code = command(kBob, kBobSecret, {{"command", "GetInvitationCode"}});
    ASSERT_TRUE(code.is_string()) << code;
    setRole(kAlice, 0, "");
    // Both tables are read together, so one comparison covers requests that were added and codes
    // that were spent.
    const auto requestsAndCodes = [&] {
        json rows;
        local.logic().withStore([&](zpgameserver::PlayerStore& store) {
            rows = {store.query("SELECT * FROM clans_join_requests"), store.query("SELECT * FROM clans_invite_codes")};
        });
        return rows;
    };
    const json before = requestsAndCodes();
    const json page = {{"command", "JoinClan"}, {"clanID", "pike-0007"}};
    const json byCode = {{"command", "JoinClan"}, {"clanID", "hern-0004"}, {"inviteCode", code}};
    const json request = {{"command", "RequestJoinClan"}, {"clanID", "wren-0005"}, {"message", "Room for me?"}};
    const json tooLow = {{"error", "Error: Your CP is too low to join this clan"}};
    // The three ways in are the page's join, a join with a code and a request. Alice's user data
    // has not been asked for yet, so she has no cards and 0 CP, which is below each clan's
    // minimum.
    for (const json& body : {page, byCode, request}) {
        EXPECT_EQ(command(kAlice, kAliceSecret, body), tooLow) << body << ": a player without cards has no CP";
        EXPECT_EQ(roleOf(kAlice), -1) << body;
    }
    EXPECT_EQ(requestsAndCodes(), before);

    // Iron Finches (100 CP) invited the player.
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "JoinClan"}, {"clanID", "iron-0002"}})["clan"]["ID"],
              "iron-0002");
    setRole(kAlice, 0, "");

    // With the starting collection's CP (at least 50, below 500) the page's own requests go through.
    const json record = userRecord(kAlice, kAliceSecret, local);
    // The two bounds make the following checks meaningful: the points must reach the 50 set above
    // and still be too few for the clan behind the page's join.
    ASSERT_GE(record.value("points", 0), 50) << record;
    ASSERT_LT(record.value("points", 0), 500) << record;
    EXPECT_EQ(command(kAlice, kAliceSecret, page), tooLow);
    EXPECT_EQ(command(kAlice, kAliceSecret, request)["clanID"], "wren-0005");
    // The code was refused once for the low CP and works now, so the refusal did not spend it.
    EXPECT_EQ(command(kAlice, kAliceSecret, byCode)["clan"]["ID"], "hern-0004");
    EXPECT_EQ(roleOf(kAlice), 0);
}

// The lead passes only as the leader chooses it: a leader with members left is refused the
// leave; a leader whose account goes hands the lead to the most senior member.
TEST_F(ClanServerTest, ALeaderLeavesLastAndADeletedLeaderHandsTheLeadOn)
{
    // Alice takes the lead, the content's own leader becomes an officer, and two plain members
    // join, so there is a clear order for the succession below.
    setRole(kAlice, 3, "redl-0003");
    setRole("DemoLantern", 1, "redl-0003");
    setRole(kBob, 0, "redl-0003");
    setRole("filler-member", 0, "redl-0003");
    const auto leaderOf = [&](const std::string& clan) {
        return command(kAlice, kAliceSecret, {{"command", "GetClan"}, {"clanID", clan}})["clan"].value("leader", json());
    };
    // Refused although other members could take over: the server does not pick a successor when a
    // leader leaves by choice.
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "LeaveClan"}}),
              (json{{"error", "Error: Make another member the leader before you leave your clan"}}));
    EXPECT_EQ(roleOf(kAlice), 3);
    EXPECT_EQ(leaderOf("redl-0003"), kAlice);

    // After handing the lead over, the old leader (now co-leader) may go.
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "PromoteClanUser"}, {"userID", kBob}, {"role", 3}}),
              json::object());
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "LeaveClan"}}), json::object());
    EXPECT_EQ(leaderOf("redl-0003"), kBob);

    // Bob's account goes: the officer, not the member, leads now.
    ChatClient watcher(chatURL(), local.server().caFile());
    // Alice returns as a plain member so that she can watch the clan's frames. She also must not
    // be picked as leader, since the officer outranks her.
    setRole(kAlice, 0, "redl-0003");
    watcher.authenticate(kAlice, kAliceSecret, integrity());
    ASSERT_TRUE(watcher.waitFor(2));
    EXPECT_TRUE(command(kBob, kBobSecret, {{"command", "DeleteMe"}, {"Confirm", true}}).is_null());
    // Role counts before anything else: the officer gets the lead and the plain member's role is
    // untouched.
    EXPECT_EQ(roleOf("DemoLantern"), 3);
    EXPECT_EQ(roleOf("filler-member"), 0);
    EXPECT_EQ(leaderOf("redl-0003"), "DemoLantern");
    // Alice, the officer and the plain member remain; the deleted leader is no longer counted.
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "GetClan"}, {"clanID", "redl-0003"}})["clan"]["members"], 3);
    ASSERT_TRUE(watcher.waitFor(4));
    // The removal comes first and the new leader after it, so a client does not see two leaders at
    // once.
    EXPECT_EQ(watcher.received[2], (json{{"Type", "UpdateClan"}, {"RemoveMember", kBob}}));
    EXPECT_EQ(watcher.received[3]["Clan"], (json{{"leader", "DemoLantern"}}));
    EXPECT_EQ(watcher.received[3]["AddMembers"][0]["clanRole"], 3);

    // A leader alone leaves the clan.
    setRole(kAlice, 3, "moth-0008");
    // With nobody left to lead, the rule about naming another leader does not apply.
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "LeaveClan"}}), json::object());
    EXPECT_EQ(roleOf(kAlice), -1);
}

// Seniority among equal roles is the time in this clan: an officer who joined earlier but
// came from another clan since counts from the move.
TEST_F(ClanServerTest, ADeletedLeadersLeadGoesToTheOfficerLongestInTheClan)
{
    local.logic().withStore([&](zpgameserver::PlayerStore& store) {
        namespace directory = zpgameserver::clan_directory;
        directory::ensureMembers(store, local.logic().content(), kBob, 0);
        // The last argument is the time. "officer-moved" has the earliest time of all, 120, but
        // came to this clan at 300. "officer-early" came at 200, and the repeated write at 400
        // must not restart that time. So 200 is before 300 and "officer-early" leads; counting the
        // first clan (120 against 150) or the last write (300 against 400) would pick the other
        // one.
        directory::setMembership(store, kBob, {"moth-0008", 3}, 100);
        directory::setMembership(store, "officer-early", {"redl-0003", 0}, 150);
        directory::setMembership(store, "officer-moved", {"pike-0007", 1}, 120);
        directory::setMembership(store, "officer-moved", {"moth-0008", 1}, 300);
        directory::setMembership(store, "officer-early", {"moth-0008", 1}, 200);
        directory::setMembership(store, "officer-early", {"moth-0008", 1}, 400);
    });
    EXPECT_TRUE(command(kBob, kBobSecret, {{"command", "DeleteMe"}, {"Confirm", true}}).is_null());
    EXPECT_EQ(roleOf("officer-early"), 3);
    EXPECT_EQ(roleOf("officer-moved"), 1);
}

// A muted member's texts reach no one, not even the member; the others' texts still go out,
// and so do the member's once the mute has ended.
TEST_F(ClanServerTest, AMutedMembersTextsAreNotRelayed)
{
    ChatClient alice(chatURL(), local.server().caFile());
    ChatClient bob(chatURL(), local.server().caFile());
    ASSERT_TRUE(bothOnline(alice, bob));
    const auto muteBob = [&](std::int64_t untilMs) {
        local.logic().withStore([&](zpgameserver::PlayerStore& store) {
            // Written straight to the table the chat consults, while both clients are connected: a
            // mute takes effect on the next text, without a new connection.
            store.execute("INSERT OR REPLACE INTO trading_standing (player_id, fair_score, polite_score, mute_until_ms, "
                          "mute_reason) VALUES (?, 10, 10, ?, 'spam')",
                          {kBob, untilMs});
        });
    };
    const std::int64_t nowMs = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
    muteBob(nowMs + 3600000);
    bob.sendTagged({{"Type", "ClanText"}, {"Text", "muted words"}}, integrity());
    // Alice's text follows the muted one, so once it has arrived on both sides the server has very
    // likely dealt with the muted text too; the wait after it covers a late one.
    alice.sendTagged({{"Type", "ClanText"}, {"Text", "anyone?"}}, integrity());
    ASSERT_TRUE(alice.waitFor(4));
    ASSERT_TRUE(bob.waitFor(3));
    zptest::pumpMainThreadUntil([] { return false; }, 300ms);
    EXPECT_EQ(alice.received.size(), 4u);
    EXPECT_EQ(bob.received.size(), 3u);
    EXPECT_EQ(alice.received[3]["Text"], "anyone?");
    EXPECT_EQ(bob.received[2]["Text"], "anyone?");
    const std::vector<std::string> journal = local.server().clanChat().journal();
    // The journal tells a muted text from one that was simply lost on the way.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "ClanText muted"), journal.end());

    // A time in the past counts as no mute, so the row need not be deleted.
    muteBob(nowMs - 1000);
    bob.sendTagged({{"Type", "ClanText"}, {"Text", "back again"}}, integrity());
    ASSERT_TRUE(alice.waitFor(5));
    EXPECT_EQ(alice.received[4]["Text"], "back again");
}

// A kick that lands between the chat's reading of the membership and the connection's joining
// of the clan leaves the connection with the clan; the store's membership changing without the
// kick's notice stands for that here. The player's next text finds it out of the clan.
TEST_F(ClanServerTest, AConnectionLeftWithAClanItNoLongerBelongsToSpeaksAndHearsNoMore)
{
    ChatClient alice(chatURL(), local.server().caFile());
    ChatClient bob(chatURL(), local.server().caFile());
    ASSERT_TRUE(bothOnline(alice, bob));
    local.logic().withStore([&](zpgameserver::PlayerStore& store) {
        // Only the store changes; the chat gets no notice, so Alice's connection is still attached
        // to the old clan when she sends her text.
        zpgameserver::clan_directory::setMembership(store, kAlice, {"redl-0003", 0}, 0);
    });
    alice.sendTagged({{"Type", "ClanText"}, {"Text", "still here"}}, integrity());
    zptest::pumpMainThreadUntil([] { return false; }, 300ms);
    bob.sendTagged({{"Type", "ClanText"}, {"Text", "who is left?"}}, integrity());
    // Had Alice's text been relayed, it would have been Bob's third frame; finding his own text
    // there shows that hers was not.
    ASSERT_TRUE(bob.waitFor(3));
    EXPECT_EQ(bob.received[2]["Text"], "who is left?") << "the text of a player out of the clan reached it";
    zptest::pumpMainThreadUntil([] { return false; }, 300ms);
    // Alice keeps the three frames she had, so her connection was also taken off the clan and no
    // longer hears Bob.
    EXPECT_EQ(alice.received.size(), 3u) << alice.received.back();
    const std::vector<std::string> journal = local.server().clanChat().journal();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "ClanText not a member"), journal.end());
}

// ---- founding, changing and ranking clans ----

// The player out of every clan, the demo members seeded now (their joining keeps the demo
// clans active).
void leaveNow(zptest::InProcessGameServer& local, const std::string& user)
{
    // The current time is used here, where setRole uses 0, because a clan's tag is only protected
    // while the clan counts as active.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    local.logic().withStore([&](zpgameserver::PlayerStore& store) {
        zpgameserver::clan_directory::ensureMembers(store, local.logic().content(), user, now);
        zpgameserver::clan_directory::setMembership(store, user, {"", 0}, now);
    });
}

// A body that passes all of the founding rules, apart from what the tag and the player's state
// decide. Tests change single fields of it, so a refusal can be traced to that field.
json foundingCommand(const std::string& tag)
{
    return {{"command", "CreateClan"},
            {"name", "Test Clan"},
            {"tag", tag},
            {"clanID", "0123456789ABCDEF0123456789ABCDEF"},
            {"specialties", {"Trading", "Ranges", "Casual"}},
            {"minCP", 25000},
            {"openness", 1},
            {"area", "global"},
            {"emblem", {"Backing_Shield_0", "Icon_Owl_0"}},
            {"roleNames", {"Member", "Scout", "Co-Leader", "Leader"}},
            {"bio", "We test things properly."}};
}

TEST_F(ClanServerTest, FoundingAClanChecksEveryRuleAgainAndTheFounderLeadsIt)
{
    // Bob starts in the demo clan, so even a faultless body is refused until he leaves.
    EXPECT_EQ(command(kBob, kBobSecret, foundingCommand("TEST")),
              (json{{"error", "Error: You must leave your clan before creating a new one."}}));
    leaveNow(local, kBob);
    struct Case {
        const char* what;
        json changes;
        const char* error;
    };
    // Each entry breaks one rule. The lengths sit right at the limits: a bio of 5 where 6 is the
    // least, 301 where 300 still passes, and a tag of 5 where exactly 4 is asked.
    const std::vector<Case> cases = {
        {"two specialties", {{"specialties", {"Trading", "Ranges"}}}, "Error: Invalid specialties"},
        {"an unknown specialty", {{"specialties", {"Trading", "Ranges", "Juggling"}}}, "Error: No such specialty"},
        {"no emblem layer", {{"emblem", json::array()}}, "Error: Invalid emblem"},
        {"six emblem layers", {{"emblem", json(std::vector<std::string>(6, "Icon_Owl_3"))}}, "Error: Invalid emblem"},
        {"three role names", {{"roleNames", {"Member", "Officer", "Leader"}}}, "Error: Invalid roleNames"},
        {"an openness of 3", {{"openness", 3}}, "Error: Invalid openness"},
        {"a bio of five", {{"bio", "abcde"}}, "Error: Your clan bio must be at least 6 characters long"},
        {"a bio of 301", {{"bio", std::string(301, 'b')}}, "Error: Your clan bio must be under 300 characters long"},
        {"a one-byte name", {{"name", "T"}}, "Error: Your clan name must be at least 2 characters long"},
        {"a clan ID that is not 32 hex digits", {{"clanID", "nowl-0001"}}, "Error: Invalid clanID"},
        {"another area", {{"area", "Global25"}}, "Error: Invalid area"},
        {"a tag of five", {{"tag", "TESTS"}}, "Error: Your clan tag must be exactly 4 characters long"},
        {"the tag of an active clan", {{"tag", "NOWL"}}, "Error: The tag you selected is already in use"},
    };
    for (const Case& c : cases) {
        json founding = foundingCommand("TEST");
        // The update overwrites only the keys that are named, so the rest of the body stays valid.
        founding.update(c.changes);
        EXPECT_EQ(command(kBob, kBobSecret, founding), (json{{"error", c.error}})) << c.what;
    }
    EXPECT_EQ(roleOf(kBob), -1) << "refused, nothing was founded";

    // The unchanged body is accepted, which confirms that the refusals above came from the changed
    // fields and left neither the tag nor the clan ID taken.
    const json clan = command(kBob, kBobSecret, foundingCommand("TEST"));
    ASSERT_TRUE(clan.is_object()) << clan;
    EXPECT_EQ(clan["ID"], "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(clan["leader"], kBob);
    EXPECT_EQ(clan["members"], 1);
    EXPECT_EQ(clan["roleNames"], (json{"Member", "Scout", "Co-Leader", "Leader"}));
    EXPECT_EQ(clan["XP"], 0);
    EXPECT_EQ(roleOf(kBob), 3);
    const json byTag = command(kBob, kBobSecret, {{"command", "GetClan"}, {"clanID", "TEST"}, {"getPlayers", false}});
    EXPECT_EQ(byTag["clan"]["ID"], clan["ID"]) << "the tag finds the founded clan";
    // The player's record follows: at once through the reply, later through the user data.
    const json record = userRecord(kBob, kBobSecret, local);
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record.value("clan", ""), clan["ID"]) << record;
    EXPECT_EQ(record.value("clanRole", -1), 3);

    leaveNow(local, kAlice);
    json second = foundingCommand("TEST");
    // The second founding gets a clan ID of its own, so that the tag is the only thing in
    // conflict.
    second["clanID"] = "FEDCBA9876543210FEDCBA9876543210";
    EXPECT_EQ(command(kAlice, kAliceSecret, second), (json{{"error", "Error: The tag you selected is already in use"}}));
}

TEST_F(ClanServerTest, FoundingAClanNeedsTheConfiguredCollectionPoints)
{
    const std::string folder = zptest::clanlessContentFolder("clan-cp-content");
    json content = json::parse(zptest::readFile(folder + "/content.json"));
    // The smallest price above nothing is enough, since a new player has 0 points. It is written
    // into a copy of the content before the server is started on that folder.
    content["tables"]["KaloConfig"][0]["configData"]["ClanConfig"]["CPToCreateClan"] = 1;
    zptest::writeFile(folder + "/content.json", content.dump());
    zptest::InProcessGameServer priced(folder);
    registerOn(priced);
    EXPECT_EQ(command(kBob, kBobSecret, foundingCommand("TEST"), &priced),
              (json{{"error", "Error: You do not have enough CP to create a clan"}}))
        << "a new player has no points";
}

TEST_F(ClanServerTest, AClanUnchangedForThirtyDaysGivesUpItsTag)
{
    leaveNow(local, kAlice);
    const double nowMs = static_cast<double>(std::time(nullptr)) * 1000.0;
    constexpr double kDayMs = 86400000.0;
    local.logic().withStore([&](zpgameserver::PlayerStore& store) {
        // One clan was last changed 31 days ago and the other 29, one day on either side of the
        // limit, so the first gives up its tag and the second keeps it.
        zpgameserver::clan_directory::saveClanRecord(store, "old-0001", {{"ID", "old-0001"}, {"tag", "OLDT"}, {"XP", 5}},
                                                     nowMs - 31 * kDayMs);
        zpgameserver::clan_directory::saveClanRecord(store, "new-0001", {{"ID", "new-0001"}, {"tag", "NEWT"}, {"XP", 5}},
                                                     nowMs - 29 * kDayMs);
    });
    // The refused founding comes first, as a successful one would put Alice in a clan and hide the
    // answer about the tag.
    EXPECT_EQ(command(kAlice, kAliceSecret, foundingCommand("NEWT")),
              (json{{"error", "Error: The tag you selected is already in use"}}));
    const json clan = command(kAlice, kAliceSecret, foundingCommand("OLDT"));
    ASSERT_TRUE(clan.is_object()) << clan;
    EXPECT_EQ(clan["tag"], "OLDT");
    const json old = command(kAlice, kAliceSecret, {{"command", "GetClan"}, {"clanID", "old-0001"}});
    // The old clan remains but its tag is emptied, so a tag leads to one clan only.
    EXPECT_EQ(old["clan"]["tag"], "") << "the stale clan lost its tag";
}

TEST_F(ClanServerTest, OnlyTheLeaderChangesTheClanAndTheClanHearsOfIt)
{
    // The change starts from a founding body with the clan's present tag. The name, ID and area
    // are removed from it, as they are not part of a change.
    json change = foundingCommand("NOWL");
    change["command"] = "ModifyClan";
    for (const char* unsent : {"name", "clanID", "area"})
        change.erase(unsent);
    change["bio"] = "Night shifts, steady aim.";
    // Alice is a plain member at this point, so a valid change is refused for her role alone.
    EXPECT_EQ(command(kAlice, kAliceSecret, change), (json{{"error", "Error: Insufficient rank"}}));

    setRole(kAlice, 3);
    ChatClient bob(chatURL(), local.server().caFile());
    bob.authenticate(kBob, kBobSecret, integrity());
    ASSERT_TRUE(bob.waitFor(2));
    json renamed = change;
    renamed["tag"] = "OWLS";
    // Even the leader cannot give the clan another tag, and the whole change is refused, not just
    // that field.
    EXPECT_EQ(command(kAlice, kAliceSecret, renamed), (json{{"error", "Error: Your clan tag cannot be changed"}}));
    EXPECT_EQ(command(kAlice, kAliceSecret, change), json::object());
    // The two refusals sent nothing, so the third frame belongs to the accepted change.
    ASSERT_TRUE(bob.waitFor(3));
    const json update = bob.received.back();
    EXPECT_EQ(update["Type"], "UpdateClan");
    EXPECT_EQ(update["Clan"]["bio"], "Night shifts, steady aim.");
    EXPECT_EQ(update["Clan"]["name"], "Night Owls") << "the name stays";
    EXPECT_EQ(update["Clan"]["minCP"], 25000);
    const json clan = command(kBob, kBobSecret, {{"command", "GetClan"}, {"clanID", kNightOwls}});
    EXPECT_EQ(clan["clan"]["roleNames"], (json{"Member", "Scout", "Co-Leader", "Leader"}));
}

// The server takes the layers the emblem editor lets the clan use: free ones always, a clan's
// own up to their rarity and those its emblem already shows. A refused emblem changes nothing.
TEST_F(ClanServerTest, AnEmblemTakesOnlyTheLayersTheClanMayUse)
{
    struct Case {
        const char* what;
        const char* clan;  // "" founds a clan, else its leader changes it
        json emblem;
        bool taken;
    };
    // The number at the end of a layer is its rarity. The Night Owls own the owl up to 3, so
    // "Icon_Owl_3" passes and "Icon_Owl_4" does not. A new clan owns nothing and gets only the
    // free layers. For "redl-0003" the layers already in its emblem pass, but not the next rarity
    // of one of them.
    const std::vector<Case> cases = {
        {"free layers for a new clan", "", {"Backing_Shield_0", "Icon_Owl_0", "Effect_Glow_0"}, true},
        {"a bought component for a new clan", "", {"Backing_Shield_0", "Icon_Star_0"}, false},
        {"a free component's next rarity for a new clan", "", {"Icon_Owl_1"}, false},
        {"a layer without a row", "", {"Icon_Nothing_0"}, false},
        {"owned components up to their rarity", kNightOwls, {"Backing_Shield_1", "Border_Ring_1", "Icon_Owl_3"}, true},
        {"free layers for a clan", kNightOwls, {"Badge_Chevron_0", "Effect_Glow_0"}, true},
        {"an owned component above its rarity", kNightOwls, {"Backing_Shield_2", "Icon_Owl_4"}, false},
        {"a component the clan does not own", kNightOwls, {"Backing_Shield_2", "Icon_Star_0"}, false},
        {"another clan's component", "iron-0002", {"Backing_Hex_0", "Icon_Owl_3"}, false},
        {"the layers the clan's emblem already shows", "redl-0003", {"Icon_Lantern_0", "Backing_Round_0"}, true},
        {"a shown component's next rarity", "redl-0003", {"Backing_Round_1", "Icon_Lantern_0"}, false},
    };
    const char* const kFounded = "0123456789ABCDEF0123456789ABCDEF";
    for (const Case& c : cases) {
        // Each case has a server to itself, so a founded clan or a changed emblem does not alter
        // what the next case may use.
        zptest::InProcessGameServer server;
        registerOn(server);
        const bool founding = std::string(c.clan).empty();
        const std::string clanID = founding ? kFounded : c.clan;
        // A change must carry the clan's present tag, because another tag would be refused before
        // the emblem mattered; it is therefore looked up.
        json sent = foundingCommand(founding ? "TEST" : command(kBob, kBobSecret, {{"command", "GetClan"}, {"clanID", clanID}},
                                                                &server)["clan"]["tag"].get<std::string>());
        sent["emblem"] = c.emblem;
        if (founding) {
            leaveNow(server, kAlice);
        } else {
            sent["command"] = "ModifyClan";
            for (const char* unsent : {"name", "clanID", "area"})
                sent.erase(unsent);
            server.logic().withStore([&](zpgameserver::PlayerStore& store) {
                zpgameserver::clan_directory::ensureMembers(store, server.logic().content(), kAlice, 0);
                zpgameserver::clan_directory::setMembership(store, kAlice, {clanID, 3}, 0);
            });
        }
        const json clanBefore = command(kBob, kBobSecret, {{"command", "GetClan"}, {"clanID", clanID}}, &server);
        // Before the command a clan to be founded must not exist and one to be changed must, or
        // the comparison afterwards would prove nothing.
        ASSERT_EQ(clanBefore.is_null(), founding) << c.what;
        const json playerBefore = userRecord(kAlice, kAliceSecret, server);
        std::int64_t coinsBefore = 0;
        server.logic().withStore([&](zpgameserver::PlayerStore& store) {
            coinsBefore = zpgameserver::clan_directory::clanCoins(store, server.logic().content(), clanID);
        });

        const json reply = command(kAlice, kAliceSecret, sent, &server);
        json clanAfter = command(kBob, kBobSecret, {{"command", "GetClan"}, {"clanID", clanID}}, &server);
        if (c.taken) {
            EXPECT_FALSE(reply.contains("error")) << c.what << ": " << reply;
            EXPECT_EQ(clanAfter["clan"]["emblem"], c.emblem) << c.what;
            // The remaining checks are for refusals only, where nothing may have changed.
            continue;
        }
        EXPECT_EQ(reply, (json{{"error", "Error: Your emblem uses a layer your clan does not own"}})) << c.what;
        // For a founding both sides are null, so this also shows that no clan came into being.
        EXPECT_EQ(clanAfter, clanBefore) << c.what << ": no clan written or changed";
        const json playerAfter = userRecord(kAlice, kAliceSecret, server);
        EXPECT_EQ(playerAfter.value("clan", json()), playerBefore.value("clan", json())) << c.what;
        EXPECT_EQ(playerAfter.value("clanRole", json()), playerBefore.value("clanRole", json())) << c.what;
        // The player's currencies are compared as well as the clan's coins, so a refused emblem
        // cannot have been charged to either.
        for (const char* currency : {"goldCoins", "rubies"}) {
            ASSERT_TRUE(playerBefore.contains(currency)) << currency;
            EXPECT_EQ(playerAfter.value(currency, json()), playerBefore[currency]) << c.what << ": " << currency;
        }
        server.logic().withStore([&](zpgameserver::PlayerStore& store) {
            EXPECT_EQ(zpgameserver::clan_directory::clanCoins(store, server.logic().content(), clanID), coinsBefore)
                << c.what;
        });
    }
}

TEST_F(ClanServerTest, TheRankingListsAtMostAHundredClansByXP)
{
    // 98 founded clans above every content clan: the two best content clans close the list.
    local.logic().withStore([&](zpgameserver::PlayerStore& store) {
        for (int i = 0; i < 98; ++i) {
            const std::string id = "rank-" + std::to_string(1000 + i);
            // XP rises by 100 with each clan: the last, i = 97, has 1000000 + 9700 = 1009700 and
            // the ID "rank-1097", so it has to come first. The tags are empty so that they do not
            // collide.
            zpgameserver::clan_directory::saveClanRecord(store, id, {{"ID", id}, {"tag", ""}, {"XP", 1000000 + i * 100}},
                                                         0);
        }
    });
    const json ranking = command(kAlice, kAliceSecret, {{"command", "GetTopClans"}});
    ASSERT_TRUE(ranking.is_array()) << ranking;
    // 98 clans made here and the content's eight are 106, so the list is cut at 100 and has room
    // for two from the content.
    ASSERT_EQ(ranking.size(), 100u);
    EXPECT_EQ(ranking[0]["ID"], "rank-1097");
    EXPECT_EQ(ranking[0]["XP"], 1009700);
    for (size_t i = 1; i < ranking.size(); ++i)
        EXPECT_GE(ranking[i - 1]["XP"].get<double>(), ranking[i]["XP"].get<double>()) << i;
    // rfind with position 0 matches only at the start of the string, so a result other than 0
    // means that the ID does not begin with "rank-".
    for (size_t i = 98; i < 100; ++i)
        EXPECT_NE(ranking[i]["ID"].get<std::string>().rfind("rank-", 0), 0u) << "a content clan at " << i;
}

// ---- the clan lists' commands ----

namespace clan_list_server_test {

// A record without an ID gives an empty entry, so it still shows up in the comparison of the
// lists.
std::vector<std::string> idsOf(const json& clans)
{
    std::vector<std::string> ids;
    for (const json& clan : clans)
        ids.push_back(clan.value("ID", std::string()));
    return ids;
}

TEST_F(ClanServerTest, FindClanListsTheContentsClansInItsOrderWithinTheFilters)
{
    const json all = command(kAlice, kAliceSecret,
                             json::parse(R"({"command": "FindClan", "area": "global", "belowCP": -1, "aboveCP": -1,
                                             "specialties": []})"));
    // The order is that of the content and not by XP, which is what the ranking uses instead.
    EXPECT_EQ(idsOf(all), (std::vector<std::string>{"nowl-0001", "iron-0002", "redl-0003", "hern-0004", "wren-0005",
                                                    "gull-0006", "pike-0007", "moth-0008"}));
    EXPECT_EQ(all[5]["members"], 50) << "the full clan";
    EXPECT_EQ(all[0]["members"], 3) << "the demo members and the player";
    struct Case {
        const char* name;
        const char* body;
        std::vector<std::string> ids;
    };
    // A limit of -1 is no limit. The two clans that "at least 100 CP" finds are the same two that
    // "at most 60 CP" leaves out, so together these cases account for all eight.
    const Case cases[] = {
        {"a specialty", R"({"belowCP": -1, "aboveCP": -1, "specialties": ["Contests"]})", {"wren-0005", "pike-0007"}},
        {"at most 60 CP", R"({"belowCP": 60, "aboveCP": -1, "specialties": []})",
         {"nowl-0001", "redl-0003", "hern-0004", "wren-0005", "gull-0006", "moth-0008"}},
        {"at least 100 CP", R"({"belowCP": -1, "aboveCP": 100, "specialties": []})", {"iron-0002", "pike-0007"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json body = json::parse(c.body);
        body["command"] = "FindClan";
        body["area"] = "global";
        EXPECT_EQ(idsOf(command(kAlice, kAliceSecret, body)), c.ids);
    }
    // The list of specialties may be empty but not absent; leaving the key out is an error.
    EXPECT_EQ(command(kAlice, kAliceSecret,
                      json::parse(R"({"command": "FindClan", "area": "global", "belowCP": -1, "aboveCP": -1})")),
              (json{{"error", "Error: Invalid specialties"}}));
}

// Declining keeps the invitation on the clan's side as declined; deleting takes it away. The
// clan's connections hear of both.
TEST_F(ClanServerTest, DenyInviteDeclinesOrDeletesAndTellsTheClan)
{
    // Bob is made an officer of the inviting clan before he connects, so his client hears what
    // happens to its invitations.
    setRole(kBob, 1, "iron-0002");
    ChatClient bob(chatURL(), local.server().caFile());
    bob.authenticate(kBob, kBobSecret, integrity());
    ASSERT_TRUE(bob.waitFor(2));
    const auto invitationOf = [&](const std::string& clan) {
        for (const json& invitation : command(kAlice, kAliceSecret, {{"command", "GetClanInvitations"}}))
            if (invitation["clanID"] == clan && invitation["userID"] == kAlice)
                return invitation;
        return json();
    };
    const json deny = {{"command", "DenyInvite"}, {"clanID", "iron-0002"}, {"userID", kAlice}, {"delete", false}};
    EXPECT_EQ(command(kAlice, kAliceSecret, deny), json::object());
    EXPECT_EQ(invitationOf("iron-0002")["denied"], true);
    // Declining reaches the clan as two frames, the old entry removed and the same invitation
    // added again as denied.
    ASSERT_TRUE(bob.waitFor(4));
    EXPECT_EQ(bob.received[2], (json{{"Type", "RemoveInvite"}, {"User", kAlice}}));
    EXPECT_EQ(bob.received[3]["Type"], "AddInvite");
    EXPECT_EQ(bob.received[3]["Invite"]["denied"], true);
    EXPECT_EQ(bob.received[3]["Invite"]["clanID"], "iron-0002");

    json remove = deny;
    remove["delete"] = true;
    EXPECT_EQ(command(kAlice, kAliceSecret, remove), json::object());
    EXPECT_TRUE(invitationOf("iron-0002").is_null());
    // Deleting sends only the removal, with nothing added after it.
    ASSERT_TRUE(bob.waitFor(5));
    EXPECT_EQ(bob.received[4], (json{{"Type", "RemoveInvite"}, {"User", kAlice}}));
    EXPECT_EQ(command(kAlice, kAliceSecret, remove), (json{{"error", "Error: No such invitation"}}));

    // Bob is in neither the invitation nor its clan.
    const json others = {{"command", "DenyInvite"}, {"clanID", "nowl-0001"}, {"userID", "DemoRecruit"}, {"delete", true}};
    EXPECT_EQ(command(kBob, kBobSecret, others), (json{{"error", "Error: Not your invitation"}}));
    // The delete flag has no default: without it the server refuses, and does not guess between
    // declining and deleting.
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "DenyInvite"}, {"clanID", "iron-0002"}, {"userID", kAlice}}),
              (json{{"error", "Error: Invalid delete"}}));
}

// Every member is offered the button; the server takes it only from the configured role up
// (the leader's while the configuration names none).
TEST_F(ClanServerTest, ApprovingARequestTakesTheConfiguredRole)
{
    const json approve = {{"command", "ApproveRequestToJoinClan"}, {"userID", "DemoRecruit"}};
    // Every role below the leader is tried and refused, since the configuration used here names no
    // lower one.
    for (int role : {0, 1, 2}) {
        SCOPED_TRACE(role);
        setRole(kAlice, role);
        EXPECT_EQ(command(kAlice, kAliceSecret, approve), (json{{"error", "Error: Insufficient rank"}}));
    }
    EXPECT_EQ(roleOf("DemoRecruit"), -1);
    setRole(kAlice, 3);
    EXPECT_EQ(command(kAlice, kAliceSecret, approve), json::object());
    EXPECT_EQ(roleOf("DemoRecruit"), 0) << "a member of the clan";
    // The list still holds Alice's own entries, so it is searched for the approved player and not
    // expected to be empty.
    for (const json& invitation : command(kAlice, kAliceSecret, {{"command", "GetClanInvitations"}}))
        EXPECT_NE(invitation["userID"], "DemoRecruit") << "the request is taken up";
    // The first approval used the request up, so a second one has nothing left to approve.
    EXPECT_EQ(command(kAlice, kAliceSecret, approve), (json{{"error", "Error: No such request"}}));
}

// A request that waited while the clan filled up is not approved into a full clan.
TEST_F(ClanServerTest, ApprovalTakesNoOneIntoAFullClan)
{
    setRole(kBob, 0, "");
    EXPECT_EQ(command(kBob, kBobSecret, {{"command", "RequestJoinClan"}, {"clanID", "wren-0005"}, {"message", "Hi"}})["clanID"],
              "wren-0005");
    setRole(kAlice, 3, "wren-0005");
    const json approve = {{"command", "ApproveRequestToJoinClan"}, {"userID", kBob}};
    // The clan is filled directly in the store and only after the request was made, since a
    // request to a full clan would itself have been refused.
    local.logic().withStore([&](zpgameserver::PlayerStore& store) {
        for (int i = 0; i < 50; ++i)
            zpgameserver::clan_directory::setMembership(store, "filler-" + std::to_string(i), {"wren-0005", 0}, 0);
    });
    EXPECT_EQ(command(kAlice, kAliceSecret, approve), (json{{"error", "Error: This clan is already full"}}));
    EXPECT_EQ(roleOf(kBob), -1);
    // With the extra members out again the same approval succeeds, which shows that the refusal
    // left the request waiting.
    local.logic().withStore([&](zpgameserver::PlayerStore& store) {
        for (int i = 0; i < 50; ++i)
            zpgameserver::clan_directory::setMembership(store, "filler-" + std::to_string(i), {"", 0}, 0);
    });
    EXPECT_EQ(command(kAlice, kAliceSecret, approve), json::object());
    EXPECT_EQ(roleOf(kBob), 0);
}

TEST_F(ClanServerTest, FlagClanInviteTakesOnlyAnInvitationOfTheCallerOrTheCallersClan)
{
    const json own = {{"command", "FlagClanInvite"}, {"clan", "iron-0002"}, {"otherUser", kAlice}};
    EXPECT_EQ(command(kAlice, kAliceSecret, own), json::object());
    EXPECT_EQ(command(kAlice, kAliceSecret, own), json::object()) << "flagging twice is one flag";
    const json clanSide = {{"command", "FlagClanInvite"}, {"clan", "nowl-0001"}, {"otherUser", "DemoRecruit"}};
    // Alice is a member of the clan the request was sent to, which is enough to flag it; Bob, in
    // another clan, is refused the same command.
    EXPECT_EQ(command(kAlice, kAliceSecret, clanSide), json::object());
    setRole(kBob, 0, "redl-0003");
    EXPECT_EQ(command(kBob, kBobSecret, clanSide), (json{{"error", "Error: Not your invitation"}}));
    EXPECT_EQ(command(kAlice, kAliceSecret, {{"command", "FlagClanInvite"}, {"clan", "redl-0003"}, {"otherUser", kAlice}}),
              (json{{"error", "Error: No such invitation"}}));
    int flags = 0;
    local.logic().withStore([&](zpgameserver::PlayerStore& store) {
        flags = static_cast<int>(store.query("SELECT * FROM clans_invite_flags").size());
    });
    // One flag is for Alice's own invitation, sent twice but stored once, and one for the request
    // at her clan. The two refused commands stored none.
    EXPECT_EQ(flags, 2);
}

}  // namespace clan_list_server_test

}  // namespace clan_server_test
