#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ItemSkinValue;
class ZPItem;
class ZPNodeController;
class ZPOpenGLTransformation;
class ZPScreen;
class ZPTextureGroupSkinner;
struct ZPPixelBlock;

// A position on the gun's skin texture (u, v from 0 to 1); (0, 0) means none.
struct StickerSkinPosition {
    float u = 0.0f;
    float v = 0.0f;
};

// A pixel of the screen (GL window pixels, origin bottom left).
struct StickerScreenPixel {
    float x = 0.0f;
    float y = 0.0f;
};

// The sticker editor's gun view: the gun being customised drawn full screen in a node tree of
// its own, lit by two lights, its skin drawn live by a texture-group skinner, and the picking
// that answers what lies under a finger. A pick draws the gun once more with its colour taken
// from one of its maps (zones, sticker indexes, skin positions), reads the pixels around the
// point back and reduces them to one answer.
//
// Owned by the editor screen, which calls build once its layout is loaded, start whenever it
// is shown, and render/advanceByTime from its own. Main thread only (it owns the GL context).
// Every pick needs a loaded view (isLoaded); before that, or after a failed load, the picks
// answer "none" (0, or (0, 0)) and draw nothing.
class StickerEditorGunView {
public:
    StickerEditorGunView();
    ~StickerEditorGunView();
    StickerEditorGunView(const StickerEditorGunView&) = delete;
    StickerEditorGunView& operator=(const StickerEditorGunView&) = delete;

    // The node controller and the camera over the gun's size in millimetres (the "KaloGun" row
    // of the item's package). False when the row is missing or its sizes are not positive
    // numbers: no view is built, "Failed to load preview" was shown, and start does nothing.
    bool build(std::shared_ptr<ZPItem> item);
    bool isBuilt() const;

    // Shows the quick status "LOADING", empties the view, drops the skinner and asks for the
    // gun's preview on the next frame of owner. onLoaded runs once the skin is drawn; a failed
    // preview shows "Failed to load preview" and leaves the view unloaded. item replaces the
    // one given to build (the same gun, a different design); null keeps it.
    void start(ZPScreen& owner, std::shared_ptr<ZPItem> item, std::function<void()> onLoaded);
    // The steps start queues and the preview's completion; public for the editor's own flow.
    void loadGunView();
    void gunViewLoaded();
    void addLightsAndShaderSettings();
    bool isLoaded() const;

    // The gun view with its own camera; the caller draws its layout afterwards.
    void render();
    void advanceByTime(float seconds);

    // Touch position (hardware size, origin top left) to screen pixel (origin bottom left).
    static StickerScreenPixel screenToPixel(float x, float y);

    // Skin zone under the pixel (0 for none).
    int pickZoneAt(int px, int py);
    // 1-based position, in its zone's list, of the sticker of skin under the pixel (0 for
    // none). Draws skin in sticker-zone mode first; run it after pickZoneAt (it draws into the
    // frame buffer that pass leaves).
    int pickStickerIndexAt(std::shared_ptr<ItemSkinValue> skin, int px, int py);
    // Skin texture position under the pixel, the samples nearest reference counting (a
    // reference of (0, 0): those nearest their mean). (0, 0) for none. Run it after pickZoneAt
    // or readSkinInfoScreen.
    StickerSkinPosition readSkinPositionAt(int px, int py, StickerSkinPosition reference);
    // The whole screen's zone pass, W x H RGBA pixels, rows from the bottom.
    std::vector<uint8_t> readSkinInfoScreen();
    // Centre of the widest horizontal stretch of zone 1 on screen, refined; a 0 in either
    // coordinate means no place was found.
    StickerScreenPixel findPlaceForNewSticker();

    // The view's parts, for the editor (null until built / loaded).
    std::shared_ptr<ZPTextureGroupSkinner> skinner() const;
    std::shared_ptr<ZPNodeController> gunNodeController() const;
    std::shared_ptr<ZPOpenGLTransformation> gunTransform() const;
    const std::string& textureGroupName() const;
    // The gun's skin as it was loaded, with the stickers it already carries.
    std::shared_ptr<ItemSkinValue> baseSkin() const;

    // Pure steps of the picks, on RGBA windows of (2r + 1)^2 pixels.
    static constexpr int kSampleRadius = 4;
    struct WindowOrigin {
        int x = 0;
        int y = 0;
    };
    // Lower-left pixel of the window around (px, py), moved inside a screen of width x height.
    static WindowOrigin sampleWindowOrigin(int px, int py, int r, int width, int height);
    // The byte of a skin-info pixel that holds the zone number, the key of the skin's sticker
    // groups (red holds the index of the gun part drawn there).
    static constexpr int kZoneByte = 2;
    // The smallest value (at most 63) of the pixels' byte (0 red: the sticker-index map)
    // covering two thirds of the window, else 0.
    static int dominantValue(const std::vector<uint8_t>& pixels, int r, int byte = 0);
    // Skin position stored in a pixel of the offset map.
    static StickerSkinPosition decodeOffsetPixel(const uint8_t* pixel);
    // Mean of the nearest fifth of the window's gun samples to reference (or to their mean).
    static StickerSkinPosition averageOffsetSamples(const std::vector<uint8_t>& pixels, int r,
                                                    StickerSkinPosition reference);
    // Centre of the zone-1 stretch through (x, y) along its row / column of a W x H buffer.
    static int centreInRow(const std::vector<uint8_t>& buffer, int width, int height, int x, int y);
    static int centreInColumn(const std::vector<uint8_t>& buffer, int width, int height, int x, int y);
    // The row scan and the centring of findPlaceForNewSticker on a read-back buffer.
    static StickerScreenPixel placeInZoneOne(const std::vector<uint8_t>& buffer, int width, int height);

private:
    void zonePass(int x, int y, int width, int height, ZPPixelBlock& block);
    void restoreClearColour();
    void restoreSkinnerRedirect();

    struct State;
    std::unique_ptr<State> state;
};
