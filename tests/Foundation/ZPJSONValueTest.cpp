// Checked reads of outside JSON: which values read as which type, at the edges of the ranges.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSONValue.h"

namespace zp_json_value_test {

TEST(ZPJSONValueTest, WholeNumbersFitTheirTypeOrReadAsNothing)
{
    struct Case {
        const char* json;
        // An empty optional means the read must give nothing, which keeps a refusal apart from a
        // real 0.
        std::optional<int> asInt;
        std::optional<std::int64_t> asInt64;
    };
    // Fractions are cut before the range check: -2147483648.7 becomes the lowest int and fits.
    // That value is written as -2147483647 - 1 because 2147483648 is not an int literal.
    // 9223372036854775808.0 is exactly 2^63, which is also what the int64 maximum rounds to as a
    // double, so a "not greater than" test against it would wrongly accept.
    const Case cases[] = {
        {"7", 7, 7},
        {"-7.9", -7, -7},
        {"2147483647", 2147483647, 2147483647},
        {"2147483647.0", 2147483647, 2147483647},
        {"2147483648", std::nullopt, 2147483648},
        {"2147483648.0", std::nullopt, 2147483648},
        {"-2147483648.7", -2147483647 - 1, -2147483648},
        {"-2147483649", std::nullopt, -2147483649},
        {"9223372036854775807", std::nullopt, INT64_MAX},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"9223372036854775808.0", std::nullopt, std::nullopt},
        {"-9223372036854775808", std::nullopt, INT64_MIN},
        {"1e300", std::nullopt, std::nullopt},
        {"\"7\"", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const nlohmann::json value = nlohmann::json::parse(c.json);
        EXPECT_EQ(ZPJSONValue::as<int>(value), c.asInt);
        EXPECT_EQ(ZPJSONValue::as<std::int64_t>(value), c.asInt64);
    }
}

TEST(ZPJSONValueTest, FloatsBoolsAndTextsReadOnlyFromTheirOwnKind)
{
    EXPECT_EQ(ZPJSONValue::as<float>(nlohmann::json::parse("0.5")), 0.5f);
    EXPECT_EQ(ZPJSONValue::as<float>(nlohmann::json::parse("3")), 3.0f);
    // The largest float is about 3.4e38, so the same text is refused here but reads as a double
    // below.
    EXPECT_EQ(ZPJSONValue::as<float>(nlohmann::json::parse("1e39")), std::nullopt) << "beyond float's range";
    EXPECT_EQ(ZPJSONValue::as<double>(nlohmann::json::parse("1e39")), 1e39);
    EXPECT_EQ(ZPJSONValue::as<bool>(nlohmann::json::parse("false")), false);
    // No conversion between kinds: 0 is not false, and the text "true" is not a bool.
    EXPECT_EQ(ZPJSONValue::as<bool>(nlohmann::json::parse("0")), std::nullopt);
    EXPECT_EQ(ZPJSONValue::as<bool>(nlohmann::json::parse("\"true\"")), std::nullopt);
    // An empty text is a value, distinct from reading nothing.
    EXPECT_EQ(ZPJSONValue::as<std::string>(nlohmann::json::parse("\"\"")), std::string());
    EXPECT_EQ(ZPJSONValue::as<std::string>(nlohmann::json::parse("1")), std::nullopt);
    EXPECT_EQ(ZPJSONValue::as<double>(nlohmann::json::parse("[1]")), std::nullopt);
}

}  // namespace zp_json_value_test
