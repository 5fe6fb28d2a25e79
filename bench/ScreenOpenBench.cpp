// Opening a screen: a 1,000-node layout package (panels of sprites, labels and buttons, and a
// collection viewer of 50 cells) installed in the object store by the start-up scan, shown on a
// headless 256 x 192 surface through the real screen manager, over an empty backdrop screen (an
// empty stack brings up the splash screen, which covers everything below it). Timed from the show call to the
// end of the first frame that draws the screen with all its cells: the package read from the
// store, the tree built, laid out, the cells made and filled, and drawn. CPU time of the calling
// thread (llvmpipe draws in it too), as manual time, and its share of the 16.7 ms frame (counter
// "frame_share_pct"). Goal for the warm open: < 8 ms.
//
// Two figures. BM_OpenScreenOf1000NodesCold is the first open after the store scan: the package
// text parsed and the sheet's pixels decoded (it is one sample per process, so it runs first and
// refuses to measure after another open). BM_OpenScreenOf1000Nodes times warm re-opens: one
// untimed open first warms the kept package data and the decoded pixels, as a screen opened a
// second time finds them.
//
// Either refuses to measure when the font ZPFont+Standard is missing, when the screen is not
// drawn with its cells within kFrameBound frames, or when the tree does not hold the nodes the
// layout describes.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "BenchGL.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreen.h"
#include "Screens/ZPScreenManager.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kPanels = 17;
constexpr int kRowsPerPanel = 7;
constexpr int kItemsPerRow = 6;
constexpr int kCells = 50;
constexpr int kFrameBound = 10;
// Nodes the layout describes: each panel with its rows and their items, the list, and per card a
// frame with an icon and a label.
constexpr int kLayoutNodes = kPanels * (1 + kRowsPerPanel * (1 + kItemsPerRow)) + 1 + kCells * 3;
const char* const kPackage = "KaloMenu+ScreenOpenBench";
const char* const kSprites[] = {"red", "green", "blue", "white", "grey"};

json item(int n)
{
    const json position = {{"X", (n % kItemsPerRow) * 36 - 90}, {"Y", 0}, {"Z", 0}};
    switch (n % 3) {
    case 0:
        return {{"Name", "Icon" + std::to_string(n)}, {"Type", "Base"}, {"Sprite", kSprites[n % 5]},
                {"Position", position}, {"Color", {{"R", 1}, {"G", 1}, {"B", 1}, {"A", 0.9}}}};
    case 1:
        return {{"Name", "Label" + std::to_string(n)}, {"Type", "TextLabel"}, {"Text", "Item " + std::to_string(n)},
                {"Font", "Standard"}, {"FontSize", 12}, {"Position", position}};
    default:
        return {{"Name", "Button" + std::to_string(n)}, {"Type", "Button"}, {"Sprite", kSprites[n % 5]},
                {"Position", position}, {"Scale", {{"X", 1.5}, {"Y", 1}, {"Z", 1}}}};
    }
}

// Panels of rows of items, then the list; a card of the list is a frame with an icon and a label.
json layoutData()
{
    json nodes = json::array();
    int n = 0;
    for (int p = 0; p < kPanels; ++p) {
        json rows = json::array();
        for (int r = 0; r < kRowsPerPanel; ++r) {
            json items = json::array();
            for (int i = 0; i < kItemsPerRow; ++i)
                items.push_back(item(n++));
            rows.push_back({{"Name", "Row" + std::to_string(r)}, {"Type", "Base"}, {"Sprite", "1x1"},
                            {"Position", {{"X", 0}, {"Y", r * 20 - 60}, {"Z", 0}}}, {"Children", items}});
        }
        nodes.push_back({{"Name", "Panel" + std::to_string(p)}, {"Type", "Base"}, {"Sprite", "white"},
                         {"LayerField", p % 3}, {"Position", {{"X", (p % 4) * 8 - 12}, {"Y", 0}, {"Z", 0}}},
                         {"Children", rows}});
    }
    nodes.push_back({{"Name", "Cards"}, {"Type", "CollectionViewer"}, {"Dimensions", {{"Width", 240}, {"Height", 180}}},
                     {"ClipToBounds", true}, {"AllowScroll", true}, {"UseTwist", false},
                     {"CellTypes", {{"Card", {{"Columns", 5}, {"XPercent", 20}, {"YPercentUsingWidth", 4},
                                              {"CellCluster", "Card"}}}}}});
    const json card = json::array(
        {{{"Name", "Frame"}, {"Type", "Base"}, {"Sprite", "grey"},
          {"Children", json::array({{{"Name", "CardIcon"}, {"Type", "Base"}, {"Sprite", "red"}},
                                    {{"Name", "CardName"}, {"Type", "TextLabel"}, {"Text", ""}, {"Font", "Standard"},
                                     {"FontSize", 10}}})}}});
    return {{"StartupCluster", "Main"},
            {"Clusters", {{"Main", {{"Nodes", nodes}}}, {"Card", {{"Nodes", card}}}}}};
}

// The screen of the layout: it fills its list when loaded, as a game screen does.
class CardsScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    CardsScreen()
    {
        screenLayer = 5;
        unloadOnStop = true; // every show builds the screen again from its package
        baseResourceInfo = new ZPBaseResourceInfo(kPackage);
        cameraTransform = std::make_shared<ZPOpenGLTransformation>(
            zcore::Rect(-kWidth / 2, -kHeight / 2, kWidth, kHeight), 0.0f, 0.0f, false, false);
        cameraTransform->setPPMOverride(1.0f);
    }
    void didLoadAll() override
    {
        ZPScreen::didLoadAll();
        for (const auto& found : nodeController->getNodesWithName("Cards"))
            if (auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(found.lock()))
                viewer->setDelegate(std::static_pointer_cast<NodeCollectionViewerDelegate>(delegateSelf()));
    }
    void getCollectionDetails(std::vector<NodeCollectionSection>& out, NodeNameLists& cellNames, NodeNameLists&,
                              NodeCollectionViewer*) override
    {
        out = {NodeCollectionSection{"Card", "", kCells}};
        cellNames["Card"] = {"CardName"};
    }
    void createCell(NodeVector&, std::string, NodeCollectionViewer*) override {}
    void populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes, NodeCollectionViewer*) override
    {
        ++populated;
        for (const auto& node : nodes)
            if (auto* label = dynamic_cast<NodeTextLabel*>(node.get()))
                label->setText("Card " + std::to_string(flatIndex));
    }
    void populateTitleCellWithItem(int, std::string, std::string, NodeVector&, NodeCollectionViewer*) override {}
    void itemWasTapped(int, int, int, NodeCollectionViewer*) override {}

    std::shared_ptr<CardsScreen> delegateSelf() { return std::static_pointer_cast<CardsScreen>(shared_from_this()); }
    int populated = 0;
};

struct Bench {
    zpbench::ScreenBenchKit kit;
    ZPScreenManager* manager = nullptr;
    // The screen the list is opened from: the manager shows its splash over an empty stack.
    std::shared_ptr<ZPScreen> backdrop;
    std::shared_ptr<CardsScreen> screen;
    std::string error;
    int opens = 0;
};

void writePackage(const fs::path& packages)
{
    const fs::path sheet = fs::path(zptest::fixturesDir()) / "packages" / "KaloMenu+LayoutTest";
    const std::string id = kPackage;
    fs::copy_file(sheet / "KaloMenu+LayoutTest+SpriteMap@ZP1X.png", packages / (id + "+SpriteMap@ZP1X.png"));
    fs::copy_file(sheet / "KaloMenu+LayoutTest+SpriteMap.json", packages / (id + "+SpriteMap.json"));
    // JSON text is YAML flow style: the package reader takes it as it is.
    zptest::writeFile((packages / (id + "+Data.yaml")).string(), layoutData().dump());
    zptest::writeFile((packages / (id + "+Package.yaml")).string(),
                      "Version: 1\nPixelsPerMillimeter: 1\nResolutions: [1]\nRow:\n  name: Screen open bench\n"
                      "  isActive: yes\n  productTarget: 255\n");
}

Bench& bench()
{
    static Bench b = [] {
        Bench made;
        // The product's own set-up, as the launch does, before anything reads the product manager;
        // the bench's package beside the built ones.
        made.error = made.kit.start(kWidth, kHeight, [] { setupProductManager(); }, writePackage);
        if (!made.error.empty())
            return made;
        if (!ZPBaseResourceInfo("ZPFont+Standard").doesExist()) {
            made.error = "the font ZPFont+Standard is not in the store";
            return made;
        }
        made.manager = ZPScreenManager::sharedManager();
        made.backdrop = std::make_shared<ZPScreen>();
        made.backdrop->name = "Backdrop";
        made.backdrop->screenLayer = 1;
        made.manager->registerScreen(made.backdrop, "Backdrop");
        made.backdrop->show();
        made.screen = std::make_shared<CardsScreen>();
        made.screen->name = "Cards";
        made.manager->registerScreen(made.screen, "Cards");
        made.error.clear();
        return made;
    }();
    return b;
}

// The nodes of the tree that the layout describes, by their names (labels, buttons and the list
// add children of their own).
int countLayoutNodes(NodeBase& node, const std::unordered_set<std::string>& names)
{
    int count = names.count(node.getName()) != 0 ? 1 : 0;
    for (const auto& child : node.getChildren())
        count += countLayoutNodes(*child, names);
    return count;
}

std::unordered_set<std::string> layoutNames()
{
    std::unordered_set<std::string> names = {"Cards", "Frame", "CardIcon", "CardName"};
    for (int p = 0; p < kPanels; ++p)
        names.insert("Panel" + std::to_string(p));
    for (int r = 0; r < kRowsPerPanel; ++r)
        names.insert("Row" + std::to_string(r));
    for (int n = 0; n < kPanels * kRowsPerPanel * kItemsPerRow; ++n)
        for (const char* kind : {"Icon", "Label", "Button"})
            names.insert(kind + std::to_string(n));
    return names;
}

struct Opening {
    int frames = 0;
    int cells = 0;
    bool drawn = false;
};

// Shows the screen and runs frames until it is loaded and every cell filled and drawn.
Opening openScreen(Bench& b)
{
    const int before = b.screen->populated;
    Opening opening;
    do {
        if (opening.frames == 0)
            b.screen->show();
        b.kit.frame();
        ++opening.frames;
        opening.cells = b.screen->populated - before;
        opening.drawn = b.screen->isScreenLoaded() && opening.cells >= kCells;
    } while (!opening.drawn && opening.frames < kFrameBound);
    glFinish();
    ++b.opens;
    return opening;
}

void closeScreen(Bench& b)
{
    b.screen->hide();
    for (int i = 0; i < 5 && b.screen->isScreenActive(); ++i)
        b.kit.frame();
    b.kit.frame();
}

// Empty when the opening built and drew what the layout describes.
std::string checkOpening(Bench& b, const Opening& opening)
{
    if (!opening.drawn)
        return "the screen was not drawn with its " + std::to_string(kCells) + " cells within " +
            std::to_string(kFrameBound) + " frames (" + std::to_string(opening.cells) + " cells filled)";
    if (opening.cells != kCells)
        return std::to_string(opening.cells) + " cells filled, not " + std::to_string(kCells);
    static const std::unordered_set<std::string> names = layoutNames();
    const int nodes = b.screen->nodeController ? countLayoutNodes(*b.screen->nodeController->getRootNode(), names) : 0;
    if (nodes != kLayoutNodes)
        return "the tree holds " + std::to_string(nodes) + " of the layout's " + std::to_string(kLayoutNodes) + " nodes";
    return {};
}

// Times each opening; the checks and the closing frames are not the opening.
void measureOpenings(benchmark::State& state, Bench& b)
{
    Opening last;
    double opening = 0.0;
    for (auto _ : state) {
        const double begin = zpbench::threadSeconds();
        last = openScreen(b);
        const double spent = zpbench::threadSeconds() - begin;
        state.SetIterationTime(spent);
        opening += spent;
        const std::string problem = checkOpening(b, last);
        closeScreen(b);
        if (!problem.empty()) {
            state.SkipWithError(problem.c_str());
            return;
        }
    }
    state.counters["nodes"] = kLayoutNodes;
    state.counters["frames"] = last.frames;
    state.counters["cells_populated_per_open"] = last.cells;
    state.counters["frame_share_pct"] = opening / static_cast<double>(state.iterations()) / 0.0167 * 100.0;
}

void BM_OpenScreenOf1000NodesCold(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    if (b.opens != 0) {
        state.SkipWithError("the screen was opened before: not a cold open");
        return;
    }
    measureOpenings(state, b);
}
BENCHMARK(BM_OpenScreenOf1000NodesCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenScreenOf1000Nodes(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    // One untimed opening first: the package data and the sheet's pixels are kept from it.
    const std::string warming = checkOpening(b, openScreen(b));
    closeScreen(b);
    if (!warming.empty()) {
        state.SkipWithError(warming.c_str());
        return;
    }
    measureOpenings(state, b);
}
BENCHMARK(BM_OpenScreenOf1000Nodes)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
