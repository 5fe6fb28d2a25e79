#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"
#include "Widgets/ZPWidgetValues.h"

class NodeTextLabel;
class NodeTouch;

// A two-state box: the node's sprite is the box, a check-mark child shows while the state is
// on, a text label stands beside it and a touch area turns each tap into a toggle, after which
// the screen hears the new state.
class NodeCheckbox : public NodeBase {
public:
    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeCheckbox, NodeBase)
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void reassignTransformationData() override;
    void onClusterLoaded() override;

    // Sets the state and the check mark; the screen is not told.
    void setCurrentStatus(bool value);
    void createTouchNode();
    void createCheckedNode();
    void createTextNode();
    void handleTouchDelegate();

    const nlohmann::json& getTextTransformation() const { return textTransformation; }
    const nlohmann::json& getFontSize() const { return fontSize; }
    float getMaxLength() const { return maxLength; }
    const std::string& getCheckedSpriteResourceID() const { return checkedSpriteResourceID; }

    // Public state: screens read and write it.
    bool currentStatus = false;
    bool defaultStatus = false;

    std::shared_ptr<NodeBase> checkedNode;
    std::shared_ptr<NodeTouch> touchNode;
    std::shared_ptr<NodeTextLabel> textNode;

private:
    std::string text = "Default_Text";
    std::string fontName = "Standard";
    nlohmann::json fontSize = "35%PSH";
    float maxLength = -1.0f;
    int textAlignment = 0;
    nlohmann::json textTransformation;
    nlohmann::json textColor;
    std::string checkedSprite;
    std::string checkedSpriteResourceID = ZPWidgetValues::menuResource("+Default");
    nlohmann::json checkedTransformation;
    nlohmann::json checkedColor;
    nlohmann::json generateActivity;
    std::string delegateCall;
};
