// The whole program, headless, against the local game server (its content plus the demo pistol
// among the new player's guns), with mail going to the outbox: from the home screen a script
// opens the settings, drags the music to 0, mails the debug data and closes the settings; fires
// the pistol from the collection, pulls its magazine, opens the gun options, ticks unlimited
// ammunition, drags the horizontal recoil up and closes them (the gun is built again); goes
// back home, opens the settings again, taps the hidden area eleven times, types the access code
// and picks "Advance Season Pass 25 Days" in the developer menu, closes it and quits.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LayoutPoints.h"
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
// layout's lower right corner; the easy popup's buttons are taken from its layout.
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
# "EMAIL DATA" (the third of three buttons), then "SEND EMAIL" (the second of two) in the popup
# that replaces it.
<box KaloMenu+ZPEasyPopupScreen ButtonContainer 0.8334 0.5 Window 1 60>
<box KaloMenu+ZPEasyPopupScreen ButtonContainer 0.71667 0.5 Window 1 60>
+60 down 1 1167 55
+2 up 1 1167 55
# The collection, the pistol (the second cell), its card's FIRE button.
+90 down 1 262 645
+2 up 1 262 645
+0 await screen.shown screen CollectionScreen
+90 down 1 548 305
+2 up 1 548 305
+0 await screen.shown screen GunCardScreen
+90 down 1 1067 58
+2 up 1 1067 58
+0 await screen.shown screen GunFiringScreen
# The first firing asks about the device's flash: "TURN OFF", the second of two.
<box KaloMenu+ZPEasyPopupScreen ButtonContainer 0.71667 0.5 Window 1 60>
# The magazine dragged down out of the grip; only a new build of the gun puts it back.
+240 down 1 905 460
+1 move 1 905 480
+1 move 1 905 520
+1 move 1 905 560
+1 move 1 905 600
+1 move 1 905 640
+1 up 1 905 640
+30 screenshot firing-before.png
# The options: unlimited ammunition ticked, the horizontal recoil knob dragged right, DONE.
+1 down 1 1067 50
+2 up 1 1067 50
+0 await screen.shown screen GunOptionsScreen
+60 down 1 242 390
+2 up 1 242 390
+10 down 1 892 210
+4 move 1 940 210
+4 move 1 989 210
+4 up 1 989 210
+10 down 1 817 675
+2 up 1 817 675
+0 await screen.hidden screen GunOptionsScreen
# After the rebuilt gun's intro tint.
+240 screenshot firing-after.png
# Back through the card and the collection to the home screen, and the settings again.
+1 down 1 267 50
+2 up 1 267 50
+0 await screen.hidden screen GunFiringScreen
+60 down 1 1067 635
+2 up 1 1067 635
+0 await screen.hidden screen GunCardScreen
+60 down 1 227 50
+2 up 1 227 50
+0 await screen.hidden screen CollectionScreen
+300 down 1 1092 55
+2 up 1 1092 55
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
        text += std::string(tap == 0 ? "+120" : "+2") + " down 1 1217 695\n+2 up 1 1217 695\n";
    std::vector<std::string> missing;
    const std::string expanded = zptest::expandLayoutTaps(text + kAfterTaps, 1334, 750, &missing);
    EXPECT_TRUE(missing.empty()) << missing.front();
    return expanded;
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

// The demo pistol's magazine blue as the demo content draws it (tools/make_demo_content).
bool isMagazineBlue(const unsigned char* p)
{
    return std::abs(p[0] - 72) <= 15 && std::abs(p[1] - 96) <= 15 && std::abs(p[2] - 150) <= 20;
}

// How many magazine pixels the capture holds inside [x0, x1) x [y0, y1).
int magazinePixels(const zptest::PngImage& image, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
            count += isMagazineBlue(image.pixel(x, y)) ? 1 : 0;
    return count;
}

} // namespace settings_run_test

TEST(SettingsRunSlowTest, VolumesTheDebugDataMailGunOptionsAndTheDeveloperMenuFromTheHomeScreen)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("settings-run-content"));
    const std::string folder = zptest::freshFolder("settings-run-files");
    const std::string script = folder + "/settings.txt";
    zptest::writeFile(script, settings_run_test::script());
    const ProgramRun run = zptest::runKalovex(
        "settings-run", "--headless --size 1334x750 --frames 6000 --mail=outbox --game-server '" +
                            server.descriptorPath() + "' --script '" + script + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::vector<std::string> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown")) {
        const std::string name = line.value("screen", "");
        if (name == "AppSettingsScreen" || name == "ZPEasyPopupScreen" || name == "GunFiringScreen" ||
            name == "GunOptionsScreen" || name == "ZPInputScreen" || name == "ZPMultiSelectScreen")
            shown.push_back(name);
    }
    // The popups: the mail's, then the flash notice of the first firing.
    EXPECT_EQ(shown, (std::vector<std::string>{"AppSettingsScreen", "ZPEasyPopupScreen", "GunFiringScreen",
                                               "ZPEasyPopupScreen", "GunOptionsScreen", "AppSettingsScreen",
                                               "ZPInputScreen", "ZPMultiSelectScreen"}))
        << run.log;
    // The options close over the firing screen, which stays shown while its gun is built again.
    const std::vector<json> optionsHidden = zptest::screenEvents(run, "screen.hidden", "GunOptionsScreen");
    const std::vector<json> firingHidden = zptest::screenEvents(run, "screen.hidden", "GunFiringScreen");
    ASSERT_EQ(optionsHidden.size(), 1u) << "DONE closed the options";
    ASSERT_EQ(firingHidden.size(), 1u) << "BACK left the firing screen";
    EXPECT_LT(optionsHidden[0]["frame"].get<int>(), firingHidden[0]["frame"].get<int>());

    // Before the options the magazine hung below the grip; after them the gun was built again,
    // magazine in. The grip is the band the magazine fills at rest.
    const zptest::PngImage before = zptest::readPng(folder + "/firing-before.png");
    const zptest::PngImage after = zptest::readPng(folder + "/firing-after.png");
    ASSERT_TRUE(before.ok() && after.ok()) << run.log;
    const int inGripAfter = settings_run_test::magazinePixels(after, 830, 300, 980, 460);
    EXPECT_GT(inGripAfter, 5000) << "the rebuilt pistol holds its magazine";
    EXPECT_LT(settings_run_test::magazinePixels(before, 830, 300, 980, 460), inGripAfter / 10)
        << "the magazine was out before";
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
    // The gun options were saved when they closed: the box and the knob dragged right.
    EXPECT_EQ(environment.value("UnlimitedAmmo", false), true);
    const double recoil = environment.value("GunHorizontalRecoil", -1.0);
    EXPECT_GT(recoil, 0.6) << "dragged right from the middle";
    EXPECT_LE(recoil, 1.0);

    // The developer menu's season pass line moved the pass 25 days ahead once.
    EXPECT_EQ(zptest::countOf(run.log, "SeasonPassSetup: the season pass is 25 days ahead, in month "), 1u) << run.log;
}
