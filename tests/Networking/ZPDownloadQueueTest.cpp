/*
 * Drives ZPDownloadQueue by hand: a test adds URL sets, takes files with startNext, reports their
 * end with finish and runs the callbacks that finish hands back. CallbackLog counts those
 * callbacks by name, and drainInOrder repeats the start and finish pair until startNext yields
 * nothing. Because finish returns the callbacks in an Outcome instead of running them, a test has
 * to pass that result to CallbackLog::run before the counts change. The tests move from group keys
 * and fetch order to the limit of two, shared groups, failures and unknown input.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Networking/ZPDownloadQueue.h"

namespace {

// Counts the callbacks of each request by name, so a test sees which ran and how often.
struct CallbackLog {
    std::map<std::string, int> successes;
    std::map<std::string, int> failures;

    // The lambda keeps a pointer to this log and its own copy of the name, so the log must still
    // exist when the callback runs. A name enters the map on its first call; a name that is
    // missing therefore means the callback did not run.
    ZPDownloadQueue::SuccessCallback success(const std::string& name)
    {
        return [this, name](const nlohmann::json& value) {
            EXPECT_TRUE(value.is_null());
            ++successes[name];
        };
    }
    ZPDownloadQueue::FailureCallback failure(const std::string& name)
    {
        return [this, name](const nlohmann::json& value, const std::string& message) {
            EXPECT_TRUE(value.is_null());
            // The same literal that run() passes; the two have to change together.
            EXPECT_EQ(message, "from the test");
            ++failures[name];
        };
    }
    void add(ZPDownloadQueue& queue, const std::string& name, const std::vector<std::string>& urls, int priority = 0)
    {
        queue.add(urls, priority, success(name), failure(name));
    }
    // Takes the outcome by value, so the temporary from finish can be passed straight in.
    static void run(ZPDownloadQueue::Outcome outcome)
    {
        for (auto& callback : outcome.succeeded)
            callback(nullptr);
        for (auto& callback : outcome.failed)
            callback(nullptr, "from the test");
    }
};

// Starts and completes files one at a time, running the callbacks; returns the start order.
std::vector<std::string> drainInOrder(ZPDownloadQueue& queue)
{
    std::vector<std::string> order;
    // An empty optional ends the loop. A file is finished before the next one is asked for, so the
    // limit of two running files does not disturb the order. Finishing with success matters as
    // well: a failure would drop the other files of its group from the result.
    while (auto url = queue.startNext()) {
        order.push_back(*url);
        CallbackLog::run(queue.finish(*url, true));
    }
    return order;
}

}  // namespace

TEST(ZPDownloadQueue, GroupKeyIgnoresOrderAndRepeatsButNotTheSplitBetweenURLs)
{
    const std::string key = ZPDownloadQueue::groupKeyForURLs({"https://h/b", "https://h/a"});
    EXPECT_EQ(key.size(), 32u);
    // The key depends on the set alone: {b, a}, {a, b} and {a, b, a} give the same 32 characters,
    // while {a} gives different ones.
    EXPECT_EQ(key, ZPDownloadQueue::groupKeyForURLs({"https://h/a", "https://h/b"}));
    EXPECT_EQ(key, ZPDownloadQueue::groupKeyForURLs({"https://h/a", "https://h/b", "https://h/a"}));
    EXPECT_NE(key, ZPDownloadQueue::groupKeyForURLs({"https://h/a"}));
    // Joined without a separator these two sets would read the same.
    EXPECT_NE(ZPDownloadQueue::groupKeyForURLs({"ab", "c"}), ZPDownloadQueue::groupKeyForURLs({"a", "bc"}));
}

// One step of an ordering case: queue URLs with a priority, or renew their request time.
struct QueueStep {
    // An Add step uses urls and priority; a Reset step uses urls and ignores priority.
    enum Kind { Add, Reset } kind;
    std::vector<std::string> urls;
    int priority = 0;
};

// The steps run in order on a fresh queue. expectedOrder is the complete start order, so a file
// that is lost or fetched twice fails the case too.
struct OrderCase {
    const char* name;
    std::vector<QueueStep> steps;
    std::vector<std::string> expectedOrder;
};

TEST(ZPDownloadQueue, FetchOrderFollowsPriorityThenLatestRequest)
{
    // Traced for the fourth case: "a" enters at 1 and "b" at 5, then "a" is added again at 9. Its
    // entry rises to max(1, 9) = 9, above 5, so the order is a, b. In the fifth case "a" keeps
    // max(9, 0) = 9 but gets a new time, which puts it ahead of "b", also at 9, while "c" at 5
    // stays last.
    const std::vector<OrderCase> cases = {
        {"higher priority first, whatever the request time",
         {{QueueStep::Add, {"a"}, 1}, {QueueStep::Add, {"b"}, 5}, {QueueStep::Add, {"c"}, 3}},
         {"b", "c", "a"}},
        {"equal priorities: the later request first",
         {{QueueStep::Add, {"a"}, 2}, {QueueStep::Add, {"b"}, 2}, {QueueStep::Add, {"c"}, 2}},
         {"c", "b", "a"}},
        {"a reset request time moves a file ahead of its equals only",
         {{QueueStep::Add, {"a"}, 2}, {QueueStep::Add, {"b"}, 2}, {QueueStep::Add, {"c"}, 7},
          {QueueStep::Reset, {"a", "not-queued"}}},
         {"c", "a", "b"}},
        {"a re-queue raises the priority to the higher one",
         {{QueueStep::Add, {"a"}, 1}, {QueueStep::Add, {"b"}, 5}, {QueueStep::Add, {"a"}, 9}},
         {"a", "b"}},
        {"a re-queue with a lower priority keeps the higher one but renews the time",
         {{QueueStep::Add, {"a"}, 9}, {QueueStep::Add, {"b"}, 9}, {QueueStep::Add, {"c"}, 5},
          {QueueStep::Add, {"a"}, 0}},
         {"a", "b", "c"}},
        {"files of one request go in list order",
         {{QueueStep::Add, {"x", "y", "z"}, 4}},
         {"x", "y", "z"}},
    };
    for (const OrderCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ZPDownloadQueue queue;
        CallbackLog log;
        int request = 0;
        for (const QueueStep& step : testCase.steps) {
            // The steps follow each other without a pause, so "later request first" has to hold
            // however close together the calls are.
            if (step.kind == QueueStep::Add)
                log.add(queue, "r" + std::to_string(request++), step.urls, step.priority);
            else
                queue.resetRequestTime(step.urls);
        }
        EXPECT_EQ(drainInOrder(queue), testCase.expectedOrder);
    }
}

TEST(ZPDownloadQueue, ReQueueKeepsOneEntryWithTheMaxPriority)
{
    ZPDownloadQueue queue;
    CallbackLog log;
    EXPECT_EQ(queue.add({"a", "b"}, 3, log.success("1"), log.failure("1")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(queue.add({"b", "c"}, 8, log.success("2"), log.failure("2")), (std::vector<std::string>{"c"}));
    // add returns the URLs that got a new entry: both at first, then "c" alone, and here none,
    // although the request still joins the queue's bookkeeping.
    EXPECT_EQ(queue.add({"a"}, 1, log.success("3"), log.failure("3")), std::vector<std::string>{});
    // The second request touches "b" but not "a", so "a" stays at max(3, 1) = 3 while "b" rises to
    // max(3, 8) = 8.
    EXPECT_EQ(queue.priorityOf("a"), 3);
    EXPECT_EQ(queue.priorityOf("b"), 8);
    EXPECT_EQ(queue.priorityOf("c"), 8);
    EXPECT_EQ(queue.waitingCount(), 3u);
}

TEST(ZPDownloadQueue, NeverMoreThanTwoRunningAndNothingStartsWhilePaused)
{
    ZPDownloadQueue queue;
    CallbackLog log;
    log.add(queue, "r", {"a", "b", "c", "d"});

    queue.setPaused(true);
    EXPECT_EQ(queue.startNext(), std::nullopt);

    queue.setPaused(false);
    const auto first = queue.startNext();
    const auto second = queue.startNext();
    // Stops the test here if a slot stayed empty, because *first is dereferenced below.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(queue.startNext(), std::nullopt);
    EXPECT_EQ(queue.runningCount(), 2u);

    // A pause leaves the running ones alone but starts nothing when a slot frees up.
    queue.setPaused(true);
    queue.finish(*first, true);
    EXPECT_EQ(queue.runningCount(), 1u);
    EXPECT_EQ(queue.startNext(), std::nullopt);

    queue.setPaused(false);
    EXPECT_TRUE(queue.startNext().has_value());
    EXPECT_EQ(queue.startNext(), std::nullopt);
    // Of the four files one is finished and two are running, which leaves one.
    EXPECT_EQ(queue.waitingCount(), 1u);
}

TEST(ZPDownloadQueue, SameURLSetSharesOneGroupAndEachCallbackRunsOnceAtTheLastFile)
{
    ZPDownloadQueue queue;
    CallbackLog log;
    log.add(queue, "first", {"a", "b"});
    // The same set in another order has the same key, so this adds a second pair of callbacks to
    // the existing group.
    log.add(queue, "second", {"b", "a"});
    EXPECT_EQ(queue.groupCount(), 1u);

    // The two calls fill both slots, so "a" and "b" are both running before either is finished.
    queue.startNext();
    queue.startNext();
    auto outcome = queue.finish("a", true);
    EXPECT_TRUE(outcome.empty());
    CallbackLog::run(queue.finish("b", true));
    EXPECT_EQ(log.successes, (std::map<std::string, int>{{"first", 1}, {"second", 1}}));
    EXPECT_TRUE(log.failures.empty());
    EXPECT_EQ(queue.groupCount(), 0u);

    // The group is gone: the same file again reports nothing.
    EXPECT_TRUE(queue.finish("b", true).empty());
}

TEST(ZPDownloadQueue, JoiningARunningGroupWaitsOnlyForItsMissingFiles)
{
    ZPDownloadQueue queue;
    CallbackLog log;
    log.add(queue, "first", {"a", "b"}, 5);
    queue.startNext();  // "a"
    CallbackLog::run(queue.finish("a", true));

    // "a" is already done for this group and "b" still waits, so nothing new is queued. The second
    // request then depends on "b" alone, and its callback runs together with the first one's.
    EXPECT_EQ(queue.add({"a", "b"}, 1, log.success("second"), log.failure("second")), std::vector<std::string>{});
    EXPECT_FALSE(queue.isQueued("a"));
    EXPECT_EQ(drainInOrder(queue), std::vector<std::string>{"b"});
    EXPECT_EQ(log.successes, (std::map<std::string, int>{{"first", 1}, {"second", 1}}));
}

TEST(ZPDownloadQueue, AFileSharedByTwoGroupsCountsForBoth)
{
    ZPDownloadQueue queue;
    CallbackLog log;
    log.add(queue, "small", {"a"});
    log.add(queue, "large", {"a", "b"});
    // {a} and {a, b} are different sets and make two groups, but they share the entry for "a": two
    // files wait, not three.
    EXPECT_EQ(queue.groupCount(), 2u);
    EXPECT_EQ(queue.waitingCount(), 2u);

    // Both files carry the second request's time; "a" was queued first.
    ASSERT_EQ(queue.startNext(), "a");
    CallbackLog::run(queue.finish("a", true));
    EXPECT_EQ(log.successes, (std::map<std::string, int>{{"small", 1}}));
    EXPECT_EQ(drainInOrder(queue), std::vector<std::string>{"b"});
    EXPECT_EQ(log.successes["large"], 1);
}

TEST(ZPDownloadQueue, OneFailedFileFailsEveryGroupThatWantedItOnceAndDropsTheirOtherFiles)
{
    ZPDownloadQueue queue;
    CallbackLog log;
    log.add(queue, "left1", {"a", "b"}, 1);
    log.add(queue, "left2", {"a", "b"}, 1);
    log.add(queue, "right", {"b", "c"}, 9);
    log.add(queue, "other", {"d"}, 0);
    // "b" took priority 9 and the later time from "right".
    ASSERT_EQ(queue.startNext(), "b");
    ASSERT_EQ(queue.startNext(), "c");

    // "b" belongs to {a, b} and {b, c}. Its failure ends both groups, and the three requests
    // behind them get one failure call each.
    CallbackLog::run(queue.finish("b", false));
    EXPECT_EQ(log.failures, (std::map<std::string, int>{{"left1", 1}, {"left2", 1}, {"right", 1}}));
    EXPECT_TRUE(log.successes.empty());
    // "a" was wanted only by failed groups; "c" is running and finishes on its own; "d" stays.
    EXPECT_FALSE(queue.isQueued("a"));
    EXPECT_TRUE(queue.isQueued("c"));
    EXPECT_TRUE(queue.isQueued("d"));
    // There were three groups, since left1 and left2 share one; {d} is the one that remains.
    EXPECT_EQ(queue.groupCount(), 1u);

    // The running orphan ends without calling anyone.
    EXPECT_TRUE(queue.finish("c", true).empty());
    EXPECT_EQ(queue.runningCount(), 0u);
    EXPECT_EQ(drainInOrder(queue), std::vector<std::string>{"d"});
    EXPECT_EQ(log.successes, (std::map<std::string, int>{{"other", 1}}));
    // Still the same three names: finishing "c" and "d" added no failure.
    EXPECT_EQ(log.failures.size(), 3u);
}

TEST(ZPDownloadQueue, AFileRequestedAgainWhileRunningIsNotFetchedTwice)
{
    ZPDownloadQueue queue;
    CallbackLog log;
    log.add(queue, "first", {"a"});
    ASSERT_EQ(queue.startNext(), "a");
    log.add(queue, "second", {"a", "b"});
    // "a" is still the running entry; only "b" waits.
    EXPECT_EQ(queue.startNext(), "b");
    EXPECT_EQ(queue.startNext(), std::nullopt);
    // One finish counts for both groups: {a} is complete, while {a, b} still needs "b".
    CallbackLog::run(queue.finish("a", true));
    EXPECT_EQ(log.successes, (std::map<std::string, int>{{"first", 1}}));
    CallbackLog::run(queue.finish("b", true));
    EXPECT_EQ(log.successes, (std::map<std::string, int>{{"first", 1}, {"second", 1}}));
}

TEST(ZPDownloadQueue, UnknownFilesAndEmptyCallbacksAreHarmless)
{
    ZPDownloadQueue queue;
    EXPECT_TRUE(queue.finish("never-queued", false).empty());
    queue.add({"a"}, 0, nullptr, nullptr);
    EXPECT_EQ(queue.startNext(), "a");
    // The group does fail here, but its callbacks are empty and are left out of the outcome. Were
    // they included, calling them would throw std::bad_function_call.
    EXPECT_TRUE(queue.finish("a", false).empty());
    EXPECT_EQ(queue.groupCount(), 0u);
    EXPECT_EQ(queue.runningCount(), 0u);
}
