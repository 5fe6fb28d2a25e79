// The whole program, headless, against the local game server (its content plus the demo pistol
// among the new player's guns, the one catalogue gun with the sheets to fire): from the home
// screen a script opens the collection, searches "demo", opens the pistol's card and taps its
// fire button, which reaches the firing screen because the pistol's row (bundled, then served)
// is signed. Afterwards every gun row of the run's store passes the signature test.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "RunRecords.h"
#include "TestFiles.h"
#include "TestPaths.h"

using nlohmann::json;
using zptest::ProgramRun;

namespace fire_from_card_run_test {

// Surface pixels on a 1334 x 750 surface (1500 layout units high, origin in the middle):
// x = 667 + X / 2, y = 375 - Y / 2. The card's fire button is at (800, 630).
const char* const kFireScript = R"(@1 await screen.shown screen HomeScreenV2
+300 down 1 262 645
+2 up 1 262 645
+0 await screen.shown screen CollectionScreen
+60 down 1 389 50
+2 up 1 389 50
+60 down 1 1097 50
+2 up 1 1097 50
+0 await screen.shown screen ZPInputScreen
+40 down 1 667 275
+2 up 1 667 275
+10 text "demo"
+10 down 1 817 525
+2 up 1 817 525
+90 down 1 429 353
+2 up 1 429 353
+0 await screen.shown screen GunCardScreen
+120 down 1 1067 60
+2 up 1 1067 60
+0 await screen.shown screen GunFiringScreen
+60 quit
)";

} // namespace fire_from_card_run_test

using namespace fire_from_card_run_test;

TEST(FireFromCardRunSlowTest, TheGunCardsFireButtonReachesTheFiringScreen)
{
    const std::string content = zptest::contentWithoutWelcomeReward("fire-from-card-content");
    zptest::writeFile(content + "/zz-owned-pistol.json", R"({"tables": {"KaloOwnedItems": [
        {"key": "KaloGun+DemoPistol", "name": "DemoPistol", "dateModified": 2, "isActive": "1", "productTarget": "128",
         "itemType": "KaloGun", "itemKey": "DemoPistol", "isFree": "0", "rarity": "0"}]}})");
    zptest::InProcessGameServer server(content);
    const std::string folder = zptest::freshFolder("fire-from-card-run-files");
    const std::string script = folder + "/fire.txt";
    zptest::writeFile(script, kFireScript);
    const ProgramRun run = zptest::runKalovex(
        "fire-from-card-run", "--headless --size 1334x750 --frames 3000 --game-server '" + server.descriptorPath() +
                                  "' --script '" + script + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::vector<std::string> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown")) {
        const std::string name = line.value("screen", "");
        if (name == "CollectionScreen" || name == "GunCardScreen" || name == "GunFiringScreen")
            shown.push_back(name);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"CollectionScreen", "GunCardScreen", "GunFiringScreen"})) << run.log;
    EXPECT_EQ(run.log.find("Data signature test failed"), std::string::npos) << run.log;

    // Every gun row the run stored, bundled and served, carries its signature.
    ASSERT_TRUE(ZPZephrinObjectConfig::loadFromFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    int checked = 0;
    for (const char* key : {"DemoPistol", "Glock17", "M1911", "AK-47"}) {
        SCOPED_TRACE(key);
        const auto stored = zptest::storedRow(db, "KaloGun", key);
        ASSERT_FALSE(stored.empty());
        ZPRow row("KaloGun", {stored.begin(), stored.end()});
        EXPECT_TRUE(row.isColored());
        ++checked;
    }
    sqlite3_close(db);
    ZPZephrinObjectConfig::reset();
    EXPECT_EQ(checked, 4);
}
