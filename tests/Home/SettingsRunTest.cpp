// The whole program, headless, against the local game server, with mail going to the outbox: from
// the home screen a script opens the settings, drags the music to 0, mails the debug data, closes
// the settings, opens them again, taps the hidden area eleven times, types the access code and
// picks "Advance Season Pass 25 Days" in the developer menu, closes it and quits.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "MailParts.h"
#include "RunRecords.h"
#include "TestFiles.h"
#include "TextCount.h"

using nlohmann::json;
using zptest::ProgramRun;

namespace settings_run_test {

// Surface pixels of the layouts' nodes on a 1334 x 750 surface (1500 layout units high, the
// origin in the middle): x = 667 + X / 2, y = 375 - Y / 2. The hidden area is the settings
// layout's lower right corner; the popups' buttons are the engine layouts'.
const char* const kScript = R"(@1 await screen.shown screen HomeScreenV2
# The home screen zooms in for a few seconds before it takes touches.
+300 down 1 1092 55
+2 up 1 1092 55
+0 await screen.shown screen AppSettingsScreen
# The music slider's knob, dragged past the track's left end.
+60 down 1 615 155
+4 move 1 500 155
+4 move 1 300 155
+4 up 1 300 155
+30 down 1 322 430
+2 up 1 322 430
+0 await screen.shown screen ZPEasyPopupScreen
# "EMAIL DATA", then "SEND EMAIL" in the popup that replaces it.
+60 down 1 900 474
+2 up 1 900 474
+60 down 1 818 474
+2 up 1 818 474
+60 down 1 1167 55
+2 up 1 1167 55
+90 down 1 1092 55
+2 up 1 1092 55
+0 await screen.shown screen AppSettingsScreen
)";

// The rest, after the eleven taps on the hidden area.
const char* const kAfterTaps = R"(+0 await screen.shown screen ZPInputScreen
+40 down 1 667 275
+2 up 1 667 275
+10 text "381927"
+10 down 1 517 525
+2 up 1 517 525
+0 await screen.shown screen ZPMultiSelectScreen
+60 down 1 667 369
+2 up 1 667 369
+30 down 1 267 65
+2 up 1 267 65
+60 quit
)";

std::string script()
{
    std::string text = kScript;
    for (int tap = 0; tap < 11; ++tap)
        text += std::string(tap == 0 ? "+60" : "+2") + " down 1 1217 695\n+2 up 1 1217 695\n";
    return text + kAfterTaps;
}

// The settings level of the environment store as the run left it on disk.
json savedEnvironment(const ProgramRun& run)
{
    const json file = json::parse(zptest::readFile(run.home + "/Documents/Persistent_data_store-SecureDict.json"),
                                  nullptr, false);
    if (!file.is_object() || !file.contains("Data") || !file["Data"].is_string())
        return json();
    return json::parse(file["Data"].get<std::string>(), nullptr, false);
}

} // namespace settings_run_test

TEST(SettingsRunSlowTest, VolumesTheDebugDataMailAndTheDeveloperMenuFromTheHomeScreen)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("settings-run-content"));
    const std::string folder = zptest::freshFolder("settings-run-files");
    const std::string script = folder + "/settings.txt";
    zptest::writeFile(script, settings_run_test::script());
    const ProgramRun run = zptest::runKalovex(
        "settings-run", "--headless --size 1334x750 --frames 3600 --mail=outbox --game-server '" +
                            server.descriptorPath() + "' --script '" + script + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::vector<std::string> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown")) {
        const std::string name = line.value("screen", "");
        if (name == "AppSettingsScreen" || name == "ZPEasyPopupScreen" || name == "ZPInputScreen" ||
            name == "ZPMultiSelectScreen")
            shown.push_back(name);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"AppSettingsScreen", "ZPEasyPopupScreen", "AppSettingsScreen",
                                               "ZPInputScreen", "ZPMultiSelectScreen"}))
        << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.hidden", "ZPMultiSelectScreen").size(), 1u) << "the menu closed";

    // One mail with the store's copy; the copy itself is gone from the app's folders.
    const std::vector<json> mails = zptest::journalEvents(run, "mail");
    ASSERT_EQ(mails.size(), 1u) << run.log;
    EXPECT_EQ(mails[0]["attachment"], "debuginfo.dat");
    EXPECT_EQ(mails[0]["subject"], "User Account Problems");
    const std::string eml = zptest::readFile(mails[0]["file"].get<std::string>());
    EXPECT_EQ(std::filesystem::path(mails[0]["file"].get<std::string>()).parent_path(),
              std::filesystem::path(run.home + "/Outbox"));
    const std::string database = folder + "/attached.db";
    zptest::writeFile(database, app_settings_kit::mailPart(eml, "filename=\"debuginfo.dat\""));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const auto config = zptest::storedRow(db, "KaloConfig", "default");
    sqlite3_close(db);
    EXPECT_EQ(config.count("key") ? config.at("key") : "", "default") << "the mailed store holds the player's tables";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.home))
        EXPECT_NE(entry.path().filename(), "debuginfo.dat") << entry.path();

    // The volume the slider set was saved when the settings closed.
    const json environment = settings_run_test::savedEnvironment(run);
    ASSERT_TRUE(environment.is_object()) << run.log;
    EXPECT_EQ(environment.value("ZP_Volume_Background_Music", -1.0), 0.0);

    // The developer menu's season pass line reached its empty slot once.
    EXPECT_EQ(zptest::countOf(run.log, "AppSettingsScreen: the season pass's day offset is not built yet; nothing "
                                       "happens."),
              1u)
        << run.log;
}
