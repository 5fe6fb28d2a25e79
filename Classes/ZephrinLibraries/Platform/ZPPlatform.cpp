/*
 * Answers questions about the device, the build and the folders, and passes sharing, mail, links
 * and notifications on to the host's services. Answers that cost work are kept after the first
 * call: memory limits in atomics, version parts and the notch size behind their own mutexes, and
 * the ForTesting setters drop what they affect. OSSpecificSetup does its work once per process and
 * ties memory warnings to the callbacks installed through setLowMemoryFlush and
 * addLowMemoryRelease. Loading this code also registers the hook through which Foundation reads
 * the device's memory.
 */
#include "ZPPlatform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <guid.h>
#include <png.h>
#include <yaml-cpp/yaml.h>
#include <nlohmann/json.hpp>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPServiceHooks.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/Host/HostServices.h"
#include "Platform/Host/HostShell.h"
#include "Platform/Host/HostSurface.h"
#include "Platform/ZPIAPManager.h"
#include "Platform/ZPProductPlatformBase.h"
#include "Platform/ZPThreadGLSetupHook.h"

#ifndef ZP_APP_VERSION
// Used when the build defines no value. It has to be a string literal with two dot-separated
// parts, or versionPart reports it.
#define ZP_APP_VERSION "1.0"
#endif
#ifndef ZP_BUILD_NUMBER
#define ZP_BUILD_NUMBER "1"
#endif

void ZPPlatform::printLine(const std::string& text) { ZPPrintLine(text); }

namespace {

// In the two overrides -1 means that none is set, because 0 is a value a test may ask for. In the
// two limits below, 0 means not worked out yet, which works because no computed limit is 0.
std::atomic<int> memoryOverrideMB{-1};
std::atomic<int> stickersOverride{-1};
std::atomic<int> resolutionMultiplier{0};
std::atomic<int> textureCacheMB{0};

// The leading integer of a text, as the phone's string-to-int reading gives it: leading
// blanks and a sign allowed, anything after the digits ignored, 0 when there are none,
// clamped to the int range.
int leadingInt(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Held at one past INT_MAX, so a long run of digits cannot overflow and a negative number
        // can still reach INT_MIN. For "-99999999999" the value stops at 2147483648, is negated to
        // -2147483648 and is returned as INT_MIN; without the sign the result is INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// --memory-mb of the running host stands in for the device's memory.
std::optional<int> memoryOption()
{
    const zhost::HostOptions& options = zhost::HostApplication::options();
    if (!options.has("memory-mb"))
        return std::nullopt;
    const std::string text = options.value("memory-mb");
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number from 0 to INT_MAX. "512" gives 512, but "512MB" leaves end
    // at the M and counts as no option, so the caller goes on to the system's own figure.
    if (text.empty() || *end != '\0' || errno != 0 || value < 0 || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

// ---------------------------------------------------------------------------------------
// Versions

struct VersionState {
    // Guards all the fields below.
    std::mutex mutex;
    std::optional<std::string> shortVersion;  // test stand-ins
    std::optional<std::string> buildVersion;
    // The parts as versionPart last read them; -1 means not read yet.
    int major = -1;
    int minor = -1;
};

VersionState& versionState()
{
    static VersionState state;
    return state;
}

// The caller already holds state.mutex, which is not recursive, so this must not lock it again.
std::string shortVersionLocked(const VersionState& state)
{
    return state.shortVersion ? *state.shortVersion : std::string(ZP_APP_VERSION);
}

// Part `index` (0 major, 1 minor) of the short version. A version of other than two parts
// is reported and read as far as it goes; a missing part is 0.
int versionPart(std::size_t index)
{
    VersionState& state = versionState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A reference, so the store at the end fills the field that was checked here. Major and minor
    // are cached separately, and a malformed version is therefore reported once for each.
    int& cached = index == 0 ? state.major : state.minor;
    if (cached != -1)
        return cached;
    std::vector<std::string> parts;
    const std::string version = shortVersionLocked(state);
    std::size_t start = 0;
    // Splits at each dot, and the last part runs to the end of the text. "2.7.1" gives three
    // parts, so it is reported and still read as major 2 and minor 7; "3" gives one part and is
    // read as 3 and 0.
    for (;;) {
        const std::size_t dot = version.find('.', start);
        parts.push_back(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() != 2)
        ZPAlertMessage("WARNING: Invalid bundle version string");
    cached = index < parts.size() ? leadingInt(parts[index]) : 0;
    return cached;
}

// ---------------------------------------------------------------------------------------
// Display cut-out

struct NotchState {
    std::mutex mutex;
    std::optional<ZPPlatform::WindowInsets> testInsets;
    // While this is false, fraction is 0; once true, fraction holds the final, scaled answer.
    bool computed = false;
    double fraction = 0.0;
};

NotchState& notchState()
{
    static NotchState state;
    return state;
}

// The key window on this host: --size and --safe-area "left,top,right,bottom".
ZPPlatform::WindowInsets hostWindowInsets()
{
    const zhost::HostOptions& options = zhost::HostApplication::options();
    ZPPlatform::WindowInsets insets;
    insets.width = static_cast<float>(options.width);
    insets.height = static_cast<float>(options.height);
    const std::string safeArea = options.value("safe-area");
    // Parsed into a scratch array first, so a text with fewer than four numbers leaves the insets
    // as they were constructed. "0,47,0,34" gives a top inset of 47 and a bottom inset of 34.
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!safeArea.empty() &&
        std::sscanf(safeArea.c_str(), "%f,%f,%f,%f", &values[0], &values[1], &values[2], &values[3]) == 4) {
        insets.left = values[0];
        insets.top = values[1];
        insets.right = values[2];
        insets.bottom = values[3];
    }
    return insets;
}

// ---------------------------------------------------------------------------------------
// Preview context

// The preview thread's own context, alive as long as that thread.
thread_local std::unique_ptr<zhost::HostSurface::ThreadContext> previewContext;

// What a low-memory warning frees; installed from above this layer.
std::mutex& lowMemoryFlushMutex()
{
    // A local static is built on first use, so callbacks can be installed even while other source
    // files are still initialising their globals. This one mutex guards both the flush and the
    // list of releases.
    static std::mutex mutex;
    return mutex;
}

std::function<void()>& lowMemoryFlush()
{
    static std::function<void()> flush;
    return flush;
}

std::vector<std::function<void()>>& lowMemoryReleases()
{
    static std::vector<std::function<void()>> releases;
    return releases;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Device limits

int ZPPlatform::getAvailableMemoryinMB()
{
    // A test's figure wins over the host option, and the option wins over the machine's physical
    // memory.
    int forced = memoryOverrideMB.load(std::memory_order_relaxed);
    if (forced >= 0)
        return forced;
    if (std::optional<int> option = memoryOption())
        return *option;
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    // With no usable figure the answer is -1. The two limits below compare with "less than", so
    // they treat it as a very small device.
    if (pages <= 0 || pageSize <= 0)
        return -1;
    // Multiplied in 64 bits before the shift to megabytes, as the byte count can exceed an int.
    // 2097152 pages of 4096 bytes come to 8589934592 bytes, which gives 8192.
    return static_cast<int>((static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize)) >> 20);
}

void ZPPlatform::setAvailableMemoryForTesting(int megabytes)
{
    // Any negative figure removes the override.
    memoryOverrideMB.store(megabytes < 0 ? -1 : megabytes, std::memory_order_relaxed);
    // The limits follow the memory the test stands in.
    resolutionMultiplier.store(0);
    textureCacheMB.store(0);
}

int ZPPlatform::getMaximumResoltuionMultiplierForDevice()
{
    int multiplier = resolutionMultiplier.load();
    if (multiplier == 0) {
        // 599 MB gives 4 and 600 MB gives 8. The result is kept, so the memory is not asked for
        // again until setAvailableMemoryForTesting clears it.
        multiplier = getAvailableMemoryinMB() < 600 ? 4 : 8;
        resolutionMultiplier.store(multiplier);
    }
    return multiplier;
}

float ZPPlatform::getMaximumTextureCacheMBSizeForDevice()
{
    int size = textureCacheMB.load();
    if (size == 0) {
        const int memory = getAvailableMemoryinMB();
        // Each bound belongs to the tier above it: 599 MB gives 45, 600 gives 120, 1100 gives 200
        // and 3100 gives 500. The last tier includes 100000 itself, and a larger figure falls back
        // to 120.
        if (memory < 600)
            size = 45;
        else if (memory < 1100)
            size = 120;
        else if (memory < 3100)
            size = 200;
        else if (memory <= 100000)
            size = 500;
        else
            size = 120;
        textureCacheMB.store(size);
    }
    return static_cast<float>(size);
}

float ZPPlatform::notchSizeInPercent()
{
    NotchState& state = notchState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.computed)
        return static_cast<float>(state.fraction);

    const WindowInsets insets = state.testInsets ? *state.testInsets : hostWindowInsets();
    const int orientation = zhost::services().deviceInfo->interfaceOrientation();
    // An orientation that is none of the four below keeps this value, which is 0 as long as
    // nothing has been computed.
    double fraction = state.fraction;
    if (orientation == zhost::kOrientationPortrait || orientation == zhost::kOrientationPortraitUpsideDown) {
        fraction = insets.height > 0.0f ? insets.top / insets.height : 0.0;
    } else if (orientation == zhost::kOrientationLandscapeLeft || orientation == zhost::kOrientationLandscapeRight) {
        // In landscape the cut-out may lie on either side, so the larger side inset counts,
        // measured against the width.
        fraction = insets.width > 0.0f ? std::max(insets.left, insets.right) / insets.width : 0.0;
    }
    // Three quarters of the inset count, and the limit below applies after this scaling, so it
    // cuts off at a fifth of the window. A top inset of 40 in a height of 800 gives 0.05 and then
    // 0.0375; an inset of 200 gives 0.25, then 0.1875, and ends as 0.
    fraction *= 0.75;
    // A cut-out that large (or a window with no size) is not a notch worth keeping clear of.
    if (!(fraction <= 0.15) || fraction < 0.0)
        fraction = 0.0;
    // The first answer stands for later calls whatever the orientation is by then, until
    // setWindowInsetsForTesting clears it.
    state.fraction = fraction;
    state.computed = true;
    return static_cast<float>(fraction);
}

void ZPPlatform::setWindowInsetsForTesting(const WindowInsets& insets)
{
    NotchState& state = notchState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.testInsets = insets;
    // Makes the next notchSizeInPercent work the answer out again from the new insets.
    state.computed = false;
    state.fraction = 0.0;
}

// ---------------------------------------------------------------------------------------
// Build and version

std::string ZPPlatform::getPlatformString()
{
    return "apple";
}

int ZPPlatform::getMajorVersion()
{
    return versionPart(0);
}

int ZPPlatform::getMinorVersion()
{
    return versionPart(1);
}

int ZPPlatform::getBuildNumber()
{
    VersionState& state = versionState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Parsed on each call rather than cached, so a new test value needs no clearing. A build of
    // "17b" reads as 17.
    return leadingInt(state.buildVersion ? *state.buildVersion : std::string(ZP_BUILD_NUMBER));
}

std::string ZPPlatform::getVersionString()
{
    // Put together from the parsed numbers, not copied from the version text, so "2.07" comes out
    // as "2.7".
    return std::to_string(getMajorVersion()) + "." + std::to_string(getMinorVersion());
}

std::string ZPPlatform::getVersionAndBuildString()
{
    // Takes the version lock once for each of the three numbers, one after the other; version 1.0
    // with build 1 gives "1.0.1".
    return getVersionString() + "." + std::to_string(getBuildNumber());
}

int ZPPlatform::getOSMajorVersion()
{
    std::ifstream in("/etc/os-release");
    std::string line;
    // Looks for the first VERSION_ID line; the answer is 0 when the file cannot be opened or has
    // no such line.
    while (std::getline(in, line)) {
        if (line.rfind("VERSION_ID=", 0) != 0)
            continue;
        // 11 is the length of "VERSION_ID=". An opening quote has to go as well, because
        // leadingInt would stop at it and return 0: "22.04" in quotes becomes 22 this way.
        std::string value = line.substr(11);
        if (!value.empty() && (value.front() == '"' || value.front() == '\''))
            value.erase(0, 1);
        return leadingInt(value);
    }
    return 0;
}

void ZPPlatform::setBundleVersionForTesting(const std::string& shortVersion, const std::string& buildVersion)
{
    VersionState& state = versionState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.shortVersion = shortVersion;
    state.buildVersion = buildVersion;
    // The cached parts belong to the previous version text, so both are marked as unread.
    state.major = -1;
    state.minor = -1;
}

// ---------------------------------------------------------------------------------------
// Fixed answers

std::string ZPPlatform::getMinimumValidVersionKey()
{
    return "ForceUpdateBelow";
}

std::string ZPPlatform::getUpgradeURLKey()
{
    return "ForceUpdateURL";
}

std::string ZPPlatform::getVideoCollectionCoinsAvailableKey()
{
    return "VideoCollectionCoinsAvailable";
}

std::string ZPPlatform::getSubscriptionInfoFileName()
{
    return "subscription_ios.txt";
}

std::string ZPPlatform::getSubscriptionDisclosureFileName()
{
    return "disclosure_ios.txt";
}

std::string ZPPlatform::getStoragePathAppendFolderString()
{
    return "";
}

std::string ZPPlatform::getDebugFolder()
{
    return "";
}

bool ZPPlatform::getDebugMode()
{
    return false;
}

nlohmann::json ZPPlatform::getDebugData()
{
    // A null pointer converts to the JSON value null, not to an empty object.
    return nullptr;
}

bool ZPPlatform::supportsBackgroundRendering()
{
    return true;
}

bool ZPPlatform::supportsBundleFileOpening()
{
    return true;
}

bool ZPPlatform::canVibrate()
{
    return true;
}

bool ZPPlatform::canFlash()
{
    return true;
}

bool ZPPlatform::canDetectAccelerometer()
{
    return true;
}

bool ZPPlatform::canCreateStickers()
{
    const int forced = stickersOverride.load(std::memory_order_relaxed);
    // No override means yes; otherwise 0 means no and a positive value means yes.
    return forced < 0 ? true : forced != 0;
}

void ZPPlatform::setCanCreateStickersForTesting(int value)
{
    stickersOverride.store(value < 0 ? -1 : value, std::memory_order_relaxed);
}

bool ZPPlatform::playingOtherMusic()
{
    // No other app's audio is mixed with ours on this host.
    return false;
}

// ---------------------------------------------------------------------------------------
// Storage

std::string ZPPlatform::getNoBackupPath()
{
    // Made when missing; this host keeps no backups, so there is nothing to exclude it from.
    static const std::string path = zhost::HostPaths::assets();
    return path;
}

std::string ZPPlatform::getBackupPath()
{
    // The host is asked once and the answer is kept for the life of the process.
    static const std::string path = zhost::HostPaths::documents();
    return path;
}

std::string ZPPlatform::getPreviewPath()
{
    // Previews share the folder that getNoBackupPath returns.
    static const std::string path = getNoBackupPath();
    return path;
}

// ---------------------------------------------------------------------------------------
// Bundle files

namespace zp_platform_detail {
// The bundle's folder as the object store's file manager gives it; empty without one.
std::string bundleFolder()
{
    // The hook is looked up on each call, so a hook registered later is picked up from then on.
    if (const std::shared_ptr<ZPFilePathsHook> paths = ZPFilePathsHook::registeredHook())
        return paths->bundlePath();
    ZPLogMessage("ZPPlatform: no file paths are registered; the bundle has no folder");
    return std::string();
}
} // namespace zp_platform_detail

std::string ZPPlatform::createBundlePathForFile(const std::string& fileName)
{
    return zp_platform_detail::bundleFolder() + "/" + fileName;
}

bool ZPPlatform::isBundledFile(const std::string& path)
{
    return path == zp_platform_detail::bundleFolder();
}

std::vector<std::string> ZPPlatform::listFilesAtPath(const std::string& path)
{
    zcore::FileUtils* utils = zcore::FileUtils::getInstance();
    // Without a FileUtils instance the list is empty, which a caller cannot tell from an empty
    // folder.
    return utils ? utils->listFiles(path) : std::vector<std::string>();
}

YAML::Node ZPPlatform::loadYAMLFile(const std::string& path)
{
    // yaml-cpp throws when the file cannot be opened or parsed, and nothing is caught here, so
    // callers must be ready for the exception.
    return YAML::LoadFile(path);
}

// ---------------------------------------------------------------------------------------
// Sharing and links

void ZPPlatform::createEmail(const std::string& recipient, const std::string& subject, const std::string& body,
                             const std::string& attachmentPath)
{
    // Holding a shared pointer keeps the composer alive through the calls below, even if the
    // service is replaced meanwhile.
    const std::shared_ptr<zhost::IMailComposer> composer = zhost::services().mailComposer;
    if (!composer || !composer->canSendMail()) {
        printLine("Device cannot send emails");
        // The outcome a scripted run can check; the mail's contents stay out of it.
        if (const std::shared_ptr<zhost::IJournal> journal = zhost::services().journal)
            journal->append({{"event", "mail.refused"}, {"reason", "cannot send mail"}});
        return;
    }
    composer->compose({recipient, subject, body, attachmentPath});
}

void ZPPlatform::socialShareMessage(const std::string& text, const std::string& imagePath, const std::string& url)
{
    // With no share sheet the request is dropped without a message.
    if (const std::shared_ptr<zhost::IShareSheet> sheet = zhost::services().shareSheet)
        sheet->share({text, imagePath, url});
}

bool ZPPlatform::openURL(const std::string& url)
{
    const std::shared_ptr<zhost::IUrlOpener> opener = zhost::services().urlOpener;
    // Without an opener the answer is false, the same as when the opener itself returns false.
    return opener && opener->openURL(url);
}

bool ZPPlatform::canOpenURL(const std::string& url)
{
    const std::shared_ptr<zhost::IUrlOpener> opener = zhost::services().urlOpener;
    return opener && opener->canOpenURL(url);
}

// ---------------------------------------------------------------------------------------
// Local notifications

void ZPPlatform::scheduleNotification(double time, const std::string& title, const std::string& body,
                                      const std::string& imagePath, const std::string& identifier)
{
    const std::shared_ptr<zhost::ILocalNotifications> centre = zhost::services().localNotifications;
    if (!centre)
        return;
    const zhost::ScheduleResult result = centre->schedule({identifier, title, body, imagePath, time});
    // A failed schedule is printed and not returned, so the caller does not learn of it.
    if (result.status == zhost::ScheduleResult::Status::Failed)
        printLine("Error adding notification: " + result.error);
}

void ZPPlatform::removeAllScheduledLocalNotifications()
{
    if (const std::shared_ptr<zhost::ILocalNotifications> centre = zhost::services().localNotifications) {
        // Clears both the notifications already shown and those still waiting for their time.
        centre->removeAllDelivered();
        centre->removeAllPending();
    }
}

// ---------------------------------------------------------------------------------------
// Set-up

void ZPPlatform::setLowMemoryFlush(std::function<void()> flush)
{
    std::lock_guard<std::mutex> lock(lowMemoryFlushMutex());
    // There is one flush, so a second call replaces the first, unlike the releases below, which
    // add up.
    lowMemoryFlush() = std::move(flush);
}

void ZPPlatform::addLowMemoryRelease(std::function<void()> release)
{
    std::lock_guard<std::mutex> lock(lowMemoryFlushMutex());
    // Releases run in the order they were added, and nothing here takes one out again, so whatever
    // a release captures must stay valid for the rest of the process.
    lowMemoryReleases().push_back(std::move(release));
}

void ZPPlatform::OSSpecificSetup()
{
    static std::atomic<bool> done{false};
    // The exchange lets a single caller through, even when two threads arrive together. A second
    // pass would add another observer and run every release twice per warning.
    if (done.exchange(true))
        return;
    // A product without its platform hook is reported; the platform's own set-up goes on.
    if (ZPProductPlatformBase* product = ZPProductPlatformBase::sharedManagerOrReport())
        product->productSpecificSetup();
    zhost::HostApplication::addObserver([](zhost::ApplicationNotification notification) {
        if (notification != zhost::ApplicationNotification::DidReceiveMemoryWarning)
            return;
        printLine("Low Memory Flush");
        std::function<void()> flush;
        std::vector<std::function<void()>> releases;
        {
            // The callbacks are copied under the lock and run after it is released, so one of them
            // may call addLowMemoryRelease without deadlocking. A release added that way first
            // runs at the next warning.
            std::lock_guard<std::mutex> lock(lowMemoryFlushMutex());
            flush = lowMemoryFlush();
            releases = lowMemoryReleases();
        }
        // The flush goes first and the releases follow.
        if (flush)
            flush();
        for (const auto& release : releases)
            release();
    });
    ZPIAPManager::sharedZPIAPManager();
}

// ---------------------------------------------------------------------------------------
// Other services

std::string ZPPlatform::generateUUID()
{
    std::ostringstream text;
    text << GuidGenerator().newGuid();
    return text.str();
}

bool ZPPlatform::saveBufferToPNG(const unsigned char* buffer, const std::string& path, int width, int height)
{
    // The width limit keeps the row size of width times 4 within an int; the widest image accepted
    // is 536870911 pixels.
    if (buffer == nullptr || path.empty() || width <= 0 || height <= 0 || width > INT_MAX / 4) {
        printLine("saveBufferToPNG: nothing to write to " + path);
        return false;
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;  // 8 bits per channel, straight alpha
    // The distance between the starts of two rows, in bytes here because each channel is one byte:
    // a width of 100 gives 400. A positive stride tells libpng that the buffer starts with the top
    // row.
    const png_int_32 rowStride = width * 4;

    // Written once into room for the largest PNG of this size: asking for the size first
    // compresses the whole image a second time.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::string bytes(size, '\0');
    // On entry size is the room available, and on success libpng sets it to the bytes written. The
    // 0 asks for no conversion to 8 bits, as the input already has 8 per channel.
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, buffer, rowStride, nullptr) || size == 0) {
        printLine(std::string("saveBufferToPNG: ") + image.message);
        png_image_free(&image);
        return false;
    }
    // Cuts off the unused room, so that the file ends where the PNG does.
    bytes.resize(size);

    std::string error;
    // Mode 0600 lets only the file's owner read and write it.
    if (!zhost::writeFileAtomically(path, bytes, 0600, &error)) {
        printLine("saveBufferToPNG: " + error);
        return false;
    }
    return true;
}

void ZPPlatform::runCurrentThreadInBackground(const std::string& name)
{
    // The kernel keeps 15 bytes of a thread's name.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    // Per thread on Linux, and inherited by the threads it creates.
    const id_t thread = static_cast<id_t>(::gettid());
    // getpriority can return -1 as a real priority, so errno is cleared first and tells that value
    // from a failure.
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, thread);
    if (now == -1 && errno != 0)
        return;
    // A higher nice value means a lower priority, and 19 is the highest there is. The step is
    // added to the thread's current value, so calling this twice on one thread lowers it further,
    // down to that limit.
    if (::setpriority(PRIO_PROCESS, thread, std::min(19, now + kBackgroundNice)) != 0)
        ZPLogMessage("ZPPlatform: cannot lower the priority of the " + name + " thread");
}

bool ZPPlatform::createAndInitializeOpenGLContext()
{
    // A context made before on this thread goes first, so the new one stays current.
    previewContext.reset();
    previewContext = zhost::HostSurface::createThreadContext();
    // After a failure the thread has no preview context at all, because the earlier one was
    // already released above.
    if (!previewContext) {
        ZPAlertMessage("Previews will not be available. Unable to start background context");
        return false;
    }
    // The hook sets up whichever context is current, so it has to run after the new one has been
    // made. A missing hook is logged, but the call still returns true because the context itself
    // exists.
    if (std::shared_ptr<ZPThreadGLSetupHook> setup = ZPThreadGLSetupHook::registeredHook())
        setup->initializeCurrentContext();
    else
        ZPLogMessage("ZPPlatform createAndInitializeOpenGLContext: no context set-up is registered; the context has no shaders");
    return true;
}

namespace zp_platform_detail {
// Foundation (ZPSystem) reads the device's memory through this hook.
class DeviceMemory : public ZPDeviceMemoryHook {
public:
    // Asks again on each call, so Foundation sees a test's override or the host option as well.
    int availableMemoryMB() override { return ZPPlatform::getAvailableMemoryinMB(); }
};

// The constant exists for its initialiser, which registers the hook while the program's globals
// are being set up, with no call needed from elsewhere.
const bool kDeviceMemoryRegistered = [] {
    ZPDeviceMemoryHook::registerHook(std::make_shared<DeviceMemory>());
    return true;
}();
} // namespace zp_platform_detail
