// Special offers over the real store on a private home: 2,000 active cards (one in four owned)
// and 200 offer rows of one trigger, each with the three-term requirement
// "CP >= 100 AND Stars > 2 OR Coins < 5" and a card pool of 20 existing cards (Count 2), their
// priorities rising so that every row passes every test and reaches its draws:
// - BM_TriggerOffer times one firing of the trigger as a caller makes it: the rows read, the
//   variables built, the card facts of the trigger's rows read in one query, each row's tests,
//   requirement walk and draws, the winner's showing recorded and saved, its entry kept (as on
//   a second firing) and the popup slot called (a no-op here). Goal: under 4 ms, a quarter of
//   the frame.
// - BM_TriggerOfferAfterAWrite times the same firing after a write to the store (a crate row,
//   untimed), as in play, where a reward, a purchase or a sync comes between two moments.
// - BM_MeetsRequirements times one walk of the three-term requirement. Goal: under 2 us.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Product/ZPProductPlatform.h"
#include "Product/ZPProductUserManager.h"
#include "GameConfiguration.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Store/KaloSpecialOfferManager.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace special_offer_bench {

constexpr int kCards = 2000;
constexpr int kOffers = 200;
constexpr int kPool = 20;
constexpr const char* kRequirement = "CP >= 100 AND Stars > 2 OR Coins < 5";

struct Fixture {
    zptest::TempHome home;
    KaloSpecialOfferManager* offers = nullptr;
    ZPRow requirementRow;
    RequirementVariables variables;

    Fixture()
    {
        ZPZephrinObjectConfig::loadFromFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml");
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        // The product's configuration and target, which the rows' usability reads.
        if (!zptest::loadGameConfiguration(zptest::gameConfigurationDocument()))
            std::abort();
        ZPProductPlatform::sharedManager();
        store->beginTransaction();
        for (int i = 0; i < kCards; ++i) {
            const std::string key = "Card" + std::to_string(i);
            store->setRowValue(ZPRow("KaloCollectableCards", {{"key", key},
                                                              {"name", key},
                                                              {"isActive", "1"},
                                                              {"productTarget", "128"},
                                                              {"rarity", std::to_string(i % 6)},
                                                              {"setKey", "Set" + std::to_string(i % 10)},
                                                              {"groupKey", "Group"},
                                                              {"variantKey", "Variant"}}));
            if (i % 4 == 0)
                store->setRowValue(ZPRow("KaloOwnedCollectableCards", {{"key", key}, {"card", key}, {"count", "1"}}));
        }
        for (int o = 0; o < kOffers; ++o) {
            std::string pool;
            for (int c = 0; c < kPool; ++c)
                pool += std::string(c ? ", " : "") + "\"Card" + std::to_string((o * 7 + c) % kCards) + "\"";
            const std::string key = "Offer" + std::to_string(o);
            store->setRowValue(ZPRow("KaloSpecialOffer", {{"key", key},
                                                          {"name", key},
                                                          {"isActive", "1"},
                                                          {"productTarget", "128"},
                                                          {"trigger", "Bench"},
                                                          {"priority", std::to_string(o)},
                                                          {"onlyBuyOnce", "0"},
                                                          {"splitTest", ""},
                                                          {"expiration", "0"},
                                                          {"showCap", "0"},
                                                          {"timeGap", "0"},
                                                          {"requirements", kRequirement},
                                                          {"cards", "[{\"Count\": 2, \"Pool\": [" + pool + "]}]"},
                                                          {"reticles", "[]"},
                                                          {"hoursInStore", "48"},
                                                          {"title", "Bundle " + key}}));
        }
        store->endTransaction();
        if (store->itemCountForType("KaloSpecialOffer") != kOffers)
            std::abort();
        ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>("Bench", "secret-Bench"));
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        user->points = 500;
        user->stars = 3;
        user->goldCoins = 50;
        offers = KaloSpecialOfferManager::sharedManager();
        KaloSpecialOfferManager::links().showScreenForOffer =
            [](const std::string&, const std::vector<std::string>&, const std::vector<std::string>&,
               const std::string&, const std::string&, const std::string&) {};
        requirementRow = ZPRow("KaloSpecialOffer", {{"key", "Walk"}, {"requirements", kRequirement}});
        variables = offers->getRequirementVariables();
        if (!offers->meetsRequirements(requirementRow, variables))
            std::abort();
    }
};

Fixture& fixture()
{
    static Fixture* shared = new Fixture();
    return *shared;
}

void BM_TriggerOffer(benchmark::State& state)
{
    KaloSpecialOfferManager* offers = fixture().offers;
    for (auto _ : state)
        if (!offers->triggerOffer("Bench"))
            std::abort();
    if (offers->getShowCount("Offer" + std::to_string(kOffers - 1)) < 1 || offers->getShowCount("Offer0") != 0)
        std::abort();
    state.counters["rows"] = kOffers;
}
BENCHMARK(BM_TriggerOffer)->Unit(benchmark::kMillisecond);

void BM_TriggerOfferAfterAWrite(benchmark::State& state)
{
    KaloSpecialOfferManager* offers = fixture().offers;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    int writes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store->setRowValue(ZPRow("KaloCrate", {{"key", "BenchCrate"}, {"name", std::to_string(++writes)}}));
        state.ResumeTiming();
        if (!offers->triggerOffer("Bench"))
            std::abort();
    }
    state.counters["rows"] = kOffers;
}
BENCHMARK(BM_TriggerOfferAfterAWrite)->Unit(benchmark::kMillisecond);

void BM_MeetsRequirements(benchmark::State& state)
{
    Fixture& shared = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(shared.offers->meetsRequirements(shared.requirementRow, shared.variables));
}
BENCHMARK(BM_MeetsRequirements)->Unit(benchmark::kMicrosecond);

}  // namespace special_offer_bench
