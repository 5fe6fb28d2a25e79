/*
 * Reads JSON numbers into smaller C++ types and reports whether the value fitted; on refusal out
 * keeps its old value.
 */
#include "Foundation/ZPNarrow.h"

#include <utility>

#include <nlohmann/json.hpp>

namespace zpfloat {

bool narrow(const nlohmann::json& value, float& out)
{
    // The type test must come first, since get<double>() throws on a string or null.
    return value.is_number() && narrow(value.get<double>(), out);
}

}  // namespace zpfloat

namespace zpint::detail {

template <typename T>
bool narrowJSON(const nlohmann::json& value, T& out)
{
    // Unsigned goes first because is_number_integer() is also true for unsigned values, and one
    // above the int64_t maximum would turn negative if read as signed.
    if (value.is_number_unsigned()) {
        const auto whole = value.get<std::uint64_t>();
        if (!std::in_range<T>(whole))
            return false;
        out = static_cast<T>(whole);
        return true;
    }
    if (value.is_number_integer()) {
        const auto whole = value.get<std::int64_t>();
        // Compares by value across signedness, so -1 is refused for uint32_t.
        if (!std::in_range<T>(whole))
            return false;
        out = static_cast<T>(whole);
        return true;
    }
    return value.is_number_float() && zpint::narrow(value.get<double>(), out);
}

}  // namespace zpint::detail

namespace zpint {

bool narrow(const nlohmann::json& value, int32_t& out) { return detail::narrowJSON(value, out); }
bool narrow(const nlohmann::json& value, int64_t& out) { return detail::narrowJSON(value, out); }
bool narrow(const nlohmann::json& value, uint32_t& out) { return detail::narrowJSON(value, out); }

}  // namespace zpint
