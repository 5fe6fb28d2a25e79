/*
 * Turns one row of the event store into an offer that the store and the purchase popup can show.
 * The constructor reads the row's names and price, parses its reward and then tests the reward's
 * shape: a crate of random cards first, then a single banner or title, then a single card or the
 * charm behind it. The type is set only on a branch that succeeds, so each early return leaves it
 * None. Other fields may already be filled by then, which makes the type the field to test before
 * using an offer.
 */
#include "Season/EventItem.h"

#include <charconv>
#include <optional>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "Product/KaloOwnedItemsManager.h"
#include "Cards/KaloCollectableCardRewardDefinition.h"
#include "Common/KaloConstants.h"
#include "Crates/KaloRewardDefinition.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Store/KaloCollectableStoreManager.h"

namespace event_item_detail {

// Reports bad store data twice, in the log and as an alert. The caller still has to return by
// itself.
void developerAlert(const std::string& text)
{
    ZPLogMessage("EventItem: " + text);
    ZPAlertMessage(text);
}

// The whole text as a decimal integer, or nothing.
std::optional<int> decimalInteger(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no leading spaces and takes no plus sign, and a number too large for int
    // sets the error. So "250" and "-5" are read, while "12a", " 7", "2.5" and the empty text give
    // nothing.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Values of GuaranteedRewardEntry::type, outside the range 0 to 6 that the popup's crate boxes
// show as cards.
constexpr int kGuaranteedBanner = 9;
constexpr int kGuaranteedTitle = 10;

}  // namespace event_item_detail

std::string eventItemTypeName(EventItemType type)
{
    // Has no default, so a value without a case also ends at the empty string below.
    switch (type) {
    case EventItemType::Banner: return "Banner";
    case EventItemType::Charm: return "Charm";
    case EventItemType::CrateOneUp: return "CrateOneUp";
    case EventItemType::Card: return "Card";
    case EventItemType::PlayerTitle: return "PlayerTitle";
    case EventItemType::Currency: return "Currency";
    case EventItemType::None: break;
    }
    return "";
}

// Order matters: the price and the reward must be readable before the reward's shape is tested,
// and the random crate is tested before the guaranteed list, since a crate may hold guaranteed
// entries too.
EventItem::EventItem(const ZPRow& storeRow)
{
    using namespace event_item_detail;
    // The server's "ID" arrives as the row's key, so a row without an ID column names itself.
    itemKey = storeRow.has("ID") ? storeRow["ID"] : storeRow["key"];
    name = storeRow["name"];
    primaryKey = storeRow.primaryKey();
    const std::optional<int> price = decimalInteger(storeRow["cost"]);
    if (!price) {
        // Unsellable without a price; never listed.
        developerAlert("cost is not an integer (" + storeRow["cost"] + "); item " + primaryKey + " is not listed");
        return;
    }
    cost = *price;

    // The reward is a column holding JSON text; text that does not give an object is turned down
    // before the definition is built.
    const nlohmann::json rewardJSON = ZPJSON::parseOutside(storeRow["reward"]);
    if (!rewardJSON.is_object()) {
        developerAlert("Error parsing event store item reward");
        return;
    }
    // Building the definition can throw on an unexpected structure. Catching it here costs one
    // offer and not the whole listing.
    try {
        reward = std::make_shared<KaloRewardDefinition>(rewardJSON);
    } catch (const std::exception&) {
        developerAlert("Error parsing event store item reward");
        return;
    }

    const auto& cards = reward->cards;
    // Two or more random cards make a crate. With fewer, the offer has to qualify below as a
    // single guaranteed reward.
    if (cards && cards->randomCount >= 2) {
        if (cards->variantChance.empty()) {
            developerAlert("No reward found for item so it is being skipped for key " + itemKey);
            return;
        }
        // Collects the variant keys of all slots in the order first met. The same key can occur in
        // several slots: {a, b} and {b, c} give a, b, c.
        std::vector<std::string> keys;
        std::unordered_set<std::string> seen;
        for (const auto& chance : cards->variantChance)
            for (const auto& [key, odds] : chance)
                if (seen.insert(key).second)
                    keys.push_back(key);
        std::vector<std::string> setKeys;
        for (const std::string& key : keys) {
            // A locked key stands for one given card, which is taken directly. The others name
            // sets, and the store manager turns those into their active cards.
            const auto lock = cards->variantChanceCardLock.find(key);
            if (lock != cards->variantChanceCardLock.end())
                cardKeys.push_back(lock->second);
            else
                setKeys.push_back(key);
        }
        if (!setKeys.empty()) {
            // Each name is copied because the prefix is cut out of it in place; cardKeys holds
            // bare keys, and the popup adds the prefix again for its images.
            for (std::string card :
                 KaloCollectableStoreManager::sharedManager()->getActiveVariantsForSets(setKeys, cards->group)) {
                ZPString::findAndReplaceInString(card, KaloTables::KaloCollectableCards + "+", "");
                cardKeys.push_back(card);
            }
        }
        // itemKey keeps the row's own ID for a crate; the other kinds replace it with the key of
        // what they grant.
        crateImageKey = reward->imageKey;
        type = EventItemType::CrateOneUp;
        return;
    }

    const std::vector<GuaranteedRewardEntry> guaranteed = reward->makeGuaranteedList();
    // An offer has one picture and one name to show, so none or several guaranteed rewards leave
    // it unlisted.
    if (guaranteed.size() != 1) {
        developerAlert("Rewards only support 1 guarenteed reward currently for display purposes. Hiding");
        return;
    }
    const GuaranteedRewardEntry& only = guaranteed.front();
    if (only.type == kGuaranteedBanner) {
        type = EventItemType::Banner;
        // From here on itemKey is the banner's key, which the ownership check and the popup's row
        // lookup both use.
        itemKey = only.key;
        return;
    }
    if (only.type == kGuaranteedTitle) {
        type = EventItemType::PlayerTitle;
        itemKey = only.key;
        return;
    }
    // What remains must be one specific card, named in the card list and not by the guaranteed
    // entry.
    if (!cards || cards->cardList.size() != 1) {
        developerAlert("You have a single reward item that is not currently supported");
        return;
    }
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const ZPRow card = store->getPackageForType(KaloTables::KaloCollectableCards, cards->cardList.front());
    if (!card.exists) {
        developerAlert("Bad card in reward. Ignoring");
        return;
    }
    // A card that unlocks an attachment is offered as the charm it unlocks.
    if (card["itemType"] == KaloTables::KaloAttachment) {
        const ZPRow attachment = store->getPackageForType(KaloTables::KaloAttachment, card["itemKey"]);
        if (!attachment.exists) {
            developerAlert("Attachment did not exist that was specified by a card");
            return;
        }
        // This alert does not return: the offer still becomes a Charm.
        if (attachment["unlocksWithCard"] == "0")
            developerAlert("Card tried to unlock attachment that was not marked unlocksWithCard");
        type = EventItemType::Charm;
        // Two keys are kept: itemKey for the attachment, from which the model is built, and
        // cardKey for the card, which supplies the name, picture and rarity.
        itemKey = card["itemKey"];
        cardKey = card.primaryKey();
        return;
    }
    type = EventItemType::Card;
    itemKey = card.primaryKey();
}

// Relies on itemKey having been replaced by the reward's key in the constructor; an offer of type
// None gives false.
bool isEventItemOwned(const EventItem& item)
{
    if (item.type == EventItemType::Banner)
        return KaloOwnedItemsManager::sharedManager()->isItemOwned(KaloTables::KaloProfileBanner, item.itemKey);
    if (item.type == EventItemType::PlayerTitle)
        return KaloOwnedItemsManager::sharedManager()->isItemOwned(KaloTables::KaloProfileTitle, item.itemKey);
    return false;
}
