/*
 * Keeps the offset between the local clock and the server's, and turns times into display texts
 * and UTC dates. updateDeltaWithServerTime stores the offset and getServerTimeInSeconds subtracts
 * it; the texts about a server time rest on that reading. Spans are cut to whole seconds first and
 * then split by division and remainder. The month and year functions leave the offset out and work
 * on the day count alone.
 */
#include "Networking/ZPSynchedTimeManager.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Foundation/HostHandOver.h"
#include "Foundation/ZPMessages.h"
#include "Platform/Host/HostClock.h"

namespace {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;
// Far beyond any real span, and well inside int64 after the arithmetic below.
constexpr double kLongestSpan = 1e13;
// The offset arithmetic leaves sub-microsecond noise; a span that close to a whole second
// counts as that second, so boundaries do not flicker.
constexpr double kSecondSlack = 1e-6;

// Whole seconds of a span: 0 for spans that are not positive (or not numbers).
std::int64_t wholeSeconds(double span)
{
    // The negated test also catches NaN, for which span > 0.0 is false. Together with the cap
    // below it keeps the cast to an integer in range, even for infinity.
    if (!(span > 0.0))
        return 0;
    if (span > kLongestSpan)
        span = kLongestSpan;
    // 59.9999995 gives 60, while 59.5 gives 59.
    return static_cast<std::int64_t>(std::floor(span + kSecondSlack));
}

std::string twoDigits(std::int64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
    return text;
}

std::string counted(std::int64_t count, const char* unit)
{
    return std::to_string(count) + " " + unit + (count == 1 ? " ago" : "s ago");
}

double remainingUntil(double serverTime)
{
    return serverTime - ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
}

struct CivilDate {
    std::int64_t year;
    int month;  // 1..12
};

// Proleptic Gregorian date of a day count since 1970-01-01 (negative before it).
CivilDate civilFromDays(std::int64_t days)
{
    // Moves day 0 to a 1 March, so that a leap day comes last in its year and the month formula
    // needs no leap-year case. Day 0 of 1970 becomes 719468: era 4, day of era 135080, year of era
    // 369, day of year 306, shifted month 10, which is January 1970.
    days += 719468;
    // Integer division rounds towards zero, so negative counts are lowered first to round down;
    // dayOfEra then stays within 0 to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // March = 0
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // January and February close a year that began in March, so they belong to the next calendar
    // year.
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month};
}

CivilDate utcDateOfMilliseconds(double milliseconds)
{
    // About 270,000 years either way, the range of a JavaScript date; beyond it (and for
    // values that are not numbers) the nearest end, so the day count always fits.
    constexpr double kDayLimit = 1e8;
    // floor, not truncation, puts times before 1970 on the right day: -1 ms is day -1, in December
    // 1969.
    double days = std::isnan(milliseconds) ? 0.0 : std::floor(milliseconds / (1000.0 * kDay));
    if (days > kDayLimit)
        days = kDayLimit;
    if (days < -kDayLimit)
        days = -kDayLimit;
    return civilFromDays(static_cast<std::int64_t>(days));
}

}  // namespace

ZPSynchedTimeManager* ZPSynchedTimeManager::sharedManager()
{
    static ZPSynchedTimeManager* const instance = new ZPSynchedTimeManager();
    return instance;
}

void ZPSynchedTimeManager::updateDeltaWithServerTime(double serverSeconds)
{
    // NaN would pass both range comparisons, since each is false for it, so isfinite has to catch
    // it.
    if (!std::isfinite(serverSeconds) || serverSeconds < kEarliestServerTime || serverSeconds >= kLatestServerTime) {
        ZPLogMessage("Ignoring implausible server time " + std::to_string(serverSeconds));
        return;
    }
    // A headless run lives on its own clock: the server's time is learnt from the first answer
    // and then follows the run's clock, never the wall time at which later answers were made.
    if (!zhost::HostHandOver::instance().enabled())
        learnt_.store(false);
    else if (learnt_.exchange(true))
        return;
    // Positive when the local clock is ahead: 5 seconds ahead stores 5, which
    // getServerTimeInSeconds takes off again. In a headless run exchange() returns the earlier
    // flag, so just the first accepted time gets this far.
    offset_.store(zhost::HostClock::current()->wallNow() - serverSeconds);
}

double ZPSynchedTimeManager::getServerTimeInSeconds() const
{
    return zhost::HostClock::current()->wallNow() - offset_.load();
}

std::string ZPSynchedTimeManager::getCountdownStringForTime(double seconds)
{
    const std::int64_t total = wholeSeconds(seconds);
    // The operators apply from left to right: 93784 seconds leave 184 within the hour, hence
    // "03:04", then 2 hours within the day and 1 whole day, giving "1:02:03:04".
    const std::string minutesAndSeconds = twoDigits(total % kHour / kMinute) + ":" + twoDigits(total % kMinute);
    if (total < kHour)
        return minutesAndSeconds;
    const std::string clock = twoDigits(total % kDay / kHour) + ":" + minutesAndSeconds;
    if (total < kDay)
        return clock;
    return std::to_string(total / kDay) + ":" + clock;
}

std::string ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(double serverTime)
{
    const double remaining = remainingUntil(serverTime);
    if (!(remaining > 0.0))
        return "0m 0sec";
    const std::int64_t total = wholeSeconds(remaining);
    // 172799 seconds still read "47:59:59"; 172800 read "2 Days". Hours beyond the whole days are
    // dropped.
    if (total >= 2 * kDay)
        return std::to_string(total / kDay) + " Days";
    return twoDigits(total / kHour) + ":" + twoDigits(total % kHour / kMinute) + ":" + twoDigits(total % kMinute);
}

std::string ZPSynchedTimeManager::getDeltaStringForServerTime(double serverTime)
{
    const double remaining = remainingUntil(serverTime);
    if (!(remaining > 0.0))
        return "0m 0sec";
    const std::int64_t total = wholeSeconds(remaining);
    // The two largest units are shown and the rest is cut off, not rounded: 93784 seconds give "1d
    // 2h".
    if (total >= kDay)
        return std::to_string(total / kDay) + "d " + std::to_string(total % kDay / kHour) + "h";
    if (total >= kHour)
        return std::to_string(total / kHour) + "h " + std::to_string(total % kHour / kMinute) + "m";
    return std::to_string(total / kMinute) + "m " + std::to_string(total % kMinute) + "s";
}

double ZPSynchedTimeManager::getDaysUntilServerTime(double serverTime)
{
    return remainingUntil(serverTime) / static_cast<double>(kDay);
}

std::string ZPSynchedTimeManager::getDeltaDaysRoundedUp(double serverTime)
{
    const double days = getDaysUntilServerTime(serverTime);
    std::int64_t whole = 0;
    // Any started day counts in full, so 0.01 days give "1 day". The cap comes before the cast so
    // that a huge or infinite span still fits the integer.
    if (days > 0.0)
        whole = static_cast<std::int64_t>(std::ceil(std::fmin(days, kLongestSpan / kDay)));
    return std::to_string(whole) + (whole == 1 ? " day" : " days");
}

std::string ZPSynchedTimeManager::getLongFormAgoFormatForServerTime(double serverTimeMilliseconds)
{
    // The argument is in milliseconds but the clock in seconds, hence the division. 90 seconds ago
    // reads "1 minute ago", as the units below round down.
    const double elapsed = sharedManager()->getServerTimeInSeconds() - serverTimeMilliseconds / 1000.0;
    const std::int64_t total = wholeSeconds(elapsed);
    if (total < kMinute)
        return counted(total, "second");
    if (total < kHour)
        return counted(total / kMinute, "minute");
    if (total < kDay)
        return counted(total / kHour, "hour");
    return counted(total / kDay, "day");
}

int ZPSynchedTimeManager::getUTCMonthBase0(double milliseconds)
{
    // Shifts 1..12 to 0..11, the index that getMonthNameForBase0Index expects.
    return utcDateOfMilliseconds(milliseconds).month - 1;
}

int ZPSynchedTimeManager::getUTCYear(double milliseconds)
{
    return static_cast<int>(utcDateOfMilliseconds(milliseconds).year);
}

std::string ZPSynchedTimeManager::getMonthNameForBase0Index(int index)
{
    static const std::array<const char*, 12> kNames = {"January", "February", "March",     "April",
                                                       "May",     "June",     "July",      "August",
                                                       "September", "October", "November", "December"};
    if (index < 0 || index >= static_cast<int>(kNames.size()))
        return "Bad Month";
    return kNames[static_cast<std::size_t>(index)];
}
