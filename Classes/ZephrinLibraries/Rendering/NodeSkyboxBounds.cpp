/*
 * Draws a full-screen overlay by giving NodeSkybox's shared pass a callback that adds the time and
 * the angle band. The angles stay in degrees inside the node and become radians only when drawn,
 * so a changed value shows in the next draw.
 */
#include "Rendering/NodeSkyboxBounds.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "Foundation/ZPNarrow.h"
#include "Foundation/ZPMessages.h"
#include "Rendering/NodeSkybox.h"
#include "Rendering/ZPOpenGLManager.h"

namespace {
const std::string kKeyXRotationStart = "XRotationStart";
const std::string kKeyYRotationStart = "YRotationStart";
const std::string kKeyXRotationSize = "XRotationSize";
const std::string kKeyYRotationSize = "YRotationSize";
const std::string kShaderSkyboxBounds = "SkyboxBounds";
constexpr float kBoundsLayer = 10000.0f;
// Pi / 180: 180 degrees becomes about 3.14159.
constexpr float kSkyboxRadiansPerDegree = 0.017453292f;

} // namespace

void NodeSkyboxBounds::setAngle(const nlohmann::json& value, const std::string& key, float& field) {
    const nlohmann::json resolved = getValueFromInput(value, zcore::Size(0.0f, 0.0f), zcore::Size(0.0f, 0.0f));
    if (!zpfloat::narrow(resolved, field))
        NodeBase::report("NodeSkyboxBounds setNodeValue: Invalid value for key " + key + " (a number expected).");
}

bool NodeSkyboxBounds::setNodeValue(const nlohmann::json& value, const std::string& key) {
    float* field = key == kKeyXRotationStart  ? &xRotationStart
                   : key == kKeyYRotationStart ? &yRotationStart
                   : key == kKeyXRotationSize  ? &xRotationSize
                   : key == kKeyYRotationSize  ? &yRotationSize
                                               : nullptr;
    if (!field)
        return NodeBase::setNodeValue(value, key);
    setAngle(value, key, *field);
    // True even after a rejected value: the key belongs to this node, and the problem was already
    // reported.
    return true;
}

void NodeSkyboxBounds::overrideDefaults() { setLayerField(kBoundsLayer); }

void NodeSkyboxBounds::render() {
    if (!getRenderEnabled())
        return;
    // Capturing this is fine because the pass calls the function before it returns, once the
    // program is current.
    NodeSkybox::renderWholeScreenPass(*this, kShaderSkyboxBounds, [this](ZPOpenGLManager& manager) {
        manager.setUniformFloat("time", boundsTimer.PeekElapsedTime());
        // With the defaults, the start is (0, 6.2832) and the size below is (0, 3.1416).
        manager.setUniformVec2("rotationStart", xRotationStart * kSkyboxRadiansPerDegree,
                               yRotationStart * kSkyboxRadiansPerDegree);
        manager.setUniformVec2("rotationSize", xRotationSize * kSkyboxRadiansPerDegree,
                               yRotationSize * kSkyboxRadiansPerDegree);
    });
}
