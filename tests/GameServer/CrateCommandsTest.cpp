// The earned crate slots on the game server with its real player store: "OpenCrate" opens only
// a ready slot whose crate the content holds, draws the crate's reward (the same draw for the
// same player and slot), and the slot is empty in every later user record.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameServerLogic.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "TestFiles.h"

namespace crate_commands_test {

using json = nlohmann::json;
using zpgameserver::GameServerLogic;
using zpgameserver::ServerReply;
using zpgameserver::ServerRequest;

// Both go together: start registers this ID with this secret, and send signs later requests with
// the same pair.
const char* const kPlayer = "C7A7E000000000000000000000000001";
const char* const kSecret = "d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4";

// The shipped content with the given earned slots and two crates of the test's own: one with
// two cards, coins and rubies, one whose reward does not read.
json contentWith(const json& earned)
{
    // The edits below touch only this value in memory. The content files on disk stay as they are
    // for other tests.
    json content = GameServerLogic::loadContent(zptest::gameServerContentDir());
    // Replaces the whole earned list, so a slot's position in the test's list is the crateIndex
    // that opens it.
    content["newUserData"]["crateSlots"]["earned"] = earned;
    // The reward is JSON text inside a JSON string, hence the escaped quotes. The amounts 40, 3
    // and 2 are the ones the tests below expect to be granted.
    content["tables"]["KaloCrate"].push_back(json::parse(R"({"key": "SlotTestCrate", "name": "Slot test crate",
        "dateModified": 5, "isActive": "1", "productTarget": "128", "reward": "{\"GoldCoins\": 40, \"Rubies\": 3, \"Cards\": {\"Count\": 2, \"Set\": \"DemoSet\", \"Group\": \"Dawn Patrol\"}}"})"));
    // The row itself parses, and only the text in its reward does not. The content therefore
    // loads, and the error shows when the slot is opened.
    content["tables"]["KaloCrate"].push_back(json::parse(R"({"key": "BrokenCrate", "name": "Broken",
        "dateModified": 5, "isActive": "1", "productTarget": "128", "reward": "{not json"})"));
    return content;
}

// A test calls start before anything else, because the other helpers use the server it creates.
class CrateCommandsTest : public testing::Test {
protected:
    // ASSERT_EQ leaves only this function when it fails, so the calling test would still go on
    // after a failed registration.
    void start(const json& earned, const std::string& folder = "")
    {
        // An empty folder name selects a fresh folder for the store. On a second call in one test
        // the new server is built first, and the assignment then destroys the old one.
        logic = std::make_unique<GameServerLogic>(
            zpgameserver::ReplyPhrases::random(), contentWith(earned),
            (folder.empty() ? zptest::freshFolder("crate-commands") : folder) + "/" + zpgameserver::PlayerStore::kFileName);
        // The fixed seed is set before any request is handled, so that two servers started here
        // draw alike.
        logic->setDrawSeed(118);
        json registration = json::parse(R"({"commands":[{"command":"RegisterUser","index":0}],"platform":"linux"})");
        registration["commands"][0]["UserID"] = kPlayer;
        registration["commands"][0]["SharedSecret"] = kSecret;
        const std::string text = registration.dump();
        // The checksum is taken over the very string that is sent, with the secret this request is
        // registering.
        ASSERT_EQ(logic->handle(ServerRequest{text, {{"checksum", GameServerLogic::checksum(text, kSecret)}}}).status,
                  200);
    }

    // Sends one command as a signed batch of its own and returns the commands of the reply. Fields
    // of the envelope stand beside "commands" at the top level; its own "commands" and "userID"
    // would be overwritten.
    json send(const json& command, const json& envelope = json::object())
    {
        json body = envelope;
        body["commands"] = json::array({command});
        body["commands"][0]["index"] = 0;
        body["userID"] = kPlayer;
        const std::string text = body.dump();
        const ServerReply reply =
            logic->handle(ServerRequest{text, {{"checksum", GameServerLogic::checksum(text, kSecret)}}});
        EXPECT_EQ(reply.status, 200);
        // Parsing without exceptions turns an unreadable body into a value that is no object. The
        // caller then gets an empty list and fails in its own checks.
        const json parsed = json::parse(reply.body, nullptr, false);
        return parsed.is_object() ? parsed.value("commands", json::array()) : json::array();
    }
    json open(int index, const std::string& slotType = "earned")
    {
        return send({{"command", "OpenCrate"}, {"slotType", slotType}, {"crateIndex", index}});
    }
    // Returns the first match, or null. The pointer leads into the given array, so callers keep
    // the reply in a local variable while they use it. Two such pointers into one reply can be
    // subtracted to compare their positions.
    static const json* named(const json& commands, const std::string& name)
    {
        for (const json& command : commands)
            if (command.value("command", "") == name)
                return &command;
        return nullptr;
    }
    // A reply without "RespondToIndex" counts as "ok", as does one not marked failed. A failed one
    // with the error "Error: Unknown crate" gives "failed Error: Unknown crate".
    static std::string answer(const json& commands)
    {
        const json* answered = named(commands, "RespondToIndex");
        return answered && answered->value("failed", false) ? "failed " + answered->value("error", "") : "ok";
    }
    // Reads the amount from the server's store and not from a reply, so the tests see what was
    // really credited.
    std::int64_t balance(const std::string& currency)
    {
        std::int64_t amount = -1;
        logic->withStore([&](zpgameserver::PlayerStore& players) {
            amount = zpgameserver::PlayerState(players, kPlayer).balance(currency);
        });
        return amount;
    }
    // Asks for a new user record and returns a copy of its slots, since the reply ends with this
    // function. Without a record the result is a null value, which the callers' checks on type or
    // size catch.
    json earnedNow()
    {
        const json* record = nullptr;
        const json commands = send({{"command", "GetUserData"}});
        record = named(commands, "SetUserData");
        return record ? (*record)["crateSlots"]["earned"] : json();
    }

    // Null until start has run.
    std::unique_ptr<GameServerLogic> logic;
};

TEST_F(CrateCommandsTest, OnlyAReadySlotWithAKnownCrateThatReadsIsOpened)
{
    // Positions 0 to 6 are the indexes used in the cases below. Only position 0 has both the
    // status "Ready" and a crate with a readable reward.
    start(json::parse(R"([
        {"status": "Ready", "contest": "A-1765152000", "type": "SlotTestCrate"},
        {"status": "Judging", "contest": "B-1766361600"},
        {"status": "Empty"},
        {"status": "Ready", "contest": "C-1", "type": "NoSuchCrate"},
        {"status": "Ready", "contest": "D-1"},
        {"status": "Ready", "contest": "E-1", "type": "BrokenCrate"},
        "free"])"));
    struct Case {
        const char* name;
        const char* slotType;
        int index;
        const char* answer;
    };
    // The cases run in order on one server: the last expects a refusal because the one before it
    // emptied slot 0. An index past the list is answered like a slot that is not ready, while a
    // negative one is refused as a parameter.
    const Case cases[] = {
        {"judging", "earned", 1, "failed Error: Crate slot not ready"},
        {"empty", "earned", 2, "failed Error: Crate slot not ready"},
        {"a crate the content lacks", "earned", 3, "failed Error: Unknown crate"},
        {"no crate named", "earned", 4, "failed Error: Unknown crate"},
        {"a reward that does not read", "earned", 5, "failed Error: Bad content"},
        {"a plain text", "earned", 6, "failed Error: Crate slot not ready"},
        {"past the list", "earned", 20, "failed Error: Crate slot not ready"},
        {"a bonus slot", "bonus", 0, "failed Error: Crate slot not ready"},
        {"a negative index", "earned", -1, "failed Error: Invalid crateIndex"},
        {"the ready slot", "earned", 0, "ok"},
        {"the ready slot again", "earned", 0, "failed Error: Crate slot not ready"},
    };
    const std::int64_t coins = balance("goldCoins");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json commands = open(c.index, c.slotType);
        EXPECT_EQ(answer(commands), c.answer);
        // A reward must be present exactly when the answer is "ok", so a refusal that still sent
        // one would fail here.
        EXPECT_EQ(named(commands, "GotReward") != nullptr, std::string(c.answer) == "ok");
    }
    // Only the good one was credited, once.
    EXPECT_EQ(balance("goldCoins"), coins + 40);
    const json earned = earnedNow();
    ASSERT_TRUE(earned.is_array());
    // Compares the whole object: the contest and the crate type must be gone too, not just the
    // status changed.
    EXPECT_EQ(earned[0], json::parse(R"({"status": "Empty"})"));
    // A refused opening does not use up the slot.
    EXPECT_EQ(earned[3].value("status", ""), "Ready");
}

TEST_F(CrateCommandsTest, AnOpenedSlotGrantsItsCrateAndSaysSoInTheReply)
{
    start(json::parse(R"([{"status": "Ready", "contest": "A-1765152000", "type": "SlotTestCrate"}])"));
    // New players may start with a balance, so the checks compare with the amounts before the
    // opening.
    const std::int64_t coins = balance("goldCoins");
    const std::int64_t rubies = balance("Rubies");
    const json commands = open(0);
    ASSERT_EQ(answer(commands), "ok");
    const json* reward = named(commands, "GotReward");
    ASSERT_TRUE(reward);
    EXPECT_EQ(reward->value("crate", ""), "SlotTestCrate");
    EXPECT_EQ(reward->value("goldCoins", 0), 40);
    // The reward states what the crate gave, 3, while the player's balance is checked below as the
    // old amount plus 3.
    EXPECT_EQ(reward->value("totalRubies", 0), 3);
    ASSERT_EQ((*reward)["KaloCollectableCards"].size(), 2u);
    EXPECT_EQ(balance("goldCoins"), coins + 40);
    EXPECT_EQ(balance("Rubies"), rubies + 3);
    const json* record = named(commands, "SetUserData");
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["crateSlots"]["earned"][0].value("status", ""), "Empty");
    // The default of -1 makes a record without the field fail.
    EXPECT_EQ(record->value("goldCoins", std::int64_t{-1}), coins + 40);
    const json* rows = named(commands, "AddToTables");
    ASSERT_TRUE(rows);
    EXPECT_FALSE((*rows)["data"]["KaloOwnedCollectableCards"].empty());
    // The record and the answer come before the reward, so the client holds the cards first.
    EXPECT_LT(record - &commands[0], reward - &commands[0]);

    // The same player and slot draw the same cards on another server with the same seed.
    const json first = (*reward)["KaloCollectableCards"];
    // A new server with a store of its own; the player, the slot and the seed are the same as
    // before.
    start(json::parse(R"([{"status": "Ready", "contest": "A-1765152000", "type": "SlotTestCrate"}])"));
    const json again = open(0);
    ASSERT_TRUE(named(again, "GotReward"));
    EXPECT_EQ((*named(again, "GotReward"))["KaloCollectableCards"], first);
}

TEST_F(CrateCommandsTest, TheSlotsContestEntriesComeWithTheUserTablesBesideTheSeasonsOwn)
{
    // Passes the shipped slots back in unchanged, so this test runs on the content's own list.
    const json content = json::parse(zptest::readFile(zptest::gameServerContentDir() + "/crates.json"));
    start(content["newUserData"]["crateSlots"]["earned"]);
    send({{"command", "GetUserData"}});
    // "userTableTimes" belongs to the envelope and not to the command, so it goes in as the second
    // argument.
    const json commands = send({{"command", "GetUserData"}}, json{{"userTableTimes", {{"KaloEntries", 0}}}});
    const json* rows = named(commands, "AddToTables");
    ASSERT_TRUE(rows);
    std::vector<std::string> keys;
    for (const json& row : (*rows)["data"]["KaloEntries"])
        keys.push_back(row.value("key", ""));
    // The order of the rows in the reply does not matter here. Sorted as text, keys starting with
    // digits come before those starting with letters.
    std::sort(keys.begin(), keys.end());
    // The contests area's entry in a contest taking entries comes along.
    EXPECT_EQ(keys, (std::vector<std::string>{"9001", "9101", "9102", "contest-entry-arctic"}));
    for (const json& row : (*rows)["data"]["KaloEntries"])
        if (row.value("key", "") == "9101") {
            // The row's figures are texts: value() with a text default throws if the field holds a
            // number.
            EXPECT_EQ(row.value("percentile", ""), "7.2");
            EXPECT_EQ(row.value("position", ""), "3");
            EXPECT_EQ(row.value("contestStartDate", ""), "1765152000");
            // The design is JSON text within the row and needs a parse of its own.
            EXPECT_EQ(json::parse(row.value("design", "")).value("K", ""), "DemoPistol");
        }
    const json earned = earnedNow();
    // Stops before the indexing below could run past the end; a missing record has size 0 and
    // stops here too.
    ASSERT_GE(earned.size(), 3u);
    EXPECT_EQ(earned[0].value("status", ""), "Ready");
    EXPECT_EQ(earned[1].value("status", ""), "Judging");
    EXPECT_EQ(earned[2].value("status", ""), "Empty");
}

}  // namespace crate_commands_test
