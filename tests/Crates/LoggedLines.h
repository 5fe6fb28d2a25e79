#pragma once

#include <string>
#include <vector>

#include "TestFiles.h"

namespace zptest::rewards {

// The lines a call logs. Alerts are logged as well: the host shows none.
template <class Fn>
std::vector<std::string> loggedLines(Fn&& fn)
{
    const std::string log = zptest::capturedStdout(fn);
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = log.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(log.substr(from, end - from));
    return lines;
}

}  // namespace zptest::rewards
