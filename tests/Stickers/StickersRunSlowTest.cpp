// The whole program, headless, against the local game server with the app group folder set:
// from start-up the script of tests/fixtures/scripts/stickers.txt goes to the demo pistol's
// customise hub, its sticker tab, the sheet picker, the complete Wildlife sheet (its badge is
// claimed), the Starter sheet, the details of a sticker never owned, then puts an owned sticker
// on the gun, drags it, turns it with a second finger and saves. The script's touch points come
// from the shipped layouts and the gun's own size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../Customisation/CustomiseRunKit.h"
#include "Foundation/ZPYAML.h"
#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "GameServerLogic.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "RunRecords.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace stickers_run_test {

using nlohmann::json;
using zptest::LayoutPoint;
using zptest::PngImage;

constexpr int kWidth = 1334;
constexpr int kHeight = 750;

// The gun's picture in the editor: the full-screen preview fits the gun's size in millimetres
// into its share of the surface (its "MaxWidth" and "MaxHeight"), centred.
struct GunFrame {
    double pixelsPerMM = 0;
    int x(double mm) const { return static_cast<int>(std::lround(kWidth / 2.0 + mm * pixelsPerMM)); }
    int y(double mm) const { return static_cast<int>(std::lround(kHeight / 2.0 - mm * pixelsPerMM)); }
};

GunFrame demoPistolFrame()
{
    const json package =
        ZPYAML::readYAMLFileAtPath(zptest::sourceDir() + "/Resources/Packages/KaloGun+DemoPistol+Package.yaml");
    const json previews = ZPYAML::readYAMLFileAtPath(zptest::sourceDir() + "/Resources/ZephrinPreviewConfig.yaml");
    const double width = package["Row"].value("widthInMM", 0.0);
    const double height = package["Row"].value("heightInMM", 0.0);
    const json type = previews.contains("PreviewTypes") ? previews["PreviewTypes"]["FullScreenSkinning"]
                                                        : previews["FullScreenSkinning"];
    const double maxWidth = type.value("MaxWidth", 0.0), maxHeight = type.value("MaxHeight", 0.0);
    if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0)
        return {};
    return GunFrame{std::min(maxWidth * kWidth / width, maxHeight * kHeight / height)};
}

std::string at(const LayoutPoint& point)
{
    const double scale = kHeight / 1500.0;
    return std::to_string(std::lround(kWidth / 2.0 + point.x * scale)) + " " +
           std::to_string(std::lround(kHeight / 2.0 - point.y * scale));
}

// The sheet picker's tile: columns of 18 % of the grid's width after a margin, rows of 1.35
// tiles, the first a tile below the grid's top.
LayoutPoint tilePoint(int column, int row)
{
    const LayoutPoint grid = zptest::layoutNodePoint("KaloMenu+SelectStickerSheetScreen", "ScrollContainer");
    const json layout = ZPYAML::readYAMLFileAtPath(zptest::sourceDir() +
                                                   "/Resources/Packages/KaloMenu+SelectStickerSheetScreen+Data.yaml");
    double width = 0, height = 0;
    for (const json& node : layout["Clusters"]["Main"]["Nodes"])
        if (node.value("Name", "") == "ScrollContainer") {
            width = node["Dimensions"].value("Width", 0.0);
            height = node["Dimensions"].value("Height", 0.0);
        }
    const double tile = 0.18 * width / height;
    const double fromLeft = 0.18 * column + (column + 1) * 0.01666666 + 0.09;
    const double fromTop = tile * (1.0 + 1.35 * row);
    LayoutPoint point;
    point.x = grid.x - width / 2.0 + width * fromLeft;
    point.y = grid.y + height / 2.0 - height * fromTop;
    point.found = grid.found && width > 0 && height > 0;
    return point;
}

// The fixture script with its place lines expanded.
std::string expandedScript(std::string& problems)
{
    const GunFrame gun = demoPistolFrame();
    std::istringstream lines(zptest::readFile(zptest::fixturesDir() + "/scripts/stickers.txt"));
    std::string out, line;
    while (std::getline(lines, line)) {
        if (line == "@route") {
            out += customise_run_kit::kToTheSkinEditor;
            continue;
        }
        std::istringstream words(line);
        std::string timing, verb;
        words >> timing >> verb;
        const auto tapAt = [&](const LayoutPoint& point, const std::string& finger, const std::string& what) {
            if (!point.found)
                problems += "no point for " + what + "\n";
            out += timing + " down " + finger + " " + at(point) + "\n+2 up " + finger + " " + at(point) + "\n";
        };
        if (verb == "tap") {
            std::string finger, package, node;
            words >> finger >> package >> node;
            tapAt(zptest::layoutNodePoint(package, node), finger, package + " " + node);
        } else if (verb == "tapsheet") {
            std::string finger, sheet, node;
            words >> finger >> sheet >> node;
            const std::string file = zptest::builtBundleDir() + "/Packages/KaloStickerSheet+" + sheet + "+Data.yaml";
            tapAt(zptest::layoutNodePointInFile(file, node), finger, sheet + " " + node);
        } else if (verb == "tile") {
            std::string finger;
            int column = 0, row = 0;
            words >> finger >> column >> row;
            tapAt(tilePoint(column, row), finger, "tile " + std::to_string(column));
        } else if (verb == "gun") {
            std::string kind, finger;
            double x = 0, y = 0;
            words >> kind >> finger >> x >> y;
            if (gun.pixelsPerMM <= 0)
                problems += "no gun size\n";
            out += timing + " " + kind + " " + finger + " " + std::to_string(gun.x(x)) + " " + std::to_string(gun.y(y)) + "\n";
        } else {
            out += line + "\n";
        }
    }
    return out;
}

// A sticker of that key with a turn, anywhere in the design's skin.
bool holdsTurnedSticker(const json& value, const std::string& key)
{
    if (value.is_object()) {
        if (value.value("K", json()) == json(key) && value.contains("R") && value["R"].is_number() &&
            value["R"].get<double>() != 0.0)
            return true;
        for (const auto& member : value.items())
            if (holdsTurnedSticker(member.value(), key))
                return true;
    } else if (value.is_array()) {
        for (const json& entry : value)
            if (holdsTurnedSticker(entry, key))
                return true;
    }
    return false;
}

}  // namespace stickers_run_test

using namespace stickers_run_test;

TEST(StickersRunSlowTest, FromTheCollectionToASavedDesignWithATurnedSticker)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("stickers-content"));
    const std::string folder = zptest::freshFolder("stickers-run-files");
    std::string problems;
    const std::string script = expandedScript(problems);
    ASSERT_EQ(problems, "");
    zptest::writeFile(folder + "/stickers.txt", script);
    const std::string appGroup = zptest::freshFolder("stickers-app-group");
    ASSERT_EQ(setenv("KALOVEX_APP_GROUP_DIR", appGroup.c_str(), 1), 0);
    const zptest::ProgramRun run = zptest::runKalovex(
        "stickers-run", "--headless --size 1334x750 --frames 6000 --game-server '" + server.descriptorPath() +
                            "' --script '" + folder + "/stickers.txt' --out '" + folder + "'");
    unsetenv("KALOVEX_APP_GROUP_DIR");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::map<std::string, int> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown"))
        ++shown[line.value("screen", "")];
    for (const char* screen : {"SelectStickerSheetScreen", "StickerSheetScreen", "StickerDetailsScreen", "StickerEditorScreen"})
        EXPECT_GE(shown[screen], 1) << screen << "\n" << run.log;
    EXPECT_EQ(shown["StickerSheetScreen"], 2) << "Wildlife, then Starter";

    // Placing selects the sticker: the gun's picture is drawn again, the rest of its skin dimmed.
    const PngImage before = zptest::readPng(folder + "/before.png");
    const PngImage placed = zptest::readPng(folder + "/placed.png");
    ASSERT_TRUE(before.ok() && placed.ok()) << run.log;
    ASSERT_TRUE(before.width == kWidth && placed.width == kWidth);
    const GunFrame gun = demoPistolFrame();
    ASSERT_GT(gun.pixelsPerMM, 0.0);
    int changedOnGun = 0, changedElsewhere = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* b = before.pixel(x, y);
            const unsigned char* p = placed.pixel(x, y);
            const bool changed = std::abs(b[0] - p[0]) + std::abs(b[1] - p[1]) + std::abs(b[2] - p[2]) > 24;
            const bool onGun = x >= gun.x(-55) && x < gun.x(55) && y >= gun.y(45) && y < gun.y(-45);
            (onGun ? changedOnGun : changedElsewhere) += changed;
        }
    EXPECT_GT(changedOnGun, 20000) << "the gun's picture";
    // Off the gun only the remove and undo buttons light up.
    EXPECT_LT(changedElsewhere, changedOnGun / 4);
    // The sticker itself is drawn where it was placed, on zone 1: gun pixels of the Fox's hue
    // (its art's fill, 172 127 75 in the demo content, lit) that were not there before.
    const auto foxLike = [](const unsigned char* p) {
        const double sum = p[0] + p[1] + p[2];
        return sum > 90 && std::abs(p[0] / sum - 172.0 / 374.0) < 0.035 &&
               std::abs(p[1] / sum - 127.0 / 374.0) < 0.035 && std::abs(p[2] / sum - 75.0 / 374.0) < 0.035;
    };
    int foxBefore = 0, foxAfter = 0;
    for (int y = gun.y(45); y < gun.y(-45); ++y)
        for (int x = std::max(0, gun.x(-55)); x < std::min(kWidth, gun.x(55)); ++x) {
            if (y < 0 || y >= kHeight)
                continue;
            const bool was = foxLike(before.pixel(x, y));
            foxBefore += was;
            foxAfter += !was && foxLike(placed.pixel(x, y));
        }
    EXPECT_GT(foxAfter, 4000) << "the sticker on the gun (" << foxBefore << " such pixels before)";

    // One badge claim, for the complete sheet; the claimed badge reached the player's record.
    const std::vector<json> claims = server.commandsSent("ClaimBadge");
    ASSERT_EQ(claims.size(), 1u) << run.log;
    EXPECT_NE(claims[0].dump().find("\"Wildlife\""), std::string::npos) << claims[0].dump();
    json badges;
    server.logic().withStore([&](zpgameserver::PlayerStore& players) {
        badges = players.query("SELECT badge, count FROM stickers_badges");
    });
    EXPECT_EQ(badges.dump(), json::array({{{"badge", "Wildlife"}, {"count", 1}}}).dump());

    // The save: the design's skin holds the Fox, turned.
    const std::vector<json> saves = server.commandsSent("SetCardLoadout2");
    ASSERT_EQ(saves.size(), 1u) << run.log;
    const json design = json::parse(saves[0].value("loadout", std::string("{}")), nullptr, false);
    ASSERT_TRUE(design.is_object() && design.contains("S")) << saves[0].dump();
    EXPECT_TRUE(holdsTurnedSticker(design["S"], "Starter-Fox")) << design.dump();
    customise_run_kit::expectStoredLoadout(run, saves[0], design);
}
