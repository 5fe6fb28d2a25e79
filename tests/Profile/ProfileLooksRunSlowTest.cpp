// The whole program, headless, against the local game server: from the home screen's avatar a
// script opens the avatar selection, switches to the titles, picks an owned one on the left and
// leaves; the server keeps the chosen look ("SetProfile") and the title line shows it.

#include <gtest/gtest.h>

#include <map>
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

TEST(ProfileLooksRunSlowTest, TheHomeAvatarOpensTheSelectionAndLeavingSendsTheChosenTitle)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("profile-looks-content"));
    const std::string out = zptest::freshFolder("profile-looks-out");
    const ProgramRun run = zptest::runKalovex(
        "profile-looks", "--headless --size 1334x750 --frames 1500 --game-server '" + server.descriptorPath() +
                             "' --script '" + zptest::fixturesDir() + "/scripts/profile-looks.txt' --out '" + out + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    std::map<std::string, int> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown"))
        ++shown[line.value("screen", "")];
    EXPECT_EQ(shown["AvatarSelectScreen"], 1) << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.hidden", "AvatarSelectScreen").size(), 1u) << run.log;

    std::vector<json> sent;
    for (const auto& [name, command] : zptest::commandsOf(server.logic().requestBodies()))
        if (name == "SetProfile")
            sent.push_back(command);
    ASSERT_EQ(sent.size(), 1u) << run.log;
    EXPECT_EQ(sent[0].value("avatar", "?"), "Recruit");
    EXPECT_EQ(sent[0].value("banner", "?"), "FieldGreen");
    EXPECT_EQ(sent[0].value("titleLeft", "?"), "Veteran");
    EXPECT_EQ(sent[0].value("titleRight", "?"), "");

    // The title line under the name (at (-120, 520)) reads the new left title: "Rookie" before,
    // "Veteran" after the pick.
    const PngImage before = zptest::readPng(zptest::screenshotPath(run, "avatars.png"));
    const PngImage after = zptest::readPng(zptest::screenshotPath(run, "titles.png"));
    ASSERT_TRUE(before.ok() && after.ok() && before.width == 1334 && after.height == 750) << run.log;
    int differing = 0;
    for (int y = 104; y < 122; ++y)
        for (int x = 600; x < 700; ++x) {
            const unsigned char* a = before.pixel(x, y);
            const unsigned char* b = after.pixel(x, y);
            // The text's pixels, not the background the titles tab tints.
            differing += (a[0] > 150) != (b[0] > 150);
        }
    EXPECT_GT(differing, 30) << "the title line changed with the pick";
}
