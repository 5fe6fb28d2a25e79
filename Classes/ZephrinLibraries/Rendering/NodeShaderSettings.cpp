// The material terms of the "Standard" shader, set before the tree's sprites are drawn.
#include "Foundation/Core/ScreenChange.h"
#include "Rendering/NodeShaderSettings.h"

#include <GLES2/gl2.h>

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
    const float channels[3] = {ambient, diffused, specular};
    glUniform3fv(gl->getUniformLocation("channelIntensities"), 1, channels);
    glUniform1f(gl->getUniformLocation("shine"), shine);
    zcore::ScreenChange::noteUniformValue(channels);
    zcore::ScreenChange::noteUniformValue(shine);
    return true;
}

void NodeShaderSettings::onClusterLoaded()
{
    if (!applyMaterialUniforms())
        return;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glUniform4fv(ZPOpenGLManager::sharedManager()->getUniformLocation("colorChange"), 1, white);
}

void NodeShaderSettings::render()
{
    applyMaterialUniforms();
}
