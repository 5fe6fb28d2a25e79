#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include <nlohmann/json_fwd.hpp>

// Narrowing to float for numbers that come from files. A finite double beyond float range
// would become an infinite float (and then NaN in a matrix), so it is refused instead: the
// caller reports it and keeps what it had.
namespace zpfloat {

// Finite and within float range (values too small for a float round to zero and fit).
inline bool fits(double value)
{
    return std::isfinite(value) && std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max());
}

// out = value as a float when it fits; false (out untouched) otherwise.
inline bool narrow(double value, float& out)
{
    if (!fits(value))
        return false;
    out = static_cast<float>(value);
    return true;
}

// The same for a JSON number; false for anything that is not a number.
bool narrow(const nlohmann::json& value, float& out);

}  // namespace zpfloat

// Narrowing to integers for numbers that come from outside. A value past the type's range
// (or not finite) would convert with undefined behaviour, so it is refused instead; a fraction
// is cut toward zero.
namespace zpint {

template <typename T>
bool narrow(double value, T& out)
{
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if (!std::isfinite(value))
        return false;
    const double whole = std::trunc(value);
    // Both bounds are zero or a power of two, so they are exact doubles.
    const double lowest = static_cast<double>(std::numeric_limits<T>::min());
    const double pastHighest = std::ldexp(1.0, std::numeric_limits<T>::digits);
    if (whole < lowest || whole >= pastHighest)
        return false;
    out = static_cast<T>(whole);
    return true;
}

// The same for a JSON number, signed, unsigned or floating; false for anything else.
bool narrow(const nlohmann::json& value, int32_t& out);
bool narrow(const nlohmann::json& value, int64_t& out);
bool narrow(const nlohmann::json& value, uint32_t& out);

}  // namespace zpint
