/*
 * Repaints the colour map of a texture group on the GPU from a skin made of zones and stickers.
 * Two frame buffers of the group's size work as a pair: a zone or sticker pass reads the draw
 * buffer as "RenderedMap" and writes the primary one, and copyBack then brings the result across
 * for the next pass. A new skin waits for its packages, then is painted either from the base
 * picture or as a difference from the current skin. The result is shown live through a redirect
 * map, or handed over once as a skin texture, after which no further skin is painted.
 */
#include "Skinning/ZPTextureGroupSkinner.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>

#include <GLES2/gl2.h>

#include "Foundation/Core/ScreenChange.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPThreading.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPTextureFile.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/SkinJSONRead.h"
#include "Skinning/ZPSkinnerPass.h"
#include "Skinning/ZPTexturePatternSkinner.h"

using nlohmann::json;

namespace group_skinner_detail {

// Shared by all skinners; atomic, so that two built at the same time on different threads still
// draw different numbers.
std::atomic<int> tagIndex{0};

constexpr const char* kWholeScreenBuffer = "WholeScreenBuffer";

// The limits start inverted so that the first pixel sets all four: for column 5, min(100000, 5)
// and max(-100000, 5) both give 5. This holds for pictures smaller than 100000 pixels a side.
struct ZoneBounds {
    int xMin = 100000;
    int xMax = -100000;
    int yMin = 100000;
    int yMax = -100000;
};

// The slot builders give the values of a redirect map, whose keys are map names such as "BaseMap".
// This one points a map at a frame buffer by name, textureSlot at a texture by its GL number.
json frameBufferSlot(const std::string& name)
{
    return json{{"Type", "FrameBuffer"}, {"FrameBuffer", name}};
}

json textureSlot(unsigned textureName)
{
    return json{{"Type", "Texture"}, {"Texture", textureName}};
}

// Falls back for a missing key and also for a value of another type, where json::value would
// throw; malformed zone data therefore ends as a default number and not as an exception.
float numberOr(const json& record, const char* key, float fallback)
{
    auto found = record.find(key);
    return found != record.end() && found->is_number() ? found->get<float>() : fallback;
}

// Sprite-map file of a pattern or sticker package (word: "pattern" or "sticker").
std::string spriteMapPath(const std::string& type, const std::string& word, const std::string& name, float ppm)
{
    const std::string resourceID = type + "+" + name;
    ZPBaseResourceInfo info(resourceID);
    if (!info.doesExist()) {
        ZPAlertMessage("You don't have the specified " + word + " " + name + " installed");
        return std::string();
    }
    const int n = info.getBestDownloadedResolutionForScreenPPM(ppm);
    const std::string file = ZPFileManager::addOrChangeResolutionForResourceID("SpriteMap.png", n);
    // A resolution below 1 leaves the path empty, which joins the case of a missing file: one
    // alert for both, and an empty string for the caller.
    const std::string path = n < 1 ? std::string() : ZPFileManager::getPathForFile(file, resourceID);
    if (path.empty())
        ZPAlertMessage("You don't have the specified " + word + " " + name + " installed - Found but file missing?");
    return path;
}

}  // namespace group_skinner_detail

using group_skinner_detail::frameBufferSlot;
using group_skinner_detail::textureSlot;

// The first skinner gets "ZPTextureGroupSkinner-1-". The tag names its vertex data and prefixes
// its frame buffers and the handed-over texture, so two skinners over the same group do not share
// them.
std::string ZPTextureGroupSkinner::getTag(void*)
{
    char buffer[100];
    std::snprintf(buffer, sizeof(buffer), "ZPTextureGroupSkinner-%i-", ++group_skinner_detail::tagIndex);
    return buffer;
}

// The order of the set-up calls matters. The tag names everything made later, setupTextures
// decides groupRetained, setupFrameBuffers needs that to get the group's size, the vertices need
// the size for their one-texel padding, and the first drawing needs all of them.
ZPTextureGroupSkinner::ZPTextureGroupSkinner(float ppm, std::shared_ptr<ItemSkinValue> skin, json& zones,
                                             std::string groupResourceID, bool twoChannels)
    : resourceID(std::move(groupResourceID)), pixelsPerMillimeter(ppm), twoChannelZoneIDs(twoChannels)
{
    showChanges = false;
    tag = getTag(nullptr);
    currentSkin = skin ? std::make_shared<ItemSkinValue>(*skin) : std::make_shared<ItemSkinValue>();
    setupTextures();
    setupFrameBuffers();
    setupVerticesWithZoneData(zones);
    setupInitalFrameBufferValues();
}

// Textures go first because that step takes the redirect map off the group; released in the other
// order, the group would for a while point at a frame buffer that is gone.
ZPTextureGroupSkinner::~ZPTextureGroupSkinner()
{
    showChanges = false;
    cleanupTextures();
    cleanupFrameBuffers();
}

// ---- set-up ----

void ZPTextureGroupSkinner::setupTextures()
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    groupRetained = manager->retainTextureGroupWithResourceID(resourceID, "AllMapsRender");
    if (groupRetained)
        manager->loadAdditionalTexturesForGroup(resourceID, "AllMapsRender");
    else
        ZPLogMessage("ZPTextureGroupSkinner: no texture group " + resourceID + " to skin");
    // The unskinned picture that clearing and the zone passes start from. It can be null, so the
    // passes test it before they draw.
    colorTexture = getCachedTextureFileForResourceExtention("-Color");
}

// This is a lookup in the manager's cache, so it relies on setupTextures having loaded the group's
// additional textures first. The key is the file path when one exists and otherwise the postfixed
// resource name; a miss raises an alert and returns null.
std::shared_ptr<ZPTextureFile> ZPTextureGroupSkinner::getCachedTextureFileForResourceExtention(std::string postfix)
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    const std::string name = ZPOpenGLManager::addTexturePostfix(postfix, resourceID);
    const std::string path = ZPFileManager::getPathForResourceID(name);
    if (!path.empty()) {
        auto texture = manager->getCachedTextureWithPath(path);
        if (!texture)
            ZPAlertMessage("Unable to find " + postfix + " for " + resourceID +
                           " when skinning even with file path existing");
        return texture;
    }
    auto texture = manager->getCachedTextureWithPath(name);
    if (!texture)
        ZPAlertMessage("Unable to find " + postfix + " for " + resourceID);
    return texture;
}

void ZPTextureGroupSkinner::setupFrameBuffers()
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    primaryFrameBufferName = tag + "PrimaryFrameBuffer";
    drawFrameBufferName = tag + "DrawFrameBuffer";
    // Prepared here but not yet given to the group: it makes rendering read the primary frame
    // buffer in place of the group's own "ColorMap" once changes are to be shown.
    redirectMap = json{{"ColorMap", frameBufferSlot(primaryFrameBufferName)}};
    groupSize = groupRetained ? manager->getSizeForTextureGroup(resourceID) : zcore::Size(0, 0);
    const int width = static_cast<int>(groupSize.width);
    const int height = static_cast<int>(groupSize.height);
    manager->retainFrameBuffer(primaryFrameBufferName, width, height, false);
    manager->retainFrameBuffer(drawFrameBufferName, width, height, false);
    if (ZPThreading::isMainThread())
        manager->bindFrameBuffer("Front");
}

void ZPTextureGroupSkinner::setupVerticesWithZoneData(json& zones)
{
    // Null, an empty object and an empty array all mean that no zones were given. Zones that were
    // given are copied, so the "VertexIndex" entries added later land in zoneData and not in the
    // caller's JSON.
    const bool given = !zones.is_null() && !((zones.is_object() || zones.is_array()) && zones.empty());
    if (given) {
        zoneData = zones;
    } else {
        auto zoneMap = getCachedTextureFileForResourceExtention("-SkinInfo");
        if (zoneMap)
            zoneData = getZonesFromZoneTexture(zoneMap);
        else
            ZPAlertMessage("Could not find cached skin info data");
    }
    // Needed even when no zone was found: the whole-picture quad at the start of this vertex data
    // is what the first drawing uses.
    makeVertexObjectWithName(tag, zoneData);
}

// Finds the bounding box of each zone in one scan over the RGBA pixels, where a pixel's colour
// channels carry the zone number. Boxes come back as fractions of the picture; null means an
// unreadable picture or one without zones.
json ZPTextureGroupSkinner::getZonesFromZoneTexture(std::shared_ptr<ZPTextureFile> texture)
{
    const std::vector<unsigned char> pixels =
        ZPOpenGLManager::sharedManager()->getRawTextureDataWithTextureFile(texture, false);
    const int width = texture ? texture->width : 0;
    const int height = texture ? texture->height : 0;
    // Four bytes per pixel must be there before the loop indexes them. The cast comes first so
    // that the product is computed as size_t and not as int.
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height * 4)
        return json();
    // Keyed by (red, blue) numbers, not by characters: blue + 32 does not fit a byte for
    // zones 224 and above.
    std::map<std::pair<int, int>, group_skinner_detail::ZoneBounds> bounds;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // Pixels with alpha 0 or 1 belong to no zone and must not widen a box.
            if (pixel[3] < 2)
                continue;
            // The first pixel of a zone creates its entry with the inverted limits. With one
            // channel the red value is ignored and 0 stands in its place, so blue alone tells
            // zones apart.
            auto& box = bounds[{twoChannelZoneIDs ? pixel[0] : 0, pixel[2]}];
            box.xMin = std::min(box.xMin, x);
            box.xMax = std::max(box.xMax, x);
            box.yMin = std::min(box.yMin, y);
            box.yMax = std::max(box.yMax, y);
        }
    }
    if (bounds.empty())
        return json();
    json zones = json::object();
    for (const auto& [key, box] : bounds) {
        // Red 3 and blue 12 become "3-12" with two channels and "12" with one. The skin's zones
        // are looked up by exactly this name, and zoneIdentity splits it again.
        const std::string name = twoChannelZoneIDs ? std::to_string(key.first) + "-" + std::to_string(key.second)
                                                   : std::to_string(key.second);
        // In a picture 64 wide, a zone over columns 16 to 31 gets XMin 0.25 and XMax 31/64;
        // makeVertexObjectWithName adds 1/64, so its quad ends at 0.5.
        zones[name] = json{{"XMin", static_cast<float>(box.xMin) / static_cast<float>(width)},
                           {"XMax", static_cast<float>(box.xMax) / static_cast<float>(width)},
                           {"YMin", static_cast<float>(box.yMin) / static_cast<float>(height)},
                           {"YMax", static_cast<float>(box.yMax) / static_cast<float>(height)}};
    }
    return zones;
}

void ZPTextureGroupSkinner::makeVertexObjectWithName(std::string name, json& zones)
{
    // The records name the last covered column and row; the quad reaches one texel further
    // so that it covers them (and a zone of one pixel) too.
    const float padX = groupSize.width > 0 ? 1.0f / groupSize.width : 0.0f;
    const float padY = groupSize.height > 0 ? 1.0f / groupSize.height : 0.0f;
    std::vector<std::array<float, 4>> boxes;
    if (zones.is_object()) {
        // Starts at 1 because vertices 0 to 3 are the whole-picture quad that retainQuads puts in
        // front of the boxes.
        int index = 1;
        for (auto item = zones.begin(); item != zones.end(); ++item, ++index) {
            json& record = item.value();
            if (!record.is_object()) {
                ZPLogMessage("Zone data for " + item.key() + " is not a zone record");
                // The entry is emptied, not skipped, so that boxes and index stay in step and
                // later zones keep their right vertices.
                record = json::object();
            }
            // The upper limits are capped because given zones may already reach 1, and the padding
            // would push the quad past the edge of the picture.
            boxes.push_back({group_skinner_detail::numberOr(record, "XMin", 0.0f),
                             std::min(1.0f, group_skinner_detail::numberOr(record, "XMax", 0.0f) + padX),
                             group_skinner_detail::numberOr(record, "YMin", 0.0f),
                             std::min(1.0f, group_skinner_detail::numberOr(record, "YMax", 0.0f) + padY)});
            // The first vertex of this zone's quad, at four vertices a quad: the first zone starts
            // at 4, the third at 12. The drawing passes read it back as the start of their strip.
            record["VertexIndex"] = 4 * index;
        }
    }
    ZPSkinnerPass::retainQuads(name, boxes);
}

// Vertex positions are clip space, so the viewport decides how they map to pixels. It has to match
// the buffer's size, or the quads would be scaled; endDrawing puts the screen's viewport back.
void ZPTextureGroupSkinner::bindWithViewport(const std::string& frameBuffer)
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    manager->bindFrameBuffer(frameBuffer);
    glViewport(0, 0, static_cast<int>(groupSize.width), static_cast<int>(groupSize.height));
}

// The caller has bound the target, the program and its uniforms already. The offset is 0 for the
// whole picture or a zone's "VertexIndex", and the four vertices from there form one strip.
void ZPTextureGroupSkinner::drawQuad(const std::string& vertexData, int first)
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    manager->bindVertexData(vertexData);
    zcore::ScreenChange::mark();  // a skin texture is painted anew
    glDrawArrays(GL_TRIANGLE_STRIP, first, 4);
    manager->unbindVertexData();
}

// Copies one quad from the primary buffer to the draw buffer, so a zone costs its box and not the
// whole picture. It leaves the draw buffer bound, which is why the loops bind the primary buffer
// again before each zone or sticker. After the hand-over there is no source left and nothing
// happens.
void ZPTextureGroupSkinner::copyBack(const std::string& vertexData, int first)
{
    if (primaryFrameBufferName.empty())
        return;
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    bindWithViewport(drawFrameBufferName);
    manager->setRedirectMapForGroup(resourceID, json{{"BasicColor", frameBufferSlot(primaryFrameBufferName)}});
    manager->bindTextureGroupWithResourceID(resourceID, "", "Basic");
    drawQuad(vertexData, first);
}

// Paints the group's own colour map into both buffers, so that they start out equal and the first
// pass finds a full picture to read. Blending is set to replace, or transparent parts would mix
// with the buffers' old content.
void ZPTextureGroupSkinner::setupInitalFrameBufferValues()
{
    if (!groupRetained)
        return;
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    ZPSkinnerPass::blendReplace();
    manager->setRedirectMapForGroup(resourceID,
                                    json{{"BasicColor", {{"Type", "ShaderVariable"}, {"ShaderVariable", "ColorMap"}}}});
    manager->bindTextureGroupWithResourceID(resourceID, "", "Basic");
    // Bound once for both draws below, which is why they do not go through drawQuad.
    manager->bindVertexData(tag);
    ZPSkinnerPass::useClipSpaceProjection();
    bindWithViewport(primaryFrameBufferName);
    zcore::ScreenChange::mark();  // a skin texture is painted anew
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    bindWithViewport(drawFrameBufferName);
    zcore::ScreenChange::mark();  // a skin texture is painted anew
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    manager->unbindVertexData();
    manager->removeRedirectMapForGroup(resourceID);
    ZPSkinnerPass::endDrawing();
}

// ---- skins ----

void ZPTextureGroupSkinner::setNewTemporarySkin(std::shared_ptr<ItemSkinValue> skin, std::string skinTag)
{
    // Has to be set before the call, since painting reads it. A temporary skin is drawn into the
    // primary buffer but neither copied back nor stored as currentSkin, so the next skin starts
    // from the last lasting one.
    isTemporary = true;
    setNewSkin(std::move(skin), std::move(skinTag), ZPSkinModeNormal);
}

void ZPTextureGroupSkinner::setNewSkin(std::shared_ptr<ItemSkinValue> skin, std::string skinTag, ZPSkinMode mode)
{
    if (!skin) {
        ZPAlertMessage("ZPTextureGroupSkinner setNewSkin: New skin is null.");
        return;
    }
    // The callback below keeps this reference, so the skinner stays alive until its packages are
    // there, even if the caller drops it meanwhile. Without a shared owner there is nothing to
    // lock and the skin is turned down.
    std::shared_ptr<ZPTextureGroupSkinner> self = weak_from_this().lock();
    if (!self) {
        ZPLogMessage("ZPTextureGroupSkinner setNewSkin: the skinner must be held by a shared pointer");
        return;
    }
    std::vector<ZPPackageDependency> dependencies = skin->getDependenciesAtPPM(pixelsPerMillimeter);
    // Set before the installer is called: the callback clears it, and were it to run inside that
    // call, setting the flag afterwards would leave it on.
    isInstallingDependencies = true;
    // A hand-over request belongs to one skin, so addSkinTexturesForTag has to be called after
    // setNewSkin, not before.
    transferRequested = false;
    skinMode = mode;
    auto onSuccess = [self, skinTag, skin](const json&) {
        ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
        manager->invalidateShader();
        manager->invalidateTextureBinding();
        self->isInstallingDependencies = false;
        self->setNewSkinWithVerifiedTexturesDownloaded(skin);
        // Comes after painting, because the hand-over gives the primary buffer away, and after the
        // flag is cleared, or the request would merely be noted again. The tag used is the one
        // given to setNewSkin; the one passed with a deferred request is not kept.
        if (self->transferRequested)
            self->addSkinTexturesForTag(skinTag);
        self->isTemporary = false;
    };
    auto onFailure = [](const json&, const std::string& error) {
        ZPShowMessage("Failed to download needed resources: " + error, "Failure to get resource");
    };
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(dependencies, true, false, onSuccess, onFailure);
}

void ZPTextureGroupSkinner::setNewSkinWithVerifiedTexturesDownloaded(std::shared_ptr<ItemSkinValue> newSkin)
{
    if (primaryFrameBufferName.empty()) {
        ZPAlertMessage("You can't continue to refresh the skin after swapping textures");
        ZPLogMessage("You can't continue to refresh the skin after swapping textures");
        return;
    }
    if (skinMode == ZPSkinModeStickerZones) {
        // This mode paints numbers as colours, so it starts from cleared buffers and not from the
        // base picture.
        clearBuffers();
        drawModifications(newSkin.get());
    } else if (skinMode != lastSkinMode || currentSkin->needsClearedToDraw(*newSkin) ||
               (lastWasTemporary && !isTemporary && lastBackgroundIntensity < 1.0f)) {
        // Starting over from the base picture is needed when the mode changed, when the old skin
        // cannot simply be painted over, or when a lasting skin follows a temporary one drawn with
        // a background intensity below 1.
        clearModifications();
        drawModifications(newSkin.get());
    } else {
        // The buffers still hold currentSkin here, so painting what differs from it is enough.
        ItemSkinValue difference = currentSkin->differenceFrom(*newSkin);
        drawModifications(&difference);
    }
    // Kept for the comparison at the next skin, so these are updated after the choice above has
    // been made.
    lastBackgroundIntensity = backgroundIntensity;
    lastSkinMode = skinMode;
    lastWasTemporary = isTemporary;
    if (!isTemporary)
        currentSkin = std::make_shared<ItemSkinValue>(*newSkin);
    // The passes put their own redirect maps on this same group and take them off again, so the
    // one that shows the picture has to be set anew.
    if (showChanges)
        ZPOpenGLManager::sharedManager()->setRedirectMapForGroup(resourceID, redirectMap);
}

void ZPTextureGroupSkinner::clearBuffers()
{
    // Queued sprites go out while their own target is still bound; after the switch they would
    // land in the skin's buffers.
    ZPOpenGLManager::sharedManager()->flushSpriteBatch();
    bindWithViewport(primaryFrameBufferName);
    glClear(GL_COLOR_BUFFER_BIT);
    bindWithViewport(drawFrameBufferName);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Brings both buffers back to the base picture. It sets blending and projection itself because it
// runs before drawModifications does so. Without a "-Color" texture both buffers keep what they
// held.
void ZPTextureGroupSkinner::clearModifications()
{
    if (!colorTexture) {
        ZPAlertMessage("Attempted to clear a skin without a BaseTexture");
        ZPLogMessage("ZPTextureGroupSkinner: no -Color texture for " + resourceID + "; the picture is not cleared");
        return;
    }
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    ZPSkinnerPass::blendReplace();
    ZPSkinnerPass::useClipSpaceProjection();
    bindWithViewport(primaryFrameBufferName);
    manager->setRedirectMapForGroup(resourceID, json{{"BasicColor", textureSlot(colorTexture->textureName)}});
    manager->bindTextureGroupWithResourceID(resourceID, "", "Basic");
    drawQuad(group_skinner_detail::kWholeScreenBuffer, 0);
    copyBack(group_skinner_detail::kWholeScreenBuffer, 0);
}

void ZPTextureGroupSkinner::drawModifications(ItemSkinValue* skin)
{
    ZPSkinnerPass::blendReplace();
    ZPSkinnerPass::useClipSpaceProjection();
    if (skinMode == ZPSkinModeStickerZones) {
        drawStickerZoneModifications(skin);
    } else if (skinMode == ZPSkinModeNormal) {
        drawSkinModifications(skin);
        // Stickers come after the zones because they lie on top of them.
        drawStickerModifications(skin);
    }
    ZPSkinnerPass::endDrawing();
}

// Nothing is copied to show the picture: rendering reads the primary buffer itself, so later
// passes become visible without another call.
void ZPTextureGroupSkinner::setShowChangesInRender(bool show)
{
    showChanges = show;
    if (!groupRetained)
        return;
    if (show)
        ZPOpenGLManager::sharedManager()->setRedirectMapForGroup(resourceID, redirectMap);
    else
        ZPOpenGLManager::sharedManager()->removeRedirectMapForGroup(resourceID);
}

void ZPTextureGroupSkinner::addSkinTexturesForTag(std::string skinTag)
{
    if (isInstallingDependencies) {
        // The picture is not painted yet; the callback in setNewSkin does the hand-over when it
        // is.
        transferRequested = true;
        return;
    }
    if (primaryFrameBufferName.empty()) {
        ZPLogMessage("ZPTextureGroupSkinner: the picture was handed over already");
        return;
    }
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    // The shown picture is about to stop being a frame buffer: the group goes back to its own
    // textures (and the skin texture under its tag).
    if (showChanges && groupRetained) {
        showChanges = false;
        manager->removeRedirectMapForGroup(resourceID);
    }
    const std::string key = tag + "-Transferred-texture";
    manager->convertFrameBufferWithKey(primaryFrameBufferName, key);
    manager->addSkinTextureToGroupResourceID(resourceID, skinTag, key);
    // Released after the group has been given the texture; the other way round, nothing might hold
    // it in between.
    manager->releaseTextureAtPath(key);
    // The empty name marks the picture as handed over. copyBack, later skins and a second
    // hand-over stop at it, and cleanupFrameBuffers does not release the buffer again.
    primaryFrameBufferName.clear();
}

// ---- clean-up ----

void ZPTextureGroupSkinner::cleanupTextures()
{
    showChanges = false;
    if (!groupRetained)
        return;
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    manager->removeRedirectMapForGroup(resourceID);
    manager->setPrimaryShaderForGroup(resourceID, "Standard");
    manager->clearUnneededTexturesForGroup(resourceID);
    // Last of the calls on the group, since the ones above still work on it. Clearing
    // groupRetained then makes a second clean-up do nothing.
    manager->releaseTextureGroupWithResourceID(resourceID);
    groupRetained = false;
    colorTexture = nullptr;
}

void ZPTextureGroupSkinner::cleanupFrameBuffers()
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    if (!primaryFrameBufferName.empty())
        manager->releaseFrameBuffer(primaryFrameBufferName);
    manager->releaseFrameBuffer(drawFrameBufferName);
    manager->releaseVertexData(tag);
}

// ---- zones ----

bool ZPTextureGroupSkinner::zoneIdentity(const std::string& name, int& zone, int& guidIndex)
{
    // "12" gives zone 12 and guidIndex 0; "3-12" gives zone 12 and guidIndex 3. If a part is not a
    // number, both outputs stay as the caller set them.
    const std::size_t dash = name.find('-');
    std::optional<int> part = 0;
    std::optional<int> number;
    if (dash == std::string::npos) {
        number = SkinJSONRead::decimal(name);
    } else {
        part = SkinJSONRead::decimal(name.substr(0, dash));
        number = SkinJSONRead::decimal(name.substr(dash + 1));
    }
    if (!part || !number)
        return false;
    zone = *number;
    guidIndex = *part;
    return true;
}

void ZPTextureGroupSkinner::drawSkinModifications(ItemSkinValue* skin)
{
    if (skin == nullptr)
        return;
    for (const auto& [name, zone] : skin->zones) {
        if (!zoneData.is_object() || !zoneData.contains(name)) {
            ZPLogMessage("Zone data missing for specified skin zone. Skipping...");
            continue;
        }
        json& record = zoneData[name];
        bindWithViewport(primaryFrameBufferName);
        // A null zone counts as a colour zone, whose pass reports it and draws nothing. The
        // subtype is read for patterns alone, so it is not read through a null pointer.
        const int type = zone ? zone->type : ZoneSkinType::Color;
        if (type == ZoneSkinType::Remove) {
            drawRemoveSkinWithZone(name, record, zone);
        } else if (type == ZoneSkinType::Color || type == ZoneSkinType::Material) {
            drawColorSkinWithZone(name, record, zone);
        } else if (type == ZoneSkinType::Pattern) {
            if (zone->subtype == PatternSubtype::Texture)
                drawPatternSkinWithZone(name, record, zone);
            else if (zone->subtype == PatternSubtype::Gradient)
                drawGradientSkinWithZone(name, record, zone);
        } else {
            ZPAlertMessage("Unsupported Skin Type Applied");
            continue;
        }
        if (!isTemporary)
            copyBack(tag, record.value("VertexIndex", 0));
    }
}

// Callers must have checked colorTexture and bound the primary buffer. When the name is no zone
// number, it returns before touching the redirect map or the program, so there is nothing to undo.
bool ZPTextureGroupSkinner::beginZonePass(const std::string& name, const char* shader, int& zone, int& guidIndex)
{
    if (!zoneIdentity(name, zone, guidIndex)) {
        ZPLogMessage("Skin zone \"" + name + "\" is not a zone number. Skipping...");
        return false;
    }
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    // The picture so far is read from the draw buffer because GL leaves the result undefined when
    // a pass samples the texture it is drawing into.
    manager->setRedirectMapForGroup(resourceID, json{{"RenderedMap", frameBufferSlot(drawFrameBufferName)},
                                                     {"BaseMap", textureSlot(colorTexture->textureName)}});
    manager->bindTextureGroupWithResourceID(resourceID, "", shader);
    // Uniforms go to the current program, so they are set after the bind.
    ZPSkinnerPass::setInt("zone", zone);
    ZPSkinnerPass::setInt("guidIndex", guidIndex);
    return true;
}

void ZPTextureGroupSkinner::drawColorSkinWithZone(const std::string& name, json& record,
                                                  std::shared_ptr<ZoneSkinValue> skin)
{
    if (!skin || !colorTexture) {
        ZPAlertMessage("Attempted to draw a skin with skinValue or BaseTexture as nullptr");
        return;
    }
    int zone = 0, guidIndex = 0;
    if (!beginZonePass(name, "SkinnerColor", zone, guidIndex))
        return;
    // Packs two values into one component: shine fills the lower half and the material flag adds
    // 0.5. Shine 1 without the flag gives 0.4995, which the subtracted 0.001 keeps below 0.5;
    // shine 0.6 with it gives 0.2995 + 0.5 = 0.7995.
    const double w = (static_cast<double>(skin->shine) - 0.001) * 0.5 + (skin->materialFlag == 1.0f ? 0.5 : 0.0);
    ZPSkinnerPass::setFloat("alpha", skin->alpha);
    ZPSkinnerPass::setVec4("newColor", skin->red, skin->green, skin->blue, static_cast<float>(w));
    drawQuad(tag, record.value("VertexIndex", 0));
    ZPOpenGLManager::sharedManager()->removeRedirectMapForGroup(resourceID);
}

void ZPTextureGroupSkinner::drawRemoveSkinWithZone(const std::string& name, json& record,
                                                   std::shared_ptr<ZoneSkinValue>)
{
    if (!colorTexture) {
        ZPAlertMessage("Attempted to draw a skin with skinValue or BaseTexture as nullptr");
        return;
    }
    int zone = 0, guidIndex = 0;
    if (!beginZonePass(name, "SkinnerColor", zone, guidIndex))
        return;
    // Removal is the colour pass with alpha and all four components at 0, so the zone's own values
    // are not read.
    ZPSkinnerPass::setFloat("alpha", 0.0f);
    ZPSkinnerPass::setVec4("newColor", 0.0f, 0.0f, 0.0f, 0.0f);
    drawQuad(tag, record.value("VertexIndex", 0));
    ZPOpenGLManager::sharedManager()->removeRedirectMapForGroup(resourceID);
}

void ZPTextureGroupSkinner::drawPatternSkinWithZone(const std::string& name, json& record,
                                                    std::shared_ptr<ZoneSkinValue> skin)
{
    if (!colorTexture) {
        ZPAlertMessage("Attempted to draw pattern with null BaseTexture");
        return;
    }
    if (!skin)
        return;
    int zone = 0, guidIndex = 0;
    if (!zoneIdentity(name, zone, guidIndex)) {
        ZPLogMessage("Skin zone \"" + name + "\" is not a zone number. Skipping...");
        return;
    }
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    // Built before any state for this pass is set, since its own drawing can leave another target
    // and blending behind. It stays in scope until the end because the draw below samples its
    // frame buffer.
    ZPTexturePatternSkinner pattern(std::make_shared<ZoneSkinValue>(*skin), pixelsPerMillimeter, true);
    if (!manager->doesFrameBufferExistWithName(pattern.frameBufferName())) {
        // Nothing was ever rendered for it: sampling an unbound slot would paint garbage.
        ZPLogMessage("No pattern picture for skin zone " + name + ". Skipping...");
        return;
    }
    // Set up here and not through beginZonePass, because the redirect map needs "SkinMap" as a
    // third entry.
    ZPSkinnerPass::blendReplace();
    bindWithViewport(primaryFrameBufferName);
    manager->setRedirectMapForGroup(resourceID, json{{"RenderedMap", frameBufferSlot(drawFrameBufferName)},
                                                     {"BaseMap", textureSlot(colorTexture->textureName)},
                                                     {"SkinMap", frameBufferSlot(pattern.frameBufferName())}});
    manager->bindTextureGroupWithResourceID(resourceID, "", "SkinnerTexture");
    ZPSkinnerPass::useClipSpaceProjection();
    ZPSkinnerPass::setInt("zone", zone);
    ZPSkinnerPass::setInt("guidIndex", guidIndex);
    ZPSkinnerPass::setPatternMatrix("skinOffsetMatrix", skin->transform());
    ZPSkinnerPass::setFloat("shine", skin->shine);
    ZPSkinnerPass::setFloat("alpha", skin->alpha);
    drawQuad(tag, record.value("VertexIndex", 0));
    manager->removeRedirectMapForGroup(resourceID);
}

void ZPTextureGroupSkinner::drawGradientSkinWithZone(const std::string& name, json& record,
                                                     std::shared_ptr<ZoneSkinValue> skin)
{
    if (!skin || !colorTexture) {
        ZPAlertMessage("Attempted to draw a skin with skinValue or BaseTexture as nullptr");
        return;
    }
    // Worked out before the pass begins, so that a gradient without stops returns with no redirect
    // map left on the group. Three looping stops come back as four, the first one repeated at the
    // end.
    const auto stops = ZPSkinnerPass::gradientStops(*skin);
    if (stops.empty())
        return;
    int zone = 0, guidIndex = 0;
    if (!beginZonePass(name, "SkinnerGradient", zone, guidIndex))
        return;
    ZPSkinnerPass::setGradientStops(stops);
    ZPSkinnerPass::setFloat("alpha", skin->alpha);
    ZPSkinnerPass::setFloat("shine", skin->shine);
    ZPSkinnerPass::setPatternMatrix("skinOffsetMatrix", skin->transform());
    drawQuad(tag, record.value("VertexIndex", 0));
    ZPOpenGLManager::sharedManager()->removeRedirectMapForGroup(resourceID);
}

// ---- stickers ----

std::string ZPTextureGroupSkinner::getPathForPatternName(std::string name, float ppm)
{
    return group_skinner_detail::spriteMapPath(ZPProductManager::sharedManager()->patternPackageType, "pattern", name,
                                               ppm);
}

std::string ZPTextureGroupSkinner::getPathForStickerName(std::string name, float ppm)
{
    return group_skinner_detail::spriteMapPath(ZPProductManager::sharedManager()->stickerPackageType, "sticker", name,
                                               ppm);
}

// Maps a point of the picture to the sticker's own texture. Read from the last call to the first:
// the sticker's position moves to the origin, the turn is undone, the size is scaled, and the
// result is shifted so that the position falls on the texture's centre (0.5, 0.5). Width, height
// and n must be above 0, which drawSticker checks.
zcore::Mat4 ZPTextureGroupSkinner::stickerOffsetMatrix(const StickerValue& sticker, float width, float height, int n)
{
    // Dividing by n makes the size independent of the resolution: a map 64 wide at n = 1 and one
    // 128 wide at n = 2 both give 27. A map 256 wide at n = 2 gives 13.5 and so covers twice the
    // width.
    const float sx = 27.0f / (width / (64.0f * static_cast<float>(n)));
    const float sy = 27.0f / (height / (64.0f * static_cast<float>(n)));
    zcore::Mat4 m = zcore::Mat4::IDENTITY;
    m.translate(0.5f, 0.5f, 0.0f);
    m.scale(sx, sy, 1.0f);
    m.rotateZ(sticker.rotation);
    m.translate(-sticker.x, -sticker.y, 0.0f);
    return m;
}

void ZPTextureGroupSkinner::drawStickerModifications(ItemSkinValue* skin)
{
    if (skin == nullptr)
        return;
    for (const auto& [group, list] : skin->stickers) {
        for (const auto& sticker : list) {
            bindWithViewport(primaryFrameBufferName);
            drawStickerWithValue(group, sticker);
            if (!isTemporary)
                copyBack(group_skinner_detail::kWholeScreenBuffer, 0);
        }
    }
}

void ZPTextureGroupSkinner::drawStickerZoneModifications(ItemSkinValue* skin)
{
    if (skin == nullptr)
        return;
    std::vector<int> groups;
    for (const auto& item : skin->stickers)
        groups.push_back(item.first);
    // Sorting fixes the order of painting, whatever order the container gives.
    std::sort(groups.begin(), groups.end());
    // Red numbers the stickers within a group and starts again for each group; alpha is full. The
    // values are on a 0 to 255 scale, so the third sticker is sent as red 3/255.
    zcore::Vec4 colour(0.0f, 0.0f, 0.0f, 255.0f);
    for (int group : groups) {
        colour.x = 0.0f;
        for (const auto& sticker : skin->stickers[group]) {
            // Counted before drawing, so a sticker that cannot be drawn still uses up its number
            // and the others keep theirs in line with their place in the list.
            colour.x += 1.0f;
            bindWithViewport(primaryFrameBufferName);
            drawStickerZoneWithValue(group, sticker, colour);
            copyBack(group_skinner_detail::kWholeScreenBuffer, 0);
        }
    }
}

void ZPTextureGroupSkinner::drawStickerWithValue(int groupKey, std::shared_ptr<StickerValue> sticker)
{
    drawSticker(groupKey, sticker, nullptr);
}

void ZPTextureGroupSkinner::drawStickerZoneWithValue(int groupKey, std::shared_ptr<StickerValue> sticker,
                                                     zcore::Vec4 colour)
{
    drawSticker(groupKey, sticker, &colour);
}

// Shared by both sticker modes: without zoneColour the sticker's picture is painted, with it a
// marking in that colour. Once the sprite map is retained, each way out has to release it.
void ZPTextureGroupSkinner::drawSticker(int groupKey, const std::shared_ptr<StickerValue>& sticker,
                                        const zcore::Vec4* zoneColour)
{
    if (!colorTexture) {
        ZPAlertMessage("Attempted to draw pattern with null BaseTexture");
        return;
    }
    if (!sticker)
        return;
    const std::string packageID = ZPProductManager::sharedManager()->stickerPackageType + "+" + sticker->key;
    const int n = ZPBaseResourceInfo(packageID).getBestDownloadedResolutionForScreenPPM(pixelsPerMillimeter);
    if (n < 1) {
        const std::string message =
            "Failed to render sticker " + sticker->key + " because no viable resolutions installed";
        ZPAlertMessage(message);
        ZPLogMessage(message);
        return;
    }
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    const std::string spriteMap = packageID + "+SpriteMap@ZP" + std::to_string(n) + "X.png";
    if (!manager->retainTextureGroupWithResourceID(spriteMap, "Standard")) {
        ZPLogMessage("Failed to render sticker " + sticker->key + ": its sprite map did not load");
        return;
    }
    auto colourMap = manager->getTextureForGroupResourceID(spriteMap, "ColorMap");
    // The sprite map's alpha is taken from the group's "NormalMap" slot.
    auto alphaMap = manager->getTextureForGroupResourceID(spriteMap, "NormalMap");
    if (!colourMap || !alphaMap || colourMap->width <= 0 || colourMap->height <= 0) {
        ZPLogMessage("Failed to render sticker " + sticker->key + ": its sprite map lacks a colour or alpha map");
        manager->releaseTextureGroupWithResourceID(spriteMap);
        return;
    }
    // The quad covers the whole picture, so most texture coordinates can lie outside 0..1;
    // clamped, they take the edge value, where repeating would tile the sticker across the
    // picture.
    alphaMap->setClamp(true);
    ZPSkinnerPass::blendReplace();
    bindWithViewport(primaryFrameBufferName);
    manager->setRedirectMapForGroup(resourceID, json{{"RenderedMap", frameBufferSlot(drawFrameBufferName)},
                                                     {"StickerColorMap", textureSlot(colourMap->textureName)},
                                                     {"StickerAlphaMap", textureSlot(alphaMap->textureName)}});
    manager->bindTextureGroupWithResourceID(resourceID, "", zoneColour ? "SkinnerStickerZone" : "SkinnerSticker");
    ZPSkinnerPass::setInt("guidIndex", groupKey);
    ZPSkinnerPass::setStickerMatrix(
        "stickerOffsetMatrix", stickerOffsetMatrix(*sticker, static_cast<float>(colourMap->width),
                                                   static_cast<float>(colourMap->height), n));
    if (zoneColour)
        ZPSkinnerPass::setVec4("stickerColor", zoneColour->x / 255.0f, zoneColour->y / 255.0f, zoneColour->z / 255.0f,
                               zoneColour->w / 255.0f);
    else
        ZPSkinnerPass::setFloat("backgroundIntensity", backgroundIntensity);
    drawQuad(group_skinner_detail::kWholeScreenBuffer, 0);
    // Taken off before the sprite map is released, because the redirect map refers to its textures
    // by bare GL numbers, which keep nothing alive.
    manager->removeRedirectMapForGroup(resourceID);
    manager->releaseTextureGroupWithResourceID(spriteMap);
}
