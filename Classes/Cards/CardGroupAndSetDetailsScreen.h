#pragma once

#include <string>

#include "Screens/ZPScreen.h"

// The details of a card set, group and variant. Only its shared accessor and its opener exist
// so far: the screen itself is later work, and until it lands the opener logs one line and
// does nothing. Registered as "CardGroupAndSetDetailsScreen". Main thread only.
class CardGroupAndSetDetailsScreen : public ZPScreen {
public:
    static CardGroupAndSetDetailsScreen* screen();
    // Shows the details of the keys, replacing the given screen (null: replacing none).
    static void showScreenForKeys(const std::string& setKey, const std::string& groupKey,
                                  const std::string& variantKey, ZPScreen* replacing);
};
