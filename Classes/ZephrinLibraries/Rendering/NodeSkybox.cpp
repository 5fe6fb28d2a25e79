/*
 * Loads a cube map from six face images and draws it over the whole viewport. The texture name and
 * package set through setNodeValue are read when the cluster loads, so they must be in place by
 * then. Loading looks up one face, derives the common stem from its path and keeps the resulting
 * GL texture until a reload or the destructor deletes it. Drawing goes through a static
 * full-screen pass that NodeSkyboxBounds shares; each caller adds its own uniforms through a
 * callback.
 */
#include "Rendering/NodeSkybox.h"

#include <GLES2/gl2.h>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Mat4.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPFileManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "Rendering/ZPTextureLoader.h"
#include "SceneGraph/ZPNodeController.h"

namespace {
const std::string kKeyTextureName = "SkyboxTextureName";
const std::string kKeyTextureBaseResource = "SkyboxTextureBaseResource";
// Appended for the lookup and later cut off again by its length, so both uses must share this
// constant. A path "pkg/sky_posx.png" loses 9 characters and leaves the stem "pkg/sky".
const std::string kFirstFaceSuffix = "_posx.png";
const std::string kShaderSkybox = "Skybox";
const std::string kShaderStandard = "Standard";
const std::string kSamplerSkyCubeMap = "SkyCubeMap";
const std::string kUniformColor = "color";
const std::string kSkyboxWholeScreenBuffer = "WholeScreenBuffer";
constexpr float kSkyboxLayer = -10000.0f;

} // namespace

NodeSkybox::~NodeSkybox() { deleteCubeMap(); }

// Zero means no texture is held, and resetting to it makes a repeated call harmless. The
// destructor comes through here too, so a node holding a texture must be destroyed while its GL
// context is current.
void NodeSkybox::deleteCubeMap() {
    if (cubeMapTexture == 0)
        return;
    glDeleteTextures(1, &cubeMapTexture);
    cubeMapTexture = 0;
}

bool NodeSkybox::setNodeValue(const nlohmann::json& value, const std::string& key) {
    std::string* field = key == kKeyTextureName           ? &skyboxTextureName
                         : key == kKeyTextureBaseResource ? &skyboxTextureBaseResource
                                                          : nullptr;
    if (!field)
        return NodeBase::setNodeValue(value, key);
    // Layouts are downloaded: a value of the wrong kind is reported, never thrown.
    if (value.is_string())
        *field = value.get<std::string>();
    else
        NodeBase::report("NodeSkybox setNodeValue: Invalid value for key " + key + " (text expected).");
    return true;
}

void NodeSkybox::overrideDefaults() { setLayerField(kSkyboxLayer); }

void NodeSkybox::onClusterLoaded() {
    // A layout that names no package falls back to the node's own, written as type+name. The
    // result is stored, so a later load uses it as if it had been set.
    if (skyboxTextureBaseResource.empty() && baseResourceSpecification)
        skyboxTextureBaseResource =
            baseResourceSpecification->getPackageType() + "+" + baseResourceSpecification->getPackageName();

    const std::string firstFace = skyboxTextureName + kFirstFaceSuffix;
    const std::string path = ZPFileManager::getPathForFile(firstFace, skyboxTextureBaseResource);
    if (path.empty()) {
        NodeBase::report("Failed to find Skybox texture at " + skyboxTextureBaseResource + "+" + firstFace);
        // Without a found face there is no stem; loading "" + "_posx.png" would read
        // whatever lies in the working folder.
        return;
    }
    // The path ends in the suffix it was looked up with; what is left is the faces' stem.
    const std::string stem = path.substr(0, path.size() - kFirstFaceSuffix.size());

    unsigned loaded = 0;
    int width = 0;
    int height = 0;
    const int result = ZPTextureLoader::getTextureCube(stem, loaded, 0, width, height);
    // A second load replaces the first cube map instead of leaking it.
    deleteCubeMap();
    // Stored even when the loader reports failure, so that any texture name it did create is still
    // deleted later.
    cubeMapTexture = loaded;
    if (result != 0)
        NodeBase::report("Failed to load Skybox texture at " + path);
}

void NodeSkybox::render() {
    if (!getRenderEnabled())
        return;
    const unsigned texture = cubeMapTexture;
    // If no cube map was loaded the pass still runs, with texture name 0.
    renderWholeScreenPass(*this, kShaderSkybox, [texture](ZPOpenGLManager& manager) {
        manager.bindRawTexture(texture, kSamplerSkyCubeMap, GL_TEXTURE_CUBE_MAP);
    });
}

void NodeSkybox::renderWholeScreenPass(const NodeBase& node, const std::string& shaderName,
                                       const std::function<void(ZPOpenGLManager&)>& setUniforms) {
    // Sprites batched so far must go out first, or they would be drawn under the viewport,
    // clipping and shader set below.
    ZPSpriteManager::sharedManager()->executeDraw();
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    manager->setFullScreenViewport();
    manager->setClippingFor(zcore::Rect::ZERO);

    // GL uniforms belong to the current program, so the switch has to come before the colour and
    // the caller's setUniforms.
    manager->useShader(shaderName);
    const zcore::Vec4 color = node.getColor();
    manager->setUniformVec4(kUniformColor, color);
    if (setUniforms)
        setUniforms(*manager);

    manager->bindVertexData(kSkyboxWholeScreenBuffer);
    // This replaces the projection of the tree's camera, which is why the camera is applied again
    // after the draw.
    manager->setProjectionMatrix(zcore::Mat4::IDENTITY, zcore::Vec3(0.0f, 0.0f, -2.0f));
    manager->noteDraw(&color, sizeof color);
    // A whole screen of sky costs the most of a frame that nobody sees.
    if (!manager->skipsScreenDraws())
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    manager->unbindVertexData();

    if (const std::shared_ptr<ZPNodeController> controller = node.getController().lock()) {
        if (const std::shared_ptr<ZPOpenGLTransformation> camera = controller->getTransform())
            camera->applyOpenGLTransformation();
    }
    manager->useShader(kShaderStandard);
}
