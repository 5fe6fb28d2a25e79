/*
 * Finds a controller's running actions by name and ends or cancels them at once, working on a list
 * of shared pointers so that the controller's own collection may change meanwhile.
 */
#include "ManualActions.h"

#include <algorithm>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"

namespace zptest {

std::vector<std::shared_ptr<ZPAction>> activeActionsNamed(const ZPActionController& controller, const std::string& name)
{
    std::vector<std::shared_ptr<ZPAction>> found;
    for (const auto& [id, action] : controller.getActiveActions())
        if (action && action->getActionName() == name)
            found.push_back(action);
    // Children first: a composite then ends after what it holds, as it does on its own.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // An expired parent pointer counts as having no parent; the stable sort keeps the found
        // order within both groups.
        return !a->getParent().expired() && b->getParent().expired();
    });
    return found;
}

int completeActionsNamed(ZPActionController& controller, const std::string& name)
{
    int ended = 0;
    for (const auto& action : activeActionsNamed(controller, name))
        if (controller.getActiveActionFromID(action->getActionID()) == action && controller.endAction(action))
            ++ended;
    return ended;
}

int cancelActionsNamed(ZPActionController& controller, const std::string& name)
{
    int cancelled = 0;
    for (const auto& action : activeActionsNamed(controller, name))
        if (controller.getActiveActionFromID(action->getActionID()) == action && controller.cancelAction(action))
            ++cancelled;
    return cancelled;
}

} // namespace zptest
