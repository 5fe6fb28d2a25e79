#pragma once

#include <atomic>
#include <string>

// The server's clock as the client sees it: the device's wall clock corrected by the
// offset learnt from the last server reply, plus the texts the screens show for spans of
// server time. Times are seconds since 1970 unless a name says milliseconds.
class ZPSynchedTimeManager {
public:
    // Made on first use and never destroyed.
    static ZPSynchedTimeManager* sharedManager();

    // Stores local time minus the given server time (seconds, with fraction). A server
    // time that is not finite or lies outside [kEarliestServerTime, kLatestServerTime) is
    // refused with a log line and the stored offset is kept: a reply with a broken or
    // mis-scaled (milliseconds) time must not throw every timer years away. While the host
    // hands answers over at fixed refreshes (a headless run), only the first plausible time
    // counts: the server's clock then runs on with the run's.
    void updateDeltaWithServerTime(double serverSeconds);
    // The local wall clock minus the stored offset, with fraction; the local clock alone
    // until the first update.
    double getServerTimeInSeconds() const;

    // 2000-01-01 and 2100-01-01 UTC.
    static constexpr double kEarliestServerTime = 946684800.0;
    static constexpr double kLatestServerTime = 4102444800.0;

    // A span of seconds as a clock text with fields of at least two digits: "MM:SS" below
    // an hour, "HH:MM:SS" below a day, "D:HH:MM:SS" from a day on (days without a leading
    // zero). Negative spans read as 0.
    static std::string getCountdownStringForTime(double seconds);
    // Time left until a server time: "0m 0sec" once it has come; below two days
    // "HH:MM:SS" with the days counted into the hours (up to 47); else "<days> Days".
    static std::string getDeltaDaysAndTimeStringForServerTime(double serverTime);
    // Time left until a server time in whole units without leading zeros: "0m 0sec" once
    // it has come; "<d>d <h>h" from a day on; "<h>h <m>m" from an hour on; else "<m>m <s>s".
    static std::string getDeltaStringForServerTime(double serverTime);
    // Days from now until the server time, fractional; negative once it has passed.
    static double getDaysUntilServerTime(double serverTime);
    // The days left rounded up: "1 day", else "<n> days" (a time that has passed: "0 days").
    static std::string getDeltaDaysRoundedUp(double serverTime);
    // How long ago a server time given in MILLISECONDS was, in whole seconds: "1 second
    // ago" / "N seconds ago", then minutes, hours and days the same way. A time in the
    // future reads as "0 seconds ago".
    static std::string getLongFormAgoFormatForServerTime(double serverTimeMilliseconds);
    // The UTC month (0 = January) and year of a time in milliseconds since 1970.
    static int getUTCMonthBase0(double milliseconds);
    static int getUTCYear(double milliseconds);
    // "January" .. "December"; "Bad Month" for any other index.
    static std::string getMonthNameForBase0Index(int index);

private:
    ZPSynchedTimeManager() = default;

    // Local minus server, in seconds.
    std::atomic<double> offset_{0.0};
    // A headless run's offset is set.
    std::atomic<bool> learnt_{false};
};
