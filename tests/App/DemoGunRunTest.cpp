// The first playable run: the whole program started with --demo-gun DemoPistol against the
// local game server program, as scripts/run.sh starts it. Headless, a script turns the flash
// off, racks the slide, fires three shots, drags the magazine out to reload and fires again;
// the journal, the saved frames and the mixed sound (on the virtual clock) show each step. Once in an SDL window
// under a private X server, the run reaches the firing screen and draws the pistol, and the
// mouse, moved through XTEST as a person's would be, drags the magazine out; the AK-47 is emptied
// and reloaded by a drag from the middle of its magazine. A long headless
// run that saves no frames keeps its memory. A headless run at two pixels a point logs the
// firing screen's first frame once its fade is over, and draws text from the fonts' 2X pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "AudioFixtures.h"
#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "Screens/ZPScreenManager.h"
#include "TestFiles.h"
#include "XTestPointer.h"
#include "XvfbServer.h"

namespace demo_gun_run_test {

using zptest::PngImage;
using zptest::ProgramRun;

// The parts' colours as the demo content draws them (tools/make_demo_content).
bool isSlideSteel(const unsigned char* p)
{
    return p[0] >= 120 && p[0] <= 200 && std::abs(p[0] - p[1]) <= 6 && p[2] - p[0] >= 4 && p[2] - p[0] <= 14;
}
bool isFlash(const unsigned char* p)
{
    return p[0] >= 240 && p[1] >= 140 && p[0] - p[2] >= 20;
}
bool isMagazineBlue(const unsigned char* p)
{
    return std::abs(p[0] - 72) <= 15 && std::abs(p[1] - 96) <= 15 && std::abs(p[2] - 150) <= 20;
}

struct Box {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    int count = 0;
    bool empty() const { return count == 0; }
};

// The pixels of a kind inside [x0, x1) x [y0, y1) (the whole picture by default).
template <class Test>
Box pixelsOf(const PngImage& image, Test test, int x0 = 0, int y0 = 0, int x1 = 1 << 30, int y1 = 1 << 30)
{
    Box box;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
            if (test(image.pixel(x, y))) {
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = std::max(box.maxY, y);
                ++box.count;
            }
    return box;
}

using zptest::MixFile;

// The loudest sample of the left channel in the time of refreshes [from, to); the mix runs on
// the virtual clock, a sixtieth of a second a refresh.
int peakOfRefreshes(const MixFile& mix, int from, int to)
{
    const std::size_t perRefresh = static_cast<std::size_t>(mix.rate) / 60;
    const std::size_t begin = static_cast<std::size_t>(std::max(0, from)) * perRefresh;
    const std::size_t end =
        std::min(static_cast<std::size_t>(mix.frames()), static_cast<std::size_t>(std::max(0, to)) * perRefresh);
    int peak = 0;
    for (std::size_t f = begin; f < end; ++f)
        peak = std::max(peak, std::abs(static_cast<int>(mix.samples[f * static_cast<std::size_t>(mix.channels)])));
    return peak;
}

// The longest run of frames from refresh `from` on whose left channel stays within the dither.
std::size_t longestSilence(const MixFile& mix, int from)
{
    std::size_t longest = 0, run = 0;
    for (std::size_t f = static_cast<std::size_t>(from) * static_cast<std::size_t>(mix.rate) / 60;
         f < static_cast<std::size_t>(mix.frames()); ++f) {
        run = std::abs(static_cast<int>(mix.samples[f * static_cast<std::size_t>(mix.channels)])) <= 2 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

std::string writeScript(const std::string& folder, const std::string& text)
{
    const std::string path = folder + "/script.txt";
    zptest::writeFile(path, text);
    return path;
}

// The flash notice's "TURN OFF", its second button, where the popup's layout puts it on the
// 896 x 414 surface.
zptest::SurfacePixel flashOffButton()
{
    const zptest::LayoutPoint point =
        zptest::layoutBoxPoint("KaloMenu+ZPEasyPopupScreen", "ButtonContainer", 0.71667, 0.5, "Window");
    EXPECT_TRUE(point.found);
    return zptest::surfacePixel(point, 896, 414);
}

// The script lines of a tap on it at refresh 251.
std::string turnTheFlashOff()
{
    const zptest::SurfacePixel at = flashOffButton();
    const std::string where = std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
    return "@251 down 1 " + where + "+1 up 1 " + where;
}

// Refreshes of the headless script on a 896 x 414 surface, where the pistol's slide spans x 278
// to 626 and y 60 to 117 at rest and its magazine's middle is at (578, 259). The script starts
// when the journal shows the firing screen (its first line awaits it), so a line @N plays N - 1
// refreshes after the refresh that saw the screen's line, however long the start-up took; the
// first touch waits out the gun's intro tint (about three seconds).
constexpr int kFirstTouch = 251, kShot1 = 371, kShot2 = 671, kShot3 = 971, kShot4 = 1251, kQuit = 1351;

// A shot's tap (far from every part, so it goes to the trigger), then a frame every other
// refresh for twelve.
std::string shotLines(int tap)
{
    std::string text = "@" + std::to_string(tap) + " down 1 150 330\n+1 up 1 150 330\n";
    for (int k = 2; k <= 12; k += 2)
        text += "@" + std::to_string(tap + k) + " screenshot shot-" + std::to_string(tap) + "-" + std::to_string(k) +
                ".png\n";
    return text;
}

std::string playScript()
{
    return "@1 await screen.shown screen GunFiringScreen\n# The flash notice: turn the flash off.\n" +
           turnTheFlashOff() +
           R"(@291 screenshot rest.png
# Rack the slide: drag it right past its full travel.
@311 down 1 357 89
+1    move 1 367 89
+1    move 1 397 89
+1    move 1 427 89
+1    move 1 457 89
+1    move 1 487 89
+1    move 1 507 89
+0    screenshot rack.png
+1    up 1 507 89
# Three shots, far apart.
)" + shotLines(kShot1) +
           "@" + std::to_string(kShot2) + " down 1 150 330\n+1 up 1 150 330\n" + "@" + std::to_string(kShot3) +
           " down 1 150 330\n+1 up 1 150 330\n" + R"(# Drag the magazine down out of the grip: the reload.
@1051 down 1 578 259
+1    move 1 578 269
+1    move 1 578 299
+1    move 1 578 329
+1    move 1 578 359
+1    move 1 578 389
+1    up 1 578 389
@1076 screenshot reload.png
# And fire again.
)" + shotLines(kShot4) +
           "@" + std::to_string(kQuit) + " quit\n";
}

// The names of the frames saved after a shot's tap.
std::vector<std::string> shotFrames(int tap)
{
    std::vector<std::string> names;
    for (int k = 2; k <= 12; k += 2)
        names.push_back("shot-" + std::to_string(tap) + "-" + std::to_string(k) + ".png");
    return names;
}

std::vector<int> journalledStages(const ProgramRun& run)
{
    std::vector<int> stages;
    for (const nlohmann::json& record : zptest::journalEvents(run, "lifecycle.stage"))
        stages.push_back(record["stage"].get<int>());
    return stages;
}

TEST(DemoGunRunSlowTest, HeadlessScriptRacksFiresReloadsAndFiresAgain)
{
    zptest::GameServerProcess server(zptest::contentWithoutWelcomeReward("demo-gun-content"));
    const std::string folder = zptest::freshFolder("demo-gun-run-files");
    const std::string out = folder + "/frames";
    const std::string wave = folder + "/mix.wav";
    const ProgramRun run = zptest::runKalovex(
        "demo-gun-run", "--headless --size 896x414 --scale 1 --demo-gun DemoPistol --game-server '" +
                            server.descriptorPath() + "' --script '" + writeScript(folder, playScript()) + "' --out '" +
                            out + "' --audio-wave '" + wave + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // The start-up ran through every stage and ended on the pistol's firing screen, whose
    // journal line started the script.
    EXPECT_EQ(journalledStages(run), (std::vector<int>{0, 1, 2, 3, 4, 5})) << run.log;
    const std::vector<nlohmann::json> shown = zptest::screenEvents(run, "screen.shown", "GunFiringScreen");
    ASSERT_EQ(shown.size(), 1u) << run.log;
    const std::vector<nlohmann::json> drawn = zptest::journalEvents(run, "demo-gun.first-frame");
    ASSERT_EQ(drawn.size(), 1u) << run.log;
    EXPECT_EQ(drawn[0]["gun"], "DemoPistol");
    // The screen comes in behind a fade that brightens for a phase after it is shown: the gun
    // is visible only then.
    const int fadeRefreshes = static_cast<int>(ZPScreenManagerConstants::FadePhaseTime * 60.0f);
    EXPECT_GE(drawn[0]["frame"].get<int>() - shown[0]["frame"].get<int>(), fadeRefreshes) << run.log;
    EXPECT_NE(run.log.find("KaloDemoGun: first frame of the firing screen for \"DemoPistol\""), std::string::npos);
    // The await saw the line at the refresh after it was journaled: script refresh N is run
    // refresh N + offset.
    const int offset = shown[0]["frame"].get<int>() - 1;

    // The journal names every saved frame.
    std::vector<std::string> files;
    for (const nlohmann::json& shot : zptest::journalEvents(run, "screenshot"))
        files.push_back(shot["file"].get<std::string>());
    for (const std::string& name : {std::string("rest.png"), std::string("rack.png"), std::string("reload.png"),
                                    shotFrames(kShot1).front(), shotFrames(kShot4).back()})
        EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
    EXPECT_EQ(files.size(), 3u + 2u * shotFrames(kShot1).size());

    // Racked: the slide stands back, its front edge well to the right.
    const PngImage rest = zptest::readPng(out + "/rest.png");
    const PngImage rack = zptest::readPng(out + "/rack.png");
    ASSERT_TRUE(rest.ok() && rack.ok());
    const Box slideAtRest = pixelsOf(rest, isSlideSteel);
    const Box slideBack = pixelsOf(rack, isSlideSteel);
    ASSERT_GT(slideAtRest.count, 5000) << "the slide is drawn";
    EXPECT_GT(slideBack.minX - slideAtRest.minX, 60) << "pulled back by most of its travel";

    // Each shot's frames: flash pixels at the muzzle, in front of the slide, where nothing was
    // at rest.
    const int muzzleX0 = slideAtRest.minX - 120, muzzleX1 = slideAtRest.minX + 20;
    const int muzzleY0 = slideAtRest.minY - 40, muzzleY1 = slideAtRest.maxY + 20;
    EXPECT_TRUE(pixelsOf(rest, isFlash, muzzleX0, muzzleY0, muzzleX1, muzzleY1).empty());
    for (int tap : {kShot1, kShot4}) {
        int mostFlash = 0;
        for (const std::string& name : shotFrames(tap)) {
            const PngImage frame = zptest::readPng(out + "/" + name);
            ASSERT_TRUE(frame.ok()) << name;
            mostFlash = std::max(mostFlash, pixelsOf(frame, isFlash, muzzleX0, muzzleY0, muzzleX1, muzzleY1).count);
        }
        EXPECT_GT(mostFlash, 200) << "the flash of the shot tapped at " << tap;
    }

    // The reload: the magazine has left the grip (the upper half of where it sat is empty of
    // it) and hangs below it. The blue buttons at the top are left out.
    const PngImage reload = zptest::readPng(out + "/reload.png");
    ASSERT_TRUE(reload.ok());
    const Box magazine = pixelsOf(rest, isMagazineBlue, 0, 100);
    ASSERT_GT(magazine.count, 5000) << "the magazine sits in the grip";
    const int x0 = magazine.minX, x1 = magazine.maxX + 1;
    const int upperHalfEnd = (magazine.minY + magazine.maxY) / 2;
    const int upperAtRest = pixelsOf(rest, isMagazineBlue, x0, magazine.minY, x1, upperHalfEnd).count;
    EXPECT_LT(pixelsOf(reload, isMagazineBlue, x0, magazine.minY, x1, upperHalfEnd).count, upperAtRest / 10);
    EXPECT_GT(pixelsOf(reload, isMagazineBlue, x0, magazine.maxY + 1, x1).count, 500) << "below the grip";

    // The mix, on the virtual clock: as long as the run, quiet through the start-up (the music
    // plays low), and each shot heard within a few refreshes of its tap after a quiet stretch
    // (the notice's button and the rack sound between the start-up and the first shot), and the
    // music under it all.
    const MixFile mix = zptest::readMixFile(wave);
    ASSERT_EQ(mix.rate, 44100) << wave;
    ASSERT_EQ(mix.channels, 2);
    EXPECT_NEAR(static_cast<double>(mix.frames()), (offset + kQuit + 1) * 735.0, 735.0)
        << "a sixtieth of a second a refresh";
    const int loud = 32767 / 4;
    EXPECT_LT(peakOfRefreshes(mix, 0, offset + kFirstTouch), loud) << "nothing as loud before the script's first touch";
    for (int scripted : {kShot1, kShot2, kShot3, kShot4}) {
        const int tap = offset + scripted;
        EXPECT_LT(peakOfRefreshes(mix, tap - 20, tap), loud) << "quiet before the shot tapped at " << tap;
        EXPECT_GT(peakOfRefreshes(mix, tap, tap + 6), loud) << "the shot tapped at " << tap;
    }
    // The music streams on without a gap, however fast the refreshes ran on the wall clock.
    EXPECT_LT(longestSilence(mix, 120), 2205u) << "a gap in the music";
}

// The catalogue's guns of two kinds, each from its own firing package of the demo content: the
// notice answered, the gun worked by hand (the long gun's charging handle on its top, the
// pistol's slide) and fired with a press held past the trigger's break. Each is drawn, loads
// every sound it asks for and is heard with its own shot.
TEST(DemoGunRunSlowTest, TheCatalogueGunsAreDrawnAndHeardFromTheirOwnPackages)
{
    struct Case {
        const char* gun;
        int grabX, grabY;  // on the 896 x 414 surface
    };
    constexpr int kPress = 371, kLetGo = 377, kEnd = 431;
    for (const Case& c : {Case{"AK-47", 540, 121}, Case{"Glock17", 357, 89}}) {
        SCOPED_TRACE(c.gun);
        zptest::GameServerProcess server(zptest::contentWithoutWelcomeReward("catalogue-gun-content"));
        const std::string folder = zptest::freshFolder(std::string("catalogue-gun-run-") + c.gun);
        const std::string wave = folder + "/mix.wav";
        std::string script =
            "@1 await screen.shown screen GunFiringScreen\n" + turnTheFlashOff() + "@291 screenshot rest.png\n";
        const std::string y = " " + std::to_string(c.grabY) + "\n";
        script += "@311 down 1 " + std::to_string(c.grabX) + y;
        for (int step = 1; step <= 8; ++step)
            script += "+1 move 1 " + std::to_string(c.grabX + 20 * step) + y;
        script += "+1 up 1 " + std::to_string(c.grabX + 160) + y;
        script += "@" + std::to_string(kPress) + " down 1 150 330\n";
        for (int k = 1; k <= 8; ++k) {
            if (kPress + k == kLetGo)
                script += "@" + std::to_string(kLetGo) + " up 1 150 330\n";
            script += "@" + std::to_string(kPress + k) + " screenshot shot-" + std::to_string(k) + ".png\n";
        }
        script += "@" + std::to_string(kEnd) + " quit\n";
        const ProgramRun run = zptest::runKalovex(std::string("catalogue-gun-run-") + c.gun,
                                                  std::string("--headless --size 896x414 --scale 1 --demo-gun ") +
                                                      c.gun + " --game-server '" + server.descriptorPath() +
                                                      "' --script '" + writeScript(folder, script) + "' --out '" +
                                                      folder + "' --audio-wave '" + wave + "'");
        ASSERT_EQ(run.exitCode, 0) << run.log;
        const std::vector<nlohmann::json> drawn = zptest::journalEvents(run, "demo-gun.first-frame");
        ASSERT_EQ(drawn.size(), 1u) << run.log;
        EXPECT_EQ(drawn[0]["gun"], c.gun);
        const std::string package = std::string("KaloGun+") + c.gun;
        for (const std::string& fault : {"File not found for resource id " + package, "no Data.yaml for " + package,
                                         "Sound resource not loaded for resourceID " + package})
            EXPECT_EQ(run.log.find(fault), std::string::npos) << fault << "\n" << run.log;

        // Drawn: the gun fills much of the field between the buttons; its flash shows after the press.
        const PngImage rest = zptest::readPng(folder + "/rest.png");
        ASSERT_TRUE(rest.ok());
        EXPECT_GT(rest.pixelsUnlikeFirst(100, 50, 800, 360), 30000);
        int mostFlash = 0;
        for (int k = 1; k <= 8; ++k) {
            const PngImage frame = zptest::readPng(folder + "/shot-" + std::to_string(k) + ".png");
            ASSERT_TRUE(frame.ok()) << k;
            mostFlash = std::max(mostFlash, pixelsOf(frame, isFlash).count);
        }
        EXPECT_GT(mostFlash, 100) << "the muzzle flash";

        // Heard: the shot stands out of a quiet stretch after the rack.
        const int offset = zptest::screenEvents(run, "screen.shown", "GunFiringScreen").at(0)["frame"].get<int>() - 1;
        const MixFile mix = zptest::readMixFile(wave);
        const int loud = 32767 / 4;
        EXPECT_LT(peakOfRefreshes(mix, offset + kPress - 15, offset + kPress), loud) << "quiet before the press";
        EXPECT_GT(peakOfRefreshes(mix, offset + kPress, offset + kLetGo + 6), loud) << "the shot";
    }
}

TEST(DemoGunRunSlowTest, AtScaleTwoTheFirstFrameLineComesWithTheFadeOverAndTheTextFromTheDoubleFontPage)
{
    zptest::GameServerProcess server(zptest::contentWithoutWelcomeReward("demo-gun-content"));
    const std::string folder = zptest::freshFolder("demo-gun-first-frame-files");
    // The frame drawn at the refresh that saw the line.
    const std::string script = writeScript(folder, "@1 await demo-gun.first-frame\n+0 screenshot first.png\n+1 quit\n");
    const ProgramRun run = zptest::runKalovex(
        "demo-gun-first-frame", "--headless --size 896x414 --scale 2 --demo-gun DemoPistol --game-server '" +
                                    server.descriptorPath() + "' --script '" + script + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_EQ(zptest::journalEvents(run, "demo-gun.first-frame").size(), 1u) << run.log;
    const PngImage frame = zptest::readPng(folder + "/first.png");
    ASSERT_TRUE(frame.ok()) << run.log;
    // The screen's "Back" button at full strength, no longer under the fade's black.
    const Box backBlue = pixelsOf(
        frame,
        [](const unsigned char* p) {
            return std::abs(p[0] - 60) <= 4 && std::abs(p[1] - 110) <= 4 && std::abs(p[2] - 200) <= 4;
        },
        190, 14, 266, 42);
    EXPECT_GT(backBlue.count, 1000) << "the frame of the line is still fading in";
    // The fonts' pages for two pixels a point are in the bundle: no fall-back to a coarser one.
    EXPECT_EQ(run.log.find("is not downloaded"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("No downloaded resolution"), std::string::npos) << run.log;
    // The flash notice's title is drawn: light glyphs in its line, where the popup's layout puts it.
    // Its strokes are about a pixel wide here, so their pixels are partly covered, not pure white.
    const zptest::LayoutPoint titlePoint =
        zptest::layoutNodePoint("KaloMenu+ZPEasyPopupScreen", "TitleLabel", "Window");
    ASSERT_TRUE(titlePoint.found);
    const zptest::SurfacePixel title = zptest::surfacePixel(titlePoint, 896, 414);
    const int tx = static_cast<int>(title.x), ty = static_cast<int>(title.y);
    EXPECT_GT(pixelsOf(
                  frame, [](const unsigned char* p) { return p[0] >= 160 && p[1] >= 160 && p[2] >= 160; }, tx - 48,
                  ty - 8, tx + 47, ty + 6)
                  .count,
              50)
        << "no text in the notice's title";
}

TEST(DemoGunRunSlowTest, InAWindowTheRunReachesTheFiringScreenAndDrawsThePistol)
{
    zptest::XvfbServer display;
    ASSERT_TRUE(display.ok()) << display.error();
    zptest::GameServerProcess server(zptest::contentWithoutWelcomeReward("demo-gun-content"));
    const std::string folder = zptest::freshFolder("demo-gun-window-files");
    // The frame is saved once the journal shows the firing screen and the gun's intro tint
    // (about three seconds) is over, however long the start-up took.
    const std::string script =
        writeScript(folder, "@1 await screen.shown screen GunFiringScreen\n+240 screenshot window.png\n+5 quit\n");
    const ProgramRun run = zptest::runKalovex(
        "demo-gun-window", "--size 640x360 --scale 1 --no-dialogs --demo-gun DemoPistol --game-server '" +
                               server.descriptorPath() + "' --script '" + script + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_EQ(zptest::screenEvents(run, "screen.shown", "GunFiringScreen").size(), 1u) << run.log;
    ASSERT_EQ(zptest::journalEvents(run, "demo-gun.first-frame").size(), 1u) << run.log;
    const PngImage frame = zptest::readPng(folder + "/window.png");
    ASSERT_TRUE(frame.ok()) << run.log;
    EXPECT_GT(frame.distinctColours(), 20u) << "not a uniform frame";
    EXPECT_GT(pixelsOf(frame, isSlideSteel).count, 2000) << "the pistol's slide is drawn";
}

// The magazine's blue also under the warm light the gun takes in a window run (red raised by
// about twenty).
bool isMagazineUnderAnyLight(const unsigned char* p)
{
    return p[2] >= 130 && p[2] <= 170 && std::abs(p[1] - 96) <= 15 && p[2] - p[0] >= 35;
}

// Where the magazine is at rest in a 896 x 414 frame: its box, and how much of the upper half
// of it is magazine blue.
struct MagazineAtRest {
    Box box;
    int upperHalfEnd = 0;
    int upperCount = 0;
};

MagazineAtRest magazineAtRest(const PngImage& rest)
{
    MagazineAtRest at;
    at.box = pixelsOf(rest, isMagazineUnderAnyLight, 0, 100);
    at.upperHalfEnd = (at.box.minY + at.box.maxY) / 2;
    at.upperCount =
        pixelsOf(rest, isMagazineUnderAnyLight, at.box.minX, at.box.minY, at.box.maxX + 1, at.upperHalfEnd).count;
    return at;
}

// Out of the grip: the upper half of where the magazine sat has lost most of its blue, and the
// magazine hangs below the grip.
bool magazineOut(const PngImage& frame, const MagazineAtRest& at)
{
    return pixelsOf(frame, isMagazineUnderAnyLight, at.box.minX, at.box.minY, at.box.maxX + 1, at.upperHalfEnd).count <
               at.upperCount / 10 &&
           pixelsOf(frame, isMagazineUnderAnyLight, at.box.minX, at.box.maxY + 1, at.box.maxX + 1).count > 500;
}

TEST(PointerWindowSlowTest, InAWindowAMouseDragOfTheMagazineReloads)
{
    zptest::XvfbServer display;
    ASSERT_TRUE(display.ok()) << display.error();
    zptest::GameServerProcess server(zptest::contentWithoutWelcomeReward("demo-gun-content"));
    zptest::KalovexProcess game("demo-gun-mouse", "--size 896x414 --no-dialogs --demo-gun DemoPistol --game-server '" +
                                                      server.descriptorPath() + "'");
    ASSERT_TRUE(game.running());
    ASSERT_TRUE(game.waitForJournalEvent("demo-gun.first-frame", 180.0)) << game.finish().log;
    // The display has one pixel per point: without --scale the window is the size asked for.
    zptest::XTestPointer pointer;
    ASSERT_EQ(pointer.error(), "");
    // Mapping can lag the first drawn frame on a loaded machine; the poll ends once it is up.
    if (!pointer.findWindow(896, 414, 60.0))
        FAIL() << pointer.error() << "\n" << game.finish().log;

    // The flash notice: turn the flash off, as in the headless script.
    const zptest::SurfacePixel off = flashOffButton();
    pointer.click(static_cast<int>(off.x), static_cast<int>(off.y));
    // The screen settles (the notice gone, the gun drawn) before the drag.
    MagazineAtRest at;
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        at = magazineAtRest(pointer.grab());
    } while (at.box.count <= 5000 && std::chrono::steady_clock::now() < settled);
    ASSERT_GT(at.box.count, 5000) << "the magazine sits in the grip";

    // One press, one motion the whole way down, one release: a drag as a quick hand (or a
    // remote desktop) gives it, which a finger would have reported as a path.
    pointer.moveTo(578, 259);
    pointer.press();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pointer.moveTo(578, 389);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pointer.release();

    bool reloaded = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!reloaded && std::chrono::steady_clock::now() < deadline) {
        reloaded = magazineOut(pointer.grab(), at);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const ProgramRun run = game.finish();
    EXPECT_TRUE(reloaded) << "the magazine never left the grip\n" << run.log;
    EXPECT_EQ(run.exitCode, 0) << run.log;
}

TEST(DemoGunRunSlowTest, AHeadlessRunThatSavesNoFramesKeepsItsMemory)
{
    zptest::GameServerProcess server(zptest::contentWithoutWelcomeReward("demo-gun-content"));
    // Before the fix the rasterizer's work piled up frame after frame until a capture read the
    // pixels back: about 470 MB after 3,000 refreshes, 750 MB after 7,200 and 2.3 GB after
    // 18,000. Now the peak is reached early and holds (about 390 MB with the heap in huge pages,
    // as the tests run, at 1,000 refreshes and at 6,000 alike), so the bound sits between the two.
    const ProgramRun run =
        zptest::runKalovex("demo-gun-memory", "--headless --frames 6000 --demo-gun DemoPistol --game-server '" +
                                                  server.descriptorPath() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_EQ(zptest::screenEvents(run, "screen.shown", "GunFiringScreen").size(), 1u) << run.log;
    EXPECT_LT(run.peakResidentKB, 480L * 1024) << "peak resident size in KB";
}

}  // namespace demo_gun_run_test

// The AK-47 in a window of the run's aspect (1792 x 828 scaled to fit the private display): the
// mouse racks it and empties it with a press held anywhere (its round count goes), then drags
// its magazine from its middle down a little past its end, as a player pulls it out: the
// magazine leaves the receiver and comes back full (the count with it).
TEST(PointerWindowSlowTest, InAWindowAMouseEmptiesARifleAndReloadsItFromTheMiddleOfItsMagazine)
{
    using namespace demo_gun_run_test;
    constexpr int kW = 1200, kH = 554;
    zptest::XvfbServer display;
    ASSERT_TRUE(display.ok()) << display.error();
    zptest::GameServerProcess server(zptest::contentWithoutWelcomeReward("rifle-content"));
    zptest::KalovexProcess game("rifle-mouse", "--size 1200x554 --no-dialogs --demo-gun AK-47 --game-server '" +
                                                   server.descriptorPath() + "'");
    ASSERT_TRUE(game.running());
    ASSERT_TRUE(game.waitForJournalEvent("demo-gun.first-frame", 180.0)) << game.finish().log;
    zptest::XTestPointer pointer;
    ASSERT_EQ(pointer.error(), "");
    if (!pointer.findWindow(kW, kH, 60.0))
        FAIL() << pointer.error() << "\n" << game.finish().log;
    const zptest::SurfacePixel off = zptest::surfacePixel(
        zptest::layoutBoxPoint("KaloMenu+ZPEasyPopupScreen", "ButtonContainer", 0.71667, 0.5, "Window"), kW, kH);
    pointer.click(static_cast<int>(off.x), static_cast<int>(off.y));

    // The magazine's blue, between the screen's buttons (blue too) at the top and bottom.
    const auto magazine = [&](const PngImage& frame, int y0, int y1) {
        return pixelsOf(frame, isMagazineUnderAnyLight, 0, y0, kW, y1);
    };
    Box rest;
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        rest = magazine(pointer.grab(), 80, kH - 80);
    } while (rest.count <= 3000 && std::chrono::steady_clock::now() < settled);
    ASSERT_GT(rest.count, 3000) << "the magazine hangs under the receiver";

    const auto drag = [&](int x0, int y0, int x1, int y1) {
        pointer.moveTo(x0, y0);
        pointer.press();
        for (int i = 1; i <= 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            pointer.moveTo(x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pointer.release();
    };
    // The ammo indicator's round (brass) left of and below the magazine: a count while rounds
    // are left, nothing once the gun is empty.
    const auto indicatorRounds = [&](const PngImage& frame) {
        return pixelsOf(
                   frame, [](const unsigned char* p) { return p[0] > 180 && p[1] >= 140 && p[1] <= 195 && p[2] < 110; },
                   0, rest.maxY, rest.minX, kH)
            .count;
    };
    ASSERT_GT(indicatorRounds(pointer.grab()), 50) << "the round count is shown";
    // Until a round is chambered a drag right anywhere works the charging handle; then a press
    // held anywhere off the parts fires the automatic gun until its 30 rounds are gone.
    drag(150, 480, 400, 480);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Held until the count is gone (and the last cases have flown out of the view), however
    // slowly a loaded machine draws.
    pointer.moveTo(150, 480);
    pointer.press();
    const auto emptied = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    int roundsLeft = indicatorRounds(pointer.grab());
    while (roundsLeft > 0 && std::chrono::steady_clock::now() < emptied) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        roundsLeft = indicatorRounds(pointer.grab());
    }
    pointer.release();
    EXPECT_EQ(roundsLeft, 0) << "the gun is empty";

    const int midX = (rest.minX + rest.maxX) / 2;
    const int upperEnd = (rest.minY + rest.maxY) / 2;
    const int upperAtRest = magazine(pointer.grab(), rest.minY, upperEnd).count;
    ASSERT_GT(upperAtRest, 1000);
    drag(midX, upperEnd, midX, std::min(kH - 5, rest.maxY + 20));
    bool out = false;
    bool back = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!back && std::chrono::steady_clock::now() < deadline) {
        const int upper = magazine(pointer.grab(), rest.minY, upperEnd).count;
        out = out || upper < upperAtRest / 10;
        back = out && upper > upperAtRest * 9 / 10;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int roundsAfter = indicatorRounds(pointer.grab());
    const ProgramRun run = game.finish();
    EXPECT_GT(roundsAfter, 50) << "the count is back with the full magazine";
    EXPECT_TRUE(out) << "the magazine never left the receiver\n" << run.log;
    EXPECT_TRUE(back) << "the magazine did not come back\n" << run.log;
    EXPECT_EQ(run.exitCode, 0) << run.log;
}
