// The server holds the game's rules with its own data: every command the game sends has a
// handler, and a request a modified client could send that the game would never allow changes
// nothing and is refused, while the game's own request still works.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "CommandTable.h"
#include "commands/HomeCards.h"
#include "GameServerLogic.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace referee_commands_test {

using json = nlohmann::json;
using zpgameserver::GameServerLogic;

// Players and secrets go in pairs: start() registers a player with its secret, and send() signs
// with whatever secret it is given. A call that mixes the pairs carries a checksum made with a
// secret other than the one that player registered.
const char* const kPlayer = "REF00000000000000000000000000001";
const char* const kSecret = "c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3";
const char* const kOther = "REF00000000000000000000000000002";
const char* const kOtherSecret = "d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4";
// The author of content contest entries, registered as a player of its own.
const char* const kAuthor = "D3516E0000000000000000000000C001";
// kAuthor is the "user" named in the votes that NoPlayerVotesOnItsOwnEntry sends, so changing that
// ID moves the vote tests away from the content's entry.
const char* const kAuthorSecret = "e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5";

// Every command name the game's sources queue or build ("queue(\"Name\"", "make(\"Name\"", ...).
std::set<std::string> commandsTheGameSends()
{
    // Group 1 is the name, so queue("GetTrivia" yields GetTrivia; \s* also lets the quote stand on
    // the line after the parenthesis. The backslash before the last quote matters to C++ as well
    // as to the pattern: a bare quote right after that parenthesis would end the raw string there.
    // A name passed in a variable is not found, since the pattern needs a literal.
    const std::regex sent(R"((?:queue|make|makeContestEntry|queueCommand|createServerCommand)\(\s*"([A-Z][A-Za-z0-9]+)\")");
    std::set<std::string> names;
    // The walk goes through all subfolders but reads only .cpp files, so a command queued from a
    // header is not in the set. The iterator throws if the folder does not exist, which fails the
    // test instead of giving an empty scan.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(zptest::sourceDir() + "/Classes")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp")
            continue;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        // The text needs a named string: the regex iterators below point into it and would dangle
        // if they were built from the temporary that text.str() returns.
        const std::string source = text.str();
        for (auto it = std::sregex_iterator(source.begin(), source.end(), sent); it != std::sregex_iterator(); ++it)
            names.insert((*it)[1].str());
    }
    // Being a set, it holds a command queued from several places once, so the test's lower bound
    // of 90 counts different names and not call sites.
    return names;
}

// SetUp() makes only the folder; the server starts when a test calls start(), so the test can
// change the content first. Requests go through send(), and what the server stored is read either
// by asking it again or by opening a second PlayerStore on the same file. A test that runs several
// servers gives folder a fresh value before each further start().
class RefereeCommandsTest : public testing::Test {
protected:
    void SetUp() override { folder = zptest::freshFolder("referee-commands"); }

    // The default content is loaded anew at each call, so changes one test makes to its copy do
    // not reach another. The ASSERT in the loop leaves only this function: after a failed
    // registration the calling test still runs on, and its later failures follow from that one.
    void start(json content = GameServerLogic::loadContent(zptest::gameServerContentDir()))
    {
        // The new server is built before the assignment destroys the old one, so for a moment both
        // exist. With an unchanged folder they would have the same store file open; tests that
        // start again therefore change folder first.
        logic = std::make_unique<GameServerLogic>(phrases, content, folder + "/" + zpgameserver::PlayerStore::kFileName);
        for (const auto& [player, secret] :
             {std::pair{kPlayer, kSecret}, std::pair{kOther, kOtherSecret}, std::pair{kAuthor, kAuthorSecret}}) {
            // A registration is signed with the very secret it carries, unlike later requests,
            // which name the player in "userID" and leave the secret out of the body.
            json body = {{"commands", json::array({{{"command", "RegisterUser"}, {"index", 0}}})}, {"platform", "linux"}};
            body["commands"][0]["UserID"] = player;
            body["commands"][0]["SharedSecret"] = secret;
            ASSERT_EQ(logic->handle(signedWith(body.dump(), secret)).status, 200);
        }
    }

    // The checksum covers the exact bytes of the body, so the same string goes into both places.
    // Dumping the JSON a second time after a change would give a body its checksum no longer fits.
    static zpgameserver::ServerRequest signedWith(const std::string& body, const std::string& secret)
    {
        return zpgameserver::ServerRequest{body, {{"checksum", GameServerLogic::checksum(body, secret)}}};
    }

    // Sends one command in a request of its own and returns the parsed reply. The command is taken
    // by value because the index is written into it, so callers can reuse one JSON object for
    // several sends. The HTTP status is not checked here; a body that is not JSON makes the parse
    // throw.
    json send(const std::string& player, const std::string& secret, json command)
    {
        command["index"] = 0;
        const json body = {{"commands", json::array({std::move(command)})}, {"userID", player}};
        return json::parse(logic->handle(signedWith(body.dump(), secret)).body);
    }

    // "success" or "failure <error>" of the one command.
    static std::string answerIn(const json& reply)
    {
        // A refusal of the whole request has its own member and is looked for first. It comes back
        // as "error ..." and not "failure ...", so a test expecting a command's refusal cannot be
        // satisfied by a request that was turned down before the command ran.
        if (reply.contains("zephrinError"))
            return "error " + reply["zephrinError"].get<std::string>();
        const json& commands = reply["commands"];
        const auto answer = std::find_if(commands.begin(), commands.end(),
                                         [](const json& command) { return command["command"] == "RespondToIndex"; });
        // No "RespondToIndex" in the reply counts as success, as does one without a "failed"
        // member. That is how a name without a handler, such as NotAGameCommand, reads as
        // "success", so this string alone does not prove that a command did anything; the tests
        // check the record or the store besides.
        if (answer == commands.end() || !answer->value("failed", false))
            return "success";
        return "failure " + (*answer)["error"].get<std::string>();
    }

    std::string answerOf(json command) { return answerIn(send(kPlayer, kSecret, std::move(command))); }

    // "GrantCardForTest" gives the player a copy of its "card", an M4 card without one: a card
    // in hand counts as a card any of the game's grants gives.
    void addCardGrant()
    {
        // The handler is added to the running server's own table, so this must come after start(),
        // and a further start() loses it together with the old server. Without a "card" member the
        // grant is DemoM4Uncommon, which is how the tests make the M4 an owned gun.
        logic->commands().add("GrantCardForTest", [](zpgameserver::CommandContext& context) {
            zpgameserver::home_cards::addCopies(context,
                                                {context.command.value("card", std::string("DemoM4Uncommon"))});
            return zpgameserver::CommandResult::none();
        });
    }

    // The record "GetUserData" sends the player.
    json userData()
    {
        // Each call is a request of its own, so two calls around a command show the record before
        // and after it. If the reply has no "SetUserData" the test is marked failed but goes on
        // with an empty object.
        const json reply = send(kPlayer, kSecret, {{"command", "GetUserData"}});
        for (const json& clientCommand : reply["commands"])
            if (clientCommand["command"] == "SetUserData")
                return clientCommand;
        ADD_FAILURE() << reply.dump();
        return json::object();
    }

    // The members of the reply's "SetUserData" commands, joined.
    static json setUserData(const json& reply)
    {
        // Later commands overwrite members of earlier ones, as they would when applied in order. A
        // reply without any "SetUserData" gives an empty object, which lets a test check with
        // empty() or contains() that a refused command sent no change to the record.
        json joined = json::object();
        for (const json& clientCommand : reply["commands"])
            if (clientCommand["command"] == "SetUserData")
                joined.update(clientCommand);
        return joined;
    }

    // Set by SetUp() and replaced by tests that run several servers. Readers build the store's
    // path from it when they are opened, so a reader made before the change still looks at the old
    // file.
    std::string folder;
    // Drawn once for the fixture, so servers started one after another in a test share the same
    // phrases. Declared before logic, it is destroyed after it.
    zpgameserver::ReplyPhrases phrases = zpgameserver::ReplyPhrases::random();
    // Null until start() has run; every helper that sends a request dereferences it.
    std::unique_ptr<GameServerLogic> logic;
};

// Compares the names scanned from the game's sources with the server's command table, so a command
// newly queued in the game fails here until it gets a handler. The second half covers the opposite
// case, a name without a handler, and a few commands whose answer carries nothing.
TEST_F(RefereeCommandsTest, EveryCommandTheGameSendsHasAHandlerAndOtherNamesStillSucceedEmpty)
{
    start();
    const std::set<std::string> sent = commandsTheGameSends();
    // A wrong path or a pattern that no longer fits the sources would give few names or none, and
    // the loop over them would then pass without checking anything. The bound and the five known
    // names below guard against that.
    ASSERT_GE(sent.size(), 90u) << "the scan finds the game's commands";
    for (const char* known : {"GetUserData", "SetUserFields", "SyncAllTableTimes", "SubmitSessionStats", "RegisterUser"})
        EXPECT_EQ(sent.count(known), 1u) << known;
    for (const std::string& name : sent)
        EXPECT_NE(logic->commands().find(name), nullptr) << "the game sends \"" << name << "\", which has no handler";

    // A name the game never sends keeps the old answer.
    EXPECT_EQ(answerOf({{"command", "NotAGameCommand"}}), "success");
    // These must succeed with the members they normally carry. SetPushToken is then sent again
    // without its tokenID, which shows that its success above comes from a valid request and not
    // from a handler that accepts anything.
    for (const json& command : {json{{"command", "SyncAllTableTimes"}}, json{{"command", "SubmitSessionStats"}},
                                json{{"command", "SetPushToken"}, {"tokenID", "token-1"}},
                                json{{"command", "SetiADToken"}, {"token", "token-2"}}})
        EXPECT_EQ(answerOf(command), "success") << command.dump();
    EXPECT_EQ(answerOf({{"command", "SetPushToken"}}), "failure Error: Invalid tokenID");
}

// Runs on unchanged content, whose new players already have the name "Tester". The name asked for
// here is one the naming rule accepts in the next test, so the refusal can only come from the
// record having a name.
TEST_F(RefereeCommandsTest, TheUsernameIsSetOnceUnderTheNamingRule)
{
    // A record that has a name keeps it: the name is permanent.
    start();
    EXPECT_EQ(answerOf({{"command", "SetUserFields"}, {"name", "Sharp Shooter"}}), "failure Error: Username already set");
    EXPECT_EQ(userData()["name"], "Tester");
}

// Dropping "name" from the new-player template leaves all three registered players nameless. Nine
// refused names come first and one accepted name after them, which also shows that a refused
// attempt does not use up the single choice.
TEST_F(RefereeCommandsTest, APlayerWithoutANameChoosesOneThatFollowsTheNamingRule)
{
    json content = GameServerLogic::loadContent(zptest::gameServerContentDir());
    content["newUserData"].erase("name");
    start(content);
    struct Case {
        const char* what;
        json name;
    };
    // The length is counted in bytes: 2 and 21 are refused, while the accepted "Sharp Shooter 7
    // Pass" has exactly 20. The accented name is only 10 bytes long, so it is refused for its
    // letter and not for its length. The last two rows cover a value of the wrong type and a
    // missing one.
    const std::vector<Case> refused = {
        {"two bytes", "Ab"},
        {"twenty-one bytes", std::string(21, 'a')},
        {"markup", "<b>Boss</b>"},
        {"a letter outside ASCII", "Jos\xc3\xa9 Cruz"},
        {"a word of the profanity list in any case", "Big ShIt 9"},
        {"a scanned fragment no allowed word excuses", "Cocky Dickson"},
        {"a fragment of the scan list in capitals", "DICKSON"},
        {"a number", 42},
        {"none", nullptr},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // A null in the table means the member is left out of the command altogether, not sent as
        // null.
        json command = {{"command", "SetUserFields"}};
        if (!c.name.is_null())
            command["name"] = c.name;
        const json reply = send(kPlayer, kSecret, command);
        EXPECT_EQ(answerIn(reply), "failure Error: Invalid name");
        // Two places are checked: the refusal must not send the client a name, and the record
        // asked for afterwards must not hold one either.
        EXPECT_FALSE(setUserData(reply).contains("name"));
        EXPECT_FALSE(userData().contains("name"));
    }

    // The fragment that the scan would catch stands inside "Pass", an allowed word, so this one
    // name covers both the excuse and the longest permitted length.
    const json reply = send(kPlayer, kSecret, {{"command", "SetUserFields"}, {"name", "Sharp Shooter 7 Pass"}});
    EXPECT_EQ(answerIn(reply), "success");
    EXPECT_EQ(setUserData(reply)["name"], "Sharp Shooter 7 Pass") << "a scanned fragment in an allowed word";
    EXPECT_EQ(userData()["name"], "Sharp Shooter 7 Pass");
    EXPECT_EQ(answerOf({{"command", "SetUserFields"}, {"name", "Another Name"}}), "failure Error: Username already set");
    EXPECT_EQ(userData()["name"], "Sharp Shooter 7 Pass");
    // The other player's record is its own; a word of the white list excuses its fragment.
    EXPECT_EQ(answerIn(send(kOther, kOtherSecret, {{"command", "SetUserFields"}, {"name", "Glass Cannon"}})), "success");
    EXPECT_EQ(userData()["name"], "Sharp Shooter 7 Pass");
}

// The refused code comes first, to show that a wrong try leaves the player free to enter a valid
// one. wasReferred is read with a default of false because a record may lack the member until a
// code is accepted. The valid code sent a second time then meets the mark and is refused.
TEST_F(RefereeCommandsTest, AReferralCodeMarksThePlayerReferredForGood)
{
    start();
    EXPECT_FALSE(userData().value("wasReferred", false));
    EXPECT_EQ(answerOf({{"command", "EnterReferralCode"}, {"code", "NOTACODE"}}), "failure Error: Invalid referral code");
    EXPECT_FALSE(userData().value("wasReferred", false));

    const json reply = send(kPlayer, kSecret, {{"command", "EnterReferralCode"}, {"code", "KALOFRIEND"}});
    EXPECT_EQ(answerIn(reply), "success");
    EXPECT_EQ(setUserData(reply)["wasReferred"], true);
    EXPECT_EQ(userData()["wasReferred"], true);
    EXPECT_EQ(answerOf({{"command", "EnterReferralCode"}, {"code", "KALOFRIEND"}}),
              "failure Error: Referral already entered");
    // Only the player who entered it.
    EXPECT_FALSE(setUserData(send(kOther, kOtherSecret, {{"command", "GetUserData"}})).value("wasReferred", false));
}

TEST_F(RefereeCommandsTest, TheChatLinkStateCarriesThePlayersOwnTeam)
{
    // New players without a team, so one can join.
    json content = GameServerLogic::loadContent(zptest::gameServerContentDir());
    // With "teamPicked" in the template a new player counts as already in a team and JoinTeam is
    // refused, as APlayerWhoseRecordHasATeamKeepsIt shows.
    content["newUserData"].erase("teamPicked");
    start(content);
    // A second connection to the store the running server uses; queries through it see what the
    // server has written, without going through a command.
    zpgameserver::PlayerStore reader(folder + "/" + zpgameserver::PlayerStore::kFileName);
    auto stateTeam = [&reader](const char* player) {
        // Gives -1 unless there is exactly one row for the player, so a missing state or a
        // duplicate one cannot pass for a team number. GetChatLinkState writes the row, so that
        // command must run before each reading.
        const json rows = reader.query("SELECT team FROM social_chat_link_states WHERE player_id = ?", {player});
        return rows.size() == 1 ? rows[0]["team"].get<std::int64_t>() : -1;
    };
    // Without a team, the one the player starts with.
    ASSERT_EQ(answerOf({{"command", "GetChatLinkState"}}), "success");
    // Teams count from 1, so the check below also rules out the -1 that stands for no single row.
    const std::int64_t starting = stateTeam(kPlayer);
    ASSERT_GE(starting, 1);

    // Team 3, the content's most joined, is not open.
    const std::int64_t joined = starting == 1 ? 2 : 1;
    // The joined team differs from the starting one by choice: 2 if the player started in 1,
    // otherwise 1. A state that was not refreshed by the next GetChatLinkState would still show
    // the starting team and fail.
    ASSERT_EQ(answerOf({{"command", "JoinTeam"}, {"team", joined}}), "success");
    ASSERT_EQ(answerOf({{"command", "GetChatLinkState"}}), "success");
    EXPECT_EQ(stateTeam(kPlayer), joined);
    // Another player's state keeps its own team.
    ASSERT_EQ(answerIn(send(kOther, kOtherSecret, {{"command", "GetChatLinkState"}})), "success");
    EXPECT_EQ(stateTeam(kOther), starting);
}

// The rule looks at the sender and the entry's "user": the same vote is refused from the author
// and taken from another player. Refusals are checked against the stored votes, not just the
// answer.
TEST_F(RefereeCommandsTest, NoPlayerVotesOnItsOwnEntry)
{
    start();
    zpgameserver::PlayerStore reader(folder + "/" + zpgameserver::PlayerStore::kFileName);
    auto votesOf = [&reader](const char* player) {
        return reader.query("SELECT entry_key, vote FROM contests_votes WHERE player_id = ?", {player}).size();
    };
    const json own = {{"user", kAuthor}, {"contest", 1765152000}, {"vote", 1}};
    const json others = {{"user", "D3516E0000000000000000000000C002"}, {"contest", 1765152000}, {"vote", 1}};
    struct Case {
        const char* what;
        json votes;
    };
    // In the mixed batch the permitted vote stands first, so a server that stored votes one by one
    // as it checked them would leave one row behind; the expected count of 0 means the batch is
    // refused as a whole. Vote 0 withdraws a vote and is refused for one's own entry all the same.
    for (const Case& c : {Case{"its own entry", json::array({own})}, Case{"a batch holding its own", json::array({others, own})},
                          Case{"taking a vote back", json::array({json{{"user", kAuthor}, {"contest", 1765152000}, {"vote", 0}}})}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(answerIn(send(kAuthor, kAuthorSecret, {{"command", "SetUpvotes"}, {"votes", c.votes}})),
                  "failure Error: You cannot vote on your own entry");
        EXPECT_EQ(votesOf(kAuthor), 0u);
    }
    // Another player's entry takes the author's vote, and the author's entry another's.
    EXPECT_EQ(answerIn(send(kAuthor, kAuthorSecret, {{"command", "SetUpvotes"}, {"votes", json::array({others})}})),
              "success");
    EXPECT_EQ(votesOf(kAuthor), 1u);
    EXPECT_EQ(answerOf({{"command", "SetUpvotes"}, {"votes", json::array({own})}}), "success");
    EXPECT_EQ(votesOf(kPlayer), 1u);
}

// Follows an entry from the request to the stored row. The name is set through SetUserFields
// first, because the stored design must carry the name from the server's record, which the request
// does not send.
TEST_F(RefereeCommandsTest, AContestEntryIsAnOwnedGunUnderANamedDesignByThePlayerOfRecord)
{
    json content = GameServerLogic::loadContent(zptest::gameServerContentDir());
    content["newUserData"].erase("name");
    start(content);
    addCardGrant();
    ASSERT_EQ(answerOf({{"command", "SetUserFields"}, {"name", "Sharp Shooter"}}), "success");
    zpgameserver::PlayerStore reader(folder + "/" + zpgameserver::PlayerStore::kFileName);
    // The player's entries of the contest (the start-up keeps the content's past ones too).
    auto entriesOf = [&reader](const char* player) {
        // The key joins the player with the number at the end of the contest's name: contest
        // Harvest-4200000000 gives entry-<player>-4200000000. Asking for that key keeps the
        // player's entries in other contests out of the count.
        return reader.query("SELECT row_json FROM contests_player_entries WHERE player_id = ? AND entry_key = ?",
                            {player, std::string("entry-") + player + "-4200000000"});
    };
    // The design travels as text inside the command's JSON, hence dump(). A null name leaves "N"
    // out, which makes the case without a name.
    auto entry = [](const std::string& gun, const json& name) {
        json design = {{"T", "KaloGun"},
                       {"K", gun},
                       {"M", json::array({json{{"N", "Attach"}, {"MN", "BarrelTip"}, {"MT", 1}, {"P", 0.5}}})}};
        if (!name.is_null())
            design["N"] = name;
        return json{{"command", "SetDesign"}, {"contest", "Harvest-4200000000"}, {"design", design.dump()}};
    };
    struct Case {
        const char* what;
        json command;
        const char* error;
    };
    // One thing is wrong in each row. M4 comes with a good name, so the gun is the reason for its
    // refusal; the others use the M1911, which the player owns, so the name is. "Night-Shade"
    // differs from the accepted names by its hyphen, not by its length.
    const std::vector<Case> refused = {
        {"a gun nobody is given", entry("M4", "Night Shade"), "Error: You do not own that gun"},
        {"no name", entry("M1911", nullptr), "Error: Invalid design name"},
        {"two bytes", entry("M1911", "Ab"), "Error: Invalid design name"},
        {"a long name with markup", entry("M1911", "<font size=99>" + std::string(290, 'x') + "</font>"),
         "Error: Invalid design name"},
        {"a sign", entry("M1911", "Night-Shade"), "Error: Invalid design name"},
        {"a word the filter blocks", entry("M1911", "Twat Shade"), "Error: Invalid design name"},
        {"a number", entry("M1911", 7), "Error: Invalid design name"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(answerOf(c.command), std::string("failure ") + c.error);
        EXPECT_TRUE(entriesOf(kPlayer).empty());
    }

    ASSERT_EQ(answerOf(entry("M1911", "Night Shade 2")), "success");
    const json rows = entriesOf(kPlayer);
    ASSERT_EQ(rows.size(), 1u);
    // Two layers of text have to be parsed: row_json is the stored row, and its "design" member is
    // again JSON in a string.
    const json row = json::parse(rows[0]["row_json"].get<std::string>());
    EXPECT_EQ(row["designName"], "Night Shade 2");
    const json design = json::parse(row["design"].get<std::string>());
    // The request's design has neither "U" nor "I". Both are filled in by the server, from the
    // record's name and from the ID of the sender, so an entry is signed by the player who sent
    // it.
    EXPECT_EQ(design["U"], "Sharp Shooter") << "the name on the player's record";
    EXPECT_EQ(design["I"], kPlayer);

    // The gun of a card in the other player's hand: refused before the card, taken after.
    EXPECT_EQ(answerIn(send(kOther, kOtherSecret, entry("M4", "Other Shade"))), "failure Error: You do not own that gun");
    ASSERT_EQ(answerIn(send(kOther, kOtherSecret, {{"command", "GrantCardForTest"}})), "success");
    EXPECT_EQ(answerIn(send(kOther, kOtherSecret, entry("M4", "Other Shade"))), "success");
    EXPECT_EQ(entriesOf(kOther).size(), 1u);
}

// The threshold is set to 3 in the content, then the player's standing is written straight into
// the store while the server runs. The scores 0 and 2.9 are refused and 3 is enough, so the bound
// itself is included.
TEST_F(RefereeCommandsTest, AContestEntryNeedsThePoliteStarsOfTheServersRecord)
{
    json content = GameServerLogic::loadContent(zptest::gameServerContentDir());
    json& config = content["tables"]["KaloConfig"][0]["configData"];
    ASSERT_TRUE(config.is_object());
    config["ReputationConfig"]["StarsNeededToMessage"] = 3;
    start(content);
    zpgameserver::PlayerStore reader(folder + "/" + zpgameserver::PlayerStore::kFileName);
    // Replaces the player's whole standing row, with a fair score of 10 and no mute, so that the
    // polite score is the only thing that changes from one call to the next.
    auto judge = [&reader](double polite) {
        reader.execute("INSERT OR REPLACE INTO trading_standing (player_id, fair_score, polite_score, mute_until_ms, "
                       "mute_reason) VALUES (?, 10, ?, 0, '')",
                       {kPlayer, polite});
    };
    auto entries = [&reader] {
        return reader.query("SELECT entry_key FROM contests_player_entries WHERE player_id = ?", {kPlayer});
    };
    const json design = {{"T", "KaloGun"},
                         {"K", "M1911"},
                         {"N", "Night Shade"},
                         {"M", json::array({json{{"N", "Attach"}, {"MN", "BarrelTip"}, {"MT", 1}, {"P", 0.5}}})}};
    const json enter = {{"command", "SetDesign"}, {"contest", "Harvest-4200000000"}, {"design", design.dump()}};
    // The comparison is with this first reading and not with an empty list, since the start-up may
    // bring entries of past contests. A success must add exactly one row to it.
    const json before = entries();
    // The record the request cannot speak for: a claimed score changes nothing.
    for (const double polite : {0.0, 2.9}) {
        SCOPED_TRACE(polite);
        judge(polite);
        // Works on a copy, so the "tradePoliteScore" of 10 is not carried into the accepted
        // request further down, which must pass on the stored score alone.
        json claiming = enter;
        claiming["tradePoliteScore"] = 10;
        EXPECT_EQ(answerOf(claiming), "failure Error: You cannot enter a contest until your reputation improves.");
        EXPECT_EQ(entries(), before);
    }
    judge(3);
    EXPECT_EQ(answerOf(enter), "success");
    EXPECT_EQ(entries().size(), before.size() + 1);
}

// Covers the three answers to CreateGunStatusRow: a refusal that neither stores nor sends a row, a
// new row for an owned gun, and the existing row when it is asked for again. The last matters
// most, as a row written anew would lose the card's place and loadout.
TEST_F(RefereeCommandsTest, AGunCardRowIsMadeOnlyForAnOwnedGunAndNeverMadeAnew)
{
    start();
    addCardGrant();
    zpgameserver::PlayerStore reader(folder + "/" + zpgameserver::PlayerStore::kFileName);
    // Null stands for no stored row, so is_null() on the result tells a refused creation from a
    // stored row. The reader works on the same file as the server and sees the row as soon as it
    // is written.
    auto storedRow = [&reader](const std::string& gun) {
        const json rows = reader.query("SELECT row_json FROM owned_cards WHERE player_id = ? AND card_key = ?",
                                       {kPlayer, gun});
        return rows.empty() ? json() : json::parse(rows[0]["row_json"].get<std::string>());
    };
    // Takes the first owned-card row from the table data in the reply, or null if the reply sends
    // none. Comparing it with storedRow() shows that client and store hold the same row.
    auto sentRow = [](const json& reply) {
        for (const json& clientCommand : reply["commands"])
            if (clientCommand["command"] == "AddToTables" && clientCommand["data"].contains("KaloOwnedCards"))
                return clientCommand["data"]["KaloOwnedCards"][0];
        return json();
    };
    auto create = [](const std::string& gun) {
        return json{{"command", "CreateGunStatusRow"}, {"gun", gun}, {"card", ""}};
    };
    // Two different refusals: the M4 is a gun of the catalogue that the player lacks, while RayGun
    // is not in the catalogue at all.
    for (const auto& [gun, error] : {std::pair{"M4", "failure Error: You do not own that gun"},
                                     std::pair{"RayGun", "failure Error: No such gun"}}) {
        SCOPED_TRACE(gun);
        const json reply = send(kPlayer, kSecret, create(gun));
        EXPECT_EQ(answerIn(reply), error);
        EXPECT_TRUE(sentRow(reply).is_null());
        EXPECT_TRUE(storedRow(gun).is_null());
    }

    const json made = send(kPlayer, kSecret, create("M1911"));
    ASSERT_EQ(answerIn(made), "success");
    EXPECT_EQ(sentRow(made)["key"], "M1911");
    // Gives the row values that a fresh one would not have, so the repeated request below can be
    // seen to keep them. The number 12.5 is stored as the text "12.500000", with six decimals, and
    // the comparison has to use that form.
    ASSERT_EQ(answerOf({{"command", "SetCardConfiguration"}, {"card", "M1911"}, {"dateModified", 5}, {"xLocation", 12.5},
                        {"yLocation", -3}, {"activeLoadout", 3}}),
              "success");
    const json kept = storedRow("M1911");
    ASSERT_EQ(kept["xLocation"], "12.500000");
    // Asked again (another device, a lost store): the stored row, its place and design kept.
    const json again = send(kPlayer, kSecret, create("M1911"));
    EXPECT_EQ(answerIn(again), "success");
    // The whole row is compared, not just its key, both as sent and as stored. A change to a
    // single column on the second request would show here.
    EXPECT_EQ(sentRow(again), kept);
    EXPECT_EQ(storedRow("M1911"), kept);

    // A card of the gun in hand makes it owned.
    ASSERT_EQ(answerOf({{"command", "GrantCardForTest"}}), "success");
    EXPECT_EQ(answerOf(create("M4")), "success");
    EXPECT_EQ(storedRow("M4")["key"], "M4");
}

// The same M4 design is refused, then accepted once a card of the gun is granted, so ownership
// through a card is the only thing that changed. A refusal reads "Invalid loadout" here, unlike
// the contest's and the card row's wording for a gun not owned.
TEST_F(RefereeCommandsTest, ADesignIsSavedForAGunOwnedThroughACardInHand)
{
    start();
    addCardGrant();
    zpgameserver::PlayerStore reader(folder + "/" + zpgameserver::PlayerStore::kFileName);
    // The stored key is the gun, two hyphens and the loadout index, so loadout 0 of the M4 is
    // "M4--0". The index is fixed at 0 here because save() sends no other.
    auto designsOf = [&reader](const std::string& gun) {
        return reader
            .query("SELECT row_json FROM loadouts_designs WHERE player_id = ? AND card_and_loadout = ?",
                   {kPlayer, gun + "--0"})
            .size();
    };
    auto save = [](const std::string& gun) {
        return json{{"command", "SetCardLoadout2"}, {"card", gun}, {"loadoutIndex", 0},
                    {"loadout", R"({"T":"KaloGun","K":")" + gun + R"(","N":"Mine"})"}, {"collectableCard", ""}};
    };
    EXPECT_EQ(answerOf(save("M4")), "failure Error: Invalid loadout");
    EXPECT_EQ(designsOf("M4"), 0u);
    EXPECT_EQ(answerOf(save("M1911")), "success") << "a gun every player is given";
    ASSERT_EQ(answerOf({{"command", "GrantCardForTest"}}), "success");
    EXPECT_EQ(answerOf(save("M4")), "success");
    EXPECT_EQ(designsOf("M4"), 1u);
    // The other player holds no M4 card.
    EXPECT_EQ(answerIn(send(kOther, kOtherSecret, save("M4"))), "failure Error: Invalid loadout");
}

// A design of the gun with its skin and attachments ("A" on one mount).
json designOf(const std::string& gun, const json& attachments, const json& skin = nullptr,
              const json& palette = nullptr)
{
    // "M" is an empty list of mounts, and a null argument leaves its member out, so a test can
    // give a palette or a skin without any attachments.
    json design = {{"T", "KaloGun"}, {"K", gun}, {"N", "Mine"}, {"M", json::array()}};
    if (!attachments.is_null())
        design["A"] = {{"Attach", attachments}};
    if (!skin.is_null())
        design["S"] = skin;
    if (!palette.is_null())
        design["P"] = palette;
    return design;
}

// The item gets a mount of its own, and onIt is the list of items placed on that mount. Nesting
// calls builds attachments on attachments, which the tests use to show that the rules reach below
// the first level.
json attachment(const std::string& key, const json& onIt = nullptr, const json& skin = nullptr)
{
    json item = {{"K", key}, {"M", json::array({json{{"N", "Attach"}, {"MT", 1}, {"P", 0.5}}})}};
    if (!onIt.is_null())
        item["A"] = {{"Attach", onIt}};
    if (!skin.is_null())
        item["S"] = skin;
    return item;
}

// Plain suppressors are something the player may use, so a list of them can be refused for its
// length but not for what is in it.
json suppressors(int count)
{
    json list = json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(attachment("Suppressor"));
    return list;
}

// Zone "1" takes whatever is given: an object with a pattern or a material, or a number, which the
// palette case uses together with a palette list.
json skinWith(const json& zone)
{
    return json{{"Z", {{"1", zone}}}};
}

// The content with owned copies of the suppressor that neither of the picker's lists offers:
// switched off, for another platform, in no list ("unlocksWithCard" "2"), of no type.
json contentWithRetiredAttachments()
{
    json content = GameServerLogic::loadContent(zptest::gameServerContentDir());
    json& attachments = content["tables"]["KaloAttachment"];
    // A copy, not a reference: the loop appends to the same array, which may move its elements.
    // The search must find the Suppressor row, since its result is dereferenced without a check.
    const json suppressor = *std::find_if(attachments.begin(), attachments.end(),
                                          [](const json& row) { return row["key"] == "Suppressor"; });
    const std::vector<std::tuple<const char*, const char*, json>> unlisted = {
        {"RetiredMuzzle", "isActive", "0"},
        {"OtherPlatformMuzzle", "productTarget", "256"},
        {"UnlistedMuzzle", "unlocksWithCard", "2"},
        {"UntypedMuzzle", "attachmentType", nullptr},
    };
    // Each new row is the suppressor with one column changed or, for a null value, removed, so a
    // refusal can be traced to that column.
    for (const auto& [key, column, value] : unlisted) {
        json row = suppressor;
        row["key"] = key;
        if (value.is_null())
            row.erase(column);
        else
            row[column] = value;
        attachments.push_back(row);
        // The player is also made an owner of the new attachment. Without this the refusal could
        // come from not owning it, and the test would say nothing about the lists.
        content["tables"]["KaloOwnedItems"].push_back(json{{"key", std::string("KaloAttachment+") + key},
                                                           {"isActive", "1"},
                                                           {"productTarget", "128"},
                                                           {"itemType", "KaloAttachment"},
                                                           {"itemKey", key}});
    }
    return content;
}

// The refused designs run first, on a gun with no saved design, so after each of them the store
// must still be empty. Then come the designs that are allowed, and last the same kinds of design
// before and after the player gets the card that unlocks them.
TEST_F(RefereeCommandsTest, ADesignCarriesOnlyAttachmentsAndPatternsThePlayerMayUseAndAtMost13Attachments)
{
    start(contentWithRetiredAttachments());
    addCardGrant();
    // This command gives the starting collection. The Legendary AK-47 card and the owned patterns
    // that the allowed designs rely on come from it, so it has to run before any of them is saved.
    ASSERT_EQ(answerOf({{"command", "GetGlobalCardCountAndPrice"}}), "success") << "the starting collection";
    zpgameserver::PlayerStore reader(folder + "/" + zpgameserver::PlayerStore::kFileName);
    // Returns the design's text exactly as stored, or null if loadout 0 of the gun has none.
    auto stored = [&reader](const std::string& gun) {
        const json rows =
            reader.query("SELECT row_json FROM loadouts_designs WHERE player_id = ? AND card_and_loadout = ?",
                         {kPlayer, gun + "--0"});
        return rows.empty() ? json() : json::parse(rows[0]["row_json"].get<std::string>())["loadout"];
    };
    auto save = [](const json& design) {
        return json{{"command", "SetCardLoadout2"},
                    {"card", design["K"]},
                    {"loadoutIndex", 0},
                    {"loadout", design.dump()},
                    {"collectableCard", ""}};
    };
    // Counts rows over all the reply's table updates, so 0 means that the client is sent no design
    // and 1 that the saved one is sent once.
    auto sentDesigns = [](const json& reply) {
        std::size_t rows = 0;
        for (const json& clientCommand : reply["commands"])
            if (clientCommand["command"] == "AddToTables" && clientCommand["data"].contains("KaloLoadouts"))
                rows += clientCommand["data"]["KaloLoadouts"].size();
        return rows;
    };
    const char* const kEpicRequired =
        "Error: The Red Dot Sight requires a Epic card for this gun in order to be equipped.";
    const char* const kLockedCharm = "Error: You must collect a card for this charm to equip it";
    const char* const kPattern = "Error: To use this pattern, you must collect its corresponding card.";
    const char* const kUnknown = "Error: Could not find attachment in database?";
    struct Case {
        const char* what;
        json design;
        const char* error;
    };
    // The demo pistol is every player's; the player holds no card of it, so its best rarity is 0.
    json nestedFourteen = suppressors(12);
    nestedFourteen.push_back(attachment("Suppressor", suppressors(1)));
    nestedFourteen.push_back(attachment("Suppressor"));
    // Cases on attachments and inner zones check that the rules follow nested items, and those on
    // the zone's "T" how its type is read. With T 1.0 or 1.5 the zone counts as a pattern although
    // it also names a material. 4294967298 is 2 to the 32nd plus 2: cut down to 32 bits it would
    // read as 2, but it is expected to be ignored, so the pattern is still checked.
    const std::vector<Case> refused = {
        {"14 attachments, one on another", designOf("DemoPistol", nestedFourteen),
         "Error: You can only add 13 attachments to your gun!"},
        {"a charm without its card", designOf("DemoPistol", json::array({attachment("LuckyCharm")})), kLockedCharm},
        {"an Epic attachment on a gun without a card", designOf("DemoPistol", json::array({attachment("RedDot")})),
         kEpicRequired},
        {"a charm on an attachment", designOf("DemoPistol", json::array({attachment("Suppressor", json::array({attachment("LuckyCharm")}))})),
         kLockedCharm},
        {"an attachment the catalogue lacks", designOf("DemoPistol", json::array({attachment("RayScope")})), kUnknown},
        {"a switched-off attachment", designOf("DemoPistol", json::array({attachment("RetiredMuzzle")})), kUnknown},
        {"another platform's attachment", designOf("DemoPistol", json::array({attachment("OtherPlatformMuzzle")})),
         kUnknown},
        {"an attachment in no list", designOf("DemoPistol", json::array({attachment("UnlistedMuzzle")})), kUnknown},
        {"an attachment of no type", designOf("DemoPistol", json::array({attachment("UntypedMuzzle")})), kUnknown},
        {"a gun as an attachment", designOf("DemoPistol", json::array({json{{"T", "KaloGun"}, {"K", "AK-47"}}})), kUnknown},
        {"a pattern not owned", designOf("DemoPistol", nullptr, skinWith({{"P", "Woodland"}})), kPattern},
        {"a pattern not owned in the palette", designOf("DemoPistol", nullptr, skinWith(1), json::array({json::array({255, 0, 0}), json{{"P", "UrbanCamo"}}})),
         kPattern},
        {"a pattern not owned in an owned one", designOf("DemoPistol", nullptr, skinWith({{"P", "SunsetFade"}, {"Z", {{"a", {{"P", "Woodland"}}}}}})),
         kPattern},
        {"a pattern not owned on an attachment", designOf("DemoPistol", json::array({attachment("Suppressor", nullptr, skinWith({{"P", "Woodland"}}))})),
         kPattern},
        {"a pattern the catalogue lacks", designOf("DemoPistol", nullptr, skinWith({{"P", "NoSuchPattern"}})), kPattern},
        // The device reads a zone's type from any number that fits 32 bits, cut to a whole one.
        {"a pattern typed 1.0 over a material", designOf("DemoPistol", nullptr, skinWith({{"M", "Gold"}, {"T", 1.0}, {"P", "Woodland"}})),
         kPattern},
        {"a pattern typed 1.5 over a material", designOf("DemoPistol", nullptr, skinWith({{"M", "Gold"}, {"T", 1.5}, {"P", "Woodland"}})),
         kPattern},
        {"a type past 32 bits, which the device ignores", designOf("DemoPistol", nullptr, skinWith({{"T", 4294967298LL}, {"P", "Woodland"}})),
         kPattern},
        {"attachments that are not a list", [] { json d = designOf("DemoPistol", nullptr); d["A"] = {{"Attach", attachment("Suppressor")}}; return d; }(),
         "Error: Invalid loadout"},
    };
    // All of these use the DemoPistol and none may be stored, so the null check holds from the
    // first case to the last. It would fail after a successful save, which is why the allowed
    // designs come later.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        const json reply = send(kPlayer, kSecret, save(c.design));
        EXPECT_EQ(answerIn(reply), std::string("failure ") + c.error);
        EXPECT_EQ(sentDesigns(reply), 0u);
        EXPECT_TRUE(stored(c.design["K"]).is_null());
    }
    // Valid JSON of the wrong kind: an array parses without error, so the refusal has to come from
    // checking that the design is an object.
    EXPECT_EQ(
        answerOf({{"command", "SetCardLoadout2"}, {"card", "DemoPistol"}, {"loadoutIndex", 0}, {"loadout", "[1, 2]"}}),
        "failure Error: Invalid loadout")
        << "a design that is no item";

    // What the device lets the player build.
    json nestedThirteen = suppressors(11);
    // Eleven suppressors plus one that carries another make 12 items in the list but 13 in all.
    // That is the most the limit permits when attachments on attachments are counted too.
    nestedThirteen.push_back(attachment("Suppressor", suppressors(1)));
    // In the last design zone "3" names the Woodland pattern, which the player does not own,
    // beside the material Gold and without a "T". It is accepted because such a zone counts as a
    // material; the refused cases with T 1.0 and 1.5 show the same zone read as a pattern.
    const std::vector<std::pair<const char*, json>> allowed = {
        {"13 attachments, one on another", designOf("DemoPistol", nestedThirteen)},
        {"an Epic attachment on a gun with a Legendary card", designOf("AK-47", json::array({attachment("RedDot")}))},
        {"patterns of a card in hand (locked by the player) and owned items, a colour and a material",
         designOf("DemoPistol", nullptr,
                  json{{"Z",
                        {{"1", {{"P", "TigerStripe"}, {"Z", {{"a", 0}, {"b", {{"P", "PlainWeave"}}}}}}},
                         {"2", 1},
                         {"3", {{"M", "Gold"}, {"P", "Woodland"}}}}}},
                  json::array({json::array({255, 0, 0}), json{{"P", "SunsetFade"}}}))},
    };
    for (const auto& [what, design] : allowed) {
        SCOPED_TRACE(what);
        const json reply = send(kPlayer, kSecret, save(design));
        EXPECT_EQ(answerIn(reply), "success");
        EXPECT_EQ(sentDesigns(reply), 1u);
        // Compared as text, so the server must keep the design as it was sent, with no member
        // added, dropped or rewritten.
        EXPECT_EQ(stored(design["K"]), design.dump());
    }

    // A card unlocks: the charm's own card, the pattern's card.
    for (const auto& [card, design, before] :
         {std::tuple{"DemoLuckyCharmCard", designOf("DemoPistol", json::array({attachment("LuckyCharm")})),
                     kLockedCharm},
          std::tuple{"DemoWoodlandCard", designOf("DemoPistol", nullptr, skinWith({{"P", "Woodland"}})), kPattern}}) {
        SCOPED_TRACE(card);
        // The same design is sent before and after the grant, so the card is all that can turn the
        // refusal into a success.
        EXPECT_EQ(answerOf(save(design)), std::string("failure ") + before);
        ASSERT_EQ(answerOf({{"command", "GrantCardForTest"}, {"card", card}}), "success");
        EXPECT_EQ(answerOf(save(design)), "success");
        EXPECT_EQ(stored(design["K"]), design.dump());
    }
    // A card of the gun below the attachment's rarity is not enough; an Epic one is.
    const json redDot = designOf("M4", json::array({attachment("RedDot")}));
    // The cards add up, since none is taken back, so the order from lower to higher matters: with
    // FrontierM44 granted first, the other two saves would succeed as well. An empty answer in the
    // table stands for success.
    for (const auto& [card, answer] : {std::pair{"FrontierM41", kEpicRequired}, std::pair{"FrontierM43", kEpicRequired},
                                       std::pair{"FrontierM44", ""}}) {
        SCOPED_TRACE(card);
        ASSERT_EQ(answerOf({{"command", "GrantCardForTest"}, {"card", card}}), "success");
        EXPECT_EQ(answerOf(save(redDot)), std::string(answer).empty() ? "success" : std::string("failure ") + answer);
    }
    // The other player holds none of the cards the player was given.
    EXPECT_EQ(
        answerIn(send(kOther, kOtherSecret, save(designOf("DemoPistol", json::array({attachment("LuckyCharm")}))))),
        std::string("failure ") + kLockedCharm);
}

// The content with the Base 2021 Gold variant's Series 1 reward ending at the given time
// (milliseconds; null: no deadline, as the content has it).
json setRewardContent(const json& deadline)
{
    // Returns the content untouched for a null deadline. Otherwise only the B21Gold variant
    // changes, and the time is in milliseconds since the epoch.
    json content = GameServerLogic::loadContent(zptest::gameServerContentDir());
    for (json& variant : content["tables"]["KaloCollectableSetVariant"])
        if (variant["key"] == "B21Gold" && !deadline.is_null()) {
            // The content's relative deadlines ("$msInDays+3") are not JSON until the server reads them.
            const std::regex relative(R"(\$msInDays\+[0-9]+)");
            // The replacement turns every relative deadline in this variant's text into 0 so that
            // it parses. Series 1 then gets its real time, and any other reward that had a
            // relative deadline is left at 0, so claims in these tests should stay with Series 1.
            json rewards = json::parse(std::regex_replace(variant["rewards"].get<std::string>(), relative, "0"));
            rewards["Series 1"]["Deadline"] = deadline;
            variant["rewards"] = rewards.dump();
        }
    return content;
}

std::int64_t wallSeconds()
{
    // Cut to whole seconds, so the value can lie up to a second behind the real clock but not
    // ahead of it.
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Looks at a reward's lock from two sides: cardRow() reads what was stored for the claiming
// player, and tradeable() asks as another player, because the lock shows in what others can trade
// for. The two can differ, as a locked row may still offer its copies when there is a spare one.
class SetRewardLockTest : public RefereeCommandsTest {
protected:
    // The player's stored row of the card.
    json cardRow(const std::string& card)
    {
        // The reader is opened at each call, so it follows folder when a test moves on to a second
        // server.
        zpgameserver::PlayerStore reader(folder + "/" + zpgameserver::PlayerStore::kFileName);
        const json rows = reader.query(
            "SELECT row_json FROM home_collectable_cards WHERE player_id = ? AND card_key = ?", {kPlayer, card});
        return rows.empty() ? json() : json::parse(rows[0]["row_json"].get<std::string>());
    }
    // The copies of the card another player finds the player offering for trade (0: none).
    std::int64_t tradeable(const std::string& card)
    {
        // The player missing from the owners and a count of 0 come out the same here: nothing of
        // this card is on offer.
        const json reply = send(kOther, kOtherSecret, {{"command", "FindUsersWithCard"}, {"card", card}});
        for (const json& clientCommand : reply["commands"])
            if (clientCommand["command"] == "RespondToIndex" && clientCommand["response"].is_array())
                for (const json& owner : clientCommand["response"])
                    if (owner.value("userID", "") == kPlayer)
                        return owner["count"].get<std::int64_t>();
        return 0;
    }
    json claim()
    {
        // The set, the group and the variant have to match the reward that setRewardContent()
        // gives its deadline; another group would be claimed under a different deadline.
        return send(
            kPlayer, kSecret,
            {{"command", "ClaimSetReward"}, {"set", "Base2021"}, {"group", "Series 1"}, {"variant", "B21Gold"}});
    }
};

// The player holds two copies of B21GoldS1A and one each of B21GoldS1B and B21GoldS1C; he locked
// B21GoldS1C himself.
TEST_F(SetRewardLockTest, AClaimHoldsOnlyTheLastCopyOfEachCardUntilTheDeadlineAndKeepsThePlayersOwnLock)
{
    // Three days ahead in milliseconds: 3 times 86400 seconds times 1000 adds 259,200,000. That is
    // far enough that the deadline cannot pass while the test runs.
    const std::int64_t deadline = (wallSeconds() + 3 * 86400) * 1000;
    start(setRewardContent(deadline));
    // The player's own lock is set before the claim, so that the claim meets a card which is
    // already locked and must leave that lock as it is.
    ASSERT_EQ(answerOf({{"command", "SetCollectableCardFlags"}, {"card", "B21GoldS1C"}, {"locked", true}}), "success");
    ASSERT_EQ(answerIn(claim()), "success");
    // All three cards get the lockTime, the one with a spare copy too, while "locked" stays what
    // the player made it. The two columns are separate locks, and a claim that wrote "locked"
    // would show as "1" on the first two cards.
    for (const auto& [card, locked] :
         {std::pair{"B21GoldS1A", "0"}, std::pair{"B21GoldS1B", "0"}, std::pair{"B21GoldS1C", "1"}}) {
        SCOPED_TRACE(card);
        const json row = cardRow(card);
        EXPECT_EQ(row["lockTime"], std::to_string(deadline));
        EXPECT_EQ(row["locked"], locked) << "the player's own lock is his";
    }
    // Both copies are offered, not one: the hold applies while a trade would take the last copy,
    // and with two in hand it does not reduce the count.
    EXPECT_EQ(tradeable("B21GoldS1A"), 2) << "a card with a spare copy stays tradable";
    EXPECT_EQ(tradeable("B21GoldS1B"), 0) << "the last copy is held until the deadline";
    EXPECT_EQ(tradeable("B21GoldS1C"), 0) << "locked by the player";
    // The player lifts his own lock; the reward's lock still holds the last copy.
    ASSERT_EQ(answerOf({{"command", "SetCollectableCardFlags"}, {"card", "B21GoldS1C"}, {"locked", false}}), "success");
    // Lifting the player's lock must not clear lockTime. If it did, a player could lock and unlock
    // a card to end the reward's hold early.
    EXPECT_EQ(cardRow("B21GoldS1C")["lockTime"], std::to_string(deadline));
    EXPECT_EQ(tradeable("B21GoldS1C"), 0);
}

TEST_F(SetRewardLockTest, WithoutADeadlineNothingIsLockedAndAfterItsDeadlineTheLastCopyIsTradableAgain)
{
    // With no deadline in the content the claim still succeeds, and the cards must come out as
    // they went in: no lockTime, not locked, and every copy on offer.
    start(setRewardContent(nullptr));
    const json reply = claim();
    ASSERT_EQ(answerIn(reply), "success");
    for (const char* card : {"B21GoldS1A", "B21GoldS1B", "B21GoldS1C"}) {
        SCOPED_TRACE(card);
        EXPECT_EQ(cardRow(card).value("locked", ""), "0");
        EXPECT_FALSE(cardRow(card).contains("lockTime"));
        // Two copies of the first card and one of each other card are what the player held before
        // the claim, so nothing is held back.
        EXPECT_EQ(tradeable(card), std::string(card) == "B21GoldS1A" ? 2 : 1);
    }

    // A deadline at the next second: held at the claim, tradable once it passed.
    folder = zptest::freshFolder("referee-set-reward-deadline");
    // Taken as a whole second because the wait below compares whole seconds. The deadline is at
    // most a second away, so the test checks the stored lockTime after the claim and not the
    // offer, which might already be open again.
    const std::int64_t deadlineSecond = wallSeconds() + 1;
    start(setRewardContent(deadlineSecond * 1000));
    ASSERT_EQ(answerIn(claim()), "success");
    EXPECT_EQ(cardRow("B21GoldS1B")["lockTime"], std::to_string(deadlineSecond * 1000));
    // The loop ends when the clock's second has reached the deadline's, so the time is then at or
    // past the deadline and the next question must find the card on offer.
    while (wallSeconds() < deadlineSecond)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(tradeable("B21GoldS1B"), 1);
    // The hold ends by the clock alone: no command was sent to lift it, and the claim left nothing
    // in "locked" that would need clearing.
    EXPECT_EQ(cardRow("B21GoldS1B").value("locked", ""), "0");
}

// The content with merges of every kind the rules count, each granting a Tier 2 AK-47, and a
// merge switched off and one for another platform.
json mergeContent()
{
    json content = GameServerLogic::loadContent(zptest::gameServerContentDir());
    // The columns are the key, the source rule, isActive and productTarget. The first two rows
    // share one rule and differ from a usable merge by "0" in the one column and "256" in the
    // other, so their refusal cannot come from the cards.
    const std::vector<std::tuple<const char*, json, const char*, const char*>> merges = {
        {"RetiredPairs", json::parse(R"([{"Set": "FrontierSet", "Variant": "Tier1", "Quantity": 2}])"), "0", "128"},
        {"ElsewherePairs", json::parse(R"([{"Set": "FrontierSet", "Variant": "Tier1", "Quantity": 2}])"), "1", "256"},
        {"SameGunType", json::parse(R"([{"Match": "KaloGun.gunType", "ForceFullMatch": true, "Quantity": 2}])"), "1",
         "128"},
        {"SameName", json::parse(R"([{"Match": "name", "ForceFullMatch": true, "Quantity": 2}])"), "1", "128"},
        {"AnyGunCard", json::parse(R"([{"Match": "KaloGun.gunType", "Quantity": 1}])"), "1", "128"},
        {"PistolCard", json::parse(R"([{"Limit": ["KaloGun.gunType", "=", "Pistol"], "Quantity": 1}])"), "1", "128"},
        {"GlockByName", json::parse(R"([{"Limit": ["name", "LIKE", "%glock%"], "Quantity": 1}])"), "1", "128"},
    };
    // The source is stored as text, hence the dump(). The key doubles as the name and as the entry
    // in the rewards, so a merge added to the table above needs no further wiring.
    for (const auto& [key, source, active, target] : merges) {
        content["tables"]["KaloMerge"].push_back(json{{"key", key},
                                                      {"name", key},
                                                      {"isActive", active},
                                                      {"productTarget", target},
                                                      {"source", source.dump()},
                                                      {"showNotifications", "1"}});
        content["merging"]["rewards"][key] = {{"cards", json::array({"FrontierAK472"})}};
    }
    return content;
}

// Refused merges must leave every count as it was and send no reward. Then the allowed ones run
// together and their total effect is counted, which shows that a merge takes exactly the cards it
// was given and pays once.
TEST_F(RefereeCommandsTest, AMergeTakesOnlyAUsableRowAndCardsThatMeetEveryMatchKindAndLimit)
{
    start(mergeContent());
    ASSERT_EQ(answerOf({{"command", "GetGlobalCardCountAndPrice"}}), "success") << "the starting collection";
    zpgameserver::PlayerStore reader(folder + "/" + zpgameserver::PlayerStore::kFileName);
    // Reads all the player's cards in a fixed order, so two readings can be compared as a whole
    // and a change to any card shows.
    auto counts = [&reader] {
        return reader.query("SELECT card_key, count FROM home_collectable_cards WHERE player_id = ? ORDER BY card_key",
                            {kPlayer});
    };
    auto merge = [](const char* combineType, const std::vector<std::string>& cards) {
        return json{{"command", "MergeCards"}, {"combineType", combineType}, {"cards", cards}};
    };
    const std::string ak = "FrontierAK471";  // an assault rifle card, 21 copies
    struct Case {
        const char* what;
        json command;
        const char* error;
    };
    // Each of the last five cases breaks one kind of rule: a full match on the gun type or on the
    // name, a match that needs a gun at all, and the limits "=" and "LIKE". The sticker has no
    // gun, so there is no gun type to match even with a quantity of 1.
    const std::vector<Case> refused = {
        {"a merge switched off", merge("RetiredPairs", {ak, ak}), "Error: Unknown merge"},
        {"another platform's merge", merge("ElsewherePairs", {ak, ak}), "Error: Unknown merge"},
        {"a rifle and a pistol for one gun type", merge("SameGunType", {ak, "FrontierGlock172"}),
         "Error: Not enough cards"},
        {"two names for one name", merge("SameName", {ak, "DemoAK47Common"}), "Error: Not enough cards"},
        {"a card without a gun for a gun's column", merge("AnyGunCard", {"Sticker_Starter-Fox"}),
         "Error: Not enough cards"},
        {"a rifle for a pistol", merge("PistolCard", {ak}), "Error: Not enough cards"},
        {"a name unlike the pattern", merge("GlockByName", {ak}), "Error: Not enough cards"},
    };
    const json before = counts();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        const json reply = send(kPlayer, kSecret, c.command);
        EXPECT_EQ(answerIn(reply), std::string("failure ") + c.error);
        EXPECT_EQ(counts(), before);
        for (const json& clientCommand : reply["commands"])
            EXPECT_NE(clientCommand["command"], "GotReward");
    }

    // Every rule that refused cards above takes fitting ones here. GlockByName has its pattern in
    // small letters and still takes a card whose name is written in another case.
    const std::vector<std::pair<const char*, json>> allowed = {
        {"two cards of rifles", merge("SameGunType", {ak, "GoldAK47Card"})},
        {"two copies of one name", merge("SameName", {ak, ak})},
        {"a card of a gun", merge("AnyGunCard", {"DemoAK47Common"})},
        {"a pistol", merge("PistolCard", {"FrontierGlock172"})},
        {"a name like the pattern in another case", merge("GlockByName", {"FrontierGlock173"})},
    };
    for (const auto& [what, command] : allowed) {
        SCOPED_TRACE(what);
        EXPECT_EQ(answerOf(command), "success");
    }
    const json after = counts();
    auto countOf = [](const json& rows, const std::string& card) {
        for (const json& row : rows)
            if (row["card_key"] == card)
                return row["count"].get<std::int64_t>();
        return std::int64_t{0};
    };
    // Three copies go: one in SameGunType, beside the gold card, and two in SameName. The five
    // allowed merges each pay one FrontierAK472. The cards in the loop below were used once each
    // and must be down by one.
    EXPECT_EQ(countOf(after, ak), countOf(before, ak) - 3);
    EXPECT_EQ(countOf(after, "FrontierAK472"), countOf(before, "FrontierAK472") + 5) << "one reward a merge";
    for (const char* card : {"GoldAK47Card", "DemoAK47Common", "FrontierGlock172", "FrontierGlock173"})
        EXPECT_EQ(countOf(after, card), countOf(before, card) - 1) << card;
}

// The content with its Frontier packs in early access: on sale from StartDate in a day, to gold
// pass holders from StartDateGoldPass (none: not given).
json earlyAccessContent(const json& goldPassStart, bool perks)
{
    json content = GameServerLogic::loadContent(zptest::gameServerContentDir());
    // Milliseconds as a double, so that fractions of a day can be added directly and the dates go
    // into the content as numbers.
    const double nowMs = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    const double dayMs = 86400000.0;
    for (json& row : content["tables"]["KaloCollectableCardStore"])
        if (row["key"] == "default") {
            // The second item of the first section, which is what the test buys with sectionIndex
            // 0 and itemIndex 1. If the store's order changes, both have to change together.
            json& item = row["store"]["Sections"][0]["Items"][1];
            item["StartDate"] = nowMs + dayMs;
            if (!goldPassStart.is_null())
                item["StartDateGoldPass"] = nowMs + goldPassStart.get<double>() * dayMs;
        }
    // The perks go into the new-player template and last 30 days, so they must be in the content
    // before start() registers the players.
    if (perks)
        content["newUserData"]["seasonPassPerksUntil"] = nowMs + 30 * dayMs;
    return content;
}

// Adds nothing to the fixture; it gives the early access test a suite name of its own.
class EarlyAccessTest : public RefereeCommandsTest {};

TEST_F(EarlyAccessTest, AnItemBeforeItsStartIsSoldOnlyToGoldPassHoldersFromTheirDate)
{
    const json rubyPack = {{"command", "BuyCollectableCardPack"}, {"sectionIndex", 0}, {"itemIndex", 1},
                           {"packIndex", 0}, {"sectionName", "CARD PACKS"}, {"itemName", "Frontier Packs"},
                           {"packName", "Ruby Pack"}};
    struct Case {
        const char* what;
        json goldPassStart;  // days from now; null: none
        bool perks;
        const char* answer;
    };
    // All cases lie before the item's own start, which is a day away. A passed gold pass date
    // without perks says what is missing; with no such date, or one still 12 hours ahead (0.5
    // days), the pack is unknown even to a holder. Only a passed date together with perks sells
    // it.
    const std::vector<Case> cases = {
        {"gold pass date passed, no perks", -1.0, false, "failure Error: Gold Pass required for early access"},
        {"no gold pass date, no perks", nullptr, false, "failure Error: Unknown pack"},
        {"no gold pass date, perks", nullptr, true, "failure Error: Unknown pack"},
        {"gold pass date ahead, perks", 0.5, true, "failure Error: Unknown pack"},
        {"gold pass date passed, perks", -1.0, true, "success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new store: the perks come from the template a new player is made from,
        // and a purchase in one case would change the rubies of the next.
        folder = zptest::freshFolder("referee-early-access");
        start(earlyAccessContent(c.goldPassStart, c.perks));
        const std::int64_t rubies = userData()["rubies"].get<std::int64_t>();
        EXPECT_EQ(answerOf(rubyPack), c.answer);
        // The Ruby Pack costs 50, taken on success alone. A refusal has to leave the balance as it
        // was.
        EXPECT_EQ(userData()["rubies"].get<std::int64_t>(), rubies - (std::string(c.answer) == "success" ? 50 : 0));
    }
}

// ---- contests' teams and limits, the event games, profiles of other players ----

// The UTC month of the server's clock, as "JoinTeam" counts it.
int serverMonth()
{
    // In UTC, not local time, so the month agrees with the server's near the turn of a month in
    // any time zone. tm_mon counts from 0, so July is 6 and the result 7.
    const std::time_t at = std::time(nullptr);
    std::tm fields{};
    gmtime_r(&at, &fields);
    return fields.tm_mon + 1;
}

// The shipped content whose new players have no team yet, with this month's join figures of the
// three teams (null: no row).
json contentWithoutATeam(const std::vector<json>& joins = {})
{
    // Without joins only the team is taken from new players and the shipped figures stay. With
    // joins, exactly three entries are expected, one per team in order.
    json content = GameServerLogic::loadContent(zptest::gameServerContentDir());
    content["newUserData"].erase("teamPicked");
    if (joins.empty())
        return content;
    json& rows = content["tables"]["KaloTeamStats"];
    // For July the keys are Team1Joined7 to Team3Joined7. The shipped row for the month is removed
    // first, because a second row with the same key would leave open which figure counts.
    for (int team = 1; team <= 3; ++team) {
        const std::string key = "Team" + std::to_string(team) + "Joined" + std::to_string(serverMonth());
        for (auto row = rows.begin(); row != rows.end(); ++row)
            if ((*row)["key"] == key) {
                // Erasing invalidates the iterator, so the loop has to stop right after it.
                rows.erase(row);
                break;
            }
        // A null figure adds no row, and as the old one is already gone, the team has no figure at
        // all this month.
        const json& figure = joins[static_cast<std::size_t>(team - 1)];
        if (!figure.is_null())
            rows.push_back({{"key", key}, {"name", key}, {"dateModified", 2}, {"isActive", "1"}, {"productTarget", "128"},
                            {"value", figure}});
    }
    return content;
}

// The "KaloTeamStats" rows a reply sends, by key.
std::map<std::string, std::string> sentTeamFigures(const json& reply)
{
    // The figures are text, and get() throws on a number, so a row sent with the wrong type fails
    // the test. Comparing the whole map also shows that no further team's figure was sent.
    std::map<std::string, std::string> figures;
    for (const json& clientCommand : reply["commands"])
        if (clientCommand["command"] == "AddToTables" && clientCommand["data"].contains("KaloTeamStats"))
            for (const json& row : clientCommand["data"]["KaloTeamStats"])
                figures[row["key"].get<std::string>()] = row["value"].get<std::string>();
    return figures;
}

// Runs on unchanged content, in which a new player already has team 2. The refusal must not write
// a membership either, so the table of teams stays empty.
TEST_F(RefereeCommandsTest, APlayerWhoseRecordHasATeamKeepsIt)
{
    start();
    ASSERT_EQ(userData()["teamPicked"], true);
    EXPECT_EQ(answerOf({{"command", "JoinTeam"}, {"team", 1}}), "failure Error: You are already in a team");
    EXPECT_EQ(userData()["team"], 2);
    zpgameserver::PlayerStore reader(folder + "/" + zpgameserver::PlayerStore::kFileName);
    EXPECT_TRUE(reader.query("SELECT team FROM contestvoting_teams").empty());
}

TEST_F(RefereeCommandsTest, NobodyJoinsTheTeamThePickerHidesAndATeamIsNeverSwitched)
{
    struct Case {
        const char* what;
        std::vector<json> joins;
        int hidden;
    };
    // The greatest figure is hidden, and a tie goes to the higher number: 5, 9, 9 hides team 3. A
    // figure counts by its leading digits, so "12 players" is 12 and beats 8 and 5. A missing row
    // is a case apart: it hides team 1, although team 3 has 9.
    const std::vector<Case> cases = {
        {"team 2 leads", {"3", "8", "5"}, 2},
        {"a tie goes to the higher number", {"4", "4", "2"}, 2},
        {"all equal", {"7", "7", "7"}, 3},
        {"team 3 ties team 2", {"5", "9", "9"}, 3},
        {"a figure with words after it", {"12 players", "8", "5"}, 1},
        {"a missing figure hides team 1", {"3", nullptr, "9"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder = zptest::freshFolder("referee-teams");
        start(contentWithoutATeam(c.joins));
        zpgameserver::PlayerStore store(folder + "/" + zpgameserver::PlayerStore::kFileName);
        // The hidden team is tried first, while the player has no team, so the answer is about the
        // team and not about the player. No member of the record may be sent and no row written.
        const json refused = send(kPlayer, kSecret, {{"command", "JoinTeam"}, {"team", c.hidden}});
        EXPECT_EQ(answerIn(refused), "failure Error: That team is not open to new members this month");
        EXPECT_TRUE(setUserData(refused).empty());
        EXPECT_TRUE(store.query("SELECT team FROM contestvoting_teams").empty());
        EXPECT_FALSE(userData().contains("teamPicked"));

        // The lowest open team. The team numbers add up to 6, so 6 less the hidden and the joined
        // team is the remaining one: with 2 hidden and 1 joined that is 3.
        const int other = c.hidden == 1 ? 2 : 1;
        ASSERT_EQ(answerOf({{"command", "JoinTeam"}, {"team", other}}), "success");
        EXPECT_EQ(userData()["team"], other);
        // Once in a team, no other: neither the third one nor the hidden one.
        for (const int team : {6 - c.hidden - other, c.hidden})
            EXPECT_EQ(answerOf({{"command", "JoinTeam"}, {"team", team}}), "failure Error: You are already in a team");
        EXPECT_EQ(userData()["team"], other);
    }
}

// The figures are live: joins by one player move which team is closed for the next. Three players
// are used because each of them can join once.
TEST_F(RefereeCommandsTest, TheJoinsCountTowardsTheHiddenTeamAndEveryPickerLearnsThem)
{
    // 8, 8, 7: team 2 is hidden until a join makes team 3 tie it.
    start(contentWithoutATeam({"8", "8", "7"}));
    const std::string month = std::to_string(serverMonth());
    EXPECT_EQ(answerOf({{"command", "JoinTeam"}, {"team", 2}}), "failure Error: That team is not open to new members this month");
    // Takes team 3 from 7 to 8. The reply brings only the figure that changed, so the joining
    // player's client counts the same as the server.
    const json joined = send(kPlayer, kSecret, {{"command", "JoinTeam"}, {"team", 3}});
    ASSERT_EQ(answerIn(joined), "success");
    EXPECT_EQ(sentTeamFigures(joined), (std::map<std::string, std::string>{{"Team3Joined" + month, "8"}}));

    // 8, 8, 8: now team 3 is hidden, and team 2 open.
    EXPECT_EQ(answerIn(send(kOther, kOtherSecret, {{"command", "JoinTeam"}, {"team", 3}})),
              "failure Error: That team is not open to new members this month");
    // The other players' start-up brings the figure the join changed, as their pickers count.
    const json startUp = send(kAuthor, kAuthorSecret, {{"command", "GetUserData"}});
    EXPECT_EQ(sentTeamFigures(startUp), (std::map<std::string, std::string>{{"Team3Joined" + month, "8"}}));
    // This join succeeds where the first player was refused team 2 a moment ago, since the tie at
    // 8 now hides team 3. It brings team 2 to 9, and the next start-up sends both changed figures.
    EXPECT_EQ(answerIn(send(kOther, kOtherSecret, {{"command", "JoinTeam"}, {"team", 2}})), "success");
    EXPECT_EQ(sentTeamFigures(send(kAuthor, kAuthorSecret, {{"command", "GetUserData"}})),
              (std::map<std::string, std::string>{{"Team2Joined" + month, "9"}, {"Team3Joined" + month, "8"}}));
}

// The topic's limits are checked over the whole design: items on items, zones inside patterns, the
// palette, and the skins of attachments. The refused designs are small and break one limit each;
// the allowed one uses all these places at once.
TEST_F(RefereeCommandsTest, AContestEntryCarriesOnlyAttachmentsAndPatternsItsTopicAllows)
{
    // The entering contest's topic: scopes only, camouflage only (written with "==").
    json content = GameServerLogic::loadContent(zptest::gameServerContentDir());
    for (json& topic : content["tables"]["KaloContestTopics"])
        if (topic["key"] == "Harvest") {
            // One limit is written with "==" and the other with "=", so both spellings have to be
            // understood by whatever evaluates the topic's queries.
            topic["attachmentLimitQuery"] = "category == 'Scope'";
            topic["patternLimitQuery"] = "category = 'Camouflage'";
        }
    start(content);
    zpgameserver::PlayerStore reader(folder + "/" + zpgameserver::PlayerStore::kFileName);
    auto entries = [&reader] {
        return reader.query("SELECT row_json FROM contests_player_entries WHERE entry_key = ?",
                            {std::string("entry-") + kPlayer + "-4200000000"});
    };
    // Fills in the type, gun and name, so the cases need only give attachments and paint. The gun
    // is owned and the name valid, which leaves the topic's limits as the reason for a refusal.
    auto entry = [](json design) {
        design["T"] = "KaloGun";
        design["K"] = "M1911";
        design["N"] = "Camo Scope";
        return json{{"command", "SetDesign"}, {"contest", "Harvest-4200000000"}, {"design", design.dump()}};
    };
    // Puts one attachment on the mount "Rail". The second argument is the rest of that attachment,
    // so on("RedDot", on("Suppressor")) is a suppressor on a scope, and painted() passed there
    // paints the scope and not the gun.
    auto on = [](const std::string& attachment, json more = json::object()) {
        more["K"] = attachment;
        return json{{"A", {{"Rail", json::array({more})}}}};
    };
    auto painted = [](const json& zone) { return json{{"S", {{"Z", {{"Frame", zone}}}}}}; };
    struct Case {
        const char* what;
        json design;
        const char* error;
    };
    // Items and patterns missing from the catalogue get the same answer as those of the wrong
    // category. A gun on a mount is a different matter and makes the design itself invalid.
    const std::vector<Case> refused = {
        {"a muzzle attachment", on("Suppressor"), "Error: This contest does not allow that attachment"},
        {"a muzzle on a scope", on("RedDot", on("Suppressor")), "Error: This contest does not allow that attachment"},
        {"an attachment not in the catalogue", on("RayScope"), "Error: This contest does not allow that attachment"},
        {"a gun on a mount", on("AK-47", {{"T", "KaloGun"}}), "Error: Invalid design"},
        {"a gradient on the frame", painted({{"P", "SunsetFade"}}), "Error: This contest does not allow that pattern"},
        {"a texture in a pattern zone", painted({{"P", "TigerStripe"}, {"Z", {{"Stripe", {{"P", "PlainWeave"}}}}}}),
         "Error: This contest does not allow that pattern"},
        {"a gradient in the palette", json{{"P", json::array({json{{"P", "SunsetFade"}}})}, {"S", {{"Z", {{"Frame", 0}}}}}},
         "Error: This contest does not allow that pattern"},
        {"a gradient on the scope", on("RedDot", painted({{"P", "SunsetFade"}})), "Error: This contest does not allow that pattern"},
        {"a pattern not in the catalogue", painted({{"P", "Plaid"}}), "Error: This contest does not allow that pattern"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(answerOf(entry(c.design)), std::string("failure ") + c.error);
        EXPECT_TRUE(entries().empty());
    }

    // A scope painted in camouflage on a camouflaged gun, one colour from the palette.
    json allowed = on("RedDot", painted({{"P", "Woodland"}}));
    allowed["P"] = json::array({json::array({120, 90, 40}), json{{"P", "DesertCamo"}}});
    allowed["S"] = {{"Z", {{"Frame", {{"P", "TigerStripe"}}}, {"Grip", 0}, {"Slide", 1}}}};
    ASSERT_EQ(answerOf(entry(allowed)), "success");
    ASSERT_EQ(entries().size(), 1u);
    // Goes through two layers of text, the row and the design in it, and checks that the
    // attachments with their paint were stored as they were sent.
    EXPECT_EQ(json::parse(json::parse(entries()[0]["row_json"].get<std::string>())["design"].get<std::string>())["A"],
              allowed["A"]);
}

// The event range game's search: the card, the level, the mode.
json eventSearch(const std::string& card, const std::string& range = "EventYard", const std::string& mode = "event")
{
    // The defaults describe a valid event search, so a test names only what it wants to differ:
    // another level, or the standard mode on a standard level.
    return json{{"command", "StartRangeSearch"}, {"card", card}, {"reticle", "CrossDot"}, {"range", range},
                {"debug", false}, {"matchType", mode}};
}

// A play is counted when the search is accepted, so the refused searches come first and must leave
// the date at 0. The accepted one sets the date, and the wait is then tested from both sides by
// moving the stored time.
TEST_F(RefereeCommandsTest, AnEventMatchNeedsTheRunningEventItsGunLimitAndItsWait)
{
    // The demo event: pistols only, on its "Event" levels, one play an hour.
    start();
    // The cards come with the starting collection, so without this command the pistol too would be
    // a card the player does not hold.
    ASSERT_EQ(answerOf({{"command", "GetGlobalCardCountAndPrice"}}), "success");
    zpgameserver::PlayerStore reader(folder + "/" + zpgameserver::PlayerStore::kFileName);
    auto searches = [&reader] { return reader.query("SELECT matchType FROM range_searches WHERE player = ?", {kPlayer}); };
    ASSERT_EQ(userData()["lastEventRangeDate"], 0);
    struct Case {
        const char* what;
        json command;
        const char* error;
    };
    // Each case changes one thing: the gun, the holding of the card, or the level. Two of the
    // answers have no "Error:" in front, and the comparison includes that.
    const std::vector<Case> refused = {
        {"a rifle", eventSearch("GoldAK47Card"), "Error: That gun is not allowed in this event"},
        {"a card not held", eventSearch("DemoM1911Epic"), "Illegal Card"},
        {"a standard level", eventSearch("GoldM1911Card", "TrainingFacility"), "That range is not offered"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        const json reply = send(kPlayer, kSecret, c.command);
        EXPECT_EQ(answerIn(reply), std::string("failure ") + c.error);
        EXPECT_FALSE(setUserData(reply).contains("lastEventRangeDate"));
        EXPECT_TRUE(searches().empty());
    }
    EXPECT_EQ(userData()["lastEventRangeDate"], 0);

    // The pistol on the event's level: the play is the search, and its date the player's.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
    const json played = send(kPlayer, kSecret, eventSearch("GoldM1911Card"));
    ASSERT_EQ(answerIn(played), "success");
    const json date = setUserData(played)["lastEventRangeDate"];
    ASSERT_TRUE(date.is_number_integer()) << played.dump();
    // A second of slack, since the time before the search is cut to whole seconds and the date
    // need not be taken from the clock in the same way.
    EXPECT_GE(date.get<std::int64_t>(), before - 1000);
    EXPECT_EQ(userData()["lastEventRangeDate"], date);
    ASSERT_EQ(searches().size(), 1u);
    EXPECT_EQ(searches()[0]["matchType"], "event");
    // Ends the accepted search, so that the empty list checked after the early try shows that the
    // refused search left nothing behind.
    ASSERT_EQ(answerOf({{"command", "StopRangeSearch"}}), "success");

    // Within the hour the next play waits; a standard match does not.
    const json early = send(kPlayer, kSecret, eventSearch("GoldM1911Card"));
    // Stopping the search did not give the play back: the wait runs from the accepted search,
    // whether or not a match came of it.
    EXPECT_EQ(answerIn(early), "failure Error: The event range game is not ready yet");
    EXPECT_TRUE(searches().empty());
    EXPECT_EQ(userData()["lastEventRangeDate"], date);
    ASSERT_EQ(answerOf(eventSearch("GoldAK47Card", "TrainingFacility", "standard")), "success");
    ASSERT_EQ(answerOf({{"command", "StopRangeSearch"}}), "success");
    // An hour later it may be played again.
    reader.execute("UPDATE events_range_plays SET played_at_ms = played_at_ms - 3600000 WHERE player_id = ?", {kPlayer});
    // Proves that the update met the player's one row. If it changed nothing, the next search
    // would fail for a reason that has nothing to do with the rule.
    ASSERT_EQ(reader.changes(), 1);
    EXPECT_EQ(answerOf(eventSearch("GoldM1911Card")), "success");
    // The other player's wait is its own.
    ASSERT_EQ(answerIn(send(kOther, kOtherSecret, {{"command", "GetGlobalCardCountAndPrice"}})), "success");
    EXPECT_EQ(answerIn(send(kOther, kOtherSecret, eventSearch("GoldM1911Card"))), "success");
}

TEST_F(RefereeCommandsTest, NoEventMatchWithoutARunningEventOrItsRangeGame)
{
    struct Case {
        const char* what;
        const char* games;  // the event's "games"; null: the event has ended
        const char* error;
    };
    // The wait and the range game itself are required, so without them there is no event game.
    // Tags decide the level: with none, no level is offered, and with two the level must bear
    // both, so EventYard fails when "Night" is asked for besides "Event".
    const std::vector<Case> cases = {
        {"the event has ended", nullptr, "Error: No event is running"},
        {"no range game", R"({"Trivia": {"WaitMinutes": 30}})", "Error: No event range game"},
        {"no wait", R"({"Range": {"Tags": ["Event"]}})", "Error: No event range game"},
        {"no tags", R"({"Range": {"WaitMinutes": 60}})", "That range is not offered"},
        {"a tag the level lacks", R"({"Range": {"WaitMinutes": 60, "Tags": ["Event", "Night"]}})", "That range is not offered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder = zptest::freshFolder("referee-event-range");
        json content = GameServerLogic::loadContent(zptest::gameServerContentDir());
        for (json& event : content["tables"]["KaloEvent"]) {
            // Either the event's games are replaced while it goes on running, or its end is put 60
            // seconds into the past, in milliseconds like the content's other dates.
            if (c.games)
                event["games"] = c.games;
            else
                event["endDate"] = static_cast<double>(std::time(nullptr) - 60) * 1000.0;
        }
        start(content);
        ASSERT_EQ(answerOf({{"command", "GetGlobalCardCountAndPrice"}}), "success");
        EXPECT_EQ(answerOf(eventSearch("GoldM1911Card")), std::string("failure ") + c.error);
        EXPECT_EQ(userData()["lastEventRangeDate"], 0);
    }
}

// The issue time in the store is moved back instead of waiting. The limit is 45 seconds plus 60,
// so 105: an age of 106 is refused and one of 95 is graded, which leaves ten seconds for a slow
// run.
TEST_F(RefereeCommandsTest, ATriviaGameIsGradedOnlyWithinItsTime)
{
    // The demo event's game lasts 45 s; its answers may come up to a minute after that.
    start();
    zpgameserver::PlayerStore reader(folder + "/" + zpgameserver::PlayerStore::kFileName);
    // Asks for a game and makes it the given number of seconds older. The ASSERTs leave only the
    // lambda, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    auto issueBackBy = [&](std::int64_t seconds) {
        ASSERT_EQ(answerOf({{"command", "GetTrivia"}}), "success");
        reader.execute("UPDATE trivia_games SET issuedAt = issuedAt - ? WHERE player = ?", {seconds, kPlayer});
        ASSERT_EQ(reader.changes(), 1);
    };
    // Takes the answers from the stored game, so a refusal can only be about the time: the answers
    // sent are the right ones.
    auto rightAnswers = [&reader] {
        return json::parse(reader.query("SELECT correct FROM trivia_games WHERE player = ?", {kPlayer})[0]["correct"]
                               .get<std::string>());
    };
    auto crateIn = [](const json& reply) {
        for (const json& clientCommand : reply["commands"])
            if (clientCommand["command"] == "GotReward")
                return clientCommand.value("crate", std::string());
        return std::string();
    };

    ASSERT_NO_FATAL_FAILURE(issueBackBy(3 * 3600));
    const json late = send(kPlayer, kSecret, {{"command", "SubmitTrivia"}, {"answers", rightAnswers()}});
    EXPECT_EQ(answerIn(late), "failure Error: The time of this trivia game is up");
    EXPECT_EQ(crateIn(late), "");
    EXPECT_FALSE(setUserData(late).contains("lastTriviaDate"));
    // A late game must not count as played. If it set the date, the player could be made to wait
    // for the next game without having been graded, and the further games below might not be
    // issued.
    EXPECT_EQ(userData()["lastTriviaDate"], 0);
    ASSERT_NO_FATAL_FAILURE(issueBackBy(45 + 61));
    EXPECT_EQ(answerOf({{"command", "SubmitTrivia"}, {"answers", rightAnswers()}}),
              "failure Error: The time of this trivia game is up");

    // A game answered at the end of its time is graded.
    ASSERT_NO_FATAL_FAILURE(issueBackBy(45 + 50));
    const json inTime = send(kPlayer, kSecret, {{"command", "SubmitTrivia"}, {"answers", rightAnswers()}});
    ASSERT_EQ(answerIn(inTime), "success");
    EXPECT_EQ(crateIn(inTime), "DailyCrate");
    EXPECT_GT(userData()["lastTriviaDate"].get<std::int64_t>(), 0);
}

// An address works for FollowUser in any case of its letters, but the answers must give nothing
// away: an unknown address reads like an unknown ID, a reply to a known one names the ID and not
// the address, and a profile lookup by address finds nobody.
TEST_F(RefereeCommandsTest, AnEMailAddressFollowsItsPlayerAndTellsNoMoreThanAProfileIDWould)
{
    start();
    // AuthenticateUser with an address ties it to the signed-in player; the addresses are stored
    // in small letters here and used in capitals below.
    const json other = {{"command", "AuthenticateUser"}, {"email", "other.one@example.test"}, {"password", "OtherPass1"}};
    ASSERT_EQ(answerIn(send(kOther, kOtherSecret, other)), "success");
    ASSERT_EQ(answerOf({{"command", "AuthenticateUser"}, {"email", "me@example.test"}, {"password", "MyPass12"}}),
              "success");
    zpgameserver::PlayerStore reader(folder + "/" + zpgameserver::PlayerStore::kFileName);
    auto follows = [&reader] {
        return reader.query("SELECT followed_id FROM profile_follows WHERE player_id = ? AND followed_id = ?",
                            {kPlayer, kOther});
    };
    auto follow = [](const std::string& named) { return json{{"command", "FollowUser"}, {"userFollowed", named}}; };

    // An address nobody logs in with answers as an unknown profile ID does.
    const json unknownID = send(kPlayer, kSecret, follow("ZZZZZZ"));
    const json unknownAddress = send(kPlayer, kSecret, follow("NOBODY@EXAMPLE.TEST"));
    EXPECT_EQ(answerIn(unknownAddress), "failure Error: User not found");
    // The two answers are compared with each other as well, so that changing the wording for one
    // of them alone fails the test.
    EXPECT_EQ(answerIn(unknownAddress), answerIn(unknownID));
    EXPECT_EQ(answerOf(follow("ME@EXAMPLE.TEST")), "failure Error: You cannot follow yourself");
    // The address names a player only to follow, not to look up.
    EXPECT_EQ(answerOf({{"command", "GetUsersProfile"}, {"otherUser", "OTHER.ONE@EXAMPLE.TEST"}}),
              "failure Error: User not found");

    // As the game sends it, in capitals: the player's row, and no address in the reply.
    const json followed = send(kPlayer, kSecret, follow("OTHER.ONE@EXAMPLE.TEST"));
    ASSERT_EQ(answerIn(followed), "success");
    EXPECT_EQ(follows().size(), 1u);
    EXPECT_EQ(followed.dump().find("example.test"), std::string::npos) << followed.dump();
    // Searched in the reply's text, which works because dump() writes no spaces after colons. The
    // ID in the reply is what the client stores in place of the address it asked with.
    EXPECT_NE(followed.dump().find(std::string("\"userFollowed\":\"") + kOther + "\""), std::string::npos);
    EXPECT_EQ(answerOf(follow("other.one@example.test")), "failure Error: Already following");

    // At the limit every name gets the limit's answer, whether it names a player or not.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    // Counts what the player already follows, so the rows added below bring the total to exactly
    // 50 whatever was there before.
    const std::int64_t held =
        reader.query("SELECT COUNT(*) AS n FROM profile_follows WHERE player_id = ?", {kPlayer})[0]["n"].get<std::int64_t>();
    // The rows go straight into the store, because the IDs in them belong to no registered player
    // and FollowUser would refuse them.
    for (std::int64_t i = held; i < 50; ++i)
        reader.execute("INSERT INTO profile_follows (player_id, followed_id, name, date_modified) VALUES (?, ?, ?, ?)",
                       {kPlayer, "FILLER" + std::to_string(i), "Filler", now});
    for (const char* named : {"NOBODY@EXAMPLE.TEST", "OTHER.ONE@EXAMPLE.TEST", "ZZZZZZ"})
        EXPECT_EQ(answerOf(follow(named)), "failure Error: You can only have 50 friends") << named;
}

// Gives the other player a look, a team and a card that the asking player lacks, then compares two
// ways of seeing that player with the player's own record. Values taken from the asking player by
// mistake would differ.
TEST_F(RefereeCommandsTest, AnotherPlayersProfileAndFriendsRowShowItsOwnLookTeamAndCollectionPoints)
{
    json content = contentWithoutATeam();
    content["newUserData"].erase("name");
    start(content);
    addCardGrant();
    auto asOther = [this](const json& command) { return answerIn(send(kOther, kOtherSecret, command)); };
    ASSERT_EQ(asOther({{"command", "SetUserFields"}, {"name", "Other One"}}), "success");
    ASSERT_EQ(asOther({{"command", "SetProfile"}, {"avatar", "Scout"}, {"banner", "FieldGreen"}, {"titleLeft", "Rookie"},
                       {"titleRight", "Marksman"}}),
              "success");
    ASSERT_EQ(asOther({{"command", "JoinTeam"}, {"team", 1}}), "success");
    ASSERT_EQ(asOther({{"command", "GrantCardForTest"}}), "success");
    const json own = setUserData(send(kOther, kOtherSecret, {{"command", "GetUserData"}}));
    ASSERT_TRUE(own.contains("points")) << own.dump();
    // The comparison of points below is worth something only if the two players' points differ,
    // and the granted card is what makes them differ.
    ASSERT_GT(own["points"].get<std::int64_t>(), userData()["points"].get<std::int64_t>()) << "the card counts";

    const json profile = send(kPlayer, kSecret, {{"command", "GetUsersProfile"}, {"otherUser", kOther}});
    ASSERT_EQ(answerIn(profile), "success");
    // Stays null if the reply has no answer, in which case the comparisons with the player's own
    // record fail.
    json record;
    for (const json& clientCommand : profile["commands"])
        if (clientCommand["command"] == "RespondToIndex")
            record = clientCommand["response"];
    const json asked = send(kPlayer, kSecret, {{"command", "GetMultipleUsers"}, {"users", json::array({kOther})}});
    json friends;
    for (const json& clientCommand : asked["commands"])
        if (clientCommand["command"] == "RespondToIndex")
            friends = clientCommand["response"];
    ASSERT_EQ(friends.size(), 1u) << friends.dump();
    for (const char* key : {"name", "avatar", "banner", "title", "team", "points"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(record[key], own[key]);
        EXPECT_EQ(friends[0][key], own[key]);
    }
    // The title is joined from its left and right halves with a space between them.
    EXPECT_EQ(record["title"], "Rookie Marksman");
    EXPECT_FALSE(record.contains("email"));
}

}  // namespace referee_commands_test
