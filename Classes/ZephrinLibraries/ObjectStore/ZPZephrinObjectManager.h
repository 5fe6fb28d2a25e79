#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ObjectStore/ZPRow.h"

// The object store: one SQLite database ("primary.db") with a table per configured object
// type. Every operation runs synchronously on the calling thread; one connection serves all
// threads, guarded by the store's mutex alone (the start-up scan writes from a worker
// thread).
//
// Safety: table names are only ever those of the configuration, keys and values are bound
// as parameters, and the text-clause queries (getPackagesForTypeWhere(type, clause),
// getPackagesOrderedBy, getPackagesForTypeWithRawSQL) run read-only and as one statement,
// so a clause that comes from outside can read but never change the store. Clauses built
// from data use the bound-parameter overloads.
class ZPZephrinObjectManager {
public:
    // The one store of the process, created on first use: loads the configuration and opens
    // (or rebuilds) the database in the storage folder.
    static ZPZephrinObjectManager* sharedManager();

    // Opens the store at this path (tests and tools; the shared store uses databasePath()).
    explicit ZPZephrinObjectManager(std::string databasePath);
    ~ZPZephrinObjectManager();
    ZPZephrinObjectManager(const ZPZephrinObjectManager&) = delete;
    ZPZephrinObjectManager& operator=(const ZPZephrinObjectManager&) = delete;

    // The hidden column of every table: "1" for rows that came with the app.
    static constexpr const char* kBundledColumn = "zpBundled";
    // The engine's table of package files.
    static constexpr const char* kFileTableName = "ZPFileTable";
    // Environment keys set (level 2, saved) whenever the store is rebuilt.
    static constexpr const char* kRescanBundleKey = "RescanBundleIsNeeded";
    static constexpr const char* kRescanStorageKey = "RescanStorageIsNeeded";
    // Environment key (level 2) the start-up scan writes once its rows are durable:
    // {"store": database path, "files": file-table rows}. A store that opens with an empty
    // file table against a count above 0 lost its rows and is rebuilt.
    static constexpr const char* kRecordedFilesKey = "StoreFilesRecorded";

    // ---- Start-up scan (implemented with the package scan) ----
    // Once per process: starts the background scan of the bundle and storage packages.
    void initialize();
    // True once that scan has finished.
    static bool hasInitialized();
    // Used by the start-up scan: sets or clears the "initialised" state hasInitialized reads.
    static void setInitialized(bool done);
    // Drops the local store, sets the rescan flags and runs the initialisation again.
    void deleteAndRescanDatabase();
    // Marks the package uninstalled (installed version and resolutions cleared) and deletes
    // its files.
    void removePackageForType(std::string type, std::string key);
    // Nothing to add in this product.
    void addDebugPackages();

    // ---- Maintenance ----
    // Once per process: empties every table configured DeleteOnReboot; later calls do nothing.
    void runRebootDeleteTablesIfNeeded();
    // From every user-specific table removes the rows that did not come with the app and
    // sets the tables' server delete times to -1. True when all of it succeeded.
    bool removeUserSpecificPackages();
    // Copies the whole store into "debuginfo.dat" of the storage folder (an old one is
    // removed first). False, with an alert, when the copy could not be made.
    bool createBackupDatabase();
    // Used by the start-up scan: closes the store, replaces it with the template (a fresh
    // schema), reopens it and sets the rescan flags. False when it could not be reopened.
    bool reopenFromTemplate();
    // Moves every committed row from the write-ahead log into the database file and syncs it,
    // so a power cut cannot lose them. False (with the reason) inside a transaction or when
    // the file cannot be written.
    bool checkpoint(std::string* error = nullptr);
    // SQLite's quick check of every page; false with its first complaint when the file is
    // damaged. Reads the whole file.
    bool quickCheck(std::string* problem = nullptr);
    // The database file of this store: <storage>/db/primary.db for the shared one.
    std::string databasePath() const;
    // Equal on two calls only when nothing the store holds can have changed between them (no
    // write, reopen or open transaction): a key found missing under one stamp is still missing.
    std::uint64_t changeStamp();
    // Whether a read of the key in the table found no row (and no error) since the last change.
    bool isKnownAbsent(const std::string& type, const std::string& key);
    // Why the store could not be made or opened ("cannot create <path>: <reason>"); empty
    // while it is open.
    std::string openProblem() const;
    // Writes a fresh database with the configured schema to the path (the "empty.db"
    // template; the build makes it with this). False with the reason when it failed.
    static bool writeEmptyDatabase(const std::string& path, std::string* error = nullptr);

    // ---- Queries: every result row is tagged with the type; values are text ----
    // The row of the table whose primary key equals the key (bound, so any text matches
    // only itself); the "no row" value when there is none or on an error (alert).
    ZPRow getPackageForType(std::string type, std::string key);
    // The same row without a copy: shared with the store's recent reads and never changed
    // (a later write stores a new one). Never null.
    std::shared_ptr<const ZPRow> getSharedPackageForType(const std::string& type, const std::string& key);
    // Every row; on an error, the alert and the rows read until then.
    std::vector<ZPRow> getPackagesForType(std::string type);
    // The same rows shared, and kept for the reads by key that follow (while nothing changes).
    std::vector<std::shared_ptr<const ZPRow>> getSharedPackagesForType(const std::string& type);
    // The rows satisfying the clause (which may end in ORDER BY), read-only; no rows on an
    // error (alert).
    std::vector<ZPRow> getPackagesForTypeWhere(std::string type, std::string clause);
    // The same with the clause's "?" parameters bound to the values, in order. For clauses
    // built from data (search text, keys).
    std::vector<ZPRow> getPackagesForTypeWhere(std::string type, std::string clause,
                                               std::vector<std::string> params);
    // The same rows holding only the named columns (configured ones; any other asks for no
    // rows), for lists that need a few columns of wide rows. An empty clause reads every row.
    std::vector<ZPRow> getColumnsForTypeWhere(std::string type, const std::vector<std::string>& columns,
                                              std::string clause, std::vector<std::string> params = {});
    // The rows whose column (a configured column) is one of the keys, bound.
    std::vector<ZPRow> getPackagesForTypeWhereIn(std::string type, std::string column,
                                                 std::vector<std::string> keys);
    // The statement as written (read-only, one statement); the type only labels the rows.
    // Columns are named as the statement names them; of two same-named columns the later
    // wins. On an error, the alert and the rows read until then.
    std::vector<ZPRow> getPackagesForTypeWithRawSQL(std::string type, std::string sql);
    // The same with the statement's "?" parameters bound to the values, in order; a count
    // that does not match is an error (no rows). For statements built around keys.
    std::vector<ZPRow> getPackagesForTypeWithRawSQL(std::string type, std::string sql,
                                                    std::vector<std::string> params);
    // SELECT * ... ORDER BY order (read-only).
    std::vector<ZPRow> getPackagesOrderedBy(std::string type, std::string order);
    // The number of rows; 0 for an unknown table.
    int itemCountForType(std::string type);
    // The primary-key column; "" for a table the store does not have.
    std::string getPrimaryKeyForType(std::string type);
    bool isUserSpecificTable(std::string table);
    // The primary keys of the rows that did not come with the app, ascending.
    std::set<std::string> getAllNonBundledPackageKeysForType(std::string table);
    // "('a', 'b')" with each single quote doubled; "" for an empty set. Prefer
    // getPackagesForTypeWhereIn.
    static std::string createValueList(std::unordered_set<std::string> values);

    // ---- Writes ----
    // REPLACE INTO the row's table with the row's columns that the table has (others are
    // dropped; "NULL" values are left out). Keeps the zpBundled column. Posts nothing.
    bool setRowValue(const ZPRow& row);
    // The server's path: merges the record into the stored row with the same primary key
    // and writes it. true -> "1", false -> "0", null -> "null", numbers -> "%f", objects and
    // arrays -> compact JSON, "ID" -> "key". zpBundled in the input is ignored. Refuses
    // unknown tables and tables configured Local. Posts nothing.
    bool setRowValue(const nlohmann::json& record, const std::string& table);
    // Deletes by primary key; false (alert) on an error.
    bool deleteRow(ZPRow& row);
    bool deleteRow(std::string table, std::string key);
    // BEGIN and COMMIT. The calling thread holds the store between the two, so other
    // threads see all of a transaction or none of it. Nested pairs join the outer one.
    void beginTransaction();
    // BEGIN DEFERRED for a run of reads: one shared lock and snapshot for all of them instead
    // of one per query; writers elsewhere are not blocked. Ends with endTransaction and nests
    // like beginTransaction.
    void beginReadTransaction();
    void endTransaction();
    // Abandons the open transaction (outermost level).
    void rollbackTransaction();
    // Records the server's last delete time of the table (table DeleteTimes).
    void setServerDeleteTimeForType(std::string table, double time);
    // The recorded time; 0 when none was recorded.
    double getServerDeleteTimeForType(std::string table);

    // ---- Update times and notifications ----
    // {table: latest dateModified} for every server table.
    nlohmann::json getAllTableUpdateTimes();
    // {"tableTimes": {table: latest dateModified or 0}} for the tables not user-specific.
    nlohmann::json getNonUserTableUpdateTimes();
    // {table: latest dateModified} for the user-specific tables.
    nlohmann::json getUserTableUpdateTimes();
    // "UpdateNotification-" + type; the payload is {"ModifiedKeys": [keys]}.
    static std::string getNotificationNameForTypeUpdate(std::string type);
    // "type+key": fills both and returns true; anything else: alert, outputs unchanged, false.
    static bool getPackageKeyAndTypeForBaseResourceID(std::string id, std::string& type, std::string& key);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    // Read by hasInitialized, written by setInitialized.
    static std::atomic<bool> initialized_;

};
