// Building a screen-sized node tree from its JSON layout, and one frame's world matrices.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

using nlohmann::json;

namespace {

// Counts layout entries only; the controller's root node comes on top, hence the + 1 in the matrix
// benchmark.
constexpr int kTreeNodes = 2000;

// A layout entry: a name, a node description and the children, the way a cluster nests them.
json layoutEntry(int& counter, int depth)
{
    // The shared counter numbers entries parent first across the whole layout. All values below
    // derive from n, so each run builds the same tree. Entry 10, for example, gets sprite
    // "icon_10", X 37.5, layer 2 and tag "row0", and both optional blocks.
    const int n = counter++;
    json description = {
        {"Type", depth == 0 ? "Panel" : "NodeBase"},
        {"Sprite", n % 3 == 0 ? "1x1" : "icon_" + std::to_string(n % 17)},
        {"Position", {{"X", (n % 7) * 12.5}, {"Y", (n % 5) * -8.0}, {"Z", 0.0}}},
        {"LayerField", n % 4},
        {"Color", json::array({1.0, 0.9, 0.8, 1.0})},
        {"RenderEnabled", true},
        {"Tags", json::array({"row" + std::to_string(n % 10)})},
    };
    // Only even entries come here, so n % 8 is 0, 2, 4 or 6 and the rotation 0, 30, 60 or 90.
    if (n % 2 == 0)
        description["Transformation"] = {{"Scale", {{"X", 1.5}, {"Y", 1.5}, {"Z", 1.0}}},
                                         {"Rotation", {{"X", 0.0}, {"Y", 0.0}, {"Z", (n % 8) * 15.0}}},
                                         {"Anchor", {{"X", 4.0}, {"Y", 0.0}, {"Z", 0.0}}}};
    if (n % 5 == 0)
        description["Dimensions"] = {{"Width", 40.0}, {"Height", 20.0}};
    // Children is present even on leaves, because buildEntry reads it through a const reference,
    // where a missing key is not allowed.
    return json{{"Name", "node" + std::to_string(n)}, {"Description", description}, {"Children", json::array()}};
}

// Panels of rows of cells of items: four levels, kTreeNodes entries in all.
json makeLayout()
{
    int counter = 0;
    json panels = json::array();
    // A full panel has 1 + 4 * (1 + 6 * (1 + 3)) = 101 entries. Nineteen make 1919, and the
    // twentieth takes the last 81: itself, three full rows and a fourth row with a single full
    // cell. Every inner loop tests the counter too, so the total stops at exactly kTreeNodes.
    while (counter < kTreeNodes) {
        json panel = layoutEntry(counter, 0);
        for (int r = 0; r < 4 && counter < kTreeNodes; ++r) {
            json row = layoutEntry(counter, 1);
            for (int c = 0; c < 6 && counter < kTreeNodes; ++c) {
                json cell = layoutEntry(counter, 2);
                for (int i = 0; i < 3 && counter < kTreeNodes; ++i)
                    cell["Children"].push_back(layoutEntry(counter, 3));
                // An entry is moved into its parent only once its own children are in; the local
                // is empty afterwards.
                row["Children"].push_back(std::move(cell));
            }
            panel["Children"].push_back(std::move(row));
        }
        panels.push_back(std::move(panel));
    }
    return panels;
}

// Constructs, sets up and loads one entry under its parent, then its children.
void buildEntry(const json& entry, const std::shared_ptr<NodeBase>& parent)
{
    const json& description = entry["Description"];
    // Every entry becomes a plain NodeBase here, whatever its "Type" says. The resource values are
    // taken from the parent, so those of the root pass down the whole tree.
    auto node = std::make_shared<NodeBase>(description, entry["Name"].get<std::string>(),
                                           parent->getBaseResourceSpecification(), parent->getSpriteMapResourceID(),
                                           parent->getClusterID());
    std::weak_ptr<NodeBase> weakParent = parent;
    node->setupWithParent(description, weakParent);
    // The node is set up and loaded before the recursion, since its children read their resource
    // values from it.
    node->onClusterLoaded();
    for (const json& child : entry["Children"])
        buildEntry(child, node);
}

std::shared_ptr<ZPNodeController> buildTree(const json& layout)
{
    auto controller = ZPNodeController::createNodeController();
    // Every screen's controller has its camera before its tree is built.
    controller->setTransform(std::make_shared<ZPOpenGLTransformation>(zcore::Rect(-160, -120, 320, 240), 0.0f, 0.0f,
                                                                      false, false));
    std::shared_ptr<NodeBase> root = controller->getRootNode();
    for (const json& entry : layout)
        buildEntry(entry, root);
    return controller;
}

void BM_BuildTreeFromLayout(benchmark::State& state)
{
    // Made once outside the loop: the timing covers reading the JSON, not generating it.
    const json layout = makeLayout();
    for (auto _ : state) {
        auto controller = buildTree(layout);
        benchmark::DoNotOptimize(controller.get());
        state.PauseTiming();
        // Drops the benchmark's reference while the clock is stopped, so that tearing down the
        // tree is not counted as building it.
        controller.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTreeNodes);
    // The rate is nodes per second over all iterations, and kInvert turns it into time per node: a
    // 4 ms build gives 500,000 nodes per second, shown as 2 us.
    state.counters["per_node"] =
        benchmark::Counter(static_cast<double>(kTreeNodes), benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildTreeFromLayout)->Unit(benchmark::kMillisecond);

void BM_WorldMatricesForTree(benchmark::State& state)
{
    const json layout = makeLayout();
    // One tree serves all iterations; only the matrix update is repeated.
    auto controller = buildTree(layout);
    std::shared_ptr<NodeBase> root = controller->getRootNode();
    for (auto _ : state) {
        root->updatePositionForSubTree();
        // Reads a result from the first panel, which relies on the layout having at least one
        // entry.
        benchmark::DoNotOptimize(root->getChildren().front()->getTransformation().worldMatrix.m[12]);
    }
    state.SetItemsProcessed(state.iterations() * (kTreeNodes + 1));
    state.counters["per_node"] =
        benchmark::Counter(static_cast<double>(kTreeNodes + 1), benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorldMatricesForTree)->Unit(benchmark::kMicrosecond);

} // namespace
