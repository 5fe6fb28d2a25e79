// The skin editor's pattern choices: a tapped pattern or favourite pattern goes into the orb
// once the player may use it and its packages are installed; and the randomise button.
#include "Customisation/SkinEditorScreen.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Product/KaloOwnedItemsManager.h"
#include "Product/ZPProductUserManager.h"
#include "Customisation/KaloFavoriteMaterialManager.h"
#include "Customisation/SkinColorSchemes.h"
#include "Actions/ZPActionController.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPTutorialManager.h"
#include "Skinning/ZoneSkinValue.h"
#include "Widgets/NodeSlider.h"

using json = nlohmann::json;

namespace skin_patterns_detail {

// Used both for package and ownership lookups and as the prefix of resource ids, where it is
// joined to the pattern key with a plus sign.
constexpr const char* kPatternType = "KaloPattern";
constexpr const char* kMissingDefaults = "Missing default zone data from pattern... Not assigning";
constexpr const char* kDependencyFailed = "Failed to load pattern dependency";

void alert(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// Runs the layout action on the controller that was current when the player tapped.
void runAction(SkinEditorScreen& screen, const std::shared_ptr<ZPActionController>& actions, const std::string& name)
{
    // Without actions or a node controller the layout stays as it is; callers need no check of
    // their own.
    if (!actions || !screen.nodeController)
        return;
    actions->runAction(json(name), std::weak_ptr<NodeBase>(screen.nodeController->getRootNode()),
                       SkinEditorScreen::kLayout, 0.0f, false);
}

// False when there is no orb or no root skin, so callers can ask at any time.
bool rootIsMaterial(const SkinEditorScreen& screen)
{
    const std::shared_ptr<ZoneSkinValue> root = screen.skinOrb ? screen.skinOrb->getRootSkinValue() : nullptr;
    return root && root->type == ZoneSkinType::Material;
}

// The resource id joins type and key: the key "abc" becomes "KaloPattern+abc".
// makeDefaultPatternSkin builds its id the same way, so both refer to the same package.
std::vector<ZPPackageDependency> dependenciesOf(SkinEditorScreen& screen, const std::string& key)
{
    return ZPPackageDependency::dependenciesWithBaseResourceID(
        std::make_shared<ZPBaseResourceInfo>(std::string(kPatternType) + "+" + key),
        screen.previewPixelsPerMillimetre(), 1.0f, false);
}

// Gives null once the screen is gone, so each callback must test the result. The cast relies on
// the weak pointer having been made by a SkinEditorScreen, as both tap handlers do. The result
// does not own the screen and is meant for use inside the callback, not for storing.
SkinEditorScreen* liveScreen(const std::weak_ptr<ZPScreen>& weak)
{
    return static_cast<SkinEditorScreen*>(weak.lock().get());
}

// The pattern's packages are installed: it goes where the orb's selection is now.
void patternInstalled(SkinEditorScreen& screen, const std::shared_ptr<ZPActionController>& actions,
                      const std::string& key)
{
    const std::shared_ptr<NodeOrbControl> orb = screen.skinOrb;
    if (!orb)
        return;
    // The nesting rules apply only below the root; a pattern for the root replaces it whatever it
    // was. They are checked here and not at the tap because the selection can change while
    // packages install.
    if (!orb->selectedIsRoot()) {
        const std::shared_ptr<ZPNodeController> controller = screen.nodeController;
        // At depth 1 a pattern may still go inside a pattern; from depth 2 on it is refused and
        // the orb keeps its value.
        if (orb->getSelectedDepth() >= 2) {
            ZPFadingTextPopup::showText("You can only nest skins to a depth of 2", controller);
            return;
        }
        const std::shared_ptr<ZoneSkinValue> root = orb->getRootSkinValue();
        if (root && root->type == ZoneSkinType::Pattern && root->subtype == PatternSubtype::Gradient) {
            ZPFadingTextPopup::showText("You can only assign colors into gradients", controller);
            return;
        }
        if (orb->getSelectedDepth() == 1)
            ZPTutorialManager::sharedManager()->reachedTrigger("PatternInPattern");
    }
    // Must be built before the selection is set, since the scale depends on whether the root is
    // selected now. Null means the package has no usable defaults; the player has been told by
    // then and the orb stays as it is.
    const std::shared_ptr<ZoneSkinValue> zone = screen.makeDefaultPatternSkin(key);
    if (!zone)
        return;
    // A nested pattern gets full shine in place of the gloss slider's value that
    // makeDefaultPatternSkin put in. Its alpha still comes from the transparency slider.
    if (!orb->selectedIsRoot())
        zone->shine = 1.0f;
    orb->setSelectedSkinValueTo(zone, false);
    // Read again after the assignment, because the new zone may itself have become the root.
    const std::shared_ptr<ZoneSkinValue> root = orb->getRootSkinValue();
    runAction(screen, actions, root && root->type == ZoneSkinType::Pattern ? "ShowHelp" : "HideHelp");
}

// One default colour [R, G, B, A] of 0..255; false when the value is not four numbers.
bool readDefaultColor(const json& value, float (&channels)[4])
{
    // Entries after the fourth are ignored. On false the channels may be partly filled, so the
    // caller must not use them.
    if (!value.is_array() || value.size() < 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if (!value[i].is_number())
            return false;
        channels[i] = value[i].get<float>() / 255.0f;
    }
    return true;
}

}  // namespace skin_patterns_detail

// The checks run from cheap to costly: the pattern must exist, be owned and be coloured before the
// layout changes or an install starts. The orb itself is changed only later, by patternInstalled,
// once the installer reports success.
void SkinEditorScreen::patternButtonTappedWithKey(const std::string& key)
{
    using namespace skin_patterns_detail;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(kPatternType, key);
    if (!row.exists) {
        report("Tapped pattern with key " + key + " not found");
        return;
    }
    if (!KaloOwnedItemsManager::sharedManager()->isItemOwned(kPatternType, row.primaryKey())) {
        std::string name = row["name"];
        ZPString::toUppercase(name);
        const bool discordLinked =
            ZPProductUserManager::sharedManager()->discordID.size() > KaloOwnedItemsManager::kShortestUnlinkedDiscordID;
        // The free offer is shown only while the stored Discord ID is no longer than the limit; an
        // ID of exactly that length still counts as not linked. A player with a linked account who
        // does not own the pattern gets the card message instead.
        if (row.isSocailFree() && !discordLinked)
            ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                "Unlock For Free",
                "Unlock this pattern for free by signing up for our discord channel on the settings screen.", {"OK"},
                [](int) {});
        else
            ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                name + " CARD REQUIRED", "To use this pattern, you must collect its corresponding card.", {"OK"},
                [](int) {});
        return;
    }
    if (!row.isColored())
        return;
    if (const std::shared_ptr<ZPActionController> actions = layoutActions()) {
        // The layout actions run before the install, while the old root is still in the orb. A
        // failed install only shows a message and does not take them back.
        if (rootIsMaterial(*this))
            runAction(*this, actions, "ShowBottomSlider");
        runAction(*this, actions, "HideArcGloss");
        std::vector<ZPPackageDependency> dependencies = dependenciesOf(*this, key);
        // Held weakly, so a long install does not keep a closed editor alive. The callback copies
        // the actions and the key because it can run after this method has returned.
        const std::weak_ptr<ZPScreen> weak = weak_from_this();
        ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
            dependencies, true, true,
            [weak, actions, key](const json&) {
                if (SkinEditorScreen* screen = liveScreen(weak))
                    patternInstalled(*screen, actions, key);
            },
            [](const json&, const std::string&) { ZPShowMessage(kDependencyFailed, "Error"); });
    }
    // Reached once the request is made, without waiting for the install to succeed. The early
    // returns above skip it.
    ZPTutorialManager::sharedManager()->reachedTrigger("PatternSelected");
}

// A favourite can hold several patterns, so ownership and packages are checked for all its keys,
// where a tapped pattern has just one. On success the saved skin goes into the orb as it is,
// without makeDefaultPatternSkin and its default colours.
void SkinEditorScreen::patternFavoriteTappedWithIndex(int index)
{
    using namespace skin_patterns_detail;
    const std::shared_ptr<ZoneSkinValue> favorite =
        KaloFavoriteMaterialManager::sharedManager()->getFavoritePatternForIndex(index);
    if (!favorite) {
        report("Did not find skin at index");
        return;
    }
    // One order for the ownership check and the installs.
    std::vector<std::string> keys;
    for (const std::string& key : favorite->getPatternKeys())
        keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    // The first key that is not owned ends the call, before any layout action or install, so a
    // favourite is used whole or not at all.
    for (const std::string& key : keys) {
        if (!KaloOwnedItemsManager::sharedManager()->isItemOwned(kPatternType, key)) {
            ZPShowMessage("You must own the pattern to use a pattern in this favorite", "Pattern Not Owned");
            return;
        }
    }
    const std::shared_ptr<ZPActionController> actions = layoutActions();
    if (!actions)
        return;
    if (rootIsMaterial(*this))
        runAction(*this, actions, "ShowBottomSlider");
    runAction(*this, actions, "HideArcGloss");
    // The lists are joined into one request, so the single success callback runs for the favourite
    // as a whole and not once per pattern.
    std::vector<ZPPackageDependency> dependencies;
    for (const std::string& key : keys) {
        std::vector<ZPPackageDependency> more = dependenciesOf(*this, key);
        dependencies.insert(dependencies.end(), more.begin(), more.end());
    }
    const std::weak_ptr<ZPScreen> weak = weak_from_this();
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, true, true,
        [weak, actions, favorite](const json&) {
            // Both the screen and its orb are tested, as either can be gone by the time the
            // packages are ready.
            SkinEditorScreen* screen = liveScreen(weak);
            if (!screen || !screen->skinOrb)
                return;
            // A favourite always replaces the whole root skin.
            screen->skinOrb->clearSelected();
            screen->skinOrb->setSelectedSkinValueTo(favorite, false);
            // The sliders follow the favourite here, while makeDefaultPatternSkin goes the other
            // way and reads them. Without this step the next tapped pattern would start from the
            // old gloss and transparency.
            if (screen->glossSlider)
                screen->glossSlider->setCurrentStatus(favorite->shine);
            if (screen->transparencySlider)
                screen->transparencySlider->setCurrentStatus(favorite->alpha);
            runAction(*screen, actions, "ShowHelp");
        },
        [](const json&, const std::string&) { ZPShowMessage(kDependencyFailed, "Error"); });
}

// Builds a new pattern zone from the package's raw data, the sliders and the orb's current
// selection. It gives null when "DefaultColors" is absent or not an object; a single bad colour
// only drops that colour, so the result can have fewer sub-zones than the package lists.
std::shared_ptr<ZoneSkinValue> SkinEditorScreen::makeDefaultPatternSkin(const std::string& key)
{
    using namespace skin_patterns_detail;
    const json data = ZPBaseResourceInfo(std::string(kPatternType) + "+" + key).getRawPackageData();
    const auto packageData = data.find("PackageData");
    // The order of the tests matters: the iterator may be read only after the comparison with
    // end(), and "DefaultColors" is looked up only in an object.
    if (packageData == data.end() || !packageData->is_object() || !packageData->contains("DefaultColors")) {
        alert(kMissingDefaults);
        return nullptr;
    }
    const json& defaults = (*packageData)["DefaultColors"];
    if (!defaults.is_object()) {
        alert(kMissingDefaults);
        return nullptr;
    }
    auto zone = std::make_shared<ZoneSkinValue>();
    const auto patternType = packageData->find("PatternType");
    // Any other or missing pattern type leaves the subtype at its default, and "Loops" is then not
    // read at all.
    if (patternType != packageData->end() && patternType->is_string() && *patternType == "Gradient") {
        zone->subtype = PatternSubtype::Gradient;
        const auto loops = packageData->find("Loops");
        if (loops != packageData->end()) {
            // Tested first because get<bool>() throws on another JSON type; a number such as 1 is
            // not accepted as true.
            if (loops->is_boolean())
                zone->loops = loops->get<bool>();
            else
                ZPLogMessage("SkinEditorScreen makeDefaultPatternSkin: \"Loops\" of " + key +
                             " is not true or false; the default is kept");
        }
    }
    zone->type = ZoneSkinType::Pattern;
    zone->patternKey = key;
    // Without a slider the new zone keeps its own default; the same holds for alpha.
    zone->shine = glossSlider ? glossSlider->getCurrentStatus() : zone->shine;
    zone->alpha = transparencySlider ? transparencySlider->getCurrentStatus() : zone->alpha;
    // A root pattern starts at scale 14 and a nested one at 1. Having no orb counts as the root
    // case.
    const float scale = !skinOrb || skinOrb->selectedIsRoot() ? 14.0f : 1.0f;
    zone->patternScaleX = scale;
    zone->patternScaleY = scale;
    for (const auto& [zoneName, value] : defaults.items()) {
        float channels[4] = {};
        // A value of [255, 51, 0, 255] becomes 1.0, 0.2, 0.0 and 1.0.
        if (!readDefaultColor(value, channels)) {
            // Package data comes from the content server: a broken zone is left out, never thrown on.
            ZPLogMessage("SkinEditorScreen makeDefaultPatternSkin: default colour " + zoneName + " of " + key +
                         " is not four numbers");
            ZPAlertMessage(kMissingDefaults);
            continue;
        }
        auto colourZone = std::make_shared<ZoneSkinValue>();
        colourZone->type = ZoneSkinType::Color;
        colourZone->red = channels[0];
        colourZone->green = channels[1];
        colourZone->blue = channels[2];
        colourZone->alpha = channels[3];
        colourZone->shine = 1.0f;
        // Stored under the package's own zone name, which ties each default colour to its place in
        // the pattern.
        zone->subZones[zoneName] = std::move(colourZone);
    }
    return zone;
}

// The list is local but its entries are shared pointers, so shuffling it leaves the skin's
// structure alone while the new colours reach the orb's zones.
void SkinEditorScreen::randomizeColors()
{
    if (!skinOrb || !skinOrb->rootSkinValue)
        return;
    // The orb's own root, so the zones coloured are the ones it shows.
    skin_color_schemes::ZoneList zones = skinOrb->rootSkinValue->getAllColorZones();
    // Returns before applyNextScheme, so a skin without colour zones does not use up a turn of the
    // cycle.
    if (zones.empty())
        return;
    skin_color_schemes::applyNextScheme(zones);
    // The scheme writes straight into the zones, past the orb's own methods, so the orb has to be
    // told to redraw its colours.
    skinOrb->refreshOrbAndArcColors();
    clearFavoriteButton();
}

// ---- the colour schemes ----

namespace skin_color_schemes {

namespace color_scheme_detail {

// The counter is process-wide: every opening of the editor continues the cycle.
int lastScheme = -1;

// A 32-bit draw divided by 4294967295: uniform in [0, 1], both ends included.
float uniform(SchemeRandom& random)
{
    // The division is done in double, which holds 4294967295 exactly; a float would round it to
    // 4294967296.
    return static_cast<float>(static_cast<double>(random()) / 4294967295.0);
}

// Brings a running value back by whole turns: 1.3 becomes 0.3 and -0.25 becomes 0.75. Exactly 1 is
// kept, so full saturation or brightness does not drop to 0.
float wrapped(float value)
{
    while (value < 0.0f)
        value += 1.0f;
    while (value > 1.0f)
        value -= 1.0f;
    return value;
}

// One step of the running H, S and P for zone k (1, 2, 3, ...) with its sign.
using Step = void (*)(float& h, float& s, float& p, float& hue, int k, float sign, const float* steps);

// The base colour goes to the last zone; from there towards the first, each zone gets the
// running values (kept unwrapped) wrapped into [0, 1]. Only red, green and blue change.
void colourZones(ZoneList& zones, SchemeRandom& random, int stepCount, bool hueSteps, Step step)
{
    const float r = uniform(random);
    const float g = uniform(random);
    const float b = uniform(random);
    float h = 0.0f;
    float s = 0.0f;
    float p = 0.0f;
    ZPMath::RGBtoHSP(r, g, b, &h, &s, &p);
    // Room for two steps, so stepCount must not exceed 2. A hue step lies between 0.05 and 0.25,
    // the others between 0.1271 and 0.3583.
    float steps[2] = {};
    // The hue moves in smaller steps than saturation and brightness.
    for (int i = 0; i < stepCount; ++i)
        steps[i] = hueSteps ? uniform(random) * 0.2f + 0.05f : uniform(random) * 0.2312f + 0.1271f;
    // The draws come before this test, so even an empty list advances the generator by three plus
    // stepCount.
    if (zones.empty())
        return;
    const auto paint = [](ZoneSkinValue& zone, float red, float green, float blue) {
        zone.red = red;
        zone.green = green;
        zone.blue = blue;
    };
    if (zones.back())
        paint(*zones.back(), r, g, b);
    // With four zones, k runs from 1 to 3 and fills indexes 2, 1 and 0. A null entry is skipped
    // but still takes its step, so the colours of the others do not depend on it. A single zone
    // gets just the base colour.
    for (int k = 1; k < static_cast<int>(zones.size()); ++k) {
        const float sign = k % 2 == 1 ? 1.0f : -1.0f;
        // A fresh copy for each zone: what a step writes to hue affects this zone alone, while
        // changes to h, s and p carry on to the next.
        float hue = h;
        step(h, s, p, hue, k, sign, steps);
        float red = 0.0f;
        float green = 0.0f;
        float blue = 0.0f;
        ZPMath::HSPtoRGB(wrapped(hue), wrapped(s), wrapped(p), &red, &green, &blue);
        const std::shared_ptr<ZoneSkinValue>& zone = zones[zones.size() - 1 - static_cast<std::size_t>(k)];
        if (zone)
            paint(*zone, red, green, blue);
    }
}

}  // namespace color_scheme_detail

// The growing, alternating steps spread the hues to both sides of the base. From 0.5 with a step
// of 0.1 the zones get 0.6, 0.4, 0.7 and 0.3.
void randomizeHue(ZoneList& zones, SchemeRandom& random)
{
    color_scheme_detail::colourZones(zones, random, 1, true,
                                     [](float& h, float&, float&, float& hue, int k, float sign, const float* steps) {
                                         h += sign * static_cast<float>(k) * steps[0];
                                         // Needed because hue was copied from h before the step
                                         // ran; without it the zones would trail one step behind.
                                         hue = h;
                                     });
}

// Hue and brightness stay those of the base colour; only saturation swings, in the same widening
// pattern as the hue scheme.
void randomizeSaturation(ZoneList& zones, SchemeRandom& random)
{
    color_scheme_detail::colourZones(zones, random, 1, false,
                                     [](float&, float& s, float&, float&, int k, float sign, const float* steps) {
                                         s += sign * static_cast<float>(k) * steps[0];
                                     });
}

void randomizeComplementary(ZoneList& zones, SchemeRandom& random)
{
    color_scheme_detail::colourZones(zones, random, 2, false,
                                     [](float&, float& s, float& p, float& hue, int k, float sign, const float* steps) {
                                         p += sign * static_cast<float>(k) * steps[0];
                                         // No sign here, so saturation only climbs: a step of 0.2
                                         // puts the first three zones 0.2, 0.6 and 1.2 above the
                                         // base before wrapping.
                                         s += static_cast<float>(k) * steps[1];
                                         // Each second zone takes the opposite hue, for example
                                         // 0.7 + 0.5 = 1.2, wrapped to 0.2. As h itself is left
                                         // alone, the scheme uses just two hues.
                                         if (k % 2 == 0)
                                             hue = color_scheme_detail::wrapped(hue + 0.5f);
                                     });
}

// Moves brightness and saturation as the complementary scheme does, but keeps the base hue in all
// zones.
void randomizeBrightnessAndSaturation(ZoneList& zones, SchemeRandom& random)
{
    color_scheme_detail::colourZones(zones, random, 2, false,
                                     [](float&, float& s, float& p, float&, int k, float sign, const float* steps) {
                                         p += sign * static_cast<float>(k) * steps[0];
                                         s += static_cast<float>(k) * steps[1];
                                     });
}

// Hue and saturation stay fixed, which gives lighter and darker versions of one base colour.
void randomizeBrightness(ZoneList& zones, SchemeRandom& random)
{
    color_scheme_detail::colourZones(zones, random, 1, false,
                                     [](float&, float&, float& p, float&, int k, float sign, const float* steps) {
                                         p += sign * static_cast<float>(k) * steps[0];
                                     });
}

// Is -1 until a scheme has been applied, then 0 to 4.
int lastSchemeUsed()
{
    return color_scheme_detail::lastScheme;
}

// Shuffles the caller's list, so chance decides which zone comes last and takes the base colour.
// The shuffle and the scheme draw from the same generator, in that order.
int applyNextScheme(ZoneList& zones)
{
    SchemeRandom random;
    std::shuffle(zones.begin(), zones.end(), random);
    // Starting at -1 makes the first call use scheme 0; after 4, (4 + 1) % 5 leads back to 0.
    color_scheme_detail::lastScheme = (color_scheme_detail::lastScheme + 1) % 5;
    switch (color_scheme_detail::lastScheme) {
    case 0:
        randomizeHue(zones, random);
        break;
    case 1:
        randomizeSaturation(zones, random);
        break;
    case 2:
        randomizeComplementary(zones, random);
        break;
    case 3:
        randomizeBrightnessAndSaturation(zones, random);
        break;
    // Reached for 4 only, as the remainder lies between 0 and 4. A further scheme needs its own
    // case and a larger divisor above.
    default:
        randomizeBrightness(zones, random);
        break;
    }
    return color_scheme_detail::lastScheme;
}

}  // namespace skin_color_schemes
