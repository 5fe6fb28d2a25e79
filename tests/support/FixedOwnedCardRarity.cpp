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
    return found == rarities.end() ? 0 : found->second;
}

} // namespace zptest
