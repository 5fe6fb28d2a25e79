#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "Foundation/Core/Geometry.h"

class ZPItem;
class ZPNodeController;

// Channel postfix ("-Color", "-Normal", ...) -> name of the frame buffer holding it.
using ZPPreviewChannels = std::unordered_map<std::string, std::string>;

// Renders one item off screen into named frame buffers from which the preview manager saves
// images and builds textures. Each entry point builds its own node controller and camera,
// runs the tree's start-up actions to their end, and draws the tree once per channel pass;
// colour and coverage are drawn apart and merged. Needs a current GL context on the calling
// thread and uses that thread's GL and sprite managers. No state: every member is static.
// The returned frame buffers stay retained (once each) until the caller releases them.
class ZPPreviewImageGenerator {
public:
    // Power-of-two frame buffer size of a preview and the viewport that centres the picture
    // in it.
    struct Framing {
        int width = 2;
        int height = 2;
        zcore::Rect viewport;
    };
    // For a picture of size pixels: W and H at least 2, the viewport centred.
    static Framing framingForSize(zcore::Size size);
    // For a tree of bounds at ppm pixels per millimetre: the picture covers its truncated
    // pixel size (at least one pixel each way); camera receives the rectangle to show.
    static Framing framingForPPM(zcore::Rect bounds, float ppm, zcore::Rect* camera);

    // "-Color" and "-Normal", the item skinned, framed with a 5 % margin at size's aspect.
    static ZPPreviewChannels generateFixedSizePreviewForItem(std::shared_ptr<ZPItem> item, std::string name,
                                                             zcore::Size size);
    // "-Color" and "-Normal" at pixelsPerMillimeter; a null item draws an empty tree.
    static ZPPreviewChannels generateFixedPPMPreviewForItem(std::shared_ptr<ZPItem> item, std::string name,
                                                            float pixelsPerMillimeter);
    // "-Color", "-SkinInfo", "-Offset" and "-Normal" of the item without its skin. With
    // encodedOffset, "-Offset" holds two bytes per coordinate (renderEncodedOffsetForNodeController).
    static ZPPreviewChannels generateFixedSizePreviewWithAllChannelsForItem(std::shared_ptr<ZPItem> item,
                                                                            std::string name, zcore::Size size,
                                                                            bool encodedOffset = false);

    // Passes: each clears the bound frame buffer and draws the whole tree with one program.
    static void renderStraightColorForNodeController(std::shared_ptr<ZPNodeController> controller);
    static void renderShineForNodeController(std::shared_ptr<ZPNodeController> controller);
    static void renderSkinInfoRGBForNodeController(std::shared_ptr<ZPNodeController> controller,
                                                   std::shared_ptr<ZPItem> item);
    static void renderSkinInfoAlphaForNodeController(std::shared_ptr<ZPNodeController> controller);
    static void renderOffsetRGBForNodeController(std::shared_ptr<ZPNodeController> controller);
    static void renderOffsetAlphaForNodeController(std::shared_ptr<ZPNodeController> controller);
    static void renderNormalChannelForNodeController(std::shared_ptr<ZPNodeController> controller);
    static void renderColorChannelForNodeController(std::shared_ptr<ZPNodeController> controller);
    static void renderOffsetChannelForNodeController(std::shared_ptr<ZPNodeController> controller);
    // Each pixel's own texture position on the delivered picture (a frame buffer of picture
    // pixels, read back top row first), the space the skinners draw stickers in: u in red (low byte) and green (high byte), v in blue
    // (low) and alpha (high): t = (4 h + l' / 64) / 1024, l' the low byte, reversed (255 - l)
    // for an odd h. Unblended; uncovered pixels stay (0, 0, 0, 0).
    static void renderEncodedOffsetForNodeController(std::shared_ptr<ZPNodeController> controller,
                                                     zcore::Size picture);
    // Makes "OffsetEncodedRender" current for a target of picture pixels.
    static void useEncodedOffsetProgram(zcore::Size picture);

    static void renderWithSpriteShader(const std::string& shader, std::shared_ptr<ZPNodeController> controller);
    static void switchSpritesToShader(const std::string& shader, std::shared_ptr<ZPNodeController> controller);
    // Colour from one frame buffer, alpha from the red of the other, into the bound one.
    static void mergeColorFrameBuffer(const std::string& colorFrameBuffer, const std::string& alphaFrameBuffer);
    static void resetToDefaultRenderStateWithNodeController(std::shared_ptr<ZPNodeController> controller);
    // rect grown about its centre by scaleX and scaleY.
    static zcore::Rect expandRect(zcore::Rect rect, float scaleX, float scaleY);
};
