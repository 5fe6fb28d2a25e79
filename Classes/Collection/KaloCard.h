#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Core/Vec2.h"

class ZPItem;
class ZPRow;

// One gun of the catalogue as the player's gun card: its place on the gun wall, how many
// design slots (loadouts) it offers, which one is active, and the saved designs. It mirrors
// the gun's "KaloOwnedCards" row and reads and writes its "KaloLoadouts" rows; every row it
// writes is marked for the periodic sync ("needsSynced" "1", "syncRetriesRemaining" "2").
//
// Number columns that hold no number (empty, or other text) keep the card's value with an
// alert rather than stopping the game. Main thread only; held by shared pointer.
class KaloCard {
public:
    static constexpr int kDefaultLoadoutSlots = 6;

    explicit KaloCard(std::string key);

    const std::string key;
    int32_t activeLoadout = 0;
    zcore::Vec2 location;  // (0, 0): no place on the gun wall yet
    double dateModified = 0.0;
    int32_t loadoutSlots = kDefaultLoadoutSlots;

    // Fills the card from its owned-card row, raising the slot count to minimumSlots. A row of
    // another gun is refused with an alert. An active loadout above the slot count becomes 1
    // and is written back.
    void updateWithKaloOwnedCardsPackage(const ZPRow& row, int minimumSlots);

    // Moves the card and writes the place (six decimals) into its row, when there is one.
    void setLocation(zcore::Vec2 newLocation);
    // Writes each card's present place into its row as setLocation does, the rows read in
    // one query.
    static void storeLocations(const std::vector<std::shared_ptr<KaloCard>>& cards);

    // "Loadout" + n: the tag the previews of that loadout are filed under.
    static std::string getLoadoutKey(int n);
    std::string getActiveLoadoutKey() const;
    int getActiveLoadout() const { return activeLoadout; }
    // Makes loadout n active (unchecked) and writes it into the row; without a row, an alert.
    void setActiveLoadout(int n);

    // The design of loadout n, or the factory item; never null, always a new item.
    std::shared_ptr<ZPItem> getItemForLoadout(int n);
    std::shared_ptr<ZPItem> getActiveLoadoutItem();
    // The plain gun: a "KaloGun" item of this key without modifications.
    std::shared_ptr<ZPItem> getFactoryItem() const;
    // Stores the item (compact, with skins and its own palette) as the design of loadout n,
    // 0 <= n <= loadoutSlots; other numbers (and no item) are refused with an alert. False
    // when refused, so callers never report a design as saved that was not.
    bool saveItemToLoadout(int n, const std::shared_ptr<ZPItem>& item);
    bool saveItemToActiveLoadout(const std::shared_ptr<ZPItem>& item);

    // The "KaloLoadouts" key of loadout n: key + "--" + n.
    std::string loadoutRowKey(int n) const;
};
