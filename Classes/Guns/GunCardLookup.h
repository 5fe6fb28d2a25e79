#pragma once

#include <memory>
#include <string>

#include "Foundation/ZPRegisteredHook.h"

class ZPItem;

// What the firing screen needs of the player's gun cards: whether the player owns the card of
// a gun, the design saved in its active loadout, and saving a design back. The card manager
// registers its implementation; until then the screen finds no card (and says so once).
// Main thread only.
class GunCardLookup : public ZPRegisteredHook<GunCardLookup> {
public:
    virtual ~GunCardLookup() = default;

    // Whether the player owns the card of gunKey.
    virtual bool hasCardForKey(const std::string& gunKey) = 0;
    // The design of the card's active loadout; null without a card.
    virtual std::shared_ptr<ZPItem> getActiveLoadoutItem(const std::string& gunKey) = 0;
    virtual void saveItemToActiveLoadout(const std::string& gunKey, const std::shared_ptr<ZPItem>& item) = 0;
    // The tag of the active loadout (the previews of the design are filed under it).
    virtual std::string getActiveLoadoutKey(const std::string& gunKey) = 0;

    // The registered lookup when it has the card of gunKey; else null. Without a registered
    // lookup it logs "GunCardLookup: no card manager is registered; no gun card for <key>."
    static std::shared_ptr<GunCardLookup> forOwnedCard(const std::string& gunKey);
};
