// Painting the gun by touch: a touch is mapped to skin zones by drawing the preview once more
// with its zone map in place of its colours and reading the pixels under the finger back.
#include <array>
#include <cmath>
#include <cstdint>

#include "Customisation/CustomizeGunScreen.h"
#include "Customisation/SkinEditorScreen.h"
#include "Items/ZPItemEditStack.h"
#include "Items/ZoomViewer.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPTutorialManager.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/ZPTextureGroupSkinner.h"
#include "Skinning/ZoneSkinValue.h"

using nlohmann::json;

namespace skin_painting_detail {
// Bounds of the zone pass: a pixel with red of 30 or more, or blue of 64 or more, is not counted.
// Both values index the counter array, so they must be tested before the increment.
constexpr int kParts = 30;
constexpr int kZones = 64;
// Travel (|dx| + |dy|, touch points) before the magnifier shows that makes a touch a stroke.
constexpr float kStrokeTravel = 7.0f;
// A stroke reads an 11 by 11 square (2 * 5 + 1). A larger radius may need wider counters in
// paintAtScreenPoint: radius 8 gives 17 * 17 = 289 pixels, and a uint8_t wraps after 255.
constexpr float kStrokeRadius = 5.0f;
constexpr const char* kFrameBuffer = "Front";

// Builds the redirect that replaces the basic colour with the named shader variable: the zone map
// for the first pass, the colour map for a dropper that missed.
json redirectTo(const char* variable)
{
    return json{{"BasicColor", {{"Type", "ShaderVariable"}, {"ShaderVariable", variable}}}};
}
}  // namespace skin_painting_detail

// Keeps the touch as given and as a fraction of the hardware size, so that storedTouchPixel can
// scale it to a screen of another size. A size of zero gives the fraction 0 instead of a division
// by zero.
void SkinEditorScreen::updateTouchPoint(float x, float y)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    touchX = x;
    touchY = y;
    const float width = gl->GetHardwareWidth();
    const float height = gl->GetHardwareHeight();
    touchU = width > 0.0f ? x / width : 0.0f;
    touchV = height > 0.0f ? y / height : 0.0f;
}

// The vertical axis is flipped because the read-back counts rows from the bottom. Fractions of
// 0.25 and 0.25 on a 2000 by 800 screen give x 500 and y 600.
void SkinEditorScreen::storedTouchPixel(int& x, int& y) const
{
    const zcore::Size screenSize = ZPOpenGLManager::sharedManager()->getScreenSize();
    x = static_cast<int>(touchU * screenSize.width);
    y = static_cast<int>((1.0f - touchV) * screenSize.height);
}

void SkinEditorScreen::pushPaintEdit()
{
    CustomizeGunScreen::screen()->pushEditWithItem(getSkinnedItem(), ZPItemEditStack::Skin);
}

// ---- touches ----

bool SkinEditorScreen::touchBegin(float x, float y, long touchId)
{
    isStrokePainting = false;
    touchStartX = x;
    touchStartY = y;
    updateTouchPoint(x, y);
    // The scene's nodes are asked first, and the answer is kept until touchEnd, so a touch that a
    // node took does not paint as well.
    touchTakenByNode = touchController ? touchController->touchBegin(x, y, touchId) : false;
    if (!touchTakenByNode && zoomViewer)
        zoomViewer->show();
    return true;
}

bool SkinEditorScreen::touchMove(float x, float y)
{
    using namespace skin_painting_detail;
    bool used = false;
    // Travel adds both axes, so 4 across and 3 down already reach 7. A stroke can start only while
    // the magnifier is still waiting; after that, moving just shifts the point that touchEnd
    // paints.
    if (!isStrokePainting && std::fabs(x - touchStartX) + std::fabs(y - touchStartY) >= kStrokeTravel && zoomViewer &&
        zoomViewer->getCurrentState() == ZoomViewer::Waiting) {
        isStrokePainting = true;
        zoomViewer->setLocked(true);
    }
    if (isStrokePainting && !touchTakenByNode) {
        if (!skinOrb || skinOrb->isInActive()) {
            int px = 0, py = 0;
            storedTouchPixel(px, py);
            if (paintAtScreenPoint(paintMode, px, py, kStrokeRadius))
                hasUnpushedPaint = true;
        }
        used = true;
    }
    // Runs after the stroke step, so a move paints the point stored by the event before it.
    updateTouchPoint(x, y);
    if (touchTakenByNode) {
        if (touchController)
            touchController->touchMove(x, y);
        used = true;
    }
    return used;
}

// The outcomes are tested in order: the touch ends on a node, ends a stroke, closes an open orb,
// or paints as a tap. Testing the orb before the tap keeps the tap that closes it from also
// painting the gun.
bool SkinEditorScreen::touchEnd(float x, float y)
{
    // Tested before hide() is called, since the trigger is meant for a touch that ends with the
    // magnifier shown.
    if (zoomViewer && zoomViewer->getCurrentState() == ZoomViewer::Shown)
        ZPTutorialManager::sharedManager()->reachedTrigger("ZoomPainted");
    if (zoomViewer)
        zoomViewer->hide();
    if (touchTakenByNode) {
        if (touchController)
            touchController->touchEnd(x, y);
    } else if (isStrokePainting) {
        if (zoomViewer)
            zoomViewer->setLocked(false);
    } else if (skinOrb && !skinOrb->isInActive()) {
        hideCustomColor();
        skinOrb->goInactive();
    } else {
        int px = 0, py = 0;
        storedTouchPixel(px, py);
        if (paintAtScreenPoint(paintMode, px, py, 0.0f)) {
            // Cleared before the push, so the block below does not push the same paint a second
            // time.
            hasUnpushedPaint = false;
            pushPaintEdit();
        }
    }
    // touchMove only sets the flag, which makes a whole stroke one history entry. touchBegin and
    // touchCancelled leave it set, so paint from a cancelled stroke is pushed when a later touch
    // ends.
    if (hasUnpushedPaint) {
        hasUnpushedPaint = false;
        pushPaintEdit();
    }
    touchTakenByNode = false;
    isStrokePainting = false;
    return true;
}

bool SkinEditorScreen::touchCancelled(float, float)
{
    // A second finger: the gesture takes over; the stroke state stays for the next touch.
    if (zoomViewer)
        zoomViewer->hide();
    return true;
}

// ---- the zone read-back ----

bool SkinEditorScreen::paintAtScreenPoint(int mode, int x, int y, float radius)
{
    using namespace skin_painting_detail;
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    std::shared_ptr<ZoneSkinValue> paint = skinOrb ? skinOrb->getRootSkinValue() : nullptr;
    const zcore::Size screenSize = gl->getScreenSize();
    const int screenWidth = static_cast<int>(screenSize.width);
    const int screenHeight = static_cast<int>(screenSize.height);

    // The square, shrunk to end one pixel inside the screen.
    const int side = static_cast<int>(2.0f * radius + 1.0f);
    int x0 = static_cast<int>(static_cast<float>(x) - radius);
    if (x0 <= 0)
        x0 = 0;
    const int y0 = static_cast<int>(static_cast<float>(y) - radius);
    // On a screen 100 wide, a stroke at x 98 has x0 93 and a width of 100 - 93 - 1 = 6, so columns
    // 93 to 98 are read.
    const int width = x0 + side + 1 > screenWidth ? screenWidth - x0 - 1 : side;
    const int height = y0 + side + 1 > screenHeight ? screenHeight - y0 - 1 : side;
    // A tap at x 100 on that screen gives a width of -1. No shader, buffer or clear colour has
    // been changed yet, so this return has nothing to restore.
    if (width < 0 || height < 0)
        return false;
    const int count = width * height;

    auto renderScene = [&] {
        if (std::shared_ptr<ZPOpenGLTransformation> camera = skinNodeController ? skinNodeController->getTransform()
                                                                                : nullptr)
            camera->applyOpenGLTransformation();
        gl->clearColorBuffer();
        if (skinNodeController)
            skinNodeController->render();
    };

    // Zone pass: every pixel carries its part (red) and zone (blue).
    // Before the preview is built (or while a new one is being made) there is no group to switch.
    const bool hasGroup = skinner && !textureGroupName.empty();
    if (hasGroup) {
        gl->setPrimaryShaderForGroup(textureGroupName, "Basic");
        gl->setRedirectMapForGroup(textureGroupName, redirectTo("SkinInfoMap"));
    }
    gl->bindFrameBuffer(kFrameBuffer);
    gl->setFullScreenViewport();
    // The background must be transparent: with zeros in red and blue it would otherwise count as
    // part 0, zone 0. In the colour pass, four zero bytes mean that nothing was drawn there.
    gl->setClearColor(zcore::Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    ZPPixelBlock zonePixels;
    {
        ZPScopedBlendMode replace(ZPBlendMode::Normal);
        renderScene();
        gl->readPixels(kFrameBuffer, x0, y0, width, height, zonePixels);
    }

    // One-byte counters: the largest square (121 pixels) stays below their limit.
    std::array<std::array<uint8_t, kZones>, kParts> counters{};
    for (size_t i = 0; i + 3 < zonePixels.rgba.size(); i += 4) {
        const unsigned char red = zonePixels.rgba[i];
        const unsigned char blue = zonePixels.rgba[i + 2];
        const unsigned char alpha = zonePixels.rgba[i + 3];
        if (alpha > 240 && red < kParts && blue < kZones)
            ++counters[red][blue];
    }
    // A zone must fill a tenth of the square, so a stroke skips zones it barely brushes: 121
    // pixels give ceil(12.1) = 13, a one-pixel tap gives 1.
    const int threshold = static_cast<int>(std::ceil(0.1f * static_cast<float>(count)));

    bool changed = false;
    bool dropperMissed = false;
    for (int part = 0; part < kParts; ++part) {
        if (zoneIndexToItemPath.count(std::to_string(part)) == 0)
            continue;
        for (int zone = 0; zone < kZones; ++zone) {
            // The test for zero matters when the square has shrunk to no pixels: the threshold is
            // then 0 as well, and every zone would pass.
            if (counters[part][zone] < threshold || counters[part][zone] == 0)
                continue;
            // Red 3 and blue 12 give the key "3-12".
            const std::string name = std::to_string(part) + "-" + std::to_string(zone);
            if (!editedSkin)
                editedSkin = std::make_shared<ItemSkinValue>();
            auto found = editedSkin->zones.find(name);
            if (mode == Paint) {
                if (!paint)
                    continue;
                // Painting an equal value is not a change, so a stroke that stays inside one zone
                // does not hand the skin over again on each move.
                if (found == editedSkin->zones.end() || !found->second || *found->second != *paint) {
                    editedSkin->zones[name] = paint->deepCopy();
                    changed = true;
                }
            } else if (mode == Eraser) {
                editedSkin->zones.erase(name);
                changed = true;
            } else if (mode == EyeDropper) {
                // The edited skin holds no value to copy for this zone, so its colour has to be
                // read from the drawn gun in the second pass.
                if (found == editedSkin->zones.end() || !found->second) {
                    dropperMissed = true;
                    continue;
                }
                if (!found->second->materialKey.empty()) {
                    ZPFadingTextPopup::showText("You cannot use the dropper on metal");
                } else {
                    clearFavoriteButton();
                    // Switches the editor's mode only. The parameter is a copy and stays
                    // EyeDropper until this call ends.
                    setPaintMode(Paint);
                    if (skinOrb) {
                        skinOrb->clearSelected();
                        // A copy: later orb edits must not change the gun behind the history.
                        skinOrb->setSelectedSkinValueTo(found->second->deepCopy(), true);
                    }
                }
                break;
            }
        }
    }

    if (mode == EyeDropper && dropperMissed) {
        // Colour pass: the colour the skinner drew under the point, its shine in alpha.
        if (hasGroup) {
            gl->setPrimaryShaderForGroup(textureGroupName, "Basic");
            gl->setRedirectMapForGroup(textureGroupName, redirectTo("ColorMap"));
        }
        ZPPixelBlock colourPixel;
        {
            ZPScopedBlendMode add(ZPBlendMode::Additive);
            renderScene();
            // One pixel is enough: a tap has radius 0, so x0 and y0 are the touched point.
            gl->readPixels(kFrameBuffer, x0, y0, 1, 1, colourPixel);
        }
        const unsigned char* rgba = colourPixel.pixel(0, 0);
        if (rgba && (rgba[0] != 0 || rgba[1] != 0 || rgba[2] != 0 || rgba[3] != 0)) {
            setPaintMode(Paint);
            if (skinOrb) {
                skinOrb->clearSelected();
                auto picked = std::make_shared<ZoneSkinValue>();
                // A fresh zone is a pattern; the picked paint is a plain colour.
                picked->type = ZoneSkinType::Color;
                picked->red = static_cast<float>(rgba[0]) / 255.0f;
                picked->green = static_cast<float>(rgba[1]) / 255.0f;
                picked->blue = static_cast<float>(rgba[2]) / 255.0f;
                picked->shine = static_cast<float>(rgba[3]) / 255.0f;
                skinOrb->setSelectedSkinValueTo(picked, true);
            }
        }
    }

    // The drawing state goes back to normal on this path, or later frames would keep the
    // redirected map and the transparent clear colour.
    gl->setClearColor(clearColor);
    if (hasGroup) {
        gl->setPrimaryShaderForGroup(textureGroupName, "Standard");
        gl->removeRedirectMapForGroup(textureGroupName);
    }
    gl->useShader("Standard");

    if (skinner) {
        // Pushing to the history is left to the caller, which knows whether this was a tap or one
        // step of a stroke.
        if (changed) {
            ZPTutorialManager::sharedManager()->reachedTrigger("GunPainted");
            skinner->setNewSkin(editedSkin, "", ZPTextureGroupSkinner::ZPSkinModeNormal);
        } else {
            skinner->setShowChangesInRender(true);
        }
    }
    return changed;
}
