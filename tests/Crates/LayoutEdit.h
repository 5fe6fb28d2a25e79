#pragma once

#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"

namespace zptest::rewards {

// Takes the layout's lines from the one starting with from up to the one starting with to out
// of the bundled copy (a layout that lacks a node).
inline void eraseLayoutLines(const std::string& path, const std::string& from, const std::string& to)
{
    std::string layout = zptest::readFile(path);
    const std::size_t begin = layout.find(from);
    const std::size_t end = layout.find(to);
    ASSERT_NE(begin, std::string::npos) << from;
    ASSERT_NE(end, std::string::npos) << to;
    layout.erase(begin, end - begin);
    zptest::writeFile(path, layout);
}

}  // namespace zptest::rewards
