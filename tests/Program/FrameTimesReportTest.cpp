// The frame-time report of a run (the gallery's frame-times.txt): each refresh counts for the
// screen on top by then, from the journal's screen lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FrameTimes.h"

namespace frame_times_report_test {

using nlohmann::json;

json screenLine(const char* event, const char* screen, unsigned long long frame)
{
    return {{"event", event}, {"screen", screen}, {"frame", frame}};
}

TEST(FrameTimesReportTest, EachRefreshCountsForTheScreenOnTopWithItsMedianAndWorst)
{
    // Refreshes 0-1 before any screen; Home from 2; a popup over it at 5 and 6; Home again;
    // Cards at 9; Home at 10.
    const std::vector<json> journal = {
        screenLine("screen.shown", "Home", 2),   {{"event", "screenshot"}, {"frame", 12}},
        screenLine("screen.shown", "Popup", 5),  screenLine("screen.hidden", "Popup", 7),
        screenLine("screen.shown", "Cards", 9),  screenLine("screen.hidden", "Cards", 10),
    };
    // Refresh 11 saved a capture: its time is the file's, not the screen's.
    const std::string times = "0 50\n1 40\n2 3\n3 5\n4 4\n5 30\n6 20\n7 2\n8 9.5\n9 16.25\n10 1\n11 300\n";
    const std::vector<zptest::ScreenFrameTimes> screens = zptest::frameTimesByScreen(times, journal);
    struct Expected {
        const char* screen;
        std::size_t frames;
        double median;
        double worst;
        unsigned long long worstRefresh;
    };
    const std::vector<Expected> expected = {
        {"(no screen)", 2, 40, 50, 0},
        {"Home", 6, 3, 9.5, 8},  // 3 5 4 2 9.5 1 (not 300): the lower median of six
        {"Popup", 2, 20, 30, 5},
        {"Cards", 1, 16.25, 16.25, 9},
    };
    ASSERT_EQ(screens.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].screen);
        EXPECT_EQ(screens[i].screen, expected[i].screen);
        EXPECT_EQ(screens[i].frames, expected[i].frames);
        EXPECT_DOUBLE_EQ(screens[i].medianMs, expected[i].median);
        EXPECT_DOUBLE_EQ(screens[i].worstMs, expected[i].worst);
        EXPECT_EQ(screens[i].worstRefresh, expected[i].worstRefresh);
    }
    const std::string report = zptest::frameTimesReport(screens);
    EXPECT_NE(report.find("# 11 frames; the worst 50.00 ms on (no screen)"), std::string::npos) << report;
}

TEST(FrameTimesReportTest, NoFrameTimesGiveNoScreens)
{
    EXPECT_TRUE(zptest::frameTimesByScreen("", {screenLine("screen.shown", "Home", 2)}).empty());
}

}  // namespace frame_times_report_test
