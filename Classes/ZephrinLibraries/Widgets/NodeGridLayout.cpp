/*
 * Lays out nested grids by letting each child grid ask its parent for room. A grid first builds
 * its own cells, then setupGrid either hands it to the parent grid, which reserves a block of
 * cells and writes the child's size and position, or copies the size of a parent that is no grid.
 * The cells table is the shared state: reserving fills it, and a child's shutdown turns its cells
 * back into placeholders. A parent's size and cells must therefore be ready before its child grids
 * are set up.
 */
#include "Widgets/NodeGridLayout.h"

#include <cmath>

#include "Foundation/Core/Mat4.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/ZPWidgetValues.h"

using nlohmann::json;

namespace node_grid_layout_detail {

const std::string kGridClass = "NodeGridLayout";

// "Width" and "Height" count cells: a number truncated towards zero.
bool readCellCount(const json& value, const std::string& key, int& field)
{
    if (value.is_number()) {
        // The range is checked on the double, before the cast, because casting a double that int
        // cannot hold is undefined. 2.9 becomes 2 and -0.5 becomes 0.
        const double number = std::trunc(value.get<double>());
        if (std::isfinite(number) && std::fabs(number) <= NodeGridLayout::kMaxCellsPerSide) {
            field = static_cast<int>(number);
            return true;
        }
    }
    ZPWidgetValues::reportInvalid(kGridClass, key);
    return false;
}

bool readSide(const json& value, const std::string& key, int& field)
{
    // Read into a local first, so that a count above the limit is refused without touching the
    // field.
    int read = field;
    if (!ZPWidgetValues::readInt(kGridClass, value, key, read))
        return false;
    if (read > NodeGridLayout::kMaxCellsPerSide) {
        ZPWidgetValues::reportInvalid(kGridClass, key);
        return false;
    }
    field = read;
    return true;
}

} // namespace node_grid_layout_detail

using namespace node_grid_layout_detail;

// A key known here returns true even when its value is refused, so a bad value is not offered to
// NodeBase as well.
bool NodeGridLayout::setNodeValue(const json& value, const std::string& key)
{
    if (key == "Width")
        return readCellCount(value, key, width), true;
    if (key == "Height")
        return readCellCount(value, key, height), true;
    if (key == "NumRows")
        return readSide(value, key, numRows), true;
    if (key == "NumColumns")
        return readSide(value, key, numColumns), true;
    // Margins lie outside this grid's size and are subtracted by the parent when it scales the
    // grid; paddings lie inside and shrink the area shared out to child grids.
    const struct {
        const char* key;
        float* field;
    } spaces[] = {{"TopMargin", &topMargin},       {"BottomMargin", &bottomMargin}, {"LeftMargin", &leftMargin},
                  {"RightMargin", &rightMargin},   {"TopPadding", &topPadding},     {"BottomPadding", &bottomPadding},
                  {"LeftPadding", &leftPadding},   {"RightPadding", &rightPadding}};
    for (const auto& space : spaces)
        if (key == space.key)
            return ZPWidgetValues::readFloat(*this, kGridClass, value, key, *space.field), true;
    return NodeBase::setNodeValue(value, key);
}

void NodeGridLayout::overrideDefaults()
{
    NodeBase::overrideDefaults();
    setScaleForPPM(false);
    setIgnoredForScrollBounds(true);
}

void NodeGridLayout::setupWithParent(const json& description, std::weak_ptr<NodeBase>& parentNode)
{
    NodeBase::setupWithParent(description, parentNode);
    // The cells must exist before any child grid is set up, since children reserve their blocks in
    // them. The delegate is told last, when the size is settled, and also when the parent grid
    // refused this one.
    resetGridElementClusters();
    setupGrid();
    if (const std::shared_ptr<NodeDelegate> delegate = NodeTouch::lookUpDelegate(*this)) {
        const json cluster = clusterID;
        delegate->handleNodeActivity("gridLayoutOnClusterLoaded", shared_from_this(), NodeActivityData::ofJSON(cluster));
    }
}

void NodeGridLayout::reassignTransformationData()
{
    NodeBase::reassignTransformationData();
    resetGridElementClusters();
    setupGrid();
}

// Forgets all placements: a child grid gets cells again only through its own setupGrid. Each cell
// receives a separate parentless node, which is what marks it as free.
void NodeGridLayout::resetGridElementClusters()
{
    cells.clear();
    for (int row = 0; row < numRows; ++row) {
        std::vector<std::shared_ptr<NodeBase>>& cellsOfRow = cells.emplace_back();
        for (int column = 0; column < numColumns; ++column)
            cellsOfRow.push_back(std::make_shared<NodeBase>());
    }
}

void NodeGridLayout::setupGrid()
{
    if (const std::shared_ptr<NodeBase> liveParent = parent.lock()) {
        // The type check is what makes the static cast below valid.
        if (liveParent->amIOfType("NodeGridLayout"))
            std::static_pointer_cast<NodeGridLayout>(liveParent)
                ->setupChildGridElement(std::static_pointer_cast<NodeGridLayout>(shared_from_this()));
        else
            size = liveParent->getRenderBoundingRect().size;
    }
    // Comes last because a parent grid may just have written this node's position.
    updatePosition();
}

void NodeGridLayout::setupChildGridElement(const std::shared_ptr<NodeGridLayout>& child)
{
    if (!child) {
        report("NodeGridLayout onChildLoaded: Error loading child grid element for parent " + name + ".");
        return;
    }
    const std::string sizingAlert = "NodeGridLayout onChildLoaded: Cannot add child grid " + child->getName() +
                                    " to parent grid " + name + ". Sizing is invalid.";
    // The reservation stands last in the condition, so a child larger than the grid is refused
    // before any cell is searched or written.
    if (static_cast<float>(child->height) > static_cast<float>(numRows) ||
        static_cast<float>(child->width) > static_cast<float>(numColumns) || !addGridElementCluster(child)) {
        report(sizingAlert);
        return;
    }
    // Scaling must come first: the position is that of the child's centre and uses its new size.
    scaleGridElementCluster(child);
    positionGridElementCluster(child);
}

// A placeholder never gets a parent, so a live parent tells a placed grid apart. A child whose
// parent is gone also counts as free.
bool NodeGridLayout::isCellOccupied(int row, int column) const
{
    const std::shared_ptr<NodeBase> node = cellAt(row, column);
    return node && node->getParent().lock() != nullptr;
}

std::shared_ptr<NodeBase> NodeGridLayout::cellAt(int row, int column) const
{
    if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= cells.size() ||
        static_cast<std::size_t>(column) >= cells[static_cast<std::size_t>(row)].size())
        return nullptr;
    return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// Reserves a block by writing the child into every cell of it, or returns false with the cells
// unchanged. The cells must have been built for the current numRows and numColumns, as the final
// loop indexes them directly.
bool NodeGridLayout::addGridElementCluster(const std::shared_ptr<NodeGridLayout>& child)
{
    const int w = child->width;
    const int h = child->height;
    int start = -1;
    std::vector<int> foundRows;
    for (int row = 0; row < numRows && static_cast<int>(foundRows.size()) < h; ++row) {
        int run = 0;
        for (int column = 0; column < numColumns; ++column) {
            // Once a start column is chosen, later rows are tested from that same column, which
            // keeps the block rectangular.
            if (start >= 0 && column < start)
                continue;
            if (isCellOccupied(row, column)) {
                // An occupied cell restarts the search from the next one.
                start = -1;
                // Rows already found are dropped too, because the block's rows must be adjacent.
                foundRows.clear();
                run = 0;
                continue;
            }
            if (start < 0)
                start = column;
            if (++run == w)
                break;
        }
        if (run == w)
            foundRows.push_back(row);
    }
    // Without the test of h, a height of 0 would match the empty list and succeed without
    // reserving anything.
    if (h < 1 || static_cast<int>(foundRows.size()) != h)
        return false;
    for (int row : foundRows)
        for (int column = start; column < start + w; ++column)
            cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = child;
    return true;
}

// For a parent 100 wide with paddings of 10 and 4 columns, a child 2 cells wide with margins of 5
// gets (100 - 20) * 2 / 4 - 10 = 30.
void NodeGridLayout::scaleGridElementCluster(const std::shared_ptr<NodeGridLayout>& child)
{
    child->size = zcore::Size(
        (size.width - leftPadding - rightPadding) * static_cast<float>(child->width) / static_cast<float>(numColumns) -
            (child->leftMargin + child->rightMargin),
        (size.height - topPadding - bottomPadding) * static_cast<float>(child->height) / static_cast<float>(numRows) -
            (child->topMargin + child->bottomMargin));
}

// Positions are measured from the parent's centre with y upwards, so row 0 is at the top.
// Continuing the example for scaling, column 1 gives 20 + 10 - 50 + 5 + 15 = 0, the middle of the
// parent.
void NodeGridLayout::positionGridElementCluster(const std::shared_ptr<NodeGridLayout>& child)
{
    for (int row = 0; row < numRows; ++row) {
        for (int column = 0; column < numColumns; ++column) {
            // Scanning by rows meets the block's top left cell first; the return then keeps its
            // other cells from moving the child.
            if (cellAt(row, column) != child)
                continue;
            const float colWidth = (size.width - leftPadding - rightPadding) / static_cast<float>(numColumns);
            const float rowHeight = (size.height - topPadding - bottomPadding) / static_cast<float>(numRows);
            child->getTransformation().position = zcore::Vec3(
                static_cast<float>(column) * colWidth + leftPadding - size.width / 2.0f + child->leftMargin +
                    child->size.width / 2.0f,
                size.height / 2.0f - (static_cast<float>(row) * rowHeight + topPadding) -
                    (child->size.height / 2.0f + child->topMargin),
                0.0f);
            return;
        }
    }
}

// Clears the whole block, since a child holds one entry for each cell it spans.
void NodeGridLayout::removeGridElementCluster(const NodeBase& child)
{
    for (auto& row : cells)
        for (auto& cell : row)
            if (cell.get() == &child)
                cell = std::make_shared<NodeBase>();
}

void NodeGridLayout::onChildShutdown(NodeBase& child)
{
    NodeBase::onChildShutdown(child);
    if (child.amIOfType("NodeGridLayout"))
        removeGridElementCluster(child);
}

void NodeGridLayout::removeAllChildGridElements()
{
    const std::shared_ptr<ZPNodeController> live = controller.lock();
    if (!live)
        return;
    // Iterates over a copy, so removing nodes may change children without disturbing the loop.
    const std::vector<std::shared_ptr<NodeBase>> copy = children;
    for (const std::shared_ptr<NodeBase>& child : copy)
        if (child && child->amIOfType("NodeGridLayout"))
            live->removeNode(child);
}

zcore::Size NodeGridLayout::getSpriteSize() const { return size; }

// Includes the margins, unlike the rectangle that render fills.
zcore::Rect NodeGridLayout::getRenderBoundingRect() const
{
    return generateBoundingRectForSize(
        zcore::Size(size.width + leftMargin + rightMargin, size.height + topMargin + bottomMargin), transformation);
}

void NodeGridLayout::render()
{
    // Drawn even when rendering of the grid itself is disabled.
    if (renderBackgroundBoxEnabled)
        renderBackgroundBox();
    if (!renderEnabled)
        return;
    const zcore::Rect r = generateBoundingRectForSize(size, transformation);
    zcore::Mat4 model;
    // The model is placed at the rectangle's centre, not its origin: origin 10 and width 40 give
    // 30.
    model.translate(r.origin.x + r.size.width / 2.0f, r.origin.y + r.size.height / 2.0f, 0.0f);
    model.scale(r.size.width, r.size.height, 1.0f);
    ZPSpriteManager::sharedManager()->drawSpriteNamed("1x1", "", "", 0, 0.0f, model, getColor(), &zcore::Mat4::IDENTITY,
                                                      zcore::Rect::ZERO);
}

// A child spanning several cells is listed once for each, and a free cell shows its placeholder's
// cluster ID; "empty" appears only for a null entry.
std::string NodeGridLayout::toString() const
{
    std::string text = clusterID + "\n";
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (std::size_t j = 0; j < cells[i].size(); ++j)
            text += std::to_string(i) + "x" + std::to_string(j) + ": " +
                    (cells[i][j] ? cells[i][j]->getClusterID() + "\n" : std::string("empty\n"));
    return text;
}
