// SQLite's quick check of the demo store, as the start-up scan runs it on its own thread while
// the splash is shown: the store a headless start of the game leaves on a fresh home.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "KalovexRun.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TestPaths.h"

namespace {

// The demo store, copied out of a headless run's home and opened; null when no run made one.
ZPZephrinObjectManager* demoStore(std::string& why)
{
    static std::string failure;
    static const std::unique_ptr<ZPZephrinObjectManager> store = []() -> std::unique_ptr<ZPZephrinObjectManager> {
        static char pattern[] = "/tmp/kalovex-quick-check-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            failure = "no folder for the run";
            return nullptr;
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(pattern, ignored);
        });
        const zptest::ProgramRun run = zptest::runKalovex("quick-check-bench", "--headless --until-stage 2", pattern);
        const std::string made = run.home + "/Library/com.kalovex.game/Assets/db/primary.db";
        if (run.exitCode != 0 || !std::filesystem::exists(made)) {
            failure = "the headless run made no store: " + run.log;
            return nullptr;
        }
        const std::string copy = run.home + "/bench.db";
        std::filesystem::copy_file(made, copy, std::filesystem::copy_options::overwrite_existing);
        // The bench's own settings, apart from the run's.
        ::setenv("KALOVEX_HOME", (run.home + "/bench-home").c_str(), 1);
        if (!ZPZephrinObjectConfig::loadFromFile(zptest::builtBundleDir() + "/" + ZPZephrinObjectConfig::kConfigFileName,
                                                 &failure))
            return nullptr;
        return std::make_unique<ZPZephrinObjectManager>(copy);
    }();
    why = failure;
    return store.get();
}

void BM_StoreQuickCheckOfTheDemoStore(benchmark::State& state)
{
    std::string why;
    ZPZephrinObjectManager* store = demoStore(why);
    if (store == nullptr) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::string problem;
    for (auto _ : state) {
        if (!store->quickCheck(&problem)) {
            state.SkipWithError(("the demo store fails its check: " + problem).c_str());
            return;
        }
    }
    state.counters["fileRows"] = store->itemCountForType(ZPZephrinObjectManager::kFileTableName);
    state.counters["storeKB"] = static_cast<double>(std::filesystem::file_size(store->databasePath())) / 1024.0;
}
BENCHMARK(BM_StoreQuickCheckOfTheDemoStore)->Unit(benchmark::kMillisecond);

}  // namespace
