// Trail buffers: the "Bind" half redirects drawing into a dimmed off-screen buffer, the
// "Draw" half composites it back over the scene.
#include "Foundation/Core/ScreenChange.h"
#include "Rendering/NodeBlurBuffer.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>

#include "Foundation/Core/Mat4.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPNarrow.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/ZPNodeController.h"
#include "Rendering/ZPQuadLayout.h"

using nlohmann::json;
using zcore::Size;
using zcore::Vec3;
using zcore::Vec4;

namespace {

const char* const kDrawWithoutBind =
    "Draw buffer without previous bind buffer for NodeBlurBuffer. You must bind on a lower layer first.";
const char* const kBadRole = "Role for NodeBlurBuffer must be Draw or Bind";
const Vec3 kCameraBehindScreen(0.0f, 0.0f, -2.0f);
using zpquad::kQuadIndices;

// Alpha has its own factors so that source alpha enters it once: drawing alpha 0.5 over 0 stores
// 0.5, where GL_SRC_ALPHA for both would store 0.25.
void restoreNormalBlending()
{
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Truncates a pixel size to the integers GL takes; what does not fit an int counts as 0.
int pixels(float value)
{
    // Casting a float outside the int range is undefined, so the test comes first. 2147483520 is
    // the largest float below 2 to the 31st, and it is turned away as well.
    if (!std::isfinite(value) || value <= 0.0f || value >= 2147483520.0f)
        return 0;
    return static_cast<int>(value);
}

} // namespace

BlurBufferInfoMap& BlurBufferInfo()
{
    // Never destroyed: nodes that outlive static destruction still find it.
    static BlurBufferInfoMap* const registry = [] {
        auto* map = new BlurBufferInfoMap();
        map->max_load_factor(1.0f);
        return map;
    }();
    return *registry;
}

// A 1170 x 2532 screen at multiplier 0.5 gives 585 x 1266, which is raised to 1024 x 2048.
Size getPowerOfTwoSizeWithSizeAndResolutionMultiplier(Size size, float multiplier)
{
    const int width = ZPMath::lowestPowerOfTwoGreaterThan(pixels(size.width * multiplier));
    const int height = ZPMath::lowestPowerOfTwoGreaterThan(pixels(size.height * multiplier));
    return Size(static_cast<float>(width), static_cast<float>(height));
}

Size getViewportSizeForFrameBufferAndScreenSize(Size frameBuffer, Size screen)
{
    // Without a screen shape there is nothing to fit; the whole buffer is used.
    if (!(screen.width > 0.0f) || !(screen.height > 0.0f) || !(frameBuffer.height > 0.0f))
        return frameBuffer;
    // A screen relatively wider than the buffer is limited by the buffer's width, otherwise by its
    // height. For a 1170 x 2532 screen in a 1024 x 2048 buffer, r is about 0.462, below 0.5, so
    // the result is about 946 x 2048.
    const float r = screen.width / screen.height;
    if (r > frameBuffer.width / frameBuffer.height)
        return Size(frameBuffer.width, frameBuffer.width / r);
    return Size(r * frameBuffer.height, frameBuffer.height);
}

// Gives back the share that onClusterLoaded took. "Draw" nodes hold none, so they leave the record
// alone.
NodeBlurBuffer::~NodeBlurBuffer()
{
    if (role != RoleBind || bufferName.empty())
        return;
    BlurBufferInfoMap& registry = BlurBufferInfo();
    auto found = registry.find(bufferName);
    if (!ownsRecord) {
        // A "Bind" node that never loaded holds no share of anyone's buffer.
        if (found == registry.end())
            report("Failed to find buffer to release in NodeBlurBuffer");
        return;
    }
    if (found == registry.end()) {
        report("Failed to find buffer to release in NodeBlurBuffer");
        return;
    }
    if (--found->second.owners > 0)
        return;
    // With the record gone, "Draw" nodes that are still alive find nothing in render and return,
    // instead of sampling a released buffer.
    registry.erase(found);
    ZPOpenGLManager::sharedManager()->releaseFrameBuffer(frameBufferNameForBlendBuffer(bufferName));
}

void NodeBlurBuffer::report(const std::string& text)
{
    ZPAlertMessage(text);
    ZPLogMessage(text);
}

void NodeBlurBuffer::setRenderEnabled(bool value)
{
    (void)value;
    report("RenderEnabled not supported for BlurBuffer");
}

json NodeBlurBuffer::getJSONValueForKey(const std::string& key) const
{
    if (key == "Role")
        return role;
    if (key == "BufferName")
        return bufferName;
    if (key == "UseNearest")
        return useNearest;
    if (key == "BlendMode")
        return blendModeValue;
    if (key == "DimPerFrame")
        return static_cast<double>(dimPerFrame);
    if (key == "ScaleAllowed")
        return static_cast<double>(scaleAllowed);
    return NodeBase::getJSONValueForKey(key);
}

bool NodeBlurBuffer::setNodeValue(const json& value, const std::string& key)
{
    auto wrong = [&](const char* kind) {
        report("NodeBlurBuffer setNodeValue: Value for key " + key + " of node named " + name + " is not " + kind +
               ": " + value.dump() + ". The property keeps its value.");
    };
    // A rejected value returns true as well: a key handled here never goes on to NodeBase, and the
    // property stays as it was.
    if (key == "Role" || key == "BufferName") {
        if (value.is_string())
            (key == "Role" ? role : bufferName) = value.get<std::string>();
        else
            wrong("text");
        return true;
    }
    if (key == "UseNearest") {
        if (value.is_boolean())
            useNearest = value.get<bool>();
        else
            wrong("a boolean");
        return true;
    }
    if (key == "DimPerFrame" || key == "ScaleAllowed" || key == "BlendMode") {
        // The type is checked on the evaluated result, not on the raw value, so an input that
        // evaluates to a number is accepted.
        const json evaluated = getValueFromInput(value, Size::ZERO, Size::ZERO);
        if (!evaluated.is_number() || !std::isfinite(evaluated.get<double>())) {
            wrong("a number");
            return true;
        }
        const double number = evaluated.get<double>();
        if (key == "BlendMode") {
            // The range is checked before the cast, which would be undefined outside int. The cast
            // truncates, so 1.9 is stored as 1.
            if (std::fabs(number) < 2147483648.0)
                blendModeValue = static_cast<int>(number);
            else
                wrong("a 32-bit integer");
        } else if (!zpfloat::narrow(number, key == "DimPerFrame" ? dimPerFrame : scaleAllowed)) {
            wrong("a number");
        }
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeBlurBuffer::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    if (role == RoleDraw) {
        // Sees only the "Bind" nodes loaded so far. This just reports: render looks the name up
        // again each time, so the node draws once a record exists.
        if (BlurBufferInfo().count(bufferName) == 0)
            report(kDrawWithoutBind);
        return;
    }
    if (role != RoleBind) {
        report(kBadRole);
        return;
    }
    if (scaleAllowed > 1.0f)
        scaleAllowed = 1.0f;
    // An unnamed buffer never draws, so it gets no GL assets (which nothing would release).
    if (bufferName.empty() || ownsRecord)
        return;
    // The record takes its size and filter from the node that creates it; ScaleAllowed and
    // UseNearest of later "Bind" nodes of that name do not alter the buffer. DimPerFrame is read
    // from whichever node renders.
    BlurBufferInfoMap& registry = BlurBufferInfo();
    auto found = registry.find(bufferName);
    // A second "Bind" of the same name shares the first one's record and buffer.
    if (found == registry.end())
        found = registry.emplace(bufferName, getBufferInfoAndGLAssets()).first;
    ++found->second.owners;
    // Keeps a repeated load from counting this node twice, and tells the destructor that there is
    // one share to return.
    ownsRecord = true;
}

BlurBufferInfoStruct NodeBlurBuffer::getBufferInfoAndGLAssets()
{
    const Size screen = ZPOpenGLManager::sharedManager()->getScreenSize();
    // Repeated from onClusterLoaded because this method is public and can be called without it.
    if (scaleAllowed > 1.0f)
        scaleAllowed = 1.0f;
    BlurBufferInfoStruct info;
    info.frameBufferSize = getPowerOfTwoSizeWithSizeAndResolutionMultiplier(screen, scaleAllowed);
    info.viewportSize = getViewportSizeForFrameBufferAndScreenSize(info.frameBufferSize, screen);
    info.resolutionMultiplier = scaleAllowed;
    // Both sizes must be final by now, since the quad's texture coordinates are their ratio.
    createDrawArrayFBAndTransform(info.vertices, info.frameBufferSize, info.viewportSize);
    return info;
}

// Needs room for four ZPSpriteVertex at vertices. Each call retains the frame buffer once, matched
// by the single release when the record's last owner goes.
void NodeBlurBuffer::createDrawArrayFBAndTransform(void* vertices, Size frameBufferSize, Size viewportSize)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    const std::string target = gl->getCurrentFramebufferName();
    gl->retainFrameBuffer(frameBufferNameForBlendBuffer(bufferName), pixels(frameBufferSize.width),
                          pixels(frameBufferSize.height), useNearest);
    // Making the buffer leaves it bound; a layout loaded mid-frame must not redirect drawing.
    if (!target.empty())
        gl->bindFrameBuffer(target);
    // The picture fills only the viewport corner of the buffer, so the coordinates end there: a
    // width of 946 in 1024 gives u of about 0.92. A buffer without size gives 0 instead of a
    // division by zero.
    const float u = frameBufferSize.width > 0.0f ? viewportSize.width / frameBufferSize.width : 0.0f;
    const float v = frameBufferSize.height > 0.0f ? viewportSize.height / frameBufferSize.height : 0.0f;
    Vec3 textureCoordinates[4] = {Vec3(u, v, 0.0f), Vec3(u, 0.0f, 0.0f), Vec3(0.0f, v, 0.0f), Vec3(0.0f, 0.0f, 0.0f)};
    // Same corner order as the texture coordinates: right top, right bottom, left top, left
    // bottom. Changing one array alone would flip or twist the picture.
    Vec4 positions[4] = {Vec4(1.0f, 1.0f, 0.0f, 1.0f), Vec4(1.0f, -1.0f, 0.0f, 1.0f), Vec4(-1.0f, 1.0f, 0.0f, 1.0f),
                         Vec4(-1.0f, -1.0f, 0.0f, 1.0f)};
    add_vectors_to_array(vertices, textureCoordinates, positions, Vec4(1.0f, 1.0f, 1.0f, 1.0f), 0.0f);
}

void NodeBlurBuffer::add_vectors_to_array(void* vertices, Vec3* textureCoordinates, Vec4* positions, Vec4 color,
                                          float rotation)
{
    auto* out = static_cast<ZPSpriteVertex*>(vertices);
    for (int i = 0; i < 4; ++i) {
        ZPSpriteVertex vertex{};
        vertex.u = textureCoordinates[i].x;
        vertex.v = textureCoordinates[i].y;
        // The perspective divide, so w must not be zero. createDrawArrayFBAndTransform passes 1,
        // which leaves its positions unchanged.
        const float w = positions[i].w;
        vertex.x = positions[i].x / w;
        vertex.y = positions[i].y / w;
        vertex.z = positions[i].z / w;
        vertex.r = ZPSpriteManager::colorByte(color.x);
        vertex.g = ZPSpriteManager::colorByte(color.y);
        vertex.b = ZPSpriteManager::colorByte(color.z);
        vertex.a = ZPSpriteManager::colorByte(color.w);
        vertex.rotation = rotation;
        std::memcpy(out + i, &vertex, sizeof(vertex));
    }
}

// Retaining, binding, sampling and releasing all take the name from here and must agree on it:
// "trail" becomes "trail_BlendBuffer".
std::string NodeBlurBuffer::frameBufferNameForBlendBuffer(const std::string& bufferName)
{
    return bufferName + "_BlendBuffer";
}

void NodeBlurBuffer::render()
{
    if (bufferName.empty() || (role != RoleBind && role != RoleDraw))
        return;
    BlurBufferInfoMap& registry = BlurBufferInfo();
    // Looked up on every render and not kept in the node, because the last "Bind" owner may erase
    // the record between frames.
    auto found = registry.find(bufferName);
    if (found == registry.end())
        return;
    if (role == RoleBind)
        renderBind(found->second);
    else
        renderDraw(found->second);
}

// Leaves the off-screen buffer bound with its smaller viewport, so that the following nodes draw
// into it until renderDraw switches back to the target noted here.
void NodeBlurBuffer::renderBind(BlurBufferInfoStruct& info)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    // What was queued before this node belongs to the previous target.
    ZPSpriteManager::sharedManager()->executeDraw();

    // Must be read before the bind below replaces it; renderDraw returns to this target.
    info.previousFrameBufferName = gl->getCurrentFramebufferName();
    gl->bindFrameBuffer(frameBufferNameForBlendBuffer(bufferName));
    // The same corner that the quad's texture coordinates cover; another size would shift or crop
    // the composited picture.
    glViewport(0, 0, pixels(info.viewportSize.width), pixels(info.viewportSize.height));
    // A new buffer's contents are undefined until cleared. Later binds must not clear, since the
    // trail is what earlier frames left behind.
    if (clearOnNextBind) {
        clearOnNextBind = false;
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The buffer fades what it holds frame after frame: what shows it changes every frame.
    zcore::ScreenChange::mark();
    // Dim what the buffer holds: destination x (1 - DimPerFrame) under the screen quad.
    gl->useShader("Textureless");
    gl->setProjectionMatrix(zcore::Mat4::IDENTITY, kCameraBehindScreen);
    // The quad adds no colour and only scales what is there, alpha included. With DimPerFrame 0.1
    // a full channel falls to 0.9, then 0.81, and to about 0.35 after ten frames.
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    const int colorLocation = gl->getAttributeLocation("color");
    const bool haveQuad = gl->getVertexDataObjects().contains(ScreenQuadVertexData);
    if (haveQuad && colorLocation >= 0 && gl->getCurrentShader() == "Textureless") {
        gl->bindVertexData(ScreenQuadVertexData);
        const auto color = static_cast<GLuint>(colorLocation);
        // With its array disabled, the attribute takes one constant value for all vertices, so the
        // quad's own colours are ignored and alpha is dimPerFrame. The array is enabled again
        // after the draw because later draws need their own vertex colours.
        glDisableVertexAttribArray(color);
        glVertexAttrib4f(color, 0.0f, 0.0f, 0.0f, dimPerFrame);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glEnableVertexAttribArray(color);
        gl->unbindVertexData();
    } else if (!reportedMissingScreenQuad) {
        // Drawing without the quad would read whatever vertex arrays happen to be set.
        reportedMissingScreenQuad = true;
        std::string message = "NodeBlurBuffer render: no vertex data ";
        message += ScreenQuadVertexData;
        message += " or no \"Textureless\" program; the buffer ";
        message += bufferName;
        message += " is not dimmed.";
        report(message);
    }

    // The nodes up to "Draw" render with the state left here, so the dimming blend, shader and
    // matrix must not remain.
    restoreNormalBlending();
    gl->useShader("Standard");
    applyControllerCamera();
}

void NodeBlurBuffer::renderDraw(BlurBufferInfoStruct& info)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    // The nodes between "Bind" and here are still queued for the buffer.
    ZPSpriteManager::sharedManager()->executeDraw();

    const std::string blendBuffer = frameBufferNameForBlendBuffer(bufferName);
    // A buffer that was never bound away from must not be drawn into itself.
    std::string target = info.previousFrameBufferName;
    // "Front" stands in when no target was noted, when the buffer would be its own target, or when
    // the noted buffer has since gone.
    if (target.empty() || target == blendBuffer || !gl->doesFrameBufferExistWithName(target))
        target = "Front";
    gl->bindFrameBuffer(target);
    // Undoes the smaller viewport from renderBind, which would otherwise squeeze the composite
    // into a corner of the target.
    gl->setFullScreenViewport();
    gl->setClippingFor(zcore::Rect::ZERO);

    gl->useShader("Basic");
    gl->bindFrameBufferTexture(blendBuffer, "BasicColor");
    gl->bindVertexArrayWithData(info.vertices);
    gl->setProjectionMatrix(zcore::Mat4::IDENTITY, kCameraBehindScreen);
    // Other values keep the blending already in force. For a fragment of 0.4 at alpha 0.5 over
    // 0.3, Add gives 0.2 + 0.3 = 0.5 and Emboss gives 0.4 x 0.3 + 0.3 x 0.5 = 0.27.
    if (blendModeValue == static_cast<int>(BlendModeType::Add))
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else if (blendModeValue == static_cast<int>(BlendModeType::Emboss))
        glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
    // Skipped when "Basic" did not become current, as the vertices were bound for that program.
    // The state is restored below in either case.
    if (gl->getCurrentShader() == "Basic" && !gl->skipsScreenDraws())
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kQuadIndices);

    restoreNormalBlending();
    applyControllerCamera();
    gl->useShader("Standard");
}

void NodeBlurBuffer::applyControllerCamera()
{
    // Without a live controller or a transform, the identity matrix set by renderBind or
    // renderDraw stays in force. The locals keep both objects alive during the call.
    if (const std::shared_ptr<ZPNodeController> live = controller.lock())
        if (const std::shared_ptr<ZPOpenGLTransformation> camera = live->getTransform())
            camera->applyOpenGLTransformation();
}
