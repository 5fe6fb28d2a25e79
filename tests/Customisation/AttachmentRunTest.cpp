// The whole program, headless, against the local game server: from the home screen a script
// opens the collection, finds the demo pistol, opens its card, taps "PAINT" and then the hub's
// "ATTACH" tab; in the attachment editor it opens the attachment list ("addAttachmentTapped")
// and goes back, selects the magazine and takes it off ("removeSelectedAttachmentTapped"), saves
// ("acceptEditsTapped": the "Non-Functional Gun" prompt), taps "FIX", saves again and quits once
// the card is back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Items/ZPItem.h"
#include "Items/ZPModification.h"
#include "CustomiseRunKit.h"
#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"

using nlohmann::json;
using zptest::PngImage;
using zptest::ProgramRun;

namespace attachment_run_test {

// Surface pixels on a 1334 x 750 surface (1500 layout units high, the origin in the middle):
// x = 667 + X / 2, y = 375 - Y / 2. The hub's "ATTACH" tab at (667, 40) and its save at
// (1077, 40); the editor's add and remove at (1077, 695) and (947, 695); the list's back
// button at (256, 53); the prompt's "FIX" at (818, 474). With the camera on the whole pistol
// its magazine is under (945, 470); without it the gun's magazine well is marked at (975, 530).
const std::string kAttachmentRunScript = std::string(customise_run_kit::kToTheSkinEditor) + R"(+120 down 1 667 40
+2 up 1 667 40
+0 await screen.shown screen AttachmentEditorScreen
+150 screenshot editor.png
+2 down 1 1077 695
+2 up 1 1077 695
+0 await screen.shown screen AttachmentSelectionScreen
+90 down 1 256 53
+2 up 1 256 53
+90 down 1 945 470
+2 up 1 945 470
+30 down 1 947 695
+2 up 1 947 695
+120 screenshot removed.png
+2 down 1 1077 40
+2 up 1 1077 40
+0 await screen.shown screen ZPEasyPopupScreen
+60 screenshot prompt.png
+2 down 1 818 474
+2 up 1 818 474
+150 screenshot fixed.png
+2 down 1 1077 40
+2 up 1 1077 40
+0 await screen.shown screen GunCardScreen
+180 screenshot card.png
+10 quit
)";

bool magazineBlue(const unsigned char* p) { return p[2] > p[0] + 40 && p[2] > 90; }
bool markRed(const unsigned char* p) { return p[0] > 120 && p[0] > p[1] + 60 && p[0] > p[2] + 60; }

}  // namespace attachment_run_test

using namespace attachment_run_test;

TEST(AttachmentRunSlowTest, TakeTheMagazineOffGetTheFixPromptRepairAndSaveTheDesign)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("attachment-content"));
    const std::string folder = zptest::freshFolder("attachment-run-files");
    const std::string script = folder + "/attachment.txt";
    zptest::writeFile(script, kAttachmentRunScript);
    const ProgramRun run = zptest::runKalovex(
        "attachment-run", "--headless --size 1334x750 --frames 3600 --game-server '" + server.descriptorPath() +
                              "' --script '" + script + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // The editor, the list once, the prompt; the card stays under them and is never hidden.
    std::vector<std::string> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown")) {
        const std::string name = line.value("screen", "");
        if (name == "GunCardScreen" || name == "AttachmentEditorScreen" || name == "AttachmentSelectionScreen" ||
            name == "ZPEasyPopupScreen")
            shown.push_back(name);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"GunCardScreen", "AttachmentEditorScreen", "AttachmentSelectionScreen",
                                               "ZPEasyPopupScreen"}))
        << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.hidden", "AttachmentEditorScreen").size(), 1u);
    EXPECT_TRUE(zptest::screenEvents(run, "screen.hidden", "GunCardScreen").empty());
    EXPECT_NE(run.log.find("AttachmentEditorScreen checkForFunctionalGun: Illegal mount on gun."), std::string::npos);

    // The magazine in the editor, gone with its well marked, still marked under the prompt,
    // and back after FIX.
    const PngImage editor = zptest::readPng(folder + "/editor.png");
    const PngImage removed = zptest::readPng(folder + "/removed.png");
    const PngImage prompt = zptest::readPng(folder + "/prompt.png");
    const PngImage fixed = zptest::readPng(folder + "/fixed.png");
    for (const PngImage* image : {&editor, &removed, &prompt, &fixed})
        ASSERT_TRUE(image->ok() && image->width == 1334 && image->height == 750) << run.log;
    EXPECT_TRUE(magazineBlue(editor.pixel(945, 470))) << "the magazine in the pistol";
    EXPECT_FALSE(markRed(editor.pixel(975, 530)));
    EXPECT_FALSE(magazineBlue(removed.pixel(945, 470))) << "the magazine taken off";
    EXPECT_TRUE(markRed(removed.pixel(975, 530))) << "the empty magazine well marked";
    const unsigned char* dimmed = prompt.pixel(975, 530);
    EXPECT_TRUE(dimmed[0] > dimmed[1] + 20 && dimmed[0] > dimmed[2] + 20) << "still marked under the prompt's shade";
    EXPECT_TRUE(magazineBlue(fixed.pixel(945, 470))) << "the magazine back after FIX";
    EXPECT_FALSE(markRed(fixed.pixel(975, 530)));

    // One save, of a design that keeps its magazine; the server's row reached the store.
    const std::vector<json> saves = server.commandsSent("SetCardLoadout2");
    ASSERT_EQ(saves.size(), 1u) << run.log;
    EXPECT_EQ(saves[0].value("card", ""), "DemoPistol");
    const json design = json::parse(saves[0].value("loadout", std::string("{}")), nullptr, false);
    ASSERT_TRUE(design.is_object()) << saves[0].dump();
    json palette = design.value("P", json::array());
    const ZPItem item(design, &palette);
    EXPECT_EQ(item.itemKey, "DemoPistol");
    for (const auto& mod : item.getAllModifications())
        EXPECT_FALSE(mod && mod->modType == ZPItemModificationType::Remove && mod->nodeName == "MagAttach")
            << design.dump();
    customise_run_kit::expectStoredLoadout(run, saves[0], design);
}
