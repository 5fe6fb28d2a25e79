/*
 * Builds a posed skeleton from shared setup data and turns local bone values into world matrices.
 * The constructor makes bones in data order, then slots that refer to those bones, then gives the
 * slots their setup colours and attachments. Setters and the setup pose methods change local
 * values only, so updateWorldTransform has to run afterwards before the world values match. The
 * skeleton owns its bones and slots, while drawOrder merely points at the same slots.
 */
#include "External/spine/Skeleton.h"

#include <cmath>

#include "External/spine/Attachment.h"
#include "Foundation/ZPMessages.h"

namespace spine {

namespace {
constexpr float kRadiansPerDegree = 3.14159265358979323846f / 180.0f;
}

Bone::Bone(BoneData& boneData, Skeleton& owner, Bone* parentBone) : data(boneData), skeleton(owner), parent(parentBone)
{
    setToSetupPose();
}

void Bone::setToSetupPose()
{
    x = data.x;
    y = data.y;
    rotation = data.rotation;
    scaleX = data.scaleX;
    scaleY = data.scaleY;
    shearX = data.shearX;
    shearY = data.shearY;
}

void Bone::updateWorldTransform()
{
    const float rotationX = (rotation + shearX) * kRadiansPerDegree;
    // The y axis is a quarter turn ahead of the x axis: rotation 30 without shear gives angles of
    // 30 and 120 degrees. Each shear turns one axis alone, so unequal shears break the right
    // angle.
    const float rotationY = (rotation + 90 + shearY) * kRadiansPerDegree;
    const float la = std::cos(rotationX) * scaleX;
    const float lb = std::cos(rotationY) * scaleY;
    const float lc = std::sin(rotationX) * scaleX;
    const float ld = std::sin(rotationY) * scaleY;

    if (!parent) {
        // The skeleton's scale and position act on the root in world space.
        const float sx = skeleton.getScaleX(), sy = skeleton.getScaleY();
        // The skeleton's scale multiplies matrix rows, not the bone's axes, so a negative scaleY
        // mirrors the whole figure whatever the root's rotation is.
        a = la * sx;
        b = lb * sx;
        c = lc * sy;
        d = ld * sy;
        worldX = x * sx + skeleton.getX();
        worldY = y * sy + skeleton.getY();
        return;
    }
    // Reads the parent's world values as they stand, so the parent must be updated first. A parent
    // at (10, 0) turned by 90 degrees has pa 0, pb -1, pc 1, pd 0, and puts a child at local (5,
    // 0) at world (10, 5).
    const float pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
    worldX = pa * x + pb * y + parent->worldX;
    worldY = pc * x + pd * y + parent->worldY;
    a = pa * la + pb * lc;
    b = pa * lb + pb * ld;
    c = pc * la + pd * lc;
    d = pc * lb + pd * ld;
}

void Slot::setToSetupPose()
{
    // The attachment is looked up anew by slot index and name; a slot without a setup attachment
    // name ends up with null and shows none.
    color = data.getColor();
    setAttachment(getSkeleton().getAttachment(static_cast<std::size_t>(data.getIndex()), data.getAttachmentName()));
}

Skeleton::Skeleton(SkeletonData* skeletonData) : data(skeletonData)
{
    // Without data the lists stay empty, so the loops in the other methods have nothing to visit
    // and the finders return null.
    if (!data) {
        ZPLogMessage("spine::Skeleton: no skeleton data");
        return;
    }
    // The reader only accepts parents listed before their children, so indices line up.
    for (BoneData* boneData : data->getBones()) {
        BoneData* parentData = boneData->getParent();
        bones.add(new Bone(*boneData, *this, parentData ? bones[static_cast<std::size_t>(parentData->getIndex())] : nullptr));
    }
    for (SlotData* slotData : data->getSlots()) {
        Slot* slot = new Slot(*slotData, *bones[static_cast<std::size_t>(slotData->getBoneData().getIndex())]);
        slots.add(slot);
        // drawOrder needs one entry per slot, because setSlotsToSetupPose writes to it by index.
        drawOrder.add(slot);
    }
    setSlotsToSetupPose();
}

Skeleton::~Skeleton()
{
    // drawOrder holds these same pointers and must not be deleted as well.
    for (Slot* slot : slots)
        delete slot;
    for (Bone* bone : bones)
        delete bone;
}

void Skeleton::updateWorldTransform()
{
    for (Bone* bone : bones)
        bone->updateWorldTransform();
}

void Skeleton::setToSetupPose()
{
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose()
{
    for (Bone* bone : bones)
        bone->setToSetupPose();
}

void Skeleton::setSlotsToSetupPose()
{
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Undoes a changed draw order, since slots itself keeps the data order.
        drawOrder[i] = slots[i];
        slots[i]->setToSetupPose();
    }
}

Bone* Skeleton::findBone(const String& name) const
{
    for (Bone* bone : bones)
        if (bone->getData().getName() == name)
            return bone;
    return nullptr;
}

Slot* Skeleton::findSlot(const String& name) const
{
    for (Slot* slot : slots)
        if (slot->getData().getName() == name)
            return slot;
    return nullptr;
}

Attachment* Skeleton::getAttachment(std::size_t slotIndex, const String& attachmentName) const
{
    if (attachmentName.isEmpty() || !data || !data->getDefaultSkin())
        return nullptr;
    return data->getDefaultSkin()->getAttachment(slotIndex, attachmentName);
}

}  // namespace spine
