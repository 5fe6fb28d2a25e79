// The skin editor around its orb: the delegate notifications, colours, metals, the custom colour
// screen, the stored default paint and the two-finger pattern gestures.
#include <algorithm>

#include "Customisation/CustomColorScreen.h"
#include "Customisation/CustomizeGunScreen.h"
#include "Customisation/SkinEditorScreen.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "SceneGraph/NodeTouch.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPTutorialManager.h"
#include "Skinning/ZoneSkinValue.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeSlider.h"

using nlohmann::json;

namespace skin_editor_orb_detail {
// The persistent level of the environment store.
constexpr int kPersistentLevel = 2;
// A colour or metal never goes on more transparent than this.
constexpr float kMinimumAlpha = 0.35f;
const zcore::Vec4 kArcIconColour(0.75f, 0.75f, 0.75f, 1.0f);

void trigger(const std::string& name)
{
    ZPTutorialManager::sharedManager()->reachedTrigger(name);
}

int rootType(const std::shared_ptr<NodeOrbControl>& orb)
{
    std::shared_ptr<ZoneSkinValue> root = orb ? orb->getRootSkinValue() : nullptr;
    // A missing orb or root counts as a plain colour, so callers need no null check and take the
    // branch that hides the pattern help.
    return root ? root->type : ZoneSkinType::Color;
}

void raiseTransparency(const std::shared_ptr<NodeSlider>& slider)
{
    // The slider is only ever moved up: 0.2 becomes 0.35, while 0.6 stays. Callers that need the
    // value read it afterwards.
    if (slider && slider->getCurrentStatus() < kMinimumAlpha)
        slider->setCurrentStatus(kMinimumAlpha);
}

void showArcGlossFor(const std::shared_ptr<NodeSlider>& slider, float shine, const zcore::Vec4& colour)
{
    if (!slider)
        return;
    slider->setCurrentStatus(shine);
    slider->setColor(colour);
    if (std::shared_ptr<NodeBase> icon = slider->getIconNode())
        icon->setColor(kArcIconColour);
}
}  // namespace skin_editor_orb_detail

// ---- the default paint ----

std::vector<float> SkinEditorScreen::storedDefaultColor()
{
    // The order is red, green, blue, alpha, shine, each from 0 to 1. orbBecameInactive writes the
    // same order, so the two must change together.
    const std::vector<float> fallback = {0.2f, 0.5f, 0.95f, 0.75f, 0.7f};
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    if (!environment->doesDataExistForKey(kDefaultColorKey))
        return fallback;
    const json stored = environment->getDataForKey(kDefaultColorKey);
    if (!stored.is_array() || stored.size() != 5) {
        // Null, a string or an empty container are the known shapes of "nothing stored".
        if (!stored.is_null() && !stored.is_string() && !stored.empty())
            ZPLogMessage("SkinEditorScreen storedDefaultColor: the stored default paint is not five numbers; the "
                         "built-in one is used");
        return fallback;
    }
    // One entry that isn't a number discards the whole paint; stored and built-in components are
    // never mixed.
    std::vector<float> values;
    for (const json& value : stored) {
        if (!value.is_number()) {
            ZPLogMessage("SkinEditorScreen storedDefaultColor: the stored default paint is not five numbers; the "
                         "built-in one is used");
            return fallback;
        }
        values.push_back(value.get<float>());
    }
    return values;
}

void SkinEditorScreen::applyDefaultColor()
{
    // The result has five values on every path, so the indexes below need no check. The orb and
    // both sliders get the same numbers, or the next colour picked would take over stale slider
    // values.
    const std::vector<float> paint = storedDefaultColor();
    setOrbColor(zcore::Vec4(paint[0], paint[1], paint[2], paint[3]), paint[4]);
    if (glossSlider)
        glossSlider->setCurrentStatus(paint[4]);
    if (transparencySlider)
        transparencySlider->setCurrentStatus(paint[3]);
}

// ---- colours and metals ----

void SkinEditorScreen::setOrbColor(zcore::Vec4 colour, float gloss)
{
    if (!skinOrb)
        return;
    // Skin values hold their components from 0 to 255, unrounded: 0.2 becomes 51 and 0.75 becomes
    // 191.25. The value replaces whatever part of the orb is selected, be it the root or a zone.
    const json value = {{"R", static_cast<double>(colour.x) * 255.0}, {"G", static_cast<double>(colour.y) * 255.0},
                        {"B", static_cast<double>(colour.z) * 255.0}, {"A", static_cast<double>(colour.w) * 255.0},
                        {"T", 0.0},
                        {"S", static_cast<double>(gloss) * 255.0}};
    skinOrb->setSelectedSkinValueTo(std::make_shared<ZoneSkinValue>(value, nullptr), false);
}

void SkinEditorScreen::selectColor(zcore::Vec4 colour)
{
    using namespace skin_editor_orb_detail;
    if (layoutActions() && skinOrb) {
        if (skinOrb->selectedIsRoot()) {
            // The old root type must be read before setOrbColor replaces it. Choosing a metal hid
            // the bottom slider, and this brings it back when a colour takes over.
            if (rootType(skinOrb) == ZoneSkinType::Material)
                runLayoutAction("ShowBottomSlider");
            // The slider is raised before it is read. With the slider at 0.2, a swatch of alpha 1
            // goes on with 0.35: the player's transparency wins over the swatch, but never below
            // the minimum.
            raiseTransparency(transparencySlider);
            if (transparencySlider)
                colour.w = transparencySlider->getCurrentStatus();
            setOrbColor(colour, glossSlider ? glossSlider->getCurrentStatus() : 1.0f);
        } else {
            // A zone inside a pattern starts with full gloss, whatever the main gloss slider says,
            // and its own arc slider is set to match.
            setOrbColor(colour, 1.0f);
            showArcGlossFor(arcGlossSlider, 1.0f, colour);
            runLayoutAction("ShowArcGloss");
            trigger("ArcColorSelected");
        }
        // The type is read again because the root may just have changed: a colour on the root ends
        // the pattern, while a colour on a zone leaves it in place.
        runLayoutAction(rootType(skinOrb) == ZoneSkinType::Pattern ? "ShowHelp" : "HideHelp");
    }
    trigger("ColorSelected");
}

void SkinEditorScreen::selectMetalWithKey(const std::string& key)
{
    using namespace skin_editor_orb_detail;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("ZPMaterial", key);
    if (!row.exists) {
        ZPAlertMessage("Failed to find table " + key);
        return;
    }
    if (layoutActions() && skinOrb) {
        // Metal can only replace the root. The return comes before anything is changed and before
        // the trigger, so a refused pick doesn't count as a selection.
        if (!skinOrb->selectedIsRoot()) {
            ZPFadingTextPopup::showText("You cannot embed metal in a pattern");
            return;
        }
        raiseTransparency(transparencySlider);
        skinOrb->setSelectedSkinValueTo(std::make_shared<ZoneSkinValue>(json{{"M", key}}, nullptr), false);
        runLayoutAction("HideArcGloss");
        runLayoutAction("HideBottomSlider");
        runLayoutAction(rootType(skinOrb) == ZoneSkinType::Pattern ? "ShowHelp" : "HideHelp");
    }
    trigger("ColorSelected");
}

void SkinEditorScreen::showCustomColor()
{
    // The pending panel is set before the early return, so the viewer gets an empty tab 4 even if
    // the colour screen is already up.
    pendingPanel.tab = 4;
    pendingPanel.panelType = 1;
    pendingPanel.items.clear();
    CustomColorScreen* custom = CustomColorScreen::screen();
    if (custom->isScreenActive())
        return;
    // The callback outlives this call, so it looks up the screen anew when it runs and captures
    // nothing. The picker works from 0 to 255 and selectColor from 0 to 1, hence the division.
    custom->colorCallback = [](const zcore::Vec3& colour, bool) {
        SkinEditorScreen::screen()->selectColor(zcore::Vec4(colour.x / 255.0f, colour.y / 255.0f, colour.z / 255.0f, 1.0f));
    };
    custom->showWithTransition(ZPTransitionType::QuickSlideInRight);
    std::shared_ptr<ZoneSkinValue> root = skinOrb ? skinOrb->getRootSkinValue() : nullptr;
    if (root && root->type == ZoneSkinType::Color)
        custom->setCurrentColor(zcore::Vec3(root->red * 255.0f, root->green * 255.0f, root->blue * 255.0f), true);
}

void SkinEditorScreen::hideCustomColor()
{
    CustomColorScreen* custom = CustomColorScreen::screen();
    if (custom->isScreenActive())
        custom->hideWithTransition(ZPTransitionType::QuickSlideOutRight);
}

// ---- orb state ----

void SkinEditorScreen::refreshOrbState()
{
    if (!backgroundTouch || !layoutActions() || !skinOrb)
        return;
    if (skinOrb->isActive()) {
        runLayoutAction("OrbBecameActive");
        const int type = skin_editor_orb_detail::rootType(skinOrb);
        if (type == ZoneSkinType::Pattern)
            runLayoutAction("ShowHelp");
        else if (type == ZoneSkinType::Material)
            runLayoutAction("MaterialOrbBecameActive");
        else
            runLayoutAction("OrbBecameActive");
        backgroundTouch->setTouchEnabled(true);
        // Editing changes the colours in use, so their list is rebuilt before the viewer reloads.
        if (currentPanel.tab == 6) {
            loadActiveColors();
            if (scrollSelector)
                scrollSelector->reloadItems(false, false, true);
        } else if (currentPanel.tab == 3) {
            // The search tab isn't kept when the orb becomes active: the browser goes back to the
            // first pattern list. The tab is set before showPanel, which colours no pattern labels
            // itself.
            colorTab = 0;
            setPatternTab(0);
            showPanel(2, patternTab);
        }
    } else {
        runLayoutAction("OrbBecameInactive");
        backgroundTouch->setTouchEnabled(false);
    }
}

void SkinEditorScreen::orbSelectionChanged(std::shared_ptr<ZoneSkinValue> selectedSkin,
                                           const std::vector<std::string>& zonePath)
{
    using namespace skin_editor_orb_detail;
    if (!layoutActions())
        return;
    if (skinOrb && skinOrb->isActive() && rootType(skinOrb) == ZoneSkinType::Pattern)
        runLayoutAction("ShowHelp");
    const bool colour = selectedSkin && selectedSkin->type == ZoneSkinType::Color;
    // The arc slider shows the gloss of a colour zone inside a pattern. The root, with its empty
    // path, has its own slider, and a nested pattern gets none.
    if (zonePath.empty() || !colour) {
        runLayoutAction("HideArcGloss");
    } else {
        showArcGlossFor(arcGlossSlider, selectedSkin->shine,
                        zcore::Vec4(selectedSkin->red, selectedSkin->green, selectedSkin->blue, 1.0f));
        trigger("ArcColorSelected");
        runLayoutAction("ShowArcGloss");
    }
    CustomColorScreen* custom = CustomColorScreen::screen();
    // An open colour picker follows the selection, scaled back to its range: 0.5 becomes 127.5.
    if (colour && custom->isScreenActive())
        custom->setCurrentColor(
            zcore::Vec3(selectedSkin->red * 255.0f, selectedSkin->green * 255.0f, selectedSkin->blue * 255.0f), true);
}

void SkinEditorScreen::orbBecameActive()
{
    CustomizeGunScreen::screen()->hideContainers();
    setPaintMode(Paint);
    // orbBecameInactive hides the picker without leaving its tab, so it has to be reopened here.
    if (currentPanel.tab == 4)
        showCustomColor();
    refreshOrbState();
}

void SkinEditorScreen::orbBecameInactive()
{
    CustomizeGunScreen::screen()->showContainers();
    std::shared_ptr<ZoneSkinValue> root = skinOrb ? skinOrb->getRootSkinValue() : nullptr;
    // Only a plain colour becomes the next default paint. After a pattern or metal the stored one
    // remains, since five numbers can't describe either.
    if (root && root->type == ZoneSkinType::Color) {
        ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
        environment->setData(json::array({root->red, root->green, root->blue, root->alpha, root->shine}),
                             kDefaultColorKey, skin_editor_orb_detail::kPersistentLevel);
        environment->saveEnvironment();
    }
    runLayoutAction("HideHelp");
    hideCustomColor();
    refreshOrbState();
}

// ---- pattern gestures ----

bool SkinEditorScreen::multiTouchBegan(std::unordered_map<int, zcore::Vec2>)
{
    return true;
}

void SkinEditorScreen::multiTouchUpdated(ZPMultiTouchInformation& information)
{
    if (!skinOrb)
        return;
    std::shared_ptr<ZoneSkinValue> target = skinOrb->getNonCopiedSlectedSkinValue();
    // When the selection is not itself a pattern, the gesture goes to its parent, so pinching with
    // a colour zone selected resizes the pattern that holds it. A root that isn't a pattern has no
    // parent to turn to, and the gesture does nothing.
    if (!target || target->type != ZoneSkinType::Pattern) {
        if (skinOrb->selectedIsRoot())
            return;
        target = skinOrb->getNonCopiedSlectedParentsSkinValue();
        if (!target)
            return;
    }
    // Scale and angle arrive as changes since the last update, so they are multiplied and added
    // on. Both axes get the same factor and keep their ratio until one meets a limit: 60 and 90
    // times 1.5 give 90 and 135, and with a limit of 100 they end at 90 and 100.
    target->patternScaleX *= information.deltaScale;
    target->patternScaleY *= information.deltaScale;
    target->patternRotation += information.deltaAngle;
    const bool root = skinOrb->selectedIsRoot();
    const float low = root ? 6.0f : 0.5f;
    const float high = root ? 2000.0f : 100.0f;
    target->patternScaleX = std::clamp(target->patternScaleX, low, high);
    target->patternScaleY = std::clamp(target->patternScaleY, low, high);
    // The target was changed in place, without going through setSelectedSkinValueTo, so the orb
    // has to be told to redraw it.
    skinOrb->refreshSelectedPositionRender();
}
