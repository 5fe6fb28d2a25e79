#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NodeMount;
class NodeAttach;

// One span of an attachment along its mount, as fractions of the mount's width (0 left end,
// 1 right end; overhangs may reach beyond): the attachment's base or one of the parts that
// overhang it. Refers to mount and attachment weakly; once either is gone it keeps its last
// span and collides with nothing.
class MountAttachmentSegment {
public:
    enum MountAttachmentSegmentType : int32_t {
        None = 0,
        Base = 1,
        LeftOverhang = 2,
        RightOverhang = 3,
    };

    MountAttachmentSegment(MountAttachmentSegmentType type, const std::shared_ptr<NodeMount>& mount,
                           const std::shared_ptr<NodeAttach>& attachment);

    // Left overhang, base, right overhang.
    static std::vector<MountAttachmentSegment> createAttachmentSegmentsWithMount(const std::shared_ptr<NodeMount>& mount,
                                                                                 const std::shared_ptr<NodeAttach>& attachment);

    void updatePosition();
    void updateBasePosition();
    void updateLeftOverhangPosition();
    void updateRightOverhangPosition();
    // Overlap with touching ends counted; never between one attachment and itself, a missing
    // one, or an attachment and one that sits below or above it in the tree.
    bool checkForCollisionWithSegment(const MountAttachmentSegment& other) const;
    // A translucent bar over the segment's share of the mount, for the editor's debug view.
    void render();
    std::string toString() const;

    float start = 0.0f;
    float center = 0.0f;
    float end = 0.0f;
    float length = 0.0f;
    MountAttachmentSegmentType segmentType = None;
    std::weak_ptr<NodeMount> mount;
    std::weak_ptr<NodeAttach> attachment;

private:
    // p + BO / 2W and BW / 2W, LO / 2W, RO / 2W of the live pair; false when one is gone.
    struct Inputs {
        double shiftedCenter = 0.0;
        float halfBase = 0.0f;
        float halfLeft = 0.0f;
        float halfRight = 0.0f;
        bool rail = false;
    };
    bool readInputs(Inputs& out) const;
    void setSpan(double spanCenter, float halfLength);
};
