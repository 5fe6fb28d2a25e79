#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"

class NodeScrollContainer;

// A horizontal band of tile segments that can follow a scroll container's horizontal
// scrolling endlessly, shifting by the scroll offset modulo one segment width.
class NodeTiledBackground : public NodeBase {
public:
    NodeTiledBackground(const nlohmann::json& description, std::string name,
                        const std::shared_ptr<ZPBaseResourceInfo>& baseResource, std::string spriteMapResourceID,
                        std::string clusterID);

    ZP_NODE_TYPE(NodeTiledBackground, NodeBase)
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void onClusterLoaded() override;
    void advanceByTime(float seconds) override;
    void render() override;

    void createSegments();
    std::shared_ptr<NodeBase> createSegmentAtX(float x);
    void setScrollContainerToTrack(const std::shared_ptr<NodeScrollContainer>& container);

    std::string tileSprite;
    std::string tileSpriteMapBaseResourceID;
    float segmentWidth = 0.0f;
    std::shared_ptr<NodeScrollContainer> trackedScrollContainer;
    float trackStartOffset = 0.0f;

private:
    void track();
};
