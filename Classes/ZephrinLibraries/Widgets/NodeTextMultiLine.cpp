#include "Widgets/NodeTextMultiLine.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "Foundation/ZPString.h"
#include "Rendering/ZPFont.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Widgets/ZPWidgetValues.h"

namespace node_text_multi_line_detail {
const std::string kMultiLineClass = "NodeTextMultiLine";
const std::string kBoldMarker = "**";

bool rectsMeet(const zcore::Rect& a, const zcore::Rect& b)
{
    return a.origin.x <= b.origin.x + b.size.width && b.origin.x <= a.origin.x + a.size.width &&
           a.origin.y <= b.origin.y + b.size.height && b.origin.y <= a.origin.y + a.size.height;
}
} // namespace node_text_multi_line_detail

using namespace node_text_multi_line_detail;

std::vector<std::string> NodeTextMultiLine::getPriorityKeys() const
{
    std::vector<std::string> keys = NodeBase::getPriorityKeys();
    keys.reserve(keys.size() + 5);
    for (const char* key : {"FontSize", "MaxLength", "Leading", "TextAlignment", "Font"})
        keys.emplace_back(key);
    return keys;
}

nlohmann::json NodeTextMultiLine::getJSONValueForKey(const std::string& key) const
{
    // Compared by length first.
    const std::string_view asked = key;
    if (asked == "Text")
        return text;
    if (asked == "Font")
        return fontName;
    if (asked == "Leading")
        return leading;
    if (asked == "FontSize")
        return fontSize;
    if (asked == "MaxLength")
        return maxLength;
    return NodeBase::getJSONValueForKey(key);
}

bool NodeTextMultiLine::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    // Compared by length first.
    const std::string_view asked = key;
    using namespace ZPWidgetValues;
    if (asked == "Text") {
        std::string newText;
        if (readString(kMultiLineClass, value, key, newText))
            setText(std::move(newText));
        return true;
    }
    bool changed = false;
    if (asked == "Font")
        changed = readString(kMultiLineClass, value, key, fontName);
    else if (asked == "FontSize")
        changed = readFloat(*this, kMultiLineClass, value, key, fontSize);
    else if (asked == "MaxLength")
        changed = readFloat(*this, kMultiLineClass, value, key, maxLength);
    else if (asked == "Leading")
        changed = readFloat(*this, kMultiLineClass, value, key, leading);
    else if (asked == "TextAlignment")
        return readInt(kMultiLineClass, value, key, textAlignment), true;
    else if (asked == "UseLineModifiers")
        return readBool(kMultiLineClass, value, key, useLineModifiers), true;
    else
        return NodeBase::setNodeValue(value, key);
    if (changed)
        layoutDirty = true;
    return true;
}

void NodeTextMultiLine::setText(std::string newText)
{
    text = ZPWidgetValues::withoutUnicode(std::move(newText));
    layoutDirty = true;
}

void NodeTextMultiLine::setFont(std::string name)
{
    fontName = std::move(name);
    layoutDirty = true;
}

void NodeTextMultiLine::setFontSize(float size)
{
    fontSize = size;
    layoutDirty = true;
}

void NodeTextMultiLine::setMaxLength(float length)
{
    maxLength = length;
    layoutDirty = true;
}

void NodeTextMultiLine::setLeading(float value)
{
    leading = value;
    layoutDirty = true;
}

void NodeTextMultiLine::setupText()
{
    lines.clear();
    lineFonts.clear();
    visibleLineFonts.clear();
    // Only spaces go from the ends of the whole text: tabs and line breaks there stay.
    const std::string trimmed = ZPString::trim(text, " ");
    const std::vector<std::string> paragraphs = ZPString::splitStringByCharSet(trimmed, ZPString::NEWLINES);
    // Each line gets a font of its own, a copy of the one font of its face and size made for
    // this layout: a font made again now would resolve the same package and glyph data.
    ZPFont measuring(fontName, fontSize, controller);
    measuring.maxLength = maxLength;
    std::optional<ZPFont> bold;
    for (const std::string& paragraph : paragraphs) {
        for (std::string line : measuring.splitTextByMaxLength(paragraph)) {
            std::shared_ptr<ZPFont> lineFont;
            if (useLineModifiers && ZPString::hasPrefix(kBoldMarker, line)) {
                // Every marker goes; the shared replace helper stops early on a marker at
                // the very start, which would leave the closing one on the line.
                for (std::size_t at = line.find(kBoldMarker); at != std::string::npos; at = line.find(kBoldMarker, at))
                    line.erase(at, kBoldMarker.size());
                if (!bold)
                    bold.emplace("Bold", fontSize * 1.2f, controller);
                lineFont = std::make_shared<ZPFont>(*bold);
            } else {
                // Measuring leaves the font as it was made.
                lineFont = std::make_shared<ZPFont>(measuring);
            }
            lineFont->maxLength = maxLength;
            lineFont->alignment = textAlignment;
            lines.push_back(std::move(line));
            lineFonts.push_back(std::move(lineFont));
        }
    }
    setOverrideDimensions(zcore::Size(maxLength, leading * static_cast<float>(lines.size())));
    handleOutOfBoundsRenderingWithBoundingBox(getRenderBoundingRect());
}

zcore::Rect NodeTextMultiLine::getRenderBoundingRect() const
{
    const zcore::Vec3 at = transformation.getRawPosition();
    const zcore::Size size = getOverrideDimensions();
    return zcore::Rect(at.x, at.y - size.height + leading * 0.5f, size.width, size.height);
}

void NodeTextMultiLine::handleOutOfBoundsRenderingWithBoundingBox(const zcore::Rect& box)
{
    visibleLineFonts.clear();
    const zcore::Vec3 at = transformation.getRawPosition();
    const float width = getOverrideDimensions().width;
    for (std::size_t i = 0; i < lines.size() && i < lineFonts.size(); ++i) {
        const zcore::Rect test(at.x, at.y - leading * static_cast<float>(i + 2), width, 2.0f * leading);
        if (rectsMeet(test, box))
            visibleLineFonts.push_back(lineFonts[i]);
    }
    NodeBase::handleOutOfBoundsRenderingWithBoundingBox(box);
}

void NodeTextMultiLine::render()
{
    if (getRenderBackgroundBoxEnabled())
        renderBackgroundBox();
    if (doNotRender())
        return;
    ZPOpenGLManager::sharedManager()->setClippingFor(clippingPlane);
    if (layoutDirty) {
        layoutDirty = false;
        setupText();
    }
    const zcore::Vec3 at = transformation.getRawPosition();
    for (std::size_t i = 0; i < lines.size() && i < lineFonts.size(); ++i) {
        const std::shared_ptr<ZPFont>& font = lineFonts[i];
        if (std::find(visibleLineFonts.begin(), visibleLineFonts.end(), font) == visibleLineFonts.end())
            continue;
        font->bind();
        font->color = color;
        font->drawText(lines[i], zcore::Vec3(at.x, at.y - leading * static_cast<float>(i), at.z));
    }
}

void NodeTextMultiLine::setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parentNode)
{
    NodeBase::setupWithParent(description, parentNode);
    layoutDirty = false;
    setupText();
}

void NodeTextMultiLine::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    handleOutOfBoundsRenderingWithBoundingBox(getRenderBoundingRect());
}

std::shared_ptr<NodeBase> NodeTextMultiLine::copyBuiltNode() const
{
    std::shared_ptr<NodeTextMultiLine> copy = copyBuiltNodeAs<NodeTextMultiLine>();
    if (!copy)
        return copy;
    // Drawing writes each line's font: the copy's lines get fonts of their own, and its
    // visible lines are its own fonts at the same lines.
    copy->visibleLineFonts.clear();
    for (std::size_t i = 0; i < lineFonts.size(); ++i) {
        if (lineFonts[i])
            copy->lineFonts[i] = std::make_shared<ZPFont>(*lineFonts[i]);
        if (std::find(visibleLineFonts.begin(), visibleLineFonts.end(), lineFonts[i]) != visibleLineFonts.end())
            copy->visibleLineFonts.push_back(copy->lineFonts[i]);
    }
    return copy;
}

// A copy's line fonts draw from its own controller's font package, not the one of the tree it
// was copied from (a kept tree has none).
void NodeTextMultiLine::adoptCopiedController()
{
    NodeBase::adoptCopiedController();
    for (const std::shared_ptr<ZPFont>& lineFont : lineFonts)
        if (lineFont)
            lineFont->useController(controller);
}

void NodeTextMultiLine::reassignTransformationData()
{
    fontSize = 32.0f;
    maxLength = -1.0f;
    leading = 56.0f;
    setOverrideDimensions(zcore::Size(0.0f, 0.0f));
    setNodeValuesFromDescription({"FontSize", "MaxLength", "Leading"});
    NodeBase::reassignTransformationData();
    setupText();
}
