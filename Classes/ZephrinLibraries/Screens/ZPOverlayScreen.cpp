/*
 * Keeps a top layer for two independent jobs: debug lines and short fading texts. While the
 * overlay is on, drawScreen measures the frame gap and has refreshOverlayLines rewrite the labels
 * that toggleOverlay created. ZPFadingTextPopup uses the overlay's node controller unless the
 * caller passes another, and holds its latest label in a static so that the next text can replace
 * it.
 */
#include "Screens/ZPOverlayScreen.h"

#include <cmath>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSimpleTimer.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeTextLabel.h"

// Starts at the length of a 60 fps frame, so the first average has a sensible base and the
// division in refreshOverlayLines doesn't begin with zero.
float ZPOverlayScreen::avgTime = 1.0f / 60.0f;
// This share keeps the last label object alive even after its sequence has removed it from the
// scene, until another text takes its place.
std::shared_ptr<NodeTextLabel> ZPFadingTextPopup::node;
int ZPFadingTextPopup::Fading_Text_Popup_ID = 0;

ZPOverlayScreen::ZPOverlayScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>();
    unloadOnStop = true;
    passesTouchesThrough = true;
    screenLayer = 100000.0f;
}

ZPOverlayScreen* ZPOverlayScreen::screen() { return sharedScreen<ZPOverlayScreen>("ZPOverlayScreen"); }

void ZPOverlayScreen::toggleOverlay()
{
    // overlayIsOn looks at label 0 alone, so switching off must release every label. Each one is
    // detached from its parent before the share is dropped, because the scene would otherwise
    // still hold it.
    if (overlayIsOn()) {
        for (std::shared_ptr<NodeTextLabel>& label : overlayLabels) {
            if (label)
                label->setParent(std::weak_ptr<NodeBase>());
            label.reset();
        }
        return;
    }
    if (!isScreenActive() || !nodeController || !nodeController->getRootNode())
        return;
    nlohmann::json description = nlohmann::json::parse(R"({
        "Transformation": {"Position": {"X": "5%L", "Y": "8%T"}},
        "Text": "Populating Data", "MaxLength": "80%SW", "FontSize": "3%SH", "LayerField": 2,
        "TextAlignment": 0, "Font": "Bold", "ShadowLength": ".3%SH", "QuadShadow": true})");
    std::shared_ptr<NodeBase> root = nodeController->getRootNode();
    for (size_t i = 0; i < overlayLabels.size(); ++i) {
        // Overrides the parsed Y for each line, 7 percent apart: "7%T" for the first label, "14%T"
        // for the second.
        description["Transformation"]["Position"]["Y"] = std::to_string(7 * (i + 1)) + "%T";
        overlayLabels[i] = ZPNodeFactory::createAndLoad<NodeTextLabel>("OverlayLabel", root, description);
    }
}

std::string ZPOverlayScreen::overlayLine(size_t i) const
{
    return i < overlayLabels.size() && overlayLabels[i] ? overlayLabels[i]->getText() : std::string();
}

void ZPOverlayScreen::refreshOverlayLines(float dt)
{
    // Blanking all the lines first clears entries of screens that have since left the stack.
    for (std::shared_ptr<NodeTextLabel>& label : overlayLabels)
        if (label)
            label->setText("");
    // The cap limits what one long pause, such as the time the overlay was off, does to the
    // average. From 1/60 s, a gap of 10 s counts as 2 s and gives about 0.413 s, shown as 2.4 FPS.
    dt = std::min(dt, 2.0f);
    // A new gap weighs one fifth. After a steady 1/60 s, one frame of 1/30 s gives 0.0067 + 0.0133
    // = 0.02 s, which reads "50.0" rather than 30.
    avgTime = static_cast<float>(static_cast<double>(dt) * 0.2 + static_cast<double>(avgTime) * 0.8);
    // Rounding to whole tenths lets the text be built from integers: 59.94 becomes 599, then
    // "59.9".
    const int tenths = static_cast<int>(std::lround((1.0f / avgTime) * 10.0f));
    if (overlayLabels[13])
        overlayLabels[13]->setText("FPS: " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
    const std::vector<ZPScreen*> topFirst = ZPScreenManager::sharedManager()->getActiveScreens();
    // Relies on the list running from the top screen down. The flag is set after a covering
    // screen's own line is built, so with A, B, C and B covering, only C is marked as not drawing.
    bool covered = false;
    for (size_t i = 0; i < overlayLabels.size() && i < topFirst.size(); ++i) {
        ZPScreen* each = topFirst[i];
        std::string line = each->screenName() + "  -  " +
                           (each->baseResourceInfo ? each->baseResourceInfo->getBaseResourceID() : std::string());
        if (!each->isScreenLoaded())
            line += "  -  (UNLOADED)";
        if (covered)
            line += "  -  (NOT DRAWING)";
        if (each->coversScreensBelow)
            covered = true;
        if (overlayLabels[i])
            overlayLabels[i]->setText(line);
    }
}

void ZPOverlayScreen::drawScreen()
{
    if (overlayIsOn()) {
        // The timer is static, so it is created at the first draw with the overlay on. The lines
        // are rewritten before the base class draws, which lets them appear in the same frame.
        static ZPSimpleTimer frameTimer;
        refreshOverlayLines(frameTimer.GetElapsedTime());
    }
    ZPScreen::drawScreen();
}

void ZPFadingTextPopup::showText(std::string text)
{
    showText(std::move(text), ZPOverlayScreen::screen()->nodeController);
}

void ZPFadingTextPopup::showText(std::string text, std::shared_ptr<ZPNodeController> controller)
{
    if (!controller || !controller->getRootNode()) {
        ZPAlertMessage("Attempted to show fading text with a nil NodeController");
        return;
    }
    // The previous label leaves the scene at once, even if its sequence is still running, so two
    // texts never overlap through this class.
    if (node)
        node->setParent(std::weak_ptr<NodeBase>());
    nlohmann::json description = nlohmann::json::parse(R"({
        "LayerField": 1100, "Transformation": {"Position": {"Y": 0}}, "TextAlignment": 1,
        "Color": [1, 1, 1, 0], "TransitionScale": 0.1, "FontSize": 60})");
    description["Font"] = "Bold";
    description["ShadowLength"] = 5;
    description["QuadShadow"] = true;
    description["ShadowColor"] = nlohmann::json::array({0, 0, 0, 0.9});
    const std::shared_ptr<ZPOpenGLTransformation> camera = controller->getTransform();
    // Limits the text to 93 percent of the camera width: 930 for a width of 1000, and 0 when the
    // controller has no transform.
    description["MaxLength"] = 0.93f * (camera ? camera->getWidth() : 0.0f);
    description["Text"] = text;
    // The running number gives successive popups different node names, "0_FadingTextPopup", then
    // "1_FadingTextPopup".
    const std::string nodeName = std::to_string(Fading_Text_Popup_ID) + "_FadingTextPopup";
    ++Fading_Text_Popup_ID;
    node = ZPNodeFactory::createAndLoad<NodeTextLabel>(nodeName, controller->getRootNode(), description);
    std::shared_ptr<ZPActionController> actions = controller->getActionController();
    if (!node || !actions)
        return;
    // The label is created with alpha 0 and scale 0.1; the first 0.29 s bring it to alpha 1 and,
    // with the offset of 0.9, to scale 1.0 while it rises by 50. It then drifts another 100 over 2
    // s, fades for 2 s and is removed, about 4.3 s in all.
    nlohmann::json sequence = nlohmann::json::parse(R"({
        "Series": [
            {"Spawn": [
                {"ActionType": "AnimateProperty", "Property": "RandomSpread", "Duration": 0.29, "Start": 200, "End": 0},
                {"ActionType": "AnimateProperty", "Property": "Color", "Duration": 0.29, "Interpolator": "IN_FSUp", "End": {"A": 1}},
                {"ActionType": "AnimateProperty", "Property": "TransitionScale", "Duration": 0.29, "Offset": 0.9},
                {"ActionType": "AnimateProperty", "Property": "Transformation.Position", "Duration": 0.29, "Interpolator": "IN_FSUp", "Offset": {"Y": 50}}]},
            {"ActionType": "AnimateProperty", "Property": "Transformation.Position", "Duration": 2.0, "Interpolator": "IN_FSUp", "Offset": {"Y": 100}},
            {"ActionType": "AnimateProperty", "Property": "Color", "Duration": 2.0, "Interpolator": "IN_FSUp", "End": {"A": 0.0}},
            {"ActionType": "RemoveNodes"}],
        "Group": "TempTextShow"})");
    sequence["Nodes"] = nlohmann::json::array({node->getNodeID()});
    const std::shared_ptr<NodeBase> calling = node;
    // The cancel must run before the new sequence. Both use the group "TempTextShow", so in the
    // other order it would stop the sequence just started.
    actions->runAction(nlohmann::json::parse(R"({"ActionType": "CancelGroup", "Group": "TempTextShow"})"), calling, "",
                       0.0f, false);
    actions->runAction(sequence, calling, "", 0.0f, false);
}
