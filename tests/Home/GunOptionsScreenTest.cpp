// The gun options panel over the firing screen with the fixture pistol: each control's setting
// and level, the change flags that decide whether closing rebuilds the gun, restoring the
// defaults, and what closing applies (the saved file, slow motion, the torch).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../Guns/FiringScreenKit.h"
#include "Actions/ZPActionController.h"
#include "Home/GunOptionsScreen.h"
#include "Platform/ZPDeviceManager.h"
#include "SceneGraph/NodeActivityData.h"
#include "Widgets/NodeCheckbox.h"
#include "Widgets/NodeSlider.h"

namespace gun_options_screen_test {
using nlohmann::json;

const char* const kKeys[] = {"ZP_Device_Hide_Gun_UI", "ZP_Device_Flash", "GunHelpOnGunLoad", "ZP_Device_Vibrate",
                             "UnlimitedAmmo", "ForceFullAuto", "ShakeToShoot", "PointToReload",
                             "GunHorizontalRecoil", "GunRotationalRecoil", "AccelerometerSensitivity",
                             "GunSlowMotion"};

class GunOptionsScreenTest : public zptest::guns::FiringScreenFixture {
protected:
    void SetUp() override
    {
        FiringScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* key : kKeys)
            ZPEnvironmentManager::sharedManager()->removeAllDataForKey(key);
        GunOptionsScreen::install();
        // Shown without the fade: this test is about the panel.
        firing = GunFiringScreen::screen();
        firing->gunKey = "TestPistol";
        firing->showWithTransition(ZPTransitionType::None);
        settle();
        ASSERT_TRUE(shown("GunFiringScreen"));
        ASSERT_NE(firing->gunController, nullptr);
    }

    GunOptionsScreen* openOptions()
    {
        EXPECT_TRUE(firing->handleNodeActivity("optionsButtonTapped", nullptr, NodeActivityData()));
        settle();
        GunOptionsScreen* options = GunOptionsScreen::screen();
        EXPECT_TRUE(shown("GunOptionsScreen"));
        EXPECT_EQ(options->gunKey, "TestPistol");
        return options;
    }

    static bool send(GunOptionsScreen& options, const std::string& activity, const json& value)
    {
        return options.handleNodeActivity(activity, nullptr, NodeActivityData::ofJSON(value));
    }

    // A tap on a box: it flips and tells the screen, as its touch area does.
    static void tick(const std::shared_ptr<NodeCheckbox>& box)
    {
        ASSERT_NE(box, nullptr);
        box->setCurrentStatus(!box->currentStatus);
        box->handleTouchDelegate();
    }
    static void slide(GunOptionsScreen& options, const std::shared_ptr<NodeSlider>& slider, const std::string& activity,
                      float value)
    {
        ASSERT_NE(slider, nullptr);
        slider->setCurrentStatus(value);
        send(options, activity, value);
    }

    // Closes the panel; true when the firing screen built its gun again meanwhile.
    bool closeAndSeeReload(GunOptionsScreen& options)
    {
        const uint64_t before = firing->getLoadGeneration();
        EXPECT_TRUE(options.handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
        settle();
        EXPECT_FALSE(shown("GunOptionsScreen"));
        EXPECT_FALSE(options.isScreenLoaded()) << "unloads when hidden";
        return firing->getLoadGeneration() != before;
    }

    GunFiringScreen* firing = nullptr;
};

} // namespace gun_options_screen_test

using namespace gun_options_screen_test;

// Every control writes its own key at its own level; only the persistent ones reach the saved
// file, which a later launch reads back.
TEST_F(GunOptionsScreenTest, EachControlStoresItsKeyAtItsLevel)
{
    struct Case {
        const char* activity;
        const char* key;
        json value;
        bool saved;
    };
    const std::vector<Case> cases = {
        {"hideUI", "ZP_Device_Hide_Gun_UI", true, false},
        {"phoneFlash", "ZP_Device_Flash", true, true},
        {"gunHelp", "GunHelpOnGunLoad", false, true},
        {"vibrate", "ZP_Device_Vibrate", true, true},
        {"unlimitedAmmo", "UnlimitedAmmo", true, true},
        {"fullAuto", "ForceFullAuto", true, true},
        {"shakeShoot", "ShakeToShoot", true, true},
        {"pointReload", "PointToReload", true, true},
        {"horizontalRecoil", "GunHorizontalRecoil", 0.75, true},
        {"rotationalRecoil", "GunRotationalRecoil", 0.25, true},
        {"accelerometerSensitivity", "AccelerometerSensitivity", 0.125, true},
        {"slowMotion", "GunSlowMotion", 0.5, true},
    };
    GunOptionsScreen* options = openOptions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.activity);
        EXPECT_TRUE(send(*options, c.activity, c.value));
        EXPECT_EQ(setting(c.key), c.value);
    }
    EXPECT_FALSE(send(*options, "somethingElse", json()));
    closeAndSeeReload(*options);
    ZPEnvironmentManager later;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(later.doesDataExistForKey(c.key), c.saved);
        if (c.saved) {
            EXPECT_EQ(later.getDataForKey(c.key), c.value);
        }
    }

    // Opening again shows the stored values.
    options = openOptions();
    EXPECT_TRUE(options->hideUICheck->currentStatus);
    EXPECT_FALSE(options->gunHelpCheck->currentStatus);
    EXPECT_FLOAT_EQ(options->horizontalRecoilSlider->getCurrentStatus(), 0.75f);
    EXPECT_FLOAT_EQ(options->slowMotionSlider->getCurrentStatus(), 0.5f);
}

// Closing builds the gun again only when a setting read at load changed: unlimited ammunition
// and full auto flip their flags, the recoil sliders and hide-interface set theirs, and
// restoring the defaults sets every flag but hide-interface's.
TEST_F(GunOptionsScreenTest, ClosingRebuildsTheGunOnlyAfterAChangeReadAtLoad)
{
    struct Case {
        const char* name;
        std::function<void(GunOptionsScreen&)> change;
        bool reload;
    };
    const std::vector<Case> cases = {
        {"nothing", [](GunOptionsScreen&) {}, false},
        {"unlimited ammunition once", [](GunOptionsScreen& o) { send(o, "unlimitedAmmo", true); }, true},
        {"unlimited ammunition twice",
         [](GunOptionsScreen& o) {
             send(o, "unlimitedAmmo", true);
             send(o, "unlimitedAmmo", false);
         },
         false},
        {"full auto twice",
         [](GunOptionsScreen& o) {
             send(o, "fullAuto", true);
             send(o, "fullAuto", false);
         },
         false},
        {"recoil moved and put back",
         [](GunOptionsScreen& o) {
             send(o, "rotationalRecoil", 0.9);
             send(o, "rotationalRecoil", 0.5);
         },
         true},
        {"hide interface", [](GunOptionsScreen& o) { send(o, "hideUI", true); }, true},
        {"vibrate and slow motion", [](GunOptionsScreen& o) {
             send(o, "vibrate", true);
             send(o, "slowMotion", 0.2);
         },
         false},
        {"restore defaults", [](GunOptionsScreen& o) { EXPECT_TRUE(o.handleNodeActivity("restoreDefaults", nullptr, NodeActivityData())); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GunOptionsScreen* options = openOptions();
        EXPECT_FALSE(options->unlimitedAmmoChanged || options->fullAutoChanged || options->recoilChanged ||
                     options->hideUIChanged)
            << "every opening starts with clear flags";
        c.change(*options);
        EXPECT_EQ(closeAndSeeReload(*options), c.reload);
        EXPECT_TRUE(shown("GunFiringScreen"));
        EXPECT_NE(firing->gunController, nullptr);
        EXPECT_NE(firing->gunController->getRootNode()->getFirstDescendantMatching("NodeFrame", "", "", "", "", ""),
                  nullptr)
            << "the gun is there after closing";
        ZPEnvironmentManager::sharedManager()->removeAllDataForKey("ZP_Device_Hide_Gun_UI");
    }
}

// "restoreDefaults" returns every control but hide-interface to the layout's state and stores
// it persistently; the hide-interface choice lives only in this process.
TEST_F(GunOptionsScreenTest, RestoreDefaultsLeavesHideInterfaceAlone)
{
    GunOptionsScreen* options = openOptions();
    for (const auto& box : {options->hideUICheck, options->phoneFlashCheck, options->unlimitedAmmoCheck,
                            options->pointReloadCheck})
        tick(box);
    EXPECT_EQ(setting("UnlimitedAmmo"), true) << "the tap reached the screen";
    slide(*options, options->horizontalRecoilSlider, "horizontalRecoil", 1.0f);
    slide(*options, options->slowMotionSlider, "slowMotion", 1.0f);
    options->unlimitedAmmoChanged = false;
    options->recoilChanged = false;
    const bool hideUIChanged = options->hideUIChanged;

    options->restoreDefaults();
    EXPECT_TRUE(options->hideUICheck->currentStatus) << "never restored";
    EXPECT_EQ(setting("ZP_Device_Hide_Gun_UI"), true);
    EXPECT_FALSE(options->unlimitedAmmoCheck->currentStatus);
    EXPECT_EQ(setting("UnlimitedAmmo"), false);
    EXPECT_EQ(setting("ZP_Device_Flash"), false);
    EXPECT_FLOAT_EQ(options->horizontalRecoilSlider->getCurrentStatus(),
                    options->horizontalRecoilSlider->getDefaultStatus());
    EXPECT_EQ(setting("GunHorizontalRecoil"), json(options->horizontalRecoilSlider->getDefaultStatus()));
    EXPECT_EQ(setting("GunSlowMotion"), json(options->slowMotionSlider->getDefaultStatus()));
    EXPECT_TRUE(options->unlimitedAmmoChanged && options->fullAutoChanged && options->recoilChanged);
    EXPECT_EQ(options->hideUIChanged, hideUIChanged);
    closeAndSeeReload(*options);
    EXPECT_FALSE(ZPEnvironmentManager().doesDataExistForKey("ZP_Device_Hide_Gun_UI"));
}

// Closing applies the slow-motion slider to the firing screen even when it was not moved (the
// layout's value then), and lights the torch only while the flash box is ticked.
TEST_F(GunOptionsScreenTest, ClosingAppliesSlowMotionAndTheTorch)
{
    auto multiplier = [this] { return firing->nodeController->getActionController()->getTimeMultiplier(); };
    ZPEnvironmentManager::sharedManager()->setData<float>(1.0f, "GunSlowMotion", ZPEnvironmentManagerDataLevel::Persistent);
    firing->setSlowMotion(1.0f);
    ZPEnvironmentManager::sharedManager()->removeAllDataForKey("GunSlowMotion");
    GunOptionsScreen* options = openOptions();
    EXPECT_FLOAT_EQ(options->slowMotionSlider->getCurrentStatus(), options->slowMotionSlider->getDefaultStatus());
    closeAndSeeReload(*options);
    EXPECT_FLOAT_EQ(multiplier(), 1.0f - 0.75f * options->slowMotionSlider->getDefaultStatus());

    options = openOptions();
    slide(*options, options->slowMotionSlider, "slowMotion", 1.0f);
    tick(options->phoneFlashCheck);
    closeAndSeeReload(*options);
    EXPECT_FLOAT_EQ(multiplier(), 0.25f);
    EXPECT_TRUE(ZPDeviceManager::sharedZPDeviceManager()->useDeviceFlash()) << "the torch was set up";

    options = openOptions();
    EXPECT_TRUE(options->phoneFlashCheck->currentStatus);
    tick(options->phoneFlashCheck);
    closeAndSeeReload(*options);
    EXPECT_FALSE(ZPDeviceManager::sharedZPDeviceManager()->FlashInitialized) << "the torch was shut down";
}

// Taps through the touch path, with the knobs where a fresh panel has them (slow motion at 0,
// nearest the buttons): DEFAULTS restores, a box ticks, DONE closes and rebuilds the gun.
TEST_F(GunOptionsScreenTest, RealTapsReachTheButtonsAndBoxes)
{
    GunOptionsScreen* options = openOptions();
    auto pointOf = [options](const std::string& name) {
        std::shared_ptr<NodeBase> node = options->nodeNamed(name, false, nullptr);
        EXPECT_NE(node, nullptr) << name;
        return node ? screenPointIn(*options->cameraTransform, node) : zcore::Vec2(-1.0f, -1.0f);
    };
    ASSERT_FLOAT_EQ(options->slowMotionSlider->getCurrentStatus(), 0.0f);
    slide(*options, options->horizontalRecoilSlider, "horizontalRecoil", 1.0f);
    options->recoilChanged = false;

    tapAt(pointOf("RestoreDefaultsButton"));
    EXPECT_TRUE(shown("GunOptionsScreen"));
    EXPECT_FLOAT_EQ(options->horizontalRecoilSlider->getCurrentStatus(), 0.5f);
    EXPECT_EQ(setting("GunHorizontalRecoil"), json(0.5f));
    EXPECT_TRUE(options->recoilChanged) << "DEFAULTS ran restoreDefaults";

    tapAt(pointOf("UnlimitedAmmoCheck"));
    EXPECT_TRUE(options->unlimitedAmmoCheck->currentStatus);
    EXPECT_EQ(setting("UnlimitedAmmo"), true);

    const uint64_t before = firing->getLoadGeneration();
    tapAt(pointOf("BackButton"));
    settle();
    EXPECT_FALSE(shown("GunOptionsScreen")) << "DONE closed the panel";
    EXPECT_TRUE(shown("GunFiringScreen"));
    EXPECT_NE(firing->getLoadGeneration(), before) << "the gun was built again";
    EXPECT_EQ(ZPEnvironmentManager().getDataForKey("UnlimitedAmmo"), true) << "saved on closing";
}
