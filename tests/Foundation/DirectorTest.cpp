#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FakeGLView.h"
#include "Foundation/Core/AutoreleasePool.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Platform/Application.h"
#include "Platform/Host/HostClock.h"

namespace {

using zcore::Director;
using zcore::SetIntervalReason;
using zptest::FakeGLView;

// The game's delegate as the Director sees it: counts frames and keeps every rate request
// to itself (no display link in these tests).
class RecordingApp : public zcore::Application {
public:
    struct IntervalRequest {
        float interval;
        SetIntervalReason reason;
    };

    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    void setAnimationInterval(float interval) override { requests.push_back({interval, SetIntervalReason::BY_GAME}); }
    void setAnimationInterval(float interval, SetIntervalReason reason) override
    {
        requests.push_back({interval, reason});
    }
    void drawScreen() override
    {
        ++draws;
        if (onDraw)
            onDraw();
    }

    int draws = 0;
    std::vector<IntervalRequest> requests;
    std::function<void()> onDraw;
};

// A Ref the test can watch die.
class Probe : public zcore::Ref {
public:
    explicit Probe(bool* destroyed) : destroyed_(destroyed) {}
    ~Probe() override { *destroyed_ = true; }

private:
    bool* destroyed_;
};

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_ = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(clock_);
        app_ = std::make_unique<RecordingApp>();
        director_ = Director::getInstance();
        ASSERT_NE(director_, nullptr);
    }

    void TearDown() override
    {
        if (zcore::s_SharedDirector) {
            zcore::s_SharedDirector->setOpenGLView(nullptr);
            zcore::s_SharedDirector->release();
        }
        EXPECT_EQ(zcore::s_SharedDirector, nullptr);
        app_.reset();
        zhost::HostClock::setCurrent(nullptr);
    }

    // A view in the Director whose only other reference is the test's.
    FakeGLView* installView()
    {
        FakeGLView* view = FakeGLView::create();
        director_->setOpenGLView(view);
        zcore::PoolManager::getInstance()->getCurrentPool()->clear();
        return view;
    }

    // Counts scheduler passes through a per-frame entry; the key "count" marks that
    // something is scheduled for the test.
    int* countSchedulerPasses()
    {
        director_->getScheduler()->schedulePerFrame([this](float) { ++schedulerPasses_; }, this, 0, false);
        director_->getScheduler()->schedule([](float) {}, this, 10.0f, false, "count");
        return &schedulerPasses_;
    }

    std::shared_ptr<zhost::HostClock> clock_;
    std::unique_ptr<RecordingApp> app_;
    Director* director_ = nullptr;
    int schedulerPasses_ = 0;
};

TEST_F(DirectorTest, IsRunningRightAfterCreation)
{
    EXPECT_TRUE(director_->isAnimationRunning());
    EXPECT_FALSE(director_->isPaused());
    EXPECT_NE(director_->getScheduler(), nullptr);
    EXPECT_NE(director_->getConsole(), nullptr);
    EXPECT_EQ(director_->getTextureCache(), nullptr);
    EXPECT_FLOAT_EQ(director_->getContentScaleFactor(), 1.0f);
    EXPECT_EQ(Director::getInstance(), director_);
    EXPECT_STREQ(zcore::zcoreVersion(), "zcore-3.16");
}

TEST_F(DirectorTest, DeltaTimeRules)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::string name;
        std::function<void(Director&)> before;  // what happens before the measured tick
        float dt;                               // what the tick reports
        float expected;
    };
    const std::vector<Case> cases = {
        {"plain tick", [](Director&) {}, 1.0f / 60.0f, 1.0f / 60.0f},
        {"a 3 s stall is one long frame", [](Director&) {}, 3.0f, 3.0f},
        {"negative gives 0", [](Director&) {}, -0.5f, 0.0f},
        {"NaN gives 0", [](Director&) {}, nan, 0.0f},
        {"infinity gives 0", [](Director&) {}, inf, 0.0f},
        {"first frame after start", [](Director& d) { d.startAnimation(); }, 0.7f, 0.0f},
        {"second frame after start",
         [](Director& d) {
             d.startAnimation();
             d.mainLoop(0.7f);
         },
         0.5f, 0.5f},
        {"first frame after resume",
         [](Director& d) {
             d.pause();
             d.mainLoop(0.25f);
             d.resume();
         },
         0.9f, 0.0f},
        {"first frame after a stop and a start",
         [](Director& d) {
             d.stopAnimation();
             d.mainLoop(0.2f);
             d.startAnimation();
         },
         5.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Director for each case.
        director_->release();
        director_ = Director::getInstance();
        c.before(*director_);
        director_->mainLoop(c.dt);
        EXPECT_EQ(director_->getDeltaTime(), c.expected);
    }
}

TEST_F(DirectorTest, OwnClockIsTheHostClockUntilTheCallerSuppliesDeltaTimes)
{
    clock_->advance(0.5);
    director_->mainLoop();
    EXPECT_FLOAT_EQ(director_->getDeltaTime(), 0.5f);

    clock_->advance(0.25);
    director_->mainLoop();
    EXPECT_FLOAT_EQ(director_->getDeltaTime(), 0.25f);

    // Once a caller has passed a delta time, the direct entry reuses it.
    director_->mainLoop(0.125f);
    clock_->advance(2.0);
    director_->mainLoop();
    EXPECT_FLOAT_EQ(director_->getDeltaTime(), 0.125f);
}

TEST_F(DirectorTest, FrameRunsSchedulerThenDrawScreenThenSwap)
{
    FakeGLView* view = installView();
    std::vector<std::string> order;
    director_->getScheduler()->schedulePerFrame([&](float) { order.push_back("scheduler"); }, this, 0, false);
    app_->onDraw = [&] { order.push_back("draw"); };
    view->onSwap = [&] { order.push_back("swap"); };

    director_->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"scheduler", "draw", "swap"}));
    EXPECT_EQ(view->polls, 1);
}

TEST_F(DirectorTest, StoppedDirectorMakesNoFrameAndKeepsThePool)
{
    FakeGLView* view = installView();
    int* passes = countSchedulerPasses();
    bool destroyed = false;
    (new Probe(&destroyed))->autorelease();

    director_->stopAnimation();
    for (int i = 0; i < 3; ++i)
        director_->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(app_->draws, 0);
    EXPECT_EQ(view->swaps, 0);
    EXPECT_EQ(*passes, 0);
    EXPECT_FALSE(destroyed) << "the autorelease pool was drained while stopped";

    director_->startAnimation();
    director_->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(app_->draws, 1);
    EXPECT_EQ(view->swaps, 1);
    EXPECT_EQ(*passes, 1);
    EXPECT_TRUE(destroyed);
}

TEST_F(DirectorTest, PausedDirectorDrawsButSkipsTheScheduler)
{
    FakeGLView* view = installView();
    int* passes = countSchedulerPasses();
    bool performed = false;
    director_->setAnimationInterval(1.0f / 60.0f);

    director_->pause();
    director_->pause();  // a second pause must not overwrite the saved interval
    EXPECT_TRUE(director_->isPaused());
    EXPECT_FLOAT_EQ(director_->getAnimationInterval(), 0.25f);
    ASSERT_FALSE(app_->requests.empty());
    EXPECT_FLOAT_EQ(app_->requests.back().interval, 0.25f);
    EXPECT_EQ(app_->requests.back().reason, SetIntervalReason::BY_DIRECTOR_PAUSE);

    // Work handed over from another thread waits for the pause to end.
    std::thread([&] { director_->getScheduler()->performFunctionInMainThread([&] { performed = true; }); }).join();
    for (int i = 0; i < 2; ++i)
        director_->mainLoop(0.25f);
    EXPECT_EQ(app_->draws, 2);
    EXPECT_EQ(view->swaps, 2);
    EXPECT_EQ(*passes, 0);
    EXPECT_FALSE(performed);

    director_->resume();
    EXPECT_FALSE(director_->isPaused());
    EXPECT_FLOAT_EQ(director_->getAnimationInterval(), 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(app_->requests.back().interval, 1.0f / 60.0f);
    EXPECT_EQ(app_->requests.back().reason, SetIntervalReason::BY_ENGINE);

    director_->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(*passes, 1);
    EXPECT_TRUE(performed);
    EXPECT_EQ(director_->getDeltaTime(), 0.0f);
}

TEST_F(DirectorTest, IntervalSetWhileStoppedWaitsForTheNextStart)
{
    director_->stopAnimation();
    app_->requests.clear();
    director_->setAnimationInterval(1.0f / 30.0f);
    EXPECT_TRUE(app_->requests.empty());
    EXPECT_FALSE(director_->isAnimationRunning());

    director_->startAnimation();
    ASSERT_EQ(app_->requests.size(), 1u);
    EXPECT_FLOAT_EQ(app_->requests[0].interval, 1.0f / 30.0f);
    EXPECT_EQ(app_->requests[0].reason, SetIntervalReason::BY_ENGINE);

    // While running, a new interval restarts the animation with the game's reason.
    director_->setAnimationInterval(1.0f / 60.0f);
    ASSERT_EQ(app_->requests.size(), 2u);
    EXPECT_EQ(app_->requests[1].reason, SetIntervalReason::BY_GAME);
    EXPECT_TRUE(director_->isNextDeltaTimeZero());
}

TEST_F(DirectorTest, EndTakesEffectAtTheNextTick)
{
    FakeGLView* view = installView();
    view->retain();  // keep it readable after the Director lets go

    director_->end();
    EXPECT_EQ(zcore::s_SharedDirector, director_) << "end() purged at once";
    EXPECT_EQ(view->ends, 0);

    director_->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(zcore::s_SharedDirector, nullptr);
    EXPECT_EQ(view->ends, 1);
    EXPECT_EQ(app_->draws, 0) << "the purging tick drew a frame";
    EXPECT_EQ(view->getReferenceCount(), 1u);
    view->release();
}

TEST_F(DirectorTest, RestartTakesEffectAtTheNextTick)
{
    FakeGLView* view = installView();
    int* passes = countSchedulerPasses();
    bool destroyed = false;
    (new Probe(&destroyed))->autorelease();

    director_->restart();
    EXPECT_TRUE(director_->getScheduler()->isScheduled("count", this)) << "restart() acted at once";
    EXPECT_FALSE(destroyed);

    app_->requests.clear();
    director_->mainLoop(1.0f / 60.0f);  // the restarting tick makes no frame
    EXPECT_EQ(app_->draws, 0);
    EXPECT_EQ(view->swaps, 0);
    EXPECT_TRUE(destroyed) << "restart clears the autorelease pool";
    EXPECT_FALSE(director_->getScheduler()->isScheduled("count", this)) << "restart unschedules everything";
    ASSERT_EQ(app_->requests.size(), 1u);
    EXPECT_EQ(app_->requests[0].reason, SetIntervalReason::BY_ENGINE);
    EXPECT_EQ(zcore::s_SharedDirector, director_);

    director_->mainLoop(0.5f);
    EXPECT_EQ(app_->draws, 1);
    EXPECT_EQ(view->swaps, 1);
    EXPECT_EQ(director_->getDeltaTime(), 0.0f);
    EXPECT_EQ(*passes, 0);
}

TEST_F(DirectorTest, AutoreleasePoolIsDrainedAfterEachFrame)
{
    FakeGLView* view = FakeGLView::create();
    director_->setOpenGLView(view);
    EXPECT_EQ(view->getReferenceCount(), 2u);  // the factory's pending release and the Director's

    director_->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(view->getReferenceCount(), 1u);

    // Objects autoreleased during a frame go at the end of that frame.
    bool destroyed = false;
    app_->onDraw = [&] { (new Probe(&destroyed))->autorelease(); };
    director_->mainLoop(1.0f / 60.0f);
    EXPECT_TRUE(destroyed);
}

TEST_F(DirectorTest, ViewGivesWindowAndVisibleSize)
{
    EXPECT_EQ(director_->getVisibleSize().width, 0.0f);
    FakeGLView* view = FakeGLView::create(200.0f, 100.0f);
    director_->setOpenGLView(view);
    director_->setOpenGLView(view);  // the same view again changes nothing
    EXPECT_EQ(view->getReferenceCount(), 2u);
    EXPECT_FLOAT_EQ(director_->getWinSize().width, 200.0f);
    EXPECT_FLOAT_EQ(director_->getWinSize().height, 100.0f);
    EXPECT_FLOAT_EQ(director_->getVisibleSize().width, 200.0f);

    director_->setContentScaleFactor(2.0f);
    EXPECT_FLOAT_EQ(director_->getWinSizeInPixels().width, 400.0f);
    EXPECT_FLOAT_EQ(director_->getWinSizeInPixels().height, 200.0f);

    // Replacing the view gives the old one back.
    FakeGLView* other = FakeGLView::create(10.0f, 10.0f);
    view->retain();
    director_->setOpenGLView(other);
    EXPECT_EQ(view->getReferenceCount(), 2u);  // the test's and the pool's
    EXPECT_FLOAT_EQ(director_->getWinSize().width, 10.0f);
    view->release();
}

}  // namespace
