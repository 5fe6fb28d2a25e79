// The whole program, headless, against the local game server: from start-up the script of
// tests/fixtures/scripts/profile.txt opens the own profile from the home screen, chooses an
// owned avatar and a left title, opens DemoTrader from the follows list and unfollows him,
// follows DemoRival by his profile ID typed in lower case, opens the CP board and taps a row,
// unblocks DemoRival from the blocked players and opens the sticker sheets. The journal, the
// server's requests, the captures and the run's store are checked.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "GameServerLogic.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "RunRecords.h"
#include "TestFiles.h"

namespace profile_run_test {

using nlohmann::json;
using zptest::PngImage;
using zptest::ProgramRun;

// Pixels of a capture's region that are bright, as text is on the dark profile.
int brightPixels(const PngImage& image, int x0, int y0, int x1, int y1)
{
    int bright = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = image.pixel(x, y);
            bright += p[0] > 180 && p[1] > 150;
        }
    return bright;
}

}  // namespace profile_run_test

TEST(ProfileRunSlowTest, FromHomeTheProfileFollowsUnfollowsChoosesALookAndUnblocks)
{
    using namespace profile_run_test;
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("profile-run-content"));
    const std::string out = zptest::freshFolder("profile-run-out");
    const ProgramRun run = zptest::runKalovex(
        "profile-run", "--headless --size 1334x750 --frames 9000 --game-server '" + server.descriptorPath() +
                           "' --script '" + zptest::fixturesDir() + "/scripts/profile.txt' --out '" + out + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::map<std::string, int> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown"))
        ++shown[line.value("screen", "")];
    for (const char* screen :
         {"ProfileScreen", "AvatarSelectScreen", "TopPointsScreen", "BlockedUsersScreen", "SelectStickerSheetScreen"})
        EXPECT_GE(shown[screen], 1) << screen << "\n" << run.log;

    std::map<std::string, std::vector<json>> sent;
    for (const auto& [name, command] : zptest::commandsOf(server.logic().requestBodies()))
        sent[name].push_back(command);
    ASSERT_EQ(sent["SetProfile"].size(), 1u) << run.log;
    const json chosen = sent["SetProfile"][0];
    ASSERT_EQ(sent["UnfollowUser"].size(), 1u) << run.log;
    EXPECT_EQ(sent["UnfollowUser"][0]["userToUnfollow"], "DemoTrader");
    ASSERT_EQ(sent["FollowUser"].size(), 1u) << run.log;
    EXPECT_EQ(sent["FollowUser"][0]["userFollowed"], "DEMRV1");
    // DemoTrader from the follows, then the board row's player.
    ASSERT_GE(sent["GetUsersProfile"].size(), 2u) << run.log;
    EXPECT_EQ(sent["GetUsersProfile"][0]["otherUser"], "DemoTrader");
    EXPECT_NE(sent["GetUsersProfile"][1]["otherUser"], "DemoTrader");
    ASSERT_EQ(sent["SetUserBlock"].size(), 1u) << run.log;
    EXPECT_EQ(sent["SetUserBlock"][0]["targetUser"], "DemoRival");
    EXPECT_EQ(sent["SetUserBlock"][0]["doBlock"], false);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const auto trader = zptest::storedRow(db, "KaloFollows", "DemoTrader");
    const auto rival = zptest::storedRow(db, "KaloFollows", "DemoRival");
    const auto blocked = zptest::storedRow(db, "KaloUserBlocking", "DemoRival");
    sqlite3_close(db);
    EXPECT_TRUE(trader.empty());
    EXPECT_FALSE(rival.empty());
    EXPECT_TRUE(blocked.empty() || blocked.at("isActive") == "0");

    // The server keeps the chosen look as the player's record: a new avatar and left title.
    ASSERT_TRUE(chosen.contains("avatar") && chosen["avatar"].is_string()) << chosen.dump();
    ASSERT_TRUE(chosen.contains("titleLeft") && chosen["titleLeft"].is_string()) << chosen.dump();
    EXPECT_NE(chosen["titleLeft"], "Rookie") << chosen.dump();
    json looks = json::array();
    server.logic().withStore([&](zpgameserver::PlayerStore& players) {
        looks = players.query("SELECT avatar, left_title FROM profile_boards_looks");
    });
    ASSERT_EQ(looks.size(), 1u) << looks.dump();
    EXPECT_EQ(looks[0]["avatar"], chosen["avatar"]);
    EXPECT_EQ(looks[0]["left_title"], chosen["titleLeft"]);

    for (const char* capture : {"own.png", "title.png", "unfollowed.png", "followed.png", "blocked.png", "stickers.png"}) {
        const PngImage image = zptest::readPng(zptest::screenshotPath(run, capture));
        EXPECT_TRUE(image.ok() && image.width == 1334 && image.height == 750) << capture;
    }
}
