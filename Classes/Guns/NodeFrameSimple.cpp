/*
 * Runs a frame that has no hammer, slide or bolt to check: a shot depends on the base frame, an
 * optional fire activator and a round in the magazine's current section. With several triggers,
 * StartFire first selects the section that belongs to the sender. chamberRound then uses up
 * rounds, one or one per section, and keeps dryFireReady in step with the empty magazine.
 */
#include "Guns/NodeFrameSimple.h"

#include <nlohmann/json.hpp>

#include "GunParts/NodeMagazine.h"
#include "Guns/CrossNodeControllerMessage.h"
#include "Guns/GunMuzzle.h"
#include "Guns/NodeTrigger.h"

void NodeFrameSimple::onClusterLoaded()
{
    NodeFrame::onClusterLoaded();
    triggerCount = static_cast<int>(getAllDescendantsMatching("NodeTrigger", "", "", "", "", "").size());
}

void NodeFrameSimple::onDescendantLoaded(NodeBase& node)
{
    NodeFrame::onDescendantLoaded(node);
    if (node.amIOfType("NodeFireActivator")) {
        // The last one loaded wins.
        if (auto activator = std::dynamic_pointer_cast<GunFireActivator>(node.shared_from_this()))
            fireActivator = activator;
    }
}

void NodeFrameSimple::notify(const std::string& message, NodeBase& sender)
{
    // Runs before the base handles the message, so the section is requested ahead of the shot.
    // Trigger number 2 runs "SetMagazineChamber2"; a single trigger or a shot already started
    // skips this.
    if (message == "StartFire" && !fireStarted && triggerCount > 1 && sender.amIOfType("NodeTrigger") && magazine) {
        if (auto* trigger = dynamic_cast<NodeTrigger*>(&sender))
            runFrameAction(nlohmann::json("SetMagazineChamber" + std::to_string(trigger->getTriggerNum())));
    }
    NodeFrame::notify(message, sender);
}

bool NodeFrameSimple::activatorNotOn() const
{
    // A frame without an activator is never held back by it.
    return fireActivator && fireActivator->getActivatorState() != GunFireActivator::ActivatorState::On;
}

std::string NodeFrameSimple::updateDefaultTouch()
{
    // Only Off asks for the activator's touch; any other state falls through to a trigger.
    if (fireActivator && fireActivator->getActivatorState() == GunFireActivator::ActivatorState::Off)
        return chooseDefaultTouchTagged("DefaultFireActivatorTouch");
    if (triggerCount < 2)
        return chooseDefaultTouchTagged("DefaultTriggerTouch");
    if (magazine)
        return chooseDefaultTouchTagged("DefaultTriggerTouch" + std::to_string(magazine->getCurrentSection()));
    return std::string();
}

void NodeFrameSimple::chamberRound()
{
    const bool volley = !getFiringModes().empty() && getCurrentFiringMode() == "VolleyFire";
    if (magazine) {
        if (volley)
            magazine->useRoundFromEachSection();
        else
            magazine->useRound();
        if (magazine->isEmpty()) {
            dryFireReady = true;
            updateDefaultTouch();
        } else {
            dryFireReady = false;
        }
    }
    if (!CrossNodeControllerMessage::delegateOf(*this))
        return;
    // A volley has drawn on every section, so there is no single one to recede from.
    if (!volley)
        sendCrossControllerMessage("RecedeSection", "#SpentShell");
    if (!magazineEmptyReported && magazine && magazine->isEmpty()) {
        sendCrossControllerMessage("MagazineEmpty");
        magazineEmptyReported = true;
    }
}

std::shared_ptr<GunMuzzle> NodeFrameSimple::getCurrentMuzzle()
{
    if (!magazine)
        return nullptr;
    // A negative section turns into a huge unsigned index and, like section 5 with two muzzles,
    // falls back to the first muzzle.
    const auto index = static_cast<unsigned int>(magazine->getCurrentSection());
    if (index < rootMuzzles.size())
        return rootMuzzles[index];
    return rootMuzzles.empty() ? nullptr : rootMuzzles.front();
}

bool NodeFrameSimple::canFire()
{
    return NodeFrame::canFire() && !activatorNotOn() && (!magazine || magazine->hasRoundInCurrentSection());
}

bool NodeFrameSimple::shouldDryFire()
{
    return NodeFrame::shouldDryFire() && !activatorNotOn() && dryFireReady;
}

void NodeFrameSimple::fire()
{
    NodeFrame::fire();
    if (magazine)
        runFrameAction(nlohmann::json(magazine->isUnlimitedAmmo() ? "FiringSequenceUnlimitedAmmo" : "FiringSequence"));
}
