#include <gtest/gtest.h>
#include "Platform/Host/HostSurface.h"
#include "XvfbServer.h"
#include <SDL2/SDL.h>
#include "TempHome.h"
#include <nlohmann/json.hpp>
#include <fstream>

#include <GLES2/gl2.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FakeGLView.h"
#include "FakeServices.h"
#include "Foundation/Core/Director.h"
#include "HeadlessGL.h"
#include "Platform/Application.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostOptions.h"
#include "Platform/Host/HostRunLoop.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZCDirectorCaller.h"
#include "Platform/ZCEAGLView.h"
#include "RunHostMain.h"
#include "TestFiles.h"

namespace {

using zhost::ApplicationState;
using zhost::HostApplication;
using zhost::HostEvent;
using zhost::HostOptions;
using zhost::HostRunLoop;

// ---------------------------------------------------------------------------------------
// Options

// Sets environment variables for one test and puts the old values back.
class EnvironmentGuard {
public:
    void set(const std::string& name, const char* value)
    {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }
    ~EnvironmentGuard()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(HostOptionsTest, AcceptedCommandLines)
{
    struct Case {
        std::vector<std::string> arguments;
        bool headless;
        int width;
        int height;
        std::uint64_t frames;
    };
    const std::vector<Case> cases = {
        {{}, false, HostOptions::kDefaultWidth, HostOptions::kDefaultHeight, 0},
        {{"--headless"}, true, HostOptions::kDefaultWidth, HostOptions::kDefaultHeight, 0},
        {{"--headless", "--size", "640x480", "--frames", "12"}, true, 640, 480, 12},
        {{"--size=320X200", "--frames=3"}, false, 320, 200, 3},
        {{"--frames", "900", "--script", "run.txt", "--capture", "60,300"}, false, 1792, 828, 900},
        {{"--size", "16384x1"}, false, 16384, 1, 0},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.arguments)
            joined += a + " ";
        SCOPED_TRACE(joined);
        HostOptions options;
        std::string error;
        ASSERT_TRUE(HostOptions::parse(c.arguments, options, error)) << error;
        EXPECT_EQ(options.headless, c.headless);
        EXPECT_EQ(options.width, c.width);
        EXPECT_EQ(options.height, c.height);
        EXPECT_EQ(options.frames, c.frames);
    }

    HostOptions options;
    std::string error;
    ASSERT_TRUE(HostOptions::parse({"--script", "run.txt", "--no-dialogs", "--mail=outbox"}, options, error));
    EXPECT_EQ(options.value("script"), "run.txt");
    EXPECT_EQ(options.value("mail"), "outbox");
    EXPECT_TRUE(options.has("no-dialogs"));
    EXPECT_FALSE(options.has("journal"));
    EXPECT_EQ(options.value("journal", "none"), "none");
    EXPECT_EQ(options.scale, 2.0);
    EXPECT_FALSE(options.tablet);

    ASSERT_TRUE(HostOptions::parse({"--scale", "3", "--device", "tablet"}, options, error));
    EXPECT_EQ(options.scale, 3.0);
    EXPECT_TRUE(options.tablet);
    EXPECT_EQ(options.netLatency, 6u);
    EXPECT_EQ(options.seed, 1u);

    ASSERT_TRUE(HostOptions::parse({"--headless", "--net-latency", "0", "--seed=18446744073709551615"}, options, error));
    EXPECT_EQ(options.netLatency, 0u);
    EXPECT_EQ(options.seed, 18446744073709551615u);
    EXPECT_FALSE(options.has("start-time"));

    ASSERT_TRUE(HostOptions::parse({"--headless", "--start-time", "4102444800"}, options, error));
    EXPECT_EQ(options.startTime, 4102444800u);
}

TEST(HostOptionsTest, RejectedCommandLinesSayWhy)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string errorPart;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "Unknown option: --bogus"},
        {{"--headles"}, "Unknown option: --headles"},
        {{"stray"}, "Unexpected argument"},
        {{"-h"}, "Unexpected argument"},
        {{"--headless=yes"}, "takes no value"},
        {{"--frames"}, "--frames needs a value"},
        {{"--size", "12"}, "--size"},
        {{"--size", "0x10"}, "--size"},
        {{"--size", "20000x10"}, "--size"},
        {{"--size", "10x-5"}, "--size"},
        {{"--size", "10x10x10"}, "--size"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "3x"}, "--frames"},
        {{"--frames", "99999999999999999999999"}, "--frames"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "nan"}, "--scale"},
        {{"--scale", "2x"}, "--scale"},
        {{"--device", "watch"}, "--device"},
        {{"--net-latency", "-1"}, "--net-latency"},
        {{"--net-latency", "3601"}, "--net-latency"},
        {{"--net-latency", "six"}, "--net-latency"},
        {{"--seed", "18446744073709551616"}, "--seed"},
        {{"--seed", "+3"}, "--seed"},
        {{"--start-time", "4102444801"}, "--start-time"},
        {{"--start-time", "-1"}, "--start-time"},
        {{"--start-time", "1.5"}, "--start-time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        HostOptions options;
        std::string error;
        EXPECT_FALSE(HostOptions::parse(c.arguments, options, error));
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
}

TEST(HostOptionsTest, TheDrawableHoldsWholePointsAndAtLeastOne)
{
    struct Case {
        int width, height;
        double scale;
        bool fits;
        int drawnWidth, drawnHeight;
        std::string message;  // the note, or the error
    };
    const std::vector<Case> cases = {
        {1792, 828, 2.0, true, 1792, 828, ""},
        {1, 1, 1.0, true, 1, 1, ""},
        {1793, 829, 2.0, true, 1792, 828, "The drawable is 1792x828, not 1793x829: it holds whole points at 2 pixels a point"},
        {1000, 1000, 3.0, true, 999, 999, "The drawable is 999x999, not 1000x1000: it holds whole points at 3 pixels a point"},
        {1, 1, 2.0, false, 0, 0, "Option --size 1x1 has no room for a point at 2 pixels a point: each side needs at least 2 pixels"},
        {800, 2, 2.5, false, 0, 0, "Option --size 800x2 has no room for a point at 2.5 pixels a point: each side needs at least 3 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.scale));
        HostOptions options;
        options.width = c.width;
        options.height = c.height;
        options.scale = c.scale;
        std::string error, note;
        ASSERT_EQ(HostOptions::fitDrawableToScale(options, error, note), c.fits);
        EXPECT_EQ(c.fits ? note : error, c.message);
        if (c.fits) {
            EXPECT_EQ(options.width, c.drawnWidth);
            EXPECT_EQ(options.height, c.drawnHeight);
        }
    }
}

TEST(HostOptionsTest, HomeAndBundleFromTheEnvironment)
{
    EnvironmentGuard environment;
    HostOptions options;
    std::string error;

    environment.set("KALOVEX_HOME", "/data/home");
    environment.set("KALOVEX_BUNDLE", "/data/bundle");
    ASSERT_TRUE(HostOptions::parse({}, options, error));
    EXPECT_EQ(options.home, "/data/home");
    EXPECT_EQ(options.bundle, "/data/bundle");

    environment.set("KALOVEX_HOME", nullptr);
    environment.set("KALOVEX_BUNDLE", nullptr);
    environment.set("XDG_DATA_HOME", "/xdg");
    ASSERT_TRUE(HostOptions::parse({}, options, error));
    EXPECT_EQ(options.home, "/xdg/kalovex");
    EXPECT_NE(options.bundle.find("Resources"), std::string::npos);

    environment.set("XDG_DATA_HOME", nullptr);
    environment.set("HOME", "/users/me");
    ASSERT_TRUE(HostOptions::parse({}, options, error));
    EXPECT_EQ(options.home, "/users/me/.local/share/kalovex");
}

// ---------------------------------------------------------------------------------------
// Run loop

class HostRunLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_ = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(clock_);
        loop_.reset();
    }
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }

    std::shared_ptr<zhost::HostClock> clock_;
    HostRunLoop loop_;
};

TEST_F(HostRunLoopTest, PostedFunctionsFromOtherThreadsRunOnTheLoopThreadInOrder)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> offLoop{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                loop_.post([&, t, i] {
                    if (!loop_.isLoopThread())
                        ++offLoop;
                    seen[t].push_back(i);
                });
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    loop_.runOnce();

    EXPECT_EQ(offLoop.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kEach));
        for (int i = 0; i < kEach; ++i)
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST_F(HostRunLoopTest, WorkQueuedDuringAnIterationWaitsForTheNext)
{
    std::vector<std::string> log;
    loop_.post([&] {
        log.push_back("posted");
        loop_.post([&] { log.push_back("posted by posted"); });
        loop_.scheduleOnce(0.0, [&] { log.push_back("timer by posted"); });
    });
    loop_.runOnce();
    EXPECT_EQ(log, (std::vector<std::string>{"posted"}));
    loop_.runOnce();
    EXPECT_EQ(log, (std::vector<std::string>{"posted", "timer by posted", "posted by posted"}));
}

TEST_F(HostRunLoopTest, OneShotTimersRunWhenDueInDueOrder)
{
    std::vector<std::pair<std::string, std::uint64_t>> fired;
    auto record = [&](const char* name) {
        return [&, name] { fired.push_back({name, loop_.refreshCount()}); };
    };
    loop_.scheduleOnce(0.5, record("half second"));
    loop_.scheduleOnce(0.1, record("tenth a"));
    loop_.scheduleOnce(0.1, record("tenth b"));
    const auto cancelled = loop_.scheduleOnce(0.2, record("cancelled"));
    loop_.scheduleOnce(-3.0, record("negative"));
    EXPECT_TRUE(loop_.cancelTimer(cancelled));
    EXPECT_FALSE(loop_.cancelTimer(cancelled));

    for (int i = 0; i < 40; ++i)
        loop_.runOnce();
    // refreshCount() during the run is the refresh being made.
    const std::vector<std::pair<std::string, std::uint64_t>> expected = {
        {"negative", 0}, {"tenth a", 6}, {"tenth b", 6}, {"half second", 30}};
    EXPECT_EQ(fired, expected);
}

TEST_F(HostRunLoopTest, VirtualRefreshesAreExactSixtieths)
{
    std::vector<double> stamps;
    loop_.addDisplayLink(1, [&](double timestamp) { stamps.push_back(timestamp); });
    loop_.runOnce();
    loop_.runOnce();
    clock_->advance(1.005);  // a jump between refreshes lands on the next whole sixtieth
    loop_.runOnce();
    loop_.post([&] { clock_->advance(0.5); });  // a jump inside an iteration moves its refresh
    loop_.runOnce();

    ASSERT_EQ(stamps.size(), 4u);
    EXPECT_EQ(stamps[0], 0.0);
    EXPECT_EQ(stamps[1], 1.0 / 60.0);
    EXPECT_EQ(stamps[2], 62.0 / 60.0);
    EXPECT_EQ(stamps[3], 93.0 / 60.0);
    EXPECT_EQ(clock_->now(), 93.0 / 60.0);
    EXPECT_EQ(loop_.refreshCount(), 4u);
}

TEST_F(HostRunLoopTest, LinksChangedWhileFiringTakeEffectSafely)
{
    std::vector<std::string> log;
    HostRunLoop::LinkId second = 0;
    HostRunLoop::LinkId added = 0;
    loop_.addDisplayLink(1, [&](double) {
        log.push_back("first");
        if (second) {
            loop_.removeDisplayLink(second);
            second = 0;
        }
        if (!added)
            added = loop_.addDisplayLink(1, [&](double) { log.push_back("added"); });
    });
    second = loop_.addDisplayLink(1, [&](double) { log.push_back("second"); });
    // A link that removes itself while it runs.
    HostRunLoop::LinkId self = 0;
    self = loop_.addDisplayLink(1, [&](double) {
        loop_.removeDisplayLink(self);
        log.push_back("self");
    });

    loop_.runOnce();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "self"}));
    loop_.runOnce();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "self", "first", "added"}));
    EXPECT_EQ(loop_.displayLinkCount(), 2u);
}

TEST_F(HostRunLoopTest, AThrowingPostedFunctionKeepsTheRest)
{
    std::vector<int> ran;
    loop_.post([&] { ran.push_back(1); });
    loop_.post([] { throw std::runtime_error("boom"); });
    loop_.post([&] { ran.push_back(3); });
    EXPECT_THROW(loop_.runOnce(), std::runtime_error);
    EXPECT_EQ(ran, (std::vector<int>{1}));
    loop_.runOnce();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST_F(HostRunLoopTest, RealClockPacesRefreshesAtSixtyHertz)
{
    zhost::HostClock::setCurrent(zhost::HostClock::createReal());
    std::vector<double> stamps;
    loop_.addDisplayLink(1, [&](double timestamp) { stamps.push_back(timestamp); });
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 7; ++i)
        loop_.runOnce();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_GE(elapsed, 6.0 / 60.0 - 0.002) << "the loop did not sleep to the refresh deadlines";
    ASSERT_EQ(stamps.size(), 7u);
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        const double sixtieths = stamps[i] * 60.0;
        EXPECT_NEAR(sixtieths, std::round(sixtieths), 1e-6) << "timestamp " << i << " is not quantised";
        if (i > 0) {
            EXPECT_GT(stamps[i], stamps[i - 1]);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Application

// Records every delegate call, in order, into a log the test keeps.
class RecordingDelegate : public zhost::HostAppDelegate {
public:
    explicit RecordingDelegate(std::vector<std::string>& log) : log_(log) {}

    bool didFinishLaunching(const zhost::LaunchOptions& options) override
    {
        log_.push_back("launch");
        return onLaunch ? onLaunch(options) : true;
    }
    void willResignActive() override { log_.push_back("resign"); }
    void didBecomeActive() override { log_.push_back("active"); }
    void didEnterBackground() override { log_.push_back("background"); }
    void willEnterForeground() override { log_.push_back("foreground"); }
    void willTerminate() override { log_.push_back("terminate"); }
    void didReceiveMemoryWarning() override { log_.push_back("memory"); }
    void didReceiveLocalNotification(const std::string& id) override { log_.push_back("notification " + id); }

    std::function<bool(const zhost::LaunchOptions&)> onLaunch;

private:
    std::vector<std::string>& log_;
};

// Host events at given refreshes, as a window or a script would deliver them.
class ScriptedEvents : public zhost::IHostEventSource {
public:
    explicit ScriptedEvents(std::multimap<std::uint64_t, HostEvent> events) : events_(std::move(events)) {}
    void pollEvents(std::uint64_t refresh) override
    {
        const auto [begin, end] = events_.equal_range(refresh);
        for (auto it = begin; it != end; ++it)
            HostApplication::handleEvent(it->second);
    }

private:
    std::multimap<std::uint64_t, HostEvent> events_;
};

using zptest::runHostMain;

class HostApplicationTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (int id : frameObservers_)
            HostApplication::removeFrameObserver(id);
        ZCDirectorCaller::destroy();
        HostRunLoop::main().reset();
        if (zcore::s_SharedDirector) {
            zcore::s_SharedDirector->setOpenGLView(nullptr);
            zcore::s_SharedDirector->release();
        }
        zhost::HostClock::setCurrent(nullptr);
    }

    // Counts the refreshes of the run and runs `each` after every one.
    void observeFrames(std::function<void(std::uint64_t)> each = {})
    {
        frameObservers_.push_back(HostApplication::addFrameObserver([this, each](std::uint64_t refresh) {
            ++refreshes_;
            if (each)
                each(refresh);
        }));
    }

    std::vector<std::string> log_;
    std::uint64_t refreshes_ = 0;
    std::vector<int> frameObservers_;
};

TEST_F(HostApplicationTest, LaunchActivateRunAndQuitInOrder)
{
    auto delegate = std::make_unique<RecordingDelegate>(log_);
    std::optional<ApplicationState> stateAtLaunch;
    bool virtualClock = false;
    delegate->onLaunch = [&](const zhost::LaunchOptions& options) {
        stateAtLaunch = HostApplication::applicationState();
        virtualClock = zhost::HostClock::current()->isVirtual();
        EXPECT_TRUE(options.headless);
        EXPECT_EQ(&options, &HostApplication::options());
        return true;
    };
    observeFrames();
    EXPECT_EQ(runHostMain({"--headless", "--frames", "5"}, std::move(delegate)), 0);

    EXPECT_EQ(log_, (std::vector<std::string>{"launch", "active", "resign", "background", "terminate"}));
    EXPECT_EQ(stateAtLaunch, ApplicationState::Inactive);
    EXPECT_TRUE(virtualClock) << "headless runs live on the virtual clock";
    EXPECT_EQ(refreshes_, 5u);
    EXPECT_FALSE(HostApplication::isRunning());
    EXPECT_EQ(HostApplication::delegate(), nullptr);
}

TEST_F(HostApplicationTest, RunJournalsStatesAndAppliesTheViewOptions)
{
    const zhost::SurfaceKind kindBefore = ZCEAGLView::getDefaultSurfaceKind();
    const float scaleBefore = ZCEAGLView::getMainScreenScale();

    class Game : public zcore::Application {
    public:
        bool applicationDidFinishLaunching() override { return true; }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    } game;
    std::optional<zhost::SurfaceKind> kind;
    zcore::Rect bounds;
    float scale = 0.0f;
    int platform = 0;
    auto delegate = std::make_unique<RecordingDelegate>(log_);
    delegate->onLaunch = [&](const zhost::LaunchOptions&) {
        kind = ZCEAGLView::getDefaultSurfaceKind();
        bounds = ZCEAGLView::getMainScreenBounds();
        scale = ZCEAGLView::getMainScreenScale();
        platform = game.getTargetPlatform();
        return true;
    };
    EXPECT_EQ(runHostMain({"--headless", "--frames", "2", "--size", "300x150", "--scale", "3", "--device", "tablet"},
                      std::move(delegate)),
              0);

    EXPECT_EQ(kind, zhost::SurfaceKind::Pbuffer);
    EXPECT_FLOAT_EQ(bounds.size.width, 100.0f);
    EXPECT_FLOAT_EQ(bounds.size.height, 50.0f);
    EXPECT_FLOAT_EQ(scale, 3.0f);
    EXPECT_EQ(platform, zcore::kPlatformIPad);
    EXPECT_EQ(ZCEAGLView::getDefaultSurfaceKind(), kindBefore) << "the run's view settings outlived it";
    EXPECT_EQ(ZCEAGLView::getMainScreenScale(), scaleBefore);

    // The run's own journal (HOME/Logs/journal.jsonl) also keeps its records in memory.
    std::vector<std::string> states;
    for (const auto& record : zhost::services().journal->records())
        if (record.value("event", "") == "app.state")
            states.push_back(record.value("state", ""));
    EXPECT_EQ(states, (std::vector<std::string>{"active", "inactive", "background", "terminate"}));
}

TEST_F(HostApplicationTest, ASizeThatHoldsNoPointEndsTheRunBeforeTheLaunch)
{
    bool launched = false;
    auto delegate = std::make_unique<RecordingDelegate>(log_);
    delegate->onLaunch = [&](const zhost::LaunchOptions&) { return launched = true; };
    std::string output;
    int exitCode = -1;
    output = zptest::capturedStdout(
        [&] { exitCode = runHostMain({"--headless", "--frames", "2", "--size", "1x1"}, std::move(delegate)); });
    EXPECT_EQ(exitCode, HostApplication::kExitBadArguments);
    EXPECT_FALSE(launched);
    EXPECT_NE(output.find("Option --size 1x1 has no room for a point at 2 pixels a point"), std::string::npos) << output;
}

TEST_F(HostApplicationTest, HostEventsDriveTheStateMachine)
{
    struct Case {
        std::string name;
        std::multimap<std::uint64_t, HostEvent> events;
        std::vector<std::string> calls;  // after "launch", "active"
        std::uint64_t refreshes;
    };
    const std::vector<Case> cases = {
        {"background and foreground",
         {{2, HostEvent::EnterBackground}, {4, HostEvent::EnterForeground}},
         {"resign", "background", "foreground", "active", "resign", "background", "terminate"},
         6},
        {"resign and activate",
         {{1, HostEvent::ResignActive}, {2, HostEvent::BecomeActive}},
         {"resign", "active", "resign", "background", "terminate"},
         6},
        {"repeated and misplaced events are ignored",
         {{1, HostEvent::ResignActive},
          {1, HostEvent::ResignActive},
          {2, HostEvent::EnterForeground},
          {3, HostEvent::EnterBackground},
          {3, HostEvent::EnterBackground},
          {4, HostEvent::BecomeActive},
          {4, HostEvent::ResignActive}},
         {"resign", "background", "terminate"},
         6},
        {"memory warning in any state",
         {{1, HostEvent::MemoryWarning}, {2, HostEvent::EnterBackground}, {3, HostEvent::MemoryWarning}},
         {"memory", "resign", "background", "memory", "terminate"},
         6},
        {"quit ends the loop after the refresh",
         {{3, HostEvent::Quit}},
         {"resign", "background", "terminate"},
         4},
        {"quit from the background only terminates",
         {{1, HostEvent::EnterBackground}, {2, HostEvent::Quit}},
         {"resign", "background", "terminate"},
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        refreshes_ = 0;
        ScriptedEvents events(c.events);
        auto delegate = std::make_unique<RecordingDelegate>(log_);
        delegate->onLaunch = [&](const zhost::LaunchOptions&) {
            HostRunLoop::main().addEventSource(&events);
            return true;
        };
        observeFrames();
        EXPECT_EQ(runHostMain({"--headless", "--frames", "6"}, std::move(delegate)), 0);
        for (int id : frameObservers_)
            HostApplication::removeFrameObserver(id);
        frameObservers_.clear();

        std::vector<std::string> expected = {"launch", "active"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(log_, expected);
        EXPECT_EQ(refreshes_, c.refreshes);
    }
}

TEST_F(HostApplicationTest, QuitSignalsTakeTheQuitPath)
{
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGINT");
        log_.clear();
        refreshes_ = 0;
        struct sigaction before {};
        sigaction(signalNumber, nullptr, &before);

        // raise() delivers to this thread before it returns, so the loop sees the signal
        // at its next check.
        observeFrames([signalNumber](std::uint64_t refresh) {
            if (refresh == 3)
                raise(signalNumber);
        });
        EXPECT_EQ(runHostMain({"--headless", "--frames", "100000"}, std::make_unique<RecordingDelegate>(log_)), 0);
        for (int id : frameObservers_)
            HostApplication::removeFrameObserver(id);
        frameObservers_.clear();

        EXPECT_EQ(log_, (std::vector<std::string>{"launch", "active", "resign", "background", "terminate"}));
        EXPECT_EQ(refreshes_, 4u) << "the signal did not end the loop at once";

        // The program's own handlers are gone once main returns.
        struct sigaction after {};
        sigaction(signalNumber, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

TEST_F(HostApplicationTest, FramesCountIsExactInHeadlessMode)
{
    // The game's delegate as the app controller drives it: launch sets the rate, run()
    // starts the display link, every refresh draws.
    class Game : public zcore::Application {
    public:
        bool applicationDidFinishLaunching() override
        {
            zcore::Director::getInstance()->setAnimationInterval(1.0f / 60.0f);
            return true;
        }
        void applicationDidEnterBackground() override { zcore::Director::getInstance()->stopAnimation(); }
        void applicationWillEnterForeground() override {}
        void drawScreen() override
        {
            ++draws;
            time += zcore::Director::getInstance()->getDeltaTime();
        }
        int draws = 0;
        double time = 0.0;
    };

    for (const std::uint64_t frames : {1u, 7u, 120u}) {
        SCOPED_TRACE(frames);
        Game game;
        refreshes_ = 0;
        auto delegate = std::make_unique<RecordingDelegate>(log_);
        delegate->onLaunch = [&](const zhost::LaunchOptions&) {
            zcore::Director::getInstance()->setOpenGLView(zptest::FakeGLView::create());
            return game.run() == 0;
        };
        observeFrames();
        EXPECT_EQ(runHostMain({"--headless", "--frames", std::to_string(frames)}, std::move(delegate)), 0);
        for (int id : frameObservers_)
            HostApplication::removeFrameObserver(id);
        frameObservers_.clear();

        EXPECT_EQ(refreshes_, frames);
        EXPECT_EQ(game.draws, static_cast<int>(frames));
        // The first frame has delta 0; each later one exactly a sixtieth of virtual time.
        EXPECT_NEAR(game.time, (frames - 1) / 60.0, 1e-5);
        EXPECT_NEAR(zhost::HostClock::current()->now(), (frames - 1) / 60.0, 1e-9);
        TearDown();
    }
}

TEST_F(HostApplicationTest, FunctionsPostedFromOtherThreadsRunOnTheLoopThread)
{
    const std::thread::id loopThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::thread worker;
    auto delegate = std::make_unique<RecordingDelegate>(log_);
    delegate->onLaunch = [&](const zhost::LaunchOptions&) {
        worker = std::thread([&] {
            HostRunLoop::main().post([&] {
                ranOn = std::this_thread::get_id();
                HostApplication::requestQuit(7);
            });
        });
        return true;
    };
    const int exitCode = runHostMain({"--headless", "--frames", "100000000"}, std::move(delegate));
    worker.join();
    EXPECT_EQ(exitCode, 7);
    EXPECT_EQ(ranOn, loopThread);
    EXPECT_EQ(log_.back(), "terminate");
}

TEST_F(HostApplicationTest, ExitCodesOfFailedRuns)
{
    // Bad command line: nothing is launched.
    EXPECT_EQ(runHostMain({"--frames", "none"}, std::make_unique<RecordingDelegate>(log_)),
              HostApplication::kExitBadArguments);
    EXPECT_TRUE(log_.empty());

    // Failed launch: no loop, no state changes.
    auto failing = std::make_unique<RecordingDelegate>(log_);
    failing->onLaunch = [](const zhost::LaunchOptions&) { return false; };
    EXPECT_EQ(runHostMain({"--headless", "--frames", "3"}, std::move(failing)), HostApplication::kExitLaunchFailed);
    EXPECT_EQ(log_, (std::vector<std::string>{"launch"}));

    // An exception escaping a posted function ends the run.
    log_.clear();
    auto throwing = std::make_unique<RecordingDelegate>(log_);
    throwing->onLaunch = [](const zhost::LaunchOptions&) {
        HostRunLoop::main().post([] { throw std::runtime_error("escaped"); });
        return true;
    };
    EXPECT_EQ(runHostMain({"--headless", "--frames", "3"}, std::move(throwing)),
              HostApplication::kExitUncaughtException);

    // A later run starts clean.
    log_.clear();
    EXPECT_EQ(runHostMain({"--headless", "--frames", "2"}, std::make_unique<RecordingDelegate>(log_)), 0);
    EXPECT_EQ(log_, (std::vector<std::string>{"launch", "active", "resign", "background", "terminate"}));
}

TEST_F(HostApplicationTest, InteractiveRunsOnTheRealClockAtSixtyHertz)
{
    bool realClock = false;
    auto delegate = std::make_unique<RecordingDelegate>(log_);
    delegate->onLaunch = [&](const zhost::LaunchOptions&) {
        realClock = !zhost::HostClock::current()->isVirtual();
        return true;
    };
    observeFrames();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runHostMain({"--frames", "6"}, std::move(delegate)), 0);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(realClock);
    EXPECT_EQ(refreshes_, 6u);
    EXPECT_GE(elapsed, 5.0 / 60.0 - 0.002);
}

// End to end on a real GL context: N frames of the Director, each clearing to its own
// colour, leave the last frame's colour in the drawable.
TEST_F(HostApplicationTest, HeadlessFramesDrawThroughTheDirector)
{
    class ClearingGame : public zcore::Application {
    public:
        bool applicationDidFinishLaunching() override
        {
            zcore::Director::getInstance()->setAnimationInterval(1.0f / 60.0f);
            return true;
        }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
        void drawScreen() override
        {
            ++frame;
            glClearColor(static_cast<float>(10 * frame) / 255.0f, 0.5f, 1.0f - static_cast<float>(frame) / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        int frame = 0;
    };

    constexpr int kFrames = 12;
    ClearingGame game;
    std::unique_ptr<zptest::HeadlessGL> gl;
    int presented = 0;
    auto delegate = std::make_unique<RecordingDelegate>(log_);
    delegate->onLaunch = [&](const zhost::LaunchOptions& options) {
        gl = std::make_unique<zptest::HeadlessGL>(options.width, options.height);
        if (!gl->ok())
            return false;
        zptest::FakeGLView* view = zptest::FakeGLView::create(static_cast<float>(options.width),
                                                              static_cast<float>(options.height));
        view->onSwap = [&] {
            ++presented;
            gl->surface().present();
        };
        zcore::Director::getInstance()->setOpenGLView(view);
        return game.run() == 0;
    };
    ASSERT_EQ(runHostMain({"--headless", "--size", "48x32", "--frames", std::to_string(kFrames)}, std::move(delegate)), 0)
        << "no headless OpenGL ES 2 context";

    EXPECT_EQ(game.frame, kFrames);
    EXPECT_EQ(presented, kFrames);
    ASSERT_TRUE(gl->makeCurrent());
    EXPECT_EQ(gl->width(), 48);
    const auto pixel = gl->pixel(47, 31);
    EXPECT_NEAR(pixel[0], 10 * kFrames, 1);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_NEAR(pixel[2], 255 - kFrames, 1);
    EXPECT_EQ(pixel[3], 255);
}

}  // namespace

TEST_F(HostApplicationTest, DueLocalNotificationsReachTheDelegateAndLinksUseTheHostOpener)
{
    bool opened = false;
    auto delegate = std::make_unique<RecordingDelegate>(log_);
    delegate->onLaunch = [&](const zhost::LaunchOptions&) {
        const double now = zhost::HostClock::current()->wallNow();
        auto& notifications = zhost::services().localNotifications;
        zhost::LocalNotification soon;
        soon.identifier = "soon";
        soon.fireTime = now + 1.5;
        zhost::LocalNotification later;
        later.identifier = "later";
        later.fireTime = now + 3600.0;
        EXPECT_EQ(notifications->schedule(soon).status, zhost::ScheduleResult::Status::Scheduled);
        EXPECT_EQ(notifications->schedule(later).status, zhost::ScheduleResult::Status::Scheduled);
        // Headless: an allowed link is journalled, a refused scheme is not opened.
        struct App : zcore::Application {
            bool applicationDidFinishLaunching() override { return true; }
            void applicationDidEnterBackground() override {}
            void applicationWillEnterForeground() override {}
        } app;
        opened = app.openURL("https://example.com/page");
        EXPECT_FALSE(app.openURL("javascript:alert(1)"));
        return true;
    };
    EXPECT_EQ(runHostMain({"--headless", "--frames", "240"}, std::move(delegate)), 0);

    EXPECT_TRUE(opened);
    const auto delivered = std::count(log_.begin(), log_.end(), std::string("notification soon"));
    EXPECT_EQ(delivered, 1) << "delivered once, on the first check after it fell due";
    EXPECT_EQ(std::count(log_.begin(), log_.end(), std::string("notification later")), 0);
}

TEST_F(HostApplicationTest, JournalLinesGoToTheFileAndCarryFrameAndTime)
{
    const std::string chosen = zptest::processHome().file("run.jsonl");
    EXPECT_EQ(runHostMain({"--headless", "--frames", "3", "--journal", chosen},
                      std::make_unique<RecordingDelegate>(log_)),
              0);
    EXPECT_EQ(runHostMain({"--headless", "--frames", "2"}, std::make_unique<RecordingDelegate>(log_)), 0);

    for (const std::string& path : {chosen, zptest::processHome().file("Logs/journal.jsonl")}) {
        SCOPED_TRACE(path);
        std::ifstream in(path);
        ASSERT_TRUE(in.good());
        std::vector<nlohmann::json> records;
        for (std::string line; std::getline(in, line);)
            records.push_back(nlohmann::json::parse(line));
        ASSERT_FALSE(records.empty());
        for (const auto& record : records) {
            EXPECT_TRUE(record.contains("frame") && record["frame"].is_number_unsigned()) << record.dump();
            EXPECT_TRUE(record.contains("t") && record["t"].is_number()) << record.dump();
        }
        EXPECT_EQ(records.front()["event"], "app.state");
        EXPECT_EQ(records.back()["state"], "terminate");
    }
}

TEST_F(HostApplicationTest, ClosingTheWindowOfAnInteractiveRunTakesTheQuitPath)
{
    zptest::XvfbServer display;
    std::unique_ptr<zhost::HostSurface> window;
    bool hadInput = false;
    auto delegate = std::make_unique<RecordingDelegate>(log_);
    delegate->onLaunch = [&](const zhost::LaunchOptions&) {
        zhost::SurfaceAttributes attrs;
        attrs.kind = zhost::SurfaceKind::Window;
        attrs.width = 160;
        attrs.height = 120;
        window = zhost::HostSurface::create(attrs);
        hadInput = HostApplication::input() != nullptr;
        return window != nullptr;
    };
    observeFrames([](std::uint64_t refresh) {
        if (refresh == 10) {
            SDL_Event quit {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    EXPECT_EQ(runHostMain({"--frames", "600"}, std::move(delegate)), 0);

    EXPECT_TRUE(hadInput);
    EXPECT_LT(refreshes_, 30u) << "the window's close ended the run";
    EXPECT_EQ(log_, (std::vector<std::string>{"launch", "active", "resign", "background", "terminate"}));
    EXPECT_EQ(HostApplication::input(), nullptr);
    window.reset();
}
