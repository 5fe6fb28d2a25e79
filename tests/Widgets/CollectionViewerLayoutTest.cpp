// A headless list of 1,000 label cells in a layout screen, end to end: the layout package's
// "CollectionViewer" made by the game's own product node factory, cells built from the
// package's clusters through AddCluster, real GLES2 on Mesa with the bundled fonts, the real
// touch controller and the virtual host clock. A drag and release glide to a stop with the
// right labels drawn and the scroll bar shown; a tap selects the item under the finger; a
// fling past the end stops on the last row.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../ObjectStore/ResourcePackageTestKit.h"
#include "App/AppDelegate.h"
#include "CountingCollectionDelegate.h"
#include "Foundation/HostClock.h"
#include "SceneFrame.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kListSurfaceWidth = 256;
constexpr int kListSurfaceHeight = 192;

class CollectionViewerLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZPThreading::setMainThreadToCurrentThread();
        gl = std::make_unique<zptest::HeadlessGL>(kListSurfaceWidth, kListSurfaceHeight);
        ASSERT_TRUE(gl->ok()) << "no headless OpenGL ES 2 context";
        clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(clock);

        const zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
            zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
        const fs::path packages = fs::path(bundle.bundleDir()) / "Packages";
        fs::create_directories(packages);
        for (const fs::path& from : {fs::path(zptest::builtBundleDir()) / "Packages",
                                     fs::path(zptest::fixturesDir()) / "packages" / "CollectionList"})
            for (const auto& file : fs::directory_iterator(from))
                fs::copy(file.path(), packages, fs::copy_options::overwrite_existing);
        zptest::resourcepackage::copyFromBuiltBundle(bundle.bundleDir(), "ZephrinEngineShaderConfig.yaml");
        zptest::resourcepackage::copyFromBuiltBundle(bundle.bundleDir(), "Shaders");

        std::string scanLog;
        glManager = zptest::startHeadlessScene(kListSurfaceWidth, kListSurfaceHeight, scanLog);
        ASSERT_NE(glManager, nullptr) << scanLog;
        // The game's product strings and node factory, as its launch sets them.
        setupProductManager();

        controller = ZPNodeController::createNodeController();
        camera = std::make_shared<ZPOpenGLTransformation>(
            zcore::Rect(-kListSurfaceWidth / 2, -kListSurfaceHeight / 2, kListSurfaceWidth, kListSurfaceHeight), 0.0f,
            0.0f, false, false);
        camera->setViewportSize(zcore::Size(kListSurfaceWidth, kListSurfaceHeight));
        camera->setPPMOverride(1.0f);
        controller->setTransform(camera);
    }

    void TearDown() override
    {
        controller.reset();
        ZPPlatform::setAvailableMemoryForTesting(-1);
        zhost::HostClock::setCurrent(nullptr);
        gl.reset();
    }

    void frame()
    {
        clock->advance(1.0 / 60.0);
        zptest::drawSceneFrame(*glManager, *camera, *controller);
    }
    // Frames until the list rests (no velocity, no glide); false when it never does.
    bool settle(const std::shared_ptr<NodeCollectionViewer>& list)
    {
        for (int i = 0; i < 600; ++i) {
            frame();
            if (list->velocity == 0.0f && !list->autoMoving)
                return true;
        }
        return false;
    }
    // A drag through the touch controller from world y0 by the steps (world units, up positive).
    void drag(float x, float y0, const std::vector<float>& steps, bool lift = true)
    {
        const std::shared_ptr<ZPTouchController> touches = controller->getTouchController();
        const float px = x + kListSurfaceWidth / 2.0f;
        float py = kListSurfaceHeight / 2.0f - y0;
        touches->touchBegin(px, py, 1);
        for (float step : steps) {
            py -= step;
            touches->touchMove(px, py);
            frame();
        }
        if (lift)
            touches->touchEnd(px, py);
    }
    void tapAt(float x, float y)
    {
        const std::shared_ptr<ZPTouchController> touches = controller->getTouchController();
        touches->touchBegin(x + kListSurfaceWidth / 2.0f, kListSurfaceHeight / 2.0f - y, 2);
        touches->touchEnd(x + kListSurfaceWidth / 2.0f, kListSurfaceHeight / 2.0f - y);
    }
    // Lit pixels in a world rectangle (y up, origin at the centre).
    int litIn(float left, float bottom, float width, float height) const
    {
        int lit = 0;
        for (float x = left; x < left + width; x += 1.0f)
            for (float y = bottom; y < bottom + height; y += 1.0f) {
                const auto p = gl->pixel(static_cast<int>(kListSurfaceWidth / 2 + x),
                                         static_cast<int>(kListSurfaceHeight / 2 - y));
                if (p[0] > 128 && p[1] > 128 && p[2] > 128)
                    ++lit;
            }
        return lit;
    }
    // The item each cell in view shows, checked against its label.
    void expectLabelsMatchItems(const std::shared_ptr<NodeCollectionViewer>& list)
    {
        ASSERT_FALSE(list->activeCells.empty());
        for (const auto& [item, cell] : list->activeCells) {
            ASSERT_EQ(cell.nodes.size(), 2u);
            auto label = std::dynamic_pointer_cast<NodeTextLabel>(cell.nodes[1]);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getText(), "ITEM " + std::to_string(item));
        }
    }

    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<zhost::HostClock> clock;
    ZPOpenGLManager* glManager = nullptr;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
};

} // namespace

TEST_F(CollectionViewerLayout, ADragGlidesToRestWithTheRightLabelsAndATapSelectsTheItemUnderIt)
{
    std::string log = zptest::resourcepackage::outputOf(
        [&] { controller->addDefaultClusterForBaseResourceID("KaloMenu+CollectionList"); });
    auto list = std::dynamic_pointer_cast<NodeCollectionViewer>(
        controller->getRootNode()->getFirstDescendantMatching("", "", "", "List", "", ""));
    ASSERT_NE(list, nullptr) << log;
    ASSERT_TRUE(list->clampMovement && list->allowScroll && list->clipToBounds) << log;

    auto screen = std::make_shared<zptest::CountingCollectionDelegate>();
    screen->sections = {{"Row", "", 1000}};
    screen->cellNodeNames = {{"Row", {"ItemLabel"}}};
    log = zptest::resourcepackage::outputOf([&] {
        list->setDelegate(screen);
        frame();
    });
    EXPECT_EQ(list->totalItems, 1000);
    EXPECT_FLOAT_EQ(list->rowHeight.front(), 40.0f);
    EXPECT_FLOAT_EQ(list->pos, list->clampMin);
    expectLabelsMatchItems(list);
    EXPECT_EQ(screen->created, 0) << "cells come from the layout's cluster, not createCell";
    EXPECT_GT(litIn(-100, 40, 200, 40), 20) << "the first row's label: " << log;
    EXPECT_EQ(litIn(-128, 81, 256, 15), 0) << "nothing drawn above the clipped list";

    // A drag up and release: the list glides on and comes to rest further down the items.
    drag(0, -60, {50, 20, 20, 20, 20});
    ASSERT_TRUE(settle(list));
    const int firstShown = list->activeCells.begin()->first;
    EXPECT_GT(firstShown, 2) << "the drag and the glide moved the list";
    frame();
    expectLabelsMatchItems(list);
    EXPECT_GT(list->scrollIndicator->getColor().w, 0.0f) << "the scroll bar has faded in";
    EXPECT_EQ(litIn(-128, 81, 256, 15), 0);

    // A tap on the row at world y 20 selects the item whose cell sits there.
    int under = -1;
    for (const auto& [item, cell] : list->activeCells) {
        const float y = cell.nodes.front()->getTransformation().position.y;
        if (y - 20.0f < 20.0f && y - 20.0f >= -20.0f)
            under = item;
    }
    ASSERT_NE(under, -1);
    tapAt(10, 20);
    ASSERT_EQ(screen->taps.size(), 1u);
    EXPECT_EQ(screen->taps[0].flatIndex, under);

    // A fling from near the end of the clamped list, far past it, stops on its last row.
    list->setPosition(list->clampMax - 300.0f);
    ASSERT_TRUE(settle(list));
    drag(0, -70, {45, 80, 80, 80});
    ASSERT_TRUE(settle(list));
    EXPECT_FLOAT_EQ(list->pos, list->clampMax);
    ASSERT_EQ(list->activeCells.count(999), 1u) << "the last row is in view";
    EXPECT_EQ(list->activeCells.count(1000), 0u);
    const float last = list->activeCells.at(999).nodes.front()->getTransformation().position.y;
    EXPECT_NEAR(last, -80.0f + 20.0f + 1.6f, 0.01f) << "its bottom 1 % of the height above the bottom edge";
    frame();
    expectLabelsMatchItems(list);
}

TEST_F(CollectionViewerLayout, ADemoCellShowsPlaceholderCellsAndATitleWithoutADelegate)
{
    const json description = json::parse(R"({"Dimensions": {"Width": 200, "Height": 160}, "DemoCell": "Row",
        "CellTypes": {"Row": {"Columns": 1, "XPercent": 100, "YPercentUsingWidth": 20, "TitleYPercentUsingWidth": 10,
                              "CellCluster": "Cell", "TitleCluster": "Title"}}})");
    std::shared_ptr<NodeCollectionViewer> demo;
    const std::string log = zptest::resourcepackage::outputOf([&] {
        demo = ZPNodeFactory::create<NodeCollectionViewer>(
            description, "Demo", std::make_shared<ZPBaseResourceInfo>("KaloMenu+CollectionList"), "",
            "KaloMenu+CollectionList+Main", controller->getRootNode());
        demo->onClusterLoaded();
        frame();
    });
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->titleTexts, (std::vector<std::string>{"TEST SECTION"}));
    EXPECT_EQ(demo->totalItems, 6);
    ASSERT_EQ(demo->activeTitles.count(0), 1u) << log;
    const NodeVector& title = demo->activeTitles.at(0).nodes;
    ASSERT_EQ(title.size(), 2u);
    auto label = std::dynamic_pointer_cast<NodeTextLabel>(title[1]);
    ASSERT_NE(label, nullptr) << "the title cluster's TitleLabel";
    EXPECT_EQ(label->getText(), "TEST SECTION");
    EXPECT_FALSE(demo->activeCells.empty());
    for (const auto& [item, cell] : demo->activeCells) {
        (void)item;
        EXPECT_NE(cell.nodes.front()->getFirstDescendantMatching("", "", "", "ItemLabel", "", ""), nullptr)
            << "built from the cell cluster";
    }
}

// The viewer's default "ScrollSprite" is part of the widgets' default sheet: the bar is drawn
// at the width share its keys ask for from the 1X sheet. A missing sprite measured one unit, so
// "2%PSW" scaled it by the whole 4 units and it asked for the widgets' 8X sheet (16 MB of pixels
// decoded at every screen open) and logged a drawSpriteNamed ERROR each time.
TEST_F(CollectionViewerLayout, TheDefaultScrollBarSpriteIsInTheWidgetsSheetAndAsksForItsOwnDensity)
{
    controller->addDefaultClusterForBaseResourceID("KaloMenu+CollectionList");
    auto list = std::dynamic_pointer_cast<NodeCollectionViewer>(
        controller->getRootNode()->getFirstDescendantMatching("", "", "", "List", "", ""));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->scrollSprite, "scrub_indicator");
    auto screen = std::make_shared<zptest::CountingCollectionDelegate>();
    screen->sections = {{"Row", "", 20}};
    screen->cellNodeNames = {{"Row", {"ItemLabel"}}};
    testing::internal::CaptureStderr();
    list->setDelegate(screen);
    for (int i = 0; i < 40; ++i)
        frame();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(list->scrollIndicator, nullptr);
    EXPECT_EQ(log.find("scrub_indicator does not exist"), std::string::npos) << log;
    EXPECT_EQ(list->scrollIndicator->getSpriteMapResourceID().find("@ZP8X"), std::string::npos);
    const zcore::Size size = list->scrollIndicator->getSpriteSize();
    EXPECT_NEAR(size.width, 0.02f * 200.0f, 0.05f) << "2 % of the list's width";
    EXPECT_NEAR(size.height, list->indicatorHeight, 0.1f * list->indicatorHeight) << "the bar's aspect ratio";
    EXPECT_GT(list->scrollIndicator->getColor().w, 0.0f) << "faded in";
}
