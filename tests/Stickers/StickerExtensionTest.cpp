/*
 * Drives the sticker message extension with short scripts of text commands and checks the JSON
 * replies, where a command's reply sits at its position in the script. The game side is played by
 * the shared StickerManager or by files written straight into the app group container, and the
 * extension reads the same container. Stickers, index files and the sent flag are therefore the
 * state that both sides share. Such files have to be in place before the script that should see
 * them is played. The last tests look at the plug-in's symbols and at a malformed index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MessagesHost.h"
#include "Shared/AppGroup.h"
#include "Shared/StickerManager.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace {

// Cuts the plug-in's path at its last slash and looks in the bundle beside it: /a/b/plugin gives
// /a/b/KalovexStickers.bundle/Stickers/Other1.png.
std::string stockImage(const std::string& name)
{
    const std::string plugin = zptest::stickerPlugin();
    return plugin.substr(0, plugin.rfind('/')) + "/KalovexStickers.bundle/Stickers/" + name;
}

// Must name the folder the extension reads, since two tests plant files here without going through
// StickerManager.
std::string extensionTestUserFolder()
{
    return AppGroup::containerPath() + "/UserStickers";
}

}  // namespace

TEST(StickerExtensionTest, FilterRowsPairWithTheirStickersAndRowZeroShowsAll)
{
    // The game adds two stickers through the shared store; the extension lists them first.
    StickerManager& game = StickerManager::sharedStickerManager();
    int second = 0;
    // The clock moves on one second per reading, so the Shotgun, added last, is newer than the
    // Glock. The order checked under "All" rests on this.
    game.setClock([&second] { return std::time_t(1700000000) + second++; });
    game.addUserSticker(stockImage("Other1.png"), "My Glock", "Pistols");
    game.addUserSticker(stockImage("Other2.png"), "My Shotgun", "Shotguns");

    // Fifteen commands give fifteen replies, so reply 3 belongs to "select 1" and reply 14 to
    // "select 4". The list closes on a selection, hence a new segue before the next select.
    const std::vector<nlohmann::json> replies = zptest::playMessages(
        "count\nsegue FilterSegue 10 20 44 30\nrows\nselect 1\nsticker 0\nsticker 2\nsticker 3\n"
        "segue FilterSegue\nselect 0\nsticker 0\nsticker 1\nsegue FilterSegue\nselect 3\nsegue FilterSegue\nselect 4\n");
    ASSERT_EQ(replies.size(), 15u);
    EXPECT_EQ(replies[0]["count"], 2 + 1) << "the default filter is the first key";
    EXPECT_EQ(replies[1]["popover"]["width"], 200.0);
    EXPECT_EQ(replies[1]["popover"]["height"], 350.0);
    // The segue passes 10 20 44 30; the source keeps the size 44 x 30 but starts at 0, 0.
    EXPECT_EQ(replies[1]["popover"]["source"], nlohmann::json::parse("[0, 0, 44, 30]"));
    EXPECT_EQ(replies[1]["popover"]["arrowUp"], true);
    EXPECT_EQ(replies[1]["adaptiveStyleNone"], true);
    EXPECT_EQ(replies[1]["style"], "expanded");
    // "Knives" is ordered but has no member: neither a row nor a key.
    EXPECT_EQ(replies[2]["rows"], nlohmann::json::parse(R"(["All", "PISTOLS", "RIFLES", "MORE STICKERS"])"));

    EXPECT_EQ(replies[3]["title"], "PISTOLS");
    EXPECT_EQ(replies[3]["count"], 3);
    EXPECT_EQ(replies[3]["presented"], nlohmann::json::array()) << "the list closes itself";
    EXPECT_EQ(replies[4]["sticker"]["description"], "My Glock");
    EXPECT_EQ(replies[5]["sticker"]["description"], "Revolver");
    // PISTOLS holds three stickers, so index 2 is the last one.
    EXPECT_TRUE(replies[6]["sticker"].is_null()) << "past the end";

    EXPECT_EQ(replies[8]["title"], "All");
    // The two added stickers plus seven stock ones.
    EXPECT_EQ(replies[8]["count"], 2 + 7);
    EXPECT_EQ(replies[9]["sticker"]["description"], "My Shotgun");
    EXPECT_EQ(replies[10]["sticker"]["description"], "My Glock");
    EXPECT_EQ(replies[12]["title"], "MORE STICKERS");
    EXPECT_EQ(replies[12]["count"], 3);
    // A row past the list changes nothing.
    EXPECT_EQ(replies[14]["title"], "MORE STICKERS");
    // Four rows are numbered 0 to 3, so row 4 leaves title and count alone but writes one log
    // entry.
    EXPECT_EQ(replies[14]["log"].size(), 1u);
}

TEST(StickerExtensionTest, EveryActivationSetsTheSharedFlag)
{
    StickerManager& game = StickerManager::sharedStickerManager();
    EXPECT_FALSE(game.hasSentSticker());
    const std::vector<nlohmann::json> first = zptest::playMessages("flag\nactivate\nflag\n");
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0]["StickerSendOccurred"], false);
    EXPECT_EQ(first[2]["StickerSendOccurred"], true);
    // The same object answered false above, so it has to see what the extension's session wrote in
    // between.
    EXPECT_TRUE(game.hasSentSticker());
    const std::string suite =
        AppGroup::containerPath() + "/Library/Preferences/" + AppGroup::kDefaultIdentifier + ".json";
    // The flag's file may be read and written by its owner only.
    EXPECT_EQ(zptest::modeOf(suite) & 0777, 0600u);
    // Another session never clears it, with or without an activation.
    const std::vector<nlohmann::json> second = zptest::playMessages("flag\nactivate\n");
    EXPECT_EQ(second[0]["StickerSendOccurred"], true);
    EXPECT_TRUE(game.hasSentSticker());
}

TEST(StickerExtensionTest, TheMorePageAndCompactRules)
{
    const std::string folder = zptest::freshFolder("Store");
    zptest::writeFile(folder + "/store.json", R"({"apps": {"1234567890": {"title": "Kalomar HD"}}})");
    struct Case {
        const char* label;
        std::string script;
        const char* lastPresented;
    };
    // Each script ends with the step under test, because only the last reply is compared. The
    // expected value is JSON text listing the presented pages, the lowest first.
    const std::vector<Case> cases = {
        {"the popover stays when compact", "segue FilterSegue\nstyle compact\n", R"(["FilterTVC"])"},
        {"compact closes the More page", "segue MoreSegue\nstyle compact\n", "[]"},
        {"after Done the next compact closes whatever is up",
         "segue MoreSegue\ndone\nsegue FilterSegue\nstyle compact\n", "[]"},
        {"and clears the flag", "segue MoreSegue\ndone\nsegue FilterSegue\nstyle compact\nsegue FilterSegue\nstyle compact\n",
         R"(["FilterTVC"])"},
        {"the store sheet over the More page", "segue MoreSegue\npromo\n", R"(["AppsVC", "StoreContainerVC"])"},
        {"closing the store sheet", "segue MoreSegue\npromo\nclose-store\n", R"(["AppsVC"])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<nlohmann::json> replies = zptest::playMessages(c.script, "--store '" + folder + "/store.json'");
        ASSERT_FALSE(replies.empty());
        EXPECT_EQ(replies.back()["presented"], nlohmann::json::parse(c.lastPresented));
    }

    const std::vector<nlohmann::json> shown = zptest::playMessages("segue MoreSegue\npromo\nlayout\n", "--store '" + folder + "/store.json'");
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0]["style"], "expanded");
    EXPECT_EQ(shown[2]["storeFrame"], nlohmann::json::parse("[0, 86, 320, 480]"));

    // The same script without a store file: the product fails to load, the More page stays alone
    // and the error is logged.
    const std::vector<nlohmann::json> failed = zptest::playMessages("segue MoreSegue\npromo\n");
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[1]["presented"], nlohmann::json::parse(R"(["AppsVC"])"));
    ASSERT_EQ(failed[1]["log"].size(), 1u);
    EXPECT_EQ(failed[1]["log"][0].get<std::string>().rfind("Error SKErrorDomain 5 with User Info {", 0), 0u);
}

TEST(StickerExtensionTest, OnlySafeNamesOfRealSmallImagesBecomeStickers)
{
    const std::string users = extensionTestUserFolder();
    AppGroup::makeFolder(users);
    const std::string png = zptest::readFile(stockImage("Pistol1.png"));
    zptest::writeFile(users + "/good.png", png);
    zptest::writeFile(users + "/anim.gif", "GIF89a....");
    zptest::writeFile(users + "/photo.jpg", "\xff\xd8\xff\xe0....");
    zptest::writeFile(users + "/text.png", "not an image");
    // Eight bytes of PNG header plus 500 * 1024 - 7 make 512001 bytes, one too many; the next file
    // has exactly 512000 and is accepted, so the limit is inclusive.
    zptest::writeFile(users + "/big.png", png.substr(0, 8) + std::string(500 * 1024 - 7, 'x'));
    zptest::writeFile(users + "/limit.png", png.substr(0, 8) + std::string(500 * 1024 - 8, 'x'));
    zptest::writeFile(users + "/.hidden.png", png);
    // A real image outside the folder, so "../outside.png" can be refused only for its name and
    // not for a missing file.
    zptest::writeFile(AppGroup::containerPath() + "/outside.png", png);
    struct Case {
        const char* fileName;
        bool made;
    };
    // Listed newest first under "All", so the index holds them in reverse.
    const std::vector<Case> cases = {
        {"good.png", true},        {"anim.gif", true},   {"photo.jpg", true},  {"text.png", false},
        {"big.png", false},     {"limit.png", true},        {".hidden.png", false}, {"../outside.png", false}, {"sub/good.png", false},
        {"missing.png", false},
    };
    nlohmann::json entries = nlohmann::json::array();
    for (auto it = cases.rbegin(); it != cases.rend(); ++it) {
        nlohmann::json entry = nlohmann::json::object();
        entry["sticker_type"] = "Other";
        entry["display_name"] = it->fileName;
        entry["file_name"] = it->fileName;
        entry["is_user_sticker"] = 1;
        entries.push_back(entry);
    }
    nlohmann::json index = nlohmann::json::object();
    index["user_stickers_raw_data"] = entries;
    zptest::writeFile(users + "/UserStickers.json", index.dump());

    // Row 0 shows all stickers, so index i in the script is case i.
    std::string script = "segue FilterSegue\nselect 0\n";
    for (std::size_t i = 0; i < cases.size(); ++i)
        script += "sticker " + std::to_string(i) + "\n";
    const std::vector<nlohmann::json> replies = zptest::playMessages(script);
    ASSERT_EQ(replies.size(), cases.size() + 2);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].fileName);
        // The first two replies belong to segue and select. A refused entry answers null but keeps
        // its place, otherwise later cases would shift.
        const nlohmann::json& sticker = replies[i + 2]["sticker"];
        EXPECT_EQ(!sticker.is_null(), cases[i].made);
        if (cases[i].made) {
            EXPECT_EQ(sticker["path"], users + "/" + cases[i].fileName);
        }
    }
}

TEST(StickerExtensionTest, ThePlugInNeedsNothingOfTheEngine)
{
    const std::string plugin = zptest::stickerPlugin();
    EXPECT_EQ(zptest::engineSymbolsThePlugInNeeds(), std::vector<std::string>());
    // The entry point must still be exported, or the plug-in could not be started by that name.
    EXPECT_NE(zptest::shellOutputOf("nm -D --defined-only --format=just-symbols '" + plugin + "'").find("ZPExtensionMain"),
              std::string::npos);
}

// The plug-in reads the shared index as the game does: a document nested 100,000 deep is refused
// before it is copied, and the stock stickers still show.
TEST(StickerExtensionTest, AnIndexNestedTooDeepLeavesTheStockStickers)
{
    const std::string users = extensionTestUserFolder();
    AppGroup::makeFolder(users);
    // The brackets balance, so the text is well-formed JSON and its depth is the only reason to
    // refuse it.
    zptest::writeFile(users + "/UserStickers.json", "{\"user_stickers_raw_data\": " + std::string(100000, '[') +
                                                        std::string(100000, ']') + "}");
    const std::vector<nlohmann::json> replies = zptest::playMessages("segue FilterSegue\nselect 0\n");
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1]["title"], "All");
    EXPECT_EQ(replies[1]["count"], 7) << "the stock stickers alone";
}
