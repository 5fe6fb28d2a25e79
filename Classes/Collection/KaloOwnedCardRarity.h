#pragma once

#include <string>

#include "Foundation/ZPRegisteredHook.h"

// What the gun cards, the gun sort and the collection need of the player's collectable cards:
// the highest rarity among the owned cards of a gun, whether the player owns any card of it,
// the key of that highest card, and how many guns are held at a rarity or higher. The
// collectable card manager registers the implementation; until then every gun answers rarity
// 0 and no card (logged once). Main thread only.
class KaloOwnedCardRarity : public ZPRegisteredHook<KaloOwnedCardRarity> {
public:
    virtual ~KaloOwnedCardRarity() = default;

    // The highest rarity (0 to 5) of the owned cards of gunKey; 0 without one.
    virtual int ownedRarityForGun(const std::string& gunKey) = 0;
    // Whether the player owns at least one card of gunKey (of any rarity, 0 included).
    virtual bool ownsCardForGun(const std::string& gunKey) = 0;
    // The key of the highest-rarity owned card of gunKey; "" without one.
    virtual std::string highestOwnedCardForGun(const std::string& gunKey) = 0;
    // How many guns the player holds a card of at least this rarity for.
    virtual int countGunsWithRarityAtLeast(int rarity) = 0;

    // Through the registered lookup; 0 and false while none is registered.
    static int getOwnedRarityForGun(const std::string& gunKey);
    static bool hasOwnedCardForGun(const std::string& gunKey);
    // "" and 0 while none is registered.
    static std::string getHighestOwnedCardForGun(const std::string& gunKey);
    static int countGunsWithOwnedRarityAtLeast(int rarity);
};
