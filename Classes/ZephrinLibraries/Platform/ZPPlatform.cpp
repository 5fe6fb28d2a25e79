#include "ZPPlatform.h"

#include <atomic>
#include <cstdio>

#include <unistd.h>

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

namespace {
std::atomic<int> memoryOverrideMB{-1};
}  // namespace

int ZPPlatform::getAvailableMemoryinMB()
{
    int forced = memoryOverrideMB.load(std::memory_order_relaxed);
    if (forced >= 0)
        return forced;
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return -1;
    return static_cast<int>((static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize)) >> 20);
}

void ZPPlatform::setAvailableMemoryForTesting(int megabytes)
{
    memoryOverrideMB.store(megabytes < 0 ? -1 : megabytes, std::memory_order_relaxed);
}
