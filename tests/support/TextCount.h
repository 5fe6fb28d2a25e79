#pragma once

#include <cstddef>
#include <string>

namespace zptest {

// How often part occurs in text, without overlaps: for counting log lines.
inline std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}  // namespace zptest
