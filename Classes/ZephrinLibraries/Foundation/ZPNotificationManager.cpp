#include "Foundation/ZPNotificationManager.h"

#include <vector>

ZPNotificationManager* ZPNotificationManager::sharedManager()
{
    // Never destroyed: consumers may still unsubscribe while the process shuts down.
    static ZPNotificationManager* const instance = new ZPNotificationManager();
    return instance;
}

ZPNotificationManager::ZPNotificationManager()
{
    registry_.max_load_factor(1.0f);
}

void ZPNotificationManager::subscribeToNotification(std::string name, ZPNotificationConsumer* consumer)
{
    registry_[std::move(name)].insert(consumer);
}

void ZPNotificationManager::unsubscribeToNotification(std::string name, ZPNotificationConsumer* consumer)
{
    registry_[std::move(name)].erase(consumer);
}

void ZPNotificationManager::unsubscribeFromAllNotifications(ZPNotificationConsumer* consumer)
{
    for (auto& entry : registry_)
        entry.second.erase(consumer);
}

void ZPNotificationManager::emitNotification(std::string name, void* payload)
{
    // Map entries keep their address across rehashing and are never erased.
    const std::set<ZPNotificationConsumer*>& live = registry_[name];
    if (live.empty())
        return;

    // Walk a snapshot so consumers may (un)subscribe during delivery: one removed meanwhile
    // is skipped, one added meanwhile first hears the next emit.
    const std::vector<ZPNotificationConsumer*> snapshot(live.begin(), live.end());
    for (ZPNotificationConsumer* consumer : snapshot) {
        if (live.count(consumer) != 0)
            consumer->receiveNotification(name, payload);
    }
}
