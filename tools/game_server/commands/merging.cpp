// Card merging: the player trades owned copies for a card drawn from the merge's reward pool.
// The merge rows are the content's "KaloMerge" table (the client reads the same rows); the
// reward pools come from the content's "merging". The spare copies a new player merges are
// part of the starting collection (cards.json).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CommandTable.h"
#include "SeededDraws.h"
#include "HomeCards.h"

namespace zpgameserver {

using nlohmann::json;

namespace merging_commands_detail {

constexpr const char* kUnknownMerge = "Error: Unknown merge";
constexpr const char* kNotOwned = "Error: Card not owned";
constexpr const char* kNotEnough = "Error: Not enough cards";
constexpr const char* kMalformed = "Error: Malformed request";
constexpr const char* kBadContent = "Error: Bad content";

const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS merging_counts (
    player_id TEXT PRIMARY KEY NOT NULL,
    merges INTEGER NOT NULL);
)";

const json& mergingContent(const GameContent& content, const char* member)
{
    const json& document = content.document();
    const auto merging = document.find("merging");
    if (merging == document.end() || !merging->is_object() || !merging->contains(member))
        throw CommandError(kBadContent);
    return (*merging)[member];
}

// A content card's column as text (numbers of the content written as the client reads them).
std::string cardColumn(const json& card, const std::string& column)
{
    const auto found = card.find(column);
    if (found == card.end())
        return "";
    return found->is_string() ? found->get<std::string>() : found->dump();
}

// One Limit condition over a content card: numbers compare as numbers, other texts as texts.
bool meetsLimit(const json& card, const json& column, const json& op, const json& value)
{
    static const std::string kPrefix = "KaloCollectableCards.";
    if (!column.is_string() || !op.is_string())
        throw CommandError(kBadContent);
    std::string name = column.get<std::string>();
    if (name == "ID")
        name = kPrefix + "key";
    else if (name == "name")
        name = kPrefix + name;
    if (name.rfind(kPrefix, 0) != 0)
        throw CommandError(kBadContent);
    const std::string have = cardColumn(card, name.substr(kPrefix.size()));
    int order = 0;
    if (value.is_number()) {
        std::size_t used = 0;
        double number = 0;
        try {
            number = std::stod(have, &used);
        } catch (const std::exception&) {
            return false;
        }
        if (used != have.size())
            return false;
        order = number < value.get<double>() ? -1 : number > value.get<double>() ? 1 : 0;
    } else if (value.is_string()) {
        const std::string want = value.get<std::string>();
        order = have < want ? -1 : have > want ? 1 : 0;
    } else {
        throw CommandError(kBadContent);
    }
    const std::string o = op.get<std::string>();
    if (o == "=")
        return order == 0;
    if (o == "!=")
        return order != 0;
    if (o == "<")
        return order < 0;
    if (o == "<=")
        return order <= 0;
    if (o == ">")
        return order > 0;
    if (o == ">=")
        return order >= 0;
    throw CommandError(kBadContent);
}

// Whether a card may fill a place of the source entry (Set, Variant, Group, Limit).
bool admits(const json& entry, const json& card)
{
    if (!entry.is_object())
        return true;
    static const std::pair<const char*, const char*> kFilters[] = {
        {"Set", "setKey"}, {"Variant", "variantKey"}, {"Group", "groupKey"}};
    for (const auto& [filter, column] : kFilters)
        if (const auto want = entry.find(filter); want != entry.end())
            if (!want->is_string() || cardColumn(card, column) != want->get<std::string>())
                return false;
    const auto limit = entry.find("Limit");
    if (limit == entry.end() || limit->is_null())
        return true;
    if (!limit->is_array() || limit->size() % 3 != 0)
        throw CommandError(kBadContent);
    for (std::size_t i = 0; i < limit->size(); i += 3)
        if (!meetsLimit(card, (*limit)[i], (*limit)[i + 1], (*limit)[i + 2]))
            return false;
    return true;
}

std::int64_t entryQuantity(const json& entry)
{
    if (!entry.is_object() || !entry.contains("Quantity"))
        return 1;
    if (!entry["Quantity"].is_number_integer() || entry["Quantity"] < 0)
        throw CommandError(kBadContent);
    return entry["Quantity"].get<std::int64_t>();
}

// The cards come entry by entry, as the client picks them: each entry takes the next Quantity
// of them, all admitted by it, and with "ForceFullMatch" on "ID" all copies of one card.
void checkEntries(CommandContext& context, const json& source, const std::vector<std::string>& cards)
{
    std::size_t next = 0;
    for (const json& entry : source) {
        const std::int64_t quantity = entryQuantity(entry);
        const bool sameCard = entry.is_object() && entry.contains("ForceFullMatch") &&
                              entry["ForceFullMatch"] == true && entry.contains("Match") && entry["Match"] == "ID";
        for (std::int64_t i = 0; i < quantity; ++i, ++next) {
            if (next >= cards.size())
                throw CommandError(kNotEnough);
            const json* card = context.content.row("KaloCollectableCards", cards[next]);
            if (!card || !admits(entry, *card))
                throw CommandError(kNotEnough);
            if (sameCard && i > 0 && cards[next] != cards[next - i])
                throw CommandError(kNotEnough);
        }
    }
    if (next != cards.size())
        throw CommandError(kMalformed);
}

std::string drawReward(CommandContext& context, const std::string& merge)
{
    const json& rewards = mergingContent(context.content, "rewards");
    const auto found = rewards.find(merge);
    if (found == rewards.end() || !found->is_object() || !found->contains("cards") || !(*found)["cards"].is_array() ||
        (*found)["cards"].empty())
        throw CommandError(kBadContent);
    const json& pool = (*found)["cards"];
    PlayerStore& store = context.player.store();
    const std::string& player = context.player.playerID();
    const json done = store.query("SELECT merges FROM merging_counts WHERE player_id = ?", {player});
    const std::int64_t number = done.empty() ? 0 : done[0]["merges"].get<std::int64_t>();
    store.execute("INSERT OR REPLACE INTO merging_counts (player_id, merges) VALUES (?, ?)", {player, number + 1});
    // The same draw for the same server seed, player's registration and merge number.
    std::mt19937 generator = seeded_draws::generatorFor(context, "merging/" + merge + "/" + std::to_string(number));
    const json& card = pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(generator)];
    if (!card.is_string() || !context.content.row("KaloCollectableCards", card.get<std::string>()))
        throw CommandError(kBadContent);
    return card.get<std::string>();
}

CommandResult mergeCards(CommandContext& context)
{
    const auto combineType = context.command.find("combineType");
    const auto list = context.command.find("cards");
    if (combineType == context.command.end() || !combineType->is_string() || list == context.command.end() ||
        !list->is_array() || list->empty())
        return CommandResult::failure(kMalformed);
    std::vector<std::string> cards;
    std::map<std::string, std::int64_t> copies;
    for (const json& card : *list) {
        if (!card.is_string())
            return CommandResult::failure(kMalformed);
        cards.push_back(card.get<std::string>());
        ++copies[cards.back()];
    }
    const std::string merge = combineType->get<std::string>();
    const json* row = context.content.row("KaloMerge", merge);
    if (!row || !row->contains("source") || !(*row)["source"].is_string())
        return CommandResult::failure(kUnknownMerge);
    for (const auto& [card, wanted] : copies)
        if (home_cards::ownedCount(context, card) < wanted)
            return CommandResult::failure(kNotOwned);
    const json source = json::parse((*row)["source"].get<std::string>(), nullptr, false);
    if (!source.is_array())
        throw CommandError(kBadContent);
    checkEntries(context, source, cards);

    json rows = home_cards::removeCopies(context, copies);
    const std::string reward = drawReward(context, merge);
    for (json& added : home_cards::addCopies(context, {reward}))
        rows.push_back(std::move(added));
    CommandResult result = CommandResult::reply({{"combineType", merge}, {"card", reward}});
    result.clientCommands.push_back(json{{"command", "AddToTables"}, {"data", {{"KaloOwnedCollectableCards", rows}}}});
    result.clientCommands.push_back(json{{"command", "GotReward"}, {"KaloCollectableCards", json::array({reward})}});
    return result;
}

}  // namespace merging_commands_detail

void registerMergingCommands(CommandTable& table)
{
    using namespace merging_commands_detail;
    table.addTables(kTables, {{"merging_counts", "player_id = ?"}});
    table.add("MergeCards", mergeCards);
}

}  // namespace zpgameserver
