#pragma once

// A posed instance of SkeletonData: bones with local and world transforms, slots with their
// colour and current attachment, and a draw order.

#include "External/spine/SkeletonData.h"

namespace spine {

class Skeleton;

class Bone {
public:
    Bone(BoneData& boneData, Skeleton& owner, Bone* parentBone);

    BoneData& getData() const { return data; }
    Skeleton& getSkeleton() const { return skeleton; }
    Bone* getParent() const { return parent; }

    // Only "normal" inheritance: the parent's full world transform applies.
    void updateWorldTransform();
    void setToSetupPose();

    float getX() const { return x; }
    void setX(float value) { x = value; }
    float getY() const { return y; }
    void setY(float value) { y = value; }
    float getRotation() const { return rotation; }
    void setRotation(float value) { rotation = value; }
    float getScaleX() const { return scaleX; }
    void setScaleX(float value) { scaleX = value; }
    float getScaleY() const { return scaleY; }
    void setScaleY(float value) { scaleY = value; }
    float getShearX() const { return shearX; }
    float getShearY() const { return shearY; }

    // World matrix: (a, c) is the bone's x axis and (b, d) its y axis.
    float getA() const { return a; }
    float getB() const { return b; }
    float getC() const { return c; }
    float getD() const { return d; }
    float getWorldX() const { return worldX; }
    float getWorldY() const { return worldY; }

private:
    BoneData& data;
    Skeleton& skeleton;
    Bone* parent;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
};

class Slot {
public:
    Slot(SlotData& slotData, Bone& slotBone) : data(slotData), bone(slotBone) {}

    SlotData& getData() const { return data; }
    Bone& getBone() const { return bone; }
    Skeleton& getSkeleton() const { return bone.getSkeleton(); }
    Color& getColor() { return color; }
    Attachment* getAttachment() const { return attachment; }
    void setAttachment(Attachment* value) { attachment = value; }
    void setToSetupPose();

private:
    SlotData& data;
    Bone& bone;
    Color color;
    Attachment* attachment = nullptr;
};

class Skeleton {
public:
    explicit Skeleton(SkeletonData* skeletonData);
    ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    SkeletonData* getData() const { return data; }
    Vector<Bone*>& getBones() { return bones; }
    Vector<Slot*>& getSlots() { return slots; }
    Vector<Slot*>& getDrawOrder() { return drawOrder; }
    Color& getColor() { return color; }

    // Bones are kept parents first, so one pass suffices.
    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();

    Bone* findBone(const String& name) const;
    Slot* findSlot(const String& name) const;
    // From the default skin; null for an empty name or one the skin lacks.
    Attachment* getAttachment(std::size_t slotIndex, const String& attachmentName) const;

    float getX() const { return x; }
    void setX(float value) { x = value; }
    float getY() const { return y; }
    void setY(float value) { y = value; }
    float getScaleX() const { return scaleX; }
    void setScaleX(float value) { scaleX = value; }
    float getScaleY() const { return scaleY; }
    void setScaleY(float value) { scaleY = value; }

private:
    SkeletonData* data;
    Vector<Bone*> bones;
    Vector<Slot*> slots;
    Vector<Slot*> drawOrder;
    Color color;
    float x = 0, y = 0, scaleX = 1, scaleY = 1;
};

}  // namespace spine
