// Skins: writing an item skin of 40 zones and 20 stickers in its compact form and reading it
// back, beside a plain dump and parse of the same text; and a full redraw of a 1024 x 1024
// texture group with 16 zones on the headless context.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchGL.h"
#include "Platform/ZPPlatform.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/ZPTextureGroupSkinner.h"

namespace {

// Builds a fixed skin from the index alone, so both JSON benchmarks work on equal data. Ten of the
// 40 zones (every fourth) are pattern objects with four nested zones; the other 30 are plain
// three-number arrays.
ItemSkinValue benchSkin()
{
    nlohmann::json skin = {{"Z", nlohmann::json::object()}, {"S", nlohmann::json::object()}};
    for (int i = 0; i < 40; ++i) {
        const std::string name = std::to_string(i);
        if (i % 4 == 0) {
            nlohmann::json zones = nlohmann::json::object();
            for (int j = 0; j < 4; ++j)
                zones[std::to_string(j)] = {(i * 7 + j) % 256, (j * 50) % 256, 30, 200};
            skin["Z"][name] = {{"P", "pattern" + std::to_string(i % 3)}, {"TR", i * 3.5}, {"Z", zones}};
        } else {
            // Zone 5, for example, gets [65, 25, 200].
            skin["Z"][name] = {(i * 13) % 256, (i * 5) % 256, (i % 3) * 100};
        }
    }
    // The 20 stickers fall under keys "0" to "3", five each. A key's first push_back turns its
    // null value into an array.
    for (int i = 0; i < 20; ++i)
        skin["S"][std::to_string(i % 4)].push_back(
            {{"K", "sticker" + std::to_string(i % 6)}, {"R", i * 0.1}, {"X", i * 0.04}, {"Y", 0.5}});
    return ItemSkinValue(skin, nullptr);
}

void BM_SkinCompressAndRead(benchmark::State& state)
{
    const ItemSkinValue skin = benchSkin();
    for (auto _ : state) {
        // A fresh table each round keeps entries from an earlier round out of this one. The read
        // below must get the same table the write was given.
        nlohmann::json table = nlohmann::json::array();
        const nlohmann::json written = skin.flattenAndCompress(&table);
        const ItemSkinValue back(written, &table);
        benchmark::DoNotOptimize(back.zones.size());
    }
}
BENCHMARK(BM_SkinCompressAndRead);

void BM_PlainJSONDumpAndParse(benchmark::State& state)
{
    nlohmann::json table = nlohmann::json::array();
    const nlohmann::json written = benchSkin().flattenAndCompress(&table);
    // The text holds the table beside the skin, since the compact form is read back with both.
    // Building it stays outside the timed loop.
    const nlohmann::json stored = {{"skin", written}, {"table", table}};
    for (auto _ : state) {
        const std::string text = stored.dump();
        const nlohmann::json back = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(back.size());
    }
}
BENCHMARK(BM_PlainJSONDumpAndParse);

// The zone formula in writeGroup divides by 256, a quarter of this side. Another side without a
// matching divisor changes the zone count, and the check for 16 fails.
constexpr int kGroupSide = 1024;

// 16 zones in a 4 x 4 grid.
std::string writeGroup()
{
    const std::string folder = ZPPlatform::getNoBackupPath() + "/skinbench";
    const std::string id = folder + "/item@ZP1X.png";
    std::filesystem::create_directories(folder);
    std::vector<unsigned char> white(static_cast<std::size_t>(kGroupSide) * kGroupSide * 4, 255);
    std::vector<unsigned char> zones(white.size());
    for (int y = 0; y < kGroupSide; ++y)
        for (int x = 0; x < kGroupSide; ++x) {
            unsigned char* p = &zones[(static_cast<std::size_t>(y) * kGroupSide + x) * 4];
            p[0] = 0;
            p[1] = 0;
            // The blue channel carries the zone number, 1 to 16 row by row: the pixel at x 600, y
            // 300 gives 1 + 1 * 4 + 2 = 7.
            p[2] = static_cast<unsigned char>(1 + (y / 256) * 4 + x / 256);
            p[3] = 255;
        }
    ZPPlatform::saveBufferToPNG(white.data(), id, kGroupSide, kGroupSide);
    ZPPlatform::saveBufferToPNG(white.data(), folder + "/item-Color@ZP1X.png", kGroupSide, kGroupSide);
    ZPPlatform::saveBufferToPNG(white.data(), folder + "/item-Normal@ZP1X.png", kGroupSide, kGroupSide);
    ZPPlatform::saveBufferToPNG(zones.data(), folder + "/item-SkinInfo@ZP1X.png", kGroupSide, kGroupSide);
    return id;
}

void BM_FullRedraw16Zones(benchmark::State& state)
{
    // Declared before the skinner, so on every return path the skinner is destroyed while the
    // context still exists.
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    ZPOpenGLManager* manager = zpbench::startHeadlessGL(home, gl, 64);
    if (manager == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    manager->loadShaders();
    manager->setStartThreadState();
    const std::string id = writeGroup();
    nlohmann::json zones;
    auto skinner = std::make_shared<ZPTextureGroupSkinner>(10.0f, nullptr, zones, id, false);
    // Without this check a group that failed to load would be timed as a very fast redraw.
    if (skinner->getZoneData().size() != 16) {
        state.SkipWithError("the texture group did not load");
        return;
    }
    std::shared_ptr<ItemSkinValue> skins[2];
    for (int k = 0; k < 2; ++k) {
        nlohmann::json skin = {{"Z", nlohmann::json::object()}};
        // The first number is 0 in one skin and 200 in the other, so no zone matches between them.
        // The second peaks at 240 for zone 16.
        for (int zone = 1; zone <= 16; ++zone)
            skin["Z"][std::to_string(zone)] = {k * 200, zone * 15, 100};
        skins[k] = std::make_shared<ItemSkinValue>(skin, nullptr);
    }
    int turn = 0;
    for (auto _ : state) {
        // Every zone differs from the last skin: all 16 are drawn and copied back.
        skinner->setNewSkin(skins[turn++ % 2], "1", ZPTextureGroupSkinner::ZPSkinModeNormal);
        // GL calls may return before the work is done; waiting here puts the drawing itself inside
        // the measured time.
        glFinish();
    }
    skinner.reset();
}
BENCHMARK(BM_FullRedraw16Zones)->Unit(benchmark::kMillisecond);

}  // namespace
