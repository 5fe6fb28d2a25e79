/*
 * Checks the torch, vibration and motion of the host platform. Effects are judged by the JSON
 * records they leave in the journal, either straight through ZPPlatform or from a whole headless
 * run of the program with a probe as its delegate. Motion is judged by handing samples to a fake
 * sensor and reading what the motion manager makes of them. The fixture installs the fake services
 * before each test and then the Linux vibrator over them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeServices.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostRunLoop.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZPDeviceManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"
#include "RunHostMain.h"

namespace {

class HostDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        fakes_ = zptest::FakeServices::install();
        // The Linux recorders, writing to the fake journal.
        zhost::Services linux;
        // Only the vibrator is filled in. The journal that the first test reads is still the fake
        // one installed just before.
        linux.vibrator = zhost::makeLinuxVibrator();
        zhost::installForTest(std::move(linux));
        for (const char* key : {"ZP_Device_Flash", "ZP_Device_Vibrate"})
            ZPEnvironmentManager::sharedManager()->setData(true, key, ZPEnvironmentManagerDataLevel::Temporary);
    }

    zptest::FakeServices fakes_;
};

TEST_F(HostDeviceTest, TorchAndVibrationAreJournalled)
{
    ZPPlatform::initializeFlash();
    ZPPlatform::setFlash(true, 0.5f);
    ZPPlatform::setFlash(false, 0.5f);
    ZPPlatform::shutdownFlash();
    ZPPlatform::vibrate(0);

    std::vector<nlohmann::json> effects;
    for (const nlohmann::json& record : fakes_.journal->entries)
        effects.push_back(record);
    // The whole list is compared, so order matters and an extra record fails the test. Records for
    // "off" carry no level even though setFlash was given 0.5. The second "off" belongs to
    // shutdownFlash, which puts the torch out before it ends the session.
    const std::vector<nlohmann::json> expected = {
        {{"event", "torch.session"}, {"running", true}},
        {{"event", "torch"}, {"on", true}, {"level", 0.5}},
        {{"event", "torch"}, {"on", false}},
        {{"event", "torch"}, {"on", false}},
        {{"event", "torch.session"}, {"running", false}},
        {{"event", "vibrate"}, {"kind", "system"}, {"sound", zhost::kSystemSoundVibrate}},
    };
    EXPECT_EQ(effects, expected);
}

// Launches the program with the arguments; at launch a device manager sets the torch up and
// lights it at 0.5. Gives whether the set-up succeeded and the torch records journalled.
std::pair<bool, std::vector<nlohmann::json>> launchAndLightTheTorch(std::vector<std::string> arguments)
{
    using Outcome = std::pair<bool, std::vector<nlohmann::json>>;
    class Probe : public zhost::HostAppDelegate {
    public:
        // The outcome is held by reference because the probe itself is handed over to runHostMain;
        // the caller's variable outlives the run.
        explicit Probe(Outcome& outcome) : outcome_(outcome) {}
        bool didFinishLaunching(const zhost::LaunchOptions&) override
        {
            ZPDeviceManager manager;
            manager.initializeDeviceFlash();
            manager.setFlashTorchOn(true, 0.5f);
            outcome_.first = manager.FlashInitialized;
            // The journal is read during launch through the services of the running program, not
            // through the fixture's fakes_.
            for (const nlohmann::json& record : zhost::services().journal->records()) {
                // A record with no "event" key gives an empty string and is passed over instead of
                // throwing.
                const std::string event = record.value("event", "");
                if (event != "torch" && event != "torch.session")
                    continue;
                nlohmann::json effect = record;
                // These two fields are dropped so that a record can equal the literal ones in the
                // case table; erasing a key that is absent does nothing.
                effect.erase("frame");
                effect.erase("t");
                outcome_.second.push_back(effect);
            }
            return true;
        }

    private:
        Outcome& outcome_;
    };
    Outcome outcome{false, {}};
    // The fixed options go in front of the case's own, so {"--torch"} becomes --headless --frames
    // 1 --torch.
    arguments.insert(arguments.begin(), {"--headless", "--frames", "1"});
    testing::internal::CaptureStdout();
    const int exitCode = zptest::runHostMain(std::move(arguments), std::make_unique<Probe>(outcome));
    // This ends the capture and throws the text away. It has to happen before the next launch,
    // since googletest allows one stdout capture at a time.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(exitCode, 0);
    // The main run loop is shared by the whole process and the cases launch the program one after
    // another, so it is reset after each run.
    zhost::HostRunLoop::main().reset();
    return outcome;
}

TEST_F(HostDeviceTest, TheProgramHasATorchOnlyWithTheTorchOption)
{
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool setUp;
        std::vector<nlohmann::json> journalled;
    };
    // Without the option the set-up fails, and the later request to light the torch must leave no
    // record either.
    const std::vector<Case> cases = {
        {"with --torch",
         {"--torch"},
         true,
         {{{"event", "torch.session"}, {"running", true}}, {{"event", "torch"}, {"on", true}, {"level", 0.5}}}},
        {"without --torch", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [setUp, journalled] = launchAndLightTheTorch(c.arguments);
        EXPECT_EQ(setUp, c.setUp);
        EXPECT_EQ(journalled, c.journalled);
    }
}

TEST_F(HostDeviceTest, MotionFollowsTheGivenSensorOnlyWhileStarted)
{
    auto sensor = std::make_shared<zptest::FakeMotion>();
    const std::shared_ptr<zhost::IDeviceMotion> motion = zhost::HostDevice::makeMotionManager(sensor);
    // There is no reading before start, and none again after stop.
    EXPECT_FALSE(motion->deviceMotion());

    motion->start();
    motion->start();  // once
    ASSERT_EQ(sensor->startIntervals.size(), 1u);
    EXPECT_DOUBLE_EQ(sensor->startIntervals[0], zhost::HostDevice::kDefaultMotionInterval);
    ASSERT_TRUE(sensor->deliver({0.0, 0.0, -1.0, 0.0}));
    ASSERT_TRUE(motion->deviceMotion());
    // The first sample is taken whole as gravity; blending it in from zero would give only -0.1.
    EXPECT_DOUBLE_EQ(motion->deviceMotion()->gravity.z, -1.0);

    // Ten equal samples move gravity most of the way; what is left is the user's part.
    for (int i = 0; i < 10; ++i)
        sensor->deliver({0.0, 0.0, -2.0, 0.0});
    const zhost::DeviceMotion now = *motion->deviceMotion();
    // Each sample leaves 0.9 of the gap between gravity and the sample. The gap starts at 1.0, so
    // gravity goes to -1.1 after one sample and to about -1.651 after ten, where the gap is
    // 0.9^10, about 0.349. User acceleration is the remainder, so the two add up to -2.0.
    EXPECT_NEAR(now.gravity.z, -2.0 + 0.9 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9, 1e-12);
    EXPECT_NEAR(now.gravity.z + now.userAcceleration.z, -2.0, 1e-12);

    motion->stop();
    motion->stop();  // once
    EXPECT_EQ(sensor->stops, 1);
    EXPECT_FALSE(motion->deviceMotion());
}

TEST_F(HostDeviceTest, AManagerThatGoesStopsTheSensor)
{
    auto sensor = std::make_shared<zptest::FakeMotion>();
    {
        // The inner block holds the only reference to the manager, so leaving it destroys the
        // manager with no call to stop. The sensor survives through the test's own pointer and can
        // be asked afterwards.
        const std::shared_ptr<zhost::IDeviceMotion> motion = zhost::HostDevice::makeMotionManager(sensor);
        motion->start();
    }
    EXPECT_EQ(sensor->stops, 1);
    EXPECT_FALSE(sensor->deliver({0.0, 0.0, -1.0, 0.0}));
}

}  // namespace
