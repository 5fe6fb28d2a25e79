// The material terms of the "Standard" shader, set before the tree's sprites are drawn.
#include "Rendering/NodeShaderSettings.h"

#include <cmath>

#include "Foundation/ZPNarrow.h"
#include "Foundation/ZPMessages.h"
#include "Rendering/ZPOpenGLManager.h"

using nlohmann::json;

namespace {
} // namespace

bool NodeShaderSettings::setNodeValue(const json& value, const std::string& key)
{
    float* member = key == "Specular"   ? &specular
                    : key == "Diffused" ? &diffused
                    : key == "Ambient"  ? &ambient
                    : key == "Shine"    ? &shine
                                        : nullptr;
    if (!member)
        return NodeBase::setNodeValue(value, key);
    const json evaluated = getValueFromInput(value, zcore::Size::ZERO, zcore::Size::ZERO);
    if (!zpfloat::narrow(evaluated, *member)) {
        const std::string text = "NodeShaderSettings setNodeValue: Value for key " + key + " of node named " + name +
                                 " is not a number: " + value.dump() + ". The property keeps its value.";
        ZPAlertMessage(text);
        ZPLogMessage(text);
    }
    // A recognised key counts as handled even when its value was rejected, so the base class is
    // not asked about it.
    return true;
}

void NodeShaderSettings::overrideDefaults()
{
    setIncludeInMaxBoundingRect(false);
    setLayerField(-10000.0f);
}

bool NodeShaderSettings::applyMaterialUniforms()
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->useShader(ShaderName);
    if (gl->getCurrentShader() != ShaderName)
        return false;
    // The vector's order is ambient, diffused, specular, not the order in which setNodeValue tests
    // the keys. Untouched defaults send (1, 1, 1) and a shine of 17.
    gl->setUniformVec3("channelIntensities", zcore::Vec3(ambient, diffused, specular));
    gl->setUniformFloat("shine", shine);
    return true;
}

void NodeShaderSettings::onClusterLoaded()
{
    if (!applyMaterialUniforms())
        return;
    // The tint is written at load but not in render, so later frames keep whatever value it has by
    // then.
    ZPOpenGLManager::sharedManager()->setUniformVec4("colorChange", zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

void NodeShaderSettings::render()
{
    // Sent again on every draw, since other users of the shared program may have changed these
    // uniforms in between. The result can be ignored: a failed switch has written nothing.
    applyMaterialUniforms();
}
