#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Core/Vec2.h"
#include "Items/MountAttachmentSegment.h"
#include "SceneGraph/NodeBase.h"

class NodeAttach;

// A place on an item where attachments sit: a point (width 1) or a rail along which rail
// attachments slide. Its attachments are its children; it numbers the item paths of the
// external ones by rail position and draws itself only as a marker bar.
class NodeMount : public NodeBase {
public:
    enum MountTypes : int32_t {
        MountTypeNone = 0,
        MountTypePoint = 1,
        MountTypeRail = 2,
    };
    enum MountOrientations : int32_t {
        MountOrientationNone = 0,
        MountOrientationUp = 1,
        MountOrientationDown = 2,
        MountOrientationLeft = 3,
        MountOrientationRight = 4,
        MountOrientationFront = 5,
        MountOrientationBack = 6,
    };

    NodeMount(const nlohmann::json& description, std::string name, const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
              std::string spriteMapResourceID, std::string clusterID);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeMount, NodeBase)
    bool isOperational() const override;
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent) override;
    void overrideDefaults() override;
    void attachNodeAsChild(NodeBase& child) override;
    void detachChild(NodeBase& child) override;
    void render() override;

    // Exact, case-sensitive names "Up" ... "Back"; anything else is 0 / "".
    static MountOrientations getMountOrientationFromOrientationName(const std::string& name);
    static std::string getMountOrientationNameFromMountOrientation(int32_t orientation);

    void setMountOrientation(const std::string& name);
    // The width rule: at least 1; above 1 a rail (bar 5 high), else a point (bar 10 high).
    void setWidth(float value);
    void setMountType(int32_t type);
    // Marked mounts draw red, 100 layers above where they were.
    void setInoperable(bool flag);
    bool hasAttachmentChild() const;
    bool supportsAttachmentType(const std::string& type) const;
    // Whether the mount belongs to the item's own package (the root's first child).
    bool isInternal() const;
    // Offset along x from the mount's centre of rail position p; 0 on a point mount.
    float getMountLocationOffsetWithRailMountLocationPercentage(double p) const;
    zcore::Vec2 getLeftEndpoint() const;
    zcore::Vec2 getRightEndpoint() const;
    // Types with the orientation suffix cut after the last "_" ("Scope_Up" -> "Scope_").
    std::vector<std::string> getRealMountTypesWithoutOrientation() const;
    std::vector<std::string> getOtherMountTypesWithoutOrientation() const;
    std::shared_ptr<NodeAttach> getChildAttachment(const std::string& nodeName, const std::string& baseResourceID,
                                                   float railPercent) const;
    // External attachments, furthest along the rail first, take <mount path>/<index>.
    void resetExternalAttachmentItemPaths();
    void renderMountWithHeight(float height);

    // ---- segments and collisions (NodeMountSegments.cpp) ----
    // Three segments per attachment child, in child order.
    void calculateAttachmentSegments();
    void updateAttachmentSegments();
    void renderCollisionSegments();
    // The attachments whose segments overlap attachment's collide; the others uncollide.
    void checkForAttachmentSegmentCollisionsWithAttachment(const std::shared_ptr<NodeAttach>& attachment);
    void finalizeCollisionsIgnoringAttachment(const std::shared_ptr<NodeAttach>& attachment,
                                              const std::function<void(NodeAttach&)>& callback);
    void stopAllCollides();
    const std::vector<MountAttachmentSegment>& getAttachmentSegments() const { return attachmentSegments; }

    bool getAttachmentRequiredToOperate() const { return attachmentRequiredToOperate; }
    bool getInoperable() const { return inoperable; }
    float getWidth() const { return width; }
    float getLeftOverhang() const { return leftOverhang; }
    float getRightOverhang() const { return rightOverhang; }
    float getMountRenderHeight() const { return mountRenderHeight; }
    int32_t getMountType() const { return mountType; }
    int32_t getMountOrientation() const { return mountOrientation; }
    const std::vector<std::string>& getRealTypes() const { return realTypes; }
    const std::vector<std::string>& getOtherTypes() const { return otherTypes; }

private:
    bool attachmentRequiredToOperate = false;
    bool inoperable = false;
    bool autoTouchEnabled = true;
    float width = 1.0f;
    float rightOverhang = 0.0f;
    float leftOverhang = 0.0f;
    float mountRenderHeight = 0.0f;
    float savedLayerField = 0.0f;
    // Whether savedLayerField holds a layer this mount raised, so clearing restores only that.
    bool layerRaised = false;
    int32_t mountType = MountTypeNone;
    int32_t mountOrientation = MountOrientationNone;
    std::vector<std::string> realTypes;
    std::vector<std::string> otherTypes;
    std::vector<MountAttachmentSegment> attachmentSegments;
};
