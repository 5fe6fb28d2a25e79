#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "Foundation/ZPSystem.h"
#include "Platform/ZPPlatform.h"

namespace {

// The device values are fixed at first use; each test sets up its own device.
class ZPSystemDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { ZPSystem::resetDeviceValuesForTesting(); }
    void TearDown() override
    {
        ZPSystem::resetDeviceValuesForTesting();
        ZPPlatform::setAvailableMemoryForTesting(-1);
    }

    static void useDevice(int memoryMB, float screenMegaPixels)
    {
        ZPSystem::resetDeviceValuesForTesting();
        ZPPlatform::setAvailableMemoryForTesting(memoryMB);
        if (screenMegaPixels > 0.0f)
            ZPSystem::setScreenMegaPixels(screenMegaPixels);
    }
};

TEST(ZPSystemTest, AddResolutionToResourceIDTable)
{
    struct Case {
        std::string name;
        int multiplier;
        std::string expected;
    };
    const std::string longStem(400, 'n');
    const Case cases[] = {
        {"barrel.png", 2, "barrel@ZP2X.png"},
        {"a.b.png", 4, "a.b@ZP4X.png"},            // only before the last point
        {"dir/sub/icon.pvr", 16, "dir/sub/icon@ZP16X.pvr"},
        {".png", 1, "@ZP1X.png"},
        {"x.a.b", 8, "x@ZP8X.a.b"},                // ".a.b" is a point and three characters
        {"photo.jpeg", 2, "photo.jpeg"},           // four letters after the point
        {"noextension", 2, "noextension"},
        {"a.gz", 2, "a.gz"},                       // two letters after the point
        {"", 2, ""},
        {"line\nbreak.png", 2, "line\nbreak.png"}, // a line break never matches
        {"bad.pn\n", 2, "bad.pn\n"},
        {"neg.png", -3, "neg@ZP-3X.png"},
        {longStem + ".png", 2, (longStem + "@ZP2X.png").substr(0, 299)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "name of " << c.name.size() << " bytes: " << c.name.substr(0, 40));
        std::string result = ZPSystem::addResolutionToResourceID(c.name, c.multiplier);
        EXPECT_EQ(result, c.expected);
        EXPECT_LE(result.size(), std::max<std::size_t>(299, c.name.size()));
    }
}

TEST_F(ZPSystemDeviceTest, MultiplierTable)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int memoryMB;
        float screenPPM;
        float resourcePPM;
        bool cap;
        unsigned expected;
    };
    // No screen size is set, so the downscale factor is 1 throughout.
    const Case cases[] = {
        {"ratio 1.82", 4096, 16.0f, 8.0f, false, 2},
        {"ratio 0.91", 4096, 16.0f, 16.0f, false, 1},
        {"ratio 3.64", 4096, 16.0f, 4.0f, false, 4},
        {"ratio exactly 1", 4096, 11.0f, 10.0f, false, 1},
        {"ratio 36.4 uncapped", 512, 40.0f, 1.0f, false, 64},
        {"ratio 36.4 capped, small device", 512, 40.0f, 1.0f, true, 4},
        {"ratio 36.4 capped, 599 MiB", 599, 40.0f, 1.0f, true, 4},
        {"ratio 36.4 capped, 600 MiB", 600, 40.0f, 1.0f, true, 8},
        {"below the cap is untouched", 512, 16.0f, 4.0f, true, 4},
        {"ratio 2 capped, small device", 512, 16.0f, 8.0f, true, 2},
        {"resource density 0", 4096, 16.0f, 0.0f, false, 1},
        {"screen density 0", 4096, 0.0f, 8.0f, false, 1},
        {"infinite screen density", 4096, inf, 8.0f, true, 1},
        {"infinite resource density", 4096, 16.0f, inf, false, 1},
        {"negative ratio", 4096, 16.0f, -8.0f, false, 1},
        {"NaN screen density", 4096, nan, 8.0f, false, 1},
        {"NaN resource density", 4096, 16.0f, nan, false, 1},
        // A density tiny next to the screen's: the search must stop at the largest multiplier.
        {"huge ratio uncapped", 4096, 1.0e30f, 1.0e-30f, false, 1u << 31},
        {"huge ratio capped", 4096, 1.0e30f, 1.0e-30f, true, 8},
        {"ratio just above 2^31", 4096, 1.0f, 1.0f / (1.1f * 2147483648.0f * 1.5f), false, 1u << 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useDevice(c.memoryMB, 0.0f);
        // Asked on a detached thread, so a search without end fails the test instead of hanging it.
        auto promise = std::make_shared<std::promise<unsigned>>();
        std::future<unsigned> answer = promise->get_future();
        std::thread([promise, c] {
            promise->set_value(
                ZPSystem::getResourceResolutionMultiplierForScreenPPM(c.screenPPM, c.resourcePPM, c.cap));
        }).detach();
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready)
            << "the multiplier search does not end";
        EXPECT_EQ(answer.get(), c.expected);
    }
}

TEST_F(ZPSystemDeviceTest, DownscaleFactorTable)
{
    struct Case {
        int memoryMB;
        float screenMegaPixels;  // 0: never set
        float expected;
    };
    const Case cases[] = {
        {2048, 4.0f, 2.0f},
        {4096, 2.0f, 1.0f},   // floor of 1
        {1024, 1.0f, 1.0f},
        {1536, 3.0f, 2.0f},   // memory is not rounded down to whole gibibytes
        {512, 3.0f, 6.0f},
        {2048, 0.0f, 1.0f},   // screen size never set
        {0, 4.0f, 1.0f},      // memory unknown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.memoryMB << " MiB, " << c.screenMegaPixels << " MP");
        useDevice(c.memoryMB, c.screenMegaPixels);
        EXPECT_FLOAT_EQ(ZPSystem::getMemoryToScreenDownscaleFactor(), c.expected);
    }
}

TEST_F(ZPSystemDeviceTest, DownscaleFactorIsFixedByItsFirstCall)
{
    useDevice(2048, 0.0f);
    // Asked before the screen size is known, it stays 1 for good.
    EXPECT_FLOAT_EQ(ZPSystem::getMemoryToScreenDownscaleFactor(), 1.0f);
    ZPSystem::setScreenMegaPixels(4.0f);
    EXPECT_FLOAT_EQ(ZPSystem::getMemoryToScreenDownscaleFactor(), 1.0f);

    useDevice(2048, 4.0f);
    EXPECT_FLOAT_EQ(ZPSystem::getMemoryToScreenDownscaleFactor(), 2.0f);
    ZPPlatform::setAvailableMemoryForTesting(8192);
    EXPECT_FLOAT_EQ(ZPSystem::getMemoryToScreenDownscaleFactor(), 2.0f);
}

TEST_F(ZPSystemDeviceTest, DownscaleFactorLowersTheMultiplier)
{
    useDevice(2048, 4.0f);  // factor 2
    struct Case {
        float screenPPM;
        float resourcePPM;
        unsigned expected;
    };
    const Case cases[] = {
        {16.0f, 8.0f, 1},  // ratio 0.91
        {16.0f, 4.0f, 2},  // ratio 1.82
        {16.0f, 2.0f, 4},  // ratio 3.64
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenPPM << "/" << c.resourcePPM);
        EXPECT_EQ(ZPSystem::getResourceResolutionMultiplierForScreenPPM(c.screenPPM, c.resourcePPM, false),
                  c.expected);
    }
}

TEST_F(ZPSystemDeviceTest, DeviceMaximumIsFixedByItsFirstCall)
{
    useDevice(512, 0.0f);
    EXPECT_EQ(ZPSystem::getMaximumResoltuionMultiplierForDevice(), 4u);
    ZPPlatform::setAvailableMemoryForTesting(4096);
    EXPECT_EQ(ZPSystem::getMaximumResoltuionMultiplierForDevice(), 4u);
}

TEST_F(ZPSystemDeviceTest, RealDeviceMemoryIsReported)
{
    ZPPlatform::setAvailableMemoryForTesting(-1);
    int memory = ZPPlatform::getAvailableMemoryinMB();
    EXPECT_GT(memory, 0);
    EXPECT_EQ(ZPSystem::getMaximumResoltuionMultiplierForDevice(), memory < 600 ? 4u : 8u);
}

TEST(ZPSystemTest, VersionNumbersTable)
{
    struct Case {
        std::string version;
        int major;
        int minor;
    };
    const Case cases[] = {
        {"3.7", 3, 7},
        {"4.12", 4, 12},
        {"3.7.1", 3, 7},       // three parts: the first two still count
        {"10.0.0.5", 10, 0},
        {"3", 3, 0},           // the missing minor part is 0
        {"", 0, 0},
        {"3.7.", 3, 7},        // a trailing point adds no piece
        {" 5.+6", 5, 6},       // leading blanks and a sign
        {"2.1beta", 2, 1},     // trailing characters ignored
        {"-1.2", -1, 2},
        {"a.b", 0, 0},         // non-numeric pieces are 0, never an exception
        {"x.5", 0, 5},
        {"5.x", 5, 0},
        {"1..2", 1, 0},        // an empty middle piece
        {"99999999999.1", 0, 1},  // out of range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ZPSystem::VersionNumbers numbers{};
        ASSERT_NO_THROW(numbers = ZPSystem::versionNumbersFromString(c.version));
        EXPECT_EQ(numbers.major, c.major);
        EXPECT_EQ(numbers.minor, c.minor);
    }
}

TEST(ZPSystemTest, ApplicationVersionIsReadOnce)
{
    ZPSystem::VersionNumbers expected = ZPSystem::versionNumbersFromString(ZP_APP_VERSION);
    EXPECT_EQ(ZPSystem::getMajorVersion(), expected.major);
    EXPECT_EQ(ZPSystem::getMinorVersion(), expected.minor);
    EXPECT_EQ(ZPSystem::getMajorVersion(), expected.major);
    EXPECT_GE(ZPSystem::getMajorVersion(), 1);
}

}  // namespace
