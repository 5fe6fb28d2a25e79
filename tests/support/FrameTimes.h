#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zptest {

// A run's frame times (--frame-times: "<refresh> <work ms>" a line) told by screen: each
// refresh counts for the screen shown last and not yet hidden by then (the journal's
// "screen.shown" and "screen.hidden" lines and their "frame"), "(no screen)" before the first.
// A refresh that saved a capture ("screenshot") is left out: writing the file is the run's.
struct ScreenFrameTimes {
    std::string screen;
    std::size_t frames = 0;
    double medianMs = 0.0;
    double p95Ms = 0.0;
    double worstMs = 0.0;
    unsigned long long worstRefresh = 0;
};

// In the order the screens were first shown.
std::vector<ScreenFrameTimes> frameTimesByScreen(const std::string& frameTimes, const std::vector<nlohmann::json>& journal);

// The report: a header, one line per screen and the whole run's line.
std::string frameTimesReport(const std::vector<ScreenFrameTimes>& screens);

}  // namespace zptest
