/*
 * Runs a function in a forked child and brings back its stdout, its returned string and whether it
 * ended cleanly. Two pipes keep the printed log apart from the result, and the parent drains both
 * before it reaps the child.
 */
#include "ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>

namespace zptest {

namespace child_process_detail {

// Ends only when every write end of the pipe is closed, which is why the parent closes its own
// copies before reading. Interrupted reads are retried.
std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    return text;
}

// A pipe may accept only part of the text, so writing resumes at the first unsent byte.
void writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put <= 0 && errno != EINTR)
            return;
        if (put > 0)
            done += static_cast<std::size_t>(put);
    }
}

}  // namespace child_process_detail

ChildRun runInChildProcess(const std::function<std::string()>& body)
{
    ChildRun run;
    int output[2];
    int result[2];
    if (::pipe(output) != 0)
        return run;
    if (::pipe(result) != 0) {
        ::close(output[0]);
        ::close(output[1]);
        return run;
    }
    // Text still buffered at the fork would be copied into the child and show up in its captured
    // output as well.
    std::cout.flush();
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(output[0]);
        ::close(result[0]);
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[1]);
        int status = 0;
        try {
            child_process_detail::writeAll(result[1], body());
        } catch (const std::exception& e) {
            child_process_detail::writeAll(result[1], std::string("exception: ") + e.what());
            status = 2;
        }
        // _exit does not flush these buffers, so unflushed output would be lost.
        std::cout.flush();
        std::fflush(stdout);
        ::_exit(status);  // never back into the test runner
    }
    ::close(output[1]);
    ::close(result[1]);
    if (pid < 0) {
        ::close(output[0]);
        ::close(result[0]);
        return run;
    }
    // The log first: the child may fill that pipe, while its result is small.
    run.output = child_process_detail::readAll(output[0]);
    run.result = child_process_detail::readAll(result[0]);
    ::close(output[0]);
    ::close(result[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitedNormally = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

}  // namespace zptest
