/*
 * Measures bulk writes and reads of the object store, with a raw SQLite insert of the same values
 * as the yardstick for the write path. makeValues produces the values in columns() order, and
 * makeRows wraps them as ZPRow for the store while BM_RawIngest binds them directly. The three
 * benchmarks keep separate databases under benchFolder(), whose first call also sets the home and
 * loads the table configuration, so it has to run before a store is opened. Each reports through
 * setPerRow, which makes runs with different row counts comparable.
 */
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>

#include <cstdlib>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace {

constexpr int kIngestRows = 100000;
constexpr int kQueryRows = 10000;

// The order is a contract: makeValues lists its values by position, and makeRows and the raw
// INSERT pair them with these names by index. A new column needs its value at the same position
// there.
const std::vector<std::string>& columns()
{
    static const std::vector<std::string> names = {"key",    "name",   "dateModified", "isActive",
                                                   "productTarget", "rarity", "category", "tags",
                                                   "priority", "widthInMM", "heightInMM", "description"};
    return names;
}

// A private home and a configuration with one 12-column type, made once.
const std::string& benchFolder()
{
    static const std::string folder = [] {
        // A plain buffer: it outlives the static destructors, for the clean-up at exit.
        static char pattern[] = "/tmp/kalovex-store-bench-XXXXXX";
        // mkdtemp overwrites the X's in place, so pattern itself holds the real path afterwards
        // and the exit handler can read it without a capture.
        const char* created = ::mkdtemp(pattern);
        const std::string made = created ? created : "/tmp";
        ::setenv("KALOVEX_HOME", made.c_str(), 1);
        // When no folder could be made the bench works in /tmp itself, so no clean-up is
        // registered: it would delete all of /tmp.
        if (created)
            std::atexit([] {
                // The error_code overload reports failure without throwing; an exception leaving
                // an exit handler would end the process through std::terminate.
                std::error_code ignored;
                std::filesystem::remove_all(pattern, ignored);
            });
        nlohmann::json config = {{"SchemaVersion", 1},
                                 {"Tables", {{"BenchItem", {{"PrimaryKey", "key"}, {"Columns", columns()}}}}}};
        ZPZephrinObjectConfig::loadFromJSON(config);
        return made;
    }();
    return folder;
}

// Values depend on the index alone, so every run sees the same data. Row 7 gets key "item7",
// dateModified 1600000000007, rarity 1 (7 % 6) and "Category7". Keys are distinct, so no row
// replaces another within one pass.
std::vector<std::vector<std::string>> makeValues(int count)
{
    std::vector<std::vector<std::string>> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        rows.push_back({"item" + n, "Item number " + n, std::to_string(1600000000000LL + i), "1", "3",
                        std::to_string(i % 6), "Category" + std::to_string(i % 10), "tag1,tag2", n, "200", "120",
                        "A description of item " + n + " long enough to be realistic text."});
    }
    return rows;
}

std::vector<ZPRow> makeRows(int count)
{
    std::vector<ZPRow> rows;
    rows.reserve(count);
    for (const std::vector<std::string>& values : makeValues(count)) {
        ZPRow row;
        row.type = "BenchItem";
        row.exists = true;
        for (std::size_t c = 0; c < values.size(); ++c)
            row.data[columns()[c]] = values[c];
        rows.push_back(std::move(row));
    }
    return rows;
}

void setPerRow(benchmark::State& state, int rows)
{
    state.SetItemsProcessed(state.iterations() * rows);
    // kIsRate divides the row total by the measured time and kInvert flips that into seconds per
    // row: 5 passes of 100,000 rows in 1 s give 0.000002.
    state.counters["ns_per_row"] = benchmark::Counter(static_cast<double>(state.iterations()) * rows,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 100,000 rows through setRowValue in one transaction.
void BM_StoreIngest(benchmark::State& state)
{
    ZPZephrinObjectManager store(benchFolder() + "/store/primary.db");
    // Built before the loop, so making the strings and maps is not timed.
    const std::vector<ZPRow> rows = makeRows(kIngestRows);
    for (auto _ : state) {
        state.PauseTiming();
        store.reopenFromTemplate();
        state.ResumeTiming();
        // One transaction around all rows gives a single commit, matching the BEGIN and COMMIT in
        // BM_RawIngest; the commit is timed in both.
        store.beginTransaction();
        for (const ZPRow& row : rows)
            store.setRowValue(row);
        store.endTransaction();
    }
    if (store.itemCountForType("BenchItem") != kIngestRows)
        state.SkipWithError("not every row was stored");
    setPerRow(state, kIngestRows);
}
BENCHMARK(BM_StoreIngest)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same rows through a raw prepared INSERT OR REPLACE on the same schema and settings.
void BM_RawIngest(benchmark::State& state)
{
    const std::string path = benchFolder() + "/raw.db";
    const std::vector<std::vector<std::string>> rows = makeValues(kIngestRows);
    std::string names, values;
    // Yields "key", "name", ... and one ? per column; the first entry takes no comma.
    for (std::size_t c = 0; c < columns().size(); ++c) {
        names += (c ? ", \"" : "\"") + columns()[c] + "\"";
        values += c ? ", ?" : "?";
    }
    const std::string sql = "INSERT OR REPLACE INTO \"BenchItem\" (" + names + ") VALUES (" + values + ")";
    for (auto _ : state) {
        state.PauseTiming();
        // A write-ahead log left at this path would belong to the previous pass's database, so it
        // goes before the empty one is written.
        std::filesystem::remove(path + "-wal");
        ZPZephrinObjectManager::writeEmptyDatabase(path);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const std::vector<std::string>& row : rows) {
            // SQLite counts parameters from 1, hence c + 1. SQLITE_STATIC makes it keep the
            // pointer without copying, which holds because rows outlives the statement.
            for (std::size_t c = 0; c < row.size(); ++c)
                sqlite3_bind_text(stmt, static_cast<int>(c + 1), row[c].data(), static_cast<int>(row[c].size()),
                                  SQLITE_STATIC);
            sqlite3_step(stmt);
            // A stepped statement refuses new bindings until it is reset.
            sqlite3_reset(stmt);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        // The statement goes first: sqlite3_close refuses to close a connection that still has one
        // open.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    setPerRow(state, kIngestRows);
}
BENCHMARK(BM_RawIngest)->Unit(benchmark::kMillisecond)->Iterations(5);

// A clause matching every one of 10,000 rows, each read into a ZPRow.
void BM_StoreWhere(benchmark::State& state)
{
    ZPZephrinObjectManager store(benchFolder() + "/query/primary.db");
    store.reopenFromTemplate();
    store.beginTransaction();
    for (const ZPRow& row : makeRows(kQueryRows))
        store.setRowValue(row);
    store.endTransaction();
    std::size_t found = 0;
    for (auto _ : state) {
        // The keys sort as text, so "item10" comes before "item2". The vector dies at the end of
        // each pass, so releasing the rows is part of the figure.
        const std::vector<ZPRow> rows = store.getPackagesForTypeWhere("BenchItem", "isActive = '1' ORDER BY key");
        found = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    if (found != kQueryRows)
        state.SkipWithError("the clause did not find every row");
    setPerRow(state, kQueryRows);
}
BENCHMARK(BM_StoreWhere)->Unit(benchmark::kMillisecond);

}  // namespace
