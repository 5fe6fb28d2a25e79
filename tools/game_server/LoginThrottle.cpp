/*
 * Counts failed logins in one map that holds an entry per address and an entry per asking player.
 * failed() charges both entries and trims the map, lockedFor() reports the longer of the two
 * locks, and succeeded() drops both. The caller passes the time in seconds, so its calls must
 * share one clock.
 */
#include "LoginThrottle.h"

#include <algorithm>

namespace zpgameserver {

namespace login_throttle_detail {

// The prefixes keep an address and a player with the same text apart in the shared map.
std::string accountKey(const std::string& email) { return "email " + email; }
std::string askerKey(const std::string& asker) { return "player " + asker; }

}  // namespace login_throttle_detail

using namespace login_throttle_detail;

std::int64_t LoginThrottle::lockedFor(const std::string& email, const std::string& asker, std::int64_t nowSeconds) const
{
    // Starting at 0 keeps a lock that has run out from giving a negative wait.
    std::int64_t wait = 0;
    for (const std::string& key : {accountKey(email), askerKey(asker)}) {
        const auto it = entries_.find(key);
        if (it != entries_.end())
            wait = std::max(wait, it->second.lockedUntil - nowSeconds);
    }
    return wait;
}

void LoginThrottle::failed(const std::string& email, const std::string& asker, std::int64_t nowSeconds)
{
    count(accountKey(email), nowSeconds);
    count(askerKey(asker), nowSeconds);
    if (entries_.size() > kMaxTracked)
        trim(nowSeconds);
}

void LoginThrottle::succeeded(const std::string& email, const std::string& asker)
{
    entries_.erase(accountKey(email));
    entries_.erase(askerKey(asker));
}

void LoginThrottle::count(const std::string& key, std::int64_t nowSeconds)
{
    Entry& entry = entries_[key];
    entry.failures += 1;
    entry.lastFailure = nowSeconds;
    const int over = entry.failures - kFreeFailures;
    if (over < 0)
        return;
    // The fifth failure has over = 0 and locks for 30 seconds, the sixth for 60; the tenth reaches
    // 960 and is cut to 900. The loop ends once the limit is passed, so a long row of failures
    // cannot overflow.
    std::int64_t lock = kFirstLockSeconds;
    for (int i = 0; i < over && lock < kLongestLockSeconds; ++i)
        lock *= 2;
    entry.lockedUntil = nowSeconds + std::min(lock, kLongestLockSeconds);
}

void LoginThrottle::trim(std::int64_t nowSeconds)
{
    // An entry whose lock is over and whose last failure is a longest lock ago counts no more.
    for (auto it = entries_.begin(); it != entries_.end();)
        it = it->second.lockedUntil <= nowSeconds && it->second.lastFailure + kLongestLockSeconds <= nowSeconds
                 ? entries_.erase(it)
                 : std::next(it);
    // failed() adds at most two entries, so this removes at most two.
    while (entries_.size() > kMaxTracked)
        entries_.erase(std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a.second.lastFailure < b.second.lastFailure;
        }));
}

}  // namespace zpgameserver
