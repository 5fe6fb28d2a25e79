#pragma once
// JSON text parsed by one copy of the parser for every benchmark: each call of
// nlohmann::json::parse in a benchmark's own source compiled the whole parser again at full
// optimisation (most of such a benchmark's compile time).
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace zpbench {

nlohmann::json parseJSON(std::string_view text);

} // namespace zpbench
