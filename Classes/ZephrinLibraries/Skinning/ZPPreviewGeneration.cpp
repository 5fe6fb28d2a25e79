// The render side of the preview manager: the background thread, the main-thread tick that
// hands out requests and delivers results, and the three deliveries.

#include <GLES2/gl2.h>

#include <chrono>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/HostHandOver.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPTextureFile.h"
#include "Skinning/ZPPreviewManager.h"

using nlohmann::json;

namespace preview_generation_detail {

const char* const kDependencyFailure = "Failed to load dependency for preview";
const char* const kRenderFailure = "An exception occured during preview render";
const char* const kIllegalDelivery = "Asked for illeagal preview delivery type?";
// How long the first use waits for the render thread's set-up, in 5 ms steps (20 s).
constexpr int kSetUpWaitSteps = 4000;

// The render thread polls in real time, whatever clock the rest of the process runs on.
void pollPause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

zcore::Scheduler* scheduler()
{
    return zcore::Director::getInstance()->getScheduler();
}

}  // namespace preview_generation_detail

using namespace preview_generation_detail;

// A hand-over to the main thread that the render thread waits for: ok before done. For a
// package check, released says the render may start; its ticket is written before that.
struct ZPPreviewManager::Handover {
    std::atomic<bool> ok{false};
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    zhost::HandOverTicket ticket;
};

// ---- thread ----

bool ZPPreviewManager::setupOpenGLContext()
{
    return ZPPlatform::createAndInitializeOpenGLContext();
}

void ZPPreviewManager::primaryBackgroundRunner()
{
    // Read once on the main thread before the thread needs it.
    ZPOpenGLManager::sharedManager()->getScreenSize();
    std::thread([this] {
        // Background work: the frame on the main thread comes first.
        ZPPlatform::runCurrentThreadInBackground("ZPPreview");
        bool ready = false;
        try {
            ready = setupOpenGLContext();
            if (ready)
                ZPOpenGLManager::sharedManager()->setStartThreadState();
        } catch (const std::exception& error) {
            // Escaping this thread it would end the process.
            ZPLogMessage(std::string("ZPPreviewManager: the preview context's set-up failed: ") + error.what());
            ready = false;
        }
        if (!ready) {
            // Nothing can be drawn here: the tick renders on the main thread instead.
            ZPLogMessage("ZPPreviewManager: no preview context; previews are rendered on the main thread");
            backgroundMode.store(-1);
            return;
        }
        backgroundMode.store(1);
        for (;;) {
            pollPause();
            holdWhilePaused(zhost::HandOverTicket());
            if (generationState.load(std::memory_order_acquire) == Generating) {
                std::shared_ptr<ZPPreviewGenerationItem> record = currentRequest;
                generatePreviewItem(record);
            }
        }
    }).detach();
    // The set-up reads the bundle and makes statics of its own; done later, it could run while
    // the process exits and tear them from under it (the exit handler that parks the thread runs
    // after the statics made since the manager are destroyed).
    for (int waited = 0; waited < kSetUpWaitSteps && backgroundMode.load() == 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (backgroundMode.load() == 0)
        ZPLogMessage("ZPPreviewManager: the preview context is still being set up; requests wait for it");
}

bool ZPPreviewManager::isRenderingInForeground() const
{
    return backgroundMode.load() == -1;
}

bool ZPPreviewManager::requestGenerationPause()
{
    pauseRequested.store(true);
    ZPLogMessage("Started Stop Request");
    // A render handed over at a fixed refresh runs to its end (the run waits for it there);
    // the pause holds the thread from then on.
    if (currentCheck && currentCheck->ticket && generationState.load() == Generating)
        return false;
    // Without a render thread nothing else uses GL: nothing to wait for.
    if (isRenderingInForeground() || pauseAcknowledged.load())
        return true;
    for (int i = 0; i < 35; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (pauseAcknowledged.load())
            return true;
    }
    return false;
}

void ZPPreviewManager::holdWhilePaused(const zhost::HandOverTicket& ticket)
{
    // A render handed over at a fixed refresh is held only at the exit: otherwise the run
    // waits for it at that refresh.
    const auto held = [&] { return pauseRequested.load() && (!ticket || exiting.load()); };
    do {
        while (held()) {
            pauseAcknowledged.store(true);
            pollPause();
        }
        pauseAcknowledged.store(false);
        // A pause asked between the last look and the clearing may have seen the old
        // acknowledgement: look once more before touching GL.
    } while (held());
}

bool ZPPreviewManager::parkForExit()
{
    exiting.store(true);
    pauseRequested.store(true);
    for (int waited = 0; waited < 50; ++waited) {
        const int mode = backgroundMode.load();
        if (mode == -1 || (mode == 1 && pauseAcknowledged.load()))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void ZPPreviewManager::restartGeneration()
{
    pauseRequested.store(false);
    releaseCheckedRender(currentCheck);
}

// ---- tick and choice ----

void ZPPreviewManager::previewTick(float)
{
    if (pauseRequested.load())
        return;
    const int32_t state = generationState.load(std::memory_order_acquire);
    if (state == Generating)
        return;
    if ((state == Succeeded || state == Failed) && currentRequest) {
        // A render handed over at a fixed refresh delivers itself then.
        if (currentCheck && currentCheck->ticket)
            return;
        deliverFinished();
    }
    // A headless run waits for the thread's context instead of letting the wall clock decide
    // which tick it is ready for.
    if (backgroundMode.load() == 0 && zhost::HostHandOver::instance().enabled())
        for (int waited = 0; waited < 600 && backgroundMode.load() == 0; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The thread has not made its context yet: it takes requests once it has (or the tick
    // renders them here when it could not).
    if (backgroundMode.load() == 0) {
        generationState.store(Idle, std::memory_order_release);
        return;
    }
    if (!queueByRequestID.empty()) {
        currentRequest = getNextPreviewToGenerate();
        if (currentRequest) {
            if (!isRenderingInForeground()) {
                startPackageCheck(currentRequest);
                generationState.store(Generating, std::memory_order_release);
                return;
            }
            generationState.store(Generating, std::memory_order_release);
            generatePreviewItem(currentRequest);
            return;
        }
    }
    generationState.store(Idle, std::memory_order_release);
}

std::shared_ptr<ZPPreviewGenerationItem> ZPPreviewManager::getNextPreviewToGenerate()
{
    const int64_t now = ZPSimpleTimer::GetCurrentTime();
    std::shared_ptr<ZPPreviewGenerationItem> best;
    int64_t bestTime = -1;
    bool bestHighPriority = false;
    for (const auto& [id, record] : queueByRequestID) {
        if (bestHighPriority && !record->highPriority)
            continue;
        const bool candidate = record->requestTime > bestTime || (!bestHighPriority && record->highPriority);
        if (candidate && record->requestTime + 2 >= now) {
            best = record;
            bestTime = record->requestTime;
            bestHighPriority = record->highPriority;
        }
    }
    return best;
}

bool ZPPreviewManager::generatePreviewItem(std::shared_ptr<ZPPreviewGenerationItem> record)
{
    if (!isRenderingInForeground())
        return generateBackgroundPreviewItem(std::move(record));
    generateForegroundPreviewItem(std::move(record));
    return true;
}

void ZPPreviewManager::deliverFinished()
{
    const int32_t state = generationState.load(std::memory_order_acquire);
    if ((state != Succeeded && state != Failed) || !currentRequest)
        return;
    const std::shared_ptr<ZPPreviewGenerationItem> done = currentRequest;
    if (state == Succeeded)
        runSuccessAndRemoveForFrameBufferKey(done->frameBufferKey);
    else
        runFailureAndRemoveFrameBufferKey(done->frameBufferKey, failureMessage);
    // A callback may have asked for the same picture again: only this record leaves.
    if (auto queued = queueByRequestID.find(done->requestID); queued != queueByRequestID.end() && queued->second == done)
        forgetRecord(done);
    currentRequest = nullptr;
    currentCheck = nullptr;
    failureMessage.clear();
    generationState.store(Idle, std::memory_order_release);
}

void ZPPreviewManager::finishWith(const std::string& failure)
{
    failureMessage = failure;
    generationState.store(failure.empty() ? Succeeded : Failed, std::memory_order_release);
}

void ZPPreviewManager::finishWith(const std::string& failure, const zhost::HandOverTicket& ticket)
{
    finishWith(failure);
    if (ticket)
        scheduler()->performFunctionInMainThread(ticket, [this] { deliverFinished(); });
}

void ZPPreviewManager::startPackageCheck(const std::shared_ptr<ZPPreviewGenerationItem>& record)
{
    auto check = std::make_shared<Handover>();
    currentCheck = check;
    if (!record) {
        check->done.store(true);
        releaseCheckedRender(check);
        return;
    }
    std::vector<ZPPackageDependency> dependencies =
        record->item ? record->item->getDependenciesAtPPM(getPPMForType(record->previewType, record->item))
                     : std::vector<ZPPackageDependency>();
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, record->highPriority, true,
        [this, check](const json&) {
            check->ok.store(true);
            check->done.store(true);
            releaseCheckedRender(check);
        },
        [this, check](const json&, const std::string& message) {
            ZPAlertMessage("Error with preview: " + message);
            check->ok.store(false);
            check->done.store(true);
            releaseCheckedRender(check);
        });
}

void ZPPreviewManager::releaseCheckedRender(const std::shared_ptr<Handover>& check)
{
    if (!check || !check->done.load() || check->released.load())
        return;
    if (zhost::HostHandOver::instance().enabled()) {
        // A paused thread would hold the run at the render's refresh: it starts at the restart.
        if (pauseRequested.load())
            return;
        check->ticket = zhost::HostHandOver::instance().ask(zhost::HostHandOver::Kind::Local);
    }
    check->released.store(true, std::memory_order_release);
}

// ---- renders ----

bool ZPPreviewManager::generateBackgroundPreviewItem(std::shared_ptr<ZPPreviewGenerationItem> record)
{
    // Read once: the tick wrote it before it said Generating.
    const std::shared_ptr<Handover> check = currentCheck;
    if (!record || !check) {
        finishWith("No preview request to render");
        return false;
    }
    // The package check runs on the main thread (the tick started it); no GL work here
    // meanwhile. A render handed over at a fixed refresh is no longer held by a pause.
    pauseAcknowledged.store(true);
    while (!check->released.load(std::memory_order_acquire))
        pollPause();
    const zhost::HandOverTicket ticket = check->ticket;
    holdWhilePaused(ticket);
    if (!check->ok.load()) {
        finishWith(kDependencyFailure, ticket);
        return false;
    }
    const std::string failure = renderAndDeliver(record, false, ticket);
    finishWith(failure, ticket);
    return failure.empty();
}

bool ZPPreviewManager::generateForegroundPreviewItem(std::shared_ptr<ZPPreviewGenerationItem> record)
{
    if (!record) {
        finishWith("No preview request to render");
        return true;
    }
    std::vector<ZPPackageDependency> dependencies =
        record->item ? record->item->getDependenciesAtPPM(getPPMForType(record->previewType, record->item))
                     : std::vector<ZPPackageDependency>();
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, record->highPriority, true,
        [this, record](const json&) { finishWith(renderAndDeliver(record, true, zhost::HandOverTicket())); },
        [this](const json&, const std::string& message) {
            ZPAlertMessage("Error with preview. :" + message);
            finishWith(kDependencyFailure);
        });
    return true;
}

std::string ZPPreviewManager::renderAndDeliver(const std::shared_ptr<ZPPreviewGenerationItem>& record,
                                               bool onMainThread, const zhost::HandOverTicket& ticket)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->invalidateShader();
    gl->invalidateTextureBinding();
    ZPPreviewChannels channels;
    try {
        channels = generatePreviewForData(record);
        if (!onMainThread) {
            glFinish();
            holdWhilePaused(ticket);
        }
    } catch (const std::exception& error) {
        deleteFrameBuffers(channels);
        ZPAlertMessage("Preview failed to render for " +
                       (record->item ? record->item->getBaseResourceID() : std::string()) + ": " + error.what());
        return kRenderFailure;
    }
    // A type the configuration lacks renders nothing: that is no picture, not a success.
    if (!settingsOf(record->previewType)) {
        deleteFrameBuffers(channels);
        return "Invalid preview type " + record->previewType;
    }

    std::string failure;
    switch (record->delivery) {
    case ZPPreviewDeliveryMemory: {
        const std::string shader = getShaderForType(record->previewType);
        ChannelTextures textures = getUninitializedZPTextureGroupWitPreviewData(record, channels);
        const std::string name = getFileNameForForType(record->previewType, record->item, record->tag);
        if (name.empty()) {
            failure = "The preview's item key or tag cannot name a file";
        } else if (onMainThread) {
            ZPDynamicTextureDrawer::sharedManager()->addPreLoadedMemoryZPTexturesWithPath(textures, name, shader,
                                                                                          record->scale, true);
        } else {
            glFinish();
            auto handover = std::make_shared<Handover>();
            const float scale = record->scale;
            std::function<void()> add = [textures, name, shader, scale, handover] {
                ZPOpenGLManager::sharedManager()->setStartThreadState();
                ZPDynamicTextureDrawer::sharedManager()->addPreLoadedMemoryZPTexturesWithPath(textures, name, shader,
                                                                                              scale, true);
                handover->done.store(true);
            };
            // At the render's refresh the textures join the drawer where the run waits for the
            // rest of this render (not in the scheduler's pass, which comes after that wait).
            if (!zhost::HostHandOver::instance().post(ticket, add, nullptr, false))
                scheduler()->performFunctionInMainThread(std::move(add));
            // The main thread may be the one asking for the pause (and waiting for it), or be
            // gone to its exit: the thread uses no GL while it waits, so it grants the pause
            // here. The frame buffers are released only once the pause is lifted.
            while (!handover->done.load()) {
                if (pauseRequested.load())
                    pauseAcknowledged.store(true);
                pollPause();
            }
            holdWhilePaused(ticket);
        }
        break;
    }
    case ZPPreviewDeliveryFile:
        failure = saveFilesForRenderWithPreviewData(record, channels);
        break;
    case ZPPreviewDeliveryServer:
        failure = savePreviewForServerUploadForItem(record, channels);
        break;
    default:
        ZPAlertMessage(kIllegalDelivery);
        failure = kIllegalDelivery;
        break;
    }
    deleteFrameBuffers(channels);
    if (onMainThread)
        gl->setStartThreadState();
    return failure;
}

ZPPreviewChannels ZPPreviewManager::generatePreviewForData(const std::shared_ptr<ZPPreviewGenerationItem>& record)
{
    const json* settings = settingsOf(record->previewType);
    if (!settings) {
        ZPAlertMessage("Invalid preview type " + record->previewType);
        return {};
    }
    if (settings->is_object() && settings->contains("PPMHeightFactor"))
        return ZPPreviewImageGenerator::generateFixedPPMPreviewForItem(
            record->item, record->frameBufferKey, getPPMForType(record->previewType, record->item));
    if (!record->item)
        throw std::invalid_argument("the request has no item");
    if (settings->is_object() && settings->value("AllMaps", json()) == true) {
        const zcore::Size screen = ZPOpenGLManager::sharedManager()->getScreenSize();
        const bool encodedOffset = settings->value("OffsetEncoding", json()) == "TwoByte";
        return ZPPreviewImageGenerator::generateFixedSizePreviewWithAllChannelsForItem(
            record->item, record->frameBufferKey, zcore::Size(screen.width, screen.height * 0.7f), encodedOffset);
    }
    return ZPPreviewImageGenerator::generateFixedSizePreviewForItem(record->item, record->frameBufferKey,
                                                                   getPreviewSizeForType(record->previewType));
}

// ---- deliveries ----

ZPPreviewManager::ChannelTextures ZPPreviewManager::getUninitializedZPTextureGroupWitPreviewData(
    const std::shared_ptr<ZPPreviewGenerationItem>& record, const ZPPreviewChannels& channels)
{
    ChannelTextures textures;
    const std::string name = getFileNameForForType(record->previewType, record->item, record->tag);
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    for (const auto& [postfix, frameBuffer] : channels) {
        const std::string channelName = ZPOpenGLManager::addTexturePostfix(postfix, name);
        gl->bindFrameBuffer(frameBuffer);
        textures[channelName] =
            std::make_shared<ZPTextureFile>(channelName, ZPTextureLoadType::ReadCurrentFrameBuffer, true);
    }
    return textures;
}

std::string ZPPreviewManager::saveFilesForRenderWithPreviewData(const std::shared_ptr<ZPPreviewGenerationItem>& record,
                                                                const ZPPreviewChannels& channels)
{
    const std::string name = getFileNameForForType(record->previewType, record->item, record->tag);
    if (name.empty())
        return "The preview's item key or tag cannot name a file";
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    for (const auto& [postfix, frameBuffer] : channels) {
        const std::string channelName = ZPOpenGLManager::addTexturePostfix(postfix, name);
        gl->bindFrameBuffer(frameBuffer);
        const std::string path = ZPFileManager::getStoragePathForFile(channelName);
        int shadow = 0;
        if (postfix == "-Normal")
            shadow = getNormalShadowForHeight(gl->getFramebufferSize(frameBuffer).height,
                                              getPPMForType(record->previewType, record->item));
        if (path.empty() || !gl->writeCurrentFramebufferToPngAtPath(path, true, shadow))
            return "Failed to write preview file " + channelName;
        if (!ZPFileManager::addFileForBaseResourceID(record->item->getBaseResourceID(), false, channelName))
            return "Failed to record preview file " + channelName;
    }
    return std::string();
}

void ZPPreviewManager::deleteFrameBuffers(const ZPPreviewChannels& channels)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    for (const auto& [postfix, frameBuffer] : channels)
        gl->releaseFrameBuffer(frameBuffer);
}
