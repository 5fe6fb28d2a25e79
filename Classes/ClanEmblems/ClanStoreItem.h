#pragma once

#include <cstdint>
#include <string>

// One line of the clan store, as the store builds it for the buy screen.
struct ClanStoreItem {
    std::string key;    // variant key: base key, "_", rarity
    std::string name;   // the row's "name"
    std::string layer;  // the row's "layer"
    int rarity = 0;     // 0..5; 0 in upgrade lines
    int64_t rubyPrice = 0;      // 0: sold for clan coins; 0 in upgrade lines
    int64_t clanCoinPrice = 0;  // 0 in upgrade lines
};
