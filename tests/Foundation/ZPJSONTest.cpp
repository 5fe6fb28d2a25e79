/*
 * Checks the ZPJSON helpers and zpint::narrow against values built with nlohmann::json. The larger
 * tests run a table: a row's texts are parsed, the helper is called, and the result is compared
 * with an expected value that was not passed to the helper. The merge tests go on to arguments
 * that overlap in memory and to kinds that raise library errors. Values stay local to their test,
 * while the file-loading tests write small files into a home directory shared by the whole process
 * and load them back by path.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSON.h"
#include "Foundation/ZPNarrow.h"
#include "TempHome.h"

using nlohmann::json;

namespace {

// Texts parsed at run time: literal JSON tables are slow to compile.
struct MergeCase {
    const char* name;
    // Starting value, and the one that gets modified; the nested-merge table uses it as the
    // destination.
    const char* target;
    const char* source;
    const char* expected;
};

// merge(): the source's top level wins whole; arrays append; scalars do nothing.
TEST(ZPJSONTest, MergeRules)
{
    // In the first row "a" ends as {"y":3,"z":4}: x is lost because the source's "a" replaces the
    // target's, while k survives because the source does not name it. A null target takes on the
    // kind of an object or array source, even an empty one, but stays null for a scalar.
    const std::vector<MergeCase> cases = {
        {"nested object replaced whole", R"({"a":{"x":1,"y":2},"k":0})", R"({"a":{"y":3,"z":4}})",
         R"({"a":{"y":3,"z":4},"k":0})"},
        {"member array replaced, not appended", R"({"l":[1,2]})", R"({"l":[3]})", R"({"l":[3]})"},
        {"object member replaced by scalar", R"({"a":{"x":1}})", R"({"a":5})", R"({"a":5})"},
        {"null member set", R"({"a":1})", R"({"b":null})", R"({"a":1,"b":null})"},
        {"array appended with duplicates", "[1,2]", "[2,3,2]", "[1,2,2,3,2]"},
        {"array of objects appended", R"([{"a":1}])", R"([{"a":1}])", R"([{"a":1},{"a":1}])"},
        {"object into null", "null", R"({"a":{"b":1}})", R"({"a":{"b":1}})"},
        {"array into null", "null", R"([1,"x"])", R"([1,"x"])"},
        {"empty object into null", "null", "{}", "{}"},
        {"empty array into null", "null", "[]", "[]"},
        {"number source", R"({"a":1})", "7", R"({"a":1})"},
        {"string source", "[1,2]", R"("text")", "[1,2]"},
        {"null source", R"({"a":1})", "null", R"({"a":1})"},
        {"boolean source into null", "null", "true", "null"},
        {"float source into scalar", "3", "2.5", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept unmodified because both merge functions must start from the same value. Running the
        // second on the first one's result would append arrays twice: [1,2] with [2,3,2] would end
        // with eight elements.
        const json original = json::parse(c.target);
        const json expected = json::parse(c.expected);
        json target = original;
        const json source = json::parse(c.source);
        ZPJSON::merge(target, source);
        EXPECT_EQ(target, expected) << target.dump();
        // The source is reused for deepMerge below, so it must still equal its own text after the
        // first merge.
        EXPECT_EQ(source, json::parse(c.source));
        // deepMerge follows the same rule through a text copy.
        json deepTarget = original;
        ZPJSON::deepMerge(deepTarget, source);
        EXPECT_EQ(deepTarget, expected) << deepTarget.dump();
    }
}

// mergeNestedPackageData(): the source wins at the deepest level where both
// sides hold objects; everything else is replaced.
TEST(ZPJSONTest, MergeNestedPackageDataRules)
{
    // The rows that differ from merge() matter most here: {"x":1,"y":2} with {"y":3,"z":4} keeps
    // x, and an array is replaced at any depth shown. An empty object as a member has nothing to
    // contribute, so {"x":1} stays, whereas a null member does overwrite it. A null source as a
    // whole changes nothing.
    const std::vector<MergeCase> cases = {
        {"siblings kept", R"({"a":{"x":1,"y":2},"k":0})", R"({"a":{"y":3,"z":4}})",
         R"({"a":{"x":1,"y":3,"z":4},"k":0})"},
        {"three levels deep", R"({"p":{"q":{"r":1,"s":2},"t":3}})", R"({"p":{"q":{"s":20,"u":30}}})",
         R"({"p":{"q":{"r":1,"s":20,"u":30},"t":3}})"},
        {"array replaced, not appended", R"({"l":[1,2]})", R"({"l":[3]})", R"({"l":[3]})"},
        {"object replaces scalar", R"({"a":5})", R"({"a":{"x":1}})", R"({"a":{"x":1}})"},
        {"scalar replaces object", R"({"a":{"x":1}})", R"({"a":5})", R"({"a":5})"},
        {"object replaces null member", R"({"a":null})", R"({"a":{"x":1}})", R"({"a":{"x":1}})"},
        {"null replaces object", R"({"a":{"x":1}})", R"({"a":null})", R"({"a":null})"},
        {"empty object keeps member", R"({"a":{"x":1}})", R"({"a":{}})", R"({"a":{"x":1}})"},
        {"null destination", "null", R"({"a":{"b":1}})", R"({"a":{"b":1}})"},
        {"null source", R"({"a":1})", "null", R"({"a":1})"},
        {"empty source", R"({"a":1})", "{}", R"({"a":1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json destination = json::parse(c.target);
        const json source = json::parse(c.source);
        // The source comes first here, the reverse of merge() and deepMerge(). Both parameters
        // accept json, so swapped arguments would not stand out at the call.
        ZPJSON::mergeNestedPackageData(source, destination);
        EXPECT_EQ(destination, json::parse(c.expected)) << destination.dump();
        EXPECT_EQ(source, json::parse(c.source));
    }
}

// The nested merge must not share structure with its source: a later change to
// the source's sub-object must not reach the destination.
TEST(ZPJSONTest, MergedValuesAreIndependentCopies)
{
    // Both destinations start as null, so they take the source's whole content, the case where
    // sharing a sub-object would be easiest.
    json source = json::parse(R"({"a":{"x":[1,2]}})");
    json nested;
    json shallow;
    ZPJSON::mergeNestedPackageData(source, nested);
    ZPJSON::merge(shallow, source);
    // Changes the array two levels down to [1,2,3]. A destination that still referred to the
    // source's inner values would show the 3.
    source["a"]["x"].push_back(3);
    EXPECT_EQ(nested, json::parse(R"({"a":{"x":[1,2]}})"));
    EXPECT_EQ(shallow, json::parse(R"({"a":{"x":[1,2]}})"));
}

// A value merged into itself or into its own container is well defined.
TEST(ZPJSONTest, MergeIntoItself)
{
    json object = json::parse(R"({"a":1,"b":{"c":[1,2]}})");
    const json objectBefore = object;
    ZPJSON::deepMerge(object, object);
    EXPECT_EQ(object, objectBefore);

    // The array grows while it is also the source. Only the three elements present at the start
    // may be appended, giving six; a loop that followed the growing size would not end.
    json array = json::parse(R"([1,"two",{"three":3}])");
    ZPJSON::deepMerge(array, array);
    EXPECT_EQ(array, json::parse(R"([1,"two",{"three":3},1,"two",{"three":3}])"));

    // The source lies inside the target and shares a key with it.
    json outer = json::parse(R"({"inner":{"inner":1,"x":2},"keep":true})");
    // The argument refers to a value inside outer. Writing key "inner" replaces that very object
    // with 1, so x must be taken from it before it is destroyed. The result gains x:2 and keeps
    // "keep".
    ZPJSON::deepMerge(outer, outer["inner"]);
    EXPECT_EQ(outer, json::parse(R"({"inner":1,"x":2,"keep":true})"));

    json list = json::parse(R"({"items":[1,2]})");
    // Both arguments are the same nested array, reached through its parent, so the append must
    // show up in list itself.
    ZPJSON::deepMerge(list["items"], list["items"]);
    EXPECT_EQ(list, json::parse(R"({"items":[1,2,1,2]})"));

    // The plain forms are also safe with such aliases.
    json plainArray = json::parse("[1,2,3]");
    ZPJSON::merge(plainArray, plainArray);
    EXPECT_EQ(plainArray, json::parse("[1,2,3,1,2,3]"));

    json holder = json::parse("[[7,8]]");
    // holder[0] lives in holder's own storage, which may be reallocated when elements are
    // appended, leaving a reference to it dangling. The elements 7 and 8 are added one by one, not
    // as a second [7,8].
    ZPJSON::merge(holder, holder[0]);
    EXPECT_EQ(holder, json::parse("[[7,8],7,8]"));

    json plainOuter = json::parse(R"({"inner":{"inner":1,"x":2}})");
    ZPJSON::merge(plainOuter, plainOuter["inner"]);
    EXPECT_EQ(plainOuter, json::parse(R"({"inner":1,"x":2})"));

    json package = json::parse(R"({"a":{"a":1,"b":{"c":2}}})");
    // The source's "a":1 replaces the object that holds the source, while "b" still has to be
    // carried over. Losing the source at that point would drop {"c":2}.
    ZPJSON::mergeNestedPackageData(package["a"], package);
    EXPECT_EQ(package, json::parse(R"({"a":1,"b":{"c":2}})"));

    json self = json::parse(R"({"a":{"b":1},"c":[1]})");
    const json selfBefore = self;
    // The nested merge replaces arrays, so "c" stays [1] here, where appending would have doubled
    // it.
    ZPJSON::mergeNestedPackageData(self, self);
    EXPECT_EQ(self, selfBefore);
}

// Wrong kinds raise the JSON library's errors to the caller, before the target changes.
TEST(ZPJSONTest, WrongKindsRaiseLibraryErrors)
{
    // Braces decide the kind: {1} builds the array [1], while {{"a", 1}} builds an object, because
    // its one element is a pair that starts with a string.
    json arrayTarget = {1};
    EXPECT_THROW(ZPJSON::merge(arrayTarget, json({{"a", 1}})), json::type_error);
    EXPECT_EQ(arrayTarget, json({1}));

    json objectTarget = {{"a", 1}};
    EXPECT_THROW(ZPJSON::merge(objectTarget, json({1})), json::type_error);
    EXPECT_THROW(ZPJSON::deepMerge(objectTarget, json({1})), json::type_error);
    // Two failed merges ran on this target, and neither may leave a partial change behind.
    EXPECT_EQ(objectTarget, json({{"a", 1}}));

    json numberTarget = 5;
    EXPECT_THROW(ZPJSON::mergeNestedPackageData(json({{"a", 1}}), numberTarget), json::type_error);

    json destination = {{"a", 1}};
    // Expects the library's base exception class, so the exact error kind is left open; the
    // destination must still be intact afterwards.
    EXPECT_THROW(ZPJSON::mergeNestedPackageData(json({1, 2}), destination), json::exception);
    EXPECT_THROW(ZPJSON::mergeNestedPackageData(json("text"), destination), json::exception);
    EXPECT_EQ(destination, json({{"a", 1}}));

    EXPECT_THROW(ZPJSON::flattenDataDictionary(json({1, 2})), json::exception);
    EXPECT_THROW(ZPJSON::getKeysFromDict(json(3)), json::exception);
    // The bytes are not valid UTF-8. deepCopy goes through text, and the library refuses to
    // serialize such a string, so a value that can be held in memory may still fail to copy.
    EXPECT_THROW(ZPJSON::deepCopy(json("\xff\xfe")), json::type_error);
}

struct KeysCase {
    const char* name;
    const char* dictionary;  // JSON text
    // An empty list asks for nothing and so gives true, whatever the kind of the JSON value.
    std::vector<std::string> keys;
    bool expected;
};

TEST(ZPJSONTest, AllKeysExist)
{
    // Only top-level keys of an object count. The array ["a"] gives false although it holds the
    // text "a", and a key whose value is null still counts as present.
    const std::vector<KeysCase> cases = {
        {"empty list on object", R"({"a":1})", {}, true},
        {"empty list on array", "[1,2]", {}, true},
        {"empty list on null", "null", {}, true},
        {"all present", R"({"a":1,"b":2,"c":3})", {"c", "a"}, true},
        {"null value counts", R"({"a":null})", {"a"}, true},
        {"one missing", R"({"a":1,"b":2})", {"a", "x", "b"}, false},
        {"case sensitive", R"({"Key":1})", {"key"}, false},
        {"array is not a dictionary", R"(["a"])", {"a"}, false},
        {"null is not a dictionary", "null", {"a"}, false},
        {"string is not a dictionary", R"("a")", {"a"}, false},
        {"nested keys are not top level", R"({"a":{"b":1}})", {"b"}, false},
        {"empty key", R"({"":1})", {""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZPJSON::allKeysExist(json::parse(c.dictionary), c.keys), c.expected);
    }
}

TEST(ZPJSONTest, FlattenListsKeysOfNonObjectMembersInKeyOrder)
{
    // "b" is left out because its value is an object; "c" stays, since null is not an object.
    // Nothing from inside "b" is lifted up, so x does not appear.
    const json dictionary = json::parse(R"({"c":null,"b":{"x":1},"a":1})");
    EXPECT_EQ(ZPJSON::flattenDataDictionary(dictionary), json::parse(R"(["a","c"])"));

    // The value's kind decides, not its size: the empty object x is dropped and the empty array y
    // is kept. "V" comes first because uppercase letters sort before lowercase ones by byte.
    const json mixed =
        json::parse(R"({"z":"s","y":[],"x":{},"w":[1,2],"V":false,"u":{"deep":{"n":1}}})");
    EXPECT_EQ(ZPJSON::flattenDataDictionary(mixed), json::parse(R"(["V","w","y","z"])"));

    // Null is accepted like an empty dictionary and gives an empty array, not null, so a caller
    // can iterate over the result.
    EXPECT_EQ(ZPJSON::flattenDataDictionary(nullptr), json::array());
    EXPECT_TRUE(ZPJSON::flattenDataDictionary(json::object()).is_array());
}

TEST(ZPJSONTest, GetKeysFromDictIsByteOrder)
{
    const json dictionary = {{"b", 1}, {"a", 2},  {"B", 3},    {"_", 4},
                             {"aa", 5}, {"A", 6}, {"\xc3\xa9", 7}, {"1", 8}};
    // Digits (0x31) come before uppercase (0x41), then "_" (0x5f), then lowercase (0x61). "a"
    // precedes "aa" as its prefix, and the key starting with byte 0xc3 comes last because bytes
    // compare as unsigned.
    const std::vector<std::string> expected = {"1", "A", "B", "_", "a", "aa", "b", "\xc3\xa9"};
    EXPECT_EQ(ZPJSON::getKeysFromDict(dictionary), expected);
    EXPECT_TRUE(ZPJSON::getKeysFromDict(nullptr).empty());
    EXPECT_TRUE(ZPJSON::getKeysFromDict(json::object()).empty());
}

// Members added in key order, out of order, again, and into null: always what operator[]
// would give.
TEST(ZPJSONTest, AppendMemberActsAsSubscriptInAnyOrder)
{
    json built;  // null becomes an object
    // "b" then "B" steps backwards in key order, and the second "K" names an existing member, so a
    // helper that simply added at the end would misplace one and duplicate the other.
    for (const char* key : {"A", "K", "Z", "b", "B", "K", "a"})
        ZPJSON::appendMember(built, key) = std::string(key) + "!";
    json expected;
    for (const char* key : {"A", "K", "Z", "b", "B", "K", "a"})
        expected[key] = std::string(key) + "!";
    // Comparing the dumped text covers the order of the members as well as their values.
    EXPECT_EQ(built.dump(), expected.dump());
    // Seven calls, but "K" comes twice, so six members remain.
    EXPECT_EQ(built.size(), 6u);

    // An existing member is returned, not replaced.
    json object = json::parse(R"({"x": [1, 2]})");
    EXPECT_EQ(ZPJSON::appendMember(object, "x"), json::parse("[1, 2]"));
}

TEST(ZPJSONTest, ArrayContainsString)
{
    struct Case {
        const char* name;
        json array;
        std::string text;
        bool expected;
    };
    // The search goes from the front and stops at a match: {"a", 1} finds "a" before it reaches
    // the number. The zero-byte row gives its length of 3 explicitly, since a string built from
    // the literal alone would end at "a".
    const std::vector<Case> cases = {
        {"present", {"a", "b", "c"}, "b", true},
        {"absent", {"a", "b"}, "c", false},
        {"case matters", {"Abc"}, "abc", false},
        {"prefix is not equal", {"abc"}, "ab", false},
        {"empty text", {"a", ""}, "", true},
        {"empty array", json::array(), "a", false},
        {"null", nullptr, "a", false},
        {"match before a non-string", {"a", 1}, "a", true},
        {"embedded zero byte counts", {std::string("a\0b", 3)}, "a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZPJSON::arrayContainsString(c.array, c.text), c.expected);
    }
    // Here the number comes before the match, so it is read and raises the library's error. In the
    // next check "x" does not match, and the search goes on to the null.
    EXPECT_THROW(ZPJSON::arrayContainsString(json({1, "a"}), "a"), json::type_error);
    EXPECT_THROW(ZPJSON::arrayContainsString(json({"x", nullptr}), "a"), json::type_error);
}

TEST(ZPJSONTest, OutsideTextIsRefusedPastTheNestingLimit)
{
    // Builds text with the given number of levels, arrays at even levels and objects at odd ones:
    // nested(3, "1") is [{"k":[1]}]. Mixing them makes both kinds of bracket count.
    auto nested = [](int levels, const std::string& inner) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += i % 2 ? "{\"k\":" : "[";
        text += inner;
        // Closes from the innermost level outwards, so each closing bracket matches the one opened
        // at the same i.
        for (int i = levels - 1; i >= 0; --i)
            text += i % 2 ? "}" : "]";
        return text;
    };
    // 300 small arrays side by side hold far more than 256 opening brackets but reach only three
    // levels, so a counter that did not go down on closing would refuse them.
    std::string siblings = "[";
    for (int i = 0; i < 300; ++i)
        siblings += "[[]],";
    siblings += "1]";
    struct Case {
        const char* name;
        std::string text;
        // Depth only, for the text and for the parsed value; malformed text can still be shallow,
        // as "[1," is.
        bool shallow;
        bool parsed;
    };
    const std::vector<Case> cases = {
        {"at the limit", nested(256, "1"), true, true},
        {"one past", nested(257, "1"), false, false},
        {"far past", nested(100000, "1"), false, false},
        // Brackets inside strings, escaped quotes among them, do not count.
        {"brackets in a string", nested(250, R"("[[[[[[[[[[\"{{{{{{{{{{\\")"), true, true},
        {"siblings do not add up", siblings, true, true},
        {"not JSON", "[1,", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZPJSON::nestsAtMost(c.text, ZPJSON::kMaxOutsideDepth), c.shallow);
        EXPECT_EQ(!ZPJSON::parseOutside(c.text).is_discarded(), c.parsed);
        // A value built in the program nests as its text does (parsing itself does not recurse).
        const json value = json::parse(c.text, nullptr, false);
        // With exceptions turned off, a failed parse gives a discarded value, which has no depth
        // to compare; the "[1," row is skipped here.
        if (!value.is_discarded()) {
            EXPECT_EQ(ZPJSON::valueNestsAtMost(value, ZPJSON::kMaxOutsideDepth), c.shallow);
        }
    }
    // A scalar is zero levels deep, while an array counts as one level even when empty.
    EXPECT_TRUE(ZPJSON::valueNestsAtMost(json(7), 0));
    EXPECT_FALSE(ZPJSON::valueNestsAtMost(json::array(), 0));
    EXPECT_EQ(ZPJSON::parseOutside(nested(3, "1")), json::parse(nested(3, "1")));
}

TEST(ZPNarrowTest, IntegersOutOfRangeAreRefused)
{
    struct Case {
        const char* json;
        bool int32;
        bool int64;
        bool uint32;
        std::int64_t value;  // when it fits int64
    };
    // Rows sit on both sides of each range's edge. 4294967297 is 2^32 + 1 and would become 1 if
    // cut to 32 bits; 9223372036854775808 is one past the int64 maximum. Fractions are cut toward
    // zero, so -7.9 reads as -7, which uint32 then refuses for its sign.
    const Case cases[] = {
        {"7", true, true, true, 7},
        {"-7.9", true, true, false, -7},
        {"2147483647", true, true, true, 2147483647},
        {"2147483648", false, true, true, 2147483648},
        {"4294967297", false, true, false, 4294967297},
        {"-2147483649", false, true, false, -2147483649},
        {"9223372036854775807", false, true, false, std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", false, false, false, 0},
        {"18446744073709551615", false, false, false, 0},
        {"9.3e18", false, false, false, 0},
        {"-9.3e18", false, false, false, 0},
        {"1e60", false, false, false, 0},
        {"-1e39", false, false, false, 0},
        {"\"5\"", false, false, false, 0},
        {"true", false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const json value = json::parse(c.json);
        // 99 is not a result in any row, so finding it afterwards shows that a refused value left
        // the output untouched.
        std::int32_t narrow32 = 99;
        std::int64_t narrow64 = 99;
        std::uint32_t narrowUnsigned = 99;
        EXPECT_EQ(zpint::narrow(value, narrow32), c.int32);
        EXPECT_EQ(zpint::narrow(value, narrow64), c.int64);
        EXPECT_EQ(zpint::narrow(value, narrowUnsigned), c.uint32);
        EXPECT_EQ(narrow64, c.int64 ? c.value : 99);
        // The row's value is stated for int64, so the 32-bit output is checked only when refused.
        if (!c.int32) {
            EXPECT_EQ(narrow32, 99);
        }
    }
    std::int32_t out = 0;
    // JSON text cannot express NaN or infinity, so they are passed directly. NaN compares false
    // with any bound, so a plain check for "too small or too large" would let it through.
    EXPECT_FALSE(zpint::narrow(std::numeric_limits<double>::quiet_NaN(), out));
    EXPECT_FALSE(zpint::narrow(std::numeric_limits<double>::infinity(), out));
}

TEST(ZPJSONTest, DeepCopyRoundTripsThroughText)
{
    json original = {
        {"negative", -5},
        {"positive", json::number_integer_t(7)},
        {"zero", json::number_integer_t(0)},
        {"huge", std::numeric_limits<std::uint64_t>::max()},
        {"lowest", std::numeric_limits<std::int64_t>::min()},
        {"float", 1.5},
        {"wholeFloat", 2.0},
        {"text", "caf\xc3\xa9 \"quoted\"\n"},
        {"list", {1, nullptr, true, {{"k", "v"}}}},
    };
    // These two hold the test's premise: 7 is stored as a signed integer. If it began as unsigned,
    // the change of kind checked below would prove nothing, so the test stops here.
    ASSERT_TRUE(original["positive"].is_number_integer());
    ASSERT_FALSE(original["positive"].is_number_unsigned());

    json copy = ZPJSON::deepCopy(original);
    // Equality holds although some kinds differ, because the library compares signed and unsigned
    // integers by value.
    EXPECT_EQ(copy, original);
    // The parser stores non-negative integers as unsigned, so signed 7 and 0 come back unsigned
    // while -5 stays signed. Code that asks for the exact number kind can see this difference.
    EXPECT_TRUE(copy["positive"].is_number_unsigned());
    EXPECT_TRUE(copy["zero"].is_number_unsigned());
    EXPECT_FALSE(copy["negative"].is_number_unsigned());
    EXPECT_EQ(copy["negative"].get<std::int64_t>(), -5);
    EXPECT_EQ(copy["huge"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(copy["lowest"].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
    // 2.0 is written with its fraction, so it reads back as a float and not as the integer 2.
    EXPECT_TRUE(copy["wholeFloat"].is_number_float());
    EXPECT_EQ(copy["text"], original["text"]);

    copy["list"][3]["k"] = "changed";
    EXPECT_EQ(original["list"][3]["k"], "v");

    EXPECT_EQ(ZPJSON::deepCopy(nullptr), json(nullptr));
    EXPECT_EQ(ZPJSON::deepCopy("plain"), json("plain"));
}

// Fixture files live in the test process's private home.
class ZPJSONFileTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& contents)
    {
        const std::string path = zptest::processHome().file(name);
        // Binary mode keeps the bytes exactly as given, newlines and invalid UTF-8 included, and
        // truncation removes content from an earlier write. The stream closes when the method
        // returns, so the data is flushed before the caller opens the path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << contents;
        return path;
    }
};

TEST_F(ZPJSONFileTest, LoadsValidFiles)
{
    EXPECT_EQ(ZPJSON::loadFromFile(write("good.json", R"({"b":[1,2],"a":{"c":null}})")),
              json::parse(R"({"a":{"c":null},"b":[1,2]})"));
    // Whitespace around the value is allowed, unlike the stray x in the trailing-text case of the
    // next test.
    EXPECT_EQ(ZPJSON::loadFromFile(write("spaced.json", "\n  [1, \"x\"]  \n")), json({1, "x"}));
    EXPECT_EQ(ZPJSON::loadFromFile(write("scalar.json", "42")), json(42));
}

TEST_F(ZPJSONFileTest, UnreadableOrBadFilesGiveNull)
{
    // Each of these is refused as a whole: the valid {"a": 1} before the stray x is not returned,
    // and comments are not accepted. Byte 0xff cannot occur in UTF-8.
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"truncated.json", R"({"a": [1, 2)"},
        {"trailing.json", R"({"a": 1} x)"},
        {"comment.json", "// note\n{\"a\": 1}"},
        {"empty.json", ""},
        {"utf8.json", "\"\xff\""},
    };
    for (const auto& [name, contents] : bad) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ZPJSON::loadFromFile(write(name, contents)).is_null());
    }

    // No test here may write missing.json, since the home directory is shared across the process.
    EXPECT_TRUE(ZPJSON::loadFromFile(zptest::processHome().file("missing.json")).is_null());
    EXPECT_TRUE(ZPJSON::loadFromFile("").is_null());

    const std::string folder = zptest::processHome().file("folder.json");
    // The path exists but is a directory, so checking for existence alone would not be enough to
    // give null.
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(ZPJSON::loadFromFile(folder).is_null());
}

}  // namespace
