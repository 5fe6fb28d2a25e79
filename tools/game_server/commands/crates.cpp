// The player's earned crate slots: opening the crate of a ready slot, and the contest entries
// the slots belong to. The slots come from the content's new user data; the server keeps which
// ones the player has opened, and the crate's contents are drawn here from its "reward".
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CommandTable.h"
#include "SeededDraws.h"
#include "HomeCards.h"
#include "StoreDraws.h"

namespace zpgameserver {

using nlohmann::json;

namespace crate_commands_detail {

constexpr const char* kNotReady = "Error: Crate slot not ready";
constexpr const char* kUnknownCrate = "Error: Unknown crate";
constexpr const char* kBadContent = "Error: Bad content";

const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS crates_opened_slots (
    player_id TEXT NOT NULL,
    slot_index INTEGER NOT NULL,
    contest TEXT NOT NULL,
    opened_at INTEGER NOT NULL,
    PRIMARY KEY (player_id, slot_index, contest));
CREATE TABLE IF NOT EXISTS crates_entries (
    player_id TEXT NOT NULL,
    entry_key TEXT NOT NULL,
    row_json TEXT NOT NULL,
    date_modified INTEGER NOT NULL,
    PRIMARY KEY (player_id, entry_key));
)";

std::string textOf(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::int64_t wholeOf(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_number() && found->get<double>() > 0 ? found->get<std::int64_t>() : 0;
}

bool wasOpened(CommandContext& context, std::size_t index, const std::string& contest)
{
    return !context.player.store()
                .query("SELECT 1 FROM crates_opened_slots WHERE player_id = ? AND slot_index = ? AND contest = ?",
                       {context.player.playerID(), static_cast<std::int64_t>(index), contest})
                .empty();
}

// The player's entries of the contests the content's slots name ("crates" / "entries"), each
// dated at its first start so a sync finds it once.
void keepEntries(CommandContext& context)
{
    const json& document = context.content.document();
    const auto crates = document.find("crates");
    if (crates == document.end() || !crates->is_object() || !crates->contains("entries"))
        return;
    const json& entries = (*crates)["entries"];
    if (!entries.is_array())
        throw CommandError(kBadContent);
    for (const json& entry : entries) {
        const std::string key = textOf(entry, "key");
        if (key.empty() || !entry.contains("design"))
            throw CommandError(kBadContent);
        PlayerStore& store = context.player.store();
        if (!store.query("SELECT 1 FROM crates_entries WHERE player_id = ? AND entry_key = ?",
                         {context.player.playerID(), key})
                 .empty())
            continue;
        json row = entry;
        row["design"] = entry["design"].is_string() ? entry["design"] : json(entry["design"].dump());
        row["dateModified"] = context.nowSeconds * 1000;
        row["isActive"] = "1";
        row["productTarget"] = "128";
        store.execute("INSERT INTO crates_entries (player_id, entry_key, row_json, date_modified) VALUES (?, ?, ?, ?)",
                      {context.player.playerID(), key, row.dump(), context.nowSeconds * 1000});
    }
}

// The record's earned slots as this player has them: a ready slot the player opened is empty.
void earnedSlots(CommandContext& context, json& userData)
{
    keepEntries(context);
    const auto slots = userData.find("crateSlots");
    if (slots == userData.end() || !slots->is_object() || !slots->contains("earned") || !(*slots)["earned"].is_array())
        return;
    json& earned = (*slots)["earned"];
    for (std::size_t i = 0; i < earned.size(); ++i)
        if (earned[i].is_object() && textOf(earned[i], "status") == "Ready" &&
            wasOpened(context, i, textOf(earned[i], "contest")))
            earned[i] = json{{"status", "Empty"}};
}

// {"slotType": "earned", "crateIndex"}: the slot must be ready in the player's record; its
// crate's contents are drawn, credited and shown, and the slot is empty from then on.
CommandResult openCrate(const CommandTable& table, CommandContext& context)
{
    if (textOf(context.command, "slotType") != "earned")
        throw CommandError(kNotReady);
    const std::int64_t index = command_input::integer(context.command, "crateIndex", 0, 1 << 20);
    json userData = table.currentUserData(context);
    const json* slot = nullptr;
    if (userData.contains("crateSlots") && userData["crateSlots"].is_object() &&
        userData["crateSlots"].contains("earned") && userData["crateSlots"]["earned"].is_array() &&
        static_cast<std::size_t>(index) < userData["crateSlots"]["earned"].size())
        slot = &userData["crateSlots"]["earned"][static_cast<std::size_t>(index)];
    if (!slot || !slot->is_object() || textOf(*slot, "status") != "Ready")
        throw CommandError(kNotReady);
    const std::string crate = textOf(*slot, "type");
    const std::string contest = textOf(*slot, "contest");
    const json* crateRow = crate.empty() ? nullptr : context.content.row("KaloCrate", crate);
    if (!crateRow)
        throw CommandError(kUnknownCrate);
    json reward = crateRow->contains("reward") ? (*crateRow)["reward"] : json::object();
    if (reward.is_string())
        reward = json::parse(reward.get<std::string>(), nullptr, false);
    if (!reward.is_object())
        throw CommandError(kBadContent);

    context.player.store().execute(
        "INSERT INTO crates_opened_slots (player_id, slot_index, contest, opened_at) VALUES (?, ?, ?, ?)",
        {context.player.playerID(), index, contest, context.nowSeconds});
    // Seeded by the server, the player's registration and the slot, so an opening can be replayed.
    std::mt19937 generator =
        seeded_draws::generatorFor(context, "earned/" + std::to_string(index) + "/" + contest);
    const std::vector<std::string> cards = store_draws::drawCards(context, reward, generator);
    const Amounts amounts = {{"goldCoins", wholeOf(reward, "GoldCoins")}, {"Rubies", wholeOf(reward, "Rubies")}};
    context.player.credit(amounts);

    CommandResult result = CommandResult::reply(json{{"crate", crate}});
    json emptied = table.currentUserData(context);
    result.clientCommands.push_back(json{{"command", "SetUserData"},
                                         {"goldCoins", context.player.balance("goldCoins")},
                                         {"rubies", context.player.balance("Rubies")},
                                         {"crateSlots", emptied["crateSlots"]}});
    if (!cards.empty())
        result.clientCommands.push_back(
            json{{"command", "AddToTables"},
                 {"data", {{"KaloOwnedCollectableCards", home_cards::addCopies(context, cards)}}}});
    result.clientCommands.push_back(json{{"command", "GotReward"},
                                         {"crate", crate},
                                         {"goldCoins", amounts.at("goldCoins")},
                                         {"totalGoldCoins", amounts.at("goldCoins")},
                                         {"totalRubies", amounts.at("Rubies")},
                                         {"KaloCollectableCards", cards}});
    return result;
}

}  // namespace crate_commands_detail

void registerCrateCommands(CommandTable& table)
{
    using namespace crate_commands_detail;
    table.addTables(kTables, {{"crates_opened_slots", "player_id = ?"}, {"crates_entries", "player_id = ?"}});
    table.addUserData(earnedSlots);
    // The table outlives its handlers: both belong to the server.
    table.add("OpenCrate", [&table](CommandContext& context) { return openCrate(table, context); });
    table.addUserTable("KaloEntries", [](PlayerState& player, double since) {
        const json found = player.store().query(
            "SELECT row_json FROM crates_entries WHERE player_id = ? AND date_modified > ? ORDER BY date_modified",
            {player.playerID(), since});
        return PlayerStore::objectsOfColumn(found, "row_json");
    });
}

}  // namespace zpgameserver
