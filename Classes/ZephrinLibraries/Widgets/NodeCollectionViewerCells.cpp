// The collection viewer's cells and title cells: making, placing, recycling and the twist.

#include <algorithm>
#include <cmath>

#include "Actions/ZPActionController.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/ZPScrollMotion.h"
#include "Widgets/ZPWidgetValues.h"

using nlohmann::json;

// The band spans -top to top, and fullestBand is given the same height, so both must change
// together. The out-of-view test comes after both folds, because folding down can leave a row
// below the lower edge, in the part of the loop that is not shown. The out value y is written even
// when the result is false, so callers use it only on true.
bool NodeCollectionViewer::foldIntoBand(float y0, float& y) const
{
    const float top = halfNodeHeight + maxYSpace;
    const float length = -minPos;
    y = y0 + pos;
    y = ZPScrollMotion::foldUpInto(y, -top, length);
    y = ZPScrollMotion::foldDownInto(y, top, length);
    return !(y < -top);
}

std::map<int, NodeCollectionViewer::PlacedCell> NodeCollectionViewer::keepCellsInView(
    std::map<int, PlacedCell>& active, std::map<std::string, std::vector<NodeVector>>& pools)
{
    // Each match is moved out of the active map at once, so what is left there afterwards is
    // exactly the set of cells that scrolled out. returnToPools then empties the map, and the
    // caller has to store the returned map back as the active one.
    std::map<int, PlacedCell> placed;
    for (BandSlot& slot : slotsInView) {
        const auto found = active.find(slot.key);
        if (found == active.end())
            continue;
        placed.emplace(slot.key, std::move(found->second));
        active.erase(found);
        slot.kept = true;
    }
    returnToPools(active, pools);
    return placed;
}

void NodeCollectionViewer::placeNeededNodes()
{
    if (!hasContentSource() || totalItems <= 0 || suspended)
        return;
    // Locking once keeps the delegate alive through every callback of this pass, even if its
    // screen is released meanwhile.
    const std::shared_ptr<NodeCollectionViewerDelegate> source = delegate.lock();
    // slotsInView is scratch space shared with placeNeededTitleNodes, so it holds rows or titles
    // but not both, and each pass has to clear it first.
    slotsInView.clear();
    for (std::size_t i = 0; i < rowY.size(); ++i) {
        float y = 0.0f;
        if (!foldIntoBand(rowY[i], y))
            continue;
        const std::string& cellType = rowCellType[i];
        const auto type = cellTypes.find(cellType);
        const std::vector<int>& slots = rowItems[i];
        for (std::size_t j = 0; j < slots.size(); ++j) {
            // A slot of -1 is a column without an item, as in a last row that is not full. Its
            // index j still counts, so the items that are present keep their own column's x.
            if (slots[j] == -1)
                continue;
            BandSlot slot;
            slot.key = slots[j];
            slot.cellType = cellType;
            slot.position = zcore::Vec3(
                type == cellTypes.end() || j >= NodeCollectionCellTypeData::kMaxColumns ? 0.0f : type->second.columnX[j],
                y, 0.0f);
            addTransitionToPosition(slot.position, slot.rotation);
            slotsInView.push_back(slot);
        }
    }
    // All slots are collected before any cell is fetched, so the cells that left the band are
    // already in the pool when getFreeNode looks there. Fetching while still walking the rows
    // would create new cells although others are about to become idle.
    std::map<int, PlacedCell> placed = keepCellsInView(activeCells, freeCells);
    for (const BandSlot& slot : slotsInView) {
        std::shared_ptr<NodeBase> root;
        // A kept cell is not populated again and only gets its new transform below. Changed
        // content for an item that stays in view therefore has to come through reloadItem or a
        // flush.
        if (slot.kept) {
            root = placed.at(slot.key).nodes.front();
        } else {
            PlacedCell cell;
            cell.cellType = slot.cellType;
            cell.nodes = getFreeNode(cell.cellType);
            // The item is left out of the placed map, so the next pass finds no active cell for it
            // and tries again.
            if (cell.nodes.empty() || !cell.nodes.front())
                continue;
            root = cell.nodes.front();
            root->setParent(weak_from_this());
            // The suspended flag is tested again here because getFreeNode can set it through
            // makeCell when a named child is missing. The delegate is then not handed an
            // incomplete node list.
            if (!inDemoMode() && !suspended && source) {
                const auto [section, inSection] = getSectionAndSubSectionFromIndex(slot.key);
                source->populateCellWithItem(slot.key, section, inSection, cell.cellType, cell.nodes, this);
            }
            placed.emplace(slot.key, std::move(cell));
        }
        ZPTransformation& t = root->getTransformation();
        t.position = slot.position;
        t.rotation = slot.rotation;
    }
    // Until this assignment activeCells is empty, because keepCellsInView drained it. A reloadItem
    // call made from inside populateCellWithItem thus finds no cell and does nothing.
    activeCells = std::move(placed);
}

void NodeCollectionViewer::placeNeededTitleNodes()
{
    if (!hasTitles || suspended || titleTexts.empty())
        return;
    const std::shared_ptr<NodeCollectionViewerDelegate> source = delegate.lock();
    slotsInView.clear();
    for (std::size_t s = 0; s < titleY.size() && s < sections.size(); ++s) {
        float y = 0.0f;
        if (!foldIntoBand(titleY[s], y))
            continue;
        BandSlot slot;
        // Titles are keyed by section number, while item cells are keyed by flat item index, which
        // is why the two kinds live in separate active maps.
        slot.key = static_cast<int>(s);
        slot.cellType = sections[s].cellType;
        slot.position = zcore::Vec3(0.0f, y, 0.0f);
        addTransitionToPosition(slot.position, slot.rotation);
        slotsInView.push_back(slot);
    }
    std::map<int, PlacedCell> placed = keepCellsInView(activeTitles, freeTitles);
    for (const BandSlot& slot : slotsInView) {
        std::shared_ptr<NodeBase> root;
        if (slot.kept) {
            root = placed.at(slot.key).nodes.front();
        } else {
            const int section = slot.key;
            PlacedCell title;
            title.cellType = slot.cellType;
            title.nodes = getFreeTitleNode(title.cellType);
            if (title.nodes.empty() || !title.nodes.front())
                continue;
            root = title.nodes.front();
            root->setParent(weak_from_this());
            const std::string& text = titleTexts[static_cast<std::size_t>(section)];
            // A type without an entry in titleNodeNames gets its text set here, on the label that
            // makeTitleCell stored at index 1. That label may be null or of another node type,
            // hence the checks. A type with an entry, even an empty list, is left to the delegate.
            if (titleNodeNames.find(title.cellType) == titleNodeNames.end()) {
                if (title.nodes.size() > 1 && title.nodes[1])
                    if (auto* label = dynamic_cast<NodeTextLabel*>(title.nodes[1].get()))
                        label->setText(text);
            } else if (!inDemoMode() && !suspended && source) {
                source->populateTitleCellWithItem(section, title.cellType, text, title.nodes, this);
            }
            placed.emplace(section, std::move(title));
        }
        ZPTransformation& t = root->getTransformation();
        t.position = slot.position;
        t.rotation = slot.rotation;
    }
    activeTitles = std::move(placed);
}

void NodeCollectionViewer::runAddCluster(const std::shared_ptr<NodeBase>& root, const std::string& clusterID,
                                         json& action)
{
    const std::shared_ptr<ZPNodeController> live = controller.lock();
    const std::shared_ptr<ZPActionController> runner = live ? live->getActionController() : nullptr;
    if (!runner)
        return;
    // The action is built on first use and kept in cellClusterAction or titleClusterAction. Later
    // calls replace only the cluster ID.
    if (action.is_null())
        action = {{"ActionType", "AddCluster"}, {"Nodes", {"Self"}}, {"ClusterID", ""}};
    action["ClusterID"] = clusterID;
    runner->runAction(action, root, "", 0.0f, false);
}

namespace collection_viewer_cells_detail {
// The last idle cell of a pool (used last in, first out); empty when there is none.
NodeVector popIdleCell(std::vector<NodeVector>& pool)
{
    // An empty vector stands for "no idle cell", which is what getFreeNode and getFreeTitleNode
    // test before they make a new one.
    if (pool.empty())
        return {};
    NodeVector nodes = std::move(pool.back());
    pool.pop_back();
    return nodes;
}
} // namespace collection_viewer_cells_detail

namespace collection_viewer_cells_detail {
// The most cells of each type that the visible band (bandLength long) holds at once over every
// scroll position. Rows sit at heights ys (falling), each with counts[i] cells of types[i]; the
// list repeats every loopLength, so a band may span the loop's seam.
std::map<std::string, int> fullestBand(const std::vector<float>& ys, const std::vector<std::string>& types,
                                       const std::vector<int>& counts, float bandLength, float loopLength)
{
    // This is a sliding window over the rows, with heights negated into growing depths. Only bands
    // that begin at a row are tried, since moving a band down to its first row loses none. With ys
    // 0, -100, -200, -300, one cell each, a band of 150 and a loop of 400, start 0 holds depths 0
    // and 100. Start 3 holds 300 and the first row again at 400, so the answer is 2.
    std::map<std::string, int> most;
    const std::size_t n = std::min({ys.size(), types.size(), counts.size()});
    if (n == 0 || !std::isfinite(bandLength) || !(bandLength >= 0.0f))
        return most;
    const bool loops = std::isfinite(loopLength) && loopLength > 0.0f;
    const auto depth = [&](std::size_t k) {
        const double d = -static_cast<double>(ys[k % n]);
        return k < n || !loops ? d : d + loopLength;
    };
    // A little slack for the float arithmetic of the fold.
    const double reach = static_cast<double>(bandLength) + 1e-3;
    std::map<std::string, int> inBand;
    std::size_t end = 0;
    const std::size_t limit = loops ? 2 * n : n;
    for (std::size_t start = 0; start < n; ++start) {
        // The bound start + n stops a row from being counted twice when the band is longer than
        // the loop. The row at start always fits its own window, so it has been added before the
        // subtraction below removes it. The maximum is updated on each addition because that is
        // the only time a count can grow.
        while (end < limit && end < start + n && depth(end) - depth(start) <= reach) {
            int& count = inBand[types[end % n]];
            count += counts[end % n];
            int& best = most[types[end % n]];
            best = std::max(best, count);
            ++end;
        }
        inBand[types[start]] -= counts[start];
    }
    return most;
}
} // namespace collection_viewer_cells_detail

void NodeCollectionViewer::fillPoolsForFullestBand()
{
    using collection_viewer_cells_detail::fullestBand;
    // Cleared before the early return, so one request leads to one attempt, whether or not the
    // pools could be filled.
    poolsNeedFilling = false;
    if (!hasContentSource() || suspended)
        return;
    const float band = 2.0f * (halfNodeHeight + maxYSpace);
    const float loop = -minPos;
    const auto grow = [this](const std::map<std::string, int>& needed, std::map<int, PlacedCell>& active,
                             std::map<std::string, std::vector<NodeVector>>& pools, bool titles) {
        for (const auto& [cellType, count] : needed) {
            // Cells on screen count towards the need as well as idle ones, because they come back
            // to the pool when they scroll out. With 5 needed, 2 idle and 2 active, one cell is
            // made.
            int have = static_cast<int>(pools[cellType].size());
            for (const auto& [key, cell] : active)
                have += cell.cellType == cellType ? 1 : 0;
            // Making a cell can suspend the viewer, so the flag is checked on each round.
            for (; have < count && !suspended; ++have) {
                NodeVector made = titles ? makeTitleCell(cellType) : makeCell(cellType);
                if (made.empty() || !made.front())
                    break;
                // Idle cells have no parent. makeCellRoot attaches the root to this viewer, so it
                // is detached here, and the placing pass attaches it again.
                made.front()->setParent(std::weak_ptr<NodeBase>());
                pools[cellType].push_back(std::move(made));
            }
        }
    };
    std::vector<int> rowCounts;
    rowCounts.reserve(rowItems.size());
    for (const std::vector<int>& slots : rowItems)
        rowCounts.push_back(static_cast<int>(std::count_if(slots.begin(), slots.end(), [](int item) { return item != -1; })));
    grow(fullestBand(rowY, rowCellType, rowCounts, band, loop), activeCells, freeCells, false);
    if (!hasTitles || titleTexts.empty())
        return;
    std::vector<std::string> titleTypes;
    for (std::size_t s = 0; s < titleY.size() && s < sections.size(); ++s)
        titleTypes.push_back(sections[s].cellType);
    grow(fullestBand(titleY, titleTypes, std::vector<int>(titleTypes.size(), 1), band, loop), activeTitles, freeTitles,
         true);
}

std::shared_ptr<NodeBase> NodeCollectionViewer::makeCellRoot(const std::string& scaleX, float yPercent)
{
    // A 1 x 1 sprite scaled to the cell's size and not drawn.
    const json data = {{"Sprite", "1x1"},
                       {"LayerField", 1},
                       {"Transformation",
                        {{"Position", {0, 0, 0}},
                         {"Scale", {scaleX, ZPWidgetValues::sixDecimals(yPercent) + "%PSW", 1}}}},
                       {"RenderEnabled", false},
                       {"ScaleForPPM", false}};
    return ZPNodeFactory::createAndLoad<NodeBase>("cell", weak_from_this(), data);
}

void NodeCollectionViewer::clipCellToViewer(NodeBase& root) const
{
    // The plane is read once and written to each node of the tree, so children added to the cell
    // later do not receive it. That is why the makers call this last, after the cluster or the
    // delegate has added its nodes.
    const zcore::Rect plane = getClippingPlane();
    root.runBlockOnTree([&plane](NodeBase& node) { node.setClippingPlane(plane); });
}

// A recycled cell still shows the item it held before. The delegate's populateCellWithItem
// therefore has to set everything that differs between items, including parts that should now be
// hidden or blank.
NodeVector NodeCollectionViewer::getFreeNode(const std::string& cellType)
{
    if (!hasContentSource())
        return {};
    if (NodeVector idle = collection_viewer_cells_detail::popIdleCell(freeCells[cellType]); !idle.empty())
        return idle;
    return makeCell(cellType);
}

NodeVector NodeCollectionViewer::makeCell(const std::string& cellType)
{
    const auto type = cellTypes.find(cellType);
    if (type == cellTypes.end()) {
        NodeBase::report("Asked for a bad cell type for getFreeNode");
        return {};
    }
    const NodeCollectionCellTypeData& record = type->second;
    const std::shared_ptr<NodeBase> root =
        makeCellRoot(ZPWidgetValues::sixDecimals(record.xPercent) + "%PSW", record.yPercentUsingWidth);
    if (!root)
        return {};
    // Index 0 is the root throughout, and the placing and pooling code relies on that. A cell
    // cluster takes precedence, and createCell is asked only when the type names none. With
    // neither a cluster nor a delegate, as can happen in demo mode, the cell is the bare root.
    NodeVector nodes{root};
    if (!record.cellCluster.empty()) {
        runAddCluster(root, record.cellCluster, cellClusterAction);
    } else if (const std::shared_ptr<NodeCollectionViewerDelegate> source = delegate.lock()) {
        source->createCell(nodes, cellType, this);
    }
    const auto names = cellNodeNames.find(cellType);
    // The name list is used only if the vector still holds just the root. A delegate that pushed
    // its own nodes in createCell has already chosen their order. A name that cannot be found
    // suspends the viewer, which stops further placing.
    if (nodes.size() == 1 && names != cellNodeNames.end() && !names->second.empty())
        suspended = !populateCellVector(nodes, cellNodeNames, cellType);
    clipCellToViewer(*root);
    return nodes;
}

NodeVector NodeCollectionViewer::getFreeTitleNode(const std::string& cellType)
{
    if (!hasContentSource())
        return {};
    if (NodeVector idle = collection_viewer_cells_detail::popIdleCell(freeTitles[cellType]); !idle.empty())
        return idle;
    return makeTitleCell(cellType);
}

// Without a name list the result has two entries, the root and the "TitleLabel" descendant. The
// second is null when the type has no title cluster or the cluster has no such node. With a name
// list the listed nodes follow the root instead, and the label is not added.
NodeVector NodeCollectionViewer::makeTitleCell(const std::string& cellType)
{
    const auto type = cellTypes.find(cellType);
    if (type == cellTypes.end()) {
        NodeBase::report("Bad type send to getFreeTitleNode");
        return {};
    }
    const NodeCollectionCellTypeData& record = type->second;
    const std::shared_ptr<NodeBase> root = makeCellRoot("100%PSW", record.titleYPercentUsingWidth);
    if (!root)
        return {};
    NodeVector nodes{root};
    std::shared_ptr<NodeBase> label;
    if (!record.titleCluster.empty()) {
        runAddCluster(root, record.titleCluster, titleClusterAction);
        label = root->getFirstDescendantMatching("", "", "", "TitleLabel", "", "");
    }
    const auto names = titleNodeNames.find(cellType);
    if (names != titleNodeNames.end() && !names->second.empty())
        suspended = !populateCellVector(nodes, titleNodeNames, cellType);
    else
        nodes.push_back(label);
    clipCellToViewer(*root);
    return nodes;
}

bool NodeCollectionViewer::populateCellVector(NodeVector& nodes, const NodeNameLists& names,
                                              const std::string& cellType)
{
    // The nodes are appended in list order after the root, so the names {"Icon", "Text"} end up at
    // indices 1 and 2, and delegates can address them by position. Starting with anything but the
    // root alone would shift those positions, so it counts as a failure. A type without a list
    // succeeds and adds nothing.
    if (nodes.size() != 1)
        return false;
    const auto list = names.find(cellType);
    if (list == names.end())
        return true;
    for (const std::string& childName : list->second) {
        if (!pushChildWithName(nodes, childName)) {
            NodeBase::report("Collection viewer failed to find node " + childName);
            return false;
        }
    }
    return true;
}

bool NodeCollectionViewer::pushChildWithName(NodeVector& nodes, const std::string& childName)
{
    if (nodes.empty() || !nodes.front())
        return false;
    std::shared_ptr<NodeBase> found = nodes.front()->getFirstDescendantMatching("", "", "", childName, "", "");
    if (!found) {
        NodeBase::report("Missing node " + childName);
        return false;
    }
    nodes.push_back(std::move(found));
    return true;
}

void NodeCollectionViewer::addTransitionToPosition(zcore::Vec3& position, zcore::Vec3& rotation) const
{
    if (!useTwist && !transitionActive)
        return;
    // During a transition the full strength is used, whatever twistAmplitude says and even with
    // useTwist off.
    const double k = transitionActive ? 1.0 : twistAmplitude;
    rotation.y = static_cast<float>((0.4 * swayVelocitySlow + twistAngle) * k);
    // The negated absolute value makes cells lean the same way for both scroll directions.
    const double tilt = -std::fabs(0.4 * swayVelocityFast);
    if (transitionActive) {
        const double g = transitionValue;
        // The tilt fades out as the flip value g grows. With swayVelocityFast at 25 the tilt is
        // -10, so g = 0.5 gives -5 + 45 = 40 degrees in the first half and -5 + 360 - 45 = 310 in
        // the second. At g = 1 the halves give 90 and 270, both edge-on, which is where one can
        // take over from the other.
        rotation.x = static_cast<float>(transitionSecondHalf ? tilt * (1.0 - g) + 360.0 - 90.0 * g
                                                             : tilt * (1.0 - g) + 90.0 * g);
    } else {
        rotation.x = static_cast<float>(tilt * k);
    }
    // The sideways shift grows with the distance from y = 0 and changes sign there, so the list
    // slants as a whole. With swayVelocitySlow at 10, y at 200 and k at 1 the shift is 5.
    position.x = static_cast<float>(position.x + swayVelocitySlow * static_cast<double>(position.y) * 0.0025 * k);
}

void NodeCollectionViewer::returnToPools(std::map<int, PlacedCell>& placed,
                                         std::map<std::string, std::vector<NodeVector>>& pools)
{
    for (auto& [index, cell] : placed) {
        (void)index;
        // Detaching takes the cell out of the viewer's tree, while the pool's shared pointers keep
        // its nodes alive for reuse.
        if (!cell.nodes.empty() && cell.nodes.front())
            cell.nodes.front()->setParent(std::weak_ptr<NodeBase>());
        pools[cell.cellType].push_back(std::move(cell.nodes));
    }
    // The nodes were moved out above, so the entries left behind are hollow and must not stay in
    // the map.
    placed.clear();
}

// After a flush no item counts as kept, so the next placing pass populates each visible item
// afresh from pooled cells.
void NodeCollectionViewer::flushActiveToFree() { returnToPools(activeCells, freeCells); }

void NodeCollectionViewer::flushActiveTitlesToFree() { returnToPools(activeTitles, freeTitles); }

void NodeCollectionViewer::reloadItem(int flatIndex)
{
    const auto found = activeCells.find(flatIndex);
    const std::shared_ptr<NodeCollectionViewerDelegate> source = delegate.lock();
    // An item that is out of view needs no work here, since it is populated when it scrolls in.
    if (found == activeCells.end() || !source)
        return;
    const auto [section, inSection] = getSectionAndSubSectionFromIndex(flatIndex);
    source->populateCellWithItem(flatIndex, section, inSection, found->second.cellType, found->second.nodes, this);
}
