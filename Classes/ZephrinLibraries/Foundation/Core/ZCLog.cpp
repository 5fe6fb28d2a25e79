#include "Foundation/Core/ZCLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace zcore {

namespace {
constexpr std::size_t kInitialBufferSize = 16384;
// A formatter error does not go away with more room (glibc reports the needed size on
// truncation); give up on the line before the doubling eats the memory.
constexpr std::size_t kLargestRetryBufferSize = kInitialBufferSize << 6;

std::atomic<LogForwarder> logForwarder{nullptr};

void logWithArguments(const char* format, va_list args)
{
    if (!format)
        return;
    std::size_t size = kInitialBufferSize;
    char* buffer = nullptr;
    std::size_t length = 0;
    for (;;) {
        buffer = static_cast<char*>(std::malloc(size));
        if (!buffer)
            return;
        va_list attempt;
        va_copy(attempt, args);
        int result = std::vsnprintf(buffer, size, format, attempt);
        va_end(attempt);
        if (result < 0) {
            std::free(buffer);
            if (size >= kLargestRetryBufferSize)
                return;
            size *= 2;
            continue;
        }
        length = static_cast<std::size_t>(result);
        // Room for the text, the newline and the terminator.
        if (length + 2 > size) {
            std::free(buffer);
            size = length + 3;
            continue;
        }
        break;
    }
    buffer[length] = '\n';
    buffer[length + 1] = '\0';

    std::fwrite(buffer, 1, length + 1, stdout);
    std::fflush(stdout);

    if (LogForwarder forwarder = logForwarder.load(std::memory_order_acquire))
        forwarder(buffer);
    std::free(buffer);
}
}  // namespace

void setLogForwarder(LogForwarder forwarder)
{
    logForwarder.store(forwarder, std::memory_order_release);
}

void log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logWithArguments(format, args);
    va_end(args);
}

void ZCLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logWithArguments(format, args);
    va_end(args);
}

}  // namespace zcore
