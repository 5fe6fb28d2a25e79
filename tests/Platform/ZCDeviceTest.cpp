/*
 * Drives zcore::Device, the message box, the script log and the accelerometer dispatcher against
 * fake services, then compares what reached the fakes with expected values. A test sets the fake
 * device's state, calls the real function and reads back what the fake vibrator, message box or
 * motion source recorded. Accelerometer samples go the other way: once Device has enabled the
 * source, deliver() pushes a sample into the shared dispatcher, and the test reads the result from
 * its Acceleration object. Density tests do without the fixture, because the cached DPI would leak
 * from one case into the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "FakeServices.h"
#include "Platform/ZCAccelerometerDispatcher.h"
#include "Platform/ZCDevice.h"

using zptest::FakeServices;
using zptest::FakeVibrator;

namespace {

class ZCDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { fakes = FakeServices::install(); }
    // The shared dispatcher outlives a test unless deleted, and would carry its rate and last
    // sample into the next one. The accessor creates a dispatcher on demand, so a test that never
    // touched the accelerometer makes one here just to delete it. TearDown runs before the
    // fixture's members are destroyed, so fakes is still alive while the dispatcher stops its
    // source.
    void TearDown() override { delete ZCAccelerometerDispatcher::sharedAccelerometerDispatcher(); }

    FakeServices fakes;
};


// ---------------------------------------------------------------------------------------
// Density

// getDPI caches its first answer for the life of the process, so every case runs in a
// fresh child process of its own.
TEST(ZCDeviceDPITest, DensityFromScaleAndIdiom)
{
    // The threadsafe style runs the test binary again for each child instead of only forking, so a
    // DPI already cached in the parent cannot be inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // NaN compares false with every number, so a check such as scale <= 0 would let it through; it
    // needs its own row beside the negative scale.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::optional<double> scale;
        std::optional<int> idiom;
        int expect;
    };
    // The expected values are scale times a base per idiom, with the fraction dropped: 163 for
    // phone, 132 for tablet, 160 for any other. So 2.6 on a phone gives 423.8 and then 423, and
    // 2.0 with idiom 5 gives 320.
    const std::vector<Case> cases = {
        {"3x phone", 3.0, zhost::kIdiomPhone, 489},
        {"2x tablet", 2.0, zhost::kIdiomTablet, 264},
        {"1x phone", 1.0, zhost::kIdiomPhone, 163},
        {"fraction truncated", 2.6, zhost::kIdiomPhone, 423},
        {"screen without a scale counts as 1x", std::nullopt, zhost::kIdiomTablet, 132},
        {"idiom not available counts as phone", 2.0, std::nullopt, 326},
        {"any other idiom", 2.0, 5, 320},
        {"not-a-number scale counts as 1x", nan, zhost::kIdiomPhone, 163},
        {"negative scale counts as 1x", -2.0, zhost::kIdiomTablet, 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed expectation inside the child would not reach the parent, so the exit code
        // carries the verdict and the stderr line shows the value actually computed.
        EXPECT_EXIT(
            {
                FakeServices fakes = FakeServices::install();
                fakes.deviceInfo->scale = c.scale;
                fakes.deviceInfo->idiom = c.idiom;
                const int dpi = zcore::Device::getDPI();
                std::fprintf(stderr, "dpi=%d\n", dpi);
                std::exit(dpi == c.expect ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST(ZCDeviceDPITest, SecondCallReturnsTheCachedValueEvenIfTheScreenChanged)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both calls must share one child, since the cache lives as long as the process. Without it
    // the second call would give 2 x 132 = 264 instead of 489.
    EXPECT_EXIT(
        {
            FakeServices fakes = FakeServices::install();
            fakes.deviceInfo->scale = 3.0;
            fakes.deviceInfo->idiom = zhost::kIdiomPhone;
            const int first = zcore::Device::getDPI();
            fakes.deviceInfo->scale = 2.0;
            fakes.deviceInfo->idiom = zhost::kIdiomTablet;
            const int second = zcore::Device::getDPI();
            std::fprintf(stderr, "first=%d second=%d\n", first, second);
            std::exit(first == 489 && second == 489 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------------------
// Vibration, screen, message box, log

TEST_F(ZCDeviceTest, VibrateUsesThePhoneSoundOnlyOnAnIPhone)
{
    // The model must match "iPhone" exactly: a longer name such as "iPhone12,1" or a different
    // case gets the alert sound.
    struct Case {
        const char* model;
        FakeVibrator::Kind kind;
        std::uint32_t sound;
    };
    const std::vector<Case> cases = {
        {"iPhone", FakeVibrator::Kind::System, 1352},
        {"iPad", FakeVibrator::Kind::Alert, 4095},
        {"iPhone12,1", FakeVibrator::Kind::Alert, 4095},
        {"iphone", FakeVibrator::Kind::Alert, 4095},
        {"Linux", FakeVibrator::Kind::Alert, 4095},
        {"", FakeVibrator::Kind::Alert, 4095},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        fakes.vibrator->played.clear();
        fakes.deviceInfo->modelText = c.model;
        zcore::Device::vibrate(0.0f);
        zcore::Device::vibrate(5.0f);  // the duration plays no part
        // Fatal on purpose: with nothing played, the loop below would pass without checking
        // anything.
        ASSERT_EQ(fakes.vibrator->played.size(), 2u);
        for (const FakeVibrator::Played& played : fakes.vibrator->played) {
            EXPECT_EQ(played.kind, c.kind);
            EXPECT_EQ(played.soundId, c.sound);
        }
    }
}

TEST_F(ZCDeviceTest, KeepScreenOnPassesTheFlagThrough)
{
    zcore::Device::setKeepScreenOn(true);
    zcore::Device::setKeepScreenOn(false);
    EXPECT_EQ(fakes.deviceInfo->keepScreenOnCalls, (std::vector<bool>{true, false}));
}

TEST_F(ZCDeviceTest, MessageBoxPassesTitleAndMessageAndNullMeansNone)
{
    // The optionals keep a null pointer apart from an empty string, which arrives as an empty
    // text. MessageBox takes the message first and the title second.
    struct Case {
        const char* message;
        const char* title;
        std::optional<std::string> expectTitle;
        std::optional<std::string> expectMessage;
    };
    const std::vector<Case> cases = {
        {"Body", "Heading", "Heading", "Body"},
        {"Body", nullptr, std::nullopt, "Body"},
        {nullptr, "Heading", "Heading", std::nullopt},
        {nullptr, nullptr, std::nullopt, std::nullopt},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        fakes.messageBox->shown.clear();
        zcore::MessageBox(c.message, c.title);
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
        EXPECT_EQ(fakes.messageBox->shown[0].title, c.expectTitle);
        EXPECT_EQ(fakes.messageBox->shown[0].message, c.expectMessage);
    }
}

TEST_F(ZCDeviceTest, LuaLogWritesTheTextAndALineFeed)
{
    ::testing::internal::CaptureStdout();
    zcore::LuaLog("hello from a script");
    zcore::LuaLog(nullptr);
    // The first line feed ends the text; the second is all that a null pointer writes.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "hello from a script\n\n");
}

// ---------------------------------------------------------------------------------------
// Accelerometer

TEST_F(ZCDeviceTest, AccelerometerTurnsSamplesToTheInterfaceOrientation)
{
    // Landscape right maps (x, y) to (-y, x), so (0.25, -0.5) becomes (0.5, 0.25); landscape left
    // maps it to (y, -x), giving (-0.5, -0.25). The z value is never turned.
    struct Case {
        const char* what;
        int orientation;
        double x;
        double y;
    };
    // Device sample: x 0.25, y -0.5, z 0.75.
    const std::vector<Case> cases = {
        {"unknown", zhost::kOrientationUnknown, 0.25, -0.5},
        {"portrait", zhost::kOrientationPortrait, 0.25, -0.5},
        {"portrait upside down: half a turn", zhost::kOrientationPortraitUpsideDown, -0.25, 0.5},
        {"landscape right", zhost::kOrientationLandscapeRight, 0.5, 0.25},
        {"landscape left", zhost::kOrientationLandscapeLeft, -0.5, -0.25},
        {"a value out of range", 9, 0.25, -0.5},
    };
    zcore::Device::setAccelerometerEnabled(true);
    // Fetched once and read after every delivery, so the dispatcher has to update this same object
    // in place.
    const zcore::Acceleration* acceleration = ZCAccelerometerDispatcher::sharedAccelerometerDispatcher()->getAcceleration();
    ASSERT_NE(acceleration, nullptr);
    double time = 100.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Changed while the source is running: the orientation has to be looked up for each
        // sample, not just when the accelerometer is enabled.
        fakes.deviceInfo->orientation = c.orientation;
        // A new time for each row shows that the sample really arrived, as several rows expect the
        // same x and y.
        time += 0.02;
        ASSERT_TRUE(fakes.motion->deliver({0.25, -0.5, 0.75, time}));
        EXPECT_DOUBLE_EQ(acceleration->x, c.x);
        EXPECT_DOUBLE_EQ(acceleration->y, c.y);
        EXPECT_DOUBLE_EQ(acceleration->z, 0.75);
        EXPECT_DOUBLE_EQ(acceleration->timestamp, time);
    }
}

TEST_F(ZCDeviceTest, AccelerometerSwitchAndRateDriveTheMotionSource)
{
    ZCAccelerometerDispatcher* dispatcher = ZCAccelerometerDispatcher::sharedAccelerometerDispatcher();
    EXPECT_EQ(ZCAccelerometerDispatcher::sharedAccelerometerDispatcher(), dispatcher);
    // A new dispatcher sets the default rate and starts nothing.
    EXPECT_EQ(fakes.motion->intervals, (std::vector<double>{0.02}));
    EXPECT_FALSE(fakes.motion->running());
    const zcore::Acceleration* acceleration = dispatcher->getAcceleration();
    ASSERT_NE(acceleration, nullptr);
    // The dispatcher holds the one reference; getAcceleration adds none, so the caller must not
    // release it.
    EXPECT_EQ(acceleration->getReferenceCount(), 1u);
    EXPECT_EQ(acceleration->x, 0.0);
    EXPECT_EQ(acceleration->timestamp, 0.0);

    zcore::Device::setAccelerometerEnabled(true);
    EXPECT_EQ(fakes.motion->startIntervals, (std::vector<double>{0.02}));
    // 0.5 is exact as a float, so it can be compared for equality after widening to double; 0.02f
    // would not equal 0.02.
    zcore::Device::setAccelerometerInterval(0.5f);
    EXPECT_EQ(fakes.motion->intervals.back(), 0.5);

    zcore::Device::setAccelerometerEnabled(false);
    EXPECT_EQ(fakes.motion->stops, 1);
    // A stopped source has no handler to call, so the sample is dropped and x keeps its initial 0.
    EXPECT_FALSE(fakes.motion->deliver({1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ(acceleration->x, 0.0);

    zcore::Device::setAccelerometerEnabled(true);  // starts again at the rate set meanwhile
    EXPECT_EQ(fakes.motion->startIntervals.back(), 0.5);
}

TEST_F(ZCDeviceTest, DeletingTheDispatcherStopsTheSourceAndClearsTheSharedOne)
{
    zcore::Device::setAccelerometerEnabled(true);
    delete ZCAccelerometerDispatcher::sharedAccelerometerDispatcher();
    // The source no longer holds a handler into the deleted dispatcher.
    EXPECT_EQ(fakes.motion->stops, 1);
    EXPECT_FALSE(fakes.motion->deliver({1.0, 1.0, 1.0, 1.0}));

    // This call builds a new dispatcher with a zeroed sample, and TearDown deletes that one, not
    // the one already gone.
    ZCAccelerometerDispatcher* fresh = ZCAccelerometerDispatcher::sharedAccelerometerDispatcher();
    ASSERT_NE(fresh->getAcceleration(), nullptr);
    EXPECT_EQ(fresh->getAcceleration()->x, 0.0);
}

// The tests share the fixtures' unnamed namespace: in a unity batch a test class outside it
// would derive from a type with internal linkage.
}  // namespace
