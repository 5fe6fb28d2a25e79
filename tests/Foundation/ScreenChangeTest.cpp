// The rule that skips a frame whose draws are the frame before's: which frames are drawn.

#include <gtest/gtest.h>

#include <thread>

#include "Foundation/Core/ScreenChange.h"

namespace screen_change_test {

using zcore::ScreenChange;

// One frame that notes the given draw inputs; whether it was drawn.
bool frame(int drawInput, bool mustDraw = false)
{
    const bool drawn = ScreenChange::beginFrame(mustDraw);
    ScreenChange::noteDrawValue(drawInput);
    ScreenChange::endFrame();
    return drawn;
}

class ScreenChangeTest : public testing::Test {
protected:
    void SetUp() override { ScreenChange::reset(); }
    void TearDown() override { ScreenChange::reset(); }
};

TEST_F(ScreenChangeTest, AStillScreenIsDrawnUntilAFrameRepeatsTheOneBeforeAndThenNoMore)
{
    EXPECT_TRUE(frame(1)) << "the first frame";
    EXPECT_TRUE(frame(1)) << "the first frame was new: the one after it may move on";
    EXPECT_FALSE(frame(1));
    EXPECT_FALSE(frame(1));
    EXPECT_EQ(ScreenChange::skippedFrames(), 2u);
}

TEST_F(ScreenChangeTest, ADrawThatChangesInASkippedFrameIsDrawnInTheNextAndWhileItKeepsChanging)
{
    frame(1);
    frame(1);
    ASSERT_FALSE(frame(1));
    EXPECT_FALSE(frame(2)) << "this frame's walk found the change";
    EXPECT_TRUE(frame(2)) << "the next one draws it";
    EXPECT_FALSE(frame(2));
    // Moving: every frame differs from the one before, so every one after the first is drawn.
    EXPECT_FALSE(frame(3));
    for (int step = 4; step < 10; ++step)
        EXPECT_TRUE(frame(step)) << step;
    EXPECT_TRUE(frame(9)) << "the last change is drawn";
    EXPECT_FALSE(frame(9));
}

TEST_F(ScreenChangeTest, AMarkOrADueCaptureDrawsTheNextFrameWhateverItsDraws)
{
    frame(1);
    frame(1);
    ASSERT_FALSE(frame(1));
    ScreenChange::mark();
    EXPECT_TRUE(frame(1)) << "marked (a touch, a texture's new pixels, an exposed window)";
    EXPECT_FALSE(frame(1)) << "a mark is taken by one frame";
    EXPECT_TRUE(frame(1, true)) << "a capture is due";
    EXPECT_FALSE(frame(1));
    // Marked from another thread (a texture made there).
    std::thread([] { ScreenChange::mark(); }).join();
    EXPECT_TRUE(frame(1));
}

TEST_F(ScreenChangeTest, WhatAnotherThreadDrawsIsNotPartOfTheScreensFrame)
{
    frame(1);
    frame(1);
    ASSERT_FALSE(ScreenChange::beginFrame(false));
    ScreenChange::noteDrawValue(1);
    // A preview thread draws into its own context meanwhile.
    std::thread([] { ScreenChange::noteDrawValue(12345); }).join();
    ScreenChange::endFrame();
    EXPECT_FALSE(frame(1));
}

TEST_F(ScreenChangeTest, TheOrderAndTheSizeOfTheInputsCount)
{
    const auto frameOf = [](std::initializer_list<int> inputs) {
        const bool drawn = ScreenChange::beginFrame(false);
        for (int input : inputs)
            ScreenChange::noteDrawValue(input);
        ScreenChange::endFrame();
        return drawn;
    };
    frameOf({1, 2});
    frameOf({1, 2});
    ASSERT_FALSE(frameOf({1, 2}));
    frameOf({2, 1});
    EXPECT_TRUE(frameOf({2, 1})) << "the same draws in another order";
    frameOf({2, 1, 0});
    EXPECT_TRUE(frameOf({2, 1, 0})) << "one more draw of zeros";
    const bool drawn = ScreenChange::beginFrame(false);
    const char bytes[3] = {2, 0, 0};
    ScreenChange::noteDrawInput(bytes, sizeof bytes);
    ScreenChange::endFrame();
    EXPECT_FALSE(drawn);
    EXPECT_TRUE(frameOf({2, 1, 0})) << "three bytes are not three ints";
}

}  // namespace screen_change_test
