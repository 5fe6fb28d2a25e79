/*
 * Drives ZPZephrinObjectManager against real SQLite files, from opening and rebuilding through
 * writes, cached reads, read-only clauses, transactions and threads to backups. Most checks write
 * through the store and read back through it, or through RawDatabase, a second connection that
 * sees what was committed. Tests on ZPZephrinObjectManagerTest share the process-wide store, which
 * SetUp() empties when needed; others make stores at paths of their own or load their own
 * configuration text. In either case the fixture comes first, because a store takes its schema
 * from the static configuration.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPNotificationManager.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/ZPEnvironmentManager.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Direct access to a database file, to look at what the store wrote.
class RawDatabase {
public:
    explicit RawDatabase(const std::string& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
    {
        sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    }
    // SQLite wants the handle closed even after a failed open. value() finalizes its statement
    // before it returns, so no open statement of this class keeps the connection from closing.
    ~RawDatabase() { sqlite3_close(db_); }
    // The handle has one owner; a copy would close it a second time.
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    bool exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    // The first column of the first row as text; "<none>" when there is no row or it fails.
    std::string value(const std::string& sql)
    {
        // Starts as null because sqlite3_finalize accepts a null statement, so the one call at the
        // end serves the failed prepare as well.
        sqlite3_stmt* stmt = nullptr;
        std::string out = "<none>";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            out = text ? reinterpret_cast<const char*>(text) : "NULL";
        }
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

bool environmentFlag(const char* key)
{
    // A fresh instance reads the saved level 2, as the next launch would.
    ZPEnvironmentManager later;
    const json value = later.getDataForKey(key);
    // The type is tested first because get<bool>() throws on a value that is not a boolean; a key
    // without saved data thus counts as false.
    return value.is_boolean() && value.get<bool>();
}

void clearRescanFlags()
{
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    environment->removeAllDataForKey(ZPZephrinObjectManager::kRescanBundleKey);
    environment->removeAllDataForKey(ZPZephrinObjectManager::kRescanStorageKey);
    // Without the save the flags would be gone from memory only, and environmentFlag(), which
    // reads the saved data through a new instance, would still find them.
    environment->saveEnvironment();
}

// Keeps the order of the rows, so a test can compare it directly when its query has an ORDER BY
// and goes through sorted() when it has none. It reads the column named "key", so it suits tables
// and queries that have one.
std::vector<std::string> keysOf(const std::vector<ZPRow>& rows)
{
    std::vector<std::string> keys;
    for (const ZPRow& row : rows)
        keys.push_back(row["key"]);
    return keys;
}

// Takes its argument by value and sorts that copy, which leaves the caller's list as it was.
std::vector<std::string> sorted(std::vector<std::string> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

// Gives each test the process-wide store with the test configuration loaded and no guns or file
// records in it. The store is borrowed from the fixture and not owned here, so tests that reopen
// it go on using the same pointer.
class ZPZephrinObjectManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = fixture.store();
        // Each test normally has a process of its own; this keeps a shared run clean too.
        if (store->itemCountForType("KaloGun") > 0 || store->itemCountForType("ZPFileTable") > 0) {
            ASSERT_TRUE(store->reopenFromTemplate());
        }
    }

    // Writes through the ZPRow overload, which replaces the whole row, so calling it again with
    // the same key rewrites that gun. The ASSERT leaves just this helper when it fails: the
    // failure is recorded, but the calling test runs on.
    void addGun(const std::string& key, const std::string& name = "", const std::string& dateModified = "1")
    {
        ASSERT_TRUE(store->setRowValue(ZPRow("KaloGun", {{"key", key}, {"name", name}, {"dateModified", dateModified}})));
    }

    // A member, so it is constructed before SetUp() runs and the configuration is in place when
    // the store is asked for.
    zptest::ObjectStoreFixture fixture;
    ZPZephrinObjectManager* store = nullptr;
};

// ---- Opening, the template and rebuilding ----

TEST_F(ZPZephrinObjectManagerTest, ANewStoreGetsTheConfiguredSchemaAndAsksForARescan)
{
    const std::string path = store->databasePath();
    EXPECT_EQ(path, zptest::ObjectStoreFixture::storageDir() + "/db/primary.db");
    // Has to come before RawDatabase, whose default flags would create the missing file and hide
    // the failure.
    ASSERT_TRUE(fs::exists(path));
    RawDatabase raw(path);
    // The store keeps the configuration's SchemaVersion, 3 here, in SQLite's user_version, which
    // is what a later opening can compare.
    EXPECT_EQ(raw.value("PRAGMA user_version"), "3");
    for (const ZPObjectTableSchema& table : ZPZephrinObjectConfig::getTables()) {
        SCOPED_TRACE(table.name);
        EXPECT_EQ(raw.value("SELECT name FROM sqlite_master WHERE type='table' AND name='" + table.name + "'"), table.name);
        EXPECT_EQ(raw.value("SELECT COUNT(*) FROM pragma_table_info('" + table.name + "') WHERE name='zpBundled'"), "1");
    }
    EXPECT_TRUE(environmentFlag(ZPZephrinObjectManager::kRescanBundleKey));
    EXPECT_TRUE(environmentFlag(ZPZephrinObjectManager::kRescanStorageKey));
}

// The configured extra indexes exist in the store and in the template, over their columns in order.
TEST(ZPZephrinObjectManagerOpen, ConfiguredIndexesAreMadeInTheStoreAndTheTemplate)
{
    zptest::ObjectStoreFixture fixture = zptest::ObjectStoreFixture::withConfigText(
        "SchemaVersion: 1\n"
        "Tables:\n"
        "  Cards:\n"
        "    Indexes: [[setKey], [groupKey, rarity]]\n"
        "    Columns: [key, setKey, groupKey, rarity]\n");
    const std::string templatePath = fixture.bundleDir() + "/indexed.db";
    ASSERT_TRUE(ZPZephrinObjectManager::writeEmptyDatabase(templatePath));
    // The live store and a file from writeEmptyDatabase() go through the same checks, so the two
    // ways of making a schema cannot drift apart.
    for (const std::string& path : {zptest::ObjectStoreFixture::store()->databasePath(), templatePath}) {
        SCOPED_TRACE(path);
        RawDatabase raw(path);
        // An index is named after its table, "_by_" and its columns joined by underscores, so
        // [groupKey, rarity] becomes Cards_by_groupKey_rarity. Reversed columns would show in the
        // second check as "rarity,groupKey".
        EXPECT_EQ(raw.value("SELECT group_concat(name, ',') FROM pragma_index_info('Cards_by_setKey')"), "setKey");
        EXPECT_EQ(raw.value("SELECT group_concat(name, ',') FROM pragma_index_info('Cards_by_groupKey_rarity')"),
                  "groupKey,rarity");
    }
}

// A column's default fills what a write leaves out (both writes, and SQL that names other
// columns), never what a write gives, and a default quote stays text.
TEST(ZPZephrinObjectManagerOpen, ConfiguredDefaultsFillColumnsAWriteLeavesOut)
{
    zptest::ObjectStoreFixture fixture = zptest::ObjectStoreFixture::withConfigText(
        "SchemaVersion: 1\n"
        "Tables:\n"
        "  Marks:\n"
        "    Columns: [key, flag, retries, note]\n"
        "    Defaults: {flag: \"0\", retries: 2, note: \"it's\"}\n");
    ZPZephrinObjectManager* store = zptest::ObjectStoreFixture::store();
    // The JSON overload and the ZPRow overload below are separate ways to write, so each has to
    // leave the missing columns to their defaults.
    ASSERT_TRUE(store->setRowValue(nlohmann::json{{"key", "json"}}, "Marks"));
    ASSERT_TRUE(store->setRowValue(ZPRow("Marks", {{"key", "row"}, {"flag", "1"}})));
    const std::string templatePath = fixture.bundleDir() + "/defaults.db";
    ASSERT_TRUE(ZPZephrinObjectManager::writeEmptyDatabase(templatePath));
    RawDatabase raw(templatePath);
    // Inserted by plain SQL on another connection, past the store's own code, which proves that
    // the defaults are part of the table definition itself.
    ASSERT_TRUE(raw.exec("INSERT INTO Marks (key) VALUES ('sql')"));
    EXPECT_EQ(raw.value("SELECT flag || '/' || retries || '/' || note FROM Marks WHERE key = 'sql'"), "0/2/it's");
    const ZPRow json = store->getPackageForType("Marks", "json");
    EXPECT_EQ(json["flag"] + "/" + json["retries"] + "/" + json["note"], "0/2/it's");
    const ZPRow row = store->getPackageForType("Marks", "row");
    // The row gave flag as "1", which wins over the default "0", and left out retries, which
    // becomes 2: hence "1/2".
    EXPECT_EQ(row["flag"] + "/" + row["retries"], "1/2");
    // Four ways for Defaults to be wrong: a column the table does not list, the primary key, a
    // list in place of a map, and a value that is itself a list.
    for (const char* bad : {R"({"SchemaVersion": 1, "Tables": {"Marks": {"Columns": ["key"], "Defaults": {"flag": "0"}}}})",
                            R"({"SchemaVersion": 1, "Tables": {"Marks": {"Columns": ["key"], "Defaults": {"key": "0"}}}})",
                            R"({"SchemaVersion": 1, "Tables": {"Marks": {"Columns": ["key", "a"], "Defaults": ["a"]}}})",
                            R"({"SchemaVersion": 1, "Tables": {"Marks": {"Columns": ["key", "a"], "Defaults": {"a": [1]}}}})"}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(ZPZephrinObjectConfig::loadFromJSON(nlohmann::json::parse(bad), &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ZPZephrinObjectManagerOpen, TheBundleTemplateIsCopiedWhenItMatches)
{
    zptest::ObjectStoreFixture fixture;
    // A store being created looks for its template under this name in the bundle folder, so the
    // file must be complete before the store below is constructed.
    const std::string templatePath = fixture.bundleDir() + "/empty.db";
    ASSERT_TRUE(ZPZephrinObjectManager::writeEmptyDatabase(templatePath));
    {
        // The block closes this connection before the store copies the file. The marker row is
        // what tells a copied template from a schema built from the configuration, which would
        // hold no rows.
        RawDatabase raw(templatePath);
        ASSERT_TRUE(raw.exec("INSERT INTO KaloNews (key, name) VALUES ('fromTemplate', 'x')"));
    }
    ZPZephrinObjectManager store(zptest::processHome().file("t1/primary.db"));
    EXPECT_TRUE(store.getPackageForType("KaloNews", "fromTemplate").exists);

    // A template of another schema version is not used: the schema comes from the configuration.
    {
        RawDatabase raw(templatePath);
        // The marker row is still in the template, so its absence from the next store shows that
        // the whole file was passed over because 99 is not the configured 3.
        ASSERT_TRUE(raw.exec("PRAGMA user_version = 99"));
    }
    // A path of its own, since a store that already exists and fits would be kept and the template
    // not consulted.
    ZPZephrinObjectManager other(zptest::processHome().file("t2/primary.db"));
    EXPECT_FALSE(other.getPackageForType("KaloNews", "fromTemplate").exists);
    EXPECT_EQ(RawDatabase(other.databasePath()).value("PRAGMA user_version"), "3");
}

TEST(ZPZephrinObjectManagerOpen, TheBuiltBundleTemplateMatchesTheShippedConfiguration)
{
    const std::string templatePath = zptest::builtBundleDir() + "/empty.db";
    ASSERT_TRUE(fs::exists(templatePath)) << templatePath;
    zptest::ObjectStoreFixture fixture;
    // Loaded over the fixture's test configuration, so that the version and the tables compared
    // below are those shipped beside the template.
    ASSERT_TRUE(ZPZephrinObjectConfig::loadFromFile(zptest::builtBundleDir() + "/ZephrinObjectConfig.yaml"));
    // Opened read-only so that the check cannot alter the built file.
    RawDatabase raw(templatePath, SQLITE_OPEN_READONLY);
    EXPECT_EQ(raw.value("PRAGMA user_version"), std::to_string(ZPZephrinObjectConfig::getSchemaVersion()));
    for (const ZPObjectTableSchema& table : ZPZephrinObjectConfig::getTables())
        EXPECT_EQ(raw.value("SELECT COUNT(*) FROM \"" + table.name + "\""), "0") << table.name;
}

TEST(ZPZephrinObjectManagerOpen, AStoreOfTheRightSchemaKeepsItsRowsAndAsksForNoRescan)
{
    zptest::ObjectStoreFixture fixture;
    const std::string path = zptest::processHome().file("keep/primary.db");
    {
        // Lives in a block so that its connection is closed before the same path is opened again.
        ZPZephrinObjectManager store(path);
        ASSERT_TRUE(store.setRowValue(ZPRow("KaloGun", {{"key", "Pistol"}})));
    }
    // Making the first store raised the flags. They are cleared so that a flag found after the
    // reopening could come from the reopening alone.
    clearRescanFlags();
    ZPZephrinObjectManager reopened(path);
    EXPECT_TRUE(reopened.getPackageForType("KaloGun", "Pistol").exists);
    EXPECT_FALSE(environmentFlag(ZPZephrinObjectManager::kRescanBundleKey));
    // A rebuild leaves a .bak beside the store, so its absence shows that the file was used as it
    // was.
    EXPECT_FALSE(fs::exists(path + ".bak"));
}

TEST(ZPZephrinObjectManagerOpen, ABrokenOrOutdatedStoreIsBackedUpAndRebuilt)
{
    zptest::ObjectStoreFixture fixture;
    // One way to spoil a store that was good a moment before. The lambdas below capture nothing,
    // which is what lets them convert to the plain function pointer.
    struct Case {
        std::string name;
        // Damages the store at the path.
        void (*damage)(const std::string& path);
        // False where the damage overwrites the whole file: its backup still has to exist but
        // holds no table to query.
        bool backupIsADatabase;
    };
    const std::vector<Case> cases = {
        {"garbage bytes",
         [](const std::string& path) { zptest::writeFile(path, std::string(4096, 'x')); },
         false},
        {"another schema version",
         [](const std::string& path) {
             // The tables are untouched here, so the version number, 2 against the configured 3,
             // is the sole sign that the store is out of date.
             RawDatabase raw(path);
             raw.exec("PRAGMA user_version = 2");
         },
         true},
        {"a table lacks a configured column",
         [](const std::string& path) {
             // The table is made again with two columns while the version stays 3, so a check of
             // version and table names would miss it; the columns themselves have to be compared.
             RawDatabase raw(path);
             raw.exec("DROP TABLE KaloNews");
             raw.exec("CREATE TABLE KaloNews (key TEXT PRIMARY KEY, zpBundled TEXT)");
         },
         true},
        {"a store made before the columns compared numbers (plain TEXT columns)",
         [](const std::string& path) {
             // Here the difference lies in the declared column types, as the version still reads 3
             // and the table is present. The opening therefore has to compare types as well as
             // names.
             RawDatabase raw(path);
             raw.exec("DROP TABLE KaloNews");
             raw.exec("CREATE TABLE KaloNews (key TEXT NOT NULL, name TEXT, datePublished TEXT, dateModified TEXT, "
                      "isActive TEXT, productTarget TEXT, zpBundled TEXT, PRIMARY KEY (key))");
         },
         true},
        {"a configured table is missing",
         [](const std::string& path) {
             RawDatabase raw(path);
             raw.exec("DROP TABLE KaloSession");
         },
         true},
        {"an empty file", [](const std::string& path) { zptest::writeFile(path, ""); }, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, rebuild0, rebuild1 and so on, so a .bak left by one
        // case cannot satisfy the check of the next.
        const std::string path = zptest::processHome().file("rebuild" + std::to_string(index++) + "/primary.db");
        {
            ZPZephrinObjectManager store(path);
            ASSERT_TRUE(store.setRowValue(ZPRow("KaloGun", {{"key", "Old"}})));
        }
        c.damage(path);
        // Must come after the good store was made, because making it raises both flags, and before
        // the rebuild, which is expected to raise them again.
        clearRescanFlags();

        // The constructor does all the work: it finds the damage, moves the old file aside and
        // makes a new store that is ready for the very next call.
        ZPZephrinObjectManager rebuilt(path);
        EXPECT_FALSE(rebuilt.getPackageForType("KaloGun", "Old").exists);
        // KaloSession is the table dropped in one of the cases, so this write also shows that the
        // missing table is back.
        EXPECT_TRUE(rebuilt.setRowValue(ZPRow("KaloSession", {{"key", "new"}})));
        EXPECT_EQ(RawDatabase(path).value("PRAGMA user_version"), "3");
        EXPECT_TRUE(environmentFlag(ZPZephrinObjectManager::kRescanBundleKey));
        EXPECT_TRUE(environmentFlag(ZPZephrinObjectManager::kRescanStorageKey));
        ASSERT_TRUE(fs::exists(path + ".bak"));
        if (c.backupIsADatabase) {
            // The row lost from the rebuilt store must still be readable in the backup, so the old
            // data is kept and not merely a file of that name.
            EXPECT_EQ(RawDatabase(path + ".bak").value("SELECT key FROM KaloGun"), "Old");
        }
    }
}

TEST(ZPZephrinObjectManagerOpen, AStoreThatCannotBeMadeAnswersNeutrally)
{
    zptest::ObjectStoreFixture fixture;
    // A regular file cannot contain a folder, so the store's directory cannot be created below it
    // and the store has no database at all.
    const std::string blocker = zptest::processHome().file("blocker");
    zptest::writeFile(blocker, "a file where the folder should be");
    ZPZephrinObjectManager store(blocker + "/db/primary.db");
    EXPECT_FALSE(store.setRowValue(ZPRow("KaloGun", {{"key", "a"}})));
    EXPECT_FALSE(store.setRowValue(json{{"key", "a"}}, "KaloGun"));
    EXPECT_FALSE(store.getPackageForType("KaloGun", "a").exists);
    EXPECT_TRUE(store.getPackagesForType("KaloGun").empty());
    EXPECT_TRUE(store.getPackagesForTypeWhere("KaloGun", "1=1").empty());
    EXPECT_TRUE(store.getPackagesForTypeWithRawSQL("KaloGun", "SELECT 1").empty());
    EXPECT_EQ(store.itemCountForType("KaloGun"), 0);
    EXPECT_FALSE(store.deleteRow("KaloGun", "a"));
    // Beginning and ending a transaction must be harmless without a database, since callers have
    // no return value here that would warn them.
    store.beginTransaction();
    store.endTransaction();
    // The tables still come from the configuration, so KaloGun is listed, with 0 as for a table
    // without rows.
    EXPECT_DOUBLE_EQ(store.getAllTableUpdateTimes()["KaloGun"].get<double>(), 0.0);
    EXPECT_FALSE(store.createBackupDatabase());
    EXPECT_FALSE(store.removeUserSpecificPackages());
}

TEST_F(ZPZephrinObjectManagerTest, ReopenFromTemplateEmptiesTheStoreAndAsksForARescan)
{
    addGun("Pistol");
    clearRescanFlags();
    ASSERT_TRUE(store->reopenFromTemplate());
    EXPECT_FALSE(store->getPackageForType("KaloGun", "Pistol").exists);
    // Written through the same pointer, which shows that the store stays usable after the
    // reopening and callers need not fetch it again.
    addGun("Rifle");
    EXPECT_TRUE(store->getPackageForType("KaloGun", "Rifle").exists);
    EXPECT_TRUE(environmentFlag(ZPZephrinObjectManager::kRescanBundleKey));
}

// ---- Writes ----

TEST_F(ZPZephrinObjectManagerTest, ServerRecordsAreStoredAsText)
{
    struct Case {
        json value;
        std::string text;
    };
    // Numbers are written with six decimals, whole ones too, so 10000 becomes "10000.000000" and
    // code that compares such text has to expect it. A JSON null becomes the text "null", which
    // differs from the "NULL" read back for an SQL NULL. Objects come out with their keys sorted,
    // since nlohmann::json keeps them in a sorted map: b, a turns into a, b.
    const std::vector<Case> cases = {
        {true, "1"},
        {false, "0"},
        {nullptr, "null"},
        {10000, "10000.000000"},
        {-3, "-3.000000"},
        {1.5, "1.500000"},
        {"text with 'quotes'", "text with 'quotes'"},
        {json::object({{"b", 1}, {"a", "x"}}), R"({"a":"x","b":1})"},
        {json::array({1, "two", nullptr}), R"([1,"two",null])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        // Each case writes the same key, so it merges into the row of the case before and has to
        // replace the name left there.
        ASSERT_TRUE(store->setRowValue(json{{"ID", "Pistol"}, {"name", c.value}}, "KaloGun"));
        const ZPRow row = store->getPackageForType("KaloGun", "Pistol");
        EXPECT_EQ(row["name"], c.text);
        EXPECT_EQ(row["key"], "Pistol");  // "ID" is stored as "key"
    }
}

TEST_F(ZPZephrinObjectManagerTest, ServerRecordsMergeIntoTheStoredRow)
{
    // The ZPRow overload may set zpBundled, as here; the JSON record that follows tries to change
    // it to "0" and must not.
    ASSERT_TRUE(store->setRowValue(ZPRow("KaloGun", {{"key", "Pistol"}, {"name", "Old"}, {"rarity", "2"}, {"zpBundled", "1"}})));
    ASSERT_TRUE(store->setRowValue(
        json::parse(R"({"key":"Pistol","name":"New","unknownColumn":"dropped","zpBundled":"0"})"), "KaloGun"));
    const ZPRow row = store->getPackageForType("KaloGun", "Pistol");
    EXPECT_EQ(row["name"], "New");
    EXPECT_EQ(row["rarity"], "2");       // not in the record: kept
    EXPECT_EQ(row["zpBundled"], "1");    // the server cannot change the bundled mark
    EXPECT_FALSE(row.has("unknownColumn"));

    // A record for a key not stored yet makes a new row.
    ASSERT_TRUE(store->setRowValue(json{{"key", "Rifle"}, {"zpBundled", "1"}}, "KaloGun"));
    // The mark stays an SQL NULL even for a new row, so a record from the server cannot pass as a
    // bundled one.
    EXPECT_EQ(store->getPackageForType("KaloGun", "Rifle")["zpBundled"], "NULL");
}

TEST_F(ZPZephrinObjectManagerTest, ServerRecordsForUnknownOrLocalTablesAreRefused)
{
    struct Case {
        std::string table;
        json record;
    };
    // The cases cover an unknown table, a name in the wrong letter case, a name with SQL in it,
    // the two local tables, a record without its primary key and a record that is not an object.
    const std::vector<Case> cases = {
        {"NoSuchTable", {{"key", "a"}}},
        {"kalogun", {{"key", "a"}}},
        {"KaloGun; DROP TABLE KaloNews", {{"key", "a"}}},
        {"ZPFileTable", {{"fileKey", "KaloGun+a+x.png"}, {"location", "S"}}},
        {"DeleteTimes", {{"tableName", "KaloGun"}, {"deleteTime", 5}}},
        {"KaloGun", {{"name", "no key"}}},
        {"KaloGun", json::array({1, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table + " " + c.record.dump());
        EXPECT_FALSE(store->setRowValue(c.record, c.table));
    }
    // A refusal by return value is not enough; the counts show that no row was written on the way
    // to it.
    EXPECT_EQ(store->itemCountForType("ZPFileTable"), 0);
    EXPECT_EQ(store->itemCountForType("DeleteTimes"), 0);
    EXPECT_EQ(store->itemCountForType("KaloGun"), 0);
    EXPECT_EQ(store->itemCountForType("KaloNews"), 0);
}

TEST_F(ZPZephrinObjectManagerTest, RowsAreReplacedWithTheSchemaColumnsOnly)
{
    ASSERT_TRUE(store->setRowValue(ZPRow("KaloGun", {{"key", "Pistol"}, {"name", "P"}, {"rarity", "3"}})));
    // The text "NULL" in a row stands for no value, and "foreign" names no column of the table.
    // Neither makes the write fail.
    ZPRow update("KaloGun", {{"key", "Pistol"}, {"name", "NULL"}, {"category", "Handgun"}, {"foreign", "x"}});
    ASSERT_TRUE(store->setRowValue(update));
    const ZPRow row = store->getPackageForType("KaloGun", "Pistol");
    EXPECT_TRUE(row.exists);
    EXPECT_EQ(row.type, "KaloGun");
    EXPECT_EQ(row["category"], "Handgun");
    EXPECT_EQ(row["name"], "NULL");   // left out: SQL NULL, read as "NULL"
    EXPECT_EQ(row["rarity"], "NULL");  // REPLACE: the old row is gone
    EXPECT_FALSE(row.has("foreign"));

    EXPECT_FALSE(store->setRowValue(ZPRow("NoSuchTable", {{"key", "a"}})));
    // Without a primary key there is no row to replace, so the write is refused instead of storing
    // a row that cannot be looked up.
    EXPECT_FALSE(store->setRowValue(ZPRow("KaloGun", {{"name", "no key"}})));
}

TEST(ZPZephrinObjectManagerWrites, ColumnsOfOneLengthAndLettersKeepTheirOwnValues)
{
    // Same length, first, middle and last letter: the names meet in the write's column lookup.
    zptest::ObjectStoreFixture fixture = zptest::ObjectStoreFixture::withConfigText(
        "SchemaVersion: 1\n"
        "Tables:\n"
        "  Alike:\n"
        "    PrimaryKey: key\n"
        "    Columns: [key, a1xb, a2xb, a3xb, a4xb, a5xb, a6xb, a7xb, a8xb, a9xb, b, c, d]\n");
    ZPZephrinObjectManager* store = zptest::ObjectStoreFixture::store();
    // a0xb and axxb have the same length and the same outer letters as real columns. A lookup that
    // stopped at such a quick comparison would put their values into one of a1xb to a9xb.
    ZPRow row("Alike", {{"key", "k"}, {"b", "B"}, {"d", "NULL"}, {"a0xb", "not a column"}, {"axxb", "nor this"}});
    // Nine names that differ in one digit each get a value of their own, so a value stored under a
    // neighbour's name shows up at once.
    for (int i = 1; i <= 9; ++i)
        row["a" + std::to_string(i) + "xb"] = "value " + std::to_string(i);
    ASSERT_TRUE(store->setRowValue(row));
    ZPRow stored = store->getPackageForType("Alike", "k");
    ASSERT_TRUE(stored.exists);
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(stored["a" + std::to_string(i) + "xb"], "value " + std::to_string(i));
    EXPECT_EQ(stored["b"], "B");
    EXPECT_EQ(stored["c"], "NULL");  // not in the row
    EXPECT_EQ(stored["d"], "NULL");  // "NULL" is left out
    EXPECT_FALSE(stored.has("a0xb"));
    EXPECT_FALSE(stored.has("axxb"));

    // A later row with fewer columns replaces the whole row: nothing of the first one stays.
    ASSERT_TRUE(store->setRowValue(ZPRow("Alike", {{"key", "k"}, {"a5xb", "only"}})));
    stored = store->getPackageForType("Alike", "k");
    // Only a5xb was given this time, so it reads "only", and the other eight must not show the
    // values 1 to 9 of the first row.
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(stored["a" + std::to_string(i) + "xb"], i == 5 ? "only" : "NULL") << i;
    EXPECT_EQ(stored["b"], "NULL");
}

TEST_F(ZPZephrinObjectManagerTest, DeletingRowsByKey)
{
    addGun("Pistol");
    addGun("it's");
    addGun("Rifle");
    ZPRow pistol = store->getPackageForType("KaloGun", "Pistol");
    // This overload takes the table and the key from the row itself, while the next one is given
    // both by the caller.
    EXPECT_TRUE(store->deleteRow(pistol));
    EXPECT_TRUE(store->deleteRow("KaloGun", "it's"));
    // The key is compared as text, so nothing inside it acts as SQL. Finding no row is still a
    // success: true means that the deletion ran, not that a row went away.
    EXPECT_TRUE(store->deleteRow("KaloGun", "' OR '1'='1"));  // matches nothing
    // An unknown table is a failure, unlike a key that is merely absent.
    EXPECT_FALSE(store->deleteRow("NoSuchTable", "Rifle"));
    EXPECT_EQ(keysOf(store->getPackagesForType("KaloGun")), std::vector<std::string>{"Rifle"});
}

// The store's writes post no update notification: the command queue posts one per batch.
TEST_F(ZPZephrinObjectManagerTest, WritesPostNoNotifications)
{
    // A local consumer that just counts what reaches it.
    struct Counter : ZPNotificationConsumer {
        int received = 0;
        void receiveNotification(std::string, void*) override { ++received; }
    } counter;
    const std::string name = ZPZephrinObjectManager::getNotificationNameForTypeUpdate("KaloGun");
    ZPNotificationManager::sharedManager()->subscribeToNotification(name, &counter);
    addGun("a");
    ASSERT_TRUE(store->setRowValue(json{{"key", "b"}}, "KaloGun"));
    store->deleteRow("KaloGun", "a");
    // The manager was given a pointer to a local variable, so the subscription has to end before
    // the test does.
    ZPNotificationManager::sharedManager()->unsubscribeFromAllNotifications(&counter);
    EXPECT_EQ(counter.received, 0);
}

// ---- Queries ----

TEST_F(ZPZephrinObjectManagerTest, KeysMatchOnlyThemselves)
{
    // Each key holds something that means something in SQL text, such as a quote, a backtick or a
    // semicolon, and the last one is empty. The name is built from the key, so a lookup that
    // returned another row would be caught.
    const std::vector<std::string> keys = {"plain", "it's", "back`tick", "' OR '1'='1", "\"quoted\"", "semi;colon", ""};
    for (const std::string& key : keys)
        addGun(key, "name of " + key);
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        const ZPRow row = store->getPackageForType("KaloGun", key);
        ASSERT_TRUE(row.exists);
        EXPECT_EQ(row["name"], "name of " + key);
    }
    EXPECT_FALSE(store->getPackageForType("KaloGun", "missing").exists);
    // A near miss of back`tick: the quote characters must not be swapped or folded into one
    // another on the way to the query.
    EXPECT_FALSE(store->getPackageForType("KaloGun", "back''tick").exists);
    EXPECT_FALSE(store->getPackageForType("NoSuchTable", "plain").exists);
    EXPECT_FALSE(store->getPackageForType("KaloGun\" WHERE 1=1 --", "plain").exists);
}

// A key found missing is remembered, so the store must forget it whenever a row can appear.
TEST_F(ZPZephrinObjectManagerTest, AMissingKeyIsFoundOnceItsRowIsWritten)
{
    EXPECT_FALSE(store->getPackageForType("KaloGun", "Pistol").exists);
    // The second miss can be answered from memory. The write that follows has to clear that
    // memory, or the new row would stay hidden.
    EXPECT_FALSE(store->getPackageForType("KaloGun", "Pistol").exists);
    addGun("Pistol", "first");
    EXPECT_EQ(store->getPackageForType("KaloGun", "Pistol")["name"], "first");

    // Missing again after a delete, and back after a merge of a server record.
    ASSERT_TRUE(store->deleteRow("KaloGun", "Pistol"));
    EXPECT_FALSE(store->getPackageForType("KaloGun", "Pistol").exists);
    ASSERT_TRUE(store->setRowValue(json{{"key", "Pistol"}, {"name", "merged"}}, "KaloGun"));
    EXPECT_EQ(store->getPackageForType("KaloGun", "Pistol")["name"], "merged");

    // Deleted and looked up inside a transaction that is rolled back: the row is there again.
    store->beginTransaction();
    store->deleteRow("KaloGun", "Pistol");
    // This miss is learnt inside the transaction and is true there only. If the rollback kept it,
    // the restored row would go on looking absent.
    EXPECT_FALSE(store->getPackageForType("KaloGun", "Pistol").exists);
    store->rollbackTransaction();
    EXPECT_EQ(store->getPackageForType("KaloGun", "Pistol")["name"], "merged");
}

// A row read again and again (a preview asks for its package's row several times in a row)
// is always the row as it stands: after the store's own writes, a transaction after another
// connection's commit, a rollback of a change read inside the transaction and a reopen.
TEST_F(ZPZephrinObjectManagerTest, ARowReadAgainIsTheRowAsItStandsNow)
{
    // The lambda returns a std::string by value, so the text outlives the temporary row. A row
    // that does not exist gives an empty name, which the last step relies on.
    const auto nameNow = [&] { return store->getPackageForType("KaloGun", "Rifle")["name"]; };
    addGun("Rifle", "first");
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* expected;
    };
    // The steps run in order and build on each other: "outside", written by the third, is what the
    // two rolled-back steps after it have to fall back to.
    const std::vector<Step> steps = {
        {"the store's own write", [&] { addGun("Rifle", "second"); }, "second"},
        {"a server record merged", [&] { store->setRowValue(json{{"key", "Rifle"}, {"name", "merged"}}, "KaloGun"); },
         "merged"},
        {"another connection's commit, seen from the store's next transaction on",
         [&] {
             RawDatabase other(store->databasePath());
             EXPECT_TRUE(other.exec("UPDATE KaloGun SET name = 'outside' WHERE key = 'Rifle'"));
             // The store cannot know of another connection's commit by itself. Beginning a
             // transaction is the moment at which it checks, so without this pair the kept row
             // could still be served.
             store->beginTransaction();
             store->endTransaction();
         },
         "outside"},
        {"a change read inside a transaction, rolled back",
         [&] {
             store->beginTransaction();
             addGun("Rifle", "abandoned");
             EXPECT_EQ(nameNow(), "abandoned");
             // Read a second time so that the abandoned value has surely been kept by the store
             // when the rollback comes.
             EXPECT_EQ(nameNow(), "abandoned");
             store->rollbackTransaction();
         },
         "outside"},
        {"a transaction begun after one rolled back",
         [&] {
             store->beginTransaction();
             addGun("Rifle", "dropped");
             EXPECT_EQ(nameNow(), "dropped");
             store->rollbackTransaction();
             // Begun straight after the rollback, with no read in between, so the kept "dropped"
             // must already be gone when the new transaction first reads.
             store->beginTransaction();
             EXPECT_EQ(nameNow(), "outside");
             store->endTransaction();
         },
         "outside"},
        {"a reopen from the template", [&] { ASSERT_TRUE(store->reopenFromTemplate()); }, ""},
    };
    for (const Step& step : steps) {
        // Fails when the row has no name although the coming step expects one, which would mean
        // that an earlier step had lost it.
        EXPECT_FALSE(nameNow().empty() && std::string(step.expected) != "") << "before " << step.what;
        step.change();
        EXPECT_EQ(nameNow(), step.expected) << step.what;
        // The first read may go to the database and refill the kept row; this one may be served
        // from it, so both paths are checked.
        EXPECT_EQ(nameNow(), step.expected) << step.what << ", read again";
    }
    EXPECT_FALSE(store->getPackageForType("KaloGun", "Rifle").exists) << "gone with the reopen";
}

// A row read again (the store keeps found rows) shows every change made since, whichever way
// it was made: each step reads the row twice first, changes it, then reads it once more.
TEST_F(ZPZephrinObjectManagerTest, ARowReadAgainShowsEveryChangeSinceTheLastRead)
{
    // Tells a missing row from an empty name, because the steps below delete rows as well as
    // change them.
    const auto nameNow = [this](const std::string& table) {
        const ZPRow row = store->getPackageForType(table, "Pistol");
        return row.exists ? row["name"] : std::string("<none>");
    };
    struct Step {
        std::string change;
        std::string table;
        std::function<void()> apply;
        std::string expected;
    };
    // Each entry names one way for a row to change and the table it happens in. Order matters: the
    // rollback has to return to "merged" from the step before it, and the removal of the user's
    // rows needs the row written just before.
    const std::vector<Step> steps = {
        {"a row written", "KaloGun", [this] { addGun("Pistol", "second"); }, "second"},
        {"a server record merged", "KaloGun",
         [this] { ASSERT_TRUE(store->setRowValue(json{{"key", "Pistol"}, {"name", "merged"}}, "KaloGun")); }, "merged"},
        {"a write rolled back", "KaloGun",
         [this] {
             store->beginTransaction();
             addGun("Pistol", "draft");
             EXPECT_EQ(store->getPackageForType("KaloGun", "Pistol")["name"], "draft");
             store->rollbackTransaction();
         },
         "merged"},
        {"a transaction committed", "KaloGun",
         [this] {
             store->beginTransaction();
             addGun("Pistol", "committed");
             store->endTransaction();
         },
         "committed"},
        {"a write of another thread", "KaloGun", [this] { std::thread([this] { addGun("Pistol", "worker"); }).join(); },
         "worker"},
        {"a row deleted", "KaloGun", [this] { ASSERT_TRUE(store->deleteRow("KaloGun", "Pistol")); }, "<none>"},
        {"a row written again", "KaloGun", [this] { addGun("Pistol", "back"); }, "back"},
        {"the store emptied", "KaloGun", [this] { ASSERT_TRUE(store->reopenFromTemplate()); }, "<none>"},
        {"a user row written", "KaloUsers",
         [this] { ASSERT_TRUE(store->setRowValue(ZPRow("KaloUsers", {{"key", "Pistol"}, {"name", "me"}}))); }, "me"},
        {"the user's rows removed", "KaloUsers", [this] { ASSERT_TRUE(store->removeUserSpecificPackages()); }, "<none>"},
    };
    addGun("Pistol", "first");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        const std::string before = nameNow(step.table);
        // A second read before the change makes it likely that the store serves the row, or the
        // knowledge that it is missing, from memory; that is the state the change has to undo.
        EXPECT_EQ(nameNow(step.table), before);
        step.apply();
        EXPECT_EQ(nameNow(step.table), step.expected);
    }
}

// Inside a transaction the store also keeps the keys it found missing and the rows a scan of a
// table read, for the reads by key that follow; every change drops them, so a row written,
// rewritten or rolled back is seen at once. A shared row handed out earlier keeps its values.
TEST_F(ZPZephrinObjectManagerTest, ReadsInsideATransactionSeeEveryChangeMadeInIt)
{
    // A missing row comes back as an object whose exists is false and not as a null pointer, so it
    // can be dereferenced without a check.
    const auto nameNow = [this](const std::string& key) {
        const std::shared_ptr<const ZPRow> row = store->getSharedPackageForType("KaloGun", key);
        return row->exists ? (*row)["name"] : std::string("<none>");
    };
    addGun("Rifle", "stored");
    store->beginTransaction();
    EXPECT_EQ(nameNow("Pistol"), "<none>");
    // Asked again so that the missing key is already remembered when the row is written on the
    // next line.
    EXPECT_EQ(nameNow("Pistol"), "<none>");
    addGun("Pistol", "first");
    EXPECT_EQ(nameNow("Pistol"), "first");
    // Held across the next write. The store has to put a new row object in place of this one and
    // not change it, so the holder still reads "first" afterwards.
    const std::shared_ptr<const ZPRow> held = store->getSharedPackageForType("KaloGun", "Pistol");
    addGun("Pistol", "second");
    EXPECT_EQ(nameNow("Pistol"), "second");
    EXPECT_EQ((*held)["name"], "first");

    const std::vector<std::shared_ptr<const ZPRow>> scanned = store->getSharedPackagesForType("KaloGun");
    ASSERT_EQ(scanned.size(), 2u);
    const auto rifle = std::find_if(scanned.begin(), scanned.end(),
                                    [](const std::shared_ptr<const ZPRow>& row) { return (*row)["key"] == "Rifle"; });
    ASSERT_NE(rifle, scanned.end());
    // Compares pointers and not contents: the read by key has to return the very object that the
    // scan produced.
    EXPECT_EQ(store->getSharedPackageForType("KaloGun", "Rifle"), *rifle) << "the scan's row serves the read by key";
    addGun("Rifle", "rewritten");
    EXPECT_EQ(nameNow("Rifle"), "rewritten");
    EXPECT_EQ((**rifle)["name"], "stored");
    // The same rule for a second table: a file record found missing must be visible as soon as it
    // is written in the same transaction.
    EXPECT_FALSE(store->getPackageForType("ZPFileTable", "KaloGun+Rifle+Data.yaml").exists);
    ASSERT_TRUE(store->setRowValue(ZPRow("ZPFileTable", {{"fileKey", "KaloGun+Rifle+Data.yaml"}, {"location", "1"}})));
    EXPECT_TRUE(store->getPackageForType("ZPFileTable", "KaloGun+Rifle+Data.yaml").exists) << "a file recorded later";
    store->rollbackTransaction();

    // After the rollback Pistol, added inside the transaction, is gone, and Rifle is back to the
    // name it had before, whatever was kept while the transaction ran.
    EXPECT_EQ(nameNow("Pistol"), "<none>");
    EXPECT_EQ(nameNow("Rifle"), "stored");
    EXPECT_FALSE(store->getPackageForType("ZPFileTable", "KaloGun+Rifle+Data.yaml").exists);
}

// A read transaction takes only a shared lock: another connection may still write, and
// the store's own write inside it is kept at the end.
TEST_F(ZPZephrinObjectManagerTest, AReadTransactionLeavesOtherWritersFree)
{
    addGun("a", "Alpha");
    store->beginReadTransaction();
    EXPECT_EQ(store->getPackageForType("KaloGun", "a")["name"], "Alpha");
    {
        RawDatabase other(store->databasePath());
        // With no waiting time a lock held by the store makes the next statement fail at once,
        // instead of being hidden by a retry.
        EXPECT_TRUE(other.exec("PRAGMA busy_timeout = 0"));
        // BEGIN IMMEDIATE asks for the write lock straight away, so its success proves that the
        // store's read transaction does not hold it.
        EXPECT_TRUE(other.exec("BEGIN IMMEDIATE"));
        // Gives the write lock back, as the store itself writes below while its read transaction
        // is still open.
        EXPECT_TRUE(other.exec("ROLLBACK"));
    }
    addGun("b", "Bravo");
    store->endTransaction();
    EXPECT_EQ(store->getPackageForType("KaloGun", "b")["name"], "Bravo");
    // A new connection sees committed data alone, so finding the row here shows that
    // endTransaction() committed the write and the store is not just answering from memory.
    RawDatabase after(store->databasePath());
    EXPECT_EQ(after.value("SELECT name FROM KaloGun WHERE key = 'b'"), "Bravo");
}

// The same raw text run again reads the store as it is now, also after a reopen.
TEST_F(ZPZephrinObjectManagerTest, ARepeatedRawReadSeesLaterWrites)
{
    // One text with a parameter is used throughout, so a store that keeps prepared statements
    // would run the same one each time with other values.
    const std::string sql = "SELECT key FROM KaloGun WHERE name LIKE ? ORDER BY key;";
    addGun("a", "Alpha");
    EXPECT_EQ(keysOf(store->getPackagesForTypeWithRawSQL("KaloGun", sql, {"A%"})), std::vector<std::string>{"a"});
    addGun("b", "Avocet");
    EXPECT_EQ(keysOf(store->getPackagesForTypeWithRawSQL("KaloGun", sql, {"A%"})),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(keysOf(store->getPackagesForTypeWithRawSQL("KaloGun", sql, {"Av%"})), std::vector<std::string>{"b"});
    // The value bound in an earlier run must not be used again: a call without values for one
    // parameter gives no rows.
    EXPECT_TRUE(store->getPackagesForTypeWithRawSQL("KaloGun", sql, {}).empty());
    ASSERT_TRUE(store->reopenFromTemplate());
    // After the reopening the same text has to find an empty table, and then the new row, so
    // nothing prepared or read before may be reused.
    EXPECT_TRUE(store->getPackagesForTypeWithRawSQL("KaloGun", sql, {"A%"}).empty());
    addGun("c", "Aster");
    EXPECT_EQ(keysOf(store->getPackagesForTypeWithRawSQL("KaloGun", sql, {"A%"})), std::vector<std::string>{"c"});
}

// A bound clause asked again (kept statement, new values each time) answers for its values and
// sees the writes in between; the read-only rules still hold for clauses that follow it, and the
// store's own reads and writes still work.
TEST_F(ZPZephrinObjectManagerTest, ARepeatedBoundClauseAnswersForEachValueAndLaterWrites)
{
    // The underscore matches any single character in LIKE. With '!' as the escape, "a!_%" means a
    // literal underscore after the a.
    const std::string clause = "key LIKE ? ESCAPE '!' ORDER BY key";
    addGun("a_1", "Alpha");
    addGun("ab", "Avocet");
    addGun("b", "Bravo");
    struct Ask {
        std::string pattern;
        std::vector<std::string> keys;
    };
    // "a!_%" finds a_1 alone, and "a%" finds a_1 and ab. "A%" finds both as well, because SQLite's
    // LIKE ignores the case of ASCII letters by default.
    const std::vector<Ask> before = {{"a!_%", {"a_1"}}, {"a%", {"a_1", "ab"}}, {"A%", {"a_1", "ab"}}, {"c%", {}}};
    for (const Ask& ask : before) {
        SCOPED_TRACE(ask.pattern);
        EXPECT_EQ(keysOf(store->getPackagesForTypeWhere("KaloGun", clause, {ask.pattern})), ask.keys);
        // An ordinary read between two runs of the clause shows that neither disturbs the other.
        EXPECT_EQ(store->getPackageForType("KaloGun", "ab")["name"], "Avocet");
    }
    addGun("a_2", "Aster");
    ASSERT_TRUE(store->deleteRow("KaloGun", "ab"));
    // With ab deleted and a_2 added, "a%" now yields a_1 and a_2, so the repeated clause answers
    // from the present rows.
    EXPECT_EQ(keysOf(store->getPackagesForTypeWhere("KaloGun", clause, {"a%"})), (std::vector<std::string>{"a_1", "a_2"}));
    EXPECT_EQ(keysOf(store->getPackagesForTypeWhere("KaloGun", clause, {"a!_%"})),
              (std::vector<std::string>{"a_1", "a_2"}));

    // Refused statements are mixed in after the kept one, to show that reusing a statement does
    // not loosen the rules for those that come later.
    EXPECT_TRUE(store->getPackagesForTypeWhere("KaloGun", "1=1; DELETE FROM KaloGun").empty());
    EXPECT_TRUE(store->getPackagesForTypeWhere("KaloGun", "name = (SELECT load_extension('/tmp/x.so'))").empty());
    EXPECT_TRUE(store->getPackagesForTypeWithRawSQL("KaloGun", "DELETE FROM KaloGun").empty());
    EXPECT_EQ(store->itemCountForType("KaloGun"), 3);
    addGun("c", "Charlie");
    EXPECT_EQ(store->getPackageForType("KaloGun", "c")["name"], "Charlie");
    EXPECT_EQ(keysOf(store->getPackagesForTypeWhere("KaloGun", clause, {"%"})),
              (std::vector<std::string>{"a_1", "a_2", "b", "c"}));
}

TEST_F(ZPZephrinObjectManagerTest, ClausesReadWithTheirOrder)
{
    addGun("a", "Charlie");
    addGun("b", "Alpha");
    addGun("c", "Bravo");
    // The text goes in as the condition and may carry its own ORDER BY. Without Bravo, Alpha (b)
    // and Charlie (a) are left, in that order.
    EXPECT_EQ(keysOf(store->getPackagesForTypeWhere("KaloGun", "name != 'Bravo' ORDER BY name ASC")),
              (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(keysOf(store->getPackagesOrderedBy("KaloGun", "name DESC")), (std::vector<std::string>{"a", "c", "b"}));
    // A subquery is still reading, so it is allowed: just the name Bravo begins with B, which
    // gives c.
    EXPECT_EQ(keysOf(store->getPackagesForTypeWhere("KaloGun", "key IN (SELECT key FROM KaloGun WHERE name LIKE 'B%')")),
              std::vector<std::string>{"c"});
    // A clause that fails to compile gives an empty list, so the caller sees no difference between
    // an error and no match.
    EXPECT_TRUE(store->getPackagesForTypeWhere("KaloGun", "nosuchcolumn = 1").empty());
    EXPECT_TRUE(store->getPackagesForTypeWhere("NoSuchTable", "1=1").empty());
}

// Clauses from outside (server rows, hand-written text) can only read.
TEST_F(ZPZephrinObjectManagerTest, ClausesCannotChangeTheStore)
{
    addGun("a", "Alpha");
    addGun("b", "Bravo");
    // The last one is a mere read and is refused too: what counts is that a second statement
    // follows the semicolon.
    const std::vector<std::string> clauses = {
        "1=1; DELETE FROM KaloGun",
        "1=1; DROP TABLE KaloGun;",
        "1=1; UPDATE KaloGun SET name='x'",
        "1=1; ATTACH DATABASE '/tmp/x.db' AS x",
        "1=1; PRAGMA writable_schema=1",
        "1=1; INSERT INTO KaloNews (key) VALUES ('x')",
        "1=1; SELECT 1",
    };
    for (const std::string& clause : clauses) {
        SCOPED_TRACE(clause);
        EXPECT_TRUE(store->getPackagesForTypeWhere("KaloGun", clause).empty());
        // substr(5) drops the leading "1=1; " of five characters, so the order text becomes, for
        // instance, "name; DELETE FROM KaloGun".
        EXPECT_TRUE(store->getPackagesOrderedBy("KaloGun", "name; " + clause.substr(5)).empty());
    }
    // Some of these do not look like writes: one opens with WITH and ends in a DELETE, one starts
    // with a proper SELECT, and BEGIN changes no row but would leave a transaction open.
    const std::vector<std::string> statements = {
        "DELETE FROM KaloGun",
        "UPDATE KaloGun SET name='x'",
        "DROP TABLE KaloGun",
        "INSERT INTO KaloNews (key) VALUES ('x')",
        "SELECT * FROM KaloGun; DELETE FROM KaloGun",
        "ATTACH DATABASE ':memory:' AS other",
        "PRAGMA user_version = 7",
        "CREATE TABLE x (a)",
        "WITH d AS (SELECT 1) DELETE FROM KaloGun",
        "BEGIN",
    };
    for (const std::string& sql : statements) {
        SCOPED_TRACE(sql);
        EXPECT_TRUE(store->getPackagesForTypeWithRawSQL("KaloGun", sql).empty());
    }
    // An empty result would also come from a statement that ran and returned no rows, so the data
    // has to be inspected: both guns, the untouched name, the empty KaloNews and the version
    // number.
    EXPECT_EQ(sorted(keysOf(store->getPackagesForType("KaloGun"))), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(store->getPackageForType("KaloGun", "a")["name"], "Alpha");
    EXPECT_EQ(store->itemCountForType("KaloNews"), 0);
    EXPECT_EQ(RawDatabase(store->databasePath()).value("PRAGMA user_version"), "3");
    // The store still writes after the refused statements.
    addGun("c", "Charlie");
    EXPECT_EQ(store->itemCountForType("KaloGun"), 3);
}

// Statements that would run forever or grow without bound stop quickly with a report and no
// rows, and the store answers other threads again at once.
TEST_F(ZPZephrinObjectManagerTest, RunawayStatementsStopAndFreeTheStore)
{
    // One transaction around the 40 inserts spares a commit for each of them.
    store->beginTransaction();
    for (int i = 0; i < 40; ++i)
        addGun("g" + std::to_string(i), "n" + std::to_string(i));
    store->endTransaction();
    const std::string endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c";
    // Ten copies of a table with 40 rows make 40 to the power of 10, about 10^16 combinations, so
    // the count cannot finish in the time allowed.
    std::string crossJoin = "SELECT COUNT(*) AS n FROM KaloGun t0";
    for (int i = 1; i < 10; ++i)
        crossJoin += ", KaloGun t" + std::to_string(i);
    // Each level of replace() multiplies the text by eight: allowed functions only, yet
    // over a hundred megabytes without a length cap.
    std::string growing = "'xxxxxxxx'";
    // The text starts with 8 characters and eight rounds multiply it by eight each time, which
    // would end at 134,217,728 characters.
    for (int i = 0; i < 8; ++i)
        growing = "replace(" + growing + ", 'x', 'xxxxxxxx')";
    // Together with the 600 appended terms this makes 601 SELECTs in one compound, above SQLite's
    // default limit of 500.
    std::string manyUnions = "SELECT 1 AS key";
    for (int i = 0; i < 600; ++i)
        manyUnions += " UNION ALL SELECT 1";
    // Wraps the expression in itself 900 times: (1 + 1), then ((1 + 1) + 1) and so on. If it were
    // evaluated it would give a row, so an empty result means it was refused.
    std::string deep = "1";
    for (int i = 0; i < 900; ++i)
        deep = "(" + deep + " + 1)";
    // Each statement comes in two forms, on its own and inside a clause, because the limits have
    // to hold for both ways into the store.
    struct Case {
        const char* name;
        std::string raw;     // for getPackagesForTypeWithRawSQL
        std::string clause;  // for getPackagesForTypeWhere
    };
    const std::vector<Case> cases = {
        {"recursive", endless, "key IN (" + endless + ")"},
        {"cross join", crossJoin, "key IN (SELECT t0.key FROM KaloGun t0, KaloGun t1, KaloGun t2, KaloGun t3, KaloGun t4, "
                                  "KaloGun t5, KaloGun t6, KaloGun t7, KaloGun t8, KaloGun t9 ORDER BY t9.name)"},
        {"zeroblob union", "SELECT hex(zeroblob(100000000)) AS x UNION SELECT 1",
         "name IN (SELECT hex(zeroblob(100000000)) UNION SELECT 1)"},
        {"growing text", "SELECT length(" + growing + ") AS x", "length(" + growing + ") > 0"},
        {"compound", manyUnions, "key IN (" + manyUnions + ")"},
        {"expression depth", "SELECT " + deep + " AS x", deep + " > 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool raw : {true, false}) {
            std::atomic<bool> done{false};
            std::vector<ZPRow> rows;
            const auto start = std::chrono::steady_clock::now();
            // Runs on its own thread so that this one can ask the store for something else while
            // the statement is busy.
            std::thread worker([&] {
                rows = raw ? store->getPackagesForTypeWithRawSQL("KaloGun", c.raw)
                           : store->getPackagesForTypeWhere("KaloGun", c.clause);
                done = true;
            });
            // Another caller waits on the store's lock meanwhile and is answered soon.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The pause above gives the worker time to take the lock. This read has to wait for it
            // and still find its row, which it could not do if the statement kept the store.
            EXPECT_TRUE(store->getPackageForType("KaloGun", "g1").exists);
            // The worker writes rows without a lock of its own, so they may be read only after the
            // join.
            worker.join();
            EXPECT_TRUE(done);
            EXPECT_TRUE(rows.empty());
            // Measured after the join, so the three seconds cover the runaway statement as well as
            // the other caller's wait.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        }
    }
    // Ordinary statements still run in full.
    EXPECT_EQ(store->getPackagesForTypeWithRawSQL("KaloGun", "SELECT COUNT(*) AS n FROM KaloGun a, KaloGun b")[0]["n"],
              "1600");
}

TEST_F(ZPZephrinObjectManagerTest, TimedOutStatementsAreReported)
{
    addGun("a", "Alpha");
    addGun("b", "Bravo");
    // Two rows are enough here: t0 and 39 more copies give 2 to the power of 40, about 10^12
    // combinations, so the statement is stopped by time and not refused beforehand.
    std::string crossJoin = "SELECT COUNT(*) AS n FROM KaloGun t0";
    for (int i = 1; i < 40; ++i)
        crossJoin += ", KaloGun t" + std::to_string(i);
    // The store reports on standard output, so the capture has to start before the statement runs
    // and end before the text is examined.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(store->getPackagesForTypeWithRawSQL("KaloGun", crossJoin).empty());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("DB Error getPackagesForTypeWithRawSQL: stopped after 250 ms"), std::string::npos) << log;
}

// Clauses call plain functions only: fts3_tokenizer() handed out a library pointer and took
// one in, and other non-plain functions are refused alike.
TEST_F(ZPZephrinObjectManagerTest, ClausesCallPlainFunctionsOnly)
{
    addGun("a", "Alpha", "1700000000");
    addGun("b", "Bravo", "1800000000");
    const std::vector<std::string> refused = {
        "SELECT fts3_tokenizer('simple') AS x",
        "SELECT hex(fts3_tokenizer('simple')) AS x",
        "SELECT fts3_tokenizer('mine', x'0000000000000000') AS x",
        "SELECT load_extension('/tmp/x.so') AS x",
        "SELECT randomblob(10) AS x",
        "SELECT sqlite_compileoption_get(0) AS x",
        "SELECT readfile('/etc/passwd') AS x",
    };
    for (const std::string& sql : refused) {
        SCOPED_TRACE(sql);
        EXPECT_TRUE(store->getPackagesForTypeWithRawSQL("KaloGun", sql).empty());
        // The same call goes in again as a subquery of a condition, so the function check has to
        // reach nested parts of a statement too.
        EXPECT_TRUE(store->getPackagesForTypeWhere("KaloGun", "name = (" + sql + ")").empty());
    }
    struct Allowed {
        std::string clause;
        std::vector<std::string> keys;
    };
    // These show that the filter lets everyday functions through, nested calls included.
    // 1700000000 seconds fall in 2023 and 1800000000 in a later year, so the strftime clause
    // matches a alone. In the window clause the names in descending order start with Bravo, so f
    // is "b" for each row and b is kept.
    const std::vector<Allowed> allowed = {
        {"lower(name) = 'alpha' OR upper(name) LIKE 'BR%'", {"a", "b"}},
        {"length(trim(name)) = 5 AND substr(name, 1, 1) = 'B'", {"b"}},
        {"coalesce(NULL, abs(-1)) = 1 AND instr(name, 'lp') > 0", {"a"}},
        {"strftime('%Y', CAST(dateModified AS INTEGER), 'unixepoch') = '2023'", {"a"}},
        {"json_extract('{\"k\": \"b\"}', '$.k') = key", {"b"}},
        {"key IN (SELECT key FROM (SELECT key, FIRST_VALUE(key) OVER (ORDER BY name DESC) AS f FROM KaloGun) "
         "WHERE key = f) AND max(1, 2) = 2",
         {"b"}},
    };
    for (const Allowed& c : allowed) {
        SCOPED_TRACE(c.clause);
        EXPECT_EQ(sorted(keysOf(store->getPackagesForTypeWhere("KaloGun", c.clause))), c.keys);
    }
    EXPECT_EQ(store->getPackagesForTypeWithRawSQL("KaloGun", "SELECT COUNT(*) AS n, group_concat(key) AS k FROM KaloGun")[0]["n"],
              "2");
}

TEST_F(ZPZephrinObjectManagerTest, BoundClausesTakeAnyText)
{
    addGun("a", "O'Brien");
    // Placed unbound into the SQL, this name would close the string and add a condition that is
    // true for each row. Bound, it is just a text to compare.
    addGun("b", "x' OR '1'='1");
    addGun("c", "Other");
    EXPECT_EQ(keysOf(store->getPackagesForTypeWhere("KaloGun", "name = ?", {"O'Brien"})), std::vector<std::string>{"a"});
    EXPECT_EQ(keysOf(store->getPackagesForTypeWhere("KaloGun", "name = ?", {"x' OR '1'='1"})), std::vector<std::string>{"b"});
    // All three names contain an O, the second one in its OR, so the pattern has to find a, b and
    // c.
    EXPECT_EQ(keysOf(store->getPackagesForTypeWhere("KaloGun", "name LIKE ? ORDER BY key", {"%O%"})),
              (std::vector<std::string>{"a", "b", "c"}));
    // The number of values must match the clause's parameters.
    EXPECT_TRUE(store->getPackagesForTypeWhere("KaloGun", "name = ?", {}).empty());
    EXPECT_TRUE(store->getPackagesForTypeWhere("KaloGun", "name = ?", {"a", "b"}).empty());
}

// Raw statements built around keys bind them: a quote in a key matches only itself, the
// values must match the parameters, and the statement stays read-only.
TEST_F(ZPZephrinObjectManagerTest, BoundRawStatementsTakeAnyText)
{
    addGun("a", "O'Brien");
    addGun("b", "x' OR '1'='1");
    addGun("c", "Other");
    const std::string byName = "SELECT key, name FROM KaloGun WHERE name = ? ORDER BY key";
    EXPECT_EQ(keysOf(store->getPackagesForTypeWithRawSQL("KaloGun", byName, {"O'Brien"})), std::vector<std::string>{"a"});
    EXPECT_EQ(keysOf(store->getPackagesForTypeWithRawSQL("KaloGun", byName, {"x' OR '1'='1"})),
              std::vector<std::string>{"b"});
    EXPECT_TRUE(store->getPackagesForTypeWithRawSQL("KaloGun", byName, {"' OR ''='"}).empty());
    // Values fill the question marks from left to right: "%O%" matches all three names, then "c"
    // takes out the third.
    EXPECT_EQ(keysOf(store->getPackagesForTypeWithRawSQL(
                  "KaloGun", "SELECT key FROM KaloGun WHERE name LIKE ? AND key <> ? ORDER BY key", {"%O%", "c"})),
              (std::vector<std::string>{"a", "b"}));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(store->getPackagesForTypeWithRawSQL("KaloGun", byName, {}).empty());
    EXPECT_TRUE(store->getPackagesForTypeWithRawSQL("KaloGun", byName, {"a", "b"}).empty());
    // Binding a value does not change what kind of statement it is, so a DELETE is refused here as
    // well; the count at the end shows that nothing went.
    EXPECT_TRUE(store->getPackagesForTypeWithRawSQL("KaloGun", "DELETE FROM KaloGun WHERE key = ?", {"a"}).empty());
    const std::string log = testing::internal::GetCapturedStdout();
    // The report states both numbers, here one parameter and no value, which tells a caller's
    // mistake apart from a query without results.
    EXPECT_NE(log.find("the statement has 1 parameters for 0 values"), std::string::npos) << log;
    EXPECT_EQ(store->itemCountForType("KaloGun"), 3);
}

// Statements written for the store take a double-quoted text that names no column as a
// string literal (the library's default, which the card statements rely on).
TEST_F(ZPZephrinObjectManagerTest, DoubleQuotedTextsNamingNoColumnAreLiterals)
{
    addGun("a", "Alpha");
    // Inside double quotes SQL writes a quote as two, so the pattern is built from %" and the key
    // and "%. For the key a that is %"a"%, which the text "a" with its quotes matches in the
    // WHERE. "name" is a real column and is still read as one.
    const std::vector<ZPRow> rows = store->getPackagesForTypeWithRawSQL(
        "KaloGun", "SELECT \"name\" AS column, \"no-such-column\" AS text, \"%\"\"\" || key || \"\"\"%\" AS pattern "
                   "FROM KaloGun WHERE '\"a\"' LIKE \"%\"\"\" || key || \"\"\"%\"",
        {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["column"], "Alpha");
    EXPECT_EQ(rows[0]["text"], "no-such-column");
    EXPECT_EQ(rows[0]["pattern"], "%\"a\"%");
}

TEST_F(ZPZephrinObjectManagerTest, WhereInBindsEveryKey)
{
    // All 1300 rows go into one transaction, which avoids 1300 separate commits. Each key has a
    // quote in it, so a list put together as plain text without escaping would break.
    store->beginTransaction();
    std::vector<std::string> wanted;
    for (int i = 0; i < 1300; ++i) {
        const std::string key = "gun'" + std::to_string(i);
        addGun(key);
        if (i % 2 == 0)
            wanted.push_back(key);
    }
    store->endTransaction();
    // A key without a row must neither fail the call nor add an empty row. It is taken off again
    // before the comparison, which leaves the 650 keys with an even number.
    wanted.push_back("not there");
    const std::vector<ZPRow> rows = store->getPackagesForTypeWhereIn("KaloGun", "key", wanted);
    wanted.pop_back();
    EXPECT_EQ(sorted(keysOf(rows)), sorted(wanted));
    // No keys means no rows. The call must not fall back to the whole table.
    EXPECT_TRUE(store->getPackagesForTypeWhereIn("KaloGun", "key", {}).empty());
    // The column name is part of the SQL text and cannot be bound like a value, so a name that is
    // not a column of the table is refused.
    EXPECT_TRUE(store->getPackagesForTypeWhereIn("KaloGun", "key) OR (1=1", {"gun'0"}).empty());
    EXPECT_TRUE(store->getPackagesForTypeWhereIn("NoSuchTable", "key", {"gun'0"}).empty());
}

// A read of a few columns gives the same rows holding only those; a column the table does not
// configure, a missing table or a failing clause gives no rows at all.
TEST_F(ZPZephrinObjectManagerTest, ColumnReadsHoldOnlyTheNamedColumns)
{
    addGun("a", "Alpha", "5");
    addGun("b", "Bravo", "6");
    // An empty clause stands for no condition, so both rows come back.
    const std::vector<ZPRow> all = store->getColumnsForTypeWhere("KaloGun", {"key", "name"}, "");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(sorted(keysOf(all)), (std::vector<std::string>{"a", "b"}));
    for (const ZPRow& row : all) {
        EXPECT_EQ(row.type, "KaloGun");
        EXPECT_TRUE(row.exists);
        // The columns that were not asked for are absent altogether, not present as "NULL".
        EXPECT_EQ(row.data.size(), 2u);
        EXPECT_EQ(row["name"], row["key"] == "a" ? "Alpha" : "Bravo");
        EXPECT_EQ(row.primaryKey(), row["key"]);
    }
    // The clause filters by name although just dateModified is read, so a condition may use
    // columns that the result leaves out.
    const std::vector<ZPRow> bound = store->getColumnsForTypeWhere("KaloGun", {"dateModified"}, "name = ?", {"Bravo"});
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0].data, (std::unordered_map<std::string, std::string>{{"dateModified", "6"}}));

    struct Case {
        const char* table;
        std::vector<std::string> columns;
        const char* clause;
    };
    // One unknown column is enough to refuse the whole read, and so is an empty column list; the
    // rest check an unknown table, a failing clause and a clause with a second statement.
    const Case refused[] = {
        {"KaloGun", {"key", "nosuchcolumn"}, ""},
        {"KaloGun", {"key", "name FROM KaloGun; DELETE"}, ""},
        {"KaloGun", {}, ""},
        {"NoSuchTable", {"key"}, ""},
        {"KaloGun", {"key"}, "nosuchcolumn = 1"},
        {"KaloGun", {"key"}, "1=1; DELETE FROM KaloGun"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.table) + " " + c.clause);
        EXPECT_TRUE(store->getColumnsForTypeWhere(c.table, c.columns, c.clause).empty());
    }
    EXPECT_EQ(store->itemCountForType("KaloGun"), 2);
}

TEST_F(ZPZephrinObjectManagerTest, RawStatementsLabelRowsAndReadNullsAndDuplicates)
{
    addGun("a", "Alpha");
    // "Label" is no table of the configuration. For raw statements the first argument just sets
    // the type of the rows, and the tables are those named in the SQL.
    const std::vector<ZPRow> rows = store->getPackagesForTypeWithRawSQL(
        "Label", "SELECT key, name, NULL AS rarity, 'first' AS twice, 'second' AS twice FROM KaloGun");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, "Label");
    EXPECT_TRUE(rows[0].exists);
    EXPECT_EQ(rows[0]["rarity"], "NULL");
    // Rows map a column name to one value, so of two columns with the same name the later one
    // stays. That is why five selected columns leave four entries.
    EXPECT_EQ(rows[0]["twice"], "second");
    EXPECT_EQ(rows[0]["name"], "Alpha");
    EXPECT_EQ(rows[0].data.size(), 4u);
    EXPECT_TRUE(store->getPackagesForTypeWithRawSQL("Label", "SELECT * FROM NoSuchTable").empty());
}

TEST_F(ZPZephrinObjectManagerTest, CountsKeysAndFlags)
{
    addGun("b");
    addGun("a");
    ASSERT_TRUE(store->setRowValue(ZPRow("KaloGun", {{"key", "bundled"}, {"zpBundled", "1"}})));
    EXPECT_EQ(store->itemCountForType("KaloGun"), 3);
    EXPECT_EQ(store->itemCountForType("NoSuchTable"), 0);
    // Rows without a mark count as not bundled: a and b have an SQL NULL in zpBundled, and just
    // the row marked "1" is left out.
    EXPECT_EQ(store->getAllNonBundledPackageKeysForType("KaloGun"), (std::set<std::string>{"a", "b"}));
    EXPECT_TRUE(store->getAllNonBundledPackageKeysForType("NoSuchTable").empty());
    EXPECT_EQ(store->getPrimaryKeyForType("ZPFileTable"), "fileKey");
    EXPECT_EQ(store->getPrimaryKeyForType("KaloGun"), "key");
    // Unknown tables get neutral answers, an empty name here and false or 0 elsewhere, so callers
    // need not check the table first.
    EXPECT_EQ(store->getPrimaryKeyForType("NoSuchTable"), "");
    EXPECT_TRUE(store->isUserSpecificTable("KaloOwnedItems"));
    EXPECT_FALSE(store->isUserSpecificTable("KaloGun"));
    EXPECT_FALSE(store->isUserSpecificTable("NoSuchTable"));
}

TEST(ZPZephrinObjectManagerNames, ValueListsDoubleQuotes)
{
    EXPECT_EQ(ZPZephrinObjectManager::createValueList({}), "");
    EXPECT_EQ(ZPZephrinObjectManager::createValueList({"a"}), "('a')");
    EXPECT_EQ(ZPZephrinObjectManager::createValueList({"it's"}), "('it''s')");
    // Each quote inside the value is doubled and one pair goes around the whole, so the result is
    // a single SQL string and the OR stays text.
    EXPECT_EQ(ZPZephrinObjectManager::createValueList({"') OR ('1'='1"}), "(''') OR (''1''=''1')");
    const std::string two = ZPZephrinObjectManager::createValueList({"a", "b"});
    // The order of the values is left open, so both are accepted; callers must not rely on it.
    EXPECT_TRUE(two == "('a', 'b')" || two == "('b', 'a')") << two;
}

TEST_F(ZPZephrinObjectManagerTest, ValueListsMatchOnlyTheirValues)
{
    addGun("it's");
    addGun("other");
    const std::string list = ZPZephrinObjectManager::createValueList({"it's", "') OR ('1'='1"});
    // The second value would turn the condition into one that is true for each row if its quotes
    // ended the string. Just the row whose key is in the list may come back.
    EXPECT_EQ(keysOf(store->getPackagesForTypeWhere("KaloGun", "key IN " + list)), std::vector<std::string>{"it's"});
}

TEST(ZPZephrinObjectManagerNames, NotificationNamesAndBaseResourceIDs)
{
    EXPECT_EQ(ZPZephrinObjectManager::getNotificationNameForTypeUpdate("KaloGun"), "UpdateNotification-KaloGun");
    struct Case {
        std::string id;
        bool ok;
        std::string type, key;
    };
    // Exactly one plus sign is wanted. The key after it may be empty, but no plus or a second one
    // makes the call fail.
    const std::vector<Case> cases = {
        {"KaloGun+Pistol", true, "KaloGun", "Pistol"},
        {"KaloGun+", true, "KaloGun", ""},
        {"KaloGun", false, "before", "before"},
        {"KaloGun+Pistol+Cluster", false, "before", "before"},
        {"", false, "before", "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Filled beforehand so that a failed call can be seen to leave both outputs as they were.
        std::string type = "before", key = "before";
        EXPECT_EQ(ZPZephrinObjectManager::getPackageKeyAndTypeForBaseResourceID(c.id, type, key), c.ok);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(key, c.key);
    }
}

// ---- Update times, user data, reboot deletion, delete times ----

TEST_F(ZPZephrinObjectManagerTest, UpdateTimesAreTheLatestNumericDateModified)
{
    // As text "9" sorts after "10000.000000", so a plain MAX over strings would answer 9. The
    // times have to be compared as numbers, which gives 10000, and the third gun, without a time,
    // must not upset that.
    addGun("a", "", "9");
    addGun("b", "", "10000.000000");  // a later time that sorts earlier as text
    addGun("c", "", "NULL");
    ASSERT_TRUE(store->setRowValue(ZPRow("KaloOwnedItems", {{"key", "o"}, {"dateModified", "1500000000000.5"}})));

    const json nonUser = store->getNonUserTableUpdateTimes();
    ASSERT_TRUE(nonUser.contains("tableTimes"));
    // The times of tables that are not the user's sit one level down, under "tableTimes", and
    // nothing stands beside it. The user's times further below come without that level.
    EXPECT_EQ(nonUser.size(), 1u);
    const json& times = nonUser["tableTimes"];
    EXPECT_DOUBLE_EQ(times["KaloGun"].get<double>(), 10000.0);
    EXPECT_DOUBLE_EQ(times["KaloNews"].get<double>(), 0.0);  // empty table
    EXPECT_FALSE(times.contains("KaloOwnedItems"));
    EXPECT_FALSE(times.contains("ZPFileTable"));  // bookkeeping is not the server's
    EXPECT_FALSE(times.contains("DeleteTimes"));

    const json user = store->getUserTableUpdateTimes();
    EXPECT_FALSE(user.contains("tableTimes"));
    // The fraction has to survive, so the time is carried as a double and not cut to a whole
    // number.
    EXPECT_DOUBLE_EQ(user["KaloOwnedItems"].get<double>(), 1500000000000.5);
    EXPECT_DOUBLE_EQ(user["KaloUsers"].get<double>(), 0.0);
    EXPECT_FALSE(user.contains("KaloGun"));

    const json all = store->getAllTableUpdateTimes();
    // The sizes add up exactly, which shows that no table is in both groups and none is lost when
    // they are joined, here without the extra level.
    EXPECT_EQ(all.size(), times.size() + user.size());
    EXPECT_DOUBLE_EQ(all["KaloGun"].get<double>(), 10000.0);
    EXPECT_DOUBLE_EQ(all["KaloOwnedItems"].get<double>(), 1500000000000.5);
}

TEST_F(ZPZephrinObjectManagerTest, RemovingUserDataKeepsBundledRowsAndResetsDeleteTimes)
{
    ASSERT_TRUE(store->setRowValue(ZPRow("KaloOwnedItems", {{"key", "mine"}})));
    ASSERT_TRUE(store->setRowValue(ZPRow("KaloOwnedItems", {{"key", "shipped"}, {"zpBundled", "1"}})));
    // A "0" in zpBundled counts like no mark at all, so this row has to go together with "mine".
    ASSERT_TRUE(store->setRowValue(ZPRow("KaloOwnedItems", {{"key", "zero"}, {"zpBundled", "0"}})));
    ASSERT_TRUE(store->setRowValue(ZPRow("KaloUsers", {{"key", "me"}})));
    addGun("Pistol");
    store->setServerDeleteTimeForType("KaloOwnedItems", 1234.5);
    // A delete time for a table that is not the user's, there to show that the removal resets just
    // the user's tables.
    store->setServerDeleteTimeForType("KaloGun", 99);
    EXPECT_DOUBLE_EQ(store->getServerDeleteTimeForType("KaloOwnedItems"), 1234.5);

    EXPECT_TRUE(store->removeUserSpecificPackages());
    EXPECT_EQ(keysOf(store->getPackagesForType("KaloOwnedItems")), std::vector<std::string>{"shipped"});
    EXPECT_EQ(store->itemCountForType("KaloUsers"), 0);
    EXPECT_TRUE(store->getPackageForType("KaloGun", "Pistol").exists);
    EXPECT_DOUBLE_EQ(store->getServerDeleteTimeForType("KaloOwnedItems"), -1);
    // KaloUsers never had a delete time and still reads -1, so the reset is applied to user tables
    // in general. KaloNews, never set and not the user's, reads 0, so -1 and 0 are different
    // states.
    EXPECT_DOUBLE_EQ(store->getServerDeleteTimeForType("KaloUsers"), -1);
    EXPECT_DOUBLE_EQ(store->getServerDeleteTimeForType("KaloGun"), 99);
    EXPECT_DOUBLE_EQ(store->getServerDeleteTimeForType("KaloNews"), 0);
}

TEST_F(ZPZephrinObjectManagerTest, RebootDeletionRunsOncePerProcess)
{
    ASSERT_TRUE(store->setRowValue(ZPRow("KaloSession", {{"key", "before"}})));
    addGun("Pistol");
    // The store remembers per process that this has run, so the test depends on no earlier call in
    // the same process. KaloSession is configured with deleteOnReboot and KaloGun is not.
    store->runRebootDeleteTablesIfNeeded();
    EXPECT_EQ(store->itemCountForType("KaloSession"), 0);
    EXPECT_EQ(store->itemCountForType("KaloGun"), 1);
    ASSERT_TRUE(store->setRowValue(ZPRow("KaloSession", {{"key", "after"}})));
    // The second call must do nothing, or rows written since the start would be lost in the middle
    // of a session.
    store->runRebootDeleteTablesIfNeeded();
    EXPECT_EQ(store->itemCountForType("KaloSession"), 1);
}

// ---- Transactions and threads ----

TEST_F(ZPZephrinObjectManagerTest, TransactionsCommitAllOrRollBackAll)
{
    store->beginTransaction();
    addGun("a");
    store->beginTransaction();  // nested: joins the outer one
    addGun("b");
    store->endTransaction();
    store->endTransaction();
    EXPECT_EQ(store->itemCountForType("KaloGun"), 2);

    store->beginTransaction();
    addGun("c");
    // The rollback has to undo both kinds of change: c disappears and the deleted a returns.
    store->deleteRow("KaloGun", "a");
    store->rollbackTransaction();
    EXPECT_EQ(sorted(keysOf(store->getPackagesForType("KaloGun"))), (std::vector<std::string>{"a", "b"}));

    // An unmatched end is reported and harmless.
    store->endTransaction();
    addGun("d");
    EXPECT_EQ(store->itemCountForType("KaloGun"), 3);
}

TEST_F(ZPZephrinObjectManagerTest, OtherThreadsSeeATransactionWhole)
{
    store->beginTransaction();
    addGun("a");
    // -1 is a value the count does not give, as an unknown table already answers 0, so it means
    // that the reader has not been answered yet.
    std::atomic<int> seen{-1};
    std::thread reader([&] { seen = store->itemCountForType("KaloGun"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(seen.load(), -1);  // waits for the transaction
    addGun("b");
    // Has to come before the join: the reader waits for this transaction to end, so joining first
    // would leave both threads waiting for each other.
    store->endTransaction();
    reader.join();
    // The reader sees a and b together and not the single row that existed when it asked.
    EXPECT_EQ(seen.load(), 2);
}

TEST_F(ZPZephrinObjectManagerTest, AWorkerThreadWritesWhileTheMainThreadReads)
{
    // The worker writes these in 20 transactions of 100 rows, so a count between two of them is a
    // multiple of 100.
    constexpr int kRows = 2000;
    std::thread worker([&] {
        for (int i = 0; i < kRows; i += 100) {
            store->beginTransaction();
            for (int j = i; j < i + 100; ++j)
                store->setRowValue(ZPRow("KaloPattern", {{"key", "p" + std::to_string(j)}, {"name", "n"}}));
            store->endTransaction();
        }
    });
    int last = 0;
    // Runs until the worker's last commit is visible. The counts may only grow, since nothing
    // deletes rows meanwhile.
    while (last < kRows) {
        const int count = store->itemCountForType("KaloPattern");
        EXPECT_EQ(count % 100, 0);  // whole transactions only
        EXPECT_GE(count, last);
        last = count;
        const std::vector<ZPRow> rows = store->getPackagesForTypeWhere("KaloPattern", "name = ?", {"n"});
        // The query runs after the count, and more rows may have been committed in between, so it
        // can return more rows than were counted but not fewer.
        EXPECT_GE(static_cast<int>(rows.size()), last);
    }
    worker.join();
    EXPECT_EQ(store->itemCountForType("KaloPattern"), kRows);
}

// ---- Backups ----

TEST_F(ZPZephrinObjectManagerTest, BackupIsACompleteCopyInDebugInfo)
{
    for (int i = 0; i < 50; ++i)
        addGun("g" + std::to_string(i));
    ASSERT_TRUE(store->setRowValue(ZPRow("KaloOwnedItems", {{"key", "o"}})));
    const std::string backup = ZPFileManager::getStoragePathForFile("debuginfo.dat");
    // Leaves something at the target so that the backup has to replace an existing file and not
    // just create a new one.
    zptest::writeFile(backup, "an old backup");
    ASSERT_TRUE(store->createBackupDatabase());
    // Opened read-only so that the check cannot create an empty database in place of a missing
    // backup.
    RawDatabase copy(backup, SQLITE_OPEN_READONLY);
    EXPECT_EQ(copy.value("SELECT COUNT(*) FROM KaloGun"), "50");
    EXPECT_EQ(copy.value("SELECT COUNT(*) FROM KaloOwnedItems"), "1");
    EXPECT_EQ(copy.value("PRAGMA user_version"), "3");
}

TEST_F(ZPZephrinObjectManagerTest, ABackupThatCannotBeWrittenFails)
{
    const std::string backup = ZPFileManager::getStoragePathForFile("debuginfo.dat");
    // A file left from an earlier backup would make create_directories() fail, so it is cleared
    // away first.
    fs::remove(backup);
    // The folder inside keeps the blocking directory from being empty, so simply removing the old
    // target does not make room for the file.
    fs::create_directories(backup + "/blocked");  // a folder where the file should go
    EXPECT_FALSE(store->createBackupDatabase());
}

}  // namespace
