/*
 * Decides whether the player owns a catalogue item and whether the subscription is the reason.
 * isItemOwned picks the rule by type: guns go through isGunOwnedWithRow, the catalogue types
 * through isCatalogueItemOwned, and anything else is refused. Both rules first reject unusable
 * rows, then try the lasting grounds, and come to the subscription last, so the flag turns true
 * only when no other ground applied. The card look-ups have to be installed before cards can
 * count.
 */
#include "Product/KaloOwnedItemsManager.h"

#include <atomic>
#include <utility>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPObjectStoreText.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace owned_items_detail {

// Written once when the card manager installs itself, read on the main thread.
KaloCollectableCardKeys& cardKeys()
{
    static KaloCollectableCardKeys keys;
    return keys;
}

std::atomic<bool> reportedMissingCardKeys{false};

// The look-up is tested before the call because calling an empty std::function throws. The atomic
// exchange lets just the first failing look write the log line, however many items a catalogue
// scan asks about.
bool ownsCard(const std::function<bool(const std::string&)>& lookUp, const std::string& key)
{
    if (lookUp)
        return lookUp(key);
    if (!reportedMissingCardKeys.exchange(true))
        ZPLogMessage("KaloOwnedItemsManager: no look-up is installed for the collectable card manager; no card counts "
                     "toward ownership");
    return false;
}

void setFlag(bool* flag, bool value)
{
    if (flag)
        *flag = value;
}

// Not usable, and the reason is damaged data rather than a switched-off item: say so. Only
// reached for rows that are not usable, so usable rows pay nothing for it.
void reportIfDamaged(const ZPRow& row, const std::string& key)
{
    // A missing row is an ordinary "not owned", not damage, so it raises no alert.
    if (!row.exists)
        return;
    // The parsed value is thrown away; only whether both texts parse matters. "0" parses, so a
    // switched-off item stays silent, while "abc" is reported.
    double number = 0;
    const std::string& active = row["isActive"];
    const std::string& target = row["productTarget"];
    if (ZPObjectStoreText::parseNumber(active, number) && ZPObjectStoreText::parseNumber(target, number))
        return;
    const std::string text = "KaloOwnedItemsManager isItemOwned: the row " + row.type + "+" + key +
                             " has a damaged isActive or productTarget (\"" + active + "\", \"" + target +
                             "\"); not owned";
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

bool isUsableItem(const ZPRow& row, const std::string& key)
{
    if (row.isUsable())
        return true;
    reportIfDamaged(row, key);
    return false;
}

// Only the row's existence counts, none of its columns. Type T and key K are looked up as "T+K".
bool hasOwnedItemsRow(const std::string& type, const std::string& key)
{
    return ZPZephrinObjectManager::sharedManager()
        ->getSharedPackageForType(KaloTables::KaloOwnedItems, type + "+" + key)
        ->exists;
}

}  // namespace owned_items_detail

KaloOwnedItemsManager* KaloOwnedItemsManager::sharedManager()
{
    // Never destroyed: screens may ask while statics are torn down.
    static KaloOwnedItemsManager* const instance = new KaloOwnedItemsManager();
    return instance;
}

void KaloOwnedItemsManager::installCollectableCardKeys(KaloCollectableCardKeys keys)
{
    owned_items_detail::cardKeys() = std::move(keys);
}

bool KaloOwnedItemsManager::isItemOwned(const std::string& type, const std::string& key, bool* ownedThroughSubscription)
{
    if (type == KaloTables::KaloGun)
        return isGunOwned(key, ownedThroughSubscription);
    if (type == KaloTables::KaloPattern || type == KaloTables::KaloAttachment ||
        type == KaloTables::KaloProfileBanner || type == KaloTables::KaloProfileTitle)
        return isCatalogueItemOwned(type, key, ownedThroughSubscription);
    owned_items_detail::setFlag(ownedThroughSubscription, false);
    return false;
}

bool KaloOwnedItemsManager::isCatalogueItemOwned(const std::string& type, const std::string& key,
                                                 bool* ownedThroughSubscription)
{
    using namespace owned_items_detail;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(type, key);
    // The key test comes first, so a "Default" row is refused without being examined or reported.
    if (key == kDefaultKey || !isUsableItem(row, key)) {
        setFlag(ownedThroughSubscription, false);
        return false;
    }
    // The column is compared as text: exactly "1" makes the item free, while "true" or "1.0" does
    // not.
    if (row[kFreeSubscribeColumn] == "1") {
        setFlag(ownedThroughSubscription, false);
        return true;
    }
    // Guns have their own card look-up in isGunOwnedWithRow; attachments, banners and titles have
    // none.
    if (type == KaloTables::KaloPattern && ownsCard(cardKeys().ownsCardForPattern, key))
        return true;
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // Either ground is enough. The Discord one needs an ID of at least five characters and a row
    // marked free for it; an ID of four characters does not pass.
    if (hasOwnedItemsRow(type, key) || (user->discordID.size() > kShortestUnlinkedDiscordID && row.isSocailFree())) {
        setFlag(ownedThroughSubscription, false);
        return true;
    }
    // The subscription covers patterns and attachments only.
    if ((type == KaloTables::KaloPattern || type == KaloTables::KaloAttachment) && user->isSubscribed) {
        setFlag(ownedThroughSubscription, true);
        return true;
    }
    return false;
}

bool KaloOwnedItemsManager::isGunOwned(const std::string& key, bool* ownedThroughSubscription)
{
    return isGunOwnedWithRow(key, ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloGun, key),
                             ownedThroughSubscription);
}

bool KaloOwnedItemsManager::isGunRowOwned(const ZPRow& gun, bool* ownedThroughSubscription)
{
    return gun.exists && isGunOwnedWithRow(gun.primaryKey(), gun, ownedThroughSubscription);
}

bool KaloOwnedItemsManager::isGunOwnedWithRow(const std::string& key, const ZPRow& row, bool* ownedThroughSubscription)
{
    using namespace owned_items_detail;
    // Tested before the "Default" check, so a gun without a row leaves the caller's flag alone,
    // whereas an existing but unusable row writes false.
    if (!row.exists)
        return false;
    if (key == kDefaultKey || !isUsableItem(row, key)) {
        setFlag(ownedThroughSubscription, false);
        return false;
    }
    if (ownsCard(cardKeys().ownsCardForGun, key))
        return true;
    // These grounds stand before the subscription check on purpose: a subscriber who also has the
    // row or the gold pass perks gets false in the flag, because the gun does not depend on the
    // subscription.
    if (hasOwnedItemsRow(KaloTables::KaloGun, key)) {
        setFlag(ownedThroughSubscription, false);
        return true;
    }
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // A damaged "GoldPassUnlocksCards" unlocks nothing.
    if (user->hasGoldPassPerks() &&
        ZPProductConfigManager::sharedManager()->boolSetting(EconomyConfig, "GoldPassUnlocksCards", true, false)) {
        setFlag(ownedThroughSubscription, false);
        return true;
    }
    if (user->isSubscribed) {
        setFlag(ownedThroughSubscription, true);
        return true;
    }
    return false;
}

bool KaloOwnedItemsManager::isItemOwnedForBaseResourceID(const std::string& baseResourceID,
                                                         bool* ownedThroughSubscription)
{
    std::string type;
    std::string key;
    if (!ZPZephrinObjectManager::getPackageKeyAndTypeForBaseResourceID(baseResourceID, type, key)) {
        ZPLogMessage("KaloOwnedItemsManager isItemOwnedForBaseResourceID: not a type and a key (" + baseResourceID +
                     ")");
        // The failed split may have left something in either string. Cleared, they reach the last
        // branch of isItemOwned, which writes false to the flag and returns false.
        type.clear();
        key.clear();
    }
    return isItemOwned(type, key, ownedThroughSubscription);
}
