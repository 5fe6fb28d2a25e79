// What a node does each frame: the sprite-list animation, its sizes and culling, and drawing
// its quads through the sprite batch of the calling thread; also its reaction hooks.

#include "SceneGraph/NodeBase.h"
#include "Foundation/HostRandom.h"

#include <cmath>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodePoint.h"
#include "SceneGraph/ZPNodeController.h"

namespace {

const std::string kByNameReactor = "ByName";

// Random frames come from the host's source, so a seeded run draws the same ones.
std::size_t randomIndex(std::size_t count)
{
    return zhost::HostRandom::below(static_cast<std::uint32_t>(count));
}

// An index into a list of count entries from a remainder; negative remainders give 0.
std::size_t indexFromRemainder(double remainder, std::size_t count)
{
    if (!(remainder >= 0.0))
        return 0;
    const auto index = static_cast<std::size_t>(remainder);
    return index < count ? index : count - 1;
}

// The entry of a mirrored period of 2n shown at index i: forward, then backward.
std::size_t mirrorEntry(std::size_t i, std::size_t count)
{
    return i < count ? i : (i < 2 * count ? 2 * count - 1 - i : 0);
}

} // namespace

// ---- animation ----

void NodeBase::advanceByTime(float seconds)
{
    (void)seconds; // the frame comes from currentFrame, which actions and game code drive
    if (!animationSprites.empty())
        animateNode();
}

void NodeBase::animateAnimationSingular()
{
    const float f = currentFrame;
    if (!(f >= 0.0f) || !std::isfinite(f))
        return;
    const std::size_t n = animationSprites.size();
    if (n == 0 || std::ceil(f) >= static_cast<float>(n))
        return; // past the end the node keeps its last sprite
    if (animationInterpolates) {
        interpolationSprite = animationSprites[static_cast<std::size_t>(std::ceil(f))];
        interpolationFraction = f - std::floor(f);
        sprite = animationSprites[static_cast<std::size_t>(std::floor(f))];
    } else {
        sprite = animationSprites[static_cast<std::size_t>(std::round(f))];
    }
    resetCachedSpriteSize();
}

void NodeBase::animateAnimationLoop()
{
    const float f = currentFrame;
    const std::size_t n = animationSprites.size();
    if (n == 0 || !std::isfinite(f))
        return;
    const double period = static_cast<double>(n);
    const auto entry = [&](float frame) { return indexFromRemainder(std::fmod(static_cast<double>(frame), period), n); };
    if (animationInterpolates) {
        interpolationSprite = animationSprites[entry(std::ceil(f))];
        interpolationFraction = f - std::floor(f);
        sprite = animationSprites[entry(std::floor(f))];
    } else {
        sprite = animationSprites[entry(std::round(f))];
    }
    resetCachedSpriteSize();
}

void NodeBase::animateAnimationMirror()
{
    const float f = currentFrame;
    const std::size_t n = animationSprites.size();
    if (n == 0 || !std::isfinite(f))
        return;
    const double period = 2.0 * static_cast<double>(n);
    if (animationInterpolates) {
        const auto entry = [&](float frame) {
            return mirrorEntry(indexFromRemainder(std::fmod(static_cast<double>(frame), period), 2 * n), n);
        };
        interpolationSprite = animationSprites[entry(std::ceil(f))];
        interpolationFraction = f - std::floor(f);
        sprite = animationSprites[entry(std::floor(f))];
    } else {
        long long i = static_cast<long long>(std::fmod(static_cast<double>(std::round(f)), period));
        while (i < 0)
            i += static_cast<long long>(2 * n);
        sprite = animationSprites[mirrorEntry(static_cast<std::size_t>(i), n)];
    }
    resetCachedSpriteSize();
}

void NodeBase::animateAnimationRandom()
{
    const float f = currentFrame;
    const std::size_t n = animationSprites.size();
    if (n == 0 || !std::isfinite(f))
        return;
    randomFrameTime += f - randomLastFrame;
    const bool wholeStep = randomFrameTime >= 1.0f;
    if (animationInterpolates) {
        if (wholeStep) {
            // The first whole step has no chosen next sprite yet: take a random one rather
            // than the empty name, which would blank the node for a whole step.
            sprite = interpolationSprite.empty() ? animationSprites[randomIndex(n)] : interpolationSprite;
            interpolationSprite = animationSprites[randomIndex(n)];
            resetCachedSpriteSize();
        }
        interpolationFraction = f - std::floor(f);
    } else if (wholeStep) {
        sprite = animationSprites[randomIndex(n)];
        resetCachedSpriteSize();
    }
    if (wholeStep)
        randomFrameTime -= std::floor(randomFrameTime);
    // A frame that jumped to infinity or NaN would stop the animation for good.
    if (!std::isfinite(randomFrameTime))
        randomFrameTime = 0.0f;
    randomLastFrame = f;
}

// ---- sizes, skipping and culling ----

zcore::Size NodeBase::getSpriteSize() const
{
    if (overrideDimensions.width > 0.0f || overrideDimensions.height > 0.0f)
        return zcore::Size(overrideDimensions.width > 0.0f ? overrideDimensions.width : 1.0f,
                           overrideDimensions.height > 0.0f ? overrideDimensions.height : 1.0f);
    zcore::Size raw(1.0f, 1.0f);
    if (!sprite.empty()) {
        raw = cachedSpriteSize;
        if (raw.width == 0.0f && raw.height == 0.0f)
            raw = lookUpSpriteSize(sprite, spriteMapResourceID);
    } else if (!animationSprites.empty()) {
        raw = lookUpSpriteSize(animationSprites.front(), spriteMapResourceID);
    } else {
        return raw;
    }
    if (raw.width == 0.0f && raw.height == 0.0f)
        return zcore::Size(1.0f, 1.0f);
    return zcore::Size(raw.width * transformation.scale.x * transformation.ppmScale,
                       raw.height * transformation.scale.y * transformation.ppmScale);
}

zcore::Rect NodeBase::getRenderBoundingRect() const
{
    zcore::Size size(1.0f, 1.0f);
    if (overrideDimensions.width > 0.0f || overrideDimensions.height > 0.0f) {
        size = overrideDimensions;
    } else if (!sprite.empty()) {
        size = cachedSpriteSize;
        if (size.width == 0.0f && size.height == 0.0f)
            size = lookUpSpriteSize(sprite, spriteMapResourceID);
    }
    return generateBoundingRectForSize(size, transformation);
}

bool NodeBase::doNotRender() const
{
    // Without any tree drawing solo, the controller's switch is off whichever it is.
    if (ZPNodeController::anySoloRenderModeEnabled())
        if (const std::shared_ptr<ZPNodeController> live = controller.lock())
            if (live->getSoloRenderModeEnabled() && !soloRenderSwitch)
                return true;
    return !renderEnabled || stopOutOfBoundsRendering;
}

void NodeBase::handleOutOfBoundsRenderingWithBoundingBox(const zcore::Rect& box)
{
    const zcore::Rect r = getRenderBoundingRect();
    if (r.size.width == 0.0f && r.size.height == 0.0f) {
        stopOutOfBoundsRendering = true;
        return;
    }
    // Rectangles that only touch count as intersecting.
    const bool apart = r.origin.x > box.origin.x + box.size.width || box.origin.x > r.origin.x + r.size.width ||
                       r.origin.y > box.origin.y + box.size.height || box.origin.y > r.origin.y + r.size.height;
    stopOutOfBoundsRendering = apart;
}

// ---- drawing ----

void NodeBase::render()
{
    if (renderBackgroundBoxEnabled)
        renderBackgroundBox();
    if (renderAnchorEnabled) {
        renderAnchorPointNode();
    } else if (const std::shared_ptr<NodePoint> marker = anchorPointChild.lock()) {
        marker->setRenderEnabled(false);
    }
    // The node's own alpha decides, even when the parent's alpha is what gets drawn.
    if (doNotRender() || color.w == 0.0f)
        return;
    ZPOpenGLManager::sharedManager()->setClippingFor(clippingPlane);
    renderSprite();
    renderInterpolatedSprite();
}

void NodeBase::renderSprite()
{
    zcore::Vec4 drawColor = color;
    if (hidePercent != 0.0f)
        drawColor = zcore::Vec4(color.x * colorHighlight.x, color.y * colorHighlight.y, color.z * colorHighlight.z,
                                hidePercent);
    if (useParentAlpha)
        if (const std::shared_ptr<NodeBase> liveParent = parent.lock())
            drawColor.w = liveParent->color.w;

    // Without tiling the texture matrix is the identity, which the batch skips.
    zcore::Mat4 tiling;
    const zcore::Mat4* textureMatrix = nullptr;
    if (tile) {
        const float common = transformation.ppmScale * tileScale * spriteResourcePPM;
        tiling.scale(transformation.scale.x * common, transformation.scale.y * common, 1.0f);
        tiling.translate(tileOffset);
        textureMatrix = &tiling;
    }

    ZPSpriteManager& sprites = *ZPSpriteManager::sharedManager();
    const auto blend = static_cast<uint16_t>(blendMode);
    if (!sprite.empty() && !spriteMapResourceID.empty())
        sprites.drawSpriteNamed(sprite, spriteMapResourceID, instanceID, blend, transformation.combinedRotationZ,
                                transformation.worldMatrix, drawColor, textureMatrix, clippingPlane);
    if (glowPercent != 0.0f) {
        // The glow always adds, whatever the node's own blend mode.
        const zcore::Vec4 glow(color.x * colorHighlight.x, color.y * colorHighlight.y, color.z * colorHighlight.z,
                               glowPercent);
        sprites.drawSpriteNamed(sprite, spriteMapResourceID, instanceID, static_cast<uint16_t>(BlendModeType::Add),
                                transformation.combinedRotationZ, transformation.worldMatrix, glow, textureMatrix,
                                clippingPlane);
    }
}

void NodeBase::renderInterpolatedSprite()
{
    if (interpolationSprite.empty() || interpolationFraction == 0.0f)
        return;
    // The overlay's alpha is the fraction itself, so the node cross-fades into the next frame.
    const zcore::Vec4 overlay(color.x, color.y, color.z, interpolationFraction);
    ZPSpriteManager::sharedManager()->drawSpriteNamed(interpolationSprite, spriteMapResourceID, instanceID,
                                                      static_cast<uint16_t>(blendMode),
                                                      transformation.combinedRotationZ, transformation.worldMatrix,
                                                      overlay, nullptr, clippingPlane);
}

void NodeBase::renderBackgroundBox()
{
    const zcore::Rect r = getRenderBoundingRect();
    zcore::Mat4 model;
    model.translate(r.origin.x + r.size.width * 0.5f, r.origin.y + r.size.height * 0.5f, 0.0f);
    model.scale(r.size.width, r.size.height, 1.0f);
    ZPSpriteManager::sharedManager()->drawSpriteNamed(ZPSpriteManager::BlankSpriteKey, "", "", 0, 0.0f, model,
                                                      backgroundColor, nullptr, zcore::Rect::ZERO);
}

void NodeBase::renderAnchorPointNode()
{
    const std::shared_ptr<NodePoint> marker = anchorPointChild.lock();
    if (!marker)
        return;
    zcore::Vec3& position = marker->getTransformation().position;
    if (position.x != transformation.anchor.x || position.y != transformation.anchor.y ||
        position.z != transformation.anchor.z)
        position = transformation.anchor;
    marker->setRenderEnabled(true);
}

// ---- reactions ----

const std::string* NodeBase::pokeReactionFor(const std::string& message) const
{
    const std::string stripped = stripNodeSpecifier(message);
    auto reactor = pokeReactors.end();
    if (stripped == name)
        reactor = pokeReactors.find(kByNameReactor);
    if (reactor == pokeReactors.end())
        reactor = pokeReactors.find(stripped);
    if (reactor == pokeReactors.end())
        reactor = pokeReactors.find(message);
    return reactor == pokeReactors.end() ? nullptr : &reactor->second;
}

void NodeBase::poke(const std::string& message, NodeBase& sender)
{
    (void)sender;
    const std::shared_ptr<ZPNodeController> live = controller.lock();
    if (!live)
        return;
    const std::shared_ptr<ZPActionController> actions = live->getActionController();
    if (!actions)
        return;
    const std::string* reaction = pokeReactionFor(message);
    if (!reaction)
        return;
    // A text value names a stored action, which runs on this node.
    actions->runAction(nlohmann::json(*reaction), weak_from_this(), "", 0.0f, false);
}

void NodeBase::startedAction(const std::shared_ptr<const ZPAction>& action)
{
    (void)action;
}

void NodeBase::completedAction(const std::shared_ptr<const ZPAction>& action)
{
    (void)action;
}

void NodeBase::canceledAction(const std::shared_ptr<const ZPAction>& action)
{
    (void)action;
}

void NodeBase::notify(const std::string& message, NodeBase& sender)
{
    (void)message;
    (void)sender;
}
