/*
 * Samples keyed values at a time and blends them into a skeleton's bones and slots.
 * Animation::apply turns the track time into a time within the animation and passes it to the
 * timelines in the order they were added. Bone and colour timelines interpolate through
 * CurveTimeline::sample and mix with blendValue, while attachments switch without mixing. Lookups
 * are binary searches, so key times must be in ascending order. Timelines whose bone or slot index
 * is out of range do nothing.
 */
#include "External/spine/Animation.h"

#include <algorithm>
#include <cmath>

#include "External/spine/Skeleton.h"

namespace spine {

namespace {

// The shortest turn, in (-180, 180].
float wrapDegrees(float degrees)
{
    // fmod keeps the sign and leaves a value between -360 and 360, so one correction is enough:
    // 350 becomes -10, -190 becomes 170, and -180 becomes 180.
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180)
        degrees -= 360;
    else if (degrees <= -180)
        degrees += 360;
    return degrees;
}

// For angles the difference is wrapped, not the result, so a rotation may leave the (-180, 180]
// range. With pose 10, setup 0, value 20 and alpha 0.5, Setup gives 10, Add gives 20 and Replace
// gives 15.
float blendValue(float pose, float setup, float value, float alpha, MixBlend blend, bool angular)
{
    switch (blend) {
    case MixBlend_Setup:
        return setup + (angular ? wrapDegrees(value - setup) : value - setup) * alpha;
    case MixBlend_Add:
        return pose + (angular ? wrapDegrees(value - setup) : value - setup) * alpha;
    case MixBlend_Replace:
        return pose + (angular ? wrapDegrees(value - pose) : value - pose) * alpha;
    }
    return pose;
}

}  // namespace

float Curve::apply(float percent) const
{
    if (kind == Stepped)
        return 0;
    if (kind == Linear)
        return percent;
    // x(t) rises with t when the control xs lie in [0, 1], so bisection finds t for x.
    const float x1 = std::clamp(cx1, 0.0f, 1.0f), x2 = std::clamp(cx2, 0.0f, 1.0f);
    // One coordinate of the cubic with its end points fixed at 0 and 1; the same formula serves x
    // and y.
    auto bezier = [](float t, float p1, float p2) {
        const float u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    float low = 0, high = 1, t = percent;
    // Each pass halves the interval, so 24 passes bring t to about the precision of a float.
    for (int i = 0; i < 24; ++i) {
        t = (low + high) / 2;
        (bezier(t, x1, x2) < percent ? low : high) = t;
    }
    // The control ys are not clamped, so an easing may overshoot below 0 or above 1.
    return bezier(t, cy1, cy2);
}

void CurveTimeline::addFrame(float time, const float* frameValues, const Curve& curve)
{
    times.push_back(time);
    // Values lie flat, channels per frame, so frame i starts at i * channels. The caller must pass
    // at least that many floats.
    values.insert(values.end(), frameValues, frameValues + channels);
    curves.push_back(curve);
}

bool CurveTimeline::sample(float time, float* out, bool angular) const
{
    if (times.empty() || time < times.front())
        return false;
    // First frame after time; the one before it is the frame we are in.
    std::size_t next = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    // The check above guarantees next is at least 1, so this cannot wrap below zero. With keys at
    // 0, 1 and 2, time 1.5 gives frame 1, and so does exactly 1.
    std::size_t frame = next - 1;
    const float* from = &values[frame * channels];
    // Past the last key there is nothing to move toward, so its values hold just as in a stepped
    // frame.
    if (next >= times.size() || curves[frame].kind == Curve::Stepped) {
        std::copy(from, from + channels, out);
        return true;
    }
    const float* to = &values[next * channels];
    const float span = times[next] - times[frame];
    const float percent = curves[frame].apply(span > 0 ? (time - times[frame]) / span : 0);
    // Angles take the short way round: from 170 to -170 is a turn of 20, so halfway gives 180
    // rather than 0.
    for (std::size_t i = 0; i < channels; ++i)
        out[i] = from[i] + (angular ? wrapDegrees(to[i] - from[i]) : to[i] - from[i]) * percent;
    return true;
}

void BoneTimeline::apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const
{
    if (target >= skeleton.getBones().size())
        return;
    Bone& bone = *skeleton.getBones()[target];
    const BoneData& setup = bone.getData();
    float keyed[2] = {0, 0};
    if (!sample(time, keyed, kind == Rotate)) {
        // Before the first key only Setup writes anything; Add and Replace leave the pose to
        // whatever set it earlier.
        if (blend == MixBlend_Setup)
            setToSetupPose(skeleton);
        return;
    }
    // Rotation and translation keys are offsets from the setup pose, scale keys are factors of it.
    // A setup scale of 2 keyed with 1.5 aims at 3.
    switch (kind) {
    case Rotate:
        bone.setRotation(blendValue(bone.getRotation(), setup.rotation, setup.rotation + keyed[0], alpha, blend, true));
        break;
    case Translate:
        bone.setX(blendValue(bone.getX(), setup.x, setup.x + keyed[0], alpha, blend, false));
        bone.setY(blendValue(bone.getY(), setup.y, setup.y + keyed[1], alpha, blend, false));
        break;
    case Scale:
        bone.setScaleX(blendValue(bone.getScaleX(), setup.scaleX, setup.scaleX * keyed[0], alpha, blend, false));
        bone.setScaleY(blendValue(bone.getScaleY(), setup.scaleY, setup.scaleY * keyed[1], alpha, blend, false));
        break;
    }
}

void BoneTimeline::setToSetupPose(Skeleton& skeleton) const
{
    if (target >= skeleton.getBones().size())
        return;
    Bone& bone = *skeleton.getBones()[target];
    const BoneData& setup = bone.getData();
    switch (kind) {
    case Rotate:
        bone.setRotation(setup.rotation);
        break;
    case Translate:
        bone.setX(setup.x);
        bone.setY(setup.y);
        break;
    case Scale:
        bone.setScaleX(setup.scaleX);
        bone.setScaleY(setup.scaleY);
        break;
    }
}

void ColorTimeline::apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const
{
    if (target >= skeleton.getSlots().size())
        return;
    Slot& slot = *skeleton.getSlots()[target];
    float keyed[4];
    if (!sample(time, keyed, false)) {
        if (blend == MixBlend_Setup)
            setToSetupPose(skeleton);
        return;
    }
    Color& pose = slot.getColor();
    const Color& setup = slot.getData().getColor();
    // Unlike bone keys, colour keys are absolute values and are not combined with the setup colour
    // first.
    pose.set(blendValue(pose.r, setup.r, keyed[0], alpha, blend, false),
             blendValue(pose.g, setup.g, keyed[1], alpha, blend, false),
             blendValue(pose.b, setup.b, keyed[2], alpha, blend, false),
             blendValue(pose.a, setup.a, keyed[3], alpha, blend, false));
}

void ColorTimeline::setToSetupPose(Skeleton& skeleton) const
{
    if (target < skeleton.getSlots().size())
        skeleton.getSlots()[target]->getColor() = skeleton.getSlots()[target]->getData().getColor();
}

void AttachmentTimeline::addFrame(float time, const String& attachmentName)
{
    times.push_back(time);
    names.push_back(attachmentName);
}

void AttachmentTimeline::apply(Skeleton& skeleton, float time, float, MixBlend blend) const
{
    if (slot >= skeleton.getSlots().size())
        return;
    if (times.empty() || time < times.front()) {
        // Add also resets here, unlike in the bone and colour timelines; only Replace keeps the
        // attachment already in the slot.
        if (blend != MixBlend_Replace)
            setToSetupPose(skeleton);
        return;
    }
    std::size_t frame = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
    skeleton.getSlots()[slot]->setAttachment(skeleton.getAttachment(slot, names[frame]));
}

void AttachmentTimeline::setToSetupPose(Skeleton& skeleton) const
{
    if (slot >= skeleton.getSlots().size())
        return;
    Slot& target = *skeleton.getSlots()[slot];
    target.setAttachment(skeleton.getAttachment(slot, target.getData().getAttachmentName()));
}

// The animation owns its timelines, so a timeline must not be added twice or deleted elsewhere.
Animation::~Animation()
{
    for (Timeline* timeline : timelines)
        delete timeline;
    for (Timeline* timeline : attachmentTimelines)
        delete timeline;
}

void Animation::addTimeline(Timeline* timeline, bool isAttachmentTimeline)
{
    // The duration is read once, at this moment, so frames added to the timeline later do not
    // lengthen the animation.
    duration = std::max(duration, timeline->getDuration());
    (isAttachmentTimeline ? attachmentTimelines : timelines).push_back(timeline);
}

void Animation::addEvent(const EventKey& key)
{
    duration = std::max(duration, key.time);
    // Keeps events sorted by time, with equal times in the order they were added. Inserting can
    // move the keys, so pointers from collectEvents() do not survive it.
    auto at = std::upper_bound(events.begin(), events.end(), key.time,
                               [](float time, const EventKey& other) { return time < other.time; });
    events.insert(at, key);
}

float Animation::animationTime(float time, bool loop) const
{
    if (duration <= 0)
        return 0;
    // With duration 2, time 5 gives 1 and time 4 gives 0, so a loop shows its start, not its end,
    // at the exact boundary. Negative times count as 0.
    if (loop)
        return std::fmod(std::max(time, 0.0f), duration);
    return std::clamp(time, 0.0f, duration);
}

void Animation::apply(Skeleton& skeleton, float time, bool loop, float alpha, MixBlend blend, bool applyAttachments) const
{
    const float at = animationTime(time, loop);
    for (const Timeline* timeline : timelines)
        timeline->apply(skeleton, at, alpha, blend);
    if (applyAttachments)
        for (const Timeline* timeline : attachmentTimelines)
            timeline->apply(skeleton, at, alpha, blend);
}

// Attachment timelines are left out, so slots keep the attachment they show.
void Animation::setToSetupPose(Skeleton& skeleton) const
{
    for (const Timeline* timeline : timelines)
        timeline->setToSetupPose(skeleton);
}

void Animation::collectEvents(float after, float upTo, std::vector<const EventKey*>& out) const
{
    // The window is open at the start and closed at the end, so adjoining windows report a key
    // exactly once. Passing a negative after includes a key at time 0.
    for (const EventKey& key : events)
        if (key.time > after && key.time <= upTo)
            out.push_back(&key);
}

}  // namespace spine
