/*
 * Simulates short-lived particles on the CPU and draws them as textured quads with one indexed
 * draw call. Loading turns the field vectors, settles the frames and copies their sprite corners.
 * After that a step first ages and moves the live particles, then spawns new ones; it runs from
 * advanceByTime with the frame's own time, or from render with a fixed StableStep. Rendering grows
 * the buffers if needed, fills the vertices from the particle list, sorts or restores the indices,
 * and draws. The stages share the particle list, quadCapacity and filledParticles, so they must
 * agree on those.
 */
#include "Rendering/NodeParticleEmitter.h"
#include "Foundation/Core/ScreenChange.h"
#include "Foundation/HostRandom.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "Foundation/ZPNarrow.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSprite.h"
#include "Rendering/ZPSpriteManager.h"
#include "Rendering/ZPQuadLayout.h"

using nlohmann::json;
using zcore::Vec3;
using zcore::Vec4;

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kParticlePi = 3.1415927f;
constexpr float kDegreesToRadians = 0.017453292f;
using zpquad::kIndicesPerQuad;
using zpquad::kVerticesPerQuad;

using P = NodeParticleEmitter;

// Keys read as floats; the flag says whether getJSONValueForKey answers for them.
struct FloatKey {
    // A pointer to member rather than an address, so one static table serves all emitters.
    float P::*member;
    bool exposed;
};

// Keys re-applied after a transformation reset, in this order.
constexpr std::string_view kReassignedKeys[] = {
    "Acceleration", "AccelerationRandom", "Velocity", "VelocityRandom", "PositionStart1", "PositionStart2",
    "PositionStart", "PositionStartRandom", "WigglePeriod", "WigglePeriodRandom", "WiggleAmplitude",
    "WiggleAmplitudeRandom", "WiggleOffset", "WiggleOffsetRandom", "ScaleStart", "ScaleStartRandom", "ScaleEnd",
    "ScaleEndRandom", "ResetPositionStartRandom", "ScaleStartSymmetricRandom", "ScaleEndSymmetricRandom",
    "StartFrame", "StartFrameRandom", "FrameVelocity", "FrameVelocityRandom", "DepthFadeEndDepth",
};

// An exact comparison: it asks whether a spread was set at all, not whether it is small.
bool isZeroVec4(const Vec4& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && v.w == 0.0f;
}

// A colour component on the 0..255 scale -> vertex byte. Out-of-range values (stops outside
// 0..1, a depth fade stronger than 1) clamp instead of wrapping around.
unsigned char particleColorByte(float component)
{
    // Written as a negated test so that NaN also becomes 0; converting NaN to an integer type
    // would be undefined.
    if (!(component > 0.0f))
        return 0;
    if (component >= 255.0f)
        return 255;
    return static_cast<unsigned char>(component);
}

// The two triangles of the quad whose first vertex is base.
std::uint16_t* writeQuadIndices(std::uint16_t* out, int base)
{
    // For base 4 this writes 4, 5, 6 and 6, 5, 7: the triangles share the edge between the second
    // and third vertex. Returning the advanced pointer lets callers chain quads without counting
    // indices themselves.
    const auto b = static_cast<std::uint16_t>(base);
    out[0] = b;
    out[1] = static_cast<std::uint16_t>(b + 1);
    out[2] = static_cast<std::uint16_t>(b + 2);
    out[3] = static_cast<std::uint16_t>(b + 2);
    out[4] = static_cast<std::uint16_t>(b + 1);
    out[5] = static_cast<std::uint16_t>(b + 3);
    return out + kIndicesPerQuad;
}

float particleClamp01(float value)
{
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

} // namespace

NodeParticleEmitter::~NodeParticleEmitter()
{
    destroyBufferForArrayDraw();
    particles.clear();
}

// ---- key tables ----

float* NodeParticleEmitter::floatMember(const std::string& key, bool* exposed)
{
    static const std::unordered_map<std::string, FloatKey> table = {
        {"SpawnEvery", {&P::spawnEvery, true}},
        {"SpawnEveryRandom", {&P::spawnEveryRandom, true}},
        {"Lifespan", {&P::lifespan, true}},
        {"LifespanRandom", {&P::lifespanRandom, true}},
        {"StartTime", {&P::startTime, true}},
        {"EndTime", {&P::endTime, true}},
        {"EndTimeRandom", {&P::endTimeRandom, true}},
        {"ResetTime", {&P::resetTime, true}},
        {"ResetRandom", {&P::resetRandom, true}},
        {"Time", {&P::time, true}},
        {"PreSimulationTime", {&P::preSimulationTime, false}},
        {"ScaleStartSymmetricRandom", {&P::scaleStartSymmetricRandom, true}},
        {"ScaleEndSymmetricRandom", {&P::scaleEndSymmetricRandom, true}},
        {"Rotation", {&P::rotation, true}},
        {"RotationRandom", {&P::rotationRandom, true}},
        {"RotationVelocity", {&P::rotationVelocity, true}},
        {"RotationVelocityRandom", {&P::rotationVelocityRandom, true}},
        {"RotationDrag", {&P::rotationDrag, true}},
        {"Drag", {&P::drag, true}},
        {"StartFrame", {&P::startFrame, false}},
        {"StartFrameRandom", {&P::startFrameRandom, false}},
        {"FrameVelocity", {&P::frameVelocity, false}},
        {"FrameVelocityRandom", {&P::frameVelocityRandom, false}},
        {"DepthFade", {&P::depthFade, true}},
        {"DepthFadeEndDepth", {&P::depthFadeEndDepth, true}},
        {"DepthFadeStart", {&P::depthFadeStart, false}},
        {"DepthFadeEnd", {&P::depthFadeEnd, false}},
    };
    // The flag is written only when the key is found, so a caller must give it a starting value,
    // as getJSONValueForKey does with false.
    const auto found = table.find(key);
    if (found == table.end())
        return nullptr;
    if (exposed != nullptr)
        *exposed = found->second.exposed;
    return &(this->*(found->second.member));
}

Vec3* NodeParticleEmitter::vectorMember(const std::string& key)
{
    static const std::unordered_map<std::string, Vec3 P::*> table = {
        {"Velocity", &P::velocity},
        {"VelocityRandom", &P::velocityRandom},
        {"Acceleration", &P::acceleration},
        {"AccelerationRandom", &P::accelerationRandom},
        {"PositionStart", &P::positionStart},
        {"PositionStart1", &P::positionStart1},
        {"PositionStart2", &P::positionStart2},
        {"PositionStartRandom", &P::positionStartRandom},
        {"WigglePeriod", &P::wigglePeriod},
        {"WigglePeriodRandom", &P::wigglePeriodRandom},
        {"WiggleAmplitude", &P::wiggleAmplitude},
        {"WiggleAmplitudeRandom", &P::wiggleAmplitudeRandom},
        {"WiggleOffset", &P::wiggleOffset},
        {"WiggleOffsetRandom", &P::wiggleOffsetRandom},
        {"ScaleStart", &P::scaleStart},
        {"ScaleStartRandom", &P::scaleStartRandom},
        {"ScaleEnd", &P::scaleEnd},
        {"ScaleEndRandom", &P::scaleEndRandom},
        {"FieldRotation", &P::fieldRotation},
        {"ResetPositionStartRandom", &P::resetPositionStartRandom},
    };
    const auto found = table.find(key);
    return found == table.end() ? nullptr : &(this->*(found->second));
}

Vec4* NodeParticleEmitter::colorMember(const std::string& key)
{
    // The length is tested first so that key[5] exists and "ColorRandom" does not match. "Color3"
    // gives index 2, while "Color0" and "Color6" are not colour keys.
    if (key.size() == 6 && key.compare(0, 5, "Color") == 0 && key[5] >= '1' && key[5] <= '5')
        return &colors[key[5] - '1'];
    if (key == "ColorRandom")
        return &colorRandom;
    return nullptr;
}

// ---- reading values ----

void NodeParticleEmitter::readFloat(const json& value, const std::string& key, float& out) const
{
    // The input goes through getValueFromInput before narrowing. When it yields no usable number
    // the failure is only logged, and setNodeValue still treats the key as handled.
    const json number = getValueFromInput(value, zcore::Size::ZERO, zcore::Size::ZERO);
    if (zpfloat::narrow(number, out))
        return;
    ZPLogMessage("NodeParticleEmitter: \"" + key + "\" is not a finite number for node named " + name + ": " +
                 value.dump());
}

void NodeParticleEmitter::readInt(const json& value, const std::string& key, int& out) const
{
    const json number = getValueFromInput(value, zcore::Size::ZERO, zcore::Size::ZERO);
    if (number.is_number()) {
        const double d = number.get<double>();
        // Infinity and NaN fall through to the log message and leave the target as it was. Finite
        // values lose their fraction towards zero, so 3.9 gives 3, and 1e12 ends at the largest
        // int.
        if (std::isfinite(d)) {
            // Bounded before the conversion: a float outside int's range has no int value.
            const double bounded = std::clamp(d, static_cast<double>(std::numeric_limits<int>::min()),
                                              static_cast<double>(std::numeric_limits<int>::max()));
            out = static_cast<int>(bounded);
            return;
        }
    }
    ZPLogMessage("NodeParticleEmitter: \"" + key + "\" is not a number for node named " + name + ": " +
                 value.dump());
}

void NodeParticleEmitter::readBool(const json& value, const std::string& key, bool& out) const
{
    // Strict on purpose of type: a 0 or 1 is not taken as a boolean, it is logged and the old
    // setting stays.
    if (value.is_boolean())
        out = value.get<bool>();
    else
        ZPLogMessage("NodeParticleEmitter: \"" + key + "\" is not a boolean for node named " + name + ": " +
                     value.dump());
}

// ---- virtual operations ----

NodeBase::ValueTypes NodeParticleEmitter::getValueTypeForKey(const std::string& key) const
{
    // The lookups are not const because the setters share them; here the result is only tested for
    // null.
    auto* self = const_cast<NodeParticleEmitter*>(this);
    if (self->vectorMember(key))
        return NodeBase::getValueTypeForKey(NodeBaseConstants::PropertyPosition);
    if (self->colorMember(key))
        return NodeBase::getValueTypeForKey("Color");
    return NodeBase::getValueTypeForKey(key);
}

json NodeParticleEmitter::getJSONValueForKey(const std::string& key) const
{
    auto* self = const_cast<NodeParticleEmitter*>(this);
    if (const Vec3* v = self->vectorMember(key))
        return vectorXYZToJSON(*v);
    if (const Vec4* c = self->colorMember(key))
        return vectorRGBAToJSON(*c);
    if (key == "MaxParticles")
        return maxParticles;
    if (key == "BlendMode")
        return particleBlendMode;
    if (key == "StableTime")
        return stableTime;
    if (key == "Circularize")
        return circularize;
    if (key == "FollowNode")
        return followNode;
    bool exposed = false;
    // A float key whose flag is false can be set here but is not answered here, so "StartFrame" or
    // "PreSimulationTime" goes on to NodeBase.
    if (const float* f = self->floatMember(key, &exposed); f != nullptr && exposed)
        return static_cast<double>(*f);
    return NodeBase::getJSONValueForKey(key);
}

bool NodeParticleEmitter::setNodeValue(const json& value, const std::string& key)
{
    if (Vec3* v = vectorMember(key)) {
        vectorXYZFromJSON(value, *v);
        return true;
    }
    if (Vec4* c = colorMember(key)) {
        vectorRGBAFromJSON(value, *c);
        // The highest stop set so far decides how many are used. After "Color3" the count is 3,
        // and a later "Color2" does not lower it. "ColorRandom" must be kept out, since its sixth
        // character is not a digit.
        if (key == "Color5")
            colorCount = 5;
        else if (key != "Color1" && key != "ColorRandom")
            colorCount = std::max(colorCount, key[5] - '0');
        return true;
    }
    if (key == "DepthFadeColor") {
        vectorRGBAFromJSON(value, depthFadeColor);
        return true;
    }
    if (key == "Rotation" && (value.is_object() || value.is_array())) {
        // A vector "Rotation" is the node's own (inside "Transformation"); the particles'
        // rotation is a single angle.
        return NodeBase::setNodeValue(value, key);
    }
    if (float* f = floatMember(key)) {
        readFloat(value, key, *f);
        return true;
    }
    if (key == "MaxParticles") {
        // Starts from the current count, so an unreadable value leaves the limit unchanged. The
        // buffers are not touched here; ensureBufferCapacity compares them with the new limit at
        // the next render.
        int requested = maxParticles;
        readInt(value, key, requested);
        // A count: negative means none; 16-bit indices address at most MaxAddressableQuads quads.
        if (requested < 0) {
            ZPLogMessage("NodeParticleEmitter: \"MaxParticles\" " + std::to_string(requested) +
                         " is negative for node named " + name + "; using 0.");
            requested = 0;
        } else if (requested > MaxAddressableQuads) {
            ZPLogMessage("NodeParticleEmitter: \"MaxParticles\" " + std::to_string(requested) +
                         " is more than 16-bit indices address for node named " + name + "; using " +
                         std::to_string(MaxAddressableQuads) + ".");
            requested = MaxAddressableQuads;
        }
        maxParticles = requested;
        return true;
    }
    if (key == "BlendMode") {
        const json mode = getValueFromInput(value, zcore::Size::ZERO, zcore::Size::ZERO);
        // A string is looked up as a blend name and anything else must be a number, which is
        // stored without checking that it names a known mode.
        if (mode.is_string())
            particleBlendMode = getBlendTypeFromBlendString(mode.get<std::string>());
        else
            readInt(value, key, particleBlendMode);
        return true;
    }
    if (key == "StableTime") {
        readBool(value, key, stableTime);
        return true;
    }
    if (key == "FollowNode") {
        readBool(value, key, followNode);
        return true;
    }
    if (key == "DoSort") {
        readBool(value, key, doSort);
        return true;
    }
    if (key == "Circularize") {
        readBool(value, key, circularize);
        return true;
    }
    if (key == "UseDepthFade") {
        readBool(value, key, useDepthFade);
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeParticleEmitter::overrideDefaults() {}

// The list holds values that change at run time: drawCycle moves PositionStart, and
// onClusterLoaded turns Acceleration and Velocity in place. Reading them from the description
// again discards those changes.
void NodeParticleEmitter::reassignTransformationData()
{
    setNodeValuesFromDescription(kReassignedKeys, std::size(kReassignedKeys));
    NodeBase::reassignTransformationData();
}

void NodeParticleEmitter::onClusterLoaded()
{
    NodeBase::onClusterLoaded();

    createBufferForArrayDraw();

    // Starting from a new matrix keeps the angles of an earlier load from building up.
    fieldRotationMatrix = zcore::Mat4();
    if (!fieldRotation.isZero()) {
        fieldRotated = true;
        fieldRotationMatrix.rotateZ(fieldRotation.z * kDegreesToRadians);
        fieldRotationMatrix.rotateY(fieldRotation.y * kDegreesToRadians);
        fieldRotationMatrix.rotateX(fieldRotation.x * kDegreesToRadians);
        // The base vectors are turned once, here. addParticle then turns only the random offset
        // around them; turning the sum there would rotate the base a second time.
        fieldRotationMatrix.transformVector(&acceleration);
        fieldRotationMatrix.transformVector(&velocity);
    }

    // Draws the times of the first cycle but not the spawn centre, because basePositionStart is
    // only captured on the next line and a redraw needs it.
    drawCycle(false);
    // Later cycles draw around this copy. Drawing around positionStart itself would let the centre
    // wander further with each reset.
    basePositionStart = positionStart;

    std::vector<std::string> frames = getAnimationSprites();
    // Guarantees at least one name in the list, so a still sprite runs through the same frame code
    // as an animation. A list that is too long is cut to its first frame, which keeps the
    // fixed-size coordinate tables within bounds.
    if (frames.empty()) {
        setAnimationSprites({getSprite()});
    } else if (frames.size() >= static_cast<size_t>(MaxFrames)) {
        ZPAlertMessage("You may not have " + std::to_string(MaxFrames) + " or more frames in your particle emitter");
        setAnimationSprites({frames.front()});
    }
    // Counts the names, whereas framesLoaded counts the sprites that were found. The simulation
    // wraps with the first and drawing with the second, so they may differ when a sprite is
    // missing.
    frameCount = getAnimationSprites().size();

    loadSpriteCoordinatesFromManager();

    float remaining = preSimulationTime;
    // Pre-simulation has to come after the frames are known, because stepping a particle wraps its
    // frame by frameCount. Times up to one StableStep, negative ones included, are skipped, and
    // the cap of 20 bounds the work done while loading.
    if (remaining == 0.0f)
        return;
    if (remaining > 20.0f)
        remaining = 20.0f;
    else if (remaining <= StableStep)
        return;
    do {
        advanceParticlesAndRemoveOld(StableStep);
        addNeededParticles(StableStep);
        remaining -= StableStep;
    } while (remaining > StableStep);
    // Only the unspent remainder is kept, so loading again does not repeat the whole warm-up.
    preSimulationTime = remaining;
}

void NodeParticleEmitter::advanceByTime(float seconds)
{
    NodeBase::advanceByTime(seconds);
    // With stableTime the step is left to render, which would otherwise advance the particles a
    // second time in the same frame.
    if (!stableTime) {
        advanceParticlesAndRemoveOld(seconds);
        addNeededParticles(seconds);
    }
}

zcore::Rect NodeParticleEmitter::getRenderBoundingRect() const
{
    // A fixed 1 by 1 size around the node. How far the particles have spread does not enter into
    // it.
    return generateBoundingRectForSize(zcore::Size(1.0f, 1.0f), transformation);
}

void NodeParticleEmitter::render()
{
    // Cleared before the early returns, so a render that draws nothing leaves 0 here.
    lastDrawnQuads = 0;
    if (doNotRender())
        return;
    if (stableTime) {
        advanceParticlesAndRemoveOld(StableStep);
        addNeededParticles(StableStep);
    }
    if (particles.empty())
        return;

    ZPSpriteManager::sharedManager()->executeDraw();
    ensureBufferCapacity();
    // When filling fails, the old vertices and the old filledParticles stay, and sorting is
    // skipped because its depths come from those vertices. The draw below then repeats the last
    // good contents, or draws nothing if the buffers were just rebuilt.
    if (populateSpriteBasedBufferWithParticleData()) {
        if (doSort) {
            sortParticlesByZ();
        } else if (indicesSorted) {
            // Sorting was switched off: back to list order.
            writeListOrderIndices();
        }
    }

    // Never more quads than were written, and never more than the buffers hold.
    const int quads = std::min(filledParticles * quadsPerParticle(), quadCapacity);
    if (quads <= 0 || framesLoaded == 0)
        return;

    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    if (!gl->textureGroupExists(spriteMapResourceID)) {
        ZPLogMessage("NodeParticleEmitter: no texture group " + spriteMapResourceID + " for node named " + name + ".");
        return;
    }
    gl->bindTextureGroupWithResourceID(spriteMapResourceID, "");
    gl->bindVertexArrayWithData(vertexBuffer);

    // No return lies between here and the restore below, so a changed blend function does not leak
    // into later draws. Add puts the source, weighted by its alpha, on top of what is there; a
    // mode matching neither branch draws with the function already set.
    if (particleBlendMode == static_cast<int>(BlendModeType::Add))
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else if (particleBlendMode == static_cast<int>(BlendModeType::Emboss))
        glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);

    gl->noteDraw(vertexBuffer, sizeof(ZPSpriteVertex) * 4 * static_cast<std::size_t>(quads));
    zcore::ScreenChange::noteDrawValue(particleBlendMode);
    if (!gl->skipsScreenDraws())
        glDrawElements(GL_TRIANGLES, quads * kIndicesPerQuad, GL_UNSIGNED_SHORT, indexBuffer);
    lastDrawnQuads = quads;

    if (particleBlendMode != 0)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void NodeParticleEmitter::notify(const std::string& message, NodeBase& sender)
{
    (void)sender;
    // Stopping ends spawning only: live particles keep moving and die at their normal age, since
    // removal does not look at the flag. A reset clears the flag, draws new times and a new spawn
    // centre, and starts the cycle clock at 0.
    if (message == stopNotification) {
        stopped = true;
        time = neverTime;
    } else if (message == resetNotification) {
        stopped = false;
        drawCycle(true);
        time = 0.0f;
    } else if (message == createNotification) {
        addParticle();
    }
}

// ---- buffers ----

void NodeParticleEmitter::createBufferForArrayDraw()
{
    // Frees the old buffers first, so this may be called again to grow. It also sets
    // filledParticles to 0, which means the vertices must be filled again before anything is
    // drawn.
    destroyBufferForArrayDraw();
    vertexAttributeSizes[0] = 8;
    vertexAttributeSizes[1] = 12;
    vertexAttributeSizes[2] = 4;
    vertexAttributeSizes[3] = 4;
    // The stride is the sum of the four attribute sizes: 8 + 12 + 4 + 4 = 28 bytes.
    vertexStride = 28;

    // Checked again here because the limit depends on the quads per particle, and interpolated
    // frames can be switched on after MaxParticles was set.
    if (maxParticles > particleLimit()) {
        ZPLogMessage("NodeParticleEmitter: \"MaxParticles\" " + std::to_string(maxParticles) +
                     " is more than 16-bit indices address with interpolated frames for node named " + name +
                     "; using " + std::to_string(particleLimit()) + ".");
        maxParticles = particleLimit();
    }
    const int quads = std::max(maxParticles, 0) * quadsPerParticle();
    if (quads == 0)
        return;
    const size_t vertexCount = static_cast<size_t>(quads) * kVerticesPerQuad;
    vertexBuffer = static_cast<ZPSpriteVertex*>(std::calloc(vertexCount, sizeof(ZPSpriteVertex)));
    indexBuffer = static_cast<std::uint16_t*>(std::calloc(static_cast<size_t>(quads) * kIndicesPerQuad,
                                                          sizeof(std::uint16_t)));
    // One of the two allocations may have worked, so both pointers go through the common release.
    // The capacity then stays 0, and the next render tries again.
    if (vertexBuffer == nullptr || indexBuffer == nullptr) {
        ZPLogMessage("NodeParticleEmitter: could not allocate buffers for " + std::to_string(quads) + " quads.");
        destroyBufferForArrayDraw();
        return;
    }
    // Set only once both buffers exist, and before the index writer below, which loops up to this
    // capacity.
    quadCapacity = quads;
    static const float kUV[4][2] = {{1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}};
    writeListOrderIndices();
    for (int q = 0; q < quads; ++q) {
        for (int c = 0; c < kVerticesPerQuad; ++c) {
            ZPSpriteVertex& vertex = vertexBuffer[static_cast<size_t>(q) * kVerticesPerQuad + c];
            vertex.u = kUV[c][0];
            vertex.v = kUV[c][1];
        }
    }
}

// Fills the whole capacity, not just the live particles, so the indices stay right as the list
// grows or shrinks until a sort changes them.
void NodeParticleEmitter::writeListOrderIndices()
{
    std::uint16_t* out = indexBuffer;
    for (int q = 0; q < quadCapacity; ++q)
        out = writeQuadIndices(out, q * kVerticesPerQuad);
    indicesSorted = false;
}

void NodeParticleEmitter::destroyBufferForArrayDraw()
{
    // Freeing null does nothing, so this also works before the first allocation and after a
    // half-failed one.
    std::free(vertexBuffer);
    std::free(indexBuffer);
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
    quadCapacity = 0;
    filledParticles = 0;
    indicesSorted = false;
}

void NodeParticleEmitter::ensureBufferCapacity()
{
    // Buffers only grow. Lowering MaxParticles keeps the larger ones, while turning on
    // interpolated frames can raise the need without the particle count changing.
    const int limited = std::min(std::max(maxParticles, 0), particleLimit());
    if (limited * quadsPerParticle() > quadCapacity)
        createBufferForArrayDraw();
}

void NodeParticleEmitter::loadSpriteCoordinatesFromManager()
{
    framesLoaded = 0;
    ZPSpriteManager* sprites = ZPSpriteManager::sharedManager();
    for (const std::string& frameName : getAnimationSprites()) {
        if (framesLoaded >= MaxFrames)
            break;
        const std::shared_ptr<ZPSprite> found = sprites->getSpriteForSpriteNameAndResourceID(frameName,
                                                                                              spriteMapResourceID);
        if (!found) {
            ZPAlertMessage("Missing Sprite " + frameName);
            ZPLogMessage("Missing Sprite " + frameName);
            // A missing sprite takes no table entry, so the loaded frames stay packed from 0 and
            // later frames move down by one.
            continue;
        }
        for (int c = 0; c < 4; ++c) {
            textureCoordinates[framesLoaded][c][0] = found->textureCoordinates[c][0];
            textureCoordinates[framesLoaded][c][1] = found->textureCoordinates[c][1];
            cornerOffsets[framesLoaded][c][0] = found->positions[c][0];
            cornerOffsets[framesLoaded][c][1] = found->positions[c][1];
        }
        ++framesLoaded;
    }
}

int NodeParticleEmitter::frameEntryFor(float frame) const
{
    if (framesLoaded <= 0 || !std::isfinite(frame))
        return 0;
    // Works in double because a huge float has no int value. With 3 loaded frames, 7.9 becomes 7
    // and then entry 1, and -1 becomes entry 2. With none loaded the answer is 0, which still
    // indexes the tables.
    const double whole = std::trunc(static_cast<double>(frame));
    double entry = std::fmod(whole, static_cast<double>(framesLoaded));
    if (entry < 0.0)
        entry += framesLoaded;
    const int index = static_cast<int>(entry);
    return index >= 0 && index < framesLoaded ? index : 0;
}

// ---- random values ----

double NodeParticleEmitter::randomUnit()
{
    return zhost::HostRandom::unit();
}

// The spread is a full width centred on the value: with draws from 0 to 1, value 2 and spread 1
// give 1.5 to 2.5. A zero spread returns early and uses up no random number.
float NodeParticleEmitter::withRandom(float value, float spread)
{
    if (spread == 0.0f)
        return value;
    return static_cast<float>(static_cast<double>(value) + (randomUnit() - 0.5) * static_cast<double>(spread));
}

Vec3 NodeParticleEmitter::getVec3WithRandom(Vec3& base, Vec3 spread, bool rotate)
{
    if (spread.isZero())
        return base;
    double x = 0.0, y = 0.0, z = 0.0;
    if (circularize) {
        // Draws again until the point lies inside a sphere of radius 0.5, whose square is 0.25,
        // which removes the corners of the cube. Roughly half of the draws are accepted. Scaling
        // by the spread afterwards stretches the sphere into an ellipsoid.
        do {
            x = randomUnit() - 0.5;
            y = randomUnit() - 0.5;
            z = randomUnit() - 0.5;
        } while (x * x + y * y + z * z > 0.25);
    } else {
        x = randomUnit() - 0.5;
        y = randomUnit() - 0.5;
        z = randomUnit() - 0.5;
    }
    Vec3 offset(static_cast<float>(x * spread.x), static_cast<float>(y * spread.y), static_cast<float>(z * spread.z));
    // Only the offset is turned; the base is returned as the caller gave it.
    if (rotate)
        fieldRotationMatrix.transformVector(&offset);
    return base + offset;
}

Vec4 NodeParticleEmitter::getVec4WithRandom(Vec4& base, Vec4 spread)
{
    // Without a spread the colour is returned unclamped, so a stop outside 0..1 keeps its value
    // until it is turned into a byte.
    if (isZeroVec4(spread))
        return base;
    const float r = static_cast<float>(base.x + (randomUnit() - 0.5) * spread.x);
    const float g = static_cast<float>(base.y + (randomUnit() - 0.5) * spread.y);
    const float b = static_cast<float>(base.z + (randomUnit() - 0.5) * spread.z);
    const float a = static_cast<float>(base.w + (randomUnit() - 0.5) * spread.w);
    return Vec4(particleClamp01(r), particleClamp01(g), particleClamp01(b), particleClamp01(a));
}

void NodeParticleEmitter::drawCycle(bool redrawSpawnCentre)
{
    // Both times are drawn once per cycle and kept, so the spawn window does not jitter between
    // steps. An end time of 5 with a spread of 2 falls between 4 and 6 for draws from 0 to 1.
    currentResetTime = withRandom(resetTime, resetRandom);
    currentEndTime = withRandom(endTime, endTimeRandom);
    if (redrawSpawnCentre && !resetPositionStartRandom.isZero())
        positionStart = getVec3WithRandom(basePositionStart, resetPositionStartRandom, false);
}

// ---- simulation ----

void NodeParticleEmitter::advanceParticlesAndRemoveOld(float seconds)
{
    const float dt = seconds;
    // Survivors are moved down over the dead in one pass, with kept as the next free slot. This
    // keeps their order, which decides what overlaps what when sorting is off.
    size_t kept = 0;
    for (size_t i = 0; i < particles.size(); ++i) {
        Particle& p = particles[i];
        p.age += dt;
        if (p.age > p.lifespan)
            continue;

        // Bounded so that a zero life stepped by zero time picks a valid stop.
        float f = p.age / p.lifespan;
        if (!(f > 0.0f))
            f = 0.0f;
        else if (f > 1.0f)
            f = 1.0f;

        if (colorCount > 1) {
            // Maps life to the span between stops. With 3 colours and f = 0.75, s is 1.5, so the
            // colour is halfway from stop 1 to stop 2. At the end of a five-colour life k is 4 and
            // has no following stop, hence the plain copy.
            const float s = f * static_cast<float>(colorCount - 1);
            const int k = static_cast<int>(s);
            if (k >= 4) {
                std::memcpy(p.color, p.colorStops[4], sizeof(p.color));
            } else {
                for (int c = 0; c < 4; ++c)
                    p.color[c] = p.colorStops[k][c] + (p.colorStops[k + 1][c] - p.colorStops[k][c]) * (s - k);
            }
        }

        p.scale[0] = p.scaleStart[0] * (1.0f - f) + p.scaleEnd[0] * f;
        p.scale[1] = p.scaleStart[1] * (1.0f - f) + p.scaleEnd[1] * f;

        // The position uses the velocity from before this step's acceleration, so swapping these
        // lines would change the paths.
        p.position += p.velocity * dt;
        p.velocity += p.acceleration * dt;
        p.rotation += p.rotationVelocity * dt;

        if (frameCount > 0) {
            const float count = static_cast<float>(frameCount);
            p.frame += p.frameVelocity * dt;
            // fmod rather than repeated steps: a huge frame value would never step into range.
            if (!std::isfinite(p.frame)) {
                p.frame = 0.0f;
            } else if (p.frame < 0.0f || p.frame >= count) {
                // With 4 frames, 9.5 wraps to 1.5. fmod keeps the sign, so -0.5 needs the count
                // added and becomes 3.5. Adding the count to a tiny negative value can round up to
                // the count itself, which the last test turns into 0.
                p.frame = std::fmod(p.frame, count);
                if (p.frame < 0.0f)
                    p.frame += count;
                if (p.frame >= count)
                    p.frame = 0.0f;
            }
        }

        if (p.wiggles) {
            // The last displacement is taken off before the new one is added, so the wiggle swings
            // around the path instead of piling up. Amplitude 10, period 2, offset 0 and age 0.5
            // give sin(pi/2), a displacement of 10. Axes without amplitude are skipped and never
            // divide by their period.
            p.position -= p.wiggleDisplacement;
            if (p.wiggleAmplitude.x != 0.0f)
                p.wiggleDisplacement.x
                    = p.wiggleAmplitude.x * std::sin((p.wiggleOffset.x + p.age) * kTwoPi / p.wigglePeriod.x);
            if (p.wiggleAmplitude.y != 0.0f)
                p.wiggleDisplacement.y
                    = p.wiggleAmplitude.y * std::sin((p.wiggleOffset.y + p.age) * kTwoPi / p.wigglePeriod.y);
            if (p.wiggleAmplitude.z != 0.0f)
                p.wiggleDisplacement.z
                    = p.wiggleAmplitude.z * std::sin((p.wiggleOffset.z + p.age) * kTwoPi / p.wigglePeriod.z);
            p.position += p.wiggleDisplacement;
        }

        if (rotationDrag != 0.0f && p.rotationVelocity != 0.0f) {
            const float v = p.rotationVelocity;
            // The loss grows with the square of the spin, and v times its magnitude keeps the
            // sign, so both directions slow down. A spin of 2 with drag 100 and a step of 0.1
            // drops by 0.04 to 1.96.
            p.rotationVelocity = v + rotationDrag * (v * std::fabs(v) * dt) / -1000.0f;
        }

        if (drag != 0.0f) {
            // Also quadratic, along the direction of travel: speed 10, drag 100 and a step of 0.1
            // lose 1. The threshold avoids dividing by a length near zero.
            const float q = p.velocity.lengthSquared();
            const float m = std::sqrt(q);
            if (m > 0.001f)
                p.velocity -= (p.velocity / m) * (drag / 1000.0f * q * dt);
        }

        if (depthFade != 0.0f && p.position.z < 0.0f) {
            const float factor = 1.0f - depthFade * std::min(-p.position.z / depthFadeEndDepth, 1.0f);
            for (float& component : p.color)
                component *= factor;
        }

        if (kept != i)
            particles[kept] = p;
        ++kept;
    }
    particles.resize(kept);
}

void NodeParticleEmitter::addNeededParticles(float seconds)
{
    if (stopped)
        return;
    // The clock runs even while the list is full, but a due reset waits until there is room,
    // because the limit is tested before it.
    time += seconds;
    const auto limit = static_cast<size_t>(std::max(maxParticles, 0));
    if (particles.size() >= limit)
        return;
    if (time > currentResetTime) {
        time = 0.0f;
        drawCycle(true);
    }
    if (time < startTime || time >= currentEndTime)
        return;
    // The timer counts only inside the spawn window. It may go well below zero, and the loop then
    // catches up: from 0, a step of 0.25 with an interval of 0.1 spawns three particles and leaves
    // 0.05. An interval of 0 fills the list to its limit.
    spawnTimer -= seconds;
    while (particles.size() < limit && spawnTimer <= 0.0f) {
        // The draw is not centred as in withRandom. For draws from 0 to 1, an interval of 0.1 with
        // a random part of 0.2 lies between 0.1 and 0.3.
        spawnTimer += spawnEveryRandom != 0.0f
                          ? static_cast<float>(spawnEvery + randomUnit() * static_cast<double>(spawnEveryRandom))
                          : spawnEvery;
        addParticle();
    }
}

void NodeParticleEmitter::addParticle()
{
    Particle p;
    if (positionStart1.isZero() && positionStart2.isZero()) {
        p.position = getVec3WithRandom(positionStart, positionStartRandom, fieldRotated);
    } else {
        // One draw serves all three axes, which keeps the point on the line between the two ends.
        // The random part is then added without the field rotation.
        const float u = static_cast<float>(randomUnit());
        Vec3 point = positionStart1 * (1.0f - u) + positionStart2 * u;
        p.position = getVec3WithRandom(point, positionStartRandom, false);
    }
    // Without followNode the node's translation is fixed into the particle at birth, so later node
    // movement leaves it behind. With it, the translation is added while filling the vertices;
    // doing both would count it twice.
    if (!followNode) {
        const float* m = transformation.worldMatrix.m;
        p.position += Vec3(m[12], m[13], m[14]);
    }

    p.frame = withRandom(startFrame, startFrameRandom);
    p.frameVelocity = withRandom(frameVelocity, frameVelocityRandom);

    p.acceleration = getVec3WithRandom(acceleration, accelerationRandom, fieldRotated);
    p.velocity = getVec3WithRandom(velocity, velocityRandom, fieldRotated);

    // The base amplitude alone decides: if it is zero, a random amplitude has no effect.
    if (!wiggleAmplitude.isZero()) {
        p.wiggles = true;
        p.wiggleAmplitude = getVec3WithRandom(wiggleAmplitude, wiggleAmplitudeRandom, false);
        p.wiggleOffset = getVec3WithRandom(wiggleOffset, wiggleOffsetRandom, false);
        p.wigglePeriod = getVec3WithRandom(wigglePeriod, wigglePeriodRandom, false);
    }

    const bool colorSpread = !isZeroVec4(colorRandom);
    // At least one stop is filled, because the starting colour is copied from the first. Stops are
    // stored on the 0..255 scale, so the per-step blending needs no further conversion.
    const int stops = std::clamp(colorCount, 1, 5);
    for (int i = 0; i < stops; ++i) {
        const Vec4 stop = colorSpread ? getVec4WithRandom(colors[i], colorRandom) : colors[i];
        p.colorStops[i][0] = stop.x * 255.0f;
        p.colorStops[i][1] = stop.y * 255.0f;
        p.colorStops[i][2] = stop.z * 255.0f;
        p.colorStops[i][3] = stop.w * 255.0f;
    }
    std::memcpy(p.color, p.colorStops[0], sizeof(p.color));

    const float angle = withRandom(rotation, rotationRandom);
    // Doubling and dividing by 360 equals dividing by 180: 90 degrees becomes about 1.5708
    // radians.
    p.rotation = (angle + angle) * kParticlePi / 360.0f;
    const float spin = withRandom(rotationVelocity, rotationVelocityRandom);
    p.rotationVelocity = (spin + spin) * kParticlePi / 360.0f;

    p.lifespan = withRandom(lifespan, lifespanRandom);

    const Vec3 start = getVec3WithRandom(scaleStart, scaleStartRandom, false);
    p.scaleStart[0] = start.x;
    p.scaleStart[1] = start.y;
    // One draw is added to both axes, so the difference between width and height stays. The
    // per-axis spread above draws them separately and can distort the sprite.
    if (scaleStartSymmetricRandom != 0.0f) {
        const auto extra = static_cast<float>((randomUnit() - 0.5) * scaleStartSymmetricRandom);
        p.scaleStart[0] += extra;
        p.scaleStart[1] += extra;
    }
    const Vec3 end = getVec3WithRandom(scaleEnd, scaleEndRandom, false);
    p.scaleEnd[0] = end.x;
    p.scaleEnd[1] = end.y;
    if (scaleEndSymmetricRandom != 0.0f) {
        const auto extra = static_cast<float>((randomUnit() - 0.5) * scaleEndSymmetricRandom);
        p.scaleEnd[0] += extra;
        p.scaleEnd[1] += extra;
    }

    p.age = 0.0f;
    // The size stays zero until the first step computes it. A particle drawn before that has its
    // corners in one point and covers nothing.
    p.scale[0] = 0.0f;
    p.scale[1] = 0.0f;
    p.wiggleDisplacement = Vec3(0.0f, 0.0f, 0.0f);
    particles.push_back(p);
}

// ---- drawing ----

bool NodeParticleEmitter::populateSpriteBasedBufferWithParticleData()
{
    const int perParticle = quadsPerParticle();
    // Both limits matter: the list may exceed a MaxParticles that was just lowered, and it must
    // fit the allocated quads, two per particle with interpolated frames. Nothing is written
    // before this test passes.
    if (particles.size() > static_cast<size_t>(std::max(maxParticles, 0)) ||
        particles.size() * perParticle > static_cast<size_t>(quadCapacity)) {
        ZPLogMessage("OUT OF BOUNDS PARTICLES!");
        return false;
    }

    // Stays zero unless the particles follow the node; otherwise their positions already contain
    // the translation from birth.
    Vec3 origin(0.0f, 0.0f, 0.0f);
    if (followNode) {
        const float* m = transformation.worldMatrix.m;
        origin = Vec3(m[12], m[13], m[14]);
    }
    const float k = transformation.ppmScale;
    float view[9];
    if (useViewRotation) {
        float rx[9];
        float ry[9];
        ZPMath::mat3RotationX(rx, viewRotation.x);
        ZPMath::mat3RotationY(ry, viewRotation.y);
        // Turned about Y first, then about X.
        ZPMath::mat3Multiply(ry, rx, view);
    }
    const float depthRange = depthFadeEnd - depthFadeStart;
    const bool interpolates = animationInterpolates;

    int quad = 0;
    for (const Particle& p : particles) {
        float at[3] = {p.position.x, p.position.y, p.position.z};
        // Only the centre is turned. The corner offsets are added afterwards, so the quads move
        // with the view but keep facing the same way.
        if (useViewRotation)
            ZPMath::mat3MultiplyVector(view, at);
        const int f = frameEntryFor(p.frame);
        const float cosR = std::cos(p.rotation);
        const float sinR = std::sin(p.rotation);
        ZPSpriteVertex* first = vertexBuffer + static_cast<size_t>(quad) * kVerticesPerQuad;
        for (int c = 0; c < kVerticesPerQuad; ++c) {
            float x = k * cornerOffsets[f][c][0] * p.scale[0];
            float y = k * cornerOffsets[f][c][1] * p.scale[1];
            if (p.rotation != 0.0f) {
                // The turned x is held back because the next line still needs the old one.
                const float turnedX = x * cosR - y * sinR;
                y = x * sinR + y * cosR;
                x = turnedX;
            }
            ZPSpriteVertex& vertex = first[c];
            vertex.u = textureCoordinates[f][c][0];
            vertex.v = textureCoordinates[f][c][1];
            vertex.x = at[0] + x + origin.x;
            vertex.y = at[1] + y + origin.y;
            vertex.z = at[2] + origin.z;
            vertex.rotation = -p.rotation;
        }

        float shade[4] = {p.color[0], p.color[1], p.color[2], p.color[3]};
        if (useDepthFade) {
            // A depth at depthFadeStart gives full fade colour and one at depthFadeEnd gives the
            // particle's own. From 0 to 100, a depth of 25 gives w = 0.75. If both ends are equal
            // the division yields infinity or NaN, which the clamp turns into 0 or 1.
            const float w = particleClamp01(1.0f - (first[0].z - depthFadeStart) / depthRange);
            const float fade[4] = {depthFadeColor.x, depthFadeColor.y, depthFadeColor.z, depthFadeColor.w};
            for (int c = 0; c < 4; ++c)
                shade[c] = p.color[c] * (1.0f - w) + fade[c] * 255.0f * w;
        }
        const unsigned char bytes[4] = {particleColorByte(shade[0]), particleColorByte(shade[1]), particleColorByte(shade[2]),
                                        particleColorByte(shade[3])};
        for (int c = 0; c < kVerticesPerQuad; ++c) {
            first[c].r = bytes[0];
            first[c].g = bytes[1];
            first[c].b = bytes[2];
            first[c].a = bytes[3];
        }

        if (interpolates) {
            ZPSpriteVertex* second = first + kVerticesPerQuad;
            // Copied after positions and colours are complete, so the second quad lies exactly on
            // the first. It then takes the next frame's texture, with the last frame leading back
            // to the first.
            std::memcpy(second, first, sizeof(ZPSpriteVertex) * kVerticesPerQuad);
            const int next = frameEntryFor(static_cast<float>(f + 1));
            // The share of the next frame grows with the fraction: frame 2.25 with alpha 200 draws
            // the overlay with alpha 50, and a whole frame number hides it.
            const float fraction = std::isfinite(p.frame) ? p.frame - std::trunc(p.frame) : 0.0f;
            const unsigned char alpha = particleColorByte(fraction * static_cast<float>(bytes[3]));
            for (int c = 0; c < kVerticesPerQuad; ++c) {
                second[c].u = textureCoordinates[next][c][0];
                second[c].v = textureCoordinates[next][c][1];
                second[c].a = alpha;
            }
        }
        quad += perParticle;
    }
    // Render and the sort both go by this count, so it is updated only after all vertices are
    // written.
    filledParticles = static_cast<int>(particles.size());
    return true;
}

// Reorders the indices and leaves the vertices where they are, so it must run after they are
// filled. Depths are read from the vertices and thus include the view rotation and the node's
// position. Lower z is drawn first.
void NodeParticleEmitter::sortParticlesByZ()
{
    const int perParticle = quadsPerParticle();
    const int verticesPerParticle = kVerticesPerQuad * perParticle;
    sortKeys.clear();
    for (int j = 0; j < filledParticles; ++j) {
        float z = vertexBuffer[static_cast<size_t>(j) * verticesPerParticle].z;
        // NaN would break the ordering the sort relies on.
        if (std::isnan(z))
            z = -std::numeric_limits<float>::infinity();
        sortKeys.emplace_back(j, z);
    }
    std::sort(sortKeys.begin(), sortKeys.end(),
              [](const std::pair<int, float>& a, const std::pair<int, float>& b) { return a.second < b.second; });
    std::uint16_t* out = indexBuffer;
    for (const auto& entry : sortKeys) {
        // The quads of one particle stay together and in order, so the overlay of the next frame
        // follows its own base quad. With two quads of 4 vertices, particle 3 starts at vertices
        // 24 and 28.
        for (int q = 0; q < perParticle; ++q)
            out = writeQuadIndices(out, entry.first * verticesPerParticle + q * kVerticesPerQuad);
    }
    // Tells render to restore the list order once doSort is switched off.
    indicesSorted = true;
}
