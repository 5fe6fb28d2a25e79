/*
 * Keeps a list of observers by owner and name and calls the handlers for a posted name on the
 * posting thread, in the order they were added. The mutex guards the list but is never held while
 * a handler runs.
 */
#include "Platform/Host/HostNotificationCenter.h"

#include <algorithm>

namespace zhost {

HostNotificationCenter& HostNotificationCenter::defaultCenter()
{
    // Never destroyed: background threads may post while statics die.
    static HostNotificationCenter* const center = new HostNotificationCenter();
    return *center;
}

void HostNotificationCenter::addObserver(const void* owner, const std::string& name, Handler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The serial identifies this one registration, so the same owner and name added twice gives
    // two entries and two calls for each post.
    entries_.push_back(Entry{owner, name, std::move(handler), nextSerial_++});
}

void HostNotificationCenter::removeObserver(const void* owner)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner; });
}

void HostNotificationCenter::removeObserver(const void* owner, const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner && e.name == name; });
}

void HostNotificationCenter::postNotification(const std::string& name, const void* userInfo)
{
    // Handlers run outside the lock on a copy, so they may change the observers.
    std::vector<Entry> matching;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Entry& e : entries_)
            if (e.name == name)
                matching.push_back(e);
    }
    for (const Entry& e : matching) {
        bool stillObserving = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // An earlier handler may have removed this observer, so it is looked up again just
            // before its call. Matching by serial means that removing and adding the same owner
            // and name again does not revive the old entry; the new one waits for the next post.
            stillObserving = std::any_of(entries_.begin(), entries_.end(),
                                         [&](const Entry& live) { return live.serial == e.serial; });
        }
        if (stillObserving)
            e.handler(userInfo);
    }
}

}  // namespace zhost
