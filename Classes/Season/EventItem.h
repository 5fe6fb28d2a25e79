#pragma once

#include <memory>
#include <string>
#include <vector>

class KaloRewardDefinition;
class ZPRow;

// The kinds of event store item, in the store's listing order. The cell type names (and the
// store's template and section names) are eventItemTypeName's.
enum class EventItemType : int {
    None = 0,
    Banner = 1,
    Charm = 2,
    CrateOneUp = 3,
    Card = 4,
    PlayerTitle = 5,
    Currency = 6,
};

// "Banner", "Charm", "CrateOneUp", "Card", "PlayerTitle", "Currency"; "" for None.
std::string eventItemTypeName(EventItemType type);

// One offer of an event store: what it grants, its price in event currency and how its cell
// looks. Built from a "KaloEventStoreItem" row, it classifies itself by its reward: one
// banner, one title, a card (a Charm when the card unlocks an attachment) or a crate of random
// cards. Anything else keeps the type None (with a developer alert) and is never listed.
// Currency offers for real money are made by the event store from "KaloSpecialOffer" rows.
// A plain value, copied by the store and the purchase popup. Main thread only (the
// construction reads the store).
struct EventItem {
    EventItem() = default;
    // Never throws; a cost that is not an integer leaves the type None (alerted).
    explicit EventItem(const ZPRow& storeRow);

    EventItemType type = EventItemType::None;
    int cost = 0;
    // The store's price text (Currency items only).
    std::string priceText;
    // The "KaloEventStoreItem" row's primary key; "BuyEventItem" names the item by it.
    std::string primaryKey;
    std::string name;
    // Banner, title, attachment or card key; the offer key for Currency items.
    std::string itemKey;
    // The card that unlocks a Charm's attachment.
    std::string cardKey;
    // The "KaloCrate" image of a crate.
    std::string crateImageKey;
    // The cards a crate may hold, without the "KaloCollectableCards+" prefix.
    std::vector<std::string> cardKeys;
    // Parsed from the row's "reward"; null when it did not parse.
    std::shared_ptr<KaloRewardDefinition> reward;
};

// Banners and titles are owned once; every other kind is never owned.
bool isEventItemOwned(const EventItem& item);
