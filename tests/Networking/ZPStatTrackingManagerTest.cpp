/*
 * Checks the singleton that collects usage marks and gives them out as JSON in a read that also
 * empties it. A mark either raises a named counter under ToAdd or appends a text to a list under
 * ToAppend. A read prints a line to standard output, which the tests capture to check it or to
 * keep it out of their own output.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Networking/ZPStatTrackingManager.h"

using nlohmann::json;

namespace {

ZPStatTrackingManager* stats()
{
    return ZPStatTrackingManager::sharedManager();
}

// The singleton outlives a test when the whole program runs in one process.
class ZPStatTrackingManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        testing::internal::CaptureStdout();
        // Reading is what empties the singleton, so marks left by an earlier test go away with the
        // discarded result.
        stats()->getStatsAndClear();
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(ZPStatTrackingManagerTest, EveryMarkLandsInItsCounterOrListAndTheReadEmptiesThem)
{
    stats()->markBackgroundEnter();
    stats()->markBackgroundEnter();
    stats()->markGunShootingComplete();
    stats()->markEventTriviaPlayed();
    stats()->markRangeUseComplete("Desert Canyon Run");
    stats()->markRangeUseComplete("Desert Canyon Run");
    stats()->markRangeUseComplete("Dock");
    stats()->markTutorialStepComplete("HowToNextButton0Tapped");
    stats()->markTutorialStepComplete("Step B");
    stats()->markTutorialStepComplete("HowToNextButton0Tapped");  // lists keep repeats, in order
    stats()->markSpecialOfferShown("offer-1");

    testing::internal::CaptureStdout();
    const json first = stats()->getStatsAndClear();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "SUBMITTING STATS\n");

    // A range mark counts twice, under its own name and in RangeUsed: 2 for Desert Canyon Run and
    // 1 for Dock give 3.
    const json expected = {
        {"ToAdd",
         {{"BackgroundEntered", 2},
          {"EventTriviaPlayed", 1},
          {"GunsFired", 1},
          {"RangeDesertCanyonRunUsed", 2},
          {"RangeDockUsed", 1},
          {"RangeUsed", 3}}},
        {"ToAppend",
         {{"SpecialOffers", {"offer-1"}},
          {"TutorialSteps", {"HowToNextButton0Tapped", "Step B", "HowToNextButton0Tapped"}}}},
    };
    EXPECT_EQ(first, expected) << first.dump();

    // The next read starts from nothing: both members present, both empty objects.
    testing::internal::CaptureStdout();
    const json second = stats()->getStatsAndClear();
    testing::internal::GetCapturedStdout();
    // Comparing the text tells {} from null and []. It is stable because nlohmann::json sorts the
    // keys of an object.
    EXPECT_EQ(second.dump(), R"({"ToAdd":{},"ToAppend":{}})");

    // Counting goes on from zero after a read.
    stats()->markBackgroundEnter();
    testing::internal::CaptureStdout();
    const json third = stats()->getStatsAndClear();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(third.dump(), R"({"ToAdd":{"BackgroundEntered":1},"ToAppend":{}})");
}

TEST_F(ZPStatTrackingManagerTest, RangeCounterNamesDropEveryBlank)
{
    struct Case {
        std::string name;
        std::string counter;
    };
    // Leading, trailing and doubled blanks all go, so "  Lead  Trail " ends up as LeadTrail
    // between Range and Used. The hyphen and the digit stay.
    const std::vector<Case> cases = {
        {"Dock", "RangeDockUsed"},
        {"Desert Canyon", "RangeDesertCanyonUsed"},
        {"  Lead  Trail ", "RangeLeadTrailUsed"},
        {"Night-Run 2", "RangeNight-Run2Used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stats()->markRangeUseComplete(c.name);
        testing::internal::CaptureStdout();
        const json read = stats()->getStatsAndClear();
        testing::internal::GetCapturedStdout();
        // Each case empties the counters with its read, so RangeUsed is 1 every time and does not
        // grow.
        EXPECT_EQ(read["ToAdd"], (json{{c.counter, 1}, {"RangeUsed", 1}}));
    }
}

TEST_F(ZPStatTrackingManagerTest, MarksFromSeveralThreadsAreAllCounted)
{
    constexpr int kThreads = 4;
    // Four threads with 5000 rounds each must give 20000 in both places. Increments or appends
    // that were not synchronised could lose some.
    constexpr int kMarks = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < kMarks; ++i) {
                stats()->markGunShootingComplete();
                stats()->markSpecialOfferShown("o");
            }
        });
    }
    // The read has to wait for all the threads, or marks still being made would be missing from
    // it.
    for (std::thread& thread : threads)
        thread.join();
    testing::internal::CaptureStdout();
    const json read = stats()->getStatsAndClear();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read["ToAdd"]["GunsFired"], kThreads * kMarks);
    // Checked by length alone, since all the entries are the same text.
    EXPECT_EQ(read["ToAppend"]["SpecialOffers"].size(), static_cast<std::size_t>(kThreads * kMarks));
}

}  // namespace
