#pragma once

#include <string>

#include "Foundation/ZPRegisteredHook.h"

// What the gun cards and the gun sort need of the player's collectable cards: the highest
// rarity among the owned cards of a gun, and whether the player owns any card of it. The
// collectable card manager registers the implementation; until then every gun answers rarity
// 0 and no card (logged once). Main thread only.
class KaloOwnedCardRarity : public ZPRegisteredHook<KaloOwnedCardRarity> {
public:
    virtual ~KaloOwnedCardRarity() = default;

    // The highest rarity (0 to 5) of the owned cards of gunKey; 0 without one.
    virtual int ownedRarityForGun(const std::string& gunKey) = 0;
    // Whether the player owns at least one card of gunKey (of any rarity, 0 included).
    virtual bool ownsCardForGun(const std::string& gunKey) = 0;

    // Through the registered lookup; 0 and false while none is registered.
    static int getOwnedRarityForGun(const std::string& gunKey);
    static bool hasOwnedCardForGun(const std::string& gunKey);
};
