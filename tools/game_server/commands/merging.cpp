// Card merging: the player trades owned copies for a card drawn from the merge's reward pool.
// The merge rows are the content's "KaloMerge" table (the client reads the same rows); the
// reward pools come from the content's "merging". The spare copies a new player merges are
// part of the starting collection (cards.json).
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CommandTable.h"
#include "HomeCards.h"
#include "OwnedItems.h"
#include "SeededDraws.h"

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

// A column as the client's store holds it: text, numbers as written; none for SQL NULL (a
// column the row lacks, or the card of a gun the catalogue does not list).
std::optional<std::string> columnText(const json* row, const std::string& column)
{
    if (!row)
        return std::nullopt;
    const auto found = row->find(column);
    if (found == row->end() || found->is_null())
        return std::nullopt;
    return found->is_string() ? found->get<std::string>() : found->dump();
}

// A card property as the merge rules name it: "ID" and "name" of the card, a column of
// "KaloCollectableCards." or of the card's gun ("KaloGun."), or a bare column of the card, else
// of its gun.
std::optional<std::string> cardProperty(const GameContent& content, const json& card, const json& name)
{
    static const std::string kCards = "KaloCollectableCards.";
    static const std::string kGuns = "KaloGun.";
    if (!name.is_string() || name.get_ref<const std::string&>().empty())
        throw CommandError(kBadContent);
    const std::string& text = name.get_ref<const std::string&>();
    const json* gun = card.contains("itemKey") && card["itemKey"].is_string()
                          ? content.row("KaloGun", card["itemKey"].get<std::string>())
                          : nullptr;
    if (text == "ID")
        return columnText(&card, "key");
    if (text.rfind(kCards, 0) == 0)
        return columnText(&card, text.substr(kCards.size()));
    if (text.rfind(kGuns, 0) == 0)
        return columnText(gun, text.substr(kGuns.size()));
    if (text.find('.') != std::string::npos || text.find_first_of(" ()'\"") != std::string::npos)
        throw CommandError(kBadContent);
    if (std::optional<std::string> own = columnText(&card, text))
        return own;
    return columnText(gun, text);
}

// The store's order of two texts: the empty text first, then numbers by value, then other
// texts byte by byte.
int compareTexts(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return a.empty() ? (b.empty() ? 0 : -1) : 1;
    const auto number = [](const std::string& text, double& value) {
        if (text.find_first_not_of("0123456789+-.eE") != std::string::npos)
            return false;
        std::size_t used = 0;
        try {
            value = std::stod(text, &used);
        } catch (const std::exception&) {
            return false;
        }
        return used == text.size();
    };
    double x = 0, y = 0;
    const bool numberA = number(a, x), numberB = number(b, y);
    if (numberA && numberB)
        return x < y ? -1 : x > y ? 1 : 0;
    if (numberA != numberB)
        return numberA ? -1 : 1;
    return a < b ? -1 : a > b ? 1 : 0;
}

// SQL's LIKE: '%' any run, '_' one character, ASCII letters alike in either case.
bool likePattern(const std::string& text, const std::string& pattern)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t t = 0, p = 0, starP = std::string::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '_' || lower(pattern[p]) == lower(text[t]))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '%') {
            starP = p++;
            starT = t;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}

// A Limit value as the query writes it: a text, a decimal integer, six decimals, TRUE or FALSE.
std::string limitValue(const json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer())
        return value.dump();
    if (value.is_number_float()) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", value.get<double>());
        return text;
    }
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    throw CommandError(kBadContent);
}

// One Limit condition over a content card; a NULL property meets none.
bool meetsLimit(const GameContent& content, const json& card, const json& column, const json& op, const json& value)
{
    if (!op.is_string())
        throw CommandError(kBadContent);
    std::string o = op.get<std::string>();
    for (char& c : o)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    const std::string want = limitValue(value);
    const std::optional<std::string> have = cardProperty(content, card, column);
    if (o == "LIKE" || o == "NOT LIKE")
        return have && likePattern(*have, want) == (o == "LIKE");
    if (!have)
        return false;
    const int order = compareTexts(*have, want);
    if (o == "=" || o == "==")
        return order == 0;
    if (o == "!=" || o == "<>")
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

// Whether a card may fill a place of the source entry (Set, Variant, Group, Limit, and a Match
// property that is not NULL).
bool admits(const GameContent& content, const json& entry, const json& card)
{
    if (!entry.is_object())
        return true;
    static const std::pair<const char*, const char*> kFilters[] = {
        {"Set", "setKey"}, {"Variant", "variantKey"}, {"Group", "groupKey"}};
    for (const auto& [filter, column] : kFilters)
        if (const auto want = entry.find(filter); want != entry.end())
            if (!want->is_string() || columnText(&card, column) != want->get<std::string>())
                return false;
    if (const auto match = entry.find("Match"); match != entry.end()) {
        const std::optional<std::string> value = cardProperty(content, card, *match);
        if (!value || *value == "NULL")
            return false;
    }
    const auto limit = entry.find("Limit");
    if (limit == entry.end() || limit->is_null())
        return true;
    if (!limit->is_array() || limit->size() % 3 != 0)
        throw CommandError(kBadContent);
    for (std::size_t i = 0; i < limit->size(); i += 3)
        if (!meetsLimit(content, card, (*limit)[i], (*limit)[i + 1], (*limit)[i + 2]))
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
// of them, all admitted by it, and with "ForceFullMatch" and a "Match" all of one value of it.
void checkEntries(CommandContext& context, const json& source, const std::vector<std::string>& cards)
{
    std::size_t next = 0;
    for (const json& entry : source) {
        const std::int64_t quantity = entryQuantity(entry);
        const bool oneValue =
            entry.is_object() && entry.contains("Match") && entry.value("ForceFullMatch", json()) == true;
        std::optional<std::string> shared;
        for (std::int64_t i = 0; i < quantity; ++i, ++next) {
            if (next >= cards.size())
                throw CommandError(kNotEnough);
            const json* card = context.content.row("KaloCollectableCards", cards[next]);
            if (!card || !admits(context.content, entry, *card))
                throw CommandError(kNotEnough);
            if (!oneValue)
                continue;
            const std::optional<std::string> value = cardProperty(context.content, *card, entry["Match"]);
            if (i == 0)
                shared = value;
            else if (compareTexts(*value, *shared) != 0)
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
    if (!row || !owned_items::isUsableRow(*row) || !row->contains("source") || !(*row)["source"].is_string())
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
