#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeServices.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"

namespace {

class HostDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        fakes_ = zptest::FakeServices::install();
        // The Linux recorders, writing to the fake journal.
        zhost::Services linux;
        linux.vibrator = zhost::makeLinuxVibrator();
        zhost::installForTest(std::move(linux));
        zhost::HostDevice::installTorch(zhost::HostDevice::makeRecordingTorch());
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

TEST_F(HostDeviceTest, MotionFollowsTheGivenSensorOnlyWhileStarted)
{
    auto sensor = std::make_shared<zptest::FakeMotion>();
    const std::shared_ptr<zhost::IDeviceMotion> motion = zhost::HostDevice::makeMotionManager(sensor);
    EXPECT_FALSE(motion->deviceMotion());

    motion->start();
    motion->start();  // once
    ASSERT_EQ(sensor->startIntervals.size(), 1u);
    EXPECT_DOUBLE_EQ(sensor->startIntervals[0], zhost::HostDevice::kDefaultMotionInterval);
    ASSERT_TRUE(sensor->deliver({0.0, 0.0, -1.0, 0.0}));
    ASSERT_TRUE(motion->deviceMotion());
    EXPECT_DOUBLE_EQ(motion->deviceMotion()->gravity.z, -1.0);

    // Ten equal samples move gravity most of the way; what is left is the user's part.
    for (int i = 0; i < 10; ++i)
        sensor->deliver({0.0, 0.0, -2.0, 0.0});
    const zhost::DeviceMotion now = *motion->deviceMotion();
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
        const std::shared_ptr<zhost::IDeviceMotion> motion = zhost::HostDevice::makeMotionManager(sensor);
        motion->start();
    }
    EXPECT_EQ(sensor->stops, 1);
    EXPECT_FALSE(sensor->deliver({0.0, 0.0, -1.0, 0.0}));
}

}  // namespace
