#pragma once

#include <set>
#include <string>
#include <unordered_map>

// Implemented by objects that want named notifications.
class ZPNotificationConsumer {
public:
    virtual void receiveNotification(std::string name, void* payload) = 0;

protected:
    // Consumers are never deleted through this interface.
    ~ZPNotificationConsumer() = default;
};

// Process-wide publish/subscribe hub: a name plus an untyped payload, delivered at once
// to every consumer of that name. Not locked: use it from one thread at a time.
class ZPNotificationManager {
public:
    static ZPNotificationManager* sharedManager();

    // Subscribing again is a no-op.
    void subscribeToNotification(std::string name, ZPNotificationConsumer* consumer);
    void unsubscribeToNotification(std::string name, ZPNotificationConsumer* consumer);
    // A consumer calls this before it goes away; the manager does not own consumers.
    void unsubscribeFromAllNotifications(ZPNotificationConsumer* consumer);
    // Calls every consumer of the name, in address order, on the caller's thread.
    void emitNotification(std::string name, void* payload);

    ZPNotificationManager(const ZPNotificationManager&) = delete;
    ZPNotificationManager& operator=(const ZPNotificationManager&) = delete;

private:
    ZPNotificationManager();
    ~ZPNotificationManager() = default;

    // Entries are made on first use of a name and never removed.
    std::unordered_map<std::string, std::set<ZPNotificationConsumer*>> registry_;
};
