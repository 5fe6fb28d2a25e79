/*
 * Builds a triangle strip for one band of a ring and draws it with a shader chosen from the zone
 * skin's type. generateArcSegment picks the shader and draw mode, scales the radii and uploads the
 * vertices under the arc's asset name. render then places the centre in window pixels and runs one
 * or two passes through drawPass. The asset name ties everything together: it keys the vertex data
 * and texture group and is the node name that the arc's own animations address, so it has to be
 * set before any of them is used.
 */
#include "Items/NodeArc.h"

#include <atomic>
#include <cmath>
#include <vector>

#include <GLES2/gl2.h>

#include "Actions/ZPActionController.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/ScreenChange.h"
#include "Foundation/ZPMessages.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPTutorialManager.h"
#include "Skinning/ZPTexturePatternSkinner.h"
#include "Skinning/ZoneSkinValue.h"

using nlohmann::json;

namespace node_arc_detail {

// Incremented before use, so the first arc is ArcAsset_1. Restarting it while arcs are alive would
// hand out names whose GPU data is still held by those arcs.
std::atomic<int32_t> arcCounter{0};

constexpr double kArcPi = 3.14159265358979323846;

// On a value that does not resolve to a number, out keeps its old content, so the layout's earlier
// or default value stays in force.
bool readArcNumber(const NodeBase& node, const json& value, float& out)
{
    const json resolved = node.getValueFromInput(value, zcore::Size(0.0f, 0.0f), zcore::Size(0.0f, 0.0f));
    if (!resolved.is_number()) {
        NodeBase::report("NodeArc " + node.getName() + ": a number was expected, got " + value.dump());
        return false;
    }
    out = resolved.get<float>();
    return true;
}

// Elements 0, 1, 2, 4, 5, 6, 8, 9, 10 of the column-major matrix.
void upperLeft3x3(const zcore::Mat4& m, float out[9])
{
    const int picks[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        out[i] = m.m[picks[i]];
}

}  // namespace node_arc_detail

using namespace node_arc_detail;

NodeArc::NodeArc(const json& description, std::string nodeName, const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
                 std::string spriteMapID, std::string cluster)
    : NodeBase(description, std::move(nodeName), baseResource, std::move(spriteMapID), std::move(cluster))
{
}

NodeArc::~NodeArc()
{
    // Each release is guarded by the flag set when the resource was made, so an arc that never
    // generated anything gives nothing back.
    auto* gl = ZPOpenGLManager::sharedManager();
    if (vertexDataRetained)
        gl->releaseVertexData(assetName);
    // The group made for a texture arc goes with the arc, as its vertex data does.
    if (textureGroupCreated && gl->textureGroupExists(assetName))
        gl->releaseTextureGroupWithResourceID(assetName);
}

std::string NodeArc::getType() const { return "NodeArc"; }

bool NodeArc::amIOfType(const std::string& type) const { return type == "NodeArc" || NodeBase::amIOfType(type); }

NodeBase::ValueTypes NodeArc::getValueTypeForKey(const std::string& key) const
{
    if (key == "SelectPercent")
        return ValueTypeFloat;
    return NodeBase::getValueTypeForKey(key);
}

bool NodeArc::getPointerForKey(const std::string& key, void** out, ValueTypes* type) const
{
    if (key == "SelectPercent") {
        // The pulse animates the band width every frame through this address.
        *out = const_cast<float*>(&selectPercent);
        *type = ValueTypeFloat;
        return true;
    }
    return NodeBase::getPointerForKey(key, out, type);
}

json NodeArc::getJSONValueForKey(const std::string& key) const
{
    if (key == "SelectPercent")
        return selectPercent;
    return NodeBase::getJSONValueForKey(key);
}

bool NodeArc::setNodeValue(const json& value, const std::string& key)
{
    // The comma operator drops the read's result: a key known here counts as handled even when its
    // value was rejected, and the base class is not asked about it.
    if (key == "MinRadius")
        return readArcNumber(*this, value, minRadius), true;
    if (key == "MaxRadius")
        return readArcNumber(*this, value, maxRadius), true;
    if (key == "MinAngle")
        return readArcNumber(*this, value, minAngle), true;
    if (key == "MaxAngle")
        return readArcNumber(*this, value, maxAngle), true;
    if (key == "SelectPercent")
        return readArcNumber(*this, value, selectPercent), true;
    return NodeBase::setNodeValue(value, key);
}

void NodeArc::overrideDefaults() { setScaleForPPM(false); }

std::string NodeArc::nextAssetName() { return "ArcAsset_" + std::to_string(++arcCounter); }

void NodeArc::resetArcCounter() { arcCounter = 0; }

void NodeArc::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    // Moves the inner edge 20 units inward from the layout's MinRadius. This alters the member
    // itself, so each further call takes off another 20.
    minRadius -= 20.0f;
    assetName = nextAssetName();
    // Animations find this arc through "@" plus the asset name, so the node must carry that name
    // too.
    setName(assetName);
    generateArcSegment();
}

void NodeArc::generateArcSegment()
{
    if (!zoneSkin)
        return;
    // Shader and mode are settled before the controller is looked up, so they are set even if the
    // method returns early below. A skin that fits none of the three cases leaves the previous
    // choice in place.
    if (zoneSkin->type == ZoneSkinType::Color) {
        shaderName = "Arc";
        drawMode = 0;
    } else if (zoneSkin->type == ZoneSkinType::Pattern && zoneSkin->subtype == PatternSubtype::Texture) {
        shaderName = "ArcTexture";
        drawMode = 1;
    } else if (zoneSkin->type == ZoneSkinType::Pattern && zoneSkin->subtype == PatternSubtype::Gradient) {
        shaderName = "ArcGradient";
        drawMode = 2;
    }
    auto live = controller.lock();
    if (!live || !live->getTransform())
        return;
    auto* gl = ZPOpenGLManager::sharedManager();
    const std::shared_ptr<ZPOpenGLTransformation> camera = live->getTransform();
    const float viewWidth = camera->getWidth();
    // Hardware pixels per view unit: a 1600 pixel wide screen showing a view 800 wide gives 2. A
    // view of zero width gives 0 and collapses the radii instead of dividing by zero.
    const float k = viewWidth != 0.0f ? gl->GetHardwareWidth() / viewWidth : 0.0f;
    const float rIn = k * minRadius;
    const float rOut = k * maxRadius;
    pixelMinRadius = k * rIn;
    pixelMaxRadius = k * rOut;

    if (drawMode == 1) {
        // The skinner is rebuilt at each generation to follow the current skin and PPM, while the
        // texture group is created once and kept until the destructor.
        patternSkinner = std::make_shared<ZPTexturePatternSkinner>(zoneSkin, camera->getCurrentPPM(), false);
        if (!textureGroupCreated) {
            gl->createEmptyTexturGroupWithResourceID(assetName, shaderName, 1024, 1024);
            textureGroupCreated = true;
        }
    }

    if (maxAngle < minAngle) {
        // A reversed span would give a negative count and a buffer of negative size.
        report("NodeArc " + assetName + ": MaxAngle " + std::to_string(maxAngle) + " is below MinAngle " +
               std::to_string(minAngle) + "; nothing is drawn");
        stepCount = 0;
    } else {
        // A full circle gets 100 steps, rounded to the nearest whole number. A quarter turn gives
        // 90 * 100 / 360 + 0.5 = 25.5, cut to 25, while a 1 degree span gives 0.78, cut to 0, and
        // has no geometry.
        stepCount = static_cast<int32_t>((maxAngle - minAngle) * 100.0f / 360.0f + 0.5f);
    }

    // A regeneration replaces the data held under the name rather than only counting it.
    if (vertexDataRetained) {
        gl->releaseVertexData(assetName);
        vertexDataRetained = false;
    }
    // The old vertex data has been released by now, so an arc that shrinks to nothing stops
    // drawing and does not show its former shape.
    if (stepCount <= 0)
        return;
    std::vector<float> vertices(static_cast<std::size_t>(stepCount) * 8);
    const double theta0 = static_cast<double>(minAngle) * 2.0 * kArcPi / 360.0;
    // Divides by one less than the step count so that the first step lies on MinAngle and the last
    // on MaxAngle. A lone step would divide by zero, hence the separate case.
    const float delta = stepCount > 1 ? static_cast<float>(((static_cast<double>(maxAngle) - minAngle) * 2.0 * kArcPi / 360.0) /
                                                           (stepCount - 1))
                                      : 0.0f;
    const float ratio = rOut != 0.0f ? rIn / rOut : 0.0f;
    for (int32_t i = 0; i < stepCount; ++i) {
        const float theta = static_cast<float>(i * delta + theta0);
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        // Each step writes an outer vertex, then an inner one, four floats apiece: a direction
        // scaled so that the outer edge has length 1, then the scaled position. With radii of 80
        // and 100 the inner direction has length 0.8. The alternation is what GL_TRIANGLE_STRIP
        // needs to join neighbouring steps into a band.
        float* v = &vertices[static_cast<std::size_t>(i) * 8];
        v[0] = c;
        v[1] = s;
        v[2] = rOut * c;
        v[3] = rOut * s;
        v[4] = ratio * c;
        v[5] = ratio * s;
        v[6] = rIn * c;
        v[7] = rIn * s;
    }
    gl->retainVertexData(vertices.data(), assetName, 2L * stepCount, false);
    vertexDataRetained = true;
}

std::vector<zcore::Vec4> NodeArc::gradientStops() const
{
    std::vector<zcore::Vec4> stops;
    if (!zoneSkin)
        return stops;
    const std::size_t count = zoneSkin->subZones.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Sub-zones are looked up by the decimal text of their position, so they must be named
        // "0", "1", "2" and so on. Two zones named "0" and "2" yield the first colour and then
        // white, because "1" is missing.
        const auto found = zoneSkin->subZones.find(std::to_string(i));
        if (found == zoneSkin->subZones.end() || !found->second) {
            report("Invalid Gradient with non sequential zone names detected");
            stops.emplace_back(1.0f, 1.0f, 1.0f, 1.0f);
        } else if (found->second->type != ZoneSkinType::Color) {
            report("Invalid Gradient. Children can only be of type color");
            stops.emplace_back(1.0f, 1.0f, 1.0f, 1.0f);
        } else {
            const ZoneSkinValue& stop = *found->second;
            // The fourth component carries the stop's shine, not its alpha.
            stops.emplace_back(stop.red, stop.green, stop.blue, stop.shine);
        }
    }
    // A looping gradient repeats its first colour at the end to close the circle. This happens
    // before the limit is applied, so a loop of 8 colours grows to 9 and loses the closing one
    // again.
    if (zoneSkin->loops && !stops.empty())
        stops.push_back(stops.front());
    if (stops.size() > static_cast<std::size_t>(kMaxGradientStops)) {
        // The shader's stop array holds 8; more would be written past its end.
        report("NodeArc " + assetName + ": gradient of " + std::to_string(stops.size()) + " stops, only the first " +
               std::to_string(kMaxGradientStops) + " are drawn");
        stops.resize(kMaxGradientStops);
    }
    return stops;
}

void NodeArc::drawPass(const std::string& shader, float centerX, float centerY, float inner, float outer,
                       const std::function<void()>& setModeUniforms)
{
    auto* gl = ZPOpenGLManager::sharedManager();
    gl->useShader(shader);
    gl->setUniformVec2("center", centerX, centerY);
    gl->setUniformFloat("radiusMin", inner);
    gl->setUniformFloat("radiusMax", outer);
    gl->setUniformFloat("fade", 1.0f);
    // Uniforms go to the shader in use, so the callback has to run after useShader.
    setModeUniforms();
    gl->setUniform("modelViewMatrix", ZPOpenGLManager::UniformShape::Mat4, transformation.worldMatrix.m);
    gl->bindVertexData(assetName);
    const float placed[4] = {centerX, centerY, inner, outer};
    gl->noteDraw(placed, sizeof placed);
    zcore::ScreenChange::noteDrawValue(transformation.worldMatrix);
    zcore::ScreenChange::noteDrawValue(stepCount);
    // Only the GL call is skipped here. The binding and the notes about what would be drawn still
    // happen, so they do not depend on whether the screen is being painted.
    if (!gl->skipsScreenDraws())
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 2 * stepCount);
    gl->unbindVertexData();
}

void NodeArc::render()
{
    if (!zoneSkin)
        return;
    // The flag is set here and not in generateArcSegment, so the first render with a skin builds
    // the geometry even if loading already did. The data from loading is then replaced.
    if (!vertexDataGenerated) {
        generateArcSegment();
        vertexDataGenerated = true;
    }
    auto live = controller.lock();
    if (!live || !live->getTransform() || stepCount <= 0 || !vertexDataRetained)
        return;
    auto* gl = ZPOpenGLManager::sharedManager();
    // The arc issues its own GL calls outside the sprite manager, whose draws are therefore
    // executed first.
    ZPSpriteManager::sharedManager()->executeDraw();

    zcore::Vec4 origin(0.0f, 0.0f, 0.0f, 1.0f);
    zcore::Vec4 placed;
    transformation.worldMatrix.transformVector(origin, &placed);
    float cx = placed.x;
    float cy = placed.y;
    live->getTransform()->inverseTransformTouchPoints(cx, cy);
    // Flips the vertical axis, since window coordinates in GL count from the bottom: on a screen
    // 1000 pixels high, row 200 becomes 799.
    cy = gl->GetHardwareHeight() - cy - 1.0f;

    float inner = pixelMinRadius;
    float outer = pixelMaxRadius;
    if (highlightMode != 0) {
        // A highlighted arc is painted twice: first the full band in a grey between 0.6 and 1.0
        // for a shine of 0 to 1, then the skin over a narrower band, which leaves the grey showing
        // as a rim.
        const float g = 0.6f + 0.4f * zoneSkin->shine;
        drawPass("Arc", cx, cy, inner, outer, [&] {
            ZPOpenGLManager::sharedManager()->setUniformVec4("colorChange", zcore::Vec4(g, g, g, 1.0f));
        });
        // The width is taken before either edge moves, so both rims are equal. With radii 80 and
        // 120 and a selectPercent of 0.2, mode 3 draws the skin from 88 to 112, mode 1 from 88 to
        // 120 and mode 2 from 80 to 112.
        const float band = outer - inner;
        if (highlightMode == 1 || highlightMode == 3)
            inner += band * selectPercent;
        if (highlightMode == 2 || highlightMode == 3)
            outer -= band * selectPercent;
    }

    if (drawMode == 1) {
        // The redirect points the group's ColorMap at the frame buffer holding the rendered
        // pattern. It has to be in place before the group is bound, and it is removed after the
        // pass.
        json redirect = json::object();
        redirect["ColorMap"] = {{"Type", "FrameBuffer"},
                                {"FrameBuffer", patternSkinner ? patternSkinner->frameBufferName() : std::string()}};
        gl->setRedirectMapForGroup(assetName, redirect);
        gl->bindTextureGroupWithResourceID(assetName, "", shaderName);
    }
    float matrix3[9];
    upperLeft3x3(zoneSkin->transform(), matrix3);
    // The callback captures locals such as matrix3 by reference, which holds because drawPass runs
    // it before returning and does not store it.
    drawPass(shaderName, cx, cy, inner, outer, [&] {
        auto* manager = ZPOpenGLManager::sharedManager();
        if (drawMode == 0) {
            manager->setUniformVec4("colorChange",
                                    zcore::Vec4(zoneSkin->red, zoneSkin->green, zoneSkin->blue, zoneSkin->alpha));
        } else if (drawMode == 1) {
            manager->setUniform("skinOffsetMatrix", ZPOpenGLManager::UniformShape::Mat3, matrix3);
        } else if (drawMode == 2) {
            const std::vector<zcore::Vec4> stops = gradientStops();
            std::vector<float> flat;
            for (const auto& stop : stops)
                flat.insert(flat.end(), {stop.x, stop.y, stop.z, stop.w});
            manager->setUniform("colors", ZPOpenGLManager::UniformShape::Vec4, flat.data(), static_cast<int>(stops.size()));
            manager->setUniformInt("colorCount", static_cast<int>(stops.size()));
            manager->setUniform("skinOffsetMatrix", ZPOpenGLManager::UniformShape::Mat3, matrix3);
        }
    });
    if (drawMode == 1)
        gl->removeRedirectMapForGroup(assetName);
}

void NodeArc::runArcAction(const json& action)
{
    auto live = controller.lock();
    if (!live)
        return;
    // The action is handed a weak reference to this arc, so the arc must be owned by a shared_ptr.
    // Without a controller or action controller the request is dropped silently.
    if (auto actions = live->getActionController())
        actions->runAction(action, weak_from_this(), std::string(), 0.0f, false);
}

void NodeArc::setIsSelected(bool value)
{
    // Acts on a change of state alone, so selecting an arc twice does not restart the pulse. The
    // pulse shows up on screen only while highlightMode is non-zero, and callers set that
    // separately.
    if (value && !selectedFlag) {
        selectPercent = 0.0f;
        // Clears a pulse still running under this arc's group before a new one starts, as both
        // would write to selectPercent.
        runArcAction(json{{"ActionType", "CancelGroup"}, {"Group", assetName}});
        json rise = json::object();
        rise["ActionType"] = "AnimateProperty";
        rise["Property"] = "SelectPercent";
        rise["Duration"] = 0.25f;
        rise["Nodes"] = "@" + assetName;
        rise["Interpolator"] = "IN_SSUp";
        rise["Start"] = 0.0f;
        rise["End"] = 0.5f;
        // Copied from the rise, so the two halves share duration, nodes and interpolator. The rim
        // swells from 0 to 0.5 in a quarter second, then settles at 0.2 in another.
        json fall = rise;
        fall["Start"] = 0.5f;
        fall["End"] = 0.2f;
        runArcAction(json{{"Group", assetName}, {"Series", json::array({rise, fall})}});
    } else if (!value && selectedFlag) {
        selectPercent = 0.1f;
        highlightMode = 0;
    }
    selectedFlag = value;
}

void NodeArc::runScaleToActiveActionWithDuration(float duration)
{
    json action = json::object();
    action["ActionName"] = "ArcScaleToActive";
    action["ActionType"] = "AnimateProperty";
    action["Property"] = "Transformation.Scale";
    action["Duration"] = duration;
    action["Nodes"] = "@" + assetName;
    action["Interpolator"] = "IN_SSUp";
    // Only the end scale is given, unlike the selection pulse, which names its start too. The
    // action also has no Group, so the pulse's CancelGroup does not name it.
    action["End"] = {{"X", 1.0f}, {"Y", 1.0f}};
    runArcAction(action);
}

void NodeArc::runScaleToInActiveActionWithDuration(float duration)
{
    json action = json::object();
    action["ActionName"] = "ArcScaleToInActive";
    action["ActionType"] = "AnimateProperty";
    action["Property"] = "Transformation.Scale";
    action["Duration"] = duration;
    action["Nodes"] = "@" + assetName;
    action["Interpolator"] = "IN_SSUp";
    action["End"] = {{"X", 0.1f}, {"Y", 0.1f}};
    runArcAction(action);
}

void NodeArc::refreshTexture()
{
    auto live = controller.lock();
    if (!live || !live->getTransform() || !zoneSkin || zoneSkin->type != ZoneSkinType::Pattern)
        return;
    // render asks the skinner for its frame buffer name at each draw, so replacing the skinner is
    // enough for the next frame to use the new one.
    patternSkinner = std::make_shared<ZPTexturePatternSkinner>(zoneSkin, live->getTransform()->getCurrentPPM(), false);
}

void NodeArc::completedAction(const std::shared_ptr<const ZPAction>& action)
{
    // The trigger is reached for whichever action ended, and whether or not a delegate is still
    // alive.
    ZPTutorialManager::sharedManager()->reachedTrigger("PatternApplied");
    if (auto receiver = delegate.lock())
        receiver->arcActionComplete(std::static_pointer_cast<NodeArc>(shared_from_this()), action);
}
