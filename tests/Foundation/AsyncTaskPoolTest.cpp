/*
 * Exercises the pool's promises: tasks of one queue run in order on one worker thread, separate
 * queues run side by side, and callbacks run on the main thread. The fixture installs a poster
 * that puts callbacks into MainQueue, and a test thread plays the main thread by draining it with
 * runUntil. Counts there add up over a whole test. Because callbacks run only inside runUntil or
 * runPendingCallbacks, what they write needs no lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Foundation/Core/AsyncTaskPool.h"

namespace {

using zcore::AsyncTaskPool;
using namespace std::chrono_literals;

// Stands in for the scheduler's main-thread queue: workers post, the test thread runs.
class MainQueue {
public:
    void post(std::function<void()> function)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(function));
        }
        condition_.notify_all();
    }

    // Runs posted functions on the calling thread until `count` have run in all, or the
    // timeout passes. Returns how many have run in all.
    std::size_t runUntil(std::size_t count, std::chrono::milliseconds timeout = 5s)
    {
        // One deadline covers the whole call, not each function in turn.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        std::unique_lock<std::mutex> lock(mutex_);
        while (ran_ < count) {
            if (!condition_.wait_until(lock, deadline, [this] { return !queue_.empty(); }))
                break;
            // The function is taken out under the lock but run without it, so that it may post
            // again, and workers can keep posting, without a deadlock.
            auto function = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            function();
            lock.lock();
            // Counted after the function has returned, and never reset. A test that has run 20 and
            // wants one more therefore asks for 21.
            ++ran_;
        }
        return ran_;
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    std::deque<std::function<void()>> queue_;
    std::size_t ran_ = 0;
};

// Counts finished tasks so a test can wait for the workers.
class Countdown {
public:
    void hit()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++count_;
        }
        condition_.notify_all();
    }
    bool waitFor(int count, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate is checked before sleeping, so hits that came before the wait still count.
        // The count is a running total here too.
        return condition_.wait_for(lock, timeout, [&] { return count_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    int count_ = 0;
};

// Reads the kernel's own count from Linux procfs. "Threads:" is 8 characters long, so substr(8)
// leaves the blank and the number, and stoi skips the blank. Gives -1 when the file or the line is
// absent.
int threadCount()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

// The kernel may take a moment to drop a thread that has just been joined.
bool threadCountBecomes(int expected)
{
    // 200 tries of 5 ms wait for about a second before the last check.
    for (int i = 0; i < 200; ++i) {
        if (threadCount() == expected)
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return threadCount() == expected;
}

class AsyncTaskPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The poster captures this fixture, so it must not stay installed after the test.
        AsyncTaskPool::setMainThreadPoster([this](std::function<void()> f) { mainQueue.post(std::move(f)); });
    }
    void TearDown() override
    {
        // Workers are joined before the poster that points at this fixture goes away.
        AsyncTaskPool::destroyInstance();
        AsyncTaskPool::setMainThreadPoster(nullptr);
        // With the poster cleared, callbacks the pool still holds are run here, so that none is
        // left for the next test.
        AsyncTaskPool::runPendingCallbacks();
    }

    MainQueue mainQueue;
};

TEST_F(AsyncTaskPoolTest, OneQueueKeepsTheOrderOfTasksAndCallbacks)
{
    constexpr int kTasks = 100;
    const std::thread::id mainThread = std::this_thread::get_id();
    // Sized once and never grown, so the &params[i] handed to the pool stay valid.
    std::vector<int> params(kTasks);
    std::vector<int> taskOrder;
    std::vector<std::thread::id> taskThreads;
    std::vector<int> callbackOrder;
    bool callbacksOnMain = true;

    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    for (int i = 0; i < kTasks; ++i) {
        params[i] = i;
        pool->enqueue(
            AsyncTaskPool::TASK_IO,
            [&](void* param) {
                callbackOrder.push_back(*static_cast<int*>(param));
                callbacksOnMain = callbacksOnMain && std::this_thread::get_id() == mainThread;
            },
            &params[i],
            [&, i] {
                taskOrder.push_back(i);
                taskThreads.push_back(std::this_thread::get_id());
            });
    }
    // taskOrder and taskThreads are written by the worker without a lock. Reading them below is
    // sound because each task ends before its callback is posted, and post and runUntil go through
    // the same mutex.
    ASSERT_EQ(mainQueue.runUntil(kTasks), static_cast<std::size_t>(kTasks));

    std::vector<int> expected(kTasks);
    for (int i = 0; i < kTasks; ++i)
        expected[i] = i;
    EXPECT_EQ(taskOrder, expected);
    EXPECT_EQ(callbackOrder, expected);
    EXPECT_TRUE(callbacksOnMain);
    // One worker serves the queue, and it is not the main thread.
    for (const auto& id : taskThreads) {
        EXPECT_EQ(id, taskThreads.front());
        EXPECT_NE(id, mainThread);
    }
}

TEST_F(AsyncTaskPoolTest, ManyProducersOnOneQueueKeepEachProducersOrder)
{
    constexpr int kProducers = 4;
    constexpr int kEach = 100;
    std::vector<std::pair<int, int>> taskOrder;
    std::vector<std::pair<int, int>> callbackOrder;
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i)
                pool->enqueue(
                    AsyncTaskPool::TASK_IO, [&, p, i](void*) { callbackOrder.emplace_back(p, i); }, nullptr,
                    [&, p, i] { taskOrder.emplace_back(p, i); });
        });
    for (auto& producer : producers)
        producer.join();
    ASSERT_EQ(mainQueue.runUntil(kProducers * kEach), static_cast<std::size_t>(kProducers * kEach));

    // How the producers interleave is left open, but the callbacks must repeat whatever order the
    // tasks ran in. The loop then checks each producer by itself: after (2, 0), (0, 0), (2, 1) the
    // entry next[2] is 2 and next[0] is 1.
    EXPECT_EQ(callbackOrder, taskOrder);
    std::vector<int> next(kProducers, 0);
    for (const auto& [producer, sequence] : taskOrder) {
        EXPECT_EQ(sequence, next[producer]) << "producer " << producer;
        next[producer] = sequence + 1;
    }
    EXPECT_EQ(next, std::vector<int>(kProducers, kEach));
}

TEST_F(AsyncTaskPoolTest, TheThreeQueuesRunInParallel)
{
    // Each queue's task waits for the next queue's task: only separate threads can finish.
    std::promise<void> ioReached, networkReached;
    std::shared_future<void> networkSeen = networkReached.get_future().share();
    std::shared_future<void> otherSeen;
    std::promise<void> otherReached;
    otherSeen = otherReached.get_future().share();
    std::atomic<bool> ioSawNetwork{false}, networkSawOther{false};

    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    auto nothing = [](void*) {};
    pool->enqueue(AsyncTaskPool::TASK_IO, nothing, nullptr,
                  [&] { ioSawNetwork = networkSeen.wait_for(5s) == std::future_status::ready; });
    // The I/O task, queued first, waits for this one, and this one waits for the task queued last.
    // On a single shared worker the first wait would run out after 5 s and leave its flag false.
    pool->enqueue(AsyncTaskPool::TASK_NETWORK, nothing, nullptr, [&] {
        networkReached.set_value();
        networkSawOther = otherSeen.wait_for(5s) == std::future_status::ready;
    });
    pool->enqueue(AsyncTaskPool::TASK_OTHER, nothing, nullptr, [&] { otherReached.set_value(); });

    // The limit is longer than a single 5 s wait, so a wait that ran out can still deliver its
    // callback and be reported by its flag.
    ASSERT_EQ(mainQueue.runUntil(3, 10s), 3u);
    EXPECT_TRUE(ioSawNetwork);
    EXPECT_TRUE(networkSawOther);
}

TEST_F(AsyncTaskPoolTest, DestroyFinishesTheRunningTaskAndDropsTheWaitingOnes)
{
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> waitingRan{0};
    std::vector<std::string> callbacks;

    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    pool->enqueue(
        AsyncTaskPool::TASK_IO, [&](void*) { callbacks.push_back("running"); }, nullptr,
        [&] {
            started.set_value();
            released.wait();
        });
    for (const char* name : {"waiting 1", "waiting 2"})
        pool->enqueue(
            AsyncTaskPool::TASK_IO, [&, name](void*) { callbacks.push_back(name); }, nullptr,
            [&] { ++waitingRan; });
    // Makes sure the first task is running and not merely queued; otherwise destruction could drop
    // it along with the others.
    ASSERT_EQ(started.get_future().wait_for(5s), std::future_status::ready);

    // destroyInstance waits for the running task, so it runs on a thread of its own; the
    // running task is let go once the destruction has had time to stop the queue.
    std::thread destroyer([] { AsyncTaskPool::destroyInstance(); });
    std::this_thread::sleep_for(1s);
    // Has to come before the join: destroyInstance waits for the running task, and that task waits
    // for this.
    release.set_value();
    destroyer.join();

    // Asks for three so that the full 300 ms pass, which gives callbacks of dropped tasks the
    // chance to appear. The one that runs shows that a finished task's callback outlives the pool.
    EXPECT_EQ(mainQueue.runUntil(3, 300ms), 1u);
    EXPECT_EQ(callbacks, std::vector<std::string>{"running"});
    EXPECT_EQ(waitingRan.load(), 0);
}

TEST_F(AsyncTaskPoolTest, ATaskAfterDestroyStartsAFreshPool)
{
    int ran = 0;
    AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TASK_IO, [&](void*) { ++ran; }, nullptr, [] {});
    ASSERT_EQ(mainQueue.runUntil(1), 1u);
    AsyncTaskPool::destroyInstance();
    AsyncTaskPool::destroyInstance();  // twice is harmless

    // Calls getInstance again, since a pointer from before destroyInstance would refer to the old
    // pool.
    AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TASK_IO, [&](void*) { ++ran; }, nullptr, [] {});
    EXPECT_EQ(mainQueue.runUntil(2), 2u);
    EXPECT_EQ(ran, 2);
}

TEST_F(AsyncTaskPoolTest, WorkerThreadsStartOnFirstUseAndAreReused)
{
    // The base is measured, not assumed to be 1, so threads that already exist do not matter.
    const int base = threadCount();
    ASSERT_GT(base, 0);
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    EXPECT_EQ(threadCount(), base) << "no thread before the first task";

    auto nothing = [](void*) {};
    for (int i = 0; i < 20; ++i)
        pool->enqueue(AsyncTaskPool::TASK_IO, nothing, nullptr, [] {});
    ASSERT_EQ(mainQueue.runUntil(20), 20u);
    EXPECT_EQ(threadCount(), base + 1) << "one thread serves every task of a queue";

    pool->enqueue(AsyncTaskPool::TASK_OTHER, nothing, nullptr, [] {});
    // A second queue adds one more thread, while the first queue's worker stays alive though idle.
    ASSERT_EQ(mainQueue.runUntil(21), 21u);
    EXPECT_EQ(threadCount(), base + 2);

    AsyncTaskPool::destroyInstance();
    EXPECT_TRUE(threadCountBecomes(base)) << threadCount() << " threads after destroyInstance";
}

TEST_F(AsyncTaskPoolTest, FailingTasksAndEmptyCallbacksDoNotStopTheQueue)
{
    std::vector<std::string> callbacks;
    bool lastRan = false;
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    pool->enqueue(
        AsyncTaskPool::TASK_IO, [&](void*) { callbacks.push_back("after throw"); }, nullptr,
        [] { throw std::runtime_error("disk gone"); });
    pool->enqueue(
        AsyncTaskPool::TASK_IO, [&](void*) { callbacks.push_back("after empty task"); }, nullptr, nullptr);
    // A null callback still takes a place in the main queue, as the count below shows.
    pool->enqueue(AsyncTaskPool::TASK_IO, nullptr, nullptr, [] {});
    pool->enqueue(
        AsyncTaskPool::TASK_IO, [&](void*) { callbacks.push_back("last"); }, nullptr, [&] { lastRan = true; });
    // A queue that does not exist drops the request.
    pool->enqueue(static_cast<AsyncTaskPool::TaskType>(7), [&](void*) { callbacks.push_back("bad queue"); },
                  nullptr, [] {});

    // Four posts for three recorded names: the throwing task, the empty task and the last one each
    // record a name, and the null callback counts without one. The request for queue 7 adds
    // nothing.
    ASSERT_EQ(mainQueue.runUntil(4), 4u);
    EXPECT_TRUE(lastRan);
    EXPECT_EQ(callbacks, (std::vector<std::string>{"after throw", "after empty task", "last"}));
    // Waits 200 ms for a fifth callback and expects the total to stay at 4.
    EXPECT_EQ(mainQueue.runUntil(5, 200ms), 4u);
}

TEST_F(AsyncTaskPoolTest, WithoutAPosterCallbacksWaitForAnExplicitRun)
{
    // Takes out the poster that SetUp installed, so finished callbacks are kept by the pool until
    // someone runs them.
    AsyncTaskPool::setMainThreadPoster(nullptr);
    const std::thread::id mainThread = std::this_thread::get_id();
    Countdown tasksDone;
    std::vector<int> callbacks;
    bool onMain = true;
    int params[5] = {0, 1, 2, 3, 4};
    auto record = [&](void* param) {
        callbacks.push_back(*static_cast<int*>(param));
        onMain = onMain && std::this_thread::get_id() == mainThread;
    };

    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    for (int i = 0; i < 3; ++i)
        pool->enqueue(AsyncTaskPool::TASK_IO, record, &params[i], [&] { tasksDone.hit(); });
    ASSERT_TRUE(tasksDone.waitFor(3));
    // Gives a callback time to run where it should not; the list must still be empty, because
    // nobody has asked for the callbacks yet.
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(callbacks.empty());
    // A task's post follows its completion, so the last one may still be on its way.
    std::size_t ran = AsyncTaskPool::runPendingCallbacks();
    for (const auto deadline = std::chrono::steady_clock::now() + 5s;
         ran < 3 && std::chrono::steady_clock::now() < deadline;) {
        // Each call returns how many it ran, so the sum reaches 3 even if the callbacks arrive in
        // several portions.
        std::this_thread::sleep_for(1ms);
        ran += AsyncTaskPool::runPendingCallbacks();
    }
    EXPECT_EQ(ran, 3u);
    EXPECT_EQ(callbacks, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(AsyncTaskPool::runPendingCallbacks(), 0u);

    // Callbacks still waiting when a poster arrives are handed over in order.
    for (int i = 3; i < 5; ++i)
        pool->enqueue(AsyncTaskPool::TASK_IO, record, &params[i], [&] { tasksDone.hit(); });
    // The total includes the three earlier tasks, so 5 means that both new ones are done.
    ASSERT_TRUE(tasksDone.waitFor(5));
    std::this_thread::sleep_for(20ms);
    AsyncTaskPool::setMainThreadPoster([this](std::function<void()> f) { mainQueue.post(std::move(f)); });
    // Nothing was posted to mainQueue before in this test, so 2 is exactly the two callbacks that
    // were waiting. The last check shows that they were moved and not copied.
    EXPECT_EQ(mainQueue.runUntil(2), 2u);
    EXPECT_EQ(callbacks, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(AsyncTaskPool::runPendingCallbacks(), 0u);
}

}  // namespace
