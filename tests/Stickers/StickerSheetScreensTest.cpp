// The sticker sheet, its picker and the sticker details popup over their bundled layouts and the
// demo sheets' packages on the headless surface, with the real screen manager, object store and
// action controller, and the game's command queue against the loopback game server (a new
// player registered there, whose record, content rows and starting collection the test fetches
// as the start-up does).

#include <set>
#include <string>

#include "../Store/StoreScreensKit.h"

#include "App/KaloLifecycleSetup.h"
#include "Cards/KaloRewardSeams.h"
#include "FixedStickerCounts.h"
#include "Home/HomeLinksSetup.h"
#include "Home/KaloTestCaseManager.h"
#include "Networking/ZPServerCommand.h"
#include "SceneGraph/NodeTouch.h"
#include "Stickers/SelectStickerSheetScreen.h"
#include "Stickers/StickerDetailsScreen.h"
#include "Stickers/StickerSheetScreen.h"
#include "Stickers/StickerSheetSetup.h"
#include "Widgets/NodeWebImage.h"

namespace sticker_sheet_screens_test {

using namespace store_screens_kit;
using zptest::FixedStickerCounts;

class StickerSheetScreensTest : public StoreScreensScene {
protected:
    void SetUp() override
    {
        StoreScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        StickerSheetSetup::install();
        HomeLinksSetup::install();
        ZPServerCommand::getUserDataWithSuccess([](const json&) {}, [](const json&, const std::string&) {});
        ZPServerCommand::syncAllTableTimesWithSuccess([](const json&) {}, [](const json&, const std::string&) {});
        ZPProductCommandQueueBase::sharedManager()->addCommandBatch(
            std::make_shared<ZPServerCommandBatch>(KaloLifecycleSetup::startupCommands(), 3));
        ASSERT_TRUE(waitUntilIdle());
        ASSERT_TRUE(row("KaloStickerSheet", "Starter").exists);
        ASSERT_TRUE(row("KaloOwnedCollectableCards", "Sticker_Wildlife-Deer").exists);
        services.messageBox->shown.clear();
    }
    void TearDown() override
    {
        KaloStickerSheetHook::registerHook(nullptr);
        KaloTestCaseManager::links() = KaloTestCaseLinks();
        StoreScreensScene::TearDown();
    }

    static StickerSheetScreen* sheet() { return StickerSheetScreen::screen(); }
    static std::shared_ptr<NodeBase> node(ZPScreen* screen, const std::string& name)
    {
        return screen->nodeNamed(name, false, nullptr);
    }
    static std::string text(ZPScreen* screen, const std::string& name)
    {
        const auto label = std::dynamic_pointer_cast<NodeTextLabel>(node(screen, name));
        return label ? label->getText() : "<none>";
    }
    // Browses a sheet from the picker, as a tap there does.
    void browse(const std::string& key)
    {
        SelectStickerSheetScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
        settle();
        activity(SelectStickerSheetScreen::screen(), "sheet_" + key);
        settle();
        frames(2);
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& shownMessage : services.messageBox->shown)
            texts.push_back(shownMessage.message.value_or(""));
        return texts;
    }
};

TEST_F(StickerSheetScreensTest, TheSheetShowsTheDelegatesCountsArtAndBubbles)
{
    const auto counts = std::make_shared<FixedStickerCounts>(
        std::map<std::string, int>{{"Starter-Fox", 0}, {"Starter-Owl", -1}, {"Starter-Bear", -2},
                                   {"Starter-Wolf", 3}, {"Starter-Hawk", 3}, {"Starter-Lynx", 0}});
    sheet()->delegate = counts;
    browse("Starter");
    ASSERT_TRUE(shown("StickerSheetScreen"));
    EXPECT_FALSE(shown("SelectStickerSheetScreen"));
    struct Case {
        const char* sticker;
        bool art;
        zcore::Vec4 colour;
        const char* label;
        const char* bubble;  // "rarity" read as a decimal integer: names and 7 give Common
    };
    const zcore::Vec4 plain(1, 1, 1, 1);
    for (const Case& c : std::vector<Case>{{"Starter-Fox", false, plain, "0", "CommonBubble"},
                                           {"Starter-Owl", true, zcore::Vec4(0.2f, 0.2f, 0.2f, 0.7f), "0", "CommonBubble"},
                                           {"Starter-Bear", true, plain, "-2", "RareBubble"},
                                           {"Starter-Wolf", true, plain, "3", "CommonBubble"},
                                           {"Starter-Hawk", true, plain, "3", "LegendaryBubble"},
                                           {"Starter-Lynx", false, plain, "0", "CommonBubble"}}) {
        SCOPED_TRACE(c.sticker);
        const auto art = node(sheet(), std::string("Full") + c.sticker);
        ASSERT_EQ(art != nullptr, c.art);
        if (art) {
            EXPECT_EQ(art->getParent().lock(), node(sheet(), std::string("Sticker_") + c.sticker));
            EXPECT_EQ(art->getSpriteMapResourceID().rfind(std::string("KaloSticker+") + c.sticker + "+", 0), 0u);
            const zcore::Vec4 colour = art->getColor();
            EXPECT_NEAR(colour.x, c.colour.x, 1e-5);
            EXPECT_NEAR(colour.w, c.colour.w, 1e-5);
        }
        EXPECT_EQ(text(sheet(), std::string("StickerCount_") + c.sticker), c.label);
        EXPECT_EQ(node(sheet(), std::string("Bubble_") + c.sticker)->getSprite(), c.bubble);
    }
    EXPECT_EQ(text(sheet(), "StickerPackCount"), "4/6");
    EXPECT_EQ(sheet()->totalStickers, 6);
    EXPECT_EQ(sheet()->collectedStickers, 4);

    // A tap on a place reaches the delegate; back returns to the picker.
    const auto touch = node(sheet(), "StickerTouch_Starter-Wolf");
    ASSERT_TRUE(touch);
    EXPECT_TRUE(sheet()->handleNodeActivity("StickerTouch", touch, NodeActivityData()));
    EXPECT_EQ(counts->taps, std::vector<std::string>{"Starter-Wolf"});
    EXPECT_TRUE(activity(sheet(), "back"));
    settle();
    EXPECT_TRUE(shown("SelectStickerSheetScreen"));
    EXPECT_FALSE(shown("StickerSheetScreen"));

    // Without a delegate (an expired one counts as none) the labels keep the layout's text, no
    // art is added and the counters keep the last load's values; bubbles are still set.
    for (const bool expired : {false, true}) {
        SCOPED_TRACE(expired);
        std::shared_ptr<FixedStickerCounts> gone = std::make_shared<FixedStickerCounts>(std::map<std::string, int>{}, 5);
        sheet()->delegate = gone;
        if (!expired)
            sheet()->delegate.reset();
        gone.reset();
        browse("Starter");
        ASSERT_TRUE(shown("StickerSheetScreen"));
        EXPECT_FALSE(node(sheet(), "FullStarter-Wolf"));
        EXPECT_EQ(text(sheet(), "StickerCount_Starter-Wolf"), "-");
        EXPECT_EQ(node(sheet(), "Bubble_Starter-Hawk")->getSprite(), "LegendaryBubble");
        EXPECT_EQ(text(sheet(), "StickerPackCount"), "4/6");
        EXPECT_TRUE(activity(sheet(), "StickerTouch", json()));
        EXPECT_TRUE(activity(sheet(), "back"));
        settle();
    }
    EXPECT_EQ(counts->taps.size(), 1u);
}

TEST_F(StickerSheetScreensTest, ACompleteSheetClaimsItsBadgeOnceTheServerAgrees)
{
    // The sheet holds its delegate weakly: the test keeps it.
    const auto counts = std::make_shared<FixedStickerCounts>(std::map<std::string, int>{}, 1);
    sheet()->delegate = counts;
    struct Case {
        const char* sheet;
        json badges;          // the record's "badges" before the sheet opens
        std::size_t claims;   // "ClaimBadge" requests the server has seen afterwards
        json badgesAfter;
    };
    for (const Case& c : std::vector<Case>{
             {"Wildlife", json(), 0, json()},                       // not an object: nothing
             {"Wildlife", json::array(), 0, json::array()},
             {"Wildlife", json::object(), 1, {{"Wildlife", 1}}},    // claimed, the record follows
             {"Wildlife", {{"Wildlife", 1}}, 1, {{"Wildlife", 1}}}, // held already
             // The delegate says complete, the player's own rows on the server do not.
             {"Starter", json::object(), 2, json::object()},
         }) {
        SCOPED_TRACE(std::string(c.sheet) + " " + c.badges.dump());
        ZPProductUserManager::sharedManager()->badges = c.badges;
        browse(c.sheet);
        ASSERT_TRUE(waitUntilIdle());
        ASSERT_TRUE(shown("StickerSheetScreen"));
        ASSERT_TRUE(row("KaloBadge", c.sheet).exists);
        EXPECT_EQ(sheet()->collectedStickers, sheet()->totalStickers);
        EXPECT_EQ(sent("ClaimBadge").size(), c.claims);
        if (!sent("ClaimBadge").empty()) {
            EXPECT_EQ(sent("ClaimBadge").back()["badge"], c.sheet);
        }
        EXPECT_EQ(ZPProductUserManager::sharedManager()->badges, c.badgesAfter);
        activity(sheet(), "back");
        settle();
    }
}

TEST_F(StickerSheetScreensTest, TheRewardFlowWaitsForThePresentationAndNeverForAMissingSheet)
{
    const auto counts = std::make_shared<FixedStickerCounts>(
        std::map<std::string, int>{{"Wildlife-Deer", 1}, {"Wildlife-Elk", 1}}, 0);
    sheet()->delegate = counts;
    int loaded = 0;
    int failed = 0;
    KaloRewardSeams::loadStickerSheet("Wildlife", false, [&] { ++loaded; }, [&] { ++failed; });
    EXPECT_EQ(loaded, 1);
    EXPECT_FALSE(KaloRewardSeams::isStickerSheetBusy());

    KaloRewardSeams::showStickerSheetWithNewStickers("Wildlife", {"Wildlife-Deer", "Wildlife-Elk"});
    EXPECT_TRUE(KaloRewardSeams::isStickerSheetBusy());
    frames(3);
    ASSERT_TRUE(shown("StickerSheetScreen"));
    EXPECT_FALSE(node(sheet(), "BackButton")->getRenderEnabled());
    const auto scrollTouch = std::dynamic_pointer_cast<NodeTouch>(node(sheet(), "ScrollContainer_Touch"));
    ASSERT_TRUE(scrollTouch);
    EXPECT_FALSE(scrollTouch->getTouchEnabled());
    // Browsing activities are not taken while presenting.
    EXPECT_FALSE(activity(sheet(), "back"));
    // Two placings of half a second each, then the sheet closes itself.
    double waited = 0.0;
    while (KaloRewardSeams::isStickerSheetBusy() && waited < 5.0) {
        frame();
        waited += 1.0 / 60.0;
    }
    EXPECT_FALSE(KaloRewardSeams::isStickerSheetBusy());
    EXPECT_GT(waited, 0.9);
    EXPECT_FALSE(shown("StickerSheetScreen"));
    EXPECT_TRUE(sheet()->placementQueue.empty());
    EXPECT_EQ(sheet()->presentationMode, 1);

    // A sheet without a row, or with a height that is no positive number, ends the request at
    // once after its message: the reveal moves on.
    put("KaloStickerSheet", {{"key", "Flat"}, {"name", "Flat"}, {"screenHeight", "0"}, {"dependencies", "[]"}});
    put("KaloStickerSheet", {{"key", "Wordy"}, {"name", "Wordy"}, {"screenHeight", "tall"}, {"dependencies", "[]"}});
    put("KaloStickerSheet", {{"key", "Sunk"}, {"name", "Sunk"}, {"screenHeight", "-1500"}, {"dependencies", "[]"}});
    for (const char* key : {"Nowhere", "Flat", "Wordy", "Sunk"}) {
        SCOPED_TRACE(key);
        services.messageBox->shown.clear();
        failed = 0;
        KaloRewardSeams::loadStickerSheet(key, false, [&] { ++loaded; }, [&] { ++failed; });
        EXPECT_EQ(failed, 1);
        KaloRewardSeams::showStickerSheetWithNewStickers(key, {std::string(key) + "-A"});
        EXPECT_FALSE(KaloRewardSeams::isStickerSheetBusy());
        StickerSheetScreen::showStickerSheetScreenForSheetKey(key);
        EXPECT_FALSE(KaloRewardSeams::isStickerSheetBusy());
        settle();
        EXPECT_FALSE(shown("StickerSheetScreen"));
        EXPECT_EQ(messages(), std::vector<std::string>(3, "Sticker Sheet Not Found for " + std::string(key)));
    }
    EXPECT_EQ(loaded, 1);

    // A new sticker the sheet has no place for (the reward and the layout disagree): the
    // placing cannot reach its art, yet the sheet still closes and gives the back button back.
    services.messageBox->shown.clear();
    KaloRewardSeams::showStickerSheetWithNewStickers("Wildlife", {"Wildlife-Nowhere"});
    waited = 0.0;
    while (KaloRewardSeams::isStickerSheetBusy() && waited < 5.0) {
        frame();
        waited += 1.0 / 60.0;
    }
    EXPECT_FALSE(KaloRewardSeams::isStickerSheetBusy());
    EXPECT_FALSE(shown("StickerSheetScreen"));
    EXPECT_TRUE(sheet()->placementQueue.empty());
    EXPECT_TRUE(messages().empty());
}

TEST_F(StickerSheetScreensTest, ThePickerListsOwnedSheetsFirstFiveToARowWithoutGaps)
{
    // Besides the demo's Starter, Wildlife and Eagle (owned), Skull, Star, Flag, Default and the
    // unusable Retired.
    const std::set<std::string> added = {"Animals", "Zoo", "Aardvarks", "Bats"};
    for (const char* key : {"Animals", "Zoo", "Aardvarks", "Bats"})
        put("KaloStickerSheet", {{"key", key}, {"name", key}, {"versionAvailable", "2"}, {"screenHeight", "1500"},
                                 {"dependencies", std::string("[\"KaloSticker+") + key + "-A\"]"}});
    put("KaloOwnedCollectableCards", {{"key", "Sticker_Animals-A"}, {"count", "1"}});
    put("KaloOwnedCollectableCards", {{"key", "Sticker_Zoo-A"}, {"count", "2"}});
    // A row at 0 copies owns nothing.
    put("KaloOwnedCollectableCards", {{"key", "Sticker_Bats-A"}, {"count", "0"}});
    SelectStickerSheetScreen* picker = SelectStickerSheetScreen::screen();
    picker->showWithTransition(ZPTransitionType::LayDown);
    settle();
    ASSERT_TRUE(shown("SelectStickerSheetScreen"));
    const std::vector<std::shared_ptr<NodeBase>> tiles = picker->allNodesNamed("Pattern");
    std::vector<std::string> names;
    for (const auto& tile : tiles) {
        const auto label = std::dynamic_pointer_cast<NodeTextLabel>(picker->nodeNamed("label", false, tile));
        names.push_back(label ? label->getText() : "<none>");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Animals", "Eagle", "Starter", "Wildlife", "Zoo", "Aardvarks", "Bats",
                                               "Flag", "Skull", "Star"}));
    ASSERT_EQ(tiles.size(), 10u);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_NEAR(tiles[i]->getColor().w, i < 5 ? 1.0f : 0.4f, 1e-5);
        const auto image = std::dynamic_pointer_cast<NodeWebImage>(tiles[i]);
        ASSERT_TRUE(image);
        const std::string version = added.count(names[i]) ? "2" : "1";
        EXPECT_EQ(image->getImageURL(), ZPZephrinObjectConfig::getCDNPath() + "KaloStickerSheet+" + names[i] +
                                            "+PreviewV" + version + ".png");
        const auto touch = std::dynamic_pointer_cast<NodeTouch>(picker->nodeNamed("touch", false, tiles[i]));
        ASSERT_TRUE(touch);
        EXPECT_EQ(touch->getTouchHandler(), "Delegate('sheet_" + names[i] + "')");
    }
    // Five columns a fifth apart; the sixth sheet starts the second row at the first column.
    const auto at = [&](std::size_t i) { return tiles[i]->getTransformation().position; };
    EXPECT_NEAR(at(5).x, at(0).x, 1e-3);
    EXPECT_LT(at(5).y, at(4).y - 1.0f);
    EXPECT_NEAR(at(4).y, at(0).y, 1e-3);
    EXPECT_NEAR(at(2).x, 0.0f, 1.0f);
    EXPECT_NEAR(at(1).x - at(0).x, at(4).x - at(3).x, 1e-2);
    // The row step is 1.35 tile sides; a tile side is 18 % of the width.
    EXPECT_NEAR(at(0).y - at(5).y, 1.35f * 0.18f * 2000.0f, 1.0f);

    // Zoo's sticker package is unknown: its install fails and the picker stays.
    EXPECT_FALSE(activity(picker, "sheet_Zoo"));
    settle();
    EXPECT_TRUE(shown("SelectStickerSheetScreen"));
    EXPECT_EQ(messages().back(), "Unable to install needed stickers. Try again.");
    EXPECT_FALSE(activity(picker, "sheet_Starter"));
    settle();
    EXPECT_TRUE(shown("StickerSheetScreen"));
    EXPECT_FALSE(shown("SelectStickerSheetScreen"));
    EXPECT_TRUE(activity(sheet(), "back"));
    settle();
    EXPECT_TRUE(activity(picker, "backButtonTapped"));
    settle();
    EXPECT_FALSE(shown("SelectStickerSheetScreen"));

    // The test-case runner opens the picker as the sheet's delegate and hides the sheet on a tap.
    KaloTestCaseManager::links().showStickerSheetPicker();
    settle();
    EXPECT_TRUE(shown("SelectStickerSheetScreen"));
    EXPECT_EQ(sheet()->delegate.lock().get(),
              static_cast<StickerSheetScreenDelegate*>(KaloTestCaseManager::sharedManager()));
}

TEST_F(StickerSheetScreensTest, TheDetailsPopupReadsRaritiesAsDigitsOrExactNames)
{
    put("KaloSticker", {{"key", "Starter-Lower"}, {"name", "Lower"}, {"rarity", "epic"}, {"imageWidth", "128"},
                        {"imageHeight", "128"}});
    struct Case {
        const char* sticker;
        const char* name;
        const char* bubble;
        const char* rarity;
        const char* count;  // the layout's "-" without an owned row
        bool picture;
    };
    for (const Case& c : std::vector<Case>{{"Starter-Wolf", "Wolf", "EpicBubble", "Epic", "2", true},
                                           {"Wildlife-Hare", "Hare", "EpicBubble", "Epic", "1", true},
                                           {"Starter-Lower", "Lower", "CommonBubble", "None", "-", false},
                                           {"Starter-Lynx", "Lynx", "CommonBubble", "None", "-", true},
                                           {"Starter-Bear", "Bear", "RareBubble", "Rare", "0", true}}) {
        SCOPED_TRACE(c.sticker);
        StickerDetailsScreen::showForSticker(c.sticker);
        settle();
        frames(70);
        StickerDetailsScreen* popup = StickerDetailsScreen::screen();
        ASSERT_TRUE(shown("StickerDetailsScreen"));
        EXPECT_EQ(text(popup, "Sticker_Label"), c.name);
        EXPECT_EQ(node(popup, "Bubble")->getSprite(), c.bubble);
        EXPECT_EQ(text(popup, "Rarity_Label"), c.rarity);
        EXPECT_EQ(text(popup, "StickerCount"), c.count);
        // The picture fades in once its art is there (the lower-case row names no package).
        const auto picture = node(popup, std::string("Full") + c.sticker);
        ASSERT_EQ(picture != nullptr, c.picture);
        if (picture) {
            EXPECT_NEAR(picture->getColor().w, 1.0f, 1e-3);
        }
        EXPECT_FALSE(activity(popup, "backButtonTapped"));
        settle();
        EXPECT_FALSE(shown("StickerDetailsScreen"));
    }
}

}  // namespace sticker_sheet_screens_test
