// The belt's life per frame: tweens, sway, the ripple after each shot, and drawing.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "GunParts/NodeAmmoBelt.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRenderProxy.h"

namespace node_ammo_belt_draw_detail {
// The middle frame of a list of n frames.
float middleFrame(std::size_t n)
{
    // Truncating division on a signed count: 5 frames give index 2, 4 frames give 1, and an empty
    // list gives -1 / 2 = 0 instead of wrapping round as an unsigned count would.
    return static_cast<float>((static_cast<int>(n) - 1) / 2);
}
} // namespace node_ammo_belt_draw_detail

// The ripple goes first so that an oscillator it restarts already sways in this frame. Sway
// follows, then the tweens.
void NodeAmmoBelt::advanceByTime(float seconds)
{
    NodeBase::advanceByTime(seconds);
    rippleTimer += seconds;
    if (rippleActive && rippleTimer >= shellPhysicsTimeInterval) {
        rippleStep();
        // The timer restarts from zero and drops the excess, so one long frame moves the ripple by
        // one place, not several.
        rippleTimer = 0.0f;
    }
    for (const auto& shell : shells) {
        if (shell)
            stepComponent(*shell, seconds);
    }
    for (const auto& link : links) {
        if (link)
            stepComponent(*link, seconds);
    }

    // Each component runs at most one tween per frame, its oldest; later ones wait their turn.
    // Stepping changes only components, so the list itself stays as it is during the walk.
    thread_local std::unordered_set<const AmmoBeltComponentData*> served;
    // Both sets are kept between calls to reuse their storage, which is why they must be cleared
    // before the walk. They hold bare addresses, used only for comparison while componentActions
    // still owns the tweens.
    thread_local std::unordered_set<const AmmoBeltComponentAction*> finished;
    served.clear();
    finished.clear();
    for (const auto& tween : componentActions) {
        // insert fails when an earlier tween in the list already took this component, so list
        // order decides whose turn it is.
        if (!tween || !served.insert(tween->component.get()).second)
            continue;
        tween->step(seconds);
        if (tween->elapsed >= tween->duration)
            finished.insert(tween.get());
    }
    if (!finished.empty())
        componentActions.erase(std::remove_if(componentActions.begin(), componentActions.end(),
                                              [](const std::shared_ptr<AmmoBeltComponentAction>& tween) {
                                                  // The set is thread_local, so the lambda can use it
                                                  // without a capture.
                                                  return finished.count(tween.get()) != 0;
                                              }),
                               componentActions.end());
}

// Oscillators are found by component name. A component without one keeps its offset and current
// frame untouched.
void NodeAmmoBelt::stepComponent(AmmoBeltComponentData& component, float dt)
{
    const auto found = oscillators.find(component.name);
    if (found == oscillators.end() || !found->second)
        return;
    RecoilOscillator& oscillator = *found->second;
    oscillator.step(dt);
    const float v = oscillator.value;
    // The sway is written to the offset and not to the position, which is what the tweens move.
    component.transformation.offset.x = v;
    const float mid = node_ammo_belt_draw_detail::middleFrame(component.frames.size());
    float swing = 1.0f;
    if (component.name.find("Shell") != std::string::npos)
        swing = shellRecoilBaseAmplitude;
    else if (component.name.find("Link") != std::string::npos)
        swing = linkRecoilBaseAmplitude;
    // Maps the sway onto the frame list around its middle. With mid 2 and swing 4, a value of 4
    // gives frame 4, 2 gives frame 3 and -4 gives frame 0. Values within 0.01 of zero count as
    // rest and give exactly the middle frame; a zero swing does too, which avoids the division.
    component.currentFrame = (v < -0.01f || v > 0.01f) && swing != 0.0f ? mid * (1.0f + v / swing) : mid;
}

// Each entry of ripples is the index of the next component to be kicked. The entry is changed in
// place, so one call moves every running ripple by at most one component.
void NodeAmmoBelt::advanceRipples(std::vector<int>& ripples,
                                  const std::vector<std::shared_ptr<AmmoBeltComponentData>>& components,
                                  const nlohmann::json& initialPositions, int direction, float damping,
                                  float baseAmplitude)
{
    const int count = static_cast<int>(components.size());
    const int initial = initialPositions.is_array() ? static_cast<int>(initialPositions.size()) : 0;
    for (auto it = ripples.begin(); it != ripples.end();) {
        int& r = *it;
        // Ends a ripple that has walked off either end, and also one whose index no longer fits
        // because the list became shorter. erase returns the next entry, so the iterator must not
        // be advanced again.
        if (r < 0 || r >= count) {
            it = ripples.erase(it);
            continue;
        }
        const auto& component = components[static_cast<std::size_t>(r)];
        const auto found = component ? oscillators.find(component->name) : oscillators.end();
        // A component without an oscillator holds its ripple where it is.
        if (found != oscillators.end() && found->second) {
            // Places inside the initial positions swing less the nearer they are to the start.
            const int e = direction > 0 ? initial - r : initial + r - count;
            // With damping 0.5 and 4 initial positions, round 0 has e = 4 and gets 0.0625 of the
            // amplitude, round 3 gets 0.5, and round 4 onwards the full amount. For 10 links, link
            // 9 has e = 3 and gets 0.125, link 7 gets 0.5, and link 6 and below swing fully.
            const double g = e >= 1 ? std::pow(static_cast<double>(damping), e) : 1.0;
            found->second->reset(false, static_cast<float>(g * static_cast<double>(baseAmplitude)));
            r += direction;
        }
        ++it;
    }
}

void NodeAmmoBelt::rippleStep()
{
    // Rounds from the front backwards; links from the newest towards the oldest.
    advanceRipples(shellRipples, shells, initialShellPositions, 1, shellPhysicsInitialShellDampingFactor,
                   shellRecoilBaseAmplitude);
    advanceRipples(linkRipples, links, initialLinkPositions, -1, linkPhysicsInitialLinkDampingFactor,
                   linkRecoilBaseAmplitude);
    // A ripple leaves its list only on the step after its last kick, so the flag stays up until
    // both lists are empty.
    if (shellRipples.empty() && linkRipples.empty())
        rippleActive = false;
}

// ---- drawing ----

void NodeAmmoBelt::drawComponent(AmmoBeltComponentData& component, const std::string& spriteMapID)
{
    // Layouts keep frame lists filled and swings within the base amplitude; anything else is
    // held to the list rather than read past it.
    const std::size_t count = component.frames.size();
    if (count == 0)
        return;
    const float last = static_cast<float>(count - 1);
    // The finite test has to come before the clamp, because clamp passes NaN through and
    // converting NaN to an index is undefined.
    const float frame = std::isfinite(component.currentFrame) ? std::clamp(component.currentFrame, 0.0f, last) : 0.0f;
    const float lower = std::floor(frame);
    const float upper = std::ceil(frame);
    const float t = frame - lower;
    const zcore::Mat4 matrix = component.transformation.calculateMatrixWithParentTransformation(transformation);
    ZPSpriteManager& sprites = *ZPSpriteManager::sharedManager();
    const auto blend = static_cast<uint16_t>(blendMode);
    const float rotation = component.transformation.combinedRotationZ;
    sprites.drawSpriteNamed(component.frames[static_cast<std::size_t>(lower)], spriteMapID, instanceID, blend, rotation,
                            matrix, component.colour, nullptr, clippingPlane);
    // On a whole frame the cross-fade partner is the same sprite at alpha 0: nothing to draw.
    if (upper != lower) {
        // Frame 2.25 draws sprite 2 in the component's colour and then sprite 3 over it with alpha
        // 0.25.
        const zcore::Vec4 faded(component.colour.x, component.colour.y, component.colour.z, t);
        sprites.drawSpriteNamed(component.frames[static_cast<std::size_t>(upper)], spriteMapID, instanceID, blend,
                                rotation, matrix, faded, nullptr, clippingPlane);
    }
}

void NodeAmmoBelt::drawInitialShells()
{
    const std::string map = getSpriteMapResourceID();
    // A negative limit is raised to 0 before the conversion, which would otherwise turn it into a
    // huge unsigned number.
    const std::size_t n = std::min({shells.size(), initialShellFrames.size(),
                                    static_cast<std::size_t>(std::max(maxShellsToGenerate, 0))});
    for (std::size_t i = 0; i < n; ++i) {
        if (shells[i])
            drawComponent(*shells[i], map);
    }
}

void NodeAmmoBelt::drawLinks()
{
    const std::size_t n = std::min(links.size(), static_cast<std::size_t>(std::max(maxShellsToGenerate, 0)));
    for (std::size_t i = 0; i < n; ++i) {
        // Counts back from the end, so the limit keeps the newest links: 10 links with a limit of
        // 3 draw 9, 8 and 7.
        const auto& link = links[links.size() - 1 - i];
        if (link)
            drawComponent(*link, linkMapResourceID);
    }
}

void NodeAmmoBelt::drawSubsequentShells()
{
    const std::string map = getSpriteMapResourceID();
    // Takes over where drawInitialShells stops. With 12 rounds, a limit of 8 and 4 initial frames,
    // this draws 7 down to 4 and leaves 0 to 3 to the belt's own pass. Signed indices let the
    // countdown end below zero.
    const int first = std::min(static_cast<int>(shells.size()), maxShellsToGenerate) - 1;
    const int stop = static_cast<int>(initialShellFrames.size());
    for (int i = first; i >= stop && i >= 0; --i) {
        if (shells[static_cast<std::size_t>(i)])
            drawComponent(*shells[static_cast<std::size_t>(i)], map);
    }
}

void NodeAmmoBelt::render()
{
    NodeBase::render();
    if (doNotRender())
        return;
    ZPOpenGLManager::sharedManager()->setClippingFor(clippingPlane);
    drawInitialShells();
}

// One callback serves both proxies, told apart by the belt's name plus a fixed suffix. A proxy
// with another name draws nothing, so the suffixes here must match the names the proxies carry.
void NodeAmmoBelt::renderProxy(float /*layer*/, std::shared_ptr<NodeRenderProxy> proxy)
{
    if (!proxy || doNotRender())
        return;
    const std::string proxyName = proxy->getName();
    if (proxyName == getName() + "_LinksRenderProxy")
        drawLinks();
    else if (proxyName == getName() + "_SubsequentShellRenderProxy")
        drawSubsequentShells();
}

// Width comes from the override or the middle ripple frame, with 1 by 1 as the fallback size.
// Height is the spacing times the round limit, not the rounds left, so it does not shrink as the
// belt empties.
zcore::Rect NodeAmmoBelt::getRenderBoundingRect() const
{
    zcore::Size size(1.0f, 1.0f);
    if (overrideDimensions.width > 0.0f || overrideDimensions.height > 0.0f) {
        size = overrideDimensions;
    } else if (!rippleFrames.empty()) {
        const std::string& middle = rippleFrames[(rippleFrames.size() - 1) / 2];
        if (!middle.empty())
            size = lookUpSpriteSize(middle, getSpriteMapResourceID());
    }
    const zcore::Rect r = generateBoundingRectForSize(size, transformation);
    return zcore::Rect(r.getMinX(), transformation.position.y, r.size.width,
                       subsequentShellYOffset * static_cast<float>(maxShellsToGenerate));
}
