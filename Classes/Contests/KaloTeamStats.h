#pragma once

#include <array>
#include <string>

#include "Foundation/Core/Vec4.h"

// The three contest teams, numbered 1 to 3; the lists are indexed by team number minus one.
namespace KaloTeamConstants {
inline const std::array<std::string, 3> kTeamNames = {"Hydra", "Kraken", "Phoenix"};
inline const std::array<std::string, 3> kTeamPatchSprites = {"hydra_patch", "kraken_patch", "phoenix_patch"};
inline const std::array<zcore::Vec4, 3> kTeamColours = {zcore::Vec4(0.19f, 0.85f, 0.12f, 1.0f),
                                                        zcore::Vec4(0.25f, 0.32f, 0.95f, 1.0f),
                                                        zcore::Vec4(0.92f, 0.08f, 0.08f, 1.0f)};
}  // namespace KaloTeamConstants

// The monthly team figures the server mirrors into "KaloTeamStats": one row per figure, keyed
// "Team<n>Points<month>" or "Team<n>Joined<month>" (month 1-12, no year), the figure in its
// "value" column. Months are UTC calendar months of the device clock. Every call reads the
// store afresh; a missing or unreadable figure is reported and reads as 0. Main thread only.

// The whole number at the start of the row's "value"; 0 (reported) when the row is missing
// ("Could not find monthly stats!") or the value holds no number ("Error reading team value").
int getTeamPointsForMonth(int team, int month);
int getTeamPointsThisMonth(int team);
int getTeamPointsLastMonth(int team);

// The team (1-3) with the most points last month, a tie going to the higher number; 1 when a
// row is missing ("Error finding team stats!").
int getLastMonthWinningTeam();
// The list index (0-2) of the team most players joined this month, ties as above; 0 when a
// row is missing.
int getMostJoinedTeamThisMonth();

// Days from today to the last day of the current UTC month; 0 on its last day.
int getDaysLeftInMonth();

// The same rules on a given UTC date, for the functions above and their tests.
int currentUTCMonth();
int previousMonth(int month);
int daysLeftInMonth(int year, int month, int day);
