#pragma once

// Keyed changes over time: bone rotate / translate / scale, slot attachment and colour, and
// user events. Between keys values move linearly, along an easing curve, or hold (stepped).

#include <vector>

#include "External/spine/SkeletonData.h"

namespace spine {

class Skeleton;

// How a timeline's value meets the pose: Setup poses setup + (value - setup) * alpha; Add
// adds (value - setup) * alpha to the pose (several animations then mix linearly once the
// pose was reset); Replace moves the pose toward the value by alpha.
enum MixBlend {
    MixBlend_Setup = 0,
    MixBlend_Add,
    MixBlend_Replace,
};

class Timeline {
public:
    virtual ~Timeline() = default;
    virtual void apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const = 0;
    // Puts what the timeline keys back to the setup pose.
    virtual void setToSetupPose(Skeleton& skeleton) const = 0;
    virtual float getDuration() const = 0;
};

// How a frame moves toward the next one: straight, not at all until the next key, or along a
// Bezier easing from (0, 0) to (1, 1) with control points (cx1, cy1) and (cx2, cy2).
struct Curve {
    enum Kind { Linear, Stepped, Bezier };
    Kind kind = Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;

    // The share of the way to the next key at a share of the time between them.
    float apply(float percent) const;
};

// Frames of a fixed number of values.
class CurveTimeline : public Timeline {
public:
    CurveTimeline(std::size_t targetIndex, std::size_t valuesPerFrame) : target(targetIndex), channels(valuesPerFrame) {}
    // Frames must be added in time order.
    void addFrame(float time, const float* values, const Curve& curve);
    std::size_t getFrameCount() const { return times.size(); }
    float getDuration() const override { return times.empty() ? 0 : times.back(); }

protected:
    // The keyed values at time; false before the first frame.
    bool sample(float time, float* out, bool angular) const;

    std::size_t target;
    std::size_t channels;
    std::vector<float> times;
    std::vector<float> values;
    std::vector<Curve> curves;
};

class BoneTimeline : public CurveTimeline {
public:
    enum Kind { Rotate, Translate, Scale };
    BoneTimeline(Kind timelineKind, std::size_t boneIndex)
        : CurveTimeline(boneIndex, timelineKind == Rotate ? 1 : 2), kind(timelineKind) {}
    void apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const override;
    void setToSetupPose(Skeleton& skeleton) const override;

private:
    Kind kind;
};

class ColorTimeline : public CurveTimeline {
public:
    explicit ColorTimeline(std::size_t slotIndex) : CurveTimeline(slotIndex, 4) {}
    void apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const override;
    void setToSetupPose(Skeleton& skeleton) const override;
};

class AttachmentTimeline : public Timeline {
public:
    explicit AttachmentTimeline(std::size_t slotIndex) : slot(slotIndex) {}
    // An empty name clears the slot.
    void addFrame(float time, const String& attachmentName);
    void apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const override;
    void setToSetupPose(Skeleton& skeleton) const override;
    float getDuration() const override { return times.empty() ? 0 : times.back(); }

private:
    std::size_t slot;
    std::vector<float> times;
    std::vector<String> names;
};

struct EventKey {
    float time = 0;
    const EventData* data = nullptr;
    EventValues values;
};

class Animation {
public:
    explicit Animation(const String& animationName) : name(animationName) {}
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    const String& getName() const { return name; }
    float getDuration() const { return duration; }
    void setDuration(float value) { duration = value; }

    // Takes the timeline; the duration grows to its last key.
    void addTimeline(Timeline* timeline, bool isAttachmentTimeline = false);
    void addEvent(const EventKey& key);
    std::size_t getTimelineCount() const { return timelines.size() + attachmentTimelines.size(); }

    // Poses the skeleton at time, wrapped by the duration when looping, else held at the end.
    void apply(Skeleton& skeleton, float time, bool loop, float alpha, MixBlend blend, bool applyAttachments = true) const;
    void setToSetupPose(Skeleton& skeleton) const;
    // Keys with after < key time <= upTo, in animation time, in time order.
    void collectEvents(float after, float upTo, std::vector<const EventKey*>& out) const;
    float animationTime(float time, bool loop) const;

private:
    String name;
    float duration = 0;
    std::vector<Timeline*> timelines;
    std::vector<Timeline*> attachmentTimelines;
    std::vector<EventKey> events;
};

}  // namespace spine
