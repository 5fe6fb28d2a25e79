#pragma once

#include <string>

#include <nlohmann/json.hpp>

// Guarded reading of action descriptions. Action JSON comes from downloaded packages, so a key
// of the wrong type is reported (alert and log) and its default used; nothing throws.
namespace ZPActionData {

// The alert channel of the action classes, also logged: alerts print nothing on this host.
void report(const std::string& text);

// The value under key when data is an object holding it with the right type. A present key of
// another type is reported as "<who>: key <key> has the wrong type (<value>); using the default"
// and gives fallback. Numbers accept any JSON number or a boolean.
bool readBool(const nlohmann::json& data, const char* key, bool fallback, const std::string& who);
float readFloat(const nlohmann::json& data, const char* key, float fallback, const std::string& who);
std::string readString(const nlohmann::json& data, const char* key, const std::string& fallback,
                       const std::string& who);

// The value under key when data is an object holding it, else null: one lookup per key.
inline const nlohmann::json* find(const nlohmann::json& data, const char* key)
{
    if (!data.is_object())
        return nullptr;
    const auto found = data.find(key);
    return found == data.end() ? nullptr : &*found;
}

// Whether data is an object that has key.
inline bool has(const nlohmann::json& data, const char* key)
{
    return find(data, key) != nullptr;
}

// Null, or an array or object without elements.
inline bool isEmptyValue(const nlohmann::json& value)
{
    return value.is_null() || ((value.is_array() || value.is_object()) && value.empty());
}

} // namespace ZPActionData
