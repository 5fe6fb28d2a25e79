// The avatar selection and a points board on a headless 256 x 192 surface, their bundled
// layouts installed by the start-up scan, over 300 look items in the store: 100 avatars, 100
// banners and 100 titles (a third on each side, a third on both), a third of each collected
// (free or owned) and the rest spread over the six rarities.
//
// BM_AvatarSelectLoad: the selection's layout loaded and built (ZPScreen::loadAll: the four
// lists from the store, the preview, the three viewers filled through their delegate) and the
// first step of the viewers, which places and fills the cells in view. Wall time. Goal: under
// 10 ms.
//
// BM_AvatarSelectTabSwitch: the rebuild at the middle of a tab switch between avatars and
// banners: the step of the three viewers that crosses the middle of their transition, which
// asks the screen for the other tab's sections and fills the cells in view. Goal: under 4 ms
// (a quarter of a 60 Hz frame).
//
// BM_BoardCellsFilled: a points board of 100 rows rebuilt and its cells in view filled (place,
// avatar, name and points). Goal: under 2 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "Product/ZPProductUserManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Profile/AvatarSelectScreen.h"
#include "Profile/TopPointsScreen.h"
#include "GameScreenBench.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeCollectionViewer.h"

namespace profile_items_bench {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kPerTable = 100;
constexpr int kBoardRows = 100;

bool putRow(ZPZephrinObjectManager* store, const std::string& table, std::unordered_map<std::string, std::string> row)
{
    row.emplace("isActive", "1");
    // Every product target: the bench's product manager answers none of its own.
    row.emplace("productTarget", "255");
    row.emplace("dateModified", "1");
    return store->setRowValue(ZPRow(table, std::move(row)));
}

bool putLooks(ZPZephrinObjectManager* store)
{
    const char* positions[] = {"Left", "Right", "Both"};
    bool stored = true;
    const std::pair<const char*, const char*> tables[] = {
        {"KaloCollectableAvatars", "Avatar"}, {"KaloProfileBanner", "Banner"}, {"KaloProfileTitle", "Title"}};
    for (const auto& [table, prefix] : tables)
        for (int i = 0; i < kPerTable && stored; ++i) {
            const std::string key = prefix + std::to_string(i);
            // Every third item is collected: free, or owned every other time.
            const bool collected = i % 3 == 0;
            const bool free = collected && i % 2 == 0;
            stored = putRow(store, table,
                            {{"key", key}, {"name", "Item " + key}, {"isFree", free ? "1" : "0"},
                             {"rarity", std::to_string(i % 6)}, {"position", positions[i % 3]}});
            if (stored && collected && !free)
                stored = putRow(store, "KaloOwnedItems",
                                {{"key", std::string(table) + "+" + key}, {"itemType", table}, {"itemKey", key}});
        }
    return stored;
}

struct ProfileBench {
    zpbench::ScreenBenchKit kit;
    std::string error;
};

ProfileBench& profileBench()
{
    static ProfileBench b = [] {
        ProfileBench made;
        made.error = zpbench::startGameScreens(made.kit, kWidth, kHeight);
        if (!made.error.empty())
            return made;
        if (!putLooks(ZPZephrinObjectManager::sharedManager())) {
            made.error = "the look items did not store";
            return made;
        }
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        user->name = "Bench Player";
        user->avatar = "Avatar0";
        user->banner = "Banner0";
        user->leftTitle = "Title0";
        user->rightTitle = "Title3";
        return made;
    }();
    return b;
}

// The selection shown and settled; null (with the error set) when its lists did not come up.
AvatarSelectScreen* showSelection(ProfileBench& b)
{
    ZPScreen::hideAll();
    for (int i = 0; i < 60; ++i)
        b.kit.frame();
    AvatarSelectScreen::showScreen();
    for (int i = 0; i < 90; ++i)
        b.kit.frame();
    AvatarSelectScreen* screen = AvatarSelectScreen::screen();
    auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(screen->nodeNamed("CollectionViewer", false, nullptr));
    std::size_t avatars = 0;
    for (const ProfileItemGroup& group : screen->avatarGroups)
        avatars += group.keys.size();
    if (!screen->isScreenLoaded() || !viewer || avatars != kPerTable || viewer->activeCells.empty()) {
        b.error = std::string("the selection did not come up (") + (screen->isScreenLoaded() ? "loaded, " : "not loaded, ") +
                  std::to_string(avatars) + " avatars listed, " +
                  std::to_string(ZPZephrinObjectManager::sharedManager()->getPackagesForType("KaloCollectableAvatars").size()) +
                  " stored)";
        return nullptr;
    }
    return screen;
}

std::shared_ptr<NodeCollectionViewer> viewerNamed(ZPScreen* screen, const char* name)
{
    return std::dynamic_pointer_cast<NodeCollectionViewer>(screen->nodeNamed(name, false, nullptr));
}

void BM_AvatarSelectLoad(benchmark::State& state)
{
    ProfileBench& b = profileBench();
    AvatarSelectScreen* screen = b.error.empty() ? showSelection(b) : nullptr;
    if (!screen) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    std::size_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        screen->unloadAll();
        state.ResumeTiming();
        screen->loadAll();
        if (auto viewer = viewerNamed(screen, "CollectionViewer")) {
            viewer->advanceByTime(1.0f / 60.0f);
            cells = viewer->activeCells.size();
        }
    }
    std::size_t items = 0;
    for (const auto* groups : {&screen->avatarGroups, &screen->bannerGroups, &screen->leftTitleGroups,
                               &screen->rightTitleGroups})
        for (const ProfileItemGroup& group : *groups)
            items += group.keys.size();
    state.counters["listed"] = static_cast<double>(items);
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_AvatarSelectLoad)->Unit(benchmark::kMicrosecond);

void BM_AvatarSelectTabSwitch(benchmark::State& state)
{
    ProfileBench& b = profileBench();
    AvatarSelectScreen* screen = b.error.empty() ? showSelection(b) : nullptr;
    if (!screen) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    const char* names[] = {"CollectionViewer", "LeftTitleCollectionViewer", "RightTitleCollectionViewer"};
    std::shared_ptr<NodeCollectionViewer> viewers[3];
    for (int i = 0; i < 3; ++i)
        viewers[i] = viewerNamed(screen, names[i]);
    bool toBanners = true;
    for (auto _ : state) {
        state.PauseTiming();
        screen->handleNodeActivity(toBanners ? "bannerTabTapped" : "avatarTabTapped", nullptr, NodeActivityData());
        toBanners = !toBanners;
        for (const auto& viewer : viewers)
            viewer->advanceByTime(0.37f);
        state.ResumeTiming();
        // The step across the middle: the content of the other tab.
        for (const auto& viewer : viewers)
            viewer->advanceByTime(1.0f / 60.0f);
        state.PauseTiming();
        for (const auto& viewer : viewers)
            viewer->advanceByTime(0.4f);
        state.ResumeTiming();
    }
    state.counters["cells"] = static_cast<double>(viewers[0]->activeCells.size());
    state.counters["shownTab"] = static_cast<double>(screen->shownTab);
}
BENCHMARK(BM_AvatarSelectTabSwitch)->Unit(benchmark::kMicrosecond);

void BM_BoardCellsFilled(benchmark::State& state)
{
    ProfileBench& b = profileBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    ZPScreen::hideAll();
    for (int i = 0; i < 60; ++i)
        b.kit.frame();
    TopPointsScreen* board = TopPointsScreen::screen();
    nlohmann::json players = nlohmann::json::array();
    for (int i = 0; i < kBoardRows; ++i)
        players.push_back({{"ID", "P" + std::to_string(i)},
                           {"name", "Player " + std::to_string(i)},
                           {"avatar", "Avatar" + std::to_string(i % kPerTable)},
                           {"points", 1000000 - 977 * i}});
    board->players = players;
    board->showWithTransition(ZPTransitionType::LayDown);
    for (int i = 0; i < 90; ++i)
        b.kit.frame();
    auto viewer = viewerNamed(board, "CollectionViewer");
    if (!viewer || viewer->totalItems != kBoardRows || viewer->activeCells.empty()) {
        state.SkipWithError("the board did not come up");
        return;
    }
    for (auto _ : state) {
        viewer->reloadItems(false, false, true);
        viewer->advanceByTime(1.0f / 60.0f);
    }
    state.counters["rows"] = static_cast<double>(viewer->totalItems);
    state.counters["cells"] = static_cast<double>(viewer->activeCells.size());
}
BENCHMARK(BM_BoardCellsFilled)->Unit(benchmark::kMicrosecond);

}  // namespace profile_items_bench
