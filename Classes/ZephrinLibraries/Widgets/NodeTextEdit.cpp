/*
 * An editable text field made of child nodes: a frame, a hint, the typed text, a touch area and an
 * optional length counter. A touch reaches handleNodeActivity, which asks the keyboard bridge to
 * start editing; typed input is taken by insertText and deleteBackward. The string in text is the
 * one source for what is shown. setText and insertText pass it through applyRulesAndRefresh, which
 * enforces the length, case and character rules and then updates the labels. Children may be null
 * before loading or after a failed load, so they are checked before use.
 */
#include "Widgets/NodeTextEdit.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/ZCUnicode.h"
#include "Foundation/ZPString.h"
#include "Platform/GLView.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPiOSKeyboardBridge.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/ZPWidgetValues.h"

using nlohmann::json;

namespace node_text_edit_detail {

const std::string kTextEditClass = "NodeTextEdit";
const zcore::Vec4 kFrameIdle{0.6f, 0.6f, 0.6f, 1.0f};
const zcore::Vec4 kFrameEditing{0.69f, 0.137f, 0.137f, 1.0f};
// The hint of an empty field: a mid grey that reads on the white field (about 4.7:1), still
// plainly lighter than the black typed text. A translucent light grey hardly showed there.
const zcore::Vec4 kPlaceholder{0.45f, 0.45f, 0.45f, 1.0f};

// The text split into its well-formed UTF-8 characters; stray or cut-off bytes are dropped,
// since nothing downstream (labels, JSON) can carry them.
std::vector<std::string> textEditCharacters(const std::string& value)
{
    std::vector<std::string> characters;
    const auto* cursor = reinterpret_cast<const unsigned char*>(value.data());
    const auto* const end = cursor + value.size();
    while (cursor < end) {
        const unsigned length = getNumBytesForUTF8(*cursor);
        // The first byte announces the character's length, and the bytes left must cover it before
        // they are checked. In "a" followed by a lone 0xC3, that byte announces two bytes but only
        // one is left, so the result is just "a".
        if (length <= 4 && static_cast<std::size_t>(end - cursor) >= length && isLegalUTF8Sequence(cursor, end)) {
            characters.emplace_back(reinterpret_cast<const char*>(cursor), length);
            cursor += length;
        } else {
            // Skips a single byte, so a well-formed character right after a bad one is still
            // found.
            ++cursor;
        }
    }
    return characters;
}

// A JSON number's decimal integer text; false when it has no integer value an int could hold.
bool textEditIntegerText(const json& value, std::string& out)
{
    if (value.is_number_integer() || value.is_number_unsigned()) {
        out = value.dump();
        return true;
    }
    // The value must be a number here; the caller checks that first. Fractions are cut towards
    // zero, so 7.9 gives "7". The bound rejects infinities, NaN and huge values before the cast,
    // which would be undefined for a double outside the target's range.
    const double number = value.get<double>();
    if (!std::isfinite(number) || std::fabs(number) >= 2147483648.0)
        return false;
    out = std::to_string(static_cast<long long>(number));
    return true;
}

} // namespace node_text_edit_detail

using namespace node_text_edit_detail;

NodeTextEdit::NodeTextEdit(const json& description, std::string name, const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
                           std::string spriteMapResourceID, std::string clusterID)
    : NodeBase(description, std::move(name), baseResource, std::move(spriteMapResourceID), std::move(clusterID))
{
}

NodeTextEdit::~NodeTextEdit()
{
    backgroundNode.reset();
    touchNode.reset();
    titleNode.reset();
    textNode.reset();
    limitNode.reset();
    // The bridge has one keyboard for all fields; it goes down whichever field it serves.
    ZPiOSKeyboardBridge::stopKeyboard();
}

// ---- node data ----

bool NodeTextEdit::setNodeValue(const json& value, const std::string& key)
{
    using namespace ZPWidgetValues;
    if (key == "Text")
        return readString(kTextEditClass, value, key, text), true;
    if (key == "TitleText")
        return readString(kTextEditClass, value, key, titleText), true;
    if (key == "IsSelected")
        return readBool(kTextEditClass, value, key, isSelected), true;
    if (key == "LengthLimit")
        return readInt(kTextEditClass, value, key, lengthLimit), true;
    if (key == "UppercaseOnly")
        return readBool(kTextEditClass, value, key, uppercaseOnly), true;
    if (key == "AllowedCharacters")
        return readAllowedCharacters(value), true;
    return NodeBase::setNodeValue(value, key);
}

// Replaces the old set completely. A value that is not an array leaves the set empty, and
// applyRulesAndRefresh takes an empty set to mean that every character is allowed.
void NodeTextEdit::readAllowedCharacters(const json& value)
{
    allowedCharacters.clear();
    if (!value.is_array())
        return;
    for (const json& element : value) {
        if (element.is_string()) {
            const std::string& one = element.get_ref<const std::string&>();
            const std::vector<std::string> characters = textEditCharacters(one);
            // Accepts exactly one well-formed character: "AB" is passed over, while a two-byte "é"
            // is kept. Comparing the sizes also rejects a string whose stray bytes were dropped in
            // the split.
            if (characters.size() == 1 && characters.front().size() == one.size())
                allowedCharacters.insert(one);
        } else if (element.is_boolean()) {
            // A boolean in the list stands for a letter, true for "Y" and false for "N".
            allowedCharacters.insert(element.get<bool>() ? "Y" : "N");
        } else if (element.is_number()) {
            std::string digits;
            if (!textEditIntegerText(element, digits)) {
                report("Failed to parse allowed characters in text edit");
                // Stops reading here; characters accepted before this element stay in the set.
                return;
            }
            allowedCharacters.insert(digits.substr(0, 1));
        }
    }
}

void NodeTextEdit::setupWithParent(const json& description, std::weak_ptr<NodeBase>& parentNode)
{
    // Works on a copy, so the caller's description is unchanged. The sprite is forced to "1x1"
    // whatever the description says, and a description that is not an object is treated as an
    // empty one.
    json data = description.is_object() ? description : json::object();
    data["Sprite"] = "1x1";
    NodeBase::setupWithParent(data, parentNode);
}

// ---- children ----

void NodeTextEdit::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    createTouchNode();
    createBackgroundBox();
    createTitleTextNode();
    createTextNode();
    // Has to come last: it hands the field's current visibility to the children just created. The
    // counter is not among them, as setLengthLimit creates it.
    setRenderEnabled(getRenderEnabled());
}

void NodeTextEdit::createTouchNode()
{
    touchNode = ZPNodeFactory::createAndLoad<NodeTouch>(name + "_Touch", weak_from_this(),
                                                        {{"TouchEvents", {{"TouchUp", "touchEvent"}}}});
}

void NodeTextEdit::createBackgroundBox()
{
    const std::shared_ptr<ZPNodeController> live = controller.lock();
    if (!live)
        return;
    const std::shared_ptr<ZPOpenGLTransformation> camera = live->getTransform();
    // The margin is 0.3 per cent of the camera's width, and 0 without a camera.
    const float margin = camera ? 0.003f * camera->getWidth() : 0.0f;
    const zcore::Rect bounds = getRenderBoundingRect();
    // A field of no size gets a frame of its own size rather than an endless one.
    const auto percent = [margin](float side) {
        // Turns the fixed margin into a percentage of each side, so the frame stands out by the
        // same amount both ways. With a margin of 3, a field of 300 by 60 gives "101.00" and
        // "105.00".
        const double scale = side > 0.0f ? (margin / side + 1.0) * 100.0 : 100.0;
        return ZPString::doubleToStringWithDecimalCount(std::isfinite(scale) ? scale : 100.0, 2);
    };
    const json data = {{"Sprite", "1x1"},
                       {"Transformation",
                        {{"Scale", {percent(bounds.size.width) + "%PSW", percent(bounds.size.height) + "%PSH", 1}}}},
                       {"Color", {kFrameIdle.x, kFrameIdle.y, kFrameIdle.z, kFrameIdle.w}},
                       {"LayerField", -0.00105}};
    backgroundNode = ZPNodeFactory::createAndLoad<NodeBase>("CardBack", weak_from_this(), data);
}

void NodeTextEdit::createTitleTextNode()
{
    // The label is created even when there is text, only with an empty string, so that
    // showTitleIfEmpty can fill it once the text is gone.
    const json data = {{"Text", text.empty() ? titleText : std::string()},
                       {"FontSize", "40%PSH"},
                       {"MaxLength", "90%PSW"},
                       {"Color", {kPlaceholder.x, kPlaceholder.y, kPlaceholder.z, kPlaceholder.w}},
                       {"Font", "StandardNoShadow"},
                       {"TextAlignment", 1}};
    titleNode = ZPNodeFactory::createAndLoad<NodeTextLabel>("title", weak_from_this(), data);
}

void NodeTextEdit::createTextNode()
{
    const json data = {{"Text", shownText()},
                       {"FontSize", "40%PSH"},
                       {"MaxLength", "90%PSW"},
                       {"Color", {0, 0, 0, 1}},
                       {"Font", "StandardNoShadow"},
                       {"TextAlignment", 0},
                       {"Transformation", {{"Position", {{"X", "3%PL"}}}}}};
    textNode = ZPNodeFactory::createAndLoad<NodeTextLabel>(name + "_title", weak_from_this(), data);
}

void NodeTextEdit::createLimitTextNode()
{
    // This text is only a filler: setLengthLimit calls updateLengthText straight after creation,
    // which writes the real numbers.
    const json data = {{"Text", "0/200"},
                       {"FontSize", "20%PSH"},
                       {"MaxLength", "90%PSW"},
                       {"Color", {0.5, 0.5, 0.5, 1}},
                       {"Font", "StandardNoShadow"},
                       {"TextAlignment", 2},
                       {"Transformation", {{"Position", {{"X", "3%PR"}, {"Y", "30%PT"}}}}}};
    limitNode = ZPNodeFactory::createAndLoad<NodeTextLabel>(name + "_limit", weak_from_this(), data);
}

// ---- state ----

void NodeTextEdit::setRenderEnabled(bool value)
{
    NodeBase::setRenderEnabled(value);
    if (backgroundNode) {
        backgroundNode->setRenderEnabled(value);
        if (titleNode)
            titleNode->setRenderEnabled(value);
        if (textNode)
            textNode->setRenderEnabled(value);
    }
    if (touchNode)
        touchNode->setTouchEnabled(value);
}

// The new hint is kept in any case but shown at once only while the field is empty; otherwise
// showTitleIfEmpty brings it up later.
void NodeTextEdit::setTitleText(std::string value)
{
    titleText = std::move(value);
    if (text.empty() && titleNode)
        titleNode->setText(titleText);
}

// -1 means no limit and removes the counter. Any other value creates the counter if needed and
// refreshes it. The text is not shortened here; the limit is applied the next time
// applyRulesAndRefresh runs.
void NodeTextEdit::setLengthLimit(int value)
{
    lengthLimit = value;
    if (value == -1) {
        limitNode.reset();
        return;
    }
    if (!limitNode)
        createLimitTextNode();
    updateLengthText();
}

// The flag makes handleNodeActivity refuse touches; the colour, grey or white, is only the visible
// sign of it.
void NodeTextEdit::setDisabled(bool value)
{
    disabled = value;
    setColor(value ? zcore::Vec4(0.45f, 0.45f, 0.45f, 1.0f) : zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

void NodeTextEdit::setSecret(bool value)
{
    secret = value;
    if (textNode)
        textNode->setText(shownText());
}

// A secret text shows one star per character, not per byte: "né" takes three bytes but gives two
// stars. The real string stays in text.
std::string NodeTextEdit::shownText() const
{
    if (!secret)
        return text;
    return std::string(textEditCharacters(text).size(), '*');
}

void NodeTextEdit::updateLengthText()
{
    // Counts bytes, the same unit the limit uses: "é" with a limit of 10 shows "2/10".
    if (limitNode)
        limitNode->setText(std::to_string(text.size()) + "/" + std::to_string(lengthLimit));
}

// The arguments are ignored, so whatever activity arrives starts the edit unless the field is
// disabled. The bridge gets the current text and the limit to start from. A shared_ptr must
// already own the field, as shared_from_this requires.
bool NodeTextEdit::handleNodeActivity(std::string, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (disabled)
        return false;
    const auto self = std::static_pointer_cast<NodeTextEdit>(shared_from_this());
    ZPiOSKeyboardBridge::startEdit(std::static_pointer_cast<ZPiOSKeyboardBridgeNode>(self), text, lengthLimit);
    return true;
}

// ---- editing ----

void NodeTextEdit::setText(std::string value)
{
    text = std::move(value);
    applyRulesAndRefresh();
}

// Takes at most length bytes and stops early at a zero byte, so chars need not be terminated. Null
// adds nothing, but the rules still run.
void NodeTextEdit::insertText(const char* chars, std::size_t length)
{
    if (chars != nullptr)
        text.append(chars, strnlen(chars, length));
    // Line breaks are removed from the whole text, not only from the new part: "a\r\nb" becomes
    // "ab".
    std::erase(text, '\n');
    std::erase(text, '\r');
    applyRulesAndRefresh();
}

// Rebuilds text in a fixed order: broken bytes are dropped, the limit is applied, letters are
// raised, and the allowed set is checked last. With uppercaseOnly the set is therefore compared
// with the raised letter, so a typed "a" passes only if the set holds "A".
void NodeTextEdit::applyRulesAndRefresh()
{
    std::vector<std::string> characters = textEditCharacters(text);
    if (lengthLimit >= 0) {
        // Whole characters only, as many as fit in the byte limit.
        std::size_t bytes = 0;
        std::size_t kept = 0;
        // Adds characters until the next would pass the limit. With a limit of 4, "aéé" counts 1,
        // then 3, and the next would make 5, so "aé" is kept. A limit of 0 keeps nothing; a
        // negative one skips this cut.
        while (kept < characters.size() && bytes + characters[kept].size() <= static_cast<std::size_t>(lengthLimit))
            bytes += characters[kept++].size();
        characters.resize(kept);
    }
    std::string result;
    for (std::string& character : characters) {
        if (uppercaseOnly)
            ZPString::toUppercase(character);
        if (allowedCharacters.empty() || allowedCharacters.count(character) != 0)
            result += character;
    }
    text = std::move(result);

    if (lengthLimit != -1)
        updateLengthText();
    showTitleIfEmpty();
    if (textNode) {
        textNode->setStopOutOfBoundsRendering(false);
        textNode->setText(shownText());
    }
}

// Removes the last whole character, so a multi-byte one is never cut in half: "aé" is three bytes,
// the last character takes two, and "a" remains. If text holds no well-formed character, a single
// byte goes instead.
void NodeTextEdit::deleteBackward()
{
    if (text.empty())
        return;
    const std::vector<std::string> characters = textEditCharacters(text);
    const std::size_t last = characters.empty() ? 1 : characters.back().size();
    text.erase(text.size() - std::min(last, text.size()));
    showTitleIfEmpty();
    if (textNode)
        textNode->setText(shownText());
    updateLengthText();
}

// The hint and the typed text are separate labels, so the hint has to be blanked as soon as there
// is text, or both would show.
void NodeTextEdit::showTitleIfEmpty()
{
    if (titleNode)
        titleNode->setText(text.empty() ? titleText : std::string());
}

// ---- input method ----

bool NodeTextEdit::attachWithIME()
{
    // The view's keyboard state changes only if the base class really attached, and the base's
    // result is returned even when there is no view.
    const bool attached = IMEDelegate::attachWithIME();
    if (attached) {
        if (zcore::GLView* view = zcore::Director::getInstance()->getOpenGLView())
            view->setIMEKeyboardState(true);
    }
    return attached;
}

bool NodeTextEdit::detachWithIME()
{
    // Mirrors attachWithIME: a refused detach leaves the view's keyboard state as it was.
    const bool detached = IMEDelegate::detachWithIME();
    if (detached) {
        if (zcore::GLView* view = zcore::Director::getInstance()->getOpenGLView())
            view->setIMEKeyboardState(false);
    }
    return detached;
}

// Editing is shown by the frame's colour alone; didDetachWithIME sets it back to the idle colour.
void NodeTextEdit::didAttachWithIME()
{
    if (backgroundNode)
        backgroundNode->setColor(kFrameEditing);
}

void NodeTextEdit::didDetachWithIME()
{
    if (backgroundNode)
        backgroundNode->setColor(kFrameIdle);
}
