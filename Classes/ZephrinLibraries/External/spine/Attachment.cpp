/*
 * Works out where attachments lie in the world and which part of the atlas texture they show. A
 * region attachment bakes its placement into four corners in updateOffset, and
 * computeWorldVertices only runs those through the bone, so changed fields have no effect until
 * updateOffset is called again. Meshes take their positions from VertexAttachment, through the
 * slot's bone or a weighted blend of several, and their texture coordinates from updateUVs.
 */
#include "External/spine/Attachment.h"

#include <algorithm>
#include <cmath>

#include "External/spine/Skeleton.h"

namespace spine {

const RTTI Attachment::rtti("Attachment", nullptr);
const RTTI RegionAttachment::rtti("RegionAttachment", &Attachment::rtti);
const RTTI VertexAttachment::rtti("VertexAttachment", &Attachment::rtti);
const RTTI MeshAttachment::rtti("MeshAttachment", &VertexAttachment::rtti);

// Scales, then rotates, then moves. With width 100, original width 50, packed width 40, offset 5
// and scale 1, one texture unit is 2 local units, so left is -50 + 10 = -40 and right is -40 + 80
// = 40.
void RegionAttachment::updateOffset()
{
    // The attachment's width and height stand for the region's original (untrimmed) size;
    // the packed image sits inside it at the region's offset, measured from the bottom left.
    const float originalWidth = regionOriginalWidth > 0 ? regionOriginalWidth : regionWidth;
    const float originalHeight = regionOriginalHeight > 0 ? regionOriginalHeight : regionHeight;
    // An original size of 0 gives factor 0, which avoids the division and folds the quad to zero
    // width.
    const float toLocalX = originalWidth > 0 ? width / originalWidth : 0;
    const float toLocalY = originalHeight > 0 ? height / originalHeight : 0;
    const float left = (-width / 2 + regionOffsetX * toLocalX) * scaleX;
    const float bottom = (-height / 2 + regionOffsetY * toLocalY) * scaleY;
    const float right = left + regionWidth * toLocalX * scaleX;
    const float top = bottom + regionHeight * toLocalY * scaleY;

    const float radians = rotation * 3.14159265358979323846f / 180.0f;
    const float cosine = std::cos(radians), sine = std::sin(radians);
    const float corners[4][2] = {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
    for (int i = 0; i < 4; ++i) {
        const float cx = corners[i][0], cy = corners[i][1];
        offset[2 * i] = x + cx * cosine - cy * sine;
        offset[2 * i + 1] = y + cx * sine + cy * cosine;
    }
}

void RegionAttachment::setUVs(float u, float v, float u2, float v2)
{
    // Starts one corner later than offset, so corner k uses pair (k + 1) % 4: corner 3, bottom
    // right, takes pair 0.
    const float pairs[8] = {u2, v2, u, v2, u, v, u2, v};
    for (int i = 0; i < 8; ++i)
        uvs[i] = pairs[i];
}

// stride counts floats, not bytes. With outOffset 0 and stride 5 the pairs start at 0, 5, 10 and
// 15, so out needs at least 17 floats.
void RegionAttachment::computeWorldVertices(Bone& bone, float* out, std::size_t outOffset, std::size_t stride) const
{
    for (std::size_t i = 0; i < 4; ++i) {
        const float ox = offset[2 * i], oy = offset[2 * i + 1];
        float* target = out + outOffset + i * stride;
        target[0] = bone.getWorldX() + bone.getA() * ox + bone.getB() * oy;
        target[1] = bone.getWorldY() + bone.getC() * ox + bone.getD() * oy;
    }
}

void VertexAttachment::computeWorldVertices(Slot& slot, std::size_t start, std::size_t count, float* out,
                                            std::size_t offset, std::size_t stride) const
{
    // Also keeps the unsigned subtraction below from wrapping round.
    if (start >= worldVerticesLength)
        return;
    // Cut to what is left and rounded down to whole x, y pairs: length 8, start 4 and count 10
    // give 4 floats, vertices 2 and 3.
    count = std::min(count, worldVerticesLength - start) & ~std::size_t(1);
    const std::size_t first = start / 2, last = (start + count) / 2;

    if (bones.size() == 0) {
        Bone& bone = slot.getBone();
        for (std::size_t v = first; v < last && 2 * v + 1 < vertices.size(); ++v) {
            const float vx = vertices[2 * v], vy = vertices[2 * v + 1];
            float* target = out + offset + (v - first) * stride;
            target[0] = bone.getWorldX() + bone.getA() * vx + bone.getB() * vy;
            target[1] = bone.getWorldY() + bone.getC() * vx + bone.getD() * vy;
        }
        return;
    }

    // Weighted: bones holds per vertex its bone count then that many skeleton bone indices;
    // vertices holds x, y, weight per bone influence. The reader checked both layouts.
    Vector<Bone*>& skeletonBones = slot.getSkeleton().getBones();
    std::size_t b = 0, w = 0;
    // Starts at vertex 0 even for a later range, because records vary in length and b and w can
    // only be found by walking the earlier ones.
    for (std::size_t v = 0; v < last && b < bones.size(); ++v) {
        const std::size_t influences = static_cast<std::size_t>(bones[b++]);
        float wx = 0, wy = 0;
        for (std::size_t k = 0; k < influences && b < bones.size() && w + 2 < vertices.size(); ++k, ++b, w += 3) {
            const std::size_t index = static_cast<std::size_t>(bones[b]);
            // The loop header still advances b and w, so skipping an unknown bone keeps the
            // following influences aligned.
            if (index >= skeletonBones.size())
                continue;
            const Bone& bone = *skeletonBones[index];
            const float vx = vertices[w], vy = vertices[w + 1], weight = vertices[w + 2];
            // Each influence has its own position in its bone's space; world x of 10 at weight
            // 0.25 and 20 at 0.75 blend to 17.5.
            wx += (bone.getWorldX() + bone.getA() * vx + bone.getB() * vy) * weight;
            wy += (bone.getWorldY() + bone.getC() * vx + bone.getD() * vy) * weight;
        }
        if (v >= first) {
            float* target = out + offset + (v - first) * stride;
            target[0] = wx;
            target[1] = wy;
        }
    }
}

// regionUVs stays untouched, so this can be run again for another region. With u 0.25 and u2 0.5,
// a region coordinate of 0.5 becomes 0.375.
void MeshAttachment::updateUVs(float u, float v, float u2, float v2)
{
    uvs.setSize(regionUVs.size(), 0.0f);
    const float spanU = u2 - u, spanV = v2 - v;
    for (std::size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        uvs[i] = u + regionUVs[i] * spanU;
        uvs[i + 1] = v + regionUVs[i + 1] * spanV;
    }
}

}  // namespace spine
