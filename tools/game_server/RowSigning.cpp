/*
 * Loads signing settings once and then turns rows into their signed form. readFile checks the JSON
 * and fills the suffix and the column lists, and signedRow reads both without changing them. Each
 * signed row is first converted to text, and the digest is computed over that converted text, so
 * the signature matches the values that are sent.
 */
#include "RowSigning.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "GameServerLogic.h"

namespace zpgameserver {

using nlohmann::json;

namespace row_signing_detail {

// What the game's store writes for a value it is sent: numbers with six decimals, booleans as
// 1 and 0, nested values as their JSON text.
std::string storedText(const json& value) {
    // Strings leave first because dump() would put JSON quotes around them.
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    if (value.is_number()) {
        // The longest fixed double has 309 whole digits, which with sign, point and six decimals
        // is 317 characters. The integer 5 becomes "5.000000"; integers beyond 2^53 may be rounded
        // by the conversion to double.
        char buffer[400];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value.get<double>(), std::chars_format::fixed, 6);
        return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.000000");
    }
    // A JSON null also lands here and becomes "null", unlike the "NULL" signedRow writes for an
    // absent column.
    return value.dump();
}

}  // namespace row_signing_detail

RowSigning RowSigning::readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("game server: cannot read the row-signing settings " + path);
    std::stringstream text;
    text << in.rdbuf();
    const json settings = json::parse(text.str(), nullptr, false);
    // With exceptions off, malformed JSON parses to a discarded value, which is no object and so
    // fails here too.
    if (!settings.is_object() || !settings.contains("suffix") || !settings["suffix"].is_string() ||
        !settings.contains("tables") || !settings["tables"].is_object())
        throw std::runtime_error("game server: " + path + " is not row-signing settings");
    RowSigning signing;
    signing.suffix_ = settings["suffix"].get<std::string>();
    for (auto table = settings["tables"].begin(); table != settings["tables"].end(); ++table) {
        if (!table->is_array())
            throw std::runtime_error("game server: the columns of " + table.key() + " in " + path + " are not a list");
        // Indexing creates the entry even for an empty list, so such a table still counts as
        // signed.
        std::vector<std::string>& columns = signing.columns_[table.key()];
        for (const json& column : *table) {
            if (!column.is_string())
                throw std::runtime_error("game server: a column of " + table.key() + " in " + path + " is not text");
            columns.push_back(column.get<std::string>());
        }
    }
    return signing;
}

bool RowSigning::signsTable(const std::string& table) const { return columns_.count(table) != 0; }

json RowSigning::signedRow(const std::string& table, const json& row) const {
    auto columns = columns_.find(table);
    if (columns == columns_.end() || !row.is_object())
        return row;
    json out = json::object();
    for (auto it = row.begin(); it != row.end(); ++it)
        out[it.key()] = row_signing_detail::storedText(*it);
    // For columns id and coins, the row {"coins": 5, "id": "a"} gives "id=a\ncoins=5.000000\n":
    // the settings' order counts, not the row's.
    std::string text;
    for (const std::string& column : columns->second) {
        auto value = out.find(column);
        text += column + "=" + (value == out.end() ? std::string("NULL") : value->get<std::string>()) + "\n";
    }
    out["signature"] = GameServerLogic::digestMD5(text + suffix_);
    return out;
}

}  // namespace zpgameserver
