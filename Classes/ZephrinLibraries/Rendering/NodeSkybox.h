#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "SceneGraph/NodeBase.h"

class ZPOpenGLManager;

// The background of a scene whose view turns: one screen-covering quad drawn with the
// "Skybox" program, sampling a cube map made from six face images of a package. The view's
// turn is the "normalMatrix" uniform, set by the screen that turns the view; this node only
// draws. It sits on layer -10000 so it is drawn before everything else.
class NodeSkybox : public NodeBase {
public:
    // The description constructor (description, name, base resource, sprite map ID, cluster ID).
    using NodeBase::NodeBase;
    // The cube map belongs to this node alone.
    ~NodeSkybox() override;
    NodeSkybox(const NodeSkybox&) = delete;
    NodeSkybox& operator=(const NodeSkybox&) = delete;

    ZP_NODE_TYPE(NodeSkybox, NodeBase)
    // "SkyboxTextureName" and "SkyboxTextureBaseResource" (text); other keys go to NodeBase.
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void overrideDefaults() override;
    // Makes the cube map from <name>_{posx,negx,posy,negy,posz,negz}.png of the package.
    // Deliberately does not tell the parent that this child has loaded.
    void onClusterLoaded() override;
    void render() override;

    unsigned getCubeMapTexture() const { return cubeMapTexture; }
    const std::string& getSkyboxTextureName() const { return skyboxTextureName; }
    const std::string& getSkyboxTextureBaseResource() const { return skyboxTextureBaseResource; }

    // The full-screen pass both sky nodes draw: flush the batch, full viewport, no clipping,
    // shaderName with "color" = node's colour, then setUniforms, then the "WholeScreenBuffer"
    // strip under an identity projection; afterwards the node's tree camera is applied again
    // (when its controller lives) and "Standard" is current.
    static void renderWholeScreenPass(const NodeBase& node, const std::string& shaderName,
                                      const std::function<void(ZPOpenGLManager&)>& setUniforms);

private:
    void deleteCubeMap();

    unsigned cubeMapTexture = 0;
    std::string skyboxTextureName;
    std::string skyboxTextureBaseResource;
};
