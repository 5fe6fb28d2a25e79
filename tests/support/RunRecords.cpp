/*
 * Turns what a run left behind into plain values a test can compare. Request bodies are parsed
 * leniently, and a row is read through a prepared statement that is finalized before returning.
 */
#include "RunRecords.h"

namespace zptest {

std::vector<std::pair<std::string, nlohmann::json>> commandsOf(const std::vector<std::string>& bodies)
{
    std::vector<std::pair<std::string, nlohmann::json>> commands;
    for (const std::string& body : bodies) {
        // With exceptions off, malformed text gives a discarded value, which is no object and so
        // is skipped below.
        const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
        if (!parsed.is_object() || !parsed.contains("commands") || !parsed["commands"].is_array())
            continue;
        for (const nlohmann::json& command : parsed["commands"])
            if (command.is_object() && command.contains("command") && command["command"].is_string())
                commands.emplace_back(command["command"].get<std::string>(), command);
    }
    return commands;
}

std::map<std::string, std::string> storedRow(sqlite3* db, const std::string& table, const std::string& key)
{
    std::map<std::string, std::string> row;
    sqlite3_stmt* statement = nullptr;
    // A table name cannot be a bound parameter, so it is quoted into the text; the key is bound.
    const std::string sql = "SELECT * FROM \"" + table + "\" WHERE key = ?1";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return row;
    sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(statement) == SQLITE_ROW)
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            // The text belongs to the statement, so it is copied into the row; an integer 5
            // arrives as "5".
            const unsigned char* text = sqlite3_column_text(statement, i);
            row[sqlite3_column_name(statement, i)] = text ? reinterpret_cast<const char*>(text) : "NULL";
        }
    sqlite3_finalize(statement);
    return row;
}

} // namespace zptest
