#pragma once

#include "Actions/ZPControlAction.h"

namespace ActionPauseConstants {
inline const std::string TypeActionPause = "Pause";
}

// Waits for its "Duration" and ends; in a series it delays the next action.
class ActionPause : public ZPControlAction {
public:
    using ZPControlAction::ZPControlAction;

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
};
