// The game server's command table and player state: handlers from the area files answer, the
// state lives in a real SQLite file that outlives the server, only the authenticated player is
// acted on, and prices come from the server's content.
#include <gtest/gtest.h>

#include <ctime>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CommandTable.h"
#include "GameContent.h"
#include "GameServerLogic.h"
#include "LocalGameServer.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace game_server_commands_test {

using json = nlohmann::json;
using zpgameserver::CommandContext;
using zpgameserver::CommandResult;
using zpgameserver::GameServerLogic;
using zpgameserver::ReplyPhrases;
using zpgameserver::ServerReply;
using zpgameserver::ServerRequest;

const char* const kAlice = "A11CE000000000000000000000000001";
const char* const kAliceSecret = "a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1";
const char* const kBob = "B0B00000000000000000000000000002";
const char* const kBobSecret = "b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2";

ServerRequest signedWith(const std::string& body, const std::string& secret)
{
    return ServerRequest{body, {{"checksum", GameServerLogic::checksum(body, secret)}}};
}

ServerRequest registration(const std::string& user, const std::string& secret)
{
    json body = json::parse(R"({"commands":[{"command":"RegisterUser","index":0}],"platform":"linux"})");
    body["commands"][0]["UserID"] = user;
    body["commands"][0]["SharedSecret"] = secret;
    return signedWith(body.dump(), secret);
}

// A batch of the commands (a JSON array's text) for the user, signed with the secret.
ServerRequest batch(const std::string& user, const std::string& secret, const std::string& commands,
                    const std::string& extraMembers = "{}")
{
    json body = json::parse(extraMembers);
    body["commands"] = json::parse(commands);
    body["userID"] = user;
    return signedWith(body.dump(), secret);
}

// The reply's client commands (the reply must be a signed, error-free reply).
json clientCommands(const ServerReply& reply)
{
    EXPECT_EQ(reply.status, 200);
    const json parsed = json::parse(reply.body, nullptr, false);
    EXPECT_TRUE(parsed.is_object()) << reply.body;
    EXPECT_FALSE(parsed.contains("zephrinError")) << reply.body;
    return parsed.value("commands", json::array());
}

// The client commands of one name, in order.
std::vector<json> named(const json& commands, const std::string& name)
{
    std::vector<json> found;
    for (const json& command : commands)
        if (command.value("command", "") == name)
            found.push_back(command);
    return found;
}

// The owned-card keys a start-up batch brings the player.
std::vector<std::string> ownedCardsOf(GameServerLogic& logic, const std::string& user, const std::string& secret)
{
    const json commands =
        clientCommands(logic.handle(batch(user, secret, R"([{"command":"GetUserData","index":0}])",
                                          R"({"tableTimes":{"KaloConfig":9e12,"KaloGun":9e12},"userTableTimes":{}})")));
    std::vector<std::string> keys;
    for (const json& add : named(commands, "AddToTables"))
        for (const json& row : add["data"].value("KaloOwnedCards", json::array()))
            keys.push_back(row["key"].get<std::string>());
    return keys;
}

class GameServerCommandsTest : public testing::Test {
protected:
    void SetUp() override { folder = zptest::freshFolder("game-server-commands"); }

    std::unique_ptr<GameServerLogic> makeLogic(const json& content)
    {
        return std::make_unique<GameServerLogic>(phrases, content, folder + "/" + zpgameserver::PlayerStore::kFileName);
    }

    std::string folder;
    ReplyPhrases phrases = ReplyPhrases::random();
};

TEST_F(GameServerCommandsTest, AreaHandlersAnswerAndUnknownCommandsSucceedEmptyLoggedOncePerName)
{
    auto logic = makeLogic(GameServerLogic::loadContent(zptest::gameServerContentDir()));
    std::vector<std::string> lines;
    logic->setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    ASSERT_TRUE(clientCommands(logic->handle(registration(kAlice, kAliceSecret))).empty());

    // session.cpp answers GetUserData, collection.cpp CreateGunStatusRow; the rest are names the game never sends.
    const std::string commands = R"([{"command":"MadeUpSessionCommand","index":0},
        {"command":"CreateGunStatusRow","index":1,"gun":"DemoPistol"},{"command":"GetUserData","index":2},
        {"command":"MadeUpSessionCommand","index":3},{"command":"Made\nUp","index":4}])";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const json reply = clientCommands(logic->handle(batch(kAlice, kAliceSecret, commands)));
        // The first start-up of a registered player brings the welcome reward's cards and the
        // reward before the record.
        const std::size_t welcome = round == 0 ? 2 : 0;
        // And the profile's start: the players a new player follows, the one it has blocked.
        const std::size_t social = round == 0 ? 1 : 0;
        ASSERT_EQ(reply.size(), 2u + welcome + social) << reply.dump();
        EXPECT_EQ(reply[0]["command"], "AddToTables");
        EXPECT_EQ(reply[0]["data"]["KaloOwnedCards"][0]["key"], "DemoPistol");
        if (welcome) {
            EXPECT_EQ(reply[2]["command"], "GotReward");
        }
        EXPECT_EQ(reply[1 + welcome + social]["command"], "SetUserData");
        EXPECT_EQ(reply[1 + welcome + social]["name"], "Tester");
        // The player is active as it starts: its profile and friends rows do not call it idle.
        const json modified = reply[1 + welcome + social].value("dateModified", json());
        ASSERT_TRUE(modified.is_number()) << reply.dump();
        EXPECT_NEAR(modified.get<double>() / 1000.0, static_cast<double>(std::time(nullptr)), 120.0);
    }
    // Once per name over both rounds, the control character escaped.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"MadeUpSessionCommand\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"Made\\nUp\""), std::string::npos) << lines[1];
}

TEST_F(GameServerCommandsTest, PlayerStateSurvivesARestartOnTheSameFolder)
{
    const std::string serverFolder = folder + "/server";
    zpgameserver::LocalGameServer::Options options;
    options.folder = serverFolder;
    options.contentFolder = zptest::gameServerContentDir();
    {
        zpgameserver::LocalGameServer first(options);
        ASSERT_TRUE(clientCommands(first.logic().handle(registration(kAlice, kAliceSecret))).empty());
        const json made = clientCommands(first.logic().handle(
            batch(kAlice, kAliceSecret, R"([{"command":"CreateGunStatusRow","index":0,"gun":"DemoPistol"}])")));
        ASSERT_EQ(named(made, "AddToTables").size(), 1u) << made.dump();
    }
    EXPECT_EQ(zptest::modeOf(serverFolder + "/" + zpgameserver::PlayerStore::kFileName) & 077, 0);

    // The restarted server knows the account (no new registration) and the card it made.
    zpgameserver::LocalGameServer second(options);
    EXPECT_TRUE(second.logic().hasUser(kAlice));
    EXPECT_EQ(ownedCardsOf(second.logic(), kAlice, kAliceSecret), std::vector<std::string>{"DemoPistol"});
    // A client that has the row already gets it no more.
    const json upToDate = clientCommands(second.logic().handle(batch(
        kAlice, kAliceSecret, "[]", R"({"userTableTimes":{"KaloOwnedCards":9e12,"KaloOwnedCollectableCards":9e12,"KaloLoadouts":9e12,"KaloEntries":9e14,"KaloBadLuckTracking":9e14,"KaloFollows":9e14}})")));
    EXPECT_TRUE(upToDate.empty()) << upToDate.dump();
    // Another secret still cannot take the account over.
    const json takeover = json::parse(second.logic().handle(registration(kAlice, kBobSecret)).body);
    EXPECT_EQ(takeover.value("zephrinError", ""), GameServerLogic::kUserExists);
    second.stop();

    // A folder holding other files is still refused: only an earlier run's is reused.
    const std::string foreign = folder + "/foreign";
    zptest::writeFile(foreign + "/notes.txt", "mine");
    options.folder = foreign;
    EXPECT_THROW(zpgameserver::LocalGameServer refused(options), std::runtime_error);
    EXPECT_EQ(zptest::readFile(foreign + "/notes.txt"), "mine");
}

TEST_F(GameServerCommandsTest, ARequestNamingAnotherPlayerActsOnTheAuthenticatedOne)
{
    auto logic = makeLogic(GameServerLogic::loadContent(zptest::gameServerContentDir()));
    clientCommands(logic->handle(registration(kAlice, kAliceSecret)));
    clientCommands(logic->handle(registration(kBob, kBobSecret)));

    // Alice's batch names Bob in every member a handler might be tempted to read.
    json commands = json::parse(R"([{"command":"CreateGunStatusRow","index":0,"gun":"DemoPistol"}])");
    for (const char* member : {"userID", "UserID", "playerID", "user"})
        commands[0][member] = kBob;
    const json reply = clientCommands(logic->handle(batch(kAlice, kAliceSecret, commands.dump())));
    EXPECT_EQ(named(reply, "AddToTables").size(), 1u) << reply.dump();
    EXPECT_EQ(ownedCardsOf(*logic, kAlice, kAliceSecret), std::vector<std::string>{"DemoPistol"});
    EXPECT_TRUE(ownedCardsOf(*logic, kBob, kBobSecret).empty());

    // Bob's ID in the envelope with Alice's secret is no way in either.
    const json impostor = json::parse(logic->handle(batch(kBob, kAliceSecret, commands.dump())).body);
    EXPECT_EQ(impostor.value("zephrinError", ""), GameServerLogic::kInvalidChecksum);
    EXPECT_TRUE(ownedCardsOf(*logic, kBob, kBobSecret).empty());
}

// A priced command as the areas write them: the row from the content, its price from the row,
// the player charged through the input helpers. The request's own "cost" and "price" are bait.
CommandResult buyCrate(CommandContext& context)
{
    namespace input = zpgameserver::command_input;
    const std::string key = input::text(context.command, "crate");
    const json& row = input::contentRow(context.content, "KaloCrate", key, "crate");
    input::charge(context.player, input::contentAmounts(row, "cost", "Rubies"));
    return CommandResult::reply(json{{"crate", key}, {"rubies", context.player.balance("Rubies")}});
}

TEST_F(GameServerCommandsTest, PricesComeFromTheContentAndAFailedCommandChangesNothing)
{
    const json content = json::parse(R"({"startingCurrencies":{"Rubies":100},"tables":{"KaloCrate":[
        {"key":"Small","cost":"30"},{"key":"Fancy","cost":{"Rubies":50,"Coins":5}},{"key":"Broken","cost":"lots"}]}})");
    auto logic = makeLogic(content);
    logic->commands().add("BuyCrate", buyCrate);
    clientCommands(logic->handle(registration(kAlice, kAliceSecret)));
    // Registering again does not hand out the starting rubies twice.
    clientCommands(logic->handle(registration(kAlice, kAliceSecret)));

    struct Case {
        const char* name;
        const char* command;
        bool failed;
        const char* error;
        std::int64_t rubiesAfter;
    };
    const std::vector<Case> cases = {
        {"a zero cost in the request", R"({"crate":"Small","cost":0,"price":{"Rubies":0}})", false, "", 70},
        {"a negative cost in the request", R"({"crate":"Small","cost":-1000})", false, "", 40},
        {"two currencies, one short: nothing taken", R"({"crate":"Fancy","cost":{"Rubies":1}})", true,
         "Error: Not enough Coins", 40},
        {"the last thirty, whatever the request says", R"({"crate":"Small","cost":1})", false, "", 10},
        {"short of rubies", R"({"crate":"Small","cost":1})", true, "Error: Not enough Rubies", 10},
        {"no such row", R"({"crate":"Huge","cost":1})", true, "Error: No such crate", 10},
        {"not a text", R"({"crate":7})", true, "Error: Invalid crate", 10},
        {"missing", R"({"cost":1})", true, "Error: Invalid crate", 10},
        {"malformed content", R"({"crate":"Broken"})", true, "Error: Bad content", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json command = json::parse(c.command);
        command["command"] = "BuyCrate";
        command["index"] = 0;
        const json reply = clientCommands(logic->handle(batch(kAlice, kAliceSecret, "[" + command.dump() + "]")));
        ASSERT_EQ(reply.size(), 1u) << reply.dump();
        EXPECT_EQ(reply[0]["command"], "RespondToIndex");
        EXPECT_EQ(reply[0].value("failed", false), c.failed);
        EXPECT_EQ(reply[0].value("error", ""), c.error);
        if (!c.failed) {
            EXPECT_EQ(reply[0]["response"]["rubies"], c.rubiesAfter);
        }
        zpgameserver::PlayerStore store(folder + "/" + zpgameserver::PlayerStore::kFileName);
        zpgameserver::PlayerState alice(store, kAlice);
        EXPECT_EQ(alice.balance("Rubies"), c.rubiesAfter);
    }
}

// Handlers that write and then fail, by a refusal or by throwing on bad input: their writes go,
// the batch's other commands keep theirs, and the server goes on serving.
TEST_F(GameServerCommandsTest, AFailingHandlerIsUndoneAloneAndNeverEndsTheServer)
{
    auto logic = makeLogic(GameServerLogic::loadContent(zptest::gameServerContentDir()));
    auto claimThen = [](const char* how) {
        return [how](CommandContext& context) {
            context.player.claimOnce(std::string("claim-") + how, context.nowSeconds);
            const std::string mode = how;
            if (mode == "refuse")
                return CommandResult::failure("Error: Refused");
            if (mode == "throw")
                throw zpgameserver::CommandError("Error: Thrown");
            if (mode == "crash")
                return CommandResult::reply(json(context.command.at("missing").get<std::string>()));
            return CommandResult::reply(json::object());
        };
    };
    for (const char* how : {"refuse", "throw", "crash", "keep"})
        logic->commands().add(std::string("Try-") + how, claimThen(how));
    clientCommands(logic->handle(registration(kAlice, kAliceSecret)));

    const json reply = clientCommands(logic->handle(batch(kAlice, kAliceSecret, R"([{"command":"Try-refuse","index":0},
        {"command":"Try-throw","index":1},{"command":"Try-crash","index":2},{"command":"Try-keep","index":3},
        {"command":"CreateGunStatusRow","index":4,"gun":["DemoPistol"]}])")));
    ASSERT_EQ(reply.size(), 5u) << reply.dump();
    const std::vector<std::string> errors = {"Error: Refused", "Error: Thrown", GameServerLogic::kBadCommand, "",
                                             GameServerLogic::kUnknownGun};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reply[i]["index"], i);
        EXPECT_EQ(reply[i].value("error", ""), errors[static_cast<std::size_t>(i)]);
    }

    zpgameserver::PlayerStore store(folder + "/" + zpgameserver::PlayerStore::kFileName);
    // The handlers' claims only: the content's starting currencies make a claim of their own.
    const json claims = store.query(
        "SELECT claim_key FROM claims WHERE player_id = ? AND claim_key LIKE 'claim-%' ORDER BY claim_key", {kAlice});
    ASSERT_EQ(claims.size(), 1u) << claims.dump();
    EXPECT_EQ(claims[0]["claim_key"], "claim-keep");
}

TEST_F(GameServerCommandsTest, AStoreFromANewerServerIsRefusedUntouched)
{
    const std::string path = folder + "/" + zpgameserver::PlayerStore::kFileName;
    {
        zpgameserver::PlayerStore store(path);
        store.addAccount(kAlice, kAliceSecret, 1);
        store.execute("PRAGMA user_version = 99");
    }
    EXPECT_THROW(zpgameserver::PlayerStore again(path), std::runtime_error);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM accounts", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// Content folders: content.json, then the area files in name order, joined by the documented rules.
TEST_F(GameServerCommandsTest, AreaContentFilesAreMergedAndClashesNameTheirFile)
{
    zptest::writeFile(folder + "/ok/content.json",
                      R"({"tables":{"KaloGun":[{"key":"A"}]},"newUserData":{"name":"T"},"season":"S1"})");
    zptest::writeFile(folder + "/ok/b-store.json", R"({"tables":{"KaloGun":[{"key":"C"}],"KaloOffer":[{"key":"O"}]},
        "storeConfig":{"sections":2}})");
    zptest::writeFile(folder + "/ok/a-guns.json", R"({"tables":{"KaloGun":[{"key":"B"}]},"newUserData":{"rubies":5}})");
    zptest::writeFile(folder + "/ok/notes.txt", "not content");
    const json merged = zpgameserver::GameContent::loadFolder(folder + "/ok");
    std::vector<std::string> guns;
    for (const json& row : merged["tables"]["KaloGun"])
        guns.push_back(row["key"].get<std::string>());
    EXPECT_EQ(guns, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(merged["tables"]["KaloOffer"].size(), 1u);
    EXPECT_EQ(merged["newUserData"], json::parse(R"({"name":"T","rubies":5})"));
    EXPECT_EQ(merged["storeConfig"]["sections"], 2);
    EXPECT_EQ(merged["season"], "S1");

    struct Case {
        const char* name;
        const char* area;
        const char* inMessage;
    };
    const std::vector<Case> cases = {
        {"a row key twice", R"({"tables":{"KaloGun":[{"key":"A"}]}})", "row A"},
        {"a user data member twice", R"({"newUserData":{"name":"U"}})", "newUserData/name"},
        {"a plain member twice", R"({"season":"S2"})", "\"season\""},
        {"tables not an object", R"({"tables":[]})", "\"tables\""},
        {"a table not an array", R"({"tables":{"KaloGun":{}}})", "KaloGun"},
        {"not JSON", R"({"tables":)", "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string clash = folder + "/clash-" + std::to_string(&c - cases.data());
        zptest::writeFile(clash + "/content.json", zptest::readFile(folder + "/ok/content.json"));
        zptest::writeFile(clash + "/area.json", c.area);
        try {
            zpgameserver::GameContent::loadFolder(clash);
            ADD_FAILURE() << "merged";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("area.json"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.inMessage), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(zpgameserver::GameContent::loadFolder(folder + "/none"), std::runtime_error);

    // The shipped content is split the same way: the catalogue gun comes from its area's file.
    const json shipped = zpgameserver::GameContent::loadFolder(zptest::gameServerContentDir());
    ASSERT_TRUE(std::filesystem::exists(zptest::gameServerContentDir() + "/guns.json"));
    EXPECT_FALSE(json::parse(zptest::readFile(zptest::gameServerContentDir() + "/content.json"))["tables"].contains("KaloGun"));
    const json& shippedGuns = shipped["tables"]["KaloGun"];
    EXPECT_NE(std::find_if(shippedGuns.begin(), shippedGuns.end(), [](const json& gun) { return gun["key"] == "DemoPistol"; }),
              shippedGuns.end());
    // Every package a shipped row names is drawn into the bundle.
    for (const char* table : {"KaloGun", "KaloAttachment", "KaloPattern", "KaloSticker"})
        for (const json& row : shipped["tables"].value(table, json::array())) {
            const std::string package = std::string(table) + "+" + row["key"].get<std::string>();
            EXPECT_TRUE(std::filesystem::exists(zptest::builtBundleDir() + "/Packages/" + package + "+SpriteMap.json"))
                << package;
        }
}

// The welcome reward comes with a registered player's first start-up, once: the card rows
// before the reward, the record with the new balances after it.
TEST_F(GameServerCommandsTest, ARegisteredPlayersFirstStartUpBringsTheWelcomeRewardOnce)
{
    auto logic = makeLogic(GameServerLogic::loadContent(zptest::gameServerContentDir()));
    const std::string startup = R"([{"command":"GetUserData","index":0}])";
    ASSERT_TRUE(clientCommands(logic->handle(registration(kAlice, kAliceSecret))).empty());
    const json first = clientCommands(logic->handle(batch(kAlice, kAliceSecret, startup, R"({"userTableTimes":{}})")));
    std::vector<std::string> order;
    for (const json& command : first)
        order.push_back(command["command"].get<std::string>());
    // The profile's start (the follows and the block) comes after the reward.
    EXPECT_EQ(order, (std::vector<std::string>{"AddToTables", "GotReward", "AddToTables", "SetUserData"}));
    const std::vector<json> rewards = named(first, "GotReward");
    ASSERT_EQ(rewards.size(), 1u);
    EXPECT_EQ(rewards[0], json::parse(R"({"command": "GotReward", "goldCoins": 25, "totalGoldCoins": 25,
        "totalRubies": 10, "crate": "DailyCrate", "KaloSticker": ["Skull"],
        "KaloCollectableCards": ["OldGlock17Uncommon", "DemoWoodlandCard", "OldGlock17Uncommon"]})"));
    const json rows = named(first, "AddToTables")[0]["data"]["KaloOwnedCollectableCards"];
    ASSERT_EQ(rows.size(), 2u) << "one row per card, with its count after the reward";
    EXPECT_EQ(rows[0]["key"], "OldGlock17Uncommon");
    EXPECT_EQ(rows[0]["count"], "2");
    EXPECT_EQ(rows[1]["key"], "DemoWoodlandCard");
    EXPECT_EQ(rows[1]["count"], "1");
    const json balances = first.back();
    EXPECT_EQ(balances["goldCoins"], 25);
    EXPECT_EQ(balances["rubies"], 510) << "the starting rubies and the reward's";

    const json again = clientCommands(logic->handle(batch(kAlice, kAliceSecret, startup)));
    EXPECT_TRUE(named(again, "GotReward").empty()) << again.dump();
}

// The periodic sync of a gun card keeps its place and active design for the player: a client
// starting without the row gets them back, the sending client is not sent its own change
// again, and a card the player holds no row for, or values that are no numbers, change nothing.
TEST_F(GameServerCommandsTest, CardConfigurationIsKeptPerPlayerAndComesBackToANewClient)
{
    auto logic = makeLogic(GameServerLogic::loadContent(zptest::gameServerContentDir()));
    clientCommands(logic->handle(registration(kAlice, kAliceSecret)));
    clientCommands(logic->handle(registration(kBob, kBobSecret)));
    const json made = clientCommands(logic->handle(
        batch(kAlice, kAliceSecret, R"([{"command":"CreateGunStatusRow","index":0,"gun":"DemoPistol"}])")));
    const std::string created = named(made, "AddToTables").at(0)["data"]["KaloOwnedCards"][0]["dateModified"];
    clientCommands(logic->handle(
        batch(kBob, kBobSecret, R"([{"command":"CreateGunStatusRow","index":0,"gun":"Glock17"}])")));

    const json stored = clientCommands(logic->handle(batch(kAlice, kAliceSecret, R"([{"command":"SetCardConfiguration",
        "index":0,"card":"DemoPistol","dateModified":5,"xLocation":123.5,"yLocation":-40.25,"activeLoadout":2}])")));
    EXPECT_TRUE(named(stored, "RespondToIndex").empty()) << stored.dump();

    struct Refusal {
        const char* name;
        const char* command;
        const char* error;
    };
    for (const Refusal& r : {
             Refusal{"a gun without a row", R"({"card":"AK-47","xLocation":1,"yLocation":1,"activeLoadout":0})",
                     "Error: No such card"},
             Refusal{"another player's card", R"({"card":"Glock17","xLocation":1,"yLocation":1,"activeLoadout":0})",
                     "Error: No such card"},
             Refusal{"no card", R"({"xLocation":1,"yLocation":1,"activeLoadout":0})", "Error: Invalid card"},
             Refusal{"a place as text", R"({"card":"DemoPistol","xLocation":"1","yLocation":1,"activeLoadout":0})",
                     "Error: Invalid xLocation"},
             Refusal{"no height", R"({"card":"DemoPistol","xLocation":1,"activeLoadout":0})", "Error: Invalid yLocation"},
             Refusal{"a loadout below 0", R"({"card":"DemoPistol","xLocation":1,"yLocation":1,"activeLoadout":-1})",
                     "Error: Invalid activeLoadout"},
             Refusal{"a fractional loadout", R"({"card":"DemoPistol","xLocation":1,"yLocation":1,"activeLoadout":1.5})",
                     "Error: Invalid activeLoadout"}}) {
        SCOPED_TRACE(r.name);
        json command = json::parse(r.command);
        command["command"] = "SetCardConfiguration";
        command["index"] = 0;
        const json reply = clientCommands(logic->handle(batch(kAlice, kAliceSecret, json::array({command}).dump())));
        const std::vector<json> answers = named(reply, "RespondToIndex");
        ASSERT_EQ(answers.size(), 1u) << reply.dump();
        EXPECT_EQ(answers[0].value("error", ""), r.error);
    }

    // A new client of the account gets the row as it was stored, its date unchanged.
    const json fresh = clientCommands(logic->handle(batch(kAlice, kAliceSecret, "[]", R"({"userTableTimes":{}})")));
    const std::vector<json> adds = named(fresh, "AddToTables");
    ASSERT_EQ(adds.size(), 1u) << fresh.dump();
    const json row = adds[0]["data"]["KaloOwnedCards"].at(0);
    EXPECT_EQ(row["key"], "DemoPistol");
    EXPECT_EQ(row["xLocation"], "123.500000");
    EXPECT_EQ(row["yLocation"], "-40.250000");
    EXPECT_EQ(row["activeLoadout"], "2");
    EXPECT_EQ(row["needsSynced"], "0");
    EXPECT_EQ(row["dateModified"], created);
    // The client that holds the row at its date is not sent it again.
    const json again = clientCommands(logic->handle(batch(
        kAlice, kAliceSecret, "[]", R"({"userTableTimes":{"KaloOwnedCards":)" + created + "}}")));
    EXPECT_TRUE(named(again, "AddToTables").empty()) << again.dump();
    // Bob's card kept its own place.
    const json bobs = clientCommands(logic->handle(batch(kBob, kBobSecret, "[]", R"({"userTableTimes":{}})")));
    EXPECT_EQ(named(bobs, "AddToTables").at(0)["data"]["KaloOwnedCards"][0]["xLocation"], "0");
}

}  // namespace game_server_commands_test
