#pragma once

#include <memory>
#include <string>

#include "Foundation/Core/Geometry.h"

class ZoneSkinValue;
class ZPTextureFile;

// Paints one pattern zone skin into a frame buffer of its own: the pattern package's zone
// image with each sub-zone filled by a colour, a gradient or a nested pattern. Everything is
// drawn by the constructor, on the calling thread's GL manager; frameBufferName() then names
// the result until the skinner is destroyed.
//
// With usesCache the result goes into the shared frame buffer "TexturePatternCacheName" of
// the calling thread's GL manager, and a skinner asked for the pattern drawn there last (at
// the same screen density, whatever its transform) draws nothing.
class ZPTexturePatternSkinner {
public:
    ZPTexturePatternSkinner(std::shared_ptr<ZoneSkinValue> skin, float pixelsPerMillimeter, bool usesCache);
    ~ZPTexturePatternSkinner();
    ZPTexturePatternSkinner(const ZPTexturePatternSkinner&) = delete;
    ZPTexturePatternSkinner& operator=(const ZPTexturePatternSkinner&) = delete;

    std::string frameBufferName() const { return renderFrameBufferName; }
    // Whether the constructor drew (false: a cache hit or a missing pattern).
    bool didDraw() const { return drew; }

    // "ZPTexturePatternSkinner-<n>-" with the next number of the process-wide counter.
    static std::string getTag(void* unused);
    static void setVertexColorforPointerData(void* vertices, int count, unsigned char r, unsigned char g,
                                             unsigned char b, unsigned char a);

    static constexpr const char* kCacheFrameBufferName = "TexturePatternCacheName";

private:
    void setNewSkin(const std::shared_ptr<ZoneSkinValue>& skin);
    bool initializeResourcesForDrawWithSettings(const std::shared_ptr<ZoneSkinValue>& skin);
    void drawModifications(const std::shared_ptr<ZoneSkinValue>& skin);
    void tearDownResourceDraw();
    // Replaces the draw frame buffer by the render frame buffer.
    void copyRenderIntoDraw(bool setViewport, bool unbind);
    void setViewport() const;
    bool isCached(const std::shared_ptr<ZoneSkinValue>& skin) const;

    std::string tag;
    std::shared_ptr<ZoneSkinValue> currentSkin;
    std::string renderFrameBufferName;
    std::string drawFrameBufferName;
    zcore::Size frameBufferSize;
    std::shared_ptr<ZPTextureFile> patternTexture;
    float pixelsPerMillimeter = 0.0f;
    bool usesCache = false;
    bool drew = false;
};
