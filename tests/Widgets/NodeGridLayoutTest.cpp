/*
 * Checks how a grid layout hands out its cells: a child grid claims the first free block in row
 * order, is sized and centred in it, and is refused with a logged alert when no block fits.
 * Placement happens while make loads the child, so creation order decides which cell a child gets.
 * Expected positions are measured from the centre of the parent grid, with y pointing up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "WidgetTestKit.h"
#include "Widgets/NodeGridLayout.h"

using nlohmann::json;

namespace {

using zptest::widgets::WidgetTest;

// Grids under a plain 300 x 200 node, so that the outermost grid is 300 x 200.
class NodeGridLayoutTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        frame = make<NodeBase>("Base", R"({"Dimensions": {"Width": 300, "Height": 200}, "ScaleForPPM": false})", "Frame");
    }

    // A null parent means the shared frame, which makes the result an outermost grid; passing a
    // grid makes it a child that competes for that grid's cells.
    std::shared_ptr<NodeGridLayout> grid(const std::string& data, const std::string& name = "G",
                                         std::shared_ptr<NodeBase> parent = nullptr)
    {
        return make<NodeGridLayout>("GridLayout", data, name, parent ? parent : frame);
    }

    // The (row, column) cells that hold node.
    static std::vector<std::pair<int, int>> cellsOf(const NodeGridLayout& g, const std::shared_ptr<NodeBase>& node)
    {
        // The scan runs row by row, so expected lists must be sorted by row, then column. An
        // unplaced node gives an empty list.
        std::vector<std::pair<int, int>> found;
        for (int r = 0; r < g.getNumRows(); ++r)
            for (int c = 0; c < g.getNumColumns(); ++c)
                if (g.cellAt(r, c) == node)
                    found.emplace_back(r, c);
        return found;
    }

    std::shared_ptr<NodeBase> frame;
};

using Cells = std::vector<std::pair<int, int>>;

} // namespace

TEST_F(NodeGridLayoutTest, ChildrenTakeTheFirstFreeBlocksInOrder)
{
    auto outer = grid(R"({"NumRows": 2, "NumColumns": 2})");
    ASSERT_NE(outer, nullptr) << "\"GridLayout\" makes a grid";
    EXPECT_EQ(outer->getType(), "NodeGridLayout");
    EXPECT_FLOAT_EQ(outer->getSize().width, 300.0f) << "the outermost grid takes its parent's size";
    EXPECT_FLOAT_EQ(outer->getSize().height, 200.0f);
    EXPECT_TRUE(outer->getIgnoredForScrollBounds());

    std::vector<std::shared_ptr<NodeGridLayout>> kids;
    for (const char* name : {"A", "B", "C"})
        kids.push_back(grid("{}", name, outer));
    EXPECT_EQ(cellsOf(*outer, kids[0]), (Cells{{0, 0}}));
    EXPECT_EQ(cellsOf(*outer, kids[1]), (Cells{{0, 1}}));
    EXPECT_EQ(cellsOf(*outer, kids[2]), (Cells{{1, 0}}));
    EXPECT_FALSE(outer->isCellOccupied(1, 1));

    // Each child fills its cell: 150 x 100, centred in it (y up from the grid's centre).
    const struct {
        float x, y;
    } centres[] = {{-75.0f, 50.0f}, {75.0f, 50.0f}, {-75.0f, -50.0f}};
    // A cell is 300 / 2 = 150 by 200 / 2 = 100. The first centre is at -150 + 75 = -75 and 100 -
    // 50 = 50; the next column adds 150, the next row subtracts 100.
    for (std::size_t i = 0; i < kids.size(); ++i) {
        EXPECT_FLOAT_EQ(kids[i]->getSize().width, 150.0f);
        EXPECT_FLOAT_EQ(kids[i]->getSize().height, 100.0f);
        EXPECT_FLOAT_EQ(kids[i]->getTransformation().position.x, centres[i].x) << i;
        EXPECT_FLOAT_EQ(kids[i]->getTransformation().position.y, centres[i].y) << i;
    }

    EXPECT_EQ(outer->toString(), "\n0x0: \n0x1: \n1x0: \n1x1: \n") << "cluster IDs are empty here";
}

TEST_F(NodeGridLayoutTest, BlocksSkipTakenCellsAndOversizedChildrenAreRefused)
{
    const std::string sizing = "Sizing is invalid.";
    struct Case {
        const char* what;
        std::string parent;
        std::vector<std::string> taken;  // 1 x 1 children placed first, in order
        std::string child;
        Cells cells;  // empty: refused with the sizing alert
    };
    // In the first case (0, 0) is taken, so the search moves on to (0, 1), where a 2 x 2 block is
    // free. In the blocked column a child two rows high fits only from (0, 0), since starting at
    // (1, 0) would run past the last row. A span of 1.9 is cut to 1, and a span of 0 is refused,
    // not raised to 1.
    const std::vector<Case> cases = {
        {"2 x 2 beside a taken corner", R"({"NumRows": 3, "NumColumns": 3})", {"{}"}, R"({"Width": 2, "Height": 2})",
         {{0, 1}, {0, 2}, {1, 1}, {1, 2}}},
        {"blocked column", R"({"NumRows": 2, "NumColumns": 1})", {"{}"}, R"({"Width": 1, "Height": 2})", {}},
        {"taller than the grid", R"({"NumRows": 2, "NumColumns": 2})", {}, R"({"Height": 3})", {}},
        {"wider than the grid", R"({"NumRows": 2, "NumColumns": 2})", {}, R"({"Width": 3})", {}},
        {"a width of 1.9 spans one column", R"({"NumRows": 1, "NumColumns": 2})", {}, R"({"Width": 1.9})", {{0, 0}}},
        {"no height", R"({"NumRows": 1, "NumColumns": 1})", {}, R"({"Height": 0})", {}},
        {"a grid without cells", R"({"NumRows": 0, "NumColumns": 2})", {}, "{}", {}},
    };
    for (const Case& c : cases) {
        auto outer = grid(c.parent);
        for (const std::string& data : c.taken)
            grid(data, "Taken", outer);
        // The position (7, 9) is a marker: a refused child must still show the 7 afterwards.
        json data = json::parse(c.child);
        data["Transformation"] = json::parse(R"({"Position": {"X": 7, "Y": 9}})");
        std::shared_ptr<NodeGridLayout> child;
        // The refusal is logged while the child loads, so the creation itself runs inside the
        // capture. A refused child still comes back as an object that the checks can read.
        const std::string log = zptest::widgets::logOf([&] { child = grid(data.dump(), "K", outer); });
        EXPECT_EQ(cellsOf(*outer, child), c.cells) << c.what;
        if (c.cells.empty()) {
            EXPECT_NE(log.find("NodeGridLayout onChildLoaded: Cannot add child grid K to parent grid G. " + sizing),
                      std::string::npos)
                << c.what << ": " << log;
            EXPECT_FLOAT_EQ(child->getTransformation().position.x, 7.0f) << c.what << ": not placed";
            EXPECT_FLOAT_EQ(child->getSize().width, 0.0f) << c.what;
        } else {
            EXPECT_EQ(log.find(sizing), std::string::npos) << c.what << ": " << log;
        }
    }
}

TEST_F(NodeGridLayoutTest, PaddingAndMarginsShrinkAndShiftTheChild)
{
    // Padding comes off before the split: (300 - 10 - 10) / 2 = 140 per column. Margins then come
    // off the cell, leaving 140 - 5 - 5 = 130 by 200 - 4 - 6 = 190.
    auto outer = grid(R"({"NumRows": 1, "NumColumns": 2, "LeftPadding": 10, "RightPadding": 10})");
    auto child = grid(R"({"LeftMargin": 5, "RightMargin": 5, "TopMargin": 4, "BottomMargin": 6})", "K", outer);
    EXPECT_FLOAT_EQ(child->getSize().width, 130.0f);
    EXPECT_FLOAT_EQ(child->getSize().height, 190.0f);
    EXPECT_FLOAT_EQ(child->getTransformation().position.x, -70.0f) << "10 - 150 + 5 + 65";
    // This is y = 1: the bottom margin is 2 larger than the top one, which lifts the centre by
    // half of that.
    EXPECT_FLOAT_EQ(child->getTransformation().position.y, 100.0f - (95.0f + 4.0f));
    const zcore::Rect bounds = child->getRenderBoundingRect();
    EXPECT_FLOAT_EQ(bounds.size.width, 140.0f) << "the margins are part of its rectangle";
    EXPECT_FLOAT_EQ(bounds.size.height, 200.0f);

    // Unit expressions are resolved like any other node size.
    auto unitPadded = grid(R"({"TopPadding": "10%W"})", "U");
    EXPECT_GT(unitPadded->getSize().height, 0.0f);
}

TEST_F(NodeGridLayoutTest, PlainChildrenStayAndShutDownGridsFreeTheirCells)
{
    auto outer = grid(R"({"NumRows": 1, "NumColumns": 2})");
    // Being first, this node would hold (0, 0) if plain nodes were given cells.
    auto plain = make<NodeBase>("Base", R"({"Transformation": {"Position": {"X": 12, "Y": 7}}})", "Plain", outer);
    auto first = grid("{}", "A", outer);
    auto second = grid("{}", "B", outer);
    EXPECT_FLOAT_EQ(plain->getTransformation().position.x, 12.0f) << "a plain node keeps its own position";
    EXPECT_FLOAT_EQ(plain->getTransformation().position.y, 7.0f);
    EXPECT_EQ(cellsOf(*outer, first), (Cells{{0, 0}})) << "and takes no cell";
    EXPECT_EQ(cellsOf(*outer, second), (Cells{{0, 1}}));

    const std::string full = zptest::widgets::logOf([&] { grid("{}", "C", outer); });
    EXPECT_NE(full.find("Sizing is invalid."), std::string::npos);

    // The test still holds this grid, so the cells must be freed by shutdown itself and not by
    // destruction.
    first->shutdown();
    EXPECT_FALSE(outer->isCellOccupied(0, 0)) << "a grid that shuts down frees its cells";
    auto third = grid("{}", "D", outer);
    EXPECT_EQ(cellsOf(*outer, third), (Cells{{0, 0}}));

    plain->shutdown();
    EXPECT_EQ(cellsOf(*outer, third), (Cells{{0, 0}})) << "a plain node shutting down frees nothing";

    // A reassignment rebuilds the cells, all free, until the children place themselves again.
    outer->reassignTransformationData();
    EXPECT_FALSE(outer->isCellOccupied(0, 0));
    // The parent has to rebuild before the child places itself; in the other order the rebuild
    // would drop the cell just claimed.
    third->reassignTransformationData();
    EXPECT_EQ(cellsOf(*outer, third), (Cells{{0, 0}}));
}

TEST_F(NodeGridLayoutTest, TellsTheScreenAndReadsItsKeys)
{
    // Cleared before the grid is made, because the grid reports to the screen while it loads.
    zptest::actionJournal().clear();
    auto outer = grid(R"({"NumRows": 2})");
    EXPECT_EQ(zptest::widgets::screenLines(), (std::vector<std::string>{"screen gridLayoutOnClusterLoaded G \"\""}));

    // A text, a count that is too large and a fraction: each leaves the old value in place, which
    // is the default 1 for Width and NumColumns and the given 2 for NumRows.
    const std::string log = zptest::widgets::logOf([&] {
        outer->setNodeValue(json("x"), "Width");
        outer->setNodeValue(json(5000), "NumRows");
        outer->setNodeValue(json(2.5), "NumColumns");
    });
    EXPECT_NE(log.find("NodeGridLayout setNodeValue: Invalid value for key Width."), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid value for key NumRows."), std::string::npos) << "absurd counts are refused: " << log;
    EXPECT_EQ(outer->getWidth(), 1);
    EXPECT_EQ(outer->getNumRows(), 2);
    EXPECT_EQ(outer->getNumColumns(), 1);
}
