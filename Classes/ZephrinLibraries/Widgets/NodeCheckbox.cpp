#include "Widgets/NodeCheckbox.h"

#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTouch.h"
#include "Widgets/ZPWidgetValues.h"

using nlohmann::json;

namespace node_checkbox_detail {
const std::string kCheckboxClass = "NodeCheckbox";
} // namespace node_checkbox_detail

using namespace node_checkbox_detail;

bool NodeCheckbox::setNodeValue(const json& value, const std::string& key)
{
    using namespace ZPWidgetValues;
    if (key == "DefaultStatus")
        return readBool(kCheckboxClass, value, key, defaultStatus), true;
    if (key == "Text")
        return readString(kCheckboxClass, value, key, text), true;
    if (key == "Font")
        return readString(kCheckboxClass, value, key, fontName), true;
    if (key == "CheckedSprite")
        return readString(kCheckboxClass, value, key, checkedSprite), true;
    if (key == "CheckedSpriteResourceID")
        return readString(kCheckboxClass, value, key, checkedSpriteResourceID), true;
    if (key == "Delegate")
        return readString(kCheckboxClass, value, key, delegateCall), true;
    if (key == "TextAlignment")
        return readInt(kCheckboxClass, value, key, textAlignment), true;
    if (key == "MaxLength")
        return readNumber(kCheckboxClass, value, key, maxLength), true;
    if (key == "FontSize") {
        float size = 0.0f;
        if (readNumber(kCheckboxClass, value, key, size))
            fontSize = size;
        return true;
    }
    if (key == "TextTransformation" || key == "CheckedTransformation") {
        if (value.is_object() || value.is_null())
            (key == "TextTransformation" ? textTransformation : checkedTransformation) = value;
        else
            reportInvalid(kCheckboxClass, key);
        return true;
    }
    if (key == "TextColor" || key == "CheckedColor") {
        if (value.is_object() || value.is_array() || value.is_null())
            (key == "TextColor" ? textColor : checkedColor) = value;
        else
            reportInvalid(kCheckboxClass, key);
        return true;
    }
    if (key == "GenerateActivity") {
        if (value.is_object() || value.is_array() || value.is_string() || value.is_null())
            generateActivity = value;
        else
            reportInvalid(kCheckboxClass, key);
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeCheckbox::reassignTransformationData()
{
    fontSize = "35%PSH";
    maxLength = -1.0f;
    setNodeValuesFromDescription({"FontSize", "MaxLength"});
    NodeBase::reassignTransformationData();
}

void NodeCheckbox::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    createTouchNode();
    createCheckedNode();
    createTextNode();
}

void NodeCheckbox::createTouchNode()
{
    touchNode = ZPNodeFactory::createAndLoad<NodeTouch>(name + "_Touch", weak_from_this(),
                                                        {{"TouchEvents", {{"TouchUp", "touchEvent"}}}});
}

void NodeCheckbox::createCheckedNode()
{
    const json data = {{"Sprite", checkedSprite},
                       {"Transformation", checkedTransformation},
                       {"Color", checkedColor},
                       {"RenderEnabled", false},
                       {"SpriteMapBaseResourceID", checkedSpriteResourceID}};
    checkedNode = ZPNodeFactory::createAndLoad<NodeBase>(name + "_Checked", weak_from_this(), data);
}

void NodeCheckbox::createTextNode()
{
    if (textTransformation.is_object() && textTransformation.contains("Position")) {
        json& position = textTransformation["Position"];
        json* x = nullptr;
        if (position.is_object() && position.contains("X"))
            x = &position["X"];
        else if (position.is_array() && !position.empty())
            x = &position[0];
        // The layout's X counts from the edge of the box; unit texts stay as they are.
        if (x && x->is_number()) {
            const double half = getSpriteSize().width / 2.0;
            if (textAlignment == 0)
                *x = x->get<double>() + half;
            else if (textAlignment == 2)
                *x = x->get<double>() - half;
        }
    }
    const json data = {{"Text", text},
                       {"Font", fontName},
                       {"FontSize", fontSize},
                       {"TextAlignment", textAlignment},
                       {"Transformation", textTransformation},
                       {"Color", textColor},
                       {"MaxLength", maxLength}};
    textNode = ZPNodeFactory::createAndLoad<NodeTextLabel>(name + "_Text", weak_from_this(), data);
}

void NodeCheckbox::setCurrentStatus(bool value)
{
    currentStatus = value;
    if (checkedNode)
        checkedNode->setRenderEnabled(value);
}

bool NodeCheckbox::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data)
{
    if (activity == "touchEvent") {
        const TouchInformation* touch = data.getTouch();
        if (touch && touch->touchState == TouchInformation::TouchUp) {
            setCurrentStatus(!currentStatus);
            handleTouchDelegate();
        }
        return true;
    }
    return NodeBase::handleNodeActivity(std::move(activity), std::move(node), data);
}

void NodeCheckbox::handleTouchDelegate()
{
    const std::shared_ptr<NodeDelegate> delegate = NodeTouch::lookUpDelegate(*this);
    if (!delegate)
        return;
    // The state travels as a JSON boolean, the payload kind that activities carry.
    const json status = currentStatus;
    // Generated activities belong to the touch area; without it only the delegate call is left.
    ZPWidgetValues::reportStateChange(*delegate, shared_from_this(), touchNode ? generateActivity : json(),
                                      delegateCall, status);
}
