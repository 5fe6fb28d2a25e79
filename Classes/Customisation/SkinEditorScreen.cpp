/*
 * Runs a full-screen editor in which a gun's skin is repainted on a live preview. showForItem()
 * stores the gun and shows the screen, didLoadAll() builds the preview's own node tree and camera
 * and looks up the layout's nodes, and start() empties that tree and requests a new preview for
 * the next frame. previewBuilt() creates the skinner, and until then setEditedSkin() has no
 * effect. Taps and slider moves arrive as activity strings in handleNodeActivity(), which passes
 * them to the orb, the tools or the material browser. Browser content is built in pendingPanel
 * before the selector's transition starts. getSkinnedItem() writes editedSkin back into the gun.
 */
#include "Customisation/SkinEditorScreen.h"

#include <cmath>

#include "Actions/ZPActionController.h"
#include "Product/ZPProductConfigManager.h"
#include "Customisation/CustomColorScreen.h"
#include "Customisation/HubEditorOptions.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Foundation/ZPString.h"
#include "Items/NodePreview.h"
#include "Items/ZPItem.h"
#include "Items/ZoomViewer.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPFileManager.h"
#include "Rendering/NodeLight.h"
#include "Rendering/NodeShaderSettings.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Screens/ZPOptionSelectScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPTutorialManager.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/ZPPreviewManager.h"
#include "Skinning/ZPTextureGroupSkinner.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeSlider.h"

using nlohmann::json;

namespace skin_editor_detail {
const char* const kScreenName = "SkinEditorScreen";

void trigger(const std::string& name)
{
    ZPTutorialManager::sharedManager()->reachedTrigger(name);
}

zcore::Vec4 hspColour(float hue, float saturation, float brightness)
{
    float r = 0.0f, g = 0.0f, b = 0.0f;
    ZPMath::HSPtoRGB(hue, saturation, brightness, &r, &g, &b);
    return zcore::Vec4(r, g, b, 1.0f);
}

// Only the colour is filled in; key and name stay empty, rarity stays 0 and the swatch is
// unlocked, as the SwatchItem defaults give them.
void appendSwatch(MaterialPanel& panel, const zcore::Vec4& colour)
{
    auto swatch = std::make_shared<SwatchItem>();
    swatch->color = colour;
    panel.items.push_back(std::move(swatch));
}

// A light of the preview scene; the amplitudes and the position stay JSON integers.
json lightDescription(double intensity, const char* positionName, const char* intensityName)
{
    // nlohmann reads a braced list of string-keyed pairs as an object and the inner {-500, 500,
    // 900} as an array, so Position becomes a three-element array inside a Transformation object.
    return json{{"Type", "Light"},
                {"ShaderName", "Standard"},
                {"PositionShaderName", positionName},
                {"IntensityShaderName", intensityName},
                {"Intensity", intensity},
                {"XMoveFrequency", 0.2},
                {"XMoveAmplitude", 350},
                {"YMoveFrequency", 0.4},
                {"YMoveAmplitude", 220},
                {"ZMoveFrequency", 1.5},
                {"ZMoveAmplitude", 40},
                {"Transformation", {{"Position", {-500, 500, 900}}}}};
}

// The bundle's palette file; null when it is missing or does not parse.
json readPaintColors()
{
    // Both failure paths give a null json, which buildSwatchPanel() passes over because null is
    // not structured.
    const std::string path = ZPFileManager::getBundlePathForFile("PaintColors.json");
    if (path.empty())
        return json();
    json parsed = ZPJSON::parseOutside(ZPString::readFromFile(path));
    if (parsed.is_discarded()) {
        ZPLogMessage("SkinEditorScreen: PaintColors.json does not parse; only the built-in swatches are offered");
        return json();
    }
    return parsed;
}

// The first three numbers of an entry, or false.
bool paletteEntry(const json& entry, zcore::Vec4& colour)
{
    // Elements after the third are ignored: [0.2, 0.4, 0.6, 0.5] gives that colour with alpha 1,
    // not 0.5.
    if (!entry.is_array() || entry.size() < 3)
        return false;
    // The types are checked before the reads because get<float>() throws on a non-number. The
    // output is written after the whole check, so a rejected entry leaves it unchanged.
    for (int i = 0; i < 3; ++i)
        if (!entry[static_cast<size_t>(i)].is_number())
            return false;
    colour = zcore::Vec4(entry[0].get<float>(), entry[1].get<float>(), entry[2].get<float>(), 1.0f);
    return true;
}
}  // namespace skin_editor_detail

SkinEditorScreen::SkinEditorScreen()
{
    screenLayer = 20.1f;
    coversScreensBelow = true;
    passesTouchesThrough = false;
    // Stopping keeps the loaded nodes, so stop() and start() can alternate without unloadAll() in
    // between; start() therefore clears the old preview itself.
    unloadOnStop = false;
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    // This camera is separate from skinTransformation, which didLoadAll() creates for the gun
    // preview.
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    // The palette is read once, at construction; buildSwatchPanel() reuses the parsed value each
    // time it runs.
    paintColors = skin_editor_detail::readPaintColors();
}

SkinEditorScreen::~SkinEditorScreen() = default;

SkinEditorScreen* SkinEditorScreen::screen()
{
    return sharedScreen<SkinEditorScreen>(skin_editor_detail::kScreenName);
}

// ---- the hub's calls ----

void SkinEditorScreen::showForItem(std::shared_ptr<ZPItem> item, std::shared_ptr<KaloContest> contest, json options)
{
    // The gun and contest are stored before show(), because the preview request that start()
    // schedules reads item.
    SkinEditorScreen* shown = screen();
    shown->item = std::move(item);
    shown->contest = std::move(contest);
    shown->show();
    mergeHubEditorOptions(shown->screenData, options);
}

// Edits the stored gun in place and returns that same pointer, not a copy. Without an edited skin
// the gun comes back as it is, and without a gun the result is null. Illegal data is removed after
// the write, so that the cleaning covers the skin just written.
std::shared_ptr<ZPItem> SkinEditorScreen::getSkinnedItem()
{
    if (editedSkin && item) {
        item->setUnifiedSkinIntoTree(editedSkin);
        item->removeIllegalSkinData();
    }
    return item;
}

// start() drops the skinner and previewBuilt() makes the next one, so a call between the two
// leaves editedSkin as it was.
void SkinEditorScreen::setEditedSkin(std::shared_ptr<ItemSkinValue> skin)
{
    if (!skinner)
        return;
    editedSkin = std::move(skin);
    skinner->setNewSkin(editedSkin, "", ZPTextureGroupSkinner::ZPSkinModeNormal);
}

// ---- activities ----

bool SkinEditorScreen::takePanelActivity()
{
    // Lives as long as the process; the first switch is taken and starts it.
    static std::unique_ptr<ZPSimpleTimer> timer;
    if (!timer) {
        timer = std::make_unique<ZPSimpleTimer>();
        return true;
    }
    // Peeking does not restart the timer; only a taken switch does. With taps at 0, 0.5 and 0.8
    // seconds the first is taken, the second is refused (0.5 is not above 0.7), and the third is
    // taken because the refusal did not restart the wait. The metal, colour and pattern buttons
    // share this one timer, so a quick change from one to another is refused as well.
    if (timer->PeekElapsedTime() > kPanelDebounce) {
        timer->Reset();
        return true;
    }
    return false;
}

// Compares the activity with each known name in turn, and the first match returns. Node members
// are tested before use, since unloadAll() clears them.
bool SkinEditorScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                          const NodeActivityData& data)
{
    using namespace skin_editor_detail;
    // Reads a slider's number from the activity's data. A missing or non-numeric payload gives
    // false and leaves the target unchanged.
    auto sliderValue = [&](float& value) {
        const json* payload = data.expectJSON(activity, kScreenName);
        if (!payload || !payload->is_number())
            return false;
        value = payload->get<float>();
        return true;
    };
    if (activity == "helpMoveTouched") {
        ZPFadingTextPopup::showText("Touch And Drag to Postition Texture");
        return false;
    }
    if (activity == "helpScaleTouched") {
        ZPFadingTextPopup::showText("Pinch to Scale Texture");
        return false;
    }
    if (activity == "helpRotateTouched") {
        ZPFadingTextPopup::showText("Touch and Rotate to Rotate Texture");
        return false;
    }
    if (activity == "backgroundTapped" || activity == "minimizeOrbTapped") {
        hideCustomColor();
        if (skinOrb)
            skinOrb->goInactive();
        return true;
    }
    if (activity == "randomizeColorsButtonTapped") {
        randomizeColors();
        return false;
    }
    if (activity == "swatchesButtonTapped") {
        hideCustomColor();
        // The panel is built before the transition starts, because the selector takes its new
        // content from pendingPanel when it rebuilds. The table-driven loads further down keep the
        // same order.
        buildSwatchPanel();
        if (scrollSelector)
            scrollSelector->startTransition();
        setColorTab(0);
        return true;
    }
    if (activity == "customButtonTapped") {
        showCustomColor();
        setColorTab(4);
        if (scrollSelector)
            scrollSelector->startTransition();
        return true;
    }
    // One row for each button that loads a list and then marks its tab. The member pointers let
    // colour and pattern buttons share one code path while setting different tab rows.
    struct TabbedLoad {
        const char* activity;
        bool hidesCustomColor;
        void (SkinEditorScreen::*load)();
        void (SkinEditorScreen::*setTab)(int);
        int tab;
    };
    static const TabbedLoad loads[] = {
        {"activeButtonTapped", true, &SkinEditorScreen::loadActiveColors, &SkinEditorScreen::setColorTab, 6},
        {"favoriteColorsButtonTapped", true, &SkinEditorScreen::loadFavoriteColors, &SkinEditorScreen::setColorTab, 1},
        {"favoritePatternsButtonTapped", false, &SkinEditorScreen::loadFavoritePatterns,
         &SkinEditorScreen::setPatternTab, 1},
        {"normalPatternsButtonTapped", false, &SkinEditorScreen::loadPatterns, &SkinEditorScreen::setPatternTab, 0},
        {"ownedButtonTapped", false, &SkinEditorScreen::loadOwnedPatterns, &SkinEditorScreen::setPatternTab, 5},
    };
    for (const TabbedLoad& load : loads) {
        if (activity != load.activity)
            continue;
        // The colour lists close the custom colour picker. The pattern lists leave it alone, as
        // patternPannelSelected hides it when it opens their panel.
        if (load.hidesCustomColor)
            hideCustomColor();
        (this->*load.load)();
        if (scrollSelector)
            scrollSelector->startTransition();
        (this->*load.setTab)(load.tab);
        return true;
    }
    if (activity == "searchButtonTapped") {
        ZPInputScreen::showPopup("Search For Pattern", {"Search For"}, {"SEARCH"}, true,
                                 [](int button, std::vector<std::string> values) {
                                     // Button -1 means no search was made. The size test guards
                                     // values[0], so an unexpected number of fields is ignored
                                     // too.
                                     if (button != -1 && values.size() == 1) {
                                         // The callback runs after this method has returned, so it
                                         // captures nothing and fetches the shared screen by name.
                                         SkinEditorScreen* editor = SkinEditorScreen::screen();
                                         editor->searchPatterns(values[0]);
                                         if (editor->scrollSelector)
                                             editor->scrollSelector->startTransition();
                                         editor->setPatternTab(3);
                                     }
                                     return true;
                                 },
                                 -1);
        return true;
    }
    if (activity == "categoriesButtonTapped") {
        ZPOptionSelectScreen::ShowWithTitles("SORT BY", getPatternCategories(), {}, true,
                                             [](std::string text, int) {
                                                 // Going back arrives as this text in place of a
                                                 // category name, so it must be filtered out before
                                                 // loadPatternCategory() sees it.
                                                 if (text == "BACK_PRESSED")
                                                     return;
                                                 SkinEditorScreen* editor = SkinEditorScreen::screen();
                                                 editor->loadPatternCategory(text);
                                                 if (editor->scrollSelector)
                                                     editor->scrollSelector->startTransition();
                                                 editor->setPatternTab(2);
                                             });
        return true;
    }
    if (activity == "addFavoriteButtonTapped") {
        toggleFavorite();
        return false;
    }
    if (activity == "paintButtonTapped") {
        setPaintMode(Paint);
        return true;
    }
    if (activity == "eraserButtonTapped") {
        setPaintMode(Eraser);
        return true;
    }
    if (activity == "eyeDropperButtonTapped") {
        setPaintMode(EyeDropper);
        return true;
    }
    if (activity == "setGlossWithValue" || activity == "setTransparencyWithValue" ||
        activity == "setArcGlossWithValue") {
        float value = 0.0f;
        // An unusable payload still counts as handled and changes nothing, not even the favourite
        // button.
        if (!sliderValue(value))
            return true;
        clearFavoriteButton();
        if (!skinOrb)
            return true;
        // Gloss and transparency go to the orb's root, while arc gloss changes the shine of the
        // selected skin value and hands that value back to the orb. With nothing selected, the arc
        // gloss move has no effect.
        if (activity == "setGlossWithValue") {
            skinOrb->setRootGlossTo(value);
        } else if (activity == "setTransparencyWithValue") {
            skinOrb->setRootAlphaTo(value);
        } else if (std::shared_ptr<ZoneSkinValue> copy = skinOrb->getSelectedSkinValue()) {
            copy->shine = value;
            skinOrb->setSelectedSkinValueTo(copy, true);
        }
        return true;
    }
    if (activity == "metalPanelSelected") {
        if (!takePanelActivity())
            return false;
        hideCustomColor();
        showPanel(3, 0);
        return true;
    }
    if (activity == "colorPanelSelected") {
        if (!takePanelActivity())
            return false;
        // Reopens the colour tab used last. Unlike the metal and pattern buttons, this one does
        // not hide the custom colour picker, whose own tab is 4.
        showPanel(1, colorTab);
        return true;
    }
    if (activity == "patternPannelSelected") {
        if (!takePanelActivity())
            return false;
        hideCustomColor();
        // Tab 3 holds search results, which are not reopened. The tab is reset first because
        // showPanel() is given patternTab on the next call.
        if (patternTab == 3)
            setPatternTab(0);
        showPanel(2, patternTab);
        trigger("PatternButtonPressed");
        return true;
    }
    (void)node;
    return false;
}

// ---- swatches, tools, lights ----

void SkinEditorScreen::buildSwatchPanel()
{
    using namespace skin_editor_detail;
    // Only pendingPanel is changed here, so the swatches on screen stay valid until the selector
    // rebuilds.
    pendingPanel.tab = 0;
    pendingPanel.panelType = 1;
    pendingPanel.items.clear();
    // Room for 10 greys, 4 x 4 x 30 = 480 generated colours and the file's entries. This is an
    // upper bound, since malformed entries are skipped.
    pendingPanel.items.reserve(10 + 480 + (paintColors.is_structured() ? paintColors.size() : 0));
    // Saturation 0 gives greys, from brightness 9/9 (white) down to 0/9 (black).
    for (int n = 9; n >= 0; --n)
        appendSwatch(pendingPanel, hspColour(0.0f, 0.0f, static_cast<float>(n) / 9.0f));
    // Accepts an array or an object; iterating an object visits its values, so the keys play no
    // part.
    if (paintColors.is_structured()) {
        zcore::Vec4 colour;
        for (const json& entry : paintColors)
            if (paletteEntry(entry, colour))
                appendSwatch(pendingPanel, colour);
    }
    // Brightness takes the values 0.83, 0.58, 0.33 and 0.08, and saturation 1, 0.75, 0.5 and 0.25.
    // Hue is the innermost loop, so each run of 30 swatches is one hue sweep from 0 to 1 inclusive
    // at fixed brightness and saturation. For example, b = 4, s = 4 and h = 0 gives hue 0,
    // saturation 1 and brightness 0.83.
    for (int b = 4; b >= 1; --b)
        for (int s = 4; s >= 1; --s)
            for (int h = 0; h <= 29; ++h)
                appendSwatch(pendingPanel, hspColour(static_cast<float>(h) / 29.0f, 0.25f * static_cast<float>(s),
                                                     0.25f * static_cast<float>(b) - 0.17f));
}

// Choosing the current tool again does nothing, so its layout action is not replayed. paintMode
// starts at 0, which is none of the tools, so the first call from didLoadAll() gets through.
void SkinEditorScreen::setPaintMode(int mode)
{
    if (mode == paintMode)
        return;
    // The mode is stored whether or not a layout action can run, so the tool changes even when the
    // layout has no action controller.
    paintMode = mode;
    if (mode == EyeDropper)
        runLayoutAction("EyeDropperButtonTapped");
    else if (mode == Eraser)
        runLayoutAction("EraserButtonTapped");
    else if (mode == Paint)
        runLayoutAction("PaintButtonTapped");
}

std::shared_ptr<ZPActionController> SkinEditorScreen::layoutActions() const
{
    return nodeController ? nodeController->getActionController() : nullptr;
}

bool SkinEditorScreen::runLayoutAction(const std::string& actionName)
{
    std::shared_ptr<ZPActionController> actions = layoutActions();
    if (!actions)
        return false;
    // nodeController needs no null check here: layoutActions() returns a controller only when it
    // exists.
    actions->runAction(json(actionName), std::weak_ptr<NodeBase>(nodeController->getRootNode()), kLayout, 0.0f, false);
    return true;
}

float SkinEditorScreen::previewPixelsPerMillimetre() const
{
    // Takes the camera from the node tree, not from skinTransformation, so the fallback of 1
    // applies once unloadAll() has dropped the tree.
    std::shared_ptr<ZPOpenGLTransformation> camera = skinNodeController ? skinNodeController->getTransform() : nullptr;
    return camera ? camera->getCurrentPPM() : 1.0f;
}

// start() empties the preview tree, lights included, so previewBuilt() has to add them again for
// each preview.
void SkinEditorScreen::addLights()
{
    using namespace skin_editor_detail;
    if (!skinNodeController)
        return;
    std::weak_ptr<NodeBase> root = skinNodeController->getRootNode();
    ZPNodeFactory::createAndLoad<NodeLight>("MyLight", root, lightDescription(0.6, "light1Position", "light1Intensity"));
    // Same position and movement as the first light, but under its own shader names and with
    // intensity 0.
    ZPNodeFactory::createAndLoad<NodeLight>("MyLight2", root, lightDescription(0.0, "light2Position", "light2Intensity"));
    ZPNodeFactory::createAndLoad<NodeShaderSettings>(
        "ShaderSettings", root,
        json{{"Type", "ShaderSettings"}, {"Ambient", 0.6}, {"Specular", 1.3}, {"Diffused", 1.7}, {"Shine", 16}});
}

// ---- life cycle ----

void SkinEditorScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // The gun gets a node tree and camera of its own, apart from the layout's nodeController, so
    // that render() can draw the two with different projections.
    skinNodeController = ZPNodeController::createNodeController();
    skinTransformation = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 400), 0.0f, 0.0f, false, false);
    skinNodeController->setTransform(skinTransformation);
    touchTakenByNode = false;
    isStrokePainting = false;
    // The magnifier shares the preview's camera object, so it has to be created after
    // skinTransformation and follows changes made to it.
    zoomViewer = std::make_shared<ZoomViewer>(skinTransformation);
    colorTab = 0;
    patternTab = 0;

    skinOrb = typedNodeNamed<NodeOrbControl>("MainSkinOrb", skin_editor_detail::kScreenName, true);
    transparencySlider = typedNodeNamed<NodeSlider>("TransparencySlider", skin_editor_detail::kScreenName, true);
    glossSlider = typedNodeNamed<NodeSlider>("GlossSlider", skin_editor_detail::kScreenName, true);
    arcGlossSlider = typedNodeNamed<NodeSlider>("ArcGlossSlider", skin_editor_detail::kScreenName, true);
    // The pointer goes down to SkinEditorScreen first because the delegate interfaces are sibling
    // bases, which a static cast cannot cross directly. shared_from_this() also needs the screen
    // to be owned by a shared_ptr already.
    std::shared_ptr<SkinEditorScreen> self = std::static_pointer_cast<SkinEditorScreen>(shared_from_this());
    if (skinOrb)
        skinOrb->delegate = std::static_pointer_cast<OrbDelegate>(self);
    backgroundTouch = typedNodeNamed<NodeTouch>("BackgroundTouch", skin_editor_detail::kScreenName, true);
    foregroundTouch = nodeNamed("ForegroundTouch", true, nullptr);
    scrollSelector = typedNodeNamed<NodeCollectionViewer>("ScrollSelector", skin_editor_detail::kScreenName, true);

    buildSwatchPanel();
    // The first panel is copied over directly, without a transition, so currentPanel has content
    // before the selector gets its delegate. The copy shares the swatch objects, and clearing
    // pendingPanel later does not destroy those still shown.
    currentPanel = pendingPanel;
    if (scrollSelector)
        scrollSelector->setDelegate(std::static_pointer_cast<NodeCollectionViewerDelegate>(self));

    refreshOrbState();
    applyDefaultColor();
    setPaintMode(Paint);
    skin_editor_detail::trigger("PaintScreenEntered");

    const json economy = ZPProductConfigManager::sharedManager()->getConfiguration(EconomyConfig);
    // The key is tested first because operator[] on a const json must not be given a missing key.
    // Without the key, the flag keeps its earlier value.
    if (economy.is_object() && economy.contains("PatternsUnlockedWithVideos")) {
        const json& flag = economy["PatternsUnlockedWithVideos"];
        // A boolean is used as it is and a number counts as true unless it is 0; other types, such
        // as the string "true", give false.
        patternsUnlockedWithVideos = flag.is_boolean() ? flag.get<bool>() : (flag.is_number() && flag.get<double>() != 0);
    }
}

void SkinEditorScreen::start()
{
    ZPScreen::start();
    ZPMultiTouchManager* touches = ZPMultiTouchManager::sharedManager();
    touches->registerTouchController(touchController);
    touches->registerMultiTouchObject(std::static_pointer_cast<MultiTouchDelegate>(
        std::static_pointer_cast<SkinEditorScreen>(shared_from_this())));
    ZPQuickStatusScreen::addQuickStatusScreenWithTitle("LOADING");
    // Removes what an earlier start() left behind. With the skinner gone, nothing can be painted
    // onto the old texture group while the new preview is being made.
    if (skinNodeController)
        skinNodeController->removeAllNodes();
    skinner.reset();
    // The request reads item when it runs on the next frame, not now.
    runBlockNextFrame([this] { requestPreview(); });
}

void SkinEditorScreen::requestPreview()
{
    // Turns the gun's path-to-index map round, so that a zone index leads to its item path.
    // Clearing first keeps out the previous gun's zones; if two paths had the same index, the one
    // visited last would win.
    zoneIndexToItemPath.clear();
    if (item)
        for (const auto& [path, index] : item->getItemPathToIndexMap())
            zoneIndexToItemPath[index] = path;
    if (!skinNodeController || !item)
        return;
    // Made on first use (the app's start-up makes it earlier); it delivers the callbacks from
    // its main-thread scheduler. The screen is kept for the process, so they may hold it plainly.
    ZPPreviewManager::sharedManager();
    // Success continues in previewBuilt(), which also takes down the LOADING status; the failure
    // callback takes it down itself and leaves the skinner null.
    NodePreview::createPreviewWithName(
        "", skinNodeController->getRootNode(), item, kPreviewTag, kPreviewType, ZPPreviewDeliveryMemory,
        json{{"ShowWaitingNode", false}, {"HighPriority", true}}, [this] { previewBuilt(); },
        [](const std::string&) {
            ZPQuickStatusScreen::removeQuickStatusScreen();
            ZPShowMessage("Failed to load preview", "Error");
        });
}

// Finishes what start() began, once the preview's nodes are in the tree. From here on skinner is
// set and edits take effect.
void SkinEditorScreen::previewBuilt()
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->setStartThreadState();
    addLights();
    // The name is derived from the same type, gun and tag as the preview request. These must stay
    // in step, or the skinner and shader would address a different texture group.
    textureGroupName = ZPPreviewManager::getFileNameForForType(kPreviewType, item, kPreviewTag);
    json noZones;
    const float ppm = previewPixelsPerMillimetre();
    skinner = std::make_shared<ZPTextureGroupSkinner>(ppm, std::make_shared<ItemSkinValue>(), noZones,
                                                      textureGroupName, true);
    // Editing starts from the skin already on the gun, replacing any earlier editedSkin. A gun
    // without one gets an empty skin, so editedSkin is not null after this step.
    editedSkin = item ? item->getUnifiedSkinFromTree() : nullptr;
    if (!editedSkin)
        editedSkin = std::make_shared<ItemSkinValue>();
    skinner->setShowChangesInRender(true);
    // The skinner was constructed with an empty skin, so the real one is applied here, after live
    // rendering of changes has been switched on.
    skinner->setNewSkin(editedSkin, "", ZPTextureGroupSkinner::ZPSkinModeNormal);
    // "Standard" is also the shader name given to the lights; changing it here means changing it
    // in lightDescription() too.
    gl->setPrimaryShaderForGroup(textureGroupName, "Standard");
    gl->useShader("Standard");
    ZPQuickStatusScreen::removeQuickStatusScreen();
}

// Undoes the two touch registrations made in start(). The preview tree and skinner are kept until
// the next start() or unloadAll().
void SkinEditorScreen::stop()
{
    ZPScreen::stop();
    ZPMultiTouchManager* touches = ZPMultiTouchManager::sharedManager();
    touches->unregisterTouchController(touchController);
    touches->unregisterMultiTouchObject(std::static_pointer_cast<MultiTouchDelegate>(
        std::static_pointer_cast<SkinEditorScreen>(shared_from_this())));
}

// Releases the preview and the layout's nodes but keeps item, contest, editedSkin and the palette,
// so getSkinnedItem() still works after unloading.
void SkinEditorScreen::unloadAll()
{
    ZPScreen::unloadAll();
    skinNodeController.reset();
    skinner.reset();
    screenData = json();
    skinOrb.reset();
    glossSlider.reset();
    arcGlossSlider.reset();
    transparencySlider.reset();
    backgroundTouch.reset();
    foregroundTouch.reset();
    scrollSelector.reset();
    // This callback is held by another shared screen, so resetting the members here would not
    // remove it.
    CustomColorScreen::screen()->colorCallback = nullptr;
    zoomViewer.reset();
    ZPDynamicTextureDrawer::sharedManager()->flushAll();
}

void SkinEditorScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    if (skinNodeController)
        skinNodeController->advanceByTime(seconds);
    if (skinTransformation)
        skinTransformation->advanceTime(seconds);
    if (zoomViewer)
        zoomViewer->advanceByTime(seconds);
}

void SkinEditorScreen::render()
{
    // Nothing is drawn, the preview included, until loading reports that it is ready.
    if (!loadLazily())
        return;
    setPreDrawState();
    // The gun is drawn first, through its own camera. loadProjection() must come between it and
    // drawScreen(), so that the layout is drawn with the screen's projection and lands on top of
    // the gun.
    if (skinTransformation)
        skinTransformation->applyOpenGLTransformation();
    if (skinNodeController)
        skinNodeController->render();
    loadProjection();
    drawScreen();
    setPostDrawState();
    // Drawn last so that the magnifier lies over the layout. The callback renders the preview tree
    // again, so the enlarged picture shows the gun without buttons or sliders.
    if (zoomViewer)
        zoomViewer->drawZoomAtScreenPoint(zcore::Vec2(touchX, touchY), [this] {
            if (skinNodeController)
                skinNodeController->render();
        });
}
