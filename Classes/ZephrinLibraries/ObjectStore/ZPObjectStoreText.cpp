#include "ObjectStore/ZPObjectStoreText.h"

#include <charconv>
#include <cmath>

namespace ZPObjectStoreText {

std::string fixed(double value)
{
    if (!std::isfinite(value))
        return value != value ? "nan" : (value > 0 ? "inf" : "-inf");
    char buffer[400];  // the largest double in fixed notation needs 309 digits + 7
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.000000");
}

bool parseNumber(const std::string& text, double& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    double parsed = 0;
    const std::from_chars_result result = std::from_chars(begin, end, parsed);
    if (result.ec != std::errc() || result.ptr == begin)
        return false;
    value = parsed;
    return true;
}

}  // namespace ZPObjectStoreText
