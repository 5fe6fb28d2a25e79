#pragma once

#include <string>

// Checked reads of the numbers the card tables hold as text.
namespace CardRowValues {
// The whole text as a decimal int; false for anything else (empty, trailing text, overflow).
bool parseInt(const std::string& text, int& value);
// The whole text as a number (integer or floating); false for anything else.
bool parseNumber(const std::string& text, double& value);
} // namespace CardRowValues
