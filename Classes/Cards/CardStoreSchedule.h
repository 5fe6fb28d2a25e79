#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPRow.h"

// One scheduled item of the card store configuration: a set's cards on sale between two
// dates. A value type; the empty record (texts empty, dates and indices 0, null itemData)
// stands for "no item".
struct CardStoreItem {
    std::string setKey;
    // The configured "Group" until resolveStoreItemGroup replaces it.
    std::string groupKey;
    std::string name;
    // Milliseconds of server time; 0 when the item gives none.
    double startDate = 0.0;
    double endDate = 0.0;
    std::int32_t sectionIndex = 0;
    std::int32_t itemIndex = 0;
    std::vector<std::string> variantsToShow;
    // The item's whole object as read.
    nlohmann::json itemData;

    bool isEmpty() const { return itemData.is_null() && setKey.empty() && name.empty(); }
};

// The card store's schedule read on its own, for the screens outside the store (the home
// showcase, the new card pack popup). Free functions without state: every call reads and
// parses the configuration row again. Main thread only; the object store is read in the call.
//
// A configuration value of the wrong JSON type makes the whole configuration "no item
// scheduled", reported once per call; nothing here throws.

// The "KaloCollectableCardStore" row of the split test, else "default" (exists is false when
// neither is there): the store's catalogue and this schedule read the same one.
ZPRow cardStoreConfigurationRow();
// That row's configuration parsed strictly;
// null without a row (silent) or when the text does not parse ("Failed to parse store").
nlohmann::json loadCardStoreConfiguration();
// The items running now (start < now < end, both set), in configuration order, groups resolved.
std::vector<CardStoreItem> getActiveStoreItems();
// first: the running item that ends soonest; second: the one that started last (both resolved);
// two empty records when nothing runs.
std::pair<CardStoreItem, CardStoreItem> getFirstActiveStoreItem();
// Three card keys of the item's rarest variants for its group, or none.
std::vector<std::string> getPreviewCardsForStoreItem(const CardStoreItem& item);
// The group of the most recently modified active card of the first variant that has one;
// the configured group stays when no variant has one.
void resolveStoreItemGroup(CardStoreItem& item);
