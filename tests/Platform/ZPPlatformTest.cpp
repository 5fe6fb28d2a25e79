#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <png.h>
#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "FakeServices.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/ZPPlatform.h"
#include "TempHome.h"
#include "NoNewFiles.h"

namespace {

std::string readFile(const std::string& path)
{
    // Binary mode keeps the bytes exact, which the comparison of whole PNG files relies on. A file
    // that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string freshFolder(const std::string& name)
{
    // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
    // afterwards. The unique name keeps files of an earlier run from affecting a test.
    std::string pattern = zptest::processHome().file(name + "-XXXXXX");
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern;
}

// ---------------------------------------------------------------------------------------
// Device limits

TEST(ZPPlatformLimits, MemoryBoundariesGiveTheMultiplierAndTextureCache)
{
    struct Case {
        int memoryMB;
        int multiplier;
        float textureCacheMB;
    };
    // Each limit is tested on both sides: 599 MB still gives multiplier 4 and a 45 MB cache, while
    // 600 MB gives 8 and 120. The last row shows that the 500 MB cache ends at 100000, since
    // 100001 falls back to 120.
    const std::vector<Case> cases = {
        {0, 4, 45.0f},      {599, 4, 45.0f},     {600, 8, 120.0f},    {1099, 8, 120.0f},
        {1100, 8, 200.0f},  {3099, 8, 200.0f},   {3100, 8, 500.0f},   {100000, 8, 500.0f},
        {100001, 8, 120.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memoryMB);
        ZPPlatform::setAvailableMemoryForTesting(c.memoryMB);
        EXPECT_EQ(ZPPlatform::getAvailableMemoryinMB(), c.memoryMB);
        EXPECT_EQ(ZPPlatform::getMaximumResoltuionMultiplierForDevice(), c.multiplier);
        EXPECT_EQ(ZPPlatform::getMaximumTextureCacheMBSizeForDevice(), c.textureCacheMB);
    }
    ZPPlatform::setAvailableMemoryForTesting(-1);
}

TEST(ZPPlatformLimits, RealMemoryIsTheInstalledAmount)
{
    ZPPlatform::setAvailableMemoryForTesting(-1);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // The cast comes before the product so that it is computed in 64 bits even where long has 32.
    // Shifting by 20 turns bytes into whole megabytes, rounding down: 4096 bytes times 262144
    // pages gives 1024.
    const long long expected = (static_cast<long long>(pages) * pageSize) >> 20;
    EXPECT_EQ(ZPPlatform::getAvailableMemoryinMB(), expected);
    EXPECT_GT(expected, 0);
}

TEST(ZPPlatformNotch, CutOutFractionFollowsOrientationAndCutOff)
{
    zptest::FakeServices fakes = zptest::FakeServices::install();
    struct Case {
        const char* name;
        int orientation;
        ZPPlatform::WindowInsets insets;
        float expected;
    };
    // The last two insets are the window's width and height. Portrait divides by the height and
    // landscape by the width, so both come to 44 / 812 * 0.75, about 0.0406. For the cut-off, 19
    // of 100 gives 0.19 * 0.75 = 0.1425, but 21 of 100 gives 0 instead of 0.1575.
    const std::vector<Case> cases = {
        {"portrait notch", zhost::kOrientationPortrait, {44, 0, 34, 0, 375, 812}, 44.0f / 812.0f * 0.75f},
        {"upside down", zhost::kOrientationPortraitUpsideDown, {44, 0, 34, 0, 375, 812}, 44.0f / 812.0f * 0.75f},
        {"landscape right uses the larger side", zhost::kOrientationLandscapeRight, {0, 20, 21, 44, 812, 375},
         44.0f / 812.0f * 0.75f},
        {"landscape left", zhost::kOrientationLandscapeLeft, {0, 44, 21, 0, 812, 375}, 44.0f / 812.0f * 0.75f},
        {"no insets", zhost::kOrientationPortrait, {0, 0, 0, 0, 375, 667}, 0.0f},
        {"just under the cut-off", zhost::kOrientationPortrait, {19, 0, 0, 0, 100, 100}, 0.1425f},
        {"over the cut-off gives 0", zhost::kOrientationPortrait, {21, 0, 0, 0, 100, 100}, 0.0f},
        {"unknown orientation", zhost::kOrientationUnknown, {44, 0, 34, 0, 375, 812}, 0.0f},
        {"window without size", zhost::kOrientationPortrait, {44, 0, 0, 0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The orientation must be in place before the query, because the fraction is computed then
        // and kept. Setting the insets makes the next query compute afresh, which lets one process
        // run every row.
        fakes.deviceInfo->orientation = c.orientation;
        ZPPlatform::setWindowInsetsForTesting(c.insets);
        EXPECT_NEAR(ZPPlatform::notchSizeInPercent(), c.expected, 1e-6);
    }
}

TEST(ZPPlatformNotch, ComputedOnceWhateverTheLaterOrientation)
{
    zptest::FakeServices fakes = zptest::FakeServices::install();
    fakes.deviceInfo->orientation = zhost::kOrientationPortrait;
    ZPPlatform::setWindowInsetsForTesting({44, 0, 34, 0, 375, 812});
    const float first = ZPPlatform::notchSizeInPercent();
    EXPECT_NEAR(first, 0.0406, 1e-4);
    // Only the orientation changes, since setting the insets again would start a new computation.
    // Both side insets are 0, so a value computed now would be 0 and differ from the first.
    fakes.deviceInfo->orientation = zhost::kOrientationLandscapeLeft;
    EXPECT_EQ(ZPPlatform::notchSizeInPercent(), first);
}

// ---------------------------------------------------------------------------------------
// Versions

TEST(ZPPlatformVersion, BuiltVersionIsTheApplicationsShortVersion)
{
    // Without a stand-in the numbers come from the build.
    EXPECT_EQ(ZPPlatform::getVersionString(), ZP_APP_VERSION);
    EXPECT_GE(ZPPlatform::getBuildNumber(), 1);
    EXPECT_EQ(ZPPlatform::getVersionAndBuildString(),
              std::string(ZP_APP_VERSION) + "." + std::to_string(ZPPlatform::getBuildNumber()));
}

TEST(ZPPlatformVersion, VersionAndBuildStrings)
{
    struct Case {
        const char* shortVersion;
        const char* build;
        int major;
        int minor;
        int buildNumber;
        const char* versionString;
        const char* versionAndBuild;
    };
    // The strings are rebuilt from the parsed numbers, not copied. In " 3.07beta" the pieces " 3"
    // and "07beta" read as 3 and 7, giving "3.7"; build "12a" reads as 12, so the full text is
    // "3.7.12".
    const std::vector<Case> cases = {
        {"4.12", "310", 4, 12, 310, "4.12", "4.12.310"},
        // Three parts: reported, and the first two are used.
        {"4.12.1", "310", 4, 12, 310, "4.12", "4.12.310"},
        // Fewer than two parts: a missing minor is 0, never a crash.
        {"5", "1", 5, 0, 1, "5.0", "5.0.1"},
        {"", "", 0, 0, 0, "0.0", "0.0.0"},
        // Pieces read as far as they are numbers.
        {" 3.07beta", "12a", 3, 7, 12, "3.7", "3.7.12"},
        {"x.y", "build", 0, 0, 0, "0.0", "0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortVersion);
        ZPPlatform::setBundleVersionForTesting(c.shortVersion, c.build);
        EXPECT_EQ(ZPPlatform::getMajorVersion(), c.major);
        EXPECT_EQ(ZPPlatform::getMinorVersion(), c.minor);
        EXPECT_EQ(ZPPlatform::getBuildNumber(), c.buildNumber);
        EXPECT_EQ(ZPPlatform::getVersionString(), c.versionString);
        EXPECT_EQ(ZPPlatform::getVersionAndBuildString(), c.versionAndBuild);
    }
}

TEST(ZPPlatformVersion, OperatingSystemMajorVersionComesFromOsRelease)
{
    std::ifstream in("/etc/os-release");
    std::string line;
    // Stays 0 when the file is absent or has no VERSION_ID line, and the platform call must then
    // answer 0 as well.
    int expected = 0;
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can match only at the start of the line. The prefix
        // has 11 characters, so the value begins at index 11, or at 12 after an opening quote. For
        // VERSION_ID="22.04" the rest is 22.04" and atoi stops at the dot, giving 22.
        if (line.rfind("VERSION_ID=", 0) == 0)
            expected = std::atoi(line.substr(line[11] == '"' ? 12 : 11).c_str());
    }
    EXPECT_EQ(ZPPlatform::getOSMajorVersion(), expected);
}

// ---------------------------------------------------------------------------------------
// Fixed answers

TEST(ZPPlatformFixed, AnswersCallersBranchOn)
{
    // A changed key or file name would still compile, so each text is pinned exactly, including
    // the two that must be empty.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {ZPPlatform::getPlatformString(), "apple"},
        {ZPPlatform::getMinimumValidVersionKey(), "ForceUpdateBelow"},
        {ZPPlatform::getUpgradeURLKey(), "ForceUpdateURL"},
        {ZPPlatform::getVideoCollectionCoinsAvailableKey(), "VideoCollectionCoinsAvailable"},
        {ZPPlatform::getSubscriptionInfoFileName(), "subscription_ios.txt"},
        {ZPPlatform::getSubscriptionDisclosureFileName(), "disclosure_ios.txt"},
        {ZPPlatform::getStoragePathAppendFolderString(), ""},
        {ZPPlatform::getDebugFolder(), ""},
    };
    for (const auto& [actual, expected] : texts)
        EXPECT_EQ(actual, expected);

    EXPECT_FALSE(ZPPlatform::getDebugMode());
    EXPECT_TRUE(ZPPlatform::getDebugData().is_null());
    EXPECT_TRUE(ZPPlatform::supportsBackgroundRendering());
    EXPECT_TRUE(ZPPlatform::supportsBundleFileOpening());
    EXPECT_TRUE(ZPPlatform::canVibrate());
    EXPECT_TRUE(ZPPlatform::canFlash());
    EXPECT_TRUE(ZPPlatform::canDetectAccelerometer());
    EXPECT_TRUE(ZPPlatform::canCreateStickers());
    EXPECT_FALSE(ZPPlatform::playingOtherMusic());
}

// ---------------------------------------------------------------------------------------
// Paths and bundle files

TEST(ZPPlatformPaths, StorageFoldersLiveInTheAppHome)
{
    const std::string home = zhost::HostPaths::home();
    EXPECT_EQ(home, zptest::processHome().path());
    EXPECT_EQ(ZPPlatform::getBackupPath(), home + "/Documents");
    EXPECT_EQ(ZPPlatform::getNoBackupPath(), home + "/Library/com.kalovex.game/Assets");
    EXPECT_EQ(ZPPlatform::getPreviewPath(), ZPPlatform::getNoBackupPath());
    // The test makes no folder itself, so asking for the path has to leave an existing directory
    // behind.
    EXPECT_TRUE(std::filesystem::is_directory(ZPPlatform::getNoBackupPath()));
    // Cached: the same text on every call.
    EXPECT_EQ(ZPPlatform::getNoBackupPath(), ZPPlatform::getNoBackupPath());
}

TEST(ZPPlatformPaths, BundleFiles)
{
    const std::string bundle = ZPFileManager::getBundlePath();
    EXPECT_EQ(ZPPlatform::createBundlePathForFile("HoloSpectrum.png"), bundle + "/HoloSpectrum.png");
    // Only the exact bundle path passes among these: a file inside it, the same path with a
    // trailing slash and an empty text are all refused.
    EXPECT_TRUE(ZPPlatform::isBundledFile(bundle));
    EXPECT_FALSE(ZPPlatform::isBundledFile(bundle + "/HoloSpectrum.png"));
    EXPECT_FALSE(ZPPlatform::isBundledFile(bundle + "/"));
    EXPECT_FALSE(ZPPlatform::isBundledFile(""));
}

TEST(ZPPlatformPaths, LoadYAMLFileRaisesForAMissingFile)
{
    // The folder was just created and is empty, so the file is sure to be missing.
    EXPECT_ANY_THROW(ZPPlatform::loadYAMLFile(freshFolder("yaml") + "/missing.yaml"));
}

// ---------------------------------------------------------------------------------------
// Other services

TEST(ZPPlatformServices, GeneratedUUIDsAreCanonicalAndDistinct)
{
    // Accepts lower-case hex digits only, in groups of 8, 4, 4, 4 and 12; an upper-case UUID would
    // fail.
    const std::regex canonical("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    // A set drops duplicates, so 200 entries after 200 calls mean that no value came twice.
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string uuid = ZPPlatform::generateUUID();
        EXPECT_TRUE(std::regex_match(uuid, canonical)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 200u);
}

// Reads a PNG back as tightly packed RGBA rows, top to bottom.
bool readPNG(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& pixels)
{
    // libpng's simplified API needs the structure zeroed and its version set before the first
    // call, or it refuses the read.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Set between begin and finish, the format makes libpng convert whatever the file holds to
    // four bytes a pixel. PNG_IMAGE_SIZE depends on it, so the buffer is sized afterwards: 3 x 2
    // pixels need 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    pixels.assign(PNG_IMAGE_SIZE(image), 0);
    // A row stride of 0 stands for tightly packed rows, which lets the caller compare the result
    // directly with its own buffer.
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

TEST(ZPPlatformPNG, CraftedBufferRoundTripsWithStraightAlpha)
{
    // 3 x 2: distinct colours, rows top to bottom, half- and fully transparent pixels
    // whose colour must survive (no premultiplication).
    const std::vector<std::uint8_t> pixels = {
        255, 0,   0,   255, 0,   255, 0,   128, 0,  0,  255, 0,
        10,  20,  30,  40,  200, 100, 50,  255, 1,  2,  3,   254,
    };
    const std::string path = freshFolder("png") + "/shot.png";
    ASSERT_TRUE(ZPPlatform::saveBufferToPNG(pixels.data(), path, 3, 2));

    int width = 0, height = 0;
    std::vector<std::uint8_t> read;
    ASSERT_TRUE(readPNG(path, width, height, read));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(read, pixels);

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask keeps just the permission bits: the owner may read and write, and nobody else has
    // access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A temporary file still lying beside the picture would mean that the save did not finish its
    // own tidying up.
    EXPECT_TRUE(zptest::temporaryFilesBeside(path).empty());
}

TEST(ZPPlatformPNG, BadArgumentsWriteNothing)
{
    const std::string folder = freshFolder("png-bad");
    const std::vector<std::uint8_t> pixel = {1, 2, 3, 4};
    struct Case {
        const char* name;
        const std::uint8_t* buffer;
        std::string path;
        int width;
        int height;
    };
    // Every non-empty path lies in or below the one folder, so a single emptiness check at the end
    // covers those rows. The last row differs in having valid pixels and sizes, and fails only
    // because its folder does not exist.
    const std::vector<Case> cases = {
        {"no buffer", nullptr, folder + "/a.png", 1, 1},
        {"zero width", pixel.data(), folder + "/b.png", 0, 1},
        {"negative height", pixel.data(), folder + "/c.png", 1, -1},
        {"empty path", pixel.data(), "", 1, 1},
        {"missing folder", pixel.data(), folder + "/none/d.png", 1, 1},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ZPPlatform::saveBufferToPNG(c.buffer, c.path, c.width, c.height));
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(ZPPlatformPNG, AFailedWriteKeepsTheOldFileWhole)
{
    const std::string path = freshFolder("png-atomic") + "/shot.png";
    // The two pictures have the same size but different colours, so equal bytes at the end prove
    // that the old picture is still there and not the new one.
    const std::vector<std::uint8_t> red = {255, 0, 0, 255};
    const std::vector<std::uint8_t> blue = {0, 0, 255, 255};
    ASSERT_TRUE(ZPPlatform::saveBufferToPNG(red.data(), path, 1, 1));
    const std::string before = readFile(path);

    testing::internal::CaptureStdout();
    {
        // The inner block ends this object's life before the file is read back, so the restriction
        // covers the save alone.
        zptest::NoNewFiles noFiles;
        EXPECT_FALSE(ZPPlatform::saveBufferToPNG(blue.data(), path, 1, 1));
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile(path), before);
}

TEST(ZPPlatformSetup, LowMemoryWarningLogsTheFlushOnce)
{
    ZPPlatform::OSSpecificSetup();
    ZPPlatform::OSSpecificSetup();  // a second call registers nothing more
    testing::internal::CaptureStdout();
    // The event is handled directly on this thread, and the log is read as soon as the call
    // returns, with no run loop turn between.
    zhost::HostApplication::handleEvent(zhost::HostEvent::MemoryWarning);
    const std::string log = testing::internal::GetCapturedStdout();
    const std::size_t first = log.find("Low Memory Flush\n");
    ASSERT_NE(first, std::string::npos) << log;
    // The search resumes one character after the first hit, so it finds a second flush but not the
    // same one again. A handler registered by both set-up calls would print the line twice.
    EXPECT_EQ(log.find("Low Memory Flush", first + 1), std::string::npos) << log;
}

TEST(ZPPlatformGL, PreviewThreadGetsAContextOfItsOwn)
{
    // Written by the preview thread and read by this one after the join, so it needs no lock. The
    // false defaults stand for steps that were not reached.
    struct Outcome {
        bool made = false;
        bool current = false;
        bool draws = false;
    } outcome;
    // EGL keeps the current context per thread, so this value must be the same after the other
    // thread has made its own.
    const EGLContext mainContext = eglGetCurrentContext();
    std::thread preview([&outcome] {
        outcome.made = ZPPlatform::createAndInitializeOpenGLContext();
        outcome.current = eglGetCurrentContext() != EGL_NO_CONTEXT;
        // GL calls mean nothing without a current context, so drawing is skipped then and draws
        // stays false.
        if (outcome.current) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // The error check covers the clear above, and a version string is there only when a
            // context really answers.
            outcome.draws = glGetError() == GL_NO_ERROR && glGetString(GL_VERSION) != nullptr;
        }
    });
    preview.join();
    EXPECT_TRUE(outcome.made);
    EXPECT_TRUE(outcome.current);
    EXPECT_TRUE(outcome.draws);
    // Only the preview thread was given the context.
    EXPECT_EQ(eglGetCurrentContext(), mainContext);
}

}  // namespace
