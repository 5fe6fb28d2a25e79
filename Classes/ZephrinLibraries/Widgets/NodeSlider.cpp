/*
 * Builds a slider out of child nodes and turns touches on them into a value between 0 and 1. Node
 * data fills the fields; once the cluster is loaded, the icon, the track slices and two touch
 * areas are created and placed from width and height. Touches come back through
 * handleNodeActivity: a release on the track goes to jumpTo, a move on the icon to dragBy. Both
 * use setCurrentStatus, which clamps the value and moves the icon, and reportChange then passes
 * the value on. The parts live in sliderSprites, where a part that was not made is absent.
 */
#include "Widgets/NodeSlider.h"

#include <algorithm>
#include <cmath>

#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/ZPWidgetValues.h"

using nlohmann::json;

namespace node_slider_detail {
const std::string kSliderClass = "NodeSlider";
} // namespace node_slider_detail

using namespace node_slider_detail;

// The comma operator drops whatever a reader returns, so a known key counts as handled even when
// its value could not be used. Keys not listed here go on to NodeBase.
bool NodeSlider::setNodeValue(const json& value, const std::string& key)
{
    using namespace ZPWidgetValues;
    if (key == "Width")
        return readFloat(*this, kSliderClass, value, key, width), true;
    if (key == "Height")
        return readFloat(*this, kSliderClass, value, key, height), true;
    if (key == "CurrentStatus")
        return readNumber(kSliderClass, value, key, currentStatus), true;
    if (key == "SpriteTouchScale")
        return readNumber(kSliderClass, value, key, spriteTouchScale), true;
    if (key == "DefaultStatus")
        return readNumber(kSliderClass, value, key, defaultStatus), true;
    if (key == "SpriteIcon")
        return readString(kSliderClass, value, key, spriteIcon), true;
    if (key == "SpriteLeft")
        return readString(kSliderClass, value, key, spriteLeft), true;
    if (key == "SpriteRight")
        return readString(kSliderClass, value, key, spriteRight), true;
    if (key == "SpriteCenter")
        return readString(kSliderClass, value, key, spriteCenter), true;
    if (key == "Delegate")
        return readString(kSliderClass, value, key, delegateCall), true;
    if (key == "IconColor")
        return iconColor = value, true;
    // Objects, arrays, strings and null are taken. A number or a boolean is reported and leaves
    // the earlier activity in place, yet the key still counts as handled.
    if (key == "GenerateActivity") {
        if (value.is_object() || value.is_array() || value.is_string() || value.is_null())
            generateActivity = value;
        else
            reportInvalid(kSliderClass, key);
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeSlider::overrideDefaults() { setScaleForPPM(false); }

void NodeSlider::reassignTransformationData()
{
    // The defaults go in before the description is read again, so a key it lacks falls back to 1
    // instead of keeping its last value.
    width = 1.0f;
    height = 1.0f;
    spriteTouchScale = 1.0f;
    setNodeValuesFromDescription({"Width", "Height", "SpriteTouchScale"});
    // Runs once the size is current, because getSpriteSize hands out these fields.
    NodeBase::reassignTransformationData();
}

void NodeSlider::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    setupAndInitializeSliderNodes();
}

// Gives the configured track size, not a measured sprite; the icon, drawn 1.35 times as high, is
// not counted.
zcore::Size NodeSlider::getSpriteSize() const { return zcore::Size(width, height); }

zcore::Rect NodeSlider::getRenderBoundingRect() const
{
    return generateBoundingRectForSize(getSpriteSize(), transformation);
}

std::shared_ptr<NodeBase> NodeSlider::getPart(SliderSpriteLocation location) const
{
    const auto found = sliderSprites.find(location);
    return found == sliderSprites.end() ? nullptr : found->second;
}

void NodeSlider::setColor(zcore::Vec4 value)
{
    NodeBase::setColor(value);
    for (auto& [location, part] : sliderSprites)
        if (part)
            part->setColor(value);
}

void NodeSlider::setRenderEnabled(bool value)
{
    NodeBase::setRenderEnabled(value);
    for (auto& [location, part] : sliderSprites)
        if (part)
            part->setRenderEnabled(value);
}

// Runs to its end once: isSetUp is set after the parts are placed, so a call that stopped for want
// of an icon sprite can be repeated when there is one. The parts must be placed before the status
// is set, because that moves the icon along the finished track.
void NodeSlider::setupAndInitializeSliderNodes()
{
    if (isSetUp)
        return;
    if (spriteIcon.empty()) {
        report("NodeSlider Error! SpriteIcon is required!");
        return;
    }
    const std::string spriteMap = ZPWidgetValues::menuResource("+NineSlice");
    json data = {{"Sprite", spriteIcon}, {"SpriteMapBaseResourceID", spriteMap}, {"Color", iconColor}};
    // The icon starts with its own iconColor, while the track parts below take the slider's
    // colour.
    if (auto icon = ZPNodeFactory::createAndLoad<NodeBase>(name + "_Icon", weak_from_this(), data)) {
        icon->setRenderEnabled(renderEnabled);
        icon->setLayerField(1.0f);
        sliderSprites[Icon] = icon;
    }

    data = {{"SpriteMapBaseResourceID", spriteMap}};
    // One data object serves the track parts; only its sprite is swapped between calls. A part
    // that fails to load is not stored, so getPart gives null for it and placeNode skips it.
    const auto makeTrackPart = [&](const std::string& sprite, const char* suffix, SliderSpriteLocation location) {
        data["Sprite"] = sprite;
        auto part = ZPNodeFactory::createAndLoad<NodeBase>(name + suffix, weak_from_this(), data);
        if (part) {
            part->setColor(color);
            part->setRenderEnabled(renderEnabled);
            sliderSprites[location] = part;
        }
        return part;
    };
    if (!spriteCenter.empty())
        makeTrackPart(spriteCenter, "_Center", Center);
    if (!spriteLeft.empty()) {
        auto left = makeTrackPart(spriteLeft, "_Left", Left);
        // A height of 0 is replaced by the cap's own sprite height; any other height is kept.
        if (left && height == 0.0f)
            height = left->getSpriteSize().height;
    }
    // Waits for the left cap, since the icon's size comes from a height that cap may have
    // supplied: a height of 40 gives an icon of 54 by 54.
    placeNode(getPart(Icon), 0.0f, true, true, 1.35f * height, 1.35f * height);
    if (!spriteRight.empty()) {
        auto right = makeTrackPart(spriteRight, "_Right", Right);
        if (right && height == 0.0f)
            height = right->getSpriteSize().height;
    }
    if (!spriteLeft.empty())
        placeNode(getPart(Left), -1.0f, true, true, height, height);
    // The centre fills what two square caps leave: 200 wide and 40 high gives 200 - 2 * 40 = 120.
    if (!spriteCenter.empty())
        placeNode(getPart(Center), 0.0f, true, true, width - 2.0f * height, height);
    if (!spriteRight.empty())
        placeNode(getPart(Right), 1.0f, true, true, height, height);

    setCurrentStatus(defaultStatus);
    isSetUp = true;

    if (const std::shared_ptr<NodeBase> icon = getPart(Icon)) {
        json touchData = {{"TouchEvents", {{"TouchMove", "iconTouchEvent"}}}};
        // Only a touch scale other than 1 sets an explicit touch size. It builds on the drawn
        // size, so the icon must already be placed: a sprite 64 wide at scale 0.5 with a touch
        // scale of 2 gives 64 * 0.5 * 2 = 64.
        if (spriteTouchScale != 1.0f) {
            const zcore::Size size = icon->getSpriteSize();
            const zcore::Vec3 scale = icon->getTransformation().scale;
            touchData["Width"] = size.width * scale.x * spriteTouchScale;
            touchData["Height"] = size.height * scale.y * spriteTouchScale;
        }
        iconTouch = ZPNodeFactory::createAndLoad<NodeTouch>(name + "_TouchMove", icon, touchData);
        // The slider itself receives the icon's moves. shared_from_this needs a shared_ptr that
        // already owns the slider.
        if (iconTouch)
            iconTouch->setDelegate(std::static_pointer_cast<NodeDelegate>(shared_from_this()));
    }
    trackTouch = ZPNodeFactory::createAndLoad<NodeTouch>(
        name + "_Touch", weak_from_this(), {{"TouchEvents", {{"TouchUp", "touchEvent"}}}, {"Width", width}});
}

// Scales a part to the wanted size and shifts it along x so that its outer edge meets the track's
// end: -1 is left, 0 the middle, 1 right. With width 200 and a cap 40 wide, the left cap sits at
// (200 - 40) * 0.5 * -1 = -80 and covers -100 to -60.
void NodeSlider::placeNode(const std::shared_ptr<NodeBase>& part, float xDirection, bool stretchWidth,
                           bool stretchHeight, float partWidth, float partHeight)
{
    if (!part)
        return;
    const zcore::Size size = part->getSpriteSize();
    ZPTransformation& t = part->getTransformation();
    if (stretchWidth)
        t.scale.x = partWidth / size.width;
    if (stretchHeight)
        t.scale.y = partHeight / size.height;
    t.position.x = (width - partWidth) * 0.5f * xDirection;
    part->updatePosition();
}

float NodeSlider::innerLength() const
{
    float caps = 0.0f;
    for (SliderSpriteLocation location : {Left, Right})
        if (const std::shared_ptr<NodeBase> cap = getPart(location))
            caps += cap->getSpriteSize().width;
    return width - caps;
}

// Maps 0..1 onto positions centred on the slider: with an inner length of 160, 0.25 puts the icon
// at 160 * 0.25 - 80 = -40. Without an icon the value is still stored.
void NodeSlider::setCurrentStatus(float value)
{
    currentStatus = std::clamp(value, 0.0f, 1.0f);
    const std::shared_ptr<NodeBase> icon = getPart(Icon);
    if (!icon)
        return;
    const float inner = innerLength();
    icon->getTransformation().position.x = inner * currentStatus - inner * 0.5f;
    icon->updatePosition();
}

zcore::Vec2 NodeSlider::axis() const
{
    const float radians = transformation.rotation.z * ZPTransformation::kDegreesToRadians;
    return zcore::Vec2(std::cos(radians), std::sin(radians));
}

// Both names are claimed even when the touch data is missing or in another state; then nothing
// moves and nothing is reported. Other activities are refused without asking NodeBase.
bool NodeSlider::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData& data)
{
    if (activity == "touchEvent") {
        const TouchInformation* touch = data.getTouch();
        if (touch && touch->touchState == TouchInformation::TouchUp) {
            jumpTo(touch->location);
            reportChange();
        }
        return true;
    }
    if (activity == "iconTouchEvent") {
        const TouchInformation* touch = data.getTouch();
        if (touch && touch->touchState == TouchInformation::TouchMove) {
            dragBy(touch->delta);
            reportChange();
        }
        return true;
    }
    return false;
}

// Projects the movement onto the axis, so moving across the slider has no effect, then divides by
// the track length: 16 units along a length of 160 add 0.1. Without a live controller or camera
// the delta is used unscaled.
void NodeSlider::dragBy(const zcore::Vec2& delta)
{
    const std::shared_ptr<ZPNodeController> live = controller.lock();
    const std::shared_ptr<ZPOpenGLTransformation> camera = live ? live->getTransform() : nullptr;
    const float scale = camera ? camera->getScreenScaleFactor() : 1.0f;
    const zcore::Vec2 along = axis();
    const float moved = delta.x * scale * along.x + delta.y * scale * along.y;
    const float inner = innerLength();
    // A slider without track length has nowhere to move.
    if (inner != 0.0f)
        setCurrentStatus(currentStatus + moved / inner);
}

// Reverses the mapping of setCurrentStatus. p and q are the touch and the slider's centre measured
// along the axis; a touch 40 before the centre on a length of 160 gives (-40 + 80) / 160 = 0.25.
// Touches beyond the ends are clamped.
void NodeSlider::jumpTo(const zcore::Vec2& location)
{
    const std::shared_ptr<ZPNodeController> live = controller.lock();
    const std::shared_ptr<ZPOpenGLTransformation> camera = live ? live->getTransform() : nullptr;
    float x = location.x;
    float y = location.y;
    if (camera)
        camera->transformTouchPoints(x, y);
    const zcore::Vec2 along = axis();
    const float p = x * along.x + y * along.y;
    // Both in world space: the slider's own position is relative to its parent, which need not
    // sit at the origin.
    const zcore::Vec3 world = transformation.getRawPosition();
    const float q = world.x * along.x + world.y * along.y;
    const float inner = innerLength();
    if (inner != 0.0f)
        setCurrentStatus((p - q + inner * 0.5f) / inner);
}

// Called after the value is set, so the clamped value goes out. A drag held against an end reports
// the same value again.
void NodeSlider::reportChange()
{
    const std::shared_ptr<NodeDelegate> delegate = NodeTouch::lookUpDelegate(*this);
    if (!delegate)
        return;
    const json status = currentStatus;
    ZPWidgetValues::reportStateChange(*delegate, shared_from_this(), generateActivity, delegateCall, status);
}
