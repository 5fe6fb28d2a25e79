/*
 * Follows the catch's own rotation through four states and, on a tap, sends catch and slide
 * forward. The state changes only in startedAction and completedAction, so whoever runs the
 * rotation, the slide or tap, moves it along. NodeSlide reads Engaged as its lock.
 */
#include "GunParts/NodeSlideCatch.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "GunParts/GunPartState.h"
#include "GunParts/NodeSlide.h"
#include "Guns/NodeFrame.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTouch.h"

void NodeSlideCatch::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    std::shared_ptr<NodeFrame> live =
        std::dynamic_pointer_cast<NodeFrame>(getFirstAncestorMatching("NodeFrame", "", "", "", "", ""));
    frame = live;
    touch = std::dynamic_pointer_cast<NodeTouch>(getFirstDescendantMatching("NodeTouch", "", "", "", "", ""));
    if (live)
        slide = std::dynamic_pointer_cast<NodeSlide>(live->getFirstDescendantMatching("NodeSlide", "", "", "", "", ""));
}

bool NodeSlideCatch::isRotate(const std::shared_ptr<const ZPAction>& action) const
{
    // Compares the whole name, so for a catch named "Catch" only "CatchRotate" changes the state.
    return action && action->getActionName() == getName() + "Rotate";
}

void NodeSlideCatch::startedAction(const std::shared_ptr<const ZPAction>& action)
{
    // A forward run swings the catch up, a reversed one lets it go.
    if (isRotate(action))
        catchState = action->getReverse() ? Releasing : Engaging;
}

void NodeSlideCatch::completedAction(const std::shared_ptr<const ZPAction>& action)
{
    if (!isRotate(action))
        return;
    if (action->getReverse()) {
        catchState = Released;
        return;
    }
    catchState = Engaged;
    // The reload button shows; taps wait for the reload.
    if (std::shared_ptr<NodeFrame> live = frame.lock(); live && GunPartState::reportEmptyShellMagazine(*this, *live))
        magazineEmptySent = true;
}

void NodeSlideCatch::notify(const std::string& message, NodeBase& /*sender*/)
{
    // Only the block on taps is lifted; the catch stays Engaged until it is tapped.
    if (message == "MagazineReloaded")
        magazineEmptySent = false;
}

bool NodeSlideCatch::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> /*node*/,
                                        const NodeActivityData& data)
{
    if (activity != "SlideCatchTouch")
        return false;
    const TouchInformation* info = data.expectTouch(activity, "NodeSlideCatch");
    // Only the lift of the finger counts as a tap; other touch states are consumed without effect.
    if (info && info->touchState == TouchInformation::TouchUp)
        tap();
    return true;
}

void NodeSlideCatch::tap()
{
    std::shared_ptr<NodeFrame> live = frame.lock();
    if (magazineEmptySent || catchState != Engaged || !live || live->firingSequenceRunning)
        return;
    // Chambering comes before the state is read. The slide goes forward with or without a live
    // round; the result only decides whether a shell is emitted.
    live->chamberRound();
    const bool liveRound = live->chamberState == 1;
    if (GunPartState::actionControllerOf(*this)) {
        nlohmann::json rotate = nlohmann::json::object();
        rotate[getName() + "Rotate"] = nlohmann::json{{"Reverse", true}};
        GunPartState::runActionData(*this, rotate);
        if (std::shared_ptr<NodeSlide> held = slide.lock()) {
            nlohmann::json forward = nlohmann::json::object();
            // Reversing the slide's drag action brings it home, and NodeSlide::completedAction
            // then turns the slide's touch on again.
            forward[held->getName() + "DragSequence"] = nlohmann::json{{"Reverse", true}, {"RunPriority", 1}};
            if (liveRound && held->getUsesSlideShell()) {
                nlohmann::json spawn = nlohmann::json::object();
                // The forward run is listed after the shell's emission, in the same action.
                spawn["Spawn"] = nlohmann::json::array({nlohmann::json("SlideEmitNotSpentShell"), forward});
                GunPartState::runActionData(*this, spawn);
            } else
                GunPartState::runActionData(*this, forward);
        }
    }
    if (touch)
        touch->setTouchEnabled(false);
    live->updateDefaultTouch();
}
