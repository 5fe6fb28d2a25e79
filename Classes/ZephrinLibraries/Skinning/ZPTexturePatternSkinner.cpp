/*
 * Draws a pattern zone skin with OpenGL ES by passing a picture back and forth between two frame
 * buffers. The constructor starts all the work through setNewSkin: load the pattern image, prepare
 * the buffers, draw the sub-zones one after another, then release what only the drawing needed. A
 * sub-zone's draw reads the draw buffer and writes the render buffer, and the result is copied
 * back for the next one. GL objects other than the shared cache buffer are named from a tag of the
 * instance, so a nested skinner can run in the middle of another's loop.
 */
#include "Skinning/ZPTexturePatternSkinner.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include <GLES2/gl2.h>
#include <nlohmann/json.hpp>

#include "Foundation/Core/ScreenChange.h"
#include "Foundation/ZPMessages.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPTextureFile.h"
#include "Skinning/SkinJSONRead.h"
#include "Skinning/ZPSkinnerPass.h"
#include "Skinning/ZPTextureGroupSkinner.h"
#include "Skinning/ZoneSkinValue.h"

using nlohmann::json;

namespace pattern_skinner_detail {

// Atomic because skinners may be made on several threads; two with the same number would share
// frame buffers, vertex data and a texture group by name.
std::atomic<int> tagIndex{0};

// What "TexturePatternCacheName" of one GL manager holds. Each thread kind has its own
// manager and so its own cache frame buffer.
struct CacheRecord {
    // A private copy of the skin as it was painted; null until this manager's cache buffer has
    // been drawn.
    std::shared_ptr<ZoneSkinValue> skin;
    float pixelsPerMillimeter = 0.0f;
};

// Managers of different threads have separate records, but the map is shared, and inserting a
// record can rehash it under another thread's lookup.
std::mutex cacheMutex;

std::unordered_map<const ZPOpenGLManager*, CacheRecord>& cacheRecords()
{
    static std::unordered_map<const ZPOpenGLManager*, CacheRecord> records;
    return records;
}

CacheRecord cacheRecordOfThisThread()
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    // Looking up a manager for the first time adds an empty record, whose null skin makes isCached
    // answer false. The record is returned by value, so the caller can read it after the lock is
    // gone.
    return cacheRecords()[ZPOpenGLManager::sharedManager()];
}

void setCacheRecordOfThisThread(CacheRecord record)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    cacheRecords()[ZPOpenGLManager::sharedManager()] = std::move(record);
}

// The transform has no part in the painted picture: whoever samples the finished buffer applies
// it, as drawModifications does for a nested pattern with skinOffsetMatrix. With it zeroed on a
// copy, skins that differ only in rotation, scale or offset give equal JSON and can share one
// cached picture.
json writtenWithoutTransform(const ZoneSkinValue& skin)
{
    std::shared_ptr<ZoneSkinValue> copy = skin.deepCopy();
    copy->patternRotation = 0.0f;
    copy->patternScaleX = 0.0f;
    copy->patternScaleY = 0.0f;
    copy->patternOffsetX = 0.0f;
    copy->patternOffsetY = 0.0f;
    return copy->flatten();
}

}  // namespace pattern_skinner_detail

std::string ZPTexturePatternSkinner::getTag(void*)
{
    char buffer[100];
    std::snprintf(buffer, sizeof(buffer), "ZPTexturePatternSkinner-%i-", ++pattern_skinner_detail::tagIndex);
    return buffer;
}

void ZPTexturePatternSkinner::setVertexColorforPointerData(void* vertices, int count, unsigned char r,
                                                           unsigned char g, unsigned char b, unsigned char a)
{
    ZPOpenGLManager::setVertexColorforPointerData(vertices, count, r, g, b, a);
}

ZPTexturePatternSkinner::ZPTexturePatternSkinner(std::shared_ptr<ZoneSkinValue> skin, float ppm, bool cache)
    : frameBufferSize(0.0f, 0.0f), pixelsPerMillimeter(ppm), usesCache(cache)
{
    tag = getTag(nullptr);
    // The cache buffer has one fixed name and outlives the skinner, while a buffer named from the
    // tag is released by the destructor.
    renderFrameBufferName = usesCache ? std::string(kCacheFrameBufferName) : tag + "RenderFrameBuffer";
    drawFrameBufferName = tag + "DrawFrameBuffer";
    ZPSkinnerPass::retainWholeScreenQuad(tag);
    if (usesCache && isCached(skin))
        return;
    setNewSkin(skin);
}

// The tests run from cheap to costly: density, existence of the buffer, type and key, and only
// then the full comparison, which copies and writes out both skins.
bool ZPTexturePatternSkinner::isCached(const std::shared_ptr<ZoneSkinValue>& skin) const
{
    const pattern_skinner_detail::CacheRecord record = pattern_skinner_detail::cacheRecordOfThisThread();
    // The density takes part in choosing the pattern image, so a picture made for another density
    // may come from another image.
    if (pixelsPerMillimeter != record.pixelsPerMillimeter || !record.skin || !skin)
        return false;
    // The frame buffer must still hold it (a manager may have dropped its frame buffers).
    if (!ZPOpenGLManager::sharedManager()->doesFrameBufferExistWithName(kCacheFrameBufferName))
        return false;
    if (skin == record.skin)
        return true;
    if (skin->type != record.skin->type)
        return false;
    const bool sameColour = skin->type == ZoneSkinType::Color && skin->red == record.skin->red &&
                            skin->green == record.skin->green && skin->blue == record.skin->blue;
    const bool samePattern = skin->type == ZoneSkinType::Pattern && skin->patternKey == record.skin->patternKey;
    if (!sameColour && !samePattern)
        return false;
    return pattern_skinner_detail::writtenWithoutTransform(*skin) ==
           pattern_skinner_detail::writtenWithoutTransform(*record.skin);
}

ZPTexturePatternSkinner::~ZPTexturePatternSkinner()
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    // A width of zero means that this skinner never made a buffer, as after a missing pattern, so
    // there is nothing to release.
    if (frameBufferSize.width != 0.0f && !usesCache && manager->doesFrameBufferExistWithName(renderFrameBufferName))
        manager->releaseFrameBuffer(renderFrameBufferName);
    manager->releaseVertexData(tag);
}

void ZPTexturePatternSkinner::setNewSkin(const std::shared_ptr<ZoneSkinValue>& skin)
{
    // Both refusals come before a frame buffer or the texture group is retained, so returning
    // without tearDownResourceDraw leaves none of them held.
    if (!initializeResourcesForDrawWithSettings(skin)) {
        ZPLogMessage("Missing Resource For Skin!");
        return;
    }
    drawModifications(skin);
    currentSkin = std::make_shared<ZoneSkinValue>(*skin);
    // Recorded only once the picture is painted; a record written before a refused set-up would
    // claim a picture that the buffer does not hold.
    if (usesCache)
        pattern_skinner_detail::setCacheRecordOfThisThread({std::make_shared<ZoneSkinValue>(*skin), pixelsPerMillimeter});
    tearDownResourceDraw();
    drew = true;
}

void ZPTexturePatternSkinner::setViewport() const
{
    // Sprites still waiting in the batch belong to the old viewport, so they are flushed before it
    // changes.
    ZPOpenGLManager::sharedManager()->flushSpriteBatch();
    glViewport(0, 0, static_cast<int>(frameBufferSize.width), static_cast<int>(frameBufferSize.height));
}

bool ZPTexturePatternSkinner::initializeResourcesForDrawWithSettings(const std::shared_ptr<ZoneSkinValue>& skin)
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    const std::string path =
        skin ? ZPTextureGroupSkinner::getPathForPatternName(skin->patternKey, pixelsPerMillimeter) : std::string();
    if (path.empty())
        return false;
    patternTexture = manager->retainTextureAtPath(path);
    if (!patternTexture) {
        ZPAlertMessage("ZPTexturePatternSkinner initializeResourcesForDrawWithSettings: Invalid pattern texture.");
        return false;
    }
    const auto width = static_cast<float>(patternTexture->width);
    const auto height = static_cast<float>(patternTexture->height);
    if (frameBufferSize.width != width || frameBufferSize.height != height) {
        if (frameBufferSize.width != 0.0f)
            manager->releaseFrameBuffer(renderFrameBufferName);
        frameBufferSize = zcore::Size(width, height);
        // The cache buffer can exist from an earlier skinner while this one's size is still zero.
        // It is released first because it may have been made for an image of another size.
        if (manager->doesFrameBufferExistWithName(renderFrameBufferName))
            manager->releaseFrameBuffer(renderFrameBufferName);
        manager->retainFrameBuffer(renderFrameBufferName, patternTexture->width, patternTexture->height, false);
        manager->bindFrameBuffer(renderFrameBufferName);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    manager->retainFrameBuffer(drawFrameBufferName, patternTexture->width, patternTexture->height, false);
    manager->bindFrameBuffer(drawFrameBufferName);
    glClear(GL_COLOR_BUFFER_BIT);
    manager->retainTextureGroupWithResourceID(tag, "PatternSkinnerColor");
    ZPSkinnerPass::useClipSpaceProjection();
    ZPSkinnerPass::blendReplace();
    // Brings the draw buffer level with the render buffer before the first sub-zone reads it.
    copyRenderIntoDraw(true, false);
    ZPSkinnerPass::endDrawing();
    return true;
}

// Draws the render buffer over the whole draw buffer. The redirect map points the slot BasicColor
// at the render buffer for this one draw and is removed afterwards, since later passes use the
// same tag. Passing false for viewport presumes that one of the right size is already set.
void ZPTexturePatternSkinner::copyRenderIntoDraw(bool viewport, bool unbind)
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    manager->bindFrameBuffer(drawFrameBufferName);
    manager->setRedirectMapForGroup(tag, json{{"BasicColor", {{"Type", "FrameBuffer"}, {"FrameBuffer", renderFrameBufferName}}}});
    manager->bindTextureGroupWithResourceID(tag, "", "Basic");
    manager->bindVertexData(tag);
    if (viewport)
        setViewport();
    zcore::ScreenChange::mark();  // a skin texture is painted anew
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (unbind)
        manager->unbindVertexData();
    manager->removeRedirectMapForGroup(tag);
}

void ZPTexturePatternSkinner::drawModifications(const std::shared_ptr<ZoneSkinValue>& skin)
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    ZPSkinnerPass::useClipSpaceProjection();
    ZPSkinnerPass::blendReplace();
    // A scissor rectangle left enabled by earlier drawing would clip the full-size quads below.
    glDisable(GL_SCISSOR_TEST);
    const json patternSlot = {{"Type", "Texture"}, {"Texture", patternTexture->textureName}};
    const json drawSlot = {{"Type", "FrameBuffer"}, {"FrameBuffer", drawFrameBufferName}};
    for (const auto& [name, zone] : skin->subZones) {
        if (!zone)
            continue;
        const auto number = SkinJSONRead::decimal(name);
        if (!number) {
            ZPLogMessage("Pattern zone \"" + name + "\" is not a zone number. Skipping...");
            continue;
        }
        // Bound anew for each sub-zone, because the copy that ended the previous turn left the
        // draw buffer bound.
        manager->bindFrameBuffer(renderFrameBufferName);
        setViewport();
        if (zone->type == ZoneSkinType::Color) {
            // GL leaves the result undefined when a texture is sampled while it is being rendered
            // into, so the picture so far is read from the draw buffer while the render buffer is
            // written.
            manager->setRedirectMapForGroup(tag, json{{"RenderedMap", drawSlot}, {"Pattern", patternSlot}});
            manager->bindTextureGroupWithResourceID(tag, "", "PatternSkinnerColor");
            ZPSkinnerPass::setInt("zone", *number);
            ZPSkinnerPass::setVec4("newColor", zone->red, zone->green, zone->blue, zone->shine);
            manager->bindVertexData(tag);
            zcore::ScreenChange::mark();  // a skin texture is painted anew
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            manager->unbindVertexData();
            manager->removeRedirectMapForGroup(tag);
        } else if (zone->type == ZoneSkinType::Pattern && zone->subtype == PatternSubtype::Gradient) {
            const auto stops = ZPSkinnerPass::gradientStops(*zone);
            // Without stops nothing is drawn, and the sub-zone keeps the picture beneath it.
            if (!stops.empty()) {
                manager->setRedirectMapForGroup(tag, json{{"RenderedMap", drawSlot}, {"Pattern", patternSlot}});
                manager->bindTextureGroupWithResourceID(tag, "", "PatternSkinnerGradient");
                ZPSkinnerPass::setGradientStops(stops);
                ZPSkinnerPass::setInt("zone", *number);
                ZPSkinnerPass::setPatternMatrix("skinOffsetMatrix", zone->transform());
                manager->bindVertexData(tag);
                zcore::ScreenChange::mark();  // a skin texture is painted anew
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                manager->unbindVertexData();
                manager->removeRedirectMapForGroup(tag);
            }
        } else if (zone->type == ZoneSkinType::Pattern && zone->subtype == PatternSubtype::Texture) {
            // Paints the whole nested pattern now, recursing for deeper ones. It stays out of the
            // cache because the shared buffer may be the very one this skinner is painting. It
            // must live until the draw below has sampled its buffer, which its destructor
            // releases.
            ZPTexturePatternSkinner nested(zone, pixelsPerMillimeter, false);
            // The nested skinner bound its own buffers and set its own viewport, so both are put
            // back before drawing goes on.
            manager->bindFrameBuffer(renderFrameBufferName);
            setViewport();
            manager->setRedirectMapForGroup(
                tag, json{{"RenderedMap", drawSlot},
                          {"Pattern", patternSlot},
                          {"SkinMap", {{"Type", "FrameBuffer"}, {"FrameBuffer", nested.frameBufferName()}}}});
            manager->bindTextureGroupWithResourceID(tag, "", "PatternSkinnerTexture");
            ZPSkinnerPass::setInt("zone", *number);
            ZPSkinnerPass::setPatternMatrix("skinOffsetMatrix", zone->transform());
            ZPSkinnerPass::setFloat("shine", zone->shine);
            manager->bindVertexData(tag);
            ZPSkinnerPass::blendReplace();
            zcore::ScreenChange::mark();  // a skin texture is painted anew
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            manager->unbindVertexData();
            manager->removeRedirectMapForGroup(tag);
        } else if (zone->type != ZoneSkinType::Remove && zone->type != ZoneSkinType::Pattern) {
            ZPAlertMessage("Unsupported Skin Type Applied");
            continue;
        }
        // Makes this sub-zone's result visible to the next one. Remove zones and patterns of other
        // subtypes also arrive here without having drawn, and the copy then changes nothing.
        copyRenderIntoDraw(false, true);
    }
    ZPSkinnerPass::endDrawing();
}

void ZPTexturePatternSkinner::tearDownResourceDraw()
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    // The render buffer is not released here, since it holds the result that frameBufferName
    // names.
    manager->releaseFrameBuffer(drawFrameBufferName);
    manager->releaseTextureGroupWithResourceID(tag);
    if (patternTexture)
        manager->releaseTextureAtPath(patternTexture->path);
    manager->unbindVertexData();
    patternTexture = nullptr;
}
