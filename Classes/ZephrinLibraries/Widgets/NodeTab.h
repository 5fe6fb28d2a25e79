#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"
#include "Widgets/ZPWidgetValues.h"

class NodeNineSprite;
class NodeTextLabel;
class NodeTouch;

// A bar of equally wide tabs, each a nine-slice background with a centred text and a touch
// area. One tab is selected; a tap on another selects it, plays the tap sound and hands the
// configured activity to the screen.
class NodeTab : public NodeBase {
public:
    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeTab, NodeBase)
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void overrideDefaults() override;
    void onClusterLoaded() override;
    void renderSprite() override;

    void selectTab(int index);
    void tabTapped();
    void createNineSprites();
    void createTextLabels();
    void createTouchNodes();

    // "<100 / N>%PSW" and "<centre of tab i>%PL", two decimals.
    static std::string widthText(std::size_t count);
    static std::string positionText(std::size_t count, std::size_t index);

    int getSelected() const { return selected; }
    const std::vector<std::string>& getTitles() const { return titles; }
    const std::vector<std::shared_ptr<NodeNineSprite>>& getNineSprites() const { return nineSprites; }
    const std::vector<std::shared_ptr<NodeTouch>>& getTouchNodes() const { return touchNodes; }
    const std::vector<std::shared_ptr<NodeTextLabel>>& getTextLabels() const { return textLabels; }

private:
    // The four numbers of a colour array; false when it is not an array of four numbers.
    static bool readColor(const nlohmann::json& value, zcore::Vec4& out);
    bool indexInRange(int index) const;

    std::vector<std::string> titles;
    std::string tappedSound = ZPWidgetValues::menuResource("+Default+ButtonTouch.wav");
    bool soundEnabled = true;
    bool touchEnabled = true;
    int selected = 0;
    nlohmann::json generateActivity;
    std::string nineSpriteName = "MainBar";
    std::string font = "Bold";
    nlohmann::json fontSize = "40%PSH";
    nlohmann::json maxLength = "90%PW";
    nlohmann::json textColor = nlohmann::json::array({0.35, 0.35, 0.35, 1});
    nlohmann::json textColorSelected = nlohmann::json::array({0.69, 0.137, 0.137, 1});
    bool selectionPending = true;
    std::vector<std::shared_ptr<NodeNineSprite>> nineSprites;
    std::vector<std::shared_ptr<NodeTouch>> touchNodes;
    std::vector<std::shared_ptr<NodeTextLabel>> textLabels;
};
