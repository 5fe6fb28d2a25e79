/*
 * Strict text-to-number reads on std::from_chars, which accepts neither leading blanks nor a plus
 * sign and ignores the locale.
 */
#include "Cards/CardRowValues.h"

#include <charconv>

bool CardRowValues::parseInt(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // "12a" still stores 12 in value, so callers must test the result first.
    return !text.empty() && error == std::errc() && stop == end;
}

bool CardRowValues::parseNumber(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}
