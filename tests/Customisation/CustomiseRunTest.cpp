// The whole program, headless, against the local game server: from the home screen a script
// opens the collection ("gunsTapped"), finds the demo pistol, opens its card and taps "PAINT"
// ("paintButtonTapped"); in the skin editor it opens the orb, picks the red swatch, closes the
// orb, taps the slide, strokes 30 pixels down the grip, undoes and redoes the stroke, adds the
// colour to the favourites and saves ("acceptEditsTapped"); it quits once the card is back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CustomiseRunKit.h"
#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"

using nlohmann::json;
using zptest::PngImage;
using zptest::ProgramRun;

namespace customise_run_test {

// Surface pixels on a 1334 x 750 surface (1500 layout units high, the origin in the middle):
// x = 667 + X / 2, y = 375 - Y / 2. The skin editor's orb rests at (1087, 455), the red swatch
// is the first of the palette file's (397, 720), the hub's undo and redo at (235, 389) and
// (235, 449), its save at (1077, 38); the favourite star sits beside the open orb (1067, 374).
// The pistol's slide is under (550, 180), its grip beside the magazine at x 810.
const std::string kScript = std::string(customise_run_kit::kToTheSkinEditor) + R"(+300 screenshot editor.png
+2 down 1 1087 455
+2 up 1 1087 455
+60 down 1 397 720
+2 up 1 397 720
+30 down 1 100 300
+2 up 1 100 300
+60 down 1 550 180
+2 up 1 550 180
+30 screenshot slide.png
+2 down 1 810 380
+1 move 1 810 382
+1 move 1 810 384
+1 move 1 810 386
+1 move 1 810 388
+1 move 1 810 390
+1 move 1 810 392
+1 move 1 810 394
+1 move 1 810 396
+1 move 1 810 398
+1 move 1 810 400
+1 move 1 810 402
+1 move 1 810 404
+1 move 1 810 406
+1 move 1 810 408
+1 move 1 810 410
+2 up 1 810 410
+30 screenshot grip.png
+2 down 1 235 389
+2 up 1 235 389
+30 screenshot undo.png
+2 down 1 235 449
+2 up 1 235 449
+30 screenshot redo.png
+2 down 1 1087 455
+2 up 1 1087 455
+60 down 1 1067 374
+2 up 1 1067 374
+30 down 1 100 300
+2 up 1 100 300
+60 down 1 1077 38
+2 up 1 1077 38
+0 await screen.shown screen GunCardScreen
+180 screenshot card.png
+10 quit
)";

}  // namespace customise_run_test

using namespace customise_run_test;

TEST(CustomiseRunSlowTest, PaintTheDemoPistolUndoRedoAndSaveTheDesign)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("customise-content"));
    const std::string folder = zptest::freshFolder("customise-run-files");
    const std::string script = folder + "/customise.txt";
    zptest::writeFile(script, kScript);
    const ProgramRun run = zptest::runKalovex(
        "customise-run", "--headless --size 1334x750 --frames 3600 --game-server '" + server.descriptorPath() +
                             "' --script '" + script + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // The hub and the skin editor over the card, then the card alone again: both hidden, the
    // card never.
    std::vector<std::string> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown")) {
        const std::string name = line.value("screen", "");
        if (name == "GunCardScreen" || name == "CustomizeGunScreen" || name == "SkinEditorScreen")
            shown.push_back(name);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"GunCardScreen", "CustomizeGunScreen", "SkinEditorScreen"})) << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.hidden", "CustomizeGunScreen").size(), 1u);
    EXPECT_EQ(zptest::screenEvents(run, "screen.hidden", "SkinEditorScreen").size(), 1u);
    EXPECT_TRUE(zptest::screenEvents(run, "screen.hidden", "GunCardScreen").empty());

    // The slide red after the tap, the grip after the stroke, the grip's old colour after the
    // undo and red again after the redo.
    const PngImage before = zptest::readPng(folder + "/editor.png");
    const PngImage slide = zptest::readPng(folder + "/slide.png");
    const PngImage grip = zptest::readPng(folder + "/grip.png");
    const PngImage undone = zptest::readPng(folder + "/undo.png");
    const PngImage redone = zptest::readPng(folder + "/redo.png");
    for (const PngImage* image : {&before, &slide, &grip, &undone, &redone})
        ASSERT_TRUE(image->ok() && image->width == 1334 && image->height == 750) << run.log;
    auto red = [](const unsigned char* p) { return p[0] > p[1] + 12 && p[0] > p[2] + 12; };
    // The lights move from frame to frame, so a lit colour is the same up to its brightness:
    // a scaled to b's brightness, then within three levels a channel.
    auto same = [](const unsigned char* a, const unsigned char* b) {
        const double scale = double(b[0] + b[1] + b[2]) / std::max(1, a[0] + a[1] + a[2]);
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] * scale - b[c]) > 3.0)
                return false;
        return true;
    };
    const int slideX = 550, slideY = 180, gripX = 810, gripY = 395;
    EXPECT_FALSE(red(before.pixel(slideX, slideY)));
    EXPECT_FALSE(red(before.pixel(gripX, gripY)));
    EXPECT_TRUE(red(slide.pixel(slideX, slideY))) << "the tapped slide";
    EXPECT_FALSE(red(slide.pixel(gripX, gripY)));
    EXPECT_TRUE(red(grip.pixel(gripX, gripY))) << "the stroked grip";
    EXPECT_TRUE(same(undone.pixel(gripX, gripY), before.pixel(gripX, gripY))) << "the grip's old colour";
    EXPECT_TRUE(red(undone.pixel(slideX, slideY))) << "the undo took back the stroke only";
    EXPECT_TRUE(red(redone.pixel(gripX, gripY))) << "the redone stroke";

    // One save, of a design holding the painted zones; the server's row reached the store.
    const std::vector<json> saves = server.commandsSent("SetCardLoadout2");
    ASSERT_EQ(saves.size(), 1u) << run.log;
    EXPECT_EQ(saves[0].value("card", ""), "DemoPistol");
    const json design = json::parse(saves[0].value("loadout", std::string("{}")), nullptr, false);
    ASSERT_TRUE(design.is_object()) << saves[0].dump();
    // The gun's own zones: 1 the slide, 3 the grip, both the red of the palette; the frame untouched.
    const json zones = design["S"]["Z"];
    ASSERT_TRUE(zones.is_object()) << design.dump();
    EXPECT_TRUE(zones.contains("1") && zones.contains("3") && !zones.contains("2")) << design.dump();
    ASSERT_TRUE(design["P"].is_array() && !design["P"].empty() && design["P"][0].is_array()) << design.dump();
    EXPECT_GT(design["P"][0][0].get<int>(), 200) << design.dump();
    EXPECT_LT(design["P"][0][1].get<int>(), 60) << design.dump();
    customise_run_kit::expectStoredLoadout(run, saves[0], design);

    // The favourite colour went into its checksummed dictionary in the home.
    bool favourites = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.home))
        favourites = favourites || entry.path().filename().string().rfind("FAV_MATERIALS", 0) == 0;
    EXPECT_TRUE(favourites) << "no FAV_MATERIALS file under " << run.home;
}
