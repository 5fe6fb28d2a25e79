#pragma once

#include <string>
#include <vector>

#include "ObjectStore/ZPRow.h"

// Helpers the special offer manager's sources share.
namespace special_offer_detail {
// Logs the text and raises it as a developer alert.
void alert(const std::string& text);
double nowSeconds();
// A column the server never sent reads "".
std::string columnText(const ZPRow& row, const std::string& column);
}  // namespace special_offer_detail

// The best row of a walk so far, with the lists its pools drew.
struct KaloSpecialOfferChoice {
    bool found = false;
    std::string key;
    int priority = 0;
    std::vector<std::string> cards;
    std::vector<std::string> reticles;
};
