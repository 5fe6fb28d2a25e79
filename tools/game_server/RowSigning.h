#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zpgameserver {

// Signs the rows the server sends of the game's signed tables by the game's rule: MD5 of
// "<column>=<text>\n" for each signed column in order (the text the game's store keeps, "NULL"
// for a column the row lacks) followed by the suffix. The settings come from the file the build
// writes from the game's store configuration (tools/make_row_signing), not from this code.
class RowSigning {
public:
    // Signs nothing.
    RowSigning() = default;
    // {"suffix": text, "tables": {table: [columns]}}; throws std::runtime_error naming the file
    // when it is missing or malformed.
    static RowSigning readFile(const std::string& path);

    bool signsTable(const std::string& table) const;
    // The row as the game's store will keep it (every scalar as its stored text), with its
    // "signature"; rows of other tables come back unchanged.
    nlohmann::json signedRow(const std::string& table, const nlohmann::json& row) const;

private:
    std::string suffix_;
    std::map<std::string, std::vector<std::string>> columns_;
};

}  // namespace zpgameserver
