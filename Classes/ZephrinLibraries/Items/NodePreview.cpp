/*
 * Turns an item into a picture on screen by way of the registered preview service. Creation fills
 * in the node and then runs the cluster step, which for a pattern first installs what the pattern
 * depends on and swaps in an example item. The request then goes to the service, and its answer
 * sets the texture path or reports the failure. Each step may finish at once or later, so the
 * state a callback reads must be set before the call that can trigger it.
 */
#include "Items/NodePreview.h"

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"

using nlohmann::json;

namespace node_preview_detail {

const char* const kNoPreviewManager = "No preview manager is installed; the preview cannot be made.";

}  // namespace node_preview_detail

// Item type "Gun", key "k1", type "Icon" and tag "7" give "Gun+k1+IconTAG7.png". An empty result
// means that a part was refused.
std::string ZPPreviewService::getFileNameForForType(const std::string& type, const ZPItem& item, const std::string& tag)
{
    for (const std::string* part : {&type, &item.itemType, &item.itemKey, &tag})
        if (!isSafeNamePart(*part)) {
            ZPLogMessage("ZPPreviewService getFileNameForForType: refused a name part with a path separator, \"..\" or NUL");
            return std::string();
        }
    return item.itemType + "+" + item.itemKey + "+" + type + "TAG" + tag + ".png";
}

// The parts are joined into one file name, so a slash or ".." could make it point into another
// directory. An empty part passes, and so does a single dot as in "v1.2".
bool ZPPreviewService::isSafeNamePart(const std::string& part)
{
    return part.find('/') == std::string::npos && part.find("..") == std::string::npos &&
           part.find('\0') == std::string::npos;
}

std::shared_ptr<NodePreview> NodePreview::createPreviewWithName(const std::string& name, std::weak_ptr<NodeBase> parent,
                                                                std::shared_ptr<ZPItem> item, const std::string& tag,
                                                                const std::string& previewType, ZPPreviewDelivery delivery,
                                                                const json& nodeData, Done onDone, Error onError)
{
    // A missing item or parent is only reported and gives nullptr; onError is not called, so the
    // caller must check the result.
    if (!item) {
        report("Attempted to make a preview with a nullptr item");
        return nullptr;
    }
    std::shared_ptr<NodeBase> liveParent = parent.lock();
    if (!liveParent) {
        report("Invalid weak parent passed in when trying to create preview");
        return nullptr;
    }
    const std::string nodeName = name.empty() ? liveParent->getName() + "_Preview" : name;
    auto info = item->getBaseResourceInfo();
    const std::string clusterID = item->getBaseResourceID() + "+" + (info ? info->getClusterName() : std::string());
    auto node = std::make_shared<NodePreview>(nodeData, nodeName, info, liveParent->getSpriteMapResourceID(), clusterID);
    std::weak_ptr<NodeBase> under = liveParent;
    node->setupWithParent(nodeData, under);
    // The fields from here on must be filled before onClusterLoaded, which can run right through
    // to the request and its callbacks.
    node->onDone = std::move(onDone);
    node->onError = std::move(onError);
    node->previewType = previewType;
    // Moved only now, because the resource info and the cluster ID above are still read from it.
    node->item = std::move(item);
    node->tag = tag;
    node->delivery = delivery;
    node->onClusterLoaded();
    return node;
}

NodePreview::NodePreview(const json& description, std::string nodeName, const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
                         std::string spriteMapID, std::string cluster)
    : NodeDynamic(description, std::move(nodeName), baseResource, std::move(spriteMapID), std::move(cluster))
{
}

bool NodePreview::setNodeValue(const json& value, const std::string& key)
{
    if (key == "HighPriority" || key == "ShowWaitingNode") {
        // A value of the wrong type is reported and leaves the flag as it was. The key still
        // counts as handled and does not reach the base class.
        if (value.is_boolean())
            (key == "HighPriority" ? highPriority : showWaitingNode) = value.get<bool>();
        else
            report("NodePreview setNodeValue: \"" + key + "\" is not a boolean on node named " + name + ".");
        return true;
    }
    return NodeDynamic::setNodeValue(value, key);
}

// loadCachedImage sets the texture scale from the current ppm itself.
void NodePreview::overrideDefaults() { setScaleForPPM(false); }

void NodePreview::onClusterLoaded()
{
    NodeDynamic::onClusterLoaded();
    if (clusterLoadHandled)
        return;
    // Set before the work starts, so a second cluster notice, even one that comes while an install
    // is still running, does not start another request.
    clusterLoadHandled = true;
    const std::string& patternType = ZPProductManager::sharedManager()->patternPackageType;
    if (!item || item->itemType != patternType) {
        doPostClusterLoadOperations();
        return;
    }
    const std::string patternID = patternType + "+" + item->itemKey;
    // The install may answer much later, so its callbacks share ownership of the node. This needs
    // a node already held by a shared_ptr, as createPreviewWithName provides.
    auto self = std::static_pointer_cast<NodePreview>(shared_from_this());
    ZPPackageDependencyInstaller::verifyOrInstallDependencyTreeForBaseResourceID(
        patternID, 0.001f, false, true,
        [self, patternID](const json&) {
            // Replaces the item before the request, so the resource check, the request and the
            // file name all use the example item.
            self->item = ZPItem::createExamplePatternItem(patternID);
            self->doPostClusterLoadOperations();
        },
        [self](const json&, const std::string& message) {
            if (self->onError)
                self->onError(message);
        });
}

void NodePreview::doPostClusterLoadOperations()
{
    if (!item) {
        ZPLogMessage("Error rendering preview. Missing ZPItem likley due to bad pattern data");
        return;
    }
    // Read again from the item, because the pattern path may have replaced it since the node was
    // made.
    baseResourceInfo = item->getBaseResourceInfo();
    if (!baseResourceInfo || !baseResourceInfo->doesExist()) {
        if (onError)
            onError("Failed to get base resource ID");
        return;
    }
    auto manager = ZPPreviewService::registeredHook();
    // The spinner turns only when the picture must be waited for, so a ready picture appears
    // without it.
    if (manager && showWaitingNode && !manager->isPreviewReadyForItem(item, tag, previewType, delivery))
        spinnerState = SpinnerTurning;
    createPreviewImage();
}

void NodePreview::createPreviewImage()
{
    auto live = controller.lock();
    if (!live)
        return;
    auto manager = ZPPreviewService::registeredHook();
    if (!manager) {
        // Nothing can make the picture: fail the request once, clearly, instead of waiting.
        requestFailedWith(node_preview_detail::kNoPreviewManager);
        return;
    }
    auto camera = live->getTransform();
    // Without a camera the service is given a ppm of 0.
    const float ppm = camera ? camera->getCurrentPPM() : 0.0f;
    auto pending = std::make_shared<RequestTicket>();
    pending->node = std::static_pointer_cast<NodePreview>(shared_from_this());
    // Stored before the call below, since the service may answer from inside it.
    ticket = pending;
    // The ticket goes to the manager inside the callbacks; this node keeps only a weak view.
    requestID = manager->generatePreviewIfNeededForItem(
        item, tag, previewType, delivery, ppm, highPriority,
        [pending](const json&) {
            // Taking the node out of the ticket makes any second callback find nothing. The local
            // pointer also keeps the node alive while onDone runs, even if that handler drops the
            // last other owner. When the controller has gone, the answer is ignored.
            std::shared_ptr<NodePreview> node = std::move(pending->node);
            if (node && !node->controller.expired())
                node->requestSucceededWith();
        },
        [pending](const json&, const std::string& message) {
            std::shared_ptr<NodePreview> node = std::move(pending->node);
            if (node && !node->controller.expired())
                node->requestFailedWith(message);
        });
    // A request again pending (a retry after a lost memory preview included) must be kept
    // fresh by drawing, or it is never picked.
    if (pending->node)
        requestFinished = false;
}

void NodePreview::requestSucceededWith()
{
    loadCachedImage();
    requestFinished = true;
    requestSucceeded = true;
    // The image and the flags are ready before the handler runs. It is moved to a local so that it
    // runs at most once, and the member is then cleared explicitly because a moved-from
    // std::function has an unspecified value.
    if (Done done = std::move(onDone)) {
        onDone = nullptr;
        done();
    }
    if (spinnerState == SpinnerTurning)
        spinnerState = SpinnerFading;
}

void NodePreview::requestFailedWith(const std::string& message)
{
    requestFinished = true;
    requestSucceeded = false;
    // Taken out before the call, as with onDone, so one failure is passed on once even if the
    // handler causes another.
    if (Error error = std::move(onError)) {
        onError = nullptr;
        error(message);
    }
    if (spinnerState == SpinnerTurning)
        spinnerState = SpinnerFading;
    report("Failed to make preview for " + (baseResourceInfo ? baseResourceInfo->getBaseResourceID() : std::string()) +
           ". " + message);
}

void NodePreview::loadCachedImage()
{
    setSpriteMapResourceID("");
    setSprite("");
    imageFileName = item ? ZPPreviewService::getFileNameForForType(previewType, *item, tag) : std::string();
    if (auto manager = ZPPreviewService::registeredHook())
        textureShader = manager->getShaderForType(previewType);
    if (auto live = controller.lock()) {
        auto camera = live->getTransform();
        const float ppm = camera ? camera->getCurrentPPM() : 0.0f;
        // A ppm of 0 keeps the old texture scale and avoids a division by zero; a ppm of 2 gives
        // 0.5.
        if (ppm != 0.0f)
            textureScale = 1.0f / ppm;
        transformation.scale = zcore::Vec3(1.0f, 1.0f, 1.0f);
    }
    texturePath = imageFileName;
}

// Empties the ticket that the callbacks share, so a late answer finds no node and does nothing. If
// the callbacks are already gone, the weak pointer is empty and there is nothing to release.
void NodePreview::releaseTicket()
{
    if (auto pending = ticket.lock())
        pending->node.reset();
    ticket.reset();
}

void NodePreview::setParent(std::weak_ptr<NodeBase> newParent)
{
    // Only losing the parent cancels; moving to another live parent leaves the request running.
    // Clearing the ID also stops render from refreshing it.
    if (!requestFinished && !requestID.empty() && newParent.expired()) {
        if (auto manager = ZPPreviewService::registeredHook())
            manager->cancelRequestForID(requestID);
        requestID.clear();
        // The request no longer holds the node, whatever the manager keeps of it.
        releaseTicket();
    }
    NodeDynamic::setParent(std::move(newParent));
}

void NodePreview::render()
{
    if (!requestFinished && !requestID.empty()) {
        if (auto manager = ZPPreviewService::registeredHook())
            manager->updateRequestTimeForID(requestID);
    }
    NodeDynamic::render();
}

void NodePreview::hadLoadFileError()
{
    // Only a picture delivered in memory is asked for again; for other deliveries the load error
    // changes nothing here.
    if (delivery != ZPPreviewDeliveryMemory)
        return;
    // The old request counts as ended first, and createPreviewImage sets the flag back to false if
    // the new one is still pending.
    requestFinished = true;
    requestSucceeded = false;
    createPreviewImage();
}

void NodePreview::hadReload()
{
    auto manager = ZPPreviewService::registeredHook();
    // Shows the spinner again when the picture is no longer ready. The alpha goes back to full
    // because an earlier fade may have lowered it. No new request is made here.
    if (manager && showWaitingNode && !manager->isPreviewReadyForItem(item, tag, previewType, delivery)) {
        spinnerState = SpinnerTurning;
        spinnerAlpha = 1.0f;
    }
}
