// The whole program, headless, against the local game server: from the home screen a script
// opens the collection, finds the demo pistol, opens its card, taps "PAINT" and then the hub's
// "ATTACH" tab; in the attachment editor it opens the list ("addAttachmentTapped") and takes the
// suppressor, opens the list again, shows the charms ("charmButtonTapped"), taps the locked
// charm and goes back; it selects the magazine, takes it off ("removeSelectedAttachmentTapped"),
// saves ("acceptEditsTapped": the "Non-Functional Gun" prompt), taps "FIX", saves again and
// quits once the card is back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Items/ZPItem.h"
#include "Items/ZPModification.h"
#include "AudioFixtures.h"
#include "CustomiseRunKit.h"
#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"

using nlohmann::json;
using zptest::PngImage;
using zptest::ProgramRun;

namespace attachment_run_test {

// Surface pixels on a 1334 x 750 surface (1500 layout units high, the origin in the middle):
// x = 667 + X / 2, y = 375 - Y / 2. The hub's "ATTACH" tab at (667, 40) and its save at
// (1077, 40); the editor's add and remove at (1077, 695) and (947, 695); the list's back and
// charm buttons at (256, 53) and (1057, 53), the suppressor's cell at (399, 536), the charm's at
// (330, 228); the prompt's "FIX" (its second button) where the popup's layout puts it. Before
// the suppressor the view ends left of (280, 110), where the suppressor then hangs; with it the
// magazine is under (1075, 470) and, once taken off, its well is marked at (1110, 530).
std::string attachmentRunScript()
{
    return std::string(customise_run_kit::kToTheSkinEditor) + R"(+120 down 1 667 40
+2 up 1 667 40
+0 await screen.shown screen AttachmentEditorScreen
+150 screenshot editor.png
+2 down 1 1077 695
+2 up 1 1077 695
+0 await screen.shown screen AttachmentSelectionScreen
+88 down 1 399 536
+2 up 1 399 536
+150 screenshot suppressor.png
+2 down 1 1077 695
+2 up 1 1077 695
+90 down 1 1057 53
+2 up 1 1057 53
+60 down 1 330 228
+2 up 1 330 228
+2 down 1 256 53
+2 up 1 256 53
+90 down 1 1075 470
+2 up 1 1075 470
+30 down 1 947 695
+2 up 1 947 695
+120 screenshot removed.png
+2 down 1 1077 40
+2 up 1 1077 40
+0 await screen.shown screen ZPEasyPopupScreen
+60 screenshot prompt.png
)" + zptest::tapLines(zptest::layoutBoxPoint("KaloMenu+ZPEasyPopupScreen", "ButtonContainer", 0.71667, 0.5, "Window"),
                          1, 1334, 750, 2) +
           R"(+150 screenshot fixed.png
+2 down 1 1077 40
+2 up 1 1077 40
+0 await screen.shown screen GunCardScreen
+180 screenshot card.png
+10 quit
)";
}

bool magazineBlue(const unsigned char* p) { return p[2] > p[0] + 40 && p[2] > 90; }
bool markRed(const unsigned char* p) { return p[0] > 120 && p[0] > p[1] + 60 && p[0] > p[2] + 60; }

// The loudest sample of refreshes [first, last) of the mix, a 60th of a second each.
int peakOfRefreshes(const zptest::MixFile& mix, int first, int last)
{
    int peak = 0;
    const std::int64_t from = std::max<std::int64_t>(0, std::int64_t(first) * 735 * mix.channels);
    const std::int64_t to = std::min<std::int64_t>(std::int64_t(mix.samples.size()), std::int64_t(last) * 735 * mix.channels);
    for (std::int64_t i = from; i < to; ++i)
        peak = std::max(peak, std::abs(int(mix.samples[size_t(i)])));
    return peak;
}

}  // namespace attachment_run_test

using namespace attachment_run_test;

TEST(AttachmentRunSlowTest, AddTheSuppressorTakeTheMagazineOffFixAndSaveTheDesign)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("attachment-content"));
    const std::string folder = zptest::freshFolder("attachment-run-files");
    const std::string script = folder + "/attachment.txt";
    zptest::writeFile(script, attachmentRunScript());
    const std::string wave = folder + "/mix.wav";
    const ProgramRun run = zptest::runKalovex(
        "attachment-run", "--headless --size 1334x750 --frames 3600 --game-server '" + server.descriptorPath() +
                              "' --script '" + script + "' --out '" + folder + "' --audio-wave '" + wave + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // The editor, the list twice, the prompt; the card stays under them and is never hidden.
    std::vector<std::string> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown")) {
        const std::string name = line.value("screen", "");
        if (name == "GunCardScreen" || name == "AttachmentEditorScreen" || name == "AttachmentSelectionScreen" ||
            name == "ZPEasyPopupScreen")
            shown.push_back(name);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"GunCardScreen", "AttachmentEditorScreen", "AttachmentSelectionScreen",
                                               "AttachmentSelectionScreen", "ZPEasyPopupScreen"}))
        << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.hidden", "AttachmentEditorScreen").size(), 1u);
    EXPECT_TRUE(zptest::screenEvents(run, "screen.hidden", "GunCardScreen").empty());
    EXPECT_NE(run.log.find("AttachmentEditorScreen checkForFunctionalGun: Illegal mount on gun."), std::string::npos);

    EXPECT_NE(run.log.find("REACHED TRIGGER: NewAttachmentSelected"), std::string::npos);

    // Nothing left of the muzzle, then the suppressor there; the magazine with it, gone with its
    // well marked, still marked under the prompt, and back after FIX.
    const PngImage editor = zptest::readPng(folder + "/editor.png");
    const PngImage suppressor = zptest::readPng(folder + "/suppressor.png");
    const PngImage removed = zptest::readPng(folder + "/removed.png");
    const PngImage prompt = zptest::readPng(folder + "/prompt.png");
    const PngImage fixed = zptest::readPng(folder + "/fixed.png");
    for (const PngImage* image : {&editor, &suppressor, &removed, &prompt, &fixed})
        ASSERT_TRUE(image->ok() && image->width == 1334 && image->height == 750) << run.log;
    auto lit = [](const unsigned char* p) { return p[0] + p[1] + p[2] > 90; };
    EXPECT_FALSE(lit(editor.pixel(280, 110)));
    EXPECT_TRUE(lit(suppressor.pixel(280, 110))) << "the suppressor at the muzzle";
    EXPECT_TRUE(magazineBlue(suppressor.pixel(1075, 470))) << "the magazine in the pistol";
    EXPECT_FALSE(markRed(suppressor.pixel(1110, 530)));
    EXPECT_FALSE(magazineBlue(removed.pixel(1075, 470))) << "the magazine taken off";
    EXPECT_TRUE(markRed(removed.pixel(1110, 530))) << "the empty magazine well marked";
    const unsigned char* dimmed = prompt.pixel(1110, 530);
    EXPECT_TRUE(dimmed[0] > dimmed[1] + 20 && dimmed[0] > dimmed[2] + 20) << "still marked under the prompt's shade";
    EXPECT_TRUE(magazineBlue(fixed.pixel(1075, 470))) << "the magazine back after FIX";
    EXPECT_FALSE(markRed(fixed.pixel(1110, 530)));
    EXPECT_TRUE(lit(fixed.pixel(280, 110))) << "the suppressor stays";

    // The attach sound: loud within a second of the suppressor's tap, 88 refreshes after the
    // list came up, and not in the second before that tap.
    const std::vector<json> lists = zptest::screenEvents(run, "screen.shown", "AttachmentSelectionScreen");
    ASSERT_FALSE(lists.empty());
    const int tap = lists[0]["frame"].get<int>() + 88;
    const zptest::MixFile mix = zptest::readMixFile(wave);
    ASSERT_TRUE(mix.ok && mix.channels == 2) << wave;
    EXPECT_GT(peakOfRefreshes(mix, tap, tap + 60), 32767 / 4) << "the attach sound";
    EXPECT_LT(peakOfRefreshes(mix, tap - 60, tap), 32767 / 4);

    // One save, of a design that keeps its magazine; the server's row reached the store.
    const std::vector<json> saves = server.commandsSent("SetCardLoadout2");
    ASSERT_EQ(saves.size(), 1u) << run.log;
    EXPECT_EQ(saves[0].value("card", ""), "DemoPistol");
    const json design = json::parse(saves[0].value("loadout", std::string("{}")), nullptr, false);
    ASSERT_TRUE(design.is_object()) << saves[0].dump();
    json palette = design.value("P", json::array());
    ZPItem item(design, &palette);
    EXPECT_EQ(item.itemKey, "DemoPistol");
    const auto& onMuzzle = item.externalAttachments["MuzzleMount"];
    ASSERT_EQ(onMuzzle.size(), 1u) << design.dump();
    EXPECT_EQ(onMuzzle[0]->itemKey, "Suppressor");
    ASSERT_FALSE(onMuzzle[0]->internalModifications.empty()) << design.dump();
    EXPECT_EQ(onMuzzle[0]->internalModifications[0]->modType, ZPItemModificationType::Move) << design.dump();
    for (const auto& mod : item.getAllModifications())
        EXPECT_FALSE(mod && mod->modType == ZPItemModificationType::Remove && mod->nodeName == "MagAttach")
            << design.dump();
    customise_run_kit::expectStoredLoadout(run, saves[0], design);
}
