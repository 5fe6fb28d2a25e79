// The friends board on a headless 256 x 192 surface with its bundled layout installed by the
// start-up scan.
//
// BM_FriendsReplyToRebuiltScreen: a "GetMultipleUsers" reply of 50 friends taken by the shown
// board: the reply checked, the own entry added, the 51 rows sorted by points, the screen
// unloaded and loaded again (the viewer rebuilt through its delegate) and the first step of the
// viewer, which places and fills the cells in view. Wall time. Goal: under 6 ms.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "Product/ZPProductUserManager.h"
#include "Profile/FriendsScreen.h"
#include "GameScreenBench.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeCollectionViewer.h"

namespace friends_bench {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kFriends = 50;

struct FriendsBenchState {
    zpbench::ScreenBenchKit kit;
    std::string error;
};

FriendsBenchState& friendsBench()
{
    static FriendsBenchState b = [] {
        FriendsBenchState made;
        made.error = zpbench::startGameScreens(made.kit, kWidth, kHeight);
        if (!made.error.empty())
            return made;
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        user->name = "Bench Player";
        user->points = 2500;
        return made;
    }();
    return b;
}

nlohmann::json reply()
{
    nlohmann::json users = nlohmann::json::array();
    for (int i = 0; i < kFriends; ++i)
        users.push_back({{"ID", "Friend" + std::to_string(i)}, {"name", "Friend " + std::to_string(i)},
                         {"avatar", "Avatar" + std::to_string(i % 6)}, {"points", (i * 7919) % 5000},
                         {"tradeFlags", 0}, {"tradeActions", 0}, {"tradeFairScore", i % 11},
                         {"tradePoliteScore", (i * 3) % 11}, {"dateModified", 1.7e12 - i * 3.6e6}});
    return users;
}

void BM_FriendsReplyToRebuiltScreen(benchmark::State& state)
{
    FriendsBenchState& b = friendsBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    ZPScreen::hideAll();
    FriendsScreen::loadAndShow();
    for (int i = 0; i < 90; ++i)
        b.kit.frame();
    FriendsScreen* screen = FriendsScreen::screen();
    if (!screen->isScreenActive()) {
        state.SkipWithError("the friends board did not come up");
        return;
    }
    const nlohmann::json users = reply();
    std::size_t cells = 0;
    for (auto _ : state) {
        screen->rebuildWithReply(users);
        if (auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(screen->nodeNamed("CollectionViewer", false, nullptr))) {
            viewer->advanceByTime(1.0f / 60.0f);
            cells = viewer->activeCells.size();
        }
    }
    state.counters["rows"] = static_cast<double>(screen->friendsList.size());
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_FriendsReplyToRebuiltScreen)->Unit(benchmark::kMicrosecond);

}  // namespace friends_bench
