#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace zptest {

namespace {

constexpr int kStartTimeoutMs = 15000;

std::string readTail(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

// Waits up to timeoutMs for the child to end; true when it was reaped.
bool reapWithin(pid_t pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

XvfbServer::XvfbServer(int width, int height)
{
    if (const char* display = std::getenv("DISPLAY")) {
        hadDisplay_ = true;
        previousDisplay_ = display;
    }

    // The server's noise goes to a log that is shown only when it fails to start.
    char logTemplate[] = "/tmp/kalovex-xvfb-XXXXXX";
    const int logFd = mkostemp(logTemplate, O_CLOEXEC);
    if (logFd >= 0)
        logPath_ = logTemplate;

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe failed: ") + std::strerror(errno);
        if (logFd >= 0)
            close(logFd);
        return;
    }
    const int readFd = fds[0];
    // Kept clear of the low numbers so that no dup2 below lands on its own source.
    const int writeFd = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    close(fds[1]);
    if (writeFd < 0) {
        error_ = std::string("fcntl failed: ") + std::strerror(errno);
        close(readFd);
        if (logFd >= 0)
            close(logFd);
        return;
    }

    // The child gets the write end as descriptor 3, where -displayfd tells it to report.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (logFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, logFd, 1);
        posix_spawn_file_actions_adddup2(&actions, logFd, 2);
    }
    posix_spawn_file_actions_adddup2(&actions, writeFd, 3);
    // -noreset: by default the server resets when its last client leaves, and drops a client
    // that connects meanwhile (a program that probes the display and then opens its window
    // lost its window that way on a loaded machine). A desktop's session keeps its server up.
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24",
                                     "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(writeFd);
    if (logFd >= 0)
        close(logFd);
    if (spawned != 0) {
        error_ = std::string("Xvfb could not be started: ") + std::strerror(spawned);
        close(readFd);
        return;
    }
    pid_ = pid;

    // The server writes its display number and a line feed once it accepts clients.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            break;
        pollfd entry{readFd, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char chunk[32];
        const ssize_t got = read(readFd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        number.append(chunk, static_cast<size_t>(got));
        if (number.find('\n') != std::string::npos)
            break;
    }
    close(readFd);

    const size_t end = number.find('\n');
    if (end == std::string::npos || end == 0) {
        error_ = "Xvfb did not report a display";
        stop();
        if (!logPath_.empty())
            error_ += ": " + readTail(logPath_);
        return;
    }
    display_ = ":" + number.substr(0, end);
    setenv("DISPLAY", display_.c_str(), 1);
}

XvfbServer::~XvfbServer()
{
    stop();
    if (hadDisplay_)
        setenv("DISPLAY", previousDisplay_.c_str(), 1);
    else
        unsetenv("DISPLAY");
    if (!logPath_.empty())
        unlink(logPath_.c_str());
}

void XvfbServer::stop()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    if (!reapWithin(pid_, 5000)) {
        kill(pid_, SIGKILL);
        reapWithin(pid_, 5000);
    }
    pid_ = -1;
}

}  // namespace zptest
