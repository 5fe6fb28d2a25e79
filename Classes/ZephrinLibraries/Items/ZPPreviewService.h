#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/ZPRegisteredHook.h"

class ZPItem;

// How a requested preview image is delivered.
enum ZPPreviewDelivery : int32_t {
    ZPPreviewDeliveryMemory = 0,
    ZPPreviewDeliveryFile = 1,
    ZPPreviewDeliveryServer = 2,
};

// What preview nodes need of the owner of item preview images (ZPPreviewManager): request a
// preview, keep the request fresh while it is on screen, cancel it when it goes away. The
// preview manager registers itself; with none registered, preview nodes fail their requests.
// Main thread only.
class ZPPreviewService : public ZPRegisteredHook<ZPPreviewService> {
public:
    using Success = std::function<void(const nlohmann::json&)>;
    using Failure = std::function<void(const nlohmann::json&, const std::string&)>;

    virtual ~ZPPreviewService() = default;

    // The request ID to refresh and cancel with, or "" when the preview was ready and
    // onSuccess has already run.
    virtual std::string generatePreviewIfNeededForItem(std::shared_ptr<ZPItem> item, const std::string& tag,
                                                       const std::string& type, ZPPreviewDelivery delivery,
                                                       float pixelsPerMillimeter, bool highPriority, Success onSuccess,
                                                       Failure onFailure) = 0;
    virtual bool isPreviewReadyForItem(std::shared_ptr<ZPItem> item, const std::string& tag, const std::string& type,
                                       ZPPreviewDelivery delivery) = 0;
    // Both answer whether the ID was queued.
    virtual bool updateRequestTimeForID(const std::string& requestID) = 0;
    virtual bool cancelRequestForID(const std::string& requestID) = 0;
    virtual std::string getShaderForType(const std::string& type) = 0;

    // "<item type>+<item key>+<type>TAG<tag>.png"; uses no state of a manager. "" (logged)
    // when any part holds "/", ".." or NUL: the name becomes a path in the storage folder.
    static std::string getFileNameForForType(const std::string& type, const ZPItem& item, const std::string& tag);
    // False for text holding "/", ".." or NUL, which must not reach a file name.
    static bool isSafeNamePart(const std::string& part);
};
