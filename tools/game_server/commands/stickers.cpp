// Sticker sheets: the badge a player claims for a completed sheet. The player's own owned-card
// rows decide whether the sheet is complete; the claimed badges are kept here and sent in the
// user record as "badges" {badge key: count}.
#include <string>

#include "CommandTable.h"

namespace zpgameserver {

using nlohmann::json;

namespace sticker_commands_detail {

constexpr const char* kNoSuchBadge = "Error: No such badge";
constexpr const char* kNotComplete = "Error: Sheet not complete";
constexpr const char* kAlreadyClaimed = "Error: Badge already claimed";
constexpr const char* kStickerPackage = "KaloSticker+";

const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS stickers_badges (
    player_id TEXT NOT NULL,
    badge TEXT NOT NULL,
    count INTEGER NOT NULL,
    PRIMARY KEY (player_id, badge));
)";

std::int64_t badgeCount(CommandContext& context, const std::string& badge)
{
    const json rows = context.player.store().query(
        "SELECT count FROM stickers_badges WHERE player_id = ? AND badge = ?", {context.player.playerID(), badge});
    return rows.empty() ? 0 : rows[0]["count"].get<std::int64_t>();
}

// The player's claimed badges over the given ones: {badge key: count}.
json claimedBadges(CommandContext& context, json badges)
{
    const json rows = context.player.store().query("SELECT badge, count FROM stickers_badges WHERE player_id = ?",
                                                   {context.player.playerID()});
    for (const json& row : rows)
        badges[row["badge"].get<std::string>()] = row["count"];
    return badges;
}

// A sticker counts as collected once the player has had a row for it, even at 0 copies.
bool everOwned(CommandContext& context, const std::string& sticker)
{
    return !context.player.store()
                .query("SELECT 1 FROM home_collectable_cards WHERE player_id = ? AND card_key = ?",
                       {context.player.playerID(), "Sticker_" + sticker})
                .empty();
}

// {"badge"}: the sheet of that key must exist with its badge, every sticker of the sheet must
// have been owned, and a badge that is not multi-claim is claimed once.
CommandResult claimBadge(CommandContext& context)
{
    const std::string badge = command_input::text(context.command, "badge");
    const json* badgeRow = context.content.row("KaloBadge", badge);
    const json* sheet = context.content.row("KaloStickerSheet", badge);
    if (!badgeRow || !sheet)
        throw CommandError(kNoSuchBadge);
    const auto dependencies = sheet->find("dependencies");
    json stickers = dependencies != sheet->end() && dependencies->is_string()
                        ? json::parse(dependencies->get<std::string>(), nullptr, false)
                        : json();
    if (!stickers.is_array() || stickers.empty())
        throw CommandError(kNotComplete);
    for (const json& entry : stickers) {
        const std::string text = entry.is_string() ? entry.get<std::string>() : std::string();
        if (text.rfind(kStickerPackage, 0) != 0 || !everOwned(context, text.substr(std::string(kStickerPackage).size())))
            throw CommandError(kNotComplete);
    }
    const std::int64_t count = badgeCount(context, badge);
    const auto multi = badgeRow->find("isMultiClaim");
    const bool multiClaim = multi != badgeRow->end() && multi->is_string() && multi->get<std::string>() == "1";
    if (count > 0 && !multiClaim)
        throw CommandError(kAlreadyClaimed);
    context.player.store().execute(
        "INSERT INTO stickers_badges (player_id, badge, count) VALUES (?, ?, 1) "
        "ON CONFLICT (player_id, badge) DO UPDATE SET count = count + 1",
        {context.player.playerID(), badge});
    CommandResult result;
    result.clientCommands.push_back(json{{"command", "SetUserData"}, {"badges", claimedBadges(context, json::object())}});
    return result;
}

void badgesMember(CommandContext& context, json& userData)
{
    const auto given = userData.find("badges");
    userData["badges"] = claimedBadges(context, given != userData.end() && given->is_object() ? *given : json::object());
}

}  // namespace sticker_commands_detail

void registerStickerCommands(CommandTable& table)
{
    using namespace sticker_commands_detail;
    table.addTables(kTables, {{"stickers_badges", "player_id = ?"}});
    table.addUserData(badgesMember);
    table.add("ClaimBadge", claimBadge);
}

}  // namespace zpgameserver
