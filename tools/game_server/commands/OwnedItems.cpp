// The catalogue items a player may use, decided with the server's own data as the game decides
// them on the device; the granted items themselves are the event store's (eventstore.cpp).
#include <cmath>
#include <string>

#include "HomeCards.h"
#include "OwnedItems.h"

namespace zpgameserver {

using nlohmann::json;

namespace owned_items_detail {

// The game's devices are product target 7.
constexpr long long kGameTargetBit = 1LL << 7;
// The ID must be longer than this to count as linked: "1234" is refused and "12345" passes.
constexpr std::size_t kShortestUnlinkedDiscordID = 4;


// A column that is missing or holds anything but a string reads as empty text. An "isActive"
// stored as the number 1 therefore does not equal "1".
std::string textIn(const json& row, const char* column)
{
    const auto found = row.find(column);
    return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool subscribed(const CommandContext& context)
{
    // "subscribedUntil" is in milliseconds while the context's clock is in seconds, hence the
    // factor of 1000 below. A subscription ending exactly now no longer counts.
    const double until = home_cards::rowNumber(context.content.newUserData(), "subscribedUntil");
    return std::isfinite(until) && until > static_cast<double>(context.nowSeconds) * 1000.0;
}

}  // namespace owned_items_detail

namespace owned_items {

bool isUsableRow(const json& row)
{
    if (!row.is_object() || owned_items_detail::textIn(row, "isActive") != "1")
        return false;
    // The range is checked before the cast because converting a double outside the range of long
    // long is undefined; 9.2e18 lies just under 2^63. Targets 128 and 384 both have bit 7 set and
    // pass, while 127 does not.
    const double target = home_cards::rowNumber(row, "productTarget");
    return std::isfinite(target) && target >= 0 && target < 9.2e18 &&
           (static_cast<long long>(target) & owned_items_detail::kGameTargetBit) != 0;
}

bool holdsCardOf(CommandContext& context, const std::string& itemType, const std::string& itemKey)
{
    const json& tables = context.content.tables();
    const auto cards = tables.find("KaloCollectableCards");
    if (cards == tables.end() || !cards->is_array())
        return false;
    // The card's own fields are compared first, so the owned count is looked up only for an active
    // card of this very item.
    for (const json& card : *cards)
        if (card.is_object() && card.value("itemType", json()) == itemType &&
            card.value("itemKey", json()) == itemKey && card.value("isActive", json()) == "1" &&
            card.value("key", json()).is_string() &&
            home_cards::ownedCount(context, card["key"].get<std::string>()) > 0)
            return true;
    return false;
}

int heldGunRarity(CommandContext& context, const std::string& gunKey)
{
    const json& tables = context.content.tables();
    const auto cards = tables.find("KaloCollectableCards");
    int highest = 0;
    if (cards == tables.end() || !cards->is_array())
        return highest;
    for (const json& card : *cards) {
        if (!card.is_object() || card.value("itemType", json()) != "KaloGun" ||
            card.value("itemKey", json()) != gunKey || card.value("isActive", json()) != "1" ||
            !card.value("key", json()).is_string())
            continue;
        const double rarity = home_cards::rowNumber(card, "rarity");
        // A card that cannot raise the result is skipped before its count is looked up. With held
        // rarities 2, 5 and 3 the result goes 0, 2, 5 and stays 5.
        if (std::isfinite(rarity) && rarity > highest && rarity <= 1e6 &&
            home_cards::ownedCount(context, card["key"].get<std::string>()) > 0)
            highest = static_cast<int>(rarity);
    }
    return highest;
}

bool ownsCatalogueItem(CommandContext& context, const std::string& type, const std::string& key)
{
    using namespace owned_items_detail;
    const json* row = context.content.row(type, key);
    // "Default" and unusable rows are refused ahead of every grant below, so not even a
    // subscription covers them.
    if (!row || key == "Default" || !isUsableRow(*row))
        return false;
    if (textIn(*row, "IsFreeSubscribe") == "1")
        return true;
    // Cards count for patterns only; an attachment goes straight on to the owned-item check.
    if (type == "KaloPattern" && holdsCardOf(context, type, key))
        return true;
    if (ownsItem(context, type + "+" + key))
        return true;
    if (textIn(*row, "category") == "Discord" &&
        textIn(context.content.newUserData(), "discordID").size() > kShortestUnlinkedDiscordID)
        return true;
    return subscribed(context);
}

}  // namespace owned_items

}  // namespace zpgameserver
