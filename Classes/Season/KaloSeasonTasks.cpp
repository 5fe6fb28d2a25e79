/*
 * Builds the month's daily and weekly tasks and counts the player's progress on them. The status
 * row lists periods with a start date, task keys and done marks; each key is resolved against the
 * task catalogue and joined with the progress held in taskStatus. The progress operations rebuild
 * the open tasks, ask a credit function what the reported action is worth to each, and store what
 * changed. Reaching a goal does not finish a task: claimTasksIfNeeded() reports it to the server,
 * whose done mark closes it. The progress dictionary must be loaded beforehand, or tasks start
 * from 0 and the next save overwrites the stored counts.
 */
#include <algorithm>

#include "Product/KaloServerCommand.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Screens/ZPScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Season/KaloSeasonPassManager.h"
#include "Season/SeasonRows.h"

using nlohmann::json;

namespace season_tasks_detail {

constexpr double kDaySeconds = 86400.0;
// On the month's last day the next daily set comes with next month's row, a little later.
constexpr double kLastDayResetSeconds = 86760.0;
constexpr std::size_t kMaxUpcomingTasks = 6;

// The current month's task periods; null (with the alert) when the row is missing or its
// "tasks" do not parse.
json monthPeriods(int month)
{
    const ZPRow status = season_rows::statusRow(month);
    const json periods = status.exists ? season_rows::parse(status["tasks"]) : json();
    if (!periods.is_object()) {
        ZPAlertMessage("Missing current seasons");
        return json();
    }
    return periods;
}

// Gives an empty list for null periods or a missing name, so loops need no check of their own.
// Otherwise the result refers into periods, which callers must keep in a variable while looping.
const json& periodList(const json& periods, const char* name)
{
    static const json none = json::array();
    const json& list = season_rows::member(periods, name);
    return list.is_array() ? list : none;
}

// A period without a numeric date reads as starting at 0, which is 1970. That keeps it out of the
// daily and upcoming lists, but would make it look released to a plain "has it started" test.
double periodStartMs(const json& period)
{
    const json& date = season_rows::member(period, "Date");
    return date.is_number() ? date.get<double>() : 0.0;
}

// The store reads a column the row leaves out as "NULL": the field keeps its default then.
bool hasValue(const ZPRow& row, const char* column)
{
    const std::string& text = row[column];
    return !text.empty() && text != "NULL";
}

void readText(const ZPRow& row, const char* column, std::string& field)
{
    if (hasValue(row, column))
        field = row[column];
}

// Text that is present but not numeric sets the field to 0; an empty or "NULL" column leaves the
// default. For an integer field the fraction is cut off.
template <class Number>
void readNumber(const ZPRow& row, const char* column, Number& field)
{
    if (hasValue(row, column))
        field = static_cast<Number>(season_rows::number(row[column]));
}

}  // namespace season_tasks_detail

// Starts from SeasonTask's defaults and overwrites the fields the catalogue row fills in. The
// returned object is a fresh copy of the state: changes to its progress last only if
// saveTaskProgress() is called.
std::shared_ptr<SeasonTask> KaloSeasonPassManager::makeTask(const std::string& key, bool done, double startDate)
{
    using season_tasks_detail::readNumber;
    using season_tasks_detail::readText;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloSeasonTask, key);
    if (!row.exists) {
        ZPAlertMessage("Failed to find referenced task");
        return nullptr;
    }
    auto task = std::make_shared<SeasonTask>();
    task->key = key;
    task->isDaily = row["isDaily"] == "1";
    readText(row, "name", task->name);
    readText(row, "description", task->description);
    readText(row, "imageKey", task->imageKey);
    readNumber(row, "countNeeded", task->countNeeded);
    readNumber(row, "points", task->points);
    readNumber(row, "minAttachments", task->minAttachments);
    readNumber(row, "minPatterns", task->minPatterns);
    readNumber(row, "minStickers", task->minStickers);
    readText(row, "gunRequirementQuery", task->gunRequirementQuery);
    readText(row, "attachmentRequirementQuery", task->attachmentRequirementQuery);
    readText(row, "patternRequirementQuery", task->patternRequirementQuery);
    readText(row, "cardRequirementQuery", task->cardRequirementQuery);
    readText(row, "requirementType", task->requirementType);
    readNumber(row, "minPoints", task->minPoints);
    readNumber(row, "minPlace", task->minPlace);
    readNumber(row, "minAccuracy", task->minAccuracy);
    readText(row, "rangeKey", task->rangeKey);
    readNumber(row, "minShots", task->minShots);
    readNumber(row, "minStars", task->minStars);
    readNumber(row, "maxPercentile", task->maxPercentile);
    // The start date, in milliseconds, is part of the name progress is stored under, so it and the
    // key must be set before loadTaskProgress().
    task->startDate = startDate;
    task->isDone = done;
    task->progress = 0;
    loadTaskProgress(*task);
    return task;
}

namespace season_tasks_detail {

// Joins key and start date, so a task that returns in a later period starts from its own count.
// Changing this format would orphan the progress already stored on devices.
std::string progressName(const SeasonTask& task)
{
    return task.key + ZPString::doubleToStringWithNoDecimal(task.startDate);
}

// Appends the period's tasks whose done mark passes the filter.
template <class Filter>
void appendPeriodTasks(KaloSeasonPassManager& manager, const json& period, const Filter& wanted, SeasonTaskList& into,
                       std::size_t limit = SIZE_MAX)
{
    // "Tasks" and "Done" are parallel arrays matched by index. A missing or short "Done" leaves
    // the remaining tasks open.
    const json& keys = season_rows::member(period, "Tasks");
    const json& done = season_rows::member(period, "Done");
    if (!keys.is_array())
        return;
    const double start = periodStartMs(period);
    // The limit applies to the whole output list, not to this period: with a limit of 6 and 4
    // tasks already collected, at most 2 are added.
    for (std::size_t i = 0; i < keys.size() && into.size() < limit; ++i) {
        const bool isDone = season_rows::entryAsInt(done, i) == 1;
        if (!keys[i].is_string() || !wanted(isDone))
            continue;
        // A key without a catalogue row gives null and is skipped, so one unknown task does not
        // cost the player the others.
        if (auto task = manager.makeTask(keys[i].get<std::string>(), isDone, start))
            into.push_back(task);
    }
}

}  // namespace season_tasks_detail

// Reads the dictionary in memory, not the stored one. A task with no entry starts at 0 with an
// empty contest record.
void KaloSeasonPassManager::loadTaskProgress(SeasonTask& task)
{
    const std::string name = season_tasks_detail::progressName(task);
    // Tests with contains() first because operator[] on a non-const object would insert a null
    // entry for a task that is merely being looked at.
    const json entry = taskStatus.is_object() && taskStatus.contains(name) ? taskStatus[name] : json();
    if (entry.is_object()) {
        task.contests = season_rows::member(entry, "Contests");
        const json& count = season_rows::member(entry, "Count");
        task.progress = count.is_number() ? count.get<int>() : 0;
    } else {
        task.progress = 0;
        task.contests = json::object();
    }
}

void KaloSeasonPassManager::saveTaskProgress(const SeasonTask& task)
{
    if (!taskStatus.is_object())
        taskStatus = json::object();
    // Here operator[] is meant to create the entry. Working through the reference updates the
    // three fields in place and leaves other fields of the entry alone.
    json& entry = taskStatus[season_tasks_detail::progressName(task)];
    if (!entry.is_object())
        entry = json::object();
    entry["Count"] = task.progress;
    entry["Contests"] = task.contests;
    // loadTaskStatus() uses this date to drop old entries; without it the entry would be kept for
    // good.
    entry["Date"] = task.startDate;
    saveTaskStatus();
    // The challenges tab rebuilds its tiles at its next showing.
    if (ZPScreen* challenges = ZPScreenManager::sharedManager()->getScreenWithName("PassChallengesScreen"))
        challenges->unloadAll();
}

SeasonTaskList KaloSeasonPassManager::getDailyTasks()
{
    using namespace season_tasks_detail;
    SeasonTaskList tasks;
    const json periods = monthPeriods(getCurrentMonth());
    const double now = season_rows::serverSeconds();
    for (const json& period : periodList(periods, "Daily")) {
        const double start = periodStartMs(period) / 1000.0;
        // A daily set runs for 86400 seconds from its date, with both ends excluded.
        if (now > start && now < start + kDaySeconds)
            appendPeriodTasks(*this, period, [](bool done) { return !done; }, tasks);
    }
    return tasks;
}

SeasonTaskList KaloSeasonPassManager::getWeeklyTasks(bool done)
{
    using namespace season_tasks_detail;
    SeasonTaskList tasks;
    const json periods = monthPeriods(getCurrentMonth());
    const double now = season_rows::serverSeconds();
    for (const json& period : periodList(periods, "Weekly"))
        if (season_rows::member(period, "Date").is_number() && now >= periodStartMs(period) / 1000.0)
            appendPeriodTasks(*this, period, [done](bool isDone) { return isDone == done; }, tasks);
    return tasks;
}

// Takes tasks in the order the periods are listed, whatever their done marks, until the limit is
// reached.
SeasonTaskList KaloSeasonPassManager::getUpcomingWeeklyTasks()
{
    using namespace season_tasks_detail;
    SeasonTaskList tasks;
    const json periods = monthPeriods(getCurrentMonth());
    const double now = season_rows::serverSeconds();
    for (const json& period : periodList(periods, "Weekly"))
        if (now < periodStartMs(period) / 1000.0)
            appendPeriodTasks(*this, period, [](bool) { return true; }, tasks, kMaxUpcomingTasks);
    // A week that has not begun has nothing finished, so these tasks are shown as open whatever
    // the row says.
    for (const auto& task : tasks)
        task->isDone = false;
    return tasks;
}

double KaloSeasonPassManager::getDailyResetTime()
{
    using namespace season_tasks_detail;
    const json periods = monthPeriods(getCurrentMonth());
    // Returns 0 for a missing row, so that it is not mistaken for the last day of the month, where
    // no later period exists either.
    if (periods.is_null())
        return 0;
    const double now = season_rows::serverSeconds();
    // Returns the first listed period that lies ahead, which is the nearest one as long as the row
    // lists them in ascending order.
    for (const json& period : periodList(periods, "Daily"))
        if (periodStartMs(period) / 1000.0 > now)
            return periodStartMs(period) / 1000.0;
    return now + kLastDayResetSeconds;
}

// A missing row yields an empty list and so 0 as well, the same answer as when no week lies ahead.
double KaloSeasonPassManager::getWeeklyResetTime()
{
    using namespace season_tasks_detail;
    const json periods = monthPeriods(getCurrentMonth());
    const double now = season_rows::serverSeconds();
    for (const json& period : periodList(periods, "Weekly"))
        if (periodStartMs(period) / 1000.0 > now)
            return periodStartMs(period) / 1000.0;
    return 0;
}

// Daily tasks come first, then weekly ones. Both lists are built anew from the rows, with tasks
// marked done by the server left out.
SeasonTaskList KaloSeasonPassManager::openTasks()
{
    SeasonTaskList tasks = getDailyTasks();
    SeasonTaskList weekly = getWeeklyTasks(false);
    tasks.insert(tasks.end(), weekly.begin(), weekly.end());
    return tasks;
}

// Counts tasks waiting to be claimed. Once the server marks one done, it drops out of openTasks()
// and so out of this count.
int KaloSeasonPassManager::getCompletedTaskCount()
{
    const SeasonTaskList tasks = openTasks();
    return static_cast<int>(std::count_if(tasks.begin(), tasks.end(),
                                          [](const auto& task) { return task->progress >= task->countNeeded; }));
}

void KaloSeasonPassManager::claimTasksIfNeeded(std::function<void(int pointsGained)> onDone, FailureCallback onFailure)
{
    json finished = json::array();
    for (const auto& task : openTasks())
        if (task->progress >= task->countNeeded)
            finished.push_back({{"key", task->key}, {"startDate", task->startDate}, {"daily", task->isDaily}});
    // onDone runs before this function returns in this case, so the caller must be ready for it at
    // once.
    if (finished.empty()) {
        onDone(0);
        return;
    }
    const int month = getCurrentMonth();
    const ZPRow status = season_rows::statusRow(month);
    if (!status.exists) {
        ZPShowMessage("Failed to find user season status!", "Error");
        onFailure(json(), "No user season status");
        return;
    }
    // Taken before the request goes out, because the reply handler works out the gain from the
    // difference.
    const int oldPoints = season_rows::integer(status["points"]);
    KaloServerCommand::finishTasks(
        finished,
        [onDone, month, oldPoints](const json&) {
            // Relies on the status row being updated by the time the reply arrives: 120 points
            // before and 180 now report 60. The captured month keeps both readings on the same row
            // even if the month changes while waiting.
            onDone(season_rows::integer(season_rows::statusRow(month)["points"]) - oldPoints);
        },
        onFailure);
}

// The credit function returns how many units the action adds to a task, with 0 meaning it does not
// apply.
void KaloSeasonPassManager::progressOpenTasks(const std::function<int(const SeasonTask&)>& credit)
{
    for (const auto& task : openTasks()) {
        // Skips tasks at their goal before asking for credit, which also spares the store query
        // some credit functions run.
        if (task->progress == task->countNeeded)
            continue;
        const int gained = credit(*task);
        // Leaving here avoids writing the dictionary and unloading the challenges screen for a
        // task that did not change.
        if (gained == 0)
            continue;
        // Surplus is dropped: progress 4 with 3 gained and a goal of 5 becomes 5.
        task->progress = std::min(task->progress + gained, task->countNeeded);
        saveTaskProgress(*task);
    }
}

// One reported round adds at most 1 to a task, however far it exceeds the minimums. A lower place
// is better, so minPlace is an upper bound, and a range key shorter than 3 characters accepts any
// range. The gun test stands last because it may query the store.
void KaloSeasonPassManager::progressRangeTasks(int points, int shots, int place, const std::string& rangeKey,
                                               const std::string& gunKey, float accuracy)
{
    progressOpenTasks([&](const SeasonTask& task) {
        const bool meets = TaskKeysRange.count(task.requirementType) != 0 && task.requirementType == "Range" &&
                           shots >= task.minShots && accuracy >= task.minAccuracy && points >= task.minPoints &&
                           place <= task.minPlace && (task.rangeKey.size() < 3 || task.rangeKey == rangeKey) &&
                           gunKeyMeetsTask(gunKey, task);
        return meets ? 1 : 0;
    });
}

// Counts cards, not distinct keys: for a, a, b with only a selected, the credit is 2. A
// requirement shorter than 3 characters accepts all cards, while a failed query selects none and
// gives 0.
int KaloSeasonPassManager::cardCredit(const std::vector<std::string>& cards, const SeasonTask& task)
{
    if (task.cardRequirementQuery.size() < 3)
        return static_cast<int>(cards.size());
    const std::set<std::string> selected = getCardKeysForQuery(task.cardRequirementQuery);
    return static_cast<int>(
        std::count_if(cards.begin(), cards.end(), [&](const std::string& key) { return selected.count(key) != 0; }));
}

void KaloSeasonPassManager::progressTradeTasks(const std::vector<std::string>& given,
                                               const std::vector<std::string>& received)
{
    progressOpenTasks([&](const SeasonTask& task) {
        if (TaskKeysTrade.count(task.requirementType) == 0)
            return 0;
        // "TradeGive" counts the cards handed over; the other trade type, "TradeGet", counts those
        // received.
        return cardCredit(task.requirementType == "TradeGive" ? given : received, task);
    });
}

void KaloSeasonPassManager::progressMergeTasks(const std::vector<std::string>& merged)
{
    progressOpenTasks([&](const SeasonTask& task) {
        return TaskKeysMerge.count(task.requirementType) != 0 ? cardCredit(merged, task) : 0;
    });
}

void KaloSeasonPassManager::progressCollectTasks(const std::vector<std::string>& newCards)
{
    progressOpenTasks([&](const SeasonTask& task) {
        return TaskKeysCollect.count(task.requirementType) != 0 ? cardCredit(newCards, task) : 0;
    });
}

// Matches the action directly against the task's requirement type. The list of allowed words is
// therefore essential: without it, reporting "Range" would credit range tasks with none of their
// conditions checked.
void KaloSeasonPassManager::progressActionTask(const std::string& action)
{
    static const std::set<std::string> actions{"Vote", "Wiki", "Request", "Follow"};
    if (actions.count(action) == 0)
        return;
    progressOpenTasks([&](const SeasonTask& task) { return task.requirementType == action ? 1 : 0; });
}

// Runs the task's condition over the gun table and looks for the key among the results. A
// condition shorter than 3 characters accepts any gun; one that selects nothing accepts none.
bool KaloSeasonPassManager::gunKeyMeetsTask(const std::string& gunKey, const SeasonTask& task)
{
    if (task.gunRequirementQuery.size() < 3)
        return true;
    for (const ZPRow& gun :
         ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(KaloTables::KaloGun, task.gunRequirementQuery))
        if (gun["key"] == gunKey)
            return true;
    return false;
}

// The left join keeps cards whose itemKey matches no gun, with the gun columns NULL, so a
// condition on card columns alone can still select them. Both tables have a "key" column, so a
// condition using it must name the table.
std::set<std::string> KaloSeasonPassManager::getCardKeysForQuery(const std::string& query)
{
    // The query is the catalogue's; the store runs raw statements read-only and refuses a second one.
    const std::string sql = "SELECT KaloCollectableCards.\"key\" from KaloCollectableCards LEFT JOIN KaloGun ON "
                            "KaloCollectableCards.itemKey == KaloGun.\"key\" WHERE " +
                            query;
    std::set<std::string> keys;
    for (const ZPRow& row :
         ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWithRawSQL(KaloTables::KaloCollectableCards, sql))
        keys.insert(row["key"]);
    return keys;
}
