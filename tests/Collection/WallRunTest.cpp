// The whole program, headless, against the game server with the demo content in which a new
// player owns only the demo pistol: from the home screen a script opens the collection and the
// pistol's card, names loadout 1 through the input popup and selects it, looks at the cards to
// collect and back, chooses "WALL" on the sort screen and drags the pistol on the wall with a
// long press, then goes back and quits.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"
#include "TestPaths.h"

using nlohmann::json;

namespace wall_run_test {

// Surface pixels on 1334 x 750: the collection and card screens are 1500 layout units high
// (x = 667 + X / 2, y = 375 - Y / 2), the wall 1000 (x = 667 + 0.75 X, y = 375 - 0.75 Y): the
// pistol's first slot (-308, 250) is at (436, 188).
const char* const kWallScript = R"(@1 await screen.shown screen HomeScreenV2
+300 down 1 262 645
+2 up 1 262 645
+0 await screen.shown screen CollectionScreen
+90 down 1 310 305
+2 up 1 310 305
+0 await screen.shown screen GunCardScreen
+90 down 1 1067 289
+2 up 1 1067 289
+0 await screen.shown screen LoadoutsScreen
+120 screenshot loadouts.png
+1 down 1 708 328
+2 up 1 708 328
+0 await screen.shown screen ZPInputScreen
+40 screenshot input.png
+1 down 1 667 275
+2 up 1 667 275
+10 text "Wall Star"
+10 down 1 817 525
+2 up 1 817 525
+60 screenshot renamed.png
+1 down 1 998 328
+2 up 1 998 328
+120 screenshot selected.png
+1 down 1 1067 462
+2 up 1 1067 462
+0 await screen.shown screen CardsToCollectScreen
+90 screenshot cards.png
+1 down 1 257 55
+2 up 1 257 55
+90 screenshot afterback.png
+1 down 1 727 50
+2 up 1 727 50
+0 await screen.shown screen SortScreen
+60 down 1 667 600
+4 move 1 667 560
+4 move 1 667 520
+4 move 1 667 480
+4 move 1 667 440
+4 move 1 667 400
+4 move 1 667 360
+4 move 1 667 325
+30 up 1 667 325
+60 screenshot sorted-scrolled.png
+1 down 1 667 654
+2 up 1 667 654
+0 await screen.shown screen GunWallScreen
+120 screenshot wall.png
+1 down 1 436 188
+50 move 1 436 188
+2 move 1 456 188
+2 move 1 476 188
+2 move 1 496 188
+2 move 1 516 188
+2 move 1 536 188
+2 move 1 556 188
+2 move 1 576 188
+2 move 1 596 188
+2 move 1 616 188
+2 move 1 636 188
+10 up 1 636 188
+60 screenshot wall-moved.png
+1 down 1 245 50
+2 up 1 245 50
+0 await screen.shown screen CollectionScreen
+30 quit
)";

// The shipped content with the pistol the only gun a new player owns, so it takes the wall's
// first slot: no other owned-item rows and no starting gun cards, and no start-up popups over
// the home screen.
std::string contentWithOnlyThePistolOwned(const std::string& folder)
{
    namespace fs = std::filesystem;
    fs::copy(zptest::gameServerContentDir(), folder, fs::copy_options::recursive);
    json collection = json::parse(zptest::readFile(folder + "/collection.json"));
    collection["tables"]["KaloOwnedItems"] = json::array();
    zptest::writeFile(folder + "/collection.json", collection.dump());
    json cards = json::parse(zptest::readFile(folder + "/cards.json"));
    // The gun cards of every content file (the sets' cards live in their own).
    std::set<std::string> gunCards;
    for (const auto& file : fs::directory_iterator(folder)) {
        if (file.path().extension() != ".json")
            continue;
        const json content = json::parse(zptest::readFile(file.path().string()));
        if (content.contains("tables") && content["tables"].contains("KaloCollectableCards"))
            for (const json& card : content["tables"]["KaloCollectableCards"])
                if (card["itemType"] == "KaloGun")
                    gunCards.insert(card["key"].get<std::string>());
    }
    json kept = json::array();
    for (const json& start : cards["collectableCards"]["startingCards"])
        if (!gunCards.count(start["card"].get<std::string>()))
            kept.push_back(start);
    cards["collectableCards"]["startingCards"] = kept;
    zptest::writeFile(folder + "/cards.json", cards.dump());
    zptest::dropWelcomeReward(folder);
    zptest::dropTriggeredOffers(folder);
    zptest::dropRejectedTradeNotice(folder);
    return folder;
}

bool isBlue(const unsigned char* p)
{
    return p[2] > p[0] + 60 && p[2] > 150;
}

// Whether two pixels differ by more than the rounding of a redraw.
bool differs(const unsigned char* a, const unsigned char* b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24;
}

// The pixels of the box around (cx, cy) that differ between two captures of the same wall: the
// tiles do not move under a long press, so they are where a gun's picture was or came to be.
std::vector<std::pair<int, int>> changedPixels(const zptest::PngImage& a, const zptest::PngImage& b, int cx, int cy)
{
    std::vector<std::pair<int, int>> changed;
    for (int y = std::max(0, cy - 110); y < std::min(a.height, cy + 110); ++y)
        for (int x = std::max(0, cx - 150); x < std::min(a.width, cx + 150); ++x)
            if (differs(a.pixel(x, y), b.pixel(x, y)))
                changed.emplace_back(x, y);
    return changed;
}

}  // namespace wall_run_test

using namespace wall_run_test;

TEST(WallRunSlowTest, LoadoutsCardsToCollectAndTheWallFromTheHomeScreen)
{
    const std::string folder = zptest::freshFolder("wall-run-files");
    zptest::InProcessGameServer server(contentWithOnlyThePistolOwned(folder + "/content"));
    const std::string script = folder + "/wall.txt";
    zptest::writeFile(script, kWallScript);
    const zptest::ProgramRun run = zptest::runKalovex(
        "wall-run", "--headless --size 1334x750 --frames 4000 --game-server '" + server.descriptorPath() +
                        "' --script '" + script + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::vector<std::string> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown")) {
        const std::string name = line.value("screen", "");
        if (name == "LoadoutsScreen" || name == "CardsToCollectScreen" || name == "SortScreen" || name == "GunWallScreen")
            shown.push_back(name);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"LoadoutsScreen", "CardsToCollectScreen", "SortScreen", "GunWallScreen"}))
        << run.log;

    // The active loadout's row shows the check mark and no button; the others "SELECT".
    const zptest::PngImage loadouts = zptest::readPng(folder + "/loadouts.png");
    ASSERT_TRUE(loadouts.ok() && loadouts.width == 1334 && loadouts.height == 750);
    EXPECT_FALSE(isBlue(loadouts.pixel(960, 167))) << "the active row has no button";
    int mark = 0;
    for (int y = 160; y < 175; ++y)
        for (int x = 990; x < 1006; ++x)
            mark += loadouts.pixel(x, y)[0] > 200 && loadouts.pixel(x, y)[1] > 200;
    EXPECT_GT(mark, 3) << "the check mark";
    for (int y : {315, 476, 637})
        EXPECT_TRUE(isBlue(loadouts.pixel(960, y))) << "SELECT at row y " << y;

    // The pistol's picture is drawn at its slot, (436, 188), and the drag took it 140 pixels
    // right (counted after the touch's 60-pixel start): where it was, the captures differ, and
    // each of its pixels there is found again 140 pixels to the right in the later capture.
    const zptest::PngImage wall = zptest::readPng(folder + "/wall.png");
    const zptest::PngImage moved = zptest::readPng(folder + "/wall-moved.png");
    ASSERT_TRUE(wall.ok() && moved.ok() && wall.width == 1334 && moved.width == 1334 && wall.height == 750 &&
                moved.height == 750);
    const std::vector<std::pair<int, int>> left = changedPixels(wall, moved, 436, 188);
    ASSERT_GT(left.size(), 2000u) << "the picture drawn at the slot, gone after the drag";
    long sumX = 0;
    long sumY = 0;
    std::size_t followed = 0;
    for (const auto& [x, y] : left) {
        sumX += x;
        sumY += y;
        followed += x + 140 < moved.width && !differs(wall.pixel(x, y), moved.pixel(x + 140, y));
    }
    const long n = static_cast<long>(left.size());
    EXPECT_NEAR(static_cast<double>(sumX) / n, 436.0, 70.0) << "the picture's middle at the slot";
    EXPECT_NEAR(static_cast<double>(sumY) / n, 188.0, 70.0) << "the picture's middle at the slot";
    EXPECT_GT(followed, left.size() / 2) << "the same picture 140 pixels to the right after the drag";
    std::size_t distinct = 0;
    {
        std::set<std::tuple<int, int, int>> colours;
        for (const auto& [x, y] : left)
            colours.emplace(wall.pixel(x, y)[0], wall.pixel(x, y)[1], wall.pixel(x, y)[2]);
        distinct = colours.size();
    }
    EXPECT_GT(distinct, 3u) << "a picture of the pistol, not one flat box";

    // The name went to the server with loadout 1.
    int saves = 0;
    for (const auto& [name, command] : zptest::commandsOf(server.logic().requestBodies())) {
        if (name != "SetCardLoadout2")
            continue;
        ++saves;
        EXPECT_EQ(command.value("card", ""), "DemoPistol");
        EXPECT_EQ(command.value("loadoutIndex", -1), 1);
        const json design = json::parse(command.value("loadout", ""), nullptr, false);
        EXPECT_NE(design.dump().find("Wall Star"), std::string::npos) << command.dump();
    }
    EXPECT_EQ(saves, 1);

    // The card row: loadout 1 active and the place the drag left (140 pixels counted after the
    // touch's 60-pixel start, 186.67 units right of the first slot), waiting for the sync.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const auto card = zptest::storedRow(db, "KaloOwnedCards", "DemoPistol");
    sqlite3_close(db);
    ASSERT_TRUE(card.count("xLocation")) << "the pistol's card row";
    EXPECT_EQ(card.at("activeLoadout"), "1");
    EXPECT_EQ(card.at("yLocation"), "250.000000");
    EXPECT_NEAR(std::stod(card.at("xLocation")), -308.0 + 140.0 / 0.75, 0.01);
    EXPECT_EQ(card.at("needsSynced"), "1");
}
