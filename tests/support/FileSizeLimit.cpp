/*
 * Forks, lowers the file size limit in the child alone, runs the body there and translates the
 * wait status for the parent.
 */
#include "FileSizeLimit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace zptest {

ChildEnd runWithFileSizeLimit(long limitBytes, bool killedByLimit, const std::function<int()>& body)
{
    ChildEnd end;
    const pid_t child = ::fork();
    // A failed fork returns the defaults, with neither `exited` nor `signalled` set.
    if (child < 0)
        return end;
    if (child == 0) {
        // Ignoring the signal makes the oversized write fail with EFBIG instead of ending the
        // child.
        std::signal(SIGXFSZ, killedByLimit ? SIG_DFL : SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(limitBytes), static_cast<rlim_t>(limitBytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Stays the exit code when the body throws; the exception must not unwind into the child's
        // copy of the test runner.
        int code = 4;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return end;
    end.exited = WIFEXITED(status);
    end.exitCode = end.exited ? WEXITSTATUS(status) : -1;
    end.signalled = WIFSIGNALED(status);
    end.signal = end.signalled ? WTERMSIG(status) : 0;
    return end;
}

}  // namespace zptest
