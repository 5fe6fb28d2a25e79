// The player's look and the player boards. "SetProfile" takes only items the player has
// collected (free, or owned), and titles only on the side their position allows; the look is
// kept here and sent in the user record. The skill and points boards rank the content's board
// players with the caller, and the fastest claims board lists a chart's claims in order.
#include <algorithm>
#include <string>
#include <vector>

#include "BoardPlayers.h"
#include "CommandTable.h"
#include "OwnedItems.h"
#include "PlayerRecord.h"

namespace zpgameserver {

using nlohmann::json;

namespace profile_boards_detail {

constexpr const char* kNotOwned = "Error: Item not owned";
constexpr const char* kBadPosition = "Error: Invalid title position";

const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS profile_boards_looks (
    player_id TEXT PRIMARY KEY,
    avatar TEXT NOT NULL,
    banner TEXT NOT NULL,
    left_title TEXT NOT NULL,
    right_title TEXT NOT NULL);
)";

const json& boardsContent(const GameContent& content)
{
    static const json empty = json::object();
    const json& document = content.document();
    const auto found = document.find("profileBoards");
    return found != document.end() && found->is_object() ? *found : empty;
}

const json& boardsMember(const GameContent& content, const char* member)
{
    static const json none;
    const json& boards = boardsContent(content);
    const auto found = boards.find(member);
    return found != boards.end() ? *found : none;
}

std::string textIn(const json& object, const char* key)
{
    const auto found = object.is_object() ? object.find(key) : object.end();
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A member that must be a text, possibly empty (no choice).
std::string choiceOf(const json& command, const char* member)
{
    const auto found = command.find(member);
    if (found == command.end() || !found->is_string())
        throw CommandError(std::string("Error: Invalid ") + member);
    return found->get<std::string>();
}

// The content row of a collected item: free, or owned by the player.
const json& collectedRow(CommandContext& context, const std::string& table, const std::string& key)
{
    const json* row = context.content.row(table, key);
    if (!row || textIn(*row, "isActive") != "1")
        throw CommandError(kNotOwned);
    if (textIn(*row, "isFree") != "1" && !owned_items::ownsItem(context, table + "+" + key))
        throw CommandError(kNotOwned);
    return *row;
}

// The title's name, or "" for no title; a title whose position is the other side is refused.
std::string checkedTitle(CommandContext& context, const std::string& key, const char* otherSide)
{
    if (key.empty())
        return "";
    const json& row = collectedRow(context, "KaloProfileTitle", key);
    if (textIn(row, "position") == otherSide)
        throw CommandError(kBadPosition);
    return textIn(row, "name");
}

struct Look {
    std::string avatar, banner, leftTitle, rightTitle;
};

Look lookOf(CommandContext& context)
{
    const json rows = context.player.store().query(
        "SELECT avatar, banner, left_title, right_title FROM profile_boards_looks WHERE player_id = ?",
        {context.player.playerID()});
    if (!rows.empty()) {
        const json& row = rows[0];
        return {row["avatar"].get<std::string>(), row["banner"].get<std::string>(), row["left_title"].get<std::string>(),
                row["right_title"].get<std::string>()};
    }
    const json& look = boardsMember(context.content, "newLook");
    return {textIn(look, "avatar"), textIn(look, "banner"), textIn(look, "leftTitle"), textIn(look, "rightTitle")};
}

// The title line as the profile shows it: the left name and a space, then the right name.
std::string titleLine(const GameContent& content, const Look& look)
{
    std::string line;
    if (const json* left = look.leftTitle.empty() ? nullptr : content.row("KaloProfileTitle", look.leftTitle))
        line = textIn(*left, "name") + " ";
    if (const json* right = look.rightTitle.empty() ? nullptr : content.row("KaloProfileTitle", look.rightTitle))
        line += textIn(*right, "name");
    return line;
}

void lookMembers(const GameContent& content, const Look& look, json& into)
{
    into["avatar"] = look.avatar;
    into["banner"] = look.banner;
    into["leftTitle"] = look.leftTitle;
    into["rightTitle"] = look.rightTitle;
    into["title"] = titleLine(content, look);
}

CommandResult setProfile(CommandContext& context)
{
    Look look{choiceOf(context.command, "avatar"), choiceOf(context.command, "banner"),
              choiceOf(context.command, "titleLeft"), choiceOf(context.command, "titleRight")};
    if (!look.avatar.empty())
        collectedRow(context, "KaloCollectableAvatars", look.avatar);
    if (!look.banner.empty())
        collectedRow(context, "KaloProfileBanner", look.banner);
    checkedTitle(context, look.leftTitle, "Right");
    checkedTitle(context, look.rightTitle, "Left");
    context.player.store().execute(
        "INSERT OR REPLACE INTO profile_boards_looks (player_id, avatar, banner, left_title, right_title) "
        "VALUES (?, ?, ?, ?, ?)",
        {context.player.playerID(), look.avatar, look.banner, look.leftTitle, look.rightTitle});
    json data = json{{"command", "SetUserData"}};
    lookMembers(context.content, look, data);
    CommandResult result;
    result.clientCommands.push_back(std::move(data));
    return result;
}

// The caller as a board row, marked "Self".
json selfSummary(CommandContext& context)
{
    json record;
    playerRecordMembers(context, record);
    json summary{{"ID", context.player.playerID()}, {"Self", true}};
    for (const char* key : {"name", "team", "points", "skill", "avatar", "banner", "leftTitle", "rightTitle", "title"})
        summary[key] = record[key];
    return summary;
}

std::int64_t numberIn(const json& summary, const char* key)
{
    const auto found = summary.find(key);
    return found != summary.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

// The board of the number: the best board and demo players and the caller, highest first
// (ties by name), at most the content's "boardSize".
CommandResult rankedBoard(CommandContext& context, const char* numberKey)
{
    std::vector<json> rows;
    const json& listed = boardsMember(context.content, "players");
    if (listed.is_array())
        for (const json& player : listed)
            if (player.is_object())
                rows.push_back(player);
    // The profile area's demo players rank too, so their rows open their profiles.
    const json& document = context.content.document();
    const auto profile = document.find("profile");
    if (profile != document.end() && profile->is_object() && profile->contains("players") &&
        (*profile)["players"].is_array())
        for (const json& player : (*profile)["players"])
            if (player.is_object() && !textIn(player, "userID").empty()) {
                json row{{"ID", textIn(player, "userID")}};
                for (const char* key : {"name", "avatar", "banner", "title", "team", "points", "skill", "stars"})
                    if (player.contains(key))
                        row[key] = player[key];
                rows.push_back(std::move(row));
            }
    const auto higher = [numberKey](const json& a, const json& b) {
        const std::int64_t x = numberIn(a, numberKey), y = numberIn(b, numberKey);
        return x != y ? x > y : textIn(a, "name") < textIn(b, "name");
    };
    std::stable_sort(rows.begin(), rows.end(), higher);
    const json& sizeSetting = boardsMember(context.content, "boardSize");
    const std::size_t size = sizeSetting.is_number_unsigned() ? sizeSetting.get<std::size_t>() : 50;
    // Room for the caller, who is always on the board.
    if (rows.size() + 1 > size)
        rows.resize(size > 0 ? size - 1 : 0);
    rows.push_back(selfSummary(context));
    std::stable_sort(rows.begin(), rows.end(), higher);
    return CommandResult::reply(json(rows));
}

CommandResult topUsersForChart(CommandContext& context)
{
    const auto chart = context.command.find("chart");
    const json& claims = boardsMember(context.content, "chartClaims");
    json rows = json::array();
    if (chart == context.command.end() || !chart->is_string() || !claims.is_object() || !claims.contains(*chart))
        return CommandResult::reply(rows);
    const json& order = claims[chart->get<std::string>()];
    if (!order.is_array())
        return CommandResult::reply(rows);
    for (const json& id : order) {
        const json* player = id.is_string() ? board_players::find(context.content, id.get<std::string>()) : nullptr;
        if (!player)
            continue;
        json row = *player;
        row["userID"] = (*player)["ID"];
        rows.push_back(std::move(row));
    }
    return CommandResult::reply(rows);
}

}  // namespace profile_boards_detail

void playerLookMembers(CommandContext& context, json& into)
{
    profile_boards_detail::lookMembers(context.content, profile_boards_detail::lookOf(context), into);
}

const json* board_players::find(const GameContent& content, const std::string& playerID)
{
    const json& listed = profile_boards_detail::boardsMember(content, "players");
    if (!listed.is_array())
        return nullptr;
    for (const json& player : listed)
        if (player.is_object() && profile_boards_detail::textIn(player, "ID") == playerID)
            return &player;
    return nullptr;
}

void registerProfileBoardCommands(CommandTable& table)
{
    using namespace profile_boards_detail;
    table.addTables(kTables, {{"profile_boards_looks", "player_id = ?"}});
    table.add("SetProfile", setProfile);
    table.add("GetTopSkillUsers", [](CommandContext& context) { return rankedBoard(context, "skill"); });
    table.add("GetTopPointsUsers", [](CommandContext& context) { return rankedBoard(context, "points"); });
    table.add("GetTopUsersForChart", topUsersForChart);
    table.addUserData([](CommandContext& context, json& userData) {
        lookMembers(context.content, lookOf(context), userData);
        // The demo player's badges, beside those claimed for sticker sheets.
        json& badges = userData["badges"];
        if (!badges.is_object())
            badges = json::object();
        const json& held = boardsMember(context.content, "heldBadges");
        if (held.is_object())
            for (const auto& [key, count] : held.items())
                if (!badges.contains(key))
                    badges[key] = count;
    });
}

}  // namespace zpgameserver
