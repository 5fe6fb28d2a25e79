// The event store: buying an item of the running event with event currency. The price, the
// event an item belongs to and what it grants come from the content's "KaloEventStoreItem"
// rows; the client's "cost" only has to agree with the server's price. The balance is the
// player's currency "EventCurrency", sent as the user record's "eventCurrency".
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CommandTable.h"
#include "SeededDraws.h"
#include "HomeCards.h"
#include "OwnedItems.h"
#include "StoreDraws.h"

namespace zpgameserver {

using nlohmann::json;

namespace eventstore_commands_detail {

constexpr const char* kCurrency = "EventCurrency";
constexpr const char* kUnknownItem = "Error: No such item";
constexpr const char* kNotRunning = "Error: This item is not in the running event";
constexpr const char* kPriceChanged = "Error: The price has changed";
constexpr const char* kAlreadyOwned = "Error: Already owned";
constexpr const char* kNotEnough = "Error: Not enough event currency";
constexpr const char* kBadContent = "Error: Bad content";

const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS eventstore_owned (
    player_id TEXT NOT NULL,
    item_id TEXT NOT NULL,
    row_json TEXT NOT NULL,
    date_modified INTEGER NOT NULL,
    PRIMARY KEY (player_id, item_id));
)";


bool isActive(const json& row)
{
    const auto active = row.find("isActive");
    return active == row.end() || *active == "1" || *active == 1;
}

// The key of the one active event whose window holds now (both bounds strict); "" when none
// runs or several would, as the client decides.
std::string runningEventKey(const GameContent& content, double nowMs)
{
    const auto events = content.tables().find("KaloEvent");
    if (events == content.tables().end())
        return "";
    std::string running;
    int count = 0;
    for (const json& event : *events) {
        if (!isActive(event) || !(home_cards::rowNumber(event, "startDate") < nowMs) || !(nowMs < home_cards::rowNumber(event, "endDate")))
            continue;
        running = event.value("key", "");
        ++count;
    }
    return count == 1 ? running : "";
}

// The row's whole, non-negative price; a content fault otherwise.
std::int64_t priceOf(const json& item)
{
    const double price = home_cards::rowNumber(item, "cost");
    if (!(price >= 0) || std::floor(price) != price)
        throw CommandError(kBadContent);
    return static_cast<std::int64_t>(price);
}

json rewardOf(const json& item)
{
    const auto found = item.find("reward");
    if (found == item.end())
        throw CommandError(kBadContent);
    const json reward = found->is_string() ? json::parse(found->get<std::string>(), nullptr, false) : *found;
    if (!reward.is_object())
        throw CommandError(kBadContent);
    return reward;
}

// The banners and titles a reward grants, as "<type>+<key>": owned once, never again.
std::vector<std::string> ownedOnceItems(const json& reward)
{
    std::vector<std::string> items;
    const auto list = reward.find("ItemList");
    if (list == reward.end() || !list->is_array())
        return items;
    for (const json& entry : *list) {
        if (!entry.is_string())
            continue;
        const std::string id = entry.get<std::string>();
        if (id.rfind("KaloProfileBanner+", 0) == 0 || id.rfind("KaloProfileTitle+", 0) == 0)
            items.push_back(id);
    }
    return items;
}

// A crate (two or more random cards) is drawn as the store draws its packs; any other card
// reward grants exactly the cards of its list, as the store shows it.
std::vector<std::string> cardsOf(CommandContext& context, const json& reward, std::mt19937& generator)
{
    const auto part = reward.find("Cards");
    if (part == reward.end() || !part->is_object())
        return {};
    const auto list = part->find("CardList");
    const std::size_t listed = list != part->end() && list->is_array() ? list->size() : 0;
    const double count = home_cards::rowNumber(*part, "Count");
    if (count - static_cast<double>(listed) >= 2)
        return store_draws::drawCards(context, reward, generator);
    std::vector<std::string> cards;
    for (std::size_t i = 0; i < listed; ++i) {
        if (!(*list)[i].is_string())
            throw CommandError(kBadContent);
        const std::string card = (*list)[i].get<std::string>();
        command_input::contentRow(context.content, "KaloCollectableCards", card, "card");
        cards.push_back(card);
    }
    return cards;
}

CommandResult buyEventItem(CommandContext& context)
{
    const std::string key = command_input::text(context.command, "itemKey");
    const std::int64_t offered = command_input::integer(context.command, "cost", 0, INT64_MAX);
    const json* item = context.content.row("KaloEventStoreItem", key);
    if (!item || !isActive(*item))
        throw CommandError(kUnknownItem);
    const std::string running = runningEventKey(context.content, static_cast<double>(context.nowSeconds) * 1000.0);
    if (running.empty() || item->value("event", "") != running)
        throw CommandError(kNotRunning);
    const std::int64_t price = priceOf(*item);
    if (offered != price)
        throw CommandError(kPriceChanged);
    const json reward = rewardOf(*item);
    const std::vector<std::string> ownedOnce = ownedOnceItems(reward);
    for (const std::string& id : ownedOnce)
        if (owned_items::ownsItem(context, id))
            throw CommandError(kAlreadyOwned);
    if (!context.player.charge({{kCurrency, price}}))
        throw CommandError(kNotEnough);

    json data = json::object();
    for (const std::string& id : ownedOnce) {
        data["KaloOwnedItems"].push_back(owned_items::grantItem(context, id));
    }
    // Seeded by the server, the player's registration, the item and the currency left, so a
    // draw can be replayed.
    std::mt19937 generator = seeded_draws::generatorFor(
        context, "eventstore/" + key + "/" + std::to_string(context.player.balance(kCurrency)));
    const std::vector<std::string> cards = cardsOf(context, reward, generator);
    if (!cards.empty())
        data["KaloOwnedCollectableCards"] = home_cards::addCopies(context, cards);

    CommandResult result;
    if (!data.empty())
        result.clientCommands.push_back(json{{"command", "AddToTables"}, {"data", std::move(data)}});
    result.clientCommands.push_back(
        json{{"command", "SetUserData"}, {"eventCurrency", context.player.balance(kCurrency)}});
    return result;
}

}  // namespace eventstore_commands_detail

namespace owned_items {

// The client's "KaloOwnedItems" row of an item the player now owns.
json ownedItemRow(CommandContext& context, const std::string& id)
{
    const std::size_t plus = id.find('+');
    const std::string type = id.substr(0, plus);
    const std::string key = id.substr(plus + 1);
    const json* item = context.content.row(type, key);
    if (!item)
        throw CommandError(eventstore_commands_detail::kBadContent);
    return json{{"key", id},
                {"name", item->value("name", key)},
                {"dateModified", std::to_string(context.nowSeconds)},
                {"isActive", "1"},
                {"productTarget", "128"},
                {"itemType", type},
                {"itemKey", key},
                {"isFree", "0"},
                {"rarity", item->value("rarity", "0")}};
}

bool ownsItem(CommandContext& context, const std::string& id)
{
    if (context.content.row("KaloOwnedItems", id))
        return true;
    return !context.player.store()
                .query("SELECT 1 FROM eventstore_owned WHERE player_id = ? AND item_id = ?", {context.playerID, id})
                .empty();
}

bool ownsGun(CommandContext& context, const std::string& gunKey)
{
    if (ownsItem(context, "KaloGun+" + gunKey))
        return true;
    // Or a card of it in the player's hand, as the game counts owned guns.
    const json& tables = context.content.tables();
    const auto cards = tables.find("KaloCollectableCards");
    if (cards == tables.end() || !cards->is_array())
        return false;
    for (const json& card : *cards)
        if (card.is_object() && card.value("itemType", json()) == "KaloGun" && card.value("itemKey", json()) == gunKey &&
            card.value("key", json()).is_string() && home_cards::ownedCount(context, card["key"].get<std::string>()) > 0)
            return true;
    return false;
}

json grantItem(CommandContext& context, const std::string& id)
{
    const json row = ownedItemRow(context, id);
    context.player.store().execute(
        "INSERT OR REPLACE INTO eventstore_owned (player_id, item_id, row_json, date_modified) VALUES (?, ?, ?, ?)",
        {context.playerID, id, row.dump(), context.nowSeconds});
    return row;
}

}  // namespace owned_items

void registerEventStoreCommands(CommandTable& table)
{
    using namespace eventstore_commands_detail;
    table.addTables(kTables, {{"eventstore_owned", "player_id = ?"}});
    table.add("BuyEventItem", buyEventItem);
    table.addUserData([](CommandContext& context, json& userData) {
        userData["eventCurrency"] = context.player.balance(kCurrency);
    });
    table.addUserTable("KaloOwnedItems", [](PlayerState& player, double since) {
        const json found = player.store().query(
            "SELECT row_json FROM eventstore_owned WHERE player_id = ? AND date_modified > ? ORDER BY date_modified, item_id",
            {player.playerID(), since});
        return PlayerStore::objectsOfColumn(found, "row_json");
    });
}

}  // namespace zpgameserver
