/*
 * Formats a printf-style message of any length and passes it to the general logger with its level,
 * unit and line.
 */
#include "Audio/AudioEngineLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Foundation/Core/ZCLog.h"

namespace zcore::experimental {

void audioEngineLog(char level, const char* unit, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and the original remains for
    // the writing pass.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    zcore::log("%c/%s (%d): %s", level, unit, line, text.c_str());
}

}  // namespace zcore::experimental
