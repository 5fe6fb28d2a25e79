// A still screen in a real window costs no draws and no presents: the director's ticks go on
// at the display's pace (the scheduler, the screens' advance and walk), but nothing new reaches
// the window until something changes, and then the next tick or the one after presents it.

#include <chrono>
#include <thread>

#include "Foundation/Core/ScreenChange.h"
#include "Screens/ZPAppDelegateBase.h"
#include "Screens/ZPInputScreen.h"
#include "WindowScreensKit.h"
#include "XTestPointer.h"

namespace idle_window_test {

using zcore::ScreenChange;

class PlainDelegate : public ZPAppDelegateBase {};

class IdleScreenInAWindow : public zptest::screens::ScreensInAWindow {
protected:
    void SetUp() override
    {
        ScreensInAWindow::SetUp();
        if (HasFatalFailure())
            return;
        // The game's pre-render block clears nothing: the frame entry's start state does.
        screens->preRenderBlock = nullptr;
        delegate = std::make_unique<PlainDelegate>();
        ScreenChange::reset();
    }

    void TearDown() override
    {
        delegate.reset();
        ScreensInAWindow::TearDown();
    }

    // One display refresh: the director's tick, then the wait for the next refresh.
    void tick()
    {
        clock->advance(1.0 / 60.0);
        zcore::Director::getInstance()->mainLoop(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }

    // Presents made over `count` ticks.
    std::uint64_t presentsOver(int count)
    {
        const std::uint64_t before = ScreenChange::presentedFrames();
        for (int i = 0; i < count; ++i)
            tick();
        return ScreenChange::presentedFrames() - before;
    }

    std::unique_ptr<PlainDelegate> delegate;
};

TEST_F(IdleScreenInAWindow, AStillFormPresentsNothingForASecondAndAChangeIsPresentedAtOnce)
{
    ZPInputScreen::showPopup("NAME YOUR GUN", {"Gun name"}, {"OK"}, false,
                             [](int, std::vector<std::string>) { return true; });
    ASSERT_GT(presentsOver(90), 10u) << "the form's entrance is presented frame by frame";
    presentsOver(5);

    EXPECT_EQ(presentsOver(60), 0u) << "a second of a still form";
    EXPECT_GE(ScreenChange::skippedFrames(), 60u) << "the ticks went on";

    // The window shows the form, drawn before the idle second: the display kept it.
    zptest::XTestPointer pointer;
    ASSERT_EQ(pointer.error(), "");
    ASSERT_TRUE(pointer.findWindow(kWidth, kHeight, 10.0)) << pointer.error();
    const zptest::PngImage still = pointer.grab();
    ASSERT_TRUE(still.ok());
    EXPECT_GT(still.distinctColours(), 3u) << "the form is on the window";

    // A scheduled change (the title's text, as a timer would set it) is presented by the
    // next tick or the one after, and shows on the window.
    const std::shared_ptr<NodeTextLabel> title = zptest::screens::firstTextLabel(*ZPInputScreen::screen());
    ASSERT_NE(title, nullptr);
    title->setText("RENAMED AT LAST");
    EXPECT_GE(presentsOver(2), 1u) << "presented within two ticks";
    EXPECT_NE(pointer.grab().rgba, still.rgba) << "the window shows the change";
    EXPECT_LE(presentsOver(60), 1u) << "still again";

    // A tap is presented by the tick that replays it.
    ZPMultiTouchManager::sharedManager()->addTouchEventToCache(ZPTouchEvent::Began, {{7, zcore::Vec2(3.0f, 3.0f)}});
    ZPMultiTouchManager::sharedManager()->addTouchEventToCache(ZPTouchEvent::Ended, {{7, zcore::Vec2(3.0f, 3.0f)}});
    EXPECT_EQ(presentsOver(1), 1u) << "the tap's tick";
}

}  // namespace idle_window_test
