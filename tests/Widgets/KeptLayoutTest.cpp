// A screen's layout shown again gets a new node controller and new packages; from its third
// build on its nodes are copied from a build kept for the process. In real GLES2 the copies
// must be the nodes a build makes (names, IDs, index entries, values, pixels), a build that
// reads something else (the view, the density, the store, the package data) must build, and
// the kept builds stay bounded.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SceneFrame.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPClusterTemplates.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "TestFiles.h"
#include "WebImageTestKit.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Rendering/ZPFont.h"

using namespace zptest::webimage;
using zptest::writeFile;

namespace kept_layout_test {

constexpr const char* kLayout = "KaloMenu+KeptLayout";
constexpr const char* kMany = "KaloMenu+KeptMany";
// A package only the set-up of a node asks for.
constexpr const char* kSheet = "KaloMenu+KeptSheet";
const std::array<uint8_t, 4> kPicture{40, 200, 90, 255};

// A panel sized to the view, a caption placed by the view's height, a touch area, a picture
// placed by the view's width, a text of several lines and a plain corner node: every kind of node a kept layout copies.
std::string layoutData(const std::string& caption)
{
    return R"(StartupCluster: Screen
Nodes:
  Caption:
    Type: TextLabel
    Text: ")" + caption + R"("
    FontSize: 12
    Color: {R: 0.1, G: 0.1, B: 0.9, A: 1}
Clusters:
  Screen:
    Nodes:
      - Name: Panel
        Type: NineSprite
        NineSpriteName: BGwhiteBox
        SpriteMapBaseResourceID: KaloMenu+NineSlice
        NineSpriteWidth: 56
        NineSpriteHeight: "60%H"
        Tags: [panel]
        Color: {R: 1, G: 0.85, B: 0.35, A: 1}
        Children:
          - Node: Caption
            Tags: [text]
            Transformation: {Position: {X: 0, Y: "20%H", Z: 1}}
          - Name: Tap
            Type: Touch
            Width: 20
            Height: 10
          - Name: Picture
            Type: WebImage
            FileName: kept/Pic.png
            PPM: 1
            UseFade: false
            UseSpinner: false
            Transformation: {Position: {X: "-20%W", Y: -12, Z: 1}}
          - Name: Lines
            Type: TextMultiLine
            Text: "KEPT LINES"
            FontSize: 10
            MaxLength: 30
            Color: {R: 0.9, G: 0.1, B: 0.1, A: 1}
            Transformation: {Position: {X: -20, Y: -24, Z: 1}}
      - Name: Corner
        Type: Base
        SpriteMapBaseResourceID: KaloMenu+KeptSheet
        Tags: [panel]
        Transformation: {Position: {X: 20, Y: 20, Z: 0}}
)";
}

// Seventeen clusters of one plain node each, none reading the view, and one node placed by
// the size its cluster is built for.
std::string manyData()
{
    std::string data = "Clusters:\n"
                       "  Sized:\n    Nodes:\n      - Name: Half\n        Type: Base\n"
                       "        Transformation: {Position: {X: \"50%PW\", Y: 0, Z: 0}}\n";
    for (int i = 0; i <= 16; ++i)
        data += "  C" + std::to_string(i) + ":\n    Nodes:\n      - Name: N" + std::to_string(i) +
                "\n        Type: Base\n";
    return data;
}

const char* const kPackageYaml =
    "Version: 1\nPixelsPerMillimeter: 1\nRow:\n  name: Kept\n  isActive: yes\n  productTarget: 255\n";

class KeptLayout : public WebImageTest {
protected:
    void SetUp() override
    {
        WebImageTest::SetUp();
        if (HasFatalFailure())
            return;
        // The fixture's own controller plays no part: each load makes its own.
        host.reset();
        controller.reset();
        Universal9SliceScale = 1.0f;
        servePNG("/web/kept/Pic@ZP1X.png", kPicture);
    }

    void TearDown() override
    {
        Universal9SliceScale = 0.0f;
        WebImageTest::TearDown();
    }

    std::string configText() const override
    {
        return WebImageTest::configText() +
               "  ZPFont:\n    PrimaryKey: key\n    HasPackage: true\n"
               "    Columns: [key, name, dateModified, isActive, productTarget, versionAvailable, versionInstalled,"
               " installedResolutions, pixelsPerMillimeter, widthInMM, heightInMM, dependencies]\n";
    }

    void prepareBundle() override
    {
        packages = fs::path(bundle) / "Packages";
        for (const auto& file : fs::directory_iterator(fs::path(zptest::builtBundleDir()) / "Packages")) {
            const std::string name = file.path().filename().string();
            if (name.rfind("KaloMenu+NineSlice+", 0) == 0 || name.rfind("ZPFont+Standard+", 0) == 0)
                fs::copy(file.path(), packages, fs::copy_options::overwrite_existing);
        }
        for (const char* id : {kLayout, kMany, kSheet})
            writeFile((packages / (std::string(id) + "+Package.yaml")).string(), kPackageYaml);
        writeFile((packages / (std::string(kLayout) + "+Data.yaml")).string(), layoutData("KEPT"));
        writeFile((packages / (std::string(kMany) + "+Data.yaml")).string(), manyData());
        writeFile((packages / (std::string(kSheet) + "+Data.yaml")).string(), "Note: a sheet of its own\n");
    }

    // A fresh tree with a camera of one world unit per pixel (per ppm pixels) over width x 64.
    static std::shared_ptr<ZPNodeController> freshTree(float width = 64.0f, float ppm = 1.0f)
    {
        auto tree = ZPNodeController::createNodeController();
        auto view = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(-width / 2, -32.0f, width, 64.0f), 0.0f,
                                                             0.0f, false, false);
        view->setViewportSize(zcore::Size(64.0f, 64.0f));
        view->setPPMOverride(ppm);
        tree->setTransform(view);
        return tree;
    }

    // The layout loaded as a screen loads it; whether its nodes were copied.
    bool load(const std::shared_ptr<ZPNodeController>& tree)
    {
        tree->addDefaultClusterForBaseResourceID(kLayout);
        const auto package = tree->getCachedPackage(kLayout);
        EXPECT_NE(package, nullptr);
        return package && package->getCopiedClusterCount() == 1;
    }

    void drawUntilPicturesAreUp(const std::shared_ptr<ZPNodeController>& tree)
    {
        WebImageTest::drawUntilPicturesAreUp(*tree->getRootNode(), [&] {
            clock->advance(1.0 / 60.0);
            zptest::drawSceneFrame(*ZPOpenGLManager::sharedManager(), *tree->getTransform(), *tree);
            zptest::pumpMainThreadFor(std::chrono::milliseconds(2));
        });
    }

    // Every node below the root in build order: what it is, where, how it looks, how the
    // tree's index finds it.
    static std::string describe(const std::shared_ptr<ZPNodeController>& tree)
    {
        std::ostringstream out;
        const auto root = tree->getRootNode();
        root->runBlockOnTree([&](NodeBase& node) {
            if (&node == root.get())
                return;
            const std::string id = node.getNodeID();
            out << node.getType() << " " << node.getName() << " " << id.substr(0, id.rfind('_') + 1) << " "
                << node.getSprite() << " " << node.getSpriteMapResourceID() << " "
                << node.getTransformation().toString() << " " << node.getClusterID();
            for (const std::string& tag : node.getTags())
                out << " #" << tag;
            const zcore::Vec4 colour = node.getColor();
            out << " " << colour.x << "," << colour.y << "," << colour.z << "," << colour.w;
            for (int m = 0; m < 16; ++m)
                out << " " << node.getTransformation().worldMatrix.m[m];
            if (auto* label = dynamic_cast<NodeTextLabel*>(&node))
                out << " text " << label->getText() << " font " << (label->getFont() ? label->getFont()->getFontName() : "-");
            // The first of its name, and the only node of its ID.
            const auto named = tree->getNodesWithName(node.getName());
            out << " named " << named.size() << (named.empty() || named.front().lock().get() != &node ? " other" : "");
            const auto identified = tree->getNodesWithNodeID(id);
            out << (identified.size() == 1 && identified.front().lock().get() == &node ? " indexed" : " NOT INDEXED");
            if (node.getScreen().lock() != tree->getScreen().lock())
                out << " OTHER SCREEN";
            if (node.getController().lock() != tree)
                out << " OTHER CONTROLLER";
            out << "\n";
        });
        for (const char* tag : {"panel", "text"})
            out << tag << " " << tree->getNodesWithTag(tag).size() << "\n";
        // What the tree's package cache holds for its nodes.
        for (const char* id : {kSheet, "KaloMenu+NineSlice"})
            out << id << (tree->getCachedPackage(id) ? " cached" : " NOT CACHED") << "\n";
        return out.str();
    }

    fs::path packages;
};

} // namespace kept_layout_test

using namespace kept_layout_test;

TEST_F(KeptLayout, ALayoutShownThroughFreshTreesIsCopiedAndIsWhatItsFirstBuildWas)
{
    std::string firstNodes;
    std::vector<uint8_t> firstPixels;
    std::weak_ptr<ZPNodeController> previousTree;
    std::weak_ptr<ZPResourcePackage> previousFont;
    for (int shown = 0; shown < 4; ++shown) {
        SCOPED_TRACE("shown " + std::to_string(shown + 1));
        auto tree = freshTree();
        // Built twice, the second build kept; then copied.
        EXPECT_EQ(load(tree), shown >= 2);
        drawUntilPicturesAreUp(tree);
        const std::string nodes = describe(tree);
        const std::vector<uint8_t> pixels = gl->readPixels();
        int lit = 0;
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
            lit += pixels[i] > 20 || pixels[i + 1] > 20 || pixels[i + 2] > 20;
        EXPECT_GT(lit, 1500);
        EXPECT_EQ(nodes.find("NOT INDEXED"), std::string::npos) << nodes;
        EXPECT_EQ(nodes.find("NOT CACHED"), std::string::npos) << nodes;
        EXPECT_EQ(nodes.find("OTHER"), std::string::npos) << nodes;
        if (shown == 0) {
            firstNodes = nodes;
            firstPixels = pixels;
        } else {
            EXPECT_EQ(nodes, firstNodes);
            EXPECT_EQ(pixels, firstPixels);
        }

        // The label draws from this tree's font package.
        std::shared_ptr<NodeBase> caption = tree->getRootNode()->getFirstDescendantMatching("", "", "", "Caption", "", "");
        auto* label = dynamic_cast<NodeTextLabel*>(caption.get());
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label->getFont(), nullptr);
        ASSERT_NE(label->getFont()->getPackage(), nullptr);
        EXPECT_EQ(label->getFont()->getPackage(), tree->loadOrGetResourcePackageInCacheForBaseResourceID(
                                                      "ZPFont+Standard", label->getFontSize()));
        // So do the lines of the multi-line text, each.
        std::shared_ptr<NodeBase> linesNode = tree->getRootNode()->getFirstDescendantMatching("", "", "", "Lines", "", "");
        auto* lines = dynamic_cast<NodeTextMultiLine*>(linesNode.get());
        ASSERT_NE(lines, nullptr);
        ASSERT_GE(lines->getLineFonts().size(), 2u);
        for (const auto& lineFont : lines->getLineFonts()) {
            ASSERT_NE(lineFont, nullptr);
            ASSERT_NE(lineFont->getPackage(), nullptr);
            EXPECT_EQ(lineFont->getPackage(), tree->loadOrGetResourcePackageInCacheForBaseResourceID(
                                                  "ZPFont+Standard", lines->getFontSize()));
        }
        // Nothing kept holds the tree before, nor its font package and so its sheet.
        EXPECT_TRUE(previousTree.expired());
        EXPECT_TRUE(previousFont.expired());
        previousTree = tree;
        previousFont = label->getFont()->getPackage();
    }
}

TEST_F(KeptLayout, ABuildThatReadsSomethingElseIsBuiltNotCopied)
{
    const auto builtTwice = [&](float width, float ppm) {
        load(freshTree(width, ppm));
        load(freshTree(width, ppm));
    };
    builtTwice(64.0f, 1.0f);
    const std::string keptNodes = describe([&] {
        auto tree = freshTree();
        EXPECT_TRUE(load(tree));
        return tree;
    }());

    struct Case {
        const char* what;
        std::function<void()> before;
        float width;
        float ppm;
        bool copied;
        // A text the built tree's description must hold.
        const char* shows;
        // Whether its nodes are those of the kept build (1), differ from them (-1), or either.
        int likeKept;
    };
    const auto nothing = [] {};
    const std::vector<Case> cases = {
        {"the same view again", nothing, 64.0f, 1.0f, true, "text KEPT", 1},
        // The panel's height and the picture's place are worked out against the view.
        {"a wider view", nothing, 96.0f, 1.0f, false, "text KEPT", -1},
        {"the wider view a second time", nothing, 96.0f, 1.0f, false, "text KEPT", -1},
        {"the wider view a third time", nothing, 96.0f, 1.0f, true, "text KEPT", -1},
        {"the first view still kept", nothing, 64.0f, 1.0f, true, "text KEPT", 1},
        // Sprite maps and fonts are chosen by density.
        {"a denser screen", nothing, 64.0f, 2.0f, false, "text KEPT", 0},
        {"after a write to the store",
         [] {
             ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
                 ZPRow("DeleteTimes", {{"tableName", "Any"}, {"deleteTime", "1"}})));
         },
         64.0f, 1.0f, false, "text KEPT", 1},
        {"the second build since the write", nothing, 64.0f, 1.0f, false, "text KEPT", 1},
        {"the third", nothing, 64.0f, 1.0f, true, "text KEPT", 1},
        {"the package data changed on disk",
         [&] { writeFile((packages / (std::string(kLayout) + "+Data.yaml")).string(), layoutData("CHANGED TEXT")); },
         64.0f, 1.0f, false, "text CHANGED TEXT", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        auto tree = freshTree(c.width, c.ppm);
        EXPECT_EQ(load(tree), c.copied);
        const std::string nodes = describe(tree);
        EXPECT_NE(nodes.find(c.shows), std::string::npos) << nodes;
        EXPECT_EQ(nodes.find("NOT INDEXED"), std::string::npos) << nodes;
        if (c.likeKept > 0) {
            EXPECT_EQ(nodes, keptNodes);
        } else if (c.likeKept < 0) {
            EXPECT_NE(nodes, keptNodes);
        }
    }
}

TEST_F(KeptLayout, AStoreChangeOrARereadPackageDropsWhatWasKept)
{
    ZPClusterTemplates& templates = ZPClusterTemplates::shared();
    const auto keepBoth = [&] {
        for (int i = 0; i < 2; ++i) {
            auto tree = freshTree();
            load(tree);
            tree->loadOrGetResourcePackageInCacheForBaseResourceID(kMany)->createClusterWithName("C0", zcore::Size());
        }
    };
    keepBoth();
    const std::size_t both = templates.getKeptCount();
    ASSERT_GE(both, 2u);

    // Only what the re-read package built goes.
    writeFile((packages / (std::string(kLayout) + "+Data.yaml")).string(), layoutData("NEW"));
    EXPECT_FALSE(load(freshTree()));
    EXPECT_EQ(templates.getKeptCount(), both - 1);
    auto tree = freshTree();
    EXPECT_NE(tree->loadOrGetResourcePackageInCacheForBaseResourceID(kMany)->createClusterWithName("C0", zcore::Size()),
              nullptr);
    EXPECT_EQ(tree->getCachedPackage(kMany)->getCopiedClusterCount(), 1u);

    // Everything goes on a write to the store.
    keepBoth();
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
        ZPRow("DeleteTimes", {{"tableName", "Any"}, {"deleteTime", "2"}})));
    EXPECT_FALSE(load(freshTree()));
    EXPECT_EQ(templates.getKeptCount(), 0u);
}

TEST_F(KeptLayout, NoMoreThanSixteenClustersAreKeptAndTheLeastRecentlyUsedGoesFirst)
{
    auto tree = freshTree();
    const auto package = tree->loadOrGetResourcePackageInCacheForBaseResourceID(kMany);
    ASSERT_NE(package, nullptr);
    const auto copied = [&](int cluster) {
        const std::size_t before = package->getCopiedClusterCount();
        const auto root = package->createClusterWithName("C" + std::to_string(cluster), zcore::Size());
        EXPECT_NE(root, nullptr);
        return package->getCopiedClusterCount() == before + 1;
    };
    ZPClusterTemplates::shared().forgetAll();
    for (int i = 0; i < 16; ++i) {
        EXPECT_FALSE(copied(i));
        EXPECT_FALSE(copied(i));
    }
    EXPECT_EQ(ZPClusterTemplates::shared().getKeptCount(), 16u);
    // C0 used again; C1 is now the least recently used and makes room for C16.
    EXPECT_TRUE(copied(0));
    EXPECT_FALSE(copied(16));
    EXPECT_FALSE(copied(16));
    EXPECT_EQ(ZPClusterTemplates::shared().getKeptCount(), 16u);
    EXPECT_TRUE(copied(16));
    EXPECT_TRUE(copied(0));
    EXPECT_TRUE(copied(2));
    EXPECT_FALSE(copied(1));
}

TEST_F(KeptLayout, AClusterPlacedByItsSizeIsCopiedOnlyForThatSize)
{
    auto tree = freshTree();
    const auto package = tree->loadOrGetResourcePackageInCacheForBaseResourceID(kMany);
    ASSERT_NE(package, nullptr);
    struct Case {
        float size;
        bool copied;
    };
    // Two builds for 40 keep it; 80 is built twice before it is kept too.
    const std::vector<Case> cases = {{40, false}, {40, false}, {40, true}, {80, false},
                                     {80, false}, {80, true},  {40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::size_t before = package->getCopiedClusterCount();
        const auto root = package->createClusterWithName("Sized", zcore::Size(c.size, c.size));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(package->getCopiedClusterCount(), before + (c.copied ? 1u : 0u));
        ASSERT_EQ(root->getChildren().size(), 1u);
        EXPECT_FLOAT_EQ(root->getChildren().front()->getTransformation().position.x, c.size / 2);
    }
}
