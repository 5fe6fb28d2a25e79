/*
 * Turns requests for item preview pictures into queued records, or answers them at once when the
 * picture already exists. Size, density and shader come from a table of types, loaded before the
 * render thread starts. Requests for the same picture share one record through a key of item, type
 * and tag, yet each waits under its own ID in callback tables indexed by key, then ID. Two queue
 * maps, a map of joined IDs and these tables must stay in step: a record enters both queue maps
 * together and leaves them together, and settling a key empties its callbacks before running them.
 */
#include "Skinning/ZPPreviewManager.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Foundation/ZPYAML.h"
#include "Items/ZPItem.h"
#include "Networking/ZPPreviewCacheHook.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProductPlatformBase.h"
#include "Platform/ZPThreadGLSetupHook.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPTextureFile.h"

using nlohmann::json;

namespace preview_manager_detail {

const char* const kConfigFile = "ZephrinPreviewConfig.yaml";
const char* const kTickKey = "previewCreatorKey";

// The one request ID counter of the process; IDs are never reused.
int32_t& requestIDCounter()
{
    static int32_t counter = 0;
    return counter;
}

// Identity's logout clears the cached previews through this.
class PreviewCache : public ZPPreviewCacheHook {
public:
    void deleteAllCachedPreviews() override { ZPPreviewManager::sharedManager()->deleteAllCachedPreviews(); }
};

// A new preview-thread context gets the shaders, the holo spectrum and the start state.
class PreviewContextSetup : public ZPThreadGLSetupHook {
public:
    // Uniforms belong to the program in use, so each useShader must come before the values meant
    // for it. The identity texture matrix leaves texture coordinates unchanged until something
    // else sets it.
    void initializeCurrentContext() override
    {
        ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
        gl->loadShaders();
        gl->checkForErrors();
        const zcore::Mat4& identity = zcore::Mat4::IDENTITY;
        gl->useShader("Basic");
        gl->setUniform("textureMatrix", ZPOpenGLManager::UniformShape::Mat4, identity.m);
        gl->useShader("Standard");
        gl->setUniform("textureMatrix", ZPOpenGLManager::UniformShape::Mat4, identity.m);
        gl->useShader("Spectrum");
        gl->setUniformFloat("timeOffset", 0.0f);
        gl->useShader("DualSpectrum");
        gl->setUniformFloat("timeOffset", 0.0f);
        gl->useShader("Holo");
        gl->setUniformVec2("holoPositionOffset", 0.0f, 0.0f);
        gl->setUniform("textureMatrix", ZPOpenGLManager::UniformShape::Mat4, identity.m);
        const zcore::Size screen = gl->getScreenSize();
        gl->setUniformVec2("screenSize", screen.width, screen.height);
        std::shared_ptr<ZPTextureFile> spectrum =
            gl->retainTextureAtPath(ZPFileManager::getBundlePathForFile("HoloSpectrum.png"));
        gl->setStartThreadState();
        // Texture name 0 is OpenGL's "no texture", so a file object without a GL texture counts as
        // a failed load too. Set-up still completes in that case.
        if (spectrum && spectrum->textureName != 0) {
            gl->permanentlyBindRawTexture(spectrum->textureName, "HoloColorMap");
            spectrum->setAntialize(false);
        } else {
            ZPLogMessage("ZPPreviewManager: HoloSpectrum.png did not load; holo previews draw without it");
        }
    }

};

// A missing key, a value of another type such as the text "5", and settings that are not an object
// all give false.
bool hasNumber(const json& settings, const char* key)
{
    return settings.contains(key) && settings[key].is_number();
}

// Call only after hasNumber has confirmed the key: indexing a const json with an absent key is
// undefined in nlohmann's library.
float floatOf(const json& settings, const char* key)
{
    return settings[key].get<float>();
}

}  // namespace preview_manager_detail

using namespace preview_manager_detail;

// ---- construction ----

ZPPreviewManager* ZPPreviewManager::sharedManager()
{
    // The language runs this initialiser once even if threads race here. The static is a plain
    // pointer, so the exit handler can still call sharedManager and get the same object.
    static ZPPreviewManager* instance = [] {
        auto* made = new ZPPreviewManager(ZPPlatform::supportsBackgroundRendering());
        // Never destroyed: the render thread holds it for the life of the process.
        ZPPreviewService::registerHook(std::shared_ptr<ZPPreviewService>(made, [](ZPPreviewService*) {}));
        ZPPreviewCacheHook::registerHook(std::make_shared<PreviewCache>());
        // The render thread never ends: at exit it is parked before static destruction takes the
        // shader sources and managers from under it (an exit during its set-up crashed).
        std::atexit([] { ZPPreviewManager::sharedManager()->parkForExit(); });
        return made;
    }();
    return instance;
}

// Order matters: the settings are loaded and a GL set-up hook is in place before the runner
// starts. A hook registered earlier is kept. The tick is scheduled with or without background
// rendering, every 0.1 seconds without end.
ZPPreviewManager::ZPPreviewManager(bool backgroundRendering) : previewTypes(std::make_unique<json>())
{
    loadConfiguration();
    if (backgroundRendering) {
        if (!ZPThreadGLSetupHook::registeredHook())
            ZPThreadGLSetupHook::registerHook(std::make_shared<PreviewContextSetup>());
        backgroundMode.store(0);
        primaryBackgroundRunner();
    }
    zcore::Director::getInstance()->getScheduler()->schedule([this](float elapsed) { previewTick(elapsed); }, this,
                                                             0.1f, zcore::ZC_REPEAT_FOREVER, 0.0f, false, kTickKey);
}

ZPPreviewManager::~ZPPreviewManager()
{
    // Must name the same key and target as the constructor's schedule call, or the tick would go
    // on calling into a destroyed object.
    zcore::Director::getInstance()->getScheduler()->unschedule(kTickKey, this);
}

// previewTypes starts as JSON null and stays so if the file is unreadable, empty or not an object,
// which makes every type unknown. An empty file is accepted silently; the other two cases show a
// message. PreviewTypes itself is copied unchecked, so its readers test that it is an object.
void ZPPreviewManager::loadConfiguration()
{
    json file;
    try {
        file = ZPYAML::readYAMLFile(kConfigFile);
    } catch (const std::exception&) {
        ZPShowMessage("Preview Types File Missing or Corrupted", "Major Error");
        return;
    }
    if (file.is_null())
        return;
    if (!file.is_object()) {
        ZPShowMessage("Preview Types File Missing or Corrupted", "Major Error");
        return;
    }
    if (file.contains("PreviewTypes"))
        *previewTypes = file["PreviewTypes"];
}

// Returns null for an unknown type, without adding it. The pointer leads into previewTypes and is
// good only until that is reassigned. The entry found may be something other than an object, so
// callers check before looking up fields.
const json* ZPPreviewManager::settingsOf(const std::string& type) const
{
    if (!previewTypes->is_object())
        return nullptr;
    auto found = previewTypes->find(type);
    return found == previewTypes->end() ? nullptr : &*found;
}

// ---- types ----

std::string ZPPreviewManager::getShaderForType(const std::string& type)
{
    // An unknown type gives an alert and an empty name; a known type without a text Shader entry
    // quietly gets "Standard".
    const json* settings = settingsOf(type);
    if (!settings) {
        ZPAlertMessage("Invalid preview type " + type);
        return std::string();
    }
    if (settings->is_object() && settings->contains("Shader") && (*settings)["Shader"].is_string())
        return (*settings)["Shader"].get<std::string>();
    return "Standard";
}

zcore::Size ZPPreviewManager::getPreviewSizeForType(const std::string& type)
{
    // The first complete rule wins: exact pixels, then an aspect ratio inside maximum limits, then
    // the limits alone. Exact values lose their fraction, so 256.9 becomes 256. An unknown type or
    // an incomplete entry alerts and gives 1 by 1.
    const json* settings = settingsOf(type);
    if (!settings) {
        ZPAlertMessage("Invalid preview type " + type);
        return zcore::Size(1.0f, 1.0f);
    }
    const json& s = *settings;
    if (s.is_object()) {
        if (hasNumber(s, "ExactWidth") && hasNumber(s, "ExactHeight"))
            return zcore::Size(static_cast<float>(s["ExactWidth"].get<int>()),
                               static_cast<float>(s["ExactHeight"].get<int>()));
        if (hasNumber(s, "AspectRatio") && hasNumber(s, "MaxWidth") && hasNumber(s, "MaxHeight"))
            return getSizeWithMaxWidth(floatOf(s, "MaxWidth"), floatOf(s, "MaxHeight"), floatOf(s, "AspectRatio"));
        if (hasNumber(s, "MaxWidth") && hasNumber(s, "MaxHeight"))
            return getSizeWithMaxWidth(floatOf(s, "MaxWidth"), floatOf(s, "MaxHeight"), -1.0f);
    }
    ZPAlertMessage("Tried to create preview type " + type + " with not enough information to determine size");
    return zcore::Size(1.0f, 1.0f);
}

// The limits are fractions of the screen, and an aspectRatio of exactly -1 means no ratio to keep.
// Otherwise the height limit is tried first and the width limit corrects it. On a 1000 by 800
// screen with both limits 0.5 and ratio 2, the height 400 asks for width 800; that exceeds 500, so
// the result is 500 by 250.
zcore::Size ZPPreviewManager::getSizeWithMaxWidth(float maxWidth, float maxHeight, float aspectRatio)
{
    const zcore::Size screen = ZPOpenGLManager::sharedManager()->getScreenSize();
    if (aspectRatio == -1.0f)
        return zcore::Size(screen.width * maxWidth, screen.height * maxHeight);
    float height = screen.height * maxHeight;
    float width = height * aspectRatio;
    if (width > screen.width * maxWidth) {
        width = screen.width * maxWidth;
        height = width / aspectRatio;
    }
    return zcore::Size(width, height);
}

// A PPMHeightFactor settles the density from the screen height alone, without using the item: 1080
// pixels and a factor of 108 give 10 pixels per millimetre. Otherwise the item fits itself to the
// type's size, and a null item gives 0.
float ZPPreviewManager::getPPMForType(const std::string& type, const std::shared_ptr<ZPItem>& item)
{
    const json* settings = settingsOf(type);
    if (!settings)
        ZPAlertMessage("Illegal preview type " + type + " was called");
    else if (settings->is_object() && hasNumber(*settings, "PPMHeightFactor"))
        return ZPOpenGLManager::sharedManager()->getScreenSize().height / floatOf(*settings, "PPMHeightFactor");
    const zcore::Size size = getPreviewSizeForType(type);
    return item ? item->getPPMWithViewportSize(size) : 0.0f;
}

// Takes the smaller of 3.5 % of the height and ten times the density, both truncated. A height of
// 1020 gives 35.7; at density 2 the result is 20, at density 5 the limit of 50 is higher and the
// result is 35.
int ZPPreviewManager::getNormalShadowForHeight(float frameBufferHeight, float pixelsPerMillimeter)
{
    const double byHeight = static_cast<double>(frameBufferHeight) * 0.035;
    const int byDensity = static_cast<int>(pixelsPerMillimeter * 10.0f);
    return byHeight < byDensity ? static_cast<int>(byHeight) : byDensity;
}

// ---- names ----

std::string ZPPreviewManager::getFileNameForForType(const std::string& type, const std::shared_ptr<ZPItem>& item,
                                                    const std::string& tag)
{
    // A null item gives an empty name, which the readiness checks treat as not ready and the
    // deletion skips.
    return item ? ZPPreviewService::getFileNameForForType(type, *item, tag) : std::string();
}

std::string ZPPreviewManager::getFrameBufferKey(const ZPItem& item, const std::string& type, const std::string& tag)
{
    // This string decides which requests share a picture and indexes both callback tables as well
    // as queueByKey, so every lookup must build it here.
    return item.getBaseResourceID() + "TYPE" + type + "TAG" + tag;
}

std::string ZPPreviewManager::nextRequestID()
{
    // Incremented before use, so the first ID is "1". An ID is never empty, which leaves the empty
    // string free to mean that nothing is pending.
    return std::to_string(++requestIDCounter());
}

// ---- requests ----

std::string ZPPreviewManager::generatePreviewIfNeededForItem(std::shared_ptr<ZPItem> item, const std::string& tag,
                                                             const std::string& type, ZPPreviewDelivery delivery,
                                                             float pixelsPerMillimeter, bool highPriority,
                                                             Success onSuccess, Failure onFailure)
{
    // An empty return means the request is already settled: its callback, if given, has run before
    // this method returns. Any other return is an ID for cancelRequestForID and
    // updateRequestTimeForID.
    if (!item) {
        ZPLogMessage("ZPPreviewManager generatePreviewIfNeededForItem: no item; the request fails");
        if (onFailure)
            onFailure(nullptr, "No item to make a preview of");
        return std::string();
    }
    if (ZPProductPlatformBase* platform = ZPProductPlatformBase::sharedManagerIfInstalled())
        platform->logCrashlytics("Creating Preview:" + item->getDebugDescription());
    const std::string key = getFrameBufferKey(*item, type, tag);

    // The same picture is pending: this caller waits for it under an ID of its own, so that
    // cancelling touches only its own callbacks.
    if (auto queued = queueByKey.find(key); queued != queueByKey.end()) {
        // This test precedes the readiness test, so a caller arriving while the picture is queued
        // waits for the pending result even if an earlier copy exists. The joined ID maps to the
        // key, since queueByRequestID holds only the ID that opened the record.
        const std::string id = nextRequestID();
        addCallbackBlocksForFrameBufferKey(key, id, std::move(onSuccess), std::move(onFailure));
        joinedRequestIDs[id] = key;
        return id;
    }
    // Only the form of delivery asked for is tested: a stored file does not satisfy a memory
    // request, nor a loaded sprite a file request.
    if ((delivery == ZPPreviewDeliveryMemory && isMemoryPreviewReadyWithType(type, item, tag)) ||
        (delivery == ZPPreviewDeliveryFile && areFilesReadyForPreviewType(type, item, tag))) {
        if (onSuccess)
            onSuccess(nullptr);
        return std::string();
    }

    auto record = std::make_shared<ZPPreviewGenerationItem>();
    record->item = item;
    record->frameBufferKey = key;
    record->tag = tag;
    record->requestID = nextRequestID();
    record->previewType = type;
    record->delivery = delivery;
    // Millimetres per pixel, the inverse of the density: 4 pixels per millimetre give 0.25.
    record->scale = 1.0f / pixelsPerMillimeter;
    record->requestTime = ZPSimpleTimer::GetCurrentTime();
    record->highPriority = highPriority;
    queueByKey[key] = record;
    queueByRequestID[record->requestID] = record;
    addCallbackBlocksForFrameBufferKey(key, record->requestID, std::move(onSuccess), std::move(onFailure));

    // Fetching starts now; the render checks the packages again.
    std::vector<ZPPackageDependency> dependencies = item->getDependenciesAtPPM(getPPMForType(type, item));
    // Both callbacks are empty, so the outcome of this early fetch does not settle the request or
    // change its record.
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, highPriority, false, [](const json&) {}, [](const json&, const std::string&) {});
    return record->requestID;
}

bool ZPPreviewManager::areFilesReadyForPreviewType(const std::string& type, std::shared_ptr<ZPItem> item,
                                                   const std::string& tag)
{
    const std::string name = getFileNameForForType(type, item, tag);
    const std::vector<std::string> postfixes =
        ZPOpenGLManager::sharedManager()->getTexturePostfixesForShaderName(getShaderForType(type));
    // Without this test an empty postfix list would pass the loop below and report a picture ready
    // with no file checked.
    if (postfixes.empty() || name.empty())
        return false;
    // Every channel the shader needs must have a path; with "-Color" present and "-Normal" absent
    // the preview is not ready.
    for (const std::string& postfix : postfixes)
        if (ZPFileManager::getPathForResourceID(ZPOpenGLManager::addTexturePostfix(postfix, name)).empty())
            return false;
    return true;
}

bool ZPPreviewManager::isMemoryPreviewReadyWithType(const std::string& type, std::shared_ptr<ZPItem> item,
                                                    const std::string& tag)
{
    const std::string name = getFileNameForForType(type, item, tag);
    return !name.empty() && ZPDynamicTextureDrawer::sharedManager()->isSpriteResourceLoaded(name);
}

bool ZPPreviewManager::isPreviewReadyForItem(std::shared_ptr<ZPItem> item, const std::string& tag,
                                             const std::string& type, ZPPreviewDelivery delivery)
{
    // A queued picture counts as not ready, even when files or a sprite from an earlier render
    // exist.
    if (!item || queueByKey.count(getFrameBufferKey(*item, type, tag)))
        return false;
    if (delivery == ZPPreviewDeliveryMemory)
        return isMemoryPreviewReadyWithType(type, item, tag);
    if (delivery == ZPPreviewDeliveryFile)
        return areFilesReadyForPreviewType(type, item, tag);
    return false;
}

// A joined ID leads through its key to the shared record, so one waiter's refresh renews the time
// for all who wait on that picture. False means the ID no longer leads to a queued record.
bool ZPPreviewManager::updateRequestTimeForID(const std::string& requestID)
{
    std::shared_ptr<ZPPreviewGenerationItem> record;
    if (auto found = queueByRequestID.find(requestID); found != queueByRequestID.end())
        record = found->second;
    else if (auto joined = joinedRequestIDs.find(requestID); joined != joinedRequestIDs.end())
        if (auto queued = queueByKey.find(joined->second); queued != queueByKey.end())
            record = queued->second;
    if (!record)
        return false;
    record->requestTime = ZPSimpleTimer::GetCurrentTime();
    return true;
}

// Removes one caller's callbacks and drops the record only when nobody is left waiting. If "7"
// opened a record and "8" joined it, cancelling "7" leaves the record queued under "7" for the
// sake of "8"; cancelling "8" then removes it.
bool ZPPreviewManager::cancelRequestForID(const std::string& requestID)
{
    std::shared_ptr<ZPPreviewGenerationItem> record;
    if (auto found = queueByRequestID.find(requestID); found != queueByRequestID.end()) {
        record = found->second;
    } else if (auto joined = joinedRequestIDs.find(requestID); joined != joinedRequestIDs.end()) {
        if (auto queued = queueByKey.find(joined->second); queued != queueByKey.end())
            record = queued->second;
        // Erased only after the lookup above, which reads the key out of this entry.
        joinedRequestIDs.erase(joined);
    }
    if (!record)
        return false;
    const std::string& key = record->frameBufferKey;
    if (auto s = successCallbacks.find(key); s != successCallbacks.end())
        s->second.erase(requestID);
    if (auto f = failureCallbacks.find(key); f != failureCallbacks.end())
        f->second.erase(requestID);
    // The record being worked on stays in the maps even with no waiters left; its callbacks are
    // gone, so finishing it notifies nobody who cancelled.
    const bool current = currentRequest == record;
    // The success table alone serves as the count of waiters, because an entry is stored for each
    // request even when its callback is empty.
    auto left = successCallbacks.find(key);
    if (!current && (left == successCallbacks.end() || left->second.empty())) {
        const std::shared_ptr<ZPPreviewGenerationItem> keep = record;
        removeCallbackBlocksForFrameBufferKey(keep->frameBufferKey);
        forgetRecord(keep);
    }
    return true;
}

// The caller must hold its own shared_ptr: a reference to the element inside queueByRequestID
// would dangle after the first erase, and the key is still read afterwards. Callbacks are left
// alone, so they must be run or removed separately.
void ZPPreviewManager::forgetRecord(const std::shared_ptr<ZPPreviewGenerationItem>& record)
{
    queueByRequestID.erase(record->requestID);
    queueByKey.erase(record->frameBufferKey);
    // Joined IDs are stored by ID, so finding those of one key takes a full pass; erase returns
    // the next valid iterator.
    for (auto it = joinedRequestIDs.begin(); it != joinedRequestIDs.end();)
        it = it->second == record->frameBufferKey ? joinedRequestIDs.erase(it) : std::next(it);
}

int ZPPreviewManager::previewCountInQueue() const
{
    // Counts pictures, not callers: one record with three joined requests counts as one.
    return static_cast<int>(queueByRequestID.size());
}

// ---- stored previews ----

void ZPPreviewManager::deletePreviewsForItem(std::shared_ptr<ZPItem> item, const std::string& tag)
{
    if (!item || !previewTypes->is_object())
        return;
    // nlohmann's object keeps its keys in ascending order.
    for (auto it = previewTypes->begin(); it != previewTypes->end(); ++it) {
        const json& settings = it.value();
        if (!settings.is_object())
            continue;
        // Any value except the boolean false marks the type as user specific; a type without the
        // entry keeps its files.
        auto userSpecific = settings.find("UserSpecific");
        if (userSpecific == settings.end() || *userSpecific == false)
            continue;
        const std::string name = getFileNameForForType(it.key(), item, tag);
        if (name.empty())
            continue;
        for (const char* postfix : {"-Color", "-Normal"})
            ZPFileManager::removeFileForFullName(ZPOpenGLManager::addTexturePostfix(postfix, name));
    }
}

void ZPPreviewManager::deleteAllCachedPreviews()
{
    // The percent signs are SQL wildcards, so the text may stand anywhere in the file name. Rows
    // are collected before the first removal, and each full name is rebuilt by joining type, key
    // and file name with plus signs.
    const std::vector<ZPRow> rows = ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(
        "ZPFileTable", "filename LIKE('%PreviewTAGLoadout%')");
    for (const ZPRow& row : rows)
        ZPFileManager::removeFileForFullName(row["packageType"] + "+" + row["packageKey"] + "+" + row["fileName"]);
}

// ---- callback tables ----

void ZPPreviewManager::addCallbackBlocksForFrameBufferKey(const std::string& key, const std::string& requestID,
                                                          Success onSuccess, Failure onFailure)
{
    // Empty callbacks are stored too: cancelRequestForID relies on the entry being there to see
    // that someone still waits.
    successCallbacks[key][requestID] = std::move(onSuccess);
    failureCallbacks[key][requestID] = std::move(onFailure);
}

// Drops both tables' entries without calling anything, so that a key is settled by success or by
// failure but not by both.
void ZPPreviewManager::removeCallbackBlocksForFrameBufferKey(const std::string& key)
{
    failureCallbacks.erase(key);
    successCallbacks.erase(key);
}

void ZPPreviewManager::runSuccessAndRemoveForFrameBufferKey(const std::string& key)
{
    // Taken out first: a callback may ask for the same picture again.
    auto found = successCallbacks.find(key);
    std::unordered_map<std::string, Success> callbacks;
    if (found != successCallbacks.end())
        callbacks = std::move(found->second);
    // Invalidates found, so the callbacks must have been moved out by now. The failure callbacks
    // of the same waiters go unrun. The order in which waiters are then called is unspecified, as
    // the map is unordered.
    removeCallbackBlocksForFrameBufferKey(key);
    for (auto& [id, callback] : callbacks)
        if (callback)
            callback(nullptr);
}

void ZPPreviewManager::runFailureAndRemoveFrameBufferKey(const std::string& key, const std::string& message)
{
    // Mirrors the success path, including the removal before the calls, so a callback may register
    // for the same key again without its new entry being erased. Each waiter gets the same
    // message.
    auto found = failureCallbacks.find(key);
    std::unordered_map<std::string, Failure> callbacks;
    if (found != failureCallbacks.end())
        callbacks = std::move(found->second);
    removeCallbackBlocksForFrameBufferKey(key);
    for (auto& [id, callback] : callbacks)
        if (callback)
            callback(nullptr, message);
}
