/*
 * Plays animations on numbered tracks, with a queue behind each current entry and a fade from the
 * entry it replaced. update() advances the times and swaps in queued entries; apply() then poses
 * the skeleton and gathers the events passed since the last apply. Neither calls the listener
 * directly: everything goes into the notifications queue, which drain() delivers in order. Entries
 * leaving a track are deleted only when their Dispose notification is drained, so pointers in
 * earlier notifications stay valid.
 */
#include "External/spine/AnimationState.h"

#include <algorithm>
#include <cmath>

#include "External/spine/Animation.h"
#include "External/spine/Skeleton.h"
#include "Foundation/ZPMessages.h"

namespace spine {

namespace {
// A long frame over a short loop fires each pass's events, up to this many passes.
constexpr int kMaxPassesPerApply = 64;
}

float AnimationStateData::getMix(Animation*, Animation*) const
{
    // The pair of animations is ignored; one mix time serves all transitions.
    return defaultMix;
}

float TrackEntry::getAnimationTime() const
{
    return animation->animationTime(trackTime, loop);
}

AnimationState::AnimationState(AnimationStateData* stateData) : data(stateData)
{
    // Null data is tolerated: lookups by name then find nothing, and transitions cut without a
    // fade.
    if (!data)
        ZPLogMessage("spine::AnimationState: no animation state data");
}

AnimationState::~AnimationState()
{
    for (TrackEntry* entry : tracks)
        destroy(entry);
    // Retired entries hang on no track any more and are reachable only through their pending
    // Dispose. Other notification types are skipped, since they would name the same entry a second
    // time.
    for (const Notification& notification : notifications)
        if (notification.type == EventType_Dispose)
            delete notification.entry;
}

void AnimationState::destroy(TrackEntry* entry)
{
    while (entry) {
        // Recursion follows the fade source and the loop follows the queue. The listener is not
        // told.
        destroy(entry->mixingFrom);
        TrackEntry* next = entry->next;
        delete entry;
        entry = next;
    }
}

Animation* AnimationState::findAnimation(const String& name) const
{
    Animation* animation = data && data->getSkeletonData() ? data->getSkeletonData()->findAnimation(name) : nullptr;
    if (!animation)
        ZPLogMessage("spine::AnimationState: no animation named " + name.str());
    return animation;
}

bool AnimationState::trackAllowed(std::size_t trackIndex) const
{
    // setCurrent() resizes tracks to index + 1, so this bound also limits how far the vector can
    // grow.
    if (trackIndex < kMaxTracks)
        return true;
    ZPLogMessage("spine::AnimationState: track " + std::to_string(trackIndex) + " is out of range");
    return false;
}

TrackEntry* AnimationState::getCurrent(std::size_t trackIndex) const
{
    return trackIndex < tracks.size() ? tracks[trackIndex] : nullptr;
}

// The old entry's queue must be unhooked or disposed of beforehand, as it is not carried over to
// the new entry. The listener hears Interrupt for the old entry before Start for the new one.
void AnimationState::setCurrent(std::size_t trackIndex, TrackEntry* entry)
{
    if (tracks.size() <= trackIndex)
        tracks.resize(trackIndex + 1, nullptr);
    TrackEntry* current = tracks[trackIndex];
    tracks[trackIndex] = entry;
    if (current) {
        notifications.push_back({EventType_Interrupt, current, nullptr});
        if (current->trackLast < 0) {
            // Never shown: nothing to fade from but what it was fading from.
            entry->mixingFrom = current->mixingFrom;
            // Cleared so that retire() does not also end the fade source just handed to the new
            // entry.
            current->mixingFrom = nullptr;
            retire(current);
        } else {
            // A fade has a single source: if a third animation arrives in the middle of a fade,
            // the first is dropped at once and only the second fades out.
            if (current->mixingFrom) {
                retire(current->mixingFrom);
                current->mixingFrom = nullptr;
            }
            entry->mixingFrom = current;
            entry->mixTime = 0;
            entry->mixDuration = data ? data->getMix(current->animation, entry->animation) : 0;
            if (entry->mixDuration <= 0) {
                entry->mixingFrom = nullptr;
                retire(current);
            }
        }
    }
    notifications.push_back({EventType_Start, entry, nullptr});
}

// Queued entries never started, so they get Dispose without an Interrupt or End.
void AnimationState::disposeQueue(TrackEntry* entry)
{
    TrackEntry* queued = entry->next;
    entry->next = nullptr;
    while (queued) {
        TrackEntry* following = queued->next;
        queued->next = nullptr;
        notifications.push_back({EventType_Dispose, queued, nullptr});
        queued = following;
    }
}

// Only queues notifications; drain() does the deleting. The caller must drop its own pointer to
// the entry, or it would dangle after the next drain.
void AnimationState::retire(TrackEntry* entry)
{
    notifications.push_back({EventType_End, entry, nullptr});
    if (entry->mixingFrom) {
        retire(entry->mixingFrom);
        entry->mixingFrom = nullptr;
    }
    disposeQueue(entry);
    notifications.push_back({EventType_Dispose, entry, nullptr});
}

TrackEntry* AnimationState::setAnimation(std::size_t trackIndex, const String& animationName, bool loop)
{
    Animation* animation = findAnimation(animationName);
    return animation ? setAnimation(trackIndex, animation, loop) : nullptr;
}

TrackEntry* AnimationState::setAnimation(std::size_t trackIndex, Animation* animation, bool loop)
{
    if (!animation || !trackAllowed(trackIndex))
        return nullptr;
    // The old entry may live on as the fade source, so its queue has to go now.
    if (TrackEntry* current = getCurrent(trackIndex))
        disposeQueue(current);
    TrackEntry* entry = new TrackEntry(animation, trackIndex, loop);
    setCurrent(trackIndex, entry);
    drain();
    return entry;
}

TrackEntry* AnimationState::addAnimation(std::size_t trackIndex, const String& animationName, bool loop, float delay)
{
    Animation* animation = findAnimation(animationName);
    return animation ? addAnimation(trackIndex, animation, loop, delay) : nullptr;
}

TrackEntry* AnimationState::addAnimation(std::size_t trackIndex, Animation* animation, bool loop, float delay)
{
    if (!animation || !trackAllowed(trackIndex))
        return nullptr;
    // NaN or infinity counts as 0, which starts at once on an empty track and otherwise follows
    // the last entry.
    if (!std::isfinite(delay))
        delay = 0;
    TrackEntry* entry = new TrackEntry(animation, trackIndex, loop);
    TrackEntry* last = getCurrent(trackIndex);
    // On an empty track the entry becomes current right away and Start is sent now, though apply()
    // skips it until its delay has run out.
    if (!last) {
        setCurrent(trackIndex, entry);
        entry->delay = std::max(delay, 0.0f);
        drain();
        return entry;
    }
    while (last->next)
        last = last->next;
    last->next = entry;
    // A delay of 0 or less counts from the end of the last entry, minus the mix time so the fade
    // finishes there. A loop of 2 seconds at track time 5 ends its pass at 6; with a mix of 0.25
    // the new entry starts at 5.75.
    if (delay <= 0) {
        const float duration = last->animation->getDuration();
        if (duration > 0) {
            delay += last->loop ? duration * (1 + std::floor(last->trackTime / duration))
                                : std::max(duration, last->trackTime);
            delay -= data ? data->getMix(last->animation, animation) : 0;
        } else {
            delay += last->trackTime;
        }
    }
    entry->delay = std::max(delay, 0.0f);
    return entry;
}

void AnimationState::clearTracks()
{
    // Listeners hear about it once every track is empty.
    const bool wasDraining = draining;
    // Makes the drain() inside clearTrack() return at once.
    draining = true;
    for (std::size_t i = 0; i < tracks.size(); ++i)
        clearTrack(i);
    tracks.clear();
    // When a listener made this call, the flag stays set and the outer drain() delivers what was
    // queued.
    draining = wasDraining;
    drain();
}

void AnimationState::clearTrack(std::size_t trackIndex)
{
    if (trackIndex >= tracks.size() || !tracks[trackIndex])
        return;
    TrackEntry* entry = tracks[trackIndex];
    // Emptied before drain(), so a listener that asks for the track's current entry no longer gets
    // this one. The skeleton's pose is not reset.
    tracks[trackIndex] = nullptr;
    retire(entry);
    drain();
}

void AnimationState::update(float delta)
{
    // Written as a negation so that NaN is caught along with zero and negative steps.
    if (!(delta > 0) || !std::isfinite(delta))
        delta = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        TrackEntry* entry = tracks[i];
        if (!entry)
            continue;
        float step = delta;
        if (entry->delay > 0) {
            entry->delay -= step;
            if (entry->delay > 0)
                continue;
            // Only the time beyond the delay counts: a delay of 0.3 with a step of 0.5 moves the
            // track by 0.2.
            step = -entry->delay;
            entry->delay = 0;
        }
        entry->trackTime += step;
        if (entry->mixingFrom) {
            entry->mixingFrom->trackTime += step;
            entry->mixTime += step;
        }
        // The next entry's delay is measured on this entry's track time. The surplus carries over:
        // at 2.1 with a delay of 2 the next one starts at 0.1. Looping lets several short entries
        // pass in one step, and those passed over are never applied and fire no events.
        while (entry->next && entry->trackTime >= entry->next->delay) {
            TrackEntry* next = entry->next;
            // Unhooked first, or retiring the old entry would dispose of the one taking over.
            entry->next = nullptr;
            const float overflow = entry->trackTime - next->delay;
            next->delay = 0;
            next->trackTime = overflow;
            setCurrent(i, next);
            // Must follow setCurrent(), which resets mixTime to 0.
            next->mixTime = overflow;
            entry = next;
        }
    }
    drain();
}

bool AnimationState::apply(Skeleton& skeleton)
{
    bool applied = false;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        TrackEntry* entry = tracks[i];
        if (!entry || entry->delay > 0)
            continue;
        TrackEntry* from = entry->mixingFrom;
        // The new entry's weight: 0.1 seconds into a mix of 0.4 gives 0.25, leaving 0.75 for the
        // old one.
        const float mix = !from ? 1.0f : entry->mixDuration > 0 ? std::min(1.0f, entry->mixTime / entry->mixDuration) : 1.0f;
        if (!applied) {
            // The lowest track poses from setup, so what fades out returns to setup and two
            // animations keying the same value mix linearly.
            entry->animation->setToSetupPose(skeleton);
            if (from)
                from->animation->setToSetupPose(skeleton);
        }
        const MixBlend blend = applied ? MixBlend_Replace : MixBlend_Add;
        if (from) {
            // Attachments cannot be mixed, so only the incoming animation sets them. The outgoing
            // one fires no events either.
            from->animation->apply(skeleton, from->trackTime, from->loop, 1 - mix, blend, false);
            from->trackLast = from->trackTime;
            // Retired once applied at no weight, so what only it keyed has reached setup.
            if (mix >= 1) {
                entry->mixingFrom = nullptr;
                retire(from);
            }
        }
        entry->animation->apply(skeleton, entry->trackTime, entry->loop, mix, blend, true);
        applied = true;

        // Has to run before trackLast moves up, since it reports what lies between trackLast and
        // trackTime.
        queueTrackEvents(*entry);
        const float duration = entry->animation->getDuration();
        const bool finished = !entry->loop && entry->trackTime >= duration;
        entry->trackLast = entry->trackTime;
        // With an entry queued behind it, a finished one stays and holds its last pose until
        // update() swaps it out.
        if (finished && !entry->next) {
            // Played once: the pose holds and the track is free.
            tracks[i] = nullptr;
            retire(entry);
        }
    }
    drain();
    return applied;
}

void AnimationState::queueTrackEvents(TrackEntry& entry)
{
    const float duration = entry.animation->getDuration();
    const float last = entry.trackLast, now = entry.trackTime;
    if (!entry.loop || duration <= 0) {
        queueEvents(entry, last, std::min(now, std::max(duration, 0.0f)));
        // True only for the apply that crosses the end, so Complete is sent once even if the entry
        // stays on the track.
        if (last < duration && now >= duration)
            notifications.push_back({EventType_Complete, &entry, nullptr});
        return;
    }
    const double firstPass = last < 0 ? 0 : std::floor(static_cast<double>(last) / duration);
    const double lastPass = std::floor(static_cast<double>(now) / duration);
    // Counted in whole passes so a tiny duration cannot stall the loop on float precision.
    int passes = static_cast<int>(std::min(lastPass - firstPass, static_cast<double>(kMaxPassesPerApply)));
    float after = last < 0 || lastPass - firstPass > kMaxPassesPerApply
                      ? -1.0f
                      : static_cast<float>(last - firstPass * duration);
    // With duration 2, last 1.5 and now 4.5, passes is 2 and the windows are 1.5 to 2, the whole
    // pass, then the start to 0.5, with a Complete after each of the first two.
    for (; passes >= 0; --passes) {
        // -1 so a key at 0 fires when a pass begins.
        const float upTo = passes == 0 ? static_cast<float>(now - lastPass * duration) : duration;
        queueEvents(entry, after, upTo);
        if (passes > 0)
            notifications.push_back({EventType_Complete, &entry, nullptr});
        after = -1;
    }
}

void AnimationState::queueEvents(TrackEntry& entry, float after, float upTo)
{
    std::vector<const EventKey*> keys;
    entry.animation->collectEvents(after, upTo, keys);
    for (const EventKey* key : keys) {
        auto event = std::make_unique<Event>(key->time, *key->data, key->values);
        // The notification holds a plain pointer; firedEvents owns the event and keeps it alive
        // until drain() has emptied the queue.
        notifications.push_back({EventType_Event, &entry, event.get()});
        firedEvents.push_back(std::move(event));
    }
}

void AnimationState::drain()
{
    // A listener may call back into the state; what that queues is picked up by the loop already
    // running, after the notifications ahead of it.
    if (draining)
        return;
    draining = true;
    while (!notifications.empty()) {
        // Copied and popped before the callback, which may itself add to the queue.
        Notification notification = notifications.front();
        notifications.pop_front();
        if (listener)
            listener->callback(this, notification.type, notification.entry, notification.event);
        // Deleted after the callback, so the listener can still read the entry during Dispose but
        // must not keep it.
        if (notification.type == EventType_Dispose)
            delete notification.entry;
    }
    firedEvents.clear();
    draining = false;
}

}  // namespace spine
