#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"
#include "Widgets/ZPWidgetValues.h"

class NodeNineSprite;
class NodeTextLabel;
class NodeTouch;

// A push button: a nine-slice background, an icon, a text and a touch area, built as children
// once its cluster has loaded. A completed tap plays the tap sound, runs the button's action
// and tells the screen ("ButtonPressed", then the generated activities or the handler call).
class NodeButton : public NodeBase {
public:
    static constexpr float iconWidthPercent = 28.0f;
    static constexpr float iconHeightPercent = 70.0f;

    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data) override;
    void setSoloRenderSwitch(bool value) override;
    void setColor(zcore::Vec4 value) override;
    void setRenderEnabled(bool value) override;
    void setStopOutOfBoundsRendering(bool value) override;
    ZP_NODE_TYPE(NodeButton, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent) override;
    void reassignTransformationData() override;
    void onClusterLoaded() override;
    std::shared_ptr<NodeBase> copyBuiltNode() const override;
    zcore::Size getSpriteSize() const override;
    zcore::Rect getRenderBoundingRect() const override;

    void setText(std::string text);
    void setButtonSprite(std::string sprite);
    void swapButtonIconNode(std::string sprite);
    void hideButtonIconNode();
    void showButtonIconNode();
    void setTouchEnabled(bool value);
    void setTextColor(const nlohmann::json& value);
    void setGenerateActivity(const nlohmann::json& value);
    const nlohmann::json& getGenerateActivity() const { return generateActivity; }
    bool determineTouchEnabledStatus() const;
    void buttonTapped();

    const std::string& getText() const { return text; }
    const std::string& getButtonSprite() const { return buttonSprite; }
    const nlohmann::json& getTextTransformation() const { return textTransformation; }
    const nlohmann::json& getFontSize() const { return fontSize; }
    float getTextMaxWidth() const { return textMaxWidth; }
    float getTextMargin() const { return textMargin; }
    float getNineSpriteWidth() const { return nineSpriteWidth; }
    float getNineSpriteHeight() const { return nineSpriteHeight; }
    float getTouchExpand() const { return touchExpand; }
    float getTouchExpandX() const { return touchExpandX; }
    float getTouchExpandY() const { return touchExpandY; }
    const std::string& getTappedSound() const { return tappedSound; }
    bool getSoundEnabled() const { return soundEnabled; }
    std::shared_ptr<NodeNineSprite> getBackgroundNode() const { return backgroundNode.lock(); }
    const std::shared_ptr<NodeBase>& getIconNode() const { return iconNode; }
    const std::shared_ptr<NodeTextLabel>& getTextNode() const { return textNode; }
    const std::shared_ptr<NodeTouch>& getTouchNode() const { return touchNode; }
    // Icon and text positions (per cent) of the last auto-alignment.
    float getAlignedIconPercent() const { return alignedIconPercent; }
    float getAlignedIconWidth() const { return alignedIconWidth; }

    bool touchEnabled = true;

private:
    bool hasBackgroundNames() const;
    bool autoAlignApplies() const;
    void createBackground();
    void createIcon();
    void createText();
    void createTouch(const zcore::Size& size);
    void autoAlignTextAndIcons();
    // Runs one action for the tap through the controller's action controller.
    void runTapAction(const nlohmann::json& action);
    void applyTouchEnabledStatus();
    // A part of class T named after the button with suffix, made from data and loaded under
    // the button as ZPNodeFactory::createAndLoad makes it.
    template <class T>
    std::shared_ptr<T> makePart(std::string_view suffix, nlohmann::json data);

    std::string text;
    std::string font = "Bold";
    nlohmann::json fontSize = "35%PSH";
    float textMargin = 0.1f;
    nlohmann::json textTransformation;
    int textAlignment = 1;
    nlohmann::json textColor;
    bool autoAlignTextToIcons = false;
    std::string buttonSprite;
    nlohmann::json buttonSpriteTransformation;
    nlohmann::json buttonSpriteColor;
    std::string buttonSpriteResourceID;
    std::string nineSpriteName;
    std::vector<std::string> nineSprites;
    float nineSpriteWidth = 1.0f;
    float nineSpriteHeight = 1.0f;
    bool soundEnabled = true;
    std::string tappedSound = ZPWidgetValues::menuResource("+Default+ButtonTouch.wav");
    float touchExpand = 1.0f;
    float touchExpandX = 1.0f;
    float touchExpandY = 1.0f;
    nlohmann::json action;
    std::string touchHandler;
    nlohmann::json generateActivity;

    float textMaxWidth = 0.0f;
    float savedTextPositionX = 0.0f;
    float alignedIconPercent = 0.0f;
    float alignedIconWidth = 0.0f;

    std::weak_ptr<NodeNineSprite> backgroundNode;
    std::shared_ptr<NodeBase> iconNode;
    std::shared_ptr<NodeTextLabel> textNode;
    std::shared_ptr<NodeTouch> touchNode;
};
