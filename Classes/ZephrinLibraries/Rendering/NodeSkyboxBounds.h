#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/ZPSimpleTimer.h"
#include "SceneGraph/NodeBase.h"

// A full-screen overlay drawn with the "SkyboxBounds" program after everything else (layer
// 10000). The program gets a band of view angles (start and size about X and about Y, in
// radians) and the seconds since the node was made; the view's turn is the program's
// "normalMatrix", set by the screen that turns the view.
class NodeSkyboxBounds : public NodeBase {
public:
    // The description constructor (description, name, base resource, sprite map ID, cluster ID).
    using NodeBase::NodeBase;

    ZP_NODE_TYPE(NodeSkyboxBounds, NodeBase)
    // "XRotationStart", "YRotationStart", "XRotationSize", "YRotationSize" in degrees (unit
    // expressions allowed); other keys go to NodeBase.
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void overrideDefaults() override;
    void render() override;

    float getXRotationStart() const { return xRotationStart; }
    float getYRotationStart() const { return yRotationStart; }
    float getXRotationSize() const { return xRotationSize; }
    float getYRotationSize() const { return yRotationSize; }
    // Seconds since construction, as sent to "time".
    float getBoundsTime() const { return boundsTimer.PeekElapsedTime(); }

private:
    // Stores the evaluated value; anything but a finite number is reported and ignored.
    void setAngle(const nlohmann::json& value, const std::string& key, float& field);

    float xRotationStart = 0.0f;
    float yRotationStart = 360.0f;
    float xRotationSize = 0.0f;
    float yRotationSize = 180.0f;
    ZPSimpleTimer boundsTimer;
};
