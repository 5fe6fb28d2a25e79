#pragma once

// The setup pose and the animations of a skeleton as read from a file; shared by every
// Skeleton made from it and never changed by them.

#include <map>
#include <utility>

#include "External/spine/SpineTypes.h"

namespace spine {

class Animation;
class Attachment;

class BoneData {
public:
    BoneData(int boneIndex, const String& boneName, BoneData* parentData)
        : index(boneIndex), name(boneName), parent(parentData) {}
    int getIndex() const { return index; }
    const String& getName() const { return name; }
    BoneData* getParent() const { return parent; }

    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;

private:
    int index;
    String name;
    BoneData* parent;
};

class SlotData {
public:
    SlotData(int slotIndex, const String& slotName, BoneData& bone) : index(slotIndex), name(slotName), boneData(bone) {}
    int getIndex() const { return index; }
    const String& getName() const { return name; }
    BoneData& getBoneData() const { return boneData; }
    Color& getColor() { return color; }
    const String& getAttachmentName() const { return attachmentName; }
    void setAttachmentName(const String& attachment) { attachmentName = attachment; }
    BlendMode getBlendMode() const { return blendMode; }
    void setBlendMode(BlendMode mode) { blendMode = mode; }

private:
    int index;
    String name;
    BoneData& boneData;
    Color color;
    String attachmentName;
    BlendMode blendMode = BlendMode_Normal;
};

// Attachments by slot index and attachment name; owns them.
class Skin {
public:
    explicit Skin(const String& skinName) : name(skinName) {}
    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    const String& getName() const { return name; }
    // Takes the attachment; one already under that key is replaced.
    void setAttachment(std::size_t slotIndex, const String& attachmentName, Attachment* attachment);
    Attachment* getAttachment(std::size_t slotIndex, const String& attachmentName) const;
    std::size_t getAttachmentCount() const { return attachments.size(); }

private:
    String name;
    std::map<std::pair<std::size_t, std::string>, Attachment*> attachments;
};

// The values an event carries: set where it is declared, overridable per key.
struct EventValues {
    int getIntValue() const { return intValue; }
    float getFloatValue() const { return floatValue; }
    const String& getStringValue() const { return stringValue; }

    int intValue = 0;
    float floatValue = 0;
    String stringValue;
};

class EventData : public EventValues {
public:
    explicit EventData(const String& eventName) : name(eventName) {}
    const String& getName() const { return name; }

private:
    String name;
};

// One firing of a keyed event; lives until the listener has seen it.
class Event : public EventValues {
public:
    Event(float eventTime, const EventData& eventData, const EventValues& values)
        : EventValues(values), time(eventTime), data(eventData) {}
    const EventData& getData() const { return data; }
    float getTime() const { return time; }

private:
    float time;
    const EventData& data;
};

class SkeletonData {
public:
    SkeletonData() = default;
    ~SkeletonData();
    SkeletonData(const SkeletonData&) = delete;
    SkeletonData& operator=(const SkeletonData&) = delete;

    Vector<BoneData*>& getBones() { return bones; }
    Vector<SlotData*>& getSlots() { return slots; }
    Vector<EventData*>& getEvents() { return events; }
    Vector<Animation*>& getAnimations() { return animations; }
    Skin* getDefaultSkin() const { return defaultSkin; }
    void setDefaultSkin(Skin* skin);

    BoneData* findBone(const String& name) const;
    SlotData* findSlot(const String& name) const;
    EventData* findEvent(const String& name) const;
    Animation* findAnimation(const String& name) const;

private:
    Vector<BoneData*> bones;
    Vector<SlotData*> slots;
    Vector<EventData*> events;
    Vector<Animation*> animations;
    Skin* defaultSkin = nullptr;
};

}  // namespace spine
