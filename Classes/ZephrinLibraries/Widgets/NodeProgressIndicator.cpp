/*
 * Builds a progress bar out of up to four child nodes and keeps them sized, placed and coloured as
 * the bar's values change. Values arrive by key from JSON and are kept in fields; loading the
 * cluster then makes a part for each named sprite, measures the caps and places the pieces around
 * the bar's centre. The progress and fill colour setters store their value before looking for a
 * part, so a value set ahead of loading still takes effect once the parts are made. The part map
 * is the shared state, and a part absent from it is skipped.
 */
#include "Widgets/NodeProgressIndicator.h"

#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/ZPWidgetValues.h"

using nlohmann::json;

namespace node_progress_indicator_detail {
const std::string kProgressClass = "NodeProgressIndicator";
} // namespace node_progress_indicator_detail

using namespace node_progress_indicator_detail;

NodeBase::ValueTypes NodeProgressIndicator::getValueTypeForKey(const std::string& key) const
{
    // FillColor holds the same kind of value as the base class's Color key, so the base's answer
    // for that key is reused.
    if (key == "FillColor")
        return NodeBase::getValueTypeForKey("Color");
    return NodeBase::getValueTypeForKey(key);
}

json NodeProgressIndicator::getJSONValueForKey(const std::string& key) const
{
    if (key == "Width")
        return width;
    if (key == "Height")
        return height;
    if (key == "ProgressPercent")
        return progressPercent;
    if (key == "SpriteFill")
        return spriteFill;
    if (key == "BackgroundSpriteLeft")
        return backgroundSpriteLeft;
    if (key == "BackgroundSpriteCenter")
        return backgroundSpriteCenter;
    if (key == "BackgroundSpriteRight")
        return backgroundSpriteRight;
    if (key == "FillColor")
        return vectorRGBAToJSON(fillColor);
    return NodeBase::getJSONValueForKey(key);
}

// Returns true for each key handled here even when the value could not be read, so a bad value is
// not passed on to the base class. The comma operator drops the reader's own result.
bool NodeProgressIndicator::setNodeValue(const json& value, const std::string& key)
{
    using namespace ZPWidgetValues;
    if (key == "Width")
        return readFloat(*this, kProgressClass, value, key, width), true;
    if (key == "Height")
        return readFloat(*this, kProgressClass, value, key, height), true;
    if (key == "SpriteFill")
        return readString(kProgressClass, value, key, spriteFill), true;
    if (key == "BackgroundSpriteLeft")
        return readString(kProgressClass, value, key, backgroundSpriteLeft), true;
    if (key == "BackgroundSpriteCenter")
        return readString(kProgressClass, value, key, backgroundSpriteCenter), true;
    if (key == "BackgroundSpriteRight")
        return readString(kProgressClass, value, key, backgroundSpriteRight), true;
    if (key == "ProgressPercent") {
        // Read into a local so that the clamp and the fill update in setProgressPercent are not
        // bypassed: a value of 1.5 is stored as 1, and a failed read changes nothing.
        float percent = progressPercent;
        if (readFloat(*this, kProgressClass, value, key, percent))
            setProgressPercent(percent);
        return true;
    }
    if (key == "FillColor") {
        if (value.is_object() || value.is_array()) {
            // Works on a copy and goes through setFillColor, so a fill that already exists is
            // recoloured along with the field.
            zcore::Vec4 colour = fillColor;
            vectorRGBAFromJSON(value, colour);
            setFillColor(colour);
        } else {
            reportInvalid(kProgressClass, key);
        }
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

bool NodeProgressIndicator::getPointerForKey(const std::string& key, void** out, ValueTypes* type) const
{
    if (key == "Color") {
        // Colour animations go through setColor, which reaches every part.
        if (out)
            *out = nullptr;
        if (type)
            *type = ValueTypeNone;
        return false;
    }
    return NodeBase::getPointerForKey(key, out, type);
}

void NodeProgressIndicator::overrideDefaults() { setScaleForPPM(false); }

void NodeProgressIndicator::reassignTransformationData()
{
    // Back to the default size first, so that no earlier size survives where the description sets
    // none.
    width = 1.0f;
    height = 1.0f;
    setNodeValuesFromDescription({"Width", "Height"});
    NodeBase::reassignTransformationData();
}

void NodeProgressIndicator::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    setupAndInitializeProgressIndicatorNodes();
}

std::shared_ptr<NodeBase> NodeProgressIndicator::copyBuiltNode() const
{
    // Its bar parts are nodes of its own, made when it loads: a loaded one is built instead.
    if (isSetUp || !progressSprites.empty())
        return nullptr;
    return copyBuiltNodeAs<NodeProgressIndicator>();
}

zcore::Size NodeProgressIndicator::getSpriteSize() const { return zcore::Size(width, height); }

zcore::Rect NodeProgressIndicator::getRenderBoundingRect() const
{
    return generateBoundingRectForSize(getSpriteSize(), transformation);
}

std::shared_ptr<NodeBase> NodeProgressIndicator::getPart(ProgressSpriteLocation location) const
{
    const auto found = progressSprites.find(location);
    return found == progressSprites.end() ? nullptr : found->second;
}

std::shared_ptr<NodeBase> NodeProgressIndicator::makePart(const std::string& sprite, const std::string& suffix,
                                                          json& data)
{
    // The caller's object is reused for each part: only Sprite is overwritten, and the shared
    // resource entry stays.
    data["Sprite"] = sprite;
    return ZPNodeFactory::createAndLoad<NodeBase>(name + suffix, weak_from_this(), data);
}

// Builds the parts once; isSetUp turns later calls into no-ops. The order matters: the caps must
// exist and be measured before the inner width is known, and the fill must exist before the
// closing setProgressPercent call that scales it.
void NodeProgressIndicator::setupAndInitializeProgressIndicatorNodes()
{
    if (isSetUp)
        return;
    json data = {{"SpriteMapBaseResourceID", ZPWidgetValues::menuResource("+NineSlice")}};
    zcore::Size leftSize(0.0f, 0.0f);
    zcore::Size rightSize(0.0f, 0.0f);

    if (spriteFill.empty()) {
        NodeBase::report("NodeProgressIndicator onClusterLoaded: SpriteFill is required.");
    } else if (auto fill = makePart(spriteFill, "_Fill", data)) {
        fill->setColor(fillColor);
        fill->setRenderEnabled(renderEnabled);
        fill->setLayerField(1.0f);
        // Taken before the fill is first scaled. Later calls divide by this stored size, so
        // repeated progress changes do not build on each other's scale.
        fillSpriteSize = fill->getSpriteSize();
        progressSprites[Fill] = fill;
    }
    // Only the caps carry a size pointer, since only their widths are taken off the bar; the
    // centre is stretched over what remains.
    const struct {
        ProgressSpriteLocation location;
        const std::string& sprite;
        const char* suffix;
        zcore::Size* size;
    } backgrounds[] = {{Center, backgroundSpriteCenter, "_Center", nullptr},
                       {Left, backgroundSpriteLeft, "_Left", &leftSize},
                       {Right, backgroundSpriteRight, "_Right", &rightSize}};
    for (const auto& piece : backgrounds) {
        if (piece.sprite.empty())
            continue;
        auto part = makePart(piece.sprite, piece.suffix, data);
        if (!part)
            continue;
        // setColor does not reach the parts before setup is done, so they pick up the bar's
        // current colour here.
        part->setColor(color);
        part->setRenderEnabled(renderEnabled);
        if (piece.size)
            *piece.size = part->getSpriteSize();
        progressSprites[piece.location] = part;
    }

    // A 200 wide bar with two 20 wide caps leaves 160. A cap without a sprite, or one that failed
    // to load, counts as 0.
    const float innerWidth = width - (leftSize.width + rightSize.width);
    if (!backgroundSpriteLeft.empty())
        placeNode(getPart(Left), -1.0f, false, true, innerWidth, height);
    if (!backgroundSpriteCenter.empty())
        placeNode(getPart(Center), 0.0f, true, true, innerWidth, height);
    if (!backgroundSpriteRight.empty())
        placeNode(getPart(Right), 1.0f, false, true, innerWidth, height);
    setProgressPercent(progressPercent);
    isSetUp = true;
}

void NodeProgressIndicator::placeNode(const std::shared_ptr<NodeBase>& part, float xDirection, bool stretchWidth,
                                      bool stretchHeight, float innerWidth, float barHeight)
{
    if (!part)
        return;
    const zcore::Size size = part->getSpriteSize();
    ZPTransformation& t = part->getTransformation();
    if (stretchWidth)
        t.scale.x = innerWidth / size.width;
    if (stretchHeight)
        t.scale.y = barHeight / size.height;
    // Half the part plus half the inner width makes the edges meet: a 20 wide left cap beside 160
    // goes to (20 + 160) * 0.5 * -1 = -90. With xDirection 0 the part stays centred.
    t.position.x = (size.width + innerWidth) * 0.5f * xDirection;
    part->updatePosition();
}

float NodeProgressIndicator::partWidth(ProgressSpriteLocation location, const std::string& sprite) const
{
    if (sprite.empty())
        return 0.0f;
    const std::shared_ptr<NodeBase> part = getPart(location);
    return part ? part->getSpriteSize().width : 0.0f;
}

void NodeProgressIndicator::setProgressPercent(float percent)
{
    progressPercent = percent > 1.0f ? 1.0f : (percent < 0.0f ? 0.0f : percent);
    const float innerWidth =
        width - (partWidth(Left, backgroundSpriteLeft) + partWidth(Right, backgroundSpriteRight));
    const std::shared_ptr<NodeBase> fill = getPart(Fill);
    // Without a fill the clamped value is still kept, and setup applies it later.
    if (!fill)
        return;
    ZPTransformation& t = fill->getTransformation();
    // With 160 between the caps, a 10 wide sprite and progress 0.25, the scale is 160 * 0.25 / 10
    // = 4.
    t.scale.x = innerWidth * progressPercent / fillSpriteSize.width;
    t.scale.y = height / fillSpriteSize.height;
    // Read after the scale is set, as the position depends on the width now shown. At 40 of 160
    // the centre goes to 20 - 80 = -60, which keeps the left end at -80.
    const float w = fill->getSpriteSize().width;
    t.position.x = w * 0.5f - innerWidth * 0.5f;
    fill->updatePosition();
}

void NodeProgressIndicator::setFillColor(zcore::Vec4 value)
{
    fillColor = value;
    if (const std::shared_ptr<NodeBase> fill = getPart(Fill))
        fill->setColor(value);
}

void NodeProgressIndicator::setColor(zcore::Vec4 value)
{
    NodeBase::setColor(value);
    if (!isSetUp)
        return;
    // The fill keeps its own red, green and blue and takes only the alpha, so fading the bar fades
    // the fill without tinting it.
    setFillColor(zcore::Vec4(fillColor.x, fillColor.y, fillColor.z, value.w));
    for (ProgressSpriteLocation location : {Center, Left, Right})
        if (const std::shared_ptr<NodeBase> part = getPart(location))
            part->setColor(value);
}

void NodeProgressIndicator::setRenderEnabled(bool value)
{
    NodeBase::setRenderEnabled(value);
    for (const auto& [location, part] : progressSprites)
        if (part)
            part->setRenderEnabled(value);
}
