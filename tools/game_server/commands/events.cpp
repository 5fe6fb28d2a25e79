// Choosing a special offer before its store purchase: the event store's offers of event
// currency and the store's special offers. The event, its store items and its offers are
// content rows (content/events.json, content/offers.json); the balance of event currency
// starts from the content's "startingCurrencies".
#include <set>

#include "CommandTable.h"
#include "GameContent.h"
#include "StoreDraws.h"

namespace zpgameserver {

using nlohmann::json;

namespace event_commands_detail {

constexpr const char* kUnknownOffer = "Error: Unknown offer";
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

void registerEventCommands(CommandTable& table)
{
    table.addTables(event_commands_detail::kTables, {{"events_chosen_offers", "player_id = ?"}});
    table.add("SetSpecialOffer", event_commands_detail::setSpecialOffer);
}

}  // namespace zpgameserver
