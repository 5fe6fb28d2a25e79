#include "Actions/ZPActionData.h"

#include "Foundation/ZPMessages.h"

namespace ZPActionData {

void report(const std::string& text)
{
    ZPAlertMessage(text);
    ZPLogMessage(text);
}

namespace action_data_detail {
void reportWrongType(const std::string& who, const char* key, const nlohmann::json& value)
{
    report(who + ": key " + key + " has the wrong type (" + value.dump() + "); using the default");
}
} // namespace action_data_detail

bool readBool(const nlohmann::json& data, const char* key, bool fallback, const std::string& who)
{
    const nlohmann::json* found = find(data, key);
    if (!found)
        return fallback;
    const nlohmann::json& value = *found;
    if (value.is_boolean())
        return value.get<bool>();
    action_data_detail::reportWrongType(who, key, value);
    return fallback;
}

float readFloat(const nlohmann::json& data, const char* key, float fallback, const std::string& who)
{
    const nlohmann::json* found = find(data, key);
    if (!found)
        return fallback;
    const nlohmann::json& value = *found;
    if (value.is_number() || value.is_boolean())
        return value.get<float>();
    action_data_detail::reportWrongType(who, key, value);
    return fallback;
}

std::string readString(const nlohmann::json& data, const char* key, const std::string& fallback,
                       const std::string& who)
{
    const nlohmann::json* found = find(data, key);
    if (!found)
        return fallback;
    const nlohmann::json& value = *found;
    if (value.is_string())
        return value.get<std::string>();
    action_data_detail::reportWrongType(who, key, value);
    return fallback;
}

} // namespace ZPActionData
