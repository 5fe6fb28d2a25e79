// The event store's list: populateStore (the running event's 200 store rows of every kind the
// store shows, a tenth owned or of another event, and 10 currency offers priced by the
// development store) and arrangeStore (sorting the 210 items, the offers by their bundle
// numbers, and cutting the sections). Goal: under 40 us per item for each.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductPlatform.h"
#include "Foundation/HostRunLoop.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/Host/HostServices.h"
#include "Platform/Host/HostStore.h"
#include "Platform/ZPPlatform.h"
#include "Season/EventScreen.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace event_bench {

// Times the two steps that build the event store's list over one fixed set of rows. The first call
// of Fixture::shared() writes the rows, sets the synched time and gets the offers priced, before a
// timed loop starts. populateStore then fills the screen's storeItems, and arrangeStore works on
// that list in place. Both benchmarks use the same screen, so each finds the lists as the last one
// left them.
constexpr int kStoreRows = 200;
constexpr int kOffers = 10;
constexpr double kNow = 2000000000.0;

struct Fixture {
    // Declared before the screen, so it is constructed first and destroyed last.
    zptest::TempHome home;
    std::shared_ptr<EventScreen> screen = std::make_shared<EventScreen>();

    Fixture()
    {
        ZPZephrinObjectConfig::loadFromFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml");
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        // The product's configuration, which the rows' usability reads.
        store->setRowValue(ZPRow("KaloConfig", {{"key", "default"}, {"configData", R"({
          "VersionConfig": {}, "StoreConfig": {}, "LoadoutConfig": {"FreeSlots": 1}, "DailyRewardConfig": {},
          "TrainingConfig": {"Triggers": {}, "TutorialDefaults": {}, "SortByOwned": true},
          "ContestConfigGlobal": {"Percentile": {"RewardPercent": 1}}, "EconomyConfig": {"ShowMarket": true},
          "ReferralConfig": {"SharePath": "", "ShareText": ""}, "RangeConfig": {}, "SurveyConfig": {"Surveys": []},
          "ReputationConfig": {"ReputationFairWarnings": [], "ReputationPoliteWarnings": [],
                               "StarsNeededToPost": 3, "StarsNeededToMessage": 2, "StarsNeededToSendUnfair": 4},
          "ClanConfig": {"ClanXPRewards": {}, "Permissions": {}, "Emblems": []}})"}}));
        ZPProductConfigManager::sharedManager()->startup();
        ZPProductPlatform::sharedManager();  // the product target the rows' usability reads
        // The event's dates are built around this same moment, in milliseconds: it started
        // 86,400,000 ms (one day) earlier and ends 259,200,000 ms (three days) later. Moving one
        // without the other can put the event outside its dates.
        ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(kNow);
        store->beginTransaction();
        store->setRowValue(ZPRow("KaloEvent", {{"key", "Bench"}, {"isActive", "1"}, {"productTarget", "128"},
                                               {"currencyName", "Tokens"},
                                               {"startDate", std::to_string(static_cast<long long>(kNow * 1000.0 - 86400000.0))},
                                               {"endDate", std::to_string(static_cast<long long>(kNow * 1000.0 + 259200000.0))},
                                               {"games", "{}"}}));
        for (int i = 0; i < 20; ++i) {
            const std::string n = std::to_string(i);
            store->setRowValue(ZPRow("KaloCollectableCards", {{"key", "Card" + n}, {"isActive", "1"}, {"productTarget", "128"},
                                                              {"itemType", i % 4 == 0 ? "KaloAttachment" : "KaloGun"},
                                                              {"itemKey", "Charm" + n}, {"rarity", std::to_string(i % 6)}}));
            store->setRowValue(ZPRow("KaloAttachment", {{"key", "Charm" + n}, {"isActive", "1"}, {"productTarget", "128"},
                                                        {"unlocksWithCard", "1"}}));
        }
        for (int i = 0; i < kStoreRows; ++i) {
            const std::string n = std::to_string(i);
            std::string reward;
            // The bracket before each closing quote ends the raw string and is not JSON: for i = 0
            // the pieces join to {"ItemList": ["KaloProfileBanner+Banner0"]}.
            switch (i % 5) {
            case 0: reward = R"({"ItemList": ["KaloProfileBanner+Banner)" + n + R"("]})"; break;
            case 1: reward = R"({"ItemList": ["KaloProfileTitle+Title)" + n + R"("]})"; break;
            case 2: reward = R"({"Cards": {"Count": 2, "CardList": ["Card)" + std::to_string(i % 20) + R"("]}})"; break;
            case 3: reward = R"({"ImageKey": "Crate", "Cards": {"Count": 3, "VariantChance": [{"Lock)" + n +
                             R"(": 5}], "VariantChanceCardLock": {"Lock)" + n + R"(": "Card1"}}})"; break;
            // Here i is 5k + 4, so i * 4 is 20k + 16 and the remainder is 16 each time: these rows
            // all name Card16, an attachment card.
            default: reward = R"({"Cards": {"Count": 2, "CardList": ["Card)" + std::to_string((i * 4) % 20) + R"("]}})"; break;
            }
            // Costs fall by 3 a row, from 1000 to 403, so no two rows tie. The 20 rows with i % 10
            // == 9 belong to the other event.
            store->setRowValue(ZPRow("KaloEventStoreItem", {{"key", "Item" + n}, {"name", "Item " + n}, {"isActive", "1"},
                                                            {"productTarget", "128"}, {"cost", std::to_string(1000 - i * 3)},
                                                            {"event", i % 10 == 9 ? "Other" : "Bench"}, {"reward", reward}}));
            // A banner or title reward names a row of its own, written here under the same key.
            // Every 20th store row, ten banners in all, also gets an owned row whose key, such as
            // KaloProfileBanner+Banner20, equals the reward's string.
            if (i % 5 < 2) {
                const std::string type = i % 5 == 0 ? "KaloProfileBanner" : "KaloProfileTitle";
                const std::string key = (i % 5 == 0 ? "Banner" : "Title") + n;
                store->setRowValue(ZPRow(type, {{"key", key}, {"isActive", "1"}, {"productTarget", "128"}, {"rarity", "1"}}));
                if (i % 20 == 0)
                    store->setRowValue(ZPRow("KaloOwnedItems", {{"key", type + "+" + key}, {"itemType", type}, {"itemKey", key}}));
            }
        }
        // Unsorted and of different lengths, so number order differs from text order: as text,
        // salebundle100 comes before salebundle2. By number, Offer5 (bundle 1) is first and Offer4
        // (bundle 300) last.
        const int bundles[kOffers] = {100, 2, 50, 10, 300, 1, 20, 5, 3, 200};
        for (int i = 0; i < kOffers; ++i)
            store->setRowValue(ZPRow("KaloSpecialOffer", {{"key", "Offer" + std::to_string(i)}, {"isActive", "1"},
                                                          {"productTarget", "128"}, {"trigger", "event"},
                                                          {"eventCurrency", std::to_string(100 * (i + 1))},
                                                          {"iAP", "salebundle" + std::to_string(bundles[i])}}));
        store->endTransaction();
        // Every offer's product priced, as the app asks once it is ready.
        nlohmann::json products = nlohmann::json::object();
        // These keys must match the offers' iAP strings, or an offer has no product to take a
        // price from.
        for (int bundle : bundles)
            products["salebundle" + std::to_string(bundle)] = {{"price", "1.99"}, {"currency", "USD"}};
        // Installed before the app-ready notice, because that notice sets off the price request.
        zhost::installForTest({.store = std::make_shared<zhost::HostStore>(
                                   nlohmann::json{{"products", products}, {"latencyFrames", 0}}, "bench store")});
        ZPPlatform::OSNotifyAppReady();
        for (int i = 0; i < 16; ++i)
            zhost::HostRunLoop::main().runOnce();
    }

    // Google Benchmark may call a benchmark function several times to settle its iteration count;
    // the local static keeps the setup to one run.
    static Fixture& shared()
    {
        static Fixture instance;
        return instance;
    }
};

void BM_PopulateStore(benchmark::State& state)
{
    Fixture& fixture = Fixture::shared();
    for (auto _ : state)
        fixture.screen->populateStore();
    state.counters["items"] = static_cast<double>(fixture.screen->storeItems.size());
    state.counters["sections"] = static_cast<double>(fixture.screen->storeSections.size());
    // The rate is items per second, and inverting it gives seconds per item: 20,000 items in 0.4 s
    // come out as 0.00002, which is 20 us.
    state.counters["per_item_us"] = benchmark::Counter(
        static_cast<double>(state.iterations() * fixture.screen->storeItems.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_PopulateStore)->Unit(benchmark::kMillisecond);

void BM_ArrangeStore(benchmark::State& state)
{
    Fixture& fixture = Fixture::shared();
    // Fills the list even when this benchmark is run by itself.
    fixture.screen->populateStore();
    std::vector<EventItem> shuffled = fixture.screen->storeItems;
    // The fixed seed gives the same starting order on every call, so the results stay comparable.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (auto _ : state) {
        // arrangeStore leaves the list sorted, so without this copy later iterations would sort an
        // already sorted list. The copy is part of the measured time.
        fixture.screen->storeItems = shuffled;
        fixture.screen->arrangeStore();
    }
    state.counters["items"] = static_cast<double>(shuffled.size());
    state.counters["per_item_us"] = benchmark::Counter(
        static_cast<double>(state.iterations() * shuffled.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_ArrangeStore)->Unit(benchmark::kMillisecond);

}  // namespace event_bench
