/*
 * Drives a gun that fires with the bolt closed on a round already in the chamber. chamberRound
 * takes that round from the magazine, fire marks it spent and plays a stored sequence, and the
 * chamber must be back at 0 before another round is taken. The sequence depends on the firing
 * mode, the rounds left and which optional sequences were found at load.
 */
#include "Guns/NodeFrameClosedBolt.h"

#include <nlohmann/json.hpp>

#include "GunParts/NodeMagazine.h"

void NodeFrameClosedBolt::onClusterLoaded()
{
    NodeFrame::onClusterLoaded();
    hasFinalShotSequence = storedActionExists("FiringSequenceFinalShot");
    hasPumpActionFinalShotSequence = storedActionExists("FiringSequencePumpActionFinalShot");
    hasFiringSequence = storedActionExists("FiringSequence");
}

std::string NodeFrameClosedBolt::updateDefaultTouch()
{
    if ((chamberState == 1 || dryFireReady) && boltClosed)
        return chooseDefaultTouchTagged("DefaultTriggerTouch");
    return chooseDefaultTouchTagged("DefaultChargingHandleTouch");
}

void NodeFrameClosedBolt::chamberRound()
{
    if (!magazine) {
        report("NodeFrameClosedBolt chamberRound: Closed bolt gun type requires a magazine node.");
        return;
    }
    if (chamberState != 0)
        return;
    takeRoundIntoChamber();
    NodeFrame::chamberRound();
}

bool NodeFrameClosedBolt::canFire()
{
    return NodeFrame::canFire() && boltClosed && chamberState == 1;
}

bool NodeFrameClosedBolt::shouldDryFire()
{
    return NodeFrame::shouldDryFire() && boltClosed && dryFireReady;
}

std::string NodeFrameClosedBolt::firingSequence()
{
    const bool lastRound = magazine->getRoundCount() < 1;
    const bool pump = !getFiringModes().empty() && getCurrentFiringMode() == "PumpAction";
    // With the full-auto override on and "FiringSequence" stored, a pump gun takes the ordinary
    // branch below; at a round count of 0 that still gives "FiringSequenceFinalShot" if it is
    // stored.
    if (pump && !(fullAutoOverride && hasFiringSequence))
        return hasPumpActionFinalShotSequence && lastRound ? "FiringSequencePumpActionFinalShot"
                                                           : "FiringSequencePumpAction";
    return hasFinalShotSequence && lastRound ? "FiringSequenceFinalShot" : "FiringSequence";
}

void NodeFrameClosedBolt::fire()
{
    NodeFrame::fire();
    chamberState = 2;
    // firingSequence reads the magazine unchecked, so this test must come first.
    if (magazine)
        runFrameAction(nlohmann::json(firingSequence()));
}

void NodeFrameClosedBolt::dryFire()
{
    dryFireReady = false;
    NodeFrame::dryFire();
}
