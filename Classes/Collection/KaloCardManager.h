#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/ZPNotificationManager.h"
#include "Foundation/ZPRegisteredHook.h"
#include "Platform/ZPLifecycleManagerSystem.h"

class KaloCard;

// The collectable card a new gun card row is asked for with: the highest-rarity collectable
// card of the gun that the player has an owned row for, or "" when there is none. The
// collectable card manager registers it; until then the card manager asks with "" (and says
// so in the log).
class KaloCollectableCardsForGun : public ZPRegisteredHook<KaloCollectableCardsForGun> {
public:
    virtual ~KaloCollectableCardsForGun() = default;
    virtual std::string getCardsWithOwnedRowForGun(const std::string& gunKey) = 0;
};

// The gun card of every usable gun of the catalogue, kept in step with the "KaloOwnedCards"
// rows and handed out by gun key. The third lifecycle system (after the configuration and
// screen managers), so the remote configuration is loaded when it starts. It also asks the
// server for a missing owned-card row, one request at a time.
//
// Screens follow "KaloCardManager_CardsDidChangeNotification" (no payload), posted after
// every load or refresh. Main thread only.
class KaloCardManager : public ZPNotificationConsumer, public ZPLifecycleManagerSystem {
public:
    static constexpr const char* kCardsDidChangeNotification = "KaloCardManager_CardsDidChangeNotification";

    // The instance, made on first use; it also becomes the firing screen's card lookup.
    static KaloCardManager* sharedManager();

    // The card of the gun; the key may be a resource key ("KaloGun+AK-47"), whose last
    // "+" part is looked up. Null for the empty key and for guns without a card.
    std::shared_ptr<KaloCard> getCardForKey(std::string key);
    // Asks the server to create the gun's owned-card row, unless it exists or a request is
    // already under way. The reply's rows reach the cards through the update notification.
    void createCardRow(std::string gunKey);

    // Unsubscribes and drops every card; a request under way stays under way.
    void reset() override;
    // Loads a card for every usable gun but "Default", fills it from its owned-card row,
    // posts the change notification and subscribes to the owned-card and loadout updates.
    // Always true.
    bool startup() override;
    void receiveNotification(std::string name, void* payload) override;

    // Refreshes the cards of these gun keys from their rows, making missing ones; never
    // removes a card.
    void refreshCards(const std::vector<std::string>& keys);
    // "/LoadoutConfig/FreeSlots" of the remote configuration; without a whole number there,
    // KaloCard::kDefaultLoadoutSlots with an alert.
    static int freeLoadoutSlots();

    std::unordered_map<std::string, std::shared_ptr<KaloCard>> cards;
    // Cleared by the request's answer, which may come on another thread.
    std::atomic<bool> cardRowRequestInFlight{false};

private:
    KaloCardManager();
    ~KaloCardManager() = default;
    void postCardsDidChange();
};
