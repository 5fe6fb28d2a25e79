// The sticker editor inside the customise hub on the headless surface: the two-zone fixture gun
// (its body zone 1, its red dot zone 2, a known offset ramp) drawn full screen by the real
// preview manager and skinner, the real screen manager, touch cache, object store and
// installer, and the game's command queue against the loopback game server (a new player whose
// content rows and owned sticker rows come from there, as the start-up fetches them). "Dot" is
// the fixture's sticker.

#include "../Store/StoreScreensKit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "App/KaloLifecycleSetup.h"
#include "Customisation/CustomizeGunScreen.h"
#include "Customisation/SkinEditorScreen.h"
#include "Items/ZPItem.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "TestHttpsServer.h"
#include "TestZip.h"
#include "TwoZoneGunFixture.h"
#include "SignedRows.h"
#include "MainThreadPump.h"
#include "Networking/ZPServerCommand.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Screens/ZPOverlayScreen.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/StickerValue.h"
#include "Stickers/SelectStickerSheetScreen.h"
#include "Stickers/StickerDetailsScreen.h"
#include "Stickers/StickerEditorGunView.h"
#include "Stickers/StickerEditorScreen.h"
#include "Stickers/StickerEditorSetup.h"
#include "Stickers/StickerSheetScreen.h"
#include "Stickers/StickerSheetSetup.h"

namespace sticker_editor_screen_test {

using namespace store_screens_kit;

std::shared_ptr<StickerValue> sticker(const std::string& key, float x = 0.5f, float y = 0.5f)
{
    auto made = std::make_shared<StickerValue>();
    made->key = key;
    made->x = x;
    made->y = y;
    return made;
}

int countOf(const std::shared_ptr<ItemSkinValue>& skin, uint32_t zone)
{
    if (!skin)
        return -1;
    const auto list = skin->stickers.find(static_cast<int32_t>(zone));
    return list == skin->stickers.end() ? 0 : static_cast<int>(list->second.size());
}

class StickerEditorScreenTest : public StoreScreensScene {
protected:
    void addPackages(const std::string& packages) override
    {
        // The full-screen preview type ships loose in the bundle.
        zptest::resourcepackage::copyFromBuiltBundle(bundleDir, "ZephrinPreviewConfig.yaml");
        ASSERT_EQ(zptest::addTwoZoneGunPackages(packages), "");
    }
    void SetUp() override
    {
        StoreScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        StickerSheetSetup::install();
        StickerEditorSetup::install();
        ZPServerCommand::getUserDataWithSuccess([](const json&) {}, [](const json&, const std::string&) {});
        ZPServerCommand::syncAllTableTimesWithSuccess([](const json&) {}, [](const json&, const std::string&) {});
        ZPProductCommandQueueBase::sharedManager()->addCommandBatch(
            std::make_shared<ZPServerCommandBatch>(KaloLifecycleSetup::startupCommands(), 3));
        ASSERT_TRUE(waitUntilIdle());
        ASSERT_TRUE(row("KaloOwnedCollectableCards", "Sticker_Starter-Fox").exists);
        ASSERT_TRUE(zptest::signStoredRow("KaloGun", "TestGun"));
        put("KaloOwnedCollectableCards", {{"key", "Sticker_Dot"}, {"card", "Sticker_Dot"}, {"count", "3"}});
        services.messageBox->shown.clear();
    }
    void TearDown() override
    {
        CustomizeGunScreen::links() = CustomizeGunLinks();
        StoreScreensScene::TearDown();
    }

    static StickerEditorScreen* editor() { return StickerEditorScreen::screen(); }
    static CustomizeGunScreen* hub() { return CustomizeGunScreen::screen(); }
    // Undo steps recorded since the editor opened.
    int steps() const { return hub()->editStack.stackHeight() - baseline; }
    int baseline = 0;
    static std::string fadingText() { return ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : ""; }

    // Frames (and real time for the preview thread and the downloads) until done holds.
    bool waitFor(const std::function<bool()>& done, int frameLimit = 900)
    {
        for (int i = 0; i < frameLimit; ++i) {
            if (done())
                return true;
            frame();
            zptest::runSchedulerFor(std::chrono::milliseconds(5));
        }
        return done();
    }

    // The hub on the fixture gun (carrying the stickers given), then its sticker tab, as the
    // card's paint button and the player do; returns once the gun view has its skin.
    void openEditor(const std::vector<std::pair<uint32_t, std::string>>& stickersOnGun = {})
    {
        std::shared_ptr<ZPItem> gun = zptest::twoZoneGun();
        if (!stickersOnGun.empty()) {
            auto skin = std::make_shared<ItemSkinValue>();
            for (const auto& [zone, key] : stickersOnGun)
                skin->stickers[static_cast<int32_t>(zone)].push_back(sticker(key));
            gun->setUnifiedSkinIntoTree(skin);
        }
        // As the gun card does: the hub closes on save and on cancel.
        const auto close = [](std::shared_ptr<ZPItem>) { CustomizeGunScreen::screen()->hide(); };
        CustomizeGunScreen::startCustomizeWithItem(gun, "SAVE", nullptr, close, close, json());
        settle();
        ASSERT_TRUE(SkinEditorScreen::screen()->item);
        ASSERT_TRUE(activity(hub(), "stickerButtonTapped"));
        ASSERT_TRUE(waitFor([] { return editor()->skinner && !shownNow("ZPQuickStatusScreen"); }));
        // The picture fades in; the picks read fully drawn pixels.
        frames(60);
        ASSERT_TRUE(shown("StickerEditorScreen"));
        ASSERT_EQ(editor()->item, hub()->currentItem);
        baseline = hub()->editStack.stackHeight();
    }
    static bool shownNow(const std::string& name)
    {
        for (ZPScreen* screen : ZPScreenManager::sharedManager()->getActiveScreens())
            if (screen->screenName() == name)
                return true;
        return false;
    }

    // The base skin with these stickers in place of its own.
    static std::shared_ptr<ItemSkinValue> skinWith(const std::map<uint32_t, std::vector<std::string>>& stickers)
    {
        auto skin = std::make_shared<ItemSkinValue>(editor()->baseSkin->flatten(), nullptr);
        skin->stickers.clear();
        for (const auto& [zone, keys] : stickers)
            for (const std::string& key : keys)
                skin->stickers[static_cast<int32_t>(zone)].push_back(sticker(key));
        return skin;
    }

    // A new sticker through the installer (its package comes from the server) and waits for it.
    void place(const std::string& key, float u, float v)
    {
        editor()->placeNewStickerAt(key, u, v, 0.0f, 1);
        ASSERT_TRUE(waitFor([&] { return editor()->selectedSticker && editor()->selectedSticker->key == key; })) << key;
        // The install's progress popup keeps the touches until it has gone.
        ASSERT_TRUE(waitFor([] { return !shownNow("ZPProgressStatusScreen"); }));
        settle();
    }

    // A screen pixel (origin bottom left) whose 9 x 9 window is (nearly) all of one zone (0: off
    // the gun), from the editor's own full-screen zone pass; found = false when none.
    struct Spot {
        float x = 0.0f;  // touch position
        float y = 0.0f;
        int px = 0;
        int py = 0;
        bool found = false;
    };
    Spot spotOfZone(int zone)
    {
        ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
        const std::vector<uint8_t> buffer = editor()->gunView().readSkinInfoScreen();
        const int width = static_cast<int>(gl->getScreenSize().width);
        const int height = static_cast<int>(gl->getScreenSize().height);
        if (buffer.size() < static_cast<std::size_t>(width * height * 4))
            return {};
        const auto zoneAt = [&](int x, int y) {
            return buffer[(static_cast<std::size_t>(y) * width + x) * 4 + StickerEditorGunView::kZoneByte];
        };
        const int r = 4;
        // From the middle outwards, so that the spot lies well on the gun's part.
        std::vector<std::pair<int, int>> order;
        for (int y = r; y < height - r; y += 2)
            for (int x = r; x < width - r; x += 2)
                order.emplace_back(x, y);
        std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
            return std::hypot(a.first - width / 2, a.second - height / 2) <
                   std::hypot(b.first - width / 2, b.second - height / 2);
        });
        // The most covered window of the zone; a pick needs two thirds of it, this asks for more.
        int best = 0;
        Spot spot;
        for (const auto& [cx, cy] : order) {
            int covered = 0;
            for (int y = cy - r; y <= cy + r; ++y)
                for (int x = cx - r; x <= cx + r; ++x)
                    covered += zoneAt(x, y) == zone;
            if (covered > best) {
                best = covered;
                spot.px = cx;
                spot.py = cy;
            }
        }
        if (best < 72)
            return {};
        spot.x = (static_cast<float>(spot.px) + 0.5f) / width * gl->GetHardwareWidth();
        spot.y = (1.0f - (static_cast<float>(spot.py) + 0.5f) / height) * gl->GetHardwareHeight();
        spot.found = true;
        return spot;
    }

    void touch(int type, std::unordered_map<int, zcore::Vec2> points)
    {
        ZPMultiTouchManager::sharedManager()->addTouchEventToCache(type, std::move(points));
        frame();
    }
    void touch(int type, float x, float y) { touch(type, {{1, zcore::Vec2(x, y)}}); }
};

TEST_F(StickerEditorScreenTest, OwnedCountsAreTheRowsCorrectedByThisCustomisationsEdits)
{
    // The gun carried a Hawk (row 1) and a Wolf (row 2) when customisation began.
    openEditor({{1, "Starter-Hawk"}, {1, "Starter-Wolf"}});
    put("KaloOwnedCollectableCards", {{"key", "Sticker_Odd"}, {"card", "Sticker_Odd"}, {"count", "two"}});
    // Now: the Hawk taken off, the Wolf kept, an Owl (row 1) and two Elks (row 1) put on.
    editor()->replaceSkinValue(skinWith({{1, {"Starter-Owl", "Wildlife-Elk", "Starter-Wolf", "Wildlife-Elk"}}}));
    struct Case {
        const char* key;
        int count;
        bool negativeAlert;
    };
    for (const Case& c : {Case{"Starter-Lynx", 0, false},   // never owned: no row
                          Case{"Starter-Fox", 2, false},    // row 2, none placed
                          Case{"Starter-Owl", -1, false},   // row 1, placed now
                          Case{"Starter-Bear", -1, false},  // row 0
                          Case{"Starter-Hawk", 2, false},   // row 1, taken off: counts again
                          Case{"Starter-Wolf", 2, false},   // row 2, on the gun from the start
                          Case{"Wildlife-Elk", -1, true},   // row 1, two placed
                          Case{"Odd", -1, false}}) {        // a count that is no number: 0
        SCOPED_TRACE(c.key);
        int count = 0;
        const std::string log = zptest::capturedStdout([&] { count = editor()->getOwnedStickerCount(c.key); });
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(log.find(std::string("Illegal negative sticker count for ") + c.key) != std::string::npos,
                  c.negativeAlert)
            << log;
    }
    // Asking writes the stickers into the hub's item but records nothing.
    EXPECT_EQ(hub()->currentItem->getStickerCount().at("Wildlife-Elk"), 2);
    EXPECT_EQ(steps(), 0);
}

TEST_F(StickerEditorScreenTest, AddingOpensThePickerOnlyBelowSevenStickersTheSelectedOneCounted)
{
    openEditor();
    struct Case {
        const char* name;
        int placed;
        bool selectOneMore;
        bool pickerOpens;
    };
    for (const Case& c : {Case{"six", 6, false, true}, Case{"seven", 7, false, false},
                          Case{"six and a selected one", 6, true, false}}) {
        SCOPED_TRACE(c.name);
        editor()->replaceSkinValue(skinWith({{1, std::vector<std::string>(static_cast<std::size_t>(c.placed), "Starter-Fox")}}));
        if (c.selectOneMore)
            place("Dot", 0.5f, 0.5f);
        ZPFadingTextPopup::showText("");
        EXPECT_TRUE(activity(editor(), "addStickerTapped"));
        settle();
        EXPECT_EQ(shown("SelectStickerSheetScreen"), c.pickerOpens);
        EXPECT_EQ(fadingText(), c.pickerOpens ? "" : "You cannot have more than 7 stickers on a gun");
        SelectStickerSheetScreen::screen()->hide();
        settle();
    }
    EXPECT_FALSE(activity(editor(), "somethingElse"));
}

TEST_F(StickerEditorScreenTest, AStickerThePlayerLacksOpensItsDetailsAndIsNeverPlaced)
{
    openEditor({{1, "Starter-Owl"}});
    // Lynx: never owned (0); Bear: owned, no copy left (-1).
    for (const char* key : {"Starter-Lynx", "Starter-Bear", "Starter-Lynx"}) {
        SCOPED_TRACE(key);
        ZPFadingTextPopup::showText("");
        editor()->stickerWasTapped(key);
        settle();
        EXPECT_TRUE(shown("StickerDetailsScreen"));
        EXPECT_EQ(StickerDetailsScreen::screen()->stickerKey, key);
        StickerDetailsScreen::screen()->hide();
        settle();
    }
    // The fading text only the first time in the process.
    EXPECT_EQ(fadingText(), "");
    EXPECT_FALSE(editor()->workingSkin);
    EXPECT_EQ(countOf(editor()->baseSkin, 1), 1);
    EXPECT_EQ(steps(), 0);
}

TEST_F(StickerEditorScreenTest, AChosenStickerLandsOnZoneOneSelectedAndRemovingOrUndoingTakesItOff)
{
    openEditor();
    ASSERT_TRUE(activity(editor(), "addStickerTapped"));
    settle();
    ASSERT_TRUE(shown("SelectStickerSheetScreen"));
    activity(SelectStickerSheetScreen::screen(), "sheet_Starter");
    ASSERT_TRUE(waitFor([this] { return shown("StickerSheetScreen"); }));
    // The sheet asks the editor for its counts.
    EXPECT_EQ(StickerSheetScreen::screen()->delegate.lock().get(),
              static_cast<StickerSheetScreenDelegate*>(editor()));
    editor()->stickerWasTapped("Dot");
    ASSERT_TRUE(waitFor([] { return editor()->selectedSticker != nullptr; }));
    settle();
    EXPECT_FALSE(shown("StickerSheetScreen"));
    ASSERT_TRUE(editor()->workingSkin);
    EXPECT_EQ(editor()->selectedZone, 1u);
    EXPECT_EQ(countOf(editor()->workingSkin, 1), 1);
    EXPECT_EQ(editor()->workingSkin->stickers[1].back(), editor()->selectedSticker);
    EXPECT_EQ(countOf(editor()->baseSkin, 1), 0);
    EXPECT_GT(editor()->selectedSticker->x, 0.0f);
    EXPECT_GT(editor()->selectedSticker->y, 0.0f);
    EXPECT_EQ(editor()->selectedSticker->rotation, 0.0f);
    EXPECT_EQ(steps(), 1);
    EXPECT_TRUE(services.messageBox->shown.empty());
    // The hub's item carries it, and the sheet counts one copy fewer.
    EXPECT_EQ(hub()->currentItem->getStickerCount().at("Dot"), 1);
    EXPECT_EQ(editor()->getOwnedStickerCount("Dot"), 2);

    EXPECT_TRUE(activity(editor(), "removeStickerTapped"));
    EXPECT_FALSE(editor()->workingSkin);
    EXPECT_EQ(countOf(editor()->baseSkin, 1), 0);
    EXPECT_EQ(steps(), 2);
    ZPFadingTextPopup::showText("");
    EXPECT_TRUE(activity(editor(), "removeStickerTapped"));
    EXPECT_EQ(fadingText(), "No Sticker Is Selected");
    EXPECT_EQ(steps(), 2);

    // Undo brings the placed sticker back as an ordinary one; undo while one is selected ends
    // the selection and shows the undone skin.
    EXPECT_TRUE(activity(hub(), "undoTapped"));
    EXPECT_FALSE(editor()->workingSkin);
    EXPECT_EQ(countOf(editor()->baseSkin, 1), 1);
    place("Dot", 0.4f, 0.4f);
    EXPECT_TRUE(activity(hub(), "undoTapped"));
    EXPECT_FALSE(editor()->workingSkin);
    EXPECT_EQ(countOf(editor()->baseSkin, 1), 1);
    EXPECT_EQ(editor()->baseSkin->stickers[1][0]->key, "Dot");
}

TEST_F(StickerEditorScreenTest, TouchesBesideTheStickersEndOrMoveTheSelectedOne)
{
    openEditor();
    const Spot zoneOne = spotOfZone(1);
    const Spot zoneTwo = spotOfZone(2);
    const Spot offGun = spotOfZone(0);
    ASSERT_TRUE(zoneOne.found && zoneTwo.found && offGun.found);
    // Far off the gun, by the screen's bottom left corner, where no button lies either.
    Spot corner;
    corner.px = corner.py = 6;
    corner.x = 6.5f;
    corner.y = ZPOpenGLManager::sharedManager()->GetHardwareHeight() - 6.5f;
    ASSERT_EQ(editor()->gunView().pickZoneAt(corner.px, corner.py), 0);
    const StickerSkinPosition onOne = editor()->gunView().readSkinPositionAt(zoneOne.px, zoneOne.py, {});
    ASSERT_GT(onOne.u, 0.0f);

    struct Case {
        const char* name;
        Spot from;          // where the touch begins: beside every sticker
        Spot to;            // where the finger moves (and lifts)
        float nudge;        // or a move of this size from the start instead (0: move to `to`)
        bool staysSelected;
        uint32_t zoneAfter;
        bool moved;         // the sticker's position changed
        int stepsAdded;
    };
    Spot alongCorner = corner;
    alongCorner.px += 24;
    alongCorner.x += 24.0f;
    for (const Case& c :
         {Case{"a tap beside every sticker ends the selection", offGun, offGun, -1.0f, false, 1, false, 0},
          Case{"a move of 3 + 3 is still a tap", offGun, offGun, 3.0f, false, 1, false, 0},
          Case{"a drag along zone one moves it", offGun, zoneOne, 0.0f, true, 1, true, 1},
          Case{"a drag off the gun leaves it but is an edit", corner, alongCorner, 0.0f, true, 1, false, 1},
          Case{"a drag onto zone two moves it to that zone's end", offGun, zoneTwo, 0.0f, true, 2, true, 1}}) {
        SCOPED_TRACE(c.name);
        // A sticker already on zone two, the new one selected a little off the finger's way.
        editor()->replaceSkinValue(skinWith({{2, {"Dot"}}}));
        place("Dot", onOne.u, onOne.v);
        const std::shared_ptr<StickerValue> chosen = editor()->selectedSticker;
        const float x0 = chosen->x, y0 = chosen->y;
        const int before = steps();
        // Every touch begins off the gun, so no sticker is picked up.
        touch(ZPTouchEvent::Began, c.from.x, c.from.y);
        if (c.nudge > 0.0f) {
            touch(ZPTouchEvent::Moved, c.from.x + c.nudge, c.from.y + c.nudge);
            touch(ZPTouchEvent::Ended, c.from.x + c.nudge, c.from.y + c.nudge);
        } else if (c.nudge == 0.0f) {
            for (int i = 1; i <= 8; ++i)
                touch(ZPTouchEvent::Moved, c.from.x + (c.to.x - c.from.x) * i / 8.0f,
                      c.from.y + (c.to.y - c.from.y) * i / 8.0f);
            touch(ZPTouchEvent::Ended, c.to.x, c.to.y);
        } else {
                touch(ZPTouchEvent::Ended, c.from.x, c.from.y);
            }
        EXPECT_EQ(editor()->workingSkin != nullptr, c.staysSelected);
        EXPECT_EQ(steps() - before, c.stepsAdded);
        const std::shared_ptr<ItemSkinValue> skin = c.staysSelected ? editor()->workingSkin : editor()->baseSkin;
        ASSERT_TRUE(skin);
        const auto& list = skin->stickers[static_cast<int32_t>(c.zoneAfter)];
        ASSERT_FALSE(list.empty());
        // The sticker is the last of its zone's list (behind the one already on zone two).
        EXPECT_EQ(list.back(), chosen);
        EXPECT_EQ(countOf(skin, 2), c.zoneAfter == 2 ? 2 : 1);
        if (c.staysSelected) {
            EXPECT_EQ(editor()->selectedSticker, chosen);
            EXPECT_EQ(editor()->selectedZone, c.zoneAfter);
            EXPECT_EQ(countOf(editor()->baseSkin, c.zoneAfter), c.zoneAfter == 2 ? 1 : 0) << "the base never holds it";
        }
        EXPECT_EQ(chosen->x != x0 || chosen->y != y0, c.moved);
        // End the selection for the next case.
        editor()->commitSelection();
    }
}

TEST_F(StickerEditorScreenTest, TouchingAPlacedStickerSelectsItWhereItLies)
{
    openEditor();
    const Spot zoneOne = spotOfZone(1);
    const Spot offGun = spotOfZone(0);
    ASSERT_TRUE(zoneOne.found && offGun.found);
    // Two ordinary stickers on zone 1, the second where the finger will touch; a third,
    // chosen from the sheet, is selected elsewhere. The working copies are deep copies, so
    // the stickers are told apart by where they lie.
    const StickerSkinPosition under = editor()->gunView().readSkinPositionAt(zoneOne.px, zoneOne.py, {});
    ASSERT_GT(under.u, 0.0f);
    auto skin = skinWith({});
    skin->stickers[1] = {sticker("Dot", 0.05f, 0.05f), sticker("Dot", under.u, under.v)};
    editor()->replaceSkinValue(skin);
    place("Dot", 0.05f, 0.95f);
    const int before = steps();
    const auto positions = [](const std::shared_ptr<ItemSkinValue>& of) {
        std::vector<std::pair<float, float>> at;
        for (const auto& entry : of->stickers[1])
            at.emplace_back(entry->x, entry->y);
        return at;
    };
    using Places = std::vector<std::pair<float, float>>;

    // The touch lands on the placed sticker: it is taken off the list and selected, the chosen
    // one committed as an ordinary sticker where it was; a tap records no step.
    touch(ZPTouchEvent::Began, zoneOne.x, zoneOne.y);
    touch(ZPTouchEvent::Ended, zoneOne.x, zoneOne.y);
    ASSERT_TRUE(editor()->workingSkin && editor()->selectedSticker);
    EXPECT_EQ(editor()->selectedZone, 1u);
    EXPECT_EQ(editor()->selectedSticker->x, under.u);
    EXPECT_EQ(editor()->selectedSticker->y, under.v);
    EXPECT_EQ(editor()->workingSkin->stickers[1].back(), editor()->selectedSticker);
    EXPECT_EQ(positions(editor()->baseSkin), (Places{{0.05f, 0.05f}, {0.05f, 0.95f}}));
    EXPECT_EQ(steps(), before);

    // Touching it again keeps it selected; a tap off the gun ends the selection, all three
    // where they were.
    const std::shared_ptr<StickerValue> selected = editor()->selectedSticker;
    touch(ZPTouchEvent::Began, zoneOne.x, zoneOne.y);
    touch(ZPTouchEvent::Ended, zoneOne.x, zoneOne.y);
    EXPECT_EQ(editor()->selectedSticker, selected);
    touch(ZPTouchEvent::Began, offGun.x, offGun.y);
    touch(ZPTouchEvent::Ended, offGun.x, offGun.y);
    EXPECT_FALSE(editor()->workingSkin);
    EXPECT_EQ(positions(editor()->baseSkin), (Places{{0.05f, 0.05f}, {0.05f, 0.95f}, {under.u, under.v}}));
    EXPECT_EQ(steps(), before);
}

TEST_F(StickerEditorScreenTest, TwoFingersTurnTheSelectedStickerWithoutAnUndoStep)
{
    openEditor();
    const float cx = 128.0f, cy = 96.0f, radius = 40.0f;
    // Two fingers opposite each other, turned about their centre by `degrees` in steps of 5.
    auto turn = [&](float degrees) {
        const auto at = [&](float angle, float side) {
            const float a = (angle + side) * 3.14159265f / 180.0f;
            return zcore::Vec2(cx + radius * std::cos(a), cy + radius * std::sin(a));
        };
        touch(ZPTouchEvent::Began, {{1, at(0.0f, 0.0f)}});
        touch(ZPTouchEvent::Began, {{1, at(0.0f, 0.0f)}, {2, at(0.0f, 180.0f)}});
        for (float angle = 5.0f; angle <= degrees + 0.01f; angle += 5.0f)
            touch(ZPTouchEvent::Moved, {{1, at(angle, 0.0f)}, {2, at(angle, 180.0f)}});
        touch(ZPTouchEvent::Ended, {{1, at(degrees, 0.0f)}, {2, at(degrees, 180.0f)}});
        frames(2);
    };
    // Without a selection nothing turns.
    editor()->replaceSkinValue(skinWith({{1, {"Dot"}}}));
    turn(30.0f);
    EXPECT_EQ(editor()->baseSkin->stickers[1][0]->rotation, 0.0f);
    EXPECT_FALSE(editor()->workingSkin);

    place("Dot", 0.5f, 0.5f);
    const float x0 = editor()->selectedSticker->x;
    const int before = steps();
    turn(30.0f);
    ASSERT_TRUE(editor()->selectedSticker);
    // The turn in radians with the constant 3.14159; the sign follows the gesture's angle.
    EXPECT_NEAR(std::fabs(editor()->selectedSticker->rotation), 30.0 * 2.0 * 3.14159 / 360.0, 0.02);
    EXPECT_EQ(editor()->selectedSticker->x, x0);
    EXPECT_EQ(countOf(editor()->workingSkin, 1), 2);
    EXPECT_EQ(steps(), before);
}

// A sticker the device does not have yet: its package comes from a loopback content server,
// slowly, so the editor is closed before it is in.
TEST_F(StickerEditorScreenTest, AnInstallThatCompletesAfterTheEditorStoppedPlacesNothing)
{
    zptest::TestHttpsServer cdn;
    ASSERT_TRUE(ZPNetworkThread::setCAFileForOrigin(ZPNetworkThread::originOf(cdn.url("/")), cdn.caFile()));
    ZPZephrinObjectConfig::setCDNPathOverride(cdn.url("/packages/"));
    put("KaloSticker", {{"key", "Remote"}, {"name", "Remote"}, {"versionAvailable", "1"}, {"pixelsPerMillimeter", "4"},
                        {"imageWidth", "128"}, {"imageHeight", "128"}, {"rarity", "0"}});
    put("KaloOwnedCollectableCards", {{"key", "Sticker_Remote"}, {"card", "Sticker_Remote"}, {"count", "1"}});
    const std::string art = zptest::builtBundleDir() + "/Packages/KaloSticker+Starter-Fox+SpriteMap";
    const std::string shared = cdn.folder() + "/shared.zip";
    zptest::writeZip(shared, {{"Data.yaml", "StartupCluster: None\n"}, {"SpriteMap.json", zptest::readFile(art + ".json")}});
    cdn.serveFile("/packages/KaloSticker+Remote+PackageV1@ZP0X.zip", shared, {500});
    for (const int n : {1, 2, 4, 8, 16}) {
        const std::string file = cdn.folder() + "/sheet" + std::to_string(n) + ".zip";
        const std::string suffix = "@ZP" + std::to_string(n) + "X.png";
        zptest::writeZip(file, {{"SpriteMap" + suffix, zptest::readFile(art + "@ZP1X.png")},
                                {"SpriteMap-Normal" + suffix, zptest::readFile(art + "-Normal@ZP1X.png")}});
        cdn.serveFile("/packages/KaloSticker+Remote+PackageV1@ZP" + std::to_string(n) + "X.zip", file, {500});
    }

    openEditor();
    editor()->placeNewStickerAt("Remote", 0.5f, 0.5f, 0.0f, 1);
    EXPECT_FALSE(editor()->workingSkin) << "nothing placed before the download";
    ASSERT_TRUE(activity(hub(), "cancelEditsTapped"));
    settle();
    EXPECT_FALSE(shown("StickerEditorScreen"));
    ASSERT_TRUE(zptest::pumpMainThreadUntil([] { return ZPPackageDependencyInstaller::activeInstallCount() == 0; },
                                            std::chrono::seconds(20)));
    frames(2);
    ASSERT_NE(row("KaloSticker", "Remote")["versionInstalled"], "") << "the download completed";
    EXPECT_FALSE(editor()->workingSkin);
    EXPECT_FALSE(editor()->selectedSticker);
    EXPECT_TRUE(services.messageBox->shown.empty());

    // The next customisation does not get the late sticker either; placing it again, now
    // installed, completes inside the call.
    openEditor();
    EXPECT_FALSE(editor()->workingSkin);
    editor()->placeNewStickerAt("Remote", 0.5f, 0.5f, 0.0f, 1);
    EXPECT_TRUE(editor()->workingSkin);
    ZPZephrinObjectConfig::setCDNPathOverride("");
}

}  // namespace sticker_editor_screen_test
