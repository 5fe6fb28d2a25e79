/*
 * Drives a looping, multi-column list widget through a recording delegate and checks its layout,
 * cell recycling, taps and scrolling. A test fills a viewer from sections of cell type, title and
 * item count, moves it with frames or touches, then reads the viewer's tables and the delegate's
 * counters and taps. In the layout that filled() sets up, cells are 60 by 100 in three columns and
 * the view's top edge is at 200 with y pointing up. An item row is drawn at pos + rowY, give or
 * take whole loop lengths. Viewers in a test share the delegate, so its counters and taps must be
 * cleared or noted before a new step is measured.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CollectionViewerTestKit.h"
#include "Widgets/NodeTouch.h"
#include "Widgets/ZPScrollMotion.h"

using nlohmann::json;

namespace {

using zptest::widgets::ListWidgetTest;
using zptest::widgets::logOf;

class NodeCollectionViewerTest : public ListWidgetTest {
protected:
    // Goes down and up at one point without a move between, so the touch itself adds no drag that
    // could cancel the tap.
    void tap(const std::shared_ptr<NodeCollectionViewer>& node, float x, float y)
    {
        touchAt(node, TouchInformation::TouchDown, x, y);
        touchAt(node, TouchInformation::TouchUp, x, y);
    }
};

} // namespace

TEST_F(NodeCollectionViewerTest, SectionsBecomeRowTablesWithColumnsTitlesAndTheLoopLength)
{
    auto node = filled({{"Grid", "", 25}});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getType(), "NodeCollectionViewer");
    const NodeCollectionCellTypeData& grid = node->cellTypes.at("Grid");
    EXPECT_FLOAT_EQ(grid.cellWidth, 60.0f);
    EXPECT_FLOAT_EQ(grid.horizontalMargin, 10.0f);
    EXPECT_FLOAT_EQ(grid.columnX[0], -60.0f);
    EXPECT_FLOAT_EQ(grid.columnX[1], 0.0f);
    EXPECT_FLOAT_EQ(grid.columnX[2], 60.0f);
    EXPECT_FLOAT_EQ(node->maxYSpace, 100.0f);
    EXPECT_FALSE(node->hasTitles);
    ASSERT_EQ(node->rowItems.size(), 9u) << "25 items in 3 columns";
    EXPECT_EQ(node->rowItems.back(), (std::vector<int>{24, -1, -1}));
    // rowY is a row's centre, measured down from the list's start: with rows 100 high the first is
    // at -50 and the ninth at -50 - 8 * 100 = -850.
    EXPECT_FLOAT_EQ(node->rowY.front(), -50.0f);
    EXPECT_FLOAT_EQ(node->rowY.back(), -850.0f);
    EXPECT_FLOAT_EQ(node->minPos, -1000.0f) << "the content plus one largest cell";
    EXPECT_FLOAT_EQ(node->pos, 200.0f) << "the first row's top at the top edge";
    EXPECT_EQ(node->getSectionAndSubSectionFromIndex(24), std::make_pair(0, 24));
    EXPECT_EQ(node->getSectionAndSubSectionFromIndex(25), std::make_pair(0, 0)) << "past the end";
    EXPECT_EQ(node->getSectionAndSubSectionFromIndex(-1), std::make_pair(0, 0));

    // Titles: every section gets a title row once any has a title, an empty section too.
    list->sections = {{"Grid", "A", 5}, {"Grid", "", 0}, {"Grid", "C", 2}};
    node->reloadItems(true, false, true);
    EXPECT_TRUE(node->hasTitles);
    EXPECT_EQ(node->titleTexts, (std::vector<std::string>{"A", "", "C"}));
    // Title rows are 20 high. A is centred at -10 and its two rows end at -220, the empty section
    // takes -220 to -240, and C follows at -250 with its row at -260 - 50 = -310.
    EXPECT_EQ(node->titleY, (std::vector<float>{-10.0f, -230.0f, -250.0f}));
    EXPECT_EQ(node->rowY, (std::vector<float>{-70.0f, -170.0f, -310.0f}));
    EXPECT_EQ(node->totalItems, 7);
    // The content ends at -360 and the gap of one cell makes 460. That is less than the smallest
    // loop, 2 * 100 + 400 = 600, so minPos comes from that minimum.
    EXPECT_FLOAT_EQ(node->contentLength, 460.0f);
    EXPECT_FLOAT_EQ(node->minPos, -600.0f) << "at least two largest cells and the view";
    EXPECT_EQ(node->getSectionAndSubSectionFromIndex(5), std::make_pair(2, 0));
    EXPECT_EQ(node->getSectionAndSubSectionFromIndex(6), std::make_pair(2, 1));
    EXPECT_EQ(node->getTitleForSection(2), "C");
    EXPECT_EQ(node->getTitleForSection(-1), "");
    EXPECT_EQ(node->getTitleForSection(3), "");

    // A type without a title height has title rows of no height.
    auto flat = viewer("", R"({"Grid": {"Columns": 2, "XPercent": 50, "YPercentUsingWidth": 20}})");
    list->sections = {{"Grid", "T", 2}};
    flat->setDelegate(list);
    EXPECT_EQ(flat->titleY, (std::vector<float>{0.0f}));
    EXPECT_EQ(flat->rowY, (std::vector<float>{-20.0f}));
}

TEST_F(NodeCollectionViewerTest, CellsAreFilledOnlyWhenInViewAndRecycledAfterwards)
{
    auto node = filled({{"Grid", "", 1000}});
    EXPECT_EQ(list->created, 0) << "nothing is made before the first frame";
    frames(node, 1);
    EXPECT_EQ(list->populated, 15) << "five rows of three lie in the band";
    EXPECT_EQ(node->activeCells.size(), 15u);
    // Making and filling are counted apart: 7 * 3 = 21 cells are made up front, 15 are filled, and
    // six wait in the pool.
    EXPECT_EQ(list->created, 21) << "the first frame makes what the fullest band (seven rows) needs";
    ASSERT_EQ(node->activeCells.count(0), 1u);
    const auto& first = node->activeCells.at(0).nodes.front();
    EXPECT_FLOAT_EQ(first->getTransformation().position.x, -60.0f);
    EXPECT_FLOAT_EQ(first->getTransformation().position.y, 150.0f);
    EXPECT_EQ(first->getParent().lock(), node);
    EXPECT_EQ(first->getName(), "cell");
    EXPECT_FALSE(first->getRenderEnabled()) << "the root only carries the cell";

    const auto scroll = [&](float by, int steps) {
        for (int i = 0; i < steps; ++i) {
            node->setPosition(node->pos + by);
            frames(node, 1);
            EXPECT_LE(node->activeCells.size(), 21u) << "at most seven rows touch the band";
        }
    };
    scroll(25.0f, 80);
    const int afterFirstPass = list->created;
    EXPECT_EQ(afterFirstPass, 21) << "only as many cells as fit the band";
    scroll(-25.0f, 80);
    scroll(25.0f, 80);
    EXPECT_EQ(list->created, afterFirstPass) << "scrolling back and forth makes no cells";
    EXPECT_GT(list->populated, 60) << "recycled cells are filled with their new items";

    // A cell in view keeps its item: standing still fills nothing.
    const int populated = list->populated;
    frames(node, 5);
    EXPECT_EQ(list->populated, populated);
    // Cells out of view are detached; reloadItem refills only a cell in view.
    node->reloadItem(999);
    // Item 999 is in the last row, while the scrolling above ended 80 * 25 = 2000 units, or twenty
    // rows, from the start.
    EXPECT_EQ(list->populated, populated);
    const int shown = node->activeCells.begin()->first;
    node->reloadItem(shown);
    EXPECT_EQ(list->populated, populated + 1);
    // Counts the cell roots still in the tree, because a recycled cell that stayed attached would
    // remain a child without being active.
    std::size_t attached = 0;
    for (const auto& child : node->getChildren())
        attached += child->getName() == "cell" ? 1 : 0;
    EXPECT_EQ(attached, node->activeCells.size());

    // Flushed cells lose their items, so the next frame has to fill each active cell again
    // although it makes none.
    node->flushActiveToFree();
    EXPECT_TRUE(node->activeCells.empty());
    frames(node, 1);
    EXPECT_EQ(list->created, afterFirstPass) << "the pool gives them back";
    EXPECT_EQ(list->populated, populated + 1 + static_cast<int>(node->activeCells.size()));
}

TEST_F(NodeCollectionViewerTest, NoCellOrTitleIsMadeAfterTheFirstFrameHoweverFastTheListMoves)
{
    // Titled sections of uneven length, so the fullest band is somewhere in the middle of the list.
    std::vector<NodeCollectionSection> sections;
    // Item counts run from 1 to 11, beginning 1, 8, 4, so sections have one to four rows and the
    // load of the band changes with the position.
    for (int s = 0; s < 40; ++s)
        sections.push_back({"Grid", "S" + std::to_string(s), 1 + (s * 7) % 11});
    // Adds the titles in use to those in the free pools: the sum stays level while titles move
    // between the two and rises when a new one is made.
    const auto titleCells = [](const NodeCollectionViewer& node) {
        std::size_t count = node.activeTitles.size();
        for (const auto& [type, pool] : node.freeTitles)
            count += pool.size();
        return count;
    };
    // Per frame: less than a row, more than a row, more than the band, backwards past the loop.
    for (const float step : {25.0f, 130.0f, 350.0f, -610.0f}) {
        SCOPED_TRACE(step);
        list->created = 0;
        list->populated = 0;
        auto node = filled(sections);
        frames(node, 1);
        const int made = list->created;
        const std::size_t titles = titleCells(*node);
        EXPECT_GT(made, static_cast<int>(node->activeCells.size())) << "the pools hold spare cells";
        for (int i = 0; i < 120; ++i) {
            node->setPosition(node->pos + step);
            frames(node, 1);
            ASSERT_LE(node->activeCells.size(), static_cast<std::size_t>(made));
        }
        EXPECT_EQ(list->created, made) << "every cell after the first frame came from a pool";
        EXPECT_EQ(titleCells(*node), titles);
        EXPECT_GT(list->populated, 60) << "recycled cells were filled with their new items";
    }
}

TEST_F(NodeCollectionViewerTest, ReloadingKeepsRowsInPlaceAndAClampedEndGlidesToTheNewEnd)
{
    auto node = filled({{"Grid", "", 30}});
    frames(node, 1);
    // The place on screen is compared, not pos, because three more items lengthen the loop from
    // 1100 to 1200 and the same place can then have another pos.
    const float firstY = node->activeCells.at(0).nodes.front()->getTransformation().position.y;
    const int populated = list->populated;
    list->sections = {{"Grid", "", 33}};
    node->reloadItems(false, true, false);
    frames(node, 1);
    EXPECT_FLOAT_EQ(node->activeCells.at(0).nodes.front()->getTransformation().position.y, firstY);
    EXPECT_EQ(list->populated, populated) << "the cells in view keep their contents";

    // Clamped: 0 lies above the end, so it shows the end; appended rows make it glide there.
    auto clamped = filled({{"Grid", "", 30}}, R"(, "ClampMovement": true)");
    // Ten rows loop after 1100, so the start is 200 - 1100 = -900. At the end the last row's
    // bottom is 4 above the view's bottom edge: -200 + 4 + 1000 - 1100 = -296.
    EXPECT_FLOAT_EQ(clamped->clampMin, -900.0f);
    EXPECT_FLOAT_EQ(clamped->clampMax, -296.0f);
    clamped->setPosition(0.0f);
    frames(clamped, 1);
    EXPECT_FLOAT_EQ(clamped->pos, -296.0f);
    list->sections = {{"Grid", "", 36}};
    clamped->reloadItems(false, true, false);
    EXPECT_TRUE(clamped->autoMoving);
    // Twelve rows loop after 1300. The place shown before, 804 when not folded, is now 804 - 1300
    // = -496, and the new end comes to -296 again, 200 or two rows further on.
    EXPECT_FLOAT_EQ(clamped->autoMoveFrom, -496.0f);
    EXPECT_FLOAT_EQ(clamped->autoMoveTo, -296.0f);
    // Twelve frames must end inside the glide and 22 beyond it, so a different frame time or glide
    // time needs new counts here.
    frames(clamped, 12);
    EXPECT_TRUE(clamped->autoMoving);
    EXPECT_GT(clamped->pos, -496.0f);
    EXPECT_LT(clamped->pos, -296.0f);
    frames(clamped, 10);
    EXPECT_FALSE(clamped->autoMoving) << "0.35 s of the host clock";
    EXPECT_FLOAT_EQ(clamped->pos, -296.0f);
}

TEST_F(NodeCollectionViewerTest, AClampedListShorterThanTheViewStaysAtItsStart)
{
    auto node = filled({{"Grid", "", 6}}, R"(, "ClampMovement": true)");
    // Two rows are shorter than the view, so the loop is the minimum of 600 and the start is 200 -
    // 600 = -400. Worked out as for the longer lists, the end would be -596, before the start, so
    // both limits are the start.
    EXPECT_FLOAT_EQ(node->clampMin, -400.0f);
    EXPECT_FLOAT_EQ(node->clampMax, node->clampMin);
    touchAt(node, TouchInformation::TouchDown, 0, 0);
    for (float dy : {30.0f, 30.0f, -80.0f, 50.0f}) {
        touchAt(node, TouchInformation::TouchMove, 0, 0, 0, dy);
        EXPECT_FLOAT_EQ(node->pos, -400.0f);
    }
    touchAt(node, TouchInformation::TouchUp, 0, 0);
    frames(node, 30);
    EXPECT_FLOAT_EQ(node->pos, -400.0f);
}

TEST_F(NodeCollectionViewerTest, TapsFindTheItemUnderTheFingerButNeverTitlesOrEmptySlots)
{
    auto node = filled({{"Grid", "", 25}});
    struct Case {
        float x, y;
        int item;
    };
    // Rows are centred at 150, 50, -50 and -150, so (60, -150) is row 3, column 2: item 3 * 3 + 2
    // = 11. At x = 95 or -95 the finger is past the cells' outer edges at 90 and -90, and the
    // outermost column still takes the tap.
    for (const Case& c : {Case{-60, 150, 0}, Case{0, 50, 4}, Case{-95, 150, 0}, Case{95, 150, 2}, Case{60, -150, 11}}) {
        list->taps.clear();
        tap(node, c.x, c.y);
        ASSERT_EQ(list->taps.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(list->taps[0].flatIndex, c.item) << c.x << "," << c.y;
    }

    auto empty = filled({{"Grid", "", 4}});
    list->taps.clear();
    // Item 3 is alone in the second row. x = 5 is nearest to the middle column, whose slot is
    // empty, and the tap does not pass on to item 3.
    tap(empty, 60, 50);
    tap(empty, 5, 50);
    EXPECT_TRUE(list->taps.empty()) << "empty slots of the last row, the nearest column decides";
    tap(empty, -60, 50);
    ASSERT_EQ(list->taps.size(), 1u);
    EXPECT_EQ(list->taps[0].flatIndex, 3);

    auto titled = filled({{"Grid", "A", 3}, {"Grid", "B", 3}});
    list->taps.clear();
    // Title A at 190, its row at 130, title B at 70, its row at 10.
    tap(titled, 0, 190);
    tap(titled, -60, 70);
    EXPECT_TRUE(list->taps.empty()) << "title rows";
    tap(titled, 60, 10);
    ASSERT_EQ(list->taps.size(), 1u);
    EXPECT_EQ(list->taps[0].flatIndex, 5);
    EXPECT_EQ(list->taps[0].section, 1);
    EXPECT_EQ(list->taps[0].indexInSection, 2);

    // Only "touchEvent" from a touch area is handled.
    TouchInformation info;
    EXPECT_FALSE(titled->handleNodeActivity("other", titled->touchNode, NodeActivityData::ofTouch(info)));
    EXPECT_FALSE(titled->handleNodeActivity("touchEvent", host, NodeActivityData::ofTouch(info)));
}

TEST_F(NodeCollectionViewerTest, DragsPastTheThresholdsAndStoppingTouchesAreNoTaps)
{
    struct Case {
        std::vector<std::pair<float, float>> moves;
        bool tapped;
    };
    // Moves add up per axis, and a sum beyond 6 vertically or 20 horizontally, in either
    // direction, rules out the tap. The limits themselves still tap: 3 + 3 = 6 does, 4 + 3 = 7
    // does not.
    const std::vector<Case> cases = {
        {{{0, 3}, {0, 3}}, true},     {{{0, 4}, {0, 3}}, false},   {{{10, 0}, {10, 0}}, true},
        {{{11, 0}, {10, 0}}, false},  {{{0, -3}, {0, -3}}, true},  {{{-12, 0}, {-9, 0}}, false},
    };
    for (const Case& c : cases) {
        list->taps.clear();
        // Each case needs a fresh viewer, because the vertical sum carries over into the next
        // touch and would distort the following case.
        auto node = filled({{"Grid", "", 25}});
        touchAt(node, TouchInformation::TouchDown, -60, 150);
        for (const auto& [dx, dy] : c.moves)
            touchAt(node, TouchInformation::TouchMove, -60, 150, dx, dy);
        touchAt(node, TouchInformation::TouchUp, -60, 150);
        EXPECT_EQ(list->taps.size(), c.tapped ? 1u : 0u) << c.moves.front().first << "," << c.moves.front().second;
    }

    // The vertical drag accumulates across touches (the viewer does not clear it at touch-down).
    auto node = filled({{"Grid", "", 25}});
    list->taps.clear();
    for (float dy : {4.0f, 3.0f}) {
        touchAt(node, TouchInformation::TouchDown, -60, 150);
        touchAt(node, TouchInformation::TouchMove, -60, 150, 0, dy);
        touchAt(node, TouchInformation::TouchUp, -60, 150);
    }
    EXPECT_EQ(list->taps.size(), 1u) << "4 then 3: the second touch passes 6";

    // A touch on a moving list only stops it.
    list->taps.clear();
    node->velocity = 20.0f;
    tap(node, -60, 150);
    EXPECT_TRUE(list->taps.empty());
    EXPECT_FLOAT_EQ(node->velocity, 0.0f);
    tap(node, -60, 150);
    EXPECT_EQ(list->taps.size(), 1u) << "the next touch taps";

    // No taps during the flip.
    list->taps.clear();
    node->startTransition();
    tap(node, -60, 150);
    EXPECT_TRUE(list->taps.empty());
}

TEST_F(NodeCollectionViewerTest, TheSharedMomentumRuleSlowsAndNeverReverses)
{
    struct Case {
        float d, t, expected;
    };
    // Speed 10 loses about 0.29 in a sixtieth of a second, alike in both directions. A loss that
    // would pass 0 ends at 0, as for 30 over half a second, and with no time passed nothing
    // changes. The tiny 0.001 is expected back as it was.
    for (const Case& c : {Case{10, 1 / 60.0f, 9.7083333f}, Case{-10, 1 / 60.0f, -9.7083333f}, Case{0.1f, 1 / 60.0f, 0},
                          Case{0.001f, 1 / 60.0f, 0.001f}, Case{10, 0, 10}, Case{0, 1 / 60.0f, 0},
                          Case{30, 0.5f, 0}}) {
        EXPECT_NEAR(ZPScrollMotion::decayStep(c.d, c.t), c.expected, 1e-5) << c.d << " over " << c.t;
    }

    // A fling on the list slows to a stop, never backwards, and the endless list stays folded.
    auto node = filled({{"Grid", "", 15}});
    EXPECT_FLOAT_EQ(node->minPos, -600.0f);
    node->velocity = 40.0f;
    float previous = node->velocity;
    // The cap of 400 frames turns a velocity that never reaches 0 into a failed check below
    // instead of an endless loop.
    for (int i = 0; i < 400 && node->velocity != 0.0f; ++i) {
        frames(node, 1);
        EXPECT_GE(node->velocity, 0.0f);
        EXPECT_LE(node->velocity, previous);
        EXPECT_LE(node->pos, 0.0f);
        EXPECT_GE(node->pos, node->minPos);
        previous = node->velocity;
    }
    EXPECT_FLOAT_EQ(node->velocity, 0.0f);

    // After the last row the first comes back after a gap of one largest cell: the last row at
    // 250 (bottom edge 200), the first at 50 (top edge 100).
    node->setPosition(100.0f);
    frames(node, 1);
    // 100 is folded by one loop of 600 to -500. Row 0 is then drawn one loop on, at -500 - 50 +
    // 600 = 50, and the last row two loops on, at -500 - 450 + 1200 = 250.
    EXPECT_FLOAT_EQ(node->pos, -500.0f);
    ASSERT_EQ(node->activeCells.count(12), 1u);
    ASSERT_EQ(node->activeCells.count(0), 1u);
    EXPECT_FLOAT_EQ(node->activeCells.at(12).nodes.front()->getTransformation().position.y, 250.0f);
    EXPECT_FLOAT_EQ(node->activeCells.at(0).nodes.front()->getTransformation().position.y, 50.0f);
}
