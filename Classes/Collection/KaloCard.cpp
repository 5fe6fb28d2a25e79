/*
 * Keeps one gun card in memory and carries its values to and from two tables of the shared store.
 * Row values enter through updateWithKaloOwnedCardsPackage; the setters change the member first
 * and the row afterwards, so the card holds the new value even when there is no row to write.
 * Designs are not kept in the card: each request reads the loadout row, parses its JSON and builds
 * an item, with the factory item as the answer when that fails.
 */
#include "Collection/KaloCard.h"

#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/KaloConstants.h"
#include "Common/KaloRowNumbers.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace kalo_card_detail {

constexpr const char* kNeedsSynced = "needsSynced";
constexpr const char* kRetries = "syncRetriesRemaining";

// Changes only the row in memory, so it has to run before the row is handed to setRowValue.
void markForSync(ZPRow& row)
{
    row[kNeedsSynced] = "1";
    row[kRetries] = "2";
}

// Reads one number column into the card's member; an unreadable one keeps the member with
// an alert, so a damaged row never stops the game.
template <typename Number>
void readColumn(const ZPRow& row, const std::string& column, const std::string& cardKey, Number& member)
{
    const std::string& text = row[column];
    bool read = false;
    if constexpr (std::is_same_v<Number, int32_t>) {
        read = readLeadingInt(text, member);
    } else {
        // The number goes into a local first, so the member changes only after a successful read;
        // the cast then narrows it to the member's own type.
        double value = 0.0;
        read = readLeadingDouble(text, value);
        if (read)
            member = static_cast<Number>(value);
    }
    if (!read) {
        const std::string report = "KaloCard: " + cardKey + " has no number in " + column + " (\"" + text +
                                   "\"); keeping " + std::to_string(member);
        ZPLogMessage(report);
        ZPAlertMessage(report);
    }
}

ZPZephrinObjectManager* cardStore()
{
    return ZPZephrinObjectManager::sharedManager();
}

void writeLocation(ZPRow& row, zcore::Vec2 place)
{
    row["xLocation"] = ZPString::doubleToStringWithDecimalCount(place.x, 6);
    row["yLocation"] = ZPString::doubleToStringWithDecimalCount(place.y, 6);
    markForSync(row);
    cardStore()->setRowValue(row);
}

}  // namespace kalo_card_detail


KaloCard::KaloCard(std::string cardKey) : key(std::move(cardKey)) {}

void KaloCard::updateWithKaloOwnedCardsPackage(const ZPRow& row, int minimumSlots)
{
    // Checked before any member is touched, so a refused row leaves the card exactly as it was.
    if (row["card"] != key) {
        ZPAlertMessage("KaloCard: updateWithKaloOwnedCardsPackage: package key != card " + row["card"]);
        return;
    }
    kalo_card_detail::readColumn(row, "dateModified", key, dateModified);
    kalo_card_detail::readColumn(row, "loadoutSlots", key, loadoutSlots);
    // The raise has to come before the active loadout is compared: with 4 slots stored, a minimum
    // of 6 and loadout 5 active, the card gets 6 slots and loadout 5 stays active.
    if (loadoutSlots < minimumSlots)
        loadoutSlots = minimumSlots;
    kalo_card_detail::readColumn(row, "xLocation", key, location.x);
    kalo_card_detail::readColumn(row, "yLocation", key, location.y);
    kalo_card_detail::readColumn(row, "activeLoadout", key, activeLoadout);
    if (activeLoadout > loadoutSlots) {
        activeLoadout = 1;
        // The caller's row is const, so the correction goes into a copy, which carries the other
        // columns back as they were read. With 6 slots, a stored active loadout of 9 is rewritten
        // as 1.
        ZPRow rewritten = row;
        rewritten["activeLoadout"] = "1";
        kalo_card_detail::markForSync(rewritten);
        kalo_card_detail::cardStore()->setRowValue(rewritten);
    }
}

void KaloCard::setLocation(zcore::Vec2 newLocation)
{
    location = newLocation;
    // Read afresh so that the write changes the place and sync columns and keeps the rest of the
    // stored row. Without a row the place lives in this object only.
    ZPRow row = kalo_card_detail::cardStore()->getPackageForType(KaloTables::KaloOwnedCards, key);
    if (row.exists)
        kalo_card_detail::writeLocation(row, newLocation);
}

void KaloCard::storeLocations(const std::vector<std::shared_ptr<KaloCard>>& cards)
{
    ZPZephrinObjectManager* store = kalo_card_detail::cardStore();
    std::vector<std::string> keys;
    keys.reserve(cards.size());
    for (const std::shared_ptr<KaloCard>& card : cards)
        keys.push_back(card->key);
    // Each write drops the store's recent reads, so reading row by row between the writes
    // would go to the file every time.
    const std::string keyColumn = store->getPrimaryKeyForType(KaloTables::KaloOwnedCards);
    // Indexed by key, so the pairing of cards and rows does not depend on the order in which the
    // query answers.
    std::unordered_map<std::string, ZPRow> rows;
    for (ZPRow& row : store->getPackagesForTypeWhereIn(KaloTables::KaloOwnedCards, keyColumn, std::move(keys))) {
        // Copied out before the row is moved into the map, since a moved-from row can no longer be
        // asked for its key.
        std::string rowKey = row[keyColumn];
        rows.emplace(std::move(rowKey), std::move(row));
    }
    for (const std::shared_ptr<KaloCard>& card : cards)
        if (auto found = rows.find(card->key); found != rows.end())
            kalo_card_detail::writeLocation(found->second, card->location);
}

std::string KaloCard::getLoadoutKey(int n)
{
    return "Loadout" + std::to_string(n);
}

std::string KaloCard::getActiveLoadoutKey() const
{
    return getLoadoutKey(activeLoadout);
}

void KaloCard::setActiveLoadout(int n)
{
    // Set before the row is looked up: when the row is missing, the card still uses loadout n in
    // memory although nothing was stored.
    activeLoadout = n;
    ZPRow row = kalo_card_detail::cardStore()->getPackageForType(KaloTables::KaloOwnedCards, key);
    if (!row.exists) {
        ZPAlertMessage("Unable to find owned card for position for key " + key);
        return;
    }
    row["activeLoadout"] = std::to_string(n);
    kalo_card_detail::markForSync(row);
    kalo_card_detail::cardStore()->setRowValue(row);
}

std::string KaloCard::loadoutRowKey(int n) const
{
    return key + "--" + std::to_string(n);
}

std::shared_ptr<ZPItem> KaloCard::getItemForLoadout(int n)
{
    if (n < 0 || n >= loadoutSlots)
        return getFactoryItem();
    const std::string rowKey = loadoutRowKey(n);
    const ZPRow row = kalo_card_detail::cardStore()->getPackageForType(KaloTables::KaloLoadouts, rowKey);
    if (!row.exists)
        return getFactoryItem();
    const std::string& design = row["loadout"];
    // The text "null" is valid JSON and would pass the parse check below, so it is caught here.
    // The factory design is saved over it, so later reads of this loadout find a real design.
    if (design == "null") {
        ZPAlertMessage("Missing JSON for " + rowKey);
        saveItemToLoadout(n, getFactoryItem());
        return getFactoryItem();
    }
    // With exceptions switched off, unreadable text gives a discarded value instead of a throw.
    // The stored text is left alone in that case, unlike the "null" one.
    const nlohmann::json parsed = nlohmann::json::parse(design, nullptr, false);
    if (parsed.is_discarded()) {
        ZPAlertMessage("Invalid loadout json for " + rowKey);
        return getFactoryItem();
    }
    return std::make_shared<ZPItem>(parsed, nullptr);
}

std::shared_ptr<ZPItem> KaloCard::getActiveLoadoutItem()
{
    return getItemForLoadout(activeLoadout);
}

std::shared_ptr<ZPItem> KaloCard::getFactoryItem() const
{
    return std::make_shared<ZPItem>(KaloTables::KaloGun, key);
}

bool KaloCard::saveItemToLoadout(int n, const std::shared_ptr<ZPItem>& item)
{
    if (n < 0 || n > loadoutSlots) {
        ZPAlertMessage("You are trying to set active loadouts above total count");
        return false;
    }
    if (!item) {
        ZPAlertMessage("KaloCard: no design to save to loadout " + std::to_string(n) + " of " + key);
        return false;
    }
    const std::string design = item->flattenAndCompress(true, nullptr).dump();
    // Built from nothing rather than read and changed, so the caller needs no existing row; the
    // key column ties it to this gun and loadout.
    ZPRow row(KaloTables::KaloLoadouts, {{"loadout", design},
                                         {kalo_card_detail::kNeedsSynced, "1"},
                                         {kalo_card_detail::kRetries, "2"},
                                         {"cardAndLoadout", loadoutRowKey(n)}});
    return kalo_card_detail::cardStore()->setRowValue(row);
}

bool KaloCard::saveItemToActiveLoadout(const std::shared_ptr<ZPItem>& item)
{
    return saveItemToLoadout(activeLoadout, item);
}
