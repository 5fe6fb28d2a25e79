/*
 * Measures a body's memory growth in a forked child, so that neither its allocations nor a crash
 * touch the test process. The child sends the growth through a pipe and the outcome through its
 * exit status; the parent reads the pipe first and then reaps the child.
 */
#include "PeakMemory.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace zptest {

namespace peak_memory_detail {

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in bytes.
std::size_t statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The number is in kB and stoull stops at the unit: "VmRSS: 2048 kB" gives 2097152.
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return static_cast<std::size_t>(std::stoull(line.substr(length))) * 1024;
    return 0;
}

}  // namespace peak_memory_detail

MeasuredRun runMeasuringMemory(const std::function<int()>& body)
{
    MeasuredRun run;
    int channel[2];
    if (::pipe(channel) != 0)
        return run;
    // Output still buffered at the fork would be printed by both processes.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // Resets the peak to what is resident now.
        std::ofstream("/proc/self/clear_refs") << "5";
        const std::size_t start = peak_memory_detail::statusBytes("VmRSS:");
        const int code = body();
        const std::size_t peak = peak_memory_detail::statusBytes("VmHWM:");
        const std::size_t growth = peak > start ? peak - start : 0;
        (void)!::write(channel[1], &growth, sizeof growth);
        // _exit does not flush stdio buffers.
        std::fflush(nullptr);
        ::_exit(code);
    }
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        return run;
    }
    std::size_t growth = 0;
    // If the child dies before writing, read meets the end of the pipe and the growth stays 0.
    if (::read(channel[0], &growth, sizeof growth) == static_cast<ssize_t>(sizeof growth))
        run.peakGrowthBytes = growth;
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.exited = WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace zptest
