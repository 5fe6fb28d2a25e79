/*
 * Keeps the firing screen's options in step with the settings store. Two tables, one of boxes and
 * one of sliders, tie each control to its layout node, activity and key, and the loading, activity
 * and restore code loops over them. A change is stored as soon as its activity arrives, and some
 * changes also raise a flag saying that the loaded gun is out of date. backButtonTapped reads
 * those flags to decide on a rebuild of the gun, so it must finish with them before the panel
 * hides and unloadAll clears them.
 */
#include "Home/GunOptionsScreen.h"

#include <nlohmann/json.hpp>

#include "Common/KaloConstants.h"
#include "Guns/GunFiringScreen.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/NodeCheckbox.h"
#include "Widgets/NodeSlider.h"

using nlohmann::json;

namespace gun_options_screen_detail {
constexpr int kPersistent = ZPEnvironmentManagerDataLevel::Persistent;
// The hide-interface choice lasts until the app ends.
constexpr int kSession = ZPEnvironmentManagerDataLevel::Temporary;

enum class Flag { None, HideUI, UnlimitedAmmo, FullAuto, Recoil };

struct BoxControl {
    const char* node;
    const char* activity;
    // The key is held by address, so the table stays right even if a string defined in another
    // source file is initialized after it.
    const std::string* key;
    int level;
    Flag flag;
    std::shared_ptr<NodeCheckbox> GunOptionsScreen::*member;
};

struct SliderControl {
    const char* node;
    const char* activity;
    const std::string* key;
    Flag flag;
    std::shared_ptr<NodeSlider> GunOptionsScreen::*member;
};

const std::string kHideGunUI = "ZP_Device_Hide_Gun_UI";
const std::string kDeviceFlash = "ZP_Device_Flash";
const std::string kDeviceVibrate = "ZP_Device_Vibrate";

// Restore order: phone flash first; the hide-interface box is never restored.
const BoxControl kBoxes[] = {
    {"HideUICheck", "hideUI", &kHideGunUI, kSession, Flag::HideUI, &GunOptionsScreen::hideUICheck},
    {"PhoneFlashCheck", "phoneFlash", &kDeviceFlash, kPersistent, Flag::None, &GunOptionsScreen::phoneFlashCheck},
    {"GunHelpCheck", "gunHelp", &KaloKeys::GunHelpOnGunLoad, kPersistent, Flag::None, &GunOptionsScreen::gunHelpCheck},
    {"VibrateCheck", "vibrate", &kDeviceVibrate, kPersistent, Flag::None, &GunOptionsScreen::vibrateCheck},
    {"UnlimitedAmmoCheck", "unlimitedAmmo", &KaloKeys::UnlimitedAmmo, kPersistent, Flag::UnlimitedAmmo,
     &GunOptionsScreen::unlimitedAmmoCheck},
    {"FullAutoCheck", "fullAuto", &KaloKeys::ForceFullAuto, kPersistent, Flag::FullAuto, &GunOptionsScreen::fullAutoCheck},
    {"ShakeShootCheck", "shakeShoot", &KaloKeys::ShakeToShoot, kPersistent, Flag::None, &GunOptionsScreen::shakeShootCheck},
    {"PointReloadCheck", "pointReload", &KaloKeys::PointToReload, kPersistent, Flag::None,
     &GunOptionsScreen::pointReloadCheck},
};

// Rows have no level because slider values are stored as persistent; only the two recoil rows mark
// the gun for a rebuild.
const SliderControl kSliders[] = {
    {"HorizontalRecoilSlider", "horizontalRecoil", &KaloKeys::GunHorizontalRecoil, Flag::Recoil,
     &GunOptionsScreen::horizontalRecoilSlider},
    {"RotationalRecoilSlider", "rotationalRecoil", &KaloKeys::GunRotationalRecoil, Flag::Recoil,
     &GunOptionsScreen::rotationalRecoilSlider},
    {"AccelerometerSensitivitySlider", "accelerometerSensitivity", &KaloKeys::AccelerometerSensitivity, Flag::None,
     &GunOptionsScreen::accelerometerSensitivitySlider},
    {"SlowMotionSlider", "slowMotion", &KaloKeys::GunSlowMotion, Flag::None, &GunOptionsScreen::slowMotionSlider},
};

ZPEnvironmentManager* settings() { return ZPEnvironmentManager::sharedManager(); }

// Gives null both when no node has the name and when the node is of another type, so callers test
// the result before using it. The root itself must not be null.
template <class T>
std::shared_ptr<T> findNode(const std::shared_ptr<NodeRoot>& root, const char* name)
{
    return std::dynamic_pointer_cast<T>(root->getFirstDescendantMatching("", "", "", name, "", ""));
}

// Takes a node out of the tree by emptying its parent link; null is accepted, so a label the
// layout lacks needs no check by the caller.
void detach(const std::shared_ptr<NodeBase>& node)
{
    if (node)
        node->setParent(std::weak_ptr<NodeBase>());
}
} // namespace gun_options_screen_detail

namespace options_detail = gun_options_screen_detail;

GunOptionsScreen::GunOptionsScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+GunOptionsScreen");
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    screenLayer = 26.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

GunOptionsScreen* GunOptionsScreen::screen()
{
    return sharedScreen<GunOptionsScreen>("GunOptionsScreen");
}

void GunOptionsScreen::install()
{
    GunFiringScreen::links().showGunOptions = [](const std::string& key) {
        GunOptionsScreen* options = screen();
        options->gunKey = key;
        options->showWithTransition(ZPTransitionType::LayDown);
    };
}

void GunOptionsScreen::detachNodeNamed(const std::string& name)
{
    std::shared_ptr<NodeRoot> root = nodeController ? nodeController->getRootNode() : nullptr;
    if (root)
        options_detail::detach(root->getFirstDescendantMatching("", "", "", name, "", ""));
}

// Runs the base class first, since the controls are looked up by node name in the loaded tree.
// Stored values go in next, and then the controls for hardware the device lacks are taken out
// together with their labels.
void GunOptionsScreen::didLoadAll()
{
    using namespace options_detail;
    ZPScreen::didLoadAll();
    std::shared_ptr<NodeRoot> root = nodeController ? nodeController->getRootNode() : nullptr;
    if (!root)
        return;
    ZPEnvironmentManager* store = settings();
    for (const BoxControl& box : kBoxes) {
        std::shared_ptr<NodeCheckbox>& control = this->*box.member;
        control = findNode<NodeCheckbox>(root, box.node);
        // Without a stored value the control keeps the state its layout gave it.
        if (control && store->doesDataExistForKey(*box.key))
            control->setCurrentStatus(store->getValueForKey<bool>(*box.key, control->currentStatus));
    }
    for (const SliderControl& slider : kSliders) {
        std::shared_ptr<NodeSlider>& control = this->*slider.member;
        control = findNode<NodeSlider>(root, slider.node);
        if (control && store->doesDataExistForKey(*slider.key))
            control->setCurrentStatus(store->getValueForKey<float>(*slider.key, control->getCurrentStatus()));
    }
    if (!ZPPlatform::canVibrate() && vibrateCheck) {
        detach(vibrateCheck);
        detachNodeNamed("VibrateText");
    }
    if (!ZPPlatform::canDetectAccelerometer() && pointReloadCheck && accelerometerSensitivitySlider && shakeShootCheck) {
        for (const std::shared_ptr<NodeBase>& node : std::initializer_list<std::shared_ptr<NodeBase>>{
                 pointReloadCheck, accelerometerSensitivitySlider, shakeShootCheck})
            detach(node);
        // A cleared member makes restoreDefaults pass over the control, so the stored settings of
        // an absent sensor are left as they are.
        pointReloadCheck.reset();
        accelerometerSensitivitySlider.reset();
        shakeShootCheck.reset();
        for (const char* label : {"ShakeShootText", "PointReloadText", "AccelerometerSensitivityText"})
            detachNodeNamed(label);
    }
    if (!ZPPlatform::canFlash() && phoneFlashCheck) {
        detach(phoneFlashCheck);
        // With the member empty, backButtonTapped takes its shutdownFlash branch whatever the
        // stored setting says.
        phoneFlashCheck.reset();
        detachNodeNamed("PhoneFlashText");
    }
}

// Starts the next showing with no pending changes; flags left standing would rebuild the gun on
// closing even if nothing was touched.
void GunOptionsScreen::unloadAll()
{
    ZPScreen::unloadAll();
    unlimitedAmmoChanged = false;
    fullAutoChanged = false;
    recoilChanged = false;
    hideUIChanged = false;
}

bool GunOptionsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                          const NodeActivityData& data)
{
    using namespace options_detail;
    // The ammo and full-auto boxes have two states, so their marks toggle: one tap gives true, a
    // second tap puts the box back and the mark to false, and no rebuild follows on their account.
    // A recoil slider's value is not compared with its old one, so every move leaves the mark set.
    auto raise = [this](Flag flag) {
        switch (flag) {
        case Flag::HideUI: hideUIChanged = true; break;
        case Flag::UnlimitedAmmo: unlimitedAmmoChanged = !unlimitedAmmoChanged; break;
        case Flag::FullAuto: fullAutoChanged = !fullAutoChanged; break;
        case Flag::Recoil: recoilChanged = true; break;
        case Flag::None: break;
        }
    };
    for (const BoxControl& box : kBoxes) {
        if (activity != box.activity)
            continue;
        const json* value = data.expectJSON(activity, "GunOptionsScreen");
        // A number counts as a tick when it is not zero: 1 or 0.5 stores true, 0 stores false. A
        // payload of another kind stores nothing and raises no mark, yet the activity still counts
        // as handled.
        if (value && (value->is_boolean() || value->is_number())) {
            settings()->setData<bool>(value->is_boolean() ? value->get<bool>() : value->get<double>() != 0.0, *box.key,
                                      box.level);
            raise(box.flag);
        }
        return true;
    }
    for (const SliderControl& slider : kSliders) {
        if (activity != slider.activity)
            continue;
        const json* value = data.expectJSON(activity, "GunOptionsScreen");
        if (value && value->is_number()) {
            settings()->setData<float>(value->get<float>(), *slider.key, kPersistent);
            raise(slider.flag);
        }
        return true;
    }
    if (activity == "restoreDefaults") {
        restoreDefaults();
        return true;
    }
    if (activity == "backButtonTapped") {
        backButtonTapped();
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

void GunOptionsScreen::restoreDefaults()
{
    using namespace options_detail;
    for (const BoxControl& box : kBoxes) {
        const std::shared_ptr<NodeCheckbox>& control = this->*box.member;
        // The hide-interface choice is a session value; with it skipped, every remaining box is a
        // persistent one, which the fixed level in the write below relies on.
        if (box.flag == Flag::HideUI || !control)
            continue;
        // The value is read back from the control after the reset, so what is stored matches what
        // is shown.
        control->setCurrentStatus(control->defaultStatus);
        settings()->setData<bool>(control->currentStatus, *box.key, kPersistent);
        if (box.flag == Flag::UnlimitedAmmo)
            unlimitedAmmoChanged = true;
        if (box.flag == Flag::FullAuto)
            fullAutoChanged = true;
    }
    for (const SliderControl& slider : kSliders) {
        const std::shared_ptr<NodeSlider>& control = this->*slider.member;
        if (!control)
            continue;
        control->setCurrentStatus(control->getDefaultStatus());
        settings()->setData<float>(control->getCurrentStatus(), *slider.key, kPersistent);
        if (slider.flag == Flag::Recoil)
            recoilChanged = true;
    }
}

void GunOptionsScreen::backButtonTapped()
{
    options_detail::settings()->saveEnvironment();
    if (phoneFlashCheck && phoneFlashCheck->currentStatus)
        ZPPlatform::initializeFlash();
    else
        ZPPlatform::shutdownFlash();
    GunFiringScreen* firing = GunFiringScreen::screen();
    if (slowMotionSlider)
        firing->setSlowMotion(slowMotionSlider->getCurrentStatus());
    // Changing vibration alone raises none of the marks and leaves the loaded gun in place; one
    // recoil change is enough for the full unload and load.
    if (unlimitedAmmoChanged || fullAutoChanged || recoilChanged || hideUIChanged) {
        // These settings are read when the gun's parts load: the gun is built again.
        firing->unloadAll();
        firing->loadAll();
    }
    hideWithTransition(ZPTransitionType::PickUp);
}
