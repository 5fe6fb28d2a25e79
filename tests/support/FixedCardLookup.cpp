/*
 * Keeps one design per gun key in a map that answers lookups and takes saves. A test either
 * registers an empty lookup or has the product set-up done first and one factory design added.
 */
#include "FixedCardLookup.h"

#include "App/AppDelegate.h"
#include "Items/ZPItem.h"
#include "Platform/ZPEnvironmentManager.h"

namespace zptest {

std::shared_ptr<FixedCardLookup> FixedCardLookup::install()
{
    auto lookup = std::make_shared<FixedCardLookup>();
    GunCardLookup::registerHook(lookup);
    return lookup;
}

std::shared_ptr<FixedCardLookup> FixedCardLookup::installForGame(const std::string& gunKey)
{
    setupProductManager();
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    // Set at the Temporary data level.
    for (const char* key : {"HasShownDeviceFlashWarning", "GunHelpOnGunLoad"})
        environment->setData(true, key, ZPEnvironmentManagerDataLevel::Temporary);
    std::shared_ptr<FixedCardLookup> lookup = install();
    lookup->cards[gunKey] = std::make_shared<ZPItem>("KaloGun", gunKey);
    return lookup;
}

std::shared_ptr<ZPItem> FixedCardLookup::getActiveLoadoutItem(const std::string& gunKey)
{
    auto found = cards.find(gunKey);
    // An unlisted gun gives null, as does a key whose stored design is null, though
    // hasCardForKey() is true for the latter.
    return found == cards.end() ? nullptr : found->second;
}

void FixedCardLookup::saveItemToActiveLoadout(const std::string& gunKey, const std::shared_ptr<ZPItem>& item)
{
    saves.push_back(gunKey);
    // Saving for an unlisted gun adds it, so hasCardForKey() is true from then on.
    cards[gunKey] = item;
}

} // namespace zptest
