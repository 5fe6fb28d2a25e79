/*
 * Frees what setup data and skins own, and looks up their parts. SkeletonData owns bones, slots,
 * events, animations and the default skin, while the skin owns its attachments, so pointers
 * obtained from them end with their owner.
 */
#include "External/spine/SkeletonData.h"

#include "External/spine/Animation.h"
#include "External/spine/Attachment.h"

namespace spine {

Skin::~Skin()
{
    for (auto& entry : attachments)
        delete entry.second;
}

void Skin::setAttachment(std::size_t slotIndex, const String& attachmentName, Attachment* attachment)
{
    Attachment*& stored = attachments[{slotIndex, attachmentName.str()}];
    // A new key starts as a null entry, whose delete does nothing. Storing the same pointer again
    // must not free it, hence the comparison.
    if (stored != attachment)
        delete stored;
    stored = attachment;
}

Attachment* Skin::getAttachment(std::size_t slotIndex, const String& attachmentName) const
{
    auto found = attachments.find({slotIndex, attachmentName.str()});
    return found == attachments.end() ? nullptr : found->second;
}

SkeletonData::~SkeletonData()
{
    // Users go before what they use: animation events point to event data, and slots refer to
    // bones.
    for (Animation* animation : animations)
        delete animation;
    delete defaultSkin;
    for (EventData* event : events)
        delete event;
    for (SlotData* slot : slots)
        delete slot;
    for (BoneData* bone : bones)
        delete bone;
}

void SkeletonData::setDefaultSkin(Skin* skin)
{
    if (skin != defaultSkin)
        delete defaultSkin;
    defaultSkin = skin;
}

namespace {

// Linear search; among items with equal names the first one wins.
template <typename T>
T* findByName(const Vector<T*>& items, const String& name)
{
    for (T* item : items)
        if (item->getName() == name)
            return item;
    return nullptr;
}

}  // namespace

BoneData* SkeletonData::findBone(const String& name) const { return findByName(bones, name); }
SlotData* SkeletonData::findSlot(const String& name) const { return findByName(slots, name); }
EventData* SkeletonData::findEvent(const String& name) const { return findByName(events, name); }
Animation* SkeletonData::findAnimation(const String& name) const { return findByName(animations, name); }

}  // namespace spine
