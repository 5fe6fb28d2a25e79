#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPRow.h"

// Reading the season rows the server sends: texts that do not read as numbers read as 0 and
// JSON that does not parse reads as null, so a malformed row never throws.
namespace season_rows {
double number(const std::string& text);
int integer(const std::string& text);
nlohmann::json parse(const std::string& text);
// The array's entry as an int; 0 when it is missing, not a number or outside int's range.
int entryAsInt(const nlohmann::json& array, std::size_t index);
// The object's member; null when it is absent or the value is not an object.
const nlohmann::json& member(const nlohmann::json& object, const char* name);
ZPRow seasonRow(int month);
ZPRow statusRow(int month);
std::tm utc(double seconds);
double serverSeconds();
}  // namespace season_rows
