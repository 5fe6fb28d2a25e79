// The clan page's member list: 50 members copied from the clan manager, sorted by one of the
// nine orders and the visible cells filled again, as a sort choice or a clan update does it
// (the page over its bundled layout on a headless 256 x 192 surface). Argument: the order's
// index in the sort picker. Goal: under 0.5 ms per order.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "AppShell/ZPProductUserManager.h"
#include "BenchClanScreens.h"
#include "Clans/KaloClanManager.h"
#include "Clans/MyClanScreen.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Widgets/NodeCollectionViewer.h"

namespace clan_page_bench {

using nlohmann::json;

constexpr double kNow = 2000000000.0;
constexpr int kMembers = 50;

// Members with every field of the cell set, names and numbers spread so no order is trivial.
json members()
{
    json list = json::array();
    for (int i = 0; i < kMembers; ++i) {
        const int spread = (i * 37) % kMembers;
        list.push_back({{"ID", "member-" + std::to_string(i)}, {"name", std::string(1, char('A' + spread % 26)) + "member" + std::to_string(spread)},
                        {"avatar", "Colts"}, {"banner", "StarterGrey"}, {"title", "Sharpshooter"},
                        {"dateLastSession", kNow * 1000 - 3.6e6 * spread}, {"clan", "clan-1"},
                        {"clanRole", i % 4}, {"clanXP", 100 + spread}, {"clanPeriod", 3306}, {"clanLastXP", 50 + i},
                        {"clanLastPeriod", 3305}, {"clanXPTotal", 1000 * spread}, {"skill", 1000 + (i * 13) % 97},
                        {"points", 300 * ((i * 7) % kMembers)}, {"stars", i % 5}});
    }
    return list;
}

struct ShownPage {
    zpbench::ClanScreens screens;
    std::shared_ptr<NodeCollectionViewer> viewer;
};

ShownPage& shownPage()
{
    static ShownPage b = [] {
        ShownPage made;
        zpbench::startClanScreens(made.screens);
        if (!made.screens.error.empty())
            return made;
        // The banner the cells name, as the store holds it after a sync.
        ZPZephrinObjectManager::sharedManager()->setRowValue(ZPRow(
            "KaloProfileBanner", {{"key", "StarterGrey"}, {"name", "Starter"}, {"isActive", "1"}, {"productTarget", "255"}}));
        ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(kNow);
        ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>("member-0", "secret"));
        ZPProductUserManager::sharedManager()->clan = "clan-1";
        KaloClanManager* manager = KaloClanManager::sharedManager();
        manager->userID = "member-0";
        manager->setClan({{"ID", "clan-1"}, {"name", "Night Owls"}, {"tag", "NOWL"}, {"XP", 12500},
                          {"members", kMembers}, {"leader", "member-3"},
                          {"roleNames", {"Member", "Officer", "Co-Leader", "Leader"}}});
        manager->setMembers(members());
        for (int i = 0; i < kMembers; i += 3)
            manager->activeMembers.insert("member-" + std::to_string(i));
        MyClanScreen* page = MyClanScreen::screen();
        page->show();
        for (int i = 0; i < 5; ++i)
            zpbench::drawClanFrame(made.screens);
        made.viewer = page->typedNodeNamed<NodeCollectionViewer>("CollectionViewer2", "ClanPageBench");
        if (!page->isScreenActive() || !made.viewer || page->members.size() != kMembers)
            made.screens.error = "the clan page did not load with the clan's members";
        return made;
    }();
    return b;
}

void BM_SortAndFillMembers(benchmark::State& state)
{
    ShownPage& b = shownPage();
    if (!b.screens.error.empty()) {
        state.SkipWithError(b.screens.error.c_str());
        return;
    }
    MyClanScreen* page = MyClanScreen::screen();
    const std::string order = MyClanScreen::sortTitles()[static_cast<size_t>(state.range(0))];
    state.SetLabel(order);
    page->sortKey = order;
    for (auto _ : state) {
        // Every pass starts from the manager's (unordered) list, as the viewer's content call does;
        // the viewer fills the cells that are in view on its next step.
        b.viewer->reloadItems(false, false, true);
        b.viewer->advanceByTime(0.0f);
        benchmark::DoNotOptimize(page->members.data());
    }
    if (page->members.size() != kMembers || b.viewer->activeCells.empty())
        state.SkipWithError("the list lost members or shows no cell");
}
BENCHMARK(BM_SortAndFillMembers)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

}  // namespace clan_page_bench
