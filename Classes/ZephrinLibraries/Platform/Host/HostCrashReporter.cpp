/*
 * Log lines and a user ID collect in static storage while the process runs, and a fatal signal or
 * std::terminate turns them into one text file. The ordinary calls take a mutex to touch that
 * storage; the dying path reads it without the mutex, because the thread that crashed may be the
 * one holding it. install() has to run first: it fills in the folder the crash path writes to, and
 * with no folder no file is made. Lines logged before install() are kept and reported too.
 */
#include "Platform/Host/HostCrashReporter.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>

#include "Platform/Host/HostPaths.h"

namespace zhost {

namespace host_crash_detail {
// Fixed storage, so the dying process writes it out without allocating.
struct Ring {
    char lines[HostCrashReporter::kRingLines][HostCrashReporter::kLineBytes] = {};
    size_t next = 0;
    size_t count = 0;
    char userID[HostCrashReporter::kLineBytes] = {};
    char logsFolder[1024] = {};
};
Ring ring;
std::mutex ringMutex;
std::atomic<bool> installed{false};
std::atomic<bool> written{false};

// Cuts to 511 bytes so that the terminator still fits in the 512-byte slot; target must have room
// for kLineBytes.
void copyCut(char* target, const std::string& text)
{
    const size_t length = std::min(text.size(), HostCrashReporter::kLineBytes - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

// One write may take only part of the text, so the loop goes on from where it stopped; an error
// abandons the rest.
void writeAll(int fd, const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t done = ::write(fd, text, left);
        if (done <= 0)
            return;
        text += done;
        left -= static_cast<size_t>(done);
    }
}

// Async-signal-safe: no allocation, no locks, only write(2).
void writeCrashFile(const char* reason)
{
    // Only the first caller writes. When terminate ends in abort(), the SIGABRT that follows finds
    // the flag set, and the file keeps the reason "std::terminate".
    if (written.exchange(true) || ring.logsFolder[0] == '\0')
        return;
    char path[1200];
    char stamp[24];
    unsigned long long seconds = static_cast<unsigned long long>(::time(nullptr));
    size_t digits = 0;
    // Digits come out lowest first: 1700 is stored as 0, 0, 7, 1, and the copy into path below
    // runs backwards to restore the order.
    do {
        stamp[digits++] = static_cast<char>('0' + seconds % 10);
        seconds /= 10;
    } while (seconds > 0 && digits < sizeof stamp - 1);
    std::strcpy(path, ring.logsFolder);
    size_t at = std::strlen(path);
    std::strcpy(path + at, "/crash-");
    at += 7;
    while (digits > 0)
        path[at++] = stamp[--digits];
    std::strcpy(path + at, ".log");
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeAll(fd, reason);
    writeAll(fd, "\nuser: ");
    writeAll(fd, ring.userID);
    writeAll(fd, "\n");
    // Once the ring is full, the slot to be overwritten next holds the oldest line. After 203
    // lines next is 3, so the output runs from slot 3 to 199 and then 0 to 2.
    const size_t first = ring.count < HostCrashReporter::kRingLines ? 0 : ring.next;
    for (size_t i = 0; i < ring.count; ++i) {
        writeAll(fd, ring.lines[(first + i) % HostCrashReporter::kRingLines]);
        writeAll(fd, "\n");
    }
    ::close(fd);
}

// The signal is blocked while its handler runs, so the raised one stays pending until return and
// then ends the process by the default action.
void onSignal(int signalNumber)
{
    writeCrashFile(signalNumber == SIGSEGV ? "SIGSEGV" : "SIGABRT");
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

std::terminate_handler previousTerminate = nullptr;

void onTerminate()
{
    writeCrashFile("std::terminate");
    if (previousTerminate != nullptr)
        previousTerminate();
    std::abort();
}
}  // namespace host_crash_detail

void HostCrashReporter::install()
{
    using namespace host_crash_detail;
    if (installed.exchange(true))
        return;
    const std::string folder = HostPaths::logs();
    HostPaths::makePrivateFolder(folder);
    {
        std::lock_guard<std::mutex> lock(ringMutex);
        // A folder path that does not fit is left out whole, and the crash path then writes
        // nothing.
        if (folder.size() < sizeof ring.logsFolder)
            std::strcpy(ring.logsFolder, folder.c_str());
    }
    previousTerminate = std::set_terminate(onTerminate);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The handler is dropped as it is entered, so a second fault of that kind inside it ends the
    // process.
    action.sa_flags = SA_RESETHAND;
    ::sigaction(SIGSEGV, &action, nullptr);
    ::sigaction(SIGABRT, &action, nullptr);
}

void HostCrashReporter::log(const std::string& line)
{
    using namespace host_crash_detail;
    std::lock_guard<std::mutex> lock(ringMutex);
    copyCut(ring.lines[ring.next], line);
    ring.next = (ring.next + 1) % kRingLines;
    if (ring.count < kRingLines)
        ++ring.count;
}

void HostCrashReporter::setUserID(const std::string& userID)
{
    using namespace host_crash_detail;
    std::lock_guard<std::mutex> lock(ringMutex);
    copyCut(ring.userID, userID);
}

std::vector<std::string> HostCrashReporter::lines()
{
    using namespace host_crash_detail;
    std::lock_guard<std::mutex> lock(ringMutex);
    std::vector<std::string> result;
    const size_t first = ring.count < kRingLines ? 0 : ring.next;
    for (size_t i = 0; i < ring.count; ++i)
        result.emplace_back(ring.lines[(first + i) % kRingLines]);
    return result;
}

std::string HostCrashReporter::userID()
{
    std::lock_guard<std::mutex> lock(host_crash_detail::ringMutex);
    return host_crash_detail::ring.userID;
}

}  // namespace zhost
