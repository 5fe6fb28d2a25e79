// A moving point light that feeds a shader's light uniforms and may tint the clear colour.
#include "Rendering/NodeLight.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "Foundation/ZPNarrow.h"
#include "Foundation/Core/Vec4.h"
#include "Foundation/ZPMessages.h"
#include "Rendering/ZPOpenGLManager.h"

using nlohmann::json;

float* NodeLight::floatMember(const std::string& key) const
{
    // The lookup is const so that the JSON getter and getPointerForKey can use it, yet
    // setNodeValue needs to write through the same pointer. The cast lets one key list serve both,
    // and it is valid only while the light itself was not created as a const object.
    auto* self = const_cast<NodeLight*>(this);
    if (key == "Intensity") return &self->intensity;
    if (key == "XMoveFrequency") return &self->xMoveFrequency;
    if (key == "YMoveFrequency") return &self->yMoveFrequency;
    if (key == "ZMoveFrequency") return &self->zMoveFrequency;
    if (key == "XMoveAmplitude") return &self->xMoveAmplitude;
    if (key == "YMoveAmplitude") return &self->yMoveAmplitude;
    if (key == "ZMoveAmplitude") return &self->zMoveAmplitude;
    if (key == "BackgroundMultiplier") return &self->backgroundMultiplier;
    if (key == "LightAnimationTime") return &self->lightAnimationTime;
    return nullptr;
}

json NodeLight::getJSONValueForKey(const std::string& key) const
{
    // The three shader names are not reported by the light itself.
    if (const float* member = floatMember(key))
        return static_cast<double>(*member);
    return NodeBase::getJSONValueForKey(key);
}

// Returns true for a key the light owns even when the value is rejected. The bad value is reported
// once here and is not offered to NodeBase as an unknown key.
bool NodeLight::setNodeValue(const json& value, const std::string& key)
{
    auto wrong = [&](const char* kind) {
        const std::string text = "NodeLight setNodeValue: Value for key " + key + " of node named " + name +
                                 " is not " + kind + ": " + value.dump() + ". The property keeps its value.";
        ZPAlertMessage(text);
        ZPLogMessage(text);
    };
    std::string* text = key == "ShaderName"            ? &shaderName
                        : key == "PositionShaderName"  ? &positionShaderName
                        : key == "IntensityShaderName" ? &intensityShaderName
                                                       : nullptr;
    if (text) {
        if (value.is_string())
            *text = value.get<std::string>();
        else
            wrong("text");
        return true;
    }
    if (float* member = floatMember(key)) {
        if (!zpfloat::narrow(value, *member))
            wrong("a number");
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

// Hands out the address of the live member. A write through it skips the checks of setNodeValue,
// and the pointer must not outlive the node.
bool NodeLight::getPointerForKey(const std::string& key, void** out, ValueTypes* type) const
{
    if (float* member = floatMember(key)) {
        *out = member;
        *type = ValueTypeFloat;
        return true;
    }
    return NodeBase::getPointerForKey(key, out, type);
}

void NodeLight::overrideDefaults()
{
    setIncludeInMaxBoundingRect(false);
    setLayerField(RenderLayer);
}

void NodeLight::advanceByTime(float seconds)
{
    NodeBase::advanceByTime(seconds);
    // Exactly 0 leaves the clear colour to others. A multiplier of 0.5 with intensity 0.8 clears
    // to grey 0.4; a value above 1 is cut to 1 in the member itself, so the getter then reports 1.
    if (backgroundMultiplier != 0.0f) {
        if (backgroundMultiplier > 1.0f)
            backgroundMultiplier = 1.0f;
        const float grey = backgroundMultiplier * intensity;
        glClearColor(grey, grey, grey, 0.0f);
    }
    lightAnimationTime += seconds;
    const float t = lightAnimationTime;
    // The offset is replaced, not added to, so the swing cannot drift, but an offset set elsewhere
    // is lost on the next step. With amplitude 2, frequency 1 and a clock of 1.57 the sine is
    // about 1 and the offset about 2.
    transformation.offset = zcore::Vec3(xMoveAmplitude * std::sin(t * xMoveFrequency),
                                        yMoveAmplitude * std::sin(t * yMoveFrequency),
                                        zMoveAmplitude * std::sin(t * zMoveFrequency));
}

void NodeLight::render()
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->useShader(shaderName);
    // An unknown program leaves the previous one current; its lights are not ours to set.
    if (gl->getCurrentShader() != shaderName)
        return;
    // The light sits at its local origin. The w of 1 makes the matrix translation count; with 0
    // the result would stay at the origin.
    zcore::Vec4 position(0.0f, 0.0f, 0.0f, 1.0f);
    transformation.worldMatrix.transformVector(&position);
    gl->setUniformVec3(positionShaderName, zcore::Vec3(position.x, position.y, position.z));
    gl->setUniformFloat(intensityShaderName, intensity);
}
