/*
 * Reads numbers from text and reports failure by returning false, writing the result only after
 * every check has passed. The two real-number readers share one template and differ in the
 * conversion they hand it. The integer readers differ in strictness: one takes a leading number,
 * the other demands the whole text.
 */
#include "Common/KaloRowNumbers.h"

#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace kalo_row_numbers_detail {

// strtod or strtof read as the row numbers are: no infinity or NaN, which would break any
// order or sum the number takes part in.
template <typename Real>
bool readLeadingReal(const std::string& text, Real& out, Real (*convert)(const char*, char**))
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const Real value = convert(begin, &end);
    // "inf" and "nan" convert without a range error, so they need the finite test.
    if (end == begin || errno == ERANGE || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

}  // namespace kalo_row_numbers_detail

bool readLeadingDouble(const std::string& text, double& out)
{
    return kalo_row_numbers_detail::readLeadingReal(text, out, &std::strtod);
}

bool readLeadingFloat(const std::string& text, float& out)
{
    return kalo_row_numbers_detail::readLeadingReal(text, out, &std::strtof);
}

bool readLeadingInt(const std::string& text, int32_t& out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // "12abc" gives 12; "abc" leaves end at begin and fails.
    if (end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool readWholeInt(const std::string& text, int32_t& out)
{
    int32_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and takes a minus but no plus: "-5" reads, "+5" fails.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return false;
    out = value;
    return true;
}
