// A server reply that adds 10,000 rows over three tables, run through the command queue's
// client commands, beside the object store's own write loop for the same rows in one
// transaction; and building a request envelope that carries every table's time.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductCommandQueue.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPServerCommandBatch.h"
#include "Networking/ZPServerCommandObject.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace command_queue_bench {

using json = nlohmann::json;

constexpr int kRows = 10000;

// One instance serves all three benchmarks, so they share the same rows, batch and user. home is
// declared first, so it exists before the constructor body runs and is destroyed after data and
// batch.
struct Fixture {
    zptest::TempHome home;
    json data = json::object();
    std::shared_ptr<ZPServerCommandBatch> batch;

    Fixture()
    {
        ZPZephrinObjectConfig::loadFromFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml");
        const char* tables[] = {"KaloOwnedCards", "KaloFavorites", "KaloUpvotes"};
        for (int i = 0; i < kRows; ++i) {
            const std::string n = std::to_string(i);
            // Row 41, for example, gets the key "row41" and the entryKey "U41++1", and goes to
            // tables[41 % 3], which is KaloUpvotes. As 10,000 is not a multiple of three, the
            // first table gets 3,334 rows and the other two 3,333 each.
            json row = {{"key", "row" + n}, {"dateModified", 1700000000000.0 + i}, {"name", "Row " + n},
                        {"entryKey", "U" + n + "++" + std::to_string(i % 40)}, {"needsSynced", "0"}};
            // On a table's first row operator[] creates a null value, which push_back turns into
            // an array.
            data[tables[i % 3]].push_back(std::move(row));
        }
        batch = std::make_shared<ZPServerCommandBatch>(
            std::vector<std::shared_ptr<ZPServerCommandObject>>{
                ZPServerCommandObject::createServerCommand("GetTrades", json(), nullptr, nullptr),
                ZPServerCommandObject::createServerCommand("SyncAllTableTimes", json(), nullptr, nullptr)},
            3);
        ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>("BENCHUSER", "secret"));
    }

    static Fixture& shared()
    {
        // Built on the first call. Each benchmark makes that call ahead of its timing loop, so the
        // setup is not measured.
        static Fixture instance;
        return instance;
    }
};

void BM_ReplyAddsRowsThroughClientCommands(benchmark::State& state)
{
    Fixture& fixture = Fixture::shared();
    ZPProductCommandQueue* queue = ZPProductCommandQueue::sharedManager();
    for (auto _ : state) {
        // The list is rebuilt inside the timed loop, so copying all the rows counts towards the
        // result. The copy also keeps fixture.data the same for the next pass, whatever the queue
        // does with its argument.
        json commands = json::array({{{"command", "AddToTables"}, {"data", fixture.data}}});
        queue->runClientCommands(commands, fixture.batch);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReplyAddsRowsThroughClientCommands)->Unit(benchmark::kMillisecond);

void BM_StoreWritesTheSameRowsInOneTransaction(benchmark::State& state)
{
    Fixture& fixture = Fixture::shared();
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    for (auto _ : state) {
        // The same copy of the rows the reply path makes.
        json data = fixture.data;
        // One transaction spans the rows of all three tables. Moving the pair inside the table
        // loop would make three transactions and change what is compared.
        store->beginTransaction();
        for (auto table = data.begin(); table != data.end(); ++table)
            for (const json& row : *table)
                store->setRowValue(row, table.key());
        store->endTransaction();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_StoreWritesTheSameRowsInOneTransaction)->Unit(benchmark::kMillisecond);

void BM_EnvelopeWithEveryTablesTime(benchmark::State& state)
{
    Fixture& fixture = Fixture::shared();
    ZPProductCommandQueue* queue = ZPProductCommandQueue::sharedManager();
    std::size_t tables = 0;
    for (auto _ : state) {
        json body = queue->buildRequestEnvelope(*fixture.batch);
        // If the envelope had no "tableTimes", operator[] would add a null whose size is 0, so a
        // "tables" counter of 0 means that no times were sent.
        tables = body["tableTimes"].size();
        benchmark::DoNotOptimize(body);
    }
    state.counters["tables"] = static_cast<double>(tables);
}
BENCHMARK(BM_EnvelopeWithEveryTablesTime)->Unit(benchmark::kMicrosecond);

}  // namespace command_queue_bench
