#pragma once

// The second half of the game tour's checks: what the run's second script (tour-2.txt) did, read
// from the run's journal, captures and stores and from the server's player store.

#include <string>
#include <vector>

#include "KalovexRun.h"
#include "LoopbackGameServer.h"

namespace game_tour {

// The run's size: one for the whole tour, so both halves' taps land on the same layout.
constexpr int kTourWidth = 1334;
constexpr int kTourHeight = 750;

}  // namespace game_tour

// Called by the tour once its first half's checks are done (with gtest's EXPECT/ADD_FAILURE).
// The second script starts and ends on the home screen; its last line is followed by the
// tour's own quit.
void checkTourSecondHalf(const zptest::ProgramRun& run, zptest::InProcessGameServer& server);

// A log line the second half's steps bring about though nothing is wrong with the tour: a part
// of the line, and why it comes.
struct TourExpectedLogLine {
    std::string part;
    std::string why;
};
// Those lines, for the tour's check that the log holds no unexpected error.
std::vector<TourExpectedLogLine> tourSecondHalfExpectedLogLines();
