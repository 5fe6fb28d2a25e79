#pragma once

// Plays animations on tracks: queues them, cross-fades from the previous one over the mix
// duration and tells a listener about starts, interruptions, ends, completed passes and the
// animation's own events. Notifications are delivered after each call has updated the
// tracks, so a listener may change the state from inside its callback.

#include <deque>
#include <memory>
#include <vector>

#include "External/spine/SkeletonData.h"

namespace spine {

class Animation;
class AnimationState;
class Skeleton;

class AnimationStateData {
public:
    explicit AnimationStateData(SkeletonData* data) : skeletonData(data) {}
    SkeletonData* getSkeletonData() const { return skeletonData; }
    float getDefaultMix() const { return defaultMix; }
    void setDefaultMix(float seconds) { defaultMix = seconds > 0 ? seconds : 0; }
    float getMix(Animation* from, Animation* to) const;

private:
    SkeletonData* skeletonData;
    float defaultMix = 0;
};

class TrackEntry {
public:
    Animation* getAnimation() const { return animation; }
    std::size_t getTrackIndex() const { return trackIndex; }
    bool getLoop() const { return loop; }
    void setLoop(bool value) { loop = value; }
    // Seconds still to wait: after the previous entry's start when queued, else before playing.
    float getDelay() const { return delay; }
    // Seconds played so far.
    float getTrackTime() const { return trackTime; }
    float getAnimationTime() const;
    float getMixTime() const { return mixTime; }
    float getMixDuration() const { return mixDuration; }
    void setMixDuration(float seconds) { mixDuration = seconds > 0 ? seconds : 0; }
    TrackEntry* getNext() const { return next; }
    TrackEntry* getMixingFrom() const { return mixingFrom; }

private:
    friend class AnimationState;
    TrackEntry(Animation* entryAnimation, std::size_t track, bool entryLoop)
        : animation(entryAnimation), trackIndex(track), loop(entryLoop) {}

    Animation* animation;
    std::size_t trackIndex;
    bool loop;
    float delay = 0;
    float trackTime = 0;
    // Track time at the last apply; events and passes between it and trackTime are due.
    float trackLast = -1;
    float mixTime = 0;
    float mixDuration = 0;
    TrackEntry* next = nullptr;
    TrackEntry* mixingFrom = nullptr;
};

class AnimationStateListenerObject {
public:
    virtual ~AnimationStateListenerObject() = default;
    virtual void callback(AnimationState* state, EventType type, TrackEntry* entry, Event* event) = 0;
};

class AnimationState {
public:
    // More tracks than this are refused.
    static constexpr std::size_t kMaxTracks = 32;

    explicit AnimationState(AnimationStateData* data);
    // Frees every entry without notifying: the listener may already be going away.
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void update(float delta);
    // Poses the skeleton from every track; false when nothing was applied.
    bool apply(Skeleton& skeleton);

    // Plays at once, cross-fading from what the track showed. Null for an unknown name.
    TrackEntry* setAnimation(std::size_t trackIndex, const String& animationName, bool loop);
    TrackEntry* setAnimation(std::size_t trackIndex, Animation* animation, bool loop);
    // Queues after the track's last entry. delay > 0: seconds after that entry starts;
    // delay <= 0: when it completes (its current pass when looping) less the mix, plus delay.
    TrackEntry* addAnimation(std::size_t trackIndex, const String& animationName, bool loop, float delay);
    TrackEntry* addAnimation(std::size_t trackIndex, Animation* animation, bool loop, float delay);
    // Stops every track at once; the pose stays as it was.
    void clearTracks();
    void clearTrack(std::size_t trackIndex);

    TrackEntry* getCurrent(std::size_t trackIndex) const;
    AnimationStateData* getData() const { return data; }
    void setListener(AnimationStateListenerObject* object) { listener = object; }

private:
    struct Notification {
        EventType type;
        TrackEntry* entry;
        Event* event;
    };

    Animation* findAnimation(const String& name) const;
    bool trackAllowed(std::size_t trackIndex) const;
    void setCurrent(std::size_t trackIndex, TrackEntry* entry);
    void disposeQueue(TrackEntry* entry);
    void retire(TrackEntry* entry);
    void queueTrackEvents(TrackEntry& entry);
    void queueEvents(TrackEntry& entry, float after, float upTo);
    void drain();
    static void destroy(TrackEntry* entry);

    AnimationStateData* data;
    AnimationStateListenerObject* listener = nullptr;
    std::vector<TrackEntry*> tracks;
    std::deque<Notification> notifications;
    std::vector<std::unique_ptr<Event>> firedEvents;
    bool draining = false;
};

}  // namespace spine
