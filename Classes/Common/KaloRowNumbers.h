#pragma once

#include <cstdint>
#include <string>

// Numbers in row text as the standard conversions read them (leading blanks skipped, the
// longest number prefix taken), without their exceptions: false when there is no number
// there or it does not fit, and out keeps its value.
// Not finite (an infinity or NaN) reads as no number too.
bool readLeadingDouble(const std::string& text, double& out);
// In float precision, as the float conversion rounds and ranges it.
bool readLeadingFloat(const std::string& text, float& out);
bool readLeadingInt(const std::string& text, int32_t& out);
// The whole text as a decimal integer, sign allowed; false for anything else ("", " 3",
// "3.0", "2x"), and out keeps its value.
bool readWholeInt(const std::string& text, int32_t& out);
