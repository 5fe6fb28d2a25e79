/*
 * Keeps the JSON parser's code in one translation unit; malformed text throws nlohmann's
 * parse_error.
 */
#include "BenchJSON.h"

#include <nlohmann/json.hpp>

nlohmann::json zpbench::parseJSON(std::string_view text)
{
    return nlohmann::json::parse(text);
}
