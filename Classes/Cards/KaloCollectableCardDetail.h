#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Common/KaloConstants.h"
#include "ObjectStore/ZPRow.h"

class ZPZephrinObjectManager;

// What the card manager's files share; the functions are defined in KaloCollectableCardManager.cpp.
namespace kalo_collectable_card_detail {

constexpr int kHighestRarity = 5;

ZPZephrinObjectManager* store();
// Developer alerts are silent on this host: each also goes to the log.
void report(const std::string& text);
std::vector<ZPRow> rawRows(const std::string& sql, std::vector<std::string> params = {},
                           const std::string& type = KaloTables::KaloCollectableCards);
// The whole text as a decimal integer; false for anything else ("NULL", "", "3.0", "2x").
bool wholeInt(const std::string& text, int& out);
double serverTimeMs();
bool isAwardText(const std::string& text);
// A whole number of the server's data; anything that is not a number counts 0.
int entryInt(const nlohmann::json& value);

}  // namespace kalo_collectable_card_detail

namespace ccm = kalo_collectable_card_detail;
