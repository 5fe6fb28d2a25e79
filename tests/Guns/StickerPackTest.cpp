/*
 * Tests a sticker pack that is torn open by dragging to the right. Each test attaches a touch area
 * to the pack and sends it touches, mostly straight to its activity handler and once through the
 * touch controller. The moves add up to a rip distance, whose share of the full travel sets how
 * far the rip action has completed. Lifting the finger from a fully ripped pack puts
 * "stickerPackOpened" on the fixture's screen, where the tests count it. No test here runs the
 * clock, so drags alone move the tear.
 */
#include "GunTestKit.h"

#include "GunParts/NodeStickerPack.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTouch.h"

using namespace zptest::guns;

class StickerPackTest : public GunTest {
public:
    // A pack with a 100 x 100 touch area at the origin whose full drag is travel.
    void buildPack(float travel = 200.0f)
    {
        storeActions(R"({"RipStickerPackTop": {"ActionType": "Record", "Duration": 1, "TargetNode": "Self"}})");
        pack = std::dynamic_pointer_cast<NodeStickerPack>(make("StickerPack", "{}", "Pack", controller->getRootNode()));
        make("Touch",
             json{{"Width", 100}, {"Height", 100}, {"TouchEvents", {{"All", "StickerPackTouch"}}},
                  {"MaxFingerTravel", {{"X", travel}, {"Y", 0}}}}.dump(),
             "Pack_Touch", pack);
        // Runs once both nodes exist, so the pack is initialized together with its touch area.
        controller->addNodeAndInitializeTree(pack, *controller->getRootNode());
    }

    // dx is the movement since the last event, not a position. The call skips the controller's hit
    // test and move threshold, so each delta reaches the pack whole.
    bool send(int state, float dx = 0.0f)
    {
        TouchInformation touch;
        touch.touchState = state;
        touch.delta = zcore::Vec2(dx, 0.0f);
        return pack->handleNodeActivity("StickerPackTouch", pack->getTouchArea(), NodeActivityData::ofTouch(touch));
    }

    // -1 means that no rip action exists yet, which keeps it apart from 0, an action that has
    // started but not moved.
    float tear() const { return pack->getRipAction() ? pack->getRipAction()->getCompletionPercent() : -1.0f; }

    int opened() const
    {
        int count = 0;
        for (const auto& activity : screen->activities)
            count += activity.name == "stickerPackOpened" ? 1 : 0;
        return count;
    }

    std::shared_ptr<NodeStickerPack> pack;
};

TEST_F(StickerPackTest, FullTravelAtTheScreenScaleRipsTheWholePack)
{
    // 1024 world units across a 512-pixel-wide screen: two units per pixel.
    auto camera = std::make_shared<ZPOpenGLTransformation>();
    camera->setViewportSize(zcore::Size(1024.0f, 1024.0f));
    camera->setCurrentTransform(ZPTransformState{1024.0f, 1024.0f, 50.0f, 1.0f, 0.0f, 0.0f});
    controller->setTransform(camera);
    ZPOpenGLManager::sharedManager()->UpdateHardwareScreenScale(1.0f, 512.0f, 512.0f);
    ASSERT_FLOAT_EQ(camera->getScreenScaleFactor(), 2.0f);
    buildPack(200.0f);
    ASSERT_NE(pack->getTouchArea(), nullptr);

    EXPECT_TRUE(send(TouchInformation::TouchDown));
    EXPECT_EQ(pack->getRipState(), NodeStickerPack::Ripping);
    EXPECT_FLOAT_EQ(tear(), 0.0f);
    // 50 pixels at two units each give 100 units, half of the 200-unit travel.
    send(TouchInformation::TouchMove, 50.0f);
    EXPECT_FLOAT_EQ(pack->getRipDistance(), 100.0f);
    EXPECT_FLOAT_EQ(tear(), 0.5f);
    send(TouchInformation::TouchMove, 50.0f);
    EXPECT_EQ(pack->getRipState(), NodeStickerPack::Ripped);
    EXPECT_FLOAT_EQ(tear(), 1.0f);
    EXPECT_EQ(opened(), 0) << "only the lifted finger opens it";
    send(TouchInformation::TouchUp);
    EXPECT_EQ(opened(), 1);
    EXPECT_FALSE(pack->getTouchArea()->getTouchEnabled());
}

TEST_F(StickerPackTest, LeftwardMovesNeverUndoTheTearAndAHalfTornPackWaits)
{
    buildPack(200.0f);
    send(TouchInformation::TouchDown);
    // No camera is set up here and a pixel counts as one unit: 198 of 200 is 0.99, just short of a
    // full rip.
    send(TouchInformation::TouchMove, 198.0f);
    EXPECT_FLOAT_EQ(tear(), 0.99f);
    send(TouchInformation::TouchMove, -150.0f);
    send(TouchInformation::TouchMove, 0.0f);
    EXPECT_FLOAT_EQ(pack->getRipDistance(), 198.0f) << "leftward moves are ignored";
    send(TouchInformation::TouchUp);
    EXPECT_EQ(opened(), 0) << "lifted at 99 %";
    EXPECT_EQ(pack->getRipState(), NodeStickerPack::Ripping);
    EXPECT_TRUE(pack->getTouchArea()->getTouchEnabled());

    send(TouchInformation::TouchDown);
    EXPECT_FLOAT_EQ(pack->getRipDistance(), 198.0f) << "the next touch continues the tear";
    EXPECT_FLOAT_EQ(tear(), 0.99f);
    // 198 + 2 reaches exactly 200, so this passes only if the first drag's distance was kept.
    send(TouchInformation::TouchMove, 2.0f);
    EXPECT_EQ(pack->getRipState(), NodeStickerPack::Ripped);
    send(TouchInformation::TouchUp);
    EXPECT_EQ(opened(), 1);
}

TEST_F(StickerPackTest, AnswersOnlyItsOwnActivity)
{
    buildPack();
    TouchInformation touch;
    touch.touchState = TouchInformation::TouchDown;
    // The name alone decides: a valid touch-down under another activity is refused and creates no
    // rip action.
    EXPECT_FALSE(pack->handleNodeActivity("MagazineTouch", nullptr, NodeActivityData::ofTouch(touch)));
    EXPECT_EQ(pack->getRipAction(), nullptr);
    EXPECT_TRUE(pack->handleNodeActivity("StickerPackTouch", nullptr, NodeActivityData()))
        << "its activity without a touch is answered and ignored";
    EXPECT_EQ(pack->getRipState(), NodeStickerPack::Untouched);
}

// A scripted drag through the touch controller: the pack tells its screen once and takes no
// more touches.
TEST_F(StickerPackTest, ScriptedDragOpensThePackOnce)
{
    buildPack(200.0f);
    auto touches = controller->getTouchController();
    ASSERT_TRUE(touches->touchBegin(0.0f, 0.0f, 1));
    touches->touchMove(20.0f, 0.0f);  // past the move threshold
    // The controller takes positions, not deltas. These run from 30 to 320, 300 units beyond the
    // threshold move, so the 200-unit travel is covered however much the threshold swallows.
    for (int i = 0; i < 30; ++i)
        touches->touchMove(20.0f + 10.0f * static_cast<float>(i + 1), 0.0f);
    EXPECT_EQ(pack->getRipState(), NodeStickerPack::Ripped);
    touches->touchEnd(320.0f, 0.0f);
    EXPECT_EQ(opened(), 1);
    EXPECT_FALSE(pack->getTouchArea()->getTouchEnabled());

    touches->touchBegin(0.0f, 0.0f, 2);
    touches->touchMove(50.0f, 0.0f);
    touches->touchEnd(50.0f, 0.0f);
    EXPECT_EQ(opened(), 1) << "a second drag reaches nothing";
}

// A layout without a positive full travel would divide by zero: any rightward drag tears it all,
// and no drag leaves it untouched.
TEST_F(StickerPackTest, ZeroTravelRipsOnTheFirstRightwardMove)
{
    buildPack(0.0f);
    send(TouchInformation::TouchDown);
    EXPECT_EQ(pack->getRipState(), NodeStickerPack::Ripping);
    // Touch-down alone must leave the tear at 0, even though no travel is left to cover.
    EXPECT_FLOAT_EQ(tear(), 0.0f);
    send(TouchInformation::TouchMove, 1.0f);
    EXPECT_EQ(pack->getRipState(), NodeStickerPack::Ripped);
    EXPECT_FLOAT_EQ(tear(), 1.0f);
}
