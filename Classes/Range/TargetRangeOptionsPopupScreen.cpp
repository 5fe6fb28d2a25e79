/*
 * Edits three aim options held in the environment settings. didLoadAll copies the stored values
 * into the two checkboxes and the slider, and nothing is written while the player changes them.
 * The back button reads the controls, stores the values, saves them and then asks an active range
 * screen to reload. The getters and setters are static, so other code can use the options without
 * the popup being open.
 */
#include "Range/TargetRangeOptionsPopupScreen.h"

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeCheckbox.h"
#include "Widgets/NodeSlider.h"

namespace range_options_detail {
constexpr int kPersistent = ZPEnvironmentManagerDataLevel::Persistent;
const char* const kWho = "TargetRangeOptionsPopupScreen";

ZPEnvironmentManager* settings() { return ZPEnvironmentManager::sharedManager(); }
} // namespace range_options_detail

TargetRangeOptionsPopupScreen::TargetRangeOptionsPopupScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+TargetRangeOptionsPopup");
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    screenLayer = 99.6f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

TargetRangeOptionsPopupScreen* TargetRangeOptionsPopupScreen::screen()
{
    return sharedScreen<TargetRangeOptionsPopupScreen>("TargetRangeOptionsPopupScreen");
}

// The slots are created on first use and shared by the whole program. They stay empty until
// someone assigns them, which is why closing tests the function before calling it.
TargetRangeOptionsLinks& TargetRangeOptionsPopupScreen::links()
{
    static TargetRangeOptionsLinks slots;
    return slots;
}

// A value of the wrong type (only the setters write these keys) reads the default.
bool TargetRangeOptionsPopupScreen::isHorizontalInverted()
{
    return range_options_detail::settings()->getValueForKey<bool>(HorizontalInvertKey, false);
}

bool TargetRangeOptionsPopupScreen::isVerticalInverted()
{
    return range_options_detail::settings()->getValueForKey<bool>(VerticalInvertKey, false);
}

float TargetRangeOptionsPopupScreen::getSensitivity()
{
    // Before a first store this gives 4, which lies within the 1 to 8 that the slider can express.
    return range_options_detail::settings()->getValueForKey<float>(RangeSensitivityKey, DefaultSensitivity);
}

void TargetRangeOptionsPopupScreen::setHorizontalInverted(bool value)
{
    range_options_detail::settings()->setData<bool>(value, HorizontalInvertKey, range_options_detail::kPersistent);
}

void TargetRangeOptionsPopupScreen::setVerticalInverted(bool value)
{
    range_options_detail::settings()->setData<bool>(value, VerticalInvertKey, range_options_detail::kPersistent);
}

void TargetRangeOptionsPopupScreen::setSensitivity(float value)
{
    range_options_detail::settings()->setData<float>(value, RangeSensitivityKey, range_options_detail::kPersistent);
}

void TargetRangeOptionsPopupScreen::didLoadAll()
{
    using range_options_detail::kWho;
    ZPScreen::didLoadAll();
    if (auto box = typedNodeNamed<NodeCheckbox>("InvertHorCheck", kWho, true))
        box->setCurrentStatus(isHorizontalInverted());
    if (auto box = typedNodeNamed<NodeCheckbox>("InvertVertCheck", kWho, true))
        box->setCurrentStatus(isVerticalInverted());
    // Maps the sensitivity range 1 to 8 onto the slider's 0 to 1: 1 gives 0, 8 gives 1, and the
    // default 4 gives 3/7, about 0.43. handleNodeActivity applies the inverse, so the two formulas
    // must be changed together or the value would drift each time the popup is opened and closed.
    if (auto slider = typedNodeNamed<NodeSlider>("SensitivitySlider", kWho, true))
        slider->setCurrentStatus((getSensitivity() - 1.0f) / 7.0f);
}

bool TargetRangeOptionsPopupScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                                       const NodeActivityData& data)
{
    using range_options_detail::kWho;
    (void)node;
    (void)data;
    if (activity != "backButtonTapped")
        return false;
    // A control that is missing from the layout is skipped, and its stored option stays unchanged.
    if (auto box = typedNodeNamed<NodeCheckbox>("InvertHorCheck", kWho, true))
        setHorizontalInverted(box->currentStatus);
    if (auto box = typedNodeNamed<NodeCheckbox>("InvertVertCheck", kWho, true))
        setVerticalInverted(box->currentStatus);
    if (auto slider = typedNodeNamed<NodeSlider>("SensitivitySlider", kWho, true))
        setSensitivity(slider->getCurrentStatus() * 7.0f + 1.0f);
    // The setters only store, so one save after the last of them covers the three options.
    range_options_detail::settings()->saveEnvironment();
    // The range screen is looked up by name and may be absent. The reload has to come after the
    // setters, because it reads the options back from the settings.
    ZPScreen* range = ZPScreenManager::sharedManager()->getScreenWithName("TargetRangeScreen");
    if (range && range->isScreenActive()) {
        if (links().loadAimSettings)
            links().loadAimSettings();
        else
            ZPLogMessage("TargetRangeOptionsPopupScreen: no link is installed for the range screen's aim settings; "
                         "nothing is reloaded.");
    }
    // Reached whether or not a reload took place, so a missing link does not keep the popup open.
    hideWithTransition(ZPTransitionType::PickUp);
    return true;
}
