#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"

// A point light without drawing of its own: it swings around its node position on a
// sinusoidal path and, when rendered, hands its world position and intensity to two uniforms
// of a chosen shader. It can also tint the colour the frame is cleared with. It sits on layer
// -10000 so that its uniforms are in place before the sprites of its tree are drawn.
class NodeLight : public NodeBase {
public:
    // The description constructor (description, name, base resource, sprite map ID, cluster ID).
    using NodeBase::NodeBase;

    ZP_NODE_TYPE(NodeLight, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    bool getPointerForKey(const std::string& key, void** out, ValueTypes* type) const override;
    void overrideDefaults() override;
    void advanceByTime(float seconds) override;
    void render() override;

    static constexpr float RenderLayer = -10000.0f;

private:
    // The float member of a key, or null for any other key.
    float* floatMember(const std::string& key) const;

    std::string shaderName = "Standard";
    std::string positionShaderName;
    std::string intensityShaderName;
    float intensity = 1.0f;
    float xMoveFrequency = 1.0f;
    float yMoveFrequency = 1.0f;
    float zMoveFrequency = 1.0f;
    float xMoveAmplitude = 0.0f;
    float yMoveAmplitude = 0.0f;
    float zMoveAmplitude = 0.0f;
    float backgroundMultiplier = 0.0f;
    float lightAnimationTime = 1.0f;
};
