// isItemOwned over 2,000 catalogue rows of mixed types (patterns, attachments, banners, titles,
// guns; some owned, some free with the subscription, some switched off, some with cards),
// beside the plain getPackageForType lookups the rule makes for the same rows: the item's row,
// and the owned-items row wherever the rule gets that far. Goal: the rule costs at most twice
// its lookups.

#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "Product/KaloOwnedItemsManager.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace owned_items_bench {

constexpr int kRows = 2000;
// In seconds, as the time manager takes it; the perks' end below is in milliseconds.
constexpr double kNow = 2000000000.0;

struct Item {
    std::string type;
    std::string key;
    // Whether the rule reaches the owned-items row for this item.
    bool ownedLookup = true;
};

// home is the first member, so it exists before the constructor body touches the shared managers
// and is destroyed after the other members. The card callbacks capture this, so the object must
// stay at one address, which the static in shared() ensures.
struct Fixture {
    zptest::TempHome home;
    std::vector<Item> items;
    std::set<std::string> gunCards;
    std::set<std::string> patternCards;

    Fixture()
    {
        ZPZephrinObjectConfig::loadFromFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml");
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        // The configuration row is stored before startup() runs on the config manager.
        store->setRowValue(ZPRow("KaloConfig", {{"key", "default"}, {"configData", R"({
          "VersionConfig": {}, "StoreConfig": {}, "LoadoutConfig": {"FreeSlots": 1}, "DailyRewardConfig": {},
          "TrainingConfig": {"Triggers": {}, "TutorialDefaults": {}, "SortByOwned": true},
          "ContestConfigGlobal": {"Percentile": {"RewardPercent": 1}}, "EconomyConfig": {"ShowMarket": true},
          "ReferralConfig": {"SharePath": "", "ShareText": ""}, "RangeConfig": {}, "SurveyConfig": {"Surveys": []},
          "ReputationConfig": {"ReputationFairWarnings": [], "ReputationPoliteWarnings": [],
                               "StarsNeededToPost": 3, "StarsNeededToMessage": 2, "StarsNeededToSendUnfair": 4},
          "ClanConfig": {"ClanXPRewards": {}, "Permissions": {}, "Emblems": []}})"}}));
        ZPProductConfigManager::sharedManager()->startup();
        ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(kNow);
        // A player with a linked Discord account and gold pass perks, no subscription.
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        user->discordID = "123456789";
        // One day past the fixed clock, in milliseconds: 2000086400000.
        user->seasonPassPerksUntil = (kNow + 86400) * 1000.0;
        user->isSubscribed = false;

        const char* types[] = {"KaloPattern", "KaloAttachment", "KaloProfileBanner", "KaloProfileTitle", "KaloGun"};
        store->beginTransaction();
        // The divisors 5, 17, 13, 11, 7 and 4 share no factors, so the traits fall across all five
        // types in varied combinations. Item0 meets every condition at once: a pattern that is
        // switched off, free, carded, in the Discord category and owned.
        for (int i = 0; i < kRows; ++i) {
            Item item{types[i % 5], "Item" + std::to_string(i)};
            const bool active = i % 17 != 0;
            // Guns are left out: Item39 is a gun (39 % 5 is 4) and stays unmarked although 13
            // divides it, while Item65, a pattern, is marked.
            const bool freeWithSubscription = item.type != "KaloGun" && i % 13 == 0;
            // Only guns and patterns have card sets. Item55, a pattern, gets a card; Item11, an
            // attachment, does not.
            const bool carded = i % 11 == 0 && (item.type == "KaloGun" || item.type == "KaloPattern");
            ZPRow row(item.type, {{"key", item.key}, {"isActive", active ? "1" : "0"}, {"productTarget", "128"}});
            if (freeWithSubscription)
                row["IsFreeSubscribe"] = "1";
            if (carded)
                (item.type == "KaloGun" ? gunCards : patternCards).insert(item.key);
            // Restates by hand where isItemOwned stops before the owned-items row. If that rule
            // changes its order or gains an early exit, this line must follow, or the baseline
            // times different lookups from the rule.
            item.ownedLookup = active && !freeWithSubscription && !carded;
            if (i % 7 == 0)
                row["category"] = "Discord";
            store->setRowValue(row);
            // The key joins type and item key with a plus, as in "KaloAttachment+Item16", and
            // BM_TheSameLookupsAlone builds the same string. The row is stored even where
            // ownedLookup is false, as for Item44, a carded gun.
            if (i % 4 == 0)
                store->setRowValue(ZPRow("KaloOwnedItems", {{"key", item.type + "+" + item.key},
                                                            {"itemType", item.type}, {"itemKey", item.key}}));
            // Moved last, since the rows above still read item's type and key.
            items.push_back(std::move(item));
        }
        store->endTransaction();
        KaloOwnedItemsManager::installCollectableCardKeys(
            {[this](const std::string& key) { return gunCards.count(key) > 0; },
             [this](const std::string& key) { return patternCards.count(key) > 0; }});
    }

    // Built on the first call, by whichever benchmark runs first, and then shared, so both time
    // the same rows. Both call it ahead of their loop, which keeps the set-up out of the figures.
    static Fixture& shared()
    {
        static Fixture instance;
        return instance;
    }
};

void BM_IsItemOwnedOverTheCatalogue(benchmark::State& state)
{
    Fixture& fixture = Fixture::shared();
    KaloOwnedItemsManager* ownership = KaloOwnedItemsManager::sharedManager();
    int owned = 0;
    int throughSubscription = 0;
    for (auto _ : state) {
        // Cleared on each pass, so the counters report one walk over the catalogue and do not grow
        // with the iteration count.
        owned = 0;
        throughSubscription = 0;
        for (const Item& item : fixture.items) {
            // A fresh flag per item keeps one item's answer from being counted for the next.
            bool flag = false;
            owned += ownership->isItemOwned(item.type, item.key, &flag) ? 1 : 0;
            throughSubscription += flag ? 1 : 0;
        }
    }
    state.counters["owned"] = owned;
    state.counters["subscription"] = throughSubscription;
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_IsItemOwnedOverTheCatalogue)->Unit(benchmark::kMillisecond);

void BM_TheSameLookupsAlone(benchmark::State& state)
{
    Fixture& fixture = Fixture::shared();
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const Item& item : fixture.items) {
            found += store->getPackageForType(item.type, item.key).exists ? 1 : 0;
            // Item1 costs two lookups but has no owned row, so the second adds nothing to found;
            // Item44 costs one, as its card settles the rule earlier.
            if (item.ownedLookup)
                found += store->getPackageForType("KaloOwnedItems", item.type + "+" + item.key).exists ? 1 : 0;
        }
    }
    state.counters["found"] = found;
    // Counts items, not lookups, as the rule's benchmark does, so the two rates can be divided
    // directly to check the goal of at most twice.
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TheSameLookupsAlone)->Unit(benchmark::kMillisecond);

}  // namespace owned_items_bench
