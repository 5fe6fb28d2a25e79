#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace YAML {
class Node;
}

namespace zcore {
class Vec3;
}

// The static facade through which the engine and the game reach the operating system.
// Several answers are fixed on this platform; callers branch on them, so they stay as they
// are. Cached values are filled on first use.
class ZPPlatform {
public:
    // Writes the text and one line feed to standard output in a single write.
    static void printLine(const std::string& text);

    // The device's physical memory in whole mebibytes (-1 when the system does not say).
    static int getAvailableMemoryinMB();
    // Tests stand in for the device's memory; a negative value goes back to the real one.
    static void setAvailableMemoryForTesting(int megabytes);
    // 4 below 600 MiB of memory, else 8; computed once.
    static int getMaximumResoltuionMultiplierForDevice();
    // The texture cache in MB for the device's memory (45, 120, 200 or 500); computed once.
    static float getMaximumTextureCacheMBSizeForDevice();

    // The key window as the cut-out rule reads it, in points.
    struct WindowInsets {
        float top = 0.0f;
        float left = 0.0f;
        float bottom = 0.0f;
        float right = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };
    // The part of the screen the display cut-out takes, 0 to 0.15 (a fraction, not a
    // percentage); computed once, in the orientation of the first call.
    static float notchSizeInPercent();
    // Tests stand in for the key window; the fraction is computed again on the next call.
    static void setWindowInsetsForTesting(const WindowInsets& insets);

    // Build and version.
    static std::string getPlatformString();
    // The first and second numbers of the app's short version ("4.12"); cached.
    static int getMajorVersion();
    static int getMinorVersion();
    // The build number; read every time.
    static int getBuildNumber();
    // "4.12"
    static std::string getVersionString();
    // "4.12.310"
    static std::string getVersionAndBuildString();
    static int getOSMajorVersion();
    // Tests stand in for the app's short version and build; the cached numbers are forgotten.
    static void setBundleVersionForTesting(const std::string& shortVersion, const std::string& buildVersion);

    // Fixed keys, names and answers.
    static std::string getMinimumValidVersionKey();
    static std::string getUpgradeURLKey();
    static std::string getVideoCollectionCoinsAvailableKey();
    static std::string getSubscriptionInfoFileName();
    static std::string getSubscriptionDisclosureFileName();
    static std::string getStoragePathAppendFolderString();
    static std::string getDebugFolder();
    static bool getDebugMode();
    // A JSON null.
    static nlohmann::json getDebugData();
    static bool supportsBackgroundRendering();
    static bool supportsBundleFileOpening();
    static bool canVibrate();
    static bool canFlash();
    static bool canDetectAccelerometer();
    static bool canCreateStickers();
    // Tests stand in for a device without (0) or with (1) sticker support; -1 goes back.
    static void setCanCreateStickersForTesting(int value);
    // Whether another app's audio plays and the app's secondary audio should be silent.
    static bool playingOtherMusic();

    // Storage folders, without a trailing "/"; each computed once. The no-backup folder is
    // made when missing; the preview folder is the same folder.
    static std::string getNoBackupPath();
    static std::string getBackupPath();
    static std::string getPreviewPath();

    // Bundle files.
    static std::string createBundlePathForFile(const std::string& fileName);
    // True only for the bundle folder itself.
    static bool isBundledFile(const std::string& path);
    static std::vector<std::string> listFilesAtPath(const std::string& path);
    // The parsed document; raises the YAML library's error when the file is missing or
    // malformed.
    static YAML::Node loadYAMLFile(const std::string& path);

    // Sharing and links.
    // Opens the mail composer with one recipient, a plain-text body and, when the path is
    // not empty, that file attached; logs "Device cannot send emails" when no mail can go.
    static void createEmail(const std::string& recipient, const std::string& subject, const std::string& body,
                            const std::string& attachmentPath);
    // The share sheet with the text, then the image and the link when they are not empty.
    static void socialShareMessage(const std::string& text, const std::string& imagePath, const std::string& url);
    // True when the link was handed on; false when nothing could open it (no browser), so the
    // screen that asked can tell the player.
    static bool openURL(const std::string& url);
    static bool canOpenURL(const std::string& url);

    // Local notifications. time: seconds since 1970-01-01 UTC; the notification fires then.
    // A time that has already come is dropped with a log line.
    static void scheduleNotification(double time, const std::string& title, const std::string& body,
                                     const std::string& imagePath, const std::string& identifier);
    // Delivered ones first, then the pending ones.
    static void removeAllScheduledLocalNotifications();

    // Device hardware, through the device manager.
    // One vibration when the player's setting allows it; the duration is ignored.
    static void vibrate(long duration);
    static void setFlash(bool on, float level);
    static void initializeFlash();
    static void shutdownFlash();
    static void initializeAccelerometer();
    static void shutdownAccelerometer();
    // In units of g; zero while no motion is followed.
    static zcore::Vec3 getAccelerometerGravity();
    static zcore::Vec3 getAccelerometerAcceleration();

    // Store, through the store manager; products are named by base key ("coins100").
    // True once the store has given the product's details.
    static bool isProductValid(std::string baseKey);
    static bool canMakePurchases();
    // The product's display price in the user's locale, or "---" while the store has not
    // given its details.
    static std::string getCostStringForProduct(std::string baseKey);
    // Buys the product behind the busy spinner; exactly one of the callbacks runs when the
    // purchase ends (success, or failure with a message). An empty callback is skipped.
    static void purchaseProduct(std::string baseKey, std::function<void()> success,
                                std::function<void(std::string)> failure);
    static void restorePurchases();
    static void manageSubscription();
    // Nothing to do on this platform: details are asked for once, when the app is ready.
    static void refetchProductDetails();

    // At launch, from the application shell: the product's own set-up, the low-memory
    // observer ("Low Memory Flush", then the flush below) and the store manager. Further
    // calls do nothing.
    static void OSSpecificSetup();
    // What the low-memory observer frees: the dynamic texture drawer installs the flush of
    // its images not drawn lately when it is made (before that it holds nothing to free).
    static void setLowMemoryFlush(std::function<void()> flush);
    // Further releases run after that flush, in the order added (caches kept above this layer).
    static void addLowMemoryRelease(std::function<void()> release);
    // Once per process, as a pre-launch block: the product's set-up after launch.
    static void OSSpecificSetupAfterLaunchOnce();
    // When the last launch blocks have run: asks the store for every product's details.
    static void OSNotifyAppReady();

    // A new random UUID in its canonical text form.
    static std::string generateUUID();
    // Writes a PNG (atomically) from width x height RGBA pixels, straight alpha, rows top
    // to bottom, width * 4 bytes per row. The buffer is only read. False when nothing was
    // written.
    static bool saveBufferToPNG(const unsigned char* buffer, const std::string& path, int width, int height);
    // On the preview renderer's thread: makes an OpenGL ES 2 context of its own (no share
    // group) current on that thread for the thread's life. False when none could be made;
    // previews then stay unavailable.
    static bool createAndInitializeOpenGLContext();
    // On a background worker (the preview renderer): names the thread and lowers its
    // scheduling priority by kBackgroundNice steps, so that its work (and the threads it
    // starts) gives way to the main thread's frame when the cores are busy.
    static constexpr int kBackgroundNice = 10;
    static void runCurrentThreadInBackground(const std::string& name);

    // Deep store: small string values kept in the keychain, not in the app's files.
    // "ZP_Current_User" takes and gives the user as {"SharedSecret":...,"UserID":...}.
    // The writes return false when nothing was stored.
    static bool deepStoreSetKeyValue(std::string key, std::string value);
    // The stored value, or "" when there is none.
    static std::string deepStoreGetValue(std::string key);
    // Removes the item with exactly this key (the saved user is "CurrentUser").
    static bool deepStoreEraseKey(std::string key);
};
