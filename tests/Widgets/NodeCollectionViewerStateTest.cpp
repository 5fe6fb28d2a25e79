// The collection viewer's failure paths, scroll bar, flip and twist.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CollectionViewerTestKit.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace {

using zptest::widgets::ListWidgetTest;
using zptest::widgets::logOf;

using CollectionViewerState = ListWidgetTest;

} // namespace

TEST_F(CollectionViewerState, AMissingChildNameSuspendsTheListUntilTheNextRebuild)
{
    // Body exists in the cell layout and Nope does not, so the lookup fails on the second name.
    list->cellNodeNames = {{"Grid", {"Body", "Nope"}}};
    std::shared_ptr<NodeCollectionViewer> node;
    std::string log = logOf([&] {
        node = filled({{"Grid", "", 30}});
        // Several frames are run so that a list which kept trying would show up as more than 15
        // created cells.
        frames(node, 3);
    });
    EXPECT_TRUE(contains(log, "Missing node Nope")) << log;
    EXPECT_TRUE(contains(log, "Collection viewer failed to find node Nope")) << log;
    EXPECT_TRUE(node->suspended);
    EXPECT_EQ(list->created, 15) << "the first frame's cells are made, none filled, and no more after it";
    EXPECT_EQ(list->populated, 0) << "the broken cell is not filled";

    list->cellNodeNames = {{"Grid", {"Body"}}};
    // Correcting the names is not enough by itself; the list stays suspended until it is rebuilt.
    node->reloadItems(false, false, true);
    EXPECT_FALSE(node->suspended) << "a rebuild clears it";
    // The names are looked up while cells are filled during a frame, so the flag is checked again
    // after one.
    frames(node, 1);
    EXPECT_FALSE(node->suspended);
    EXPECT_GT(list->populated, 0);
    EXPECT_EQ(list->lastNodeCount, 2u) << "the root and the named child";
}

TEST_F(CollectionViewerState, BadCellTypeValuesAreReportedAndNeverMakeEndlessRows)
{
    struct Case {
        const char* keys;
        // The key that the log must name; it is the one set in the layout fragment beside it.
        const char* key;
    };
    // Columns must be a whole number from 1 to 10 and the percentages must be positive. The 1e39
    // is a valid double but too large for a float, where it would turn into infinity.
    const std::vector<Case> cases = {
        {R"("Columns": 0)", "Columns"},         {R"("Columns": -2)", "Columns"},
        {R"("Columns": 2.5)", "Columns"},       {R"("Columns": "3")", "Columns"},
        {R"("Columns": 11)", "Columns"},        {R"("YPercentUsingWidth": 0)", "YPercentUsingWidth"},
        {R"("YPercentUsingWidth": -5)", "YPercentUsingWidth"}, {R"("XPercent": -1)", "XPercent"},
        {R"("XPercent": 1e39)", "XPercent"},   {R"("CellCluster": 7)", "CellCluster"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::shared_ptr<NodeCollectionViewer> node;
        list->sections = {{"Grid", "", 5}};
        const std::string types = std::string(R"({"Grid": {)") + c.keys + "}}";
        // Loading, setting the delegate and the first frames all happen inside the capture, so the
        // report is found whichever of them writes it.
        const std::string reported = logOf([&] {
            node = viewer("", types);
            node->setDelegate(list);
            frames(node, 2);
        });
        EXPECT_TRUE(contains(reported, std::string("NodeCollectionViewer setNodeValue: Invalid value for key ") + c.key +
                                           " of cell type Grid; the default is kept."))
            << reported;
        const NodeCollectionCellTypeData& grid = node->cellTypes.at("Grid");
        // An out-of-range count falls back to the default and is not clamped, but the default has
        // to lie in the same range.
        EXPECT_GE(grid.columns, 1);
        EXPECT_LE(grid.columns, 10);
        // A zero column count or row height would spoil the scroll limit, so it must still be
        // finite and below zero.
        EXPECT_TRUE(std::isfinite(node->minPos));
        EXPECT_LT(node->minPos, 0.0f);
        // Five items need at most five rows, reached with one column.
        EXPECT_LE(node->rowItems.size(), 5u);
    }

    // A section of a type the layout lacks: reported, one column, and the rest still shows.
    list->sections = {{"Missing", "", 3}, {"Grid", "", 3}};
    std::shared_ptr<NodeCollectionViewer> node = viewer();
    const std::string log = logOf([&] {
        node->setDelegate(list);
        frames(node, 1);
    });
    EXPECT_TRUE(contains(log, "NodeCollectionViewer: cell type Missing is not in CellTypes")) << log;
    // The three items of the unknown type take one row each, and the three Grid items share a row:
    // 3 + 1 = 4.
    EXPECT_EQ(node->rowItems.size(), 4u);
    EXPECT_EQ(node->totalItems, 6);

    // Scroll bar keys that divide are refused too.
    const std::string ratio = logOf([&] { node->setNodeValue(json(0), "ScrollBarSpriteAspectRatio"); });
    EXPECT_TRUE(contains(ratio, "Invalid value for key ScrollBarSpriteAspectRatio")) << ratio;
    EXPECT_FLOAT_EQ(node->scrollBarSpriteAspectRatio, 0.3f);
}

TEST_F(CollectionViewerState, AScreenThatIsGoneIsNeverCalled)
{
    auto node = filled({{"Grid", "", 30}});
    frames(node, 1);
    const int populated = list->populated;
    // A weak pointer watches the delegate without keeping it alive. Once the test lets go it must
    // be gone, which shows that the viewer holds no owning reference.
    std::weak_ptr<zptest::CountingCollectionDelegate> gone = list;
    list.reset();
    EXPECT_TRUE(gone.expired());
    const std::string log = logOf([&] {
        // Every way into the delegate is tried in turn: plain frames, a full reload, a single
        // item, a tap on a cell and a flip that runs long enough to pass its middle, where the
        // content is rebuilt.
        frames(node, 2);
        node->reloadItems(true, false, true);
        node->reloadItem(0);
        touchAt(node, TouchInformation::TouchDown, -60, 150);
        touchAt(node, TouchInformation::TouchUp, -60, 150);
        node->startTransition();
        frames(node, 60);
    });
    EXPECT_TRUE(contains(log, "NodeCollectionViewer reloadItems: no delegate and no DemoCell; the list is left as it is."))
        << log;
    EXPECT_EQ(node->totalItems, 30) << "the content is kept";
    (void)populated;
}

TEST_F(CollectionViewerState, TheScrollBarFadesInWhileMovingAndScrubsOnRelease)
{
    auto node = filled({{"Grid", "", 1000}}, R"(, "AllowScroll": true)");
    ASSERT_NE(node->scrollIndicator, nullptr);
    ASSERT_NE(node->scrollText, nullptr);
    EXPECT_EQ(node->scrollIndicator->getName(), "Scroll");
    // The two ends lie at equal distances from zero, so y = 0 is the middle of the bar. The scrub
    // below relies on that.
    EXPECT_NEAR(node->indicatorTop, 193.3333f, 1e-3);
    EXPECT_NEAR(node->indicatorBottom, -193.3333f, 1e-3);
    EXPECT_FLOAT_EQ(node->barTouchMinX, 0.0f);
    EXPECT_FLOAT_EQ(node->barTouchMaxX, 4.0f);
    frames(node, 1);
    EXPECT_NEAR(node->scrollIndicator->getTransformation().position.y, node->indicatorTop, 1e-3)
        << "the first row at the top: the indicator at the top";

    // Faded out after 2.5 s at rest; a moving view brings it back.
    frames(node, 180);
    EXPECT_FLOAT_EQ(node->scrollIndicator->getColor().w, 0.0f);
    // Speed is set directly, without a touch, so the fade-in is caused by the movement alone.
    node->velocity = 30.0f;
    frames(node, 40);
    EXPECT_GT(node->scrollIndicator->getColor().w, 0.3f);
    EXPECT_LT(node->scrollIndicator->getTransformation().position.y, node->indicatorTop);

    // Scrubbing without "UseScrollScrub": the list stays until the finger lifts.
    frames(node, 200);
    const float before = node->pos;
    // The x of -98 falls on the scroll bar's touch strip, so this starts a scrub and not a drag of
    // the cells.
    touchAt(node, TouchInformation::TouchDown, -98, 0);
    EXPECT_TRUE(node->scrubbing);
    frames(node, 1);
    EXPECT_TRUE(node->scrollText->getRenderEnabled()) << "the label shows while scrubbing";
    EXPECT_FLOAT_EQ(node->pos, before);
    touchAt(node, TouchInformation::TouchUp, -98, 0);
    EXPECT_FALSE(node->scrubbing);
    // The finger lifts at y = 0, the middle of the bar, so the list jumps to the middle of its
    // scroll range.
    EXPECT_FLOAT_EQ(node->pos, -16750.0f) << "half way down the bar";
    // The label is switched off by the next frame, not by the release itself.
    frames(node, 1);
    EXPECT_FALSE(node->scrollText->getRenderEnabled());
}

TEST_F(CollectionViewerState, TheFlipTurnsCellsAwayAndSwapsTheContentAtItsMiddle)
{
    auto node = filled({{"Grid", "", 30}});
    frames(node, 1);
    // The number of times the list has asked for its sections so far; the flip may add exactly one
    // to it.
    const int asked = list->detailsAsked;
    node->startTransition();
    frames(node, 12);
    EXPECT_TRUE(node->transitionActive);
    EXPECT_FALSE(node->transitionSecondHalf);
    // Cells turn from 0 towards 90 degrees in the first half, when they stand edge-on and the
    // content can be swapped unseen.
    const float turned = node->activeCells.begin()->second.nodes.front()->getTransformation().rotation.x;
    EXPECT_GT(turned, 20.0f);
    EXPECT_LT(turned, 90.0f) << "on its way to 90 degrees";
    EXPECT_EQ(list->detailsAsked, asked);
    frames(node, 12);
    EXPECT_TRUE(node->transitionSecondHalf);
    EXPECT_EQ(list->detailsAsked, asked + 1) << "rebuilt once at the middle";
    // In the second half the angle carries on from 270 towards 360, so the cells come in from the
    // other side and do not show their backs.
    const float returning = node->activeCells.begin()->second.nodes.front()->getTransformation().rotation.x;
    EXPECT_GT(returning, 270.0f);
    frames(node, 30);
    EXPECT_FALSE(node->transitionActive);
    EXPECT_EQ(list->detailsAsked, asked + 1);
    // The end of the flip sets the angle to exactly 0 and does not leave it at 360.
    EXPECT_FLOAT_EQ(node->activeCells.begin()->second.nodes.front()->getTransformation().rotation.x, 0.0f);
}

TEST_F(CollectionViewerState, SidewaysDragsTwistTheCellsAndTheTwistDecays)
{
    auto node = filled({{"Grid", "", 30}});
    touchAt(node, TouchInformation::TouchDown, 0, 0);
    // The last two arguments are the movement, here 25 sideways and none up or down. It decides
    // the direction of the drag, which then holds for the rest of the touch.
    touchAt(node, TouchInformation::TouchMove, 0, 0, 25, 0);
    EXPECT_TRUE(node->horizontalDrag);
    EXPECT_FLOAT_EQ(node->twistAngle, 0.0f) << "the move that crosses the threshold only counts";
    EXPECT_FLOAT_EQ(node->pos, 200.0f) << "sideways movement never scrolls";
    touchAt(node, TouchInformation::TouchMove, 0, 0, 900, 0);
    EXPECT_NEAR(node->twistAngle, 7.0f, 1e-4);
    // The angle reaches the cells on the next frame. It is still the full 7 there, so nothing
    // decays while the finger is down.
    frames(node, 1);
    EXPECT_NEAR(node->activeCells.at(0).nodes.front()->getTransformation().rotation.y, 7.0f, 1e-4);
    touchAt(node, TouchInformation::TouchUp, 0, 0);
    frames(node, 1);
    // One frame after the release leaves 92 percent of the angle: 7 x 0.92 = 6.44.
    EXPECT_NEAR(node->twistAngle, 7.0f * 0.92f, 1e-4);
}

TEST_F(CollectionViewerState, AfterACancelTheListWaitsForALaterTouchToEndBeforeItCoasts)
{
    auto node = filled({{"Grid", "", 300}});
    touchAt(node, TouchInformation::TouchDown, 0, 0);
    touchAt(node, TouchInformation::TouchMove, 0, 0, 0, 30);
    touchAt(node, TouchInformation::TouchCancel, 0, 0);
    EXPECT_TRUE(node->touchHeld) << "kept as the list has it: the cancel leaves the finger held";
    // One frame lets the last drag movement take effect before the resting position is saved.
    frames(node, 1);
    const float held = node->pos;
    frames(node, 10);
    // Ten frames without any movement show that the speed gained in the drag is held back, not
    // spent.
    EXPECT_FLOAT_EQ(node->pos, held);
    touchAt(node, TouchInformation::TouchDown, 0, 0);
    touchAt(node, TouchInformation::TouchMove, 0, 0, 0, 30);
    // The same drag as before, but ended by a touch-up, which clears the held state and sets the
    // list free.
    touchAt(node, TouchInformation::TouchUp, 0, 0);
    frames(node, 10);
    EXPECT_GT(node->pos, held + 10.0f) << "a touch that ends lets it coast";
}
