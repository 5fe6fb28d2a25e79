#pragma once

// A condition of the content (an SQL text the game places after a WHERE: a contest topic's
// limits, an event's range limit) tested the way the game's store runs it, over the rows the
// server chose. The text is always the content's, never a request's.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameContent.h"

namespace zpgameserver::content_condition {

// Whether "SELECT 1 FROM <from> WHERE <condition>" finds a row in a scratch store that holds
// one table per entry of `rows` with that one row. A table has every column the content's rows
// of that table have (a column a row lacks reads as NULL, as in the client's store) and the
// values as texts. A condition that does not run, or holds ";", finds nothing.
bool holds(const GameContent& content, const std::vector<std::pair<std::string, nlohmann::json>>& rows,
           const std::string& from, const std::string& condition);

// A contest topic's limit column ("gunLimitQuery", "attachmentLimitQuery", "patternLimitQuery"):
// "*" allows every row, anything else is a condition over the table with "==" read as "=";
// the row keyed "Default" is never allowed.
bool topicAllows(const GameContent& content, const nlohmann::json& topic, const char* limitColumn,
                 const std::string& table, const nlohmann::json& row);

}  // namespace zpgameserver::content_condition
