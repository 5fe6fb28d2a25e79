// The segment list of a mount and the collision checks run over it.

#include <algorithm>

#include "Items/NodeAttach.h"
#include "Items/NodeMount.h"

void NodeMount::calculateAttachmentSegments()
{
    // The list is rebuilt from nothing, so calling this again does not pile up duplicate segments
    // for the same attachment.
    attachmentSegments.clear();
    // A mount being torn down is no longer owned; it keeps no segments then.
    auto self = std::static_pointer_cast<NodeMount>(weak_from_this().lock());
    if (!self)
        return;
    for (const auto& child : children) {
        if (!child || !child->amIOfType("NodeAttach"))
            continue;
        auto attach = std::dynamic_pointer_cast<NodeAttach>(child);
        if (!attach)
            continue;
        for (auto& segment : MountAttachmentSegment::createAttachmentSegmentsWithMount(self, attach))
            attachmentSegments.push_back(std::move(segment));
    }
}

// Only moves the segments already in the list. After an attachment is added or removed,
// calculateAttachmentSegments has to run first, or the list still describes the old children.
void NodeMount::updateAttachmentSegments()
{
    for (auto& segment : attachmentSegments)
        segment.updatePosition();
}

void NodeMount::renderCollisionSegments()
{
    for (auto& segment : attachmentSegments)
        segment.render();
}

void NodeMount::checkForAttachmentSegmentCollisionsWithAttachment(const std::shared_ptr<NodeAttach>& attachment)
{
    std::vector<MountAttachmentSegment> own;
    for (const auto& segment : attachmentSegments)
        if (segment.attachment.lock() == attachment)
            own.push_back(segment);
    // An attachment without segments on this mount changes nothing: the others keep their
    // colliding state and are not uncollided.
    if (own.empty())
        return;
    // The hits are gathered before any attachment is told. One overlapping segment is enough: if
    // the first of an attachment's three overlaps and the other two are clear, deciding segment by
    // segment would end in uncollide.
    std::vector<std::shared_ptr<NodeAttach>> colliding;
    for (const auto& segment : attachmentSegments)
        for (const auto& mine : own)
            if (mine.checkForCollisionWithSegment(segment))
                colliding.push_back(segment.attachment.lock());
    // A copy: collide and uncollide may run actions, and nothing they do may shift the list
    // under the walk.
    const std::vector<MountAttachmentSegment> segments = attachmentSegments;
    for (const auto& segment : segments) {
        auto other = segment.attachment.lock();
        if (!other)
            continue;
        if (std::find(colliding.begin(), colliding.end(), other) != colliding.end())
            other->collide();
        else
            other->uncollide(false);
    }
}

void NodeMount::finalizeCollisionsIgnoringAttachment(const std::shared_ptr<NodeAttach>& attachment,
                                                     const std::function<void(NodeAttach&)>& callback)
{
    const std::vector<MountAttachmentSegment> segments = attachmentSegments;
    // The walk goes by segment, so an attachment may reach the callback up to three times.
    // isColliding is asked anew each time, so a callback that ends the collision is not called
    // again for it.
    for (const auto& segment : segments) {
        auto other = segment.attachment.lock();
        if (other && other != attachment && other->isColliding() && callback)
            callback(*other);
    }
}

void NodeMount::stopAllCollides()
{
    const std::vector<MountAttachmentSegment> segments = attachmentSegments;
    for (const auto& segment : segments)
        if (auto other = segment.attachment.lock())
            other->uncollide(true);
}
