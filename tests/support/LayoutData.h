#pragma once

// The layout data of a folder of packages, read as the package loader reads it, for tests that
// scan every bundled layout for one kind of fault.

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zptest {

// Every "<package>+Data.yaml" of the folder as (package ID, parsed data), in file-name order.
std::vector<std::pair<std::string, nlohmann::json>> layoutDataIn(const std::string& packagesDir);

}  // namespace zptest
