#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/Core/Geometry.h"
#include "Foundation/HostHandOver.h"
#include "Rendering/ZPSprite.h"

class NodeBase;
class ZPSpriteManager;
class ZPTextureFile;

namespace zcore {
class Scheduler;
}

// One image the drawer knows, requested or loaded; copied by value.
struct ZPTextureLoadingInMemory {
    std::string path;            // resource ID: key of the texture group, the sprites and both tables
    std::string shaderName;      // names the image's files through its texture file mapping
    double lastUsedTime = 0.0;   // last request or draw (global time, seconds)
    double loadedTime = 0.0;     // 0 while requested
    float memoryMB = 0.0f;       // texture memory of the image's group; 0 while requested
    float scale = 1.0f;          // sprite scale; also names the sprite
    bool drawn = false;
    bool failed = false;
    bool useActiveArea = false;  // the sprite covers only the opaque part of the image
    bool preferred = false;
    bool inProgress = false;     // taken by the loader thread
    zcore::Rect activeArea;      // texture pixels the sprite shows
    // The image's files, resolved on the main thread when the request is made, so that the
    // loader thread never reads a GL manager's tables.
    std::vector<std::string> filePaths;
    // The refresh the loader's answer is handed over at in a headless run.
    zhost::HandOverTicket ticket;
};

// Decoded images by file name (or file path).
using ZPTextureFileMap = std::unordered_map<std::string, std::shared_ptr<ZPTextureFile>>;

// Draws images known only by their path (downloaded pictures, rendered previews) without
// blocking the frame: a node asks every frame; a loader thread decodes the files, the main
// thread uploads them into the drawer's own sprite manager. Loaded images stay within a
// memory budget, least recently drawn dropped first. One process-wide instance, made and
// used on the main thread; the loader thread only touches the request table.
class ZPDynamicTextureDrawer {
public:
    // Status of the request and draw operations.
    static constexpr uint8_t StatusRequested = 1;  // not drawn; a load is requested
    static constexpr uint8_t StatusFirstDraw = 3;  // drawn for the first time
    static constexpr uint8_t StatusLoaded = 4;     // already loaded / drawn again
    static constexpr uint8_t StatusFailed = 5;     // the last load failed; the next ask retries

    // Requests older than this are dropped by the loader.
    static constexpr double RequestLifetime = 0.5;
    // Pause of the loader after a failed decode before the request is marked failed.
    static constexpr double FailurePause = 1.0;
    // Fade-in time of a newly loaded image.
    static constexpr double FadeInTime = 0.75;
    // flushNonActive drops images not drawn for longer than this.
    static constexpr double InactiveAge = 1.0;

    // Made on first use (on the main thread) and never destroyed; starts the loader thread.
    static ZPDynamicTextureDrawer* sharedManager();

    ZPDynamicTextureDrawer(const ZPDynamicTextureDrawer&) = delete;
    ZPDynamicTextureDrawer& operator=(const ZPDynamicTextureDrawer&) = delete;

    // "%.4f" of the scale: the key of the sprite of that scale.
    static std::string getSpriteKeyFromScale(float scale);

    // Starts the detached loader thread (done by the construction; a second call does nothing).
    void runBackgroundThread();
    // The budget; nothing is flushed at once.
    void setMaxAllowedMemoryInMB(float mb);

    uint8_t loadTextureAtPathIfNeeded(const std::string& path, const std::string& shaderName, float scale,
                                      bool useActiveArea, bool preferred);
    // Draws the image for node (world matrix, colour, clip rectangle; identity, white and no
    // clip without a node) when loaded, else requests it. The last flag has no effect.
    uint8_t drawTextureAtPath(const std::string& path, const std::string& shaderName, float scale,
                              const std::shared_ptr<NodeBase>& node, bool useActiveArea, bool fadeIn,
                              BlendModeType blendMode, bool unused = false);
    // Draws the drawer's sprite batch.
    void executeQueue();

    // Adopts images decoded elsewhere as the loaded image of path (main thread). An image
    // already loaded under path is released first. Always true.
    bool addPreLoadedMemoryZPTexturesWithPath(const ZPTextureFileMap& files, const std::string& path,
                                              const std::string& shaderName, float scale, bool useActiveArea);

    bool isSpriteResourceLoaded(const std::string& path) const;
    // Size of the sprite of that scale when path is loaded, else (0, 0).
    zcore::Size getSpriteSizeForFilePath(const std::string& path, float scale);

    // Drop loaded images: down to the budget (least recently drawn first), those not drawn
    // for more than a second, or all of them.
    void flushItemsIfNeeded();
    void flushNonActive();
    void flushAll();

    // ---- loader thread ----
    void flushOldRequests();
    // The next request to load, or "" (most recent first; preferred ones before the rest).
    std::string getKeyForNextTextureToLoad();
    // Counts the pass, pauses, then has the main thread mark the request failed.
    void loadFailedInBackgroundForPath(const std::string& path, const zhost::HandOverTicket& ticket);
    // ---- end loader thread ----

    // ---- queries (main thread) ----
    float getMemoryUsedMB() const { return memoryUsedMB; }
    float getMaxAllowedMemoryMB() const { return maxAllowedMemoryMB; }
    bool isLoaded(const std::string& path) const;
    bool isRequested(const std::string& path) const;
    // Copies of the entries; false when absent.
    bool getRequest(const std::string& path, ZPTextureLoadingInMemory& out) const;
    bool getLoaded(const std::string& path, ZPTextureLoadingInMemory& out) const;
    std::size_t getLoadedCount() const;
    std::size_t getRequestCount() const;
    ZPSpriteManager* getSpriteManager() const { return spriteManager; }
    // Decodes finished by the loader (successful or not), for tests that wait on it.
    long getLoaderPassCount() const { return loaderPasses.load(); }
    // ---- end queries ----

private:
    using EntryTable = std::unordered_map<std::string, ZPTextureLoadingInMemory>;

    ZPDynamicTextureDrawer();
    ~ZPDynamicTextureDrawer() = default;

    struct Decoded;
    void loaderLoop();
    // One pass of the loop; false when there was nothing to do.
    bool loadNextRequest();
    void completeLoad(const std::shared_ptr<Decoded>& decoded);
    void markFailed(const std::string& path);
    // Removes a loaded entry and its memory, adding its path to dropped (exclusive lock held
    // by the caller); releaseSprites then releases their sprites and groups, outside the lock.
    void dropLoadedLocked(EntryTable::iterator entry, std::vector<std::string>& dropped);
    void releaseSprites(const std::vector<std::string>& paths);
    // A copy of path's entry of the table under the shared lock; false when absent.
    bool copyEntry(const EntryTable& table, const std::string& path, ZPTextureLoadingInMemory& out) const;
    // The area a set of decoded files gives the sprite: of the only file, or of a "-Normal"
    // file; the zero rectangle otherwise.
    static zcore::Rect areaOfFiles(const std::vector<std::pair<std::string, ZPTextureFile*>>& files,
                                   bool useActiveArea);
    // Waits until the global clock reads the deadline, or until the process ends.
    void waitOnClockUntil(double deadline);
    void stopLoaderAtExit();

    mutable std::shared_mutex lock;
    ZPSpriteManager* spriteManager = nullptr;
    EntryTable requests;
    EntryTable loaded;
    float memoryUsedMB = 0.0f;
    float maxAllowedMemoryMB = 0.0f;

    zcore::Scheduler* mainScheduler = nullptr;
    bool loaderStarted = false;
    std::atomic<bool> stopping{false};
    std::atomic<long> loaderPasses{0};
    std::mutex loaderStateMutex;
    std::condition_variable loaderStopped;
    bool loaderRunning = false;
};
