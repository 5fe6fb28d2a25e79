// The whole program, headless, against the local game server with a store file: from the home
// screen a script opens the store and the rubies item's popup, looks at the pack's odds, goes
// back, buys the rubies pack through the crate confirmation and taps through its reveal.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"

using nlohmann::json;

namespace crates_run_test {

// The store's "guaranteed" highlight, (212, 175, 55), give or take the filtering.
int highlightPixels(const zptest::PngImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = image.pixel(x, y);
            count += p[0] > 180 && p[1] > 140 && p[1] < 205 && p[2] < 100;
        }
    return count;
}

int ownedCardCopies(const std::string& home)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    int copies = 0;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count FROM KaloOwnedCollectableCards", -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW)
            copies += sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return copies;
}

}  // namespace crates_run_test

using namespace crates_run_test;

TEST(CratesRunSlowTest, TheRubiesPackShowsItsOddsAndIsBoughtThroughTheCrateConfirmation)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("crates-run-content"));
    const std::string out = zptest::freshFolder("crates-run-out");
    const std::string storeFile = out + "/store.json";
    zptest::writeFile(storeFile, zptest::readFile(zptest::sourceDir() + "/Resources/DevStore.json"));
    const zptest::ProgramRun run = zptest::runKalovex(
        "crates-run", "--headless --size 1334x750 --frames 5000 --game-server '" + server.descriptorPath() +
                          "' --store-file '" + storeFile + "' --script '" + zptest::fixturesDir() +
                          "/scripts/crates.txt' --out '" + out + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    for (const char* screen : {"CollectableProbabilitiesPopupScreen", "CrateConfirmPurchaseScreen", "RewardsReceivedScreen"})
        EXPECT_EQ(zptest::screenEvents(run, "screen.shown", screen).size(), 1u) << screen << "\n" << run.log;
    // The purchase went out once the player had said yes, after the confirmation came up.
    const std::vector<json> confirm = zptest::screenEvents(run, "screen.shown", "CrateConfirmPurchaseScreen");
    const std::vector<json> reveal = zptest::screenEvents(run, "screen.shown", "RewardsReceivedScreen");
    ASSERT_FALSE(confirm.empty());
    ASSERT_FALSE(reveal.empty());
    EXPECT_LT(confirm[0].value("frame", 0), reveal[0].value("frame", 0));
    int packCommands = 0;
    for (const auto& [name, command] : zptest::commandsOf(server.logic().requestBodies()))
        if (name == "BuyCollectableCardPack") {
            ++packCommands;
            EXPECT_EQ(command.value("packName", ""), "Limited Pack");
            EXPECT_EQ(command.value("itemName", ""), "Demo Packs");
        }
    EXPECT_EQ(packCommands, 1);

    // The odds popup draws its guaranteed line in the store's highlight colour.
    const zptest::PngImage odds = zptest::readPng(zptest::screenshotPath(run, "odds.png"));
    ASSERT_TRUE(odds.ok()) << run.log;
    EXPECT_GT(highlightPixels(odds), 40) << "the guaranteed line";

    // The store holds the pack's three new cards beside the starting ones; the server took the
    // pack's price from the player's rubies.
    const json cards = json::parse(zptest::readFile(zptest::gameServerContentDir() + "/cards.json"));
    int starting = 0;
    for (const json& owned : cards["collectableCards"]["startingCards"])
        starting += owned.value("count", 0);
    EXPECT_EQ(ownedCardCopies(run.home), starting + 3);
    const json content = json::parse(zptest::readFile(zptest::gameServerContentDir() + "/content.json"));
    std::int64_t rubies = -1;
    server.logic().withStore([&](zpgameserver::PlayerStore& players) {
        const json accounts = players.query("SELECT player_id FROM accounts");
        if (accounts.size() == 1)
            rubies = zpgameserver::PlayerState(players, accounts[0]["player_id"].get<std::string>()).balance("Rubies");
    });
    EXPECT_EQ(rubies, content["startingCurrencies"].value("Rubies", 0) - 40);
}
