/*
 * Fetches the weekly and daily season tasks from the registered hook on every call, without
 * caching, so an empty list can mean either no tasks or no hook.
 */
#include "Cards/KaloSeasonPassTasks.h"

#include "Foundation/ZPMessages.h"

SeasonTaskList KaloSeasonPassTasks::getWeeklyTasks(bool done)
{
    if (const auto hook = KaloSeasonPassTasksHook::registeredHook())
        return hook->getWeeklyTasks(done);
    ZPLogMessage("KaloSeasonPassTasks: no hook is registered for the season pass; no weekly tasks");
    return {};
}

SeasonTaskList KaloSeasonPassTasks::getDailyTasks()
{
    if (const auto hook = KaloSeasonPassTasksHook::registeredHook())
        return hook->getDailyTasks();
    ZPLogMessage("KaloSeasonPassTasks: no hook is registered for the season pass; no daily tasks");
    return {};
}
