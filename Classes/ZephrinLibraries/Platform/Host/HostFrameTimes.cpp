#include "Platform/Host/HostFrameTimes.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "Platform/Host/HostOptions.h"

namespace zhost {

namespace {

std::FILE* g_file = nullptr;

}  // namespace

bool HostFrameTimes::configure(const HostOptions& options, std::string& error)
{
    reset();
    if (!options.has("frame-times"))
        return true;
    const std::string path = options.value("frame-times");
    // The owner's file, as the journal: a link planted in its place is not followed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        g_file = ::fdopen(fd, "w");
    if (g_file == nullptr) {
        if (fd >= 0)
            ::close(fd);
        error = "Option --frame-times cannot write \"" + path + "\"";
        return false;
    }
    return true;
}

void HostFrameTimes::record(std::uint64_t refresh, double workSeconds)
{
    // Buffered: a write per line would itself cost the frames it measures.
    if (g_file != nullptr)
        std::fprintf(g_file, "%llu %.3f\n", static_cast<unsigned long long>(refresh), workSeconds * 1000.0);
}

void HostFrameTimes::reset()
{
    if (g_file != nullptr)
        std::fclose(g_file);
    g_file = nullptr;
}

}  // namespace zhost
