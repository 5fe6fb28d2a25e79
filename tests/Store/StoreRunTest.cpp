// The whole program, headless, against the local game server with a store file: from the home
// screen a script opens the store, opens the coin pack's popup, buys one pack and taps through
// its reveal, buys five at once (one merged reveal), then buys rubies for real money, which the
// server grants on the store's receipt.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"

using nlohmann::json;

namespace store_run_test {

const char* const kScript = R"(@1 await screen.shown screen HomeScreenV2
# The free coins pay for the packs; the store button is on the bottom bar.
+300 down 1 347 500
+2 up 1 347 500
+60 down 1 937 645
+2 up 1 937 645
+0 await screen.shown screen CollectableStoreScreen
+60 screenshot store.png
+1 down 1 499 304
+2 up 1 499 304
# The first item's view button, then the coin pack's buy button.
+0 await screen.shown screen CollectableStoreItemScreen
+60 down 1 354 644
+2 up 1 354 644
# The reveal's crate installs in real time; under load that takes longer than the taps' gaps.
+0 await screen.shown screen RewardsReceivedScreen
+500 down 1 667 540
+2 up 1 667 540
+200 down 1 667 540
+2 up 1 667 540
+0 await screen.shown screen RewardsReceivedProgressScreen
+150 down 1 667 695
+2 up 1 667 695
+0 await screen.hidden screen RewardsReceivedScreen
+60 screenshot stock.png
# Five at once: one merged reveal, tapped through part by part.
+1 down 1 504 644
+2 up 1 504 644
+0 await screen.shown screen RewardsReceivedScreen
+450 down 1 667 540
+2 up 1 667 540
+150 down 1 667 540
+2 up 1 667 540
+150 down 1 667 540
+2 up 1 667 540
+150 down 1 667 540
+2 up 1 667 540
+150 down 1 667 540
+2 up 1 667 540
+150 down 1 667 540
+2 up 1 667 540
+150 down 1 667 540
+2 up 1 667 540
+150 down 1 667 540
+2 up 1 667 540
+150 down 1 667 540
+2 up 1 667 540
+150 down 1 667 540
+2 up 1 667 540
+150 down 1 667 540
+2 up 1 667 540
+150 down 1 667 540
+2 up 1 667 540
+150 down 1 667 540
+2 up 1 667 540
+150 down 1 667 540
+2 up 1 667 540
+0 await screen.shown screen RewardsReceivedProgressScreen
+150 down 1 667 695
+2 up 1 667 695
+0 await screen.hidden screen RewardsReceivedScreen
+60 screenshot five.png
# Back to the store; a drag brings the rubies up.
+1 down 1 242 55
+2 up 1 242 55
+60 down 1 667 600
+2 move 1 667 500
+2 move 1 667 400
+2 move 1 667 300
+2 up 1 667 300
+120 screenshot rubies.png
+1 store-result rubies500 purchased
+1 down 1 667 571
+2 up 1 667 571
+120 quit
)";

// The coin pack draws from the demo group's standard cards, seeded by the new player's random
// identity; a first pack of two cards the player already has would leave out the set's progress
// that the script taps through. The player starts without any of them, so every first pack
// brings new ones.
std::string contentWithoutStartingPackCards()
{
    const std::string folder = zptest::contentWithoutWelcomeReward("store-content");
    std::set<std::string> pool;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        const json document = json::parse(zptest::readFile(file.path().string()));
        const json cards = document.value("tables", json::object()).value("KaloCollectableCards", json::array());
        for (const json& card : cards)
            if (card.value("setKey", "") == "DemoSet" && card.value("groupKey", "") == "Dawn Patrol" &&
                card.value("variantKey", "") == "Standard")
                pool.insert(card.value("key", ""));
    }
    const std::string cardsFile = folder + "/cards.json";
    json content = json::parse(zptest::readFile(cardsFile));
    json& starting = content["collectableCards"]["startingCards"];
    json kept = json::array();
    for (const json& owned : starting)
        if (!pool.count(owned.value("card", "")))
            kept.push_back(owned);
    EXPECT_LT(kept.size(), starting.size()) << "the demo group's standard cards are among the starting cards";
    starting = kept;
    zptest::writeFile(cardsFile, content.dump(2));
    return folder;
}

}  // namespace store_run_test

using namespace store_run_test;

TEST(StoreRunSlowTest, TheStoreSellsCoinPacksOneAndFiveAtATimeAndRubiesForMoney)
{
    const std::string contentFolder = contentWithoutStartingPackCards();
    zptest::InProcessGameServer server(contentFolder);
    const std::string folder = zptest::freshFolder("store-run-files");
    const std::string script = folder + "/store.txt";
    zptest::writeFile(script, kScript);
    const std::string storeFile = folder + "/store.json";
    zptest::writeFile(storeFile, zptest::readFile(zptest::sourceDir() + "/Resources/DevStore.json"));
    const zptest::ProgramRun run = zptest::runKalovex(
        "store-run", "--headless --size 1334x750 --frames 7000 --game-server '" + server.descriptorPath() +
                         "' --store-file '" + storeFile + "' --script '" + script + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // The store and the popup once each; one reveal for the single pack, one for the five.
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "CollectableStoreScreen").size(), 1u) << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "CollectableStoreItemScreen").size(), 1u);
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "RewardsReceivedScreen").size(), 2u);
    int packCommands = 0;
    for (const auto& [name, command] : zptest::commandsOf(server.logic().requestBodies()))
        if (name == "BuyCollectableCardPack") {
            ++packCommands;
            EXPECT_EQ(command.value("packName", ""), "Coin Pack");
            EXPECT_EQ(command.value("itemName", ""), "Demo Packs");
        }
    EXPECT_EQ(packCommands, 6);
    // The rubies were paid for in the store.
    std::vector<std::string> paid;
    for (const json& payment : zptest::journalEvents(run, "store.payment"))
        paid.push_back(payment.value("product", ""));
    EXPECT_EQ(paid, std::vector<std::string>{"com.kalovex.game.rubies500"}) << run.log;

    // The store's list: cells of several colours and their texts, not one flat fill.
    const zptest::PngImage list = zptest::readPng(folder + "/store.png");
    ASSERT_TRUE(list.ok()) << run.log;
    std::set<int> colours;
    for (int y = 160; y < 580; y += 2)
        for (int x = 200; x < 1130; x += 2) {
            const unsigned char* p = list.pixel(x, y);
            colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
    EXPECT_GT(colours.size(), 30u) << "colours in the store's cells";
    // The popup's stock label of the limited pack ("ONLY 10 OF 10 LEFT", drawn in orange).
    const zptest::PngImage stock = zptest::readPng(folder + "/stock.png");
    ASSERT_TRUE(stock.ok());
    int orange = 0;
    for (int y = 548; y < 566; ++y)
        for (int x = 840; x < 970; ++x) {
            const unsigned char* p = stock.pixel(x, y);
            orange += p[0] > 180 && p[1] > 110 && p[1] < 220 && p[2] < 120;
        }
    EXPECT_GT(orange, 40) << "the stock label's text";

    // The store rows: six coin packs sold, six bought by this player, two cards in each.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const auto set = zptest::storedRow(db, "KaloCollectableSets", "DemoSet");
    const auto personal = zptest::storedRow(db, "KaloPersonalPurchases", "cardpack_DemoSet_Dawn Patrol_Coin Pack");
    int cards = 0;
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count FROM KaloOwnedCollectableCards", -1, &statement, nullptr),
              SQLITE_OK);
    while (sqlite3_step(statement) == SQLITE_ROW)
        cards += sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    EXPECT_EQ(set.count("bought1") ? set.at("bought1") : "", "6");
    EXPECT_EQ(personal.count("quantity") ? personal.at("quantity") : "", "6");
    // The player's starting cards, then two cards a pack.
    const json content = json::parse(zptest::readFile(contentFolder + "/cards.json"));
    int starting = 0;
    for (const json& owned : content["collectableCards"]["startingCards"])
        starting += owned.value("count", 0);
    EXPECT_EQ(cards, starting + 6 * 2);

    // The server's record of the player: the claimed coins less six prices.
    std::int64_t coins = -1;
    std::int64_t claimed = -1;
    std::int64_t rubies = -1;
    server.logic().withStore([&](zpgameserver::PlayerStore& players) {
        const json accounts = players.query("SELECT player_id FROM accounts");
        if (accounts.size() != 1)
            return;
        zpgameserver::PlayerState player(players, accounts[0]["player_id"].get<std::string>());
        coins = player.balance("goldCoins");
        rubies = player.balance("Rubies");
    });
    // The rubies bought for money were granted once the server had checked the store's receipt.
    const json currencies = json::parse(zptest::readFile(zptest::gameServerContentDir() + "/content.json"));
    EXPECT_EQ(rubies, currencies["startingCurrencies"].value("Rubies", 0) + 500);
    EXPECT_EQ(server.commandsSent("VerifyStorePurchase").size(), 1u);
    const json home = json::parse(zptest::readFile(zptest::gameServerContentDir() + "/home.json"));
    claimed = home["homeRewards"].value("goldCoins", 0);
    EXPECT_EQ(coins, claimed - 6 * 25);
}
