/*
 * Splits a run's frame times among the screens on show and sums each screen up as a median, a 95th
 * percentile and a worst frame. frameTimesByScreen replays the journal's show and hide events
 * alongside the time log, so a time lands on the screen that was on top at its refresh. The
 * grouped frames go through summary, which sorts the times for rank. frameTimesReport only turns
 * those results into text.
 */
#include "FrameTimes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace zptest {

namespace {

struct Frame {
    unsigned long long refresh;
    double ms;
};

// The value at that fraction of the sorted times (nearest rank).
double rank(const std::vector<double>& sorted, double fraction)
{
    // The rank counts from 1 and the index from 0: of 10 times, 0.95 gives 9.5, rounded up to 10,
    // so index 9, the largest. Of 4 times, 0.5 gives index 1, the lower of the two middle ones.
    const double place = std::ceil(fraction * static_cast<double>(sorted.size()));
    const std::size_t index = place >= 1.0 ? static_cast<std::size_t>(place) - 1 : 0;
    // Needs at least one time, since size() - 1 would wrap on an empty vector; summary returns
    // before it gets here with none.
    return sorted[std::min(index, sorted.size() - 1)];
}

ScreenFrameTimes summary(const std::string& screen, const std::vector<Frame>& frames)
{
    ScreenFrameTimes out;
    out.screen = screen;
    out.frames = frames.size();
    if (frames.empty())
        return out;
    std::vector<double> times;
    out.worstMs = frames.front().ms;
    out.worstRefresh = frames.front().refresh;
    for (const Frame& frame : frames) {
        times.push_back(frame.ms);
        // Strictly greater, so among equal worst times the earliest refresh is the one reported.
        if (frame.ms > out.worstMs) {
            out.worstMs = frame.ms;
            out.worstRefresh = frame.refresh;
        }
    }
    std::sort(times.begin(), times.end());
    out.medianMs = rank(times, 0.5);
    out.p95Ms = rank(times, 0.95);
    return out;
}

}  // namespace

std::vector<ScreenFrameTimes> frameTimesByScreen(const std::string& frameTimes, const std::vector<nlohmann::json>& journal)
{
    // The screens' changes by the refresh count they were written at.
    std::vector<std::pair<unsigned long long, nlohmann::json>> changes;
    std::set<unsigned long long> captured;
    for (const nlohmann::json& line : journal) {
        const std::string event = line.value("event", "");
        // Written inside the swap of the refresh before the count it carries.
        if (event == "screenshot" && line.contains("frame") && line["frame"].get<unsigned long long>() > 0)
            captured.insert(line["frame"].get<unsigned long long>() - 1);
        if ((event == "screen.shown" || event == "screen.hidden") && line.contains("frame"))
            changes.push_back({line["frame"].get<unsigned long long>(), line});
    }
    // Stable, so changes with the same count keep their journal order: a hide followed by a show
    // of the same screen must not swap.
    std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<std::string> shown;  // oldest first: the last is on top
    std::vector<std::string> order;
    std::map<std::string, std::vector<Frame>> frames;
    std::size_t next = 0;
    std::istringstream lines(frameTimes);
    unsigned long long refresh = 0;
    double ms = 0.0;
    while (lines >> refresh >> ms) {
        // A line written while refresh r was made counts r + 1 refreshes.
        for (; next < changes.size() && changes[next].first <= refresh; ++next) {
            const std::string screen = changes[next].second.value("screen", "");
            // Removed for a show as well as a hide: a screen shown again moves to the top and is
            // never in the list twice.
            shown.erase(std::remove(shown.begin(), shown.end(), screen), shown.end());
            if (changes[next].second.value("event", "") == "screen.shown")
                shown.push_back(screen);
        }
        if (captured.count(refresh) != 0)
            continue;  // the capture's own file writing, not the game's frame
        const std::string screen = shown.empty() ? "(no screen)" : shown.back();
        // The map sorts by name, so the order of first appearance is kept apart in this list.
        if (frames.find(screen) == frames.end())
            order.push_back(screen);
        frames[screen].push_back({refresh, ms});
    }
    std::vector<ScreenFrameTimes> out;
    for (const std::string& screen : order)
        out.push_back(summary(screen, frames[screen]));
    return out;
}

std::string frameTimesReport(const std::vector<ScreenFrameTimes>& screens)
{
    std::ostringstream out;
    out << "# work per refresh on the main thread, ms: screen, frames, median, 95th percentile, worst (at refresh)\n";
    std::size_t total = 0;
    double worst = 0.0;
    std::string worstScreen;
    for (const ScreenFrameTimes& s : screens) {
        char line[256];
        std::snprintf(line, sizeof line, "%-36s %6zu  median %7.2f  p95 %7.2f  worst %7.2f (refresh %llu)\n",
                      s.screen.c_str(), s.frames, s.medianMs, s.p95Ms, s.worstMs, s.worstRefresh);
        out << line;
        total += s.frames;
        if (s.worstMs > worst) {
            worst = s.worstMs;
            worstScreen = s.screen;
        }
    }
    char line[256];
    std::snprintf(line, sizeof line, "# %zu frames; the worst %.2f ms on %s\n", total, worst, worstScreen.c_str());
    out << line;
    return out.str();
}

}  // namespace zptest
