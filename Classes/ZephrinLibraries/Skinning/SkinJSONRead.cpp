#include "Skinning/SkinJSONRead.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"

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
    if (!found->is_number()) {
        reportBadValue(std::string("\"") + key + "\" that is not a number");
        return std::nullopt;
    }
    return found->get<float>();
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
    if (found == value.end() || found->is_null())
        return nullptr;
    if (!found->is_object()) {
        reportBadValue(std::string("\"") + key + "\" that is not an object");
        return nullptr;
    }
    return &*found;
}

std::optional<int> decimal(const std::string& text)
{
    int result = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, result, 10);
    if (error != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return result;
}

}  // namespace SkinJSONRead
