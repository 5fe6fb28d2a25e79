/*
 * Keeps player state in one SQLite database and gives handlers a view of it bound to a single
 * player. PlayerStore owns the connection; its execute and query both go through prepare, which
 * binds JSON values as parameters, and query turns result rows back into JSON objects. PlayerState
 * holds a reference to the store and puts its own player ID into each statement. The constructor
 * must finish its version check and table script before anything else runs. Outside that script no
 * method opens a transaction, so calls made of several statements, such as charge or deletePlayer,
 * are atomic only inside the caller's.
 */
#include "PlayerStore.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace zpgameserver {

using nlohmann::json;

namespace player_store_detail {

// Lets unique_ptr finalize a statement on every way out, including a throw halfway through binding
// or stepping.
struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// The shared tables; an area adds its own beside them. Keys are the player's ID first, so a
// player's rows sit together.
const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS accounts (
    player_id TEXT PRIMARY KEY NOT NULL,
    shared_secret TEXT NOT NULL,
    created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS currencies (
    player_id TEXT NOT NULL,
    currency TEXT NOT NULL,
    amount INTEGER NOT NULL CHECK (amount >= 0),
    PRIMARY KEY (player_id, currency));
CREATE TABLE IF NOT EXISTS owned_cards (
    player_id TEXT NOT NULL,
    card_key TEXT NOT NULL,
    row_json TEXT NOT NULL,
    date_modified INTEGER NOT NULL,
    PRIMARY KEY (player_id, card_key));
CREATE TABLE IF NOT EXISTS claims (
    player_id TEXT NOT NULL,
    claim_key TEXT NOT NULL,
    claimed_at INTEGER NOT NULL,
    PRIMARY KEY (player_id, claim_key));
CREATE TABLE IF NOT EXISTS trades (
    trade_id INTEGER PRIMARY KEY AUTOINCREMENT,
    player_id TEXT NOT NULL,
    partner_id TEXT,
    state TEXT NOT NULL,
    offer_json TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS trades_by_player ON trades (player_id);
CREATE TABLE IF NOT EXISTS clan_members (
    player_id TEXT PRIMARY KEY NOT NULL,
    clan_key TEXT NOT NULL,
    role TEXT NOT NULL,
    joined_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS clan_coins (
    clan_key TEXT PRIMARY KEY NOT NULL,
    coins INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS clan_records (
    clan_key TEXT PRIMARY KEY NOT NULL,
    record_json TEXT NOT NULL,
    date_modified REAL NOT NULL);
CREATE TABLE IF NOT EXISTS season_progress (
    player_id TEXT NOT NULL,
    season_key TEXT NOT NULL,
    xp INTEGER NOT NULL DEFAULT 0,
    tier INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (player_id, season_key));
CREATE TABLE IF NOT EXISTS deleted_accounts (
    id_digest TEXT PRIMARY KEY NOT NULL,
    deleted_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS votes (
    player_id TEXT NOT NULL,
    subject TEXT NOT NULL,
    choice TEXT NOT NULL,
    voted_at INTEGER NOT NULL,
    PRIMARY KEY (player_id, subject));
)";

// Reads the connection's latest error, so it must be called before any other SQLite call on the
// same connection. The text is copied into the exception before unwinding finalizes the statement.
[[noreturn]] void fail(sqlite3* db, const std::string& what)
{
    throw std::runtime_error("game server: player store: " + what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

// For text that holds several statements and takes no parameters. Execution stops at the first
// failing statement, which can leave a transaction open; the constructor ends it by closing the
// connection.
void runScript(sqlite3* db, const std::string& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // SQLite allocated the message, so it is copied and freed before the throw, which would
        // otherwise leak it.
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error("game server: player store: " + text);
    }
}

// Compiles one statement and binds every parameter, ready for its first step. SQLite compiles only
// the first statement in the text, so scripts go through runScript instead.
Statement prepare(sqlite3* db, const std::string& sql, const std::vector<json>& parameters)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        fail(db, "cannot prepare a statement");
    // Ownership is taken at once, so the throws below finalize the statement.
    Statement statement(raw);
    // SQLite treats an unbound parameter as NULL without an error, so a wrong count is refused
    // here rather than silently matching or storing nothing.
    if (static_cast<std::size_t>(sqlite3_bind_parameter_count(raw)) != parameters.size())
        throw std::runtime_error("game server: player store: " + std::to_string(parameters.size()) +
                                 " parameters for a statement that takes " +
                                 std::to_string(sqlite3_bind_parameter_count(raw)));
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const json& value = parameters[i];
        // SQLite numbers parameters from 1, the vector from 0.
        const int index = static_cast<int>(i) + 1;
        int result = SQLITE_OK;
        if (value.is_string()) {
            const std::string& text = value.get_ref<const std::string&>();
            // The length is passed explicitly, and SQLITE_TRANSIENT makes SQLite copy the text, so
            // the caller's vector need not outlive this call.
            result = sqlite3_bind_text(raw, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        } else if (value.is_boolean()) {
            result = sqlite3_bind_int64(raw, index, value.get<bool>() ? 1 : 0);
        } else if (value.is_number_integer()) {
            // Integers are tested before numbers in general, because is_number is true for them
            // too: 7 is bound as an integer, 7.5 as a real.
            result = sqlite3_bind_int64(raw, index, value.get<std::int64_t>());
        } else if (value.is_number()) {
            result = sqlite3_bind_double(raw, index, value.get<double>());
        } else if (value.is_null()) {
            result = sqlite3_bind_null(raw, index);
        } else {
            throw std::runtime_error("game server: player store: a parameter must be a scalar");
        }
        if (result != SQLITE_OK)
            fail(db, "cannot bind a parameter");
    }
    return statement;
}

// Goes by the type of the stored value, not the column's declared type, so one column can yield
// different JSON types from row to row.
json columnValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_NULL:
        return nullptr;
    default: {
        // The text is fetched before its byte count, since fetching may convert the value and
        // change its size. A null pointer comes with a count of 0 and becomes an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
    }
}

// A deleted account's ID as it is remembered: SHA-256, hex.
std::string idDigest(const std::string& playerID)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(playerID.data(), playerID.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("game server: player store: SHA-256 failed");
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    // Each byte gives two digits, the high half first: 0x3f becomes "3f". The 32 bytes of SHA-256
    // make 64 lowercase characters, and lookups compare that exact form.
    for (unsigned int i = 0; i < size; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

}  // namespace player_store_detail

using namespace player_store_detail;

PlayerStore::PlayerStore(const std::string& path, const std::vector<std::string>& areaTables)
{
    // The accounts' shared secrets are in it: only this user may read it (SQLite gives its
    // journals the same mode).
    if (path != ":memory:") {
        // The mode given to open applies only when the file is created, so fchmod also narrows one
        // that already exists. O_NOFOLLOW makes the open fail if the last part of the path is a
        // symbolic link.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 || fchmod(fd, 0600) != 0) {
            if (fd >= 0)
                close(fd);
            throw std::runtime_error("game server: cannot make the player store " + path + " private");
        }
        close(fd);
    }
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still returns a handle that carries the error and must be closed.
        // The message is copied first because closing frees it.
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("game server: cannot open the player store " + path + ": " + reason);
    }
    // The destructor does not run for an object whose constructor throws, so the catch block has
    // to close the connection itself.
    try {
        // A statement that meets another connection's lock retries for up to 5 seconds before it
        // fails.
        sqlite3_busy_timeout(db_, 5000);
        // SQLite reads the file lazily, so one that is not a database is first noticed around here
        // and not at the open.
        const json version = query("PRAGMA user_version");
        // A new database reports 0, so both 0 and the current number pass, and only a larger one
        // is refused.
        const std::int64_t found = version.empty() ? 0 : version[0].value("user_version", std::int64_t{0});
        if (found > kSchemaVersion)
            throw std::runtime_error("game server: the player store " + path + " has schema " +
                                     std::to_string(found) + ", newer than this server's " +
                                     std::to_string(kSchemaVersion));
        // One transaction for every table: one sync, and the schema is read again once, not
        // once per area.
        std::string script = "BEGIN IMMEDIATE;" + std::string(kSchema);
        // The separator is added here, so an area's statement needs no semicolon of its own.
        for (const std::string& statement : areaTables)
            script += statement + ";";
        // The version is written in the same transaction as the tables, so the file never carries
        // the number without them. If a statement fails, closing the connection rolls everything
        // back.
        runScript(db_, script + "PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; COMMIT;");
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

PlayerStore::~PlayerStore() { sqlite3_close(db_); }

// Steps to the end and discards any rows, so a statement that returns some still runs to
// completion.
void PlayerStore::execute(const std::string& sql, const std::vector<json>& parameters)
{
    Statement statement = prepare(db_, sql, parameters);
    int result;
    while ((result = sqlite3_step(statement.get())) == SQLITE_ROW) {
    }
    if (result != SQLITE_DONE)
        fail(db_, "a statement failed");
}

// No match gives an empty array, not null. Column names become the keys, so two result columns
// with the same name would collapse into one, the later value winning; give them aliases.
json PlayerStore::query(const std::string& sql, const std::vector<json>& parameters)
{
    Statement statement = prepare(db_, sql, parameters);
    json rows = json::array();
    int result;
    while ((result = sqlite3_step(statement.get())) == SQLITE_ROW) {
        json row = json::object();
        const int columns = sqlite3_column_count(statement.get());
        for (int column = 0; column < columns; ++column)
            row[sqlite3_column_name(statement.get(), column)] = columnValue(statement.get(), column);
        rows.push_back(std::move(row));
    }
    if (result != SQLITE_DONE)
        fail(db_, "a query failed");
    return rows;
}

// SQLite keeps this count from the latest completed INSERT, UPDATE or DELETE and leaves it alone
// for other statements, so read it right after the execute it concerns.
int PlayerStore::changes() const { return sqlite3_changes(db_); }

json PlayerStore::objectsOfColumn(const json& rows, const char* column)
{
    json objects = json::array();
    for (const json& entry : rows) {
        auto text = entry.find(column);
        if (text == entry.end() || !text->is_string())
            continue;
        // With exceptions turned off, bad JSON parses to a discarded value, which fails the object
        // test below. The result can therefore be shorter than the rows, but their order stays.
        json object = json::parse(text->get<std::string>(), nullptr, false);
        if (object.is_object())
            objects.push_back(std::move(object));
    }
    return objects;
}

std::optional<std::string> PlayerStore::sharedSecret(const std::string& playerID)
{
    const json rows = query("SELECT shared_secret FROM accounts WHERE player_id = ?", {playerID});
    if (rows.empty() || !rows[0]["shared_secret"].is_string())
        return std::nullopt;
    return rows[0]["shared_secret"].get<std::string>();
}

void PlayerStore::addAccount(const std::string& playerID, const std::string& secret, std::int64_t nowSeconds)
{
    // A second call for the same ID changes neither the secret nor the creation time; replacing
    // the secret is setSharedSecret's job.
    execute("INSERT OR IGNORE INTO accounts (player_id, shared_secret, created_at) VALUES (?, ?, ?)",
            {playerID, secret, nowSeconds});
}

void PlayerStore::setSharedSecret(const std::string& playerID, const std::string& secret)
{
    // An unknown ID matches no row, so this neither adds an account nor reports an error.
    execute("UPDATE accounts SET shared_secret = ? WHERE player_id = ?", {secret, playerID});
}

// A shared table added to kSchema needs an entry here too, with an empty condition if it holds no
// player's rows. Trades are matched from both sides, so they go when either party is deleted.
const PlayerRows& PlayerStore::sharedPlayerRows()
{
    static const PlayerRows rows = {{"currencies", "player_id = ?"},   {"owned_cards", "player_id = ?"},
                                    {"claims", "player_id = ?"},       {"trades", "player_id = ? OR partner_id = ?"},
                                    {"clan_members", "player_id = ?"}, {"clan_coins", ""},
                                    {"clan_records", ""},              {"season_progress", "player_id = ?"},
                                    {"votes", "player_id = ?"},        {"deleted_accounts", ""},
                                    {"accounts", "player_id = ?"}};
    return rows;
}

void PlayerStore::deletePlayer(const std::string& playerID, const PlayerRows& areaRows, std::int64_t nowSeconds)
{
    for (const PlayerRows* rows : {&areaRows, &sharedPlayerRows()})
        for (const auto& [table, condition] : *rows) {
            // An empty condition marks a table without player rows; it is skipped and its contents
            // stay.
            if (condition.empty())
                continue;
            // The ID is bound once for each mark: "player_id = ? OR partner_id = ?" has two, so
            // the vector holds it twice, as prepare demands. Table and condition go into the SQL
            // text itself and must come from declarations in code, never from a request.
            const std::size_t marks = static_cast<std::size_t>(std::count(condition.begin(), condition.end(), '?'));
            execute("DELETE FROM " + table + " WHERE " + condition, std::vector<json>(marks, json(playerID)));
        }
    execute("INSERT OR IGNORE INTO deleted_accounts (id_digest, deleted_at) VALUES (?, ?)",
            {idDigest(playerID), nowSeconds});
}

bool PlayerStore::wasDeleted(const std::string& playerID)
{
    // Hashes the ID the same way deletePlayer did, since the table holds no plain IDs to compare
    // with.
    return !query("SELECT 1 FROM deleted_accounts WHERE id_digest = ?", {idDigest(playerID)}).empty();
}

std::vector<std::string> PlayerStore::tableNames()
{
    // Leaves out SQLite's internal tables, such as the sqlite_sequence that AUTOINCREMENT on
    // trades creates.
    std::vector<std::string> names;
    for (const json& row : query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                 "ORDER BY name"))
        names.push_back(row["name"].get<std::string>());
    return names;
}

// A currency the player never received has no row and counts as 0.
std::int64_t PlayerState::balance(const std::string& currency)
{
    const json rows =
        store_.query("SELECT amount FROM currencies WHERE player_id = ? AND currency = ?", {playerID_, currency});
    return rows.empty() ? 0 : rows[0]["amount"].get<std::int64_t>();
}

void PlayerState::credit(const Amounts& amounts)
{
    for (const auto& [currency, amount] : amounts) {
        if (amount < 0)
            throw std::invalid_argument("game server: a negative credit of " + currency);
        // The first credit inserts the row and later ones add to it: 100 held and 50 credited
        // leaves 150.
        store_.execute("INSERT INTO currencies (player_id, currency, amount) VALUES (?, ?, ?) "
                       "ON CONFLICT (player_id, currency) DO UPDATE SET amount = amount + excluded.amount",
                       {playerID_, currency, amount});
    }
}

bool PlayerState::charge(const Amounts& amounts)
{
    // Every amount is checked before any is taken. With 50 gold and no gems, a price of 30 gold
    // and 5 gems returns false and the gold stays 50. Map keys are unique, so no currency is
    // checked twice against the same balance.
    for (const auto& [currency, amount] : amounts)
        if (amount < 0 || balance(currency) < amount)
            return false;
    for (const auto& [currency, amount] : amounts)
        store_.execute("UPDATE currencies SET amount = amount - ? WHERE player_id = ? AND currency = ?",
                       {amount, playerID_, currency});
    return true;
}

bool PlayerState::ownsCard(const std::string& cardKey)
{
    return !store_.query("SELECT 1 FROM owned_cards WHERE player_id = ? AND card_key = ?", {playerID_, cardKey})
                .empty();
}

json PlayerState::ownedCard(const std::string& cardKey)
{
    const json rows = PlayerStore::objectsOfColumn(
        store_.query("SELECT row_json FROM owned_cards WHERE player_id = ? AND card_key = ?", {playerID_, cardKey}),
        "row_json");
    // Null also stands for a stored text that is not a JSON object, since objectsOfColumn drops
    // it.
    return rows.empty() ? json() : rows.front();
}

void PlayerState::updateOwnedCard(const std::string& cardKey, const json& row)
{
    // Only an existing row is changed; a card the player does not own is not added.
    store_.execute("UPDATE owned_cards SET row_json = ? WHERE player_id = ? AND card_key = ?",
                   {row.dump(), playerID_, cardKey});
}

void PlayerState::putOwnedCard(const std::string& cardKey, const json& row, std::int64_t dateModified)
{
    // The primary key is player and card, so an older row is replaced whole, its date included.
    store_.execute("INSERT OR REPLACE INTO owned_cards (player_id, card_key, row_json, date_modified) "
                   "VALUES (?, ?, ?, ?)",
                   {playerID_, cardKey, row.dump(), dateModified});
}

json PlayerState::ownedCardsSince(double dateModified)
{
    // The comparison is strict: of rows dated 100 and 120, asking since 100 returns only the
    // second. Equal dates are ordered by card key, which keeps the result stable.
    return PlayerStore::objectsOfColumn(store_.query("SELECT row_json FROM owned_cards WHERE player_id = ? AND "
                                                     "date_modified > ? ORDER BY date_modified, card_key",
                                                     {playerID_, dateModified}),
                                        "row_json");
}

bool PlayerState::claimOnce(const std::string& claimKey, std::int64_t nowSeconds)
{
    // The primary key decides: a first claim inserts one row, a repeat is ignored and changes
    // none, and the first claim's time stays. No statement may come between this and changes().
    store_.execute("INSERT OR IGNORE INTO claims (player_id, claim_key, claimed_at) VALUES (?, ?, ?)",
                   {playerID_, claimKey, nowSeconds});
    return store_.changes() == 1;
}

}  // namespace zpgameserver
