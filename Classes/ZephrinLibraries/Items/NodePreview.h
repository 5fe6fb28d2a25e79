#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Items/ZPPreviewService.h"
#include "SceneGraph/NodeDynamic.h"

class ZPItem;

// Shows the rendered preview image of an item (a gun with its skin and attachments, or a
// pattern shown on the example gun). It asks the preview manager for the picture, shows the
// waiting spinner meanwhile, and draws the image through NodeDynamic once it is ready. A
// pending request keeps the node alive; an empty parent cancels it, and drawing keeps it fresh.
class NodePreview : public NodeDynamic {
public:
    using Done = std::function<void()>;
    using Error = std::function<void(const std::string&)>;

    // The only way to make one. An empty name becomes "<parent name>_Preview". onDone runs
    // before this returns when the preview is ready already.
    static std::shared_ptr<NodePreview> createPreviewWithName(const std::string& name, std::weak_ptr<NodeBase> parent,
                                                              std::shared_ptr<ZPItem> item, const std::string& tag,
                                                              const std::string& previewType, ZPPreviewDelivery delivery,
                                                              const nlohmann::json& nodeData, Done onDone, Error onError);

    NodePreview(const nlohmann::json& description, std::string name, const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
                std::string spriteMapResourceID, std::string clusterID);

    ZP_NODE_TYPE(NodePreview, NodeDynamic)
    void setParent(std::weak_ptr<NodeBase> parent) override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void overrideDefaults() override;
    void onClusterLoaded() override;
    void render() override;
    void hadLoadFileError() override;
    void hadReload() override;

    void doPostClusterLoadOperations();
    void createPreviewImage();
    void loadCachedImage();

    const std::string& getRequestID() const { return requestID; }
    const std::string& getImageFileName() const { return imageFileName; }
    bool getRequestFinished() const { return requestFinished; }
    bool getRequestSucceeded() const { return requestSucceeded; }
    bool getHighPriority() const { return highPriority; }
    bool getShowWaitingNode() const { return showWaitingNode; }
    std::shared_ptr<ZPItem> getItem() const { return item; }
    const std::string& getPreviewType() const { return previewType; }
    const std::string& getTag() const { return tag; }

private:
    // Shared by the two callbacks of one request: holds the node until the request ends or is
    // cancelled, and lets only the first callback through.
    struct RequestTicket {
        std::shared_ptr<NodePreview> node;
    };
    void requestSucceededWith();
    void requestFailedWith(const std::string& message);
    void releaseTicket();
    void reportError(const std::string& message);

    std::shared_ptr<ZPBaseResourceInfo> baseResourceInfo;
    std::string imageFileName;
    bool clusterLoadHandled = false;
    bool showWaitingNode = true;
    std::string requestID;
    bool highPriority = false;
    std::shared_ptr<ZPItem> item;
    std::string tag;
    std::string previewType;
    bool requestFinished = false;
    bool requestSucceeded = false;
    ZPPreviewDelivery delivery = ZPPreviewDeliveryMemory;
    Done onDone;
    Error onError;
    std::weak_ptr<RequestTicket> ticket;
};
