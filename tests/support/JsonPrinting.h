#pragma once

#include <iosfwd>

#include <nlohmann/json.hpp>

namespace nlohmann {

// How a JSON value appears in a failed expectation: its compact text. Found by argument-dependent
// lookup, so gtest does not print it as a container (an instantiation every test unit paid for).
void PrintTo(const json& value, std::ostream* out);

} // namespace nlohmann
