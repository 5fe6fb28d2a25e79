#pragma once

// Stands in for the season pass where a test sets the tasks: answers the task lists it is given
// and records each weekly request's done flag.

#include <memory>
#include <vector>

#include "Cards/KaloSeasonPassTasks.h"

namespace zptest {

class FixedSeasonTasks : public KaloSeasonPassTasksHook {
public:
    SeasonTaskList getWeeklyTasks(bool done) override
    {
        weeklyAskedDone.push_back(done);
        return weekly;
    }
    SeasonTaskList getDailyTasks() override { return daily; }

    static std::shared_ptr<SeasonTask> task(const std::string& key, int progress, int countNeeded)
    {
        auto made = std::make_shared<SeasonTask>();
        made->key = key;
        made->description = key + " description";
        made->imageKey = key + "Icon";
        made->countNeeded = countNeeded;
        made->progress = progress;
        return made;
    }

    SeasonTaskList weekly;
    SeasonTaskList daily;
    std::vector<bool> weeklyAskedDone;
};

}  // namespace zptest
