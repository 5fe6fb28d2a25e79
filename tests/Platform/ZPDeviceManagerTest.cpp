/*
 * Checks the torch, vibration and motion code by putting recording fakes in place of the host
 * services, then comparing what the fakes were asked to do with what the manager reports. Settings
 * travel through the process-wide environment manager, so they outlive a test; each test that
 * depends on one writes or removes it first. Some tests drive a local ZPDeviceManager, others the
 * static ZPPlatform calls. The latter keep state between calls, so those tests shut down the torch
 * or accelerometer they set up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeServices.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZPDeviceManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"

namespace {

// Two flags script the answers and the other members record the calls. A start is counted even
// when it is told to fail.
class FakeTorch : public zhost::ITorch {
public:
    bool supportsTorch() const override { return supports; }
    bool start() override
    {
        ++starts;
        return startSucceeds;
    }
    // On and off share one list, so a test can check their order with a single comparison; the
    // level passed with an off switch is dropped.
    void setTorch(bool on, float level) override { switches.push_back(on ? level : -1.0f); }
    void stop() override { ++stops; }

    bool supports = true;
    bool startSucceeds = true;
    int starts = 0;
    int stops = 0;
    std::vector<float> switches;  // the level of each switch; -1 for off
};

// Writes the level that lookups reach last, so a value for the same key at the split-test or
// persistent level would hide this one.
void setSetting(const char* key, const nlohmann::json& value)
{
    ZPEnvironmentManager::sharedManager()->setData(value, key, ZPEnvironmentManagerDataLevel::Temporary);
}

class ZPDeviceManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        fakes_ = zptest::FakeServices::install();
        torch_ = std::make_shared<FakeTorch>();
        // Goes in after the other fakes: installing replaces only the services that are given, so
        // the vibrator and motion fakes stay in place.
        zhost::installForTest({.torch = torch_});
    }

    zptest::FakeServices fakes_;
    // Owned jointly with the installed services, so a test can read the records of the very object
    // the manager is driving.
    std::shared_ptr<FakeTorch> torch_;
};

TEST_F(ZPDeviceManagerTest, TheTorchLightsOnlyWhenTheSettingIsTheBooleanTrue)
{
    struct Case {
        const char* what;
        std::optional<nlohmann::json> setting;  // empty = missing
        bool lights;
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, false},
        {"the text \"true\"", nlohmann::json("true"), false},
        {"the number 1", nlohmann::json(1), false},
        {"false", nlohmann::json(false), false},
        {"true", nlohmann::json(true), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears all levels, because a true left by an earlier case or test would otherwise light
        // the "missing" case.
        ZPEnvironmentManager::sharedManager()->removeAllDataForKey("ZP_Device_Flash");
        if (c.setting)
            setSetting("ZP_Device_Flash", *c.setting);
        torch_->switches.clear();
        // A new manager for each case keeps FlashInitialized from carrying over.
        ZPDeviceManager manager;
        manager.initializeDeviceFlash();
        manager.setFlashTorchOn(true, 0.5f);
        EXPECT_EQ(manager.useDeviceFlash(), c.lights);
        EXPECT_EQ(manager.FlashInitialized, c.lights);
        // Without the boolean true the list must stay empty: not even an off switch may reach the
        // torch.
        EXPECT_EQ(torch_->switches, c.lights ? std::vector<float>{0.5f} : std::vector<float>{});
    }
}

TEST_F(ZPDeviceManagerTest, TheTorchStaysDarkBeforeItsSetUpAndAfterItsShutDown)
{
    setSetting("ZP_Device_Flash", true);
    ZPDeviceManager manager;
    // The setting is already true here, yet nothing is switched, because only the set-up reads it
    // and starts the torch.
    manager.setFlashTorchOn(true, 1.0f);
    EXPECT_TRUE(torch_->switches.empty());

    manager.initializeDeviceFlash();
    manager.initializeDeviceFlash();  // set up once
    EXPECT_EQ(torch_->starts, 1);
    manager.setFlashTorchOn(true, 1.0f);
    manager.setFlashTorchOn(false, 1.0f);
    manager.shutdownDeviceFlash();
    EXPECT_EQ(torch_->stops, 1);
    EXPECT_FALSE(manager.FlashInitialized);
    EXPECT_FALSE(manager.CaptureDevice);
    // Ignored after the shut-down, so the list below ends with three entries and not a fourth of
    // 1.0.
    manager.setFlashTorchOn(true, 1.0f);
    // On, off, and off again at shut-down.
    EXPECT_EQ(torch_->switches, (std::vector<float>{1.0f, -1.0f, -1.0f}));

    manager.shutdownDeviceFlash();  // nothing left to shut
    EXPECT_EQ(torch_->stops, 1);
}

TEST_F(ZPDeviceManagerTest, ASettingChangeTakesEffectAtTheNextSetUp)
{
    setSetting("ZP_Device_Flash", true);
    ZPDeviceManager manager;
    manager.initializeDeviceFlash();
    setSetting("ZP_Device_Flash", false);
    manager.setFlashTorchOn(true, 0.25f);
    EXPECT_EQ(torch_->switches.size(), 1u) << "still the setting read at set-up";
    // Reads the setting again although the first set-up was never shut down. From here
    // useDeviceFlash is false and the next switch is dropped, which leaves the count at one.
    manager.initializeDeviceFlash();
    manager.setFlashTorchOn(true, 0.25f);
    EXPECT_FALSE(manager.useDeviceFlash());
    EXPECT_EQ(torch_->switches.size(), 1u);
}

TEST_F(ZPDeviceManagerTest, ADeviceWithoutAFitTorchDoesNothing)
{
    setSetting("ZP_Device_Flash", true);
    struct Case {
        const char* what;
        bool installed;
        bool supports;
        bool startSucceeds;
    };
    for (const Case& c : std::vector<Case>{{"no torch", false, true, true},
                                           {"torch cannot switch", true, false, true},
                                           {"pipeline does not start", true, true, false}}) {
        SCOPED_TRACE(c.what);
        auto torch = std::make_shared<FakeTorch>();
        torch->supports = c.supports;
        // The fake still counts the start, but its false answer must leave the manager
        // uninitialized.
        torch->startSucceeds = c.startSucceeds;
        // A null torch cannot be installed (installing keeps what is not given).
        if (c.installed)
            zhost::installForTest({.torch = torch});
        else
            zhost::services().torch.reset();
        ZPDeviceManager manager;
        manager.initializeDeviceFlash();
        manager.setFlashTorchOn(true, 0.5f);
        manager.shutdownDeviceFlash();
        // The two answers differ on purpose: useDeviceFlash repeats the setting, while
        // FlashInitialized tells whether a torch is really running. With the latter false, neither
        // the switch nor the shut-down sends anything.
        EXPECT_TRUE(manager.useDeviceFlash());
        EXPECT_FALSE(manager.FlashInitialized);
        EXPECT_TRUE(torch->switches.empty());
    }
}

TEST_F(ZPDeviceManagerTest, TorchLevelsOutsideTheRangeAreMadeSafe)
{
    setSetting("ZP_Device_Flash", true);
    ZPDeviceManager manager;
    manager.initializeDeviceFlash();
    manager.setFlashTorchOn(true, 2.5f);
    manager.setFlashTorchOn(true, 0.0f);
    manager.setFlashTorchOn(true, -1.0f);
    manager.setFlashTorchOn(true, std::numeric_limits<float>::quiet_NaN());
    // 2.5 is cut to 1.0. Zero, a negative level and NaN each become an off switch, recorded as -1;
    // an on switch at level zero would have been recorded as 0.
    EXPECT_EQ(torch_->switches, (std::vector<float>{1.0f, -1.0f, -1.0f, -1.0f}));
}

TEST_F(ZPDeviceManagerTest, VibrationFollowsTheSetting)
{
    struct Case {
        const char* what;
        std::optional<nlohmann::json> setting;
        std::size_t vibrations;
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, 0},
        {"the text \"true\"", nlohmann::json("true"), 0},
        {"false", nlohmann::json(false), 0},
        {"true", nlohmann::json(true), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZPEnvironmentManager::sharedManager()->removeAllDataForKey("ZP_Device_Vibrate");
        if (c.setting)
            setSetting("ZP_Device_Vibrate", *c.setting);
        // The fake lives for the whole test, so the plays of the previous case must go before
        // counting.
        fakes_.vibrator->played.clear();
        ZPPlatform::vibrate(500);
        // Has to be an ASSERT, since the lines below index the first entry.
        ASSERT_EQ(fakes_.vibrator->played.size(), c.vibrations);
        if (c.vibrations) {
            EXPECT_EQ(fakes_.vibrator->played[0].soundId, zhost::kSystemSoundVibrate);
            EXPECT_EQ(fakes_.vibrator->played[0].kind, zptest::FakeVibrator::Kind::System);
        }
    }
}

TEST_F(ZPDeviceManagerTest, MotionFromTheSensorReachesTheAccelerometerCalls)
{
    const zcore::Vec3 before = ZPPlatform::getAccelerometerGravity();
    EXPECT_TRUE(before.isZero());
    EXPECT_TRUE(ZPPlatform::getAccelerometerAcceleration().isZero());
    EXPECT_FALSE(fakes_.motion->deliver({0.0, -1.0, 0.0, 0.0})) << "nothing listens before the set-up";

    ZPPlatform::initializeAccelerometer();
    ASSERT_TRUE(fakes_.motion->running());
    EXPECT_TRUE(ZPPlatform::getAccelerometerGravity().isZero()) << "no sample yet";

    // Held still: all of it is gravity.
    ASSERT_TRUE(fakes_.motion->deliver({0.0, -1.0, 0.0, 0.0}));
    zcore::Vec3 gravity = ZPPlatform::getAccelerometerGravity();
    EXPECT_FLOAT_EQ(gravity.y, -1.0f);
    EXPECT_TRUE(ZPPlatform::getAccelerometerAcceleration().isZero());

    // A sudden push: gravity moves a little, the rest is the user's acceleration.
    ASSERT_TRUE(fakes_.motion->deliver({1.0, -1.0, 0.0, 0.016}));
    gravity = ZPPlatform::getAccelerometerGravity();
    const zcore::Vec3 user = ZPPlatform::getAccelerometerAcceleration();
    EXPECT_FLOAT_EQ(gravity.x, 0.1f);
    EXPECT_FLOAT_EQ(gravity.y, -1.0f);
    EXPECT_FLOAT_EQ(user.x, 0.9f);
    EXPECT_FLOAT_EQ(user.y, 0.0f);

    ZPPlatform::shutdownAccelerometer();
    EXPECT_FALSE(fakes_.motion->running());
    EXPECT_TRUE(ZPPlatform::getAccelerometerGravity().isZero());
    EXPECT_TRUE(ZPPlatform::getAccelerometerAcceleration().isZero());
}

TEST_F(ZPDeviceManagerTest, ANewMotionManagerReplacesTheOldOne)
{
    ZPDeviceManager manager;
    manager.initializeMotionManager();
    fakes_.motion->deliver({0.0, 0.0, -1.0, 0.0});
    manager.initializeMotionManager();
    EXPECT_EQ(fakes_.motion->stops, 1);
    EXPECT_EQ(fakes_.motion->startIntervals.size(), 2u);
    EXPECT_TRUE(manager.getGravityData().isZero()) << "the new manager starts without data";
    fakes_.motion->deliver({0.5, 0.0, -0.5, 0.0});
    // Shows that the old gravity is gone: blended with the earlier (0, 0, -1), this sample would
    // give x 0.05 and z -0.95.
    EXPECT_FLOAT_EQ(manager.getGravityData().x, 0.5f);
    EXPECT_FLOAT_EQ(manager.getGravityData().z, -0.5f);
}

TEST_F(ZPDeviceManagerTest, SamplesThatAreNotNumbersAreIgnored)
{
    ZPDeviceManager manager;
    manager.initializeMotionManager();
    fakes_.motion->deliver({0.0, -1.0, 0.0, 0.0});
    fakes_.motion->deliver({std::nan(""), 0.0, 0.0, 0.0});
    fakes_.motion->deliver({std::numeric_limits<double>::infinity(), 0.0, 0.0, 0.0});
    // The bad samples carry y = 0, so y staying at -1 shows that they are dropped whole; blending
    // just one of them would give -0.9. A NaN let into the blend would also spoil each later
    // value.
    EXPECT_FLOAT_EQ(manager.getGravityData().y, -1.0f);
    EXPECT_TRUE(std::isfinite(manager.getUserAccelerationData().x));
}

TEST_F(ZPDeviceManagerTest, TheFacadeForwardsTheTorch)
{
    setSetting("ZP_Device_Flash", true);
    // Must leave no trace: the first recorded switch is the 0.75 sent after the set-up, and the -1
    // is the off switch of the shut-down.
    ZPPlatform::setFlash(true, 0.5f);  // before set-up
    ZPPlatform::initializeFlash();
    ZPPlatform::setFlash(true, 0.75f);
    ZPPlatform::shutdownFlash();
    EXPECT_EQ(torch_->starts, 1);
    EXPECT_EQ(torch_->stops, 1);
    EXPECT_EQ(torch_->switches, (std::vector<float>{0.75f, -1.0f}));
}

}  // namespace
