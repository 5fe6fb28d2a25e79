// The whole program, headless, against the local game server: a script opens the demo pistol's
// gun card from the collection and taps "STICKERS", which turns the design's picture into a
// user sticker in the app group. Then the messaging app's stand-in, sharing that folder, loads
// the sticker plug-in and lists the game's sticker first under the gun's type.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "MessagesHost.h"
#include "RunRecords.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "TestPaths.h"

using nlohmann::json;

TEST(StickerShareRunSlowTest, TheGunCardsStickerReachesTheMessagesPlugIn)
{
    // Both processes find the app group through KALOVEX_APP_GROUP_DIR, a fresh folder here.
    const zptest::TempHome shared;
    const std::string group = shared.path() + "/AppGroup";
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("sticker-share-content"));
    const std::string out = zptest::freshFolder("sticker-share-out");
    const zptest::ProgramRun run = zptest::runKalovex(
        "sticker-share-run", "--headless --size 1334x750 --frames 3600 --game-server '" + server.descriptorPath() +
                                 "' --script '" + zptest::fixturesDir() + "/scripts/sticker-share.txt' --out '" + out +
                                 "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "GunCardScreen").size(), 1u) << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "ZPEasyPopupScreen").size(), 1u) << run.log;

    // The "added" notice's two buttons sit on its panel: the panel's colour beside, between,
    // above and below them (fractions of the layout's button row), their face inside.
    const zptest::PngImage added = zptest::readPng(out + "/added.png");
    ASSERT_TRUE(added.ok() && added.width == 1334 && added.height == 750) << run.log;
    const auto colourAt = [&](double fromLeft, double fromBottom) {
        const zptest::LayoutPoint point =
            zptest::layoutBoxPoint("KaloMenu+ZPEasyPopupScreen", "ButtonContainer", fromLeft, fromBottom, "Window");
        EXPECT_TRUE(point.found);
        const zptest::SurfacePixel pixel = zptest::surfacePixel(point, 1334, 750);
        return added.pixel(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
    };
    const auto near = [](const unsigned char* p, int r, int g, int b) {
        return std::abs(p[0] - r) <= 6 && std::abs(p[1] - g) <= 6 && std::abs(p[2] - b) <= 6;
    };
    const std::pair<double, double> onPanel[] = {{0.007, 0.5},     {0.5, 0.5},      {0.993, 0.5}, {0.28333, 0.03},
                                                 {0.28333, 0.97}, {0.71667, 0.03}, {0.71667, 0.97}};
    for (const auto& [fromLeft, fromBottom] : onPanel)
        EXPECT_TRUE(near(colourAt(fromLeft, fromBottom), 41, 43, 56)) << "no panel at " << fromLeft << ", " << fromBottom;
    for (const double fromLeft : {0.15, 0.85})
        EXPECT_TRUE(near(colourAt(fromLeft, 0.5), 60, 110, 200)) << "no button face at " << fromLeft;

    // The game's share: one entry in the index, its picture copied beside it, private files.
    const std::string index = group + "/UserStickers/UserStickers.json";
    ASSERT_TRUE(std::filesystem::exists(index)) << run.log;
    const json stored = json::parse(zptest::readFile(index), nullptr, false);
    ASSERT_TRUE(stored.is_object()) << zptest::readFile(index);
    ASSERT_EQ(stored["user_stickers_raw_data"].size(), 1u) << stored.dump();
    const json entry = stored["user_stickers_raw_data"][0];
    EXPECT_EQ(entry.value("sticker_type", ""), "Pistols") << entry.dump();
    EXPECT_FALSE(entry.value("display_name", "").empty()) << entry.dump();
    const std::string picture = group + "/UserStickers/" + entry.value("file_name", "");
    EXPECT_TRUE(std::filesystem::is_regular_file(picture)) << entry.dump();
    EXPECT_EQ(zptest::modeOf(picture) & 0777, 0600u);
    EXPECT_EQ(zptest::modeOf(group + "/UserStickers") & 0777, 0700u);

    // The extension, started afterwards on the same folder, lists it first under "PISTOLS" (the
    // filter list is read while it is presented). Members are read with value(): a missing one
    // fails its check rather than the test program.
    const std::vector<json> replies =
        zptest::playMessages("flag\nactivate\nsegue FilterSegue\nrows\nselect 1\ncount\nsticker 0\nflag\n");
    ASSERT_EQ(replies.size(), 8u);
    EXPECT_EQ(replies[0].value("StickerSendOccurred", true), false) << "nothing was sent before the activation";
    const json rows = replies[3].value("rows", json::array());
    ASSERT_GE(rows.size(), 2u) << replies[3].dump();
    EXPECT_EQ(rows[0], "All");
    EXPECT_EQ(rows[1], "PISTOLS");
    EXPECT_EQ(replies[4].value("title", ""), "PISTOLS") << replies[4].dump();
    EXPECT_GE(replies[5].value("count", 0), 2) << "the game's sticker and the stock pistols: " << replies[5].dump();
    const json first = replies[6].value("sticker", json());
    ASSERT_TRUE(first.is_object()) << replies[6].dump();
    EXPECT_EQ(first.value("description", ""), entry.value("display_name", "?")) << first.dump();
    EXPECT_EQ(first.value("path", ""), picture);
    EXPECT_EQ(replies[7].value("StickerSendOccurred", false), true);

    EXPECT_EQ(zptest::engineSymbolsThePlugInNeeds(), std::vector<std::string>());
}
