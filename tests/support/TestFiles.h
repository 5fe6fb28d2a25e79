#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <string>

namespace zptest {

// Whole-file helpers for tests. writeFile makes the parent folders and replaces the file.
void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);

// The permission bits of an existing path (a missing path fails the test and gives 0).
mode_t modeOf(const std::string& path);

// A new, empty folder of its own below the process home, named after name.
std::string freshFolder(const std::string& name);

// What fn printed to standard output (alerts and log lines go there).
template <typename Fn>
std::string capturedStdout(Fn&& fn)
{
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

}  // namespace zptest
