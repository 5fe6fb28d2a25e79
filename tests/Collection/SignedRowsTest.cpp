// The rows of signed tables the game holds: the bundle's are signed as the start-up scan
// installs them, and the local game server's rows land on them signed, giving every column the
// bundled packages set and keeping their numbers (a served row that dropped one would leave a
// value the signature does not cover; one that changed a size or a round count would build the
// gun differently).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../Screens/BundledScreensKit.h"
#include "GameContent.h"
#include "LoopbackGameServer.h"
#include "ObjectStore/ZPObjectStoreText.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "RowSigning.h"
#include "TestPaths.h"

namespace signed_rows_test {
using nlohmann::json;

class SignedRowsTest : public zptest::screens::BundledScreensFixture {};

} // namespace signed_rows_test

using namespace signed_rows_test;

TEST_F(SignedRowsTest, ServedRowsLandSignedOnTheBundledOnes)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const zpgameserver::RowSigning signing = zpgameserver::RowSigning::readFile(zptest::gameServerRowSigningFile());
    const json content = zpgameserver::GameContent::loadFolder(zptest::gameServerContentDir());
    int served = 0;
    int bundled = 0;
    for (const ZPObjectTableSchema& table : ZPZephrinObjectConfig::getTables()) {
        if (!table.isSigned)
            continue;
        EXPECT_TRUE(signing.signsTable(table.name)) << table.name;
        if (!content["tables"].contains(table.name))
            continue;
        for (const json& row : content["tables"][table.name]) {
            const std::string key = row["key"].get<std::string>();
            SCOPED_TRACE(table.name + " " + key);
            const ZPRow before = store->getPackageForType(table.name, key);
            if (before.exists) {
                ++bundled;
                EXPECT_TRUE(before.isColored()) << "signed as the scan installed it";
            }
            // As the game's "AddToTables" stores a served row: over the row it holds.
            ASSERT_TRUE(store->setRowValue(signing.signedRow(table.name, row), table.name));
            const ZPRow after = store->getPackageForType(table.name, key);
            ++served;
            EXPECT_TRUE(after.isColored());
            if (!before.exists)
                continue;
            // Every column the package's row sets is served (else the signature would not cover
            // the stored value), and a number keeps its value (the gun is built the same).
            for (const std::string& column : table.signedColumns) {
                if (before[column] == "NULL")
                    continue;
                EXPECT_TRUE(row.contains(column)) << column;
                double was = 0.0;
                if (ZPObjectStoreText::parseNumber(before[column], was)) {
                    double now = 0.0;
                    EXPECT_TRUE(ZPObjectStoreText::parseNumber(after[column], now) && now == was)
                        << column << ": " << before[column] << " became " << after[column];
                }
            }
        }
    }
    EXPECT_GE(served, 13) << "the demo pistol and the catalogue";
    EXPECT_GE(bundled, 13);
    const ZPRow pistol = store->getPackageForType("KaloGun", "DemoPistol");
    EXPECT_EQ(pistol["rounds"], "7.000000");
    EXPECT_EQ(pistol["widthInMM"], "110.000000");
}

// A served row of a table that is not signed goes out as it is; an unreadable settings file
// stops the server from starting rather than serving unsigned rows.
TEST_F(SignedRowsTest, OnlySignedTablesAreSignedAndBrokenSettingsAreRefused)
{
    const zpgameserver::RowSigning signing = zpgameserver::RowSigning::readFile(zptest::gameServerRowSigningFile());
    const json row = {{"key", "x"}, {"dateModified", 2}};
    EXPECT_EQ(signing.signedRow("KaloOwnedItems", row), row);
    const json signedGun = signing.signedRow("KaloGun", json{{"key", "G"}, {"dateModified", 2}, {"isActive", true}});
    EXPECT_EQ(signedGun["dateModified"], "2.000000");
    EXPECT_EQ(signedGun["isActive"], "1");
    EXPECT_EQ(signedGun["signature"].get<std::string>().size(), 32u);
    EXPECT_EQ(zpgameserver::RowSigning().signedRow("KaloGun", row), row) << "no settings: unsigned";

    const std::string folder = zptest::freshFolder("row-signing");
    for (const char* text : {"", "{}", R"({"suffix": 5, "tables": {}})", R"({"suffix": "s", "tables": {"KaloGun": "key"}})",
                             R"({"suffix": "s", "tables": {"KaloGun": [1]}})"}) {
        SCOPED_TRACE(text);
        zptest::writeFile(folder + "/settings.json", text);
        EXPECT_THROW(zpgameserver::RowSigning::readFile(folder + "/settings.json"), std::runtime_error);
    }
    EXPECT_THROW(zpgameserver::RowSigning::readFile(folder + "/missing.json"), std::runtime_error);
}
