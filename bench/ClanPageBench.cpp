// (a) An emblem switched between two five-layer emblems: NodeEmblem::setEmblemLayers moving its
// layer nodes through the spares and pointing them at the other pictures, against building the
// five layer nodes afresh (a new emblem's buildLayerNodes). Goal: the switch at most 0.25x the
// fresh build. The layers' rows and pictures are the game server's demo content, on a headless
// 256 x 192 surface with the real object store and node factory.
//
// (b) The clan page's member list: 50 members copied from the clan manager, sorted by one of the
// nine orders and the visible cells filled again, as a sort choice or a clan update does it (the
// page over its bundled layout in the same scene). Argument: the order's index in the sort
// picker. Goal: under 0.5 ms per order.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "Product/ZPProductUserManager.h"
#include "BenchClanScreens.h"
#include "Clans/KaloClanManager.h"
#include "Clans/MyClanScreen.h"
#include "ClanEmblems/NodeEmblem.h"
#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/HostClock.h"
#include "Foundation/ZPSystem.h"
#include "Foundation/ZPThreading.h"
#include "HeadlessGL.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "MainThreadPump.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Networking/ZPUserObject.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "TempHome.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeWebImage.h"
#include "TestPaths.h"

namespace clan_page_bench {

const std::vector<std::string> kEmblemA = {"Backing_Shield_2", "Border_Ring_1", "Badge_Chevron_0", "Icon_Owl_3",
                                           "Effect_Glow_1"};
const std::vector<std::string> kEmblemB = {"Backing_Round_0", "Border_Laurel_1", "Badge_Cross_2", "Icon_Star_1",
                                           "Effect_Sparks_0"};

struct Scene {
    zpbench::ClanScreens screens;
    std::shared_ptr<ZPBaseResourceInfo> resources;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::shared_ptr<NodeBase> host;
    std::string error = "no GL context";
};

void addRow(const std::string& key)
{
    const std::size_t first = key.find('_');
    const std::string layer = key.substr(0, first);
    ZPZephrinObjectManager::sharedManager()->setRowValue(
        ZPRow("KaloEmblemLayer", {{"key", key}, {"name", key}, {"dateModified", "1"}, {"isActive", "1"},
                                  {"productTarget", "255"}, {"versionAvailable", "1"}, {"layer", layer},
                                  {"layerOffset", "0"}, {"rarity", key.substr(key.size() - 1)}, {"isFree", "0"}}));
}

Scene& scene()
{
    static Scene s = [] {
        Scene made;
        zpbench::startClanScreens(made.screens);
        made.error = made.screens.error;
        if (!made.error.empty())
            return made;
        for (const auto* emblem : {&kEmblemA, &kEmblemB})
            for (const std::string& key : *emblem)
                addRow(key);
        made.resources = std::make_shared<ZPBaseResourceInfo>("KaloMenu+UpgradeBuyScreen");
        made.controller = ZPNodeController::createNodeController();
        made.camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
        made.camera->setViewportSize(zcore::Size(256, 192));
        made.camera->setPPMOverride(1.0f);
        made.controller->setTransform(made.camera);
        made.host = ZPNodeFactory::sharedManager()->createNode("Base", nlohmann::json::object(), "Host", nullptr, "", "",
                                                               made.controller->getRootNode());
        // The pictures in the texture drawer first, as on a screen that has shown them: their
        // sizes size the layer nodes.
        std::shared_ptr<NodeEmblem> warm = ZPNodeFactory::create<NodeEmblem>(
            nlohmann::json{{"Dimensions", {{"Width", 420}, {"Height", 420}}}}, "Warm", made.resources, "", "Main", made.host);
        warm->onClusterLoaded();
        for (const auto* emblem : {&kEmblemA, &kEmblemB}) {
            warm->setEmblemLayers(*emblem);
            for (const auto& entry : warm->getLayerNodes()) {
                NodeWebImage& node = *entry.second;
                zptest::pumpMainThreadUntil([&node] {
                    return ZPDynamicTextureDrawer::sharedManager()->loadTextureAtPathIfNeeded(
                               node.texturePath, node.textureShader, node.textureScale, node.resizeToAlpha, false) ==
                           ZPDynamicTextureDrawer::StatusLoaded;
                }, std::chrono::milliseconds(1000));
            }
        }
        made.controller->removeNode(warm);
        made.error.clear();
        return made;
    }();
    return s;
}

std::shared_ptr<NodeEmblem> newEmblem(Scene& s)
{
    return ZPNodeFactory::create<NodeEmblem>(nlohmann::json{{"Dimensions", {{"Width", 420}, {"Height", 420}}}},
                                             "Emblem", s.resources, "", "Main", s.host);
}

// One switch of a loaded emblem to the other five layers (every node from the spares).
void BM_EmblemSwitchRecycled(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    std::shared_ptr<NodeEmblem> emblem = newEmblem(s);
    emblem->layerKeys = kEmblemA;
    emblem->onClusterLoaded();
    emblem->setEmblemLayers(kEmblemB);
    const int made = emblem->getLayerNodesCreated();
    bool toA = true;
    for (auto _ : state) {
        emblem->setEmblemLayers(toA ? kEmblemA : kEmblemB);
        toA = !toA;
        benchmark::DoNotOptimize(emblem->getLayerNodes().size());
    }
    if (emblem->getLayerNodesCreated() != made || emblem->getLayerNodes().size() != 5)
        state.SkipWithError("the switch made nodes or lost layers");
}
BENCHMARK(BM_EmblemSwitchRecycled)->Unit(benchmark::kMicrosecond);

// Five layer nodes built afresh for the same emblem, as without recycling.
void BM_EmblemFreshLayerNodes(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    bool toA = true;
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<NodeEmblem> emblem = newEmblem(s);
        emblem->layerKeys = toA ? kEmblemA : kEmblemB;
        toA = !toA;
        state.ResumeTiming();
        emblem->buildLayerNodes();
        benchmark::DoNotOptimize(emblem->getLayerNodes().size());
        state.PauseTiming();
        if (emblem->getLayerNodes().size() != 5)
            state.SkipWithError("a layer node was not built");
        s.controller->removeNode(emblem);
        emblem.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EmblemFreshLayerNodes)->Unit(benchmark::kMicrosecond);

// ---- (b) the member list ----

using nlohmann::json;

constexpr double kPageNow = 2000000000.0;
constexpr int kMembers = 50;

// Members with every field of the cell set, names and numbers spread so no order is trivial.
json members()
{
    json list = json::array();
    for (int i = 0; i < kMembers; ++i) {
        const int spread = (i * 37) % kMembers;
        list.push_back({{"ID", "member-" + std::to_string(i)}, {"name", std::string(1, char('A' + spread % 26)) + "member" + std::to_string(spread)},
                        {"avatar", "Colts"}, {"banner", "StarterGrey"}, {"title", "Sharpshooter"},
                        {"dateLastSession", kPageNow * 1000 - 3.6e6 * spread}, {"clan", "clan-1"},
                        {"clanRole", i % 4}, {"clanXP", 100 + spread}, {"clanPeriod", 3306}, {"clanLastXP", 50 + i},
                        {"clanLastPeriod", 3305}, {"clanXPTotal", 1000 * spread}, {"skill", 1000 + (i * 13) % 97},
                        {"points", 300 * ((i * 7) % kMembers)}, {"stars", i % 5}});
    }
    return list;
}

struct ShownPage {
    std::shared_ptr<NodeCollectionViewer> viewer;
    std::string error;
};

ShownPage& shownPage()
{
    static ShownPage b = [] {
        ShownPage made;
        Scene& s = scene();
        made.error = s.error;
        if (!made.error.empty())
            return made;
        // The banner the cells name, as the store holds it after a sync.
        ZPZephrinObjectManager::sharedManager()->setRowValue(ZPRow(
            "KaloProfileBanner", {{"key", "StarterGrey"}, {"name", "Starter"}, {"isActive", "1"}, {"productTarget", "255"}}));
        ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(kPageNow);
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
            zpbench::drawClanFrame(s.screens);
        made.viewer = page->typedNodeNamed<NodeCollectionViewer>("CollectionViewer2", "ClanPageBench");
        if (!page->isScreenActive() || !made.viewer || page->members.size() != kMembers)
            made.error = "the clan page did not load with the clan's members";
        return made;
    }();
    return b;
}

void BM_SortAndFillMembers(benchmark::State& state)
{
    ShownPage& b = shownPage();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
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
