#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec2.h"
#include "Foundation/Core/Vec3.h"
#include "Foundation/ZPNotificationManager.h"
#include "Screens/ZPScreen.h"

class KaloContest;
class NodeAttach;
class NodeMount;
class SelectedAttachmentDetails;
class ZPItem;
class ZPNodeController;
class ZPOpenGLTransformation;
class ZoomViewer;

// Editor 2 of the customise hub: the gun as a live node tree under its own camera, where the
// player adds attachments (through the selection screen), drags them between mounts and along
// rails, and removes them. Works on a copy of the hub's item and pushes every finished change
// on the hub's history; hands the item back only while the gun still works. Registered as
// "AttachmentEditorScreen" and kept for the process; modal at layer 20.1. Main thread only.
//
// Files: AttachmentEditorScreen.cpp (life cycle, add, remove, camera, buttons, the working
// check), AttachmentEditorPlacement.cpp (touches, picking, drags, commits, highlights).
class AttachmentEditorScreen : public ZPScreen, public ZPNotificationConsumer {
public:
    AttachmentEditorScreen();
    ~AttachmentEditorScreen() override;

    static AttachmentEditorScreen* screen();
    static void showForItem(std::shared_ptr<ZPItem> item, std::shared_ptr<KaloContest> contest,
                            const nlohmann::json& options);

    // editedItem when there is one, else openedItem; no check.
    std::shared_ptr<ZPItem> getCurrentItem();
    // Ends any move; null (after the repair prompt) while the gun does not work.
    std::shared_ptr<ZPItem> getValidatedItem();
    void finishActiveMove();
    // Copies item (null: openedItem) into editedItem and rebuilds the gun tree; completion runs
    // once the tree is built.
    void showZPItem(std::shared_ptr<ZPItem> item, std::function<void()> completion);
    void onItemLoaded();
    void updateButtons();
    void fitCameraToGun(float margin, float duration);
    void addAttachmentTapped();
    void receiveSelectedAttachment(std::shared_ptr<SelectedAttachmentDetails> details);
    void addAttachmentWithDetails(std::shared_ptr<SelectedAttachmentDetails> details);
    void removeSelectedAttachmentTapped();
    void detachAttachmentNodes(const std::vector<std::shared_ptr<NodeAttach>>& nodes);

    // ---- picking and placement ----
    void selectAttachment(std::shared_ptr<NodeAttach> node);
    void deselectAttachment();
    void commitAttachmentMove(std::shared_ptr<NodeAttach> node, std::shared_ptr<ZPItem> item);
    void selectAttachmentWithItemPath(const std::string& path);
    void selectAttachmentOnMount(const std::string& nodeName, const std::string& baseResourceID,
                                 std::shared_ptr<NodeMount> mount, float railPosition);
    void rebuildAttachmentGroups();
    static void collectAttachmentGroups(const std::shared_ptr<NodeBase>& node,
                                        std::vector<std::vector<std::shared_ptr<NodeBase>>>& groups,
                                        std::vector<std::shared_ptr<NodeBase>>& current);
    void updateAttachmentHighlights(float dt);
    std::shared_ptr<NodeAttach> getAttachmentAtTouch();
    int findGroupAtPoint(zcore::Vec2 point);
    // Index of the group that starts with node, or -1.
    int findGroupOfAttachment(const std::shared_ptr<NodeBase>& node) const;
    void dragSelectedAttachment();
    void movePointAttachment();
    void moveRailAttachment();

    // ---- the working check ----
    bool checkForFunctionalGun();
    void handleNonFunctionalGun();
    void fixNonFunctionalGun();

    // ---- ZPScreen / ZPNotificationConsumer ----
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void start() override;
    void stop() override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;
    void render() override;
    bool touchBegin(float x, float y, long count) override;
    bool touchEnd(float x, float y) override;
    bool touchMove(float x, float y) override;
    bool touchCancelled(float x, float y) override;
    void receiveNotification(std::string name, void* payload) override;

    bool allowPurchases = false;
    float cameraMargin = 0.0f;
    float dragStartRailPosition = 0.0f;
    float dragRailPosition = 0.0f;
    std::string reselectItemPath;
    std::string reselectNodeName;
    std::string reselectBaseResourceID;
    int standardMode = 1;
    zcore::Vec3 dragStartPosition{0.0f, 0.0f, 0.0f};
    std::vector<std::vector<std::shared_ptr<NodeBase>>> attachmentGroups;
    std::unordered_map<std::string, std::shared_ptr<NodeAttach>> orientedAttachments;
    std::shared_ptr<ZPNodeController> gunController;
    std::shared_ptr<ZPOpenGLTransformation> gunTransform;
    std::shared_ptr<ZPItem> openedItem;
    std::shared_ptr<ZPItem> editedItem;
    std::shared_ptr<KaloContest> contest;
    std::shared_ptr<ZoomViewer> zoomViewer;
    std::shared_ptr<NodeMount> dragStartMount;
    std::shared_ptr<NodeMount> closestMount;
    std::shared_ptr<NodeAttach> selectedAttachment;
    std::shared_ptr<NodeBase> addButton;
    std::shared_ptr<NodeBase> removeButton;
    bool fingerDown = false;
    bool dragging = false;
    bool selectionChangedThisTouch = false;
    bool touchTakenByControls = false;
    bool attachmentMoved = false;
    bool attachmentAdded = false;
    float railDragDistance = 0.0f;
    int touchPhase = 0;
    zcore::Vec2 touchPoint{0.0f, 0.0f};
    zcore::Vec2 touchDelta{0.0f, 0.0f};
    zcore::Vec2 previousTouchPoint{0.0f, 0.0f};
    zcore::Vec2 touchBeginPoint{0.0f, 0.0f};

private:
    // The selection's identity in the tree it was made in, found again after a rebuild.
    void reresolveSelection(const std::string& itemPath, const std::string& nodeName,
                            const std::string& baseResourceID);
    zcore::Vec2 touchPointInWorld() const;
    // Takes a moved (phase 1) or lifted (2) finger; false, with the finger let go, when no
    // touch is under way.
    bool followTouch(float x, float y, int phase);
};
