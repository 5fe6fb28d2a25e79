// GL state, vertex data, clipping and captures of ZPOpenGLManager.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPThreading.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPDropShadow.h"
#include "Rendering/ZPFrameBuffer.h"
#include "Rendering/ZPOpenGLManager.h"

using nlohmann::json;
using zcore::Rect;
using zcore::Size;
using zcore::Vec3;

namespace {

// Key under which setStartThreadState registers the full-screen quad; drawing code binds it with
// bindVertexData.
constexpr const char* kWholeScreenBuffer = "WholeScreenBuffer";
// Two texture floats, three position floats and four colour bytes: 8 + 12 + 4 = 24.
constexpr int kColoredStride = 24;
// Two texture floats and two position floats, so 16 bytes with no depth and no colour.
constexpr int kPlainStride = 16;
// The coloured layout followed by one float of rotation: 24 + 4 = 28.
constexpr int kSpriteStride = 28;
// Colour follows five floats, 5 * 4 = 20, in both the coloured and the sprite layout.
constexpr int kColorOffset = 20;

#pragma pack(push, 1)
// Memory image of one coloured vertex as GL reads it. The member order must match the offsets 0, 8
// and 20 that retainVertexData records, and the packing keeps the compiler from adding padding.
struct ColoredVertex {
    float u, v;
    float x, y, z;
    uint8_t r, g, b, a;
};
#pragma pack(pop)
static_assert(sizeof(ColoredVertex) == kColoredStride, "coloured vertex is 24 bytes");

// Corners at -1 and 1 cover the whole of clip space, and u and v run from 0 to 1 along x and y.
// The order right top, right bottom, left top, left bottom suits a triangle strip.
constexpr ColoredVertex kWholeScreenQuad[4] = {
    {1, 1, 1, 1, 0, 255, 255, 255, 255},
    {1, 0, 1, -1, 0, 255, 255, 255, 255},
    {0, 1, -1, 1, 0, 255, 255, 255, 255},
    {0, 0, -1, -1, 0, 255, 255, 255, 255},
};

// Process-wide: filled once by the first getScreenSize call, whichever instance makes it.
int32_t screenSizeCache[2] = {0, 0};

// The key names are a contract with bindVertexData, which reads them with at() and gives up on the
// object when one is missing.
json attributeRecord(unsigned type, int count, int stride, bool normalized, int offset)
{
    return json{{"Type", type}, {"Count", count}, {"Stride", stride}, {"Normalized", normalized}, {"Offset", offset}};
}

struct SpriteAttribute {
    const char* name;
    int count;
    unsigned type;
    bool normalized;
    int offset;
};

// Names are looked up in the current shader, and the offsets describe a vertex of kSpriteStride
// bytes. A change here has to go together with the code that fills sprite vertices.
constexpr SpriteAttribute kSpriteAttributes[] = {
    {"texture", 2, GL_FLOAT, false, 0},
    {"position", 3, GL_FLOAT, false, 8},
    {"color", 4, GL_UNSIGNED_BYTE, true, 20},
    {"rotation", 1, GL_FLOAT, false, 24},
};

}  // namespace

// Height must not be zero, as it divides: 1920 x 1080 gives a ratio of about 1.78. A size already
// cached by getScreenSize is not updated.
void ZPOpenGLManager::UpdateHardwareScreenScale(float newScale, float width, float height)
{
    scale = newScale;
    hardwareWidth = width;
    hardwareHeight = height;
    aspectRatio = width / height;
}

// Two zeros mean the cache is not filled yet, so a call made before the hardware size is known
// leaves it open for the next one. Fractions are cut off: 1079.6 becomes 1079.
zcore::Size ZPOpenGLManager::getScreenSize()
{
    if (screenSizeCache[0] == 0 && screenSizeCache[1] == 0) {
        screenSizeCache[0] = static_cast<int32_t>(hardwareWidth);
        screenSizeCache[1] = static_cast<int32_t>(hardwareHeight);
    }
    return Size(static_cast<float>(screenSizeCache[0]), static_cast<float>(screenSizeCache[1]));
}

void ZPOpenGLManager::setFullScreenViewport()
{
    glViewport(static_cast<GLint>(viewportOffsetX), static_cast<GLint>(viewportOffsetY),
               static_cast<GLsizei>(hardwareWidth), static_cast<GLsizei>(hardwareHeight));
}

// Replaces whatever was registered under the name and its count with it; the GL frame buffer
// itself comes from the caller.
void ZPOpenGLManager::setExternalFrameBuffer(unsigned frameBufferName, const std::string& name, zcore::Size size)
{
    frameBuffers[name] = std::make_shared<ZPFrameBuffer>(frameBufferName, size);
}

// An unknown name leaves both the GL binding and the remembered name untouched. The viewport is
// not changed here, so a caller that moves to a buffer of another size sets it separately.
void ZPOpenGLManager::bindFrameBuffer(const std::string& name)
{
    flushSpriteBatch();
    auto found = frameBuffers.find(name);
    if (found == frameBuffers.end()) {
        ZPAlertMessage("Attempted to bind frame buffer " + name + " which does not exist");
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, found->second->framebufferName);
    currentFramebufferName = name;
    frontFramebufferBound = name == "Front";
    // An empty nextFrameBufferName means none is set, so it must not match a buffer whose name is
    // empty.
    nextFrameBufferBound = !nextFrameBufferName.empty() && name == nextFrameBufferName;
}

// Sprites already queued belong to the old matrix and have to be drawn before it is replaced. The
// stored matrix and camera are also what noteDraw reports.
void ZPOpenGLManager::setProjectionMatrix(const zcore::Mat4& matrix, const zcore::Vec3& camera)
{
    flushSpriteBatch();
    projectionMatrix = matrix;
    cameraPosition = camera;
    applyCameraAndProjectionToCurentShader();
}

void ZPOpenGLManager::invalidateTextureBinding()
{
    flushSpriteBatch();
    // Clearing the group ID alone is enough: bindTextureGroupWithResourceID skips a bind only when
    // this is not empty, whatever the skin tag says.
    lastBoundGroupID.clear();
}

// Puts the remembered state and the GL state back to one known start. The quad is uploaded on the
// first call only; the rest runs each time. On the main thread a frame buffer named "Front" has to
// be registered beforehand.
void ZPOpenGLManager::setStartThreadState()
{
    if (!startStateReady) {
        ColoredVertex quad[4];
        // The constant quad cannot be written to, so the colour is set on a copy.
        std::memcpy(quad, kWholeScreenQuad, sizeof(quad));
        setVertexColorforPointerData(quad, 4, 255, 255, 255, 255);
        retainVertexData(quad, kWholeScreenBuffer, 4, true);
        startStateReady = true;
    }
    flushSpriteBatch();
    // With no shader remembered, the next group bind that names one goes through useShader again.
    currentShader.clear();
    invalidateTextureBinding();
    if (ZPThreading::isMainThread())
        bindFrameBuffer("Front");
    setProjectionMatrix(zcore::Mat4::IDENTITY, Vec3(0.0f, 0.0f, -2.0f));
    setFullScreenViewport();
    // These two must agree with the scissor state below, because setClippingFor trusts them and
    // returns early when nothing seems to change.
    clipping = false;
    clippingRect = Rect::ZERO;
    // glClear respects the scissor box, so the test has to be off before the clear at the end or
    // only part of the buffer would be cleared.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    // Alpha has its own factors so that coverage adds up in the target: 0.5 drawn over 0.5 gives
    // 0.5 + 0.5 * 0.5 = 0.75. These are the functions of ZPBlendMode::Normal.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Uploads the vertices once per name. For a name already present only the count rises, and the new
// vertices, count and layout are ignored; other data needs another name or a full release first.
void ZPOpenGLManager::retainVertexData(const void* vertices, const std::string& name, long count, bool hasColor)
{
    flushSpriteBatch();
    if (name == currentVertexData)
        currentVertexData.clear();
    if (vertexDataObjects.contains(name)) {
        json& entry = vertexDataObjects[name];
        entry["RetainCount"] = entry.value("RetainCount", 0) + 1;
        return;
    }
    const int stride = hasColor ? kColoredStride : kPlainStride;
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // A negative count uploads zero bytes. Four coloured vertices make 4 * 24 = 96 bytes.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stride) * (count > 0 ? count : 0), vertices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    json attributes = json::object();
    attributes["texture"] = attributeRecord(GL_FLOAT, 2, stride, false, 0);
    if (hasColor) {
        attributes["position"] = attributeRecord(GL_FLOAT, 3, stride, false, 8);
        attributes["color"] = attributeRecord(GL_UNSIGNED_BYTE, 4, stride, true, kColorOffset);
    } else {
        attributes["position"] = attributeRecord(GL_FLOAT, 2, stride, false, 8);
    }
    vertexDataObjects[name] = json{{"Buffer", buffer}, {"RetainCount", 1}, {"Attributes", std::move(attributes)}};
    // The array buffer binding is 0 by now, so the remembered object no longer matches it and the
    // next bindVertexData must do its work.
    currentVertexData.clear();
}

// Only the last release deletes the GL buffer. The remembered name goes as well, otherwise an
// object made later under the same name would look bound already.
void ZPOpenGLManager::releaseVertexData(const std::string& name)
{
    flushSpriteBatch();
    auto found = vertexDataObjects.find(name);
    if (found == vertexDataObjects.end()) {
        ZPLogMessage("ZPOpenGLManager releaseVertexData: Attempted to release vertex data object " + name +
                     " which does not exist");
        return;
    }
    json& entry = *found;
    const int count = entry.value("RetainCount", 1);
    if (count > 1) {
        entry["RetainCount"] = count - 1;
        return;
    }
    GLuint buffer = entry.value("Buffer", 0u);
    glDeleteBuffers(1, &buffer);
    vertexDataObjects.erase(found);
    if (currentVertexData == name)
        currentVertexData.clear();
}

void ZPOpenGLManager::bindVertexData(const std::string& name)
{
    // What is bound already costs nothing, not even a flush.
    if (name == currentVertexData)
        return;
    flushSpriteBatch();
    auto found = vertexDataObjects.find(name);
    if (found == vertexDataObjects.end()) {
        ZPLogMessage("Attempted to bind a non existant vertex data object");
        return;
    }
    try {
        glBindBuffer(GL_ARRAY_BUFFER, found->at("Buffer").get<GLuint>());
        for (const auto& [attributeName, record] : found->at("Attributes").items()) {
            const int location = getAttributeLocation(attributeName);
            // The shader in use does not have this attribute, which is normal for a shader that
            // ignores, say, the vertex colour.
            if (location == -1)
                continue;
            // With an array buffer bound, GL takes the pointer argument as a byte offset into that
            // buffer.
            const auto offset = static_cast<uintptr_t>(record.at("Offset").get<int>());
            glVertexAttribPointer(static_cast<GLuint>(location), record.at("Count").get<GLint>(),
                                  record.at("Type").get<GLenum>(), record.at("Normalized").get<bool>() ? GL_TRUE : GL_FALSE,
                                  record.at("Stride").get<GLsizei>(), reinterpret_cast<const void*>(offset));
            glEnableVertexAttribArray(static_cast<GLuint>(location));
        }
    } catch (const json::exception& error) {
        ZPLogMessage(std::string("ZPOpenGLManager bindVertexData: bad vertex data object ") + name + ": " +
                     error.what());
        return;
    }
    // Remembered only after every attribute was set, so an object with a bad record is tried again
    // on the next call.
    currentVertexData = name;
}

// The remembered name stays, as attribute pointers in GL keep the buffer that was bound when they
// were set.
void ZPOpenGLManager::unbindVertexData()
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// GL reads client memory at the time of the draw call, so the vertices must stay alive and in
// place until then. They have the 28-byte sprite layout.
void ZPOpenGLManager::bindVertexArrayWithData(const void* vertices)
{
    flushSpriteBatch();
    // Always: a program change empties the memo but leaves the last object's buffer bound in GL,
    // and client pointers would then be read as offsets into it (nothing drawn).
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    currentVertexData.clear();
    const auto* base = static_cast<const unsigned char*>(vertices);
    for (const SpriteAttribute& attribute : kSpriteAttributes) {
        const int location = getAttributeLocation(attribute.name);
        if (location == -1)
            continue;
        glVertexAttribPointer(static_cast<GLuint>(location), attribute.count, attribute.type,
                              attribute.normalized ? GL_TRUE : GL_FALSE, kSpriteStride, base + attribute.offset);
        glEnableVertexAttribArray(static_cast<GLuint>(location));
    }
}

// Fits the 24-byte coloured layout only. The colour of vertex 2 starts at byte 2 * 24 + 20 = 68;
// texture coordinates and position are left alone.
void ZPOpenGLManager::setVertexColorforPointerData(void* vertices, int count, unsigned char r, unsigned char g,
                                                   unsigned char b, unsigned char a)
{
    auto* bytes = static_cast<unsigned char*>(vertices);
    for (int i = 0; i < count; ++i) {
        unsigned char* color = bytes + static_cast<size_t>(i) * kColoredStride + kColorOffset;
        color[0] = r;
        color[1] = g;
        color[2] = b;
        color[3] = a;
    }
}

// A width of zero is the request for no clipping. Requests that change nothing return before the
// flush, so a run of sprites with the same rectangle stays in one batch.
void ZPOpenGLManager::setClippingFor(const zcore::Rect& rect)
{
    if (!clipping && rect.size.width == 0.0f)
        return;
    if (rect.equals(clippingRect))
        return;
    flushSpriteBatch();
    if (rect.size.width != 0.0f) {
        glEnable(GL_SCISSOR_TEST);
        // The rectangle is relative to the viewport while the scissor box counts from the window
        // origin, hence the offsets. Fractions are cut off.
        glScissor(static_cast<GLint>(rect.origin.x + viewportOffsetX), static_cast<GLint>(rect.origin.y + viewportOffsetY),
                  static_cast<GLsizei>(rect.size.width), static_cast<GLsizei>(rect.size.height));
        clipping = true;
        clippingRect = rect;
    } else {
        glDisable(GL_SCISSOR_TEST);
        clipping = false;
        clippingRect = Rect::ZERO;
    }
}

// Mirrors the early returns of setClippingFor: true means that a call with this rectangle would
// change nothing.
bool ZPOpenGLManager::isClippingFor(const zcore::Rect& rect) const
{
    if (clipping)
        return rect.equals(clippingRect);
    return rect.size.width == 0.0f;
}

// glGetError hands out one recorded error and resets it, so several may be waiting. To empty the
// record, call this until it returns GL_NO_ERROR.
unsigned ZPOpenGLManager::checkForErrors()
{
    const GLenum code = glGetError();
    switch (code) {
    case GL_NO_ERROR:
        break;
    case GL_INVALID_ENUM:
        ZPLogMessage("OpenGL reported that an enum argument was out of range");
        break;
    case GL_INVALID_VALUE:
        ZPLogMessage("OpenGL reported that there was a numeric argment out of range");
        break;
    case GL_INVALID_OPERATION:
        ZPLogMessage("OpenGL reported that an operation was illegal in the current state");
        break;
    case GL_OUT_OF_MEMORY:
        ZPLogMessage("OpenGL reported that you ran out of memory");
        break;
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        ZPLogMessage("OpenGL reported that there was an a framebuffer is incomplete");
        break;
    default:
        ZPLogMessage("OpenGL reported error number: " + std::to_string(code));
        break;
    }
    return code;
}

// Reads the rectangle from the bound frame buffer, adds the shadow, then flips, so the shadow is
// computed on rows in GL order, bottom first. A shadow that does not fit costs only the shadow:
// the picture is still written.
bool ZPOpenGLManager::writeCurrentFramebufferToPngAtPath(const std::string& path, bool flip, int shadowOffset,
                                                         const zcore::Rect& rect)
{
    flushSpriteBatch();
    const auto x = static_cast<GLint>(rect.origin.x);
    const auto y = static_cast<GLint>(rect.origin.y);
    const auto w = static_cast<int>(rect.size.width);
    const auto h = static_cast<int>(rect.size.height);
    glViewport(x, y, w, h);
    if (w <= 0 || h <= 0) {
        ZPLogMessage("ZPOpenGLManager writeCurrentFramebufferToPngAtPath: nothing to capture for " + path);
        return false;
    }
    glFinish();
    glFlush();

    const size_t rowBytes = static_cast<size_t>(w) * 4;
    std::vector<unsigned char> buffer(rowBytes * static_cast<size_t>(h));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());

    if (shadowOffset != 0 && !drop_shadow_image(buffer.data(), w, h, 3, shadowOffset, 0.65f))
        ZPLogMessage("ZPOpenGLManager writeCurrentFramebufferToPngAtPath: shadow offset " +
                     std::to_string(shadowOffset) + " does not fit a capture of height " + std::to_string(h) +
                     "; written without shadow");
    if (flip) {
        std::vector<unsigned char> row(rowBytes);
        // Rows are swapped in place through one spare row. With a height of 5 the pairs are 0 and
        // 4, then 1 and 3; row 2 stays.
        for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
            unsigned char* a = buffer.data() + rowBytes * static_cast<size_t>(top);
            unsigned char* b = buffer.data() + rowBytes * static_cast<size_t>(bottom);
            std::memcpy(row.data(), a, rowBytes);
            std::memcpy(a, b, rowBytes);
            std::memcpy(b, row.data(), rowBytes);
        }
    }
    if (!ZPPlatform::saveBufferToPNG(buffer.data(), path, w, h)) {
        ZPLogMessage("ZPOpenGLManager writeCurrentFramebufferToPngAtPath: could not write " + path);
        return false;
    }
    return true;
}

// Captures the whole of the current buffer. When its name is not registered, the size is zero and
// the result is false.
bool ZPOpenGLManager::writeCurrentFramebufferToPngAtPath(const std::string& path, bool flip, int shadowOffset)
{
    const Size size = getFramebufferSize(currentFramebufferName);
    return writeCurrentFramebufferToPngAtPath(path, flip, shadowOffset, Rect(0.0f, 0.0f, size.width, size.height));
}

// Takes hue in degrees, with saturation and value as fractions. Hue 90 with both at 1 gives hh =
// 1.5, sector 1 and f = 0.5, so q = 0.5 and p = 0, and the result is (0.5, 1, 0).
zcore::Vec3 ZPOpenGLManager::HSVtoRGB(const zcore::Vec3& hsv)
{
    const double h = hsv.x;
    const double s = hsv.y;
    const double v = hsv.z;
    if (s < 0.0)
        return Vec3(hsv.z, hsv.z, hsv.z);
    // The comparison is false for 360 and above and for NaN, so those hues all count as 0: 400
    // gives the same red as 0.
    const double hh = h < 360.0 ? h / 60.0 : 0.0;
    // Hues far outside 0..360 (or NaN) fall to the last sector instead of an undefined cast.
    const double whole = std::trunc(hh);
    const int i = (whole >= 0.0 && whole <= 5.0) ? static_cast<int>(whole) : -1;
    const double f = hh - whole;
    const auto p = static_cast<float>(v * (1.0 - s));
    const auto q = static_cast<float>(v * (1.0 - s * f));
    const auto t = static_cast<float>(v * (1.0 - s * (1.0 - f)));
    const float value = hsv.z;
    switch (i) {
    case 0: return Vec3(value, t, p);
    case 1: return Vec3(q, value, p);
    case 2: return Vec3(p, value, t);
    case 3: return Vec3(p, q, value);
    case 4: return Vec3(t, p, value);
    default: return Vec3(value, p, q);
    }
}

// The table holds four floats per corner, x and y first. Adding absolute values gives a distance
// only for corners on opposite sides of the origin: x of -8 and 8 makes a width of 16. Corners up
// to index + 2 must exist.
void ZPOpenGLManager::GetWidthOfSpriteIndex(int index, const float* cornerTable, float* width, float* height)
{
    const auto corner = [cornerTable](int n) { return cornerTable + static_cast<ptrdiff_t>(n) * 4; };
    *width = std::fabs(corner(index)[0]) + std::fabs(corner(index + 1)[0]);
    *height = std::fabs(corner(index)[1]) + std::fabs(corner(index + 2)[1]);
}

// False means a negative size or an unknown buffer. A request wholly outside the buffer succeeds
// with an empty block, so callers have to look at the size in out, not just at the result.
bool ZPOpenGLManager::readPixels(const std::string& frameBufferName, int x, int y, int width, int height,
                                 ZPPixelBlock& out)
{
    out = ZPPixelBlock();
    if (width < 0 || height < 0) {
        ZPLogMessage("ZPOpenGLManager readPixels: negative size (" + std::to_string(width) + " x " +
                     std::to_string(height) + ")");
        return false;
    }
    auto found = frameBuffers.find(frameBufferName);
    if (found == frameBuffers.end()) {
        ZPLogMessage("ZPOpenGLManager readPixels: no frame buffer " + frameBufferName);
        return false;
    }
    // GL leaves pixels outside the buffer undefined: read only the part that lies inside.
    const auto bufferWidth = static_cast<int>(found->second->size.width);
    const auto bufferHeight = static_cast<int>(found->second->size.height);
    const int left = std::max(x, 0);
    const int bottom = std::max(y, 0);
    const int right = std::min(x + width, bufferWidth);
    const int top = std::min(y + height, bufferHeight);
    // The block tells where it really starts. In a buffer 100 wide, x = -10 with width 50 gives
    // left 0 and right 40, so out.x is 0 and out.width 40.
    out.x = left;
    out.y = bottom;
    out.width = std::max(right - left, 0);
    out.height = std::max(top - bottom, 0);
    if (out.width == 0 || out.height == 0) {
        out.width = 0;
        out.height = 0;
        return true;
    }

    flushSpriteBatch();
    // A copy, because bindFrameBuffer overwrites the member and the old name is needed to go back.
    const std::string savedName = currentFramebufferName;
    if (savedName != frameBufferName)
        bindFrameBuffer(frameBufferName);
    glFinish();
    out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(out.x, out.y, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    if (savedName != frameBufferName && frameBuffers.count(savedName) != 0)
        bindFrameBuffer(savedName);
    return true;
}

void ZPOpenGLManager::setClearColor(const zcore::Vec4& color)
{
    flushSpriteBatch();
    glClearColor(color.x, color.y, color.z, color.w);
}

// Sprites queued earlier have to be drawn before the clear, or they would appear on top of the
// cleared buffer. An active scissor box limits the area cleared.
void ZPOpenGLManager::clearColorBuffer()
{
    flushSpriteBatch();
    glClear(GL_COLOR_BUFFER_BIT);
}

// Turns blending on in either mode. Additive sums source and target without looking at alpha, so
// 0.6 over 0.7 ends at the limit of 1.0 in a normalised buffer.
void ZPOpenGLManager::setBlendMode(ZPBlendMode mode)
{
    flushSpriteBatch();
    glEnable(GL_BLEND);
    switch (mode) {
    case ZPBlendMode::Additive:
        glBlendFunc(GL_ONE, GL_ONE);
        break;
    case ZPBlendMode::Normal:
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
}

// Saves the blend state on construction and puts it back on destruction. Nested scopes have to end
// in reverse order, which block scope ensures, since each one restores what it found.
ZPScopedBlendMode::ZPScopedBlendMode(ZPBlendMode mode)
{
    // Drawing queued under the old functions must go out before they change.
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    manager->flushSpriteBatch();
    blendWasOn = glIsEnabled(GL_BLEND) == GL_TRUE;
    // Colour and alpha factors are saved apart because the normal mode uses different ones for
    // each.
    glGetIntegerv(GL_BLEND_SRC_RGB, &saved[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &saved[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &saved[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &saved[3]);
    manager->setBlendMode(mode);
}

// Sprites queued inside the scope have to be drawn in its mode before the old functions return.
ZPScopedBlendMode::~ZPScopedBlendMode()
{
    ZPOpenGLManager::sharedManager()->flushSpriteBatch();
    glBlendFuncSeparate(static_cast<GLenum>(saved[0]), static_cast<GLenum>(saved[1]), static_cast<GLenum>(saved[2]),
                        static_cast<GLenum>(saved[3]));
    if (blendWasOn)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}
