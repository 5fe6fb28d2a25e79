// The players' saved gun designs (loadouts): a design stored under a gun the player owns, and
// the new player's starting designs from the content's "startingLoadouts". The client mirrors
// them as "KaloLoadouts" rows keyed "<gun>--<loadout number>".
#include <algorithm>
#include <string>

#include "CommandTable.h"
#include "DesignRules.h"
#include "GameServerLogic.h"
#include "OwnedItems.h"

namespace zpgameserver {

using nlohmann::json;

namespace loadouts_commands_detail {

constexpr const char* kInvalidLoadout = "Error: Invalid loadout";
constexpr const char* kStartingClaim = "loadouts-starting-designs";
// The starting designs date from before any the player saves.
constexpr std::int64_t kStartingDate = 1;

const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS loadouts_designs (
    player_id TEXT NOT NULL,
    card_and_loadout TEXT NOT NULL,
    row_json TEXT NOT NULL,
    date_modified INTEGER NOT NULL,
    PRIMARY KEY (player_id, card_and_loadout));
)";

json loadoutRow(const std::string& card, std::int64_t index, const std::string& loadout, std::int64_t date)
{
    const std::string key = card + "--" + std::to_string(index);
    return json{{"key", key},
                {"cardAndLoadout", key},
                {"loadout", loadout},
                {"dateModified", std::to_string(date)},
                {"isActive", "1"},
                {"productTarget", "128"},
                {"needsSynced", "0"},
                {"syncRetriesRemaining", "2"}};
}

void storeRow(PlayerState& player, const json& row, std::int64_t date, const char* verb)
{
    player.store().execute(std::string(verb) +
                               " INTO loadouts_designs (player_id, card_and_loadout, row_json, date_modified) "
                               "VALUES (?, ?, ?, ?)",
                           {player.playerID(), row["cardAndLoadout"], row.dump(), date});
}

// A catalogue gun the player owns: granted, or through a card of it in hand.
bool ownsGun(CommandContext& context, const std::string& card)
{
    return context.content.row("KaloGun", card) && owned_items::ownsGun(context, card);
}

// The loadout slots of the gun's card as the device counts them: the configuration's free slots
// ("/LoadoutConfig/FreeSlots"; 6, a new card's count, without a whole number there) or the
// owned-card row's "loadoutSlots", the more. The device stores a design at a number up to
// that count, never past it.
std::int64_t loadoutSlots(CommandContext& context, const std::string& card)
{
    std::int64_t slots = 6;
    if (const json* config = context.content.row("KaloConfig", "default")) {
        json data = config->value("configData", json::object());
        if (data.is_string())
            data = json::parse(data.get<std::string>(), nullptr, false);
        const json::json_pointer free("/LoadoutConfig/FreeSlots");
        if (data.is_object() && data.contains(free) && data.at(free).is_number_integer())
            slots = data.at(free).get<std::int64_t>();
    }
    const json row = context.player.ownedCard(card);
    if (row.is_object() && row.value("loadoutSlots", json()).is_string()) {
        const std::string text = row["loadoutSlots"].get<std::string>();
        if (!text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos)
            slots = std::max<std::int64_t>(slots, std::stoll(text));
    }
    return slots;
}

// Once per account, kept for the player like any saved design; content rows that are not
// well formed are skipped (the text of a design is the client's to judge).
void grantStartingDesigns(PlayerState& player, const GameContent& content)
{
    const json& document = content.document();
    const auto starting = document.find("startingLoadouts");
    if (starting == document.end() || !starting->is_array() || !player.claimOnce(kStartingClaim, kStartingDate))
        return;
    for (const json& design : *starting) {
        if (!design.is_object() || !design.value("card", json()).is_string() ||
            !design.value("loadoutIndex", json()).is_number_integer() || !design.value("loadout", json()).is_string())
            continue;
        const json row = loadoutRow(design["card"], design["loadoutIndex"], design["loadout"], kStartingDate);
        storeRow(player, row, kStartingDate, "INSERT OR IGNORE");
    }
}

// {"card", "loadout", "loadoutIndex", "collectableCard"}: stores the design, an item the player
// could have built on the device, and sends its row to the client before answering.
CommandResult setCardLoadout2(CommandContext& context)
{
    const json& command = context.command;
    const auto card = command.find("card");
    const auto index = command.find("loadoutIndex");
    const auto loadout = command.find("loadout");
    if (card == command.end() || !card->is_string() || !ownsGun(context, card->get<std::string>()) ||
        index == command.end() || !index->is_number_integer() || index->get<std::int64_t>() < 0 ||
        loadout == command.end() || !loadout->is_string() ||
        index->get<std::int64_t>() > loadoutSlots(context, card->get<std::string>()))
        return CommandResult::failure(kInvalidLoadout);
    // The device saves the card's own gun: read back, the design is the gun it names.
    const json design = GameServerLogic::parseOutside(loadout->get<std::string>());
    if (!design.is_object() || design.value("T", json()) != "KaloGun" || design.value("K", json()) != *card)
        return CommandResult::failure(kInvalidLoadout);
    if (std::string refused = design_rules::refusal(context, card->get<std::string>(), design); !refused.empty())
        return CommandResult::failure(refused);
    grantStartingDesigns(context.player, context.content);
    const json row = loadoutRow(*card, index->get<std::int64_t>(), *loadout, context.nowSeconds);
    storeRow(context.player, row, context.nowSeconds, "INSERT OR REPLACE");
    CommandResult result;
    result.clientCommands.push_back(json{{"command", "AddToTables"}, {"data", {{"KaloLoadouts", json::array({row})}}}});
    return result;
}

}  // namespace loadouts_commands_detail

void registerLoadoutsCommands(CommandTable& table)
{
    using namespace loadouts_commands_detail;
    table.addTables(kTables, {{"loadouts_designs", "player_id = ?"}});
    table.add("SetCardLoadout2", setCardLoadout2);
    // Granted with the start-up's user record; the rows reach the client with the next request.
    table.addUserData([](CommandContext& context, json&) { grantStartingDesigns(context.player, context.content); });
    table.addUserTable("KaloLoadouts", [](PlayerState& player, double since) {
        const json found = player.store().query(
            "SELECT row_json FROM loadouts_designs WHERE player_id = ? AND date_modified > ? "
            "ORDER BY date_modified, card_and_loadout",
            {player.playerID(), since});
        return PlayerStore::objectsOfColumn(found, "row_json");
    });
}

}  // namespace zpgameserver
