// A button, a scroll container, a multi-line text and a progress bar added again and again are copied from an
// earlier build of their cluster; on real GLES2 a copy reads, loads, draws and answers touches
// as the freshly built one does, and shares nothing with the kept nodes or another copy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Actions/ZPActionController.h"
#include "Rendering/ZPFont.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "SceneGraph/ZPTouchController.h"
#include "TestFiles.h"
#include "WidgetSceneKit.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace copied_widget_clusters_test {

// Checks that a cluster copied from an earlier build is equal to the built one yet independent of
// it, for a button, a list, a wrapped text and a progress bar. The fixture adds clusters under
// fresh cells, isolates one cell on screen, and taps or drags at its centre. describe() turns a
// widget into comparable text and sharedBetween() looks for objects that two widgets hold in
// common; the tests combine these with pixel comparisons and the package's copy counter. The order
// matters: two builds come first, and an untouched state is recorded before the widget is acted
// on. The last test copies bundled layouts directly and compares their outlines.
constexpr const char* kWidgets = "KaloMenu+CopiedWidgets";
// Side of the square surface in pixels. Its half, 80, is the centre from which taps and drags are
// measured.
constexpr int kSurface = 160;

// A rows list taller than its view (rows of the menu's plain square), a button of the white
// slices with a text, a text that wraps, in a box, and a bar.
const char* const kWidgetsData = R"(Clusters:
  Button:
    Nodes:
      - Name: Go
        Type: Button
        NineSpriteName: BGwhiteBox
        SpriteMapBaseResourceID: KaloMenu+NineSlice
        NineSpriteWidth: 90
        NineSpriteHeight: 44
        Color: {R: 0.3, G: 0.5, B: 1, A: 1}
        Text: "GO NOW"
        FontSize: 22
        GenerateActivity: goTapped
  List:
    Nodes:
      - Name: List
        Type: ScrollContainer
        Dimensions: {Width: 100, Height: 80}
        ScaleForPPM: false
        ClippingDisabled: true
        Color: {R: 0.1, G: 0.1, B: 0.1, A: 1}
        Children:
          - {Name: RowA, Type: Base, Sprite: 1x1, SpriteMapBaseResourceID: KaloMenu+Default, ScaleForPPM: false, Color: {R: 1, G: 0.2, B: 0.2, A: 1}, Transformation: {Scale: {X: 90, Y: 30, Z: 1}, Position: {X: 0, Y: 22, Z: 1}}}
          - {Name: RowB, Type: Base, Sprite: 1x1, SpriteMapBaseResourceID: KaloMenu+Default, ScaleForPPM: false, Color: {R: 0.2, G: 1, B: 0.2, A: 1}, Transformation: {Scale: {X: 90, Y: 30, Z: 1}, Position: {X: 0, Y: -18, Z: 1}}}
          - {Name: RowC, Type: Base, Sprite: 1x1, SpriteMapBaseResourceID: KaloMenu+Default, ScaleForPPM: false, Color: {R: 0.2, G: 0.2, B: 1, A: 1}, Transformation: {Scale: {X: 90, Y: 30, Z: 1}, Position: {X: 0, Y: -58, Z: 1}}}
          - {Name: RowD, Type: Base, Sprite: 1x1, SpriteMapBaseResourceID: KaloMenu+Default, ScaleForPPM: false, Color: {R: 1, G: 1, B: 0.2, A: 1}, Transformation: {Scale: {X: 90, Y: 30, Z: 1}, Position: {X: 0, Y: -98, Z: 1}}}
  Note:
    Nodes:
      - Name: NoteBox
        Type: Base
        Children:
          - Name: Note
            Type: TextMultiLine
            Text: "FIRST LINE\nA SECOND LINE LONG ENOUGH TO WRAP"
            FontSize: 18
            MaxLength: 120
            Leading: 22
            Position: {X: -60, Y: 40, Z: 1}
  Bar:
    Nodes:
      - Name: Bar
        Type: ProgressIndicator
        Width: 120
        Height: 24
        SpriteFill: ProgressFill
        BackgroundSpriteLeft: ProgressLeft
        BackgroundSpriteCenter: ProgressCenter
        BackgroundSpriteRight: ProgressRight
        ProgressPercent: 40
Actions:
  AddButton: {ActionType: AddCluster, Nodes: Self, ClusterID: Button}
  AddList: {ActionType: AddCluster, Nodes: Self, ClusterID: List}
  AddNote: {ActionType: AddCluster, Nodes: Self, ClusterID: Note}
  AddBar: {ActionType: AddCluster, Nodes: Self, ClusterID: Bar}
)";

// std::to_string prints six decimals, so the texts compare values to that precision: 0.1 and
// 0.1000001 both read 0.100000. The size and position helpers below work the same way.
std::string rectText(const zcore::Rect& r)
{
    return std::to_string(r.origin.x) + "," + std::to_string(r.origin.y) + " " + std::to_string(r.size.width) + "x" +
           std::to_string(r.size.height);
}

std::string sizeText(const zcore::Size& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

std::string positionText(const NodeBase& node)
{
    const zcore::Vec3 at = node.getTransformation().getRawPosition();
    return std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(at.z);
}

class CopiedWidgetClusters : public zptest::widgets::WidgetScene {
protected:
    CopiedWidgetClusters() : WidgetScene(kSurface, kSurface) {}

    void SetUp() override
    {
        WidgetScene::SetUp();
        // Without this check a failed base set-up would go on to use a controller that may not be
        // there.
        if (HasFatalFailure())
            return;
        Universal9SliceScale = 1.0f;
        package = controller->loadOrGetResourcePackageInCacheForBaseResourceID(kWidgets);
        ASSERT_NE(package, nullptr);
    }

    void TearDown() override
    {
        // The global scale is reset and the fixture's hold on the package is dropped before the
        // base takes the scene down, so neither reaches beyond this test.
        Universal9SliceScale = 0.0f;
        package.reset();
        WidgetScene::TearDown();
    }

    void prepareBundle(const std::filesystem::path& packages) override
    {
        // SetUp loads this package right after the base set-up, so both files must have been
        // written by then.
        zptest::writeFile((packages / (std::string(kWidgets) + "+Package.yaml")).string(),
                          "Version: 1\nPixelsPerMillimeter: 1\nRow:\n  name: Copied widgets\n  isActive: yes\n"
                          "  productTarget: 255\n");
        zptest::writeFile((packages / (std::string(kWidgets) + "+Data.yaml")).string(), kWidgetsData);
    }

    // The cluster's node under a new cell at the centre, loaded as the stored action adds it.
    template <class T>
    std::shared_ptr<T> addCluster(const std::string& action)
    {
        // The counter gives each cell a name of its own under the root: Cell0, Cell1 and so on.
        auto cell = ZPNodeFactory::createAndLoad<NodeBase>("Cell" + std::to_string(cells++), controller->getRootNode(),
                                                           nlohmann::json{{"Type", "Base"}});
        cell->setOverrideDimensions(zcore::Size(100.0f, 100.0f));
        controller->getActionController()->runAction(nlohmann::json(action), cell, kWidgets, 0.0f, false);
        // Keeps the cell alive after keepOnly has taken it out of the tree. Nodes reach their
        // parent through a weak pointer, so a widget still held by a test would otherwise lose its
        // cell.
        cellsMade.push_back(cell);
        // A cluster that adds no node, or several, gives null here, as does a node that is not a T
        // below. Callers have to check the result before using it.
        if (cell->getChildren().size() != 1u)
            return nullptr;
        return std::dynamic_pointer_cast<T>(cell->getChildren().front());
    }

    std::vector<uint8_t> drawn()
    {
        // Built and copied cells are both read through this function, so they have the same number
        // of frames behind them when their pixels are compared.
        frame();
        frame();
        return gl->readPixels();
    }

    // Only this node's cell stays in the tree.
    void keepOnly(const std::shared_ptr<NodeBase>& node)
    {
        // Works on a copy of the child list, because removeNode changes the original during the
        // loop. The node passed must be a direct child of its cell; a null node clears the root
        // completely.
        for (const auto& cell : std::vector<std::shared_ptr<NodeBase>>(controller->getRootNode()->getChildren()))
            if (!node || cell != node->getParent().lock())
                controller->removeNode(cell);
    }

    void tapAt(float x, float y)
    {
        const auto touches = controller->getTouchController();
        // Turns world units around the centre into surface pixels, where y grows downwards, hence
        // the minus. (70, 0) becomes (150, 80). The touch begins and ends at the same point, so it
        // is a tap and not a drag.
        touches->touchBegin(kSurface / 2.0f + x, kSurface / 2.0f - y, ++touchID);
        touches->touchEnd(kSurface / 2.0f + x, kSurface / 2.0f - y);
    }

    // A drag upwards (world units) from the centre, frame by frame, then lifted.
    void dragUp(const std::vector<float>& steps)
    {
        const auto touches = controller->getTouchController();
        float py = kSurface / 2.0f;
        touches->touchBegin(kSurface / 2.0f, py, ++touchID);
        for (float step : steps) {
            // Moving up means a smaller surface y. Steps of 6, 10, 10 and 10 take it from 80 to
            // 74, 64, 54 and 44, with a frame after each move so that the scene follows the finger
            // gradually.
            py -= step;
            touches->touchMove(kSurface / 2.0f, py);
            frame();
        }
        touches->touchEnd(kSurface / 2.0f, py);
    }

    static int lit(const std::vector<uint8_t>& pixels)
    {
        int count = 0;
        // The threshold of 40 leaves out the list's own dark ground, whose channels of 0.1 come to
        // about 26 of 255, so that ground alone cannot pass for drawn rows.
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
            count += pixels[i] > 40 || pixels[i + 1] > 40 || pixels[i + 2] > 40;
        return count;
    }

    // The first widget of a cluster's tree (the top node when there is none).
    static NodeBase& widgetOf(NodeBase& top)
    {
        NodeBase* found = nullptr;
        top.runBlockOnTree([&](NodeBase& node) {
            // The walk does not stop at a match, so the null check keeps the first one. In the
            // Note cluster the top node is a plain Base box, and this steps down to the text
            // inside it.
            if (!found && node.getType() != NodeBaseConstants::TypeNodeBase)
                found = &node;
        });
        return found ? *found : top;
    }

    // What the node's class reads and its load made, as text a copy must give alike.
    static std::vector<std::string> describe(NodeBase& node)
    {
        // Values common to all nodes come first, then a section for the widget's own class.
        // Nothing that differs between equal widgets in different cells, such as an address or the
        // cell's name, goes in, and a failed comparison prints the very entries that differ.
        std::vector<std::string> out = {node.getType(), node.getName(), positionText(node),
                                        rectText(node.getRenderBoundingRect()), sizeText(node.getSpriteSize()),
                                        std::to_string(node.getChildren().size())};
        if (auto* button = dynamic_cast<NodeButton*>(&node)) {
            for (const char* key : {"Text", "NineSpriteName", "NineSpriteWidth", "NineSpriteHeight", "TouchEnabled",
                                    "SoundEnabled", "TouchExpand", "GenerateActivity", "TextColor"})
                out.push_back(std::string(key) + "=" + button->getJSONValueForKey(key).dump());
            out.push_back(button->getFontSize().dump() + " " + std::to_string(button->getTextMaxWidth()) + " " +
                          std::to_string(button->getTextMargin()) + " " + button->getTappedSound());
            const auto background = button->getBackgroundNode();
            const auto& text = button->getTextNode();
            const auto& touch = button->getTouchNode();
            for (NodeBase* part : {static_cast<NodeBase*>(background.get()), static_cast<NodeBase*>(text.get()),
                                   static_cast<NodeBase*>(touch.get())}) {
                // A missing part is written as "none" instead of being skipped, so the entries
                // stay aligned and a part that one widget lacks shows up as a difference.
                out.push_back(part ? part->getName() + " " + positionText(*part) + " " +
                                         rectText(part->getRenderBoundingRect())
                                   : "none");
                // A copy can look right and still hold a part that hangs under the kept node.
                // Comparing the part's parent with this very node brings that out.
                out.push_back(part && part->getParent().lock().get() == &node ? "own part" : "not its own");
            }
            if (text)
                out.push_back(text->getText() + " " + std::to_string(text->getMaxLength()));
            if (touch)
                out.push_back(std::to_string(touch->getWidth()) + "x" + std::to_string(touch->getHeight()) + " " +
                              std::to_string(touch->touchEnabled));
        }
        if (auto* list = dynamic_cast<NodeScrollContainer*>(&node)) {
            out.push_back(std::to_string(list->verticalScroll) + std::to_string(list->horizontalScroll) + " " +
                          std::to_string(list->sensitivity) + " " + sizeText(list->boxPadding));
            out.push_back("clip " + rectText(list->clipRect) + " view " + rectText(list->viewRect));
            // Scroll state is included so that a description taken after a drag can tell a moved
            // list from a resting one.
            out.push_back("offset " + std::to_string(list->scrollOffset.x) + "," + std::to_string(list->scrollOffset.y));
            for (NodeBase* part : {list->scrollPanel.get(), static_cast<NodeBase*>(list->touchNode.get())}) {
                out.push_back(part ? part->getName() + " " + positionText(*part) : "none");
                out.push_back(part && part->getParent().lock().get() == &node ? "own part" : "not its own");
            }
            if (list->touchNode)
                out.push_back(std::to_string(list->touchNode->getWidth()) + "x" + std::to_string(list->touchNode->getHeight()));
            // The names are enough to identify the rows here, since RowA to RowD differ. Whether
            // they are the copy's own rows is checked in sharedBetween.
            for (const auto& extreme : {list->topmostNode, list->bottommostNode, list->leftmostNode, list->rightmostNode})
                out.push_back(extreme ? extreme->getName() : "none");
            // The rows are read from the scroll panel, not from the list's direct children,
            // together with their clipping, so a copy whose rows were clipped differently would
            // not match.
            if (list->scrollPanel)
                for (const auto& row : list->scrollPanel->getChildren())
                    out.push_back(row->getName() + " " + positionText(*row) + " clip " +
                                  rectText(row->getClippingPlane()) + " " +
                                  std::to_string(row->getStopOutOfBoundsRendering()));
        }
        if (auto* text = dynamic_cast<NodeTextMultiLine*>(&node)) {
            out.push_back(text->getText() + " " + std::to_string(text->getFontSize()) + " " +
                          std::to_string(text->getMaxLength()) + " " + std::to_string(text->getLeading()));
            // The wrapped lines are compared as well as the source text, so a copy that broke the
            // same text at other places would differ. The fonts follow one by one with their own
            // limits.
            for (const std::string& line : text->getLines())
                out.push_back("line " + line);
            for (const auto& font : text->getLineFonts())
                out.push_back(font->getFontName() + " " + std::to_string(font->getFontHeight()) + " " +
                              std::to_string(font->maxLength) + " " + std::to_string(font->alignment));
            out.push_back("visible " + std::to_string(text->getVisibleLineFonts().size()));
        }
        if (auto* bar = dynamic_cast<NodeProgressIndicator*>(&node)) {
            out.push_back(std::to_string(bar->getProgressPercent()) + " " + std::to_string(bar->getWidth()) + "x" +
                          std::to_string(bar->getHeight()) + " " + std::to_string(bar->getIsSetUp()));
            // The four locations are asked for in a fixed order, so entries of two bars line up
            // even when a part is missing.
            for (auto location : {NodeProgressIndicator::Fill, NodeProgressIndicator::Center,
                                  NodeProgressIndicator::Left, NodeProgressIndicator::Right}) {
                const auto part = bar->getPart(location);
                out.push_back(part ? part->getName() + " " + positionText(*part) + " " +
                                         sizeText(part->getSpriteSize()) +
                                         (part->getParent().lock().get() == &node ? " own part" : " not its own")
                                   : "none");
            }
        }
        return out;
    }

    // Nodes, fonts or callbacks the two hold in common (each should have its own).
    static std::vector<std::string> sharedBetween(NodeBase& one, NodeBase& other)
    {
        std::vector<std::string> shared;
        const auto same = [&](const void* a, const void* b, const char* what) {
            // Null is not counted as shared: two widgets that both lack a part have nothing in
            // common there.
            if (a && a == b)
                shared.push_back(what);
        };
        if (auto* a = dynamic_cast<NodeButton*>(&one)) {
            // The cast of the second node is used without a check, so both arguments must be
            // widgets of the same class. The tests pass widgets of the same cluster.
            auto* b = dynamic_cast<NodeButton*>(&other);
            same(a->getBackgroundNode().get(), b->getBackgroundNode().get(), "background");
            same(a->getTextNode().get(), b->getTextNode().get(), "text");
            same(a->getTouchNode().get(), b->getTouchNode().get(), "touch");
        }
        if (auto* a = dynamic_cast<NodeScrollContainer*>(&one)) {
            auto* b = dynamic_cast<NodeScrollContainer*>(&other);
            same(a->scrollPanel.get(), b->scrollPanel.get(), "panel");
            same(a->touchNode.get(), b->touchNode.get(), "touch");
            // This looks at the first argument alone: its topmost, bottommost, leftmost and
            // rightmost rows must lie in its own tree. A copy that still pointed at the kept rows
            // would be reported. The copying test calls the function in both directions for this
            // reason.
            for (const auto& extreme : {a->topmostNode, a->bottommostNode, a->leftmostNode, a->rightmostNode})
                if (extreme && !extreme->isDescendantOf(*a))
                    shared.push_back("an extreme out of its tree: " + extreme->getName());
        }
        if (auto* a = dynamic_cast<NodeTextMultiLine*>(&one)) {
            auto* b = dynamic_cast<NodeTextMultiLine*>(&other);
            // Compares every font of one text with every font of the other, so a font shared
            // between different line positions is found too.
            for (const auto& font : a->getLineFonts())
                for (const auto& otherFont : b->getLineFonts())
                    same(font.get(), otherFont.get(), "a line font");
            // Visible fonts must be the same objects as the text's own line fonts. A copy that
            // made new line fonts but kept the old visible list would be caught here, even if both
            // lists read alike.
            for (const auto& font : a->getVisibleLineFonts())
                if (std::find(a->getLineFonts().begin(), a->getLineFonts().end(), font) == a->getLineFonts().end())
                    shared.push_back("a visible font not among its lines");
        }
        if (auto* a = dynamic_cast<NodeProgressIndicator*>(&one)) {
            auto* b = dynamic_cast<NodeProgressIndicator*>(&other);
            for (auto location : {NodeProgressIndicator::Fill, NodeProgressIndicator::Center,
                                  NodeProgressIndicator::Left, NodeProgressIndicator::Right})
                same(a->getPart(location).get(), b->getPart(location).get(), "a bar part");
        }
        return shared;
    }

    std::shared_ptr<ZPResourcePackage> package;
    std::vector<std::shared_ptr<NodeBase>> cellsMade;
    int cells = 0;
    // Raised before use, so the first touch has ID 1 and every later one gets a new number.
    long touchID = 0;
};

} // namespace copied_widget_clusters_test

using namespace copied_widget_clusters_test;

// Built twice (the second build is kept), then copied twice: each copy equals the first build
// in what it reads, made and draws, a touch or drag on it acts the same, and what one copy does
// reaches neither the kept nodes nor another copy.
TEST_F(CopiedWidgetClusters, ACopyReadsLoadsDrawsAndAnswersTouchesAsTheBuiltOne)
{
    struct Case {
        const char* action;
        // The built widget must light more pixels than this, so that two empty frames cannot pass
        // as equal.
        int minimumLit;
        // Acts on the node alone on screen; returns what it heard or changed.
        std::function<std::vector<std::string>(NodeBase&)> act;
    };
    const auto tap = [this](NodeBase&) {
        // Forgets what earlier taps caused, so the returned list belongs to these two taps alone.
        screen->heard.clear();
        tapAt(0.0f, 0.0f);
        // The button is 90 wide and centred, so it ends at 45, and a tap at 70 must add nothing to
        // what was heard. A copy with too large a touch area would fail here.
        tapAt(70.0f, 0.0f);  // beside the button
        return screen->heard;
    };
    const auto drag = [this](NodeBase& node) {
        dragUp({6.0f, 10.0f, 10.0f, 10.0f});
        // Gives any movement left after the lift 120 frames to run out, so that the positions are
        // read at rest and can be compared exactly.
        for (int i = 0; i < 120; ++i)
            frame();
        return describe(widgetOf(node));
    };
    const auto none = [](NodeBase&) { return std::vector<std::string>(); };
    const std::vector<Case> cases = {
        {"AddButton", 500, tap},
        {"AddList", 3000, drag},
        {"AddNote", 150, none},
        {"AddBar", 300, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const auto built = addCluster<NodeBase>(c.action);
        ASSERT_NE(built, nullptr);
        // With other cells gone, the centre tap or drag can reach this widget alone and the pixels
        // show nothing else.
        keepOnly(built);
        const std::vector<uint8_t> builtPixels = drawn();
        EXPECT_GT(lit(builtPixels), c.minimumLit);
        // Must be taken before the action below, which may change the widget. The copies are
        // compared with this untouched state first.
        const std::vector<std::string> builtValues = describe(widgetOf(*built));
        const std::vector<std::string> builtActed = c.act(*built);
        if (std::string(c.action) == "AddButton") {
            // The exact list also proves that the centre tap was heard once and that the tap
            // beside the button was not heard.
            EXPECT_EQ(builtActed, (std::vector<std::string>{"touchEvent", "ButtonPressed", "goTapped"}));
        }
        if (std::string(c.action) == "AddList") {
            // If the drag had no effect, the later comparison of acted states would hold without
            // testing anything.
            EXPECT_NE(builtActed, builtValues) << "the drag moved the rows";
        }
        const std::vector<uint8_t> builtActedPixels = drawn();

        // This second build is the one the package keeps to copy from. It takes the place of the
        // first, already acted-on cell on screen.
        keepOnly(addCluster<NodeBase>(c.action));
        const std::size_t copiedBefore = package->getCopiedClusterCount();
        const auto copy = addCluster<NodeBase>(c.action);
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(package->getCopiedClusterCount(), copiedBefore + 1) << "the third add is a copy";
        keepOnly(copy);
        // The same order as for the built one: pixels and values first, then the action, then the
        // pixels it leaves behind.
        EXPECT_EQ(drawn(), builtPixels);
        EXPECT_EQ(describe(widgetOf(*copy)), builtValues);
        EXPECT_EQ(c.act(*copy), builtActed);
        EXPECT_EQ(drawn(), builtActedPixels);

        // Another copy after the first one was acted on: the kept nodes took none of it.
        const auto second = addCluster<NodeBase>(c.action);
        ASSERT_NE(second, nullptr);
        ASSERT_EQ(package->getCopiedClusterCount(), copiedBefore + 2);
        // Checked both ways round, because the tests for extremes and visible fonts look only at
        // the first widget.
        EXPECT_EQ(sharedBetween(widgetOf(*copy), widgetOf(*second)), std::vector<std::string>());
        EXPECT_EQ(sharedBetween(widgetOf(*second), widgetOf(*copy)), std::vector<std::string>());
        keepOnly(second);
        EXPECT_EQ(drawn(), builtPixels);
        EXPECT_EQ(describe(widgetOf(*second)), builtValues);
        // Clears the screen so that the next cluster starts from an empty root.
        keepOnly(nullptr);
    }
}

// Copies straight from the package, before anything loads them (an added cluster lays its
// texts out again, a screen's own layout does not): two copies share no node or font.
TEST_F(CopiedWidgetClusters, TwoCopiesOfAClusterShareNothingBeforeTheyLoad)
{
    for (const char* cluster : {"Button", "List", "Note", "Bar"}) {
        SCOPED_TRACE(cluster);
        // The two builds are dropped at once; they are made so that the next two requests are
        // answered by copying, which the counter then confirms.
        for (int build = 0; build < 2; ++build)
            ASSERT_NE(package->createClusterWithName(cluster, zcore::Size(100.0f, 100.0f)), nullptr);
        const std::size_t copiedBefore = package->getCopiedClusterCount();
        const auto one = package->createClusterWithName(cluster, zcore::Size(100.0f, 100.0f));
        const auto other = package->createClusterWithName(cluster, zcore::Size(100.0f, 100.0f));
        ASSERT_EQ(package->getCopiedClusterCount(), copiedBefore + 2);
        // widgetOf is given the front child below, and front() on an empty list is undefined, so
        // the child count has to be certain first.
        ASSERT_TRUE(one && other && one->getChildren().size() == 1u && other->getChildren().size() == 1u);
        NodeBase& a = widgetOf(*one->getChildren().front());
        NodeBase& b = widgetOf(*other->getChildren().front());
        // widgetOf falls back to the top node when it finds no widget. sharedBetween would then
        // match no class and report nothing, so that case is ruled out here.
        EXPECT_NE(a.getType(), NodeBaseConstants::TypeNodeBase);
        EXPECT_EQ(sharedBetween(a, b), std::vector<std::string>());
        EXPECT_EQ(describe(a), describe(b));
    }
}

// The bundled layouts of the trade negotiation and of the message popup hold no node that
// cannot be copied as built: a copy of each cluster has every node, in the same places.
TEST_F(CopiedWidgetClusters, TheTradeAndPopupLayoutsCopyWhole)
{
    struct Case {
        const char* package;
        const char* cluster;
    };
    const std::vector<Case> cases = {
        {"KaloMenu+TradeNegotiationScreen", "Main"},
        {"KaloMenu+ZPEasyPopupScreen", "Main"},
        {"KaloMenu+ZPEasyPopupScreen", "Window"},
    };
    // Writes type, name and child count for each node in walk order. A node that was lost, added
    // or moved to another parent changes a line or the number of lines.
    const auto outline = [](NodeBase& top) {
        std::vector<std::string> out;
        top.runBlockOnTree([&](NodeBase& node) {
            out.push_back(node.getType() + " " + node.getName() + " " +
                          std::to_string(node.getChildren().size()));
        });
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.package) + " " + c.cluster);
        const auto layout = controller->loadOrGetResourcePackageInCacheForBaseResourceID(c.package);
        ASSERT_NE(layout, nullptr);
        const std::shared_ptr<NodeRoot> built =
            layout->createClusterWithName(c.cluster, zcore::Size(kSurface, kSurface));
        ASSERT_NE(built, nullptr);
        // An empty cluster would skip the loop below and pass without a check.
        ASSERT_FALSE(built->getChildren().empty());
        auto copies = std::make_shared<NodeRoot>();
        // The copies go under a root of their own, apart from the built tree, and that root has
        // its controller before anything is copied beneath it.
        copies->setController(controller);
        for (const auto& top : built->getChildren()) {
            // Copies the tree directly, with no repeated builds beforehand. A null result fails
            // the test and names the top node concerned.
            const std::shared_ptr<NodeBase> copy = top->copyBuiltTree(copies, false);
            ASSERT_NE(copy, nullptr) << top->getName();
            EXPECT_EQ(outline(*copy), outline(*top));
        }
    }
}
