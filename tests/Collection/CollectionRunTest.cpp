// The whole program, headless, against the local game server with the demo catalogue: from the
// home screen start-up lands on, a script opens the gun collection, switches to large cards,
// sorts by weight on the sort screen, searches "ak" through the search popup, opens the AK-47's
// card, scrolls it to its details list, requests the gun, closes the card, clears the
// search, opens an owned gun that has no card row yet and goes back home.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"
#include "TextCount.h"

using nlohmann::json;
using zptest::PngImage;
using zptest::ProgramRun;

namespace collection_run_test {

// Surface pixels of the layouts' nodes on a 1334 x 750 surface (1500 layout units high, the
// origin in the middle): x = 667 + X / 2, y = 375 - Y / 2.
const char* const kScript = R"(@1 await screen.shown screen HomeScreenV2
+300 down 1 262 645
+2 up 1 262 645
+0 await screen.shown screen CollectionScreen
+90 screenshot small.png
+1 down 1 389 50
+2 up 1 389 50
+90 screenshot large.png
+1 down 1 727 50
+2 up 1 727 50
+0 await screen.shown screen SortScreen
+60 screenshot sort.png
+1 down 1 667 600
+4 move 1 667 560
+4 move 1 667 520
+4 move 1 667 480
+4 move 1 667 440
+4 move 1 667 400
+4 move 1 667 360
+4 move 1 667 325
+30 up 1 667 325
+60 screenshot sorted-scrolled.png
+1 down 1 667 599
+2 up 1 667 599
+90 screenshot by-weight.png
+1 down 1 1097 50
+2 up 1 1097 50
+0 await screen.shown screen ZPInputScreen
+40 down 1 667 275
+2 up 1 667 275
+10 text "ak"
+10 down 1 817 525
+2 up 1 817 525
+90 screenshot search.png
+1 down 1 429 353
+2 up 1 429 353
+0 await screen.shown screen GunCardScreen
+90 screenshot card.png
+1 down 1 1067 577
+2 up 1 1067 577
+90 screenshot specs.png
+1 down 1 1067 405
+2 up 1 1067 405
+60 down 1 1067 635
+2 up 1 1067 635
+90 screenshot closed.png
+1 down 1 1097 50
+2 up 1 1097 50
+90 screenshot cleared.png
+1 down 1 429 353
+2 up 1 429 353
+90 screenshot second.png
+1 down 1 1067 635
+2 up 1 1067 635
+90 down 1 227 50
+2 up 1 227 50
+0 await screen.shown screen HomeScreenV2
+60 screenshot home.png
+10 quit
)";

} // namespace collection_run_test

using namespace collection_run_test;

TEST(CollectionRunSlowTest, FromHomeThroughSortSearchAndTwoGunCardsBackHome)
{
    // The demo pistol left out of the new player's guns, so the second row holds a gun not owned.
    const std::string content = zptest::contentWithoutWelcomeReward("collection-content");
    json loadouts = json::parse(zptest::readFile(content + "/loadouts.json"));
    loadouts.erase("tables");
    loadouts["startingLoadouts"] = json::array();
    zptest::writeFile(content + "/loadouts.json", loadouts.dump());
    zptest::InProcessGameServer server(content);
    const std::string folder = zptest::freshFolder("collection-run-files");
    const std::string script = folder + "/collection.txt";
    zptest::writeFile(script, kScript);
    const ProgramRun run = zptest::runKalovex(
        "collection-run", "--headless --size 1334x750 --frames 3600 --game-server '" + server.descriptorPath() +
                              "' --script '" + script + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // Navigation: the two gun cards are the AK-47's and the owned gun's without a card row.
    std::vector<std::string> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown")) {
        const std::string name = line.value("screen", "");
        if (name == "HomeScreenV2" || name == "CollectionScreen" || name == "SortScreen" || name == "GunCardScreen")
            shown.push_back(name);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"HomeScreenV2", "CollectionScreen", "SortScreen", "GunCardScreen",
                                               "GunCardScreen", "HomeScreenV2"}))
        << run.log;

    // The server heard one request for the AK-47, and the card row of the owned Glock 17 was asked
    // for once (a new account holds no card rows, so opening the AK-47 asked for its row too).
    int requests = 0;
    int glockRows = 0;
    for (const auto& [name, command] : zptest::commandsOf(server.logic().requestBodies())) {
        if (name == "RequestGun") {
            ++requests;
            json body = command;
            body.erase("index");
            EXPECT_EQ(body.dump(), json({{"command", "RequestGun"}, {"gunKey", "AK-47"}}).dump());
        }
        glockRows += name == "CreateGunStatusRow" && command.value("gun", "") == "Glock17";
    }
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(glockRows, 1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const auto stored = zptest::storedRow(db, "KaloOwnedCards", "Glock17");
    sqlite3_close(db);
    EXPECT_EQ(stored.count("card") ? stored.at("card") : "", "Glock17") << "the server's new row reached the store";

    // The grid in large cells: the owned AK-47's grey frame in the first cell, a gun the player
    // does not own darker below it; the search shows the announced AK-12 tinted red.
    const PngImage large = zptest::readPng(folder + "/large.png");
    const PngImage search = zptest::readPng(folder + "/search.png");
    const PngImage specs = zptest::readPng(folder + "/specs.png");
    for (const PngImage* image : {&large, &search, &specs})
        ASSERT_TRUE(image->ok() && image->width == 1334 && image->height == 750) << run.log;
    auto near = [](const unsigned char* p, int r, int g, int b) {
        return std::abs(p[0] - r) <= 12 && std::abs(p[1] - g) <= 12 && std::abs(p[2] - b) <= 12;
    };
    EXPECT_TRUE(near(large.pixel(265, 350), 153, 153, 153)) << "owned frame";
    EXPECT_TRUE(near(large.pixel(740, 620), 51, 51, 51)) << "not-owned frame";
    EXPECT_TRUE(near(search.pixel(265, 350), 153, 153, 153)) << "the AK-47 first";
    EXPECT_TRUE(near(search.pixel(740, 350), 160, 25, 25)) << "the unreleased AK-12 in red";
    // The details list's red header rules across the list, scrolled up by the info button.
    int rule = 0;
    for (int y = 0; y < 750; ++y)
        for (int x = 40; x < 860; ++x)
            rule += near(specs.pixel(x, y), 175, 25, 25);
    EXPECT_GT(rule, 700) << "the red header rule";
}
