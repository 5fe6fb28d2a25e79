#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// JSON text to values and back for the sticker store. The mutable flag of the old interface is
// kept for its callers; every value here can be changed.
class ZPJSON_OLD {
public:
    // "" gives an empty object; other text as deserializeJSONFromData.
    static nlohmann::json deserializeJSONFromString(const std::string& text, bool isMutable);
    // The parsed value, or null (discarded) when the bytes are not JSON (not reported) or nest
    // deeper than the engine's bound for outside JSON (logged).
    static nlohmann::json deserializeJSONFromData(const std::string& bytes, bool isMutable);
    // An object or array as compact text; anything else logs and gives none.
    static std::optional<std::string> serializeJSONFromObject(const nlohmann::json& object);
    static std::string serializeJSONFromDictionary(const nlohmann::json& dictionary);
    static std::string serializeJSONFromArray(const nlohmann::json& array);
};
