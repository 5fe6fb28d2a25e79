#pragma once

// Lets a test finish or cancel a controller's running actions by hand, by action name, instead
// of stepping a clock to their end: the actions tell their nodes exactly as when their time
// runs out or when they are cancelled.

#include <memory>
#include <string>
#include <vector>

class ZPAction;
class ZPActionController;

namespace zptest {

// The active actions whose "ActionName" is name, composites and their children alike.
std::vector<std::shared_ptr<ZPAction>> activeActionsNamed(const ZPActionController& controller, const std::string& name);
// Ends each of them still active (children before the composites that hold them); how many.
int completeActionsNamed(ZPActionController& controller, const std::string& name);
// Cancels each of them still active; how many.
int cancelActionsNamed(ZPActionController& controller, const std::string& name);

} // namespace zptest
