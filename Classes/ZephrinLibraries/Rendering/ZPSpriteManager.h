#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/Vec3.h"
#include "Foundation/Core/Vec4.h"
#include "Rendering/SpineDataClass.h"
#include "Rendering/ZPSprite.h"

class ZPOpenGLManager;
class ZPSpineTextureLoader;
namespace spine {
class Skeleton;
}

// Sprite key -> quad of one sheet.
using ZPSpriteSheet = std::unordered_map<std::string, std::shared_ptr<ZPSprite>>;

// Keeps sprite sheets (a texture group plus a JSON table of named rectangles) and draws
// textured quads through one shared batch: one glDrawElements per run of quads that share
// texture group, skin tag, blend mode and clip rectangle, at most 199 quads per run.
// Two instances, like ZPOpenGLManager: one for the main thread, one for any other thread;
// they share nothing and take no locks.
class ZPSpriteManager {
public:
    // The sheet of the untextured unit quad and its only key.
    static const std::string TexturelessMapID; // "1x1_Textureless"
    static const std::string BlankSpriteKey;   // "1x1"

    // Quads per batch before a forced flush, and the buffer capacities.
    static constexpr int MaxQuadsPerBatch = 199;
    static constexpr int VertexCapacity = 800;
    static constexpr int IndexCapacity = 2400;

    // The instance of the calling thread's kind, made on the first call of that kind. Its
    // batch becomes the GL manager's sprite-batch flush, and node sprite sizes are looked up
    // through the manager of the caller's thread kind.
    static ZPSpriteManager* sharedManager();
    // A manager of its own for the calling thread kind's GL manager, for an owner that
    // flushes it itself (the dynamic texture drawer): it installs no hooks.
    static std::unique_ptr<ZPSpriteManager> createUnshared();

    ZPSpriteManager(const ZPSpriteManager&) = delete;
    ZPSpriteManager& operator=(const ZPSpriteManager&) = delete;

    // ---- sheets ----
    // Loads a sheet (retaining its texture group with shaderName) or counts one more load.
    // Null when the sheet's JSON is missing (the texture stays retained) or unusable
    // (everything released again).
    ZPSpriteSheet* addSpritesWithResourceID(const std::string& resourceID, const std::string& shaderName);
    // Releases one load; the last one releases the texture group and drops the sheet.
    void removeSpritesWithResourceID(const std::string& resourceID);
    // Releases every retained texture group once and keeps only the untextured sheet.
    void removeAllSprites();

    // Sprites cut from an already decoded texture group. The first retains the group
    // (a second call for a retained ID only counts) and is false only when the group could
    // not be retained; the second adds a sprite to a retained ID, leaving the count alone,
    // and is false when the ID is not retained.
    bool addCachedSpriteWithResourceID(const std::string& resourceID, const std::string& spriteKey,
                                       const std::string& shaderName, float scale, const zcore::Rect& rect);
    bool addCachedSpriteResolutionWithResourceID(const std::string& resourceID, const std::string& spriteKey,
                                                 float scale, const zcore::Rect& rect);
    // A quad of rect's pixel size times displaySize / textureSize, into the ID's sheet
    // (made when absent) unless the key is taken.
    void createVertexDataWithSize(const zcore::Size& displaySize, const zcore::Size& textureSize,
                                  const zcore::Rect& rect, const std::string& resourceID,
                                  const std::string& spriteKey);
    // A whole-texture quad of size in a new sheet mapID; nothing when mapID exists.
    void createVertexDataWithSize(const zcore::Size& size, const std::string& mapID, const std::string& spriteKey);
    // Reads a sheet JSON file into the sheet of resourceID (an existing sheet stays as it is).
    // False when the file is empty, not JSON, or lacks (or mistypes) a key it needs.
    bool importVertexDataAtPath(const std::string& path, const std::string& resourceID);
    // fileName with its last extension replaced; "" when it has none.
    static std::string addNewFileExtention(const std::string& extension, const std::string& fileName);

    bool textureKeyLoaded(const std::string& resourceID) const;
    bool textureAndSpriteLoaded(const std::string& resourceID, const std::string& spriteKey) const;
    ZPSpriteSheet* spritesForResourceID(const std::string& resourceID);
    std::shared_ptr<ZPSprite> getSpriteForSpriteNameAndResourceID(const std::string& spriteKey,
                                                                  const std::string& resourceID) const;
    // "1x1" is (1, 1) on any map; an unknown map is (0, 0) with a log line; an unknown key (0, 0).
    zcore::Size getSpriteSizeWithKey(const std::string& spriteKey, const std::string& mapID) const;
    // Outstanding loads of the resource ID, 0 when not retained.
    int getRetainCount(const std::string& resourceID) const;
    void debugPrintTexturesLoaded() const;
    // ---- end sheets ----

    // ---- batch ----
    // Allocates the batch buffers (done by the constructor).
    void createBufferForArrayDraw();
    // Queues one quad. rotation is in degrees; textureMatrix may be null; blendMode is a
    // BlendModeType value.
    void drawSpriteNamed(const std::string& spriteKey, const std::string& mapID, const std::string& skinTag,
                         uint16_t blendMode, float rotation, const zcore::Mat4& modelMatrix,
                         const zcore::Vec4& color, const zcore::Mat4* textureMatrix, const zcore::Rect& clipRect);
    // Queues ready vertices and triangles (indices relative to the first given vertex) under
    // the batch keys, flushing first when the keys differ or either buffer would overflow.
    // A mesh larger than the buffers is refused with a report (false).
    bool queueVertices(const ZPSpriteVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                       const std::string& mapID, const std::string& skinTag, uint16_t blendMode,
                       const zcore::Rect& clipRect);
    // Draws and empties the batch; nothing at all when it is empty.
    void executeDraw();

    // Colour component -> vertex byte: clamped to [0, 1], times 255, truncated.
    static unsigned char colorByte(float component);
    // Degrees -> the vertex rotation value (radians, sign reversed).
    static float rotationValue(float degrees);

    int getQueuedIndexCount() const { return indexCount; }
    int getQueuedVertexCount() const { return vertexCount; }
    const ZPSpriteVertex* getVertexBuffer() const { return vertexBuffer.data(); }
    const uint16_t* getIndexBuffer() const { return indexBuffer.data(); }
    // glDrawElements calls made by this instance.
    long getDrawCallCount() const { return drawCalls; }
    const std::string& getCurrentMapID() const { return currentMapID; }
    uint16_t getCurrentBlendMode() const { return currentBlendMode; }
    // ---- end batch ----

    ~ZPSpriteManager();

    // ---- skeletons (ZPSpriteManagerSkeleton.cpp) ----
    // The cached skeleton data of a loaded sheet, made on first use (never removed, not even
    // when the sheet is released); null when the sheet is not loaded or its atlas fails.
    SpineDataClass* getOrCreateSpineData(const std::string& resourceID);
    std::shared_ptr<spine::Atlas> getSpineAtlasForResource(const std::string& resourceID);
    // The skeleton file is looked up in the sheet's own package ("type+key+..."). A file the
    // reader cannot use is cached as empty and not read again; a missing file is retried.
    std::shared_ptr<spine::SkeletonData> getSkeletonDataForResource(const std::string& resourceID,
                                                                    const std::string& skeletonFile);
    // Mixing data on the skeleton data, default mix 0.5 s; cached per skeleton file.
    std::shared_ptr<spine::AnimationStateData> getAnimationStateDataForResource(const std::string& resourceID,
                                                                                const std::string& skeletonFile);
    // An atlas of every sprite of a loaded sheet, one page named after the sheet.
    std::shared_ptr<spine::Atlas> createAtlasForResourceID(const std::string& resourceID);
    // The atlas text of a loaded sheet; "" when it is not loaded.
    std::string createAtlasTextForResourceID(const std::string& resourceID);
    // Appends the posed skeleton to the batch, every vertex moved by position and tinted.
    void drawSkeleton(const std::shared_ptr<spine::Skeleton>& skeleton, const zcore::Vec3& position,
                      const zcore::Vec4& color);
    // ---- end skeletons ----

private:
    explicit ZPSpriteManager(bool shared);

    // The batch keys of the next quad; flushes when they differ from a non-empty batch.
    void takeBatchKeys(const std::string& mapID, const std::string& skinTag, uint16_t blendMode,
                       const zcore::Rect& clipRect);
    void createTexturelessSheet();
    // Releases the texture group and drops the sheet and its count.
    void forgetResource(const std::string& resourceID);

    // Sheets read from a table file, kept after their last release for the next load of the
    // same ID from the same unchanged table (ZPSpriteManager.cpp).
    struct KeptSheets;
    std::unique_ptr<KeptSheets> keptSheets;

    int indexCount = 0;
    int vertexCount = 0;
    std::unordered_map<std::string, ZPSpriteSheet> spriteSheets;
    std::unordered_map<std::string, int> retainCounts;
    ZPOpenGLManager* openGLManager = nullptr;
    std::shared_ptr<ZPSprite> blankSprite;
    std::vector<ZPSpriteVertex> vertexBuffer;
    std::vector<uint16_t> indexBuffer;
    int textureAttributeSize = 0;
    int positionAttributeSize = 0;
    int colorAttributeSize = 0;
    int rotationAttributeSize = 0;
    int vertexStride = 0;
    std::string currentMapID;
    std::string currentSkinTag;
    uint16_t currentBlendMode = 0;
    zcore::Rect currentClipRect;
    long drawCalls = 0;

    // ---- skeletons ----
    // Declared before spineData so that the atlases, which unload their pages through it,
    // go first. Shared: the type is complete only in the skeleton source.
    std::shared_ptr<ZPSpineTextureLoader> spineTextureLoader;
    std::unordered_map<std::string, SpineDataClass> spineData;
    // ---- end skeletons ----
};
