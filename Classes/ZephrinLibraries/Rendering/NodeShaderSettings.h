#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"

// The material terms of the "Standard" shader: strengths of the ambient, diffuse and specular
// channels and the shininess. No drawing of its own; it sits on layer -10000 so that the
// uniforms are set before the sprites of its tree are drawn.
class NodeShaderSettings : public NodeBase {
public:
    // The description constructor (description, name, base resource, sprite map ID, cluster ID).
    using NodeBase::NodeBase;

    ZP_NODE_TYPE(NodeShaderSettings, NodeBase)
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void overrideDefaults() override;
    // Sets the uniforms and "colorChange" to white; the parent is not told of the load.
    void onClusterLoaded() override;
    void render() override;

    static constexpr const char* ShaderName = "Standard";

private:
    // "Standard" current with the channel strengths and shine set; false when it could not
    // be made current (then nothing is written to whatever program is current instead).
    bool applyMaterialUniforms();

    float specular = 1.0f;
    float diffused = 1.0f;
    float ambient = 1.0f;
    float shine = 17.0f;
};
