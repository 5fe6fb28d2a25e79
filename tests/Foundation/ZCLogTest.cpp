/*
 * Checks that the logger formats like printf, adds one newline, and hands the same finished line
 * to standard output and to an optional forwarder. Each test captures standard output around its
 * log calls, while recordLine collects the forwarded lines in a vector shared by the whole file.
 * That vector is guarded by a mutex and emptied before each test, and the forwarder is removed
 * after each one. A test must not hold the mutex while it logs, because recordLine takes it too.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Core/ZCLog.h"

namespace {

std::mutex forwardedMutex;
std::vector<std::string> forwarded;

// Copies the text into a string of its own, so the record does not depend on how long the logger's
// buffer lives.
void recordLine(const char* line)
{
    std::lock_guard<std::mutex> lock(forwardedMutex);
    forwarded.emplace_back(line);
}

class ZCLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> lock(forwardedMutex);
        forwarded.clear();
    }
    // The forwarder outlives a single test, so it is removed here even when an assertion ends the
    // test early.
    void TearDown() override { zcore::setLogForwarder(nullptr); }
};

TEST_F(ZCLogTest, WritesTheWholeTextAndOneNewline)
{
    // The first buffer holds 16,384 bytes: text, newline and terminator; longer texts get
    // a buffer of their own size.
    const std::size_t lengths[] = {0, 1, 16380, 16381, 16382, 16383, 16384, 20000, 100000};
    zcore::setLogForwarder(&recordLine);
    // A text of 16,382 characters plus newline and terminator fills the 16,384 bytes exactly;
    // 16,383 is the first length that no longer fits.
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        std::string text(length, 'x');
        if (length > 0)
            text.back() = 'E';  // the end must survive
        testing::internal::CaptureStdout();
        zcore::log("%s", text.c_str());
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(output.size(), length + 1);
        EXPECT_EQ(output, text + "\n");
        // Taken only after log has returned and released at the end of each round; holding it
        // during the call would deadlock in recordLine.
        std::lock_guard<std::mutex> lock(forwardedMutex);
        ASSERT_FALSE(forwarded.empty());
        EXPECT_EQ(forwarded.back(), text + "\n");
    }
}

TEST_F(ZCLogTest, FormatsLikePrintf)
{
    struct Case {
        // A lambda without captures converts to this plain function pointer, so each row can carry
        // its own argument list.
        void (*emit)();
        std::string expected;
    };
    // The newline is added whatever the text ends with, so a message that brings its own ends in
    // two. The last row needs 32,000 characters from two arguments, well past the first buffer.
    const Case cases[] = {
        {[] { zcore::log("%d-%s-%.2f", 7, "a", 1.5); },
         "7-a-1.50\n"},
        {[] { zcore::log("Abnormal error in select()\n"); },
         "Abnormal error in select()\n\n"},
        {[] { zcore::log("Fail to remove: %s ", "/tmp/x"); },
         "Fail to remove: /tmp/x \n"},
        {[] { zcore::ZCLog("URL DOWNLOAD: %s", "http://h/p"); },
         "URL DOWNLOAD: http://h/p\n"},
        {[] { zcore::log("%s%s", std::string(16000, 'a').c_str(), std::string(16000, 'b').c_str()); },
         std::string(16000, 'a') + std::string(16000, 'b') + "\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        c.emit();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
    }
}

TEST_F(ZCLogTest, ForwardsOnlyWhileAForwarderIsInstalled)
{
    testing::internal::CaptureStdout();
    zcore::log("before");
    zcore::setLogForwarder(&recordLine);
    zcore::log("during %d", 1);
    zcore::ZCLog("during %d", 2);
    zcore::setLogForwarder(nullptr);
    zcore::log("after");
    // Standard output receives all four lines, but the forwarder only the two logged while it was
    // installed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "before\nduring 1\nduring 2\nafter\n");
    std::lock_guard<std::mutex> lock(forwardedMutex);
    EXPECT_EQ(forwarded, (std::vector<std::string>{"during 1\n", "during 2\n"}));
}

TEST_F(ZCLogTest, AFormatErrorOrNoFormatDropsTheLineAndReturns)
{
    // A wide character with no narrow form in the C locale makes the formatter fail.
    zcore::setLogForwarder(&recordLine);
    // Shared with the thread, so the promise still exists if the wait below gives up and the test
    // returns first.
    auto done = std::make_shared<std::promise<std::string>>();
    std::future<std::string> output = done->get_future();
    testing::internal::CaptureStdout();
    // Detached because joining would hang the test run if log never came back; the timed wait
    // turns that into a failure.
    std::thread([done] {
        zcore::log("%ls", L"\x263A");
        // Through a pointer, which carries no format check: a null format is what is tried.
        void (*const logAny)(const char*, ...) = &zcore::log;
        logAny(nullptr);
        // An ordinary line afterwards shows that the logger is still usable and holds no lock left
        // over from the failed calls.
        zcore::log("next");
        done->set_value("");
    }).detach();
    ASSERT_EQ(output.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "a format error keeps the logger busy";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "next\n");
    std::lock_guard<std::mutex> lock(forwardedMutex);
    EXPECT_EQ(forwarded, std::vector<std::string>{"next\n"});
}

TEST_F(ZCLogTest, LinesFromManyThreadsStayWhole)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    zcore::setLogForwarder(&recordLine);
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // Each thread repeats its own letter 100 times, so a line mixed from two threads would
            // match no expected text.
            for (int i = 0; i < kLines; ++i)
                zcore::log("thread %d line %d %s", t, i, std::string(100, char('a' + t)).c_str());
        });
    for (auto& thread : threads)
        thread.join();
    std::string output = testing::internal::GetCapturedStdout();

    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i)
            expected.insert("thread " + std::to_string(t) + " line " + std::to_string(i) + " "
                            + std::string(100, char('a' + t)));
    // A multiset keeps duplicates. The size check catches lines that are repeated or lost among
    // the 4 * 200 = 800, and the set comparison catches torn or altered ones.
    std::multiset<std::string> written;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        written.insert(line);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), expected);
    std::lock_guard<std::mutex> lock(forwardedMutex);
    EXPECT_EQ(forwarded.size(), expected.size());
}

}  // namespace
