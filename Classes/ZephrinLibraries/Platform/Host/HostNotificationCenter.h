#pragma once

// The platform's notification centre: named notifications delivered synchronously, on the
// posting thread, to every observer of the name. Safe from any thread; an observer may add or
// remove observers while it is being called.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zhost {

class HostNotificationCenter {
public:
    // userInfo: what the poster attaches (documented with each notification name), or null.
    using Handler = std::function<void(const void* userInfo)>;

    static HostNotificationCenter& defaultCenter();

    // owner identifies the observer for removeObserver; it is never called through.
    void addObserver(const void* owner, const std::string& name, Handler handler);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name);
    void postNotification(const std::string& name, const void* userInfo = nullptr);

private:
    struct Entry {
        const void* owner;
        std::string name;
        Handler handler;
        std::uint64_t serial;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t nextSerial_ = 0;
};

}  // namespace zhost
