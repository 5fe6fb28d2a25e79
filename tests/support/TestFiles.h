#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace zptest {

// Whole-file helpers for tests. writeFile makes the parent folders and replaces the file.
void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);

// The permission bits of an existing path (a missing path fails the test and gives 0).
mode_t modeOf(const std::string& path);

// Width and height from a PNG file's header; (0, 0) when the bytes are no PNG.
std::pair<int, int> pngSize(const std::string& bytes);

// A new, empty folder of its own below the process home, named after name.
std::string freshFolder(const std::string& name);

// Calls visit with the name (from the checkout's top, "Classes/...") and the text of every text
// file of the product's sources (Classes and StickerExtension; binary files are passed over);
// the number of files visited. A missing folder fails the test.
std::size_t forEachProductSource(const std::function<void(const std::string& name, const std::string& text)>& visit);

// What fn printed to standard output (alerts and log lines go there).
template <typename Fn>
std::string capturedStdout(Fn&& fn)
{
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

}  // namespace zptest
