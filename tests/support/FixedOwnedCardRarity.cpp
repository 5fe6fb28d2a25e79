/*
 * Answers ownership questions from one map of gun key to highest rarity, which a test may also
 * change after installing.
 */
#include "FixedOwnedCardRarity.h"

#include <utility>

namespace zptest {

std::shared_ptr<FixedOwnedCardRarity> FixedOwnedCardRarity::install(std::map<std::string, int> rarities)
{
    auto lookup = std::make_shared<FixedOwnedCardRarity>();
    lookup->rarities = std::move(rarities);
    KaloOwnedCardRarity::registerHook(lookup);
    return lookup;
}

int FixedOwnedCardRarity::ownedRarityForGun(const std::string& gunKey)
{
    ++rarityCalls;
    auto found = rarities.find(gunKey);
    // An unlisted gun and one listed with rarity 0 both give 0; ownsCardForGun() tells them apart.
    return found == rarities.end() ? 0 : found->second;
}

std::string FixedOwnedCardRarity::highestOwnedCardForGun(const std::string& gunKey)
{
    return rarities.count(gunKey) != 0 ? gunKey + "-card" : std::string();
}

int FixedOwnedCardRarity::countGunsWithRarityAtLeast(int rarity)
{
    int count = 0;
    // With rarities 0, 2 and 3, a threshold of 2 counts two guns and a threshold of 0 counts all
    // three.
    for (const auto& entry : rarities)
        count += entry.second >= rarity ? 1 : 0;
    return count;
}

} // namespace zptest
