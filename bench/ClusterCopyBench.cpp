// A bundled cluster added to a node controller on a headless 256 x 192 surface, as a screen
// adds it: the nodes made by the package, then loaded into the tree (each widget makes its
// parts). CPU time of the add; taking the nodes out again is not timed.
//   BM_ClusterBuilt   the package keeps nothing, so every add builds the nodes from the layout.
//   BM_ClusterCopied  the package keeps the cluster's nodes (after its second build) and every
//                     add copies them; the "copied" counter is 1 when every add was a copy.
// The clusters: the message popup's window (the staff warning of the trade negotiation: texts,
// a multi-line text), the clan rewards page (156 nodes: buttons, bars, boxes, texts, touches)
// and the text viewer (a scroll container and a button).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "App/AppDelegate.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "ScreenBenchKit.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPResourcePackage.h"

namespace cluster_copy_bench {

struct Cluster {
    const char* package;
    const char* name;
};

const std::vector<Cluster>& clusters()
{
    static const std::vector<Cluster> list = {
        {"KaloMenu+ZPEasyPopupScreen", "Window"},
        {"KaloMenu+ClanRewardsScreen", "Main"},
        {"KaloMenu+ZPTextViewerScreen", "Main"},
    };
    return list;
}

struct Scene {
    zpbench::ScreenBenchKit kit;
    std::shared_ptr<ZPNodeController> controller;
    std::string error;
};

Scene& scene()
{
    static Scene* const made = [] {
        auto* s = new Scene();  // kept: the store's threads outlive statics
        s->error = s->kit.start(256, 192, [] { setupProductManager(); });
        if (!s->error.empty())
            return s;
        s->controller = ZPNodeController::createNodeController();
        auto camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(-128.0f, -96.0f, 256.0f, 192.0f), 0.0f,
                                                               0.0f, false, false);
        camera->setViewportSize(zcore::Size(256.0f, 192.0f));
        s->controller->setTransform(camera);
        return s;
    }();
    return *made;
}

// The cluster's nodes under the root, loaded; their count, or 0 when the package made none.
std::size_t addCluster(ZPNodeController& controller, ZPResourcePackage& package, const Cluster& cluster)
{
    const std::shared_ptr<NodeRoot> root = package.createClusterWithName(cluster.name, zcore::Size(256.0f, 192.0f));
    if (!root)
        return 0;
    const std::vector<std::shared_ptr<NodeBase>> nodes = root->getChildren();
    controller.addNodesAndInitializeTree(nodes, *controller.getRootNode(), false);
    return nodes.size();
}

void clearTree(ZPNodeController& controller)
{
    for (const auto& node : std::vector<std::shared_ptr<NodeBase>>(controller.getRootNode()->getChildren()))
        controller.removeNode(node);
}

void runAdd(benchmark::State& state, bool keep)
{
    Scene& s = scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const Cluster& cluster = clusters()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(cluster.package) + " " + cluster.name);
    const std::shared_ptr<ZPResourcePackage> package =
        s.controller->loadOrGetResourcePackageInCacheForBaseResourceID(cluster.package);
    if (!package) {
        state.SkipWithError("the bundled package did not load");
        return;
    }
    package->forgetClusterTemplates();
    // Built twice before: the textures and fonts are loaded, and a kept cluster is kept.
    for (int i = 0; i < 2; ++i) {
        if (addCluster(*s.controller, *package, cluster) == 0) {
            state.SkipWithError("the cluster made no nodes");
            return;
        }
        clearTree(*s.controller);
    }
    const std::size_t copiedBefore = package->getCopiedClusterCount();
    for (auto _ : state) {
        state.PauseTiming();
        clearTree(*s.controller);
        if (!keep)
            package->forgetClusterTemplates();
        state.ResumeTiming();
        benchmark::DoNotOptimize(addCluster(*s.controller, *package, cluster));
    }
    clearTree(*s.controller);
    state.counters["copied"] = static_cast<double>(package->getCopiedClusterCount() - copiedBefore) /
                               static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_ClusterBuilt(benchmark::State& state) { runAdd(state, false); }
BENCHMARK(BM_ClusterBuilt)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_ClusterCopied(benchmark::State& state) { runAdd(state, true); }
BENCHMARK(BM_ClusterCopied)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace cluster_copy_bench
