#pragma once

#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Vec3.h"
#include "Foundation/Core/Vec4.h"
#include "Rendering/ZPSprite.h"
#include "SceneGraph/NodeBase.h"

// The shared record of one trail buffer, built by the first "Bind" node of its name.
struct BlurBufferInfoStruct {
    float resolutionMultiplier = 1.0f;
    zcore::Size frameBufferSize;
    // The screen-shaped corner of the buffer that holds the picture.
    zcore::Size viewportSize;
    // The quad with which "Draw" lays the buffer over the whole target.
    ZPSpriteVertex vertices[4] = {};
    std::string previousFrameBufferName;
    // Loaded "Bind" nodes of this name; the last one to go releases the buffer.
    int owners = 0;
};

// Buffer name -> record. Main thread only.
using BlurBufferInfoMap = std::unordered_map<std::string, BlurBufferInfoStruct>;
BlurBufferInfoMap& BlurBufferInfo();

// Each dimension of size x multiplier, truncated, raised to the smallest power of two >= it.
zcore::Size getPowerOfTwoSizeWithSizeAndResolutionMultiplier(zcore::Size size, float multiplier);
// The largest rectangle of the screen's aspect that fits into the buffer, at its origin.
zcore::Size getViewportSizeForFrameBufferAndScreenSize(zcore::Size frameBuffer, zcore::Size screen);

// Trails: what renders between a "Bind" node and a "Draw" node of the same buffer name goes
// into an off-screen buffer that is darkened a little every frame instead of cleared; "Draw"
// lays the buffer over the scene. "Bind" must come on a lower layer than its "Draw" nodes.
class NodeBlurBuffer : public NodeBase {
public:
    // The description constructor (description, name, base resource, sprite map ID, cluster ID).
    using NodeBase::NodeBase;
    ~NodeBlurBuffer() override;

    // Not supported: reported, renderEnabled keeps its value.
    void setRenderEnabled(bool value) override;
    ZP_NODE_TYPE(NodeBlurBuffer, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void onClusterLoaded() override;
    void render() override;

    // A new record for this node's settings, with its frame buffer retained.
    BlurBufferInfoStruct getBufferInfoAndGLAssets();
    void createDrawArrayFBAndTransform(void* vertices, zcore::Size frameBufferSize, zcore::Size viewportSize);
    // Four consecutive sprite vertices: texture (x, y), position / w, colour bytes, rotation.
    static void add_vectors_to_array(void* vertices, zcore::Vec3* textureCoordinates, zcore::Vec4* positions,
                                     zcore::Vec4 color, float rotation);
    static std::string frameBufferNameForBlendBuffer(const std::string& bufferName);

    static constexpr const char* RoleBind = "Bind";
    static constexpr const char* RoleDraw = "Draw";
    // The screen manager's screen-covering quad, drawn as a triangle strip.
    static constexpr const char* ScreenQuadVertexData = "ScreenManagerSprites";

private:
    void renderBind(BlurBufferInfoStruct& info);
    void renderDraw(BlurBufferInfoStruct& info);
    // The tree's own camera again, when the controller still lives.
    void applyControllerCamera();
    static void report(const std::string& text);

    std::string role = RoleDraw;
    std::string bufferName;
    float scaleAllowed = 0.5f;
    float dimPerFrame = 0.1f;
    bool useNearest = false;
    bool clearOnNextBind = true;
    int blendModeValue = 1;
    // This node counts among its record's owners.
    bool ownsRecord = false;
    bool reportedMissingScreenQuad = false;
};
