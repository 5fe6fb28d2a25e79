/*
 * Turns the stored monthly team figures into points, leading teams and a month countdown. The
 * public functions take the month from the UTC clock, statsRow builds the row key from team,
 * figure and month, and valueOf reads the number. leaderIndex does this for all three teams and
 * compares them.
 */
#include "Contests/KaloTeamStats.h"

#include <cctype>
#include <charconv>
#include <ctime>

#include "Common/KaloConstants.h"
#include "Foundation/HostClock.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace team_stats_detail {

void reportTeamStats(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

std::tm utcNow()
{
    // The host's wall clock, so a virtual clock moves the month too.
    const std::time_t now = static_cast<std::time_t>(zhost::HostClock::current()->wallNow());
    std::tm fields{};
    gmtime_r(&now, &fields);
    return fields;
}

ZPRow statsRow(int team, const char* figure, int month)
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType(
        KaloTables::KaloTeamStats, "Team" + std::to_string(team) + figure + std::to_string(month));
}

// The whole number at the start of the text (white space and a sign allowed before it);
// what follows the digits is ignored.
int valueOf(const ZPRow& row)
{
    const std::string& text = row["value"];
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at < text.size() && text[at] == '+')
        ++at;
    // std::from_chars accepts neither leading white space nor a plus, so both were skipped above.
    // "1500.75" reads as 1500; a number too large for int counts as an error and gives 0.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() + at) {
        reportTeamStats("Error reading team value");
        return 0;
    }
    return value;
}

// The team index (0-2) of the highest of three figures, a tie going to the higher team.
int leaderIndex(const char* figure, int month)
{
    ZPRow rows[3];
    bool found = true;
    // The loop goes on after a miss, so there is one alert however many rows are missing.
    for (int team = 1; team <= 3; ++team) {
        rows[team - 1] = statsRow(team, figure, month);
        found = found && rows[team - 1].exists;
    }
    if (!found) {
        reportTeamStats("Error finding team stats!");
        return 0;
    }
    const int v1 = valueOf(rows[0]), v2 = valueOf(rows[1]), v3 = valueOf(rows[2]);
    // Strict comparisons pass ties upwards: 50, 50, 20 gives index 1 and 30, 10, 30 gives index 2.
    if (v1 > v2)
        return v1 > v3 ? 0 : 2;
    return v2 > v3 ? 1 : 2;
}

}  // namespace team_stats_detail

int getTeamPointsForMonth(int team, int month)
{
    const ZPRow row = team_stats_detail::statsRow(team, "Points", month);
    if (!row.exists) {
        team_stats_detail::reportTeamStats("Could not find monthly stats!");
        return 0;
    }
    return team_stats_detail::valueOf(row);
}

int currentUTCMonth()
{
    // tm_mon counts from 0, the row keys from 1.
    return team_stats_detail::utcNow().tm_mon + 1;
}

int previousMonth(int month)
{
    // January goes back to 12; as the keys hold no year, no year has to be stepped back with it.
    return month <= 1 ? 12 : month - 1;
}

int getTeamPointsThisMonth(int team)
{
    return getTeamPointsForMonth(team, currentUTCMonth());
}

int getTeamPointsLastMonth(int team)
{
    return getTeamPointsForMonth(team, previousMonth(currentUTCMonth()));
}

int getLastMonthWinningTeam()
{
    // Turns the index into a team number, so a missing row reads as team 1.
    return team_stats_detail::leaderIndex("Points", previousMonth(currentUTCMonth())) + 1;
}

int getMostJoinedTeamThisMonth()
{
    return team_stats_detail::leaderIndex("Joined", currentUTCMonth());
}

int daysLeftInMonth(int year, int month, int day)
{
    static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    int length = kLengths[month - 1];
    // 10 February 2024 leaves 29 - 10 = 19 days; 2000 is a leap year, 1900 is not.
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        length = 29;
    const int left = length - day;
    return left > 0 ? left : 0;
}

int getDaysLeftInMonth()
{
    // One clock reading supplies all three parts, so they cannot fall on different sides of
    // midnight.
    const std::tm now = team_stats_detail::utcNow();
    return daysLeftInMonth(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
}
