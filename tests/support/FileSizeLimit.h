#pragma once

#include <functional>

namespace zptest {

// How a child process ended.
struct ChildEnd {
    bool exited = false;    // true: exitCode holds its status
    int exitCode = -1;
    bool signalled = false; // true: signal holds the signal that ended it
    int signal = 0;
};

// Runs `body` in a forked child whose files may grow to at most `limitBytes`, and returns
// how the child ended. With `killedByLimit` the child dies of SIGXFSZ in the middle of the
// write that crosses the limit; otherwise that write fails as on a full disk and the child
// exits with what `body` returns.
ChildEnd runWithFileSizeLimit(long limitBytes, bool killedByLimit, const std::function<int()>& body);

}  // namespace zptest
