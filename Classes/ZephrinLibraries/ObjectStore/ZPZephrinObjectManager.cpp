#include "ObjectStore/ZPZephrinObjectManager.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Foundation/ZPStorageTrouble.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPObjectStoreText.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

std::atomic<bool> ZPZephrinObjectManager::initialized_{false};

namespace {

// File names of the store.
constexpr const char* kDatabaseFileName = "primary.db";
constexpr const char* kTemplateFileName = "empty.db";
constexpr const char* kBackupFileName = "debuginfo.dat";
constexpr const char* kDatabaseFolderName = "db";

// The database file the shared store uses.
std::string defaultDatabasePath()
{
    return ZPPlatform::getNoBackupPath() + "/" + kDatabaseFolderName + "/" + kDatabaseFileName;
}

// "name" with inner quotes doubled: an SQL identifier that is only ever a configured name.
std::string identifier(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// 'text' with inner quotes doubled: an SQL text literal of a configured value.
std::string quotedText(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string errorText(sqlite3* db)
{
    return db ? std::string(sqlite3_errmsg(db)) : std::string("no database");
}

void reportStoreFailure(const std::string& text)
{
    ZPStorageTrouble::noteDatabaseError(text);
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// Plain functions a clause may call: comparison, text, number, date, JSON reading,
// aggregate and window functions. Anything else (fts3_tokenizer, zeroblob, load_extension,
// functions of extensions) is refused.
bool isPlainFunction(const char* name)
{
    static const std::set<std::string, std::less<>> plain = {
        // comparison and choice
        "coalesce", "ifnull", "iif", "nullif", "min", "max", "like", "glob", "typeof", "likely", "unlikely",
        // text
        "length", "lower", "upper", "substr", "substring", "trim", "ltrim", "rtrim", "replace", "instr", "char",
        "unicode", "hex", "quote", "printf", "format",
        // number
        "abs", "round", "sign", "ceil", "ceiling", "floor", "trunc", "random",
        // date
        "date", "time", "datetime", "julianday", "strftime", "unixepoch",
        // JSON reading
        "json", "json_extract", "->", "->>", "json_type", "json_valid", "json_array_length",
        // aggregate
        "count", "sum", "total", "avg", "group_concat",
        // window
        "row_number", "rank", "dense_rank", "percent_rank", "cume_dist", "ntile", "lag", "lead", "first_value",
        "last_value", "nth_value"};
    if (!name)
        return false;
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return plain.count(lower) > 0;
}

// Statements that only read: what server-supplied or hand-written clauses run under.
// Recursive common table expressions are refused: one can run forever.
int readOnlyAuthorizer(void*, int action, const char*, const char* function, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        return isPlainFunction(function) ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

// Whether statements prepared now are held to readOnlyAuthorizer. The connection's authorizer
// stays installed for its whole life: installing one makes SQLite prepare every cached
// statement of the connection again on its next run.
struct ReadOnlyGate {
    bool readOnly = false;
};

int storeAuthorizer(void* gate, int action, const char* first, const char* function, const char* database,
                    const char* trigger)
{
    if (!static_cast<const ReadOnlyGate*>(gate)->readOnly)
        return SQLITE_OK;
    return readOnlyAuthorizer(nullptr, action, first, function, database, trigger);
}

// How long one read-only statement may run before it is stopped.
constexpr std::chrono::milliseconds kReadOnlyTimeLimit{250};

struct ReadOnlyDeadline {
    std::chrono::steady_clock::time_point at;
    bool reached = false;
};

int readOnlyProgress(void* context)
{
    auto* deadline = static_cast<ReadOnlyDeadline*>(context);
    if (std::chrono::steady_clock::now() > deadline->at)
        deadline->reached = true;
    return deadline->reached ? 1 : 0;
}

// What the read-only path runs under, from preparing its statement to the last row: the
// authorizer, a deadline, and limits on value size, compound selects and expression depth.
// The store's own statements run without them once it ends.
class ReadOnlyScope {
public:
    ReadOnlyScope(sqlite3* db, ReadOnlyGate& gate)
        : db_(db), gate_(gate), wasReadOnly_(gate.readOnly),
          deadline_{std::chrono::steady_clock::now() + kReadOnlyTimeLimit}
    {
        if (!db_)
            return;
        gate_.readOnly = true;
        sqlite3_progress_handler(db_, 1000, readOnlyProgress, &deadline_);
        for (Limit& limit : limits_)
            limit.previous = sqlite3_limit(db_, limit.id, limit.value);
    }
    ~ReadOnlyScope()
    {
        if (!db_)
            return;
        for (const Limit& limit : limits_)
            sqlite3_limit(db_, limit.id, limit.previous);
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        gate_.readOnly = wasReadOnly_;
    }
    ReadOnlyScope(const ReadOnlyScope&) = delete;
    ReadOnlyScope& operator=(const ReadOnlyScope&) = delete;

    bool timedOut() const { return deadline_.reached; }
    // The database's error, or the deadline when that is what stopped the statement.
    std::string describe(const std::string& error) const
    {
        return timedOut() ? "stopped after " + std::to_string(kReadOnlyTimeLimit.count()) + " ms (" + error + ")" : error;
    }

private:
    struct Limit {
        int id;
        int value;
        int previous;
    };
    sqlite3* db_;
    ReadOnlyGate& gate_;
    bool wasReadOnly_;
    ReadOnlyDeadline deadline_;
    Limit limits_[3] = {{SQLITE_LIMIT_LENGTH, 1000000, 0},
                        {SQLITE_LIMIT_COMPOUND_SELECT, 20, 0},
                        {SQLITE_LIMIT_EXPR_DEPTH, 200, 0}};
};

bool onlySeparatorsLeft(const char* tail)
{
    for (; tail && *tail; ++tail)
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            return false;
    return true;
}

// Column name -> position in a table's statement: open addressing on the name's length
// and three of its characters, cheaper per value written than hashing the whole name.
class ColumnSlots {
public:
    ColumnSlots() = default;
    explicit ColumnSlots(std::vector<std::string> columns) : columns_(std::move(columns))
    {
        std::size_t size = 8;
        while (size < columns_.size() * 4)
            size *= 2;
        slots_.assign(size, -1);
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            std::size_t at = slotOf(columns_[i]);
            while (slots_[at] >= 0)
                at = (at + 1) & (slots_.size() - 1);
            slots_[at] = static_cast<int>(i);
        }
    }
    // The position of the name, or -1.
    int find(const std::string& name) const
    {
        if (slots_.empty())
            return -1;
        for (std::size_t at = slotOf(name);; at = (at + 1) & (slots_.size() - 1)) {
            const int index = slots_[at];
            if (index < 0 || columns_[static_cast<std::size_t>(index)] == name)
                return index;
        }
    }

private:
    std::size_t slotOf(const std::string& name) const
    {
        const std::size_t length = name.size();
        const std::size_t mix = length ? length * 131 + static_cast<unsigned char>(name[0]) * 31 +
                                             static_cast<unsigned char>(name[length - 1]) * 7 +
                                             static_cast<unsigned char>(name[length / 2])
                                       : 0;
        return mix & (slots_.size() - 1);
    }
    std::vector<std::string> columns_;
    std::vector<int> slots_;
};

struct Statement {
    sqlite3_stmt* handle = nullptr;
    Statement() = default;
    explicit Statement(sqlite3_stmt* stmt) : handle(stmt) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(handle); }
};

// Reads the current result row into a ZPRow of the type. Later same-named columns win.
ZPRow readRow(sqlite3_stmt* stmt, const std::string& type)
{
    ZPRow row;
    row.type = type;
    row.exists = true;
    const int count = sqlite3_column_count(stmt);
    row.data.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(stmt, i);
        const unsigned char* text = sqlite3_column_text(stmt, i);
        row.data[name ? name : ""] =
            text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)))
                 : std::string("NULL");
    }
    return row;
}

// Text of a JSON value as the server path stores it.
std::string storedText(const json& value)
{
    switch (value.type()) {
    case json::value_t::string:
        return value.get<std::string>();
    case json::value_t::boolean:
        return value.get<bool>() ? "1" : "0";
    case json::value_t::null:
        return "null";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return ZPObjectStoreText::fixed(value.get<double>());
    default:
        return value.dump();
    }
}

std::vector<std::string> allColumns(const ZPObjectTableSchema& table)
{
    std::vector<std::string> columns = table.columns;
    if (!table.hasColumn(ZPZephrinObjectManager::kBundledColumn))
        columns.push_back(ZPZephrinObjectManager::kBundledColumn);
    return columns;
}

int compareColumnTexts(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    return ZPObjectStoreText::compare(
        std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lengthA)),
        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lengthB)));
}

int addColumnCollation(sqlite3* db, char**, const sqlite3_api_routines*)
{
    return sqlite3_create_collation_v2(db, ZPObjectStoreText::kCollationName, SQLITE_UTF8, nullptr,
                                       compareColumnTexts, nullptr);
}

// Every connection the process opens gets the columns' collation, also those that tools and
// tests open on a store file themselves: SQLite refuses to compare a column whose collation
// the connection lacks.
const bool columnCollationInstalled = [] {
    return sqlite3_auto_extension(reinterpret_cast<void (*)()>(addColumnCollation)) == SQLITE_OK;
}();

std::string createTableSQL(const ZPObjectTableSchema& table)
{
    std::string sql = "CREATE TABLE IF NOT EXISTS " + identifier(table.name) + " (";
    for (const std::string& column : allColumns(table)) {
        sql += identifier(column) + " TEXT";
        // Numbers are kept as written ("10000.000000") and compare by value; keys stay plain
        // text, which keeps SQLite's own fast comparisons for the joins and groups on them.
        if (!table.isKeyColumn(column))
            sql += std::string(" COLLATE ") + ZPObjectStoreText::kCollationName;
        if (column == table.primaryKey)
            sql += " NOT NULL";
        for (const auto& [name, value] : table.defaults)
            if (name == column)
                sql += " DEFAULT " + quotedText(value);
        sql += ", ";
    }
    sql += "PRIMARY KEY (" + identifier(table.primaryKey) + "))";
    return sql;
}

// "<table>_by_<column>_<column>...", unique per table and column list.
std::string createIndexSQL(const ZPObjectTableSchema& table, const std::vector<std::string>& columns)
{
    std::string name = table.name + "_by";
    std::string list;
    for (const std::string& column : columns) {
        name += "_" + column;
        list += (list.empty() ? "" : ", ") + identifier(column);
    }
    return "CREATE INDEX IF NOT EXISTS " + identifier(name) + " ON " + identifier(table.name) + " (" + list + ")";
}

bool exec(sqlite3* db, const std::string& sql, std::string* error = nullptr)
{
    if (!db) {
        if (error)
            *error = "no database";
        return false;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error)
        *error = message ? message : errorText(db);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

int userVersion(sqlite3* db)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &raw, nullptr) != SQLITE_OK)
        return -1;
    Statement stmt(raw);
    return sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int(raw, 0) : -1;
}

// "" when the database has the configured version and every configured table and column.
std::string schemaProblem(sqlite3* db, const std::vector<ZPObjectTableSchema>& tables, int version)
{
    const int found = userVersion(db);
    if (found < 0)
        return "unreadable: " + errorText(db);
    if (found != version)
        return "version " + std::to_string(found) + " instead of " + std::to_string(version);
    for (const ZPObjectTableSchema& table : tables) {
        sqlite3_stmt* raw = nullptr;
        const std::string sql = "PRAGMA table_info(" + identifier(table.name) + ")";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            return "unreadable: " + errorText(db);
        Statement stmt(raw);
        std::vector<std::string> present;
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
            present.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(raw, 1)));
        if (rc != SQLITE_DONE)
            return "unreadable: " + errorText(db);
        for (const std::string& column : allColumns(table)) {
            if (std::find(present.begin(), present.end(), column) == present.end())
                return "table " + table.name + " lacks column " + column;
            const char* collation = nullptr;
            const char* wanted = table.isKeyColumn(column) ? "BINARY" : ZPObjectStoreText::kCollationName;
            if (sqlite3_table_column_metadata(db, nullptr, table.name.c_str(), column.c_str(), nullptr, &collation,
                                              nullptr, nullptr, nullptr) != SQLITE_OK ||
                !collation || sqlite3_stricmp(collation, wanted) != 0)
                return "table " + table.name + " column " + column + " does not compare as " + wanted;
        }
    }
    return std::string();
}

bool createSchema(sqlite3* db, const std::vector<ZPObjectTableSchema>& tables, int version, std::string* error)
{
    if (!exec(db, "BEGIN", error))
        return false;
    for (const ZPObjectTableSchema& table : tables) {
        if (!exec(db, createTableSQL(table), error)) {
            exec(db, "ROLLBACK");
            return false;
        }
        for (const std::vector<std::string>& index : table.indexes)
            if (!exec(db, createIndexSQL(table, index), error)) {
                exec(db, "ROLLBACK");
                return false;
            }
    }
    if (!exec(db, "PRAGMA user_version = " + std::to_string(version), error) || !exec(db, "COMMIT", error)) {
        exec(db, "ROLLBACK");
        return false;
    }
    return true;
}

// A new, empty database file at the path (an old file there is removed); null on failure.
sqlite3* createFreshDatabase(const std::string& path, std::string* error)
{
    std::error_code ignored;
    fs::remove(path, ignored);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        if (error)
            *error = errorText(db);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

bool writeSchemaFile(const std::string& path, const std::vector<ZPObjectTableSchema>& tables, int version,
                     std::string* error)
{
    sqlite3* db = createFreshDatabase(path, error);
    if (!db)
        return false;
    const bool ok = createSchema(db, tables, version, error);
    sqlite3_close(db);
    return ok;
}

void removeDatabaseFiles(const std::string& path)
{
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(path + suffix, ignored);
}

bool copyWithBackup(sqlite3* source, const std::string& destination, std::string* error)
{
    sqlite3* target = createFreshDatabase(destination, error);
    if (!target)
        return false;
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    bool ok = false;
    if (backup) {
        const int rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        ok = rc == SQLITE_DONE;
    }
    if (!ok && error)
        *error = errorText(target);
    sqlite3_close(target);
    std::error_code ignored;
    if (!ok)
        fs::remove(destination, ignored);
    return ok;
}

void setRescanFlags()
{
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    environment->setData(true, ZPZephrinObjectManager::kRescanBundleKey, ZPEnvironmentManagerDataLevel::Persistent);
    environment->setData(true, ZPZephrinObjectManager::kRescanStorageKey, ZPEnvironmentManagerDataLevel::Persistent);
    environment->saveEnvironment();
}

std::once_flag rebootDeleteOnce;

}  // namespace

struct ZPZephrinObjectManager::Impl {
    struct TableStatements {
        sqlite3_stmt* replace = nullptr;
        sqlite3_stmt* select = nullptr;
        sqlite3_stmt* remove = nullptr;
        ColumnSlots slots;  // column -> parameter number - 1
        std::vector<const std::string*> values;  // scratch of writeRow, one per column
    };

    std::string path;
    sqlite3* db = nullptr;
    // Why the store could not be opened; empty while it is open.
    std::string problem;
    std::recursive_mutex mutex;
    // The authorizer's state; the connection points at it.
    ReadOnlyGate readOnlyGate;
    int transactionDepth = 0;
    std::atomic<std::thread::id> transactionOwner{};
    std::vector<ZPObjectTableSchema> tables;
    std::unordered_map<std::string, std::size_t> tableIndex;
    int schemaVersion = 1;
    std::vector<TableStatements> statements;  // parallel to tables
    // Raw and clause reads by their text: the same counts run again on every badge refresh.
    std::unordered_map<std::string, sqlite3_stmt*> rawStatements;
    static constexpr std::size_t kRawStatementLimit = 512;
    // Keys a table was found not to hold: a layout asks for the same missing package once per
    // node. Good while this connection has changed nothing (every write of the store goes
    // through it); dropped on any change and whenever the store is closed.
    std::unordered_map<std::string, std::unordered_set<std::string>> absentKeys;
    // Rows found by key, kept and dropped like the absent keys: a screen reads the same
    // package rows for every node it builds.
    sqlite3_int64 absentKeysChanges = -1;
    // Moves whenever the remembered absent keys are dropped; see changeStamp.
    std::uint64_t absentKeysGeneration = 0;
    // Rows just read by key ("<table>\0<key>"), and inside a transaction keys found missing: a
    // preview asks for its package's row half a dozen times in a row, and a screen building a
    // wall of them holds several rows per gun. Good while nothing can have changed them: no write of this
    // connection, no transaction begun or ended (a rollback, even one SQLite makes itself,
    // brings rows back without a change to count). Like the absent keys, this takes the store
    // to be its file's only writer: asking another connection's commit on every read would take
    // a file lock each time, as dear as the read itself.
    struct RowsStamp {
        sqlite3_int64 changes = -1;
        int autocommit = -1;
        std::uint64_t transactions = 0;
        bool operator==(const RowsStamp& other) const
        {
            return changes == other.changes && autocommit == other.autocommit && transactions == other.transactions;
        }
    };
    std::unordered_map<std::string, std::shared_ptr<const ZPRow>> recentRows;
    RowsStamp recentRowsStamp;
    std::uint64_t transactionsBegun = 0;
    static constexpr std::size_t kRecentRowLimit = 2048;

    const ZPObjectTableSchema* table(const std::string& name) const
    {
        auto it = tableIndex.find(name);
        return it == tableIndex.end() ? nullptr : &tables[it->second];
    }

    void finalizeStatements()
    {
        for (TableStatements& set : statements) {
            sqlite3_finalize(set.replace);
            sqlite3_finalize(set.select);
            sqlite3_finalize(set.remove);
            set = TableStatements();
        }
        for (auto& [text, stmt] : rawStatements)
            sqlite3_finalize(stmt);
        rawStatements.clear();
    }

    void close()
    {
        forgetAbsentKeys();
        finalizeStatements();
        if (db)
            sqlite3_close_v2(db);
        db = nullptr;
    }

    // The cached statements of a configured table (one of tables), prepared on first use.
    TableStatements* statementsFor(const ZPObjectTableSchema& schema, std::string* error)
    {
        TableStatements& cached = statements[static_cast<std::size_t>(&schema - tables.data())];
        if (cached.replace)
            return &cached;
        if (!db) {
            *error = "no database";
            return nullptr;
        }
        TableStatements set;
        const std::vector<std::string> columns = allColumns(schema);
        std::string names;
        std::string values;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            names += (i ? ", " : "") + identifier(columns[i]);
            values += (i ? ", ?" : "?") + std::to_string(i + 1);
        }
        set.slots = ColumnSlots(columns);
        set.values.assign(columns.size(), nullptr);
        const std::string replace = "REPLACE INTO " + identifier(schema.name) + " (" + names + ") VALUES (" + values + ")";
        const std::string select = "SELECT * from " + identifier(schema.name) + " where " + identifier(schema.primaryKey) + "=?1";
        const std::string remove = "DELETE FROM " + identifier(schema.name) + " WHERE " + identifier(schema.primaryKey) + "=?1";
        if (sqlite3_prepare_v3(db, replace.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &set.replace, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v3(db, select.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &set.select, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v3(db, remove.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &set.remove, nullptr) != SQLITE_OK) {
            *error = errorText(db);
            sqlite3_finalize(set.replace);
            sqlite3_finalize(set.select);
            sqlite3_finalize(set.remove);
            return nullptr;
        }
        cached = std::move(set);
        return &cached;
    }

    // Holds the store for the calling thread; the outermost level opens the transaction.
    void begin(const char* statement, const char* caller)
    {
        mutex.lock();
        if (transactionDepth++ == 0) {
            ++transactionsBegun;
            transactionOwner.store(std::this_thread::get_id());
            std::string error;
            if (!exec(db, statement, &error))
                reportStoreFailure(std::string("DB Error ") + caller + ": " + error);
        }
    }

    // Prepares a statement for the read-only path (inside a ReadOnlyScope): nothing but
    // reading passes the authorizer, and exactly one statement is allowed.
    sqlite3_stmt* prepareReadOnly(const std::string& sql, std::string* error)
    {
        if (!db) {
            *error = "no database";
            return nullptr;
        }
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail);
        if (rc != SQLITE_OK) {
            *error = errorText(db);
            sqlite3_finalize(stmt);
            return nullptr;
        }
        if (!stmt) {
            *error = "empty statement";
            return nullptr;
        }
        if (!onlySeparatorsLeft(tail) || !sqlite3_stmt_readonly(stmt)) {
            *error = "only one reading statement is allowed";
            sqlite3_finalize(stmt);
            return nullptr;
        }
        return stmt;
    }

    // prepareReadOnly's statement for the text, kept for the next identical read; the caller
    // resets it after use.
    sqlite3_stmt* cachedReadOnly(const std::string& sql, std::string* error)
    {
        const auto found = rawStatements.find(sql);
        if (found != rawStatements.end())
            return found->second;
        sqlite3_stmt* stmt = prepareReadOnly(sql, error);
        if (!stmt)
            return nullptr;
        if (rawStatements.size() >= kRawStatementLimit) {
            for (auto& [text, old] : rawStatements)
                sqlite3_finalize(old);
            rawStatements.clear();
        }
        rawStatements.emplace(sql, stmt);
        return stmt;
    }

    // Binds the values to the statement's "?" parameters in order, then collects its rows. A
    // parameter count that does not match the values is an error before any row is read.
    bool bindAndCollect(sqlite3_stmt* stmt, const std::vector<std::string>& params, const std::string& type,
                        std::vector<ZPRow>& rows, std::string* error)
    {
        if (sqlite3_bind_parameter_count(stmt) != static_cast<int>(params.size())) {
            *error = "the statement has " + std::to_string(sqlite3_bind_parameter_count(stmt)) + " parameters for " +
                     std::to_string(params.size()) + " values";
            return false;
        }
        for (std::size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].data(), static_cast<int>(params[i].size()),
                              SQLITE_STATIC);
        return collect(stmt, type, rows, error);
    }

    // The kept statement of the text (inside a ReadOnlyScope), bound and run to the end, then
    // reset for the next ask. False on an error; the rows read until then stay in rows.
    bool collectKept(const std::string& sql, const std::vector<std::string>& params, const std::string& type,
                     std::vector<ZPRow>& rows, std::string* error)
    {
        sqlite3_stmt* stmt = cachedReadOnly(sql, error);
        if (!stmt)
            return false;
        const bool ok = bindAndCollect(stmt, params, type, rows, error);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return ok;
    }

    // The kept statement run read-only: all of its rows, or none and the report (named after
    // the asking query) on an error.
    std::vector<ZPRow> readOnlyRows(const char* query, const std::string& sql, const std::vector<std::string>& params,
                                    const std::string& type)
    {
        std::vector<ZPRow> rows;
        std::string error;
        ReadOnlyScope scope(db, readOnlyGate);
        if (collectKept(sql, params, type, rows, &error))
            return rows;
        reportStoreFailure(std::string("DB Error ") + query + ": " + scope.describe(error) + " " + sql);
        return {};
    }

    // Runs a prepared statement to the end, collecting its rows. False on an error; the
    // rows read until then stay in rows.
    bool collect(sqlite3_stmt* stmt, const std::string& type, std::vector<ZPRow>& rows, std::string* error)
    {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            rows.push_back(readRow(stmt, type));
        if (rc != SQLITE_DONE) {
            *error = errorText(db);
            return false;
        }
        return true;
    }

    bool writeRow(const ZPObjectTableSchema& schema, const std::unordered_map<std::string, std::string>& data,
                  std::string* error)
    {
        TableStatements* set = statementsFor(schema, error);
        if (!set)
            return false;
        sqlite3_stmt* stmt = set->replace;
        std::vector<const std::string*>& values = set->values;
        std::fill(values.begin(), values.end(), nullptr);
        // The row's entries are separate allocations in one chain, and walking a row that is
        // not in cache waits on every link in turn. Each bucket leads to its first entry on
        // its own, so those are all requested before the walk; choosing the address without
        // a branch keeps a mispredicted one from waiting for the load.
        for (std::size_t bucket = 0; bucket < data.bucket_count(); ++bucket) {
            const auto entry = data.begin(bucket);
            const char* at = entry != data.end(bucket) ? reinterpret_cast<const char*>(&*entry)
                                                      : reinterpret_cast<const char*>(&data);
            __builtin_prefetch(at);
            __builtin_prefetch(at + 64);
        }
        for (const auto& [column, value] : data) {
            const int index = set->slots.find(column);
            if (index >= 0 && value != "NULL") {
                values[static_cast<std::size_t>(index)] = &value;
                __builtin_prefetch(value.data());
            }
        }
        // A left-out column with a configured default takes it, as SQL's DEFAULT would.
        for (const auto& [column, value] : schema.defaults) {
            const int index = set->slots.find(column);
            if (index >= 0 && !values[static_cast<std::size_t>(index)])
                values[static_cast<std::size_t>(index)] = &value;
        }
        // Every parameter is bound, a left-out column as NULL, so no clearing pass is needed.
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            if (values[i])
                sqlite3_bind_text(stmt, index, values[i]->data(), static_cast<int>(values[i]->size()), SQLITE_STATIC);
            else
                sqlite3_bind_null(stmt, index);
        }
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) {
            *error = errorText(db);
            return false;
        }
        return true;
    }

    // The stored row of the key, or the "no row" value.
    void forgetAbsentKeys()
    {
        recentRows.clear();
        recentRowsStamp = RowsStamp();
        absentKeys.clear();
        absentKeysChanges = -1;
        ++absentKeysGeneration;
    }

    void dropAbsentKeysIfChanged()
    {
        const sqlite3_int64 changes = sqlite3_total_changes64(db);
        if (changes != absentKeysChanges) {
            absentKeys.clear();
            absentKeysChanges = changes;
            ++absentKeysGeneration;
        }
    }

    // The absent keys of a table, emptied first when the store changed since they were found.
    std::unordered_set<std::string>& absentKeysOf(const ZPObjectTableSchema& schema)
    {
        dropAbsentKeysIfChanged();
        return absentKeys[schema.name];
    }

    // Moves when another connection commits (the pager's own counter is only looked at when
    // a statement starts reading, so it is asked through the pragma).
    // Drops the recent rows when something may have changed them since they were read.
    void refreshRecentRows()
    {
        RowsStamp now;
        now.changes = sqlite3_total_changes64(db);
        now.autocommit = sqlite3_get_autocommit(db);
        now.transactions = transactionsBegun;
        if (!(now == recentRowsStamp)) {
            recentRows.clear();
            recentRowsStamp = now;
        }
    }

    static std::string recentKeyOf(const ZPObjectTableSchema& schema, const std::string& key)
    {
        std::string recentKey = schema.name;
        recentKey.push_back('\0');
        recentKey += key;
        return recentKey;
    }

    // Every row of the table, each kept for later reads by key while there is room.
    bool readAllShared(const ZPObjectTableSchema& schema, std::vector<std::shared_ptr<const ZPRow>>& rows,
                       std::string* error)
    {
        if (!db) {
            *error = "no database";
            return false;
        }
        const std::string sql = "SELECT * from " + identifier(schema.name) + ";";
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
            *error = errorText(db);
            return false;
        }
        Statement stmt(raw);
        refreshRecentRows();
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            auto row = std::make_shared<const ZPRow>(readRow(raw, schema.name));
            if (recentRows.size() < kRecentRowLimit)
                recentRows.emplace(recentKeyOf(schema, (*row)[schema.primaryKey]), row);
            rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            *error = errorText(db);
            return false;
        }
        return true;
    }

    // The shared "no row" value.
    static const std::shared_ptr<const ZPRow>& noRow()
    {
        static const std::shared_ptr<const ZPRow> none = std::make_shared<const ZPRow>();
        return none;
    }

    bool readByKey(const ZPObjectTableSchema& schema, const std::string& key, ZPRow& row, std::string* error)
    {
        std::shared_ptr<const ZPRow> shared;
        if (!readSharedByKey(schema, key, shared, error))
            return false;
        if (shared->exists)
            row = *shared;
        return true;
    }

    // The row of the key as kept for later reads (never changed; the "no row" value when
    // there is none).
    bool readSharedByKey(const ZPObjectTableSchema& schema, const std::string& key, std::shared_ptr<const ZPRow>& row,
                         std::string* error)
    {
        TableStatements* set = statementsFor(schema, error);
        if (!set)
            return false;
        std::unordered_set<std::string>& absent = absentKeysOf(schema);
        if (absent.count(key) != 0) {
            row = noRow();
            return true;
        }
        refreshRecentRows();
        std::string recentKey = recentKeyOf(schema, key);
        if (auto recent = recentRows.find(recentKey); recent != recentRows.end()) {
            row = recent->second;
            return true;
        }
        sqlite3_stmt* stmt = set->select;
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(stmt);
        bool ok = true;
        const auto keep = [&](std::shared_ptr<const ZPRow> found) {
            if (recentRows.size() >= kRecentRowLimit)
                recentRows.clear();
            recentRows.emplace(std::move(recentKey), found);
            row = std::move(found);
        };
        if (rc == SQLITE_ROW) {
            keep(std::make_shared<const ZPRow>(readRow(stmt, schema.name)));
        } else if (rc == SQLITE_DONE) {
            // Inside a transaction the key is only kept under the stamp: a rollback brings
            // rows back without a change to count, and ends the transaction, which moves it.
            if (sqlite3_get_autocommit(db) != 0) {
                absent.insert(key);
                row = noRow();
            } else {
                keep(noRow());
            }
        } else {
            *error = errorText(db);
            ok = false;
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return ok;
    }

    double latestModified(const ZPObjectTableSchema& schema)
    {
        if (!schema.hasColumn("dateModified") || !db)
            return 0;
        const std::string sql = "SELECT MAX(CAST(\"dateModified\" AS REAL)) FROM " + identifier(schema.name);
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            return 0;
        Statement stmt(raw);
        if (sqlite3_step(raw) != SQLITE_ROW || sqlite3_column_type(raw, 0) == SQLITE_NULL)
            return 0;
        return sqlite3_column_double(raw, 0);
    }

    bool openDatabase(std::string* error)
    {
        forgetAbsentKeys();
        // Every use of the connection holds the store's mutex, so SQLite's own lock, taken
        // again on every call, is left out.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            *error = errorText(db);
            sqlite3_close(db);
            db = nullptr;
            return false;
        }
        sqlite3_busy_timeout(db, 5000);
        sqlite3_set_authorizer(db, storeAuthorizer, &readOnlyGate);
        // Plans that do not hang on bound values: otherwise each new "LIKE ?" text makes a
        // kept statement prepare again. No store index could serve such a LIKE anyway.
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
        // fts3_tokenizer() would hand out and take in raw pointers through a clause.
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
        return true;
    }

    // Puts a fresh store in place: the bundle's template when it matches the configuration,
    // else a schema written from the configuration. Copied beside the store and renamed, so
    // a crash never leaves half a file under the store's name.
    bool installTemplate(std::string* error)
    {
        const std::string temporary = path + ".new";
        std::error_code code;
        bool ready = false;
        const std::string templatePath = ZPFileManager::getBundlePathForFile(kTemplateFileName);
        if (!templatePath.empty()) {
            sqlite3* source = nullptr;
            if (sqlite3_open_v2(templatePath.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                schemaProblem(source, tables, schemaVersion).empty())
                ready = copyWithBackup(source, temporary, error);
            else
                ZPLogMessage("ZephrinObjectManager: the bundle's " + std::string(kTemplateFileName) +
                             " does not match the configuration");
            sqlite3_close(source);
        }
        if (!ready) {
            ZPLogMessage("ZephrinObjectManager: creating the store's schema from the configuration");
            if (!writeSchemaFile(temporary, tables, schemaVersion, error)) {
                // A full or read-only folder leaves no half-made store behind.
                removeDatabaseFiles(temporary);
                return false;
            }
        }
        // The rename replaces the old store in one step, so a failure leaves it as it was;
        // only then do the old store's journal files go.
        fs::rename(temporary, path, code);
        if (code) {
            *error = code.message();
            removeDatabaseFiles(temporary);
            return false;
        }
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            fs::remove(path + suffix, code);
        return true;
    }

    // Keeps a copy of a store that is about to be replaced: a database copy when it can
    // still be read, else the file as it is.
    void backUpBrokenStore()
    {
        const std::string backup = path + ".bak";
        std::string ignored;
        if (db && copyWithBackup(db, backup, &ignored))
            return;
        std::error_code code;
        fs::remove(backup, code);
        fs::copy_file(path, backup, code);
    }

    // A store that lacks the rows the start-up scan vouched for: its write-ahead log was lost
    // or damaged before it reached the database file. "" when it holds them.
    std::string lostRowsProblem()
    {
        const json recorded = ZPEnvironmentManager::sharedManager()->getDataForKey(kRecordedFilesKey);
        if (!recorded.is_object() || recorded.value("store", std::string()) != path)
            return "";
        const json files = recorded.value("files", json());
        const double expected = files.is_number() ? files.get<double>() : 0.0;
        if (expected <= 0.0)
            return "";
        sqlite3_stmt* raw = nullptr;
        const std::string sql = "SELECT COUNT(*) FROM " + identifier(kFileTableName);
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            return "";
        Statement stmt(raw);
        if (sqlite3_step(raw) != SQLITE_ROW || sqlite3_column_int64(raw, 0) > 0)
            return "";
        return "its file table is empty, though " + std::to_string(static_cast<long long>(expected)) +
               " package files were recorded";
    }

    // Opens the store, rebuilding it when it is missing, unreadable, of another schema or
    // lacking the rows it was known to hold.
    bool openOrRebuild(bool forceRebuild)
    {
        zhost::HostPaths::makePrivateFolder(fs::path(path).parent_path().string());
        std::string error;
        bool rebuild = forceRebuild;
        const bool existed = fs::exists(path);
        if (existed && !forceRebuild) {
            if (openDatabase(&error)) {
                std::string fault = schemaProblem(db, tables, schemaVersion);
                if (fault.empty())
                    fault = lostRowsProblem();
                if (!fault.empty()) {
                    ZPLogMessage("ZephrinObjectManager: rebuilding " + path + " (" + fault + ")");
                    rebuild = true;
                }
            } else {
                ZPLogMessage("ZephrinObjectManager: rebuilding " + path + " (" + error + ")");
                rebuild = true;
            }
        }
        if (!existed || rebuild) {
            if (existed)
                backUpBrokenStore();
            close();
            if (!installTemplate(&error)) {
                problem = "cannot create " + path + ": " + error;
                reportStoreFailure("ZephrinObjectManager: " + problem);
                return false;
            }
            setRescanFlags();
            if (!openDatabase(&error)) {
                problem = "cannot open " + path + ": " + error;
                reportStoreFailure("ZephrinObjectManager: " + problem);
                return false;
            }
        }
        problem.clear();
        exec(db, "PRAGMA journal_mode=WAL");
        exec(db, "PRAGMA synchronous=NORMAL");
        return true;
    }
};

ZPZephrinObjectManager* ZPZephrinObjectManager::sharedManager()
{
    static ZPZephrinObjectManager* instance = new ZPZephrinObjectManager(defaultDatabasePath());
    return instance;
}

ZPZephrinObjectManager::ZPZephrinObjectManager(std::string databasePath) : impl_(std::make_unique<Impl>())
{
    impl_->path = std::move(databasePath);
    impl_->tables = ZPZephrinObjectConfig::getTables();
    impl_->schemaVersion = ZPZephrinObjectConfig::getSchemaVersion();
    for (std::size_t i = 0; i < impl_->tables.size(); ++i)
        impl_->tableIndex[impl_->tables[i].name] = i;
    impl_->statements.resize(impl_->tables.size());
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    impl_->openOrRebuild(false);
}

ZPZephrinObjectManager::~ZPZephrinObjectManager()
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    impl_->close();
}

std::string ZPZephrinObjectManager::databasePath() const
{
    return impl_->path;
}

std::uint64_t ZPZephrinObjectManager::changeStamp()
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    // A rollback brings rows back without a change to count: inside a transaction no two
    // stamps are equal, nor equal to one given after it.
    if (!impl_->db || sqlite3_get_autocommit(impl_->db) == 0) {
        const std::uint64_t once = ++impl_->absentKeysGeneration;
        ++impl_->absentKeysGeneration;
        return once;
    }
    impl_->dropAbsentKeysIfChanged();
    return impl_->absentKeysGeneration;
}

bool ZPZephrinObjectManager::isKnownAbsent(const std::string& type, const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    if (!impl_->db || !impl_->table(type))
        return false;
    impl_->dropAbsentKeysIfChanged();
    const auto found = impl_->absentKeys.find(type);
    return found != impl_->absentKeys.end() && found->second.count(key) != 0;
}

std::string ZPZephrinObjectManager::openProblem() const
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    return impl_->problem;
}

bool ZPZephrinObjectManager::writeEmptyDatabase(const std::string& path, std::string* error)
{
    return writeSchemaFile(path, ZPZephrinObjectConfig::getTables(), ZPZephrinObjectConfig::getSchemaVersion(), error);
}

void ZPZephrinObjectManager::setInitialized(bool done)
{
    initialized_.store(done);
}

bool ZPZephrinObjectManager::reopenFromTemplate()
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    // An open transaction of this thread is abandoned; its endTransaction then only releases
    // the store.
    if (impl_->db && sqlite3_get_autocommit(impl_->db) == 0)
        exec(impl_->db, "ROLLBACK");
    impl_->close();
    return impl_->openOrRebuild(true);
}

bool ZPZephrinObjectManager::checkpoint(std::string* error)
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    std::string reason;
    if (!impl_->db)
        reason = impl_->problem.empty() ? "no database" : impl_->problem;
    else if (sqlite3_get_autocommit(impl_->db) == 0)
        reason = "a transaction is open";
    // TRUNCATE syncs the database file before it empties the log, so the rows are on the disk
    // whatever happens to the log afterwards.
    else if (sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
        reason = errorText(impl_->db);
    if (reason.empty())
        return true;
    ZPStorageTrouble::noteDatabaseError(reason);
    ZPLogMessage("ZephrinObjectManager: could not checkpoint " + impl_->path + ": " + reason);
    if (error)
        *error = reason;
    return false;
}

bool ZPZephrinObjectManager::quickCheck(std::string* problem)
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    std::string verdict = "no database";
    if (impl_->db) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(impl_->db, "PRAGMA quick_check(1)", -1, &raw, nullptr) != SQLITE_OK) {
            verdict = errorText(impl_->db);
        } else {
            Statement stmt(raw);
            const int rc = sqlite3_step(raw);
            if (rc == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(raw, 0);
                verdict = text ? reinterpret_cast<const char*>(text) : "";
            } else {
                verdict = errorText(impl_->db);
            }
        }
    }
    if (verdict == "ok")
        return true;
    if (problem)
        *problem = verdict;
    return false;
}

// ---- Maintenance ----

void ZPZephrinObjectManager::runRebootDeleteTablesIfNeeded()
{
    std::call_once(rebootDeleteOnce, [this] {
        std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
        for (const ZPObjectTableSchema& table : impl_->tables) {
            if (!table.deleteOnReboot)
                continue;
            std::string error;
            if (!exec(impl_->db, "DELETE FROM " + identifier(table.name), &error))
                reportStoreFailure("DB Error runRebootDeleteTablesIfNeeded: " + error);
        }
    });
}

bool ZPZephrinObjectManager::removeUserSpecificPackages()
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    bool ok = true;
    beginTransaction();
    for (const ZPObjectTableSchema& table : impl_->tables) {
        if (!table.userSpecific)
            continue;
        std::string error;
        const std::string sql =
            "DELETE FROM " + identifier(table.name) + " WHERE " + identifier(kBundledColumn) + " IS NOT '1'";
        if (!exec(impl_->db, sql, &error)) {
            reportStoreFailure("DB Error removeUserSpecificPackages: " + error);
            ok = false;
        }
        setServerDeleteTimeForType(table.name, -1);
    }
    endTransaction();
    return ok;
}

bool ZPZephrinObjectManager::createBackupDatabase()
{
    const std::string target = ZPFileManager::getStoragePathForFile(kBackupFileName);
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    std::string error;
    if (target.empty() || !impl_->db || !copyWithBackup(impl_->db, target, &error)) {
        reportStoreFailure("Failed to create backup database " + target + ": " + error);
        return false;
    }
    return true;
}

// ---- Queries ----

ZPRow ZPZephrinObjectManager::getPackageForType(std::string type, std::string key)
{
    return *getSharedPackageForType(type, key);
}

std::shared_ptr<const ZPRow> ZPZephrinObjectManager::getSharedPackageForType(const std::string& type,
                                                                             const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    const ZPObjectTableSchema* schema = impl_->table(type);
    std::shared_ptr<const ZPRow> row;
    std::string error;
    if (!schema)
        error = "no such table: " + type;
    else if (impl_->readSharedByKey(*schema, key, row, &error))
        return row;
    // The statement is spelled out only for the report.
    reportStoreFailure("DB Error getPackageForType: " + error + " SELECT * from " + identifier(type) + " where " +
           identifier(schema ? schema->primaryKey : "key") + "=?1;");
    return Impl::noRow();
}

std::vector<ZPRow> ZPZephrinObjectManager::getPackagesForType(std::string type)
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    std::vector<ZPRow> rows;
    if (!impl_->table(type)) {
        reportStoreFailure("DB Error getPackagesForType: no such table: " + type);
        return rows;
    }
    std::string error;
    sqlite3_stmt* raw = nullptr;
    const std::string sql = "SELECT * from " + identifier(type) + ";";
    if (!impl_->db || sqlite3_prepare_v2(impl_->db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        reportStoreFailure("DB Error getPackagesForType: " + errorText(impl_->db));
        return rows;
    }
    Statement stmt(raw);
    if (!impl_->collect(raw, type, rows, &error))
        reportStoreFailure("DB Error getPackagesForType: " + error);
    return rows;
}

std::vector<std::shared_ptr<const ZPRow>> ZPZephrinObjectManager::getSharedPackagesForType(const std::string& type)
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    std::vector<std::shared_ptr<const ZPRow>> rows;
    const ZPObjectTableSchema* schema = impl_->table(type);
    std::string error;
    if (!schema)
        reportStoreFailure("DB Error getSharedPackagesForType: no such table: " + type);
    else if (!impl_->readAllShared(*schema, rows, &error))
        reportStoreFailure("DB Error getSharedPackagesForType: " + error);
    return rows;
}

std::vector<ZPRow> ZPZephrinObjectManager::getPackagesForTypeWhere(std::string type, std::string clause)
{
    return getPackagesForTypeWhere(std::move(type), std::move(clause), {});
}

std::vector<ZPRow> ZPZephrinObjectManager::getPackagesForTypeWhere(std::string type, std::string clause,
                                                                   std::vector<std::string> params)
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    const std::string sql = "SELECT * from " + identifier(type) + " where " + clause + ";";
    if (!impl_->table(type)) {
        reportStoreFailure("DB Error getPackagesForTypeWhere: no such table: " + type + " " + sql);
        return {};
    }
    // Kept: screens ask the same bound clause again on every build.
    return impl_->readOnlyRows("getPackagesForTypeWhere", sql, params, type);
}

std::vector<ZPRow> ZPZephrinObjectManager::getColumnsForTypeWhere(std::string type,
                                                                  const std::vector<std::string>& columns,
                                                                  std::string clause, std::vector<std::string> params)
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    const ZPObjectTableSchema* schema = impl_->table(type);
    std::string sql = "SELECT ";
    for (const std::string& column : columns) {
        if (!schema || !schema->hasColumn(column)) {
            reportStoreFailure("DB Error getColumnsForTypeWhere: no such table or column: " + type + "." + column);
            return {};
        }
        sql += (&column == &columns.front() ? "" : ", ") + identifier(column);
    }
    if (!schema || columns.empty()) {
        reportStoreFailure("DB Error getColumnsForTypeWhere: no such table or no columns: " + type);
        return {};
    }
    sql += " from " + identifier(type);
    if (!clause.empty())
        sql += " where " + clause;
    sql += ";";
    return impl_->readOnlyRows("getColumnsForTypeWhere", sql, params, type);
}

std::vector<ZPRow> ZPZephrinObjectManager::getPackagesForTypeWhereIn(std::string type, std::string column,
                                                                     std::vector<std::string> keys)
{
    std::vector<ZPRow> rows;
    {
        std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
        const ZPObjectTableSchema* schema = impl_->table(type);
        if (!schema || !(schema->hasColumn(column) || column == kBundledColumn)) {
            reportStoreFailure("DB Error getPackagesForTypeWhereIn: no such table or column: " + type + "." + column);
            return rows;
        }
    }
    // Bound in chunks, well below SQLite's parameter limit.
    constexpr std::size_t kChunk = 500;
    for (std::size_t start = 0; start < keys.size(); start += kChunk) {
        const std::size_t end = std::min(keys.size(), start + kChunk);
        std::string clause = identifier(column) + " IN (";
        for (std::size_t i = start; i < end; ++i)
            clause += i == start ? "?" : ", ?";
        clause += ")";
        std::vector<std::string> chunk(keys.begin() + static_cast<std::ptrdiff_t>(start),
                                       keys.begin() + static_cast<std::ptrdiff_t>(end));
        std::vector<ZPRow> part = getPackagesForTypeWhere(type, clause, std::move(chunk));
        rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return rows;
}

std::vector<ZPRow> ZPZephrinObjectManager::getPackagesForTypeWithRawSQL(std::string type, std::string sql)
{
    return getPackagesForTypeWithRawSQL(std::move(type), std::move(sql), {});
}

std::vector<ZPRow> ZPZephrinObjectManager::getPackagesForTypeWithRawSQL(std::string type, std::string sql,
                                                                        std::vector<std::string> params)
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    std::vector<ZPRow> rows;
    std::string error;
    ReadOnlyScope scope(impl_->db, impl_->readOnlyGate);
    if (impl_->collectKept(sql, params, type, rows, &error))
        return rows;
    reportStoreFailure("DB Error getPackagesForTypeWithRawSQL: " + scope.describe(error) + " " + sql);
    // A statement stopped at its deadline gives nothing: its rows would be an arbitrary part.
    if (scope.timedOut())
        rows.clear();
    return rows;
}

std::vector<ZPRow> ZPZephrinObjectManager::getPackagesOrderedBy(std::string type, std::string order)
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    const std::string sql = "SELECT * from " + identifier(type) + " ORDER BY " + order + ";";
    std::vector<ZPRow> rows;
    std::string error = "no such table: " + type;
    if (impl_->table(type)) {
        error.clear();
        ReadOnlyScope scope(impl_->db, impl_->readOnlyGate);
        Statement stmt(impl_->prepareReadOnly(sql, &error));
        if (stmt.handle && impl_->collect(stmt.handle, type, rows, &error))
            return rows;
        error = scope.describe(error);
        if (scope.timedOut())
            rows.clear();
    }
    reportStoreFailure("DB Error getPackagesOrderedBy: " + error + " " + sql);
    return rows;
}

int ZPZephrinObjectManager::itemCountForType(std::string type)
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    if (!impl_->table(type) || !impl_->db)
        return 0;
    sqlite3_stmt* raw = nullptr;
    const std::string sql = "SELECT COUNT(*) FROM " + identifier(type);
    if (sqlite3_prepare_v2(impl_->db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        return 0;
    Statement stmt(raw);
    return sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int(raw, 0) : 0;
}

std::string ZPZephrinObjectManager::getPrimaryKeyForType(std::string type)
{
    const ZPObjectTableSchema* schema = impl_->table(type);
    return schema ? schema->primaryKey : std::string();
}

bool ZPZephrinObjectManager::isUserSpecificTable(std::string table)
{
    const ZPObjectTableSchema* schema = impl_->table(table);
    return schema && schema->userSpecific;
}

std::set<std::string> ZPZephrinObjectManager::getAllNonBundledPackageKeysForType(std::string table)
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    std::set<std::string> keys;
    const ZPObjectTableSchema* schema = impl_->table(table);
    if (!schema || !impl_->db)
        return keys;
    const std::string sql = "SELECT " + identifier(schema->primaryKey) + " FROM " + identifier(table) + " WHERE " +
                            identifier(kBundledColumn) + " IS NOT '1'";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(impl_->db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        reportStoreFailure("DB Error getAllNonBundledPackageKeysForType: " + errorText(impl_->db));
        return keys;
    }
    Statement stmt(raw);
    while (sqlite3_step(raw) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(raw, 0);
        if (text)
            keys.emplace(reinterpret_cast<const char*>(text));
    }
    return keys;
}

std::string ZPZephrinObjectManager::createValueList(std::unordered_set<std::string> values)
{
    if (values.empty())
        return std::string();
    std::string list = "(";
    bool first = true;
    for (std::string value : values) {
        if (!first)
            list += ", ";
        first = false;
        ZPString::sanitizeForDB(value);
        list += '\'';
        list += value;
        list += '\'';
    }
    list += ")";
    return list;
}

// ---- Writes ----

bool ZPZephrinObjectManager::setRowValue(const ZPRow& row)
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    const ZPObjectTableSchema* schema = impl_->table(row.type);
    if (!schema) {
        reportStoreFailure("Failed to execute statement: no such table: " + row.type);
        return false;
    }
    std::string error;
    if (!impl_->writeRow(*schema, row.data, &error)) {
        reportStoreFailure("Failed to execute statement: " + error);
        return false;
    }
    return true;
}

bool ZPZephrinObjectManager::setRowValue(const json& record, const std::string& table)
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    const ZPObjectTableSchema* schema = impl_->table(table);
    if (!schema) {
        reportStoreFailure("Attempted to write to non existing table " + table);
        return false;
    }
    if (schema->local) {
        reportStoreFailure("Attempted to write to local table " + table);
        return false;
    }
    if (!record.is_object()) {
        reportStoreFailure("Failed to execute statement: the record for " + table + " is not an object");
        return false;
    }
    std::unordered_map<std::string, std::string> incoming;
    for (auto it = record.begin(); it != record.end(); ++it) {
        const std::string column = it.key() == "ID" ? std::string("key") : it.key();
        if (column != kBundledColumn)
            incoming[column] = storedText(*it);
    }
    auto key = incoming.find(schema->primaryKey);
    if (key == incoming.end()) {
        reportStoreFailure("Failed to execute statement: the record for " + table + " has no " + schema->primaryKey);
        return false;
    }
    ZPRow stored;
    std::string error;
    if (!impl_->readByKey(*schema, key->second, stored, &error)) {
        reportStoreFailure("Failed to execute statement: " + error);
        return false;
    }
    for (auto& [column, value] : incoming)
        stored.data[column] = std::move(value);
    if (!impl_->writeRow(*schema, stored.data, &error)) {
        reportStoreFailure("Failed to execute statement: " + error);
        return false;
    }
    return true;
}

bool ZPZephrinObjectManager::deleteRow(ZPRow& row)
{
    const ZPObjectTableSchema* schema = impl_->table(row.type);
    if (!schema) {
        reportStoreFailure("DB Error deleteRow: no such table: " + row.type);
        return false;
    }
    const ZPRow& stored = row;
    return deleteRow(row.type, stored[schema->primaryKey]);
}

bool ZPZephrinObjectManager::deleteRow(std::string table, std::string key)
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    const ZPObjectTableSchema* schema = impl_->table(table);
    std::string error = "no such table: " + table;
    Impl::TableStatements* set = schema ? impl_->statementsFor(*schema, &error) : nullptr;
    if (!set) {
        reportStoreFailure("DB Error deleteRow: " + error);
        return false;
    }
    sqlite3_stmt* stmt = set->remove;
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE) {
        reportStoreFailure("DB Error deleteRow: " + errorText(impl_->db));
        return false;
    }
    return true;
}

void ZPZephrinObjectManager::beginTransaction()
{
    impl_->begin("BEGIN IMMEDIATE", "beginTransaction");
}

void ZPZephrinObjectManager::beginReadTransaction()
{
    impl_->begin("BEGIN DEFERRED", "beginReadTransaction");
}

void ZPZephrinObjectManager::endTransaction()
{
    if (impl_->transactionOwner.load() != std::this_thread::get_id()) {
        reportStoreFailure("DB Error endTransaction: no transaction of this thread is open");
        return;
    }
    if (--impl_->transactionDepth == 0) {
        impl_->transactionOwner.store(std::thread::id());
        std::string error;
        if (impl_->db && sqlite3_get_autocommit(impl_->db) == 0 && !exec(impl_->db, "COMMIT", &error)) {
            reportStoreFailure("DB Error endTransaction: " + error);
            exec(impl_->db, "ROLLBACK");
        }
    }
    impl_->mutex.unlock();
}

void ZPZephrinObjectManager::rollbackTransaction()
{
    if (impl_->transactionOwner.load() != std::this_thread::get_id()) {
        reportStoreFailure("DB Error rollbackTransaction: no transaction of this thread is open");
        return;
    }
    if (impl_->db && sqlite3_get_autocommit(impl_->db) == 0)
        exec(impl_->db, "ROLLBACK");
    impl_->transactionOwner.store(std::thread::id());
    const int depth = impl_->transactionDepth;
    impl_->transactionDepth = 0;
    for (int i = 0; i < depth; ++i)
        impl_->mutex.unlock();
}

void ZPZephrinObjectManager::setServerDeleteTimeForType(std::string table, double time)
{
    if (!impl_->table(table)) {
        reportStoreFailure("DB Error setServerDeleteTimeForType: no such table: " + table);
        return;
    }
    setRowValue(ZPRow("DeleteTimes", {{"tableName", table}, {"deleteTime", ZPObjectStoreText::fixed(time)}}));
}

double ZPZephrinObjectManager::getServerDeleteTimeForType(std::string table)
{
    const ZPRow row = getPackageForType("DeleteTimes", table);
    double time = 0;
    if (!row.exists || !ZPObjectStoreText::parseNumber(row["deleteTime"], time))
        return 0;
    return time;
}

// ---- Update times and notifications ----

json ZPZephrinObjectManager::getAllTableUpdateTimes()
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    json times = json::object();
    for (const ZPObjectTableSchema& table : impl_->tables)
        if (!table.local)
            times[table.name] = impl_->latestModified(table);
    return times;
}

json ZPZephrinObjectManager::getNonUserTableUpdateTimes()
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    json times = json::object();
    for (const ZPObjectTableSchema& table : impl_->tables)
        if (!table.local && !table.userSpecific)
            times[table.name] = impl_->latestModified(table);
    return json{{"tableTimes", times}};
}

json ZPZephrinObjectManager::getUserTableUpdateTimes()
{
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    json times = json::object();
    for (const ZPObjectTableSchema& table : impl_->tables)
        if (!table.local && table.userSpecific)
            times[table.name] = impl_->latestModified(table);
    return times;
}

std::string ZPZephrinObjectManager::getNotificationNameForTypeUpdate(std::string type)
{
    return "UpdateNotification-" + type;
}

bool ZPZephrinObjectManager::getPackageKeyAndTypeForBaseResourceID(std::string id, std::string& type, std::string& key)
{
    const std::size_t plus = id.find('+');
    if (plus == std::string::npos || id.find('+', plus + 1) != std::string::npos) {
        ZPAlertMessage("You passed a poorly formatted ID to getPackageForBaseResourceID");
        return false;
    }
    type = id.substr(0, plus);
    key = id.substr(plus + 1);
    return true;
}
