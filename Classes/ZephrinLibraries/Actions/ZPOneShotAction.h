#pragma once

#include "Actions/ZPAction.h"

class NodeDelegate;

// Base of the actions that act once, in end: after their duration (at once for a duration of
// 0), on completion, or at the end of manual control. They never act at start, and a
// cancelled one does nothing (cancelling does not run end).
class ZPOneShotAction : public ZPAction {
public:
    using ZPAction::ZPAction;

    void willEnd() override;
    void manualEnd() override;

protected:
    // The receiver of node's activities: its own delegate while that lives, else its node
    // controller's. controllerGone tells the caller that the second step found no controller.
    static std::shared_ptr<NodeDelegate> findDelegate(const NodeBase& node, bool& controllerGone);
};
