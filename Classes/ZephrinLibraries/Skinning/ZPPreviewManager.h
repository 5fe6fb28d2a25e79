#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/Core/Geometry.h"
#include "Items/ZPPreviewService.h"
#include "Skinning/ZPPreviewImageGenerator.h"

class ZPItem;
class ZPTextureFile;
namespace zhost {
class HandOverTicket;
}

// One queued picture: shared by the two queues and the current-request slot. The render
// thread reads only what never changes after creation (everything but requestTime).
struct ZPPreviewGenerationItem {
    std::shared_ptr<ZPItem> item;
    std::string frameBufferKey;
    std::string tag;
    std::string requestID;
    std::string previewType;
    ZPPreviewDelivery delivery = ZPPreviewDeliveryMemory;
    float scale = 1.0f;
    int64_t requestTime = 0;  // whole seconds since the epoch; main thread only
    bool highPriority = false;
};

// The owner of item preview images. Screens and preview nodes request a picture of an item
// for a preview type of "ZephrinPreviewConfig.yaml", refresh the request while it is shown
// and cancel it when it goes away. Requests for the same picture share one record and one
// render; each caller gets a request ID of its own. One request at a time is rendered: by a
// background thread with a GL context of its own, or on the main thread when that context
// cannot be made. A 0.1 s main-thread tick hands out requests and runs the callbacks.
// Everything but the render runs on the main thread. In a headless run a thread's render is
// handed over at the refresh after the one it was started at (Foundation/HostHandOver.h).
class ZPPreviewManager : public ZPPreviewService {
public:
    using ChannelTextures = std::unordered_map<std::string, std::shared_ptr<ZPTextureFile>>;

    enum GenerationState : int32_t { Idle = 0, Generating = 1, Succeeded = 2, Failed = 3 };

    // Made on first use: loads the configuration, registers itself for the preview nodes,
    // the identity code and the preview thread's context set-up, and starts generation.
    static ZPPreviewManager* sharedManager();

    // A manager that renders in the background (a thread of its own, never ended: such a
    // manager must outlive the process) or on the main thread. sharedManager() makes one with
    // the platform's answer; others are for tests and are not registered anywhere.
    explicit ZPPreviewManager(bool backgroundRendering);
    ~ZPPreviewManager() override;
    ZPPreviewManager(const ZPPreviewManager&) = delete;
    ZPPreviewManager& operator=(const ZPPreviewManager&) = delete;

    // ---- requests, types and files (ZPPreviewManager.cpp) ----
    std::string generatePreviewIfNeededForItem(std::shared_ptr<ZPItem> item, const std::string& tag,
                                               const std::string& type, ZPPreviewDelivery delivery,
                                               float pixelsPerMillimeter, bool highPriority, Success onSuccess,
                                               Failure onFailure) override;
    bool isPreviewReadyForItem(std::shared_ptr<ZPItem> item, const std::string& tag, const std::string& type,
                               ZPPreviewDelivery delivery) override;
    bool areFilesReadyForPreviewType(const std::string& type, std::shared_ptr<ZPItem> item, const std::string& tag);
    bool isMemoryPreviewReadyWithType(const std::string& type, std::shared_ptr<ZPItem> item, const std::string& tag);
    bool updateRequestTimeForID(const std::string& requestID) override;
    // Removes only the callbacks filed under this ID; the record goes once no caller waits
    // for it, unless it is being rendered.
    bool cancelRequestForID(const std::string& requestID) override;
    // Records in the queue (a picture counts once, however many callers wait for it).
    int previewCountInQueue() const;
    // The "-Color" and "-Normal" files of every user-specific type.
    void deletePreviewsForItem(std::shared_ptr<ZPItem> item, const std::string& tag);
    // Every stored loadout preview (file names holding PreviewTAGLoadout).
    void deleteAllCachedPreviews();

    using ZPPreviewService::getFileNameForForType;
    static std::string getFileNameForForType(const std::string& type, const std::shared_ptr<ZPItem>& item,
                                             const std::string& tag);
    // "<item type>+<item key>TYPE<type>TAG<tag>": names the picture.
    static std::string getFrameBufferKey(const ZPItem& item, const std::string& type, const std::string& tag);
    std::string getShaderForType(const std::string& type) override;
    zcore::Size getPreviewSizeForType(const std::string& type);
    float getPPMForType(const std::string& type, const std::shared_ptr<ZPItem>& item);
    static zcore::Size getSizeWithMaxWidth(float maxWidth, float maxHeight, float aspectRatio);
    // Drop shadow of a stored "-Normal" channel: 3.5 % of the frame buffer's height, at most
    // ten times the pixels per millimetre.
    static int getNormalShadowForHeight(float frameBufferHeight, float pixelsPerMillimeter);

    void addCallbackBlocksForFrameBufferKey(const std::string& key, const std::string& requestID, Success onSuccess,
                                            Failure onFailure);
    void removeCallbackBlocksForFrameBufferKey(const std::string& key);
    void runSuccessAndRemoveForFrameBufferKey(const std::string& key);
    void runFailureAndRemoveFrameBufferKey(const std::string& key, const std::string& message);
    // ---- end requests, types and files ----

    // ---- generation (ZPPreviewGeneration.cpp) ----
    // The 0.1 s tick (scheduled under "previewCreatorKey"); tests may pump it themselves.
    void previewTick(float elapsed);
    // Asks the render thread to leave GL alone; true once it has (at once without a thread).
    bool requestGenerationPause();
    void restartGeneration();
    // The process exit: holds the render thread wherever it next looks at the pause, renders
    // at a fixed refresh included, for good. True once it is held (or there is none), false
    // after 5 s without.
    bool parkForExit();
    std::shared_ptr<ZPPreviewGenerationItem> getNextPreviewToGenerate();
    bool generatePreviewItem(std::shared_ptr<ZPPreviewGenerationItem> record);
    bool generateBackgroundPreviewItem(std::shared_ptr<ZPPreviewGenerationItem> record);
    bool generateForegroundPreviewItem(std::shared_ptr<ZPPreviewGenerationItem> record);
    // The generator's channels for the record's type; empty for an unknown type.
    ZPPreviewChannels generatePreviewForData(const std::shared_ptr<ZPPreviewGenerationItem>& record);
    ChannelTextures getUninitializedZPTextureGroupWitPreviewData(const std::shared_ptr<ZPPreviewGenerationItem>& record,
                                                                 const ZPPreviewChannels& channels);
    // "" when every channel file was written and registered, else what went wrong.
    std::string saveFilesForRenderWithPreviewData(const std::shared_ptr<ZPPreviewGenerationItem>& record,
                                                  const ZPPreviewChannels& channels);
    static void deleteFrameBuffers(const ZPPreviewChannels& channels);
    bool setupOpenGLContext();

    int32_t getGenerationState() const { return generationState.load(std::memory_order_acquire); }
    std::shared_ptr<ZPPreviewGenerationItem> getCurrentRequest() const { return currentRequest; }
    // Whether requests are rendered on the main thread (no background thread, or its
    // context could not be made).
    bool isRenderingInForeground() const;
    bool isPauseAcknowledged() const { return pauseAcknowledged.load(); }
    // ---- end generation ----

    // ---- server and social previews (ZPPreviewServerSocial.cpp) ----
    // Writes the channels as factory preview images under "Server_Preview_Store_Location";
    // "" on success (or when no location is set), else what went wrong.
    std::string savePreviewForServerUploadForItem(const std::shared_ptr<ZPPreviewGenerationItem>& record,
                                                  const ZPPreviewChannels& channels);
    // The server file of one channel: "<type>+<key>+FactoryPreviewV<version><postfix>@ZP<res>X.png".
    static std::string getServerPreviewFileName(const ZPItem& item, const std::string& versionInstalled,
                                                const std::string& postfix, const std::string& resolution);
    // Renders the item at size on the main thread into "<short name>.png" of the preview
    // folder; onSuccess gets the path as a JSON string.
    void generateSocialPreviewForItem(std::shared_ptr<ZPItem> item, zcore::Size size, bool branding,
                                      Success onSuccess, Failure onFailure);
    // ---- end server and social previews ----

private:
    struct Handover;

    void loadConfiguration();
    // The settings of a known type, or null.
    const nlohmann::json* settingsOf(const std::string& type) const;
    std::string nextRequestID();
    // Removes a finished or dropped record from both queues and forgets its callers' IDs.
    void forgetRecord(const std::shared_ptr<ZPPreviewGenerationItem>& record);
    void primaryBackgroundRunner();
    // Renders and delivers on the calling thread; "" or the failure message. ticket: the
    // render's place in the ordered hand-over (empty on the main thread or while it is off).
    std::string renderAndDeliver(const std::shared_ptr<ZPPreviewGenerationItem>& record, bool onMainThread,
                                 const zhost::HandOverTicket& ticket);
    // Render thread: while a pause is requested (and the ticket is empty, or the process
    // exits) acknowledges it and waits; clears the acknowledgement before it returns.
    void holdWhilePaused(const zhost::HandOverTicket& ticket);
    void finishWith(const std::string& failure);
    void finishWith(const std::string& failure, const zhost::HandOverTicket& ticket);
    // Main thread: the thread's request gets its packages checked here; once they are, the
    // thread may render (in a headless run not while paused: restartGeneration starts it).
    void startPackageCheck(const std::shared_ptr<ZPPreviewGenerationItem>& record);
    void releaseCheckedRender(const std::shared_ptr<Handover>& check);
    // Main thread: the finished request's callbacks, and the manager free for the next one.
    void deliverFinished();

    // Main thread only.
    std::unordered_map<std::string, std::unordered_map<std::string, Success>> successCallbacks;
    std::unordered_map<std::string, std::unordered_map<std::string, Failure>> failureCallbacks;
    std::unordered_map<std::string, std::shared_ptr<ZPPreviewGenerationItem>> queueByRequestID;
    std::unordered_map<std::string, std::shared_ptr<ZPPreviewGenerationItem>> queueByKey;
    // Request IDs of callers that joined a queued record -> the record's key.
    std::unordered_map<std::string, std::string> joinedRequestIDs;
    // Written before the thread starts, then only read.
    std::unique_ptr<nlohmann::json> previewTypes;

    // Shared with the render thread.
    std::shared_ptr<ZPPreviewGenerationItem> currentRequest;
    // The current thread request's package check; written before generationState says Generating.
    std::shared_ptr<Handover> currentCheck;
    std::atomic<int32_t> generationState{Idle};
    std::string failureMessage;
    std::atomic<bool> pauseRequested{false};
    std::atomic<bool> pauseAcknowledged{false};
    // Set by parkForExit: the pause then holds every render.
    std::atomic<bool> exiting{false};
    // The background thread: 0 starting, 1 rendering, -1 none (no thread, or no context).
    std::atomic<int> backgroundMode{-1};
};
