#pragma once

// What a whole-program run leaves for its test to read: the commands of the request bodies the
// game server received, and rows of the run's own store.

#include <sqlite3.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zptest {

// Each command of each request body, as (name, the command's JSON).
std::vector<std::pair<std::string, nlohmann::json>> commandsOf(const std::vector<std::string>& bodies);

// One row of a store by key, column -> text (SQL NULL as "NULL"); empty when there is none.
std::map<std::string, std::string> storedRow(sqlite3* db, const std::string& table, const std::string& key);

} // namespace zptest
