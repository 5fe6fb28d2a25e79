/*
 * Narrows the registered lookup to one that has the card, so callers need a single null check
 * before using it.
 */
#include "Guns/GunCardLookup.h"

#include "Foundation/ZPMessages.h"

std::shared_ptr<GunCardLookup> GunCardLookup::forOwnedCard(const std::string& gunKey)
{
    std::shared_ptr<GunCardLookup> lookup = registeredHook();
    if (!lookup) {
        ZPLogMessage("GunCardLookup: no card manager is registered; no gun card for " + gunKey + ".");
        return nullptr;
    }
    return lookup->hasCardForKey(gunKey) ? lookup : nullptr;
}
