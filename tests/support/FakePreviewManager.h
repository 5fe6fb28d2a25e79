#pragma once

// A preview manager for preview node tests: previews named in `ready` are served at once,
// every other request waits until the test finishes or fails it. Cancelled requests keep
// their callbacks, as a careless manager might, so tests can show that nothing runs later.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Items/ZPPreviewService.h"

namespace zptest {

class FakePreviewManager : public ZPPreviewService {
public:
    struct Request {
        std::string id;
        std::shared_ptr<ZPItem> item;
        std::string tag;
        std::string type;
        ZPPreviewDelivery delivery = ZPPreviewDeliveryMemory;
        float pixelsPerMillimeter = 0.0f;
        bool highPriority = false;
        Success onSuccess;
        Failure onFailure;
        int refreshes = 0;
        bool cancelled = false;
    };

    // Registers a new one for the preview nodes and returns it.
    static std::shared_ptr<FakePreviewManager> install();

    std::string generatePreviewIfNeededForItem(std::shared_ptr<ZPItem> item, const std::string& tag,
                                               const std::string& type, ZPPreviewDelivery delivery,
                                               float pixelsPerMillimeter, bool highPriority, Success onSuccess,
                                               Failure onFailure) override;
    bool isPreviewReadyForItem(std::shared_ptr<ZPItem> item, const std::string& tag, const std::string& type,
                               ZPPreviewDelivery delivery) override;
    bool updateRequestTimeForID(const std::string& requestID) override;
    bool cancelRequestForID(const std::string& requestID) override;
    std::string getShaderForType(const std::string& type) override;

    Request* find(const std::string& requestID);
    // Runs the request's success (or failure) callback, whether or not it was cancelled.
    void finish(const std::string& requestID);
    void fail(const std::string& requestID, const std::string& message);

    std::set<std::string> ready;
    std::vector<Request> requests;
    int readyChecks = 0;
};

}  // namespace zptest
