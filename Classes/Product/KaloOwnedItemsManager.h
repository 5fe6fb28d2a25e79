#pragma once

#include <functional>
#include <string>

class ZPRow;

// The collectable-card key sets that ownership reads: whether the player owns at least one
// active collectable card of a gun, or of a pattern. The collectable card manager keeps these
// sets and installs the two look-ups when it is made.
struct KaloCollectableCardKeys {
    std::function<bool(const std::string& gunKey)> ownsCardForGun;
    std::function<bool(const std::string& patternKey)> ownsCardForPattern;
};

// Does the player own an item of the catalogue, and if so only through the subscription?
// The rule differs by package type: patterns, attachments, profile banners and profile titles
// on one side, guns on the other; every other type is not owned. It reads the item's row, the
// "KaloOwnedItems" row "<type>+<key>", the collectable-card sets, the user record and the
// configuration. Main thread only (the store and the record are read as they stand).
//
// ownedThroughSubscription may be null. Where the rule decides it, it is written: true when
// the item is owned only through the running subscription, false when owned otherwise or not
// owned. Where the rule does not decide it (an owned collectable card, a gun without a row, a
// player who simply lacks the item) the caller's value stays, so callers initialise it.
//
// A row whose "isActive" or "productTarget" is not a number counts as not usable: not owned,
// with a log line and an alert. Nothing here throws.
class KaloOwnedItemsManager {
public:
    // Made on first use and never destroyed; it has no state of its own.
    static KaloOwnedItemsManager* sharedManager();

    bool isItemOwned(const std::string& type, const std::string& key, bool* ownedThroughSubscription = nullptr);
    // The ID is "<type>+<key>". One that does not split in exactly two parts raises the store's
    // alert and is judged as an empty type and key: not owned, flag false.
    bool isItemOwnedForBaseResourceID(const std::string& baseResourceID, bool* ownedThroughSubscription = nullptr);
    // isItemOwned for a gun whose "KaloGun" row the caller has just read (a scan of the
    // catalogue), so it is not read again.
    bool isGunRowOwned(const ZPRow& gun, bool* ownedThroughSubscription = nullptr);

    // Installed by the collectable card manager. Until then no card counts toward ownership, and
    // the first look that needed one says so in one log line.
    static void installCollectableCardKeys(KaloCollectableCardKeys keys);

    static constexpr const char* kDefaultKey = "Default";
    static constexpr const char* kFreeSubscribeColumn = "IsFreeSubscribe";
    // Linked Discord accounts have IDs longer than this.
    static constexpr std::size_t kShortestUnlinkedDiscordID = 4;

private:
    KaloOwnedItemsManager() = default;

    bool isCatalogueItemOwned(const std::string& type, const std::string& key, bool* ownedThroughSubscription);
    bool isGunOwned(const std::string& key, bool* ownedThroughSubscription);
    bool isGunOwnedWithRow(const std::string& key, const ZPRow& row, bool* ownedThroughSubscription);
};
