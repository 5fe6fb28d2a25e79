#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/Vec3.h"
#include "Foundation/Core/Vec4.h"
#include "SceneGraph/NodeBase.h"

struct ZPSpriteVertex;

// A population of small textured quads, simulated on the CPU and drawn with one indexed draw
// from client-side arrays the node owns. The particle image is the node's sprite, or its
// animation sprites when particles cycle through frames.
class NodeParticleEmitter : public NodeBase {
public:
    // One live particle; colours are on the 0..255 scale.
    struct Particle {
        float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        zcore::Vec3 position{0.0f, 0.0f, 0.0f};
        float scale[2] = {0.0f, 0.0f};
        float rotation = 0.0f;
        float frame = 0.0f;
        float rotationVelocity = 0.0f;
        zcore::Vec3 acceleration{0.0f, 0.0f, 0.0f};
        zcore::Vec3 velocity{0.0f, 0.0f, 0.0f};
        float frameVelocity = 0.0f;
        float scaleStart[2] = {0.0f, 0.0f};
        float scaleEnd[2] = {0.0f, 0.0f};
        zcore::Vec3 wiggleOffset{0.0f, 0.0f, 0.0f};
        zcore::Vec3 wigglePeriod{0.0f, 0.0f, 0.0f};
        zcore::Vec3 wiggleAmplitude{0.0f, 0.0f, 0.0f};
        zcore::Vec3 wiggleDisplacement{0.0f, 0.0f, 0.0f};
        float colorStops[5][4] = {};
        bool wiggles = false;
        float age = 0.0f;
        float lifespan = 1.0f;
    };

    // Frames the coordinate tables hold.
    static constexpr int MaxFrames = 100;
    // Quads that 16-bit indices can address (vertex numbers up to 65535).
    static constexpr int MaxAddressableQuads = 16384;
    // One simulation step of the stable clock (the float nearest 1/60).
    static constexpr float StableStep = 1.0f / 60.0f;

    // The description constructor (description, name, base resource, sprite map ID, cluster ID).
    using NodeBase::NodeBase;
    ~NodeParticleEmitter() override;

    NodeParticleEmitter(const NodeParticleEmitter&) = delete;
    NodeParticleEmitter& operator=(const NodeParticleEmitter&) = delete;

    // ---- virtual operations, in slot order ----
    ZP_NODE_TYPE(NodeParticleEmitter, NodeBase)
    ValueTypes getValueTypeForKey(const std::string& key) const override;
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void overrideDefaults() override;
    void reassignTransformationData() override;
    void onClusterLoaded() override;
    void advanceByTime(float seconds) override;
    zcore::Rect getRenderBoundingRect() const override;
    void render() override;
    void notify(const std::string& message, NodeBase& sender) override;

    // ---- own operations ----
    void createBufferForArrayDraw();
    void destroyBufferForArrayDraw();
    void loadSpriteCoordinatesFromManager();
    void advanceParticlesAndRemoveOld(float seconds);
    void addNeededParticles(float seconds);
    void addParticle();
    // False when more particles live than MaxParticles (the buffers are left as they are).
    bool populateSpriteBasedBufferWithParticleData();
    void sortParticlesByZ();
    zcore::Vec3 getVec3WithRandom(zcore::Vec3& base, zcore::Vec3 spread, bool rotate);
    zcore::Vec4 getVec4WithRandom(zcore::Vec4& base, zcore::Vec4 spread);

    // Set every frame by code that owns a camera, so that the cloud turns with its view:
    // x about X, y about Y, radians.
    zcore::Vec3 viewRotation{0.0f, 0.0f, 0.0f};
    bool useViewRotation = false;

    // ---- read access for the owner and tests ----
    const std::vector<Particle>& getParticles() const { return particles; }
    float getTime() const { return time; }
    float getPreSimulationTime() const { return preSimulationTime; }
    float getSpawnTimer() const { return spawnTimer; }
    bool isStopped() const { return stopped; }
    int getMaxParticles() const { return maxParticles; }
    int getColorCount() const { return colorCount; }
    std::uint64_t getFrameCount() const { return frameCount; }
    // Frames whose sprite was found, i.e. table entries filled.
    int getFramesLoaded() const { return framesLoaded; }
    float getCurrentResetTime() const { return currentResetTime; }
    float getCurrentEndTime() const { return currentEndTime; }
    bool isFieldRotated() const { return fieldRotated; }
    const zcore::Mat4& getFieldRotationMatrix() const { return fieldRotationMatrix; }
    const ZPSpriteVertex* getVertexBuffer() const { return vertexBuffer; }
    const std::uint16_t* getIndexBuffer() const { return indexBuffer; }
    // Quads the two buffers hold.
    int getQuadCapacity() const { return quadCapacity; }
    // Particles written by the last fill that succeeded: what the next draw shows.
    int getFilledParticleCount() const { return filledParticles; }
    // Quads of the last draw call (0 when nothing was drawn).
    int getLastDrawnQuadCount() const { return lastDrawnQuads; }

private:
    // Scalar with centred spread: value + (u - 0.5) * spread, drawn only when spread != 0.
    static float withRandom(float value, float spread);
    // u in [0, 1) from the process-wide generator.
    static double randomUnit();
    // Draws the cycle length and window end of a new cycle, and the spawn centre when asked.
    void drawCycle(bool redrawSpawnCentre);
    // Grows the buffers when MaxParticles or interpolation now need more quads than they hold.
    void ensureBufferCapacity();
    // Quad i of the index buffer draws vertices 4i..4i+3.
    void writeListOrderIndices();
    int quadsPerParticle() const { return animationInterpolates ? 2 : 1; }
    // The largest MaxParticles the 16-bit indices allow at the current quads per particle.
    int particleLimit() const { return MaxAddressableQuads / quadsPerParticle(); }
    // A table entry for a fractional frame, always one that was filled.
    int frameEntryFor(float frame) const;
    void readFloat(const nlohmann::json& value, const std::string& key, float& out) const;
    void readInt(const nlohmann::json& value, const std::string& key, int& out) const;
    void readBool(const nlohmann::json& value, const std::string& key, bool& out) const;
    zcore::Vec3* vectorMember(const std::string& key);
    zcore::Vec4* colorMember(const std::string& key);
    // exposed: whether getJSONValueForKey answers for the key.
    float* floatMember(const std::string& key, bool* exposed = nullptr);

    // Data model, in declaration order.
    const std::string resetNotification = "Reset";
    const std::string stopNotification = "Stop";
    const std::string createNotification = "Create";
    const float neverTime = 1000000.0f;
    std::uint64_t frameCount = 0;
    float textureCoordinates[MaxFrames][4][2] = {};
    float cornerOffsets[MaxFrames][4][2] = {};
    ZPSpriteVertex* vertexBuffer = nullptr;
    std::uint16_t* indexBuffer = nullptr;
    int particleBlendMode = 1;
    bool fieldRotated = false;
    zcore::Mat4 fieldRotationMatrix;
    int vertexAttributeSizes[4] = {0, 0, 0, 0};
    int vertexStride = 0;
    std::vector<Particle> particles;
    float time = 0.0f;
    float spawnTimer = 0.0f;
    bool stableTime = true;
    bool stopped = false;
    bool doSort = false;
    bool circularize = false;
    bool followNode = true;
    float startFrame = 0.0f;
    float startFrameRandom = 0.0f;
    float frameVelocity = 0.0f;
    float frameVelocityRandom = 0.0f;
    float preSimulationTime = 0.0f;
    zcore::Vec3 acceleration{0.0f, 0.0f, 0.0f};
    zcore::Vec3 accelerationRandom{0.0f, 0.0f, 0.0f};
    zcore::Vec3 velocity{0.0f, 0.0f, 0.0f};
    zcore::Vec3 velocityRandom{0.0f, 0.0f, 0.0f};
    zcore::Vec3 positionStart{0.0f, 0.0f, 0.0f};
    zcore::Vec3 positionStart1{0.0f, 0.0f, 0.0f};
    zcore::Vec3 positionStart2{0.0f, 0.0f, 0.0f};
    zcore::Vec3 fieldRotation{0.0f, 0.0f, 0.0f};
    zcore::Vec3 positionStartRandom{0.0f, 0.0f, 0.0f};
    zcore::Vec3 wigglePeriod{3.0f, 3.0f, 3.0f};
    zcore::Vec3 wigglePeriodRandom{0.0f, 0.0f, 0.0f};
    zcore::Vec3 wiggleAmplitude{0.0f, 0.0f, 0.0f};
    zcore::Vec3 wiggleAmplitudeRandom{0.0f, 0.0f, 0.0f};
    zcore::Vec3 wiggleOffset{0.0f, 0.0f, 0.0f};
    zcore::Vec3 wiggleOffsetRandom{0.0f, 0.0f, 0.0f};
    zcore::Vec3 scaleStart{1.0f, 1.0f, 1.0f};
    zcore::Vec3 scaleStartRandom{0.0f, 0.0f, 0.0f};
    float scaleStartSymmetricRandom = 0.0f;
    zcore::Vec3 scaleEnd{1.0f, 1.0f, 1.0f};
    zcore::Vec3 scaleEndRandom{0.0f, 0.0f, 0.0f};
    float scaleEndSymmetricRandom = 0.0f;
    zcore::Vec4 colors[5] = {};
    int colorCount = 1;
    zcore::Vec4 colorRandom{0.0f, 0.0f, 0.0f, 0.0f};
    float depthFade = 0.0f;
    float depthFadeEndDepth = 400.0f;
    float drag = 0.0f;
    float rotation = 0.0f;
    float rotationRandom = 0.0f;
    float rotationVelocity = 0.0f;
    float rotationVelocityRandom = 0.0f;
    float rotationDrag = 0.0f;
    int maxParticles = 500;
    float spawnEvery = 0.1f;
    float spawnEveryRandom = 0.0f;
    float lifespan = 5.0f;
    float lifespanRandom = 0.1f;
    float startTime = 0.0f;
    float endTime = 1000000.0f;
    float endTimeRandom = 0.0f;
    float resetTime = 10000000.0f;
    float resetRandom = 0.0f;
    float currentResetTime = 10000000.0f;
    float currentEndTime = 0.0f;
    zcore::Vec3 resetPositionStartRandom{0.0f, 0.0f, 0.0f};
    zcore::Vec3 basePositionStart{0.0f, 0.0f, 0.0f};
    bool useDepthFade = false;
    zcore::Vec4 depthFadeColor{0.0f, 0.0f, 0.0f, 1.0f};
    float depthFadeStart = -2000.0f;
    float depthFadeEnd = 0.0f;

    // Bookkeeping of the buffers (not part of the description).
    int quadCapacity = 0;
    int framesLoaded = 0;
    int filledParticles = 0;
    int lastDrawnQuads = 0;
    // Whether the index buffer holds a sorted order rather than list order.
    bool indicesSorted = false;
    // (particle number, z) pairs of the sort, kept to avoid an allocation per frame.
    std::vector<std::pair<int, float>> sortKeys;
};
