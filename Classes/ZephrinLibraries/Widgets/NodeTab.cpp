/*
 * Lays out a row of tabs from a list of titles and keeps one of them selected. Loading builds
 * three parallel vectors, backgrounds, labels and touch areas, in which index i belongs to title
 * i; a child that failed to load stays in its place as null. Each touch area carries its index in
 * the name of its activity. handleNodeActivity reads that index back, selectTab recolours the
 * labels, and tabTapped then plays the sound and sends the activity for the tab now selected.
 */
#include "Widgets/NodeTab.h"

#include <charconv>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPString.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTouch.h"
#include "Widgets/ZPWidgetValues.h"

using nlohmann::json;

namespace node_tab_detail {
const std::string kTabClass = "NodeTab";
const std::string kTouchPrefix = "tabTouch-";
} // namespace node_tab_detail

using namespace node_tab_detail;

// A listed key counts as handled whatever its reader makes of the value, since the comma operator
// drops the reader's result. Other keys go on to NodeBase.
bool NodeTab::setNodeValue(const json& value, const std::string& key)
{
    using namespace ZPWidgetValues;
    if (key == "Titles")
        return readStringList(kTabClass, value, key, titles), true;
    if (key == "Selected")
        return readInt(kTabClass, value, key, selected), true;
    if (key == "TappedSound")
        return readString(kTabClass, value, key, tappedSound), true;
    if (key == "Font")
        return readString(kTabClass, value, key, font), true;
    if (key == "TouchEnabled")
        return readBool(kTabClass, value, key, touchEnabled), true;
    if (key == "SoundEnabled")
        return readBool(kTabClass, value, key, soundEnabled), true;
    // Stored as given: colours are checked at each selection, sizes by the labels.
    if (key == "TextColor")
        return textColor = value, true;
    if (key == "TextColorSelected")
        return textColorSelected = value, true;
    if (key == "GenerateActivity")
        return generateActivity = value, true;
    if (key == "MaxLength")
        return maxLength = value, true;
    if (key == "FontSize")
        return fontSize = value, true;
    return NodeBase::setNodeValue(value, key);
}

void NodeTab::overrideDefaults() { setSprite("1x1"); }

// Draws nothing for the tab's own sprite; what shows are the child nodes.
void NodeTab::renderSprite() {}

// The count must not be 0, which onClusterLoaded ensures by adding a title to an empty list. Three
// tabs give "33.33%PSW".
std::string NodeTab::widthText(std::size_t count)
{
    const auto width = static_cast<float>(100.0 / static_cast<double>(count));
    return ZPString::doubleToStringWithDecimalCount(width, 2) + "%PSW";
}

// Centres lie at odd multiples of half a tab's width. With four tabs the half width is 12.5, so
// index 0 gives "12.50%PL" and index 3 gives 12.5 * 7, "87.50%PL".
std::string NodeTab::positionText(std::size_t count, std::size_t index)
{
    const auto width = static_cast<float>(100.0 / static_cast<double>(count));
    const float centre = (width * 0.5f) * static_cast<float>(2 * index + 1);
    return ZPString::doubleToStringWithDecimalCount(centre, 2) + "%PL";
}

// The order is fixed: labels are attached to the backgrounds, and selectTab colours labels that
// must exist by then. The last call passes the selected index itself, which gets through because
// selectionPending is still true.
void NodeTab::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    if (titles.empty())
        titles.push_back("NONE");
    createNineSprites();
    createTextLabels();
    createTouchNodes();
    selectTab(selected);
}

void NodeTab::createNineSprites()
{
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const json data = {{"NineSpriteWidth", widthText(titles.size())},
                           {"NineSpriteHeight", "100%PSH"},
                           {"LayerField", 0.001},
                           {"NineSpriteName", nineSpriteName},
                           {"Transformation", {{"Position", {{"X", positionText(titles.size(), i)}}}}}};
        auto background = ZPNodeFactory::createAndLoad<NodeNineSprite>(name + std::to_string(i) + "_NineSprite",
                                                                       weak_from_this(), data);
        // Stored even when null, so that later titles keep their index in this vector.
        nineSprites.push_back(background);
        if (background) {
            background->setColor(getColor());
            background->setRenderEnabled(getRenderEnabled());
        }
    }
}

void NodeTab::createTextLabels()
{
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const json data = {{"Text", titles[i]},         {"Font", font},          {"FontSize", fontSize},
                           {"TextAlignment", 1},        {"Color", textColor},    {"MaxLength", maxLength},
                           {"RenderEnabled", getRenderEnabled()}};
        // Stays empty when the background is missing; the label is then created with an empty
        // parent pointer.
        std::weak_ptr<NodeBase> background;
        if (i < nineSprites.size() && nineSprites[i])
            background = nineSprites[i];
        textLabels.push_back(ZPNodeFactory::createAndLoad<NodeTextLabel>(name + "_Text", background, data));
    }
}

void NodeTab::createTouchNodes()
{
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // The index travels inside the activity name: the third tab sends "tabTouch-2", which
        // handleNodeActivity takes apart again.
        const json data = {{"TouchEvents", {{"TouchUp", kTouchPrefix + std::to_string(i)}}},
                           {"Width", widthText(titles.size())},
                           {"Height", "100%PSH"},
                           {"Sensitivity", 15.0},
                           {"LayerField", 0.001},
                           {"Transformation", {{"Position", {{"X", positionText(titles.size(), i)}}}}}};
        auto touch = ZPNodeFactory::createAndLoad<NodeTouch>(name + "_Touch", weak_from_this(), data);
        touchNodes.push_back(touch);
        if (touch)
            touch->touchEnabled = touchEnabled;
    }
}

// Writes to out only after all four entries have proved to be numbers, so a failed read leaves it
// untouched. Integers count as numbers, as in the default alpha of 1.
bool NodeTab::readColor(const json& value, zcore::Vec4& out)
{
    if (!value.is_array() || value.size() != 4)
        return false;
    float parts[4];
    for (std::size_t i = 0; i < 4; ++i) {
        if (!value[i].is_number())
            return false;
        parts[i] = value[i].get<float>();
    }
    out = zcore::Vec4(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

bool NodeTab::indexInRange(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < titles.size();
}

// Moves the highlight from the old label to the new one without sound or activity. An index
// outside the titles is reported and changes nothing. Choosing the current tab again is a no-op,
// except for the first call after loading, which has to colour the label.
void NodeTab::selectTab(int index)
{
    if (!indexInRange(index)) {
        NodeBase::report("Tab select out of range");
        return;
    }
    if (index == selected && !selectionPending)
        return;
    selectionPending = false;
    zcore::Vec4 normal;
    zcore::Vec4 chosen;
    // Both colours are checked before any label changes, so a malformed one leaves the labels and
    // the selected index as they were.
    if (!readColor(textColor, normal)) {
        NodeBase::report("Your tab colors must be an array of 4 numbers");
        return;
    }
    if (!readColor(textColorSelected, chosen)) {
        NodeBase::report("Your tab selected colors must be an array of 4 numbers");
        return;
    }
    // A "Selected" that named no tab has no label to reset.
    if (indexInRange(selected) && static_cast<std::size_t>(selected) < textLabels.size() && textLabels[selected])
        textLabels[selected]->setColor(normal);
    // Comes after the reset above: on the first call both indexes can be the same, and the
    // selected colour has to be the one that stays.
    if (static_cast<std::size_t>(index) < textLabels.size() && textLabels[index])
        textLabels[index]->setColor(chosen);
    selected = index;
}

// Names without the tab prefix belong to NodeBase. A tab name is claimed with true, except when
// the touch is missing, is not a release, or tabs are disabled, which gives false.
bool NodeTab::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data)
{
    if (!ZPString::hasPrefix(kTouchPrefix, activity))
        return NodeBase::handleNodeActivity(std::move(activity), std::move(node), data);
    const std::vector<std::string> pieces = ZPString::splitString(activity, kTouchPrefix);
    if (pieces.size() != 2)
        return true;
    const TouchInformation* touch = data.getTouch();
    if (!touch || touch->touchState != TouchInformation::TouchUp || !touchEnabled)
        return false;
    int index = 0;
    const std::string& digits = pieces[1];
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // The whole remainder must be a number: "2" is read as 2, while "2x" stops at the x and is
    // reported.
    if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size()) {
        NodeBase::report("NodeTab handleNodeActivity: no tab index in " + activity + ".");
        return true;
    }
    if (index != selected) {
        // The selection comes first because tabTapped uses selected to pick the touch area that
        // sends the activity.
        selectTab(index);
        tabTapped();
    }
    return true;
}

// Does nothing once the controller is gone. Sound and activity are independent: a missing action
// controller or a disabled sound does not hold back the activity.
void NodeTab::tabTapped()
{
    const std::shared_ptr<ZPNodeController> live = controller.lock();
    if (!live)
        return;
    if (soundEnabled)
        if (const std::shared_ptr<ZPActionController> runner = live->getActionController())
            runner->runAction({{"ActionType", "PlaySound"}, {"Nodes", {getNodeID()}}, {"Sound", tappedSound}},
                              weak_from_this(), "", 0.0f, false);
    const std::shared_ptr<NodeDelegate> delegate = NodeTouch::lookUpDelegate(*this);
    // Only a touch area of the lists is addressed, whatever "Selected" holds.
    if (delegate && !ZPWidgetValues::isEmptyActivity(generateActivity) && indexInRange(selected) &&
        static_cast<std::size_t>(selected) < touchNodes.size() && touchNodes[selected]) {
        // The call works on a copy, which stays valid even if handling the activity replaces this
        // tab's own.
        const json copy = generateActivity;
        touchNodes[selected]->handleGenerateActivity(copy, delegate);
    }
}
