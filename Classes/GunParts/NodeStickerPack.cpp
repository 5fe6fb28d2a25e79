/*
 * Turns the touch activities of the pack's touch area into the progress of a manually driven tear.
 * A touch down creates the action that shows the tear, moves add rightward distance and set the
 * action's percentage, and lifting the finger reports the opening once ripState is Ripped.
 * ripDistance, ripState and ripAction carry the tear from one touch to the next, so it can be
 * finished in several drags.
 */
#include "GunParts/NodeStickerPack.h"

#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "Actions/ZPActionFactory.h"
#include "Common/KaloConstants.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTouch.h"

void NodeStickerPack::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    // Stays null when the layout has no NodeTouch; ripPercent() then answers 0 and the pack cannot
    // reach Ripped.
    touchArea = std::dynamic_pointer_cast<NodeTouch>(getFirstDescendantMatching("NodeTouch", "", "", "", "", ""));
}

bool NodeStickerPack::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> /*node*/,
                                         const NodeActivityData& data)
{
    if (activity != StickerPackConstants::StickerPackTouch)
        return false;
    const TouchInformation* touch = data.expectTouch(activity, "NodeStickerPack");
    // The activity is this node's own, so it counts as handled even without usable touch data.
    if (!touch)
        return true;
    if (touch->touchState == TouchInformation::TouchDown)
        beginRip();
    else if (touch->touchState == TouchInformation::TouchMove)
        continueRip(*touch);
    else if (touch->touchState == TouchInformation::TouchUp)
        finishRip();
    return true;
}

float NodeStickerPack::ripPercent() const
{
    if (!touchArea)
        return 0.0f;
    const float travel = touchArea->getMaxFingerTravel().x;
    // A layout without a positive travel would divide by zero: any rightward drag tears it all.
    if (!(travel > 0.0f) || !std::isfinite(travel))
        return ripDistance > 0.0f ? 1.0f : 0.0f;
    return NodeTouch::getFingerMovedDeltaPercent(ripDistance, travel);
}

void NodeStickerPack::showTear(float percent)
{
    // Ripped is final: further moves of the same drag cannot turn the state back.
    if (ripState == Ripped)
        return;
    // Only exactly 1 counts as torn. At 0.99 the state is Ripping, and lifting the finger then
    // reports nothing.
    ripState = percent == 1.0f ? Ripped : Ripping;
    if (ripAction)
        ripAction->manuallySetToPercent(percent);
}

void NodeStickerPack::beginRip()
{
    ripDistance = 0.0f;
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPActionController> actions = controller ? controller->getActionController() : nullptr;
    if (!actions)
        return;
    if (ripAction) {
        // A new touch carries on the tear where the last one stopped.
        if (touchArea)
            ripDistance = ripAction->getCompletionPercent() * touchArea->getMaxFingerTravel().x;
        actions->cancelAction(ripAction);
    }
    std::shared_ptr<ZPBaseResourceInfo> info = getBaseResourceSpecification();
    ripAction = ZPActionFactory::sharedManager()->createManualControlActionWithData(
        nlohmann::json(StickerPackConstants::RipStickerPackTop), weak_from_this(),
        info ? info->getBaseResourceID() : std::string());
    showTear(ripPercent());
}

void NodeStickerPack::continueRip(const TouchInformation& touch)
{
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    if (!controller)
        return;
    std::shared_ptr<ZPOpenGLTransformation> transform = controller->getTransform();
    const float step = touch.delta.x * (transform ? transform->getScreenScaleFactor() : 1.0f);
    // Leftward moves are dropped, so the tear cannot close again; the negated test also drops a
    // NaN step.
    if (!(step > 0.0f))
        return;
    ripDistance += step;
    showTear(ripPercent());
}

void NodeStickerPack::finishRip()
{
    if (ripState != Ripped)
        return;
    // Comes before the delegate check, so a torn pack stops taking touches even when no screen is
    // there to be told.
    if (touchArea)
        touchArea->setTouchEnabled(false);
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<NodeDelegate> screen = controller ? controller->getDelegate() : nullptr;
    if (!screen)
        return;
    const std::vector<std::string> call = ZPNodeController::parseDelegateCall(
        KaloDelegateCall::Begin + StickerPackConstants::StickerPackOpened + KaloDelegateCall::End);
    if (call.empty())
        return;
    // The first element of the parsed call is the activity's name and the rest are its arguments,
    // hence the empty check above.
    const std::vector<std::string> arguments(call.begin() + 1, call.end());
    screen->handleNodeActivity(call.front(), shared_from_this(), NodeActivityData::ofTexts(arguments));
}
