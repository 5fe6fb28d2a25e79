#include "ZPPlatform.h"

#include <cstdio>

void ZPPlatform::printLine(const std::string& text)
{
    // One buffered write of text plus line feed, so lines from two threads never interleave.
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}
