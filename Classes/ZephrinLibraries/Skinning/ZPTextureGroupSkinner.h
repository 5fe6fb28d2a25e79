#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/Vec4.h"

class ItemSkinValue;
class StickerValue;
class ZoneSkinValue;
class ZPTextureFile;

// Paints an item skin into the colour map of one texture group, on the GPU. Two frame
// buffers the size of the group's textures hold the picture: the primary one receives each
// draw and is what is shown (setShowChangesInRender) or handed to the group as a tagged skin
// texture (addSkinTexturesForTag); the draw one holds the last committed picture that each
// draw reads. Zones are found in the group's zone map ("-SkinInfo": zone number in blue,
// part number in red), each drawn with a quad over its bounding box.
//
// Always owned by a shared pointer: setNewSkin keeps the skinner alive until the packages
// the skin needs are installed and it has been drawn. Used on one thread with a current GL
// context.
class ZPTextureGroupSkinner : public std::enable_shared_from_this<ZPTextureGroupSkinner> {
public:
    enum ZPSkinMode : int32_t { ZPSkinModeNormal = 0, ZPSkinModeStickerZones = 1 };

    // zoneData: zone name -> {"XMin", "XMax", "YMin", "YMax"}; null or empty to scan the
    // zone map. A null skin is an empty skin.
    ZPTextureGroupSkinner(float pixelsPerMillimeter, std::shared_ptr<ItemSkinValue> skin, nlohmann::json& zoneData,
                          std::string resourceID, bool twoChannelZoneIDs);
    ~ZPTextureGroupSkinner();
    ZPTextureGroupSkinner(const ZPTextureGroupSkinner&) = delete;
    ZPTextureGroupSkinner& operator=(const ZPTextureGroupSkinner&) = delete;

    // Draws skin once the packages it needs are installed (at once when they are);
    // skinTag is the tag of a transfer asked for in the meantime.
    void setNewSkin(std::shared_ptr<ItemSkinValue> skin, std::string skinTag, ZPSkinMode mode);
    // Drawn into the primary frame buffer only; the committed picture stays.
    void setNewTemporarySkin(std::shared_ptr<ItemSkinValue> skin, std::string skinTag);
    void setShowChangesInRender(bool show);
    bool showChangesInRender() const { return showChanges; }
    // The primary frame buffer becomes the group's skin texture under skinTag; deferred
    // while packages are being installed. Later drawings are refused.
    void addSkinTexturesForTag(std::string skinTag);
    static std::string getTag(void* unused);

    // Installed sprite-map file of a pattern or sticker package at the best installed
    // resolution for the density; "" when there is none.
    static std::string getPathForPatternName(std::string name, float pixelsPerMillimeter);
    static std::string getPathForStickerName(std::string name, float pixelsPerMillimeter);
    // Texture-coordinate matrix placing a sticker image of width x height pixels installed
    // at resolution multiplier n.
    static zcore::Mat4 stickerOffsetMatrix(const StickerValue& sticker, float width, float height, int n);

    // Read-only views for callers and diagnostics.
    const nlohmann::json& getZoneData() const { return zoneData; }
    const std::string& getTagName() const { return tag; }
    const std::string& getPrimaryFrameBufferName() const { return primaryFrameBufferName; }
    const std::string& getDrawFrameBufferName() const { return drawFrameBufferName; }
    std::shared_ptr<ItemSkinValue> getCurrentSkin() const { return currentSkin; }

    float backgroundIntensity = 1.0f;

private:
    void setupTextures();
    void setupFrameBuffers();
    void setupVerticesWithZoneData(nlohmann::json& zones);
    nlohmann::json getZonesFromZoneTexture(std::shared_ptr<ZPTextureFile> texture);
    void makeVertexObjectWithName(std::string name, nlohmann::json& zones);
    void setupInitalFrameBufferValues();
    std::shared_ptr<ZPTextureFile> getCachedTextureFileForResourceExtention(std::string postfix);
    void setNewSkinWithVerifiedTexturesDownloaded(std::shared_ptr<ItemSkinValue> newSkin);
    void clearBuffers();
    void clearModifications();
    void drawModifications(ItemSkinValue* skin);
    void cleanupTextures();
    void cleanupFrameBuffers();

    void drawSkinModifications(ItemSkinValue* skin);
    void drawColorSkinWithZone(const std::string& name, nlohmann::json& record, std::shared_ptr<ZoneSkinValue> zone);
    void drawPatternSkinWithZone(const std::string& name, nlohmann::json& record, std::shared_ptr<ZoneSkinValue> zone);
    void drawGradientSkinWithZone(const std::string& name, nlohmann::json& record,
                                  std::shared_ptr<ZoneSkinValue> zone);
    void drawRemoveSkinWithZone(const std::string& name, nlohmann::json& record, std::shared_ptr<ZoneSkinValue> zone);
    void drawStickerModifications(ItemSkinValue* skin);
    void drawStickerZoneModifications(ItemSkinValue* skin);
    void drawStickerWithValue(int groupKey, std::shared_ptr<StickerValue> sticker);
    void drawStickerZoneWithValue(int groupKey, std::shared_ptr<StickerValue> sticker, zcore::Vec4 colour);
    void drawSticker(int groupKey, const std::shared_ptr<StickerValue>& sticker, const zcore::Vec4* zoneColour);

    // Binds a frame buffer and sets the viewport to the group's size.
    void bindWithViewport(const std::string& frameBuffer);
    // The quad of 4 vertices from first of the vertex data, then unbinds it.
    void drawQuad(const std::string& vertexData, int first);
    // Copies a region (the zone quad at first, or the whole picture) from the primary frame
    // buffer into the draw frame buffer.
    void copyBack(const std::string& vertexData, int first);
    // Zone number and part number of a zone name ("12", "3-12"); false when it is not one.
    static bool zoneIdentity(const std::string& name, int& zone, int& guidIndex);
    // Shared set-up of the colour, remove and gradient passes.
    bool beginZonePass(const std::string& name, const char* shader, int& zone, int& guidIndex);

    nlohmann::json zoneData;
    std::shared_ptr<ItemSkinValue> currentSkin;
    ZPSkinMode skinMode = ZPSkinModeNormal;
    ZPSkinMode lastSkinMode = ZPSkinModeNormal;
    std::string resourceID;
    float pixelsPerMillimeter = 0.0f;
    std::string tag;
    std::string primaryFrameBufferName;
    std::string drawFrameBufferName;
    zcore::Size groupSize;
    std::shared_ptr<ZPTextureFile> colorTexture;
    bool isTemporary = false;
    bool lastWasTemporary = false;
    bool isInstallingDependencies = false;
    bool transferRequested = false;
    bool showChanges = false;
    bool twoChannelZoneIDs = false;
    float lastBackgroundIntensity = 1.0f;
    nlohmann::json redirectMap;
    bool groupRetained = false;
};
