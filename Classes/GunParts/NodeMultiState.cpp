/*
 * Steps through numbered states on touch release and keeps the current number comparable with the
 * one from setup. A tap and a stored modification both end in setState, which plays the state's
 * action, updates the modified flag and announces the change. Layout values go straight into the
 * fields instead, so loading plays and announces nothing here.
 */
#include "GunParts/NodeMultiState.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "GunParts/GunPartState.h"
#include "Items/ZPModification.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPTouchController.h"

nlohmann::json NodeMultiState::getJSONValueForKey(const std::string& key) const
{
    if (key == "CurrentState")
        return currentState;
    return NodeBase::getJSONValueForKey(key);
}

bool NodeMultiState::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    if (key != "CurrentState" && key != "MaxStates")
        return NodeBase::setNodeValue(value, key);
    const nlohmann::json resolved = getValueFromInput(value, zcore::Size(0.0f, 0.0f), zcore::Size(0.0f, 0.0f));
    // Anything that is not a number becomes NaN, so the one finiteness test below rejects text,
    // null and infinities alike.
    const double number = resolved.is_number() ? resolved.get<double>() : NAN;
    // Layout data is outside input: a state far beyond any layout's would overflow the step.
    if (!std::isfinite(number) || std::fabs(number) > 1e9) {
        report("NodeMultiState setNodeValue: Invalid value for key " + key + ".");
        // A rejected value still counts as handled; the field keeps what it had.
        return true;
    }
    (key == "CurrentState" ? currentState : maxStates) = static_cast<int>(number);
    return true;
}

void NodeMultiState::setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent)
{
    NodeBase::setupWithParent(description, parent);
    // Taken after the base setup, so that a CurrentState applied there becomes the default that
    // setState compares with.
    defaultState = currentState;
}

bool NodeMultiState::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> /*node*/,
                                        const NodeActivityData& data)
{
    if (activity != "MultiStateTouch")
        return false;
    const TouchInformation* touch = data.expectTouch(activity, "NodeMultiState");
    // A maxStates of 0 means no upper end and also avoids a division by zero. With 3 states, taps
    // lead from 0 to 1, 2 and back to 0.
    if (touch && touch->touchState == TouchInformation::TouchUp)
        setState(maxStates == 0 ? currentState + 1 : (currentState + 1) % maxStates);
    return true;
}

void NodeMultiState::setState(int n)
{
    currentState = n;
    GunPartState::runStoredAction(*this, getName() + "ToggleState" + std::to_string(n));
    setUserModified(currentState != defaultState);
    GunPartState::announceConfigurationUpdate(*this);
}

void NodeMultiState::completedAction(const std::shared_ptr<const ZPAction>& action)
{
    // Matches by prefix, so the end of any state's action announces the configuration again, after
    // setState announced it at the start.
    if (action && action->getActionName().rfind(getName() + "ToggleState", 0) == 0)
        GunPartState::announceConfigurationUpdate(*this);
}

std::vector<std::shared_ptr<ZPModification>> NodeMultiState::getZPModifications(bool force)
{
    return GunPartState::stateModifications(*this, force, currentState);
}

bool NodeMultiState::handleZPModification(ZPModification& modification)
{
    if (!GunPartState::isAlterState("NodeMultiState", modification))
        return false;
    setUserModified(true);
    setState(modification.state);
    return true;
}
