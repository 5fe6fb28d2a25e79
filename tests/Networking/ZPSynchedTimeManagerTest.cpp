#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Foundation/HostHandOver.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Platform/Host/HostClock.h"

namespace {

// A whole second, so spans added to it stay exact.
constexpr double kLaunchWall = 1700000000.0;

class ZPSynchedTimeManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        clock = zhost::HostClock::createVirtual(kLaunchWall);
        zhost::HostClock::setCurrent(clock);
        // The singleton outlives a test when the whole program runs in one process.
        manager()->updateDeltaWithServerTime(kLaunchWall);
    }
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }

    static ZPSynchedTimeManager* manager() { return ZPSynchedTimeManager::sharedManager(); }

    std::shared_ptr<zhost::HostClock> clock;
};

TEST_F(ZPSynchedTimeManagerTest, OffsetRoundTripKeepsTheFractionAndFollowsTheLocalClock)
{
    // The device is 100.5 s behind the server, and the reply time has a fraction.
    const double serverNow = clock->wallNow() + 100.5 + 0.125;
    manager()->updateDeltaWithServerTime(serverNow);
    EXPECT_NEAR(manager()->getServerTimeInSeconds(), serverNow, 1e-6);
    EXPECT_NEAR(manager()->getServerTimeInSeconds() - std::floor(manager()->getServerTimeInSeconds()), 0.625, 1e-6);

    clock->advance(2.25);
    EXPECT_NEAR(manager()->getServerTimeInSeconds(), serverNow + 2.25, 1e-6);

    // A server behind the device works the same way.
    manager()->updateDeltaWithServerTime(clock->wallNow() - 3600.75);
    EXPECT_NEAR(manager()->getServerTimeInSeconds(), clock->wallNow() - 3600.75, 1e-6);
}

TEST_F(ZPSynchedTimeManagerTest, AHeadlessRunLearnsTheServersTimeOnceAndThenKeepsItsOwnClock)
{
    zhost::HostHandOver::instance().enable();
    const double first = clock->wallNow() + 30.0;
    manager()->updateDeltaWithServerTime(first);
    clock->advance(10.0);
    // Ten seconds of the run took the server four of its own: its later answers change nothing.
    manager()->updateDeltaWithServerTime(first + 4.0);
    manager()->updateDeltaWithServerTime(first + 7.0);
    EXPECT_NEAR(manager()->getServerTimeInSeconds(), first + 10.0, 1e-6);

    // Without the hand-over every answer sets the clock again.
    zhost::HostHandOver::instance().disable();
    manager()->updateDeltaWithServerTime(first + 4.0);
    EXPECT_NEAR(manager()->getServerTimeInSeconds(), first + 4.0, 1e-6);
    manager()->updateDeltaWithServerTime(first + 5.0);
    EXPECT_NEAR(manager()->getServerTimeInSeconds(), first + 5.0, 1e-6);
}

TEST_F(ZPSynchedTimeManagerTest, ImplausibleServerTimesLeaveTheClockWhereItWas)
{
    const double serverNow = kLaunchWall + 42.5;
    manager()->updateDeltaWithServerTime(serverNow);
    const std::vector<double> refused = {
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        0.0,
        -5.0,
        ZPSynchedTimeManager::kEarliestServerTime - 1.0,
        ZPSynchedTimeManager::kLatestServerTime,
        1.7e12,  // milliseconds passed as seconds
        1e300,
    };
    for (double serverTime : refused) {
        SCOPED_TRACE(serverTime);
        manager()->updateDeltaWithServerTime(serverTime);
        EXPECT_NEAR(manager()->getServerTimeInSeconds(), serverNow, 1e-6);
    }
    // The ends of the accepted range still move it.
    manager()->updateDeltaWithServerTime(ZPSynchedTimeManager::kEarliestServerTime);
    EXPECT_NEAR(manager()->getServerTimeInSeconds(), ZPSynchedTimeManager::kEarliestServerTime, 1e-6);
}

// One span of time, and how each formatter shows it: the countdown of the span, the time
// left until now + span, and (for "ago") the time since now - span.
struct SpanCase {
    double span;
    const char* countdown;
    const char* daysAndTime;
    const char* delta;
    const char* ago;
};

const std::vector<SpanCase> kSpans = {
    {0, "00:00", "0m 0sec", "0m 0sec", "0 seconds ago"},
    {1, "00:01", "00:00:01", "0m 1s", "1 second ago"},
    {59, "00:59", "00:00:59", "0m 59s", "59 seconds ago"},
    {59.75, "00:59", "00:00:59", "0m 59s", "59 seconds ago"},
    {60, "01:00", "00:01:00", "1m 0s", "1 minute ago"},
    {119, "01:59", "00:01:59", "1m 59s", "1 minute ago"},
    {120, "02:00", "00:02:00", "2m 0s", "2 minutes ago"},
    {3599, "59:59", "00:59:59", "59m 59s", "59 minutes ago"},
    {3600, "01:00:00", "01:00:00", "1h 0m", "1 hour ago"},
    {7199, "01:59:59", "01:59:59", "1h 59m", "1 hour ago"},
    {7200, "02:00:00", "02:00:00", "2h 0m", "2 hours ago"},
    {86399, "23:59:59", "23:59:59", "23h 59m", "23 hours ago"},
    {86400, "1:00:00:00", "24:00:00", "1d 0h", "1 day ago"},
    {172799, "1:23:59:59", "47:59:59", "1d 23h", "1 day ago"},
    {172800, "2:00:00:00", "2 Days", "2d 0h", "2 days ago"},
    {10 * 86400 + 3 * 3600 + 7, "10:03:00:07", "10 Days", "10d 3h", "10 days ago"},
};

TEST_F(ZPSynchedTimeManagerTest, FormattersAtTheUnitBoundaries)
{
    for (const SpanCase& c : kSpans) {
        SCOPED_TRACE(c.span);
        const double now = manager()->getServerTimeInSeconds();
        EXPECT_EQ(ZPSynchedTimeManager::getCountdownStringForTime(c.span), c.countdown);
        EXPECT_EQ(ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(now + c.span), c.daysAndTime);
        EXPECT_EQ(ZPSynchedTimeManager::getDeltaStringForServerTime(now + c.span), c.delta);
        // Milliseconds, not seconds.
        EXPECT_EQ(ZPSynchedTimeManager::getLongFormAgoFormatForServerTime((now - c.span) * 1000.0), c.ago);
    }
}

TEST_F(ZPSynchedTimeManagerTest, FormattersMeasureAgainstServerTimeNotTheDeviceClock)
{
    // The server is 1000.25 s ahead of the device.
    manager()->updateDeltaWithServerTime(clock->wallNow() + 1000.25);
    const double serverNow = manager()->getServerTimeInSeconds();
    for (const SpanCase& c : kSpans) {
        SCOPED_TRACE(c.span);
        EXPECT_EQ(ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(serverNow + c.span), c.daysAndTime);
        EXPECT_EQ(ZPSynchedTimeManager::getDeltaStringForServerTime(serverNow + c.span), c.delta);
        EXPECT_EQ(ZPSynchedTimeManager::getLongFormAgoFormatForServerTime((serverNow - c.span) * 1000.0), c.ago);
    }
    EXPECT_NEAR(ZPSynchedTimeManager::getDaysUntilServerTime(serverNow + 43200.0), 0.5, 1e-9);
}

TEST_F(ZPSynchedTimeManagerTest, PastAndBrokenTimesGiveTheNeutralTexts)
{
    const double now = manager()->getServerTimeInSeconds();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double past : {now - 0.5, now - 1.0, now - 86400.0 * 3, -inf, nan}) {
        SCOPED_TRACE(past);
        EXPECT_EQ(ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(past), "0m 0sec");
        EXPECT_EQ(ZPSynchedTimeManager::getDeltaStringForServerTime(past), "0m 0sec");
        EXPECT_EQ(ZPSynchedTimeManager::getDeltaDaysRoundedUp(past), "0 days");
    }
    for (double span : {-1.0, -86400.0, nan, -inf})
        EXPECT_EQ(ZPSynchedTimeManager::getCountdownStringForTime(span), "00:00") << span;
    // A time in the future, or no number at all, is not "ago" yet.
    EXPECT_EQ(ZPSynchedTimeManager::getLongFormAgoFormatForServerTime((now + 500.0) * 1000.0), "0 seconds ago");
    EXPECT_EQ(ZPSynchedTimeManager::getLongFormAgoFormatForServerTime(nan), "0 seconds ago");
    // Absurdly far spans still give a text, not an overflow.
    EXPECT_FALSE(ZPSynchedTimeManager::getCountdownStringForTime(inf).empty());
    EXPECT_FALSE(ZPSynchedTimeManager::getDeltaStringForServerTime(1e300).empty());
    EXPECT_FALSE(ZPSynchedTimeManager::getDeltaDaysRoundedUp(1e300).empty());
    EXPECT_NEAR(ZPSynchedTimeManager::getDaysUntilServerTime(now - 86400.0), -1.0, 1e-9);
}

TEST_F(ZPSynchedTimeManagerTest, DaysRoundedUpIsSingularOnlyForOne)
{
    struct Case {
        double span;
        const char* text;
    };
    const std::vector<Case> cases = {
        {1, "1 day"}, {86400, "1 day"}, {86401, "2 days"}, {172800, "2 days"}, {172801, "3 days"},
    };
    const double now = manager()->getServerTimeInSeconds();
    for (const Case& c : cases)
        EXPECT_EQ(ZPSynchedTimeManager::getDeltaDaysRoundedUp(now + c.span), c.text) << c.span;
}

TEST(ZPSynchedTimeManagerCalendar, UTCMonthAndYearAtMonthAndYearEdges)
{
    struct Case {
        double milliseconds;
        int month;
        int year;
    };
    const std::vector<Case> cases = {
        {0, 0, 1970},
        {-1, 11, 1969},                // the last millisecond of 1969
        {1704067199999, 11, 2023},     // 2023-12-31T23:59:59.999Z
        {1704067200000, 0, 2024},      // 2024-01-01T00:00:00.000Z
        {1709251199999, 1, 2024},      // the end of 29 February 2024
        {1709251200000, 2, 2024},      // 1 March 2024
        {951825600000, 1, 2000},       // 29 February 2000, a leap century
        {4107542399999, 1, 2100},      // 28 February 2100; 2100 has no 29th
        {4107542400000, 2, 2100},      // 1 March 2100
        {-2203891200000, 2, 1900},     // 1 March 1900
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        EXPECT_EQ(ZPSynchedTimeManager::getUTCMonthBase0(c.milliseconds), c.month);
        EXPECT_EQ(ZPSynchedTimeManager::getUTCYear(c.milliseconds), c.year);
    }
    // Values no date can hold give some date rather than undefined behaviour.
    for (double wild : {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300}) {
        const int month = ZPSynchedTimeManager::getUTCMonthBase0(wild);
        EXPECT_GE(month, 0);
        EXPECT_LE(month, 11);
        (void)ZPSynchedTimeManager::getUTCYear(wild);
    }
}

TEST(ZPSynchedTimeManagerCalendar, MonthNamesAndBadIndexes)
{
    const std::vector<std::string> names = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(ZPSynchedTimeManager::getMonthNameForBase0Index(i), names[static_cast<std::size_t>(i)]);
    for (int bad : {-1, 12, 13, INT_MIN, INT_MAX})
        EXPECT_EQ(ZPSynchedTimeManager::getMonthNameForBase0Index(bad), "Bad Month") << bad;
}

}  // namespace
