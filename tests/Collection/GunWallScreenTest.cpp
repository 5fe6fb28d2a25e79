// The gun wall over its bundled layout on the headless surface: the slots new guns take and
// the places they keep, depths from the guns' lengths, the long-press drag through real touch
// events on the virtual clock, the tap to the gun card and the way back to the collection.

#include "GunCardScreenKit.h"

#include <string>
#include <vector>

#include "Collection/GunWallScreen.h"
#include "Collection/CollectionScreen.h"
#include "Collection/GunCardScreen.h"
#include "Foundation/Core/Director.h"
#include "Foundation/ZPString.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Collection/KaloCardManager.h"
#include "TestFiles.h"
#include "Items/NodePreview.h"
#include "MainThreadPump.h"

namespace gun_wall_screen_test {

class GunWallScreenTest : public gun_card_screen_kit::GunCardScreenScene {
protected:
    // An owned catalogue gun with its card row, at a stored place.
    static void putWallGun(const std::string& key, const std::string& length, float x = 0.0f, float y = 0.0f)
    {
        putSignedGun(key, {{"length", length}});
        putOwned(key);
        putOwnedCard(key);
        ZPRow card = row("KaloOwnedCards", key);
        card["xLocation"] = std::to_string(x);
        card["yLocation"] = std::to_string(y);
        ASSERT_TRUE(store()->setRowValue(card));
    }
    GunWallScreen* showWall()
    {
        EXPECT_TRUE(KaloCardManager::sharedManager()->startup());
        GunWallScreen* wall = GunWallScreen::screen();
        wall->show();
        settle();
        EXPECT_TRUE(shown("GunWallScreen"));
        return wall;
    }
    // A frame of the app: the screens and the director's scheduler, which times long presses.
    void tick()
    {
        frame();
        zcore::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
    }
    // The screen pixel of a node's centre.
    static zcore::Vec2 centreOnScreen(ZPOpenGLTransformation& camera, const std::shared_ptr<NodeBase>& node)
    {
        const zcore::Rect rect = node->getRenderBoundingRect();
        float x = rect.getMidX();
        float y = rect.getMidY();
        camera.inverseTransformTouchPoints(x, y);
        return zcore::Vec2(x, y);
    }
    static zcore::Vec3 placeOf(GunWallScreen* wall, const std::string& key)
    {
        for (const auto& preview : wall->wallPreviews)
            if (preview->getName() == key)
                return preview->getTransformation().position;
        ADD_FAILURE() << "no preview of " << key;
        return zcore::Vec3(0, 0, 0);
    }
};

}  // namespace gun_wall_screen_test

using namespace gun_wall_screen_test;

// On the 256 x 192 surface the view is 1333.3 x 1000 units: columns 1230 wide from x -51, rows
// 500 high at y 250 and -250. New guns fill slot 0, 1, 2 (top left, bottom left, top of the
// second column) and their cards keep the places, marked for the sync; an unowned gun is not
// hung and a gun whose stored place covers slot 0 pushes the first new gun on to slot 1.
TEST_F(GunWallScreenTest, NewGunsTakeTheFirstFreeSlotsAndTheirCardsKeepThePlaces)
{
    putWallGun("Alpha", "600");
    putWallGun("Bravo", "600");
    putWallGun("Charlie", "600");
    putSignedGun("NotOwned", {{"length", "600"}});
    GunWallScreen* wall = showWall();
    ASSERT_EQ(wall->wallPreviews.size(), 3u);
    struct Expected {
        const char* key;
        float x, y;
        const char* stored;
    };
    for (const Expected& e : {Expected{"Alpha", -51, 250, "-51.000000"}, Expected{"Bravo", -51, -250, "-51.000000"},
                              Expected{"Charlie", 1179, 250, "1179.000000"}}) {
        SCOPED_TRACE(e.key);
        const zcore::Vec3 at = placeOf(wall, e.key);
        EXPECT_FLOAT_EQ(at.x, e.x);
        EXPECT_FLOAT_EQ(at.y, e.y);
        const ZPRow card = row("KaloOwnedCards", e.key);
        EXPECT_EQ(card["xLocation"], e.stored);
        EXPECT_EQ(card["needsSynced"], "1");
    }
    wall->hide();
    settle();

    // Built again: the places come from the cards; a new gun whose slot 0 is covered goes on.
    putWallGun("Delta", "600");
    ZPRow alpha = row("KaloOwnedCards", "Alpha");
    alpha["xLocation"] = "5000";
    ASSERT_TRUE(store()->setRowValue(alpha));
    putWallGun("Echo", "600", -40.0f, 240.0f);
    wall = showWall();
    EXPECT_FLOAT_EQ(placeOf(wall, "Alpha").x, 5000.0f);
    EXPECT_FLOAT_EQ(placeOf(wall, "Bravo").y, -250.0f);
    EXPECT_FLOAT_EQ(placeOf(wall, "Echo").x, -40.0f);
    // Slot 0 lies under Echo, slot 1 under Bravo and slot 2 under Charlie: Delta takes slot 3.
    EXPECT_FLOAT_EQ(placeOf(wall, "Delta").x, 1179.0f);
    EXPECT_FLOAT_EQ(placeOf(wall, "Delta").y, -250.0f);
}

// Stored places far along the wall (slot 5, bottom of the third column, and slot 8, top of the
// fifth) are skipped by the run of new guns and by nothing else: eight new guns take slots 0 to
// 4, 6, 7 and 9.
TEST_F(GunWallScreenTest, NewGunsSkipExactlyTheSlotsThatStoredPlacesCover)
{
    putWallGun("Kept5", "600", -51.0f + 2 * 1230.0f, -250.0f);
    putWallGun("Kept8", "600", -51.0f + 4 * 1230.0f, 250.0f);
    for (int i = 0; i < 8; ++i)
        putWallGun("New" + std::to_string(i), "600");
    GunWallScreen* wall = showWall();
    ASSERT_EQ(wall->wallPreviews.size(), 10u);
    const int slots[] = {0, 1, 2, 3, 4, 6, 7, 9};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("New" + std::to_string(i));
        const zcore::Vec3 at = placeOf(wall, "New" + std::to_string(i));
        EXPECT_FLOAT_EQ(at.x, -51.0f + 1230.0f * static_cast<float>(slots[i] / 2));
        EXPECT_FLOAT_EQ(at.y, slots[i] % 2 == 0 ? 250.0f : -250.0f);
    }
}

// The depth is length / 30 within 7..32; a length that is no number gets the near limit.
TEST_F(GunWallScreenTest, ThePreviewDepthFollowsTheGunLength)
{
    struct Case {
        const char* length;
        float z;
    };
    const std::vector<Case> cases = {{"600", 20}, {"1200", 32}, {"90", 7}, {"", 7}, {"long", 7}, {"240.5mm", 8.0166667f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_NEAR(GunWallScreen::depthForLength(c.length), c.z, 1e-4);
    }
    putWallGun("Odd", "n/a", 300, 200);
    putWallGun("Long", "1200", -300, -200);
    GunWallScreen* wall = showWall();
    EXPECT_FLOAT_EQ(placeOf(wall, "Odd").z, 7.0f);
    EXPECT_FLOAT_EQ(placeOf(wall, "Long").z, 32.0f);
}

// A long press on the bundled pistol's rendered preview picks it up, the drag moves it
// sideways without limit but never above the view, and lifting the finger stores the place;
// a short tap opens the gun card; the back button returns to the collection.
TEST_F(GunWallScreenTest, ALongPressDragsAGunAndLiftingStoresItsPlace)
{
    signGun("DemoPistol");
    putOwned("DemoPistol");
    putOwnedCard("DemoPistol");
    GunWallScreen* wall = showWall();
    ASSERT_EQ(wall->wallPreviews.size(), 1u);
    const std::shared_ptr<NodeBase> preview = wall->wallPreviews.front();
    // The node measures 1 x 1 until its picture is made and loaded, which takes real time.
    auto picture = std::dynamic_pointer_cast<NodePreview>(preview);
    ASSERT_TRUE(picture);
    ASSERT_TRUE(zptest::pumpMainThreadUntil(
        [&] {
            tick();
            return picture->getRequestSucceeded() && picture->textureDrawn;
        },
        std::chrono::seconds(8)))
        << "the wall preview was rendered and loaded";
    ASSERT_GT(preview->getRenderBoundingRect().size.width, 100.0f) << "measured by its picture";
    frames(2);
    const zcore::Vec3 start = preview->getTransformation().position;
    ZPOpenGLTransformation& camera = *wall->nodeController->getTransform();
    zcore::Vec2 at = centreOnScreen(camera, preview);
    float px = at.x, py = at.y;
    auto touch = [&](int event, float x, float y) {
        ZPMultiTouchManager::sharedManager()->addTouchEventToCache(event, {{1, zcore::Vec2(x, y)}});
        tick();
    };

    touch(ZPTouchEvent::Began, px, py);
    for (int i = 0; i < 48; ++i)  // past the 0.7 s of a long press
        tick();
    // The first steps only take the finger past the touch's sensitivity; from then on the gun
    // follows it sideways exactly, and upwards until its top reaches the view's edge.
    for (int step = 1; step <= 3; ++step)
        touch(ZPTouchEvent::Moved, px + 20.0f * step, py - 8.0f * step);
    const zcore::Vec3 following = preview->getTransformation().position;
    for (int step = 4; step <= 10; ++step)
        touch(ZPTouchEvent::Moved, px + 20.0f * step, py - 8.0f * step);
    const zcore::Vec3 moved = preview->getTransformation().position;
    const float ppm = camera.getCurrentPPM();
    EXPECT_NEAR(moved.x - following.x, 140.0f / ppm, 0.01f);
    const float halfHeight = preview->getRenderBoundingRect().size.height * 0.5f;
    EXPECT_GT(moved.y, start.y) << "it rose";
    EXPECT_LE(moved.y + halfHeight, 500.0f) << "never above the view";
    EXPECT_GT(moved.y + halfHeight + 8.0f / ppm, 500.0f) << "stopped at the edge";
    touch(ZPTouchEvent::Ended, px + 200.0f, py - 80.0f);
    const ZPRow card = row("KaloOwnedCards", "DemoPistol");
    EXPECT_EQ(card["xLocation"], ZPString::doubleToStringWithDecimalCount(moved.x, 6));
    EXPECT_EQ(card["needsSynced"], "1");
    EXPECT_FALSE(shown("GunCardScreen")) << "a long press never opens the card";
    // The wall built again shows the gun where it was put.
    wall->hide();
    settle();
    wall = showWall();
    EXPECT_NEAR(placeOf(wall, "DemoPistol").x, moved.x, 1e-3);

    // A short tap on it opens the gun card.
    const std::shared_ptr<NodeBase> again = wall->wallPreviews.front();
    for (int i = 0; i < 600 && !(again->getRenderBoundingRect().size.width > 0.0f); ++i)
        frame();
    frames(2);
    at = centreOnScreen(*wall->nodeController->getTransform(), again);
    px = at.x;
    py = at.y;
    touch(ZPTouchEvent::Began, px, py);
    touch(ZPTouchEvent::Ended, px, py);
    settle();
    EXPECT_TRUE(shown("GunCardScreen"));
    EXPECT_EQ(GunCardScreen::screen()->gunKey, "DemoPistol");
    GunCardScreen::screen()->hide();
    settle();

    EXPECT_TRUE(wall->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    settle();
    EXPECT_TRUE(shown("CollectionScreen"));
    EXPECT_FALSE(shown("GunWallScreen"));
}
