#pragma once

// What a slot shows: a textured quad (region) or a textured mesh. The renderer object of
// either is the AtlasRegion it was made from.

#include "External/spine/SpineTypes.h"

struct ZPSpriteVertex;

namespace spine {

class Bone;
class Slot;

class Attachment {
public:
    static const RTTI rtti;

    explicit Attachment(const String& attachmentName) : name(attachmentName) {}
    virtual ~Attachment() = default;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    virtual const RTTI& getRTTI() const { return rtti; }
    const String& getName() const { return name; }

    void* getRendererObject() const { return rendererObject; }
    void setRendererObject(void* object) { rendererObject = object; }

private:
    String name;
    void* rendererObject = nullptr;
};

class RegionAttachment : public Attachment {
public:
    static const RTTI rtti;
    using Attachment::Attachment;
    const RTTI& getRTTI() const override { return rtti; }

    // Corner pairs: 0 bottom-left, 1 upper-left, 2 upper-right, 3 bottom-right, in the
    // bone's space.
    Vector<float>& getOffset() { return offset; }
    // Texture pairs: 0 (u2, v2), 1 (u, v2), 2 (u, v), 3 (u2, v), v being the top edge; pair
    // i+1 lies on the corner of offset pair i (mod 4).
    Vector<float>& getUVs() { return uvs; }

    // Recomputes the corners from the fields below and the region's size.
    void updateOffset();
    void setUVs(float u, float v, float u2, float v2);

    // Offset corners 0..3 through the bone, as x, y pairs at out[offset + k * stride].
    void computeWorldVertices(Bone& bone, float* out, std::size_t outOffset, std::size_t stride) const;

    // Four sprite vertices in the order right-bottom, right-top, left-bottom, left-top,
    // moved by (x, y, z). Written with the sprite batch, where the vertex type lives.
    void computeWorldVerticiesAndAddToZephrinArray(Bone& bone, const Color& color, ZPSpriteVertex* vertices,
                                                  float x, float y, float z);

    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    float regionOffsetX = 0, regionOffsetY = 0, regionWidth = 0, regionHeight = 0;
    float regionOriginalWidth = 0, regionOriginalHeight = 0;
    String path;
    Color color;

private:
    Vector<float> offset = eight();
    Vector<float> uvs = eight();

    static Vector<float> eight()
    {
        Vector<float> values;
        values.setSize(8, 0.0f);
        return values;
    }
};

class VertexAttachment : public Attachment {
public:
    static const RTTI rtti;
    using Attachment::Attachment;
    const RTTI& getRTTI() const override { return rtti; }

    // count floats of world vertices starting at float start (x, y pairs), written at
    // out[offset + k * stride]; a range past the attachment is cut short.
    void computeWorldVertices(Slot& slot, std::size_t start, std::size_t count, float* out, std::size_t offset,
                              std::size_t stride = 2) const;

    std::size_t getWorldVerticesLength() const { return worldVerticesLength; }
    void setWorldVerticesLength(std::size_t length) { worldVerticesLength = length; }
    // Unweighted: x, y per vertex in the slot bone's space. Weighted: per vertex a bone
    // count, then per bone its skeleton index in getBones() and x, y, weight in vertices.
    Vector<float>& getVertices() { return vertices; }
    Vector<int>& getBones() { return bones; }

private:
    Vector<float> vertices;
    Vector<int> bones;
    std::size_t worldVerticesLength = 0;
};

class MeshAttachment : public VertexAttachment {
public:
    static const RTTI rtti;
    using VertexAttachment::VertexAttachment;
    const RTTI& getRTTI() const override { return rtti; }

    // Texture coordinates inside the region, 0..1 from its left and top edges.
    Vector<float>& getRegionUVs() { return regionUVs; }
    // Atlas texture coordinates, one pair per vertex (from updateUVs).
    Vector<float>& getUVs() { return uvs; }
    Vector<unsigned short>& getTriangles() { return triangles; }
    void updateUVs(float u, float v, float u2, float v2);

    String path;
    Color color;
    int hullLength = 0;
    float width = 0, height = 0;

private:
    Vector<float> regionUVs;
    Vector<float> uvs;
    Vector<unsigned short> triangles;
};

}  // namespace spine
