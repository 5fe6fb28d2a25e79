/*
 * Drives zcore::Scheduler by hand with chosen deltas, so timer results depend on the numbers
 * passed to update() and not on real time. A pass runs per-frame entries first, then keyed and
 * selector timers, then functions queued for the main thread, and the tests read that order from
 * logs filled by the callbacks. A timer spends the first pass that reaches it on starting its
 * clock, which is why many tests call update(0.0f) before the pass they care about. The
 * SchedulerPass fixture holds one scheduler, several targets and a shared log for tests whose
 * callbacks change the schedule while it is being walked. The queue tests use real threads and
 * bound their waits with deadlines.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Foundation/Core/AsyncTaskPool.h"
#include "Foundation/Core/Scheduler.h"

namespace {

using zcore::Scheduler;
using zcore::ScheduleSelector;
using zcore::ZC_REPEAT_FOREVER;
using namespace std::chrono_literals;

// Carried remainders are float differences, such as 1.6 - 3 * 0.5, so reported deltas are compared
// with this slack rather than exactly.
constexpr float kTolerance = 1e-5f;

// Targets are only addresses to the scheduler.
struct Owner {
    int unused = 0;
};

// Whether the target still has a timer entry; pausing and resuming everything reveals it
// without changing anything.
bool hasTimerEntry(Scheduler& scheduler, void* target)
{
    // The returned set names the targets this call paused, and handing the same set back to
    // resumeTargets undoes it, so the lookup can wait until both calls are done.
    std::set<void*> paused = scheduler.pauseAllTargets();
    scheduler.resumeTargets(paused);
    return paused.count(target) != 0;
}

// -- Timing -----------------------------------------------------------------------------

struct Firing {
    // Index into TimingCase::passes. Pass 0 only starts the clock, so the earliest index a firing
    // can carry here is 1.
    int pass;
    // What the callback received, not the delta of the pass: the delay for a delayed first firing,
    // the interval for a regular one, and the elapsed time when the interval is 0.
    float dt;
};

struct TimingCase {
    const char* name;
    float interval;
    // Counts firings after the first one: 0 fires once, 2 fires three times, and ZC_REPEAT_FOREVER
    // never runs out.
    unsigned int repeat;
    // When not 0, takes the place of the interval for the first firing. With delay 1.0, interval
    // 0.5 and repeat 2, a pass of 2.0 yields firings of 1.0, 0.5 and 0.5.
    float delay;
    std::vector<float> passes;  // dt of each pass; the first only starts the clock
    std::vector<Firing> expected;
    bool liveAtEnd;  // the timer is still scheduled after the last pass
};

TEST(SchedulerTiming, FiresByIntervalRepeatAndDelayForRealAndNullTargets)
{
    // The delay rows with interval 0 show how a remainder is spent. With delay 0.25, passes of 0.1
    // and 0.2 add up to 0.3: the delayed firing reports 0.25, and the 0.05 left over is delivered
    // at once as a second firing if the repeat count still allows one. With repeat 0 that leftover
    // is dropped along with the timer.
    const std::vector<TimingCase> cases = {
        {"interval 0.5, repeat 2: three firings of 0.5", 0.5f, 2, 0.0f,
         {0.3f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {{1, 0.5f}, {2, 0.5f}, {3, 0.5f}}, false},
        {"dt 1.6 catches up three times and carries 0.1", 0.5f, ZC_REPEAT_FOREVER, 0.0f,
         {0.0f, 1.6f, 0.4f}, {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {2, 0.5f}}, true},
        {"the carry is only 0.1: 0.35 more is not enough", 0.5f, ZC_REPEAT_FOREVER, 0.0f,
         {0.0f, 1.6f, 0.35f}, {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}}, true},
        {"one-shot with delay 0.125 fires once with the delay", 0.0f, 0, 0.125f,
         {0.0f, 0.1f, 0.1f, 0.1f, 0.1f}, {{2, 0.125f}}, false},
        {"interval 0 with a delay fires twice when the delay runs out", 0.0f, ZC_REPEAT_FOREVER, 0.25f,
         {0.0f, 0.1f, 0.2f, 0.05f}, {{2, 0.25f}, {2, 0.05f}, {3, 0.05f}}, true},
        {"interval 0, delay, repeat 1: both firings in one pass", 0.0f, 1, 0.25f,
         {0.0f, 0.3f, 0.1f}, {{1, 0.25f}, {1, 0.05f}}, false},
        {"interval 0, delay, repeat 0: the delayed firing exhausts it", 0.0f, 0, 0.25f,
         {0.0f, 0.3f, 0.1f}, {{1, 0.25f}}, false},
        {"delay then catch-up by interval", 0.5f, 2, 1.0f,
         {0.0f, 2.0f, 1.0f}, {{1, 1.0f}, {1, 0.5f}, {1, 0.5f}}, false},
        {"interval 0 fires every pass with the time since the last", 0.0f, ZC_REPEAT_FOREVER, 0.0f,
         {0.5f, 0.016f, 0.0f, 0.033f}, {{1, 0.016f}, {2, 0.0f}, {3, 0.033f}}, true},
        {"a retry-style one-shot (1 s, repeat 0) fires exactly once", 1.0f, 0, 0.0f,
         {0.0f, 1.0f, 1.0f, 1.0f, 5.0f}, {{1, 1.0f}}, false},
        {"the start pass does not count its delta", 1.0f, ZC_REPEAT_FOREVER, 0.0f,
         {10.0f, 0.5f}, {}, true},
    };

    Owner owner;
    // Both elements are cast to void* because the braced list needs a single element type; an
    // Owner* beside a nullptr would not deduce one.
    for (void* target : {static_cast<void*>(&owner), static_cast<void*>(nullptr)}) {
        for (const TimingCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (target ? " (target)" : " (null target)"));
            // A new scheduler for each case, since a timer left alive under "timer" would be
            // retuned by the next schedule() call instead of starting afresh with its own
            // callback.
            Scheduler scheduler;
            std::vector<Firing> fired;
            int pass = 0;
            // The callback reads pass by reference. The counter is raised only after update()
            // returns, so firings within one catch-up share the same index.
            scheduler.schedule([&](float dt) { fired.push_back({pass, dt}); }, target, c.interval, c.repeat,
                               c.delay, false, "timer");
            for (float dt : c.passes) {
                scheduler.update(dt);
                ++pass;
            }

            // Has to stop the test on a mismatch, because the loop below uses the index of a
            // firing to read c.expected.
            ASSERT_EQ(fired.size(), c.expected.size());
            for (std::size_t i = 0; i < fired.size(); ++i) {
                EXPECT_EQ(fired[i].pass, c.expected[i].pass) << "firing " << i;
                EXPECT_NEAR(fired[i].dt, c.expected[i].dt, kTolerance) << "firing " << i;
            }
            EXPECT_EQ(scheduler.isScheduled("timer", target), c.liveAtEnd);
            // An exhausted sole timer takes its target's entry with it.
            EXPECT_EQ(hasTimerEntry(scheduler, target), c.liveAtEnd);
        }
    }
}

TEST(SchedulerTiming, TimeScaleMultipliesTheDelta)
{
    Scheduler scheduler;
    std::vector<float> fired;
    // Scaling applies before timers see the delta, so a pass of 0.2 reaches the callback as 0.1.
    scheduler.setTimeScale(0.5f);
    scheduler.schedule([&](float dt) { fired.push_back(dt); }, nullptr, 0.0f, false, "t");
    scheduler.update(0.0f);
    scheduler.update(0.2f);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0], 0.1f, kTolerance);
}

// Scheduling under a key that is still live updates the existing timer: interval, repeat and clock
// are replaced, while the callback passed the second time is ignored. Code that wants another
// callback has to unschedule the key first.
TEST(SchedulerTiming, ReschedulingALiveKeyKeepsTheCallbackAndRestartsTheClock)
{
    Scheduler scheduler;
    Owner owner;
    std::vector<std::string> calls;
    scheduler.schedule([&](float) { calls.push_back("old"); }, &owner, 1.0f, false, "k");
    scheduler.update(0.0f);
    scheduler.update(0.6f);  // 0.6 of 1.0 accumulated, then thrown away below
    scheduler.schedule([&](float) { calls.push_back("new"); }, &owner, 0.25f, 1, 0.0f, false, "k");

    // Had the earlier 0.6 survived, this pass would bring the clock to 1.2 and fire. Nothing fires
    // because the rescheduled timer begins again with a pass that is not counted.
    scheduler.update(0.6f);  // restarts the clock only
    EXPECT_TRUE(calls.empty());
    // 0.5 holds two of the new 0.25 intervals, whereas the old interval of 1.0 would not have come
    // due. Both calls log "old", which shows the new interval running the first callback.
    scheduler.update(0.5f);  // two firings of 0.25 exhaust repeat 1
    EXPECT_EQ(calls, (std::vector<std::string>{"old", "old"}));
    EXPECT_FALSE(scheduler.isScheduled("k", &owner));
    scheduler.update(1.0f);
    EXPECT_EQ(calls.size(), 2u);
}

// By the time its last callback runs, an exhausted timer must no longer hold its key. Otherwise
// the inner schedule() would count as rescheduling a live key, keep the old callback and lose
// "second".
TEST(SchedulerTiming, OneShotCanScheduleItsSuccessorUnderItsOwnKey)
{
    Scheduler scheduler;
    Owner owner;
    std::vector<std::string> calls;
    scheduler.schedule(
        [&](float) {
            calls.push_back("first");
            scheduler.schedule([&](float) { calls.push_back("second"); }, &owner, 0.0f, 0, 0.0f, false, "k");
        },
        &owner, 0.0f, 0, 0.0f, false, "k");

    scheduler.update(0.0f);
    scheduler.update(0.1f);  // first fires; the successor is appended and starts its clock
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(scheduler.isScheduled("k", &owner));
    // The successor fires in this pass and is then used up; the pass after it confirms that it
    // does not fire again.
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(scheduler.isScheduled("k", &owner));
}

// A timer without a callback goes through the normal clock and repeat handling, and only the call
// itself is left out. A per-frame entry without a callback is instead reported when it is
// scheduled.
TEST(SchedulerTiming, EmptyCallbackFiresWithoutEffectAndStillExhausts)
{
    Scheduler scheduler;
    Owner owner;
    scheduler.schedule(zcore::ScheduleCallback(), &owner, 0.0f, 0, 0.0f, false, "empty");
    scheduler.update(0.0f);
    scheduler.update(0.1f);
    EXPECT_FALSE(scheduler.isScheduled("empty", &owner));
    EXPECT_FALSE(hasTimerEntry(scheduler, &owner));
}

// -- Member-function timers -------------------------------------------------------------

class ScheduledProbe : public zcore::Ref {
public:
    // Its signature has to match ScheduleSelector apart from the class, so that the cast from a
    // ScheduledProbe member to the selector type compiles.
    void tick(float dt)
    {
        ticks.push_back(dt);
    }
    void tock(float) { ++tocks; }
    std::vector<float> ticks;
    int tocks = 0;
};

TEST(SchedulerSelector, RunsMatchesAndRemovesBySelectorBesideKeyedTimers)
{
    Scheduler scheduler;
    ScheduledProbe probe;
    // Converts a pointer to a derived-class member into the selector type. Such a pointer may only
    // be called on an object that really has the member, so the target passed along with it must
    // be a ScheduledProbe.
    const auto tick = static_cast<ScheduleSelector>(&ScheduledProbe::tick);
    const auto tock = static_cast<ScheduleSelector>(&ScheduledProbe::tock);
    int keyed = 0;

    scheduler.schedule(tick, &probe, 0.5f, 1, 0.0f, false);
    scheduler.schedule(tock, &probe, 0.0f, false);
    scheduler.schedule([&](float) { ++keyed; }, &probe, 0.0f, false, "keyed");
    EXPECT_TRUE(scheduler.isScheduled(tick, &probe));
    EXPECT_TRUE(scheduler.isScheduled(tock, &probe));

    scheduler.update(0.0f);
    // 1.5 covers three intervals of 0.5, but repeat 1 caps tick at two firings. tock has interval
    // 0 and fires once for the whole delta, however large it is.
    scheduler.update(1.5f);  // tick: two firings exhaust repeat 1 and remove it
    EXPECT_EQ(probe.ticks, (std::vector<float>{0.5f, 0.5f}));
    EXPECT_FALSE(scheduler.isScheduled(tick, &probe));
    EXPECT_EQ(probe.tocks, 1);

    // Keyed and selector timers of one target share its entry but are matched separately, so
    // removing the key leaves tock alone. The entry goes only when the last timer of either kind
    // is removed.
    scheduler.unschedule("keyed", &probe);  // only the keyed timer goes
    EXPECT_TRUE(scheduler.isScheduled(tock, &probe));
    scheduler.unschedule(tock, &probe);
    EXPECT_FALSE(scheduler.isScheduled(tock, &probe));
    EXPECT_FALSE(hasTimerEntry(scheduler, &probe));
    // The one firing came from the 1.5 pass; no pass has run since the key was removed.
    EXPECT_EQ(keyed, 1);
}

// -- Null target ------------------------------------------------------------------------

TEST(SchedulerNullTarget, TimersOfTheNullTargetCanBeRemovedAndExhaust)
{
    Scheduler scheduler;
    Owner owner;
    int nullFired = 0;
    int ownerFired = 0;
    // A timer is identified by key and target together, so "same" can exist once for nullptr and
    // once for the owner without either replacing the other.
    scheduler.schedule([&](float) { ++nullFired; }, nullptr, 0.0f, false, "same");
    scheduler.schedule([&](float) { ++ownerFired; }, &owner, 0.0f, false, "same");
    scheduler.update(0.0f);
    scheduler.update(0.1f);
    EXPECT_EQ(nullFired, 1);

    scheduler.unschedule("same", nullptr);  // only the null target's timer goes
    EXPECT_FALSE(scheduler.isScheduled("same", nullptr));
    EXPECT_TRUE(scheduler.isScheduled("same", &owner));
    scheduler.update(0.1f);
    EXPECT_EQ(nullFired, 1);
    EXPECT_EQ(ownerFired, 2);

    // A member-function timer of no object never fires but still runs out and goes.
    scheduler.schedule(static_cast<ScheduleSelector>(&ScheduledProbe::tock), nullptr, 0.0f, 0, 0.0f, false);
    // This pass starts the clock and the next one uses up the single firing, although there is no
    // object to call the member on.
    scheduler.update(0.0f);
    scheduler.update(0.1f);
    EXPECT_FALSE(scheduler.isScheduled(static_cast<ScheduleSelector>(&ScheduledProbe::tock), nullptr));

    scheduler.schedule([&](float) { ++nullFired; }, nullptr, 0.0f, false, "again");
    // nullptr is treated as a target of its own here, not as a wildcard: the owner's timer is
    // still scheduled afterwards.
    scheduler.unscheduleAllForTarget(nullptr);
    EXPECT_FALSE(hasTimerEntry(scheduler, nullptr));
    EXPECT_TRUE(hasTimerEntry(scheduler, &owner));
}

// -- Mutation during a pass -------------------------------------------------------------

class SchedulerPass : public ::testing::Test {
protected:
    // A callback that logs its name and then does `then`.
    zcore::ScheduleCallback logging(std::string name, std::function<void()> then = {})
    {
        // The closure owns its name and follow-up action but refers to the fixture through this.
        // The name is logged before the action runs, so a callback that removes itself still shows
        // up in the log.
        return [this, name = std::move(name), then = std::move(then)](float) {
            log.push_back(name);
            if (then)
                then();
        };
    }

    // Hands over the log and leaves it empty, so each check sees only what was logged since the
    // previous one.
    std::vector<std::string> takeLog() { return std::exchange(log, {}); }

    Scheduler scheduler;
    // Separate objects, because the scheduler tells targets apart by address.
    Owner t1, t2, t3, t4, t5;
    std::vector<std::string> log;
};

TEST_F(SchedulerPass, SelfUnscheduleStopsCatchUpAndTheNextTimerStillRuns)
{
    // Removing itself in its first firing must also cancel the two firings still owed from the
    // 0.35 pass, while "b" receives its three. The 0.05 that "b" carries over plus the next 0.1
    // makes 0.15, which is one more firing.
    scheduler.schedule(logging("a", [&] { scheduler.unschedule("a", &t1); }), &t1, 0.1f, false, "a");
    scheduler.schedule(logging("b"), &t1, 0.1f, false, "b");
    scheduler.update(0.0f);
    scheduler.update(0.35f);  // due three times each
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"a", "b", "b", "b"}));
    EXPECT_FALSE(scheduler.isScheduled("a", &t1));
    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"b"}));
}

TEST_F(SchedulerPass, RemovingTimersBeforeOrAfterTheRunningOneSkipsNothing)
{
    // b removes a (earlier): c must still run. d removes e (later): e must not run.
    scheduler.schedule(logging("a"), &t1, 0.0f, false, "a");
    // Taking out an earlier timer moves the later ones up by one place. A walk that simply
    // advanced its index after "b" would land on "d" and miss "c".
    scheduler.schedule(logging("b", [&] { scheduler.unschedule("a", &t1); }), &t1, 0.0f, false, "b");
    scheduler.schedule(logging("c"), &t1, 0.0f, false, "c");
    scheduler.schedule(logging("d", [&] { scheduler.unschedule("e", &t1); }), &t1, 0.0f, false, "d");
    scheduler.schedule(logging("e"), &t1, 0.0f, false, "e");
    scheduler.update(0.0f);
    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"a", "b", "c", "d"}));
    // "b" and "d" ask again for keys that are already gone, so this pass also checks that
    // unscheduling an unknown key has no effect.
    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"b", "c", "d"}));
}

TEST_F(SchedulerPass, UnscheduleAllForOwnTargetEndsItsTurnAndRemovesItsEntry)
{
    scheduler.schedule(logging("t1.a", [&] { scheduler.unscheduleAllForTarget(&t1); }), &t1, 0.0f, false, "a");
    scheduler.schedule(logging("t1.b"), &t1, 0.0f, false, "b");
    scheduler.schedulePerFrame(logging("t1.update"), &t1, 0, false);
    scheduler.schedule(logging("t2"), &t2, 0.0f, false, "a");
    scheduler.update(0.0f);
    // Per-frame entries need no pass to start a clock, so "t1.update" has already logged once and
    // must be cleared before the pass under test.
    log.clear();

    // The per-frame entry runs ahead of the timers and therefore still appears once. The timer
    // then removes everything of t1, including "t1.b", which was due in the same turn, and the
    // walk moves on to t2.
    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"t1.update", "t1.a", "t2"}));
    EXPECT_FALSE(hasTimerEntry(scheduler, &t1));
    EXPECT_TRUE(hasTimerEntry(scheduler, &t2));
    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"t2"}));
}

// The entry is emptied while its own turn is running and filled again before that turn ends.
// Cleanup at the end of the turn has to look at the entry's current contents; acting on the
// earlier removal would throw "fresh" away.
TEST_F(SchedulerPass, TargetEmptiedThenRefilledInItsTurnKeepsItsEntry)
{
    scheduler.schedule(logging("a",
                               [&] {
                                   scheduler.unscheduleAllForTarget(&t1);
                                   scheduler.schedule(logging("fresh"), &t1, 0.0f, false, "fresh");
                               }),
                       &t1, 0.0f, 0, 0.0f, false, "a");
    scheduler.update(0.0f);
    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(hasTimerEntry(scheduler, &t1));
    // Removing all timers ended the target's turn, so "fresh" was not reached in the pass that
    // created it and needs this one to start its clock.
    scheduler.update(0.1f);  // starts the clock of "fresh"
    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"fresh"}));
}

TEST_F(SchedulerPass, OneShotThatRemovesAndReplacesItselfKeepsTheReplacement)
{
    // Once removed, the exhausted one-shot must not cancel the namesake that replaced it.
    scheduler.schedule(logging("old",
                               [&] {
                                   scheduler.unschedule("k", &t1);
                                   scheduler.schedule(logging("new"), &t1, 0.0f, 0, 0.0f, false, "k");
                               }),
                       &t1, 0.0f, 0, 0.0f, false, "k");
    scheduler.update(0.0f);
    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"old"}));
    EXPECT_TRUE(scheduler.isScheduled("k", &t1));
    // The log is read after two passes, so the result is the same whether the replacement's clock
    // started in the pass that created it or starts here.
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"new"}));
    EXPECT_FALSE(scheduler.isScheduled("k", &t1));
}

TEST_F(SchedulerPass, TargetsCreatedDuringTheWalkAreReachedInTheSamePass)
{
    scheduler.schedule(logging("t1", [&] { scheduler.schedule(logging("t2"), &t2, 0.0f, false, "late"); }), &t1,
                       0.0f, 0, 0.0f, false, "a");
    scheduler.update(0.0f);
    scheduler.update(0.1f);  // t2's timer is created and its clock started
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"t1"}));
    // A single further pass is enough for t2 only because the walk reached it in the pass that
    // created it. If it had been left for later, this pass would just start its clock and log
    // nothing.
    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"t2"}));
}

TEST_F(SchedulerPass, UnscheduleAllFromACallbackStopsTheRestOfThePass)
{
    // "u3" still runs because per-frame entries come before timers. The timer of t2 was due in the
    // same pass but must not run once t1 has cleared the schedule, so the walk cannot go on using
    // a successor it looked up earlier.
    scheduler.schedule(logging("t1", [&] { scheduler.unscheduleAll(); }), &t1, 0.0f, false, "a");
    scheduler.schedule(logging("t2"), &t2, 0.0f, false, "a");
    scheduler.schedulePerFrame(logging("u3"), &t3, 4, false);
    scheduler.update(0.0f);
    log.clear();
    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"u3", "t1"}));
    EXPECT_TRUE(scheduler.pauseAllTargets().empty());
    scheduler.update(0.1f);
    EXPECT_TRUE(log.empty());
}

// Lower priorities run first: negative, then 0, then positive, with equal priorities in the order
// they were scheduled. The timer was registered first and still comes last.
TEST_F(SchedulerPass, UpdateEntriesRunByPriorityBeforeTimers)
{
    scheduler.schedule(logging("timer"), &t1, 0.0f, false, "t");
    scheduler.schedulePerFrame(logging("5"), &t1, 5, false);
    scheduler.schedulePerFrame(logging("-3 first"), &t2, -3, false);
    scheduler.schedulePerFrame(logging("0"), &t3, 0, false);
    scheduler.schedulePerFrame(logging("-3 second"), &t4, -3, false);
    scheduler.schedulePerFrame(logging("2"), &t5, 2, false);
    scheduler.update(0.0f);
    log.clear();
    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"-3 first", "-3 second", "0", "2", "5", "timer"}));
}

TEST_F(SchedulerPass, UpdateEntriesRemovedOrAddedDuringThePass)
{
    // u1 removes u2 (its saved successor) and re-adds it; the new u2 is not after the saved
    // successor, so it waits a pass. u1 also adds u3 to the positive list, not reached yet.
    // u4 (positive) adds u5 to the negative list, already run.
    bool first = true;
    scheduler.schedulePerFrame(logging("u1",
                                       [&] {
                                           // Without this guard u1 would remove and re-add u2 in
                                           // each pass, and the replacement would never be
                                           // reached.
                                           if (!first)
                                               return;
                                           first = false;
                                           scheduler.unscheduleUpdate(&t2);
                                           scheduler.schedulePerFrame(logging("u2'"), &t2, 0, false);
                                           scheduler.schedulePerFrame(logging("u3"), &t3, 1, false);
                                       }),
                               &t1, 0, false);
    scheduler.schedulePerFrame(logging("u2"), &t2, 0, false);
    // u4 repeats this call in each pass, but scheduling the same target again with the same
    // priority changes nothing, so "u5" is logged once per pass.
    scheduler.schedulePerFrame(
        logging("u4", [&] { scheduler.schedulePerFrame(logging("u5"), &t5, -1, false); }), &t4, 7, false);

    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"u1", "u3", "u4"}));
    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"u5", "u1", "u2'", "u3", "u4"}));
}

TEST_F(SchedulerPass, EntryRemovedByItselfOrWithItsSuccessorStillLetsTheWalkGoOn)
{
    // u1 removes itself and the next two entries; the walk steps over both to u4.
    scheduler.schedulePerFrame(logging("u1",
                                       [&] {
                                           // The entry removes itself while its callback is
                                           // running, and the two calls after this one still reach
                                           // the scheduler through that callback. It must
                                           // therefore stay alive until it returns, even though
                                           // its entry is already unscheduled.
                                           scheduler.unscheduleUpdate(&t1);
                                           scheduler.unscheduleUpdate(&t2);
                                           scheduler.unscheduleUpdate(&t3);
                                       }),
                               &t1, 0, false);
    scheduler.schedulePerFrame(logging("u2"), &t2, 0, false);
    scheduler.schedulePerFrame(logging("u3"), &t3, 0, false);
    scheduler.schedulePerFrame(logging("u4"), &t4, 0, false);
    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"u1", "u4"}));
    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"u4"}));
}

TEST_F(SchedulerPass, ThrowingCallbackLeavesTheSchedulerUsable)
{
    // The exception leaves the pass; the target it emptied must not linger and the rest
    // of the scheduler must keep working.
    scheduler.schedule(
        [&](float) {
            scheduler.unscheduleAllForTarget(&t1);
            throw std::runtime_error("boom");
        },
        &t1, 0.0f, false, "a");
    scheduler.schedule(logging("t2"), &t2, 0.0f, false, "a");
    scheduler.update(0.0f);
    // Exceptions from timers travel out of update(), unlike those from queued functions, which are
    // logged. The throw ends the pass before t2 gets its turn.
    EXPECT_THROW(scheduler.update(0.1f), std::runtime_error);
    EXPECT_FALSE(hasTimerEntry(scheduler, &t1));

    scheduler.performFunctionInMainThread([&] { log.push_back("queued"); });
    // t2 started its clock in the first pass, so it fires here, and the queue is still served
    // after the timers.
    scheduler.update(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"t2", "queued"}));
}

TEST_F(SchedulerPass, UpdateEntryWithoutCallbackIsReportedAndSkipped)
{
    // The report comes from schedulePerFrame itself, so the capture surrounds that call and not
    // the later pass.
    testing::internal::CaptureStdout();
    scheduler.schedulePerFrame(zcore::ScheduleCallback(), &t1, 0, false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("without a callback"), std::string::npos) << out;

    scheduler.schedulePerFrame(logging("u2"), &t2, 0, false);
    scheduler.performFunctionInMainThread([&] { log.push_back("queued"); });
    EXPECT_NO_THROW(scheduler.update(0.1f));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"u2", "queued"}));
}

// -- Pause and resume -------------------------------------------------------------------

TEST_F(SchedulerPass, PausedTargetsStopTheirClockAndUpdates)
{
    scheduler.schedule(logging("timer"), &t1, 1.0f, false, "t");
    scheduler.schedulePerFrame(logging("update"), &t1, 0, false);
    scheduler.update(0.0f);
    scheduler.update(0.6f);
    log.clear();

    // One call halts both the timer and the per-frame entry of the target.
    scheduler.pauseTarget(&t1);
    EXPECT_TRUE(scheduler.isTargetPaused(&t1));
    scheduler.update(5.0f);
    EXPECT_TRUE(log.empty());

    scheduler.resumeTarget(&t1);
    EXPECT_FALSE(scheduler.isTargetPaused(&t1));
    // The clock resumes at 0.6 and reaches 1.1, which gives one firing. Counting the paused 5.0
    // would have given 6.1 and six firings, and a clock reset by the pause would have given none.
    scheduler.update(0.5f);  // 0.6 + 0.5: paused time did not count
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"update", "timer"}));
}

TEST_F(SchedulerPass, PausedFlagRules)
{
    // The paused argument only counts when the target's entry is created.
    scheduler.schedule(logging("a"), &t1, 0.0f, true, "a");
    scheduler.schedule(logging("b"), &t1, 0.0f, false, "b");
    EXPECT_TRUE(scheduler.isTargetPaused(&t1));

    // The timer entry's flag wins over the update entry's.
    scheduler.schedulePerFrame(logging("u1"), &t1, 0, false);
    EXPECT_TRUE(scheduler.isTargetPaused(&t1));
    scheduler.schedule(logging("t2"), &t2, 0.0f, false, "a");
    // Per-frame entries keep a paused flag separate from the one on the timer entry, so u2 is
    // paused here although isTargetPaused reports t2 as running.
    scheduler.schedulePerFrame(logging("u2"), &t2, 0, true);
    EXPECT_FALSE(scheduler.isTargetPaused(&t2));

    // Only an update entry: its flag counts. Nothing scheduled: false.
    scheduler.schedulePerFrame(logging("u3"), &t3, 3, true);
    EXPECT_TRUE(scheduler.isTargetPaused(&t3));
    EXPECT_FALSE(scheduler.isTargetPaused(&t4));

    // Same priority again changes nothing, not even the paused flag or the callback.
    scheduler.schedulePerFrame(logging("u3 replaced"), &t3, 3, false);
    EXPECT_TRUE(scheduler.isTargetPaused(&t3));
    // Another priority replaces the entry.
    scheduler.schedulePerFrame(logging("u3 moved"), &t3, -3, false);
    EXPECT_FALSE(scheduler.isTargetPaused(&t3));

    // t1's update entry has its own flag, which was never set.
    scheduler.update(0.0f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"u3 moved", "u1"}));

    // Removing the last timer forgets the paused flag.
    scheduler.unscheduleAllForTarget(&t1);
    EXPECT_FALSE(scheduler.isTargetPaused(&t1));
    scheduler.schedule(logging("a again"), &t1, 0.0f, false, "a");
    EXPECT_FALSE(scheduler.isTargetPaused(&t1));
}

TEST_F(SchedulerPass, PauseAllWithMinPriorityAndResume)
{
    // Timers have no priority, so t1 is paused in each row whatever the minimum is. The minimum
    // only selects per-frame entries, and it is inclusive: -5 pauses "neg", -4 leaves it running.
    scheduler.schedule(logging("timer"), &t1, 0.0f, false, "t");
    scheduler.schedulePerFrame(logging("neg"), &t2, -5, false);
    scheduler.schedulePerFrame(logging("zero"), &t3, 0, false);
    scheduler.schedulePerFrame(logging("pos"), &t4, 5, false);
    scheduler.update(0.0f);
    log.clear();

    struct Row {
        int minPriority;
        std::set<void*> paused;
        std::vector<std::string> stillRunning;
    };
    const std::vector<Row> rows = {
        {Scheduler::PRIORITY_SYSTEM, {&t1, &t2, &t3, &t4}, {}},
        {-5, {&t1, &t2, &t3, &t4}, {}},
        {-4, {&t1, &t3, &t4}, {"neg"}},
        {0, {&t1, &t3, &t4}, {"neg"}},
        {1, {&t1, &t4}, {"neg", "zero"}},
        {6, {&t1}, {"neg", "zero", "pos"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.minPriority);
        std::set<void*> paused = scheduler.pauseAllTargetsWithMinPriority(row.minPriority);
        EXPECT_EQ(paused, row.paused);
        scheduler.update(0.1f);
        EXPECT_EQ(takeLog(), row.stillRunning);
        // Resuming exactly the returned set restores the full order below, and so gives the next
        // row the same starting point.
        scheduler.resumeTargets(paused);
        scheduler.update(0.1f);
        EXPECT_EQ(takeLog(), (std::vector<std::string>{"neg", "zero", "pos", "timer"}));
    }
}

TEST_F(SchedulerPass, UnscheduleAllWithMinPriorityKeepsLowerUpdates)
{
    scheduler.schedule(logging("timer"), &t1, 0.0f, false, "t");
    scheduler.schedulePerFrame(logging("neg"), &t2, -5, false);
    scheduler.schedulePerFrame(logging("zero"), &t3, 0, false);
    scheduler.schedulePerFrame(logging("pos"), &t4, 5, false);
    scheduler.schedulePerFrame(logging("pos2"), &t5, 1, false);
    // Removes per-frame entries with priority 2 or higher: 5 goes, while 1, 0 and -5 stay.
    scheduler.unscheduleAllWithMinPriority(2);
    scheduler.update(0.0f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"neg", "zero", "pos2"}));
    scheduler.unscheduleAllWithMinPriority(Scheduler::PRIORITY_NON_SYSTEM_MIN);
    // A timer that had outlived both calls would fire here, because the pass above would have
    // started its clock and an interval of 0 fires even on a delta of 0.
    scheduler.update(0.0f);
    EXPECT_TRUE(log.empty());
}

// -- Main-thread queue ------------------------------------------------------------------

TEST(SchedulerQueue, PostsFromManyThreadsRunOnTheMainThreadInOrderAfterTimers)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 300;
    Scheduler scheduler;
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::pair<int, int>> ran;  // touched on the main thread only
    std::atomic<int> wrongThread{0};
    std::atomic<int> posted{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // t and i are copied because the posting thread may have moved on or finished by
                // the time the main thread runs the function. The rest is captured by reference
                // and outlives the threads.
                scheduler.performFunctionInMainThread([&, t, i] {
                    if (std::this_thread::get_id() != mainThread)
                        ++wrongThread;
                    ran.emplace_back(t, i);
                });
                ++posted;
            }
        });
    }
    // Passes run while the threads post.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // ran grows only inside update(), on this same thread, so reading its size needs no lock. The
    // deadline turns a lost post into a failed check instead of an endless loop.
    while (ran.size() < static_cast<std::size_t>(kThreads * kPerThread) &&
           std::chrono::steady_clock::now() < deadline)
        scheduler.update(0.0f);
    // Joining comes before the fatal assertion below, since returning from the test with a
    // joinable std::thread would terminate the process.
    for (auto& thread : threads)
        thread.join();

    ASSERT_EQ(ran.size(), static_cast<std::size_t>(kThreads * kPerThread));
    EXPECT_EQ(wrongThread.load(), 0);
    // Order is promised per posting thread only; posts from different threads may interleave in
    // any way. next[t] is the index expected from thread t, so a lost, repeated or swapped post
    // shows up as a mismatch.
    std::vector<int> next(kThreads, 0);
    for (auto [t, i] : ran) {
        EXPECT_EQ(i, next[t]) << "thread " << t;
        next[t] = i + 1;
    }

    // Within one pass, queued work runs after the timers; nothing runs without a pass.
    std::vector<std::string> order;
    Owner owner;
    scheduler.schedule([&](float) { order.push_back("timer"); }, &owner, 0.0f, false, "t");
    scheduler.update(0.0f);
    // Joining at once guarantees that the post is in the queue before the next pass, so the order
    // seen there does not depend on thread timing.
    std::thread([&] { scheduler.performFunctionInMainThread([&] { order.push_back("queued"); }); }).join();
    EXPECT_TRUE(order.empty());
    scheduler.update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "queued"}));
}

// A pass runs only what was queued when it began on the queue. This keeps a function that re-posts
// itself from holding update() in an endless loop.
TEST(SchedulerQueue, FunctionQueuedByAQueuedFunctionRunsOnePassLater)
{
    Scheduler scheduler;
    std::vector<std::string> ran;
    scheduler.performFunctionInMainThread([&] {
        ran.push_back("outer");
        scheduler.performFunctionInMainThread([&] { ran.push_back("inner"); });
    });
    scheduler.update(0.0f);
    EXPECT_EQ(ran, (std::vector<std::string>{"outer"}));
    scheduler.update(0.0f);
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner"}));
}

TEST(SchedulerQueue, FailingFunctionsAreLoggedAndTheBatchGoesOn)
{
    Scheduler scheduler;
    std::vector<int> ran;
    scheduler.performFunctionInMainThread([&] { ran.push_back(1); });
    scheduler.performFunctionInMainThread([] { throw std::runtime_error("network reply broke"); });
    scheduler.performFunctionInMainThread([&] { ran.push_back(3); });
    // Not derived from std::exception, so there is no what() text to log and the message falls
    // back to "unknown exception".
    scheduler.performFunctionInMainThread([] { throw 42; });
    scheduler.performFunctionInMainThread(std::function<void()>());
    scheduler.performFunctionInMainThread([&] { ran.push_back(6); });

    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(scheduler.update(0.0f));
    const std::string out = testing::internal::GetCapturedStdout();

    // 3 and 6 ran although each follows a failing entry, so one failure costs only its own
    // function.
    EXPECT_EQ(ran, (std::vector<int>{1, 3, 6}));
    EXPECT_NE(out.find("network reply broke"), std::string::npos) << out;
    EXPECT_NE(out.find("unknown exception"), std::string::npos) << out;
    EXPECT_NE(out.find("empty function"), std::string::npos) << out;
}

TEST(SchedulerQueue, DroppedFunctionsAreDestroyedUnrun)
{
    auto token = std::make_shared<int>(0);
    // Observes the captured token without keeping it alive, which reveals when the queued closure
    // is destroyed.
    std::weak_ptr<int> watch = token;
    int ran = 0;
    {
        Scheduler scheduler;
        scheduler.performFunctionInMainThread([&ran, token] { ++ran; });
        scheduler.removeAllFunctionsToBePerformedInMainThread();
        scheduler.update(0.0f);
        scheduler.performFunctionInMainThread([&ran, token] { ++ran; });
        // From here the closure in the queue is the only owner of the token, so the token expires
        // exactly when the scheduler lets go of that closure.
        token.reset();
        EXPECT_FALSE(watch.expired());
    }  // the destructor drops the queue
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(ran, 0);
}

TEST(SchedulerQueue, AsyncTaskPoolCallbacksComeBackThroughTheQueue)
{
    const auto mainThread = std::this_thread::get_id();
    std::atomic<bool> taskRan{false};
    bool callbackOnMain = false;
    int callbacks = 0;
    // Changes plain variables without synchronization, which is valid only because both halves of
    // the test deliver it on the main thread.
    auto callback = [&](void*) {
        callbackOnMain = std::this_thread::get_id() == mainThread;
        ++callbacks;
    };
    {
        Scheduler scheduler;
        // Must come before enqueue, so that the finished task's callback is posted to this
        // scheduler and arrives through update().
        scheduler.installAsMainThreadPoster();
        zcore::AsyncTaskPool::getInstance()->enqueue(zcore::AsyncTaskPool::TASK_OTHER, callback, nullptr,
                                                     [&] { taskRan = true; });
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (callbacks == 0 && std::chrono::steady_clock::now() < deadline) {
            scheduler.update(0.0f);
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(callbacks, 1);
        EXPECT_TRUE(callbackOnMain);
    }

    // With the scheduler gone the pool keeps callbacks in its own queue again.
    zcore::AsyncTaskPool::getInstance()->enqueue(zcore::AsyncTaskPool::TASK_OTHER, callback, nullptr, [] {});
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (callbacks == 1 && std::chrono::steady_clock::now() < deadline) {
        // Stands in for update() now that no scheduler collects the callbacks: they wait in the
        // pool until this is called.
        zcore::AsyncTaskPool::runPendingCallbacks();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(callbacks, 2);
    // The pool is a process-wide singleton, so it is torn down here instead of being left running
    // for later tests.
    zcore::AsyncTaskPool::destroyInstance();
}

}  // namespace
