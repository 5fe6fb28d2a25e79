// A frame that would draw what the frame before it drew is not drawn: through the engine's
// frame entry on a bundled screen, which changes draw the next frame (or this one) and which
// leave the screen still.

#include <GLES2/gl2.h>

#include <functional>
#include <string>
#include <vector>

#include "BundledScreensKit.h"
#include "Foundation/Core/ScreenChange.h"
#include "Platform/Host/HostCapture.h"
#include "Rendering/ZPTextureLoader.h"
#include "Screens/ZPAppDelegateBase.h"
#include "Screens/ZPInputScreen.h"

namespace screen_change_frame_test {

using zcore::ScreenChange;

class PlainDelegate : public ZPAppDelegateBase {};

class ScreenChangeFrameTest : public zptest::screens::BundledScreensFixture {
protected:
    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The game's own pre-render block clears nothing: the frame entry's start state does.
        screens->preRenderBlock = nullptr;
        delegate = std::make_unique<PlainDelegate>();
        ScreenChange::reset();
        ZPInputScreen::showPopup("NAME YOUR GUN", {"Gun name"}, {"OK"}, false,
                                 [](int, std::vector<std::string>) { return true; });
        for (int i = 0; i < 120 && screens->getTransitionType() != ZPTransitionType::None; ++i)
            drawnFrame();
        ASSERT_EQ(screens->getTransitionType(), ZPTransitionType::None);
        drawnFrames(3);
        ASSERT_EQ(drawnFrames(4), 0) << "the form stands still once it is up";
    }

    void TearDown() override
    {
        delegate.reset();
        ScreenChange::reset();
        BundledScreensFixture::TearDown();
    }

    // One frame through the engine's frame entry; whether it was drawn.
    bool drawnFrame()
    {
        clock->advance(1.0 / 60.0);
        delegate->drawScreen();
        glFinish();
        return ScreenChange::frameDrawn();
    }

    int drawnFrames(int count)
    {
        int drawn = 0;
        for (int i = 0; i < count; ++i)
            drawn += drawnFrame() ? 1 : 0;
        return drawn;
    }

    std::shared_ptr<NodeBase> node(const std::string& name)
    {
        return ZPInputScreen::screen()->nodeNamed(name, false, nullptr);
    }

    std::vector<uint8_t> pixels() { return zptest::readFramebufferRGBA(kWidth, kHeight); }

    std::unique_ptr<PlainDelegate> delegate;
};

TEST_F(ScreenChangeFrameTest, AStillScreenDrawsNothing)
{
    EXPECT_EQ(drawnFrames(60), 0) << "a second of a still form";
    // The loop still ticked: the frames were counted as skipped, not lost.
    EXPECT_GE(ScreenChange::skippedFrames(), 60u);
}

// Each change is drawn by the next frame at the latest (the frame whose walk finds a change in
// the draws draws the one after it), and the screen is still again after it.
TEST_F(ScreenChangeFrameTest, EveryKindOfChangeIsDrawnWithinTwoFramesAndThenTheScreenIsStillAgain)
{
    auto label = zptest::screens::firstTextLabel(*ZPInputScreen::screen());
    ASSERT_NE(label, nullptr);
    auto field = node("Field1of1");
    ASSERT_NE(field, nullptr);
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Change> changes = {
        {"a text label's text", [&] { label->setText("RENAMED"); }},
        {"a node's colour", [&] { label->setColor(zcore::Vec4(1.0f, 0.2f, 0.2f, 1.0f)); }},
        {"a node moved by its transformation's fields", [&] { field->getTransformation().position.x += 40.0f; }},
        {"a node hidden", [&] { field->setRenderEnabled(false); }},
        {"a node shown again", [&] { field->setRenderEnabled(true); }},
        {"a node taken out of the tree",
         [&] { ZPInputScreen::screen()->nodeController->removeNode(label); }},
    };
    // What the last drawn frame showed (a skipped frame's buffer is only cleared).
    ScreenChange::mark();
    ASSERT_TRUE(drawnFrame());
    std::vector<uint8_t> lastDrawn = pixels();
    drawnFrames(3);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        bool drawn = false;
        for (int frame = 0; frame < 2 && !drawn; ++frame)
            drawn = drawnFrame();
        ASSERT_TRUE(drawn) << "drawn within two frames";
        const std::vector<uint8_t> shown = pixels();
        EXPECT_NE(shown, lastDrawn) << "the change shows";
        lastDrawn = shown;
        EXPECT_LE(drawnFrames(10), 1) << "still again";
        EXPECT_FALSE(drawnFrame());
    }
}

TEST_F(ScreenChangeFrameTest, ATouchANewTextureAndADueCaptureDrawTheVeryNextFrame)
{
    // A touch: the frame that replays it is drawn, whatever it changes.
    ZPMultiTouchManager::sharedManager()->addTouchEventToCache(ZPTouchEvent::Began, {{7, zcore::Vec2(2.0f, 2.0f)}});
    ZPMultiTouchManager::sharedManager()->addTouchEventToCache(ZPTouchEvent::Ended, {{7, zcore::Vec2(2.0f, 2.0f)}});
    EXPECT_TRUE(drawnFrame()) << "a touch";
    drawnFrames(3);
    ASSERT_FALSE(drawnFrame());

    // A texture's new pixels are in no draw's inputs: made, they draw the next frame.
    const unsigned char red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    unsigned texture = 0;
    ZPTextureLoader::createOpenGLTextureFromData(red, 2, 2, texture);
    ASSERT_NE(texture, 0u);
    EXPECT_TRUE(drawnFrame()) << "a texture made";
    glDeleteTextures(1, &texture);
    ASSERT_FALSE(drawnFrame());

    // A screenshot asked for: that frame is drawn, so the file holds a real frame.
    zhost::HostCapture::requestScreenshot("still.png");
    EXPECT_TRUE(drawnFrame()) << "a capture due";
    zhost::HostCapture::reset();
    ASSERT_FALSE(drawnFrame());

    // Anything else that cannot be seen in the draws marks the screen changed itself.
    ScreenChange::mark();
    EXPECT_TRUE(drawnFrame()) << "marked";
    EXPECT_FALSE(drawnFrame());
}

TEST_F(ScreenChangeFrameTest, AMovingNodeIsDrawnEveryFrameWhileItMoves)
{
    auto field = node("Field1of1");
    ASSERT_NE(field, nullptr);
    field->getTransformation().position.x += 1.0f;
    drawnFrame();
    int drawn = 0;
    for (int step = 0; step < 30; ++step) {
        field->getTransformation().position.x += 1.0f;
        drawn += drawnFrame() ? 1 : 0;
    }
    EXPECT_EQ(drawn, 30) << "no frame of the move is skipped";
    EXPECT_TRUE(drawnFrame()) << "the last step";
    EXPECT_FALSE(drawnFrame());
}

}  // namespace screen_change_frame_test
