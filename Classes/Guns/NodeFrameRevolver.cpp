/*
 * Fires a frame whose rounds sit in magazine sections and whose readiness hangs on a hammer.
 * Loading caches the trigger, the hammer and whether a full-auto sequence is stored; canFire and
 * shouldDryFire then judge a pull by the hammer's type and state. Live and dry shots both send a
 * RecedeSection message, while chamberRound takes a round only under a cocked hammer.
 */
#include "Guns/NodeFrameRevolver.h"

#include <nlohmann/json.hpp>

#include "GunParts/NodeMagazine.h"
#include "Guns/NodeTrigger.h"

void NodeFrameRevolver::onClusterLoaded()
{
    NodeFrame::onClusterLoaded();
    trigger = std::dynamic_pointer_cast<NodeTrigger>(getFirstDescendantMatching("NodeTrigger", "", "", "", "", ""));
    hammer = std::dynamic_pointer_cast<GunHammer>(getFirstDescendantMatching("NodeHammer", "", "", "", "", ""));
    hasFullAutoSequence = storedActionExists("FiringSequenceFullAuto");
}

std::string NodeFrameRevolver::updateDefaultTouch()
{
    if (hammer && hammer->getHammerType() == GunHammer::HammerType::SingleAction &&
        hammer->getHammerState() != GunHammer::HammerState::Cocked)
        return chooseDefaultTouchTagged("DefaultHammerTouch");
    return chooseDefaultTouchTagged("DefaultTriggerTouch");
}

void NodeFrameRevolver::chamberRound()
{
    if (!magazine) {
        report("NodeFrameRevolver chamberRound: Revolver gun type requires a magazine node.");
        return;
    }
    if (!hammer || hammer->getHammerState() != GunHammer::HammerState::Cocked)
        return;
    takeRoundFromSection();
    tellDelegate("GunRoundChambered");
}

bool NodeFrameRevolver::canFire()
{
    if (!NodeFrame::canFire())
        return false;
    if (magazine && !magazine->hasRoundInCurrentSection())
        return false;
    // Only a DoubleActionOnly hammer may fire without being cocked. SingleAction and DoubleAction
    // are refused while Down and also while Moving.
    return !(hammer && hammer->getHammerState() != GunHammer::HammerState::Cocked &&
             hammer->getHammerType() != GunHammer::HammerType::DoubleActionOnly);
}

bool NodeFrameRevolver::shouldDryFire()
{
    if (!NodeFrame::shouldDryFire())
        return false;
    // Narrower than the test in canFire: a single-action hammer that is Moving does not block a
    // dry shot, only one that is Down.
    const bool singleActionDown = hammer && hammer->getHammerType() == GunHammer::HammerType::SingleAction &&
                                  hammer->getHammerState() == GunHammer::HammerState::Down;
    return !singleActionDown && dryFireReady;
}

void NodeFrameRevolver::recedeSection()
{
    sendCrossControllerMessage("RecedeSection", "#SpentShell");
}

void NodeFrameRevolver::fire()
{
    NodeFrame::fire();
    chamberState = 2;
    runFrameAction(nlohmann::json(fullAutoOverride && hasFullAutoSequence ? "FiringSequenceFullAuto" : "FiringSequence"));
    recedeSection();
    // The flag keeps later shots on an empty magazine from sending the message again.
    if (!magazineEmptyReported && magazine && magazine->isEmpty()) {
        sendCrossControllerMessage("MagazineEmpty");
        magazineEmptyReported = true;
    }
}

void NodeFrameRevolver::dryFire()
{
    // Used up by this pull. A hammer with a touch area raises it again when something other than
    // the frame cocks it.
    dryFireReady = false;
    recedeSection();
    NodeFrame::dryFire();
    if (trigger)
        trigger->releaseThirdStagePull();
}
