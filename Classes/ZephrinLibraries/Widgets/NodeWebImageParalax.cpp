// The "Paralax" layers of a web image: four texture matrices from the item row's
// "shaderData", the layer time and the device tilt.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Mat4.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPRow.h"
#include "Platform/ZPDeviceTilt.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Widgets/NodeWebImage.h"

using json = nlohmann::json;

namespace node_web_image_paralax_detail {
// Upper limit, in seconds, on what one frame adds to the layer time. After a stall of 1.5 s the
// layers move on by 0.2 s instead of jumping.
constexpr float kMaxStep = 0.2f;
// Pi / 180. The rotations in the row data are in degrees, while the matrix turns below are given
// radians.
constexpr float kRadiansPerDegree = 0.017453289f;

// A row text as a number, or false.
bool readRowFloat(const std::string& text, float& out)
{
    // Needed because strtof consumes nothing from an empty text, so end would equal the text's end
    // and the test below would accept it as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // The whole text must be consumed, so "12px" fails. A number too large for a float comes back
    // infinite and fails too, as do "inf" and "nan". out is written only on success.
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

zcore::Vec3 plus(const zcore::Vec3& a, const zcore::Vec3& b)
{
    return zcore::Vec3(a.x + b.x, a.y + b.y, a.z + b.z);
}

zcore::Vec3 times(const zcore::Vec3& a, float f)
{
    return zcore::Vec3(a.x * f, a.y * f, a.z * f);
}
} // namespace node_web_image_paralax_detail

// The three specialShader methods form a cycle: setup reads the row, animate runs per frame on the
// result, restore returns to defaults. A shader name other than ParalaxShader passes through
// without effect.
void NodeWebImage::specialShaderSetup(const std::string& shader, const ZPRow& row)
{
    if (shader == NodeWebImageConstants::ParalaxShader)
        parseParalaxData(row);
}

void NodeWebImage::specialShaderAnimate(const std::string& shader)
{
    if (shader == NodeWebImageConstants::ParalaxShader)
        animateParalaxData();
}

void NodeWebImage::specialShaderRestoreDefaults(const std::string& shader)
{
    if (shader == NodeWebImageConstants::ParalaxShader)
        resetParalaxData();
}

// Puts back the time and the layers but leaves imageAspect alone, so the last usable aspect
// outlives a reset.
void NodeWebImage::resetParalaxData()
{
    shaderTime = 0.0f;
    layers.fill(AnimationLayer());
}

void NodeWebImage::parseParalaxData(const ZPRow& row)
{
    using namespace node_web_image_paralax_detail;
    // Reset comes first so that a row without "shaderData", or with broken data, shows default
    // layers and not those of the row before.
    resetParalaxData();
    if (rowHas(row, "imageWidth") && rowHas(row, "imageHeight")) {
        float width = 0.0f;
        float height = 0.0f;
        // The height test guards the division. A row of 512 by 256 gives an aspect of 2, which
        // paralaxMatrices uses to keep turned pictures in proportion.
        if (readRowFloat(rowText(row, "imageWidth"), width) && readRowFloat(rowText(row, "imageHeight"), height) && height != 0.0f)
            imageAspect = width / height;
        else
            ZPLogMessage("WebImage " + imageFileName + ": unusable \"imageWidth\"/\"imageHeight\" (" +
                         rowText(row, "imageWidth") + ", " + rowText(row, "imageHeight") + "); keeping the aspect " +
                         std::to_string(imageAspect));
    }
    if (!rowHas(row, "shaderData"))
        return;
    const json data = ZPJSON::parseOutside(rowText(row, "shaderData"));
    // A parse failure arrives as a discarded value, not as an exception. The layers stay at the
    // defaults set by the reset above.
    if (data.is_discarded()) {
        ZPAlertMessage("Invalid shader data in " + imageFileName);
        ZPLogMessage("Invalid shader data in " + imageFileName);
        return;
    }
    // Several keys share one flag: T, TT, AXT and AYT each switch translation on, and R, TR, AXR
    // and AYR do so for rotation. A layer with only "TT" therefore still moves. The clamps pass no
    // flag because they are sent to the shader whether or not the row gave them.
    parseIntoVector(data, "T", &AnimationLayer::translation, &AnimationLayer::hasTranslation);
    parseIntoVector(data, "A", &AnimationLayer::anchor, &AnimationLayer::hasAnchor);
    parseIntoVector(data, "R", &AnimationLayer::rotation, &AnimationLayer::hasRotation);
    parseIntoVector(data, "S", &AnimationLayer::scale, &AnimationLayer::hasScale);
    parseIntoVector(data, "TT", &AnimationLayer::timeTranslation, &AnimationLayer::hasTranslation);
    parseIntoVector(data, "TR", &AnimationLayer::timeRotation, &AnimationLayer::hasRotation);
    parseIntoVector(data, "AXT", &AnimationLayer::tiltXTranslation, &AnimationLayer::hasTranslation);
    parseIntoVector(data, "AYT", &AnimationLayer::tiltYTranslation, &AnimationLayer::hasTranslation);
    parseIntoVector(data, "AXR", &AnimationLayer::tiltXRotation, &AnimationLayer::hasRotation);
    parseIntoVector(data, "AYR", &AnimationLayer::tiltYRotation, &AnimationLayer::hasRotation);
    parseIntoVector(data, "CH", &AnimationLayer::clampHigh, nullptr);
    parseIntoVector(data, "CL", &AnimationLayer::clampLow, nullptr);
    // The optional start time is read after the reset, which had set it to 0. Later frames add to
    // it.
    if (data.is_object() && data.contains("ST")) {
        if (data["ST"].is_number())
            shaderTime = data["ST"].get<float>();
        else
            ZPLogMessage("WebImage " + imageFileName + ": \"ST\" is not a number; the layer time starts at 0");
    }
}

// Element i of the array under key goes to layer i, so a shorter array leaves the remaining layers
// untouched. A missing key counts as success. False means the value was no array or had more
// entries than there are layers, and then no layer has been changed.
bool NodeWebImage::parseIntoVector(const json& data, const std::string& key, zcore::Vec3 AnimationLayer::*vector,
                                   bool AnimationLayer::*flag)
{
    if (!data.is_object() || !data.contains(key))
        return true;
    const json& value = data[key];
    if (!value.is_array() || value.size() > layers.size()) {
        ZPAlertMessage("Invalid transform in" + imageFileName);
        ZPLogMessage("Invalid transform in" + imageFileName + " (key \"" + key + "\")");
        return false;
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        AnimationLayer& layer = layers[i];
        // The flag is set before the entry is checked, so a null entry also marks its layer. "R":
        // [null, [0, 0, 30]] gives layer 0 a rotation of zero and layer 1 a turn of 30 degrees
        // about z.
        if (flag)
            layer.*flag = true;
        const json& entry = value[i];
        // An entry with more than three components is skipped whole, while a shorter one sets just
        // its leading components.
        if (!entry.is_array() || entry.size() > 3)
            continue;
        // A component that is not a number keeps its value; the others are still read.
        float* components[3] = {&(layer.*vector).x, &(layer.*vector).y, &(layer.*vector).z};
        for (std::size_t c = 0; c < entry.size(); ++c) {
            if (entry[c].is_number())
                *components[c] = entry[c].get<float>();
        }
    }
    return true;
}

void NodeWebImage::paralaxTilt(float pitch, float roll, bool sideFlag, float& tiltX, float& tiltY)
{
    const float r = std::fabs(roll);
    // Centres the roll on 45 degrees: 0 gives -1, 45 gives 0 and 90 gives 1. Above 90 a quarter
    // turn is taken off first, so 135 gives 0 again. The sign of roll plays no part.
    tiltY = ((r > 90.0f ? r - 90.0f : r) - 45.0f) / 45.0f;
    const float p = std::fabs(pitch);
    const float sign = pitch > 0.0f ? 1.0f : (pitch < 0.0f ? -1.0f : 0.0f);
    // Pitch is mirrored at 90 degrees and keeps its sign: 45 and 135 both give 0.5, and -90 gives
    // -1.
    tiltX = (p > 90.0f ? 180.0f - p : p) / 90.0f * sign;
    if (sideFlag)
        tiltX = -tiltX;
}

// Builds one matrix per layer from the current time and the given tilt without changing any
// member. A layer with no flag set keeps the identity matrix.
std::array<std::array<float, 16>, 4> NodeWebImage::paralaxMatrices(float tiltX, float tiltY) const
{
    using namespace node_web_image_paralax_detail;
    std::array<std::array<float, 16>, 4> out{};
    const float t = shaderTime;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const AnimationLayer& layer = layers[i];
        // Base offset plus a rate times the time plus two tilt shares. With x values of 0.1, 0.05
        // per second and 0.2 for tiltX, a time of 2 and a tiltX of 0.5 give 0.1 + 0.1 + 0.1 = 0.3.
        const zcore::Vec3 move = plus(plus(plus(layer.translation, times(layer.timeTranslation, t)),
                                           times(layer.tiltXTranslation, tiltX)),
                                      times(layer.tiltYTranslation, tiltY));
        zcore::Vec3 turn(0.0f, 0.0f, 0.0f);
        if (layer.hasRotation)
            turn = plus(plus(plus(layer.rotation, times(layer.timeRotation, t)), times(layer.tiltXRotation, tiltX)),
                        times(layer.tiltYRotation, tiltY));
        zcore::Mat4 m = zcore::Mat4::IDENTITY;
        if (layer.hasTranslation)
            m.translate(move);
        if (layer.hasScale)
            m.scale(layer.scale);
        // The order of calls matters: the anchor translation and the aspect scale are each undone
        // in reverse after the turn. Moving one of them without its partner would leave a lasting
        // shift or stretch in the matrix.
        if (layer.hasRotation) {
            if (layer.hasAnchor)
                m.translate(layer.anchor);
            // Turning about z keeps the picture's proportions.
            m.scale(1.0f / imageAspect, 1.0f, 1.0f);
            if (turn.x != 0.0f)
                m.rotateX(turn.x * kRadiansPerDegree);
            if (turn.y != 0.0f)
                m.rotateY(turn.y * kRadiansPerDegree);
            if (turn.z != 0.0f)
                m.rotateZ(turn.z * kRadiansPerDegree);
            m.scale(imageAspect, 1.0f, 1.0f);
            if (layer.hasAnchor)
                m.translate(-layer.anchor.x, -layer.anchor.y, -layer.anchor.z);
        }
        std::copy(std::begin(m.m), std::end(m.m), out[i].begin());
    }
    return out;
}

void NodeWebImage::animateParalaxData()
{
    using namespace node_web_image_paralax_detail;
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    // Flushed before the shader changes, since sprites still waiting in the batch would otherwise
    // be drawn with the new shader.
    gl->flushSpriteBatch();
    gl->useShader(NodeWebImageConstants::ParalaxShader);

    const std::optional<ZPDeviceTilt> tilt = ZPDeviceTilt::current();
    // Without a tilt reading the shader is already in use, but the layer time stands still and no
    // uniforms are set in this call.
    if (!tilt)
        return;
    float tiltX = 0.0f;
    float tiltY = 0.0f;
    paralaxTilt(tilt->pitch, tilt->roll, tilt->sideFlag, tiltX, tiltY);

    shaderTime += std::min(shaderTimer.GetElapsedTime(), kMaxStep);

    const std::array<std::array<float, 16>, 4> matrices = paralaxMatrices(tiltX, tiltY);
    // Four matrices of 16 floats lie end to end, so layer 2 starts at index 32. The fixed sizes
    // here rely on layers holding four entries.
    float packed[64];
    float minimums[8];
    float maximums[8];
    for (std::size_t i = 0; i < 4; ++i) {
        std::copy(matrices[i].begin(), matrices[i].end(), packed + i * 16);
        // The limits go out as x, y pairs, so layer 1 fills indices 2 and 3. The z of a clamp is
        // not sent.
        minimums[i * 2] = layers[i].clampLow.x;
        minimums[i * 2 + 1] = layers[i].clampLow.y;
        maximums[i * 2] = layers[i].clampHigh.x;
        maximums[i * 2 + 1] = layers[i].clampHigh.y;
    }
    gl->setUniform("textureLayersMatrix", ZPOpenGLManager::UniformShape::Mat4, packed, 4);
    gl->setUniform("textureMinimums", ZPOpenGLManager::UniformShape::Vec2, minimums, 4);
    gl->setUniform("textureMaximums", ZPOpenGLManager::UniformShape::Vec2, maximums, 4);
}
