#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Host/HostServices.h"

namespace zhost {

// The notification centre on this host: pending and delivered notifications kept in one
// JSON file, {"pending": [...], "delivered": [...]}, rewritten whole and atomically after
// every change (mode 0600).
//
// A notification fires at its absolute time. One whose time has already come is dropped
// with a log line rather than moved to some later date. Changes are journalled as
// "notify.schedule", "notify.remove" and "notify.deliver".
class HostLocalNotifications final : public ILocalNotifications {
public:
    // Seconds since the epoch, now.
    using WallClock = std::function<double()>;

    // Delivered notifications kept, newest last; older ones are forgotten.
    static constexpr std::size_t kDeliveredLimit = 64;

    // filePath "" = HOME/Library/notifications.json, resolved at first use; wallClock
    // unset = the host clock's wall time.
    explicit HostLocalNotifications(std::string filePath = {}, WallClock wallClock = {});

    static std::string defaultFilePath();

    ScheduleResult schedule(const LocalNotification& notification) override;
    void removeAllDelivered() override;
    void removeAllPending() override;
    std::vector<LocalNotification> pending() const override;
    std::vector<LocalNotification> delivered() const override;
    std::vector<LocalNotification> deliverDue(double wallNow) override;

private:
    // Reads the file the first time; a missing file is an empty centre, a damaged one is
    // logged and read as empty.
    void loadLocked() const;
    bool saveLocked(std::string* error) const;
    double now() const;

    mutable std::string filePath_;
    WallClock wallClock_;
    mutable std::mutex mutex_;
    mutable bool loaded_ = false;
    mutable std::vector<LocalNotification> pending_;
    mutable std::vector<LocalNotification> delivered_;
};

}  // namespace zhost
