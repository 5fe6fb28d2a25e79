/*
 * Checks conversion, comparison and arithmetic of byte and float colours, then a set of number,
 * clock and lock helpers. Going from float to byte multiplies by 255 and drops the fraction, and
 * the odd-looking comparison results follow from that loss. Most helper tests walk a table of
 * inputs and expected values. The locale test changes state of the whole process, so it has to put
 * the numeric locale back before it ends.
 */
#include <gtest/gtest.h>

#include "TestPaths.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

#include "Foundation/Core/Types.h"
#include "Foundation/Core/ZCUtils.h"

using zcore::Color3B;
using zcore::Color4B;
using zcore::Color4F;

namespace {

TEST(TypesColour, FloatToByteTruncatesAndWraps)
{
    // The products are 255, 127.5 and 254.745; dropping the fractions gives 255, 127 and 254,
    // where rounding would give 128 and 255.
    const Color3B c3(Color4F(1, 0.5f, 0.999f, 1));
    EXPECT_EQ(c3, Color3B(255, 127, 254));

    struct Case {
        float channel;
        int expected;
    };
    // Values outside 0 to 1 are not clamped but keep their low 8 bits: 2 gives 510 - 256 = 254,
    // and 1.5 gives 382 - 256 = 126. The 1e10 entry is worked out in long long because the product
    // does not fit an int. Infinity and NaN give 0.
    const std::vector<Case> cases = {
        {0, 0},      {1, 255},     {0.5f, 127},   {0.999f, 254}, {-0.5f, 129}, // -127 wrapped to 8 bits
        {2, 254},    {1.5f, 126},  {-1, 1},       {1e10f, static_cast<int>(static_cast<long long>(1e10f * 255.0f) & 0xFF)},
        {INFINITY, 0}, {NAN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Color4B(Color4F(c.channel, 0, 0, 0)).r, c.expected) << "channel " << c.channel;
        // Alpha goes through the same conversion as the colour channels.
        EXPECT_EQ(Color4B(Color4F(0, 0, 0, c.channel)).a, c.expected) << "alpha " << c.channel;
    }
}

TEST(TypesColour, ByteToFloatAndBack)
{
    // Dividing by 255 gives 51 / 255 = 0.2 and 102 / 255 = 0.4.
    const Color4F f(Color4B(255, 0, 51, 102));
    EXPECT_FLOAT_EQ(f.r, 1.0f);
    EXPECT_FLOAT_EQ(f.g, 0.0f);
    EXPECT_FLOAT_EQ(f.b, 0.2f);
    EXPECT_FLOAT_EQ(f.a, 0.4f);

    const Color4F withAlpha(Color3B(255, 255, 0), 0.25f);
    EXPECT_EQ(withAlpha.a, 0.25f); // alpha as given, not divided
    EXPECT_EQ(withAlpha.r, 1.0f);

    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));
    EXPECT_EQ(Color4B(Color3B(1, 2, 3), 9), Color4B(1, 2, 3, 9));

    const Color4F zero;
    // A default colour is fully transparent, not opaque black.
    EXPECT_EQ(zero.a, 0.0f);
    EXPECT_EQ(Color4B(), Color4B(0, 0, 0, 0));
}

TEST(TypesColour, MixedComparisonsAreNotSymmetric)
{
    // Byte-space against float-space comparison.
    EXPECT_TRUE(Color4F(0.5f, 0, 0, 1) == Color3B(127, 0, 0));
    // With the byte colour on the left the comparison is made in floats: 127 / 255 is about 0.498,
    // not 0.5. With the float colour on the left, 0.5 is first cut to 127 and matches.
    EXPECT_FALSE(Color3B(127, 0, 0) == Color4F(0.5f, 0, 0, 1));
    // For four channels the direction is reversed: here the byte colour on the left gives the
    // match, so swapping operands changes the result in both families.
    EXPECT_TRUE(Color4B(127, 0, 0, 255) == Color4F(0.5f, 0, 0, 1));
    EXPECT_FALSE(Color4F(0.5f, 0, 0, 1) == Color4B(127, 0, 0, 255));

    // A colour without alpha counts as alpha 255 when it meets a four-byte colour, whichever side
    // it stands on.
    EXPECT_FALSE(Color3B(1, 2, 3) == Color4B(1, 2, 3, 254));
    EXPECT_TRUE(Color3B(1, 2, 3) == Color4B(1, 2, 3, 255));
    EXPECT_TRUE(Color4B(1, 2, 3, 255) == Color3B(1, 2, 3));
    EXPECT_FALSE(Color4B(1, 2, 3, 0) == Color3B(1, 2, 3));

    // Alpha must be exactly 1 where a Color3B meets a Color4F.
    EXPECT_TRUE(Color3B(255, 0, 51) == Color4F(1, 0, 51 / 255.0f, 1));
    EXPECT_FALSE(Color3B(255, 0, 51) == Color4F(1, 0, 51 / 255.0f, 0.999f));
    EXPECT_FALSE(Color4F(1, 0, 0.2f, 0.999f) == Color3B(255, 0, 51));

    // Each != is the negation of its ==.
    const Color3B c3(127, 0, 0);
    const Color4B c4(127, 0, 0, 255);
    const Color4F cf(0.5f, 0, 0, 1);
    // The two results must differ, which holds for the asymmetric pairs too, since both operators
    // see the operands in the same order.
    EXPECT_NE(c3 == cf, c3 != cf);
    EXPECT_NE(cf == c3, cf != c3);
    EXPECT_NE(c4 == cf, c4 != cf);
    EXPECT_NE(cf == c4, cf != c4);
    EXPECT_NE(c3 == c4, c3 != c4);
    EXPECT_NE(c4 == c3, c4 != c3);
}

TEST(TypesColour, NamedConstantsAgree)
{
    EXPECT_EQ(Color3B::ORANGE, Color3B(255, 127, 0));
    // The byte grey is a constant of its own: the float grey 0.65 converts to 165.75, cut to 165,
    // not 166.
    EXPECT_EQ(Color4B::GRAY, Color4B(166, 166, 166, 255));
    EXPECT_EQ(Color4B::BLACK.a, 255);
    EXPECT_EQ(Color4F::ORANGE, Color4F(1, 0.5f, 0, 1));
    EXPECT_EQ(Color4F::GRAY.r, 0.65f);
    EXPECT_EQ(Color3B::MAGENTA, Color4B::MAGENTA);
    EXPECT_EQ(Color3B(Color4F::YELLOW), Color3B::YELLOW);
    EXPECT_TRUE(zcore::STD_STRING_EMPTY.empty());
}

TEST(TypesColour, FloatArithmeticIncludesAlpha)
{
    Color4F c(0.5f, 0.25f, 1, 1);
    // Results are not limited to 1: alpha becomes 1 + 1 = 2. The operands are exact in binary, so
    // plain equality is enough.
    c += Color4F(0.5f, 0.25f, 0, 1);
    EXPECT_EQ(c, Color4F(1, 0.5f, 1, 2));
    c -= Color4F(1, 0, 0, 0.5f);
    EXPECT_EQ(c, Color4F(0, 0.5f, 1, 1.5f));
    c *= 2;
    EXPECT_EQ(c, Color4F(0, 1, 2, 3));
    c /= 2;
    EXPECT_EQ(c, Color4F(0, 0.5f, 1, 1.5f));
    EXPECT_EQ(c * Color4F(2, 2, 0.5f, 2), Color4F(0, 1, 0.5f, 3));
    EXPECT_EQ(c / Color4F(1, 0.5f, 1, 1.5f), Color4F(0, 1, 1, 1));
    EXPECT_EQ(c + c - c, c);
    EXPECT_EQ(c * 4.0f / 4.0f, c);
    // Blue is checked because it is 1 here; red is 0, and 0 / 0 would give NaN instead of
    // infinity.
    EXPECT_TRUE(std::isinf((c / 0.0f).b));
}

TEST(TypesUtils, NextPowerOfTwo)
{
    // A power of two maps to itself, so 64 stays 64 while 65 goes up to 128. Zero and negative
    // inputs give 0.
    const std::vector<std::pair<int, int>> cases = {
        {1, 1}, {2, 2}, {3, 4}, {5, 8}, {64, 64}, {65, 128}, {1 << 30, 1 << 30}, {0, 0}, {-1, 0}, {-64, 0},
        // The answer no longer fits: a neutral 0 rather than an overflow.
        {(1 << 30) + 1, 0}, {2147483647, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zcore::zcNextPOT(c.first), c.second) << "x = " << c.first;
    }
}

struct AtofCase {
    std::string text;
    double expected;
};

TEST(TypesUtils, AtofKeepsSevenDecimals)
{
    // Digits after the seventh decimal are dropped, not rounded: 3.14159265358 gives 3.1415926,
    // not 3.1415927. An exponent counts only if it survives the cut, as in "1.2e5".
    const std::vector<AtofCase> cases = {
        {"3.14159265358", 3.1415926},
        {"1.23456789e5", 1.2345678}, // the exponent lies past the cut
        {"1.2e5", 120000},
        {"1e5", 100000},
        {"12abc", 12},
        {"  -2.5", -2.5},
        {"abc", 0},
        {"", 0},
        {".123456789", 0.1234567},
        {"-0.99999999", -0.9999999},
        {"7.", 7},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(zcore::utils::atof(c.text.c_str()), c.expected) << "'" << c.text << "'";
    }
    EXPECT_EQ(zcore::utils::atof(nullptr), 0.0);
}

TEST(TypesUtils, AtofLooksAtTheFirst256Characters)
{
    // A point at position 247 is still cut after seven decimals.
    std::string early(247, '0');
    // The point is at index 247 and the seventh decimal at 254; without the cut, the 8 at index
    // 255 would be read as well.
    early.append(".123456789");
    EXPECT_DOUBLE_EQ(zcore::utils::atof(early.c_str()), 0.1234567);
    // At 250 there is no cut, but reading ends at character 256.
    std::string late(250, '0');
    // The point is at index 250, which leaves room for five decimals, at 251 to 255.
    late.append(".123456789");
    EXPECT_DOUBLE_EQ(zcore::utils::atof(late.c_str()), 0.12345);
    // Without a point the text is simply cut at 256 characters.
    std::string longNumber(301, '0');
    // A 1 followed by 300 zeros; the first 256 characters are the 1 and 255 zeros, hence 1e255.
    longNumber[0] = '1';
    EXPECT_DOUBLE_EQ(zcore::utils::atof(longNumber.c_str()), 1e255);
}

TEST(TypesUtils, AtofIgnoresTheProcessLocale)
{
    // A decimal-comma locale, built with the tests from the system's locale sources.
    setenv("LOCPATH", zptest::testLocaleDir().c_str(), 1);

    // Copied into a string because a later setlocale call may overwrite the text its result points
    // to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    const double value = zcore::utils::atof("1.5");
    // Both results were taken while the comma locale was active; it is undone before they are
    // judged.
    std::setlocale(LC_NUMERIC, previous.c_str());
    unsetenv("LOCPATH");

    EXPECT_STREQ(text, "1,5");  // the locale really is in force
    EXPECT_EQ(value, 1.5);
}

TEST(TypesUtils, ClocksAgree)
{
    const double seconds = zcore::utils::gettime();
    const int64_t millis = zcore::utils::getTimeInMilliseconds();
    EXPECT_GT(seconds, 1.5e9); // after 2017
    // The clocks are read one after the other, so they are compared with a second of tolerance
    // rather than for equality.
    EXPECT_NEAR(static_cast<double>(millis) / 1000.0, seconds, 1.0);
    EXPECT_GE(zcore::utils::getTimeInMilliseconds(), millis);
}

TEST(TypesUtils, LockNeverBlocks)
{
    zcore::Lock lock;
    lock.lock();
    // A plain mutex would not return from a second lock on the same thread; reaching the end is
    // the whole check.
    lock.lock();
    lock.unlock();
    lock.unlock();
    SUCCEED();
}

} // namespace
