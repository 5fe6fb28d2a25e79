// Timed events: choosing a special offer of event currency before its store purchase. The
// event, its store items and its offers are content rows (content/events.json); the balance
// of event currency starts from the content's "startingCurrencies".
#include "CommandTable.h"
#include "GameContent.h"

namespace zpgameserver {

using nlohmann::json;

namespace event_commands_detail {

constexpr const char* kUnknownOffer = "Error: No such offer";
constexpr const char* kBadList = "Error: Invalid offer contents";

const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS events_chosen_offers (
    player_id TEXT NOT NULL PRIMARY KEY,
    offer_key TEXT NOT NULL,
    chosen_at INTEGER NOT NULL);
)";

bool isActiveRow(const json& row)
{
    const auto active = row.find("isActive");
    return active == row.end() || *active == "1" || *active == 1;
}

// The offer the player is about to buy, with the cards and reticles it was shown with. Only an
// active offer of the content is taken, and its lists must be lists of texts; the choice is
// kept so the purchase that follows can be matched with it.
CommandResult setSpecialOffer(CommandContext& context)
{
    const std::string key = command_input::text(context.command, "offer");
    const json* offer = context.content.row("KaloSpecialOffer", key);
    if (!offer || !isActiveRow(*offer))
        return CommandResult::failure(kUnknownOffer);
    for (const char* member : {"cards", "reticles"}) {
        const auto list = context.command.find(member);
        if (list == context.command.end())
            continue;
        if (!list->is_array())
            return CommandResult::failure(kBadList);
        for (const json& entry : *list)
            if (!entry.is_string())
                return CommandResult::failure(kBadList);
    }
    context.player.store().execute(
        "INSERT INTO events_chosen_offers (player_id, offer_key, chosen_at) VALUES (?, ?, ?) "
        "ON CONFLICT (player_id) DO UPDATE SET offer_key = excluded.offer_key, chosen_at = excluded.chosen_at",
        {context.player.playerID(), key, context.nowSeconds});
    return CommandResult::none();
}

}  // namespace event_commands_detail

void registerEventCommands(CommandTable& table)
{
    table.addTables(event_commands_detail::kTables);
    table.add("SetSpecialOffer", event_commands_detail::setSpecialOffer);
}

}  // namespace zpgameserver
