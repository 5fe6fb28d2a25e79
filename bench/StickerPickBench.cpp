// The sticker extension's browser load: StickerManager::setupStickers over 60 stock stickers and
// 200 user stickers in a fresh app-group folder (the stock list, the coordinated index read, the
// front insertion into the filters and "All").
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "Shared/AppGroup.h"
#include "Shared/StickerManager.h"

namespace {

constexpr int kStockStickers = 60;
constexpr int kUserStickers = 200;

void writeBenchFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A private container and bundle, filled once per process.
void prepareStickerStore()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    char folderTemplate[] = "/tmp/sticker-bench-XXXXXX";
    const std::string root = mkdtemp(folderTemplate);
    // The folder goes with the process.
    static const struct RemoveAtExit {
        std::string path;
        ~RemoveAtExit() { std::filesystem::remove_all(path); }
    } removeAtExit {root};
    setenv("KALOVEX_APP_GROUP_DIR", (root + "/group").c_str(), 1);
    AppGroup::setLogSink([](const std::string&) {});

    const char* const keys[] = {"Pistols", "Rifles", "Shotguns", "Other"};
    nlohmann::json stock = nlohmann::json::object();
    stock["OrderedKeys"] = nlohmann::json::array();
    for (int k = 0; k < 4; ++k) {
        stock["OrderedKeys"].push_back(keys[k]);
        nlohmann::json filter = nlohmann::json::object();
        filter["header_text"] = std::string(keys[k]) + " STICKERS";
        filter["stickers"] = nlohmann::json::array();
        for (int i = 0; i < kStockStickers / 4; ++i) {
            nlohmann::json entry = nlohmann::json::object();
            entry["file_name"] = "Stickers/" + std::string(keys[k]) + std::to_string(i) + ".png";
            entry["display_name"] = std::string(keys[k]) + " " + std::to_string(i);
            filter["stickers"].push_back(entry);
        }
        stock[keys[k]] = filter;
    }
    writeBenchFile(root + "/StockStickers.json", stock.dump());
    writeBenchFile(root + "/image.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(2000, 'x'));

    StickerManager& store = StickerManager::sharedStickerManager();
    store.setBundlePath(root);
    std::time_t moment = 1700000000;
    store.setClock([&moment] { return moment++; });
    for (int i = 0; i < kUserStickers; ++i)
        store.addUserSticker(root + "/image.png", "Design " + std::to_string(i), keys[i % 5 == 4 ? 3 : i % 4]);
    store.setClock([] { return std::time(nullptr); });
}

void setupStickersBench(benchmark::State& state)
{
    prepareStickerStore();
    StickerManager& store = StickerManager::sharedStickerManager();
    for (auto _ : state) {
        store.setupStickers();
        benchmark::DoNotOptimize(store.getNumStickersOfType("All"));
    }
    if (store.getNumStickersOfType("All") != static_cast<std::size_t>(kStockStickers + kUserStickers))
        state.SkipWithError("the store did not load every sticker");
}

const bool stickerPickBenchRegistered = [] {
    benchmark::RegisterBenchmark("StickerManager::setupStickers", setupStickersBench)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
