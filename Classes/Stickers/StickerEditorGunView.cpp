/*
 * Draws a gun in its own node tree and tells the sticker editor what lies under a screen pixel.
 * The order is build, then start, which loads the preview on a later frame and ends in
 * gunViewLoaded; until then the picking methods return empty results. A pick redraws the gun with
 * data in place of its colours, reads a small window back and hands the bytes to the static
 * functions at the end, which need no graphics state. Picks change blending, clear colour and the
 * group's redirect on the shared context, so the order of their restoring steps matters.
 */
#include "Stickers/StickerEditorGunView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Items/NodePreview.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/NodeLight.h"
#include "Rendering/NodeShaderSettings.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPScreen.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/ZPPreviewManager.h"
#include "Skinning/ZPTextureGroupSkinner.h"

namespace gun_view_detail {

constexpr const char* kPreviewType = "FullScreenSkinning";
constexpr const char* kPreviewTag = "FullSceen2";
constexpr const char* kFailedText = "Failed to load preview";
// A radius of r reaches r pixels to both sides of the centre one; a radius of 4 gives 9, so 81
// pixels.
constexpr int kWindow = 2 * StickerEditorGunView::kSampleRadius + 1;

// A positive finite number written in full; anything else is no size.
bool readGunSize(const std::string& text, float& out)
{
    if (text.empty())
        return false;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // make a good number look bad.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Text left over after the number refuses it: "120.5" passes, "120mm" does not. On refusal out
    // keeps its former value.
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(value) || value <= 0.0 ||
        value > 1.0e6)
        return false;
    out = static_cast<float>(value);
    return true;
}

// Makes "Basic" take its colour from a texture already bound to the named shader variable, so the
// drawn pixels carry that texture's data.
nlohmann::json redirectTo(const char* shaderVariable)
{
    nlohmann::json source = nlohmann::json::object();
    source["Type"] = "ShaderVariable";
    source["ShaderVariable"] = shaderVariable;
    nlohmann::json map = nlohmann::json::object();
    map["BasicColor"] = source;
    return map;
}

// Like redirectTo, but the source is the content of a frame buffer, which the sticker pick needs
// because the skinner draws its zones there.
nlohmann::json redirectToFrameBuffer(const std::string& frameBuffer)
{
    nlohmann::json source = nlohmann::json::object();
    source["Type"] = "FrameBuffer";
    source["FrameBuffer"] = frameBuffer;
    nlohmann::json map = nlohmann::json::object();
    map["BasicColor"] = source;
    return map;
}

void standardBlend()
{
    // Alpha has factors of its own so that coverage adds up: 0.5 drawn over 0.5 gives 0.75, where
    // using the source alpha for both would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Takes four bytes per pixel in row order and checks no bounds, so callers must have verified x, y
// and the buffer's size. The casts keep the index from overflowing an int.
bool isZoneOne(const std::vector<uint8_t>& buffer, int width, int x, int y)
{
    return buffer[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 +
                  StickerEditorGunView::kZoneByte] == 1;
}

// Centre of the zone-1 stretch through position at along a line of length pixels; zoneAt
// tells whether a position of the line is zone 1.
template <class ZoneAt>
int centreAlong(int at, int length, ZoneAt zoneAt)
{
    // A start outside the line or outside the zone is returned unchanged, so repeated centring
    // stays where it is.
    if (at < 0 || at >= length || !zoneAt(at))
        return at;
    // low and high become the nearest positions outside the zone. For a zone at 3 to 8 and a start
    // at 5 they are 2 and 9, and the middle is 5. The starting values stand in when the zone runs
    // on to the end of the line: a line of 10 wholly in the zone, from 5, gives 2 and 8.
    int low = at == 0 ? 1 : 2;
    for (int i = at - 1; i >= 1; --i)
        if (!zoneAt(i)) {
            low = i;
            break;
        }
    int high = length - 2;
    for (int i = at + 1; i <= length - 1; ++i)
        if (!zoneAt(i)) {
            high = i;
            break;
        }
    return (low + high) / 2;
}

}  // namespace gun_view_detail

using namespace gun_view_detail;

struct StickerEditorGunView::State {
    std::shared_ptr<ZPItem> item;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> transform;
    std::shared_ptr<ZPTextureGroupSkinner> skinner;
    std::shared_ptr<ItemSkinValue> baseSkin;
    // Keeps the previous load's name after build or start, which is why isLoaded looks at the
    // skinner as well.
    std::string textureGroupName;
    // Not owned. restoreClearColour reads through it during picks, so the screen has to outlive
    // them.
    ZPScreen* owner = nullptr;
    std::function<void()> onLoaded;
    // Callbacks queued for later frames hold it weakly: a view destroyed meanwhile is skipped.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    // Counts loads, so only the completion of the latest preview request is taken.
    int loadNumber = 0;
};

StickerEditorGunView::StickerEditorGunView() : state(std::make_unique<State>()) {}

StickerEditorGunView::~StickerEditorGunView() = default;

bool StickerEditorGunView::build(std::shared_ptr<ZPItem> item)
{
    // The old parts go first, so a build that fails leaves isBuilt false and does not keep the
    // previous gun's view.
    state->controller.reset();
    state->transform.reset();
    state->skinner.reset();
    state->item = std::move(item);
    std::string packageName;
    if (state->item)
        if (std::shared_ptr<ZPBaseResourceInfo> info = state->item->getBaseResourceInfo())
            packageName = info->getPackageName();
    const ZPRow row = packageName.empty() ? ZPRow()
                                          : ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloGun", packageName);
    float width = 0.0f;
    float height = 0.0f;
    // A camera over a gun of no size divides by zero; such a gun gets no view.
    if (!row.exists || !readGunSize(row["widthInMM"], width) || !readGunSize(row["heightInMM"], height)) {
        ZPLogMessage("StickerEditorGunView build: no usable gun size for " + packageName + " (" + row["widthInMM"] +
                     " x " + row["heightInMM"] + ")");
        ZPShowMessage(kFailedText, "Error");
        return false;
    }
    state->controller = ZPNodeController::createNodeController();
    // The camera's area is the gun's size in millimetres, so node positions in this tree are in
    // the same unit.
    state->transform =
        std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0.0f, 0.0f, width, height), 0.15f, 0.0f, false, false);
    state->controller->setTransform(state->transform);
    return true;
}

bool StickerEditorGunView::isBuilt() const { return state->controller != nullptr; }

// Without a successful build this only logs, and onLoaded is not called. A null item keeps the one
// given to build.
void StickerEditorGunView::start(ZPScreen& owner, std::shared_ptr<ZPItem> item, std::function<void()> onLoaded)
{
    if (!state->controller) {
        ZPLogMessage("StickerEditorGunView start: no gun view was built; nothing to load");
        return;
    }
    if (item)
        state->item = std::move(item);
    state->owner = &owner;
    state->onLoaded = std::move(onLoaded);
    ZPQuickStatusScreen::addQuickStatusScreenWithTitle("LOADING");
    state->controller->removeAllNodes();
    // With the skinner gone isLoaded turns false, so picks made during the load return empty
    // results and don't read a half-built view.
    state->skinner.reset();
    // Raising the number makes completions of earlier requests stale.
    ++state->loadNumber;
    std::weak_ptr<int> alive = state->alive;
    // The block captures this, so it tests the weak token before touching the view.
    owner.runBlockNextFrame([this, alive] {
        if (alive.lock())
            loadGunView();
    });
}

void StickerEditorGunView::loadGunView()
{
    if (!state->controller)
        return;
    // The manager that draws the full-screen preview exists from its first use.
    ZPPreviewManager::sharedManager();
    nlohmann::json options = nlohmann::json::object();
    options["ShowWaitingNode"] = false;
    options["HighPriority"] = true;
    std::weak_ptr<int> alive = state->alive;
    const int load = state->loadNumber;
    NodePreview::createPreviewWithName(
        "", state->controller->getRootNode(), state->item, kPreviewTag, kPreviewType, ZPPreviewDeliveryMemory, options,
        [this, alive, load] {
            // The token has to be tested first, since reading state through a destroyed view would
            // be invalid. A request made under number 1 that finishes after start has counted to 2
            // is ignored.
            if (alive.lock() && load == state->loadNumber)
                gunViewLoaded();
        },
        [alive](const std::string&) {
            if (!alive.lock())
                return;
            ZPQuickStatusScreen::removeQuickStatusScreen();
            ZPShowMessage(kFailedText, "Error");
        });
}

void StickerEditorGunView::gunViewLoaded()
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->setStartThreadState();
    addLightsAndShaderSettings();
    // The group name comes before the skinner because the skinner is created for that group, and
    // the shader settings below address the same group.
    state->textureGroupName = ZPPreviewManager::getFileNameForForType(kPreviewType, state->item, kPreviewTag);
    nlohmann::json noZones;
    state->skinner = std::make_shared<ZPTextureGroupSkinner>(
        state->transform ? state->transform->getCurrentPPM() : 0.0f, std::make_shared<ItemSkinValue>(), noZones,
        state->textureGroupName, true);
    // The skinner starts on an empty skin; the item's unified skin is set afterwards and kept, so
    // baseSkin() can return the gun as it was loaded.
    state->baseSkin = state->item ? state->item->getUnifiedSkinFromTree() : std::make_shared<ItemSkinValue>();
    state->skinner->setShowChangesInRender(true);
    state->skinner->setNewSkin(state->baseSkin, "", ZPTextureGroupSkinner::ZPSkinModeNormal);
    gl->setPrimaryShaderForGroup(state->textureGroupName, "Standard");
    gl->useShader("Standard");
    ZPQuickStatusScreen::removeQuickStatusScreen();
    // Called last, so the callback finds the skinner and the base skin in place.
    if (state->onLoaded)
        state->onLoaded();
}

void StickerEditorGunView::addLightsAndShaderSettings()
{
    if (!state->controller)
        return;
    static const nlohmann::json light = nlohmann::json::parse(R"({
        "Type": "Light", "ShaderName": "Standard",
        "XMoveFrequency": 0.2, "XMoveAmplitude": 350, "YMoveFrequency": 0.4, "YMoveAmplitude": 220,
        "ZMoveFrequency": 1.5, "ZMoveAmplitude": 40, "Transformation": {"Position": [-500, 500, 900]}})");
    // Both lights copy the same movement and position, and differ in shader names and strength.
    // The second has intensity 0.0.
    nlohmann::json first = light;
    first["PositionShaderName"] = "light1Position";
    first["IntensityShaderName"] = "light1Intensity";
    first["Intensity"] = 0.6;
    nlohmann::json second = light;
    second["PositionShaderName"] = "light2Position";
    second["IntensityShaderName"] = "light2Intensity";
    second["Intensity"] = 0.0;
    static const nlohmann::json settings = nlohmann::json::parse(
        R"({"Type": "ShaderSettings", "Ambient": 0.6, "Specular": 1.3, "Diffused": 1.7, "Shine": 16})");
    std::weak_ptr<NodeBase> root = state->controller->getRootNode();
    ZPNodeFactory::createAndLoad<NodeLight>("MyLight", root, first);
    ZPNodeFactory::createAndLoad<NodeLight>("MyLight2", root, second);
    ZPNodeFactory::createAndLoad<NodeShaderSettings>("ShaderSettings", root, settings);
}

bool StickerEditorGunView::isLoaded() const { return state->skinner != nullptr && !state->textureGroupName.empty(); }

void StickerEditorGunView::render()
{
    if (!state->controller)
        return;
    // The transformation belongs to the shared GL state, so it is applied right before drawing;
    // otherwise the gun would be drawn with the camera used last.
    state->transform->applyOpenGLTransformation();
    state->controller->render();
}

void StickerEditorGunView::advanceByTime(float seconds)
{
    if (!state->controller)
        return;
    state->controller->advanceByTime(seconds);
    state->transform->advanceTime(seconds);
}

// Scales hardware coordinates to screen pixels and turns y over, because OpenGL counts rows from
// the bottom. With hardware 1000 by 500 and a screen of 2000 by 1000, (250, 100) becomes (500,
// 800).
StickerScreenPixel StickerEditorGunView::screenToPixel(float x, float y)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    const zcore::Size screen = gl->getScreenSize();
    const float hw = gl->GetHardwareWidth();
    const float hh = gl->GetHardwareHeight();
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(hw > 0.0f) || !(hh > 0.0f))
        return {};
    return {x / hw * screen.width, (1.0f - y / hh) * screen.height};
}

// ---- picking passes ----

namespace gun_view_detail {

struct ScreenPixels {
    int width = 0;
    int height = 0;
};

ScreenPixels screenPixels()
{
    const zcore::Size size = ZPOpenGLManager::sharedManager()->getScreenSize();
    // A size of 0 by 0 stands for an unusable screen, and the callers refuse it. The negated tests
    // catch NaN too, and the upper limit keeps the casts to int defined.
    if (!(size.width >= 1.0f) || !(size.height >= 1.0f) || size.width > 1.0e5f || size.height > 1.0e5f)
        return {};
    return {static_cast<int>(size.width), static_cast<int>(size.height)};
}

}  // namespace gun_view_detail

namespace gun_view_detail {

// Draws the gun view alone with "Basic" reading its colour from redirect, reads the rectangle
// back, and puts the group's program and the skinner's own redirect back.
void drawPickingPass(const std::string& group, const nlohmann::json& redirect, ZPNodeController& controller,
                     ZPOpenGLTransformation& transform, int x, int y, int width, int height, ZPPixelBlock& out)
{
    const ScreenPixels viewport = screenPixels();
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    const ZPOpenGLManager::ScreenPixelsWanted readsBack(gl);
    gl->setPrimaryShaderForGroup(group, "Basic");
    gl->setRedirectMapForGroup(group, redirect);
    transform.applyOpenGLTransformation();
    // Only the pixels read back matter: a window's pass fills 81 pixels, not the whole screen.
    // (A whole-screen pass stays unscissored: its clear is then the renderer's fast one.)
    const bool window = x > 0 || y > 0 || width < viewport.width || height < viewport.height;
    // The scissor state belongs to whoever drew before, so it is saved here and put back after the
    // read.
    const bool scissored = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    if (window) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, width, height);
    }
    // glClear obeys the scissor box, so a window's pass clears that window alone.
    glClear(GL_COLOR_BUFFER_BIT);
    controller.render();
    // Sprites are collected in batches. Both the sprite manager's draws and the open batch have to
    // be issued before the read, or the gun would be missing from the pixels.
    ZPSpriteManager::sharedManager()->executeDraw();
    gl->flushSpriteBatch();
    glFinish();
    gl->readPixels("Front", x, y, width, height, out);
    if (window) {
        glScissor(box[0], box[1], box[2], box[3]);
        if (!scissored)
            glDisable(GL_SCISSOR_TEST);
    }
    gl->setPrimaryShaderForGroup(group, "Standard");
    // This drops the skinner's redirect along with the picking one; each picking method calls
    // restoreSkinnerRedirect afterwards to bring it back.
    gl->removeRedirectMapForGroup(group);
    gl->useShader("Standard");
}

// The window of a pass around (px, py); false on a screen smaller than the window.
bool passWindow(int px, int py, StickerEditorGunView::WindowOrigin& origin)
{
    // The check comes first because sampleWindowOrigin can't fit a whole window into a shorter
    // screen, and the pass would then read past its edge.
    const ScreenPixels screen = screenPixels();
    if (screen.width < kWindow || screen.height < kWindow)
        return false;
    origin = StickerEditorGunView::sampleWindowOrigin(px, py, StickerEditorGunView::kSampleRadius, screen.width,
                                                      screen.height);
    return true;
}

}  // namespace gun_view_detail

// The skin-info pass into the screen's frame buffer, cleared to no zone.
void StickerEditorGunView::zonePass(int x, int y, int width, int height, ZPPixelBlock& block)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->bindFrameBuffer("Front");
    gl->setFullScreenViewport();
    // Pixels the gun does not cover keep this colour, so they read as zone 0.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    drawPickingPass(state->textureGroupName, redirectTo("SkinInfoMap"), *state->controller, *state->transform, x, y,
                    width, height, block);
}

int StickerEditorGunView::pickZoneAt(int px, int py)
{
    WindowOrigin origin;
    if (!isLoaded() || !passWindow(px, py, origin))
        return 0;
    ZPPixelBlock block;
    zonePass(origin.x, origin.y, kWindow, kWindow, block);
    // Wipes the zone data from the frame buffer so that it isn't left there as picture content.
    glClear(GL_COLOR_BUFFER_BIT);
    restoreSkinnerRedirect();
    return dominantValue(block.rgba, kSampleRadius, kZoneByte);
}

int StickerEditorGunView::pickStickerIndexAt(std::shared_ptr<ItemSkinValue> skin, int px, int py)
{
    WindowOrigin origin;
    if (!isLoaded() || !passWindow(px, py, origin))
        return 0;
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    // Has the skinner draw sticker zones into its own frame buffer, which the pass below then
    // spreads over the gun. Nothing in this method puts the skinner back to ZPSkinModeNormal, so
    // that is up to the caller.
    state->skinner->setNewSkin(skin ? skin : std::make_shared<ItemSkinValue>(), "",
                               ZPTextureGroupSkinner::ZPSkinModeStickerZones);
    gl->setFullScreenViewport();
    // Adds the source unscaled; blending by alpha would change the index values.
    glBlendFunc(GL_ONE, GL_ONE);
    ZPPixelBlock block;
    drawPickingPass(state->textureGroupName, redirectToFrameBuffer(state->skinner->getPrimaryFrameBufferName()),
                    *state->controller, *state->transform, origin.x, origin.y, kWindow, kWindow,
                    block);
    restoreClearColour();
    standardBlend();
    restoreSkinnerRedirect();
    return dominantValue(block.rgba, kSampleRadius);
}

// Returns the skin position under a pixel, averaged over the window. reference is a position the
// result should stay close to, with (0, 0) meaning there is none.
StickerSkinPosition StickerEditorGunView::readSkinPositionAt(int px, int py, StickerSkinPosition reference)
{
    WindowOrigin origin;
    if (!isLoaded() || !passWindow(px, py, origin))
        return {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // All four bytes of an offset pixel are data, and alpha holds the coarse part of v. Blending
    // by alpha would multiply the u bytes by it.
    glBlendFunc(GL_ONE, GL_ONE);
    ZPPixelBlock block;
    drawPickingPass(state->textureGroupName, redirectTo("OffsetMap"), *state->controller, *state->transform,
                    origin.x, origin.y, kWindow, kWindow, block);
    // Must come before the glClear further down, which is meant to fill with the owner's colour.
    restoreClearColour();
    standardBlend();
    const StickerSkinPosition result = averageOffsetSamples(block.rgba, kSampleRadius, reference);
    glClear(GL_COLOR_BUFFER_BIT);
    restoreSkinnerRedirect();
    return result;
}

std::vector<uint8_t> StickerEditorGunView::readSkinInfoScreen()
{
    const ScreenPixels screen = screenPixels();
    if (!isLoaded() || screen.width < 1 || screen.height < 1)
        return {};
    ZPPixelBlock block;
    zonePass(0, 0, screen.width, screen.height, block);
    standardBlend();
    restoreSkinnerRedirect();
    // Callers index the bytes by the screen's size, so a read of another size is turned into an
    // empty result.
    if (block.width != screen.width || block.height != screen.height)
        return {};
    // A member of a local object is not moved on return by itself; without std::move the whole
    // screen would be copied.
    return std::move(block.rgba);
}

StickerScreenPixel StickerEditorGunView::findPlaceForNewSticker()
{
    const ScreenPixels screen = screenPixels();
    const std::vector<uint8_t> buffer = readSkinInfoScreen();
    // A failed read gives an empty buffer and ends here. On an unusable screen both sides are 0
    // and pass, and placeInZoneOne then refuses the zero width.
    if (buffer.size() != static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height) * 4)
        return {};
    return placeInZoneOne(buffer, screen.width, screen.height);
}

void StickerEditorGunView::restoreClearColour()
{
    // Before start there is no owner, so transparent black is used.
    const zcore::Vec4 colour = state->owner ? state->owner->clearColor : zcore::Vec4(0.0f, 0.0f, 0.0f, 0.0f);
    glClearColor(colour.x, colour.y, colour.z, colour.w);
}

// Setting the flag to true again looks idle, but it makes the skinner install its redirect anew. A
// skinner that isn't showing its changes is left alone.
void StickerEditorGunView::restoreSkinnerRedirect()
{
    // Removing the group's redirect also drops the skinner's, which shows the skin: without
    // it the gun would show unskinned until the next skin draw.
    if (state->skinner && state->skinner->showChangesInRender())
        state->skinner->setShowChangesInRender(true);
}

// ---- the view's parts ----

std::shared_ptr<ZPTextureGroupSkinner> StickerEditorGunView::skinner() const { return state->skinner; }
// Null before a successful build, and again after one that fails.
std::shared_ptr<ZPNodeController> StickerEditorGunView::gunNodeController() const { return state->controller; }
std::shared_ptr<ZPOpenGLTransformation> StickerEditorGunView::gunTransform() const { return state->transform; }
const std::string& StickerEditorGunView::textureGroupName() const { return state->textureGroupName; }
std::shared_ptr<ItemSkinValue> StickerEditorGunView::baseSkin() const { return state->baseSkin; }

// ---- pure steps ----

StickerEditorGunView::WindowOrigin StickerEditorGunView::sampleWindowOrigin(int px, int py, int r, int width,
                                                                            int height)
{
    // A window that would cross an edge is shifted, not cut, so it keeps its full pixel count.
    // With r = 4 and a width of 100, px 50 starts at 46, px 2 at 0 and px 98 at 91, not 94.
    const int side = 2 * r + 1;
    auto inside = [side, r](int at, int length) {
        int origin = std::max(at - r, 0);
        if (origin + side > length)
            origin = length - side;
        return std::max(origin, 0);
    };
    return {inside(px, width), inside(py, height)};
}

// Returns the value that fills at least two thirds of the window, or 0. At r = 4 that means 54 of
// 81 pixels, so 50 pixels of value 3 are not enough. This keeps blended pixels at a border from
// naming a wrong zone.
int StickerEditorGunView::dominantValue(const std::vector<uint8_t>& pixels, int r, int byte)
{
    const int n = (2 * r + 1) * (2 * r + 1);
    if (r < 0 || byte < 0 || byte > 3 || pixels.size() < static_cast<std::size_t>(n) * 4)
        return 0;
    std::array<int, 64> counts{};
    for (int i = 0; i < n; ++i) {
        const uint8_t value = pixels[static_cast<std::size_t>(i) * 4 + static_cast<std::size_t>(byte)];
        // Values from 64 up are not counted, yet they remain in n and so still weigh against a
        // majority.
        if (value < 64)
            ++counts[value];
    }
    int best = 0;
    for (int value = 1; value < 64; ++value)
        if (counts[value] > counts[best])
            best = value;
    return static_cast<double>(n) / 1.5 <= counts[best] ? best : 0;
}

StickerSkinPosition StickerEditorGunView::decodeOffsetPixel(const uint8_t* pixel)
{
    auto decode = [](uint8_t low, uint8_t high) {
        // The high byte counts steps of 4 and the low byte sixty-fourths, both in units of 1/1024.
        // On odd steps the low byte runs backwards, so it does not jump at a step's border: high
        // 10 with low 255 gives 43.984, and high 11 with low 255 gives 44. High 10 with low 128 is
        // 42, or about 0.041.
        const double value = high % 2 == 0 ? 4.0 * high + low / 64.0 : 4.0 * high + 3.984375 - low / 64.0;
        return static_cast<float>(value) * (1.0f / 1024.0f);
    };
    return {decode(pixel[0], pixel[1]), decode(pixel[2], pixel[3])};
}

StickerSkinPosition StickerEditorGunView::averageOffsetSamples(const std::vector<uint8_t>& pixels, int r,
                                                               StickerSkinPosition reference)
{
    const int n = (2 * r + 1) * (2 * r + 1);
    if (r < 0 || pixels.size() < static_cast<std::size_t>(n) * 4)
        return {};
    std::vector<StickerSkinPosition> samples;
    samples.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const uint8_t* pixel = &pixels[static_cast<std::size_t>(i) * 4];
        // Both u bytes at 0 mark a pixel the gun did not cover, so it is not taken as a position.
        if (pixel[0] != 0 || pixel[1] != 0)
            samples.push_back(decodeOffsetPixel(pixel));
    }
    // At least half the window has to lie on the gun: 41 of 81 pixels pass, 40 do not.
    if (static_cast<int>(samples.size()) * 2 < n)
        return {};
    StickerSkinPosition centre = reference;
    // Without a reference the mean of the samples serves as the centre.
    if (centre.u == 0.0f && centre.v == 0.0f) {
        double u = 0.0;
        double v = 0.0;
        for (const StickerSkinPosition& sample : samples) {
            u += sample.u;
            v += sample.v;
        }
        centre = {static_cast<float>(u / samples.size()), static_cast<float>(v / samples.size())};
    }
    // The squared distance sorts the same way as the distance, so no root is taken.
    auto distance = [centre](const StickerSkinPosition& s) {
        const float du = s.u - centre.u;
        const float dv = s.v - centre.v;
        return du * du + dv * dv;
    };
    // Neighbouring pixels can lie far apart on the skin where two parts of the gun meet. Sorting
    // by distance lets the average use samples near the centre and leave the far ones out.
    std::stable_sort(samples.begin(), samples.end(),
                     [&](const StickerSkinPosition& a, const StickerSkinPosition& b) { return distance(a) < distance(b); });
    // The nearest fifth is averaged: 81 samples give 16, and 41 give 8.
    const std::size_t k = samples.size() / 5;
    double u = 0.0;
    double v = 0.0;
    for (std::size_t i = 0; i < k; ++i) {
        u += samples[i].u;
        v += samples[i].v;
    }
    return {static_cast<float>(u / k), static_cast<float>(v / k)};
}

int StickerEditorGunView::centreInRow(const std::vector<uint8_t>& buffer, int width, int height, int x, int y)
{
    // A bad row or a short buffer returns x unchanged; x itself is checked in centreAlong.
    if (y < 0 || y >= height || buffer.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return x;
    return centreAlong(x, width, [&](int column) { return isZoneOne(buffer, width, column, y); });
}

int StickerEditorGunView::centreInColumn(const std::vector<uint8_t>& buffer, int width, int height, int x, int y)
{
    // Here x is the fixed coordinate and is checked, while centreAlong checks y as the moving one.
    if (x < 0 || x >= width || buffer.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return y;
    return centreAlong(y, height, [&](int row) { return isZoneOne(buffer, width, x, row); });
}

// Looks for the longest horizontal stretch of zone 1 on about a hundred rows, then moves its
// middle toward the centre of the zone. A height of 1080 gives a step of 10, so 108 rows are read.
StickerScreenPixel StickerEditorGunView::placeInZoneOne(const std::vector<uint8_t>& buffer, int width, int height)
{
    if (width <= 0 || height <= 0 ||
        buffer.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return {};
    // Under 100 rows the hundredth is 0; a step of 0 would never leave the first row.
    const int step = std::max(1, height / 100);
    int longest = 0;
    int bestX = 0;
    int bestY = 0;
    for (int y = 0; y < height; y += step) {
        int run = 0;
        for (int k = 0; k < width; ++k) {
            if (isZoneOne(buffer, width, k, y)) {
                ++run;
                continue;
            }
            if (run > longest) {
                longest = run;
                // k is the first pixel past the run, so half the run is taken back: pixels 10 to
                // 19 end at k = 20 and give 15.
                bestX = k - run / 2;
                bestY = y;
            }
            run = 0;
        }
    }
    // Centring in one direction changes the line measured in the other, so the two alternate for
    // ten rounds. The column goes first because x is already the middle of its row's run.
    for (int i = 0; i < 10; ++i) {
        bestY = centreInColumn(buffer, width, height, bestX, bestY);
        bestX = centreInRow(buffer, width, height, bestX, bestY);
    }
    return {static_cast<float>(bestX), static_cast<float>(bestY)};
}
