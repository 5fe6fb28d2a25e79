#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace zpgameserver {

// Failed logins, per address and per player asking: after kFreeFailures in a row, that address
// (or that player) is locked for kFirstLockSeconds, doubling with each failure after, up to
// kLongestLockSeconds. A locked login is refused before its password is digested. A success
// clears the address's and the asker's count. Kept in memory (a restart forgets it) and bounded:
// past kMaxTracked entries the stale ones go, then the oldest.
//
// Not thread-safe: the game server uses it under its state lock.
class LoginThrottle {
public:
    static constexpr int kFreeFailures = 5;
    static constexpr std::int64_t kFirstLockSeconds = 30;
    static constexpr std::int64_t kLongestLockSeconds = 900;
    static constexpr std::size_t kMaxTracked = 10000;

    // Seconds until a login of the address by the player may be tried; 0 when it may now.
    std::int64_t lockedFor(const std::string& email, const std::string& asker, std::int64_t nowSeconds) const;
    void failed(const std::string& email, const std::string& asker, std::int64_t nowSeconds);
    void succeeded(const std::string& email, const std::string& asker);
    std::size_t tracked() const { return entries_.size(); }

private:
    struct Entry {
        int failures = 0;
        std::int64_t lockedUntil = 0;
        std::int64_t lastFailure = 0;
    };
    void count(const std::string& key, std::int64_t nowSeconds);
    void trim(std::int64_t nowSeconds);

    std::map<std::string, Entry> entries_;
};

}  // namespace zpgameserver
