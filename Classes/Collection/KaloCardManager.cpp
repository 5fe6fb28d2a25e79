/*
 * Holds the gun cards in a map by gun key and keeps them in step with the store. startup makes the
 * cards from the catalogue rows and fills them; after that, each owned-card update either
 * refreshes the keys it names or rebuilds the whole map, and listeners are told once the cards are
 * filled. createCardRow stands apart from this: its answer only clears the request flag, and the
 * new row reaches the map through the same update notification. The firing screen reads the same
 * cards through a small lookup object registered by the constructor.
 */
#include "Collection/KaloCardManager.h"

#include <climits>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Collection/KaloCard.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Guns/GunCardLookup.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace kalo_card_manager_detail {

constexpr const char* kDefaultGun = "Default";

ZPZephrinObjectManager* managerStore()
{
    return ZPZephrinObjectManager::sharedManager();
}

// Used both to subscribe and to recognise the notification on arrival, so the two names cannot
// drift apart.
std::string ownedCardsUpdate()
{
    return ZPZephrinObjectManager::getNotificationNameForTypeUpdate(KaloTables::KaloOwnedCards);
}

std::string loadoutsUpdate()
{
    return ZPZephrinObjectManager::getNotificationNameForTypeUpdate(KaloTables::KaloLoadouts);
}

// Guards the check and setting of the request flag; made on first use.
std::mutex& cardRowRequestMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The firing screen's view of the cards.
class ManagerCardLookup final : public GunCardLookup {
public:
    bool hasCardForKey(const std::string& gunKey) override { return card(gunKey) != nullptr; }
    std::shared_ptr<ZPItem> getActiveLoadoutItem(const std::string& gunKey) override
    {
        // Null here means that the gun has no card; a card without a saved design still answers
        // with its factory item.
        const std::shared_ptr<KaloCard> found = card(gunKey);
        return found ? found->getActiveLoadoutItem() : nullptr;
    }
    void saveItemToActiveLoadout(const std::string& gunKey, const std::shared_ptr<ZPItem>& item) override
    {
        if (const std::shared_ptr<KaloCard> found = card(gunKey))
            found->saveItemToActiveLoadout(item);
    }
    std::string getActiveLoadoutKey(const std::string& gunKey) override
    {
        const std::shared_ptr<KaloCard> found = card(gunKey);
        return found ? found->getActiveLoadoutKey() : std::string();
    }

private:
    // Asks the manager on every call and keeps no card, because a rebuild replaces the card
    // objects.
    static std::shared_ptr<KaloCard> card(const std::string& gunKey)
    {
        return KaloCardManager::sharedManager()->getCardForKey(gunKey);
    }
};

}  // namespace kalo_card_manager_detail


KaloCardManager* KaloCardManager::sharedManager()
{
    // Never deleted, so the pointer to the manager captured by the request callbacks stays valid
    // however late the answer comes.
    static KaloCardManager* manager = new KaloCardManager();
    return manager;
}

KaloCardManager::KaloCardManager()
{
    cards.max_load_factor(1.0f);
    // The lookup calls sharedManager only when it is asked for a card. Doing so while being
    // constructed would re-enter the initialisation of the static instance.
    GunCardLookup::registerHook(std::make_shared<kalo_card_manager_detail::ManagerCardLookup>());
}

std::shared_ptr<KaloCard> KaloCardManager::getCardForKey(std::string key)
{
    if (key.empty())
        return nullptr;
    // The last "+" part of a resource key; "KaloGun+" names no gun.
    const std::size_t plus = key.rfind('+');
    const std::string gunKey = plus == std::string::npos ? key : key.substr(plus + 1);
    // Uses find rather than the index operator, which would leave a null card in the map for every
    // unknown key.
    const auto found = cards.find(gunKey);
    return found != cards.end() ? found->second : nullptr;
}

void KaloCardManager::reset()
{
    // startup subscribes again, so a rebuild drops the old subscriptions here first.
    ZPNotificationManager::sharedManager()->unsubscribeFromAllNotifications(this);
    cards.clear();
}

bool KaloCardManager::startup()
{
    cards.clear();
    std::vector<std::string> keys;
    for (const ZPRow& row : kalo_card_manager_detail::managerStore()->getPackagesForType(KaloTables::KaloGun)) {
        const std::string& key = row["key"];
        if (!row.isUsable() || key == kalo_card_manager_detail::kDefaultGun)
            continue;
        // Made before any owned-card row is read, so a gun the player has no row for still has a
        // card, with the default values.
        cards[key] = std::make_shared<KaloCard>(key);
        keys.push_back(key);
    }
    // The cards must be filled before the change is posted, as listeners may read them straight
    // away.
    refreshCards(keys);
    postCardsDidChange();
    ZPNotificationManager* notifications = ZPNotificationManager::sharedManager();
    notifications->subscribeToNotification(kalo_card_manager_detail::ownedCardsUpdate(), this);
    notifications->subscribeToNotification(kalo_card_manager_detail::loadoutsUpdate(), this);
    return true;
}

int KaloCardManager::freeLoadoutSlots()
{
    const nlohmann::json slots = ZPProductConfigManager::sharedManager()->getConfiguration(LoadoutFreeSlots);
    if (slots.is_number_integer()) {
        // Read in the wider type and checked before narrowing: 3000000000 is a whole number but
        // does not fit an int, so it takes the fallback of 6 instead of wrapping round.
        const long long value = slots.get<long long>();
        if (value >= INT_MIN && value <= INT_MAX)
            return static_cast<int>(value);
    }
    const std::string report = "KaloCardManager: the configuration has no whole number at /LoadoutConfig/FreeSlots (" +
                               slots.dump() + "); using " + std::to_string(KaloCard::kDefaultLoadoutSlots) +
                               " free slots";
    ZPLogMessage(report);
    ZPAlertMessage(report);
    return KaloCard::kDefaultLoadoutSlots;
}

void KaloCardManager::refreshCards(const std::vector<std::string>& keys)
{
    // Read once for the whole refresh, so a bad configuration raises one alert rather than one for
    // each gun.
    const int minimumSlots = freeLoadoutSlots();
    for (const std::string& key : keys) {
        if (key == kalo_card_manager_detail::kDefaultGun)
            continue;
        const ZPRow gun = kalo_card_manager_detail::managerStore()->getPackageForType(KaloTables::KaloGun, key);
        if (!gun.exists || !gun.isUsable())
            continue;
        // Indexing makes an empty entry for a new key, which the next step fills; the checks above
        // come first so that an unknown gun leaves no null card behind. An existing card is
        // updated in place, so holders of its pointer see the new values.
        std::shared_ptr<KaloCard>& card = cards[key];
        if (!card)
            card = std::make_shared<KaloCard>(key);
        const ZPRow owned = kalo_card_manager_detail::managerStore()->getPackageForType(KaloTables::KaloOwnedCards, key);
        // Without an owned-card row the card keeps the values it has.
        if (owned.exists)
            card->updateWithKaloOwnedCardsPackage(owned, minimumSlots);
    }
}

void KaloCardManager::postCardsDidChange()
{
    ZPNotificationManager::sharedManager()->emitNotification(kCardsDidChangeNotification, nullptr);
}

void KaloCardManager::receiveNotification(std::string name, void* payload)
{
    if (name == kalo_card_manager_detail::ownedCardsUpdate()) {
        const auto* update = static_cast<const nlohmann::json*>(payload);
        // An update that names its keys refreshes just those cards. A null payload, or one without
        // the key list, gives no hint of what changed, so everything is rebuilt.
        if (update && update->is_object() && update->contains("ModifiedKeys")) {
            std::vector<std::string> keys;
            const nlohmann::json& modified = (*update)["ModifiedKeys"];
            if (modified.is_array())
                for (const nlohmann::json& key : modified)
                    if (key.is_string())
                        keys.push_back(key.get<std::string>());
            refreshCards(keys);
            postCardsDidChange();
        } else {
            // startup posts the change itself, so this branch does not post it again.
            reset();
            startup();
        }
        return;
    }
    // Cards read their designs from the store on each request, so a changed loadout row leaves
    // nothing here to refresh.
    if (name == kalo_card_manager_detail::loadoutsUpdate())
        return;
    ZPAlertMessage("Got an unrecognized notification in the card manager");
}

void KaloCardManager::createCardRow(std::string gunKey)
{
    {
        // A caller that finds the mutex taken gives up instead of waiting, since another call is
        // claiming the request at that moment. The lock covers only the claim and is released
        // before the store and server are asked.
        std::unique_lock<std::mutex> lock(kalo_card_manager_detail::cardRowRequestMutex(), std::try_to_lock);
        if (!lock.owns_lock() || cardRowRequestInFlight)
            return;
        cardRowRequestInFlight = true;
    }
    if (kalo_card_manager_detail::managerStore()->getPackageForType(KaloTables::KaloOwnedCards, gunKey).exists) {
        // Every way out after the claim has to clear the flag, or no later call could send a
        // request.
        cardRowRequestInFlight = false;
        return;
    }
    std::string collectableCard;
    if (const std::shared_ptr<KaloCollectableCardsForGun> collectables = KaloCollectableCardsForGun::registeredHook())
        collectableCard = collectables->getCardsWithOwnedRowForGun(gunKey);
    else
        ZPLogMessage("KaloCardManager: no collectable card manager is registered; asking for the card row of " + gunKey +
                     " without a collectable card");
    // Both answers clear the flag, so a failed request can be tried again by a later call.
    KaloServerCommand::createGunStatusRow(
        gunKey, collectableCard,
        [this](const nlohmann::json&) {
            ZPLogMessage("Success getting new card ownership");
            cardRowRequestInFlight = false;
        },
        [this](const nlohmann::json&, const std::string& error) {
            ZPLogMessage("Failure getting new card ownership: " + error);
            cardRowRequestInFlight = false;
        });
}
