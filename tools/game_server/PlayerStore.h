#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct sqlite3;

namespace zpgameserver {

// The players' state in one SQLite file in the server's folder, so a server restarted on the
// same folder finds every account, purchase and claim. The schema is in
// docs/formats/game-server.md: the shared tables below, and the tables each game area adds
// for itself (named after the area) through CommandTable::addTables.
//
// Where tables keep a player's rows, table by table in the order they are emptied: a condition
// over the table's columns in which every "?" is the player's ID ("player_id = ?"), or "" for a
// table that holds no player's rows. Every table is declared, so "DeleteMe" forgets none.
using PlayerRows = std::vector<std::pair<std::string, std::string>>;

// Not thread-safe: the game server calls it under one lock, inside one transaction per request.
class PlayerStore {
public:
    static constexpr const char* kFileName = "players.sqlite";
    static constexpr int kSchemaVersion = 1;

    // Opens (or makes) the file and brings the schema up to date, then runs the areas'
    // CREATE statements. ":memory:" keeps the state in this process only. Throws
    // std::runtime_error when the file cannot be opened, is not a player store, or was
    // written by a newer schema.
    explicit PlayerStore(const std::string& path, const std::vector<std::string>& areaTables = {});
    ~PlayerStore();
    PlayerStore(const PlayerStore&) = delete;
    PlayerStore& operator=(const PlayerStore&) = delete;

    // One statement with its parameters bound in order (JSON strings, integers, floating
    // point numbers, booleans as 0/1, null); values are never spliced into the text. Throws
    // std::runtime_error on an SQL error.
    void execute(const std::string& sql, const std::vector<nlohmann::json>& parameters = {});
    // The rows as an array of objects, column name to value (text, integer, real or null).
    nlohmann::json query(const std::string& sql, const std::vector<nlohmann::json>& parameters = {});
    // Rows changed by the last execute.
    int changes() const;
    // The JSON objects held as text in a column of query rows; other values are left out.
    static nlohmann::json objectsOfColumn(const nlohmann::json& rows, const char* column);

    // The account's shared secret; none for an unknown player.
    std::optional<std::string> sharedSecret(const std::string& playerID);
    // Adds the account, or keeps it when it is there already.
    void addAccount(const std::string& playerID, const std::string& secret, std::int64_t nowSeconds);
    void setSharedSecret(const std::string& playerID, const std::string& secret);
    // Every row of the player, in the areas' tables first, then in the shared ones (the
    // account last); the ID is remembered only as a digest, so it is never registered again.
    void deletePlayer(const std::string& playerID, const PlayerRows& areaRows, std::int64_t nowSeconds);
    bool wasDeleted(const std::string& playerID);
    // The shared tables' declaration.
    static const PlayerRows& sharedPlayerRows();
    std::vector<std::string> tableNames();

private:
    sqlite3* db_ = nullptr;
};

// Currency name to amount, as a content row states a price or a reward.
using Amounts = std::map<std::string, std::int64_t>;

// One player's state, as a handler sees it: every call acts on the authenticated player.
class PlayerState {
public:
    PlayerState(PlayerStore& store, std::string playerID) : store_(store), playerID_(std::move(playerID)) {}

    const std::string& playerID() const { return playerID_; }
    // For an area's own tables; bind playerID() as a parameter.
    PlayerStore& store() { return store_; }

    std::int64_t balance(const std::string& currency);
    // Adds the amounts (each >= 0).
    void credit(const Amounts& amounts);
    // Takes all the amounts or, when one balance is short, nothing; false then.
    bool charge(const Amounts& amounts);

    bool ownsCard(const std::string& cardKey);
    // The owned-card row as last stored; null when the player has none of that key.
    nlohmann::json ownedCard(const std::string& cardKey);
    // Replaces the stored row's content and keeps its date: the client that sent the change
    // already holds it, so its later syncs must not bring it back over newer local edits.
    void updateOwnedCard(const std::string& cardKey, const nlohmann::json& row);
    // The owned-card row as the client stores it (table "KaloOwnedCards"); replaces an older one.
    void putOwnedCard(const std::string& cardKey, const nlohmann::json& row, std::int64_t dateModified);
    // The rows changed after the time (seconds), oldest first.
    nlohmann::json ownedCardsSince(double dateModified);

    // A reward or offer that may be taken once: false when it was taken before.
    bool claimOnce(const std::string& claimKey, std::int64_t nowSeconds);

private:
    PlayerStore& store_;
    std::string playerID_;
};

}  // namespace zpgameserver
