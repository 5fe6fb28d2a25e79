/*
 * Builds and runs a button made of up to four child nodes: a nine-sprite background, an icon, a
 * text label and a touch area. Values arrive by key through setNodeValue and are stored;
 * onClusterLoaded then makes the parts, background first because it decides the button's size.
 * Icon and text are placed separately or, with auto alignment, laid out as one centred group that
 * is rebuilt when either changes. Later setters forward to the parts that exist. A touch up comes
 * back through handleNodeActivity to buttonTapped, which plays the sound, runs the action and
 * tells the delegate, in that order.
 */
#include "Widgets/NodeButton.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPString.h"
#include "Rendering/ZPFont.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTouch.h"
#include "Widgets/ZPWidgetValues.h"

using nlohmann::json;

namespace node_button_detail {
const std::string kButtonClass = "NodeButton";

// The number at the start of text (the whole text when whole is set); false when there is none.
bool leadingNumber(const std::string& text, double& out, bool whole = false)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars accepts neither leading spaces nor a plus sign, so both are skipped by hand.
    while (begin != end && *begin == ' ')
        ++begin;
    if (begin != end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, out);
    // The finite test turns away "inf" and "nan", which from_chars reads as numbers. "12.5px"
    // gives 12.5 with whole unset and false with it set.
    return result.ec == std::errc() && std::isfinite(out) && (!whole || result.ptr == end);
}

// The "Y" of an object "Position" inside a transformation, or null.
json positionY(const json& transformation)
{
    // A Y that is itself null reads the same as a missing one, and a Position given as an array is
    // not looked into.
    if (transformation.is_object()) {
        const auto position = transformation.find("Position");
        if (position != transformation.end() && position->is_object() && position->contains("Y"))
            return (*position)["Y"];
    }
    return nullptr;
}
// The parts' descriptions but for their values: a copy filled in place costs far less than
// a description built key by key, and a part keeps its description as its node data.
const json& touchSkeleton()
{
    // Built once on first use and shared by all buttons, so callers copy it before filling in
    // values. "touchEvent" is the activity name that handleNodeActivity answers to.
    static const json skeleton = {{"TouchEvents", {{"TouchUp", "touchEvent"}}},
                                  {"Width", 0.0},
                                  {"Height", 0.0},
                                  {"Sensitivity", 15},
                                  {"LayerField", 0.0001}};
    return skeleton;
}

const json& textSkeleton()
{
    static const json skeleton = {{"Text", ""},          {"Font", ""},          {"FontSize", nullptr},
                                  {"TextAlignment", 1},  {"Transformation", nullptr}, {"Color", nullptr},
                                  {"MaxLength", 0.0},    {"LayerField", 0.001}, {"RenderEnabled", true}};
    return skeleton;
}

// The two variants differ in one key, NineSprites for a list or NineSpriteName for a single name,
// and slot() can fill only the key its variant holds.
const json& backgroundSkeleton(bool named)
{
    static const json listed = {{"NineSpriteWidth", 0.0},
                                {"NineSpriteHeight", 0.0},
                                {"LayerField", -0.0001},
                                {"RenderEnabled", true},
                                {"NineSprites", json::array()}};
    static const json byName = {{"NineSpriteWidth", 0.0},
                                {"NineSpriteHeight", 0.0},
                                {"LayerField", -0.0001},
                                {"RenderEnabled", true},
                                {"NineSpriteName", ""}};
    return named ? byName : listed;
}

// The value of a key a skeleton holds.
json& slot(json& description, const char* key) { return *description.find(key); }

// "<button name><suffix>", made in one allocation.
std::string partName(const std::string& button, std::string_view suffix)
{
    std::string made;
    made.reserve(button.size() + suffix.size());
    made.append(button).append(suffix);
    return made;
}
} // namespace node_button_detail

using namespace node_button_detail;

// ---- keys ----

json NodeButton::getJSONValueForKey(const std::string& key) const
{
    // Answers from the live fields, so Text is the stripped text and TextTransformation holds any
    // X that createText has mapped. Keys not listed here, Font and FontSize among them, go to the
    // base class.
    if (key == "Text")
        return text;
    if (key == "TextTransformation")
        return textTransformation;
    if (key == "TextColor")
        return textColor;
    if (key == "ButtonSprite")
        return buttonSprite;
    if (key == "ButtonSpriteColor")
        return buttonSpriteColor;
    if (key == "NineSprites")
        return nineSprites;
    if (key == "NineSpriteWidth")
        return nineSpriteWidth;
    if (key == "NineSpriteHeight")
        return nineSpriteHeight;
    if (key == "TouchEnabled")
        return touchEnabled;
    if (key == "SoundEnabled")
        return soundEnabled;
    if (key == "TouchExpand")
        return touchExpand;
    if (key == "TouchExpandX")
        return touchExpandX;
    if (key == "TouchExpandY")
        return touchExpandY;
    if (key == "TouchHandler")
        return touchHandler;
    if (key == "GenerateActivity")
        return generateActivity;
    return NodeBase::getJSONValueForKey(key);
}

// Returns true for each key the button handles, even when the value is refused, so a bad value
// does not fall through to the base class. Text, ButtonSprite and TextColor go through setters
// that also update built parts; the other keys handled here only store their fields.
bool NodeButton::setNodeValue(const json& value, const std::string& key)
{
    using namespace ZPWidgetValues;
    std::string textValue;
    if (key == "Text") {
        if (readString(kButtonClass, value, key, textValue))
            setText(textValue);
        return true;
    }
    if (key == "ButtonSprite") {
        if (readString(kButtonClass, value, key, textValue))
            setButtonSprite(textValue);
        return true;
    }
    // The comma expression drops the reader's result, so the key counts as handled either way.
    if (key == "Font")
        return readString(kButtonClass, value, key, font), true;
    if (key == "FontSize") {
        // A number is stored at once. A string that comes back changed is kept as an expression,
        // while one that comes back unchanged, or a value of another type, is reported and the old
        // size stays.
        const json resolved = value.is_number() || value.is_string()
                                  ? getValueFromInput(value, zcore::Size(0.0f, 0.0f), zcore::Size(0.0f, 0.0f))
                                  : json();
        float size = 0.0f;
        if (resolved.is_number() && readNumber(kButtonClass, resolved, key, size))
            fontSize = size;
        else if (resolved.is_string() && resolved != value)
            fontSize = resolved;  // a kept expression ("28%PSH%S"): the text label sizes it against the button
        else if (!resolved.is_number())
            reportInvalid(kButtonClass, key);
        return true;
    }
    if (key == "TextMargin")
        return readFloat(*this, kButtonClass, value, key, textMargin), true;
    if (key == "NineSpriteWidth")
        return readFloat(*this, kButtonClass, value, key, nineSpriteWidth), true;
    if (key == "NineSpriteHeight")
        return readFloat(*this, kButtonClass, value, key, nineSpriteHeight), true;
    if (key == "TouchExpand")
        return readFloat(*this, kButtonClass, value, key, touchExpand), true;
    if (key == "TouchExpandX")
        return readFloat(*this, kButtonClass, value, key, touchExpandX), true;
    if (key == "TouchExpandY")
        return readFloat(*this, kButtonClass, value, key, touchExpandY), true;
    if (key == "TextAlignment")
        return readInt(kButtonClass, value, key, textAlignment), true;
    if (key == "AutoAlignTextToIcons")
        return readBool(kButtonClass, value, key, autoAlignTextToIcons), true;
    if (key == "TouchEnabled")
        return readBool(kButtonClass, value, key, touchEnabled), true;
    if (key == "SoundEnabled")
        return readBool(kButtonClass, value, key, soundEnabled), true;
    if (key == "ButtonSpriteResourceID")
        return readString(kButtonClass, value, key, buttonSpriteResourceID), true;
    if (key == "NineSpriteName")
        return readString(kButtonClass, value, key, nineSpriteName), true;
    if (key == "TappedSound")
        return readString(kButtonClass, value, key, tappedSound), true;
    if (key == "TouchHandler")
        return readString(kButtonClass, value, key, touchHandler), true;
    if (key == "NineSprites")
        return readStringList(kButtonClass, value, key, nineSprites), true;
    if (key == "TextTransformation" || key == "ButtonSpriteTransformation") {
        // Null is accepted too and clears the stored transformation.
        if (value.is_object() || value.is_null())
            (key == "TextTransformation" ? textTransformation : buttonSpriteTransformation) = value;
        else
            reportInvalid(kButtonClass, key);
        return true;
    }
    if (key == "TextColor" || key == "ButtonSpriteColor") {
        if (value.is_object() || value.is_array() || value.is_null()) {
            if (key == "TextColor")
                setTextColor(value);
            else
                buttonSpriteColor = value;
        } else {
            reportInvalid(kButtonClass, key);
        }
        return true;
    }
    if (key == "Action")
        return action = value, true;
    if (key == "GenerateActivity") {
        if (value.is_object() || value.is_array() || value.is_string() || value.is_null())
            setGenerateActivity(value);
        else
            reportInvalid(kButtonClass, key);
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

// ---- life cycle ----

void NodeButton::setupWithParent(const json& description, std::weak_ptr<NodeBase>& parentNode)
{
    // The base call takes in the description, so it must run before the margin and size are used.
    // A margin of 0.1 on a width of 200 leaves 160 for the text. onClusterLoaded works this out
    // again once the background can give its size.
    NodeBase::setupWithParent(description, parentNode);
    textMaxWidth = (1.0f - 2.0f * textMargin) * getSpriteSize().width;
}

// weak_from_this hands the part its parent, so the button must already be owned by a shared
// pointer when a part is made; otherwise the parent would be empty.
template <class T>
std::shared_ptr<T> NodeButton::makePart(std::string_view suffix, json data)
{
    return ZPNodeFactory::createAndLoad<T>(partName(name, suffix), weak_from_this(), std::move(data));
}

// A sprite list counts only with exactly nine names; a single NineSpriteName will do instead.
bool NodeButton::hasBackgroundNames() const { return nineSprites.size() == 9 || !nineSpriteName.empty(); }

// Alignment needs both an icon and a text; with one of them missing, the other is placed by its
// own transformation.
bool NodeButton::autoAlignApplies() const { return autoAlignTextToIcons && !text.empty() && !buttonSprite.empty(); }

// The background must come first because getSpriteSize asks it for the size, and the text width
// and touch area are derived from that. The touch area is made whether or not there is a text or
// an icon.
void NodeButton::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    createBackground();
    const zcore::Size size = getSpriteSize();
    textMaxWidth = (1.0f - 2.0f * textMargin) * size.width;
    if (autoAlignApplies()) {
        autoAlignTextAndIcons();
    } else {
        if (!buttonSprite.empty())
            createIcon();
        if (!text.empty())
            createText();
    }
    createTouch(size);
}

std::shared_ptr<NodeBase> NodeButton::copyBuiltNode() const
{
    // A loaded button's parts are nodes of its own; a copy only of one not yet loaded, which
    // makes its parts when it loads.
    if (!backgroundNode.expired() || iconNode || textNode || touchNode)
        return nullptr;
    return copyBuiltNodeAs<NodeButton>();
}

void NodeButton::createBackground()
{
    // Written as a negated test so that a NaN size also ends here.
    if (!(nineSpriteWidth > 0.0f && nineSpriteHeight > 0.0f && hasBackgroundNames()))
        return;
    // This choice and the branch below must test the same condition, since slot() dereferences the
    // key it looks for without a check.
    json data = backgroundSkeleton(nineSprites.empty());
    slot(data, "NineSpriteWidth") = nineSpriteWidth;
    slot(data, "NineSpriteHeight") = nineSpriteHeight;
    slot(data, "RenderEnabled") = renderEnabled;
    if (!nineSprites.empty())
        slot(data, "NineSprites") = nineSprites;
    else
        slot(data, "NineSpriteName") = nineSpriteName;
    auto background = makePart<NodeNineSprite>("_NineSprite", std::move(data));
    // backgroundNode only watches the node, so later uses lock it and must cope with null.
    backgroundNode = background;
    if (background) {
        background->setColor(color);
        background->setRenderEnabled(renderEnabled);
    }
}

void NodeButton::createIcon()
{
    json data = {{"Sprite", buttonSprite},
                 {"Transformation", buttonSpriteTransformation},
                 {"Color", buttonSpriteColor},
                 {"LayerField", 0.0001},
                 {"RenderEnabled", renderEnabled}};
    // The key is added only when an id was set, so the icon is not handed an empty one.
    if (!buttonSpriteResourceID.empty())
        data["SpriteMapBaseResourceID"] = buttonSpriteResourceID;
    iconNode = makePart<NodeBase>("_Icon", std::move(data));
}

// Adjusts the text's X to the margins, then builds the label. The adjusted X is written into
// textTransformation itself, so this must run only once on a given value; a second run would shift
// it again.
void NodeButton::createText()
{
    if (textTransformation.is_object() && textTransformation.contains("Position")) {
        json& position = textTransformation["Position"];
        json* x = nullptr;
        if (position.is_object() && position.contains("X"))
            x = &position["X"];
        else if (position.is_array() && !position.empty())
            x = &position[0];
        double number = 0.0;
        if (x && x->is_string() && x->get<std::string>().find('%') != std::string::npos) {
            // Percentages are mapped into the band inside the margins.
            const std::string whole = x->get<std::string>();
            // Only the number before the first percent sign changes and the rest is kept: with
            // textMargin 0.1, the 25 of "25%PL" becomes 25 * 0.8 + 10 = 30. An X such as
            // "3BY4%RPS" has no plain number there and stays as it is.
            const std::size_t cut = whole.find('%');
            if (leadingNumber(whole.substr(0, cut), number, true))
                *x = ZPWidgetValues::sixDecimals(number * (1.0 - 2.0 * textMargin) + 100.0 * textMargin) +
                     whole.substr(cut);
        } else if (x && (x->is_number() || (x->is_string() && leadingNumber(x->get<std::string>(), number)))) {
            // With textMaxWidth 160, alignment 0 moves an X of 0 to -80 and alignment 2 moves it
            // to 80. Other alignments leave X untouched, even when it is a string.
            if (x->is_number())
                number = x->get<double>();
            // The alignment point sits at the edge of the text band.
            if (textAlignment == 0)
                *x = number - textMaxWidth / 2.0;
            else if (textAlignment == 2)
                *x = number + textMaxWidth / 2.0;
        }
    }
    json data = textSkeleton();
    slot(data, "Text") = text;
    slot(data, "Font") = font;
    slot(data, "FontSize") = fontSize;
    slot(data, "TextAlignment") = textAlignment;
    slot(data, "Transformation") = textTransformation;
    slot(data, "Color") = textColor;
    slot(data, "MaxLength") = textMaxWidth;
    slot(data, "RenderEnabled") = renderEnabled;
    textNode = makePart<NodeTextLabel>("_Text", std::move(data));
}

void NodeButton::createTouch(const zcore::Size& size)
{
    json data = touchSkeleton();
    // The factors multiply: a width of 200 with touchExpand 1.2 and touchExpandX 1.5 gives 360.
    slot(data, "Width") = size.width * touchExpand * touchExpandX;
    slot(data, "Height") = size.height * touchExpand * touchExpandY;
    touchNode = makePart<NodeTouch>("_Touch", std::move(data));
    // The touch description carries no enabled flag, so the state is set on the node once it is
    // made.
    if (touchNode)
        touchNode->touchEnabled = touchEnabled;
}

// Measures icon and text and replaces both nodes so that they sit together as a centred group. It
// needs the built background, so a call from setText or setButtonSprite before loading returns at
// once and only the stored value remains. As the nodes are replaced, pointers to the old ones must
// not be kept.
void NodeButton::autoAlignTextAndIcons()
{
    if (!backgroundNode.lock())
        return;
    const zcore::Size size = getSpriteSize();
    const float w = size.width;
    float iconPercent = iconWidthPercent;
    float iconWidth = iconWidthPercent / 100.0f * w;
    // The icon's width is capped at 90 percent of its share of the height. With iconWidthPercent
    // 20, iconHeightPercent 50 and a 200 by 60 button, the wanted 40 exceeds the cap of 27, so the
    // icon takes 27, which is 13.5 percent.
    const float cap = (iconHeightPercent / 100.0f) * size.height * 0.9f;
    if (cap < iconWidth) {
        iconPercent = cap * 100.0f / w;
        iconWidth = cap;
    }
    alignedIconPercent = iconPercent;
    alignedIconWidth = iconWidth;

    // A font size that does not resolve to a number is measured as 1.
    const json resolved = getValueFromInput(fontSize, zcore::Size(1.0f, 1.0f), zcore::Size(0.0f, 0.0f));
    const float height = resolved.is_number() ? resolved.get<float>() : 1.0f;
    const float length = ZPFont(font, height, controller).getRenderedTextLength(text);
    // Leaves out 6 percent at each side and a 1 percent gap: 200 - 27 - 24 - 2 = 147 in the
    // example above. These shares must match the 6 and 1 in the percentages below, or the layout
    // would jump where the text begins to fill the width.
    const float available = w - iconWidth - 2.0f * (0.06f * w) - 0.01f * w;

    float iconAt = 0.0f;
    float textAt = 0.0f;
    // A text of 147 or more takes the whole available width and the icon keeps to the margin: the
    // icon centre is 13.5 / 2 + 6 = 12.75 and the text centre 73.5 / 2 + 6 = 42.75.
    if (length >= available) {
        iconAt = iconPercent / 2.0f + 6.0f;
        textAt = (available / w * 100.0f) / 2.0f + 6.0f;
    } else {
        // A shorter text splits the spare width equally between the sides. A length of 100 is 50
        // percent, so the margin is (100 - 50 - 13.5 - 1) / 2 = 17.75, with the icon centre at
        // 24.5 and the text centre at 42.75.
        const float textPercent = length / w * 100.0f;
        const float margin = (100.0f - textPercent - iconPercent - 1.0f) / 2.0f;
        iconAt = iconPercent / 2.0f + margin;
        textAt = textPercent / 2.0f + margin;
    }

    if (iconNode) {
        // Detach before reset, as detachChild needs the node that reset lets go.
        detachChild(*iconNode);
        iconNode.reset();
    }
    if (!text.empty()) {
        const std::string scale = ZPWidgetValues::sixDecimals(iconWidthPercent) + "BY" +
                                  ZPWidgetValues::sixDecimals(iconHeightPercent) + "%RPS";
        json transform = {{"Scale", {{"X", scale}, {"Y", scale}}},
                          {"Position", {{"X", ZPWidgetValues::sixDecimals(iconAt) + "%PL"}}}};
        json data = {{"Sprite", buttonSprite}, {"LayerField", 1}, {"Color", buttonSpriteColor}};
        if (buttonSpriteTransformation.is_object()) {
            // A described scale replaces the computed one, but a described X is not taken over,
            // because the alignment decides it.
            if (buttonSpriteTransformation.contains("Scale"))
                transform["Scale"] = buttonSpriteTransformation["Scale"];
            const json y = positionY(buttonSpriteTransformation);
            if (!y.is_null())
                data["Position"] = {{"Y", y}};
        }
        data["Transformation"] = transform;
        if (!buttonSpriteResourceID.empty())
            data["SpriteMapBaseResourceID"] = buttonSpriteResourceID;
        iconNode = makePart<NodeBase>("_Icon", std::move(data));
    }

    if (textNode) {
        detachChild(*textNode);
        textNode.reset();
    }
    if (!text.empty()) {
        // TextAlignment is 1 and MaxLength the available width, whatever textAlignment and
        // textMaxWidth hold, since the positions worked out above are centres within that width.
        json data = {{"Text", text},
                     {"Font", font},
                     {"FontSize", fontSize},
                     {"TextAlignment", 1},
                     {"Transformation", {{"Position", {{"X", ZPWidgetValues::sixDecimals(textAt) + "%PR"}}}}},
                     {"Color", textColor},
                     {"MaxLength", available},
                     {"LayerField", 1}};
        const json y = positionY(textTransformation);
        if (!y.is_null())
            data["Position"] = {{"Y", y}};
        textNode = makePart<NodeTextLabel>("_Text", std::move(data));
    }
}

void NodeButton::reassignTransformationData()
{
    // Defaults go in first and the description's values over them, so a key the description lacks
    // ends at its default and not at an older value. The fields reset here and the keys listed
    // below must stay in step.
    nineSpriteWidth = 1.0f;
    nineSpriteHeight = 1.0f;
    fontSize = "35%PSH";
    textMargin = 0.1f;
    touchExpand = 1.0f;
    touchExpandX = 1.0f;
    touchExpandY = 1.0f;
    setNodeValuesFromDescription({"FontSize", "TouchExpand", "TouchExpandX", "TouchExpandY", "NineSpriteWidth",
                                  "NineSpriteHeight", "TextMargin"});
    NodeBase::reassignTransformationData();
}

// ---- run-time changes ----

void NodeButton::setText(std::string newText)
{
    // An aligned button is laid out anew because the icon's place depends on the text length;
    // otherwise the label changes in place. Without a label the text is only stored.
    text = ZPString::stripUnicode(newText);
    if (autoAlignApplies())
        autoAlignTextAndIcons();
    else if (textNode)
        textNode->setText(text);
}

void NodeButton::setButtonSprite(std::string sprite)
{
    buttonSprite = std::move(sprite);
    if (autoAlignApplies())
        autoAlignTextAndIcons();
    else if (iconNode)
        iconNode->setSprite(buttonSprite);
}

// Unlike setButtonSprite, this changes the picture without a new layout, so the icon and text
// nodes stay the same objects.
void NodeButton::swapButtonIconNode(std::string sprite)
{
    buttonSprite = std::move(sprite);
    if (iconNode)
        iconNode->setSprite(buttonSprite);
}

// Moves the text to X 0 while the icon is hidden and remembers the old X for showButtonIconNode.
// The two calls must alternate, since a second hide would save the 0 in place of the real X.
void NodeButton::hideButtonIconNode()
{
    if (iconNode)
        iconNode->setRenderEnabled(false);
    if (textNode) {
        savedTextPositionX = textNode->getTransformation().position.x;
        textNode->getTransformation().position.x = 0.0f;
        textNode->updatePosition();
    }
}

// Puts back the X saved by hideButtonIconNode, so it relies on an earlier hide.
void NodeButton::showButtonIconNode()
{
    if (iconNode)
        iconNode->setRenderEnabled(true);
    if (textNode) {
        textNode->getTransformation().position.x = savedTextPositionX;
        textNode->updatePosition();
    }
}

void NodeButton::setTouchEnabled(bool value)
{
    // The field is kept even without a touch node, and createTouch hands it on later.
    touchEnabled = value;
    if (touchNode)
        touchNode->touchEnabled = value;
}

void NodeButton::setTextColor(const json& value)
{
    textColor = value;
    if (textNode)
        textNode->setNodeValue(value, "Color");
}

void NodeButton::setGenerateActivity(const json& value) { generateActivity = value; }

// A button takes touches only while it is drawn and, in solo render mode, only with its
// soloRenderSwitch set. An expired controller counts as solo mode being off.
bool NodeButton::determineTouchEnabledStatus() const
{
    if (!renderEnabled || stopOutOfBoundsRendering)
        return false;
    const std::shared_ptr<ZPNodeController> live = controller.lock();
    return !live || !live->getSoloRenderModeEnabled() || soloRenderSwitch;
}

// The computed status replaces any value set earlier through setTouchEnabled.
void NodeButton::applyTouchEnabledStatus() { setTouchEnabled(determineTouchEnabledStatus()); }

void NodeButton::setRenderEnabled(bool value)
{
    // The base call must come first, because applyTouchEnabledStatus reads the state it sets.
    NodeBase::setRenderEnabled(value);
    if (auto background = backgroundNode.lock())
        background->setRenderEnabled(renderEnabled);
    if (textNode)
        textNode->setRenderEnabled(value);
    if (iconNode)
        iconNode->setRenderEnabled(value);
    applyTouchEnabledStatus();
}

void NodeButton::setSoloRenderSwitch(bool value)
{
    NodeBase::setSoloRenderSwitch(value);
    applyTouchEnabledStatus();
}

void NodeButton::setStopOutOfBoundsRendering(bool value)
{
    NodeBase::setStopOutOfBoundsRendering(value);
    applyTouchEnabledStatus();
}

void NodeButton::setColor(zcore::Vec4 value)
{
    // Of the parts, only the background takes the button's colour; text and icon have colours of
    // their own.
    NodeBase::setColor(value);
    if (auto background = backgroundNode.lock())
        background->setColor(color);
}

zcore::Size NodeButton::getSpriteSize() const
{
    // A live background decides the size. Without one the described size is used, but only above 1
    // in both directions, as 1 by 1 is what reassignTransformationData leaves when none is given.
    if (auto background = backgroundNode.lock())
        return background->getSpriteSize();
    if (nineSpriteWidth > 1.0f && nineSpriteHeight > 1.0f && hasBackgroundNames())
        return zcore::Size(nineSpriteWidth, nineSpriteHeight);
    return NodeBase::getSpriteSize();
}

zcore::Rect NodeButton::getRenderBoundingRect() const
{
    if (auto background = backgroundNode.lock())
        return background->getRenderBoundingRect();
    return NodeBase::getRenderBoundingRect();
}

// ---- taps ----

bool NodeButton::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data)
{
    if (activity == "touchEvent") {
        const TouchInformation* touch = data.getTouch();
        // False leaves the event unhandled. touchEnabled is tested here as well as set on the
        // touch node, since setNodeValue changes only the field.
        if (!touch || touch->touchState != TouchInformation::TouchUp || !touchEnabled)
            return false;
        buttonTapped();
        return true;
    }
    return NodeBase::handleNodeActivity(std::move(activity), std::move(node), data);
}

void NodeButton::runTapAction(const json& tapAction)
{
    // If the controller or its action controller is gone, the action is dropped without a message.
    if (const std::shared_ptr<ZPNodeController> live = controller.lock())
        if (const std::shared_ptr<ZPActionController> runner = live->getActionController())
            runner->runAction(tapAction, weak_from_this(), "", 0.0f, false);
}

void NodeButton::buttonTapped()
{
    const std::shared_ptr<ZPNodeController> live = controller.lock();
    if (!live)
        return;
    // Without an action controller the sound and the action are skipped, yet the delegate is still
    // told.
    if (live->getActionController()) {
        if (soundEnabled)
            runTapAction({{"ActionType", "PlaySound"}, {"Nodes", {getNodeID()}}, {"Sound", tappedSound}});
        if (!ZPWidgetValues::isEmptyActivity(action))
            runTapAction(action);
    }
    const std::shared_ptr<NodeDelegate> delegate = NodeTouch::lookUpDelegate(*this);
    if (!delegate)
        return;
    delegate->handleNodeActivity("ButtonPressed", shared_from_this(), NodeActivityData());
    // At most one configured activity follows "ButtonPressed": generateActivity wins but needs the
    // touch node, and touchHandler is used otherwise.
    if (!ZPWidgetValues::isEmptyActivity(generateActivity) && touchNode) {
        touchNode->handleGenerateActivity(generateActivity, delegate);
    } else if (!touchHandler.empty()) {
        // The first element is the activity and the rest are its arguments: {"Buy", "3"} sends
        // "Buy" with the single text "3". An empty result sends an empty activity name without
        // arguments.
        const std::vector<std::string> call = ZPNodeController::parseDelegateCall(touchHandler);
        const std::string activity = call.empty() ? std::string() : call.front();
        std::vector<std::string> arguments;
        if (call.size() >= 2)
            arguments.assign(call.begin() + 1, call.end());
        delegate->handleNodeActivity(activity, shared_from_this(), NodeActivityData::ofTexts(arguments));
    }
}
