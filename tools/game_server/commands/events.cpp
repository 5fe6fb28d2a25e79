// The running event and its range game, and choosing a special offer before its store
// purchase: the event store's offers of event currency and the store's special offers. The
// event, its store items and its offers are content rows (content/events.json,
// content/offers.json); the balance of event currency starts from the content's
// "startingCurrencies". A match of the event range game is played only while the event runs,
// with a gun its "Limit" allows, once per "WaitMinutes": the search's start is the play, kept
// as the player's "lastEventRangeDate" (milliseconds, sent in every user record).
#include <cmath>
#include <set>

#include "CommandTable.h"
#include "ContentCondition.h"
#include "EventRules.h"
#include "GameContent.h"
#include "HomeCards.h"
#include "StoreDraws.h"

namespace zpgameserver {

using nlohmann::json;

namespace event_commands_detail {

constexpr const char* kUnknownOffer = "Error: Unknown offer";
constexpr const char* kBadList = "Error: Invalid offer contents";

constexpr const char* kNoEvent = "Error: No event is running";
constexpr const char* kNoRangeGame = "Error: No event range game";
constexpr const char* kRangeNotReady = "Error: The event range game is not ready yet";
constexpr const char* kGunNotAllowed = "Error: That gun is not allowed in this event";

const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS events_chosen_offers (
    player_id TEXT NOT NULL PRIMARY KEY,
    offer_key TEXT NOT NULL,
    chosen_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS events_range_plays (
    player_id TEXT NOT NULL PRIMARY KEY,
    played_at_ms INTEGER NOT NULL);
)";


std::int64_t lastRangePlay(PlayerState& player)
{
    const json rows =
        player.store().query("SELECT played_at_ms FROM events_range_plays WHERE player_id = ?", {player.playerID()});
    return rows.empty() ? 0 : rows[0]["played_at_ms"].get<std::int64_t>();
}

bool isActiveRow(const json& row)
{
    const auto active = row.find("isActive");
    return active == row.end() || *active == "1" || *active == 1;
}

std::string textMember(const json& object, const char* member)
{
    const auto found = object.find(member);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The keys an offer row may put in one of its lists: its fixed keys and every key of its
// pools ("Pool" lists, and for cards the active cards of a "Set", "Group", "Variant" draw).
// The column is the content's own text; one that is not a list offers nothing.
std::set<std::string> offerableKeys(const GameContent& content, const json& offer, const char* column)
{
    std::set<std::string> keys;
    const auto found = offer.find(column);
    if (found == offer.end() || !found->is_string())
        return keys;
    const json elements = json::parse(found->get<std::string>(), nullptr, false);
    if (!elements.is_array())
        return keys;
    for (const json& element : elements) {
        if (element.is_string()) {
            keys.insert(element.get<std::string>());
        } else if (element.is_object() && element.contains("Pool") && element["Pool"].is_array()) {
            for (const json& key : element["Pool"])
                if (key.is_string())
                    keys.insert(key.get<std::string>());
        } else if (element.is_object() && element.contains("Set")) {
            const auto cards = content.tables().find("KaloCollectableCards");
            if (cards == content.tables().end())
                continue;
            for (const json& card : *cards)
                if (textMember(card, "setKey") == textMember(element, "Set") &&
                    textMember(card, "groupKey") == textMember(element, "Group") &&
                    textMember(card, "variantKey") == textMember(element, "Variant") && isActiveRow(card))
                    keys.insert(textMember(card, "key"));
        }
    }
    return keys;
}

// The list sent for one of the offer's columns: texts, each an existing row of the table and,
// unless `anyExisting`, one the offer row itself can give.
bool isOfferableList(const CommandContext& context, const json& offer, const char* member, const char* column,
                     const char* table, bool anyExisting)
{
    const auto list = context.command.find(member);
    if (list == context.command.end())
        return true;
    if (!list->is_array())
        return false;
    const std::set<std::string> offerable = offerableKeys(context.content, offer, column);
    for (const json& entry : *list) {
        if (!entry.is_string() || !context.content.row(table, entry.get<std::string>()))
            return false;
        if (!anyExisting && !offerable.count(entry.get<std::string>()))
            return false;
    }
    return true;
}

// The offer the player is about to buy, with the cards and reticles it was shown with. Only an
// active offer of the content is taken, with contents the offer can hold; the choice is kept
// so the purchase that follows can be matched with it. Nothing is granted here.
CommandResult setSpecialOffer(CommandContext& context)
{
    const std::string key = command_input::text(context.command, "offer");
    const json* offer = context.content.row("KaloSpecialOffer", key);
    if (!offer || !isActiveRow(*offer))
        return CommandResult::failure(kUnknownOffer);
    // A finisher's cards start with the unowned cards of a set variant the command does not
    // name: any existing card is taken there.
    const bool finisher = textMember(*offer, "trigger") == "finisher";
    if (!isOfferableList(context, *offer, "cards", "cards", "KaloCollectableCards", finisher) ||
        !isOfferableList(context, *offer, "reticles", "reticles", "KaloReticle", false))
        return CommandResult::failure(kBadList);
    context.player.store().execute(
        "INSERT INTO events_chosen_offers (player_id, offer_key, chosen_at) VALUES (?, ?, ?) "
        "ON CONFLICT (player_id) DO UPDATE SET offer_key = excluded.offer_key, chosen_at = excluded.chosen_at",
        {context.player.playerID(), key, context.nowSeconds});
    // Its real-money product, when it has one, is what the next payment buys.
    if (const std::string product = textMember(*offer, "iAP"); !product.empty())
        store_draws::namePurchase(context, "offer",
                                  json{{"offer", key},
                                       {"cards", context.command.value("cards", json::array())},
                                       {"reticles", context.command.value("reticles", json::array())}}
                                      .dump(),
                                  product);
    return CommandResult::none();
}

}  // namespace event_commands_detail

const json* event_rules::runningEvent(const GameContent& content, double nowMs)
{
    const auto events = content.tables().find("KaloEvent");
    if (events == content.tables().end() || !events->is_array())
        return nullptr;
    const json* running = nullptr;
    int count = 0;
    for (const json& row : *events) {
        if (!row.is_object() || !event_commands_detail::isActiveRow(row))
            continue;
        if (home_cards::rowNumber(row, "startDate") < nowMs && home_cards::rowNumber(row, "endDate") > nowMs) {
            running = &row;
            ++count;
        }
    }
    return count == 1 ? running : nullptr;
}

json event_rules::gameSettings(const json& event, const char* game)
{
    json games = event.contains("games") ? event["games"] : json();
    if (games.is_string())
        games = json::parse(games.get<std::string>(), nullptr, false);
    if (!games.is_object() || !games.contains(game) || !games[game].is_object())
        return json();
    return games[game];
}

std::vector<std::string> event_rules::checkRangePlay(CommandContext& context, const std::string& card)
{
    using namespace event_commands_detail;
    const json* event = runningEvent(context.content, static_cast<double>(context.nowSeconds) * 1000.0);
    if (!event)
        throw CommandError(kNoEvent);
    // Without its wait the event screen cannot start the game.
    const json settings = gameSettings(*event, "Range");
    const auto minutes = settings.is_object() ? settings.find("WaitMinutes") : settings.end();
    if (!settings.is_object() || minutes == settings.end() || !minutes->is_number())
        throw CommandError(kNoRangeGame);
    const double next = minutes->get<double>() * 60.0 + static_cast<double>(lastRangePlay(context.player)) / 1000.0;
    if (next > static_cast<double>(context.nowSeconds))
        throw CommandError(kRangeNotReady);

    // The lobby offers only the owned gun cards the limit selects, over the same three tables.
    const auto limit = settings.find("Limit");
    const std::string condition = limit != settings.end() && limit->is_string() ? limit->get<std::string>() : "";
    if (!condition.empty()) {
        const json* cardRow = context.content.row("KaloCollectableCards", card);
        const json* gunRow =
            cardRow ? context.content.row("KaloGun", cardRow->value("itemKey", json("")).is_string()
                                                         ? cardRow->value("itemKey", std::string())
                                                         : std::string())
                    : nullptr;
        const json owned = {{"card", card}, {"count", std::to_string(home_cards::ownedCount(context, card))}};
        if (!cardRow || !gunRow ||
            !content_condition::holds(
                context.content, {{"KaloOwnedCollectableCards", owned}, {"KaloCollectableCards", *cardRow}, {"KaloGun", *gunRow}},
                "KaloOwnedCollectableCards LEFT JOIN KaloCollectableCards ON KaloOwnedCollectableCards.card = "
                "KaloCollectableCards.key LEFT JOIN KaloGun ON KaloGun.\"key\" = KaloCollectableCards.itemKey",
                condition + " AND KaloCollectableCards.itemType = 'KaloGun' AND KaloOwnedCollectableCards.count > 0"))
            throw CommandError(kGunNotAllowed);
    }

    std::vector<std::string> tags;
    if (const auto listed = settings.find("Tags"); listed != settings.end() && listed->is_array())
        for (const json& tag : *listed)
            if (tag.is_string())
                tags.push_back(tag.get<std::string>());
    return tags;
}

json event_rules::recordRangePlay(CommandContext& context)
{
    const std::int64_t nowMs = context.nowSeconds * 1000;
    context.player.store().execute(
        "INSERT INTO events_range_plays (player_id, played_at_ms) VALUES (?, ?) "
        "ON CONFLICT (player_id) DO UPDATE SET played_at_ms = excluded.played_at_ms",
        {context.player.playerID(), nowMs});
    return json{{"command", "SetUserData"}, {"lastEventRangeDate", nowMs}};
}

void registerEventCommands(CommandTable& table)
{
    using namespace event_commands_detail;
    table.addTables(kTables, {{"events_chosen_offers", "player_id = ?"}, {"events_range_plays", "player_id = ?"}});
    table.add("SetSpecialOffer", setSpecialOffer);
    table.addUserData([](CommandContext& context, json& userData) {
        userData["lastEventRangeDate"] = lastRangePlay(context.player);
    });
}

}  // namespace zpgameserver
