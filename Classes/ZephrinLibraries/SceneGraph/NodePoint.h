#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "SceneGraph/NodeBase.h"

// A small untextured square (the sprite manager's "1x1" quad) in the node's colour, used as a
// marker, e.g. of another node's anchor. Its size comes from width and height only: any
// scale written to it is replaced at the next position update.
class NodePoint : public NodeBase {
public:
    // The description constructor (description, name, base resource, sprite map ID, cluster ID).
    using NodeBase::NodeBase;

    ZP_NODE_TYPE(NodePoint, NodeBase)
    // "Width" and "Height" (unit expressions allowed, truncated to whole units); other keys
    // go to NodeBase.
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void overrideDefaults() override;
    void reassignTransformationData() override;
    void updatePosition() override;

    int getWidth() const { return width; }
    int getHeight() const { return height; }

private:
    // Stores the resolved value in field; a value that is not a number is reported and the
    // field keeps its value.
    void setDimension(const nlohmann::json& value, const std::string& key, int& field);

    int width = 2;
    int height = 2;
};
