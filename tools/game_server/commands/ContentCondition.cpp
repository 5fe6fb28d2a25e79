/*
 * Evaluates SQL conditions by building a throwaway in-memory database and asking it. topicAllows
 * settles the special cases of a topic's limit and passes the rest to holds, which creates and
 * fills one table per given row and runs the query. Failures inside holds that arrive as standard
 * exceptions count as no match.
 */
#include "ContentCondition.h"

#include <set>

#include "PlayerStore.h"

namespace zpgameserver::content_condition {

using nlohmann::json;

namespace {

// Does not escape quotes inside the name; columnsOf leaves out column names that contain one.
std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// The table's columns: those of every content row of it and of the row itself.
std::vector<std::string> columnsOf(const GameContent& content, const std::string& table, const json& row)
{
    // The set removes duplicates and sorts, so the column order is the same on every call for the
    // same data.
    std::set<std::string> names;
    auto add = [&names](const json& object) {
        if (!object.is_object())
            return;
        for (auto column = object.begin(); column != object.end(); ++column)
            if (column.key().find('"') == std::string::npos)
                names.insert(column.key());
    };
    const auto rows = content.tables().find(table);
    if (rows != content.tables().end())
        for (const json& contentRow : *rows)
            add(contentRow);
    add(row);
    return {names.begin(), names.end()};
}

}  // namespace

bool holds(const GameContent& content, const std::vector<std::pair<std::string, json>>& rows, const std::string& from,
           const std::string& condition)
{
    if (condition.empty() || condition.find(';') != std::string::npos)
        return false;
    try {
        PlayerStore scratch(":memory:");
        for (const auto& [table, row] : rows) {
            const std::vector<std::string> columns = columnsOf(content, table, row);
            // SQLite cannot create a table without columns.
            if (columns.empty())
                return false;
            std::string names, marks;
            std::vector<json> values;
            // Names, marks and values grow in one pass so that their positions agree: columns a
            // and b give two names, "?, ?" and two values. Changing one list alone would bind
            // values to the wrong columns.
            for (const std::string& column : columns) {
                names += (names.empty() ? "" : ", ") + quoted(column);
                marks += marks.empty() ? "?" : ", ?";
                const auto value = row.find(column);
                values.push_back(value == row.end() || value->is_null() ? json()
                                 : value->is_string()                   ? *value
                                                                        : json(value->dump()));
            }
            // The columns have no declared type, so SQLite does not convert the values stored in
            // them.
            scratch.execute("CREATE TABLE " + quoted(table) + " (" + names + ")");
            scratch.execute("INSERT INTO " + quoted(table) + " (" + names + ") VALUES (" + marks + ")", values);
        }
        // from is inserted as given, so the caller must quote table names in it, as topicAllows
        // does.
        return !scratch.query("SELECT 1 FROM " + from + " WHERE " + condition).empty();
    } catch (const std::exception&) {
        return false;
    }
}

bool topicAllows(const GameContent& content, const json& topic, const char* limitColumn, const std::string& table,
                 const json& row)
{
    // Tested before the "*" case, so even an open limit refuses this row. The row must be a JSON
    // object, because value() throws on other types and no try block covers it here.
    if (row.value("key", json()) == "Default")
        return false;
    const auto found = topic.find(limitColumn);
    std::string query = found != topic.end() && found->is_string() ? found->get<std::string>() : std::string();
    // The search resumes at the replaced spot, so "a===b" becomes "a==b" and then "a=b".
    for (std::size_t at = query.find("=="); at != std::string::npos; at = query.find("==", at))
        query.replace(at, 2, "=");
    if (query == "*")
        return true;
    // A missing or non-text limit arrives as an empty condition, which holds refuses.
    return holds(content, {{table, row}}, quoted(table), query);
}

}  // namespace zpgameserver::content_condition
