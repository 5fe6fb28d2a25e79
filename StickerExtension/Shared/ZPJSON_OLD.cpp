#include "ZPJSON_OLD.h"

#include <nlohmann/json.hpp>

#include "AppGroup.h"

nlohmann::json ZPJSON_OLD::deserializeJSONFromString(const std::string& text, bool isMutable)
{
    if (text.empty())
        return nlohmann::json::object();
    return deserializeJSONFromData(text, isMutable);
}

nlohmann::json ZPJSON_OLD::deserializeJSONFromData(const std::string& bytes, bool)
{
    // A parse error gives null rather than throwing: the file may be anything.
    nlohmann::json value = nlohmann::json::parse(bytes, nullptr, false);
    return value.is_discarded() ? nlohmann::json() : value;
}

std::optional<std::string> ZPJSON_OLD::serializeJSONFromObject(const nlohmann::json& object)
{
    if (object.is_object())
        return serializeJSONFromDictionary(object);
    if (object.is_array())
        return serializeJSONFromArray(object);
    AppGroup::log("Invalid Object Type sent to ZPJSONHelper");
    return std::nullopt;
}

std::string ZPJSON_OLD::serializeJSONFromDictionary(const nlohmann::json& dictionary)
{
    // Replace keeps a stray invalid byte in a name from throwing.
    return dictionary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ZPJSON_OLD::serializeJSONFromArray(const nlohmann::json& array)
{
    return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
