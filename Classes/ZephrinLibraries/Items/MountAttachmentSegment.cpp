/*
 * Works out which share of a mount an attachment's base and overhangs take up, and whether two
 * such shares collide. readInputs turns the live pair's measurements into fractions of the mount's
 * width, the update methods pick a centre and half length from them, and setSpan stores the
 * result. Collision tests, drawing and text then use the stored span, so it must be refreshed with
 * updatePosition after the mount or attachment changes.
 */
#include "Items/MountAttachmentSegment.h"

#include <cstdio>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/Vec4.h"
#include "Items/NodeAttach.h"
#include "Items/NodeMount.h"
#include "Rendering/ZPSpriteManager.h"

MountAttachmentSegment::MountAttachmentSegment(MountAttachmentSegmentType type, const std::shared_ptr<NodeMount>& onMount,
                                               const std::shared_ptr<NodeAttach>& ofAttachment)
    : segmentType(type), mount(onMount), attachment(ofAttachment)
{
    updatePosition();
}

std::vector<MountAttachmentSegment> MountAttachmentSegment::createAttachmentSegmentsWithMount(
    const std::shared_ptr<NodeMount>& onMount, const std::shared_ptr<NodeAttach>& ofAttachment)
{
    std::vector<MountAttachmentSegment> segments;
    segments.reserve(3);
    segments.emplace_back(LeftOverhang, onMount, ofAttachment);
    segments.emplace_back(Base, onMount, ofAttachment);
    segments.emplace_back(RightOverhang, onMount, ofAttachment);
    return segments;
}

// A segment of type None matches no case and keeps the span it has, which is zero throughout
// unless a caller wrote to it.
void MountAttachmentSegment::updatePosition()
{
    switch (segmentType) {
    case Base: updateBasePosition(); break;
    case LeftOverhang: updateLeftOverhangPosition(); break;
    case RightOverhang: updateRightOverhangPosition(); break;
    default: break;
    }
}

bool MountAttachmentSegment::readInputs(Inputs& out) const
{
    auto liveMount = mount.lock();
    auto liveAttachment = attachment.lock();
    if (!liveMount || !liveAttachment)
        return false;
    const float twiceWidth = 2.0f * liveMount->getWidth();
    // Quotients in single precision, sums in double, as the stored spans are compared exactly.
    const float offset = liveAttachment->getBaseOffset() / twiceWidth;
    // The base offset is halved like the widths, by dividing by twice the mount's width. On a
    // mount 100 wide, a location of 0.5 with base offset 10 gives 0.5 + 10 / 200 = 0.55, and a
    // base width of 40 gives a half base of 0.2.
    out.shiftedCenter = static_cast<double>(liveAttachment->getRailMountLocationPercentage()) + static_cast<double>(offset);
    out.halfBase = liveAttachment->getBaseWidth() / twiceWidth;
    out.halfLeft = liveAttachment->getLeftOverhang() / twiceWidth;
    out.halfRight = liveAttachment->getRightOverhang() / twiceWidth;
    out.rail = liveMount->getMountType() == NodeMount::MountTypeRail;
    return true;
}

void MountAttachmentSegment::setSpan(double spanCenter, float halfLength)
{
    // The centre is rounded to float first and the ends are taken from that rounded value, then
    // the length from the rounded ends. Keeping this order matters because collision compares
    // stored ends exactly.
    center = static_cast<float>(spanCenter);
    start = static_cast<float>(static_cast<double>(center) - halfLength);
    end = static_cast<float>(static_cast<double>(center) + halfLength);
    length = end - start;
}

void MountAttachmentSegment::updateBasePosition()
{
    Inputs in;
    if (!readInputs(in))
        return;
    // On a mount that is not a rail the base fills the whole width, whatever its own width, offset
    // and location say.
    if (!in.rail) {
        start = 0.0f;
        center = 0.5f;
        end = 1.0f;
        length = 1.0f;
        return;
    }
    setSpan(in.shiftedCenter, in.halfBase);
}

void MountAttachmentSegment::updateLeftOverhangPosition()
{
    Inputs in;
    if (!readInputs(in))
        return;
    // The overhang ends where the base starts. With centre 0.55, half base 0.2 and half overhang
    // 0.1, the base starts at 0.35, so the overhang is centred on 0.25 and runs from 0.15 to 0.35.
    const float baseStart = static_cast<float>(in.shiftedCenter - in.halfBase);
    setSpan(static_cast<double>(baseStart) - in.halfLeft, in.halfLeft);
}

void MountAttachmentSegment::updateRightOverhangPosition()
{
    Inputs in;
    if (!readInputs(in))
        return;
    const float baseEnd = static_cast<float>(in.shiftedCenter + in.halfBase);
    setSpan(static_cast<double>(baseEnd) + in.halfRight, in.halfRight);
}

bool MountAttachmentSegment::checkForCollisionWithSegment(const MountAttachmentSegment& other) const
{
    // The spans first: most pairs on a rail are apart, and the tree walks below cost far more.
    if (!(other.start <= end && other.end >= start))
        return false;
    auto mine = attachment.lock();
    auto theirs = other.attachment.lock();
    if (!mine || !theirs || mine == theirs)
        return false;
    return !mine->isAncestorOf(*theirs) && !theirs->isAncestorOf(*mine);
}

void MountAttachmentSegment::render()
{
    auto liveMount = mount.lock();
    if (!liveMount)
        return;
    const float x = liveMount->getMountLocationOffsetWithRailMountLocationPercentage(center);
    // The bar is sized in the mount's unscaled units, so the mount's own scale is divided out: at
    // a scale of 2 an offset of 50 is applied as 25. A zero scale is replaced by 1 to avoid
    // dividing by it.
    const zcore::Vec3 scale = liveMount->getTransformation().scale;
    const float sx = scale.x != 0.0f ? scale.x : 1.0f;
    const float sy = scale.y != 0.0f ? scale.y : 1.0f;
    const float sz = scale.z != 0.0f ? scale.z : 1.0f;
    zcore::Mat4 model = liveMount->getTransformation().worldMatrix;
    model.translate(x / sx, 5.0f, 0.0f);
    model.scale(length * liveMount->getWidth(), 10.5f, 1.0f);
    model.scale(1.0f / sx, 1.0f / sy, 1.0f / sz);
    zcore::Vec4 colour(1.0f, 1.0f, 1.0f, 1.0f);
    switch (segmentType) {
    case Base: colour = zcore::Vec4(1.0f, 0.0f, 0.0f, 0.4f); break;
    case LeftOverhang: colour = zcore::Vec4(1.0f, 1.0f, 0.0f, 0.4f); break;
    case RightOverhang: colour = zcore::Vec4(0.0f, 1.0f, 1.0f, 0.4f); break;
    default: break;
    }
    ZPSpriteManager::sharedManager()->drawSpriteNamed(ZPSpriteManager::BlankSpriteKey, "", "", 0, 0.0f, model, colour,
                                                      nullptr, zcore::Rect::ZERO);
}

std::string MountAttachmentSegment::toString() const
{
    const char* typeText = "None";
    switch (segmentType) {
    case Base: typeText = "Base"; break;
    case LeftOverhang: typeText = "Left Overhang"; break;
    case RightOverhang: typeText = "Right Overhang"; break;
    default: break;
    }
    char numbers[160];
    // snprintf cuts the text at the buffer's size, so very large spans are shortened and cannot
    // overrun it.
    std::snprintf(numbers, sizeof numbers, " : %f (%f, %f, %f) (", static_cast<double>(length), static_cast<double>(start),
                  static_cast<double>(center), static_cast<double>(end));
    auto liveMount = mount.lock();
    auto liveAttachment = attachment.lock();
    return std::string(typeText) + numbers + (liveMount ? liveMount->getName() : std::string()) + ", " +
           (liveAttachment ? liveAttachment->getName() : std::string()) + ")";
}
