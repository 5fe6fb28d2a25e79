#pragma once

#include <cstdint>
#include <string>

namespace zhost {

struct HostOptions;

// --frame-times <file>: one line per display refresh, "<refresh> <work ms>", the wall time the
// main thread spent on that refresh (events, timers, posted work, the frame drawn and
// presented), without the sleep to the next refresh and without a headless run's waits for
// late answers. A measurement: nothing reads it back. Loop thread only.
class HostFrameTimes {
public:
    // False, with a one-line reason, when the file cannot be made.
    static bool configure(const HostOptions& options, std::string& error);
    static void record(std::uint64_t refresh, double workSeconds);
    // Closes the file (the end of a run).
    static void reset();
};

}  // namespace zhost
