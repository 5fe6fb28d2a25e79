// Where a carousel's visible entries stand for its offset, and how the offset moves: finger,
// coasting, snapping and the automatic spin.

#include <algorithm>
#include <cmath>

#include "SceneGraph/ZPTouchController.h"
#include "Widgets/CarouselItem.h"
#include "Widgets/NodeCarousel.h"

namespace node_carousel_spin_detail {
constexpr float kResumeAfterTouchSeconds = 10.0f;
constexpr float kTapTravel = 3.0f;
constexpr float kMaxFingerLap = 0.1f;
constexpr float kFarBrightness = 0.4f;
constexpr float kLeavingFadeEnd = 0.75f;

// value modulo n, in 0 .. n - 1 also for a negative value.
int wrapIndex(long long value, int n)
{
    const long long r = value % n;
    return static_cast<int>(r < 0 ? r + n : r);
}
} // namespace node_carousel_spin_detail

std::vector<CarouselItemTracker> NodeCarousel::getActiveItems() const
{
    using namespace node_carousel_spin_detail;
    std::vector<CarouselItemTracker> trackers;
    const int n = static_cast<int>(entries.size());
    if (n == 0)
        return trackers;
    const int places = numItemsToShow;
    const float o = spinOffset;
    const long long c = static_cast<long long>(std::ceil(o));
    const float f = o - std::floor(o);
    const int first = f > 0.0f ? 1 : 0;
    for (int i = first; i <= places; ++i) {
        const int k = i - first;
        const float t = (static_cast<float>(i) - f) / static_cast<float>(places);
        float brightness = kFarBrightness;
        if (k == 0)
            brightness = f == 0.0f ? 1.0f : f + kFarBrightness * (1.0f - f);
        zcore::Vec4 colour(1.0f * (1.0f - t) + farColour.x * t, 1.0f * (1.0f - t) + farColour.y * t,
                           1.0f * (1.0f - t) + farColour.z * t, 1.0f * (1.0f - t) + farColour.w * t);
        colour.x *= brightness;
        colour.y *= brightness;
        colour.z *= brightness;
        if (i == places)
            colour.w *= f;
        const zcore::Vec3 position(startPoint.x * (1.0f - t) + endPoint.x * t, startPoint.y * (1.0f - t) + endPoint.y * t,
                                   startPoint.z * (1.0f - t) + endPoint.z * t);
        trackers.emplace_back(wrapIndex(c + k, n), colour, position);
    }
    if (f > 0.0f && f < kLeavingFadeEnd) {
        const zcore::Vec3 position(startPoint.x - entryStep.x * f, startPoint.y - entryStep.y * f,
                                   startPoint.z - entryStep.z * f);
        trackers.emplace_back(wrapIndex(c - 1, n), zcore::Vec4(1.0f, 1.0f, 1.0f, std::min(2.0f * (kLeavingFadeEnd - f), 1.0f)),
                              position);
    }
    return trackers;
}

void NodeCarousel::updateCarousel(float seconds)
{
    const std::vector<CarouselItemTracker> trackers = getActiveItems();
    if (!trackers.empty()) {
        removeUnneededNodes(trackers);
        addNeededNodes(trackers);
        setupNodeProperties(trackers);
    }
    spinStep(seconds);
}

void NodeCarousel::spinStep(float seconds)
{
    using namespace node_carousel_spin_detail;
    if (touching) {
        autoSpinActive = false;
        autoSpinPending = true;
        autoSpinTimer = 0.0f;
        autoSpinWait = kResumeAfterTouchSeconds;
    } else if (autoSpinPending && !autoSpinActive) {
        autoSpinTimer += seconds;
        if (autoSpinTimer >= autoSpinWait && previewsLoaded()) {
            autoSpinActive = true;
            autoSpinPending = false;
            autoSpinTimer = 0.0f;
            autoSpinWait = 0.0f;
        }
    }

    if (autoSpinActive) {
        spinOffset += autoSpinSpeed * seconds;
    } else {
        if (touching) {
            const float lap = touchTimer.GetElapsedTime();
            spinVelocity -= std::min(lap, kMaxFingerLap) * spinVelocity * fingerAcceleration;
        }
        const float g = static_cast<float>(std::pow(2.718281828459045, -static_cast<double>(spinDrag) * seconds));
        spinVelocity = spinVelocity * g;
        spinOffset += spinVelocity * (1.0f - g) / spinDrag;
        if (!touching) {
            const float d = spinOffset - std::trunc(spinOffset);
            if (d < 0.5f)
                spinVelocity -= snapForce * seconds * 2.0f * d;
            else
                spinVelocity += snapForce * seconds * 2.0f * (1.0f - d);
        }
    }

    // Once per frame: a fling of more than a whole turn is wrapped over several frames.
    const float n = static_cast<float>(entries.size());
    if (spinOffset >= n)
        spinOffset -= n;
    else if (spinOffset < 0.0f)
        spinOffset += n;
}

void NodeCarousel::touchEventWithTouchInfo(const TouchInformation* touch)
{
    using namespace node_carousel_spin_detail;
    if (!touch)
        return;
    const zcore::Vec3 point(touch->location.x, -touch->location.y, 0.0f);
    switch (touch->touchState) {
    case TouchInformation::TouchDown:
        touching = true;
        lastTouchPoint = point;
        dragDistance = 0.0f;
        spinVelocity = 0.0f;
        touchTimer.Reset();
        break;
    case TouchInformation::TouchMove: {
        const float lap = touchTimer.GetElapsedTime();
        if (lap == 0.0f)
            return;
        const zcore::Vec3 d(lastTouchPoint.x - point.x, lastTouchPoint.y - point.y, 0.0f);
        dragDistance += std::sqrt(d.x * d.x + d.y * d.y);
        lastTouchPoint = point;
        const float axisLength2 = axis.x * axis.x + axis.y * axis.y + axis.z * axis.z;
        const float along = axisLength2 == 0.0f ? 0.0f : (d.x * axis.x + d.y * axis.y + d.z * axis.z) / axisLength2;
        const zcore::Vec3 q(axis.x * along, axis.y * along, axis.z * along);
        const float s = directionBetweenPoint(axis, q);
        const float qLength = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
        const float target = s * (qLength / lap) * movementMultiplier;
        spinVelocity += fingerAcceleration * lap * (target - spinVelocity);
        break;
    }
    case TouchInformation::TouchUp:
        touching = false;
        if (dragDistance < kTapTravel && tapHandler)
            tapHandler(getCarouselFocusItem());
        break;
    default:
        break;
    }
}

int NodeCarousel::getCarouselFocusPosition() const
{
    const float o = spinOffset;
    int p = static_cast<int>(std::trunc(o));
    if (o - std::trunc(o) > 0.5f)
        ++p;
    const int n = static_cast<int>(entries.size());
    if (p >= n)
        p -= n;
    return p;
}

std::shared_ptr<CarouselItem> NodeCarousel::getCarouselFocusItem() const
{
    const int p = getCarouselFocusPosition();
    if (p < 0 || p >= static_cast<int>(entries.size()))
        return nullptr;
    return entries[static_cast<std::size_t>(p)];
}

float NodeCarousel::getCarouselOffset() const
{
    const float f = spinOffset - std::trunc(spinOffset);
    return f < 0.5f ? f : f - 1.0f;
}

void NodeCarousel::pauseAutoSpinFor(float seconds)
{
    autoSpinActive = false;
    autoSpinPending = true;
    autoSpinTimer = 0.0f;
    autoSpinWait = seconds;
}

float NodeCarousel::directionBetweenPoint(const zcore::Vec3& a, const zcore::Vec3& b)
{
    const float lengths = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z) * std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z;
    return dot / (lengths == 0.0f ? 1.0f : lengths);
}
