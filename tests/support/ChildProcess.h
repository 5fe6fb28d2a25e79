#pragma once

#include <functional>
#include <string>

namespace zptest {

// What a child process left behind.
struct ChildRun {
    bool exitedNormally = false;  // exited (not killed), with status 0
    std::string output;           // everything it wrote to standard output (the log)
    std::string result;           // the text its body returned
};

// Runs the body in a forked child process (a later launch of the app on the same home) and
// waits for it. The child starts with the test process's memory but none of its threads, so
// fork before the code under test starts its singletons or its network thread.
ChildRun runInChildProcess(const std::function<std::string()>& body);

}  // namespace zptest
