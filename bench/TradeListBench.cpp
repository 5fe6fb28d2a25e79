// The trade hub's list work, on the real object store (a headless surface for the screen's
// settings), with the player switched in.
//
// BM_IngestAndSections: ingestTrades of 500 trade records of the player (the three groups and
// their dates mixed), then the trade tab's section build, with the list lent (a caller that
// keeps it): every record is copied. BM_FirstIngestAndSections: the same with the reply handed
// over as the command queue hands it to the start-up handler and the hub's fetches (a copy
// made outside the timed part stands for the parsed reply; the screen is emptied outside it
// too), so the records are moved. Goal for both: under 1.5 ms.
// BM_SharedRecordCopies: only the copy of each of the 500 records into a shared record, which
// the lent ingestion makes so the negotiation screen can keep its trade across refreshes: the
// floor of the lent one.
// BM_FilterBlockedUsers: filterBlockedUsers of 50 posts with 1000 "KaloUserBlocking" rows in
// the store (every fifth post by a blocked player). BM_BlockedLookupBaseline: a bare
// std::unordered_set lookup loop over the same 50 IDs against the same 1000, keeping the posts
// not found as the filter does. Goal: at most 1.5x the baseline.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ScreenBenchKit.h"
#include "Trading/TradeCardScreen.h"

namespace trade_list_bench {

using json = nlohmann::json;

const char* const kPlayer = "bench-player";
constexpr int kTrades = 500;
constexpr int kPosts = 50;
constexpr int kBlocked = 1000;

std::string blockedID(int i) { return "blocked-" + std::to_string(i); }

json trades()
{
    static const char* const kStates[] = {"WAITING1", "WAITING2", "ACCEPTED", "REJECTED", "INVALID", "EXPIRED"};
    json list = json::array();
    for (int i = 0; i < kTrades; ++i) {
        const bool side1 = (i / 6) % 2 == 0;
        json record;
        for (const char* suffix : {"_1", "_2"}) {
            const bool mine = (suffix[1] == '1') == side1;
            record[std::string("userID") + suffix] = mine ? kPlayer : "partner-" + std::to_string(i);
            record[std::string("name") + suffix] = mine ? "Player" : "Partner " + std::to_string(i);
            record[std::string("avatar") + suffix] = "Hydra";
            record[std::string("points") + suffix] = 1000 + i;
            record[std::string("skill") + suffix] = 900;
            record[std::string("stars") + suffix] = 3;
            record[std::string("title") + suffix] = "Trader";
            record[std::string("banner") + suffix] = "StarterGrey";
            record[std::string("tradeCount") + suffix] = 12;
            record[std::string("tradeFairScore") + suffix] = 8.5;
            record[std::string("tradePoliteScore") + suffix] = 9.0;
        }
        record["status"] = kStates[i % 6];
        record["offer"] = R"([["DemoAK47Common"],["DemoMP5Rare"]])";
        record["textStream"] = R"([{"1":"Swap?"},{"2":"Sure"}])";
        record["dateModified"] = 1.7e12 + static_cast<double>((i * 7919) % kTrades) * 1000;
        list.push_back(std::move(record));
    }
    return list;
}

json posts()
{
    json list = json::array();
    for (int i = 0; i < kPosts; ++i)
        list.push_back(json{{"userID", i % 5 == 0 ? blockedID(i * 13) : "poster-" + std::to_string(i)},
                            {"name", "Poster"},
                            {"avatar", "Hydra"},
                            {"message", "Looking for a rare card"},
                            {"dateModified", 1.7e12 - i * 60000.0},
                            {"points", 2000},
                            {"skill", 900},
                            {"stars", 2},
                            {"title", "Trader"},
                            {"banner", "StarterGrey"},
                            {"tradeCount", 3},
                            {"tradeFairScore", 7.5},
                            {"tradePoliteScore", 9.5}});
    return list;
}

struct ListBench {
    zpbench::ScreenBenchKit kit;
    std::string error;
};

ListBench& listBench()
{
    static ListBench b = [] {
        ListBench made;
        made.error = made.kit.start(64, 64, [] { setupProductManager(); });
        if (!made.error.empty())
            return made;
        ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>(kPlayer, "secret"));
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        for (int i = 0; i < kBlocked; ++i)
            if (!store->setRowValue(json{{"key", blockedID(i)}, {"blockedUserID", blockedID(i)}, {"isActive", "1"},
                                         {"productTarget", "128"}, {"dateModified", "1"}},
                                    "KaloUserBlocking")) {
                made.error = "the blocking rows did not store";
                break;
            }
        return made;
    }();
    return b;
}

// The timed work of both ingestion benches: the ingestion, then the section build.
template <class List>
void ingestAndBuildSections(TradeCardScreen* hub, List&& list)
{
    hub->ingestTrades(std::forward<List>(list));
    std::vector<NodeCollectionSection> sections;
    NodeNameLists cells;
    NodeNameLists titles;
    hub->getCollectionDetails(sections, cells, titles, nullptr);
    benchmark::DoNotOptimize(sections.data());
}

// fresh: each ingestion takes a reply of its own, handed over, into an emptied screen.
void runIngestion(benchmark::State& state, bool fresh)
{
    ListBench& b = listBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    const json list = trades();
    TradeCardScreen* hub = TradeCardScreen::screen();
    hub->screenMode = TradeCardScreen::Trades;
    for (auto _ : state) {
        if (!fresh) {
            ingestAndBuildSections(hub, list);
            continue;
        }
        state.PauseTiming();
        // A reply that is no list empties the groups.
        hub->ingestTrades(json());
        json reply = list;
        state.ResumeTiming();
        ingestAndBuildSections(hub, std::move(reply));
    }
    if (hub->tradeGroups.size() != 3)
        state.SkipWithError("the trades did not make three groups");
    state.counters["needing"] = hub->tradesNeedingAction;
}

void BM_IngestAndSections(benchmark::State& state) { runIngestion(state, false); }
BENCHMARK(BM_IngestAndSections)->Unit(benchmark::kMicrosecond);

void BM_FirstIngestAndSections(benchmark::State& state) { runIngestion(state, true); }
BENCHMARK(BM_FirstIngestAndSections)->Unit(benchmark::kMicrosecond);

void BM_SharedRecordCopies(benchmark::State& state)
{
    const json list = trades();
    for (auto _ : state) {
        std::vector<std::shared_ptr<json>> records;
        records.reserve(list.size());
        for (const json& record : list)
            records.push_back(std::make_shared<json>(record));
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_SharedRecordCopies)->Unit(benchmark::kMicrosecond);

void BM_FilterBlockedUsers(benchmark::State& state)
{
    ListBench& b = listBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    const json list = posts();
    TradeCardScreen* hub = TradeCardScreen::screen();
    size_t kept = 0;
    for (auto _ : state) {
        const json shown = hub->filterBlockedUsers(list);
        kept = shown.size();
        benchmark::DoNotOptimize(kept);
    }
    if (kept != kPosts - kPosts / 5)
        state.SkipWithError("the filter kept the wrong posts");
}
BENCHMARK(BM_FilterBlockedUsers)->Unit(benchmark::kMicrosecond);

void BM_BlockedLookupBaseline(benchmark::State& state)
{
    std::unordered_set<std::string> blocked;
    for (int i = 0; i < kBlocked; ++i)
        blocked.insert(blockedID(i));
    const json list = posts();
    size_t kept = 0;
    for (auto _ : state) {
        json shown = json::array();
        for (const json& post : list)
            if (blocked.count(post["userID"].get_ref<const std::string&>()) == 0)
                shown.push_back(post);
        kept = shown.size();
        benchmark::DoNotOptimize(kept);
    }
    if (kept != kPosts - kPosts / 5)
        state.SkipWithError("the baseline kept the wrong posts");
}
BENCHMARK(BM_BlockedLookupBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace trade_list_bench

BENCHMARK_MAIN();
