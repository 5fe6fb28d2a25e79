#pragma once

#include <string>
#include <vector>

namespace zhost {

// The crash-report client: the newest breadcrumb lines in a ring, written to
// HOME/Logs/crash-<time>.log (owner only) when the process dies of std::terminate, SIGSEGV
// or SIGABRT. Nothing goes over the network.
class HostCrashReporter {
public:
    HostCrashReporter() = delete;

    static constexpr size_t kRingLines = 200;
    static constexpr size_t kLineBytes = 512;  // longer lines are cut

    // Installs the terminate and signal handlers; later calls do nothing.
    static void install();
    static void log(const std::string& line);
    static void setUserID(const std::string& userID);
    // The ring, oldest first (the user ID line is not part of it).
    static std::vector<std::string> lines();
    static std::string userID();
};

}  // namespace zhost
