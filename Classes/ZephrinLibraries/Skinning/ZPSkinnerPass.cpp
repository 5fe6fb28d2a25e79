/*
 * Supplies the GL steps a skinner pass is put together from: retained quads, uniform setters,
 * gradient colours, projection and blend state. It keeps no state of its own; everything set here
 * lands in the shared ZPOpenGLManager or the current GL context, so the order of calls is up to
 * the caller. The list made by gradientStops is in the form setGradientStops uploads. A pass that
 * changes blending with blendReplace gets the usual blending back from endDrawing, and both flush
 * queued sprites before they touch the blend state.
 */
#include "Skinning/ZPSkinnerPass.h"

#include <cstdint>
#include <algorithm>
#include <cstring>

#include <GLES2/gl2.h>

#include "Foundation/Core/Vec3.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPThreading.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Skinning/ZoneSkinValue.h"

namespace skinner_pass_detail {

#pragma pack(push, 1)
// Handed to the GL manager as raw memory, so field order and packing are part of the contract:
// five floats and four colour bytes, 20 + 4 = 24.
struct QuadVertex {
    float u, v;
    float x, y, z;
    uint8_t r, g, b, a;
};
#pragma pack(pop)
static_assert(sizeof(QuadVertex) == 24, "the GL manager's coloured vertex is 24 bytes");

// Corners run top right, bottom right, top left, bottom left, and retainQuads keeps the same order
// for its boxes. Positions span clip space from -1 to 1 while u and v span 0 to 1, so one whole
// texture covers the whole target.
constexpr QuadVertex kWholePictureQuad[4] = {
    {1, 1, 1, 1, 0, 255, 255, 255, 255},
    {1, 0, 1, -1, 0, 255, 255, 255, 255},
    {0, 1, -1, 1, 0, 255, 255, 255, 255},
    {0, 0, -1, -1, 0, 255, 255, 255, 255},
};

}  // namespace skinner_pass_detail

namespace ZPSkinnerPass {

void retainWholeScreenQuad(const std::string& name)
{
    skinner_pass_detail::QuadVertex quad[4];
    std::memcpy(quad, skinner_pass_detail::kWholePictureQuad, sizeof(quad));
    ZPOpenGLManager::sharedManager()->retainVertexData(quad, name, 4, true);
}

// Each box is {xMin, xMax, yMin, yMax} in picture fractions from 0 to 1. Quad 0 is the whole
// picture, so box i starts at vertex 4 * (i + 1): two boxes make 12 vertices, with the first box
// at vertex 4. An empty list leaves just the whole picture.
void retainQuads(const std::string& name, const std::vector<std::array<float, 4>>& boxes)
{
    using skinner_pass_detail::QuadVertex;
    std::vector<QuadVertex> vertices(4 * (boxes.size() + 1));
    std::memcpy(vertices.data(), skinner_pass_detail::kWholePictureQuad, sizeof(skinner_pass_detail::kWholePictureQuad));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const float xMin = boxes[i][0], xMax = boxes[i][1], yMin = boxes[i][2], yMax = boxes[i][3];
        QuadVertex* quad = &vertices[4 * (i + 1)];
        // Positions go from 0..1 to clip space as 2 * x - 1, so 0.25 to 0.75 becomes -0.5 to 0.5.
        // Texture coordinates stay in fractions, so a box samples the part of the texture that it
        // covers.
        quad[0] = {xMax, yMax, 2 * xMax - 1, 2 * yMax - 1, 0, 255, 255, 255, 255};
        quad[1] = {xMax, yMin, 2 * xMax - 1, 2 * yMin - 1, 0, 255, 255, 255, 255};
        quad[2] = {xMin, yMax, 2 * xMin - 1, 2 * yMax - 1, 0, 255, 255, 255, 255};
        quad[3] = {xMin, yMin, 2 * xMin - 1, 2 * yMin - 1, 0, 255, 255, 255, 255};
    }
    ZPOpenGLManager::sharedManager()->retainVertexData(vertices.data(), name, static_cast<long>(vertices.size()), true);
}

void setInt(const char* uniform, int value)
{
    ZPOpenGLManager::sharedManager()->setUniformInt(uniform, value);
}

void setFloat(const char* uniform, float value)
{
    ZPOpenGLManager::sharedManager()->setUniformFloat(uniform, value);
}

void setVec4(const char* uniform, float x, float y, float z, float w)
{
    ZPOpenGLManager::sharedManager()->setUniformVec4(uniform, zcore::Vec4(x, y, z, w));
}

// Keeps the upper-left 3 x 3 block and drops elements 12 to 14, so a translation in the matrix
// does not reach the shader.
void setPatternMatrix(const char* uniform, const zcore::Mat4& m)
{
    const float block[9] = {m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6], m.m[8], m.m[9], m.m[10]};
    ZPOpenGLManager::sharedManager()->setUniform(uniform, ZPOpenGLManager::UniformShape::Mat3, block);
}

// Takes elements 12 to 14 as the third column in place of 8 to 10. Read as columns, the block
// times (x, y, 1) equals the full matrix times (x, y, 0, 1), so the translation is kept for flat
// points.
void setStickerMatrix(const char* uniform, const zcore::Mat4& m)
{
    const float block[9] = {m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6], m.m[12], m.m[13], m.m[14]};
    ZPOpenGLManager::sharedManager()->setUniform(uniform, ZPOpenGLManager::UniformShape::Mat3, block);
}

std::vector<std::array<float, 4>> gradientStops(const ZoneSkinValue& gradient)
{
    int count = static_cast<int>(gradient.subZones.size());
    // A looping gradient repeats its first stop at the end, so one slot is held back for it: three
    // looping stops come back as four.
    const int capacity = gradient.loops ? kMaxGradientStops - 1 : kMaxGradientStops;
    if (count > capacity) {
        ZPAlertMessage("Gradient has more stops than the skinner can draw");
        ZPLogMessage("Gradient of " + std::to_string(count) + " stops cut to " + std::to_string(capacity));
        count = capacity;
    }
    std::vector<std::array<float, 4>> stops;
    for (int j = 0; j < count; ++j) {
        // Stops are found by the names "0", "1" and so on, up to the count. With zones "0" and
        // "2", the second stop is missing and "2" is never read. A missing or non-colour stop
        // becomes white with shine 1, which keeps the later stops in their places.
        auto stop = gradient.subZones.find(std::to_string(j));
        if (stop == gradient.subZones.end() || !stop->second) {
            ZPAlertMessage("Invalid Gradient with non sequential zone names detected");
            stops.push_back({1.0f, 1.0f, 1.0f, 1.0f});
        } else if (stop->second->type != ZoneSkinType::Color) {
            ZPAlertMessage("Invalid Gradient. Children can only be of type color");
            stops.push_back({1.0f, 1.0f, 1.0f, 1.0f});
        } else {
            const ZoneSkinValue& colour = *stop->second;
            stops.push_back({colour.red, colour.green, colour.blue, colour.shine});
        }
    }
    // An empty gradient has no first stop to repeat.
    if (gradient.loops && !stops.empty())
        stops.push_back(stops.front());
    return stops;
}

void setGradientStops(const std::vector<std::array<float, 4>>& stops)
{
    // Every slot of the uniform array is written: unused ones as zeros.
    float list[kMaxGradientStops][4] = {};
    // Limits the copy to the array even if the list did not come from gradientStops. The shader
    // learns from colorCount how many slots are in use.
    const int count = static_cast<int>(std::min<std::size_t>(stops.size(), kMaxGradientStops));
    for (int i = 0; i < count; ++i)
        std::memcpy(list[i], stops[static_cast<std::size_t>(i)].data(), sizeof(list[i]));
    ZPOpenGLManager::sharedManager()->setUniform("colors", ZPOpenGLManager::UniformShape::Vec4, &list[0][0],
                                                 kMaxGradientStops);
    setInt("colorCount", count);
}

void useClipSpaceProjection()
{
    // With an identity matrix, the quads' positions, already in clip space, are not transformed
    // any further.
    ZPOpenGLManager::sharedManager()->setProjectionMatrix(zcore::Mat4::IDENTITY, zcore::Vec3(0.0f, 0.0f, -2.0f));
}

void blendReplace()
{
    // Sprites already queued must be drawn with the old blend state before it changes. GL_ONE with
    // GL_ZERO then overwrites the target, alpha included.
    ZPOpenGLManager::sharedManager()->flushSpriteBatch();
    glBlendFunc(GL_ONE, GL_ZERO);
}

void endDrawing()
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    manager->flushSpriteBatch();
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Off the main thread, the frame buffer that is bound stays bound. The viewport is reset last,
    // after any change of buffer.
    if (ZPThreading::isMainThread())
        manager->bindFrameBuffer("Front");
    manager->setFullScreenViewport();
}

}  // namespace ZPSkinnerPass
