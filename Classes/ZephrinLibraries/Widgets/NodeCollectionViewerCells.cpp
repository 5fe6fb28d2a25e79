// The collection viewer's cells and title cells: making, placing, recycling and the twist.

#include <cmath>

#include "Actions/ZPActionController.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/ZPScrollMotion.h"
#include "Widgets/ZPWidgetValues.h"

using nlohmann::json;

bool NodeCollectionViewer::foldIntoBand(float y0, float& y) const
{
    const float top = halfNodeHeight + maxYSpace;
    const float length = -minPos;
    y = y0 + pos;
    y = ZPScrollMotion::foldUpInto(y, -top, length);
    y = ZPScrollMotion::foldDownInto(y, top, length);
    return !(y < -top);
}

void NodeCollectionViewer::placeNeededNodes()
{
    if (!hasContentSource() || totalItems <= 0 || suspended)
        return;
    const std::shared_ptr<NodeCollectionViewerDelegate> source = delegate.lock();
    std::map<int, PlacedCell> placed;
    for (std::size_t i = 0; i < rowY.size(); ++i) {
        float y = 0.0f;
        if (!foldIntoBand(rowY[i], y))
            continue;
        const std::string& cellType = rowCellType[i];
        const auto type = cellTypes.find(cellType);
        const std::vector<int>& slots = rowItems[i];
        for (std::size_t j = 0; j < slots.size(); ++j) {
            const int item = slots[j];
            if (item == -1)
                continue;
            zcore::Vec3 position(type == cellTypes.end() || j >= NodeCollectionCellTypeData::kMaxColumns
                                     ? 0.0f
                                     : type->second.columnX[j],
                                 y, 0.0f);
            zcore::Vec3 rotation(0.0f, 0.0f, 0.0f);
            addTransitionToPosition(position, rotation);

            PlacedCell cell;
            const auto active = activeCells.find(item);
            if (active != activeCells.end()) {
                cell = std::move(active->second);
                activeCells.erase(active);
            } else {
                cell.cellType = cellType;
                cell.nodes = getFreeNode(cellType);
                if (cell.nodes.empty() || !cell.nodes.front())
                    continue;
                cell.nodes.front()->setParent(weak_from_this());
                if (!inDemoMode() && !suspended && source) {
                    const auto [section, inSection] = getSectionAndSubSectionFromIndex(item);
                    source->populateCellWithItem(item, section, inSection, cellType, cell.nodes, this);
                }
            }
            ZPTransformation& t = cell.nodes.front()->getTransformation();
            t.position = position;
            t.rotation = rotation;
            placed.emplace(item, std::move(cell));
        }
    }
    returnToPools(activeCells, freeCells);
    activeCells = std::move(placed);
}

void NodeCollectionViewer::placeNeededTitleNodes()
{
    if (!hasTitles || suspended || titleTexts.empty())
        return;
    const std::shared_ptr<NodeCollectionViewerDelegate> source = delegate.lock();
    std::map<int, PlacedCell> placed;
    for (std::size_t s = 0; s < titleY.size() && s < sections.size(); ++s) {
        float y = 0.0f;
        if (!foldIntoBand(titleY[s], y))
            continue;
        zcore::Vec3 position(0.0f, y, 0.0f);
        zcore::Vec3 rotation(0.0f, 0.0f, 0.0f);
        addTransitionToPosition(position, rotation);
        const int section = static_cast<int>(s);
        const std::string& cellType = sections[s].cellType;

        PlacedCell title;
        const auto active = activeTitles.find(section);
        if (active != activeTitles.end()) {
            title = std::move(active->second);
            activeTitles.erase(active);
        } else {
            title.cellType = cellType;
            title.nodes = getFreeTitleNode(cellType);
            if (title.nodes.empty() || !title.nodes.front())
                continue;
            title.nodes.front()->setParent(weak_from_this());
            if (titleNodeNames.find(cellType) == titleNodeNames.end()) {
                if (title.nodes.size() > 1 && title.nodes[1])
                    if (auto* label = dynamic_cast<NodeTextLabel*>(title.nodes[1].get()))
                        label->setText(titleTexts[s]);
            } else if (!inDemoMode() && !suspended && source) {
                source->populateTitleCellWithItem(section, cellType, titleTexts[s], title.nodes, this);
            }
        }
        ZPTransformation& t = title.nodes.front()->getTransformation();
        t.position = position;
        t.rotation = rotation;
        placed.emplace(section, std::move(title));
    }
    returnToPools(activeTitles, freeTitles);
    activeTitles = std::move(placed);
}

void NodeCollectionViewer::runAddCluster(const std::shared_ptr<NodeBase>& root, const std::string& clusterID,
                                         json& action)
{
    const std::shared_ptr<ZPNodeController> live = controller.lock();
    const std::shared_ptr<ZPActionController> runner = live ? live->getActionController() : nullptr;
    if (!runner)
        return;
    if (action.is_null())
        action = {{"ActionType", "AddCluster"}, {"Nodes", {"Self"}}, {"ClusterID", ""}};
    action["ClusterID"] = clusterID;
    runner->runAction(action, root, "", 0.0f, false);
}

namespace collection_viewer_cells_detail {
// The last idle cell of a pool (used last in, first out); empty when there is none.
NodeVector popIdleCell(std::vector<NodeVector>& pool)
{
    if (pool.empty())
        return {};
    NodeVector nodes = std::move(pool.back());
    pool.pop_back();
    return nodes;
}
} // namespace collection_viewer_cells_detail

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
    const zcore::Rect plane = getClippingPlane();
    root.runBlockOnTree([&plane](NodeBase& node) { node.setClippingPlane(plane); });
}

NodeVector NodeCollectionViewer::getFreeNode(const std::string& cellType)
{
    if (!hasContentSource())
        return {};
    if (NodeVector idle = collection_viewer_cells_detail::popIdleCell(freeCells[cellType]); !idle.empty())
        return idle;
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
    NodeVector nodes{root};
    if (!record.cellCluster.empty()) {
        runAddCluster(root, record.cellCluster, cellClusterAction);
    } else if (const std::shared_ptr<NodeCollectionViewerDelegate> source = delegate.lock()) {
        source->createCell(nodes, cellType, this);
    }
    const auto names = cellNodeNames.find(cellType);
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
    const double k = transitionActive ? 1.0 : twistAmplitude;
    rotation.y = static_cast<float>((0.4 * swayVelocitySlow + twistAngle) * k);
    const double tilt = -std::fabs(0.4 * swayVelocityFast);
    if (transitionActive) {
        const double g = transitionValue;
        rotation.x = static_cast<float>(transitionSecondHalf ? tilt * (1.0 - g) + 360.0 - 90.0 * g
                                                             : tilt * (1.0 - g) + 90.0 * g);
    } else {
        rotation.x = static_cast<float>(tilt * k);
    }
    position.x = static_cast<float>(position.x + swayVelocitySlow * static_cast<double>(position.y) * 0.0025 * k);
}

void NodeCollectionViewer::returnToPools(std::map<int, PlacedCell>& placed,
                                         std::map<std::string, std::vector<NodeVector>>& pools)
{
    for (auto& [index, cell] : placed) {
        (void)index;
        if (!cell.nodes.empty() && cell.nodes.front())
            cell.nodes.front()->setParent(std::weak_ptr<NodeBase>());
        pools[cell.cellType].push_back(std::move(cell.nodes));
    }
    placed.clear();
}

void NodeCollectionViewer::flushActiveToFree() { returnToPools(activeCells, freeCells); }

void NodeCollectionViewer::flushActiveTitlesToFree() { returnToPools(activeTitles, freeTitles); }

void NodeCollectionViewer::reloadItem(int flatIndex)
{
    const auto found = activeCells.find(flatIndex);
    const std::shared_ptr<NodeCollectionViewerDelegate> source = delegate.lock();
    if (found == activeCells.end() || !source)
        return;
    const auto [section, inSection] = getSectionAndSubSectionFromIndex(flatIndex);
    source->populateCellWithItem(flatIndex, section, inSection, found->second.cellType, found->second.nodes, this);
}
