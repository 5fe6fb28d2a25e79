#pragma once

#include <cmath>
#include <limits>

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
