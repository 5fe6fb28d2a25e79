// The whole program, headless, against the local game server, on the player's own way onto the
// range: the home screen's range button, the lobby, the gun picker's search typed in and a
// collected pistol taken, an owned reticle, practice and the range's leaderboards. A second run,
// for a player with no free game left, pays for the refill in the popup and reaches the lobby.
// The journals, the captures, the saved choices and the server's user records are checked.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPSecureDictionary.h"
#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "RangeRunScript.h"
#include "RunRecords.h"
#include "TestFiles.h"

namespace range_lobby_run_test {

using nlohmann::json;

using range_run_script::kHeight;
using range_run_script::kWidth;
using range_run_script::shownScreens;

// The shipped content for a run about the range: no clan, welcome reward, offers or notices
// over the screens; the player starts with the demo pistol's rare card and owns the red ring reticle,
// and has spent `spentUses` free games in a period that began now.
std::string runContent(const std::string& name, int spentUses)
{
    const std::string folder = zptest::clanlessContentFolder(name);
    const std::string cardsPath = folder + "/cards.json";
    json cards = json::parse(zptest::readFile(cardsPath));
    cards["collectableCards"]["startingCards"].push_back({{"card", "DemoPistolCardRare"}, {"count", 1}});
    zptest::writeFile(cardsPath, cards.dump(1));
    const double now = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count());
    const json owned = {{"key", "KaloReticle+RedRing"}, {"name", "Red Ring"}, {"dateModified", 2},
                        {"isActive", "1"}, {"productTarget", "128"}, {"itemType", "KaloReticle"},
                        {"itemKey", "RedRing"}, {"isFree", "0"}, {"rarity", "0"}};
    const json extra = {{"tables", {{"KaloOwnedItems", json::array({owned})}}},
                        {"newUserData", {{"rangeUses", spentUses}, {"lastRangeResetDate", now}}}};
    zptest::writeFile(folder + "/zz-lobby-run.json", extra.dump(1));
    return folder;
}

json savedSettings(const zptest::ProgramRun& run)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.home))
        if (entry.path().filename() == "Persistent_data_store-SecureDict.json")
            return json::parse(LoadSecureStringFromPath(entry.path().string()));
    return json();
}

// The player's rubies and used free games as the server keeps them.
std::pair<long, long> serverRecord(zptest::InProcessGameServer& server)
{
    json rubies;
    json uses;
    server.logic().withStore([&](zpgameserver::PlayerStore& store) {
        rubies = store.query("SELECT amount FROM currencies WHERE currency = 'Rubies' AND player_id NOT LIKE 'Demo%'");
        uses = store.query("SELECT rangeUses FROM range_players");
    });
    const auto number = [](const json& rows, const char* column) {
        return rows.size() == 1 && rows[0][column].is_number() ? rows[0][column].get<long>() : -1L;
    };
    return {number(rubies, "amount"), number(uses, "rangeUses")};
}

// A spent-use marker of the lobby (layout units) is drawn in its red at its centre.
bool markerDrawn(const zptest::PngImage& image, double layoutX, double layoutY)
{
    const unsigned char* p = image.pixel(static_cast<int>(kWidth / 2.0 + layoutX / 2.0), static_cast<int>(kHeight / 2.0 - layoutY / 2.0));
    return p[0] > 200 && p[1] < 120 && p[2] < 100;
}

}  // namespace range_lobby_run_test

using namespace range_lobby_run_test;

TEST(RangeLobbyRunSlowTest, FromTheHomeScreenThroughBothPickersToPractice)
{
    zptest::InProcessGameServer server(runContent("range-lobby-run-content", 1));
    const zptest::ProgramRun run = range_run_script::runScript("range-lobby-run", server, "lobby.txt", 9000);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::map<std::string, int> shown = shownScreens(run);
    for (const char* screen : {"TargetRangeSelectGunScreen", "RarityStatsPopupScreen", "ReticleSelectScreen", "TargetRangeScreen",
                               "TargetRangeLeaderboards"})
        EXPECT_EQ(shown[screen], 1) << screen << "\n" << run.log;
    EXPECT_GE(shown["TargetRangePrepScreen"], 1) << run.log;
    EXPECT_EQ(shown["ZPInputScreen"], 1);
    for (const char* capture : {"lobby.png", "guns.png", "rarity.png", "found.png", "chosen.png", "loadout.png", "reticles.png", "reticle.png",
                                "range.png", "leaderboards.png"}) {
        const zptest::PngImage image = zptest::readPng(zptest::screenshotPath(run, capture));
        EXPECT_TRUE(image.ok() && image.width == kWidth && image.height == kHeight) << capture;
    }

    // The lobby marks the one free game spent (the first marker, not the others), and the
    // loadout panel's gun name changes with the pistol taken (around (-580, 400)).
    const zptest::PngImage before = zptest::readPng(zptest::screenshotPath(run, "lobby.png"));
    const zptest::PngImage after = zptest::readPng(zptest::screenshotPath(run, "loadout.png"));
    ASSERT_TRUE(before.ok() && after.ok());
    EXPECT_TRUE(markerDrawn(before, -820, 650));
    EXPECT_FALSE(markerDrawn(before, -760, 650));
    EXPECT_FALSE(markerDrawn(before, -700, 650));
    int changed = 0;
    for (int y = 160; y < 192; ++y)
        for (int x = 250; x < 505; ++x)
            changed += std::memcmp(before.pixel(x, y), after.pixel(x, y), 3) != 0;
    EXPECT_GT(changed, 100) << "the gun name on the loadout panel";

    const json saved = savedSettings(run);
    EXPECT_EQ(saved.value("ActiveRangeCardKey", json()), json("DemoPistolCardRare")) << saved.dump();
    EXPECT_EQ(saved.value("ActiveRangeReticleKey", json()), json("RedRing")) << saved.dump();
    // Nothing was bought.
    EXPECT_EQ(serverRecord(server).first, 500);
}

TEST(RangeLobbyRunSlowTest, WithNoFreeGameLeftTheRefillLeadsToTheLobby)
{
    zptest::InProcessGameServer server(runContent("range-refill-run-content", 3));
    const zptest::ProgramRun run = range_run_script::runScript("range-refill-run", server, "lobby-refill.txt", 9000);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::map<std::string, int> shown = shownScreens(run);
    EXPECT_EQ(shown["TargetRangeNoRewardsScreen"], 1) << run.log;
    EXPECT_EQ(shown["TargetRangePrepScreen"], 1) << run.log;
    EXPECT_EQ(server.commandsSent("PayForRangeRewards").size(), 1u) << run.log;

    const zptest::PngImage refilled = zptest::readPng(zptest::screenshotPath(run, "refilled.png"));
    ASSERT_TRUE(refilled.ok());
    for (const double x : {-820.0, -760.0, -700.0})
        EXPECT_FALSE(markerDrawn(refilled, x, 650)) << "every free game is back: " << x;

    // The refill's 20 rubies, and the uses reset.
    const auto [rubies, uses] = serverRecord(server);
    EXPECT_EQ(rubies, 480);
    EXPECT_EQ(uses, 0);
    EXPECT_FALSE(savedSettings(run).contains("ActiveRangeCardKey")) << "nothing was chosen";
}
