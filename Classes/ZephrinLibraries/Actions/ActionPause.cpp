/*
 * Adds only its type name; the waiting itself is inherited from ZPControlAction.
 */
#include "Actions/ActionPause.h"

std::string ActionPause::getType() const { return "ActionPause"; }

bool ActionPause::amIOfType(const std::string& type) const
{
    return type == "ActionPause" || ZPControlAction::amIOfType(type);
}
