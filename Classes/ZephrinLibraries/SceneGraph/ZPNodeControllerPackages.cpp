// The node controller's package cache: packages by base resource ID and by resolution string,
// what a first load brings into the tree's services, default clusters, oriented attachments,
// heavy-resource unloading and the release of skins and preloaded sounds.

#include "SceneGraph/ZPNodeController.h"

#include <algorithm>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageData.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPEffectPreloader.h"
#include "SceneGraph/ZPTouchController.h"

namespace {

const std::string kLoadFailedPrefix =
    "ZPNodeController loadOrGetResourcePackageInCacheForBaseResourceID: Failed to load requested package ";
const std::string kResolutionWarning =
    "ZPNodeController loadOrGetResourcePackageInCacheForBaseResourceID: WARNING!! There are flaws in the way you "
    "calculate resolution. This must be fixed!";
const std::string kNoClusterAlert = "ZPNodeController addDefaultClusterForBaseResourceID: Cannot create cluster. Root node is null.";
const std::string kIgnoredSoundAction = "ActionPlaySound";
const std::string kTypeNodeAttach = "NodeAttach";

bool isEmptyAction(const nlohmann::json& action)
{
    return action.is_null() || ((action.is_array() || action.is_object()) && action.empty());
}

// Each distinct package of the caches once, base-resource cache first. A package cached under
// several keys would otherwise be asked twice.
template <typename Block>
void forEachDistinctPackage(const std::unordered_map<std::string, std::shared_ptr<ZPResourcePackage>>& first,
                            const std::unordered_map<std::string, std::shared_ptr<ZPResourcePackage>>& second,
                            Block&& block)
{
    std::unordered_set<const ZPResourcePackage*> seen;
    for (const auto* cache : {&first, &second}) {
        for (const auto& [key, package] : *cache) {
            if (package && seen.insert(package.get()).second)
                block(*package);
        }
    }
}

}  // namespace

// ---- loading ----

std::string ZPNodeController::getResolutionedBaseResourceString(const std::string& baseResourceID, int resolution)
{
    return baseResourceID + std::to_string(resolution);
}

std::shared_ptr<ZPResourcePackage> ZPNodeController::loadOrGetResourcePackageInCacheForBaseResourceID(
    const std::string& baseResourceID)
{
    std::shared_ptr<ZPResourcePackage> package = loadPackageInCache(baseResourceID, 0);
    if (package && packageAskRecord)
        notePackageAsk(baseResourceID, 1.0f, false);
    return package;
}

std::shared_ptr<ZPResourcePackage> ZPNodeController::loadOrGetResourcePackageInCacheForBaseResourceID(
    const std::string& baseResourceID, float scale)
{
    std::shared_ptr<ZPResourcePackage> package = loadScaledPackageInCache(baseResourceID, scale);
    if (package && packageAskRecord)
        notePackageAsk(baseResourceID, scale, true);
    return package;
}

std::vector<ZPNodeController::PackageAsk>* ZPNodeController::recordPackageAsks(std::vector<PackageAsk>* record)
{
    std::vector<PackageAsk>* before = packageAskRecord;
    packageAskRecord = record;
    return before;
}

void ZPNodeController::notePackageAsk(const std::string& baseResourceID, float scale, bool scaled)
{
    // Nodes in a row mostly ask for the same package: the last ask first.
    std::vector<PackageAsk>& record = *packageAskRecord;
    const auto same = [&](const PackageAsk& ask) {
        return ask.scaled == scaled && ask.scale == scale && ask.baseResourceID == baseResourceID;
    };
    if (std::any_of(record.rbegin(), record.rend(), same))
        return;
    record.push_back(PackageAsk{baseResourceID, scale, scaled});
}

void ZPNodeController::askForPackages(const std::vector<PackageAsk>& asks)
{
    for (const PackageAsk& ask : asks) {
        if (ask.scaled)
            loadOrGetResourcePackageInCacheForBaseResourceID(ask.baseResourceID, ask.scale);
        else
            loadOrGetResourcePackageInCacheForBaseResourceID(ask.baseResourceID);
    }
}

std::shared_ptr<ZPResourcePackage> ZPNodeController::loadPackageInCache(const std::string& baseResourceID, int depth)
{
    if (auto found = packageCache.find(baseResourceID); found != packageCache.end())
        return found->second;

    // A missing package (a node's "+Default" sprite map, asked for by every node that has no
    // sprite of its own) is not built only to be thrown away: with a camera, building it would
    // change nothing but the answer.
    if (transform) {
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        const std::uint64_t stamp = store->changeStamp();
        if (stamp != missingPackagesStamp) {
            missingPackages.clear();
            missingPackagesStamp = stamp;
        }
        bool missing = missingPackages.count(baseResourceID) != 0;
        if (!missing) {
            const ZPBaseResourceInfo info(baseResourceID);
            missing = !info.doesExist();
            // Only a plain "no row" is kept: a malformed ID or a failed read reports on each ask.
            if (missing && info.isValid() && store->isKnownAbsent(info.getPackageType(), info.getPackageName()))
                missingPackages.insert(baseResourceID);
        }
        if (missing) {
            ZPAlertMessage(kLoadFailedPrefix + baseResourceID + ".");
            return nullptr;
        }
    }
    auto package = std::make_shared<ZPResourcePackage>(baseResourceID, weak_from_this());
    if (!package->getDoesExist()) {
        ZPAlertMessage(kLoadFailedPrefix + baseResourceID + ".");
        return nullptr;
    }
    // Cached before its dependencies load, so a dependency cycle comes back to a cache hit.
    scaledPackagesFound.clear();
    packageCache[baseResourceID] = package;
    resolutionPackageCache[getResolutionedBaseResourceString(baseResourceID, package->getResolutionLoaded())] = package;

    if (actionController) {
        // Read in place: a copy of every action of the package on each screen load cost more than
        // storing them. Anything but a map goes the checked way, which reports it.
        const nlohmann::json& data = package->getPackageData();
        const auto actions = data.is_object() ? data.find(ZPPackageData::kActionsKey) : data.end();
        if (actions != data.end() && actions->is_object())
            actionController->storeActionData(*actions, baseResourceID, package->getSharedPackageData());
        else
            actionController->storeActionData(package->getActionData(), baseResourceID);
    }

    for (const std::string& dependency : package->getDependencies()) {
        if (packageCache.count(dependency) != 0)
            continue;
        if (depth >= kMaxDependencyDepth) {
            ZPLogMessage("ZPNodeController loadOrGetResourcePackageInCacheForBaseResourceID: dependencies of " +
                         baseResourceID + " nest too deep; " + dependency + " is not loaded.");
            continue;
        }
        // A dependency that fails has reported itself; the dependent package stays usable.
        loadPackageInCache(dependency, depth + 1);
    }

    std::vector<std::string> touchObjects = package->getDefaultTouchObjects();
    if (!touchObjects.empty()) {
        if (touchController)
            touchController->setDefaultTouchObjects(std::move(touchObjects));
        else
            defaultTouchObjectNames = std::move(touchObjects);
    }

    if (!usedForPreviews) {
        for (const std::string& soundID : package->getPreLoadSounds()) {
            if (soundID.empty())
                continue;
            const std::string effectID = soundResourceID(baseResourceID, soundID);
            ZPEffectPreloader::loadEffect(effectID);
            preloadedEffectIDs.push_back(effectID);
        }
    }
    return package;
}

std::shared_ptr<ZPResourcePackage> ZPNodeController::loadScaledPackageInCache(const std::string& baseResourceID,
                                                                             float scale)
{
    if (!transform)
        return nullptr;

    const float cameraPPM = transform->getCurrentPPM();
    if (auto found = scaledPackagesFound.find(baseResourceID);
        found != scaledPackagesFound.end() && found->second.scale == scale && found->second.cameraPPM == cameraPPM)
        return found->second.package;

    // The identity of a package already loaded knows its density without another store read.
    std::shared_ptr<ZPBaseResourceInfo> info;
    if (auto cached = getCachedPackage(baseResourceID)) {
        info = cached->getBaseResourceSpecification();
    } else {
        for (const auto& [key, package] : resolutionPackageCache) {
            auto packageInfo = package->getBaseResourceSpecification();
            if (packageInfo && packageInfo->getBaseResourceID() == baseResourceID) {
                info = std::move(packageInfo);
                break;
            }
        }
    }
    // Only an answer worked out from a cached identity is the same on the next ask: a new one
    // may report its ID again.
    const bool knownIdentity = info != nullptr;
    if (!info)
        info = std::make_shared<ZPBaseResourceInfo>(baseResourceID);

    const float ppm = cameraPPM * scale;
    const std::string lookupKey = getResolutionedBaseResourceString(
        baseResourceID, ZPBaseResourceInfo::getResourceResolutionMultiplierForScreenPPM(ppm, info->getPixelsPerMillimeter()));
    if (auto found = resolutionPackageCache.find(lookupKey); found != resolutionPackageCache.end()) {
        if (knownIdentity)
            scaledPackagesFound[baseResourceID] = ScaledPackageFound{scale, cameraPPM, found->second};
        return found->second;
    }
    if (!info->doesExist()) {
        ZPAlertMessage(kLoadFailedPrefix + baseResourceID + ".");
        return nullptr;
    }

    // The ideal multiplier may not be installed: the package is then loaded at the best one
    // that is. It is kept under both keys so that the next call with this density finds it
    // instead of loading the package and its sprite sheet once more.
    const int best = info->getBestDownloadedResolutionForScreenPPM(ppm);
    const std::string storeKey = getResolutionedBaseResourceString(baseResourceID, best);
    scaledPackagesFound.clear();
    if (auto found = resolutionPackageCache.find(storeKey); found != resolutionPackageCache.end()) {
        resolutionPackageCache[lookupKey] = found->second;
        return found->second;
    }

    auto package = std::make_shared<ZPResourcePackage>(baseResourceID, weak_from_this(), scale);
    if (!package->getDoesExist()) {
        ZPAlertMessage(kLoadFailedPrefix + baseResourceID + ".");
        return nullptr;
    }
    if (best != package->getResolutionLoaded())
        ZPAlertMessage(kResolutionWarning);
    resolutionPackageCache[storeKey] = package;
    resolutionPackageCache[lookupKey] = package;
    return package;
}

std::shared_ptr<ZPResourcePackage> ZPNodeController::getCachedPackage(const std::string& baseResourceID) const
{
    auto found = packageCache.find(baseResourceID);
    return found == packageCache.end() ? nullptr : found->second;
}

std::shared_ptr<ZPResourcePackage> ZPNodeController::getCachedResolutionPackage(const std::string& resolutionKey) const
{
    auto found = resolutionPackageCache.find(resolutionKey);
    return found == resolutionPackageCache.end() ? nullptr : found->second;
}

void ZPNodeController::removeResourcePackageWithBaseResourceID(const std::string& key)
{
    scaledPackagesFound.clear();
    packageCache.erase(key);
    resolutionPackageCache.erase(key);
    // Kept clusters stay: a copy asks its controller again for every package it draws from.
}

void ZPNodeController::clearPackageCaches()
{
    // Kept clusters hold no package and no node of this controller: they outlive it.
    scaledPackagesFound.clear();
    packageCache.clear();
    resolutionPackageCache.clear();
}

void ZPNodeController::handOverDefaultTouchObjectNames()
{
    if (touchController && !defaultTouchObjectNames.empty())
        touchController->setDefaultTouchObjects(defaultTouchObjectNames);
}

// ---- clusters ----

void ZPNodeController::addDefaultClusterForBaseResourceID(const std::string& baseResourceID, bool skipClusterLoaded)
{
    auto package = loadOrGetResourcePackageInCacheForBaseResourceID(baseResourceID);
    if (!package)
        return;
    auto cluster = package->createDefaultCluster();
    if (!cluster || !rootNode) {
        ZPAlertMessage(kNoClusterAlert);
        return;
    }
    // The temporary cluster root stays out of the tree; only its children move in.
    const std::vector<std::shared_ptr<NodeBase>> children = cluster->getChildren();
    addNodesAndInitializeTree(children, *rootNode, skipClusterLoaded);

    const nlohmann::json action = package->getAutoRunAction();
    if (!isEmptyAction(action) && actionController)
        actionController->runAction(action, std::weak_ptr<NodeBase>(rootNode), baseResourceID, 0.0f, false);
}

std::unordered_map<std::string, std::shared_ptr<NodeBase>> ZPNodeController::loadOrientedAttachments(
    const std::string& baseResourceID, const std::string& attachmentName)
{
    std::unordered_map<std::string, std::shared_ptr<NodeBase>> attachments;
    auto package = loadOrGetResourcePackageInCacheForBaseResourceID(baseResourceID);
    if (!package)
        return attachments;
    for (const std::string& orientation : package->getSupportedOrientationsForAttachmentNamed(attachmentName)) {
        auto attach = package->createAttachmentClusterWithName(attachmentName, orientation);
        if (!attach || !rootNode)
            continue;
        // Nested attachments are cut off before initialisation; their owners mount them.
        for (const auto& nested : attach->getAllDescendantsMatching(kTypeNodeAttach, "", "", "", "", ""))
            nested->setParent(std::weak_ptr<NodeBase>());
        addNodesAndInitializeTree({attach}, *rootNode, false);
        attach->setParent(std::weak_ptr<NodeBase>());
        attachments[orientation] = attach;
    }
    return attachments;
}

// ---- heavy resources ----

void ZPNodeController::unloadHeavyResources()
{
    if (heavyResourcesUnloaded) {
        ZPAlertMessage("Attempted to double unload resources");
        return;
    }
    forEachDistinctPackage(packageCache, resolutionPackageCache, [](ZPResourcePackage& package) { package.unloadSprites(); });
    heavyResourcesUnloaded = true;
}

void ZPNodeController::reloadHeavyResources()
{
    if (!heavyResourcesUnloaded) {
        ZPAlertMessage("Attempted to reload resources that were not unloaded");
        return;
    }
    forEachDistinctPackage(packageCache, resolutionPackageCache,
                           [](ZPResourcePackage& package) { package.loadNeededSprites(); });
    heavyResourcesUnloaded = false;
}

// ---- skins and sounds ----

void ZPNodeController::removeSkinsForLoadedPackages()
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    if (!manager)
        return;
    for (const auto& [key, package] : packageCache) {
        const std::string spriteResourceID = package->getLoadedSpriteResourceID();
        if (!spriteResourceID.empty())
            manager->removeAllSkinTexturesInGroupResourceID(spriteResourceID);
    }
}

std::string ZPNodeController::soundResourceID(const std::string& baseResourceID, const std::string& soundID)
{
    // A full resource ID ("type+key+file") stands as it is; anything else names a file of
    // the package.
    if (std::count(soundID.begin(), soundID.end(), '+') == 2)
        return soundID;
    return baseResourceID + "+" + soundID;
}

void ZPNodeController::removePreLoadedAudio()
{
    if (!actionController || actionController->getActionClassesToIgnore().count(kIgnoredSoundAction) != 0)
        return;
    // Released under exactly the names they were loaded by, and only what this controller
    // loaded (a preview tree loads none).
    std::vector<std::string> effects;
    effects.swap(preloadedEffectIDs);
    for (const std::string& effectID : effects)
        ZPEffectPreloader::removeEffect(effectID);
}
