/*
 * Fetches single members from parsed skin JSON and turns them into optional C++ values. The keyed
 * readers look up the key, check or narrow the value and return it. A missing key gives an empty
 * result silently, while an unusable value is also logged through reportBadValue, so one bad
 * member never stops the caller from reading the rest.
 */
#include "Skinning/SkinJSONRead.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPNarrow.h"

namespace SkinJSONRead {

void reportBadValue(const std::string& what)
{
    ZPLogMessage("Skin data: ignored " + what);
}

std::optional<float> number(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    // Tested before narrowing so that a wrong type and a number too large for a float get
    // different messages.
    if (!found->is_number()) {
        reportBadValue(std::string("\"") + key + "\" that is not a number");
        return std::nullopt;
    }
    float result = 0.0f;
    if (!zpfloat::narrow(*found, result)) {
        reportBadValue(std::string("\"") + key + "\" beyond the range of a float");
        return std::nullopt;
    }
    return result;
}

std::optional<int32_t> integer(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    int32_t result = 0;
    if (!zpint::narrow(*found, result)) {
        reportBadValue(std::string("\"") + key + "\" that is not a 32-bit integer");
        return std::nullopt;
    }
    return result;
}

std::optional<float> channelValue(const nlohmann::json& value)
{
    float result = 0.0f;
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // Nothing is logged, as no key is known here; channel adds the message. For example, 51 gives
    // 0.2 and 256 gives nothing.
    if (!zpfloat::narrow(value, result) || !(result >= 0.0f && result <= 255.0f))
        return std::nullopt;
    return result / 255.0f;
}

std::optional<float> channel(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    auto result = channelValue(*found);
    if (!result)
        reportBadValue(std::string("\"") + key + "\" that is not a colour channel of 0 to 255");
    return result;
}

std::optional<std::string> text(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    if (!found->is_string()) {
        reportBadValue(std::string("\"") + key + "\" that is not a text");
        return std::nullopt;
    }
    return found->get<std::string>();
}

const nlohmann::json* object(const nlohmann::json& value, const char* key)
{
    auto found = value.find(key);
    // An explicit null counts as absent and is not reported, whereas number and text do report it.
    if (found == value.end() || found->is_null())
        return nullptr;
    if (!found->is_object()) {
        reportBadValue(std::string("\"") + key + "\" that is not an object");
        return nullptr;
    }
    // Points into the caller's JSON, so it is valid only while that value lives and keeps this
    // member.
    return &*found;
}

std::optional<int> decimal(const std::string& text)
{
    int result = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, result, 10);
    // from_chars stops at the first character it cannot use: "12px" yields 12 with ptr before end,
    // so it is refused. Overflow comes back through error, and a leading "+" is not accepted.
    if (error != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return result;
}

}  // namespace SkinJSONRead
