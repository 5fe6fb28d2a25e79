#pragma once

#include "Actions/ZPOneShotAction.h"

// Pokes its target node when it ends, with the specifier that selected the node: the node runs
// the action its "PokeReactors" name for it.
class ActionPoke : public ZPOneShotAction {
public:
    using ZPOneShotAction::ZPOneShotAction;

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    void end() override;
};
