#include "Cards/KaloSeasonPassTasks.h"

#include "Foundation/ZPMessages.h"

SeasonTaskList KaloSeasonPassTasks::getWeeklyTasks(bool done)
{
    if (const auto hook = KaloSeasonPassTasksHook::registeredHook())
        return hook->getWeeklyTasks(done);
    ZPLogMessage("KaloSeasonPassTasks: the season pass is not built yet; no weekly tasks");
    return {};
}

SeasonTaskList KaloSeasonPassTasks::getDailyTasks()
{
    if (const auto hook = KaloSeasonPassTasksHook::registeredHook())
        return hook->getDailyTasks();
    ZPLogMessage("KaloSeasonPassTasks: the season pass is not built yet; no daily tasks");
    return {};
}
