#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Foundation/Core/Vec2.h"
#include "SceneGraph/NodeBase.h"

class NodeMount;

// One attachment of an item (a scope, a grip) placed on a NodeMount. Draws nothing itself:
// its pictures are its children. Carries the geometry of its base, its position along a rail
// (0 left end, 1 right end), the mounts it may move to, and its placement as modifications.
class NodeAttach : public NodeBase {
public:
    // While another attachment is dragged over it, an attachment floats up and fades, then
    // settles back once the dragged one has left.
    enum AttachmentCollisionState : int32_t {
        Idle = 0,
        Dragging = 1,
        StartingFloatUp = 2,
        FloatingUp = 3,
        FloatedUp = 4,
        StartingFloatDown = 5,
        FloatingDown = 6,
    };

    NodeAttach(const nlohmann::json& description, std::string name, const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
               std::string spriteMapResourceID, std::string clusterID);

    ZP_NODE_TYPE(NodeAttach, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void overrideDefaults() override;
    void onClusterLoaded() override;
    void render() override;
    std::vector<std::shared_ptr<ZPModification>> getZPModifications(bool force) override;
    bool handleZPModification(ZPModification& modification) override;
    bool isInternalAttachment() const override;
    void completedAction(const std::shared_ptr<const ZPAction>& action) override;
    void canceledAction(const std::shared_ptr<const ZPAction>& action) override;

    std::unordered_set<std::shared_ptr<NodeMount>> getValidMounts();
    void determineValidMounts();
    void clearValidMounts();
    std::shared_ptr<NodeMount> getValidMountClosestToPoint(zcore::Vec2 point);
    // Distance from p to the segment a-b, in single precision.
    static double distanceToPoint(zcore::Vec2 p, zcore::Vec2 a, zcore::Vec2 b);
    // 2 rail (base wider than 1), 1 point (exactly 1), 0 otherwise.
    int32_t getMountType() const;
    float calculateMinLegalRailPercentForMountWidth(float mountWidth) const;
    float calculateMaxLegalRailPercentForMountWidth(float mountWidth) const;
    void validateRailMountLocationPercentage();
    // Sets the rail position, clamped for mount, and places the node when its parent is a mount.
    void updateRailMount(const std::shared_ptr<NodeMount>& mount, float percent);
    // The path on this node and every node below it.
    void updateItemPath(const std::string& path);
    std::string getUniqueName() const;
    // Whether the attachment comes from the item's own package (the root's first child).
    bool isInternal() const;
    std::shared_ptr<ZPModification> getRemoveZPModification() const;
    bool hasMountDescendant() const;
    bool hasAttachmentDescendant() const;
    void renderAttach();

    // ---- segments and collisions (NodeAttachCollision.cpp) ----
    // Every valid mount rebuilds its segment list.
    void calculateAttachmentSegments();
    // Every valid mount updates its segments and checks them against this attachment.
    void updateAttachmentSegments();
    void beginDragging();
    void endDragging();
    void collide();
    void uncollide(bool force);
    bool isColliding() const { return collisionState != Idle; }
    bool allActionsStopped() const { return pendingActions == 0; }
    void cancelAllActions();
    void handleAttachmentCollisionStateStartingFloatUp();
    void handleAttachmentCollisionStateFloatingUp();
    void handleAttachmentCollisionStateStartingFloatDown();
    void handleAttachmentCollisionStateFloatingDown();
    int32_t getCollisionState() const { return collisionState; }
    int32_t getPendingActions() const { return pendingActions; }

    float getRailMountLocationPercentage() const { return railMountLocationPercentage; }
    float getBaseWidth() const { return baseWidth; }
    float getBaseOffset() const { return baseOffset; }
    float getLeftOverhang() const { return leftOverhang; }
    float getRightOverhang() const { return rightOverhang; }
    float getParentPPM() const { return parentPPM; }
    zcore::Vec3 getRestPosition() const { return restPosition; }
    zcore::Vec3 getFloatPosition() const { return floatPosition; }
    const std::string& getAttachType() const { return attachType; }
    const std::string& getDisplayName() const { return displayName; }
    const std::string& getDisplayOrientation() const { return displayOrientation; }

private:
    std::string ownBaseResourceID() const;
    float clampedRailPercent(float percent, float mountWidth) const;
    // A Move onto another mount: the replacement is built before the node leaves its mount.
    bool moveToOtherMount(ZPModification& modification, const std::shared_ptr<NodeMount>& target);
    // Runs the move and fade of a float up (true) or down through the controller's actions.
    void runCollisionActions(bool up);

    int32_t collisionState = Idle;
    int32_t pendingActions = 0;
    float savedLayerField = 0.0f;
    // Whether savedLayerField holds a layer a float-up raised, so only that is put back.
    bool layerRaised = false;

    float railMountLocationPercentage = 0.5f;
    float baseWidth = 1.0f;
    float baseOffset = 0.0f;
    float leftOverhang = 0.0f;
    float rightOverhang = 0.0f;
    float parentPPM = 0.0f;
    zcore::Vec3 restPosition{0.0f, 0.0f, 0.0f};
    zcore::Vec3 floatPosition{0.0f, 0.0f, 0.0f};
    std::string attachType = "Default";
    std::string displayName = "Attachment";
    std::string displayOrientation = "Left";
    std::unordered_set<std::shared_ptr<NodeMount>> validMounts;
};
