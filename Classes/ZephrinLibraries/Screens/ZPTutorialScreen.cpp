#include "Screens/ZPTutorialScreen.h"

#include "Actions/ZPActionController.h"
#include "Foundation/Core/Director.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPScreenManager.h"
#include "Screens/ZPTutorialManager.h"
#include "Screens/ZPTutorialStep.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

namespace tutorial_screen_detail {

// Six fixed decimals and a unit suffix, as node transformations read them.
std::string unitText(float value, const char* suffix) { return std::to_string(value) + suffix; }

nlohmann::json textFade(bool fadeIn)
{
    return {{"ActionType", "AnimateProperty"},
            {"Property", "RandomSpread"},
            {"Duration", 0.6},
            {"Nodes", "@Label1"},
            {"Interpolator", fadeIn ? "IN_FSUp" : "IN_SFUp"},
            {"Start", fadeIn ? 750 : 0},
            {"End", fadeIn ? 0 : 750}};
}

bool isZeroRect(const zcore::Rect& r)
{
    return r.origin.x == 0.0f && r.origin.y == 0.0f && r.size.width == 0.0f && r.size.height == 0.0f;
}

// Seconds since the last check that the step's screen is still up.
float& watchAccumulator()
{
    static float accumulated = 0.0f;
    return accumulated;
}

}  // namespace tutorial_screen_detail

ZPTutorialScreen::ZPTutorialScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(ZPProductManager::sharedManager()->menuPackageType + "+TutorialScreen");
    unloadOnStop = true;
    passesTouchesThrough = true;
    screenLayer = 57.0f;
    coversScreensBelow = false;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>();
}

ZPTutorialScreen::~ZPTutorialScreen()
{
    mountPoint.reset();
    currentStep.reset();
    blackBoxes.clear();
    stepScreen = nullptr;
}

ZPTutorialScreen* ZPTutorialScreen::screen() { return sharedScreen<ZPTutorialScreen>("ZPTutorialScreen"); }

void ZPTutorialScreen::installAsStepPresenter()
{
    ZPTutorialManager::setStepPresenter(
        [](std::shared_ptr<ZPTutorialStep> step) { ZPTutorialScreen::screen()->showTutorialStep(std::move(step)); });
}

bool ZPTutorialScreen::runTutorialAction(const nlohmann::json& action)
{
    if (!nodeController)
        return false;
    std::shared_ptr<ZPActionController> actions = nodeController->getActionController();
    std::shared_ptr<NodeRoot> root = nodeController->getRootNode();
    if (!actions || !root)
        return false;
    const std::string resourceID = ZPProductManager::sharedManager()->menuPackageType + "+TutorialScreen";
    actions->runAction(action, std::shared_ptr<NodeBase>(root), resourceID, 0.0f, false);
    return true;
}

// ---- showing a step ----

void ZPTutorialScreen::showTutorialStep(std::shared_ptr<ZPTutorialStep> step)
{
    if (!step)
        return;
    // A step replaced before it ended is still reported as finished, so its chain goes on.
    std::shared_ptr<ZPTutorialStep> replaced = (state == Showing || state == Ready) ? currentStep : nullptr;

    currentStep = step;
    clickCount = 0;
    stepTimer.Reset();

    stepScreen = ZPScreenManager::sharedManager()->getScreenWithName(step->screenName);
    if (stepScreen == this)
        stepScreen = nullptr;
    if (stepScreen)
        screenLayer = stepScreen->screenLayer > 10.0f ? stepScreen->screenLayer + 0.01f : 10.01f;
    else
        screenLayer = 57.0f;

    removeOldIfNeeded();
    screenActivate(step);
    createNewMountPoint();
    createTextNodes(step->texts);
    for (const zcore::Rect& area : step->touchRects)
        createArrowsAround(area);
    createButtonIfNeeded();
    fadeInNew();
    state = Showing;

    if (replaced && replaced != step && !replaced->tutorialKey.empty())
        ZPTutorialManager::sharedManager()->finishedTutorialWithTriggerKey(replaced->triggerName,
                                                                          replaced->tutorialKey);
}

void ZPTutorialScreen::removeOldIfNeeded()
{
    if (mountPoint && nodeController) {
        const nlohmann::json removal = {
            {"FadeOutAndRemoveNodes", {{"Nodes", nlohmann::json::array({".@" + mountPoint->getName()})}}}};
        if (runTutorialAction(tutorial_screen_detail::textFade(false)))
            runTutorialAction(removal);
    }
    mountPoint.reset();
}

void ZPTutorialScreen::screenActivate(const std::shared_ptr<ZPTutorialStep>& step)
{
    show();
    fadeOutCurrentBlackBoxes();
    ++blackBoxCount;
    blackBoxName = "BlackBoxes_" + std::to_string(blackBoxCount);
    blackBoxes = createBlackBoxesWithStep(step);
    fadeInCurrentBoxes();
    if (!nodeController) {
        ZPAlertMessage("ZPTutorialScreen screenActivate: Invalid node controller.");
        return;
    }
    runTutorialAction(nlohmann::json("StartScreen"));
}

void ZPTutorialScreen::fadeOutCurrentBlackBoxes()
{
    if (blackBoxes.empty())
        return;
    if (nodeController) {
        const nlohmann::json fade = {
            {"Series",
             nlohmann::json::array({{{"ActionType", "AnimateProperty"},
                                     {"Duration", 0.75},
                                     {"Interpolator", "IN_SSUp"},
                                     {"Property", "Color"},
                                     {"End", {{"A", 0}}}},
                                    {{"ActionType", "RemoveNodes"}}})},
            {"Nodes", nlohmann::json::array({"@" + blackBoxName})}};
        runTutorialAction(fade);
    } else {
        ZPAlertMessage("ZPTutorialScreen fadeOutCurrentBlackBoxes: Invalid node controller.");
    }
    blackBoxes.clear();
}

zcore::Rect ZPTutorialScreen::getContainingBoxFromStep(const ZPTutorialStep& step) const
{
    zcore::Rect box;
    for (const zcore::Rect& area : step.touchRects) {
        if (tutorial_screen_detail::isZeroRect(area))
            continue;
        box = tutorial_screen_detail::isZeroRect(box) ? area : box.unionWithRect(area);
    }
    return box;
}

zcore::Rect ZPTutorialScreen::coverArea()
{
    if (std::shared_ptr<NodeBase> background = nodeNamed("Background", true, nullptr))
        return background->getRenderBoundingRect();
    // Without the layout's background the cover spans the whole screen, so the step stays usable.
    std::shared_ptr<ZPOpenGLTransformation> camera = nodeController ? nodeController->getTransform() : nullptr;
    if (!camera)
        camera = cameraTransform;
    if (camera)
        return zcore::Rect(camera->positionForPercentFromLeftSide(0.0f), camera->positionForPercentFromBottomSide(0.0f),
                           camera->getWidth(), camera->getHeight());
    const zcore::Size size = zcore::Director::getInstance()->getWinSize();
    return zcore::Rect(0.0f, 0.0f, size.width, size.height);
}

std::vector<std::shared_ptr<NodeBase>> ZPTutorialScreen::createBlackBoxesWithStep(
    const std::shared_ptr<ZPTutorialStep>& step)
{
    const zcore::Rect box = getContainingBoxFromStep(*step);
    if (box.size.width == 0.0f) {
        if (!nodeController)
            return {};
        const nlohmann::json description = {
            {"Transformation", {{"Scale", {{"X", "100%SW"}, {"Y", "100%SH"}}}}},
            {"Sprite", "1x1"},
            {"Color", {0, 0, 0, 0}}};
        std::shared_ptr<NodeRoot> root = nodeController->getRootNode();
        return {ZPNodeFactory::createAndLoad<NodeBase>(blackBoxName, std::weak_ptr<NodeBase>(root), description)};
    }
    return getBlackBoxNodesAround(box, coverArea());
}

std::vector<std::shared_ptr<NodeBase>> ZPTutorialScreen::getBlackBoxNodesAround(const zcore::Rect& b,
                                                                               const zcore::Rect& s)
{
    const float bx = b.origin.x, by = b.origin.y, bw = b.size.width, bh = b.size.height;
    const float sx = s.origin.x, sy = s.origin.y, sw = s.size.width, sh = s.size.height;
    const zcore::Rect covers[4] = {
        zcore::Rect(sx, sy, bx - sx, sh),
        zcore::Rect(bx + bw, sy, sw - (bx - sx) - bw, sh),
        zcore::Rect(bx, sy, bw, by - sy),
        zcore::Rect(bx, by + bh, bw, sh - (by - sy) - bh),
    };
    std::vector<std::shared_ptr<NodeBase>> nodes;
    for (const zcore::Rect& cover : covers)
        nodes.push_back(createBlackNodeWithRect(cover, s));
    return nodes;
}

std::shared_ptr<NodeBase> ZPTutorialScreen::createBlackNodeWithRect(const zcore::Rect& r, const zcore::Rect& s)
{
    using tutorial_screen_detail::unitText;
    const float x = (r.size.width * 0.5f + r.origin.x - s.origin.x) / s.size.width * 100.0f;
    const float y = (r.size.height * 0.5f + r.origin.y - s.origin.y) / s.size.height * 100.0f;
    const float scaleX = r.size.width / s.size.width * 100.0f;
    const float scaleY = r.size.height / s.size.height * 100.0f;
    const nlohmann::json description = {
        {"Transformation",
         {{"Position", {{"X", unitText(x, "%L")}, {"Y", unitText(y, "%B")}}},
          {"Scale", {{"X", unitText(scaleX, "%SW")}, {"Y", unitText(scaleY, "%SH")}}}}},
        {"Sprite", "1x1"},
        {"Color", {0, 0, 0, 0}}};
    if (!nodeController) {
        ZPAlertMessage("ZPTutorialScreen createBlackNodeWithRect: Invalid node controller.");
        return nullptr;
    }
    std::shared_ptr<NodeRoot> root = nodeController->getRootNode();
    return ZPNodeFactory::createAndLoad<NodeBase>(blackBoxName, std::weak_ptr<NodeBase>(root), description);
}

void ZPTutorialScreen::fadeInCurrentBoxes()
{
    if (!nodeController) {
        ZPAlertMessage("ZPTutorialScreen fadeInCurrentBoxes: Invalid node controller.");
        return;
    }
    runTutorialAction({{"ActionType", "AnimateProperty"},
                       {"Duration", 0.75},
                       {"Interpolator", "IN_SSUp"},
                       {"Property", "Color"},
                       {"End", {{"A", 0.81}}},
                       {"Nodes", nlohmann::json::array({"@" + blackBoxName})}});
}

void ZPTutorialScreen::createNewMountPoint()
{
    ++mountPointCount;
    if (!nodeController) {
        ZPAlertMessage("ZPTutorialScreen createNewMountPoint: Invalid node controller.");
        return;
    }
    const nlohmann::json description = {{"Sprite", "1x1"}, {"RenderEnabled", false}, {"LayerField", 10}};
    std::shared_ptr<NodeRoot> root = nodeController->getRootNode();
    mountPoint = ZPNodeFactory::createAndLoad<NodeBase>("Mount_" + std::to_string(mountPointCount),
                                                        std::weak_ptr<NodeBase>(root), description);
}

void ZPTutorialScreen::createTextNodes(const std::vector<std::shared_ptr<TutorialText>>& texts)
{
    using tutorial_screen_detail::unitText;
    if (!mountPoint) {
        ZPAlertMessage("Attempted to add text without mount point!");
        return;
    }
    for (const std::shared_ptr<TutorialText>& text : texts) {
        if (!text)
            continue;
        const nlohmann::json description = {
            {"Text", text->text},
            {"FontSize", text->size * 1.25f},
            {"Font", "Bold"},
            {"ShadowLength", text->size * 0.1f},
            {"MaxLength", text->maxLength},
            {"TextAlignment", text->alignment},
            {"Transformation", {{"Position", {{"X", unitText(text->x, "%L")}, {"Y", unitText(text->y, "%T")}}}}}};
        ZPNodeFactory::createAndLoad<NodeTextLabel>("Label1", std::weak_ptr<NodeBase>(mountPoint), description);
    }
}

void ZPTutorialScreen::createArrowsAround(const zcore::Rect& r)
{
    if (r.size.width == 0.0f || !mountPoint)
        return;
    struct ArrowPlace {
        const char* name;
        float x, y, rotation;
    };
    const ArrowPlace places[4] = {
        {"arrowA", r.origin.x, r.origin.y, 405.0f},
        {"arrowB", r.origin.x + r.size.width, r.origin.y, 135.0f},
        {"arrowC", r.origin.x, r.origin.y + r.size.height, 315.0f},
        {"arrowD", r.origin.x + r.size.width, r.origin.y + r.size.height, 225.0f},
    };
    for (const ArrowPlace& place : places) {
        const nlohmann::json description = {
            {"Color", {1, 0.6, 0.6, 1}},
            {"Sprite", "leftArrow"},
            {"LayerField", 10},
            {"Tags", {"arrow"}},
            {"Transformation",
             {{"Scale", {0.5, 0.5, 1}},
              {"Position", {{"X", place.x}, {"Y", place.y}}},
              {"Rotation", {{"Z", place.rotation}}}}}};
        ZPNodeFactory::createAndLoad<NodeBase>(place.name, std::weak_ptr<NodeBase>(mountPoint), description);
    }
    if (!nodeController) {
        ZPAlertMessage("ZPTutorialScreen createArrowsAround: Invalid node controller.");
        return;
    }
    runTutorialAction(nlohmann::json("TransitionArrows"));
}

void ZPTutorialScreen::createButtonIfNeeded()
{
    using tutorial_screen_detail::unitText;
    if (!currentStep)
        return;
    std::string label = currentStep->buttonText;
    if (label.empty() && currentStep->touchRects.empty())
        label = "NEXT";
    if (label.empty() || !mountPoint)
        return;
    const nlohmann::json description = {
        {"Sprite", "button"},
        {"Text", label},
        {"TouchHandler", "Delegate('finishTrigger')"},
        {"TextAlignment", 1},
        {"TextMargin", 0.1},
        {"LayerField", 1000},
        {"Transformation",
         {{"Position",
           {{"X", unitText(currentStep->buttonX, "%L")}, {"Y", unitText(currentStep->buttonY, "%T")}}}}}};
    ZPNodeFactory::createAndLoad<NodeButton>("NextButton", std::weak_ptr<NodeBase>(mountPoint), description);
    if (!nodeController) {
        ZPAlertMessage("ZPTutorialScreen createButtonIfNeeded: Invalid node controller.");
        return;
    }
    runTutorialAction(nlohmann::json("ButtonMainLoop"));
}

void ZPTutorialScreen::fadeInNew()
{
    if (!mountPoint) {
        ZPAlertMessage("Attempted to fade in text without a mount point!");
        return;
    }
    if (!nodeController) {
        ZPAlertMessage("ZPTutorialScreen fadeInNew: Invalid node controller.");
        return;
    }
    runTutorialAction(tutorial_screen_detail::textFade(true));
    runTutorialAction({{"FadeInNodes", {{"Nodes", nlohmann::json::array({".@" + mountPoint->getName()})}}}});
}

// ---- ending a step ----

void ZPTutorialScreen::finishTrigger()
{
    if (state != Ready)
        return;
    removeOldIfNeeded();
    screenDeactivate();
    if (!currentStep || currentStep->tutorialKey.empty())
        return;
    const std::string triggerName = currentStep->triggerName;
    const std::string tutorialKey = currentStep->tutorialKey;
    currentStep.reset();
    ZPTutorialManager::sharedManager()->finishedTutorialWithTriggerKey(triggerName, tutorialKey);
}

void ZPTutorialScreen::screenDeactivate()
{
    if (state != Idle) {
        fadeOutCurrentBlackBoxes();
        if (nodeController)
            runTutorialAction(nlohmann::json("StopScreen"));
        else
            ZPAlertMessage("ZPTutorialScreen screenDeactivate: Invalid node controller.");
    }
    state = Closing;
}

void ZPTutorialScreen::screenFinishedStart() { state = Ready; }

void ZPTutorialScreen::removeScreen() { hide(); }

bool ZPTutorialScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "removeScreen") {
        removeScreen();
        return true;
    }
    if (activity == "screenFinishedStart") {
        screenFinishedStart();
        return true;
    }
    if (activity == "finishTrigger") {
        finishTrigger();
        return true;
    }
    return false;
}

void ZPTutorialScreen::start()
{
    state = Showing;
    ZPScreen::start();
}

void ZPTutorialScreen::stop()
{
    state = Idle;
    ZPScreen::stop();
}

void ZPTutorialScreen::didLoadAll() { ZPScreen::didLoadAll(); }

void ZPTutorialScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    float& accumulated = tutorial_screen_detail::watchAccumulator();
    accumulated += seconds;
    if (accumulated <= 0.3f)
        return;
    accumulated = 0.0f;
    if (state == Ready && stepScreen && !stepScreen->isScreenActive())
        finishTrigger();
}

// ---- touches ----

bool ZPTutorialScreen::touchBegin(float x, float y, long)
{
    lastTouchTaken = true;
    if (state != Ready || !currentStep || currentStep->lockTime > stepTimer.PeekElapsedTime())
        return lastTouchTaken;
    if (cameraTransform)
        cameraTransform->transformTouchPoints(x, y);
    const zcore::Vec2 point(x, y);
    for (const zcore::Rect& area : currentStep->touchRects) {
        if (!area.containsPoint(point))
            continue;
        const bool clickThrough = currentStep->allowClickThrough;
        finishTrigger();
        lastTouchTaken = !clickThrough;
        return lastTouchTaken;
    }
    ++clickCount;
    if (currentStep->maxClicks <= static_cast<float>(clickCount)) {
        const bool clickThrough = currentStep->allowClickThrough;
        finishTrigger();
        lastTouchTaken = !clickThrough;
    }
    return lastTouchTaken;
}

bool ZPTutorialScreen::touchEnd(float, float) { return lastTouchTaken; }

bool ZPTutorialScreen::touchMove(float, float) { return lastTouchTaken; }
