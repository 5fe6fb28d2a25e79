// The collection viewer's scroll model and scroll bar.

#include <cmath>

#include "Actions/ZPInterpolate.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/ZPScrollMotion.h"
#include "Widgets/ZPWidgetValues.h"

using nlohmann::json;

namespace collection_viewer_scroll_detail {
// Seconds on the indicator's clock: it rises until 0.5, stays full until 1.5 and is gone at 2.5.
constexpr float kFadeIn = 0.5f;
constexpr float kHold = 1.0f;
constexpr float kFadeOut = 1.0f;

float signOf(float value) { return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f); }

// The touch point in world units: x from the left edge of node's render rectangle, y from its centre.
zcore::Vec2 touchFromCentre(const NodeBase& node, const TouchInformation& touch)
{
    const zcore::Vec2 world = ZPScrollMotion::touchPointInWorld(node, touch);
    const zcore::Rect bounds = node.getRenderBoundingRect();
    return zcore::Vec2(world.x - bounds.origin.x, world.y - (bounds.origin.y + bounds.size.height * 0.5f));
}
} // namespace collection_viewer_scroll_detail

using namespace collection_viewer_scroll_detail;

// An auto move takes over completely while it runs: decay, folding, sway and twist are skipped.
// Otherwise velocity is a distance per call, not per second, so pos gains it unscaled.
void NodeCollectionViewer::advancePhysicsByTime(float seconds)
{
    if (totalItems == 0)
        return;
    if (autoMoving) {
        autoMoveElapsed += autoMoveTimer.GetElapsedTime();
        float t = autoMoveElapsed / autoMoveDuration;
        if (t >= 1.0f) {
            autoMoving = false;
            t = 1.0f;
        }
        const float e = ZPInterpolate::GetInterpolatedValue(t, IN_SSUp);
        pos = autoMoveFrom * (1.0f - e) + e * autoMoveTo;
        return;
    }
    velocity = ZPScrollMotion::decayStep(velocity, seconds);
    if (!touchHeld && velocity != 0.0f)
        pos += velocity;
    // minPos serves as the lower limit and -minPos as the length of one lap, so minPos has to be
    // zero or negative.
    pos = ZPScrollMotion::foldDownInto(pos, 0.0f, -minPos);
    pos = ZPScrollMotion::foldUpInto(pos, minPos, -minPos);

    const double dt = seconds;
    double excess = 0.0;
    if (velocity >= 10.0f)
        excess = velocity - 10.0;
    else if (velocity <= -10.0f)
        excess = velocity + 10.0;
    // Both sways chase the part of velocity beyond 10 in either direction, the fast one at twice
    // the rate. From rest with velocity 16 and dt 0.02, excess is 6, slow becomes 0.12 and fast
    // 0.24.
    swayVelocitySlow = static_cast<float>(excess * dt + (1.0 - dt) * swayVelocitySlow);
    swayVelocityFast = static_cast<float>(2.0 * excess * dt + (1.0 - 2.0 * dt) * swayVelocityFast);
    if (!touchHeld)
        twistAngle *= 0.92f;
}

// Sideways drag has to add up to more than 20 before it counts. dragX then restarts at zero, so
// the twist grows from nothing instead of jumping by the distance already covered.
void NodeCollectionViewer::handleXDrag(const TouchInformation& touch)
{
    dragX += touch.delta.x;
    if (horizontalDrag) {
        const float turn = ZPInterpolate::GetInterpolatedValue(
            ZPInterpolate::GetInterpolatedValue(
                ZPInterpolate::GetInterpolatedValue(std::fabs(dragX) / 900.0f, IN_FSUp), IN_FSUp),
            IN_FSUp);
        twistAngle = signOf(dragX) * turn * 7.0f;
    } else if (std::fabs(dragX) > 20.0f) {
        horizontalDrag = true;
        dragX = 0.0f;
    }
}

// Velocity mixes one fifth new movement with four fifths old, and pos moves by that mix, not by
// the finger's own delta. From rest, steady deltas of 10 move the list 2, then 3.6, then 4.88.
void NodeCollectionViewer::handleYDrag(const TouchInformation& touch)
{
    const double dy = touch.delta.y;
    velocity = static_cast<float>(0.2 * dy + 0.8 * velocity);
    pos += velocity;
    dragY += touch.delta.y;
    if (!verticalDrag && std::fabs(dragY) > 6.0f) {
        verticalDrag = true;
        dragY = 0.0f;
    }
}

// Works out the two stops for clampPositionIfNeeded. clampMin is folded with the same limits as
// pos, so the two can be compared directly.
void NodeCollectionViewer::calculateClampingIfNeeded()
{
    if (!clampMovement || minPos == 0.0f)
        return;
    float c = halfNodeHeight - verticalMargin;
    c = ZPScrollMotion::foldDownInto(c, 0.0f, -minPos);
    c = ZPScrollMotion::foldUpInto(c, minPos, -minPos);
    clampMin = c;
    // Equal stops mark content that fits, which placeScrollIndicator tests for. Otherwise, minPos
    // -3000, nodeHeight 1000, verticalMargin 50 and maxYSpace 100 put clampMax 50 + 3000 - 1000 -
    // 100 + 10 = 1960 above clampMin.
    if (contentLength < nodeHeight)
        clampMax = clampMin;
    else
        clampMax = verticalMargin + (clampMin - minPos - nodeHeight - maxYSpace) + 0.01f * nodeHeight;
}

void NodeCollectionViewer::clampPositionIfNeeded()
{
    if (!clampMovement)
        return;
    if (pos < clampMin)
        pos = clampMin;
    if (pos > clampMax)
        pos = clampMax;
    if (scrubPosition < clampMin)
        scrubPosition = clampMin;
    if (scrubPosition > clampMax)
        scrubPosition = clampMax;
}

void NodeCollectionViewer::setPosition(float position)
{
    pos = position;
    velocity = 0.0f;
}

// Unlike setPosition this leaves a velocity, so the list coasts on after the jump. With
// halfNodeHeight 500 and a title at 1000, pos becomes 325 - 1000 - 360 = -1035.
void NodeCollectionViewer::setPositionToSection(int section)
{
    if (section < 0 || static_cast<std::size_t>(section) >= titleY.size()) {
        NodeBase::report("Tried to jump to a section without a header. This is not yet supported.");
        return;
    }
    pos = 0.65f * halfNodeHeight - titleY[static_cast<std::size_t>(section)] - 360.0f;
    velocity = 15.0f;
}

// pos changes on the next physics step, not here. Velocity is cleared because it does not decay
// during the move and would push the list on afterwards.
void NodeCollectionViewer::startAutoMove(float from, float to)
{
    autoMoveTimer.Reset();
    autoMoving = true;
    autoMoveFrom = from;
    autoMoveTo = to;
    autoMoveElapsed = 0.0f;
    velocity = 0.0f;
}

// ---- scroll bar ----

void NodeCollectionViewer::setupScrollIndicatorIfNeeded()
{
    if (!allowScroll)
        return;
    const double w = nodeWidth;
    const double h = nodeHeight;
    indicatorHeight = static_cast<float>(scrollBarSpriteWidthPercent / 100.0 * w / scrollBarSpriteAspectRatio);
    // An offset shortens the travel and leaves that much room free at one end, the top if it is
    // positive. With h 1000, offset 100 and indicatorHeight 100, g is 800 and the indicator's
    // centre runs from -450 to 350.
    const double g = h - std::fabs(static_cast<double>(scrollBarYOffset)) - indicatorHeight;
    indicatorBottom = static_cast<float>(-0.5 * g - 0.5 * scrollBarYOffset);
    indicatorTop = static_cast<float>(0.5 * g - 0.5 * scrollBarYOffset);
    const double x = scrollBarXPercent / 100.0 * w;
    const double b = scrollBarWidthPercent / 100.0 * w * 0.5;
    barTouchMinX = static_cast<float>(x - b);
    barTouchMaxX = static_cast<float>(x + b);
    scrollBase = clampMovement ? 0.0f : halfNodeHeight - verticalMargin;
    // The geometry above is refreshed on every call, but an existing indicator is kept.
    if (scrollIndicator)
        return;
    const std::string width = ZPWidgetValues::sixDecimals(scrollBarSpriteWidthPercent) + "%PSW";
    const json data = {
        {"Transformation",
         {{"Position", {{"X", ZPWidgetValues::sixDecimals(scrollBarXPercent) + "%PL"}, {"Y", "4%PT"}}},
          {"Scale", {{"X", width}, {"Y", width}}}}},
        {"LayerField", scrollBarDrawLayer},
        {"Sprite", scrollSprite},
        {"Color", {1, 1, 1, 0}}};
    scrollIndicator = ZPNodeFactory::createAndLoad<NodeBase>("Scroll", weak_from_this(), data);
    if (!scrollIndicator)
        return;
    const json label = {{"Transformation", {{"Position", {{"X", "-75%PL"}, {"Y", 0}}}}},
                        {"Text", "LEGENDARY"},
                        {"Font", "Bold"},
                        {"ShadowLength", 4},
                        {"FontSize", "14%PSH"},
                        {"TextAlignment", 2}};
    scrollText = ZPNodeFactory::createAndLoad<NodeTextLabel>("ScrollText", scrollIndicator, label);
}

void NodeCollectionViewer::animateScrollIndicator(float seconds)
{
    if (!allowScroll || !scrollIndicator)
        return;
    indicatorClock += seconds;
    const float m = scrollBarMaxOpacity;
    float alpha = 0.0f;
    if (indicatorClock < kFadeIn)
        alpha = indicatorClock / kFadeIn * m;
    else if (indicatorClock < kFadeIn + kHold)
        alpha = m;
    else if (indicatorClock < kFadeIn + kHold + kFadeOut)
        alpha = (1.0f - (indicatorClock - (kFadeIn + kHold)) / kFadeOut) * m;
    scrollIndicator->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, alpha));
}

// Both modes put low positions at the top: clampMin, or minPos in a looping list, gives
// indicatorTop. A looping list with minPos -1000 and c at -250 sits a quarter of the way up from
// the bottom.
void NodeCollectionViewer::placeScrollIndicator()
{
    if (!allowScroll)
        return;
    float c = (scrubbing ? scrubPosition : pos) - scrollBase;
    if (c < minPos)
        c -= minPos;
    const float range = indicatorTop - indicatorBottom;
    float y = indicatorTop;
    if (clampMovement) {
        // A list that fits has nowhere to go: the indicator stays at the top.
        if (clampMax != clampMin)
            y = (1.0f - (c - clampMin) / (clampMax - clampMin)) * range + indicatorBottom;
    } else if (minPos != 0.0f) {
        y = c / minPos * range + indicatorBottom;
    }
    if (y != lastIndicatorY) {
        lastIndicatorY = y;
        // Movement wakes the bar. A faded one starts from 0; one past 1.0 goes back to 0.5, full
        // opacity, and so stays lit while the list moves. A clock of 1.0 or less is left alone, so
        // the fade-in is not cut short.
        if (indicatorClock > kFadeIn + kHold + kFadeOut)
            indicatorClock = 0.0f;
        else if (indicatorClock > kHold)
            indicatorClock = kFadeIn;
    }
    if (scrollIndicator && scrollText) {
        scrollIndicator->getTransformation().position.y = y;
        scrollText->setRenderEnabled(scrubbing);
        if (scrubbing)
            scrollText->setText(getTitleForScrollPosition());
    }
}

bool NodeCollectionViewer::isTouchIsScrollBar(const TouchInformation& touch) const
{
    if (!allowScroll)
        return false;
    const float x = touchFromCentre(*this, touch).x;
    return x > barTouchMinX && x < barTouchMaxX;
}

float NodeCollectionViewer::getScrollbarTouchHeight(const TouchInformation& touch) const
{
    return touchFromCentre(*this, touch).y;
}

void NodeCollectionViewer::setPositionToScrollY(float y)
{
    if (y < indicatorBottom)
        y = indicatorBottom + 0.1f;
    if (y > indicatorTop)
        y = indicatorTop - 0.1f;
    const float span = indicatorTop - indicatorBottom;
    const float t = span != 0.0f ? (y - indicatorBottom) / span : 0.0f;
    if (clampMovement) {
        scrubPosition = clampMin + (1.0f - t) * (clampMax - clampMin);
    } else {
        // The bottom maps to scrollBase - nodeHeight and the top to scrollBase + minPos: with
        // minPos -3000, nodeHeight 1000 and scrollBase 450, from -550 to -2550.
        scrubPosition = t * (minPos + nodeHeight) + scrollBase - nodeHeight;
        if (scrubPosition > 0.0f)
            scrubPosition += minPos;
    }
    if (useScrollScrub)
        pos = scrubPosition;
}

// Picks the title with the smallest offset above zero: of 300, 50 and -20 it takes the second. If
// none is above zero the first title is returned; missing or mismatched titles give an empty
// string.
std::string NodeCollectionViewer::getTitleForScrollPosition() const
{
    if (titleTexts.empty() || titleTexts.size() != titleY.size())
        return std::string();
    const float low = -(halfNodeHeight + maxYSpace);
    std::size_t chosen = 0;
    float best = 0.0f;
    bool found = false;
    for (std::size_t i = 0; i < titleY.size(); ++i) {
        float l = titleY[i] + scrubPosition - scrollBase + 200.0f;
        l = ZPScrollMotion::foldUpInto(l, low, -minPos);
        if (l > 0.0f && (!found || l < best)) {
            best = l;
            chosen = i;
            found = true;
        }
    }
    return titleTexts[chosen];
}
