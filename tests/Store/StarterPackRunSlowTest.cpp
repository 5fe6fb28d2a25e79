// The whole program, headless, against the local game server with the bundled store file: the
// store's STARTER PACK is paid in the development store, the server checks the store's receipt
// and grants the pack, and the player sees its reveal; a second try is refused with a message.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "RunRecords.h"
#include "TestFiles.h"

using nlohmann::json;

namespace starter_pack_run_test {

constexpr int kWidth = 1334;
constexpr int kHeight = 750;

// The home screen takes taps once its rise has ended.
const char* const kScript = R"(@1 await screen.shown screen HomeScreenV2
+300 screenshot home.png
<node KaloMenu+V11_HomeScreen BuyButton 1 1>
+0 await screen.shown screen CollectableStoreScreen
+90 screenshot store.png
<node KaloMenu+V11_StoreScreen StarterButton 1 1>
+0 await screen.shown screen RewardsReceivedScreen
+240 screenshot starter-reveal.png
+1 down 1 667 540
+2 up 1 667 540
+151 down 1 667 540
+2 up 1 667 540
+151 down 1 667 540
+2 up 1 667 540
+151 down 1 667 540
+2 up 1 667 540
+151 down 1 667 540
+2 up 1 667 540
+151 down 1 667 540
+2 up 1 667 540
+151 down 1 667 540
+2 up 1 667 540
+151 down 1 667 540
+2 up 1 667 540
+151 down 1 667 695
+2 up 1 667 695
+150 await screen.hidden screen RewardsReceivedScreen
+60 screenshot after-reveal.png
<node KaloMenu+V11_StoreScreen StarterButton 1 1>
+0 await alert
+30 screenshot refused.png
+60 quit
)";

}  // namespace starter_pack_run_test

TEST(StarterPackRunSlowTest, TheStarterPackIsPaidVerifiedByTheServerGrantedAndRevealedOnce)
{
    using starter_pack_run_test::kHeight;
    using starter_pack_run_test::kScript;
    using starter_pack_run_test::kWidth;
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("starter-content"));
    const std::string folder = zptest::freshFolder("starter-run-files");
    std::vector<std::string> missing;
    const std::string script = folder + "/starter.txt";
    zptest::writeFile(script, zptest::expandLayoutTaps(kScript, kWidth, kHeight, &missing));
    for (const std::string& line : missing)
        ADD_FAILURE() << line;
    const zptest::ProgramRun run = zptest::runKalovex(
        "starter-run", "--headless --size 1334x750 --frames 5000 --game-server '" + server.descriptorPath() +
                           "' --store-file '" + zptest::sourceDir() + "/Resources/DevStore.json' --script '" + script +
                           "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // One payment, its receipt checked once, the pack revealed once.
    std::vector<std::string> paid;
    for (const json& payment : zptest::journalEvents(run, "store.payment"))
        paid.push_back(payment.value("product", ""));
    EXPECT_EQ(paid, std::vector<std::string>{"com.kalovex.game.everything1"}) << run.log;
    EXPECT_EQ(server.commandsSent("VerifyStorePurchase").size(), 1u);
    EXPECT_EQ(server.commandsSent("SetiAPToSpecial").size(), 2u);
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "RewardsReceivedScreen").size(), 1u) << run.log;

    // The second try is refused before any payment, and the player is told.
    const std::vector<json> alerts = zptest::journalEvents(run, "alert");
    ASSERT_EQ(alerts.size(), 1u) << run.log;
    EXPECT_EQ(alerts[0].value("message", ""), "Error: Already purchased") << alerts[0].dump();

    // The server's record: the starting rubies and the pack's 500.
    std::int64_t rubies = -1;
    server.logic().withStore([&](zpgameserver::PlayerStore& players) {
        const json accounts = players.query("SELECT player_id FROM accounts");
        if (accounts.size() == 1)
            rubies = zpgameserver::PlayerState(players, accounts[0]["player_id"].get<std::string>()).balance("Rubies");
    });
    const json content = json::parse(zptest::readFile(zptest::gameServerContentDir() + "/content.json"));
    EXPECT_EQ(rubies, content["startingCurrencies"].value("Rubies", 0) + 500);

    // The game's store holds the completed starter, so the offer is not made again.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    EXPECT_FALSE(zptest::storedRow(db, "KaloUserRewardComplete", "Specials--Starter").empty());
    sqlite3_close(db);

    // Back in the store, its rubies counter shows the grant.
    const json tree = json::parse(zptest::readFile(folder + "/after-reveal.tree.json"));
    std::vector<std::string> storeTexts;
    for (const json& screen : tree["screens"])
        if (screen.value("screen", "") == "CollectableStoreScreen")
            for (const json& label : screen["labels"])
                storeTexts.push_back(label.value("text", ""));
    EXPECT_NE(std::find(storeTexts.begin(), storeTexts.end(), "1,000"), storeTexts.end()) << tree.dump();

    // The reveal is drawn: its capture is not one flat fill.
    const zptest::PngImage reveal = zptest::readPng(folder + "/starter-reveal.png");
    ASSERT_TRUE(reveal.ok()) << run.log;
    EXPECT_GT(reveal.distinctColours(0, 0, kWidth, kHeight), 50u);
}
