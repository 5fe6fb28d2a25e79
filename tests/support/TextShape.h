#pragma once

#include <string_view>

namespace zptest {

// Whether the whole text has the given shape: literal characters plus placeholders
//   {hex:N}   exactly N lowercase hex digits      {HEX:N+}  N or more uppercase hex digits
//   {digits}  one or more decimal digits          {any}     any run of characters
// Any other brace is literal. A light stand-in for a regular expression, which costs seconds to compile in a test.
bool matchesShape(std::string_view text, std::string_view shape);

}  // namespace zptest
