// Skeletal animation in the sprite manager: the atlas written from a loaded sheet, the
// per-sheet cache of skeletons and mixing data, and the drawing of posed skeletons into the
// sprite batch.

#include <cstdio>
#include <vector>

#include "External/spine/AnimationState.h"
#include "External/spine/Atlas.h"
#include "External/spine/Attachment.h"
#include "External/spine/Skeleton.h"
#include "External/spine/SkeletonBinary.h"
#include "External/spine/SkeletonData.h"
#include "External/spine/SkeletonJson.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPFileManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpineTextureLoader.h"
#include "Rendering/ZPSpriteManager.h"
#include "Rendering/ZPFont.h"
#include "Rendering/ZPQuadLayout.h"

namespace {

using zpquad::kIndicesPerQuad;
using zpquad::kQuadIndices;
using zpquad::kVerticesPerQuad;
// A region quad is queued only below this many vertices; the batch is drawn first otherwise.
constexpr int kRegionVertexLimit = ZPSpriteManager::VertexCapacity - kVerticesPerQuad;
// Only a size hint for reserve: longer keys or numbers make the atlas text grow past it, and
// nothing is cut.
constexpr std::size_t kAtlasCharactersPerSprite = 150;

// Alerts are discarded in release builds; the log keeps the failure visible.
void alertAndLog(const std::string& text)
{
    ZPAlertMessage(text);
    ZPLogMessage(text);
}

// Prints six decimals, so 128.5 becomes "128.500000". snprintf stops at 63 characters plus the
// terminator, so a huge value is shortened rather than written past the buffer.
std::string fixed6(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// One atlas coordinate: a texture fraction times the texture size in single precision, then
// half a pixel added in double precision.
double atlasPixels(float fraction, int textureSize)
{
    // With fraction 0.25 and a 512 pixel texture this is 128, returned as 128.5. The half pixel
    // absorbs float error: a product of 127.9999 becomes 128.4999, which still gives 128 to a
    // reader that drops the fraction.
    const float pixels = fraction * static_cast<float>(textureSize);
    return static_cast<double>(pixels) + 0.5;
}

// Normal is both the ordinary case and the fallback, so a spine mode without a case here still
// draws.
uint16_t blendModeOfSlot(const spine::Slot& slot)
{
    switch (slot.getData().getBlendMode()) {
    case spine::BlendMode_Additive:
        return static_cast<uint16_t>(BlendModeType::Add);
    case spine::BlendMode_Multiply:
        return static_cast<uint16_t>(BlendModeType::Multiply);
    case spine::BlendMode_Screen:
        return static_cast<uint16_t>(BlendModeType::Screen);
    default:
        return static_cast<uint16_t>(BlendModeType::Normal);
    }
}

// The sheet resource ID carried by an attachment's atlas region; "" when it has none.
const std::string& mapIDOfAttachment(const spine::Attachment& attachment)
{
    // Static because the function returns a reference: a local string would be gone before the
    // caller could read it.
    static const std::string none;
    // The renderer object is an untyped pointer, so this cast is unchecked. It holds only for
    // region and mesh attachments whose renderer object is an atlas region; drawSkeleton filters
    // out the other kinds before it calls this.
    const auto* region = static_cast<const spine::AtlasRegion*>(attachment.getRendererObject());
    if (region == nullptr || region->page == nullptr)
        return none;
    return ZPSpineTextureLoader::resourceIDOfPage(*region->page);
}

void setVertexColor(ZPSpriteVertex& vertex, const spine::Color& color)
{
    // Clamped: a tint above 1 or a colour below 0 must not wrap to another byte.
    vertex.r = ZPSpriteManager::colorByte(color.r);
    vertex.g = ZPSpriteManager::colorByte(color.g);
    vertex.b = ZPSpriteManager::colorByte(color.b);
    vertex.a = ZPSpriteManager::colorByte(color.a);
}

} // namespace

// ---- engine method of spine::RegionAttachment ----
// The runtime declares it; its body lives here, beside the sprite vertex it writes.
void spine::RegionAttachment::computeWorldVerticiesAndAddToZephrinArray(Bone& bone, const Color& color,
                                                                        ZPSpriteVertex* vertices, float x, float y,
                                                                        float z)
{
    // Vertex order right-bottom, right-top, left-bottom, left-top: corner and uv pair numbers.
    static const int kOffsetPair[kVerticesPerQuad] = {3, 2, 0, 1};
    // Corner n pairs with uv pair (n + 1) % 4, which is why the two tables differ: corners 3, 2,
    // 0, 1 go with uv pairs 0, 3, 1, 2. Vertex 0 thus reads offset[6] and offset[7] but uvs[0] and
    // uvs[1]. Change both tables together, or the picture turns or mirrors inside its quad.
    static const int kUVPair[kVerticesPerQuad] = {0, 3, 1, 2};
    const float wx = bone.getWorldX(), wy = bone.getWorldY();
    const float a = bone.getA(), b = bone.getB(), c = bone.getC(), d = bone.getD();
    for (int i = 0; i < kVerticesPerQuad; ++i) {
        const float ox = offset[2 * kOffsetPair[i]];
        const float oy = offset[2 * kOffsetPair[i] + 1];
        ZPSpriteVertex& vertex = vertices[i];
        // The bone's 2x2 matrix turns and scales the corner, then the bone position and the
        // caller's shift are added. With a = 1, b = 0, a bone at 10, x = 100 and a corner at -5,
        // the result is 105.
        vertex.x = wx + x + a * ox + b * oy;
        vertex.y = wy + y + c * ox + d * oy;
        vertex.z = z;
        vertex.u = uvs[2 * kUVPair[i]];
        vertex.v = uvs[2 * kUVPair[i] + 1];
        setVertexColor(vertex, color);
        // The bone matrix has already turned the corner, so no rotation is left for the vertex to
        // carry.
        vertex.rotation = 0.0f;
    }
}
// ---- end engine method of spine::RegionAttachment ----

SpineDataClass* ZPSpriteManager::getOrCreateSpineData(const std::string& resourceID)
{
    // The cache is asked before the loaded check, so a sheet that was loaded once and released
    // since still gets its data. The returned pointer stays good while other sheets are added,
    // because unordered_map does not move its elements when it grows.
    if (auto cached = spineData.find(resourceID); cached != spineData.end())
        return &cached->second;
    if (!textureKeyLoaded(resourceID)) {
        alertAndLog("Attempted to get the spline data for a non loaded or non existing sprite map " + resourceID);
        return nullptr;
    }
    // The atlas is made before the map entry. The other order would leave an entry without an
    // atlas after a failure, and later calls would take it for a finished one.
    std::shared_ptr<spine::Atlas> atlas = createAtlasForResourceID(resourceID);
    if (!atlas)
        return nullptr;
    SpineDataClass& data = spineData[resourceID];
    data.atlas = std::move(atlas);
    return &data;
}

std::shared_ptr<spine::Atlas> ZPSpriteManager::getSpineAtlasForResource(const std::string& resourceID)
{
    SpineDataClass* data = getOrCreateSpineData(resourceID);
    // The failing step has already logged its own reason; this second message only tells which
    // request ended there.
    if (data == nullptr) {
        alertAndLog("Failed to create spine atlas");
        return nullptr;
    }
    return data->atlas;
}

std::shared_ptr<spine::SkeletonData> ZPSpriteManager::getSkeletonDataForResource(const std::string& resourceID,
                                                                                 const std::string& skeletonFile)
{
    SpineDataClass* data = getOrCreateSpineData(resourceID);
    if (data == nullptr) {
        alertAndLog("Failed to create spine atlas");
        return nullptr;
    }
    // A hit may hold an empty pointer, left by an earlier read that failed, so callers must test
    // the result even for a file asked for before.
    if (auto cached = data->skeletonData.find(skeletonFile); cached != data->skeletonData.end())
        return cached->second;

    // The first two parts choose the package: "a+b+c" looks in type a, key b, and ignores the
    // rest. An ID without a "+" cannot name a package and is refused.
    const std::vector<std::string> parts = ZPString::splitString(resourceID, std::string("+"));
    if (parts.size() < 2) {
        alertAndLog("Illegal resource ID to append");
        return nullptr;
    }
    // The skeleton file ships in the sheet's own package.
    const std::string path = ZPFileManager::getPathForFile(skeletonFile, parts[0], parts[1]);
    // Nothing is cached on this path, which is what lets a later call find the file once it
    // exists.
    if (path.empty()) {
        alertAndLog("Unable to find path to resource for Spine skeleton for " + parts[0] + "+" + parts[1] + "+"
                       + skeletonFile);
        return nullptr;
    }
    // The attachments read here point at regions inside data->atlas, so the atlas has to outlive
    // the skeleton data. The reader itself is a temporary, and the shared pointer takes ownership
    // of the raw result.
    std::shared_ptr<spine::SkeletonData> skeleton;
    if (skeletonFile.find(".json") != std::string::npos)
        skeleton.reset(spine::SkeletonJson(data->atlas.get()).readSkeletonDataFile(path));
    else
        skeleton.reset(spine::SkeletonBinary(data->atlas.get()).readSkeletonDataFile(path));
    // Kept even when empty: a file the reader cannot use is not read again.
    data->skeletonData.emplace(skeletonFile, skeleton);
    return skeleton;
}

std::shared_ptr<spine::AnimationStateData>
ZPSpriteManager::getAnimationStateDataForResource(const std::string& resourceID, const std::string& skeletonFile)
{
    // This call comes before the lookup below because it is what creates the spineData entry on
    // first use.
    std::shared_ptr<spine::SkeletonData> skeleton = getSkeletonDataForResource(resourceID, skeletonFile);
    auto data = spineData.find(resourceID);
    if (!skeleton || data == spineData.end())
        return nullptr;
    // operator[] adds an empty slot for a new file, and the reference lets the code below fill it
    // in place.
    std::shared_ptr<spine::AnimationStateData>& mixing = data->second.animationStateData[skeletonFile];
    if (!mixing) {
        // The mixing data keeps only a raw pointer to the skeleton data. The skeletonData cache,
        // which holds the same object and is not emptied here, keeps that pointer valid.
        mixing = std::make_shared<spine::AnimationStateData>(skeleton.get());
        mixing->setDefaultMix(0.5f);
    }
    return mixing;
}

std::string ZPSpriteManager::createAtlasTextForResourceID(const std::string& resourceID)
{
    const ZPSpriteSheet* sheet = spritesForResourceID(resourceID);
    if (sheet == nullptr)
        return std::string();
    // The atlas wants pixels while the sprites store texture fractions, so the group's size is
    // needed to convert every rectangle below.
    const zcore::Size size = openGLManager->getSizeForTextureGroup(resourceID);
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);

    std::string text;
    text.reserve(kAtlasCharactersPerSprite * sheet->size());
    // The page name is the way back to the sheet: drawSkeleton gets its map ID from the page of an
    // attachment's region.
    text += resourceID + "\n";
    text += "size: " + std::to_string(width) + "," + std::to_string(height) + "\n";
    text += "format: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    // The sheet is an unordered map, so regions come out in no fixed order; they have to be found
    // by name, not by position.
    for (const auto& [key, sprite] : *sheet) {
        // Sheet keys come from package data: a line break would start a region of its own.
        if (key.empty() || key.find_first_of("\r\n") != std::string::npos) {
            ZPLogMessage("ZPSpriteManager: sprite key unusable in a skeleton atlas skipped in " + resourceID);
            continue;
        }
        const float* leftTop = sprite->textureCoordinates[ZPSprite::LeftTop];
        const float* rightBottom = sprite->textureCoordinates[ZPSprite::RightBottom];
        // Width and height come from coordinate differences and get the same half pixel as the
        // position. Fractions 0.25 to 0.5 of a 512 pixel wide texture give 128.500000 both for x
        // and for the width.
        const std::string w = fixed6(atlasPixels(rightBottom[0] - leftTop[0], width));
        const std::string h = fixed6(atlasPixels(rightBottom[1] - leftTop[1], height));
        text += key + "\n";
        text += "  rotate:false\n";
        text += "  xy: " + fixed6(atlasPixels(leftTop[0], width)) + ", " + fixed6(atlasPixels(leftTop[1], height))
                + "\n";
        text += "  size: " + w + ", " + h + "\n";
        // orig equal to size, together with a zero offset, tells spine that no transparent border
        // was trimmed from the sprite.
        text += "  orig: " + w + ", " + h + "\n";
        text += "  offset: 0, 0\n";
        text += "  index: -1\n";
    }
    return text;
}

std::shared_ptr<spine::Atlas> ZPSpriteManager::createAtlasForResourceID(const std::string& resourceID)
{
    if (!textureKeyLoaded(resourceID)) {
        alertAndLog("No sprite data when attempting to create atlas for " + resourceID);
        return nullptr;
    }
    // Made with the first atlas and shared by all later ones. Each atlas gets only the raw
    // pointer, so the loader must live as long as any atlas.
    if (!spineTextureLoader)
        spineTextureLoader = std::make_shared<ZPSpineTextureLoader>();
    const std::string text = createAtlasTextForResourceID(resourceID);
    return std::make_shared<spine::Atlas>(text.data(), static_cast<int>(text.size()), "", spineTextureLoader.get());
}

void ZPSpriteManager::drawSkeleton(const std::shared_ptr<spine::Skeleton>& skeleton, const zcore::Vec3& position,
                                   const zcore::Vec4& color)
{
    // Leaves before the pending text is drawn, so an empty skeleton does not disturb the batch.
    if (!skeleton || skeleton->getSlots().size() == 0)
        return;
    // Text drawn before the skeleton stays before it.
    ZPFont::drawPendingText();
    // Reused between meshes: world positions before they are spread into sprite vertices.
    static thread_local std::vector<float> meshPositions;
    const spine::Color& skeletonColor = skeleton->getColor();

    // Slots are taken in draw order, back to front, and the batch keeps that order. The skeleton's
    // world transforms must be up to date, since nothing here computes them for the bones.
    for (spine::Slot* slot : skeleton->getDrawOrder()) {
        if (slot == nullptr || slot->getAttachment() == nullptr)
            continue;
        spine::Attachment& attachment = *slot->getAttachment();
        // An exact type test: other attachment kinds, such as bounding boxes and clipping shapes,
        // have no picture of their own and are passed over.
        const bool isRegion = attachment.getRTTI().isExactly(spine::RegionAttachment::rtti);
        const bool isMesh = attachment.getRTTI().isExactly(spine::MeshAttachment::rtti);
        if (!isRegion && !isMesh)
            continue;

        const uint16_t blend = blendModeOfSlot(*slot);
        const spine::Color& slotColor = slot->getColor();
        // The three tints multiply per channel. A skeleton alpha of 0.5, a slot alpha of 0.5 and a
        // caller alpha of 1 give 0.25, stored as byte 63.
        const spine::Color tint(skeletonColor.r * slotColor.r * color.x, skeletonColor.g * slotColor.g * color.y,
                                skeletonColor.b * slotColor.b * color.z, skeletonColor.a * slotColor.a * color.w);
        const std::string& mapID = mapIDOfAttachment(attachment);

        int newVertices = kVerticesPerQuad;
        int newIndices = kIndicesPerQuad;
        spine::MeshAttachment* mesh = nullptr;
        if (isMesh) {
            mesh = static_cast<spine::MeshAttachment*>(&attachment);
            // The length counts floats, two for each vertex. Clearing the lowest bit drops an
            // unpaired last float: 7 becomes 6, so 3 vertices.
            const std::size_t floats = mesh->getWorldVerticesLength() & ~std::size_t(1);
            const std::size_t vertices = floats / 2;
            const std::size_t indices = mesh->getTriangles().size();
            // Skeleton files are package data: a mesh the batch cannot hold, or one whose
            // triangles or texture coordinates do not match its vertices, is not drawn.
            if (vertices > static_cast<std::size_t>(VertexCapacity)
                || indices > static_cast<std::size_t>(IndexCapacity)) {
                ZPLogMessage("ZPSpriteManager drawSkeleton: mesh " + attachment.getName().str() + " of "
                             + std::to_string(vertices) + " vertices and " + std::to_string(indices)
                             + " indices does not fit the sprite batch; not drawn.");
                continue;
            }
            // One uv pair per vertex needs as many floats as the positions do. The loop below ends
            // at the first triangle index outside the mesh, which would otherwise reach another
            // mesh's vertices in the batch.
            bool consistent = mesh->getUVs().size() >= floats;
            for (std::size_t i = 0; consistent && i < indices; ++i)
                consistent = mesh->getTriangles()[i] < vertices;
            if (!consistent) {
                ZPLogMessage("ZPSpriteManager drawSkeleton: mesh " + attachment.getName().str()
                             + " has triangles or texture coordinates outside its vertices; not drawn.");
                continue;
            }
            newVertices = static_cast<int>(vertices);
            newIndices = static_cast<int>(indices);
            // Room is made before the write position is taken. A vertex total that reaches 800
            // already flushes, while the indices may fill their 2400 exactly. An 800 vertex mesh
            // still fits, because it then starts in an empty batch.
            if (vertexCount + newVertices >= VertexCapacity || indexCount + newIndices > IndexCapacity)
                executeDraw();
        } else if (vertexCount >= kRegionVertexLimit || indexCount + newIndices > IndexCapacity) {
            // The same rule for quads: with 792 vertices queued one more quad goes in, with 796
            // the batch is drawn first.
            executeDraw();
        }

        // The cached skeleton outlives its sheet, so the texture may be gone by now. This ends the
        // whole skeleton, not just the slot; slots queued before it stay in the batch.
        if (!textureKeyLoaded(mapID)) {
            ZPLogMessage("ZPSpriteManager drawSkeleton ERROR: the map ID " + mapID + " does not exist.");
            return;
        }
        // Skin tag and clip keys stay as they are.
        if (indexCount != 0 && (blend != currentBlendMode || mapID != currentMapID))
            executeDraw();
        // The keys describe everything queued, so they may change only while the batch is empty,
        // either from the start or after one of the flushes above.
        if (indexCount == 0) {
            currentMapID = mapID;
            currentBlendMode = blend;
        }

        // Indices count from the start of the batch, so each local index is raised by this: with 8
        // vertices queued, local index 2 becomes 10.
        const int first = vertexCount;
        ZPSpriteVertex* target = vertexBuffer.data() + first;
        uint16_t* indexTarget = indexBuffer.data() + indexCount;
        if (isRegion) {
            for (int i = 0; i < kIndicesPerQuad; ++i)
                indexTarget[i] = static_cast<uint16_t>(first + kQuadIndices[i]);
            static_cast<spine::RegionAttachment&>(attachment)
                .computeWorldVerticiesAndAddToZephrinArray(slot->getBone(), tint, target, position.x, position.y,
                                                           position.z);
        } else {
            // Sized in floats, two per vertex. The vector is kept per thread, so its memory is
            // reused from mesh to mesh.
            meshPositions.assign(static_cast<std::size_t>(newVertices) * 2, 0.0f);
            // The count is in floats, not vertices, and the stride of 2 packs x and y side by
            // side. The slot supplies the bones and any deformation.
            mesh->computeWorldVertices(*slot, 0, meshPositions.size(), meshPositions.data(), 0, 2);
            const spine::Vector<float>& uvs = mesh->getUVs();
            for (int k = 0; k < newVertices; ++k) {
                ZPSpriteVertex& vertex = target[k];
                vertex.x = meshPositions[2 * k] + position.x;
                vertex.y = meshPositions[2 * k + 1] + position.y;
                vertex.z = position.z;
                vertex.u = uvs[2 * k];
                vertex.v = uvs[2 * k + 1];
                setVertexColor(vertex, tint);
                vertex.rotation = 0.0f;
            }
            const spine::Vector<unsigned short>& triangles = mesh->getTriangles();
            for (int i = 0; i < newIndices; ++i)
                indexTarget[i] = static_cast<uint16_t>(first + triangles[i]);
        }
        // Raised only after both buffers are written, since the write positions above come from
        // the old counts.
        indexCount += newIndices;
        vertexCount += newVertices;
    }
}
