// Opening a screen: a 1,000-node layout package (panels of sprites, labels and buttons, and a
// collection viewer of 50 cells) installed in the object store by the start-up scan, shown on a
// headless 256 x 192 surface through the real screen manager. Timed from the show call to the
// end of the first frame that draws the screen: the package read from the store, the tree
// built, laid out and drawn. CPU time of the calling thread (llvmpipe draws in it too), as
// manual time, and its share of the 16.7 ms frame (counter "frame_share_pct"). Goal: < 8 ms.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchGL.h"
#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/HostClock.h"
#include "Foundation/ZPThreading.h"
#include "Guns/ZPProductNodeFactory.h"
#include "HeadlessGL.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProductManager.h"
#include "Foundation/ZPSystem.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPScreen.h"
#include "Screens/ZPScreenManager.h"
#include "TempHome.h"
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
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<zhost::HostClock> clock;
    ZPScreenManager* manager = nullptr;
    std::shared_ptr<CardsScreen> screen;
    bool ok = false;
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

void frame(Bench& b)
{
    b.clock->advance(1.0 / 60.0);
    ZPOpenGLManager::sharedManager()->setStartThreadState();
    b.manager->render();
    ZPSpriteManager::sharedManager()->executeDraw();
}

Bench& bench()
{
    static Bench b = [] {
        Bench made;
        made.home = std::make_unique<zptest::TempHome>();
        made.clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(made.clock);
        ZPThreading::setMainThreadToCurrentThread();
        made.gl = std::make_unique<zptest::HeadlessGL>(kWidth, kHeight);
        if (!made.gl->ok())
            return made;
        // A bundle of the app's store configuration and built packages, plus the bench's own.
        const fs::path bundleDir = made.home->file("Bundle");
        fs::create_directories(bundleDir);
        fs::copy_file(fs::path(zptest::sourceDir()) / "Resources" / ZPZephrinObjectConfig::kConfigFileName,
                      bundleDir / ZPZephrinObjectConfig::kConfigFileName);
        setenv("KALOVEX_BUNDLE", bundleDir.c_str(), 1);
        ZPZephrinObjectConfig::reset();
        const fs::path packages = bundleDir / "Packages";
        fs::create_directories(packages);
        for (const auto& file : fs::directory_iterator(fs::path(zptest::builtBundleDir()) / "Packages"))
            fs::copy(file.path(), packages, fs::copy_options::overwrite_existing);
        for (const char* shared : {"ZephrinEngineShaderConfig.yaml", "Shaders"})
            fs::copy(fs::path(zptest::builtBundleDir()) / shared, bundleDir / shared,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        writePackage(packages);
        zcore::FileUtils::destroyInstance();
        ZPSystem::resetDeviceValuesForTesting();
        ZPPlatform::setAvailableMemoryForTesting(2048);
        zcore::Director::getInstance()->setOpenGLView(zptest::FakeGLView::create(kWidth, kHeight));
        ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
        gl->UpdateHardwareScreenScale(1.0f, kWidth, kHeight);
        gl->loadShaders();
        ZPZephrinObjectManager::sharedManager()->initialize();
        for (int i = 0; i < 2000 && !ZPZephrinObjectManager::hasInitialized(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!ZPZephrinObjectManager::hasInitialized())
            return made;
        // The app's own wiring of its node factory (the app delegate does the same).
        ZPProductManager::sharedManager()->menuPackageType = "KaloMenu";
        ZPProductManager::sharedManager()->productNodeFactory =
            static_cast<ZPProductNodeFactoryBase*>(ZPProductNodeFactory::sharedManager());
        made.manager = ZPScreenManager::sharedManager();
        made.screen = std::make_shared<CardsScreen>();
        made.screen->name = "Cards";
        made.manager->registerScreen(made.screen, "Cards");
        made.ok = true;
        return made;
    }();
    return b;
}

int countNodes(NodeBase& node)
{
    int count = 1;
    for (const auto& child : node.getChildren())
        count += countNodes(*child);
    return count;
}

void BM_OpenScreenOf1000Nodes(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.ok) {
        state.SkipWithError("no GL context or store");
        return;
    }
    // One opening first: shaders, fonts and the sheet's texture stay with the process.
    auto openScreen = [&b] {
        b.screen->show();
        int frames = 0;
        do {
            frame(b);
            ++frames;
        } while (!b.screen->isScreenLoaded() && frames < 10);
        glFinish();
        return frames;
    };
    auto closeScreen = [&b] {
        b.screen->hide();
        for (int i = 0; i < 5 && b.screen->isScreenActive(); ++i)
            frame(b);
        frame(b);
    };
    openScreen();
    closeScreen();
    b.screen->populated = 0;
    int framesToDraw = 0;
    int nodes = 0;
    double opening = 0.0;
    for (auto _ : state) {
        const double begin = zpbench::threadSeconds();
        const int frames = openScreen();
        const double spent = zpbench::threadSeconds() - begin;
        state.SetIterationTime(spent);
        opening += spent;
        framesToDraw = frames;
        if (b.screen->nodeController)
            nodes = countNodes(*b.screen->nodeController->getRootNode()) - 1;
        closeScreen();
    }
    state.counters["nodes"] = nodes;
    state.counters["frames"] = framesToDraw;
    state.counters["cells_populated_per_open"] =
        static_cast<double>(b.screen->populated) / static_cast<double>(state.iterations());
    // From the timed part only: the hide and the frames after it are not the opening.
    state.counters["frame_share_pct"] = opening / static_cast<double>(state.iterations()) / 0.0167 * 100.0;
}
BENCHMARK(BM_OpenScreenOf1000Nodes)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
