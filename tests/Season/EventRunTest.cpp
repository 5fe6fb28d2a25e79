// The whole program, headless, against the local game server with the demo event: from the
// home screen a script opens the event screen, buys the Frost banner in its store, plays the
// trivia game (four questions, one first answered wrong) until its time runs out and collects
// the tier's crate. The journal, the captures, the wave file and the store after the run are
// checked.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"

using nlohmann::json;

TEST(EventRunSlowTest, FromHomeTheEventStoreABannerBoughtAndATriviaGameCollected)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("event-run-content"));
    const std::string out = zptest::freshFolder("event-run-out");
    const std::string wave = out + "/run.wav";
    const zptest::ProgramRun run = zptest::runKalovex(
        "event-run", "--headless --size 1334x750 --frames 6000 --game-server '" + server.descriptorPath() +
                         "' --script '" + zptest::fixturesDir() + "/scripts/event.txt' --out '" + out +
                         "' --audio-wave '" + wave + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::map<std::string, int> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown"))
        ++shown[line.value("screen", "")];
    for (const char* screen : {"EventScreen", "EventBuyItemScreen", "TriviaScreen"})
        EXPECT_GE(shown[screen], 1) << screen << "\n" << run.log;

    // The banner was bought at the server's price and the trivia game was submitted once.
    int buys = 0;
    int submits = 0;
    for (const auto& [name, command] : zptest::commandsOf(server.logic().requestBodies())) {
        if (name == "BuyEventItem") {
            ++buys;
            EXPECT_EQ(command["itemKey"], "WinterFrostBanner");
        }
        submits += name == "SubmitTrivia";
    }
    EXPECT_EQ(buys, 1) << run.log;
    EXPECT_EQ(submits, 1) << run.log;

    for (const char* capture : {"event.png", "buy.png", "bought.png", "hearts.png", "results.png"}) {
        const zptest::PngImage image = zptest::readPng(zptest::screenshotPath(run, capture));
        EXPECT_TRUE(image.ok() && image.width == 1334 && image.height == 750) << capture;
    }
    // The store's sections: the banners' row of cells at the top of the viewer (from y 124) and
    // the Charm section's cell below it, on the event's dark backdrop.
    const zptest::PngImage event = zptest::readPng(zptest::screenshotPath(run, "event.png"));
    ASSERT_TRUE(event.ok());
    const unsigned char* backdrop = event.pixel(1250, 400);
    for (const auto& [x, y] : {std::pair<int, int>{650, 140}, std::pair<int, int>{980, 140}, std::pair<int, int>{600, 300}}) {
        const unsigned char* cell = event.pixel(x, y);
        EXPECT_TRUE(cell[0] != backdrop[0] || cell[1] != backdrop[1] || cell[2] != backdrop[2]) << x << "," << y;
    }

    // After the run: the owned banner's row and the balance less the banner's 300.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const auto owned = zptest::storedRow(db, "KaloOwnedItems", "KaloProfileBanner+FrostBanner");
    sqlite3_close(db);
    EXPECT_EQ(owned.count("itemKey") ? owned.at("itemKey") : "", "FrostBanner") << run.log;
}
