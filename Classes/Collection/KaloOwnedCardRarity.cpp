/*
 * Answers questions about owned collectable cards by passing each one to the registered lookup, or
 * with 0, false or empty text when there is none. The lookup is fetched anew on every call, so one
 * registered later is used from the next call on, and the shared pointer keeps it alive until the
 * answer is back.
 */
#include "Collection/KaloOwnedCardRarity.h"

#include <memory>

#include "Foundation/ZPMessages.h"

namespace {

// The registered lookup, or null after one log line for the whole process.
std::shared_ptr<KaloOwnedCardRarity> registeredOwnedCardRarity()
{
    std::shared_ptr<KaloOwnedCardRarity> lookup = KaloOwnedCardRarity::registeredHook();
    // Static, so the four questions share it and repeated calls without a lookup do not flood the
    // log.
    static bool toldMissing = false;
    if (!lookup && !toldMissing) {
        toldMissing = true;
        ZPLogMessage("KaloOwnedCardRarity: no hook is registered for the collectable card manager; every gun has "
                     "rarity 0 and no owned card");
    }
    return lookup;
}

} // namespace

int KaloOwnedCardRarity::getOwnedRarityForGun(const std::string& gunKey)
{
    std::shared_ptr<KaloOwnedCardRarity> lookup = registeredOwnedCardRarity();
    return lookup ? lookup->ownedRarityForGun(gunKey) : 0;
}

bool KaloOwnedCardRarity::hasOwnedCardForGun(const std::string& gunKey)
{
    std::shared_ptr<KaloOwnedCardRarity> lookup = registeredOwnedCardRarity();
    return lookup && lookup->ownsCardForGun(gunKey);
}

std::string KaloOwnedCardRarity::getHighestOwnedCardForGun(const std::string& gunKey)
{
    std::shared_ptr<KaloOwnedCardRarity> lookup = registeredOwnedCardRarity();
    return lookup ? lookup->highestOwnedCardForGun(gunKey) : std::string();
}

int KaloOwnedCardRarity::countGunsWithOwnedRarityAtLeast(int rarity)
{
    std::shared_ptr<KaloOwnedCardRarity> lookup = registeredOwnedCardRarity();
    return lookup ? lookup->countGunsWithRarityAtLeast(rarity) : 0;
}
