#pragma once

// The player's collectable cards for gun card and sort tests, in place of the collectable card
// manager, whose cards come from owned-card rows the server sends: a highest rarity per gun key
// (a gun listed with rarity 0 owns only common cards).

#include <map>
#include <memory>
#include <string>

#include "Collection/KaloOwnedCardRarity.h"

namespace zptest {

class FixedOwnedCardRarity : public KaloOwnedCardRarity {
public:
    // Registers a new one as the owned-card rarity lookup and returns it.
    static std::shared_ptr<FixedOwnedCardRarity> install(std::map<std::string, int> rarities = {});

    int ownedRarityForGun(const std::string& gunKey) override;
    bool ownsCardForGun(const std::string& gunKey) override { return rarities.count(gunKey) != 0; }
    // "<gun key>-card" for a listed gun.
    std::string highestOwnedCardForGun(const std::string& gunKey) override;
    int countGunsWithRarityAtLeast(int rarity) override;

    std::map<std::string, int> rarities;
    // How often the rarity was asked for.
    int rarityCalls = 0;
};

} // namespace zptest
