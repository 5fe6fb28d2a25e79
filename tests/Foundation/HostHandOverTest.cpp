// The ordered hand-over of a headless run: answers from other threads run at the refresh
// their request was asked at plus its latency, however fast or slow the thread was, in ask
// order; the run waits for late answers only as long as the request's timeout. Real worker
// threads, the process's main run loop on a virtual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Core/AsyncTaskPool.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/HostClock.h"
#include "Foundation/HostHandOver.h"
#include "Foundation/HostRandom.h"
#include "Foundation/HostRunLoop.h"

namespace host_hand_over_test {

using zhost::HandOverTicket;
using zhost::HostHandOver;
using zhost::HostRunLoop;
using namespace std::chrono_literals;

class HostHandOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zhost::HostClock::setCurrent(zhost::HostClock::createVirtual());
        restartLoop();
        HostHandOver::instance().enable(6, 0.2);
    }
    void TearDown() override
    {
        HostHandOver::instance().disable();
        loop().reset();
        zhost::HostClock::setCurrent(nullptr);
    }

    static HostRunLoop& loop() { return HostRunLoop::main(); }
    // A fresh loop whose refreshes run the scheduler's pass, as the director's do.
    void restartLoop()
    {
        loop().reset();
        loop().addDisplayLink(1, [this](double) { scheduler.update(0.0f); });
    }
    // Runs iterations until refresh `refresh` has been made.
    static void runThrough(std::uint64_t refresh)
    {
        while (loop().refreshCount() <= refresh)
            loop().runOnce();
    }
    // A function that notes the refresh it ran in under its name.
    std::function<void()> note(const std::string& name)
    {
        return [this, name] { ran.push_back({name, loop().currentRefresh()}); };
    }

    struct Ran {
        std::string name;
        std::uint64_t refresh;
    };
    std::vector<Ran> ran;
    zcore::Scheduler scheduler;
};

TEST_F(HostHandOverTest, AnswersComeAtTheirRefreshHoweverLongTheThreadTook)
{
    struct Case {
        const char* name;
        HostHandOver::Kind kind;
        std::uint64_t latency;
        std::chrono::milliseconds work;
        std::uint64_t expected;  // asked at refresh 3
    };
    const std::vector<Case> cases = {
        {"network, answered at once", HostHandOver::Kind::Network, 6, 0ms, 9},
        {"network, answered late in wall time", HostHandOver::Kind::Network, 6, 150ms, 9},
        {"network without latency", HostHandOver::Kind::Network, 0, 40ms, 3},
        {"local load, at once", HostHandOver::Kind::Local, 6, 0ms, 4},
        {"local load, slow", HostHandOver::Kind::Local, 6, 150ms, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartLoop();
        ran.clear();
        HostHandOver::instance().enable(c.latency, 0.2);
        runThrough(2);
        const HandOverTicket ticket = HostHandOver::instance().ask(c.kind, 5.0);
        ASSERT_TRUE(ticket);
        EXPECT_EQ(ticket.dueRefresh(), c.expected);
        std::thread worker([&, ticket] {
            std::this_thread::sleep_for(c.work);
            scheduler.performFunctionInMainThread(ticket, note("answer"));
        });
        if (c.work == 0ms)
            worker.join();  // the answer is in before the next refresh: it still waits
        runThrough(c.expected + 2);
        if (worker.joinable())
            worker.join();
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].refresh, c.expected);
        EXPECT_EQ(HostHandOver::instance().heldCount(), 0u);
    }
}

TEST_F(HostHandOverTest, AnswersDueTogetherRunInAskOrderAndEachRequestsInPostOrder)
{
    runThrough(0);
    const HandOverTicket first = HostHandOver::instance().ask(HostHandOver::Kind::Network, 5.0);
    const HandOverTicket second = HostHandOver::instance().ask(HostHandOver::Kind::Network, 5.0);
    const HandOverTicket third = HostHandOver::instance().ask(HostHandOver::Kind::Network, 5.0);
    // Answered in reverse order, the first one in two parts and a pause after its failure.
    std::thread([&] {
        scheduler.performFunctionInMainThread(third, note("third"));
        scheduler.performFunctionInMainThread(second, note("second"));
        std::function<void()> part = note("first, part 1");
        ASSERT_TRUE(HostHandOver::instance().post(first, part, &scheduler, false));
        std::function<void()> pause = note("first, after a pause");
        ASSERT_TRUE(HostHandOver::instance().post(first, pause, &scheduler, true, 60));
    }).join();
    runThrough(70);
    const std::vector<Ran> expected = {
        {"first, part 1", 7}, {"second", 7}, {"third", 7}, {"first, after a pause", 67}};
    EXPECT_EQ(ran.size(), expected.size());
    for (std::size_t i = 0; i < std::min(ran.size(), expected.size()); ++i) {
        EXPECT_EQ(ran[i].name, expected[i].name) << i;
        EXPECT_EQ(ran[i].refresh, expected[i].refresh) << i;
    }
}

TEST_F(HostHandOverTest, WorkerThreadsPostUnderTheTicketOfTheirTask)
{
    // The pool's callbacks, and whatever the task itself posts to the run loop or the
    // scheduler, come at the refresh after the task was queued (at refresh 5).
    scheduler.installAsMainThreadPoster();
    runThrough(4);
    zcore::AsyncTaskPool::getInstance()->enqueue(
        zcore::AsyncTaskPool::TASK_IO, [this](void*) { note("callback")(); }, nullptr, [this] {
            std::this_thread::sleep_for(100ms);
            loop().post(note("posted to the loop"));
            scheduler.performFunctionInMainThread(note("posted to the scheduler"));
        });
    runThrough(8);
    zcore::AsyncTaskPool::destroyInstance();
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[0].name, "posted to the loop");
    EXPECT_EQ(ran[1].name, "posted to the scheduler");
    EXPECT_EQ(ran[2].name, "callback");
    for (const Ran& r : ran)
        EXPECT_EQ(r.refresh, 6u) << r.name;
}

TEST_F(HostHandOverTest, TheRunWaitsForALateAnswerOnlyAsLongAsItsTimeout)
{
    runThrough(0);
    // A request dropped unanswered holds nothing up.
    {
        const HandOverTicket dropped = HostHandOver::instance().ask(HostHandOver::Kind::Network, 30.0);
    }
    // One answered after its timeout (0.1 s, and the 0.2 s grace) is waited for that long,
    // then handed over when it comes.
    const HandOverTicket late = HostHandOver::instance().ask(HostHandOver::Kind::Network, 0.1);
    std::thread worker([&] {
        std::this_thread::sleep_for(1500ms);
        scheduler.performFunctionInMainThread(late, note("late"));
    });
    const auto start = std::chrono::steady_clock::now();
    runThrough(7);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 1200ms) << "the wait ends with the timeout, not with the answer";
    EXPECT_TRUE(ran.empty());
    worker.join();
    loop().runOnce();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].refresh, 8u);
}

// --frame-times reads what a refresh cost the loop thread: its frame's work counts, the wait
// for a late answer (a headless run's stand-in for the wall time it lets pass) does not.
TEST_F(HostHandOverTest, ARefreshsWorkCountsItsFrameButNotTheWaitForALateAnswer)
{
    auto busy = [](std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until) {
        }
    };
    loop().addDisplayLink(1, [&](double) { busy(20ms); });
    runThrough(0);
    EXPECT_GE(loop().lastWorkSeconds(), 0.020);
    const HandOverTicket ticket = HostHandOver::instance().ask(HostHandOver::Kind::Local, 5.0);
    std::thread worker([&, ticket] {
        std::this_thread::sleep_for(400ms);
        scheduler.performFunctionInMainThread(ticket, note("answer"));
    });
    const double waitedBefore = HostHandOver::instance().waitedSeconds();
    runThrough(ticket.dueRefresh());
    worker.join();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_GE(HostHandOver::instance().waitedSeconds() - waitedBefore, 0.3);
    EXPECT_GE(loop().lastWorkSeconds(), 0.020);
    EXPECT_LT(loop().lastWorkSeconds(), 0.3) << "the wait for the answer counted as work";
}

TEST_F(HostHandOverTest, AnAnswerForTheSchedulerWaitsForItsPass)
{
    // As when the director stops drawing in the background: the answer joins the queue at its
    // refresh and runs with the next pass, whenever that comes.
    loop().reset();
    runThrough(0);
    const HandOverTicket ticket = HostHandOver::instance().ask(HostHandOver::Kind::Local);
    std::thread([&] { scheduler.performFunctionInMainThread(ticket, note("answer")); }).join();
    runThrough(10);
    EXPECT_TRUE(ran.empty());
    scheduler.update(0.0f);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(HostHandOver::instance().heldCount(), 0u);
}

TEST_F(HostHandOverTest, OffTheAnswersTakeTheQueuesAsBefore)
{
    HostHandOver::instance().disable();
    loop().reset();  // no scheduler pass in the loop's refreshes
    const HandOverTicket ticket = HostHandOver::instance().ask(HostHandOver::Kind::Network, 5.0);
    EXPECT_FALSE(ticket);
    std::thread([&] { scheduler.performFunctionInMainThread(ticket, note("answer")); }).join();
    loop().runOnce();
    EXPECT_TRUE(ran.empty()) << "the scheduler's own pass runs it";
    scheduler.update(0.0f);
    ASSERT_EQ(ran.size(), 1u);
}

TEST_F(HostHandOverTest, AQueueThatGoesAwayTakesItsHeldAnswersWithIt)
{
    runThrough(0);
    const HandOverTicket ticket = HostHandOver::instance().ask(HostHandOver::Kind::Local);
    {
        zcore::Scheduler doomed;
        std::thread([&] { doomed.performFunctionInMainThread(ticket, note("answer")); }).join();
    }
    runThrough(3);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(HostHandOver::instance().heldCount(), 0u);
}

TEST(HostRandomTest, ASeedStartsTheSameSequenceAndBoundsHold)
{
    std::vector<std::uint32_t> drawn[2];
    for (auto& sequence : drawn) {
        zhost::HostRandom::seed(1);
        for (int i = 0; i < 16; ++i)
            sequence.push_back(zhost::HostRandom::next());
    }
    EXPECT_EQ(drawn[0], drawn[1]);
    zhost::HostRandom::seed(2);
    EXPECT_NE(zhost::HostRandom::next(), drawn[0][0]);

    std::set<std::uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::uint32_t value = zhost::HostRandom::below(7);
        ASSERT_LT(value, 7u);
        seen.insert(value);
        const double unit = zhost::HostRandom::unit();
        ASSERT_GE(unit, 0.0);
        ASSERT_LT(unit, 1.0);
    }
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(zhost::HostRandom::below(0), 0u);
    EXPECT_EQ(zhost::HostRandom::below(1), 0u);
}

}  // namespace host_hand_over_test
