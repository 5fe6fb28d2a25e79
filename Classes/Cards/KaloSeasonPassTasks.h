#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Foundation/ZPRegisteredHook.h"
#include "Cards/SeasonTask.h"

// The season pass's task lists, registered by the season pass's setup. Main thread only.
class KaloSeasonPassTasksHook : public ZPRegisteredHook<KaloSeasonPassTasksHook> {
public:
    virtual ~KaloSeasonPassTasksHook() = default;
    // The tasks of the season's weeks that have begun whose done mark equals done.
    virtual SeasonTaskList getWeeklyTasks(bool done) = 0;
    // Today's daily tasks not yet marked done.
    virtual SeasonTaskList getDailyTasks() = 0;
};

// The calls the card screens make: through the registered hook, or one log line and no tasks.
namespace KaloSeasonPassTasks {
SeasonTaskList getWeeklyTasks(bool done);
SeasonTaskList getDailyTasks();
}  // namespace KaloSeasonPassTasks
