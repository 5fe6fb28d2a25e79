/*
 * Answers questions about the monthly season pass from two mirrored store rows, one describing the
 * month's season and one holding the player's status for it, and forwards claims to the server.
 * Row text passes through tolerant readers that turn missing or malformed values into 0 or null,
 * so the level and reward code above them tests shapes instead of catching errors. Levels come
 * from comparing points with a threshold list, and reward marks from the same list plus the
 * claimed flags and pass ownership. Startup settles which player the stored progress belongs to
 * before loading it, and the loaded dictionary is the state the task code shares.
 */
#include "Season/KaloSeasonPassManager.h"

#include <cmath>
#include <ctime>
#include <cstdlib>

#include "Product/KaloServerCommand.h"
#include "Common/KaloConstants.h"
#include "Crates/KaloRewardDefinition.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSecureDictionary.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Season/SeasonRows.h"

using nlohmann::json;

namespace season_rows {

// Reads the longest leading number, so "12abc" gives 12. Text that starts with no number gives 0,
// and so do "inf", "nan" and values too large for a double.
double number(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    return end == start || !std::isfinite(value) ? 0.0 : value;
}

namespace {

// Cut toward zero; outside int's range reads as 0, as converting it would be undefined.
int wholeNumber(double value)
{
    // The bounds are exclusive and one past int's range because the cast drops the fraction:
    // -2147483648.9 still becomes -2147483648. NaN fails both comparisons and gives 0.
    return value < 2147483648.0 && value > -2147483649.0 ? static_cast<int>(value) : 0;
}

}  // namespace

int integer(const std::string& text)
{
    return wholeNumber(number(text));
}

// Text that does not parse comes back as null, not as nlohmann's discarded value, so callers need
// one type check and can pass the result straight to member().
json parse(const std::string& text)
{
    // Server rows: depth-bounded like every outside text.
    json parsed = ZPJSON::parseOutside(text);
    return parsed.is_discarded() ? json() : parsed;
}

// A short array, a non-array and a non-numeric entry read as 0 alike. Flag lists such as "Done"
// can therefore be shorter than the list they describe; the entries left out count as not set.
int entryAsInt(const json& array, std::size_t index)
{
    if (!array.is_array() || index >= array.size() || !array[index].is_number())
        return 0;
    return wholeNumber(array[index].get<double>());
}

// The row key carries the zero-based month and no year, so January is "Season0".
ZPRow seasonRow(int month)
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloSeasons,
                                                                       "Season" + std::to_string(month));
}

// Keyed by the bare month number, again without the year; startup() compares the row's "year"
// column to tell this year's row from an older one.
ZPRow statusRow(int month)
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloUserSeasonStatus,
                                                                       std::to_string(month));
}

// Looks up without inserting and yields a shared null when the object or the name is absent, so
// calls can be chained. The result refers into the object passed in: keep that object in a
// variable for as long as the reference is used.
const json& member(const json& object, const char* name)
{
    static const json absent;
    if (!object.is_object())
        return absent;
    const auto found = object.find(name);
    return found == object.end() ? absent : *found;
}

// Breaks Unix seconds into UTC fields in the C convention: tm_mon runs from 0 to 11 and tm_year
// counts from 1900. The device's time zone plays no part, so players everywhere change month at
// the same moment.
std::tm utc(double seconds)
{
    const std::time_t whole = static_cast<std::time_t>(std::trunc(seconds));
    std::tm parts{};
    gmtime_r(&whole, &parts);
    return parts;
}

double serverSeconds()
{
    return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
}

}  // namespace season_rows

namespace season_manager_detail {

// Level, span and points into the level of the current month; all 0 when a row is missing.
struct LevelState {
    int level = 0;
    int span = 0;
    int into = 0;
};

// Finds the first threshold the points have not reached. With thresholds 100, 250, ... and 120
// points, index 1 stops the walk: level 1, span 150, 20 points into it. The thresholds must ascend
// for this to hold.
LevelState levelState(int month, int levelCount)
{
    const ZPRow season = season_rows::seasonRow(month);
    if (!season.exists) {
        ZPLogMessage("Failed to find needed season row");
        return {};
    }
    const ZPRow status = season_rows::statusRow(month);
    if (!status.exists)
        return {};
    const int points = season_rows::integer(status["points"]);
    // Copied, not bound as a reference, because the parsed document is a temporary that is gone
    // after this statement.
    const json thresholds = season_rows::member(season_rows::parse(season["rewards"]), "Points");
    if (!thresholds.is_array() || static_cast<int>(thresholds.size()) != levelCount) {
        ZPAlertMessage("Illegal point array. This should not be possible on the server");
        return {};
    }
    for (int i = 0; i < levelCount; ++i) {
        const int needed = season_rows::entryAsInt(thresholds, static_cast<std::size_t>(i));
        if (points < needed) {
            // The first level has no threshold before it and is measured from 0.
            const int previous = i == 0 ? 0 : season_rows::entryAsInt(thresholds, static_cast<std::size_t>(i - 1));
            return {i, needed - previous, points - previous};
        }
    }
    // Points equal to a threshold count as reached, so meeting the last one ends here. The span is
    // 0 at the top level, which matters to a caller that divides by it.
    return {levelCount, 0, 0};
}

// Row keys repeat each year, so the year has to match as well as the age limit. A row without a
// readable year reads as 0 and counts as stale.
bool isCurrentRow(const ZPRow& row, int year)
{
    return row.exists && season_rows::integer(row["year"]) == year &&
           season_rows::number(row["dateModified"]) >= KaloSeasonPassManager::kOldestCurrentRowTime;
}

// 45 days in milliseconds, longer than any month, so progress on a period that began on the 1st is
// still there on the 31st. The factors are doubles because 3,888,000,000 does not fit a 32-bit
// int.
constexpr double kTaskEntryLifetimeMs = 45.0 * 86400.0 * 1000.0;

}  // namespace season_manager_detail

KaloSeasonPassManager* KaloSeasonPassManager::sharedManager()
{
    // Created at first use and not deleted, so it stays valid while other static objects are
    // destroyed at exit.
    static KaloSeasonPassManager* const instance = new KaloSeasonPassManager();
    return instance;
}

void KaloSeasonPassManager::reset() {}

// The order matters: the player check runs before loadTaskStatus(), or the previous player's
// progress would be loaded for the new one. The result is true whatever becomes of the row
// requests.
bool KaloSeasonPassManager::startup()
{
    using season_manager_detail::isCurrentRow;
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    const json storedValue = environment->getDataForKey(kPassUserIDKey);
    const std::string stored = storedValue.is_string() ? storedValue.get<std::string>() : std::string();
    const auto& user = ZPIdentityManager::sharedManager()->currentUser;
    const std::string current = user ? user->UserID : std::string();
    if (stored != current) {
        environment->setData(current, kPassUserIDKey, 2);
        environment->saveEnvironment();
        // With no player recorded earlier, the stored progress is kept and the current player
        // takes it over; it is dropped when a different ID was recorded.
        if (!stored.empty()) {
            ZPSecureDictionary::DeleteSecureDictionaryWithKey(taskStatusKey);
            taskStatus = json();
        }
    }

    const int month = getCurrentMonth();
    const int year = getCurrentYear();
    if (isCurrentRow(season_rows::statusRow(month), year)) {
        // December wraps into the next year: month 11 of 2030 looks for month 0 of 2031.
        const int next = month == 11 ? 0 : month + 1;
        const int nextYear = month == 11 ? year + 1 : year;
        if (!isCurrentRow(season_rows::statusRow(next), nextYear))
            KaloServerCommand::getTasks(next, [](const json&) {}, [](const json&, const std::string&) {});
    } else {
        // The current month's tasks depend on this row, so a failure is shown to the player. The
        // early request for next month above fails silently, as nothing needs that row yet.
        KaloServerCommand::getTasks(
            month, [](const json&) {}, [](const json&, const std::string& message) { ZPAlertMessage(message); });
    }
    // Loaded in both cases: a stale or missing row must not let the next write drop the
    // progress of periods still running.
    loadTaskStatus();
    return true;
}

int KaloSeasonPassManager::getCurrentMonth() const
{
    return season_rows::utc(season_rows::serverSeconds() + debugDayOffset * 86400.0).tm_mon;
}

int KaloSeasonPassManager::getPreviousMonth() const
{
    const int month = getCurrentMonth();
    return month == 0 ? 11 : month - 1;
}

int KaloSeasonPassManager::getCurrentYear()
{
    return season_rows::utc(season_rows::serverSeconds()).tm_year + 1900;
}

// Builds the date from zeroed fields, which leaves the time at 00:00:00. December moves to January
// of the following year.
double KaloSeasonPassManager::getNextMonthStartTime()
{
    std::tm parts = season_rows::utc(season_rows::serverSeconds());
    std::tm start{};
    start.tm_year = parts.tm_mon == 11 ? parts.tm_year + 1 : parts.tm_year;
    start.tm_mon = parts.tm_mon == 11 ? 0 : parts.tm_mon + 1;
    start.tm_mday = 1;
    // timegm reads the fields as UTC; mktime would shift the result by the device's time zone.
    return static_cast<double>(timegm(&start));
}

double KaloSeasonPassManager::getPassSaleEndTime()
{
    return getNextMonthStartTime() - 86400.0;
}

std::string KaloSeasonPassManager::getSeasonPackageID(int month)
{
    return KaloTables::KaloSeasons + "+Season" + std::to_string(month);
}

// This getter and the next two each read and parse both rows again. They give 0 when a row is
// missing or the threshold list has the wrong length.
int KaloSeasonPassManager::getCurrentLevel()
{
    return season_manager_detail::levelState(getCurrentMonth(), levelCount).level;
}

int KaloSeasonPassManager::getLevelPointSpan()
{
    return season_manager_detail::levelState(getCurrentMonth(), levelCount).span;
}

int KaloSeasonPassManager::getPointsIntoLevel()
{
    return season_manager_detail::levelState(getCurrentMonth(), levelCount).into;
}

namespace season_manager_detail {

enum class Mark { None, Claimable, Claimed };

// What the marks need of a season row's "rewards": the thresholds and the two tracks' lengths.
struct TrackShape {
    std::vector<int> thresholds;
    bool hasThresholds = false;
    std::size_t gold = 0;
    std::size_t standard = 0;
    bool hasGold = false;
    bool hasStandard = false;
};

// Copies numbers and lengths out of the JSON, so the shape may outlive the document it came from;
// getClaimableRewardCount() passes a temporary.
TrackShape shapeOf(const json& seasonRewards)
{
    TrackShape shape;
    const json& thresholds = season_rows::member(seasonRewards, "Points");
    if (thresholds.is_array()) {
        shape.hasThresholds = true;
        for (std::size_t i = 0; i < thresholds.size(); ++i)
            shape.thresholds.push_back(season_rows::entryAsInt(thresholds, i));
    }
    const json& gold = season_rows::member(seasonRewards, "Gold");
    const json& standard = season_rows::member(seasonRewards, "Standard");
    shape.hasGold = gold.is_array();
    shape.gold = shape.hasGold ? gold.size() : 0;
    shape.hasStandard = standard.is_array();
    shape.standard = shape.hasStandard ? standard.size() : 0;
    return shape;
}

// The marks of one track; empty (with the log line) when the track or the thresholds are not
// of their length.
std::vector<Mark> trackMarks(const TrackShape& shape, const ZPRow& status, const json& claimedRewards, bool gold)
{
    const std::size_t expected = gold ? 30 : 15;
    const bool hasTrack = gold ? shape.hasGold : shape.hasStandard;
    const std::size_t length = gold ? shape.gold : shape.standard;
    // Besides rejecting malformed rows, this keeps the threshold index below in range: the highest
    // one used on either track is 29.
    if (!hasTrack || length != expected || !shape.hasThresholds || shape.thresholds.size() != 30) {
        ZPLogMessage("Invalid Award amount");
        return {};
    }
    const int points = season_rows::integer(status["points"]);
    const bool ownsPass = status["ownSeasonPass"] == "1";
    const json& claimed = season_rows::member(claimedRewards, gold ? "Gold" : "Standard");
    std::vector<Mark> marks(expected, Mark::None);
    for (std::size_t i = 0; i < expected; ++i) {
        // A gold reward sits on each level, a standard one on every second: standard reward 0 uses
        // threshold 1, reward 1 uses 3, and reward 14 uses 29.
        const int threshold = shape.thresholds[gold ? i : 2 * i + 1];
        // Tested before the points, so a claimed reward is not offered again although its
        // threshold is still met.
        if (season_rows::entryAsInt(claimed, i) == 1)
            marks[i] = Mark::Claimed;
        else if (points >= threshold && (!gold || ownsPass))
            marks[i] = Mark::Claimable;
    }
    return marks;
}

}  // namespace season_manager_detail

std::vector<std::shared_ptr<KaloRewardDefinition>> KaloSeasonPassManager::getRewards(bool gold, int month)
{
    using season_manager_detail::Mark;
    std::vector<std::shared_ptr<KaloRewardDefinition>> rewards;
    const ZPRow season = season_rows::seasonRow(month);
    const ZPRow status = season_rows::statusRow(month);
    if (!season.exists || !status.exists)
        return rewards;
    // Held in a variable because list below refers into it.
    const json definition = season_rows::parse(season["rewards"]);
    const json& list = season_rows::member(definition, gold ? "Gold" : "Standard");
    if (list.is_array())
        for (const json& reward : list)
            rewards.push_back(std::make_shared<KaloRewardDefinition>(reward));
    const std::vector<Mark> marks = season_manager_detail::trackMarks(season_manager_detail::shapeOf(definition), status,
                                                                      season_rows::parse(status["rewards"]), gold);
    // The marks are empty when a track or the thresholds have the wrong length. The rewards are
    // still returned then, with both flags at their defaults.
    for (std::size_t i = 0; i < marks.size() && i < rewards.size(); ++i) {
        rewards[i]->claimed = marks[i] == Mark::Claimed;
        rewards[i]->claimable = marks[i] == Mark::Claimable;
    }
    return rewards;
}

int KaloSeasonPassManager::getClaimableRewardCount()
{
    using season_manager_detail::Mark;
    // The badge asks at every showing: both rows are read and parsed once for both tracks.
    const int month = getCurrentMonth();
    const ZPRow season = season_rows::seasonRow(month);
    const ZPRow status = season_rows::statusRow(month);
    if (!season.exists || !status.exists)
        return 0;
    // A malformed track adds nothing to the count, while the other track is still counted.
    const season_manager_detail::TrackShape shape = season_manager_detail::shapeOf(season_rows::parse(season["rewards"]));
    const json claimed = season_rows::parse(status["rewards"]);
    int count = 0;
    for (const bool gold : {false, true})
        for (const Mark mark : season_manager_detail::trackMarks(shape, status, claimed, gold))
            count += mark == Mark::Claimable ? 1 : 0;
    return count;
}

bool KaloSeasonPassManager::hasClaimableLastSeasonRewards()
{
    const int month = getPreviousMonth();
    for (const bool gold : {false, true})
        for (const auto& reward : getRewards(gold, month))
            if (reward->claimable)
                return true;
    return false;
}

// Changes no local marks. The reward shows as claimed once the status row says so, since
// getRewards() reads that row afresh.
void KaloSeasonPassManager::claimReward(bool gold, int level, SuccessCallback onSuccess, FailureCallback onFailure)
{
    KaloServerCommand::claimReward(level, getCurrentMonth(), gold, onSuccess, onFailure);
}

void KaloSeasonPassManager::claimAllLastSeasonRewards(SuccessCallback onSuccess, FailureCallback onFailure)
{
    KaloServerCommand::claimAllSeasonRewards(getPreviousMonth(), onSuccess, onFailure);
}

void KaloSeasonPassManager::saveTaskStatus()
{
    try {
        ZPSecureDictionary::SaveSecureDictionaryWithKey(taskStatusKey, taskStatus);
    } catch (const std::exception& error) {
        // A full disk must not end the game: the status stays in memory and the next save tries again.
        ZPLogMessage(std::string("KaloSeasonPassManager: could not save the task status: ") + error.what());
    }
}

// Replaces the status in memory with the stored one, so progress that could not be saved is lost
// by calling it again.
void KaloSeasonPassManager::loadTaskStatus()
{
    taskStatus = ZPSecureDictionary::LoadSecureDictionaryWithKey(taskStatusKey);
    if (!taskStatus.is_object() || taskStatus.empty())
        return;
    const double now = season_rows::serverSeconds() * 1000.0;
    // Names are collected first because erasing from the dictionary while iterating over it would
    // invalidate the iterator.
    std::vector<std::string> expired;
    for (auto entry = taskStatus.begin(); entry != taskStatus.end(); ++entry) {
        const json& date = season_rows::member(entry.value(), "Date");
        // "Date" is the period's start in milliseconds, hence the conversion of the server seconds
        // above. An entry without a numeric date has no known age and is kept.
        if (date.is_number() && date.get<double>() < now - season_manager_detail::kTaskEntryLifetimeMs)
            expired.push_back(entry.key());
    }
    if (expired.empty())
        return;
    for (const std::string& name : expired)
        taskStatus.erase(name);
    saveTaskStatus();
}
