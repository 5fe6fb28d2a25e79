// The scroll container, the table view and the tiled band.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CollectionViewerTestKit.h"
#include "Widgets/NodeCustomTableView.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTiledBackground.h"
#include "Widgets/NodeTouch.h"

using nlohmann::json;

namespace {

using zptest::widgets::ListWidgetTest;
using zptest::widgets::logOf;

// Helpers for building scroll widgets and feeding them touches. container() also stores the
// content node in the fixture, and the tests then measure that node to see how far the panel has
// moved.
class ScrollWidgets : public ListWidgetTest {
protected:
    // A 200 x 200 container at the origin holding a 100 x 400 content node (y -200..200).
    std::shared_ptr<NodeScrollContainer> container(const std::string& extraKeys = "")
    {
        // The extra keys are pasted in just before the closing brace, so a non-empty string has to
        // begin with a comma.
        auto box = make<NodeScrollContainer>(
            "ScrollContainer", R"({"Dimensions": {"Width": 200, "Height": 200}, "ScaleForPPM": false)" + extraKeys + "}", "Box");
        if (box)
            content = child(box, "Content", R"({"Dimensions": {"Width": 100, "Height": 400}})");
        return box;
    }
    // Creates a node under the given parent and then calls onClusterLoaded by hand, as no layout
    // is loaded here to do it. The parent asked for may not be the one the node ends up with: a
    // scroll container passes its children on to its panel.
    std::shared_ptr<NodeBase> child(const std::shared_ptr<NodeBase>& parentNode, const std::string& childName,
                                    const std::string& data)
    {
        auto node = ZPNodeFactory::sharedManager()->createNode("Base", json::parse(data), childName, nullptr, "", "",
                                                               parentNode);
        if (node)
            node->onClusterLoaded();
        return node;
    }
    // Delivers a touch straight to the widget's handler, without any hit testing. dy comes before
    // dx because most drags here are vertical, and the default location is the middle of the
    // 1024-pixel screen, where the widgets are centred.
    template <class T>
    static void send(const std::shared_ptr<T>& widget, const std::shared_ptr<NodeBase>& area, int state, float dy = 0,
                     float dx = 0, zcore::Vec2 at = zcore::Vec2(512.0f, 512.0f))
    {
        TouchInformation info;
        info.touchState = state;
        info.delta = zcore::Vec2(dx, dy);
        info.location = at;
        widget->handleNodeActivity("touchEvent", area, NodeActivityData::ofTouch(info));
    }
    static float top(const std::shared_ptr<NodeBase>& node)
    {
        // The bounding rectangle is read only after the position is refreshed; otherwise it could
        // still describe the place before the last scroll.
        node->updatePosition();
        const zcore::Rect r = node->getRenderBoundingRect();
        return r.origin.y + r.size.height;
    }
    static float bottom(const std::shared_ptr<NodeBase>& node)
    {
        node->updatePosition();
        return node->getRenderBoundingRect().origin.y;
    }
    std::shared_ptr<NodeBase> content;
};

} // namespace

TEST_F(ScrollWidgets, TheContainerMovesItsContentUnderThePanelAndStopsAtTheEdges)
{
    auto box = container();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->scrollPanel, nullptr);
    ASSERT_NE(box->touchNode, nullptr);
    EXPECT_EQ(box->scrollPanel->getName(), "Box_ScrollPanel");
    EXPECT_EQ(box->touchNode->getName(), "Box_Touch");
    EXPECT_EQ(content->getParent().lock(), box->scrollPanel) << "layout children go under the panel";
    // Hardware pixels, origin lower left: W / tW pixels per world unit.
    const float perUnit = 1024.0f / camera->getWidth();
    // The container reaches 100 units to each side of the screen centre at pixel 512. The content
    // is only 100 wide but carries the container's 200-wide clip.
    EXPECT_FLOAT_EQ(box->clipRect.origin.x, 512.0f - 100.0f * perUnit);
    EXPECT_FLOAT_EQ(box->clipRect.size.width, 200.0f * perUnit);
    EXPECT_FLOAT_EQ(content->getClippingPlane().size.width, 200.0f * perUnit);

    send(box, box->touchNode, TouchInformation::TouchDown);
    send(box, box->touchNode, TouchInformation::TouchMove, -50);
    // The content's top starts at 200, so a step of -50 brings it to 150. The next step asks for
    // -150 but is cut to -50, because the container's top is at 100.
    EXPECT_FLOAT_EQ(top(content), 150.0f);
    send(box, box->touchNode, TouchInformation::TouchMove, -150);
    EXPECT_FLOAT_EQ(top(content), 100.0f) << "the top edges meet";
    send(box, box->touchNode, TouchInformation::TouchMove, -10);
    EXPECT_FLOAT_EQ(top(content), 100.0f);
    send(box, box->touchNode, TouchInformation::TouchMove, 500);
    // The bottom edge was at -300, so only 200 of the 500 are used. The offset counts from the
    // starting place: -100 + 200 = 100.
    EXPECT_FLOAT_EQ(bottom(content), -100.0f) << "the bottom edges meet";
    EXPECT_FLOAT_EQ(box->scrollOffset.y, 100.0f);

    // A release coasts on the last step until the edge stops it.
    send(box, box->touchNode, TouchInformation::TouchMove, -30);
    send(box, box->touchNode, TouchInformation::TouchUp);
    frames(box, 1);
    EXPECT_LT(top(content), 270.0f);
    frames(box, 120);
    EXPECT_FLOAT_EQ(top(content), 100.0f);
    EXPECT_FLOAT_EQ(box->velocity.y, 0.0f);

    // Content inside the view never moves along the axis.
    auto small = make<NodeScrollContainer>("ScrollContainer", R"({"Dimensions": {"Width": 200, "Height": 200}, "ScaleForPPM": false})", "Small");
    auto inner = child(small, "Inner", R"({"Dimensions": {"Width": 50, "Height": 50}})");
    send(small, small->touchNode, TouchInformation::TouchDown);
    send(small, small->touchNode, TouchInformation::TouchMove, 500);
    EXPECT_FLOAT_EQ(top(inner), 25.0f);
}

TEST_F(ScrollWidgets, PaddingIgnoredNodesTheTouchChildAndNames)
{
    // The padding counts at the top only: the content stops at 100 - 20 = 80 there, but still at
    // -100 at the bottom.
    auto box = container(R"(, "BoxPadding": {"Width": 0, "Height": 20})");
    // If this 4000-high node counted, the content could travel far past both stops checked below.
    child(box, "Marker", R"({"Dimensions": {"Width": 10, "Height": 4000}, "IgnoredForScrollBounds": true})");
    auto keep = child(box, "Box_Touch", R"({"Dimensions": {"Width": 10, "Height": 10}})");
    EXPECT_EQ(keep->getParent().lock(), box) << "a layout child named like the touch child stays";

    send(box, box->touchNode, TouchInformation::TouchDown);
    send(box, box->touchNode, TouchInformation::TouchMove, -1000);
    EXPECT_FLOAT_EQ(top(content), 80.0f) << "20 below the container's top";
    send(box, box->touchNode, TouchInformation::TouchMove, 1000);
    EXPECT_FLOAT_EQ(bottom(content), -100.0f) << "on the container's bottom; the tall marker does not count";

    // Renaming reaches the touch child but not the panel, which keeps the name it was created
    // with. Code that looks the panel up by name after a rename has to allow for that.
    box->setName("Pane");
    EXPECT_EQ(box->touchNode->getName(), "Pane_Touch");
    EXPECT_EQ(box->scrollPanel->getName(), "Box_ScrollPanel");

    // The vertical jump moves by 450 - y from wherever the panel is.
    const float offset = box->scrollOffset.y;
    // Each call adds 450 - 400 = 50, so the same call made twice moves the panel by 100. The
    // content already rests on its bottom stop, so the jump itself is not held back by the edges.
    box->jumpToPositionX(0, 400);
    box->jumpToPositionX(0, 400);
    EXPECT_FLOAT_EQ(box->scrollOffset.y, offset + 100.0f);

    box->removeAllChildren();
    // Removing the children also resets the scroll state, so content added later starts from
    // offset 0. The old content node lives on through the fixture's pointer, which is why its lost
    // parent can still be checked.
    EXPECT_FLOAT_EQ(box->scrollOffset.y, 0.0f);
    EXPECT_EQ(box->topmostNode, nullptr);
    EXPECT_TRUE(content->getParent().expired());
}

TEST_F(ScrollWidgets, AClampedTransitionEasesToTheEdgeAndIgnoresTouches)
{
    auto box = container();
    // The distance is cut to what the edges allow: of the -5000 asked for, only -100 is left.
    box->transitionToDeltaClamped(0, -5000, 0.45f);
    // Thirteen frames catch the move part way, and the fifteen after the touch are enough to
    // finish it.
    frames(box, 13);
    EXPECT_GT(top(content), 100.0f);
    EXPECT_LT(top(content), 200.0f);
    send(box, box->touchNode, TouchInformation::TouchDown);
    EXPECT_FALSE(box->isTouching) << "a touch does not stop it";
    frames(box, 15);
    EXPECT_FLOAT_EQ(box->transitionTimeRemaining, 0.0f);
    EXPECT_FLOAT_EQ(top(content), 100.0f);

    // Mostly-sideways moves are refused on a vertical container.
    TouchInformation sideways;
    sideways.delta = zcore::Vec2(10.0f, 2.0f);
    EXPECT_FALSE(box->verifyTouchMove(sideways));
    sideways.delta = zcore::Vec2(2.0f, 10.0f);
    EXPECT_TRUE(box->verifyTouchMove(sideways));
}

TEST_F(ScrollWidgets, TheTableReusesCellsAndReportsTapsOnRowsOnly)
{
    auto table = make<NodeCustomTableView>("CustomTableView", R"({"Dimensions": {"Width": 300, "Height": 400}})", "Picker");
    ASSERT_NE(table, nullptr);
    // The table keeps only a weak pointer to its delegate, so this variable has to stay alive as
    // long as the table is used.
    auto rows = std::make_shared<zptest::CountingTableDelegate>();
    rows->rows = 10;
    table->setDelegate(rows);
    // Cells are 130 high and 400 / 130 is about 3.1, so four rows can be needed to fill the view,
    // with one more as a spare. The furthest offset is 10 * 130 - 400 = 900.
    EXPECT_EQ(table->visibleCellCount, 5);
    EXPECT_FLOAT_EQ(table->maxOffset, 900.0f);
    EXPECT_EQ(rows->created, 5);
    ASSERT_EQ(table->activeCells.count(0), 1u);
    // Row 0 is centred half a cell below the top edge: 200 - 65 = 135.
    EXPECT_NEAR(table->activeCells.at(0)->getTransformation().position.y, 135.00013f, 1e-4);
    EXPECT_EQ(table->activeCells.at(0)->getName(), "cell");

    // One full cell height, so row 0 leaves as row 5 enters. At that moment both need a cell,
    // which makes six the most this table creates.
    table->scrollIfAllowed(130.0f);
    EXPECT_EQ(rows->created, 6) << "the entering row comes before the leaving one is freed";
    for (int i = 0; i < 4; ++i)
        table->scrollIfAllowed(130.0f);
    EXPECT_EQ(rows->created, 6) << "later rows reuse the cell that left";
    // Steps too large for the range are cut to its ends, 900 and 0, not refused.
    table->scrollIfAllowed(5000.0f);
    EXPECT_FLOAT_EQ(table->scrollOffset, 900.0f);
    table->scrollIfAllowed(-5000.0f);
    EXPECT_FLOAT_EQ(table->scrollOffset, 0.0f);

    // Taps: any move cancels; the row under the finger; nothing below the last row.
    const auto area = table->getChildren().front();
    ASSERT_TRUE(area->amIOfType("NodeTouch"));
    // Touch locations count y downwards from the top of the screen. This point is 195 below the
    // table's top, in the middle of row 1, which covers 130 to 260.
    const zcore::Vec2 secondRow(512.0f, 512.0f - (200.0f - 195.0f));
    send(table, area, TouchInformation::TouchDown, 0, 0, secondRow);
    // The move is sideways and scrolls nothing, yet it still cancels the tap. The next TouchDown
    // starts afresh, so the second press and release is reported.
    send(table, area, TouchInformation::TouchMove, 0.0f, 3.0f, secondRow);
    send(table, area, TouchInformation::TouchUp, 0, 0, secondRow);
    EXPECT_TRUE(rows->taps.empty());
    send(table, area, TouchInformation::TouchDown, 0, 0, secondRow);
    send(table, area, TouchInformation::TouchUp, 0, 0, secondRow);
    EXPECT_EQ(rows->taps, (std::vector<int>{1}));

    // The second delegate is refused with a message and the first stays in place.
    const std::string log = logOf([&] { table->setDelegate(std::make_shared<zptest::CountingTableDelegate>()); });
    EXPECT_NE(log.find("NodeCustomTableView only supports setting the delegate once!"), std::string::npos) << log;
    EXPECT_EQ(table->delegate.lock(), rows);

    // A shrunk list: the offset follows at once and a tap below the rows selects nothing.
    table->scrollIfAllowed(900.0f);
    rows->rows = 2;
    // The table learns of the new row count through this call. Two rows need 260 of the 400 units,
    // so the furthest offset becomes 0 rather than -140, and the offset of 900 is pulled back with
    // it.
    table->invalidateItems();
    EXPECT_FLOAT_EQ(table->maxOffset, 0.0f);
    EXPECT_FLOAT_EQ(table->scrollOffset, 0.0f);
    EXPECT_EQ(table->activeCells.size(), 2u);
    rows->taps.clear();
    // At 350 below the top the row would be 350 / 130 = 2, one past the last of the two rows.
    const zcore::Vec2 below(512.0f, 512.0f - (200.0f - 350.0f));
    send(table, area, TouchInformation::TouchDown, 0, 0, below);
    send(table, area, TouchInformation::TouchUp, 0, 0, below);
    EXPECT_TRUE(rows->taps.empty());

    // A height of zero is reported and the earlier 130 stays.
    const std::string refused = logOf([&] { table->setNodeValue(json(0), "CellHeight"); });
    EXPECT_NE(refused.find("Invalid value for key CellHeight"), std::string::npos);
    EXPECT_FLOAT_EQ(table->cellHeight, 130.0f);
}

TEST_F(ScrollWidgets, TheTableCoastsAfterADragAndStaysInRange)
{
    auto table = make<NodeCustomTableView>("CustomTableView", R"({"Dimensions": {"Width": 300, "Height": 400}})", "Picker");
    auto rows = std::make_shared<zptest::CountingTableDelegate>();
    // Forty rows give a range of 40 * 130 - 400 = 4800, which leaves plenty of room for the coast.
    rows->rows = 40;
    table->setDelegate(rows);
    const auto area = table->getChildren().front();
    send(table, area, TouchInformation::TouchDown);
    send(table, area, TouchInformation::TouchMove, 20.0f);
    send(table, area, TouchInformation::TouchUp);
    EXPECT_FLOAT_EQ(table->scrollOffset, 20.0f);
    frames(table, 120);
    // The drag moved 20, so the coast has to add more than 20 by itself and then come to a full
    // stop.
    EXPECT_GT(table->scrollOffset, 40.0f);
    EXPECT_FLOAT_EQ(table->velocity, 0.0f);
    // Reused cells must be filled again for their new row. The delegate's record of what each cell
    // shows has to match the row the table files it under.
    for (const auto& [row, cell] : table->activeCells)
        EXPECT_EQ(rows->shownBy[cell.get()], row);
}

TEST_F(ScrollWidgets, TheTiledBandCoversItsWidthAndFollowsTheContainer)
{
    spriteSizes({{"Tile", {300, 50}}});
    struct Case {
        float width;
        std::vector<float> xs;
    };
    // The positions run from the centre outwards in pairs, and comparing whole lists checks that
    // order too. Seven tiles of 300 span -1050 to 1050, so a band 1000 wide stays covered even
    // when shifted by a whole tile.
    for (const Case& c : {Case{1000, {0, 300, -300, 600, -600, 900, -900}}, Case{200, {0, 300, -300, 600, -600}}}) {
        auto band = make<NodeTiledBackground>(
            "TiledBackground",
            R"({"Dimensions": {"Width": )" + std::to_string(c.width) + R"(, "Height": 50}, "TileSprite": "Tile"})",
            "Band");
        ASSERT_NE(band, nullptr);
        EXPECT_FLOAT_EQ(band->segmentWidth, 300.0f);
        std::vector<float> xs;
        for (const auto& segment : band->getChildren()) {
            EXPECT_EQ(segment->getName(), "GamePiece");
            EXPECT_TRUE(segment->getTile());
            xs.push_back(segment->getTransformation().position.x);
        }
        EXPECT_EQ(xs, c.xs) << c.width;
    }

    auto band = make<NodeTiledBackground>(
        "TiledBackground", R"({"Dimensions": {"Width": 1000, "Height": 50}, "TileSprite": "Tile"})", "Band");
    band->getTransformation().position.x = 5.0f;
    frames(band, 1);
    EXPECT_FLOAT_EQ(band->getTransformation().position.x, 5.0f) << "nothing to follow yet";
    auto box = make<NodeScrollContainer>("ScrollContainer", R"({"Dimensions": {"Width": 200, "Height": 200}, "HorizontalScroll": true})", "Wall");
    // Scrolled before the band starts tracking, so these 50 units must not count: the band
    // measures from where the container stood when it was attached.
    box->scrollPanelBy(50.0f, 0.0f);
    band->setScrollContainerToTrack(box);
    box->scrollPanelBy(700.0f, 0.0f);
    frames(band, 1);
    // 700 wraps by the tile width to 700 - 2 * 300 = 100. The band's earlier x of 5 is replaced,
    // not added to.
    EXPECT_FLOAT_EQ(band->getTransformation().position.x, 100.0f);
    box->scrollPanelBy(-400.0f, 0.0f);
    // Drawing alone also brings the band up to date, so a scroll made after the frame's update is
    // still followed. The distance is now 700 - 400 = 300, exactly one tile, which wraps to 0.
    band->render();
    EXPECT_FLOAT_EQ(band->getTransformation().position.x, 0.0f);

    // A tile of no width: one segment, reported, and no wrapping by zero.
    spriteSizes({});
    std::shared_ptr<NodeTiledBackground> flat;
    // The band is created inside the captured call because the message is written during its
    // creation; the pointer outside keeps the band for the checks after it.
    const std::string log = logOf([&] {
        flat = make<NodeTiledBackground>("TiledBackground",
                                         R"({"Dimensions": {"Width": 1000, "Height": 50}, "TileSprite": "Nothing"})", "Flat");
    });
    EXPECT_NE(log.find("NodeTiledBackground createSegments: the tile Nothing has no width"), std::string::npos) << log;
    EXPECT_EQ(flat->getChildren().size(), 1u);
    flat->setScrollContainerToTrack(box);
    frames(flat, 1);
    // Wrapping by a width of zero would give a value that is not a number, and that would fail
    // this comparison.
    EXPECT_FLOAT_EQ(flat->getTransformation().position.x, 0.0f);
}

TEST_F(ScrollWidgets, ACloneKeepsOneTouchChildOfItsOwnAndTheSourceKeepsScrolling)
{
    auto box = container();
    // Taken before cloning, so the check further down looks at the original touch node even if the
    // container's own pointer were to change.
    const std::shared_ptr<NodeTouch> sourceTouch = box->touchNode;
    auto copy = std::dynamic_pointer_cast<NodeScrollContainer>(box->cloneTreeWithNewParent(host));
    ASSERT_NE(copy, nullptr);
    // Counts the touch children, because a clone that both copied the source's and made its own
    // would have two and handle each touch twice.
    int touches = 0;
    for (const auto& node : copy->getChildren())
        touches += node->amIOfType("NodeTouch") ? 1 : 0;
    EXPECT_EQ(touches, 1);
    EXPECT_NE(copy->touchNode, nullptr);
    ASSERT_NE(copy->scrollPanel, nullptr) << "the copied panel is found again";
    // The pointer must lead to the copy's own panel; if it still led to the source's, scrolling
    // the copy would move the source's content.
    EXPECT_EQ(copy->scrollPanel->getParent().lock(), copy);
    EXPECT_EQ(sourceTouch->getParent().lock(), box) << "the source keeps its own touch child";

    // The source still scrolls.
    send(box, box->touchNode, TouchInformation::TouchDown);
    send(box, box->touchNode, TouchInformation::TouchMove, -40);
    // The content node in the fixture still belongs to the source, so its top going from 200 to
    // 160 shows that the source's own panel moved.
    EXPECT_FLOAT_EQ(box->scrollOffset.y, -40.0f);
    EXPECT_FLOAT_EQ(top(content), 160.0f);
}
