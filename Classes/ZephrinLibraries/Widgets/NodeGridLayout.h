#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"

// A rectangle divided into numRows x numColumns equal cells, into which child grid layouts
// are placed: each child takes the first free block of its width x height cells (less its
// margins). A grid whose parent is no grid takes the size of its parent's rectangle. Only
// child grids are placed; other children keep their own positions. It can draw itself as a
// plain coloured rectangle and tells its screen "gridLayoutOnClusterLoaded" once set up.
class NodeGridLayout : public NodeBase {
public:
    using NodeBase::NodeBase;

    ZP_NODE_TYPE(NodeGridLayout, NodeBase)
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent) override;
    void overrideDefaults() override;
    void reassignTransformationData() override;
    void onChildShutdown(NodeBase& child) override;
    zcore::Size getSpriteSize() const override;
    zcore::Rect getRenderBoundingRect() const override;
    void render() override;
    std::string toString() const override;

    void removeAllChildGridElements();
    void resetGridElementClusters();
    void setupGrid();
    void setupChildGridElement(const std::shared_ptr<NodeGridLayout>& child);
    bool addGridElementCluster(const std::shared_ptr<NodeGridLayout>& child);
    void scaleGridElementCluster(const std::shared_ptr<NodeGridLayout>& child);
    void positionGridElementCluster(const std::shared_ptr<NodeGridLayout>& child);
    void removeGridElementCluster(const NodeBase& child);

    int getNumColumns() const { return numColumns; }
    int getNumRows() const { return numRows; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    zcore::Size getSize() const { return size; }
    // The node in cell (row, column): the child grid there or a placeholder; null outside.
    std::shared_ptr<NodeBase> cellAt(int row, int column) const;
    // Whether a placed grid occupies cell (row, column).
    bool isCellOccupied(int row, int column) const;

    // More cells than this are refused: they come from downloaded layouts.
    static constexpr int kMaxCellsPerSide = 1000;

private:
    int numColumns = 1;
    int numRows = 1;
    int width = 1;
    int height = 1;
    float topMargin = 0.0f;
    float bottomMargin = 0.0f;
    float leftMargin = 0.0f;
    float rightMargin = 0.0f;
    float topPadding = 0.0f;
    float bottomPadding = 0.0f;
    float leftPadding = 0.0f;
    float rightPadding = 0.0f;
    zcore::Size size{0.0f, 0.0f};
    std::vector<std::vector<std::shared_ptr<NodeBase>>> cells;
};
