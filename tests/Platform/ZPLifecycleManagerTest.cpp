/*
 * Checks the order in which ZPLifecycleManager runs its registered blocks and notifies its systems
 * through launch, background, foreground and reset. Blocks and recording systems write to one
 * shared log, so a single comparison covers both what ran and in which order. The fixture's
 * virtual clock lets absences of an hour or a month pass at once. The start-up stages are driven
 * by hand: reset, pre-launch queue, done checks, system start-up, finish queue, completion.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeProductHooks.h"
#include "Foundation/ZPNotificationManager.h"
#include "Platform/Host/HostClock.h"
#include "Platform/ZPLifecycleManager.h"

// Each test runs in its own process, so each one starts with a fresh lifecycle manager.
namespace {

using Log = std::vector<std::string>;

// Writes each call to the test's log under its own name. The log is held by reference and must
// outlive the system.
class RecordingSystem : public ZPLifecycleManagerSystem {
public:
    RecordingSystem(std::string name, Log& log, bool starts = true) : name_(std::move(name)), log_(log), starts_(starts) {}

    void reset() override { log_.push_back(name_ + ".reset"); }
    bool startup() override
    {
        // Logged before the answer is given, so a system that refuses to start still shows that it
        // was asked.
        log_.push_back(name_ + ".startup");
        return starts_;
    }
    void completeWithoutErrors() override { log_.push_back(name_ + ".complete"); }
    void didEnterBackground() override { log_.push_back(name_ + ".background"); }
    void willEnterForegroundWithoutReset() override { log_.push_back(name_ + ".foreground"); }

private:
    std::string name_;
    Log& log_;
    bool starts_;
};

// A system that keeps the interface's default bodies for the three notices.
class MinimalSystem : public ZPLifecycleManagerSystem {
public:
    void reset() override {}
    bool startup() override { return true; }
};

// The log and the clock belong to the fixture, while the manager is the process-wide one. Blocks
// registered by a test stay in it, which is why log comparisons rely on a fresh process.
class LifecycleTest : public testing::Test {
protected:
    void SetUp() override
    {
        clock = zhost::HostClock::createVirtual(1.7e9);
        zhost::HostClock::setCurrent(clock);
        manager = ZPLifecycleManager::sharedManager();
        // Restarted after the virtual clock is in place, so that time away is measured on that
        // clock and not from an earlier reading.
        manager->sessionTimer.Reset();
    }
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }

    ZPLifecycleManager::Block record(std::string entry)
    {
        // The entry is copied into the block, which may run long after the caller's string is
        // gone. The fixture is captured by pointer, so the block must not run after the test.
        return [this, entry] { log.push_back(entry); };
    }

    // Launches and clears what the launch left behind, so a case starts in a running session.
    void launchAndSettle()
    {
        manager->applicationDidFinishLaunching();
        // Launching asks for a reset. Left set, the flag would make a later check for a new
        // session pass even if no new session had begun.
        manager->resetRequested = false;
        log.clear();
    }

    std::shared_ptr<zhost::HostClock> clock;
    ZPLifecycleManager* manager = nullptr;
    Log log;
};

TEST_F(LifecycleTest, LaunchRunsTheLaunchBlocksThenStartsTheFirstSessionOnce)
{
    RecordingSystem system("config", log);
    // Registered so that its absence from the log means something: the launch itself must not
    // reset or start any system.
    manager->systems = {&system};
    manager->addAppLaunchBlock(record("launch1"));
    manager->addAppLaunchBlock(record("launch2"));
    manager->addStartSessionBlock(record("session"));
    manager->addResumeSessionBlock(record("resume"));

    testing::internal::CaptureStdout();
    manager->applicationDidFinishLaunching();
    const std::string output = testing::internal::GetCapturedStdout();

    // Systems hear nothing directly: the reset that follows resets and starts them.
    EXPECT_EQ(log, (Log{"launch1", "launch2", "session"}));
    EXPECT_NE(output.find("Starting a new session\n"), std::string::npos) << output;
    EXPECT_TRUE(manager->resetRequested);
    EXPECT_EQ(manager->newSessionPending, 0);

    log.clear();
    // A repeated launch is ignored as a whole: no launch block runs and no second session starts.
    manager->applicationDidFinishLaunching();
    EXPECT_TRUE(log.empty()) << "launch blocks ran a second time in one process";
}

TEST_F(LifecycleTest, AnAbsenceOfMoreThanAnHourStartsANewSession)
{
    RecordingSystem first("first", log);
    RecordingSystem second("second", log);
    manager->systems = {&first, &second};
    manager->addStartSessionBlock(record("session"));
    manager->addResumeSessionBlock(record("resume"));
    manager->addPauseSessionBlock(record("pause"));
    launchAndSettle();

    struct Case {
        double secondsAway;
        bool newSession;
    };
    // The limit is exclusive: exactly 3600 s resumes and 3600.1 s starts a new session. The
    // absences must not add up either: by the third row the clock has moved 3540 + 3660 + 3600 s,
    // yet that row resumes.
    const std::vector<Case> cases = {
        {59 * 60, false}, {61 * 60, true}, {3600.0, false}, {3600.1, true}, {0.0, false}, {86400.0 * 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsAway);
        manager->applicationDidEnterBackground();
        clock->advance(c.secondsAway);
        // Drops the pause and background entries, so the comparison below sees the return alone.
        log.clear();
        testing::internal::CaptureStdout();
        manager->applicationWillEnterForeground();
        const std::string output = testing::internal::GetCapturedStdout();
        if (c.newSession) {
            // On a new session the systems get no foreground notice; the requested reset is what
            // reaches them later. On a resume the blocks run first and then the systems in their
            // list order.
            EXPECT_EQ(log, Log{"session"});
            EXPECT_TRUE(manager->resetRequested);
            EXPECT_NE(output.find("Starting a new session"), std::string::npos);
        } else {
            EXPECT_EQ(log, (Log{"resume", "first.foreground", "second.foreground"}));
            EXPECT_FALSE(manager->resetRequested);
            EXPECT_NE(output.find("Resuming previous session"), std::string::npos);
        }
        EXPECT_EQ(manager->newSessionPending, 0);
        // Nothing here carries out the reset, so the flag is lowered by hand; otherwise a
        // following row that resumes would find it still set.
        manager->resetRequested = false;
    }
}

TEST_F(LifecycleTest, TwoForegroundsInARowMeasureFromTheEarlierForeground)
{
    manager->addStartSessionBlock(record("session"));
    manager->addResumeSessionBlock(record("resume"));
    launchAndSettle();

    clock->advance(3000);
    // The app never went to the background, so this foreground restarts the measurement. The next
    // one sees 3000 s and not 6000 s, and therefore resumes.
    manager->applicationWillEnterForeground();
    clock->advance(3000);  // 6000 s since launch, 3000 s since the last foreground
    manager->applicationWillEnterForeground();
    EXPECT_EQ(log, (Log{"resume", "resume"}));

    // One second over the limit, counted from the previous foreground.
    clock->advance(3601);
    manager->applicationWillEnterForeground();
    EXPECT_EQ(log, (Log{"resume", "resume", "session"}));
}

TEST_F(LifecycleTest, AChangeOfTheWallClockNeitherStartsNorPreventsASession)
{
    manager->addStartSessionBlock(record("session"));
    manager->addResumeSessionBlock(record("resume"));
    launchAndSettle();

    struct Case {
        double wallJump;        // how far the device's date moves while away
        double monotonicAway;   // how long the app really was away
        const char* expected;
    };
    // By the wall clock these would come out the other way round: the first absence looks like
    // 7200 + 60 = 7260 s and the second like -7200 + 3660 = -3540 s. The monotonic 60 s and 3660 s
    // decide instead.
    const std::vector<Case> cases = {
        {+7200.0, 60.0, "resume"},       // date set two hours ahead: still the same session
        {-7200.0, 61 * 60.0, "session"}, // date set back: the hour still counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        clock->advance(10);
        manager->applicationDidEnterBackground();
        // The same monotonic time line, with a wall clock moved by the jump.
        const double leftAt = clock->now();
        const double wallAtLeave = clock->wallNow();
        auto jumped = zhost::HostClock::createVirtual(clock->launchWallTime() + c.wallJump);
        // advanceTo takes a point on the time line, not a distance. The new clock has to reach the
        // moment of leaving plus the time away, or the manager would see monotonic time run
        // backwards.
        jumped->advanceTo(leftAt + c.monotonicAway);
        clock = jumped;
        zhost::HostClock::setCurrent(clock);
        // Confirms that the wall clock really moved by the jump plus the absence; without that the
        // case would prove nothing.
        ASSERT_NEAR(clock->wallNow() - wallAtLeave, c.wallJump + c.monotonicAway, 1e-6);

        log.clear();
        manager->applicationWillEnterForeground();
        EXPECT_EQ(log, Log{c.expected});
        manager->resetRequested = false;
    }
}

TEST_F(LifecycleTest, EnteringTheBackgroundPausesThenTellsTheSystemsInOrder)
{
    RecordingSystem first("first", log);
    RecordingSystem second("second", log);
    MinimalSystem quiet;
    // The null entry must be skipped without cutting off the system behind it, and quiet shows
    // that a system without its own notice handlers is accepted.
    manager->systems = {&first, &quiet, nullptr, &second};
    manager->addPauseSessionBlock(record("pause1"));
    manager->addPauseSessionBlock(record("pause2"));
    launchAndSettle();

    manager->applicationDidEnterBackground();
    EXPECT_EQ(log, (Log{"pause1", "pause2", "first.background", "second.background"}));
}

TEST_F(LifecycleTest, BackgroundTaskBlocksNeverRun)
{
    int runs = 0;
    manager->addBackgroundTaskBlock([&runs] { ++runs; });
    manager->applicationDidFinishLaunching();
    manager->applicationDidEnterBackground();
    // Two hours away make this return start a new session, while the next return follows at once
    // and resumes, so both branches are covered before the start-up stages are walked through.
    clock->advance(7200);
    manager->applicationWillEnterForeground();
    manager->applicationDidEnterBackground();
    manager->applicationWillEnterForeground();
    manager->resetSystems();
    manager->queuePreLaunchBlocks();
    while (manager->runNextPreLaunchBlock()) {
    }
    manager->runPreLaunchDoneChecks();
    manager->queueFinishLaunchBlocks();
    while (manager->runNextFinishLaunchBlock()) {
    }
    manager->completeSystemsWithoutErrors();
    EXPECT_EQ(runs, 0);
    // The block is still registered, so the zero runs are not due to its having been dropped.
    EXPECT_EQ(manager->backgroundTaskBlocks.size(), 1u);
}

TEST_F(LifecycleTest, ABlockRegisteredTwiceRunsTwiceAndAnEmptyOneIsRefused)
{
    auto twice = record("twice");
    // Registration does not look for duplicates: the same block added twice keeps both places, on
    // either side of the middle one.
    manager->addStartSessionBlock(ZPLifecycleManager::Block(twice));
    manager->addStartSessionBlock(record("middle"));
    manager->addStartSessionBlock(ZPLifecycleManager::Block(twice));

    testing::internal::CaptureStdout();
    // Empty blocks and checks are turned away when they are added, with a message naming the list,
    // so the code that runs the lists does not meet them. The size of 3 below counts the accepted
    // blocks alone.
    manager->addStartSessionBlock(ZPLifecycleManager::Block());
    manager->addAppPreLaunchDoneChecks(ZPLifecycleManager::DoneCheck());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Ignoring an empty block for startSessionBlocks"), std::string::npos) << output;
    EXPECT_EQ(manager->startSessionBlocks.size(), 3u);
    EXPECT_TRUE(manager->appPreLaunchDoneChecks.empty());

    EXPECT_NO_THROW(manager->applicationDidFinishLaunching());
    EXPECT_EQ(log, (Log{"twice", "middle", "twice"}));
}

TEST_F(LifecycleTest, StartUpRunsOnceOnlyBlocksInTheFirstPassOnly)
{
    RecordingSystem config("config", log);
    RecordingSystem screens("screens", log);
    manager->systems = {&config, &screens};
    manager->addAppPreLaunchBlock(record("pre1"));
    manager->addAppPreLaunchOnlyOnceBlock(record("preOnce"));
    manager->addAppPreLaunchBlock(record("pre2"));
    manager->addAppFinishLaunchBlock(record("finish1"));
    manager->addAppFinishLaunchOnlyOnceBlock(record("finishOnce"));
    manager->addAppFinishLaunchBlock(record("finish2"));
    manager->addAppPreLaunchDoneChecks([this] {
        log.push_back("check");
        return true;
    });

    // One start or reset, as the stages drive it.
    auto pass = [this] {
        manager->resetSystems();
        manager->queuePreLaunchBlocks();
        while (manager->runNextPreLaunchBlock()) {
        }
        EXPECT_TRUE(manager->runPreLaunchDoneChecks());
        EXPECT_TRUE(manager->startupSystems());
        manager->queueFinishLaunchBlocks();
        // Read while the queue is full. The first pass has two regular blocks and one once-only
        // block, so 3; the second has the two regular ones, so 2.
        const int total = manager->finishLaunchQueueTotal;
        while (manager->runNextFinishLaunchBlock()) {
        }
        manager->completeSystemsWithoutErrors();
        return total;
    };

    EXPECT_EQ(pass(), 3);
    // Pre-launch: once-only after the regular ones; finish: once-only before them.
    EXPECT_EQ(log, (Log{"config.reset", "screens.reset", "pre1", "pre2", "preOnce", "check", "config.startup",
                        "screens.startup", "finishOnce", "finish1", "finish2", "config.complete", "screens.complete"}));
    EXPECT_FALSE(manager->firstPreLoad);
    EXPECT_TRUE(manager->has_run);

    log.clear();
    // The same manager goes through a second pass, as a reset would make it do. The once-only
    // blocks are gone, and everything else runs again in the same order.
    EXPECT_EQ(pass(), 2);
    EXPECT_EQ(log, (Log{"config.reset", "screens.reset", "pre1", "pre2", "check", "config.startup", "screens.startup",
                        "finish1", "finish2", "config.complete", "screens.complete"}));
}

TEST_F(LifecycleTest, SystemsStartInOrderAndStopAtTheFirstFailure)
{
    RecordingSystem first("first", log);
    RecordingSystem failing("failing", log, false);
    RecordingSystem after("after", log);
    manager->systems = {&first, &failing, &after};
    EXPECT_FALSE(manager->startupSystems());
    // The system after the failing one is missing from the log: a refusal ends the start-up, so
    // later systems may count on the earlier ones having started.
    EXPECT_EQ(log, (Log{"first.startup", "failing.startup"}));

    // With no systems start-up goes straight on and completion calls nobody.
    manager->systems.clear();
    log.clear();
    EXPECT_TRUE(manager->startupSystems());
    manager->completeSystemsWithoutErrors();
    manager->resetSystems();
    EXPECT_TRUE(log.empty());
}

TEST_F(LifecycleTest, AFalseDoneCheckEndsThePassAndTheNextPassStartsFromTheFirst)
{
    bool ready = false;
    manager->addAppPreLaunchDoneChecks([this] {
        log.push_back("a");
        return true;
    });
    // Reads ready by reference, so the test can change this check's answer between the two passes.
    manager->addAppPreLaunchDoneChecks([this, &ready] {
        log.push_back("b");
        return ready;
    });
    manager->addAppPreLaunchDoneChecks([this] {
        log.push_back("c");
        return true;
    });

    EXPECT_FALSE(manager->runPreLaunchDoneChecks());
    EXPECT_EQ(log, (Log{"a", "b"}));
    ready = true;
    EXPECT_TRUE(manager->runPreLaunchDoneChecks());
    // A check that passed before is asked again: the second pass repeats a and b before reaching
    // c, so a check has to tolerate being called several times.
    EXPECT_EQ(log, (Log{"a", "b", "a", "b", "c"}));
}

TEST_F(LifecycleTest, BlocksRegisteredWhileAQueueIsPendingLeaveItValid)
{
    manager->addAppPreLaunchBlock(record("early1"));
    manager->addAppPreLaunchBlock([this] {
        log.push_back("early2");
        // A block that registers more work while the queue still points into the list.
        for (int i = 0; i < 500; ++i)
            manager->addAppPreLaunchBlock([] {});
    });
    manager->addAppPreLaunchBlock(record("early3"));
    manager->queuePreLaunchBlocks();
    // The queue holds addresses of blocks in the registration list, not copies. That list must
    // therefore keep its elements where they are while it grows; a container that moves them would
    // leave the queue pointing at freed memory.
    ZPLifecycleManager::Block* const firstQueued = manager->preLaunchQueue.front();
    for (int i = 0; i < 1000; ++i)
        manager->addAppPreLaunchBlock(record("late"));
    EXPECT_EQ(&manager->appPreLaunchBlocks.front(), firstQueued);

    while (manager->runNextPreLaunchBlock()) {
    }
    // Filling the queue fixed its contents at three blocks. What was added afterwards, from
    // outside or by early2 itself, waits for a later fill.
    EXPECT_EQ(log, (Log{"early1", "early2", "early3"}));
    // 3 at the start, 1000 added while the queue was waiting, and 500 added by early2 while it
    // ran.
    EXPECT_EQ(manager->appPreLaunchBlocks.size(), 1503u);
}

TEST_F(LifecycleTest, TheThreeApplicationNotificationsDriveTheTransitions)
{
    manager->addAppLaunchBlock(record("launch"));
    manager->addStartSessionBlock(record("session"));
    manager->addPauseSessionBlock(record("pause"));
    manager->addResumeSessionBlock(record("resume"));
    ZPNotificationManager* notifications = ZPNotificationManager::sharedManager();

    notifications->emitNotification("ApplicationDidFinishLaunch", nullptr);
    EXPECT_EQ(log, (Log{"launch", "session"}));
    notifications->emitNotification("ApplicationDidEnterBackground", nullptr);
    EXPECT_EQ(log, (Log{"launch", "session", "pause"}));
    // Despite its wording, this is the name that drives the return to the foreground. No time has
    // passed on the virtual clock, so the session resumes and no new one starts.
    notifications->emitNotification("ApplicationWillEnterBackground", nullptr);
    EXPECT_EQ(log, (Log{"launch", "session", "pause", "resume"}));

    // Delivered straight to the manager. Neither this name nor an empty one is among the three it
    // acts on, so the log stays at four entries.
    manager->receiveNotification("ApplicationWillEnterForeground", nullptr);
    manager->receiveNotification("", nullptr);
    EXPECT_EQ(log.size(), 4u);
}

}  // namespace
