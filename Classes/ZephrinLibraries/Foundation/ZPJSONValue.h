#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// Checked reads of JSON values that came from outside the code (settings, saved files,
// server replies): a value of the wrong type becomes the caller's default, never an
// exception from get<T>().
//
// The types and what counts as one:
//   bool          a JSON true or false (not a number, not the text "true");
//   int, int64_t  a finite number within the type's range; a fraction is cut toward zero;
//   float, double a finite number (within float's range for float);
//   std::string   a JSON string.
class ZPJSONValue {
public:
    ZPJSONValue() = delete;

    // The value as a T, or nothing when it is not one.
    template <typename T>
    static std::optional<T> as(const nlohmann::json& value);

    // The member `key` of an object as a T. A missing member (or a value that is not an
    // object) answers fallback quietly; a member of another type answers fallback and logs
    // "<who>: \"<key>\" holds <kind>, not <wanted>; the default is used".
    template <typename T>
    static T memberOr(const nlohmann::json& object, const std::string& key, T fallback, const std::string& who);

    // "a bool", "a number", "a string", "an object", "an array", "null": for log lines.
    static std::string kindOf(const nlohmann::json& value);
    // The kind a T reads from, in the same words.
    template <typename T>
    static std::string wantedKind();
};

// Defined in ZPJSONValue.cpp for these types only.
template <> std::optional<bool> ZPJSONValue::as<bool>(const nlohmann::json& value);
template <> std::optional<int> ZPJSONValue::as<int>(const nlohmann::json& value);
template <> std::optional<std::int64_t> ZPJSONValue::as<std::int64_t>(const nlohmann::json& value);
template <> std::optional<float> ZPJSONValue::as<float>(const nlohmann::json& value);
template <> std::optional<double> ZPJSONValue::as<double>(const nlohmann::json& value);
template <> std::optional<std::string> ZPJSONValue::as<std::string>(const nlohmann::json& value);
template <> std::string ZPJSONValue::wantedKind<bool>();
template <> std::string ZPJSONValue::wantedKind<int>();
template <> std::string ZPJSONValue::wantedKind<std::int64_t>();
template <> std::string ZPJSONValue::wantedKind<float>();
template <> std::string ZPJSONValue::wantedKind<double>();
template <> std::string ZPJSONValue::wantedKind<std::string>();
extern template bool ZPJSONValue::memberOr<bool>(const nlohmann::json&, const std::string&, bool, const std::string&);
extern template int ZPJSONValue::memberOr<int>(const nlohmann::json&, const std::string&, int, const std::string&);
extern template std::int64_t ZPJSONValue::memberOr<std::int64_t>(const nlohmann::json&, const std::string&,
                                                                 std::int64_t, const std::string&);
extern template float ZPJSONValue::memberOr<float>(const nlohmann::json&, const std::string&, float,
                                                   const std::string&);
extern template double ZPJSONValue::memberOr<double>(const nlohmann::json&, const std::string&, double,
                                                     const std::string&);
extern template std::string ZPJSONValue::memberOr<std::string>(const nlohmann::json&, const std::string&,
                                                               std::string, const std::string&);
