/*
 * Shows a delegate's rows as a recycled, scrolling list. setDelegate or invalidateItems measures
 * the list and lays it out; after that, moves from the touch child and the coasting in
 * advanceByTime both go through scrollIfAllowed, which clamps scrollOffset and lays out again.
 * Layout moves cells between activeCells, keyed by row, and the freeCells pool. The cluster has to
 * be loaded before the delegate is set, because new cells copy the clip rectangle taken at load
 * time.
 */
#include "Widgets/NodeCustomTableView.h"

#include <cmath>

#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTouch.h"
#include "Widgets/ZPScrollMotion.h"
#include "Widgets/ZPWidgetValues.h"

using nlohmann::json;

namespace node_custom_table_view_detail {
const std::string kTableClass = "NodeCustomTableView";
} // namespace node_custom_table_view_detail

using namespace node_custom_table_view_detail;

NodeCustomTableView::NodeCustomTableView(const json& description, std::string name,
                                         const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
                                         std::string spriteMapResourceID, std::string clusterID)
    : NodeBase(description, std::move(name), baseResource, std::move(spriteMapResourceID), std::move(clusterID))
{
}

// Needs a shared_ptr to own the table already, so it cannot be used from the constructor.
std::shared_ptr<NodeCustomTableView> NodeCustomTableView::self()
{
    return std::static_pointer_cast<NodeCustomTableView>(shared_from_this());
}

bool NodeCustomTableView::setNodeValue(const json& value, const std::string& key)
{
    if (key == "CellHeight") {
        float height = cellHeight;
        // Every row count and offset divides by it.
        if (ZPWidgetValues::readFloat(*this, kTableClass, value, key, height)) {
            // A height of zero or less is reported and the old one stays; the key still counts as
            // handled.
            if (height > 0.0f)
                cellHeight = height;
            else
                ZPWidgetValues::reportInvalid(kTableClass, key);
        }
        return true;
    }
    if (key == "Sensitivity")
        return ZPWidgetValues::readFloat(*this, kTableClass, value, key, sensitivity), true;
    return NodeBase::setNodeValue(value, key);
}

void NodeCustomTableView::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    clipRect = ZPScrollMotion::worldToHardwarePixels(*this, getRenderBoundingRect());
    addTouchNode();
}

void NodeCustomTableView::addTouchNode()
{
    ZPScrollMotion::addTouchChild(*this, name + "_Touch", sensitivity);
}

void NodeCustomTableView::setDelegate(const std::shared_ptr<NodeCustomTableViewDelegate>& newDelegate)
{
    if (delegateWasSet) {
        NodeBase::report("NodeCustomTableView only supports setting the delegate once!");
        return;
    }
    // Tested before delegateWasSet is raised, so a null does not use up the single chance.
    if (!newDelegate) {
        NodeBase::report("NodeCustomTableView setDelegate: the delegate must not be null.");
        return;
    }
    delegateWasSet = true;
    delegate = newDelegate;
    calculateInitialValues();
    layoutCellsForCurrentOffset();
}

void NodeCustomTableView::invalidateItems()
{
    calculateInitialValues();
    // A shrunk list would otherwise show empty space until it is touched.
    if (scrollOffset > maxOffset)
        scrollOffset = maxOffset;
    // Layout keeps a cell it finds under its row and does not fill it again, so the old cells must
    // leave activeCells first.
    flushActiveToFree();
    layoutCellsForCurrentOffset();
}

void NodeCustomTableView::calculateInitialValues()
{
    const std::shared_ptr<NodeCustomTableViewDelegate> source = delegate.lock();
    if (!source)
        return;
    cachedItemCount = source->itemCount(self());
    if (cachedItemCount < 0) {
        NodeBase::report("NodeCustomTableView: the delegate gave a negative item count; the table shows no rows.");
        cachedItemCount = 0;
    }
    viewHeight = getRenderBoundingRect().size.height;
    // Ten rows of 130 in a view of 600 leave 1300 - 600 = 700 to scroll.
    const float content = cellHeight * static_cast<float>(cachedItemCount) - viewHeight;
    maxOffset = content > 0.0f ? content : 0.0f;
    // The 2 covers rows cut off at both edges: 600 / 130 + 2 is 6.6, so 6 rows are laid out.
    visibleCellCount = static_cast<int>(viewHeight / cellHeight + 2.0f);
}

void NodeCustomTableView::layoutCellsForCurrentOffset()
{
    const std::shared_ptr<NodeCustomTableViewDelegate> source = delegate.lock();
    if (!source)
        return;
    const float rows = scrollOffset / cellHeight;
    const int first = static_cast<int>(rows);
    const float fraction = rows - static_cast<float>(first);
    // Centre of the first row, measured upwards from the table's middle. Offset 195 with rows of
    // 130 is 1.5 rows: row 1 comes first with its centre at 65 + 300 - 65 = 300, on the top edge
    // of a 600 view, and row 2 follows at 170.
    float y = (fraction + 0.000001f) * cellHeight + viewHeight / 2.0f - cellHeight / 2.0f;
    std::unordered_map<int, std::shared_ptr<NodeBase>> shown;
    for (int i = 0; i < visibleCellCount; ++i, y -= cellHeight) {
        const int row = first + i;
        if (row < 0 || row >= cachedItemCount)
            continue;
        std::shared_ptr<NodeBase> cell;
        const auto found = activeCells.find(row);
        if (found != activeCells.end()) {
            cell = found->second;
            // Taken out so that what is left in activeCells after the loop is the rows that went
            // out of view, which the flush returns to the pool.
            activeCells.erase(found);
        } else {
            cell = getFreeNode();
            if (!cell)
                continue;
            // Pooled cells were detached by flushActiveToFree, so the parent has to be set again
            // on reuse.
            cell->setParent(weak_from_this());
            source->populateCellWithItem(row, cell, self());
        }
        cell->getTransformation().position.y = y;
        shown[row] = cell;
    }
    flushActiveToFree();
    activeCells = std::move(shown);
}

void NodeCustomTableView::flushActiveToFree()
{
    for (auto& [row, cell] : activeCells) {
        (void)row;
        if (!cell)
            continue;
        cell->setParent(std::weak_ptr<NodeBase>());
        freeCells.push_back(cell);
    }
    activeCells.clear();
}

std::shared_ptr<NodeBase> NodeCustomTableView::getFreeNode()
{
    const std::shared_ptr<NodeCustomTableViewDelegate> source = delegate.lock();
    if (!source)
        return nullptr;
    if (!freeCells.empty()) {
        std::shared_ptr<NodeBase> cell = freeCells.back();
        freeCells.pop_back();
        return cell;
    }
    const json data = {{"Sprite", "1x1"},
                       {"LayerField", 1},
                       {"Transformation", {{"Position", {0, 0, 0}}, {"Scale", {"100%PSW", cellHeight, 1.0}}}},
                       {"Color", {1, 0, 1, 1.0}},
                       {"ScaleForPPM", false}};
    std::shared_ptr<NodeBase> cell = ZPNodeFactory::createAndLoad<NodeBase>("cell", weak_from_this(), data);
    if (!cell)
        return nullptr;
    // createCell runs once per cell, populateCellWithItem each time a cell is given a row. The
    // clipping plane comes after createCell so that children the delegate added get it too.
    source->createCell(cell, self());
    const zcore::Rect plane = clipRect;
    cell->runBlockOnTree([&plane](NodeBase& node) { node.setClippingPlane(plane); });
    return cell;
}

void NodeCustomTableView::scrollIfAllowed(float delta)
{
    if (delta == 0.0f || delegate.expired())
        return;
    scrollOffset += delta;
    if (scrollOffset < 0.0f)
        scrollOffset = 0.0f;
    if (scrollOffset > maxOffset)
        scrollOffset = maxOffset;
    layoutCellsForCurrentOffset();
}

bool NodeCustomTableView::handleNodeActivity(std::string, std::shared_ptr<NodeBase> node, const NodeActivityData& data)
{
    if (!node || !node->amIOfType(NodeTouchConstants::TypeNodeTouch))
        return false;
    const TouchInformation* touch = data.getTouch();
    if (!touch)
        return false;
    switch (touch->touchState) {
    case TouchInformation::TouchDown:
        isTouching = true;
        velocity = 0.0f;
        break;
    case TouchInformation::TouchMove: {
        // The last move's distance doubles as the velocity the list coasts with after release.
        velocity = touch->delta.y * ZPScrollMotion::screenScaleFactor(*this);
        didMove = true;
        scrollIfAllowed(velocity);
        break;
    }
    case TouchInformation::TouchUp: {
        const std::shared_ptr<NodeCustomTableViewDelegate> source = delegate.lock();
        // A tap is a release with no move since the previous release. The count test is needed
        // because getTouchedIndex answers 0 above the first row even when there are no rows.
        if (!didMove && source && cachedItemCount > 0) {
            const int index = getTouchedIndex(*touch);
            if (index >= 0)
                source->itemWasTapped(index, self());
        }
        isTouching = false;
        didMove = false;
        break;
    }
    default:
        break;
    }
    return false;
}

int NodeCustomTableView::getTouchedIndex(const TouchInformation& touch) const
{
    const zcore::Rect r = getRenderBoundingRect();
    const float y = ZPScrollMotion::touchPointInWorld(*this, touch).y;
    // Distance of the touch below the start of the list. With offset 195 and a touch 40 under the
    // top edge it is 235; (235 - 65) / 130 is 1.3, so row 1.
    const float d = scrollOffset + (r.origin.y + r.size.height - y);
    const float index = std::round((d - cellHeight / 2.0f) / cellHeight);
    if (index < 0.0f)
        return 0;
    // Below the last row is no row: a short option list must not pick its last option there.
    if (index >= static_cast<float>(cachedItemCount))
        return -1;
    return static_cast<int>(index);
}

void NodeCustomTableView::advanceByTime(float seconds)
{
    NodeBase::advanceByTime(seconds);
    // Runs while touched as well, but the velocity moves the list here only after release.
    velocity = ZPScrollMotion::decayStep(velocity, seconds);
    if (!isTouching && velocity != 0.0f)
        scrollIfAllowed(velocity);
}
