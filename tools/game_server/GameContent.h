#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace zpgameserver {

// The server's own content: the rows it mirrors to the client, the new player's user data,
// and whatever an area keeps for its handlers (prices, rewards, questions). Every price and
// reward a handler grants comes from here, never from the request.
//
// A content folder holds "content.json" and one "<area>.json" per game area beside it, merged
// into one document (docs/formats/game-server.md):
// - "tables": the rows of each table are joined, content.json first, then the area files in
//   the byte order of their names; two rows of one table with the same "key" are an error;
// - any other member that is an object: its members are joined; a member that two files
//   both give is an error;
// - any other member that is not an object: only one file may give it.
// Immutable once made; safe to read from several threads.
class GameContent {
public:
    static constexpr const char* kMainFile = "content.json";

    // An empty content set: no tables, no user data.
    GameContent();
    // document: {"tables": {table: [rows]}, "newUserData": {...}, ...}; members of the wrong
    // kind ("tables" not an object, a table not an array) are dropped.
    explicit GameContent(const nlohmann::json& document);
    ~GameContent();
    GameContent(const GameContent&);
    GameContent& operator=(const GameContent&);

    // Reads and merges the folder's files; throws std::runtime_error naming the file and the
    // clash when one is missing, broken or clashes with another.
    static nlohmann::json loadFolder(const std::string& folder);
    // Merges one file's document into the merged one; throws std::runtime_error (naming
    // `source`) on a clash. Exposed for the tools that read the same folder.
    static void mergeInto(nlohmann::json& merged, const nlohmann::json& part, const std::string& source);

    const nlohmann::json& document() const;
    // {table: [rows]} (an object, maybe empty).
    const nlohmann::json& tables() const;
    // The new player's user record (an object, maybe empty).
    const nlohmann::json& newUserData() const;
    // The row of the table whose "key" is the given text; null when there is none.
    const nlohmann::json* row(const std::string& table, const std::string& key) const;

private:
    std::shared_ptr<const nlohmann::json> document_;
};

}  // namespace zpgameserver
