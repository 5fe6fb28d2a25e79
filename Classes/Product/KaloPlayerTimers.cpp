/*
 * Computes the waiting times for free rewards and the range games left by comparing dates in the
 * user record with the server clock. The record's dates are in milliseconds and the clock in
 * seconds, so each function converts before comparing. Nothing is written back to the record.
 */
#include "Product/KaloPlayerTimers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"

double KaloPlayerTimers::secondsUntilFreeCoins()
{
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // With rewards due at 50000 and 80000 ms and a server time of 20 s, the result is 50 - 20 =
    // 30.
    const double due = std::min(user->dateSmallCoinReward / 1000.0, user->dateCoinReward / 1000.0);
    return due - ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
}

double KaloPlayerTimers::secondsUntilFreeCardPack()
{
    return ZPProductUserManager::sharedManager()->dateCardReward / 1000.0 -
           ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
}

int KaloPlayerTimers::remainingRangeUses()
{
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // The clamp absorbs odd counts: 5 uses give 0, and -1 gives 3.
    const int left = std::clamp(3 - user->rangeUses, 0, 3);
    // Kept in a named local because the iterator below points into it.
    const nlohmann::json config = ZPProductConfigManager::sharedManager()->getConfiguration(RangeConfig);
    const auto minutes = config.is_object() ? config.find("MinutesToTimeReset") : config.end();
    if (!config.is_object() || minutes == config.end() || !minutes->is_number()) {
        // Without a period length no new period can be said to have begun.
        const std::string text = "KaloPlayerTimers remainingRangeUses: the range configuration has no number "
                                 "MinutesToTimeReset (" +
                                 (config.is_object() && minutes != config.end() ? minutes->dump() : std::string("none")) +
                                 "); no new period is granted";
        ZPLogMessage(text);
        ZPAlertMessage(text);
        return left;
    }
    // Whole minutes, as the configuration means them.
    const double periodEnd = user->lastRangeResetDate + std::trunc(minutes->get<double>()) * 60000.0;
    if (ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0 > periodEnd)
        return 3;
    return left;
}
