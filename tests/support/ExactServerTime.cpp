/*
 * Searches for a server time that survives the trip to milliseconds and back, rechecking all
 * offsets after each small step of the host clock.
 */
#include "ExactServerTime.h"

#include <gtest/gtest.h>

#include "Foundation/HostClock.h"
#include "Networking/ZPSynchedTimeManager.h"

namespace zptest {

bool hasExactMilliseconds(double seconds)
{
    return seconds * 1000.0 / 1000.0 == seconds;
}

double exactServerSeconds(zhost::HostClock& clock, std::initializer_list<double> offsets)
{
    for (int attempt = 0; attempt < 1000000; ++attempt) {
        const double seconds = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
        bool exact = true;
        for (const double offset : offsets)
            exact = exact && hasExactMilliseconds(seconds + offset);
        if (exact)
            return seconds;
        // A million steps of 1e-6 make up the one second named in the failure below; the clock
        // stays moved afterwards.
        clock.advance(1e-6);
    }
    ADD_FAILURE() << "no server time within a second has exact millisecond dates";
    return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
}

}  // namespace zptest
