#include "Foundation/Core/ZCUtils.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <sys/time.h>

namespace zcore {

int zcNextPOT(int x)
{
    if (x <= 0 || x > (1 << 30)) {
        return 0;
    }
    uint32_t v = static_cast<uint32_t>(x) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1u);
}

namespace utils {

namespace {

constexpr size_t kMaxChars = 256;
constexpr size_t kMaxPointPosition = 248;
constexpr size_t kDecimalsKept = 7;

// Numbers in stored data always use '.', whatever locale the process runs in.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

double atof(const char* text)
{
    if (text == nullptr) {
        return 0.0;
    }
    char buffer[kMaxChars + 1];
    size_t length = 0;
    while (length < kMaxChars && text[length] != '\0') {
        buffer[length] = text[length];
        ++length;
    }
    buffer[length] = '\0';

    const char* point = std::strchr(buffer, '.');
    if (point != nullptr) {
        const size_t position = static_cast<size_t>(point - buffer);
        if (position < kMaxPointPosition) {
            buffer[position + kDecimalsKept + 1] = '\0';
        }
    }

    const locale_t locale = cLocale();
    if (locale == static_cast<locale_t>(nullptr)) {
        return std::strtod(buffer, nullptr);
    }
    return strtod_l(buffer, nullptr, locale);
}

double gettime()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1000000.0;
}

int64_t getTimeInMilliseconds()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000 + static_cast<int64_t>(now.tv_usec) / 1000;
}

} // namespace utils

} // namespace zcore
