#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Foundation/Core/Value.h"

using zcore::Value;
using zcore::ValueMap;
using zcore::ValueMapIntKey;
using zcore::ValueVector;
using Type = zcore::Value::Type;

namespace {

struct ConversionCase {
    const char* label;
    Value value;
    Type type;
    unsigned char asByte;
    int asInt;
    unsigned int asUnsigned;
    double asDouble;
    bool asBool;
    std::string asString;
};

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr unsigned int kUnsignedMax = std::numeric_limits<unsigned int>::max();

}  // namespace

TEST(ValueTest, ConvertsEveryTypeAsTheTableSays)
{
    const std::vector<ConversionCase> cases = {
        {"none", Value(), Type::None, 0, 0, 0, 0.0, false, ""},
        {"byte 65 is the letter A", Value(static_cast<unsigned char>(65)), Type::Byte, 65, 65, 65, 65.0, true, "A"},
        {"byte 0", Value(static_cast<unsigned char>(0)), Type::Byte, 0, 0, 0, 0.0, false, std::string(1, '\0')},
        {"integer -1", Value(-1), Type::Integer, 255, -1, kUnsignedMax, -1.0, true, "-1"},
        {"integer 300 keeps its low byte", Value(300), Type::Integer, 44, 300, 300, 300.0, true, "300"},
        {"unsigned max reads as -1", Value(kUnsignedMax), Type::Unsigned, 255, -1, kUnsignedMax, 4294967295.0, true,
         "4294967295"},
        {"float -2.7 truncates", Value(-2.7f), Type::Float, 254, -2, 0, double(-2.7f), true, "-2.7000000"},
        {"float 0.5", Value(0.5f), Type::Float, 0, 0, 0, 0.5, true, "0.5000000"},
        {"float 1.5", Value(1.5f), Type::Float, 1, 1, 1, 1.5, true, "1.5000000"},
        {"float saturates high", Value(3e9f), Type::Float, 255, kIntMax, 3000000000u, 3e9, true,
         "3000000000.0000000"},
        {"float saturates low", Value(-3e9f), Type::Float, 0, kIntMin, 0, -3e9, true, "-3000000000.0000000"},
        {"float 0", Value(0.0f), Type::Float, 0, 0, 0, 0.0, false, "0.0000000"},
        {"double 2.5", Value(2.5), Type::Double, 2, 2, 2, 2.5, true, "2.5000000000000000"},
        {"double -0.9", Value(-0.9), Type::Double, 0, 0, 0, -0.9, true, "-0.9000000000000000"},
        {"double saturates", Value(1e20), Type::Double, 255, kIntMax, kUnsignedMax, 1e20, true,
         "100000000000000000000.0000000000000000"},
        {"double nan", Value(std::nan("")), Type::Double, 0, 0, 0, std::nan(""), true, "nan"},
        {"bool true", Value(true), Type::Boolean, 1, 1, 1, 1.0, true, "true"},
        {"bool false", Value(false), Type::Boolean, 0, 0, 0, 0.0, false, "false"},
        {"string with trailing text", Value("42abc"), Type::String, 42, 42, 42, 42.0, true, "42abc"},
        {"string -1", Value(std::string("-1")), Type::String, 255, -1, kUnsignedMax, -1.0, true, "-1"},
        {"string 300", Value("300"), Type::String, 44, 300, 300, 300.0, true, "300"},
        {"string with leading blanks", Value("  7"), Type::String, 7, 7, 7, 7.0, true, "  7"},
        {"string keeps seven decimals", Value("3.14159265358"), Type::String, 3, 3, 3, 3.1415926, true,
         "3.14159265358"},
        {"unparsable string", Value("abc"), Type::String, 0, 0, 0, 0.0, true, "abc"},
        {"null char pointer is empty text", Value(static_cast<const char*>(nullptr)), Type::String, 0, 0, 0, 0.0,
         true, ""},
        {"vector", Value(ValueVector{Value(1)}), Type::Vector, 0, 0, 0, 0.0, false, ""},
        {"map", Value(ValueMap{{"a", Value(1)}}), Type::Map, 0, 0, 0, 0.0, false, ""},
        {"int key map", Value(ValueMapIntKey{{1, Value(1)}}), Type::IntKeyMap, 0, 0, 0, 0.0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.value.getType(), c.type);
        EXPECT_EQ(c.value.asByte(), c.asByte);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asUnsignedInt(), c.asUnsigned);
        if (std::isnan(c.asDouble)) {
            EXPECT_TRUE(std::isnan(c.value.asDouble()));
            EXPECT_TRUE(std::isnan(c.value.asFloat()));
        } else {
            EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
            EXPECT_FLOAT_EQ(c.value.asFloat(), static_cast<float>(c.asDouble));
        }
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

TEST(ValueTest, StringIsFalseOnlyForExactlyZeroOrFalse)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"false", false}, {"0", false}, {"False", true}, {"FALSE", true}, {"00", true},
        {"", true},       {" 0", true}, {"0.0", true},   {"true", true},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE("text '" + text + "'");
        EXPECT_EQ(Value(text).asBool(), expected);
    }
}

TEST(ValueTest, FloatAndDoubleWidenAndNarrowExactly)
{
    EXPECT_EQ(Value(0.1f).asDouble(), static_cast<double>(0.1f));
    EXPECT_EQ(Value(0.1).asFloat(), 0.1f);
    EXPECT_EQ(Value(0.1f).asFloat(), 0.1f);
    // Seven decimals are kept and the rest dropped, not rounded.
    EXPECT_EQ(Value("0.123456789").asDouble(), 0.1234567);
}

namespace {

struct EqualityCase {
    const char* label;
    Value left;
    Value right;
    bool equal;
};

ValueMap mapOf(std::initializer_list<std::pair<const std::string, Value>> entries)
{
    return ValueMap(entries);
}

}  // namespace

TEST(ValueTest, EqualityFollowsTagsAndAbsoluteTolerances)
{
    const float twoFloatSteps = std::nextafter(std::nextafter(1.0f, 2.0f), 2.0f);  // 1 + 2^-22
    const double doubleStep = std::nextafter(1.0, 2.0);             // 1 + 2^-52
    const double twoDoubleSteps = std::nextafter(doubleStep, 2.0);

    const std::vector<EqualityCase> cases = {
        {"none and none", Value(), Value(), true},
        {"integer 1 and unsigned 1", Value(1), Value(1u), false},
        {"integer 1 and double 1", Value(1), Value(1.0), false},
        {"unsigned 1 and double 1", Value(1u), Value(1.0), false},
        {"byte 1 and bool true", Value(static_cast<unsigned char>(1)), Value(true), false},
        {"none and integer 0", Value(), Value(0), false},
        {"same bytes", Value(static_cast<unsigned char>(7)), Value(static_cast<unsigned char>(7)), true},
        {"same bools", Value(false), Value(false), true},
        {"different integers", Value(1), Value(2), false},
        {"float within 2^-23", Value(1.0f), Value(1.0000001f), true},
        {"float two steps apart", Value(1.0f), Value(twoFloatSteps), false},
        {"float tolerance is absolute", Value(1000.0f), Value(std::nextafter(1000.0f, 2000.0f)), false},
        {"double one step apart", Value(1.0), Value(doubleStep), true},
        {"double two steps apart", Value(1.0), Value(twoDoubleSteps), false},
        {"same text", Value("abc"), Value(std::string("abc")), true},
        {"different text", Value("abc"), Value("abd"), false},
        {"prefix text", Value("abc"), Value("ab"), false},
        {"bytes after a zero byte count", Value(std::string("a\0b", 3)), Value(std::string("a\0c", 3)), false},
        {"same vectors", Value(ValueVector{Value(1), Value("x")}), Value(ValueVector{Value(1), Value("x")}), true},
        {"vector order matters", Value(ValueVector{Value(1), Value(2)}), Value(ValueVector{Value(2), Value(1)}),
         false},
        {"vector with an extra element", Value(ValueVector{Value(1)}), Value(ValueVector{Value(1), Value(1)}),
         false},
        {"empty vector and empty map", Value(ValueVector{}), Value(ValueMap{}), false},
        {"same maps", Value(mapOf({{"a", Value(1)}, {"b", Value("x")}})),
         Value(mapOf({{"b", Value("x")}, {"a", Value(1)}})), true},
        {"map with an extra key", Value(mapOf({{"a", Value(1)}})),
         Value(mapOf({{"a", Value(1)}, {"b", Value(2)}})), false},
        {"map with another key", Value(mapOf({{"a", Value(1)}})), Value(mapOf({{"b", Value(1)}})), false},
        {"map with another value", Value(mapOf({{"a", Value(1)}})), Value(mapOf({{"a", Value(1u)}})), false},
        {"nested containers", Value(mapOf({{"list", Value(ValueVector{Value(0.5f)})}})),
         Value(mapOf({{"list", Value(ValueVector{Value(0.5f)})}})), true},
        {"same int key maps", Value(ValueMapIntKey{{1, Value("x")}}), Value(ValueMapIntKey{{1, Value("x")}}), true},
        {"int key maps with other keys", Value(ValueMapIntKey{{1, Value("x")}}),
         Value(ValueMapIntKey{{2, Value("x")}}), false},
        {"int key map with an extra key", Value(ValueMapIntKey{{1, Value("x")}}),
         Value(ValueMapIntKey{{1, Value("x")}, {2, Value("y")}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.left == c.right, c.equal);
        EXPECT_EQ(c.right == c.left, c.equal);
        EXPECT_EQ(c.left != c.right, !c.equal);
        EXPECT_TRUE(c.left == c.left);
    }
}

TEST(ValueTest, MovedFromValueIsNone)
{
    Value source(ValueMap{{"a", Value("text")}});
    Value constructed(std::move(source));
    EXPECT_EQ(source.getType(), Type::None);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.asString(), "");
    ASSERT_EQ(constructed.getType(), Type::Map);
    EXPECT_EQ(constructed.asValueMap().at("a").asString(), "text");

    Value assigned(5);
    assigned = std::move(constructed);
    EXPECT_EQ(constructed.getType(), Type::None);  // NOLINT(bugprone-use-after-move)
    ASSERT_EQ(assigned.getType(), Type::Map);
    EXPECT_EQ(assigned.asValueMap().size(), 1u);

    // The source still works as a fresh value.
    constructed = "again";
    EXPECT_EQ(constructed.asString(), "again");
}

TEST(ValueTest, CopiesAreDeep)
{
    Value original(ValueVector{Value(1), Value(ValueMap{{"k", Value("v")}})});
    Value copy(original);
    copy.asValueVector()[0] = 2;
    copy.asValueVector()[1].asValueMap()["k"] = "changed";
    copy.asValueVector().push_back(Value(3));

    ASSERT_EQ(original.asValueVector().size(), 2u);
    EXPECT_EQ(original.asValueVector()[0].asInt(), 1);
    EXPECT_EQ(original.asValueVector()[1].asValueMap().at("k").asString(), "v");

    Value assigned("old text");
    assigned = original;
    EXPECT_TRUE(assigned == original);
    assigned.asValueVector().clear();
    EXPECT_EQ(original.asValueVector().size(), 2u);
}

TEST(ValueTest, MapsStartAtLoadFactorOneAndCopiesKeepTheirs)
{
    Value fresh;
    fresh.reset(Type::Map);
    EXPECT_FLOAT_EQ(fresh.asValueMap().max_load_factor(), 1.0f);

    Value tuned(ValueMap{{"a", Value(1)}});
    tuned.asValueMap().max_load_factor(0.5f);
    Value copy(tuned);
    EXPECT_FLOAT_EQ(copy.asValueMap().max_load_factor(), 0.5f);
    Value assigned(7);
    assigned = tuned;
    EXPECT_FLOAT_EQ(assigned.asValueMap().max_load_factor(), 0.5f);

    Value intKeys;
    intKeys.reset(Type::IntKeyMap);
    intKeys.asIntKeyMap().max_load_factor(0.25f);
    EXPECT_FLOAT_EQ(Value(intKeys).asIntKeyMap().max_load_factor(), 0.25f);
}

TEST(ValueTest, AssigningAPartOfTheValueToItselfIsSafe)
{
    // Each assignment frees the old content, which holds the source; the result
    // must still be the source's content (AddressSanitizer checks the rest).
    Value tree(ValueMap{{"child", Value(ValueMap{{"leaf", Value("green")}})}, {"n", Value(4)}});
    tree = tree.asValueMap().at("child");
    ASSERT_EQ(tree.getType(), Type::Map);
    EXPECT_EQ(tree.asValueMap().at("leaf").asString(), "green");

    tree = tree.asValueMap().at("leaf");
    EXPECT_EQ(tree.getType(), Type::String);
    EXPECT_EQ(tree.asString(), "green");

    Value moved(ValueVector{Value(ValueVector{Value(1), Value(2)})});
    moved = std::move(moved.asValueVector()[0]);
    ASSERT_EQ(moved.getType(), Type::Vector);
    EXPECT_EQ(moved.asValueVector().size(), 2u);

    Value nested(ValueVector{Value(ValueVector{Value(3)})});
    nested = nested.asValueVector()[0].asValueVector();
    ASSERT_EQ(nested.asValueVector().size(), 1u);
    EXPECT_EQ(nested.asValueVector()[0].asInt(), 3);

    Value scalarInside(ValueMap{{"n", Value(9)}});
    scalarInside = scalarInside.asValueMap().at("n");
    EXPECT_EQ(scalarInside.getType(), Type::Integer);
    EXPECT_EQ(scalarInside.asInt(), 9);

    Value self(ValueVector{Value(1)});
    const Value& alias = self;
    self = alias;
    Value& same = self;
    self = std::move(same);
    self = self.asValueVector();
    EXPECT_EQ(self.asValueVector().size(), 1u);
}

TEST(ValueTest, TypedAssignmentReplacesTagAndContent)
{
    Value v(ValueVector{Value(1)});
    v = 5;
    EXPECT_EQ(v.getType(), Type::Integer);
    EXPECT_EQ(v.asString(), "5");
    v = static_cast<const char*>(nullptr);
    EXPECT_EQ(v.getType(), Type::String);
    EXPECT_EQ(v.asString(), "");
    v = std::string("text");
    v = 2.5f;
    EXPECT_EQ(v.getType(), Type::Float);
    v = ValueMapIntKey{{3, Value(true)}};
    EXPECT_EQ(v.getType(), Type::IntKeyMap);
    EXPECT_TRUE(v.asIntKeyMap().at(3).asBool());

    // reset keeps the content for the same tag and empties it for another.
    v.reset(Type::IntKeyMap);
    EXPECT_EQ(v.asIntKeyMap().size(), 1u);
    v.reset(Type::Vector);
    EXPECT_TRUE(v.asValueVector().empty());
    v.clear();
    EXPECT_EQ(v.getType(), Type::None);
    EXPECT_TRUE(v == Value::Null);
}

TEST(ValueTest, ContainerAccessOnAnotherTagNeverTouchesTheValue)
{
    Value number(7);
    const Value& constNumber = number;
    EXPECT_TRUE(constNumber.asValueVector().empty());
    EXPECT_TRUE(constNumber.asValueMap().empty());
    EXPECT_TRUE(constNumber.asIntKeyMap().empty());
    EXPECT_EQ(&constNumber.asValueMap(), &zcore::ValueMapNull);

    number.asValueMap()["ignored"] = 1;
    number.asValueVector().push_back(Value(1));
    number.asIntKeyMap()[1] = 1;
    EXPECT_EQ(number.getType(), Type::Integer);
    EXPECT_EQ(number.asInt(), 7);
    EXPECT_TRUE(Value().asValueMap().empty());  // nothing was kept from the write above

    EXPECT_EQ(Value::Null.getType(), Type::None);
    EXPECT_TRUE(zcore::ValueVectorNull.empty());
    EXPECT_TRUE(zcore::ValueMapNull.empty());
    EXPECT_TRUE(zcore::ValueMapIntKeyNull.empty());
}

TEST(ValueTest, DescriptionTextFormat)
{
    const std::vector<std::pair<Value, std::string>> cases = {
        {Value(), "\n\n"},
        {Value(3), "\n3\n"},
        {Value(ValueVector{}), "\n[\n]\n"},
        {Value(ValueMap{}), "\n{\n}\n"},
        {Value(ValueMap{{"a", Value(1)}}), "\n{\n\ta: 1\n}\n"},
        {Value(ValueVector{Value(1), Value("x")}), "\n[\n\t0: 1\n\t1: x\n]\n"},
        {Value(ValueMapIntKey{{3, Value(2.5f)}}), "\n{\n\t3: 2.5000000\n}\n"},
        {Value(ValueMap{{"list", Value(ValueVector{Value(true), Value()})}}),
         "\n{\n\tlist: \n\t[\n\t\t0: true\n\t\t1: \n\t]\n}\n"},
        {Value(ValueVector{Value(ValueMap{{"k", Value(ValueMapIntKey{{1, Value("deep")}})}})}),
         "\n[\n\t0: \n\t{\n\t\tk: \n\t\t{\n\t\t\t1: deep\n\t\t}\n\t}\n]\n"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(value.getDescription(), text);
    }
    EXPECT_EQ(zcore::getTabs(0), "");
    EXPECT_EQ(zcore::getTabs(-2), "");
    EXPECT_EQ(zcore::getTabs(3), "\t\t\t");
    EXPECT_EQ(zcore::visit(Value(ValueVector{}), 2), "\n\t\t[\n\t\t]\n");
}
