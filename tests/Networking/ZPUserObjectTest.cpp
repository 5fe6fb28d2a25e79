/*
 * Pins down the user record: it is built from JSON or from two texts, flattened back to JSON, and
 * compared by both fields. Bad input must throw from the constructor. A compile-time check also
 * keeps the type out of output streams.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "Networking/ZPUserObject.h"

namespace {

// The general template says false. The specialization below is picked only when writing a const T
// to a std::ostream compiles; if it does not, substitution fails silently and this one remains.
template <typename T, typename = void>
struct IsStreamable : std::false_type {};
template <typename T>
struct IsStreamable<T, std::void_t<decltype(std::declval<std::ostream&>() << std::declval<const T&>())>>
    : std::true_type {};

// Streaming a user into a log line would print the shared secret.
static_assert(!IsStreamable<ZPUserObject>::value, "ZPUserObject must not have stream output");

TEST(ZPUserObject, ReadsBothFieldsFromJsonAndFlattensCompactAndSorted)
{
    const ZPUserObject user(nlohmann::json::parse(R"({"UserID":"u-17","SharedSecret":"s\"3","Extra":1})"));
    EXPECT_EQ(user.UserID, "u-17");
    EXPECT_EQ(user.SharedSecret, "s\"3");
    // The JSON library keeps object keys in sorted order, so SharedSecret precedes UserID whatever
    // the input order, and the unknown Extra key is gone.
    EXPECT_EQ(user.flatten().dump(), R"({"SharedSecret":"s\"3","UserID":"u-17"})");
    // The flattened form builds the same user again.
    EXPECT_TRUE(ZPUserObject(user.flatten()) == user);
}

TEST(ZPUserObject, EmptyTextsAreValidFields)
{
    // Refusing empty accounts is the deep store's business, not the record's.
    const ZPUserObject user(nlohmann::json{{"UserID", ""}, {"SharedSecret", ""}});
    EXPECT_EQ(user.UserID, "");
    EXPECT_EQ(user.SharedSecret, "");
}

TEST(ZPUserObject, ThrowsForMissingOrNonTextFields)
{
    // Covers a missing key, a value of the wrong type and a top level that is no object.
    const std::vector<const char*> inputs = {
        R"({"SharedSecret":"s"})",
        R"({"UserID":"u"})",
        R"({})",
        R"({"UserID":17,"SharedSecret":"s"})",
        R"({"UserID":"u","SharedSecret":null})",
        R"({"UserID":"u","SharedSecret":["s"]})",
        R"({"UserID":{"id":"u"},"SharedSecret":"s"})",
        R"(["u","s"])",
        R"("u")",
        R"(null)",
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        // Each input is valid JSON, so the parse succeeds and the exception comes from the
        // constructor. The library's base exception type covers both missing keys and wrong types.
        EXPECT_THROW(ZPUserObject{nlohmann::json::parse(input)}, nlohmann::json::exception);
    }
}

TEST(ZPUserObject, EqualityComparesBothTexts)
{
    const ZPUserObject base("u", "s");
    struct Case {
        ZPUserObject other;
        bool equal;
    };
    // Swapped texts and a trailing space must count as different.
    const std::vector<Case> cases = {
        {{"u", "s"}, true},
        {{"u", "t"}, false},
        {{"v", "s"}, false},
        {{"s", "u"}, false},
        {{"u", "s "}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other.UserID + "/" + c.other.SharedSecret);
        EXPECT_EQ(base == c.other, c.equal);
        EXPECT_EQ(c.other == base, c.equal);
    }
}

}  // namespace
