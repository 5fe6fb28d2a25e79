// Entering a design contest. "SetDesign" {"design", "contest", "loadoutSlot"?} takes the
// design of a player whose polite stars reach "StarsNeededToMessage" (the server's record of
// the player, as the trade gates read it) as the entry of a contest of the content that is
// taking entries: state
// "entering" and at least 300 s before its judging starts. The design must parse, be a gun of
// the content that the contest's topic allows ("gunLimitQuery": "*" or a condition over the
// gun's columns) with only attachments and patterns it allows ("attachmentLimitQuery",
// "patternLimitQuery", likewise), a gun the player owns, not the stock gun, and carry a name
// under the naming rule; one entry per player and contest. The entrant is the authenticated player whatever the
// design says: its "I" and "U" (the player's record's name) are overwritten. The
// entry becomes the player's "KaloEntries" row (kept with the contests' own entry rows, so
// later syncs carry it), sent at once in "AddToTables".
#include <string>
#include <vector>

#include "CommandTable.h"
#include "ContentCondition.h"
#include "NameRule.h"
#include "OwnedItems.h"
#include "GameServerLogic.h"
#include "PlayerStanding.h"

namespace zpgameserver {

using nlohmann::json;

namespace contest_entry_detail {

constexpr const char* kNotEntering = "Error: This contest is not taking entries";
constexpr const char* kJudgingSoon = "Error: Judging of this contest is about to begin";
constexpr const char* kBadDesign = "Error: Invalid design";
constexpr const char* kStockDesign = "Error: You cannot submit a stock gun to a contest";
constexpr const char* kGunNotAllowed = "Error: This contest does not allow that gun";
constexpr const char* kAttachmentNotAllowed = "Error: This contest does not allow that attachment";
constexpr const char* kPatternNotAllowed = "Error: This contest does not allow that pattern";
constexpr const char* kAlreadyEntered = "Error: You have already entered this contest";
constexpr const char* kBadSlot = "Error: Invalid loadoutSlot";
constexpr const char* kGunNotOwned = "Error: You do not own that gun";
constexpr const char* kBadDesignName = "Error: Invalid design name";
constexpr const char* kReputationTooLow = "Error: You cannot enter a contest until your reputation improves.";

std::string textOf(const json& row, const char* column)
{
    const auto found = row.find(column);
    if (found == row.end())
        return std::string();
    return found->is_string() ? found->get<std::string>() : found->dump();
}

double numberOf(const json& row, const char* column)
{
    const std::string text = textOf(row, column);
    try {
        return text.empty() ? 0.0 : std::stod(text);
    } catch (const std::exception&) {
        return 0.0;
    }
}

// The design as an object: sent as the item's JSON, or as its JSON text.
json parsedDesign(const json& command)
{
    const auto found = command.find("design");
    if (found == command.end())
        throw CommandError(kBadDesign);
    json design = found->is_string() ? GameServerLogic::parseOutside(found->get<std::string>()) : *found;
    if (!design.is_object() || design.value("T", json()) != "KaloGun" || !design.value("K", json()).is_string())
        throw CommandError(kBadDesign);
    return design;
}

bool emptyMember(const json& design, const char* member)
{
    const auto found = design.find(member);
    return found == design.end() || found->is_null() || found->empty();
}

// No modification, no attachment, a skin without zones or stickers.
bool isStock(const json& design)
{
    if (!emptyMember(design, "M") || !emptyMember(design, "A"))
        return false;
    const auto skin = design.find("S");
    if (skin == design.end() || skin->is_null())
        return true;
    return skin->is_object() && emptyMember(*skin, "Z") && emptyMember(*skin, "S");
}

// The keys of the design's attachments at every depth ("A": mount -> items); anything but an
// attachment item there is not a design the game makes.
void collectAttachments(const json& item, std::vector<std::string>& keys)
{
    const auto mounts = item.find("A");
    if (mounts == item.end() || mounts->is_null())
        return;
    if (!mounts->is_object())
        throw CommandError(kBadDesign);
    for (const auto& [mount, items] : mounts->items()) {
        if (!items.is_array())
            throw CommandError(kBadDesign);
        for (const json& attachment : items) {
            if (!attachment.is_object() || !attachment.value("K", json()).is_string() ||
                attachment.value("T", json("KaloAttachment")) != "KaloAttachment")
                throw CommandError(kBadDesign);
            keys.push_back(attachment["K"].get<std::string>());
            collectAttachments(attachment, keys);
        }
    }
}

// The pattern keys ("P") of a zone and its sub-zones; an index refers to the palette, whose
// entries are read on their own.
void collectZonePatterns(const json& zone, std::vector<std::string>& keys)
{
    if (!zone.is_object())
        return;
    if (const auto pattern = zone.find("P"); pattern != zone.end() && pattern->is_string())
        keys.push_back(pattern->get<std::string>());
    if (const auto zones = zone.find("Z"); zones != zone.end() && zones->is_object())
        for (const auto& [name, subZone] : zones->items())
            collectZonePatterns(subZone, keys);
}

// The patterns painted on the gun and on every attachment, and in the design's palette.
void collectPatterns(const json& item, std::vector<std::string>& keys)
{
    if (const auto palette = item.find("P"); palette != item.end() && palette->is_array())
        for (const json& entry : *palette)
            collectZonePatterns(entry, keys);
    if (const auto skin = item.find("S"); skin != item.end() && skin->is_object())
        if (const auto zones = skin->find("Z"); zones != skin->end() && zones->is_object())
            for (const auto& [name, zone] : zones->items())
                collectZonePatterns(zone, keys);
    if (const auto mounts = item.find("A"); mounts != item.end() && mounts->is_object())
        for (const auto& [mount, items] : mounts->items())
            for (const json& attachment : items)
                collectPatterns(attachment, keys);
}

// Each key must name a content row of the table that the topic's limit column allows.
void checkAllowed(const GameContent& content, const json& topic, const std::vector<std::string>& keys,
                  const std::string& table, const char* limitColumn, const char* refusal)
{
    for (const std::string& key : keys) {
        const json* row = content.row(table, key);
        if (!row || !content_condition::topicAllows(content, topic, limitColumn, table, *row))
            throw CommandError(refusal);
    }
}

// Every attachment and pattern of the design must be one the topic allows, as the contest's
// attachment and paint pickers offer them.
void checkTopicLimits(const GameContent& content, const json& topic, const json& design)
{
    std::vector<std::string> attachments;
    collectAttachments(design, attachments);
    checkAllowed(content, topic, attachments, "KaloAttachment", "attachmentLimitQuery", kAttachmentNotAllowed);
    std::vector<std::string> patterns;
    collectPatterns(design, patterns);
    checkAllowed(content, topic, patterns, "KaloPattern", "patternLimitQuery", kPatternNotAllowed);
}

CommandResult setDesign(CommandContext& context)
{
    const std::string contestKey = command_input::text(context.command, "contest");
    // The game's contest list lets a player enter from the polite stars a trade message needs.
    if (!player_standing::reachesStars(context.content, "StarsNeededToMessage",
                                       player_standing::of(context.player.store(), context.content,
                                                           context.player.playerID())
                                           .politeScore))
        throw CommandError(kReputationTooLow);
    const json* contest = context.content.row("KaloActiveContests", contestKey);
    if (!contest || textOf(*contest, "state") != "entering")
        throw CommandError(kNotEntering);
    if (numberOf(*contest, "judgeStartDate") / 1000.0 - static_cast<double>(context.nowSeconds) < 300.0)
        throw CommandError(kJudgingSoon);
    const auto slot = context.command.find("loadoutSlot");
    if (slot != context.command.end() && (!slot->is_number_integer() || slot->get<std::int64_t>() < 0))
        throw CommandError(kBadSlot);

    json design = parsedDesign(context.command);
    const json* gun = context.content.row("KaloGun", design["K"].get<std::string>());
    if (!gun)
        throw CommandError(kBadDesign);
    if (isStock(design))
        throw CommandError(kStockDesign);
    const json* topic = context.content.row("KaloContestTopics", textOf(*contest, "topicKey"));
    if (!topic || !content_condition::topicAllows(context.content, *topic, "gunLimitQuery", "KaloGun", *gun))
        throw CommandError(kGunNotAllowed);
    checkTopicLimits(context.content, *topic, design);
    if (!owned_items::ownsGun(context, design["K"].get<std::string>()))
        throw CommandError(kGunNotOwned);
    // The entry's name is shown to every voter: the game's naming rule.
    if (!design.value("N", json()).is_string() || !name_rule::isValidName(design["N"].get<std::string>()))
        throw CommandError(kBadDesignName);

    const std::size_t dash = contestKey.rfind('-');
    const std::string startDate = dash == std::string::npos ? contestKey : contestKey.substr(dash + 1);
    PlayerStore& store = context.player.store();
    for (const json& row : store.query("SELECT row_json FROM contests_player_entries WHERE player_id = ?",
                                       {context.player.playerID()}))
        if (textOf(json::parse(row["row_json"].get<std::string>(), nullptr, false), "contestStartDate") == startDate)
            throw CommandError(kAlreadyEntered);

    design["I"] = context.player.playerID();
    design["U"] = name_rule::playerName(context);
    const std::string designName = design["N"].get<std::string>();
    const std::int64_t nowMs = context.nowSeconds * 1000;
    const std::string key = "entry-" + context.player.playerID() + "-" + startDate;
    const json row = {{"key", key},
                      {"name", designName},
                      {"designName", designName},
                      {"design", design.dump()},
                      {"contestStartDate", startDate},
                      {"title", textOf(*topic, "title")},
                      {"topicDescription", textOf(*topic, "topicDescription")},
                      {"percentile", "0"},
                      {"position", "0"},
                      {"isActive", "1"},
                      {"productTarget", "128"},
                      {"dateModified", nowMs}};
    store.execute("INSERT INTO contests_player_entries (player_id, entry_key, row_json, date_modified) VALUES (?, ?, ?, ?)",
                  {context.player.playerID(), key, row.dump(), nowMs});
    CommandResult result;
    result.clientCommands.push_back(json{{"command", "AddToTables"}, {"data", {{"KaloEntries", json::array({row})}}}});
    return result;
}

}  // namespace contest_entry_detail

void registerContestEntryCommands(CommandTable& table)
{
    table.add("SetDesign", contest_entry_detail::setDesign);
}

}  // namespace zpgameserver
