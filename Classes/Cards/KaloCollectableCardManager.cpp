/*
 * Creates the single manager, hooks it up to answer ownership questions for other classes, and
 * runs its start-up, updates and reset. Start-up fills the caches from the object store before it
 * subscribes to table updates, and later notifications repeat only the ownership and reward
 * rebuilds. The hook objects hold no state: they go back to the manager's caches or its store
 * queries at each call. The helpers in the detail namespace read rows and turn their texts into
 * numbers, and the free functions at the end work on card keys alone.
 */
#include "Cards/KaloCollectableCardManager.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "Product/KaloOwnedItemsManager.h"
#include "Product/ZPProductConfigManager.h"
#include "Cards/KaloCollectableCardDetail.h"
#include "Collection/KaloCardManager.h"
#include "Collection/KaloOwnedCardRarity.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

using nlohmann::json;

namespace kalo_collectable_card_detail {

ZPZephrinObjectManager* store()
{
    return ZPZephrinObjectManager::sharedManager();
}

// Developer alerts are silent on this host: each also goes to the log.
void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// The params fill the statement's ? marks in order, so a key never becomes part of the SQL text.
std::vector<ZPRow> rawRows(const std::string& sql, std::vector<std::string> params, const std::string& type)
{
    return store()->getPackagesForTypeWithRawSQL(type, sql, std::move(params));
}

// The whole text as a decimal integer; false for anything else ("NULL", "", "3.0", "2x").
bool wholeInt(const std::string& text, int& out)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that does not fit without calling it an error: "2x"
    // gives 2 with stop on the x. Only the comparison with end turns that away. A number too large
    // for int comes back as an error.
    if (error != std::errc() || stop != end || text.empty())
        return false;
    // Written only on success, so a caller's starting value survives a failed read.
    out = value;
    return true;
}

double serverTimeMs()
{
    // Milliseconds, the unit in which rebuildSetRewardProgress compares reward deadlines.
    return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
}

bool isAwardText(const std::string& text)
{
    return text == "1";
}

// A whole number of the server's data; anything that is not a number counts 0.
int entryInt(const json& value)
{
    if (value.is_number_integer()) {
        const auto number = value.get<long long>();
        // Clamped while still 64 bits wide: 3000000000 becomes 2147483647 instead of wrapping to a
        // negative number.
        return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
    }
    if (value.is_number_float()) {
        // The fraction is cut toward zero, so 2.9 gives 2 and -2.9 gives -2. The clamp has to come
        // before the cast, because casting a double outside int's range is undefined.
        const double number = value.get<double>();
        if (std::isfinite(number))
            return static_cast<int>(std::clamp(std::trunc(number), double(INT_MIN), double(INT_MAX)));
    }
    return 0;
}

// The player's collectable cards as the gun screens and the sort ask for them.
class ManagerOwnedCardRarity final : public KaloOwnedCardRarity {
public:
    int ownedRarityForGun(const std::string& gunKey) override
    {
        return KaloCollectableCardManager::sharedManager()->getOwnedRarityForGun(gunKey);
    }
    bool ownsCardForGun(const std::string& gunKey) override
    {
        return KaloCollectableCardManager::sharedManager()->ownedGuns.count(gunKey) > 0;
    }
    std::string highestOwnedCardForGun(const std::string& gunKey) override
    {
        // Queries the store at each call, while the other answers of this class come from caches
        // that are as old as the last rebuild.
        return KaloCollectableCardManager::getHighestOwnedCardForGun(gunKey);
    }
    int countGunsWithRarityAtLeast(int rarity) override
    {
        return KaloCollectableCardManager::sharedManager()->countGunsWithOwnedRarityAtLeast(rarity);
    }
};

class ManagerCardsForGun final : public KaloCollectableCardsForGun {
public:
    std::string getCardsWithOwnedRowForGun(const std::string& gunKey) override
    {
        return KaloCollectableCardManager::getHighestCardWithOwnedRowForGun(gunKey);
    }
};

}  // namespace kalo_collectable_card_detail

KaloCollectableCardManager* KaloCollectableCardManager::sharedManager()
{
    // Never deleted, so the hooks registered by the constructor can still reach the manager while
    // the process shuts down.
    static KaloCollectableCardManager* manager = new KaloCollectableCardManager();
    return manager;
}

KaloCollectableCardManager::KaloCollectableCardManager()
{
    KaloOwnedCardRarity::registerHook(std::make_shared<ccm::ManagerOwnedCardRarity>());
    KaloCollectableCardsForGun::registerHook(std::make_shared<ccm::ManagerCardsForGun>());
    // The lambdas look the manager up when they are called. They must not run during this
    // constructor: sharedManager() would then re-enter the initialisation of its own static.
    KaloOwnedItemsManager::installCollectableCardKeys(KaloCollectableCardKeys{
        [](const std::string& gunKey) { return sharedManager()->ownedGuns.count(gunKey) > 0; },
        [](const std::string& patternKey) { return sharedManager()->ownedPatterns.count(patternKey) > 0; }});
}

// ---- Lifecycle and notifications ----

void KaloCollectableCardManager::reset()
{
    ZPNotificationManager::sharedManager()->unsubscribeFromAllNotifications(this);
    ownedGuns.clear();
    ownedPatterns.clear();
}

bool KaloCollectableCardManager::startup()
{
    rebuildItemOwnership();
    rebuildVariantGroupTotals();
    rebuildVariantGroupOwnedCounts();
    rebuildSetRewardProgress();
    // Comes after the rebuilds, so no notification is handled on caches that are still empty.
    subscribeToTableUpdates();
    loadTradingFeePricePoints();
    return true;
}

void KaloCollectableCardManager::receiveNotification(std::string name, void*)
{
    // The variant and group owned counts are left alone on purpose of the progress display:
    // getCollectionProgressUpgrades measures from the old counts, and a recount here would swallow
    // the rise it has to return.
    if (name == ZPZephrinObjectManager::getNotificationNameForTypeUpdate(KaloTables::KaloOwnedCollectableCards))
        rebuildItemOwnership();
    rebuildSetRewardProgress();
}

void KaloCollectableCardManager::subscribeToTableUpdates()
{
    ZPNotificationManager* notifications = ZPNotificationManager::sharedManager();
    notifications->subscribeToNotification(
        ZPZephrinObjectManager::getNotificationNameForTypeUpdate(KaloTables::KaloOwnedCollectableCards), this);
    notifications->subscribeToNotification(
        ZPZephrinObjectManager::getNotificationNameForTypeUpdate(KaloTables::KaloUserRewardComplete), this);
}

void KaloCollectableCardManager::loadTradingFeePricePoints()
{
    // Emptied first, so a missing or malformed configuration leaves no price points rather than
    // those of an earlier start-up.
    tradingFeePricePoints.clear();
    const json economy = ZPProductConfigManager::sharedManager()->getConfiguration(EconomyConfig);
    if (!economy.is_object())
        return;
    const auto points = economy.find("TradingFeePricePoints");
    if (points == economy.end() || !points->is_array())
        return;
    for (const json& point : *points)
        if (point.is_number())
            tradingFeePricePoints.push_back(ccm::entryInt(point));
}

// ---- Free functions ----

std::vector<std::pair<std::string, int>> countCardKeys(const std::vector<std::string>& cardKeys)
{
    std::vector<std::pair<std::string, int>> counts;
    std::unordered_map<std::string, std::size_t> positions;
    for (const std::string& key : cardKeys) {
        // The map holds each key's index in counts, which stays valid when the vector grows. For
        // a, b, a the third key finds index 0, and the result is (a, 2), (b, 1).
        const auto [found, inserted] = positions.emplace(key, counts.size());
        if (inserted)
            counts.emplace_back(key, 0);
        ++counts[found->second].second;
    }
    return counts;
}

bool isStickerCardKey(const std::string& cardKey)
{
    return ZPString::hasPrefix(KaloRarity::StickerCardPrefix, cardKey);
}

std::string stickerKeyFromCardKey(const std::string& cardKey)
{
    if (!isStickerCardKey(cardKey)) {
        ccm::report("Card that is not sticker passed in");
        return "";
    }
    // Only the prefix: a sticker key may itself hold the prefix's text.
    return cardKey.substr(KaloRarity::StickerCardPrefix.size());
}

std::string cardKeyFromStickerKey(const std::string& stickerKey)
{
    return KaloRarity::StickerCardPrefix + stickerKey;
}
