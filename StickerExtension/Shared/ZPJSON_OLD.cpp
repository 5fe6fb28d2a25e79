#include "ZPJSON_OLD.h"

#include <nlohmann/json.hpp>

#include "AppGroup.h"
#include "Foundation/ZPJSON.h"

nlohmann::json ZPJSON_OLD::deserializeJSONFromString(const std::string& text, bool isMutable)
{
    if (text.empty())
        return nlohmann::json::object();
    return deserializeJSONFromData(text, isMutable);
}

nlohmann::json ZPJSON_OLD::deserializeJSONFromData(const std::string& bytes, bool)
{
    // Copying a value recurses once per level: the engine's bound for outside JSON keeps a
    // deep document from overflowing the stack.
    if (!ZPJSON::nestsAtMost(bytes, ZPJSON::kMaxOutsideDepth)) {
        AppGroup::log("JSON nested deeper than " + std::to_string(ZPJSON::kMaxOutsideDepth) + " levels refused");
        return nlohmann::json();
    }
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
