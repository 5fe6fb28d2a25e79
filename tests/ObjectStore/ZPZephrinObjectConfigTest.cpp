/*
 * Checks the static configuration of the object store: stage addresses, table schemas and the
 * schema version, loaded from YAML or JSON. The configuration is shared by the whole process and
 * reached through static calls, so a test first sets up an ObjectStoreFixture, which puts a known
 * test configuration in place, and may then load another document over it. A refused load has to
 * return false, fill the error text and leave the former configuration in force. The last test
 * swaps in the shipped YAML and checks that the tables and columns named there are present.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStoreFixture.h"
#include "TestPaths.h"

namespace {

using json = nlohmann::json;

TEST(ZPZephrinObjectConfig, ReadsStagesOfTheCurrentStage)
{
    // The getters are static and take no object, so the fixture has to exist first: the "sandbox"
    // stage and version 3 expected below come from the configuration it loads.
    zptest::ObjectStoreFixture fixture;
    EXPECT_EQ(ZPZephrinObjectConfig::getCurrentStage(), "sandbox");
    EXPECT_EQ(ZPZephrinObjectConfig::getServerCommandEndpoint(), "https://sandbox.test.kalovex.example/command");
    EXPECT_EQ(ZPZephrinObjectConfig::getCDNPath(), "https://sandbox-cdn.test.kalovex.example/packages/");
    EXPECT_EQ(ZPZephrinObjectConfig::getWebImageResourcePath(), "https://sandbox-img.test.kalovex.example/web/");
    EXPECT_EQ(ZPZephrinObjectConfig::getSchemaVersion(), 3);
}

TEST(ZPZephrinObjectConfig, AddressesThatAreNotHttpsAreDropped)
{
    zptest::ObjectStoreFixture fixture;
    // The three addresses of the one stage differ in scheme: http, ftp and https. The load still
    // succeeds, so an address of the wrong scheme costs just its own value, which reads back as an
    // empty string, and not the whole document.
    json document = {{"SchemaVersion", 1},
                     {"CurrentStage", "plain"},
                     {"Stages",
                      {{"plain",
                        {{"CommandEndpoint", "http://plain.test.kalovex.example/command"},
                         {"CDNPath", "ftp://plain.test.kalovex.example/"},
                         {"WebImageResourcePath", "https://img.test.kalovex.example/"}}}}}};
    ASSERT_TRUE(ZPZephrinObjectConfig::loadFromJSON(document));
    EXPECT_EQ(ZPZephrinObjectConfig::getServerCommandEndpoint(), "");
    EXPECT_EQ(ZPZephrinObjectConfig::getCDNPath(), "");
    EXPECT_EQ(ZPZephrinObjectConfig::getWebImageResourcePath(), "https://img.test.kalovex.example/");
}

TEST(ZPZephrinObjectConfig, TablesCarryTheirFlagsAndPrimaryKeys)
{
    zptest::ObjectStoreFixture fixture;
    struct Case {
        std::string table;
        std::string primaryKey;
        bool userSpecific, deleteOnReboot, hasPackage, local, isSigned;
    };
    // The flags are filled by position, in the order userSpecific, deleteOnReboot, hasPackage,
    // local, isSigned. KaloGun's false, false, true, false, true therefore means a signed table
    // with packages.
    const std::vector<Case> cases = {
        {"KaloGun", "key", false, false, true, false, true},
        {"KaloOwnedItems", "key", true, false, false, false, false},
        {"KaloSession", "key", false, true, false, false, false},
        {"ZPFileTable", "fileKey", false, false, false, true, false},
        {"DeleteTimes", "tableName", false, false, false, true, false},
        {"ZPMaterial", "key", false, false, false, false, false},  // PrimaryKey defaults to "key"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const ZPObjectTableSchema* table = ZPZephrinObjectConfig::getTable(c.table);
        // An ASSERT, because the lines below dereference the pointer and getTable() answers null
        // for a name it does not know.
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->primaryKey, c.primaryKey);
        EXPECT_TRUE(table->hasColumn(c.primaryKey));
        EXPECT_EQ(table->userSpecific, c.userSpecific);
        EXPECT_EQ(table->deleteOnReboot, c.deleteOnReboot);
        EXPECT_EQ(table->hasPackage, c.hasPackage);
        EXPECT_EQ(table->local, c.local);
        EXPECT_EQ(table->isSigned, c.isSigned);
    }
    // Names match exactly, letter case included, so "kalogun" does not find KaloGun.
    EXPECT_EQ(ZPZephrinObjectConfig::getTable("kalogun"), nullptr);
    EXPECT_EQ(ZPZephrinObjectConfig::getTable(""), nullptr);
    const ZPObjectTableSchema* material = ZPZephrinObjectConfig::getTable("ZPMaterial");
    for (const char* column : {"R", "G", "B", "S"})
        EXPECT_TRUE(material->hasColumn(column)) << column;
}

TEST(ZPZephrinObjectConfig, NamesThatAreNotPlainIdentifiersAreRefused)
{
    zptest::ObjectStoreFixture fixture;
    // Each text is well-formed JSON that breaks one rule: a name with a space, a quote or a
    // leading digit, a column that is not a string, an index or key column missing from Columns,
    // an empty index, a list of the wrong shape, a schema version of 0 or none, or a root that is
    // not an object.
    const std::vector<std::string> bad = {
        R"({"SchemaVersion": 1, "Tables": {"Kalo Gun": {"Columns": ["key"]}}})",
        R"({"SchemaVersion": 1, "Tables": {"KaloGun\"; DROP": {"Columns": ["key"]}}})",
        R"({"SchemaVersion": 1, "Tables": {"KaloGun": {"Columns": ["key", "a\"b"]}}})",
        R"({"SchemaVersion": 1, "Tables": {"KaloGun": {"Columns": ["key", true]}}})",
        R"({"SchemaVersion": 1, "Tables": {"KaloGun": {"PrimaryKey": "1key"}}})",
        R"({"SchemaVersion": 1, "Tables": {"KaloGun": {"Columns": ["key"], "Indexes": [["name"]]}}})",
        R"({"SchemaVersion": 1, "Tables": {"KaloGun": {"Columns": ["key"], "Indexes": [[]]}}})",
        R"({"SchemaVersion": 1, "Tables": {"KaloGun": {"Columns": ["key"], "Indexes": ["key"]}}})",
        R"({"SchemaVersion": 1, "Tables": {"KaloGun": {"Columns": ["key"], "Indexes": [["key\"); DROP"]]}}})",
        R"({"SchemaVersion": 1, "Tables": {"KaloGun": {"Columns": ["key"], "KeyColumns": ["name"]}}})",
        R"({"SchemaVersion": 1, "Tables": {"KaloGun": {"Columns": ["key"], "KeyColumns": "key"}}})",
        R"({"SchemaVersion": 0})",
        R"({"Tables": {}})",
        R"([])",
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        const json document = json::parse(text);
        // Declared inside the loop so that it starts empty for each document; a message left from
        // the round before would satisfy the check below.
        std::string error;
        EXPECT_FALSE(ZPZephrinObjectConfig::loadFromJSON(document, &error));
        EXPECT_FALSE(error.empty());
        // The configuration in use stays as it was.
        EXPECT_NE(ZPZephrinObjectConfig::getTable("KaloGun"), nullptr);
    }
}

TEST(ZPZephrinObjectConfig, BookkeepingTablesAreAlwaysThere)
{
    zptest::ObjectStoreFixture fixture;
    // The document has no "Tables" at all and is still accepted, so both bookkeeping tables must
    // be added by the loader and not by the document.
    ASSERT_TRUE(ZPZephrinObjectConfig::loadFromJSON({{"SchemaVersion", 2}}));
    ASSERT_NE(ZPZephrinObjectConfig::getTable("ZPFileTable"), nullptr);
    ASSERT_NE(ZPZephrinObjectConfig::getTable("DeleteTimes"), nullptr);
    EXPECT_TRUE(ZPZephrinObjectConfig::getTable("ZPFileTable")->local);
}

TEST(ZPZephrinObjectConfig, AnUnreadableFileLeavesAUsableConfiguration)
{
    // The flow sequence is never closed, so the YAML cannot be parsed. The returned fixture is not
    // kept and ends with this statement; the getters below still answer because the configuration
    // is static.
    zptest::ObjectStoreFixture::withConfigText("Tables: [unclosed\n  - : :");
    EXPECT_EQ(ZPZephrinObjectConfig::getCurrentStage(), "");
    EXPECT_EQ(ZPZephrinObjectConfig::getServerCommandEndpoint(), "");
    EXPECT_NE(ZPZephrinObjectConfig::getTable("ZPFileTable"), nullptr);
    EXPECT_GE(ZPZephrinObjectConfig::getSchemaVersion(), 1);
}

TEST(ZPZephrinObjectConfig, TheShippedConfigurationIsComplete)
{
    zptest::ObjectStoreFixture fixture;
    std::string error;
    ASSERT_TRUE(ZPZephrinObjectConfig::loadFromFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml", &error))
        << error;
    EXPECT_EQ(ZPZephrinObjectConfig::getCurrentStage(), "prod");
    EXPECT_EQ(ZPZephrinObjectConfig::getServerCommandEndpoint().rfind("https://", 0), 0u);
    EXPECT_EQ(ZPZephrinObjectConfig::getCDNPath().rfind("https://", 0), 0u);
    EXPECT_EQ(ZPZephrinObjectConfig::getWebImageResourcePath().rfind("https://", 0), 0u);
    EXPECT_EQ(ZPZephrinObjectConfig::getSocialFreeKeys().size(), 5u);
    const std::vector<std::string> gameTables = {
        "ZPFileTable", "ZPMaterial", "KaloUsers", "KaloMenu", "KaloBadge", "KaloTileTexture", "KaloGun",
        "KaloAttachment", "KaloShell", "ZPDefault", "KaloMuzzleFlash", "ZPFont", "KaloPattern", "KaloOwnedCards",
        "KaloOwnedItems", "KaloConfig", "KaloProductToEarning", "KaloLoadouts", "KaloFavorites", "KaloUpvotes",
        "KaloContestTopics", "KaloActiveContests", "KaloEntries", "KaloFeatured", "KaloAbbreviation",
        "KaloUnreleasedGun", "KaloTeamStats", "KaloSticker", "KaloStickerSheet", "KaloCrate", "KaloPopupAd",
        "KaloSeasonTask", "KaloSeasons", "KaloUserSeasonStatus", "KaloCollectableCards",
        "KaloOwnedCollectableCards", "KaloUserCardCombine", "KaloMerge", "KaloMergeGroup",
        "KaloCollectableActiveMissions", "KaloReticle", "KaloRange", "KaloCollectableSets",
        "KaloCollectableSetVariant", "KaloCollectableCardStore", "KaloFollows", "KaloUserBlocking", "KaloNews",
        "KaloMarketOrders", "KaloSpecialOffer", "KaloPersonalPurchases", "KaloEvent", "KaloEventStoreItem",
        "KaloProfileBanner", "KaloProfileTitle", "KaloCollectableAvatars", "ZPRowDelete", "KaloBadLuckTracking", "KaloEmblemLayer",
        "KaloClanSpecialties", "KaloClanLevel", "KaloClanRewardStore", "KaloClanEmblemLayerStore",
        "KaloUserRewardComplete"};
    // Guards the list itself, so that a name lost while editing does not quietly shrink the test.
    ASSERT_EQ(gameTables.size(), 64u);
    for (const std::string& name : gameTables) {
        SCOPED_TRACE(name);
        const ZPObjectTableSchema* table = ZPZephrinObjectConfig::getTable(name);
        ASSERT_NE(table, nullptr);
        // Tables kept on this device alone need none of the columns checked below; ZPFileTable is
        // one of them.
        if (table->local)
            continue;
        for (const char* column : {"dateModified", "isActive", "productTarget"})
            EXPECT_TRUE(table->hasColumn(column)) << column;
        // The version, resolution and dependency columns are demanded just of tables whose rows
        // come with a package.
        if (!table->hasPackage)
            continue;
        for (const char* column : {"versionAvailable", "versionInstalled", "installedResolutions",
                                   "pixelsPerMillimeter", "dependencies"})
            EXPECT_TRUE(table->hasColumn(column)) << column;
    }
    EXPECT_NE(ZPZephrinObjectConfig::getTable("DeleteTimes"), nullptr);
    // The reward reveal names an avatar and draws it with its own shader.
    const ZPObjectTableSchema* avatars = ZPZephrinObjectConfig::getTable("KaloCollectableAvatars");
    ASSERT_NE(avatars, nullptr);
    EXPECT_TRUE(avatars->hasColumn("name"));
    EXPECT_TRUE(avatars->hasColumn("shader"));
    // The 64 names above and DeleteTimes make 65, so the shipped configuration holds one table
    // this test does not name. Adding a table there means raising this number.
    EXPECT_EQ(ZPZephrinObjectConfig::getTables().size(), 66u);
}

}  // namespace
