#pragma once

// The player's gun cards for firing-screen tests, in place of the card manager's lookup, whose
// cards come from owned-card and loadout rows that the server sends: a card per gun key with
// its active loadout design; saves are recorded and replace the design.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Guns/GunCardLookup.h"

namespace zptest {

class FixedCardLookup : public GunCardLookup {
public:
    // Registers a new one as the screen's card lookup and returns it.
    static std::shared_ptr<FixedCardLookup> install();
    // The firing screen of the game over the bundled packages: the game's own product set-up
    // (its node factory and package types in the product manager), the device-flash
    // notice answered and the help on; then install() with a card for gunKey whose design is
    // the gun's factory item.
    static std::shared_ptr<FixedCardLookup> installForGame(const std::string& gunKey);

    bool hasCardForKey(const std::string& gunKey) override { return cards.count(gunKey) != 0; }
    std::shared_ptr<ZPItem> getActiveLoadoutItem(const std::string& gunKey) override;
    void saveItemToActiveLoadout(const std::string& gunKey, const std::shared_ptr<ZPItem>& item) override;
    std::string getActiveLoadoutKey(const std::string& gunKey) override { return gunKey + "Loadout1"; }

    std::map<std::string, std::shared_ptr<ZPItem>> cards;
    // The gun key of each save, in order.
    std::vector<std::string> saves;
};

} // namespace zptest
