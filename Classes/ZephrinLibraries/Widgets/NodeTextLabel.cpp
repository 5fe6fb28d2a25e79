#include "Widgets/NodeTextLabel.h"

#include <GLES2/gl2.h>
#include <string_view>

#include "Foundation/Core/Mat4.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Rendering/ZPFont.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "Widgets/ZPWidgetValues.h"

namespace node_text_label_detail {
const std::string kLabelClass = "NodeTextLabel";
const std::string kEllipsis = "...";
} // namespace node_text_label_detail

using namespace node_text_label_detail;

NodeTextLabel::NodeTextLabel() = default;

std::vector<std::string> NodeTextLabel::getPriorityKeys() const
{
    std::vector<std::string> keys = NodeBase::getPriorityKeys();
    keys.reserve(keys.size() + 4);
    for (const char* key : {"FontSize", "MaxLength", "TextAlignment", "Font"})
        keys.emplace_back(key);
    return keys;
}

NodeBase::ValueTypes NodeTextLabel::getValueTypeForKey(const std::string& key) const
{
    // Compared by length first.
    const std::string_view asked = key;
    if (asked == "RandomSpreadComponents")
        return ValueTypeVec3;
    return NodeBase::getValueTypeForKey(key);
}

nlohmann::json NodeTextLabel::getJSONValueForKey(const std::string& key) const
{
    // Compared by length first.
    const std::string_view asked = key;
    if (key == NodeTextLabelConstants::PropertyText)
        return text;
    if (asked == "Font")
        return fontName;
    if (asked == "FontSize")
        return fontSize;
    if (asked == "TransitionScale")
        return transitionScale;
    if (asked == "RandomSpread")
        return randomSpread;
    if (asked == "RandomSpreadComponents")
        return vectorXYZToJSON(randomSpreadComponents);
    return NodeBase::getJSONValueForKey(key);
}

bool NodeTextLabel::setFloat(const nlohmann::json& value, const std::string& key, float& field)
{
    return ZPWidgetValues::readFloat(*this, kLabelClass, value, key, field);
}

bool NodeTextLabel::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    // Compared by length first.
    const std::string_view asked = key;
    using namespace ZPWidgetValues;
    if (key == NodeTextLabelConstants::PropertyText) {
        std::string newText;
        if (readString(kLabelClass, value, key, newText))
            setText(std::move(newText));
        return true;
    }
    if (asked == "Font") {
        if (readString(kLabelClass, value, key, fontName))
            fontDirty = true;
        return true;
    }
    if (asked == "FontSize") {
        if (setFloat(value, key, fontSize))
            fontDirty = true;
        return true;
    }
    if (asked == "MaxLength")
        return setFloat(value, key, maxLength), true;
    if (asked == "UseEllipsis")
        return readBool(kLabelClass, value, key, useEllipsis), true;
    if (asked == "TextAlignment")
        return readInt(kLabelClass, value, key, textAlignment), true;
    if (asked == "TransitionScale")
        return setFloat(value, key, transitionScale), true;
    if (asked == "ShadowLength")
        return setFloat(value, key, shadowLength), true;
    if (asked == "DualShadow")
        return readBool(kLabelClass, value, key, dualShadow), true;
    if (asked == "QuadShadow")
        return readBool(kLabelClass, value, key, quadShadow), true;
    if (asked == "RandomSpread")
        return setFloat(value, key, randomSpread), true;
    if (asked == "ShadowColor" || asked == "RandomSpreadComponents") {
        if (!value.is_object() && !value.is_array()) {
            reportInvalid(kLabelClass, key);
        } else if (asked == "ShadowColor") {
            vectorRGBAFromJSON(value, shadowColor);
        } else {
            vectorXYZFromJSON(value, randomSpreadComponents);
        }
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeTextLabel::setText(std::string newText)
{
    text = ZPWidgetValues::withoutUnicode(std::move(newText));
    calculateDrawText();
}

void NodeTextLabel::setFont(std::string name)
{
    fontName = std::move(name);
    fontDirty = true;
}

void NodeTextLabel::setFontSize(float size)
{
    fontSize = size;
    fontDirty = true;
}

void NodeTextLabel::calculateDrawText()
{
    if (!useEllipsis || !(maxLength > 0.0f)) {
        drawText = text;
        return;
    }
    if (!font)
        return;
    if (font->getRenderedTextLength(text) <= maxLength) {
        drawText = text;
        return;
    }
    const float room = maxLength - font->getRenderedTextLength(kEllipsis);
    drawText = font->getRenderedStringFrom(text, room) + kEllipsis;
}

void NodeTextLabel::rebuildFont()
{
    font = std::make_shared<ZPFont>(fontName, fontSize, controller);
    if (!useEllipsis)
        font->maxLength = maxLength;
    font->alignment = textAlignment;
}

void NodeTextLabel::setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parentNode)
{
    NodeBase::setupWithParent(description, parentNode);
    rebuildFont();
    calculateDrawText();
    fontDirty = false;
}

void NodeTextLabel::overrideDefaults()
{
    setScaleForPPM(false);
}

void NodeTextLabel::reassignTransformationData()
{
    fontSize = 1.0f;
    maxLength = -1.0f;
    setNodeValuesFromDescription({"FontSize", "MaxLength"});
    NodeBase::reassignTransformationData();
}

void NodeTextLabel::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    if (maxLength != 0.0f)
        return;
    const std::shared_ptr<NodeBase> live = parent.lock();
    if (!live)
        return;
    const zcore::Size size = live->getSpriteSize();
    if (size.width == 0.0f && size.height == 0.0f)
        return;
    maxLength = size.width * live->getTransformation().scale.x;
    if (font) {
        if (!useEllipsis)
            font->maxLength = maxLength;
        calculateDrawText();
    }
}

std::shared_ptr<NodeBase> NodeTextLabel::cloneNode()
{
    auto copy = std::make_shared<NodeTextLabel>();
    cloneDataToNode(*copy);
    return copy;
}

void NodeTextLabel::cloneDataToNode(NodeBase& other)
{
    NodeBase::cloneDataToNode(other);
    auto* label = dynamic_cast<NodeTextLabel*>(&other);
    if (!label || label == this)
        return;
    if (fontDirty)
        ZPAlertMessage("You are cloning an invalidated Font which is not optimal");
    label->font = font;
    label->fontSize = fontSize;
    label->maxLength = maxLength;
    label->textAlignment = textAlignment;
    label->text = text;
    label->transitionScale = transitionScale;
    label->fontName = fontName;
    label->fontDirty = fontDirty;
    // The clone draws its text at once rather than an empty line until its next setText.
    label->calculateDrawText();
}

std::shared_ptr<NodeBase> NodeTextLabel::copyBuiltNode() const
{
    std::shared_ptr<NodeTextLabel> copy = copyBuiltNodeAs<NodeTextLabel>();
    if (copy && font)
        copy->font = std::make_shared<ZPFont>(*font);
    return copy;
}

void NodeTextLabel::adoptCopiedController()
{
    NodeBase::adoptCopiedController();
    if (font)
        font->useController(controller);
}

zcore::Rect NodeTextLabel::getRenderBoundingRect() const
{
    if (!font)
        return NodeBase::getRenderBoundingRect();
    font->calculateStartPointAndSizeWithText(text, transformation.getRawPosition());
    const zcore::Vec3 start = font->getRenderedTextStartPoint();
    const zcore::Vec3 size = font->getRenderedTextDrawSize();
    return zcore::Rect(start.x, start.y - size.y, size.x, size.y);
}

void NodeTextLabel::renderBackgroundBox()
{
    const zcore::Rect box = getRenderBoundingRect();
    zcore::Mat4 model;
    zcore::Mat4::createTranslation(box.origin.x + box.size.width * 0.5f, box.origin.y + box.size.height * 0.5f, 0.0f,
                                   &model);
    model.scale(box.size.width, box.size.height, 1.0f);
    ZPSpriteManager::sharedManager()->drawSpriteNamed("1x1", "", "", 0, 0.0f, model, backgroundColor, nullptr,
                                                      clippingPlane);
}

std::vector<zcore::Vec3> NodeTextLabel::shadowOffsets() const
{
    const float s = shadowLength;
    if (s == 0.0f)
        return {};
    if (quadShadow)
        return {{s, -s, 0.0f}, {-s, s, 0.0f}, {s, s, 0.0f}, {-s, -s, 0.0f}};
    if (dualShadow)
        return {{s, -s, 0.0f}, {-s, s, 0.0f}};
    return {{s, -s, 0.0f}};
}

void NodeTextLabel::render()
{
    if (getRenderBackgroundBoxEnabled())
        renderBackgroundBox();
    if (doNotRender() || color.w == 0.0f)
        return;
    if (fontDirty) {
        fontDirty = false;
        rebuildFont();
        calculateDrawText();
    }
    ZPOpenGLManager::sharedManager()->setClippingFor(clippingPlane);
    if (blendMode == 2) {
        ZPSpriteManager::sharedManager()->executeDraw();
        glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
    } else if (blendMode == 1) {
        ZPSpriteManager::sharedManager()->executeDraw();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    }
    if (!drawText.empty() && font) {
        font->userScale = transitionScale;
        font->color = color;
        if (!useEllipsis)
            font->maxLength = maxLength;
        font->alignment = textAlignment;
        font->randomSpread = randomSpread;
        if (randomSpread != 0.0f)
            font->randomSpreadAxes = randomSpreadComponents;
        const zcore::Mat4& world = transformation.worldMatrix;
        const std::vector<zcore::Vec3> offsets = shadowOffsets();
        if (!offsets.empty()) {
            font->color = zcore::Vec4(shadowColor.x, shadowColor.y, shadowColor.z, shadowColor.w * color.w);
            for (const zcore::Vec3& offset : offsets) {
                zcore::Mat4 copy = world;
                copy.translate(offset.x, offset.y, offset.z);
                font->drawText(drawText, copy);
            }
            font->color = color;
        }
        font->drawText(drawText, world);
    }
    if (blendMode != 0) {
        // The text is still queued; it must be drawn under this label's blend function.
        ZPSpriteManager::sharedManager()->executeDraw();
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
}
