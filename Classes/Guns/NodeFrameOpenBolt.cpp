/*
 * Drives a gun that fires with the bolt open, straight from the magazine's current section.
 * Readiness therefore rests on boltClosed and that section, not on a live round in chamberState.
 */
#include "Guns/NodeFrameOpenBolt.h"

#include <nlohmann/json.hpp>

#include "GunParts/NodeMagazine.h"

void NodeFrameOpenBolt::onClusterLoaded()
{
    NodeFrame::onClusterLoaded();
    hasFinalShotSequence = storedActionExists("FiringSequenceFinalShot");
    // Without a charging handle the bolt starts open, so such a gun need not be cocked before its
    // first shot.
    boltClosed = getFirstDescendantMatching("NodeChargingHandle", "", "", "", "", "") != nullptr;
}

std::string NodeFrameOpenBolt::updateDefaultTouch()
{
    if (boltClosed)
        return chooseDefaultTouchTagged("DefaultChargingHandleTouch");
    return chooseDefaultTouchTagged("DefaultTriggerTouch");
}

void NodeFrameOpenBolt::chamberRound()
{
    if (!magazine) {
        report("NodeFrameOpenBolt chamberRound: Open bolt gun type requires a magazine node.");
        return;
    }
    if (chamberState != 0)
        return;
    takeRoundFromSection();
    NodeFrame::chamberRound();
}

bool NodeFrameOpenBolt::canFire()
{
    // Having no magazine does not block a shot here, but fire then plays no firing sequence.
    return NodeFrame::canFire() && !boltClosed && (!magazine || magazine->hasRoundInCurrentSection());
}

bool NodeFrameOpenBolt::shouldDryFire()
{
    return NodeFrame::shouldDryFire() && !boltClosed && dryFireReady;
}

void NodeFrameOpenBolt::fire()
{
    NodeFrame::fire();
    if (magazine)
        runFrameAction(nlohmann::json(hasFinalShotSequence && magazine->getRoundCount() < 1 ? "FiringSequenceFinalShot"
                                                                                            : "FiringSequence"));
}
