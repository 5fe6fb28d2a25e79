#pragma once

#include "Actions/ZPOneShotAction.h"

// Removes its target node, with its subtree, from the tree when it ends.
class ActionRemoveNodes : public ZPOneShotAction {
public:
    using ZPOneShotAction::ZPOneShotAction;

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    void end() override;
};
