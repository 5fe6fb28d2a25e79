// Items: reading and writing a gun with 12 attachments, a skin on every item and 40 stickers,
// in plain and compressed form, beside a plain parse and dump of the same text; and 100
// pushes onto the edit stack.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Items/ZPItem.h"
#include "Items/ZPItemEditStack.h"

namespace {

// The seed changes only colour values, so skins of different seeds keep the same shape: with seed
// 12, zone0 starts at 372 % 256 = 116.
nlohmann::json benchItemSkin(int seed, int stickers)
{
    nlohmann::json skin = {{"Z", nlohmann::json::object()}};
    for (int i = 0; i < 4; ++i)
        skin["Z"]["zone" + std::to_string(i)] = {(seed * 31 + i * 7) % 256, (i * 50) % 256, 30};
    skin["Z"]["grip"] = {{"P", "Camo"}, {"Z", {{"0", {10, 20, 30}}, {"1", {40, 50, seed % 256}}}}};
    // Stickers are dealt round three lists, "0" to "2": 16 give lists of 6, 5 and 5. The first
    // push into a missing key turns its null into an array, and with no stickers "S" is never
    // created.
    for (int i = 0; i < stickers; ++i)
        skin["S"][std::to_string(i % 3)].push_back({{"K", "sticker" + std::to_string(i % 7)}, {"X", i * 0.01}, {"Y", 0.5}, {"R", 0.25}});
    return skin;
}

std::shared_ptr<ZPItem> benchGun()
{
    nlohmann::json gun = {{"T", "KaloGun"}, {"K", "BenchGun"}, {"N", "Bench design"}};
    gun["M"] = nlohmann::json::parse(R"([{"MN": "StockMount", "MT": 1, "N": "Stock", "P": 0.25},
                                          {"MN": "", "MT": 2, "N": "FireSelector", "ST": 1}])");
    gun["S"] = benchItemSkin(0, 16);
    for (int i = 0; i < 12; ++i) {
        const std::string mount = "Mount" + std::to_string(i % 4);
        nlohmann::json attachment = {{"K", "Part" + std::to_string(i)}};
        // The extra pair of braces makes "M" an array holding one object, the same form as the
        // gun's own list; without it "M" would be a bare object.
        attachment["M"] = {{{"MN", mount}, {"MT", 1}, {"N", "Attach"}, {"P", 1.0 - i * 0.05}}};
        // Seeds 1 to 12 keep each attachment's colours apart from the gun's, which uses 0. Two
        // stickers each add 24 to the gun's 16, making 40.
        attachment["S"] = benchItemSkin(i + 1, 2);
        // Twelve parts over four mounts put three on each: Mount0 holds Part0, Part4 and Part8.
        gun["A"][mount].push_back(attachment);
    }
    return std::make_shared<ZPItem>(gun, nullptr);
}

void BM_ItemReadPlain(benchmark::State& state)
{
    // The text is made before the loop, so only parsing, building the item and freeing both are
    // timed.
    const std::string text = benchGun()->flatten(true).dump();
    for (auto _ : state)
        benchmark::DoNotOptimize(std::make_shared<ZPItem>(nlohmann::json::parse(text), nullptr));
}
BENCHMARK(BM_ItemReadPlain);

void BM_ItemReadCompressed(benchmark::State& state)
{
    const std::string text = benchGun()->flattenAndCompress(true, nullptr).dump();
    for (auto _ : state)
        benchmark::DoNotOptimize(std::make_shared<ZPItem>(nlohmann::json::parse(text), nullptr));
}
BENCHMARK(BM_ItemReadCompressed);

void BM_JSONParsePlainText(benchmark::State& state)
{
    // This is the same text as BM_ItemReadPlain reads, so the gap between the two figures is the
    // cost of the item itself.
    const std::string text = benchGun()->flatten(true).dump();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
}
BENCHMARK(BM_JSONParsePlainText);

void BM_ItemWritePlain(benchmark::State& state)
{
    auto gun = benchGun();
    for (auto _ : state)
        benchmark::DoNotOptimize(gun->flatten(true).dump());
}
BENCHMARK(BM_ItemWritePlain);

void BM_ItemWriteCompressed(benchmark::State& state)
{
    auto gun = benchGun();
    for (auto _ : state)
        benchmark::DoNotOptimize(gun->flattenAndCompress(true, nullptr).dump());
}
BENCHMARK(BM_ItemWriteCompressed);

void BM_JSONDumpPlainText(benchmark::State& state)
{
    // Flattening happens once, outside the loop; BM_ItemWritePlain repeats it in every pass.
    const nlohmann::json value = benchGun()->flatten(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(value.dump());
}
BENCHMARK(BM_JSONDumpPlainText);

void BM_EditStack100Pushes(benchmark::State& state)
{
    auto gun = benchGun();
    for (auto _ : state) {
        // A new stack in each pass keeps the height from carrying over, so its set-up and
        // destruction are timed too. The reported time covers all 100 pushes: 2 ms would mean 20
        // us a push.
        ZPItemEditStack stack;
        for (int i = 0; i < 100; ++i)
            stack.pushItem(gun, ZPItemEditStack::Skin);
        benchmark::DoNotOptimize(stack.stackHeight());
    }
}
BENCHMARK(BM_EditStack100Pushes)->Unit(benchmark::kMillisecond);

}  // namespace
