/*
 * Runs a hand-worked bolt gun as a cycle on chamberState: 0 is empty, 1 a live round, 2 a spent
 * one. chamberRound acts only at 0, canFire needs 1 and a closed bolt, and fire leaves 2. The
 * default touch follows that state, moving between trigger and bolt.
 */
#include "Guns/NodeFrameBoltAction.h"

#include <nlohmann/json.hpp>

#include "GunParts/NodeMagazine.h"

void NodeFrameBoltAction::onClusterLoaded()
{
    NodeFrame::onClusterLoaded();
    hasFullAutoSequence = storedActionExists("FiringSequenceFullAuto");
}

std::string NodeFrameBoltAction::updateDefaultTouch()
{
    if ((chamberState == 1 || dryFireReady) && boltClosed)
        return chooseDefaultTouchTagged("DefaultTriggerTouch");
    return chooseDefaultTouchTagged("DefaultBoltTouch");
}

bool NodeFrameBoltAction::canReload()
{
    if (!NodeFrame::canReload())
        return false;
    // Shells loaded one by one need the bolt fully open; other magazine types pass at any bolt
    // position.
    return boltFullyOpen || magazine->getMagazineType() != NodeMagazine::MagazineType::IndividualShell;
}

void NodeFrameBoltAction::chamberRound()
{
    if (!magazine) {
        report("NodeFrameBoltAction chamberRound: Bolt action gun type requires a magazine node.");
        return;
    }
    if (chamberState != 0)
        return;
    updateDefaultTouch();
    takeRoundIntoChamber();
    if (magazine->getMagazineType() != NodeMagazine::MagazineType::Standard)
        tellDelegate("GunRoundChambered");
    else
        NodeFrame::chamberRound();
}

bool NodeFrameBoltAction::canFire()
{
    return NodeFrame::canFire() && boltClosed && chamberState == 1;
}

bool NodeFrameBoltAction::shouldDryFire()
{
    return NodeFrame::shouldDryFire() && boltClosed && dryFireReady;
}

void NodeFrameBoltAction::fire()
{
    NodeFrame::fire();
    runFrameAction(nlohmann::json(fullAutoOverride && hasFullAutoSequence ? "FiringSequenceFullAuto" : "FiringSequence"));
    chamberState = 2;
    // Must follow the change to 2: at 1 with the bolt closed, the trigger would stay the default
    // touch.
    updateDefaultTouch();
}

void NodeFrameBoltAction::dryFire()
{
    NodeFrame::dryFire();
    dryFireReady = false;
    updateDefaultTouch();
}
