/*
 * Reads JSON values as C++ types without silent conversion between kinds. Each as<T>() gives a
 * value only when the JSON kind fits and the number lies in T's range, and nullopt otherwise.
 * memberOr() builds on it: it looks up a member, converts it, and on a mismatch logs what was
 * found beside what was wanted before using the fallback. Whole numbers and fractional ones take
 * separate paths, because a double cannot hold every int64 exactly.
 */
#include "Foundation/ZPJSONValue.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"

namespace zp_json_value_detail {

// A finite number within [low, high]; fractions are kept (the caller casts).
std::optional<double> boundedNumber(const nlohmann::json& value, double low, double high)
{
    if (!value.is_number())
        return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number) || number < low || number > high)
        return std::nullopt;
    return number;
}

template <typename Whole>
std::optional<Whole> wholeNumber(const nlohmann::json& value)
{
    // Integers are read as they are stored: a large int64 would lose its low digits as a double.
    if (value.is_number_integer()) {
        // is_number_integer() is true for both storages, so the unsigned one is handled first:
        // read as int64, a value of 2^63 or more would turn negative and could pass a range check.
        // For int, 3000000000 is above 2147483647 and is refused.
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(std::numeric_limits<Whole>::max()))
                return std::nullopt;
            return static_cast<Whole>(number);
        }
        const auto number = value.get<std::int64_t>();
        if (number < static_cast<std::int64_t>(std::numeric_limits<Whole>::min()) ||
            number > static_cast<std::int64_t>(std::numeric_limits<Whole>::max()))
            return std::nullopt;
        return static_cast<Whole>(number);
    }
    // A float stands for a whole number when it fits once cut toward zero. The range is
    // [-2^(bits-1), 2^(bits-1)), both bounds exact as doubles.
    if (!value.is_number_float())
        return std::nullopt;
    // 3.9 gives 3 and -3.9 gives -3. For int the limit is 2147483648.0, so 2147483647.9 is cut to
    // 2147483647 and accepted, while 2147483648.0 is refused. The limit comes from min() because
    // int64's max() has no exact double. The check must precede the cast, which is undefined for a
    // value out of range.
    const double number = std::trunc(value.get<double>());
    const double limit = -static_cast<double>(std::numeric_limits<Whole>::min());
    if (!std::isfinite(number) || number < -limit || number >= limit)
        return std::nullopt;
    return static_cast<Whole>(number);
}

}  // namespace zp_json_value_detail

// The numbers 0 and 1 and the string "true" are refused, not converted.
template <>
std::optional<bool> ZPJSONValue::as<bool>(const nlohmann::json& value)
{
    if (!value.is_boolean())
        return std::nullopt;
    return value.get<bool>();
}

template <>
std::optional<int> ZPJSONValue::as<int>(const nlohmann::json& value)
{
    return zp_json_value_detail::wholeNumber<int>(value);
}

template <>
std::optional<std::int64_t> ZPJSONValue::as<std::int64_t>(const nlohmann::json& value)
{
    return zp_json_value_detail::wholeNumber<std::int64_t>(value);
}

template <>
std::optional<double> ZPJSONValue::as<double>(const nlohmann::json& value)
{
    const double most = std::numeric_limits<double>::max();
    return zp_json_value_detail::boundedNumber(value, -most, most);
}

template <>
std::optional<float> ZPJSONValue::as<float>(const nlohmann::json& value)
{
    // The range is checked while the number is still a double, since casting one beyond float's
    // range is undefined. 1e39 is refused; 0.1 is accepted and rounded to a float.
    const double most = static_cast<double>(std::numeric_limits<float>::max());
    const std::optional<double> number = zp_json_value_detail::boundedNumber(value, -most, most);
    if (!number)
        return std::nullopt;
    return static_cast<float>(*number);
}

template <>
std::optional<std::string> ZPJSONValue::as<std::string>(const nlohmann::json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

// These texts complete memberOr()'s log sentence after "not ", so each carries its article and
// should agree with what as<T>() accepts.
template <>
std::string ZPJSONValue::wantedKind<bool>()
{
    return "a bool";
}
template <>
std::string ZPJSONValue::wantedKind<int>()
{
    return "a whole number in int's range";
}
template <>
std::string ZPJSONValue::wantedKind<std::int64_t>()
{
    return "a whole number in int64's range";
}
template <>
std::string ZPJSONValue::wantedKind<float>()
{
    return "a finite number in float's range";
}
template <>
std::string ZPJSONValue::wantedKind<double>()
{
    return "a finite number";
}
template <>
std::string ZPJSONValue::wantedKind<std::string>()
{
    return "a string";
}

std::string ZPJSONValue::kindOf(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return "a bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        // The number itself is shown because it may be of the right kind and only out of range or
        // not finite.
        return "the number " + value.dump();
    case nlohmann::json::value_t::string:
        return "a string";
    case nlohmann::json::value_t::object:
        return "an object";
    case nlohmann::json::value_t::array:
        return "an array";
    case nlohmann::json::value_t::null:
        return "null";
    default:
        return "binary data";
    }
}

template <typename T>
T ZPJSONValue::memberOr(const nlohmann::json& object, const std::string& key, T fallback, const std::string& who)
{
    // A missing member, or an object that is not one, is ordinary and gives the fallback without a
    // log line. A member that is present but null counts as a mismatch and is logged.
    if (!object.is_object())
        return fallback;
    const auto found = object.find(key);
    if (found == object.end())
        return fallback;
    std::optional<T> value = as<T>(*found);
    if (!value) {
        // With who "Menu", {"size":"big"} read as int logs: Menu: "size" holds a string, not a
        // whole number in int's range; the default is used.
        ZPLogMessage(who + ": \"" + key + "\" holds " + kindOf(*found) + ", not " + wantedKind<T>() +
                     "; the default is used");
        return fallback;
    }
    return std::move(*value);
}

// The template's body is in this source file, so other files can link only to the types
// instantiated here. A further type needs its own as<T>() and wantedKind<T>() as well as a line
// here.
template bool ZPJSONValue::memberOr<bool>(const nlohmann::json&, const std::string&, bool, const std::string&);
template int ZPJSONValue::memberOr<int>(const nlohmann::json&, const std::string&, int, const std::string&);
template std::int64_t ZPJSONValue::memberOr<std::int64_t>(const nlohmann::json&, const std::string&, std::int64_t,
                                                          const std::string&);
template float ZPJSONValue::memberOr<float>(const nlohmann::json&, const std::string&, float, const std::string&);
template double ZPJSONValue::memberOr<double>(const nlohmann::json&, const std::string&, double, const std::string&);
template std::string ZPJSONValue::memberOr<std::string>(const nlohmann::json&, const std::string&, std::string,
                                                        const std::string&);
