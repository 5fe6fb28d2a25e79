#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"

class NodeCustomTableView;
class TouchInformation;

// The row source of a table view. The table holds it weakly: a screen that is gone is never
// called.
class NodeCustomTableViewDelegate {
public:
    virtual void itemWasTapped(int index, std::shared_ptr<NodeCustomTableView> table) = 0;
    virtual void populateCellWithItem(int index, std::shared_ptr<NodeBase> cell,
                                      std::shared_ptr<NodeCustomTableView> table) = 0;
    virtual int itemCount(std::shared_ptr<NodeCustomTableView> table) = 0;
    virtual void createCell(std::shared_ptr<NodeBase> cell, std::shared_ptr<NodeCustomTableView> table) = 0;

protected:
    ~NodeCustomTableViewDelegate() = default;
};

// A vertical list of equally tall rows from a delegate: only the rows in view have cells,
// cells that leave are reused for rows that enter, the list scrolls and coasts, and a tap on a
// row is reported.
class NodeCustomTableView : public NodeBase {
public:
    NodeCustomTableView(const nlohmann::json& description, std::string name,
                        const std::shared_ptr<ZPBaseResourceInfo>& baseResource, std::string spriteMapResourceID,
                        std::string clusterID);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeCustomTableView, NodeBase)
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void onClusterLoaded() override;
    void advanceByTime(float seconds) override;

    // Once only: a second call is reported and changes nothing.
    void setDelegate(const std::shared_ptr<NodeCustomTableViewDelegate>& newDelegate);
    // Counts the rows again, clamps the offset to the new range and fills every row anew.
    void invalidateItems();

    void calculateInitialValues();
    void flushActiveToFree();
    void layoutCellsForCurrentOffset();
    void scrollIfAllowed(float delta);
    // The row under the touch, or -1 when it lies below the last row.
    int getTouchedIndex(const TouchInformation& touch) const;
    std::shared_ptr<NodeBase> getFreeNode();

    float cellHeight = 130.0f;
    float sensitivity = 40.0f;
    std::unordered_map<int, std::shared_ptr<NodeBase>> activeCells;
    std::vector<std::shared_ptr<NodeBase>> freeCells;
    std::weak_ptr<NodeCustomTableViewDelegate> delegate;
    zcore::Rect clipRect = zcore::Rect::ZERO;
    float scrollOffset = 0.0f;
    float maxOffset = 0.0f;
    int cachedItemCount = 0;
    int visibleCellCount = 0;
    bool isTouching = false;
    bool didMove = false;
    float velocity = 0.0f;
    float viewHeight = 0.0f;

private:
    void addTouchNode();
    std::shared_ptr<NodeCustomTableView> self();
    bool delegateWasSet = false;
};
