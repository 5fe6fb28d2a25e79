// The whole program, headless, against the local game server with the demo card catalogue: from
// the home screen a script opens the card collection, switches to large cells, sorts by global
// count in the option picker, searches part of a card name through the search form, opens the
// first card, locks it, goes back and quits.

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

using nlohmann::json;
using zptest::PngImage;
using zptest::ProgramRun;

namespace card_collection_run_test {

// Surface pixels of the layouts' nodes on a 1334 x 750 surface (1500 layout units high, the
// origin in the middle): x = 667 + X / 2, y = 375 - Y / 2.
const char* const kScript = R"(@1 await screen.shown screen HomeScreenV2
+300 down 1 397 645
+2 up 1 397 645
+0 await screen.shown screen CardCollectionScreen
+120 screenshot small.png
+1 down 1 389 50
+2 up 1 389 50
+120 screenshot large.png
+1 down 1 727 50
+2 up 1 727 50
+0 await screen.shown screen ZPOptionSelectScreen
+40 down 1 667 311
+2 up 1 667 311
+120 screenshot sorted.png
+1 down 1 1097 50
+2 up 1 1097 50
+0 await screen.shown screen ZPInputScreen
+40 down 1 667 275
+2 up 1 667 275
+10 text "field"
+10 down 1 817 525
+2 up 1 817 525
+120 screenshot search.png
+1 down 1 350 391
+2 up 1 350 391
+0 await screen.shown screen CollectableCardScreen
+120 screenshot card.png
+1 down 1 587 685
+2 up 1 587 685
+120 screenshot locked.png
+1 down 1 267 685
+2 up 1 267 685
+120 screenshot back.png
+10 quit
)";

} // namespace card_collection_run_test

using namespace card_collection_run_test;

TEST(CardCollectionRunSlowTest, FromHomeThroughSizeSortSearchToALockedCardAndBack)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("card-collection-content"));
    const std::string folder = zptest::freshFolder("card-collection-run-files");
    const std::string script = folder + "/cards.txt";
    zptest::writeFile(script, kScript);
    const ProgramRun run = zptest::runKalovex(
        "card-collection-run", "--headless --size 1334x750 --frames 3600 --game-server '" + server.descriptorPath() +
                                   "' --script '" + script + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::vector<std::string> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown")) {
        const std::string name = line.value("screen", "");
        if (name == "HomeScreenV2" || name == "CardCollectionScreen" || name == "CollectableCardScreen")
            shown.push_back(name);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"HomeScreenV2", "CardCollectionScreen", "CollectableCardScreen"}))
        << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.hidden", "CollectableCardScreen").size(), 1u) << "back from the card";

    // The global counts were asked for at start-up; the lock went to the server once, for the
    // card the search found by its name ("AK-47 Field"), and its row came back locked.
    int globalCounts = 0;
    std::vector<json> flags;
    for (const auto& [name, command] : zptest::commandsOf(server.logic().requestBodies())) {
        globalCounts += name == "GetGlobalCardCountAndPrice";
        if (name == "SetCollectableCardFlags") {
            json body = command;
            body.erase("index");
            flags.push_back(body);
        }
    }
    EXPECT_EQ(globalCounts, 1);
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(flags[0].dump(), json::parse(R"({"command": "SetCollectableCardFlags", "locked": true, "card": "DemoAK47Common"})").dump());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const auto stored = zptest::storedRow(db, "KaloOwnedCollectableCards", "DemoAK47Common");
    sqlite3_close(db);
    EXPECT_EQ(stored.count("locked") ? stored.at("locked") : "", "1");

    // The first grid lists the owned cards only, each on its count disc: the one owned award
    // first, alone in its row, and the owned legendary card under it. After the search in large
    // cells, the AK-47 Field card carries the green buy flag with its price (40 moved to 41 by
    // the price points) and the red sell flag; the card screen writes the rarity in its colour.
    const PngImage small = zptest::readPng(folder + "/small.png");
    const PngImage search = zptest::readPng(folder + "/search.png");
    const PngImage card = zptest::readPng(folder + "/card.png");
    for (const PngImage* image : {&small, &search, &card})
        ASSERT_TRUE(image->ok() && image->width == 1334 && image->height == 750) << run.log;
    auto near = [](const unsigned char* p, int r, int g, int b) {
        return std::abs(p[0] - r) <= 12 && std::abs(p[1] - g) <= 12 && std::abs(p[2] - b) <= 12;
    };
    auto whiteIn = [](const PngImage& image, int left, int top, int right, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += image.pixel(x, y)[0] > 200 && image.pixel(x, y)[1] > 200 && image.pixel(x, y)[2] > 200;
        return count;
    };
    for (int row : {0, 266}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(near(small.pixel(309, 208 + row), 30, 30, 36)) << "the count disc, left of its count";
        EXPECT_GT(whiteIn(small, 314, 200 + row, 326, 214 + row), 10) << "its count";
    }
    EXPECT_TRUE(near(small.pixel(478, 196), 20, 22, 33)) << "no second award: the others are not owned";
    // The cards' pictures come from the game server: the award's and the legendary card's frames,
    // the award's gun on its background, and the large picture on the card screen.
    EXPECT_TRUE(near(small.pixel(205, 300), 228, 142, 5)) << "the award card's frame";
    EXPECT_TRUE(near(small.pixel(270, 285), 190, 107, 117)) << "its gun";
    EXPECT_TRUE(near(small.pixel(230, 350), 77, 44, 48)) << "its background";
    EXPECT_TRUE(near(small.pixel(205, 560), 228, 142, 5)) << "the legendary card's frame";
    EXPECT_TRUE(near(card.pixel(760, 232), 190, 107, 117)) << "the card screen's picture";
    EXPECT_TRUE(near(search.pixel(230, 205), 40, 170, 70)) << "the buy flag";
    EXPECT_GT(whiteIn(search, 211, 200, 297, 228), 50) << "its price";
    EXPECT_TRUE(near(search.pixel(225, 566), 200, 50, 50)) << "the sell flag";
    // The details' rarity value, where the capture's tree file says it is drawn.
    json rarityBox;
    const json tree = json::parse(zptest::readFile(folder + "/card.tree.json"), nullptr, false);
    for (const json& screen : tree.value("screens", json::array()))
        for (const json& label : screen.value("labels", json::array()))
            if (label.value("node", "") == "Rarity_Value")
                rarityBox = label["rect"];
    ASSERT_EQ(rarityBox.size(), 4u) << tree.dump();
    int brightest = 0;
    const unsigned char* rarity = nullptr;
    const int left = rarityBox[0].get<int>(), top = rarityBox[1].get<int>();
    for (int y = top; y < top + rarityBox[3].get<int>(); ++y)
        for (int x = left; x < left + rarityBox[2].get<int>(); ++x)
            if (const unsigned char* p = card.pixel(x, y); p[0] + p[1] + p[2] > brightest) {
                brightest = p[0] + p[1] + p[2];
                rarity = p;
            }
    ASSERT_NE(rarity, nullptr);
    // Strokes about a pixel wide cover no pixel wholly: the brightest is the grey at most, a
    // little darker where the background shows through, and far from the labels' white.
    EXPECT_TRUE(rarity[0] <= 171 + 12 && rarity[1] <= 175 + 12 && rarity[2] <= 173 + 12 && rarity[1] >= 175 * 4 / 5 &&
                std::abs(rarity[0] - rarity[1]) <= 12 && std::abs(rarity[1] - rarity[2]) <= 12)
        << "the common rarity's grey, not the labels' white: " << int(rarity[0]) << "," << int(rarity[1]) << ","
        << int(rarity[2]);
}
