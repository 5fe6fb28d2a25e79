#pragma once

#include <string>

class ZPRow;

// Helpers the special offer manager's sources share.
namespace special_offer_detail {
// Logs the text and raises it as a developer alert.
void alert(const std::string& text);
double nowSeconds();
// A column the server never sent reads "".
std::string columnText(const ZPRow& row, const std::string& column);
}  // namespace special_offer_detail
