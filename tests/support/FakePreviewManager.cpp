/*
 * Serves a preview at once when its file name is in `ready`; otherwise stores the request in
 * `requests` so that a test can end it by ID. The name built from type, item and tag is the key
 * both here and in the readiness check, so `ready` must hold names in that form. Refreshing,
 * cancelling, finishing and failing all look the ID up through find() and do nothing when it is
 * unknown.
 */
#include "FakePreviewManager.h"

#include <nlohmann/json.hpp>

#include "Items/ZPItem.h"

namespace zptest {

std::shared_ptr<FakePreviewManager> FakePreviewManager::install()
{
    auto manager = std::make_shared<FakePreviewManager>();
    ZPPreviewService::registerHook(manager);
    return manager;
}

std::string FakePreviewManager::generatePreviewIfNeededForItem(std::shared_ptr<ZPItem> item, const std::string& tag,
                                                               const std::string& type, ZPPreviewDelivery delivery,
                                                               float pixelsPerMillimeter, bool highPriority,
                                                               Success onSuccess, Failure onFailure)
{
    // A ready preview runs onSuccess before this returns and gives back an empty ID, with no
    // Request recorded. A null item cannot be named, so it is queued like an unready one.
    if (item && ready.count(getFileNameForForType(type, *item, tag))) {
        onSuccess(nlohmann::json::object());
        return std::string();
    }
    Request request;
    // IDs count from one: with two requests stored, the next is "Request3". They stay unique only
    // while no entry is erased from `requests`.
    request.id = "Request" + std::to_string(requests.size() + 1);
    request.item = std::move(item);
    request.tag = tag;
    request.type = type;
    request.delivery = delivery;
    request.pixelsPerMillimeter = pixelsPerMillimeter;
    request.highPriority = highPriority;
    request.onSuccess = std::move(onSuccess);
    request.onFailure = std::move(onFailure);
    requests.push_back(std::move(request));
    // `request` has been moved from, so the ID is read from the stored element.
    return requests.back().id;
}

bool FakePreviewManager::isPreviewReadyForItem(std::shared_ptr<ZPItem> item, const std::string& tag,
                                               const std::string& type, ZPPreviewDelivery)
{
    // Counted before the item is looked at, so a check with a null item counts too.
    ++readyChecks;
    return item && ready.count(getFileNameForForType(type, *item, tag)) > 0;
}

bool FakePreviewManager::updateRequestTimeForID(const std::string& requestID)
{
    Request* request = find(requestID);
    if (request)
        ++request->refreshes;
    return request != nullptr;
}

bool FakePreviewManager::cancelRequestForID(const std::string& requestID)
{
    Request* request = find(requestID);
    if (request)
        request->cancelled = true;
    return request != nullptr;
}

std::string FakePreviewManager::getShaderForType(const std::string&) { return "Standard"; }

FakePreviewManager::Request* FakePreviewManager::find(const std::string& requestID)
{
    // The result points into the vector, so a later request that makes it grow can invalidate the
    // pointer.
    for (Request& request : requests)
        if (request.id == requestID)
            return &request;
    return nullptr;
}

void FakePreviewManager::finish(const std::string& requestID)
{
    // The request stays stored, so a second call with the same ID runs the callback again.
    if (Request* request = find(requestID))
        request->onSuccess(nlohmann::json::object());
}

void FakePreviewManager::fail(const std::string& requestID, const std::string& message)
{
    if (Request* request = find(requestID))
        request->onFailure(nlohmann::json(), message);
}

}  // namespace zptest
