#include "Rendering/ZPDynamicTextureDrawer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/Core/Vec4.h"
#include "Foundation/HostRunLoop.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "Rendering/ZPTextureFile.h"
#include "SceneGraph/NodeBase.h"

namespace {

// The loader's nap when it finds nothing to load (real time: it only paces the polling).
constexpr std::chrono::milliseconds kIdleSleep(50);
// Step of a wait measured on the global clock.
constexpr std::chrono::milliseconds kClockPollStep(5);
// How long the exit handler waits for a decode in flight to finish.
constexpr std::chrono::seconds kExitWait(3);

// The instance whose loader thread the exit handler stops.
std::atomic<ZPDynamicTextureDrawer*> exitDrawer{nullptr};

double now()
{
    return ZPSimpleTimer::GetGlobalTime();
}

std::string formatFloat(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

}  // namespace

// What the loader hands to the main thread: the request as it took it, the decoded files
// (file path, pixels not uploaded) and the sprite's area.
struct ZPDynamicTextureDrawer::Decoded {
    ZPTextureLoadingInMemory request;
    std::vector<std::pair<std::string, std::shared_ptr<ZPTextureFile>>> files;
    zcore::Rect area;
};

ZPDynamicTextureDrawer* ZPDynamicTextureDrawer::sharedManager()
{
    // Never destroyed: the detached loader thread uses it until the process ends.
    static ZPDynamicTextureDrawer* const instance = new ZPDynamicTextureDrawer();
    return instance;
}

ZPDynamicTextureDrawer::ZPDynamicTextureDrawer()
{
    // Fix the clock's base on this thread before the loader reads it.
    now();
    maxAllowedMemoryMB = ZPPlatform::getMaximumTextureCacheMBSizeForDevice();
    spriteManager = ZPSpriteManager::createUnshared().release();
    mainScheduler = zcore::Director::getInstance()->getScheduler();
    ZPPlatform::setLowMemoryFlush([this] { flushNonActive(); });
    runBackgroundThread();
}

std::string ZPDynamicTextureDrawer::getSpriteKeyFromScale(float scale)
{
    return formatFloat("%.4f", scale);
}

void ZPDynamicTextureDrawer::runBackgroundThread()
{
    {
        std::lock_guard<std::mutex> guard(loaderStateMutex);
        if (loaderStarted)
            return;
        loaderStarted = true;
        loaderRunning = true;
    }
    // Registered after the clock and the scheduler exist, so this runs before their
    // destructors: the loader must not outlive what it uses.
    exitDrawer.store(this);
    std::atexit([] {
        if (ZPDynamicTextureDrawer* drawer = exitDrawer.load())
            drawer->stopLoaderAtExit();
    });
    std::thread([this] { loaderLoop(); }).detach();
}

void ZPDynamicTextureDrawer::stopLoaderAtExit()
{
    stopping.store(true);
    std::unique_lock<std::mutex> guard(loaderStateMutex);
    loaderStopped.wait_for(guard, kExitWait, [this] { return !loaderRunning; });
}

void ZPDynamicTextureDrawer::setMaxAllowedMemoryInMB(float mb)
{
    maxAllowedMemoryMB = mb;
}

// ---- requesting and drawing (main thread) ----

uint8_t ZPDynamicTextureDrawer::loadTextureAtPathIfNeeded(const std::string& path, const std::string& shaderName,
                                                          float scale, bool useActiveArea, bool preferred)
{
    const double time = now();
    bool requested = false;
    {
        std::shared_lock<std::shared_mutex> reading(lock);
        if (loaded.count(path) != 0)
            return StatusLoaded;
        requested = requests.count(path) != 0;
    }
    if (requested) {
        std::unique_lock<std::shared_mutex> writing(lock);
        // Looked up again: the loader may have dropped it in between.
        if (auto found = requests.find(path); found != requests.end()) {
            if (found->second.failed) {
                requests.erase(found);
                return StatusFailed;
            }
            found->second.lastUsedTime = time;
            return StatusRequested;
        }
    }

    ZPTextureLoadingInMemory request;
    request.path = path;
    request.shaderName = shaderName;
    request.lastUsedTime = time;
    request.scale = scale;
    request.useActiveArea = useActiveArea;
    request.preferred = preferred;
    // The loader's "nothing to load" is the empty key, so an empty path could never be taken.
    request.failed = path.empty();
    // The files are named here, through this thread's own GL manager; the loader thread then
    // reads no GL manager's tables (another thread may be changing them).
    request.filePaths = ZPOpenGLManager::sharedManager()->getFilePathsToLoadForResourceID(path, shaderName);
    request.ticket = zhost::HostHandOver::instance().ask(zhost::HostHandOver::Kind::Local);
    std::unique_lock<std::shared_mutex> writing(lock);
    requests.try_emplace(path, std::move(request));
    return StatusRequested;
}

uint8_t ZPDynamicTextureDrawer::drawTextureAtPath(const std::string& path, const std::string& shaderName, float scale,
                                                  const std::shared_ptr<NodeBase>& node, bool useActiveArea,
                                                  bool fadeIn, BlendModeType blendMode, bool)
{
    std::shared_lock<std::shared_mutex> reading(lock);
    auto found = loaded.find(path);
    if (found == loaded.end()) {
        reading.unlock();
        return loadTextureAtPathIfNeeded(path, shaderName, scale, useActiveArea, false);
    }
    ZPTextureLoadingInMemory& entry = found->second;
    const std::string key = getSpriteKeyFromScale(scale);
    const double time = now();
    // Only the main thread reads or writes loaded entries, so the shared lock is enough.
    entry.lastUsedTime = time;

    zcore::Vec4 color = node ? node->getColor() : zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    const double age = time - entry.loadedTime;
    if (fadeIn && age < FadeInTime)
        color.w *= static_cast<float>(std::max(0.0, age) / FadeInTime);

    const bool first = !entry.drawn;
    entry.drawn = true;

    if (!spriteManager->textureAndSpriteLoaded(path, key)
        && !spriteManager->addCachedSpriteResolutionWithResourceID(path, key, scale, entry.activeArea)) {
        // The sprite manager lost the image: forget it and load it again.
        reading.unlock();
        {
            std::unique_lock<std::shared_mutex> writing(lock);
            if (auto lost = loaded.find(path); lost != loaded.end()) {
                memoryUsedMB -= lost->second.memoryMB;
                loaded.erase(lost);
            }
        }
        return loadTextureAtPathIfNeeded(path, shaderName, scale, useActiveArea, false);
    }

    // The loader never touches loaded images or the sprite manager: GL work needs no lock
    // (and Mesa's own locks are never taken under ours).
    reading.unlock();
    const zcore::Mat4 model = node ? node->getTransformation().worldMatrix : zcore::Mat4::IDENTITY;
    const zcore::Rect clip = node ? node->getClippingPlane() : zcore::Rect::ZERO;
    spriteManager->drawSpriteNamed(key, path, "", static_cast<uint16_t>(blendMode), 0.0f, model, color, nullptr,
                                   clip);
    return first ? StatusFirstDraw : StatusLoaded;
}

void ZPDynamicTextureDrawer::executeQueue()
{
    spriteManager->executeDraw();
}

bool ZPDynamicTextureDrawer::isSpriteResourceLoaded(const std::string& path) const
{
    return spriteManager->textureKeyLoaded(path);
}

zcore::Size ZPDynamicTextureDrawer::getSpriteSizeForFilePath(const std::string& path, float scale)
{
    std::shared_lock<std::shared_mutex> reading(lock);
    if (loaded.count(path) == 0)
        return zcore::Size(0.0f, 0.0f);
    return spriteManager->getSpriteSizeWithKey(getSpriteKeyFromScale(scale), path);
}

// ---- loaded images (main thread) ----

zcore::Rect ZPDynamicTextureDrawer::areaOfFiles(const std::vector<std::pair<std::string, ZPTextureFile*>>& files,
                                               bool useActiveArea)
{
    zcore::Rect area = zcore::Rect::ZERO;
    for (const auto& [name, file] : files) {
        if (file == nullptr || (files.size() != 1 && name.find("-Normal") == std::string::npos))
            continue;
        area = useActiveArea && file->pixelData
                   ? file->calculateActiveArea()
                   : zcore::Rect(0.0f, 0.0f, static_cast<float>(file->width), static_cast<float>(file->height));
    }
    return area;
}

void ZPDynamicTextureDrawer::completeLoad(const std::shared_ptr<Decoded>& decoded)
{
    const ZPTextureLoadingInMemory& request = decoded->request;
    const std::string& path = request.path;
    {
        std::unique_lock<std::shared_mutex> writing(lock);
        if (loaded.count(path) != 0) {
            // Adopted meanwhile: the decoded copy is not needed.
            requests.erase(path);
            return;
        }
    }

    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->setStartThreadState();
    std::vector<std::shared_ptr<ZPTextureFile>> added;
    for (auto& [filePath, file] : decoded->files) {
        // A file another group already holds is shared, not uploaded twice.
        if (gl->getCachedTextureWithPath(filePath))
            continue;
        file->finalizeOpenGLTexture();
        gl->addExternalTextureToCache(file, filePath);
        added.push_back(file);
    }
    if (!spriteManager->addCachedSpriteWithResourceID(path, getSpriteKeyFromScale(request.scale),
                                                      request.shaderName, request.scale, decoded->area)) {
        // The group could not be made (its files changed since they were read): give the
        // textures back and let the request fail, instead of a loaded image without a sprite.
        for (const auto& file : added)
            gl->releaseTextureAtPath(file->path);
        markFailed(path);
        return;
    }
    for (const auto& file : added)
        --file->retainCount;

    ZPTextureLoadingInMemory entry = request;
    {
        std::shared_lock<std::shared_mutex> reading(lock);
        if (auto current = requests.find(path); current != requests.end())
            entry = current->second;
    }
    entry.activeArea = decoded->area;
    entry.loadedTime = now();
    entry.memoryMB = gl->memoryMBUsedInTextureGroup(path);
    entry.inProgress = false;
    entry.failed = false;
    memoryUsedMB += entry.memoryMB;
    {
        std::unique_lock<std::shared_mutex> writing(lock);
        loaded[path] = std::move(entry);
        requests.erase(path);
    }
    flushItemsIfNeeded();
}

bool ZPDynamicTextureDrawer::addPreLoadedMemoryZPTexturesWithPath(const ZPTextureFileMap& files,
                                                                  const std::string& path,
                                                                  const std::string& shaderName, float scale,
                                                                  bool useActiveArea)
{
    // An image already loaded under this path goes first, so that its memory, sprites and
    // group are not left counted behind the new one.
    std::vector<std::string> dropped;
    {
        std::unique_lock<std::shared_mutex> writing(lock);
        if (auto old = loaded.find(path); old != loaded.end())
            dropLoadedLocked(old, dropped);
    }
    releaseSprites(dropped);

    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->setStartThreadState();
    std::vector<std::pair<std::string, ZPTextureFile*>> named;
    for (const auto& [name, file] : files)
        if (file)
            named.emplace_back(name, file.get());
    const zcore::Rect area = areaOfFiles(named, useActiveArea);

    std::vector<std::string> names;
    for (const auto& [name, file] : named) {
        if (file->textureName == ZPTextureFile::kPendingTextureName)
            file->finalizeOpenGLTexture();
        // The cache releases a texture by its path: the name it is cached under must be it.
        file->path = name;
        gl->addExternalTextureToCache(files.at(name), name);
        names.push_back(name);
    }
    gl->createTextureGroupFromExistingTextureKeys(names, path, shaderName);
    spriteManager->addCachedSpriteWithResourceID(path, getSpriteKeyFromScale(scale), shaderName, scale, area);
    gl->releaseTextureGroupWithResourceID(path);
    for (const auto& [name, file] : named)
        --file->retainCount;

    ZPTextureLoadingInMemory entry;
    entry.path = path;
    entry.shaderName = shaderName;
    entry.lastUsedTime = now();
    entry.loadedTime = entry.lastUsedTime;
    entry.memoryMB = gl->memoryMBUsedInTextureGroup(path);
    entry.scale = scale;
    entry.useActiveArea = useActiveArea;
    entry.activeArea = area;
    memoryUsedMB += entry.memoryMB;
    {
        std::unique_lock<std::shared_mutex> writing(lock);
        loaded[path] = std::move(entry);
        // A pending request of the path is answered by this image.
        if (auto request = requests.find(path); request != requests.end() && !request->second.inProgress)
            requests.erase(request);
    }
    flushItemsIfNeeded();
    return true;
}

void ZPDynamicTextureDrawer::dropLoadedLocked(EntryTable::iterator entry, std::vector<std::string>& dropped)
{
    memoryUsedMB -= entry->second.memoryMB;
    dropped.push_back(entry->first);
    loaded.erase(entry);
    // No rounding left over once nothing is loaded.
    if (loaded.empty())
        memoryUsedMB = 0.0f;
}

void ZPDynamicTextureDrawer::releaseSprites(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        spriteManager->removeSpritesWithResourceID(path);
}

void ZPDynamicTextureDrawer::flushItemsIfNeeded()
{
    if (memoryUsedMB <= maxAllowedMemoryMB)
        return;
    std::vector<std::pair<std::string, float>> byAge;
    {
        std::shared_lock<std::shared_mutex> reading(lock);
        byAge.reserve(loaded.size());
        for (const auto& [path, entry] : loaded)
            byAge.emplace_back(path, static_cast<float>(entry.lastUsedTime));
    }
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<std::string> dropped;
    {
        std::unique_lock<std::shared_mutex> writing(lock);
        for (const auto& item : byAge) {
            if (memoryUsedMB <= maxAllowedMemoryMB)
                break;
            if (auto entry = loaded.find(item.first); entry != loaded.end())
                dropLoadedLocked(entry, dropped);
        }
    }
    releaseSprites(dropped);
}

void ZPDynamicTextureDrawer::flushNonActive()
{
    std::size_t before = 0;
    std::vector<std::string> dropped;
    float remaining = 0.0f;
    {
        std::unique_lock<std::shared_mutex> writing(lock);
        before = loaded.size();
        const double time = static_cast<float>(now());
        for (auto entry = loaded.begin(); entry != loaded.end();) {
            auto next = std::next(entry);
            if (time - entry->second.lastUsedTime > InactiveAge)
                dropLoadedLocked(entry, dropped);
            entry = next;
        }
        remaining = memoryUsedMB;
    }
    releaseSprites(dropped);
    ZPLogMessage("Flushed inactive item count " + std::to_string(dropped.size()) + " of " + std::to_string(before) +
                 ". Total remaining in memory: " + formatFloat("%f", remaining) + " MB");
}

void ZPDynamicTextureDrawer::flushAll()
{
    std::vector<std::string> dropped;
    {
        std::unique_lock<std::shared_mutex> writing(lock);
        for (const auto& [path, entry] : loaded)
            dropped.push_back(path);
        loaded.clear();
        memoryUsedMB = 0.0f;
    }
    releaseSprites(dropped);
}

// ---- queries ----

bool ZPDynamicTextureDrawer::isLoaded(const std::string& path) const
{
    std::shared_lock<std::shared_mutex> reading(lock);
    return loaded.count(path) != 0;
}

bool ZPDynamicTextureDrawer::isRequested(const std::string& path) const
{
    std::shared_lock<std::shared_mutex> reading(lock);
    return requests.count(path) != 0;
}

bool ZPDynamicTextureDrawer::copyEntry(const EntryTable& table, const std::string& path,
                                       ZPTextureLoadingInMemory& out) const
{
    std::shared_lock<std::shared_mutex> reading(lock);
    auto found = table.find(path);
    if (found == table.end())
        return false;
    out = found->second;
    return true;
}

bool ZPDynamicTextureDrawer::getRequest(const std::string& path, ZPTextureLoadingInMemory& out) const
{
    return copyEntry(requests, path, out);
}

bool ZPDynamicTextureDrawer::getLoaded(const std::string& path, ZPTextureLoadingInMemory& out) const
{
    return copyEntry(loaded, path, out);
}

std::size_t ZPDynamicTextureDrawer::getLoadedCount() const
{
    std::shared_lock<std::shared_mutex> reading(lock);
    return loaded.size();
}

std::size_t ZPDynamicTextureDrawer::getRequestCount() const
{
    std::shared_lock<std::shared_mutex> reading(lock);
    return requests.size();
}

// ---- loader thread ----

void ZPDynamicTextureDrawer::loaderLoop()
{
    while (!stopping.load()) {
        if (!loadNextRequest())
            std::this_thread::sleep_for(kIdleSleep);
    }
    {
        std::lock_guard<std::mutex> guard(loaderStateMutex);
        loaderRunning = false;
    }
    loaderStopped.notify_all();
}

void ZPDynamicTextureDrawer::waitOnClockUntil(double deadline)
{
    // Measured on the global clock, so that a test's virtual clock decides when it is over.
    while (!stopping.load() && now() < deadline)
        std::this_thread::sleep_for(kClockPollStep);
}

void ZPDynamicTextureDrawer::flushOldRequests()
{
    const double time = now();
    std::vector<std::string> old;
    {
        std::shared_lock<std::shared_mutex> reading(lock);
        for (const auto& [path, request] : requests)
            if (time - request.lastUsedTime > RequestLifetime)
                old.push_back(path);
    }
    if (old.empty())
        return;
    std::unique_lock<std::shared_mutex> writing(lock);
    for (const std::string& path : old) {
        // A request asked for again in between stays.
        auto found = requests.find(path);
        if (found != requests.end() && time - found->second.lastUsedTime > RequestLifetime)
            requests.erase(found);
    }
}

std::string ZPDynamicTextureDrawer::getKeyForNextTextureToLoad()
{
    std::shared_lock<std::shared_mutex> reading(lock);
    const ZPTextureLoadingInMemory* choice = nullptr;
    for (const auto& [path, request] : requests) {
        if (request.failed || request.inProgress)
            continue;
        if (choice == nullptr) {
            choice = &request;
            continue;
        }
        if (choice->preferred && !request.preferred)
            continue;
        if (request.lastUsedTime > choice->lastUsedTime)
            choice = &request;
    }
    return choice != nullptr ? choice->path : std::string();
}

bool ZPDynamicTextureDrawer::loadNextRequest()
{
    flushOldRequests();
    {
        std::shared_lock<std::shared_mutex> reading(lock);
        if (requests.empty())
            return false;
    }
    const std::string key = getKeyForNextTextureToLoad();
    if (key.empty())
        return false;

    auto decoded = std::make_shared<Decoded>();
    {
        std::unique_lock<std::shared_mutex> writing(lock);
        auto found = requests.find(key);
        if (found == requests.end())
            return true;
        found->second.inProgress = true;
        decoded->request = found->second;
    }
    const ZPTextureLoadingInMemory& request = decoded->request;
    if (request.filePaths.empty()) {
        std::unique_lock<std::shared_mutex> writing(lock);
        if (auto found = requests.find(key); found != requests.end())
            found->second.failed = true;
        writing.unlock();
        zhost::HostHandOver::instance().answer(request.ticket);
        ++loaderPasses;
        return true;
    }

    std::vector<std::pair<std::string, ZPTextureFile*>> named;
    for (const std::string& filePath : request.filePaths) {
        auto file = std::make_shared<ZPTextureFile>(filePath, ZPTextureLoadType::LoadDataOnly);
        if (file->loadFailed || !file->pixelData) {
            ZPLogMessage("An error occured in the background loading of requested file durring read phase. "
                         "Check file existance for " +
                         request.path);
            loadFailedInBackgroundForPath(request.path, request.ticket);
            return true;
        }
        decoded->files.emplace_back(filePath, file);
        named.emplace_back(filePath, file.get());
    }
    decoded->area = areaOfFiles(named, request.useActiveArea);
    mainScheduler->performFunctionInMainThread(decoded->request.ticket, [this, decoded] { completeLoad(decoded); });
    ++loaderPasses;
    return true;
}

void ZPDynamicTextureDrawer::loadFailedInBackgroundForPath(const std::string& path,
                                                           const zhost::HandOverTicket& ticket)
{
    // On fixed hand-overs the failure is handed over a pause after the load's own refresh;
    // the loader still pauses (on the virtual clock, which moves only after the hand-over).
    // The pause runs from the failure: its end is fixed before the pass is counted, so a
    // clock moved by someone who saw the count cannot push it back.
    const double resumeAt = now() + FailurePause;
    ++loaderPasses;
    std::function<void()> fail = [this, path] { markFailed(path); };
    const auto pauseRefreshes = static_cast<std::uint64_t>(FailurePause * zhost::HostRunLoop::kRefreshRate);
    const bool handed = zhost::HostHandOver::instance().post(ticket, fail, mainScheduler, true, pauseRefreshes);
    waitOnClockUntil(resumeAt);
    if (!handed)
        mainScheduler->performFunctionInMainThread(std::move(fail));
}

void ZPDynamicTextureDrawer::markFailed(const std::string& path)
{
    std::unique_lock<std::shared_mutex> writing(lock);
    if (auto found = requests.find(path); found != requests.end()) {
        found->second.failed = true;
        found->second.inProgress = false;
    }
}
