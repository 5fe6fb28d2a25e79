#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// Checked reads of skin JSON members: a member of the wrong type is reported once with its
// key and gives nothing, so the caller keeps its default.
namespace SkinJSONRead {

// A number within float range.
std::optional<float> number(const nlohmann::json& object, const char* key);
// A whole number within int32 range (a fraction is cut off).
std::optional<int32_t> integer(const nlohmann::json& object, const char* key);
// A colour channel, 0..255, divided by 255.
std::optional<float> channel(const nlohmann::json& object, const char* key);
// The same for a channel that stands alone (an element of a colour array).
std::optional<float> channelValue(const nlohmann::json& value);
std::optional<std::string> text(const nlohmann::json& object, const char* key);
// The member when it is an object; a present member of another type is reported.
const nlohmann::json* object(const nlohmann::json& object, const char* key);
// A whole decimal integer ("12", "-3"); nothing for anything else.
std::optional<int> decimal(const std::string& text);
void reportBadValue(const std::string& what);

}  // namespace SkinJSONRead
