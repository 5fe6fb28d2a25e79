#pragma once

#include <string>
#include <vector>

// One group of one of the avatar selection's lists: the items the player has collected
// (rarity -1), or the uncollected items of one rarity (0 Common ... 5 Mythical), in the
// store's row order.
struct ProfileItemGroup {
    static constexpr int kCollected = -1;

    int rarity = kCollected;
    std::vector<std::string> keys;
};
