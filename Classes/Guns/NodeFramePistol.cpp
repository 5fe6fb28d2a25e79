/*
 * Runs a pistol's shot cycle, in which the slide, slide catch and hammer decide what a tap does
 * and whether a shot may go. onClusterLoaded finds those parts, and each may be null. chamberRound
 * clears the chamber before taking the next round, and fire leaves it spent with the slide touch
 * off. When the magazine runs dry, control passes to the slide catch.
 */
#include "Guns/NodeFramePistol.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "GunParts/NodeMagazine.h"
#include "GunParts/NodeShell.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"

void NodeFramePistol::onClusterLoaded()
{
    NodeFrame::onClusterLoaded();
    hammer = std::dynamic_pointer_cast<GunHammer>(getFirstDescendantMatching("NodeHammer", "", "", "", "", ""));
    std::shared_ptr<NodeBase> catchNode = getFirstDescendantMatching("NodeSlideCatch", "", "", "", "", "");
    slideCatch = std::dynamic_pointer_cast<GunSlideCatch>(catchNode);
    defaultSlideTouch =
        std::dynamic_pointer_cast<NodeTouch>(getFirstDescendantMatching("", "", "", "", "DefaultSlideTouch", ""));
    if (slideCatch)
        slideCatchTouch =
            std::dynamic_pointer_cast<NodeTouch>(catchNode->getFirstDescendantMatching("NodeTouch", "", "", "", "", ""));
}

bool NodeFramePistol::catchIs(GunSlideCatch::CatchState state) const
{
    // False when there is no catch, so a negated call is true for a gun without one;
    // updateDefaultTouch tests slideCatch separately for that reason.
    return slideCatch && slideCatch->getCatchState() == state;
}

// Blocks both live and dry fire. A gun with no hammer, or one that is not single action, is not
// held back by it.
bool NodeFramePistol::hammerDownSingleAction() const
{
    return hammer && hammer->getHammerType() == GunHammer::HammerType::SingleAction &&
           hammer->getHammerState() == GunHammer::HammerState::Down;
}

std::string NodeFramePistol::updateDefaultTouch()
{
    using State = GunSlideCatch::CatchState;
    if ((chamberState == 1 || dryFireReady) && slideCatch && !catchIs(State::Engaged))
        return chooseDefaultTouchTagged("DefaultTriggerTouch");
    // Example: chamber 0, dryFireReady true and the catch engaged fails the trigger test above and
    // lands here, so a tap goes to the catch.
    if (chamberState == 0 && slideCatch && !catchIs(State::Released))
        return chooseDefaultTouch(slideCatchTouch, "DefaultSlideCatchTouch");
    return chooseDefaultTouchTagged("DefaultSlideTouch");
}

bool NodeFramePistol::canReload()
{
    if (!NodeFrame::canReload())
        return false;
    // On a gun with a catch, loose shells can be loaded only once the catch has sent its
    // magazine-empty message.
    return !slideCatch || slideCatch->getMagazineEmptySent() ||
           magazine->getMagazineType() != NodeMagazine::MagazineType::IndividualShell;
}

void NodeFramePistol::chamberRound()
{
    if (!magazine) {
        report("NodeFramePistol chamberRound: Pistol gun type requires a magazine node.");
        return;
    }
    // Whatever is in the chamber is thrown out first.
    if (chamberState == 1 || chamberState == 2) {
        // Read before the state is cleared below, as it picks both the emit sequence and the
        // argument to emitShell.
        const bool spent = chamberState == 2;
        auto shell = std::dynamic_pointer_cast<NodeShell>(getFirstDescendantMatching("NodeShell", "", "", "", "SlideShell", ""));
        if (shell) {
            shell->moveToRoot(false);
            shell->setApplyPhysics(true);
            std::shared_ptr<ZPNodeController> controller = getController().lock();
            std::shared_ptr<ZPActionController> actions = controller ? controller->getActionController() : nullptr;
            std::shared_ptr<ZPBaseResourceInfo> info = getBaseResourceSpecification();
            if (actions)
                actions->runAction(nlohmann::json(spent ? "SpentShellEmitSequence" : "NotSpentShellEmitSequence"), shell,
                                   info ? info->getBaseResourceID() : std::string(), 0.0f, false);
            sendCrossControllerMessage("DropShell");
        } else {
            emitShell(spent);
        }
        // Emptied before the magazine is asked, so a failed useRound leaves 0. From state 1 with
        // no rounds left, the live round is thrown out and the pistol ends at 0, ready to
        // dry-fire.
        chamberState = 0;
    }
    if (magazine->useRound()) {
        chamberState = 1;
        dryFireReady = false;
        if (defaultSlideTouch)
            defaultSlideTouch->setTouchEnabled(true);
    } else {
        // Run dry: the slide stays back and only the catch's touch can send it home.
        dryFireReady = true;
        if (defaultSlideTouch)
            defaultSlideTouch->setTouchEnabled(false);
        if (slideCatchTouch)
            slideCatchTouch->setTouchEnabled(true);
    }
    // With individually loaded shells the base class's chambering step is skipped.
    if (magazine->getMagazineType() != NodeMagazine::MagazineType::IndividualShell)
        NodeFrame::chamberRound();
}

bool NodeFramePistol::canFire()
{
    return NodeFrame::canFire() && !hammerDownSingleAction() && chamberState == 1;
}

bool NodeFramePistol::shouldDryFire()
{
    return NodeFrame::shouldDryFire() && !hammerDownSingleAction() &&
           !catchIs(GunSlideCatch::CatchState::Engaged) && dryFireReady;
}

void NodeFramePistol::fire()
{
    NodeFrame::fire();
    chamberState = 2;
    if (defaultSlideTouch)
        defaultSlideTouch->setTouchEnabled(false);
    // The round being fired has already left the magazine, so a count of 0 means this is the last
    // shot.
    if (magazine)
        runFrameAction(nlohmann::json(magazine->getRoundCount() < 1 ? "FiringSequenceFinalShot" : "FiringSequence"));
}

void NodeFramePistol::dryFire()
{
    dryFireReady = false;
    NodeFrame::dryFire();
}
