/*
 * Pins down the numeric helpers of ZPMath: number-to-text conversion, tolerant comparison, powers
 * of two, colour conversion, the random generator, a string hash and 3x3 matrices. The text and
 * number tests walk a table of inputs and expected results, and stream the input into the failure
 * message so that a failing row can be told from its neighbours. The random tests share one
 * running generator state inside ZPMath, so each of them seeds it before drawing. The matrix tests
 * work on plain float arrays which the called functions fill or change in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Foundation/Core/Vec3.h"
#include "Foundation/ZPMath.h"

namespace {

// One row of the ordinal, comma and five-digit tables.
struct NumberTextCase {
    long n;
    const char* expected;
};

TEST(ZPMathText, OrdinalSuffixes)
{
    // The last two digits decide before the last one does: 111 ends in 1 but takes "th" because of
    // its 11, while 101 takes "st". Negative numbers get "th" as well; in C++ -1 % 10 is -1, which
    // matches none of 1, 2 and 3.
    const std::vector<NumberTextCase> cases = {
        {1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},         {11, "11th"},
        {12, "12th"},   {13, "13th"},   {21, "21st"},   {22, "22nd"},       {23, "23rd"},
        {101, "101st"}, {111, "111th"}, {112, "112th"}, {113, "113th"},     {1012, "1012th"},
        {0, "0th"},     {-1, "-1th"},   {-2, "-2th"},   {-11, "-11th"},     {10, "10th"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZPMath::numberToOrdinal(c.n), c.expected) << "n = " << c.n;
    }
}

TEST(ZPMathText, CommaGrouping)
{
    // Groups are counted from the right, so the first one has one to three digits: 1234567 splits
    // into 1, 234 and 567. In -123 and -123456 the digit count is a multiple of three, the case
    // where counting the sign as a digit would put a comma behind it.
    const std::vector<NumberTextCase> cases = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {2147483647, "2,147,483,647"},
        // A minus sign is never followed by a comma.
        {-123, "-123"},
        {-1234, "-1,234"},
        {-123456, "-123,456"},
        {-1234567, "-1,234,567"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZPMath::numberToCommaSeperated(c.n), c.expected) << "n = " << c.n;
    }
}

TEST(ZPMathText, FiveDigitCountsCutRatherThanRound)
{
    // Below 10000 the comma form is used. From there on the count is divided by a thousand or a
    // million and cut to four characters, point included: 12345 gives 12.345, then "12.3k". A
    // point that would end up last is dropped, hence "100k". 19999 tells cutting from rounding,
    // which would give 20.0k. Negative counts stay plain, so -5000 has no comma here, unlike in
    // numberToCommaSeperated.
    const std::vector<NumberTextCase> cases = {
        {999, "999"},         {1000, "1,000"},       {9999, "9,999"},       {10000, "10.0k"},
        {12345, "12.3k"},     {19999, "19.9k"},      {99999, "99.9k"},      {100000, "100k"},
        {999999, "999k"},     {1000000, "1.00M"},    {1999999, "1.99M"},    {12345678, "12.3M"},
        {123456789, "123M"},  {2147483647, "2147M"}, {-5000, "-5000"},      {0, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZPMath::numberTo5Digits(c.n), c.expected) << "n = " << c.n;
    }
}

TEST(ZPMathText, FiveDigitCountsKeepTheirMagnitudeBeyondTenThousandMillion)
{
    // The width of long differs between platforms. Where it has 4 bytes, this value could not even
    // be a row of the table above, since braces reject a narrowing constant.
    if (sizeof(long) < 8) {
        GTEST_SKIP() << "long cannot hold the value";
    }
    // The quotient has five whole digits; cutting to four would show a tenth of the count.
    EXPECT_EQ(ZPMath::numberTo5Digits(10000000000L), "10000M");
}

TEST(ZPMathText, StringIsInteger)
{
    // Only digits count, so a sign, a blank or a point makes the answer false. An empty string
    // gives true, as no character breaks the rule; a caller that converts the text afterwards has
    // to deal with that case itself.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true}, {"007", true}, {"1234567890", true}, {"12a", false}, {"-3", false}, {" 1", false}, {"1.0", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZPMath::stringIsInteger(c.first), c.second) << "'" << c.first << "'";
    }
}

TEST(ZPMathNumbers, LessPreciseEquals)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The tolerance is inclusive: the difference of 0.5 passes with 0.5 and fails with 0.49. The
    // values 1.0, 1.5 and 0.5 are exact in binary, so no rounding blurs this edge.
    EXPECT_TRUE(ZPMath::lessPreciseEquals(1.0f, 1.5f, 0.5f));
    EXPECT_FALSE(ZPMath::lessPreciseEquals(1.0f, 1.5f, 0.49f));
    EXPECT_TRUE(ZPMath::lessPreciseEquals(-2.0f, -2.0f, 0.0f));
    // A NaN in any of the three places must give false. The form "difference <= tolerance" does so
    // by itself, while the negated "!(difference > tolerance)" would turn all three into true.
    EXPECT_FALSE(ZPMath::lessPreciseEquals(nan, 1.0f, 10.0f));
    EXPECT_FALSE(ZPMath::lessPreciseEquals(1.0f, nan, 10.0f));
    EXPECT_FALSE(ZPMath::lessPreciseEquals(1.0f, 1.0f, nan));
}

TEST(ZPMathNumbers, LowestPowerOfTwo)
{
    // The result is the smallest power of two that is not below n, with 2 as the floor: 64 stays
    // 64, 65 gives 128, and -5, 0 and 1 give 2. 1 << 30 is the largest power a 32-bit int can
    // hold.
    const std::vector<std::pair<int, int>> cases = {
        {-5, 2}, {0, 2}, {1, 2}, {2, 2}, {3, 4}, {64, 64}, {65, 128}, {1 << 30, 1 << 30},
        // The next power does not fit an int: no overflow, a neutral 0.
        {(1 << 30) + 1, 0}, {std::numeric_limits<int>::max(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZPMath::lowestPowerOfTwoGreaterThan(c.first), c.second) << "n = " << c.first;
    }
}

TEST(ZPMathColour, ColorFromLongReadsLowByteAsFirstChannel)
{
    // 255 fills only the lowest byte, which becomes x. Dividing 255 by 255 is exact, so strict
    // equality works here.
    const zcore::Vec3 red = ZPMath::getColorFromLong(255);
    EXPECT_EQ(red.x, 1.0f);
    EXPECT_EQ(red.y, 0.0f);
    EXPECT_EQ(red.z, 0.0f);

    // 65536 is 2 to the 16th, so the product puts 255 into bits 16 to 23, the channel of z.
    const zcore::Vec3 blue = ZPMath::getColorFromLong(255UL * 65536UL);
    EXPECT_EQ(blue.x, 0.0f);
    EXPECT_EQ(blue.y, 0.0f);
    EXPECT_EQ(blue.z, 1.0f);

    // Bits above 23 are ignored.
    const zcore::Vec3 mixed = ZPMath::getColorFromLong(0xFF336699UL);
    // From the top the bytes are FF, 33, 66 and 99. The lowest, 99, lands in x and 33 in z, while
    // FF has no effect.
    EXPECT_FLOAT_EQ(mixed.x, 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(mixed.y, 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(mixed.z, 0x33 / 255.0f);
}

TEST(ZPMathRandom, KnownSequences)
{
    // Seed 0 restores the generator's starting words.
    struct Sequence {
        int seed;
        std::vector<double> values;
    };
    const std::vector<Sequence> sequences = {
        {0, {0.19112048340236754, 0.5427722347567854, 0.9391084311206106}},
        {12345, {0.6250306855363233, 0.9297075744416313, 0.9213261914157014}},
        {-7, {0.6476440830976599, 0.8259083019043532}},
    };
    for (const auto& s : sequences) {
        // Seeding anew makes each row independent of how many numbers the row before it drew.
        ZPMath::randSeed(s.seed);
        for (double expected : s.values) {
            EXPECT_DOUBLE_EQ(ZPMath::randFloat(), expected) << "seed " << s.seed;
        }
    }
}

TEST(ZPMathRandom, SeededFloatMatchesSeedThenFloatAndLeavesStateAlone)
{
    // 0xFFFFFFFF turns into -1 in the cast, so this seed checks that the signed and the unsigned
    // entry point agree.
    for (unsigned int seed : {0u, 1u, 42u, 12345u, 0xFFFFFFFFu}) {
        ZPMath::randSeed(static_cast<int>(seed));
        const double first = ZPMath::randFloat();
        EXPECT_EQ(ZPMath::randSeededFloat(seed), first) << "seed " << seed;
        // Asking twice shows that the seeded draw carries nothing over from one call to the next.
        EXPECT_EQ(ZPMath::randSeededFloat(seed), first) << "seed " << seed;
    }

    ZPMath::randSeed(99);
    const double expectedFirst = ZPMath::randSeededFloat(99);
    // Asking for another seed in between must not disturb the running sequence.
    ZPMath::randSeededFloat(7);
    // Had a seeded call touched the running state, this draw would be a later number of seed 99 or
    // one from the sequence of seed 7.
    EXPECT_EQ(ZPMath::randFloat(), expectedFirst);
}

TEST(ZPMathRandom, StaysBelowOne)
{
    ZPMath::randSeed(3);
    // The upper end is excluded because a caller scaling the value to an index, as in floor(v *
    // n), would get n itself from 1.0. ASSERT stops at the first bad value instead of reporting up
    // to 100000 of them.
    for (int i = 0; i < 100000; ++i) {
        const double v = ZPMath::randFloat();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
    }
}

TEST(ZPMathHash, IntegerFromStringIsFirstMd5Word)
{
    // The first four digest bytes are read with the highest first and kept as a signed 32-bit
    // number: 5d41402a is 1564557354, while d41d8cd9 has its top bit set and wraps to -736260903.
    EXPECT_EQ(ZPMath::getIntegerFromString("hello"), 1564557354); // 5d41402a...
    EXPECT_EQ(ZPMath::getIntegerFromString(""), -736260903);      // d41d8cd9...
    EXPECT_EQ(ZPMath::getIntegerFromString("abc"), -1878962024);  // 90015098...
}

// r, g and b are the input, h, s and p the expected result; the hue is a fraction of a full turn,
// so 1/3 is green.
struct HspCase {
    float r, g, b;
    float h, s, p;
};

TEST(ZPMathColour, RgbToHspSectors)
{
    // Brightness p is sqrt(0.299 r² + 0.587 g² + 0.114 b²). Yellow therefore gives sqrt(0.299 +
    // 0.587) = sqrt(0.886), and the 0.25 in the orange row is its green of 0.5 squared.
    const float sqrtRed = std::sqrt(0.299f);
    const std::vector<HspCase> cases = {
        {1, 0, 0, 1.0f, 1, sqrtRed}, // pure red sits at hue 1, not 0
        {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
        {0, 1, 0, 1.0f / 3.0f, 1, std::sqrt(0.587f)},
        {0, 0, 1, 2.0f / 3.0f, 1, std::sqrt(0.114f)},
        {1, 1, 0, 1.0f / 6.0f, 1, std::sqrt(0.886f)},
        {1, 0, 1, 5.0f / 6.0f, 1, std::sqrt(0.413f)},
        {1, 0.5f, 0, 1.0f / 12.0f, 1, std::sqrt(0.299f + 0.587f * 0.25f)},
    };
    for (const auto& c : cases) {
        // No row expects -1, so an output that the function leaves unwritten cannot pass, not even
        // for grey with its zeros.
        float h = -1, s = -1, p = -1;
        ZPMath::RGBtoHSP(c.r, c.g, c.b, &h, &s, &p);
        EXPECT_NEAR(h, c.h, 1e-6) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(s, c.s, 1e-6) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(p, c.p, 1e-6) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(ZPMathColour, HspRoundTripInEverySector)
{
    // The rows cover all six orders of the channels by size, plus grey and black, which have no
    // hue. A channel of 0 makes the colour fully saturated, where a ratio of largest to smallest
    // channel would divide by zero.
    const std::vector<std::array<float, 3>> colours = {
        {1, 0, 0},          {0, 1, 0},          {0, 0, 1},          {0.5f, 0.5f, 0.5f}, {0.9f, 0.3f, 0.1f},
        {0.8f, 0.7f, 0.1f}, {0.5f, 0.8f, 0.2f}, {0.1f, 0.6f, 0.4f}, {0.2f, 0.5f, 0.7f}, {0.2f, 0.3f, 0.9f},
        {0.6f, 0.2f, 0.8f}, {0.9f, 0.1f, 0.5f}, {1, 0.5f, 0},       {0, 0.4f, 1},       {0, 0, 0},
    };
    for (const auto& c : colours) {
        float h, s, p, r, g, b;
        ZPMath::RGBtoHSP(c[0], c[1], c[2], &h, &s, &p);
        ZPMath::HSPtoRGB(h, s, p, &r, &g, &b);
        EXPECT_NEAR(r, c[0], 1e-5) << c[0] << "," << c[1] << "," << c[2];
        EXPECT_NEAR(g, c[1], 1e-5) << c[0] << "," << c[1] << "," << c[2];
        EXPECT_NEAR(b, c[2], 1e-5) << c[0] << "," << c[1] << "," << c[2];
    }
}

TEST(ZPMathColour, HspToRgbClipsBrightColours)
{
    float r, g, b;
    ZPMath::HSPtoRGB(0, 0, 1, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 1.0f);
    EXPECT_FLOAT_EQ(b, 1.0f);

    // The exact red is about 1.45; it comes out clipped while the others stay.
    ZPMath::HSPtoRGB(0, 0.5f, 1, &r, &g, &b);
    EXPECT_EQ(r, 1.0f);
    // At saturation 0.5 red is twice green and blue, so p² = (4 * 0.299 + 0.587 + 0.114) g² =
    // 1.897 g². With p = 1 green is about 0.726 and red about 1.452.
    EXPECT_NEAR(g, 1.0 / std::sqrt(1.897), 1e-6);
    EXPECT_NEAR(b, 1.0 / std::sqrt(1.897), 1e-6);

    // Fully saturated and far too bright: every channel within [0, 1].
    ZPMath::HSPtoRGB(0.5f, 1, 3, &r, &g, &b);
    // Hue 0.5 is cyan, and brightness 3 would need green and blue at 3 / sqrt(0.701), about 3.58.
    for (float v : {r, g, b}) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

// Reads three floats from v. The tolerance is needed because the cosine of a quarter turn rounded
// to float is about -4e-8 and not 0.
void expectVector(const float* v, float x, float y, float z)
{
    EXPECT_NEAR(v[0], x, 1e-6);
    EXPECT_NEAR(v[1], y, 1e-6);
    EXPECT_NEAR(v[2], z, 1e-6);
}

TEST(ZPMathMatrix, RotationsTurnCounterClockwise)
{
    const float quarter = static_cast<float>(M_PI / 2);
    float m[9];
    ZPMath::mat3RotationX(m, quarter);
    // A quarter turn about x carries +y to +z, and one about y carries +z to +x. A transposed
    // matrix would flip the sign of the result. The multiplication overwrites its vector, so the
    // second check starts from a fresh one.
    float v[3] = {0, 1, 0};
    ZPMath::mat3MultiplyVector(m, v);
    expectVector(v, 0, 0, 1);

    ZPMath::mat3RotationY(m, quarter);
    float w[3] = {0, 0, 1};
    ZPMath::mat3MultiplyVector(m, w);
    expectVector(w, 1, 0, 0);
}

TEST(ZPMathMatrix, ProductAppliesFirstArgumentFirst)
{
    float rx[9], ry[9], product[9];
    ZPMath::mat3RotationX(rx, 0.7f);
    ZPMath::mat3RotationY(ry, -1.3f);
    ZPMath::mat3Multiply(rx, ry, product);

    // Turning by rx and then by ry must equal one turn by the product. In column-vector notation
    // that product is ry * rx. Rotations about different axes do not commute, so a swapped order
    // would show.
    float stepwise[3] = {0.3f, -0.5f, 0.8f};
    ZPMath::mat3MultiplyVector(rx, stepwise);
    ZPMath::mat3MultiplyVector(ry, stepwise);

    float combined[3] = {0.3f, -0.5f, 0.8f};
    ZPMath::mat3MultiplyVector(product, combined);
    expectVector(combined, stepwise[0], stepwise[1], stepwise[2]);

    // Writing the product over an input gives the same matrix.
    float aliased[9];
    // Each input is aliased in turn. Every element of a product needs a whole row and column of
    // the inputs, so writing results straight into one of them would spoil the sums still to come.
    std::copy(rx, rx + 9, aliased);
    ZPMath::mat3Multiply(aliased, ry, aliased);
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(aliased[i], product[i]) << "element " << i;
    }
    std::copy(ry, ry + 9, aliased);
    ZPMath::mat3Multiply(rx, aliased, aliased);
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(aliased[i], product[i]) << "element " << i;
    }
}

} // namespace
