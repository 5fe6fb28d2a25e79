/*
 * Checks the two-, three- and four-component float vectors and the free geometry helpers beside
 * them against hand-computed results. Most tests are tables: a local struct holds the inputs and
 * the expected values, and one loop sends each row through the call, often in more than one form
 * (in place, returning a new value, or writing through a pointer). Layout is checked by the
 * compiler before any test can run. Where the sign of zero matters, results are compared by bit
 * pattern, because ordinary float comparison cannot see it. The tests share only constants and one
 * helper, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Foundation/Core/Vec2.h"
#include "Foundation/Core/Vec3.h"
#include "Foundation/Core/Vec4.h"

using zcore::Vec2;
using zcore::Vec3;
using zcore::Vec4;

namespace {

constexpr float kVecPi = 3.14159265358979323846f;
// This is the threshold that Vec2::equals is tested against: components exactly this far apart
// already count as different.
constexpr float kEps = 1.1920928955078125e-7f; // 2^-23

// Layout is relied on by code that reads arrays of vectors as runs of floats.
static_assert(sizeof(Vec2) == 2 * sizeof(float));
static_assert(sizeof(Vec3) == 3 * sizeof(float));
static_assert(sizeof(Vec4) == 4 * sizeof(float));
// Being trivially copyable is what makes it legal to move these vectors around with memcpy, as raw
// bytes.
static_assert(std::is_trivially_copyable_v<Vec2> && std::is_trivially_copyable_v<Vec3> &&
              std::is_trivially_copyable_v<Vec4>);
// Standard layout guarantees that a pointer to the object can be converted to a pointer to its
// first member.
static_assert(std::is_standard_layout_v<Vec2> && std::is_standard_layout_v<Vec4>);

// Compares the stored bytes instead of the values. With ==, 0.0f and -0.0f are equal and a NaN
// differs from itself; here the two zeros differ and a NaN matches an identical NaN.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

TEST(Vec, ArraysAreContiguousFloats)
{
    Vec2 points[3] = {Vec2(1, 2), Vec2(3, 4), Vec2(5, 6)};
    // Starting from the first x, the pointer walks over all three points. The size asserts above
    // rule out padding, so raw[2] is the x of the second point, 3.
    const float* raw = &points[0].x;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(raw[i], float(i + 1));

    // One source array serves all three types: Vec4 reads four floats, Vec3 the first three and
    // Vec2::set the first two, so the surplus must be ignored.
    const float src[4] = {7, 8, 9, 10};
    EXPECT_EQ(Vec3(src), Vec3(7, 8, 9));
    EXPECT_EQ(Vec4(src), Vec4(7, 8, 9, 10));
    Vec2 v;
    v.set(src);
    EXPECT_EQ(v, Vec2(7, 8));
}

TEST(Vec, NamedConstants)
{
    struct Case {
        const char* name;
        Vec2 value;
        Vec2 expected;
    };
    // The anchors are fractions of a box with y pointing up: TOP has y = 1 and BOTTOM has y = 0,
    // so swapping the two would turn a layout upside down.
    const std::vector<Case> cases = {
        {"ZERO", Vec2::ZERO, {0, 0}},
        {"ONE", Vec2::ONE, {1, 1}},
        {"UNIT_X", Vec2::UNIT_X, {1, 0}},
        {"UNIT_Y", Vec2::UNIT_Y, {0, 1}},
        {"ANCHOR_MIDDLE", Vec2::ANCHOR_MIDDLE, {0.5f, 0.5f}},
        {"ANCHOR_BOTTOM_LEFT", Vec2::ANCHOR_BOTTOM_LEFT, {0, 0}},
        {"ANCHOR_TOP_LEFT", Vec2::ANCHOR_TOP_LEFT, {0, 1}},
        {"ANCHOR_BOTTOM_RIGHT", Vec2::ANCHOR_BOTTOM_RIGHT, {1, 0}},
        {"ANCHOR_TOP_RIGHT", Vec2::ANCHOR_TOP_RIGHT, {1, 1}},
        {"ANCHOR_MIDDLE_RIGHT", Vec2::ANCHOR_MIDDLE_RIGHT, {1, 0.5f}},
        {"ANCHOR_MIDDLE_LEFT", Vec2::ANCHOR_MIDDLE_LEFT, {0, 0.5f}},
        {"ANCHOR_MIDDLE_TOP", Vec2::ANCHOR_MIDDLE_TOP, {0.5f, 1}},
        {"ANCHOR_MIDDLE_BOTTOM", Vec2::ANCHOR_MIDDLE_BOTTOM, {0.5f, 0}},
    };
    // The name is streamed into the failure message, since the values alone would not tell ZERO
    // from ANCHOR_BOTTOM_LEFT, which are equal.
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;

    EXPECT_EQ(Vec3::ZERO, Vec3(0, 0, 0));
    EXPECT_EQ(Vec3::ONE, Vec3(1, 1, 1));
    EXPECT_EQ(Vec3::UNIT_X, Vec3(1, 0, 0));
    EXPECT_EQ(Vec3::UNIT_Y, Vec3(0, 1, 0));
    EXPECT_EQ(Vec3::UNIT_Z, Vec3(0, 0, 1));
    EXPECT_EQ(Vec4::ZERO, Vec4(0, 0, 0, 0));
    EXPECT_EQ(Vec4::ONE, Vec4(1, 1, 1, 1));
    EXPECT_EQ(Vec4::UNIT_X, Vec4(1, 0, 0, 0));
    EXPECT_EQ(Vec4::UNIT_Y, Vec4(0, 1, 0, 0));
    EXPECT_EQ(Vec4::UNIT_Z, Vec4(0, 0, 1, 0));
    EXPECT_EQ(Vec4::UNIT_W, Vec4(0, 0, 0, 1));
    // Default construction has to give zeros. Other tests depend on it, for instance smooth, which
    // starts from a default Vec3.
    EXPECT_EQ(Vec2(), Vec2::ZERO);
    EXPECT_EQ(Vec3(), Vec3::ZERO);
    EXPECT_EQ(Vec4(), Vec4::ZERO);
}

TEST(Vec, TwoPointConstructorsGiveSecondMinusFirst)
{
    // The result points from the first argument to the second: 4-1, 6-2 and 8-3 give (3, 4, 5).
    // Swapping the arguments would flip every sign.
    EXPECT_EQ(Vec3(Vec3(1, 2, 3), Vec3(4, 6, 8)), Vec3(3, 4, 5));
    EXPECT_EQ(Vec4(Vec4(1, 2, 3, 4), Vec4(0, 0, 0, 0)), Vec4(-1, -2, -3, -4));
    Vec4 v;
    // The two-point form of set follows the same order as the constructor and replaces the earlier
    // value completely.
    v.set(Vec4(1, 1, 1, 1), Vec4(2, 3, 4, 5));
    EXPECT_EQ(v, Vec4(1, 2, 3, 4));
}

// Normalisation: zero stays zero (no division), squared length exactly 1 is returned untouched,
// anything else becomes unit length, and getNormalized leaves its source alone.
TEST(VecNormalize, TableAcrossTypes)
{
    struct Case {
        Vec4 in;
        Vec4 expected;
    };
    // For {3, 4} the squared length is 25, so each component is divided by 5. In the 1e-4f row the
    // square adds only 1e-8, less than half a float step above 1, so the sum is exactly 1. In the
    // 1e-38f row the squares are too small for a float and vanish.
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{-0.0f, 0, 0, 0}, {-0.0f, 0, 0, 0}},
        {{3, 4, 0, 0}, {0.6f, 0.8f, 0, 0}},
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{1, 0, 0, 0}, {1, 0, 0, 0}},
        {{1, 1e-4f, 0, 0}, {1, 1e-4f, 0, 0}}, // squared length rounds to exactly 1: kept bit for bit
        {{1e-38f, 1e-38f, 0, 0}, {1e-38f, 1e-38f, 0, 0}}, // below the floor: unchanged
        {{-2, 0, 0, 0}, {-1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Vec4 is normalised in place, while Vec3 and Vec2 go through getNormalized, so both forms
        // are held to the same table.
        Vec4 v4 = c.in;
        v4.normalize();
        Vec3 v3(c.in.x, c.in.y, c.in.z);
        const Vec3 n3 = v3.getNormalized();
        Vec2 v2(c.in.x, c.in.y);
        const Vec2 n2 = v2.getNormalized();

        EXPECT_FLOAT_EQ(v4.x, c.expected.x);
        EXPECT_FLOAT_EQ(v4.y, c.expected.y);
        EXPECT_FLOAT_EQ(v4.w, c.expected.w);
        // The expected column is worked out from the four-component length. Vec2 and Vec3 cannot
        // see w, so they are compared only when w adds nothing to that length.
        if (c.in.w == 0) {
            EXPECT_FLOAT_EQ(n3.x, c.expected.x);
            EXPECT_FLOAT_EQ(n3.y, c.expected.y);
            EXPECT_FLOAT_EQ(n2.x, c.expected.x);
            EXPECT_FLOAT_EQ(n2.y, c.expected.y);
        }
        // The source of getNormalized is untouched.
        EXPECT_EQ(v3, Vec3(c.in.x, c.in.y, c.in.z));
        EXPECT_EQ(v2, Vec2(c.in.x, c.in.y));
        // Dividing a zero vector by its own length would be 0/0, which is NaN; this catches a lost
        // zero check in any of the three types.
        EXPECT_FALSE(std::isnan(v4.x) || std::isnan(n3.x) || std::isnan(n2.x));
    }

    // Unit vectors come back bit for bit, signs of zero included.
    Vec2 unit(-0.0f, 1.0f);
    unit.normalize();
    // The float comparisons in the table accept 0.0f for -0.0f, so only a bit comparison can show
    // that the sign survived.
    EXPECT_TRUE(sameBits(unit.x, -0.0f));
    EXPECT_TRUE(sameBits(unit.y, 1.0f));
}

TEST(Vec2Compare, EqualsIsStrictAndFuzzyEqualsIncludesBounds)
{
    struct Case {
        Vec2 a;
        Vec2 b;
        bool equals;
    };
    // The tolerance is absolute and applies to each component. Half of kEps on both axes still
    // passes. Near 100 neighbouring floats are about 7.6e-6 apart, far more than kEps, so the next
    // float up is already unequal.
    const std::vector<Case> cases = {
        {{0, 0}, {0, 0}, true},
        {{0, 0}, {kEps, 0}, false},          // exactly 2^-23 apart is unequal
        {{0, 0}, {0, -kEps}, false},
        {{0, 0}, {kEps / 2, kEps / 2}, true},
        {{1, 1}, {1 + kEps, 1}, false},
        {{100, 100}, {100.00001f, 100}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equals) << c.a.x << "," << c.a.y << " vs " << c.b.x << "," << c.b.y;
        // Swapping the operands must not change the answer.
        EXPECT_EQ(c.b.equals(c.a), c.equals);
    }

    struct FuzzyCase {
        Vec2 a;
        Vec2 b;
        float tolerance;
        bool expected;
    };
    // The values are exact in binary, so rounding cannot blur the bounds. A distance of 0.5 passes
    // with tolerance 0.5, while 2.5625 and 0.4375 are each 0.5625 away and fail. One component out
    // of range is enough to fail.
    const std::vector<FuzzyCase> fuzzy = {
        {{1, 2}, {1, 2}, 0, true},
        {{1, 2}, {1, std::nextafter(2.0f, 3.0f)}, 0, false}, // tolerance 0 is exact
        {{1, 2}, {1.5f, 1.5f}, 0.5f, true},                   // both bounds included
        {{1, 2}, {0.5f, 2.5f}, 0.5f, true},
        {{1, 2}, {1.5f, 2.5625f}, 0.5f, false},
        {{1, 2}, {0.4375f, 2}, 0.5f, false},
    };
    for (const auto& c : fuzzy)
        EXPECT_EQ(c.a.fuzzyEquals(c.b, c.tolerance), c.expected) << c.b.x << "," << c.b.y << " tol " << c.tolerance;
}

TEST(Vec2Angle, SignedAngleTable)
{
    struct Case {
        Vec2 from;
        Vec2 to;
        float expected;
    };
    // The angle runs from the first vector to the second, so swapping them changes its sign, as
    // the first two rows show. From {1, 0} to {-1, 1} is a turn of 135 degrees, or 3/4 of pi.
    const std::vector<Case> cases = {
        {{1, 0}, {0, 1}, kVecPi / 2},    // counter-clockwise is positive
        {{0, 1}, {1, 0}, -kVecPi / 2},
        {{3, 0}, {0, 5}, kVecPi / 2},    // lengths do not matter
        {{1, 1}, {-1, 1}, kVecPi / 2},
        {{1, 0}, {-1, 1}, 3 * kVecPi / 4},
        {{1, 0}, {1, -1}, -kVecPi / 4},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.from.getAngle(c.to), c.expected, 1e-6f) << c.from.x << "," << c.from.y << " -> " << c.to.x
                                                               << "," << c.to.y;

    // Parallel and nearly parallel vectors give exactly 0, never a tiny noise angle.
    const std::vector<std::pair<Vec2, Vec2>> parallel = {
        {{1, 1}, {2, 2}},
        {{3, 7}, {6, 14}},
        {{1, 0}, {1, 1e-8f}},
        {{0.1f, 0.3f}, {0.2f, 0.6f}},
    };
    // The bit comparison demands positive zero: -0.0f is refused as well as a tiny angle. In the
    // row with 1e-8f the vectors are not strictly parallel, yet the result still has to snap to 0.
    for (const auto& p : parallel) {
        const float a = p.first.getAngle(p.second);
        EXPECT_TRUE(sameBits(a, 0.0f)) << a;
    }
    // For opposite vectors both +pi and -pi describe the same turn, so only the size is checked.
    EXPECT_NEAR(std::fabs(Vec2(1, 0).getAngle(Vec2(-1, 0))), kVecPi, 1e-6f);
}

TEST(VecAngle, UnsignedAngleTableAcrossTypes)
{
    struct Case {
        Vec4 a;
        Vec4 b;
        float expected;
    };
    // The w of these is 0, so Vec2/Vec3/Vec4 must agree.
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}, kVecPi / 2}, // the bias keeps atan2 defined
        {{1, 0, 0, 0}, {-1, 0, 0, 0}, kVecPi},
        {{1, 0, 0, 0}, {1, 0, 0, 0}, 0},
        {{1, 0, 0, 0}, {0, -1, 0, 0}, kVecPi / 2}, // unsigned
        {{2, 0, 0, 0}, {1, 1, 0, 0}, kVecPi / 4},
    };
    // Each row is cut down to two and three components. The dropped ones are 0, so the three
    // implementations have to give the same angle.
    for (const auto& c : cases) {
        EXPECT_NEAR(Vec2::angle(Vec2(c.a.x, c.a.y), Vec2(c.b.x, c.b.y)), c.expected, 1e-6f);
        EXPECT_NEAR(Vec3::angle(Vec3(c.a.x, c.a.y, c.a.z), Vec3(c.b.x, c.b.y, c.b.z)), c.expected, 1e-6f);
        EXPECT_NEAR(Vec4::angle(c.a, c.b), c.expected, 1e-6f);
    }
    // The dot product is 1 and the lengths are 1 and the square root of 2, so the cosine is about
    // 0.707 and the angle is pi/4.
    EXPECT_NEAR(Vec3::angle(Vec3(0, 0, 1), Vec3(0, 1, 1)), kVecPi / 4, 1e-6f);
    // Vec4's angle is that between quaternion-like 4-vectors: w takes part in the dot product.
    EXPECT_NEAR(Vec4::angle(Vec4(0, 0, 0, 1), Vec4(0, 0, 1, 1)), kVecPi / 4, 1e-6f);
    // These two share no non-zero component, so the dot product is 0 and the angle a right one.
    EXPECT_NEAR(Vec4::angle(Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 0)), kVecPi / 2, 1e-6f);
}

TEST(Vec2Rotate, AboutOriginAndAboutPivot)
{
    struct Case {
        Vec2 v;
        Vec2 pivot;
        float angle;
        Vec2 expected;
    };
    // Rotation acts on the offset from the pivot. For {2, 1} about {1, 1} the offset is {1, 0};
    // half a turn makes it {-1, 0}, and adding the pivot back gives {0, 1}. A point that lies on
    // its pivot stays there whatever the angle.
    const std::vector<Case> cases = {
        {{1, 0}, {0, 0}, kVecPi / 2, {0, 1}},
        {{0, 1}, {0, 0}, kVecPi / 2, {-1, 0}},
        {{2, 1}, {1, 1}, kVecPi, {0, 1}},
        {{1, 2}, {1, 1}, -kVecPi / 2, {2, 1}},
        {{5, 5}, {5, 5}, 1.0f, {5, 5}},
        {{3, 4}, {0, 0}, 0.0f, {3, 4}},
    };
    for (const auto& c : cases) {
        Vec2 r = c.v;
        r.rotate(c.pivot, c.angle);
        // The sine and cosine of a float pi are not exactly 0 and -1, so the results are compared
        // within a tolerance.
        EXPECT_NEAR(r.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(r.y, c.expected.y, 1e-6f);

        // rotateByAngle is called on a const vector and must return the same point as rotate while
        // leaving its source unchanged.
        const Vec2 source = c.v;
        const Vec2 q = source.rotateByAngle(c.pivot, c.angle);
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f);
        EXPECT_EQ(source, c.v);
    }
}

// Lines and segments: one row per geometric situation, checked against every predicate.
TEST(Vec2Segments, IntersectionAndOverlapTable)
{
    // S and T are positions along AB and CD: the meeting point is A + S * (B - A) and also C + T *
    // (D - C). The segments themselves meet only when both values lie from 0 to 1, ends included.
    struct Case {
        const char* name;
        Vec2 A, B, C, D;
        bool lineIntersect;
        float S, T;  // checked when lineIntersect
        bool segmentIntersect;
        // True only for separate lines with the same direction. Lines that coincide count as
        // overlapping instead, so parallel and lineOverlap are never both true in a row.
        bool parallel;
        bool lineOverlap;
        bool segmentOverlap;
        Vec2 overlapStart, overlapEnd; // checked when segmentOverlap
        // Where the infinite lines meet, even outside the segments. It is {0, 0} in the rows where
        // there is no single meeting point.
        Vec2 point;
    };
    // In the row that meets beyond the segments, S = 2 puts the point at {2, 0}, past B, so the
    // lines intersect but the segments do not. Collinear rows report no intersection even when
    // they share points; overlap covers them. A shared stretch is given from its lower to its
    // higher end: CD running from 3 to 1 yields 1 to 3. A line whose two points coincide has no
    // direction, so every predicate is false.
    const std::vector<Case> cases = {
        {"crossing X", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, 0.5f, 0.5f, true, false, false, false, {}, {}, {1, 1}},
        {"touch at end points", {0, 0}, {1, 1}, {1, 1}, {2, 0}, true, 1, 0, true, false, false, false, {}, {}, {1, 1}},
        {"T junction", {0, 0}, {2, 0}, {1, 0}, {1, 1}, true, 0.5f, 0, true, false, false, false, {}, {}, {1, 0}},
        {"lines meet beyond the segments", {0, 0}, {1, 0}, {2, -1}, {2, 1}, true, 2, 0.5f, false, false, false, false,
         {}, {}, {2, 0}},
        {"hit behind the start", {0, 0}, {1, 0}, {-1, -1}, {-1, 1}, true, -1, 0.5f, false, false, false, false, {}, {},
         {-1, 0}},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, 0, 0, false, true, false, false, {}, {}, {0, 0}},
        {"parallel diagonal", {0, 0}, {1, 1}, {1, 0}, {2, 1}, false, 0, 0, false, true, false, false, {}, {}, {0, 0}},
        {"collinear disjoint", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false, 0, 0, false, false, true, false, {}, {}, {0, 0}},
        {"collinear overlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, 0, 0, false, false, true, true, {1, 0}, {2, 0},
         {0, 0}},
        {"collinear contained, reversed", {0, 0}, {4, 0}, {3, 0}, {1, 0}, false, 0, 0, false, false, true, true, {1, 0},
         {3, 0}, {0, 0}},
        {"collinear sharing one point", {0, 0}, {1, 0}, {1, 0}, {2, 0}, false, 0, 0, false, false, true, true, {1, 0},
         {1, 0}, {0, 0}},
        {"vertical collinear", {0, 0}, {0, 2}, {0, 1}, {0, 3}, false, 0, 0, false, false, true, true, {0, 1}, {0, 2},
         {0, 0}},
        {"diagonal collinear", {0, 0}, {2, 2}, {3, 3}, {1, 1}, false, 0, 0, false, false, true, true, {1, 1}, {2, 2},
         {0, 0}},
        {"first line undefined", {1, 1}, {1, 1}, {0, 0}, {2, 2}, false, 0, 0, false, false, false, false, {}, {},
         {0, 0}},
        {"second line undefined", {0, 0}, {2, 2}, {1, 1}, {1, 1}, false, 0, 0, false, false, false, false, {}, {},
         {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No row expects -99, so a value that is still -99 shows that the call did not write to
        // it.
        float s = -99, t = -99;
        EXPECT_EQ(Vec2::isLineIntersect(c.A, c.B, c.C, c.D, &s, &t), c.lineIntersect);
        if (c.lineIntersect) {
            EXPECT_FLOAT_EQ(s, c.S);
            EXPECT_FLOAT_EQ(t, c.T);
        } else {
            EXPECT_EQ(s, -99); // outputs untouched on failure
            EXPECT_EQ(t, -99);
        }
        EXPECT_EQ(Vec2::isLineIntersect(c.A, c.B, c.C, c.D), c.lineIntersect); // outputs are optional
        EXPECT_EQ(Vec2::isSegmentIntersect(c.A, c.B, c.C, c.D), c.segmentIntersect);
        EXPECT_EQ(Vec2::isLineParallel(c.A, c.B, c.C, c.D), c.parallel);
        EXPECT_EQ(Vec2::isLineOverlap(c.A, c.B, c.C, c.D), c.lineOverlap);

        // The start and end are compared only when an overlap is expected; the second call shows
        // that both pointers may be left out.
        Vec2 start(-99, -99), end(-99, -99);
        EXPECT_EQ(Vec2::isSegmentOverlap(c.A, c.B, c.C, c.D, &start, &end), c.segmentOverlap);
        EXPECT_EQ(Vec2::isSegmentOverlap(c.A, c.B, c.C, c.D), c.segmentOverlap);
        if (c.segmentOverlap) {
            EXPECT_EQ(start, c.overlapStart);
            EXPECT_EQ(end, c.overlapEnd);
        }

        // Without a single meeting point the result is the zero vector, which is also a possible
        // real answer. A caller that has to tell them apart needs isLineIntersect.
        const Vec2 p = Vec2::getIntersectPoint(c.A, c.B, c.C, c.D);
        EXPECT_NEAR(p.x, c.point.x, 1e-6f);
        EXPECT_NEAR(p.y, c.point.y, 1e-6f);
    }
    // The four points form two vectors, B - A and D - C. For (1, 0) and (0, 1) the product is 1*1
    // - 0*0 = 1, and exchanging the vectors negates it.
    EXPECT_FLOAT_EQ(zcore::crossProduct2Vector(Vec2(0, 0), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1)), 1.0f);
    EXPECT_FLOAT_EQ(zcore::crossProduct2Vector(Vec2(0, 0), Vec2(0, 1), Vec2(0, 0), Vec2(1, 0)), -1.0f);
}

TEST(Vec2Segments, OneDimensionOverlapTable)
{
    struct Case {
        float A, B, C, D;
        bool overlap;
        float S, E;
    };
    // The overlap runs from the larger of the two lower ends to the smaller of the two upper ends.
    // For 2, 0 and 3, 1 the ranges are 0 to 2 and 1 to 3, giving 1 to 2. Ranges that only touch
    // give a single point, so S equals E.
    const std::vector<Case> cases = {
        {0, 2, 1, 3, true, 1, 2},
        {2, 0, 3, 1, true, 1, 2},  // end points in either order
        {1, 3, 0, 2, true, 1, 2},
        {0, 4, 1, 2, true, 1, 2},  // second inside first
        {1, 2, 0, 4, true, 1, 2},  // first inside second
        {0, 1, 1, 2, true, 1, 1},  // touching ends overlap in one point
        {1, 2, 0, 1, true, 1, 1},
        {0, 1, 2, 3, false, 0, 0},
        {2, 3, 0, 1, false, 0, 0},
        {5, 5, 5, 5, true, 5, 5},
    };
    for (const auto& c : cases) {
        float s = -99, e = -99;
        EXPECT_EQ(zcore::isOneDimensionSegmentOverlap(c.A, c.B, c.C, c.D, &s, &e), c.overlap)
            << c.A << " " << c.B << " " << c.C << " " << c.D;
        // The zeros in the rows without overlap are only fillers, so S and E are not compared
        // there.
        if (c.overlap) {
            EXPECT_EQ(s, c.S) << c.A << " " << c.B << " " << c.C << " " << c.D;
            EXPECT_EQ(e, c.E) << c.A << " " << c.B << " " << c.C << " " << c.D;
        }
        EXPECT_EQ(zcore::isOneDimensionSegmentOverlap(c.A, c.B, c.C, c.D, nullptr, nullptr), c.overlap);
    }
}

TEST(VecColor, FromColorByteOrder)
{
    struct Case4 {
        unsigned int packed;
        Vec4 expected;
    };
    // From the highest byte down the order is red, green, blue, alpha, each divided by 255. In
    // 0xFF000080 red is 255/255 = 1 and alpha is 0x80 = 128, giving 128/255.
    const std::vector<Case4> cases4 = {
        {0xFF000080u, {1, 0, 0, 128 / 255.0f}},
        {0x00FF0000u, {0, 1, 0, 0}},
        {0x0000FF00u, {0, 0, 1, 0}},
        {0x000000FFu, {0, 0, 0, 1}},
        {0x336699CCu, {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 0xCC / 255.0f}},
    };
    for (const auto& c : cases4)
        EXPECT_EQ(Vec4::fromColor(c.packed), c.expected) << std::hex << c.packed;

    struct Case3 {
        unsigned int packed;
        Vec3 expected;
    };
    // Without alpha, red moves down to bits 16 to 23, so the same number means different colours
    // to the two types. 65280 is 0x00FF00, pure green.
    const std::vector<Case3> cases3 = {
        {65280u, {0, 1, 0}},
        {0xFF0000u, {1, 0, 0}},
        {0x0000FFu, {0, 0, 1}},
        {0xAB00FF00u, {0, 1, 0}}, // the top byte is ignored
        {0x336699u, {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f}},
    };
    for (const auto& c : cases3)
        EXPECT_EQ(Vec3::fromColor(c.packed), c.expected) << std::hex << c.packed;
}

TEST(VecClamp, MinFirstThenMax)
{
    Vec2 v(5, -5);
    v.clamp(Vec2(0, 0), Vec2(1, 1));
    EXPECT_EQ(v, Vec2(1, 0));

    // min above max: the component ends at max.
    Vec2 inverted(0.5f, 10);
    // The order decides the result here: 0.5 is first raised to 2 and then lowered to 1. Applying
    // max first would leave 2.
    inverted.clamp(Vec2(2, 2), Vec2(1, 1));
    EXPECT_EQ(inverted, Vec2(1, 1));

    Vec3 d3;
    Vec3::clamp(Vec3(-1, 0.5f, 9), Vec3(0, 0, 0), Vec3(1, 1, 1), &d3);
    EXPECT_EQ(d3, Vec3(0, 0.5f, 1));
    Vec4 d4;
    // Raising to min gives 3 in each component; max then lowers the first and third to 2 and
    // leaves the others, whose limit is 4.
    Vec4::clamp(Vec4(0, 0, 0, 0), Vec4(3, 3, 3, 3), Vec4(2, 4, 2, 4), &d4);
    EXPECT_EQ(d4, Vec4(2, 3, 2, 3));
}

TEST(Vec3Ops, CrossIsRightHandedAndAliasSafe)
{
    struct Case {
        Vec3 a, b, expected;
    };
    // For {1, 2, 3} and {4, 5, 6} the components are 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 =
    // -3. Exchanging the operands flips the sign, and parallel vectors give zero.
    const std::vector<Case> cases = {
        {Vec3::UNIT_X, Vec3::UNIT_Y, Vec3::UNIT_Z},
        {Vec3::UNIT_Y, Vec3::UNIT_Z, Vec3::UNIT_X},
        {Vec3::UNIT_Z, Vec3::UNIT_X, Vec3::UNIT_Y},
        {Vec3::UNIT_Y, Vec3::UNIT_X, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {{2, 2, 2}, {1, 1, 1}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        Vec3 dst;
        Vec3::cross(c.a, c.b, &dst);
        EXPECT_EQ(dst, c.expected);
        Vec3 inPlace = c.a;
        inPlace.cross(c.b);
        EXPECT_EQ(inPlace, c.expected);
        // The destination is also the first operand, so no component may be stored while it is
        // still needed. With {1, 2, 3} and {4, 5, 6}, storing x = -3 too early would make y 3*4 -
        // (-3)*6 = 30 instead of 6.
        Vec3 alias = c.a;
        Vec3::cross(alias, c.b, &alias);
        EXPECT_EQ(alias, c.expected);
    }
}

TEST(Vec3Ops, SmoothEasesOnlyForPositiveTime)
{
    struct Case {
        float elapsed, response;
        Vec3 expected;
    };
    // The expected values are the target times elapsed / (elapsed + response): 1/2 of 10 is 5, and
    // 3/4 of 10 is 7.5. A response of 0 reaches the target in one step. For elapsed -1 and
    // response 1 that divisor would be 0, but time that is not positive leaves the vector as it
    // was.
    const std::vector<Case> cases = {
        {0, 1, {0, 0, 0}},
        {-1, 1, {0, 0, 0}},
        {1, 1, {5, -2, 1}},
        {3, 1, {7.5f, -3, 1.5f}},
        {1, 0, {10, -4, 2}},
    };
    for (const auto& c : cases) {
        Vec3 v;
        v.smooth(Vec3(10, -4, 2), c.elapsed, c.response);
        EXPECT_EQ(v, c.expected) << c.elapsed << " " << c.response;
    }
}

TEST(VecMetrics, DotLengthAndDistance)
{
    EXPECT_FLOAT_EQ(Vec2::dot(Vec2(1, 2), Vec2(3, 4)), 11);
    EXPECT_FLOAT_EQ(Vec3(1, 2, 3).dot(Vec3(4, 5, 6)), 32);
    EXPECT_FLOAT_EQ(Vec4(1, 2, 3, 4).dot(Vec4(1, 1, 1, 1)), 10); // w takes part
    EXPECT_FLOAT_EQ(Vec4::dot(Vec4(0, 0, 0, 2), Vec4(0, 0, 0, 3)), 6);
    EXPECT_FLOAT_EQ(Vec2(3, 4).length(), 5);
    EXPECT_FLOAT_EQ(Vec4(1, 1, 1, 1).length(), 2);
    // The squares are 1 + 4 + 4 + 16 = 25, so w counts towards the length as well.
    EXPECT_FLOAT_EQ(Vec4(1, 2, 2, 4).lengthSquared(), 25);
    EXPECT_FLOAT_EQ(Vec2(1, 1).distance(Vec2(4, 5)), 5);
    // The differences are 0, 3 and 4, which gives a distance of 5 and a squared distance of 25.
    EXPECT_FLOAT_EQ(Vec3(1, 1, 1).distance(Vec3(1, 4, 5)), 5);
    EXPECT_FLOAT_EQ(Vec3(1, 1, 1).distanceSquared(Vec3(1, 4, 5)), 25);
    EXPECT_FLOAT_EQ(Vec4(0, 0, 0, 1).distance(Vec4(0, 0, 0, -1)), 2);
    EXPECT_FLOAT_EQ(Vec4(0, 0, 0, 1).distanceSquared(Vec4(0, 0, 0, -1)), 4);
}

TEST(Vec4Ops, InPlaceArithmeticAndPredicates)
{
    // The same vector passes through each step, so every expected value builds on the previous
    // one. The subtraction leaves x at 0 on purpose for the negation further down.
    Vec4 v(1, 2, 3, 4);
    v.add(Vec4(1, 1, 1, 1));
    EXPECT_EQ(v, Vec4(2, 3, 4, 5));
    v.subtract(Vec4(2, 2, 2, 2));
    EXPECT_EQ(v, Vec4(0, 1, 2, 3));
    v.scale(2);
    EXPECT_EQ(v, Vec4(0, 2, 4, 6));
    v.negate();
    EXPECT_EQ(v, Vec4(-0.0f, -2, -4, -6));
    // Negation has to flip the sign bit. Computing 0 - x would give positive zero here, and the
    // comparison above could not tell the difference.
    EXPECT_TRUE(sameBits(v.x, -0.0f));

    Vec4 dst;
    Vec4::add(Vec4(1, 2, 3, 4), Vec4(4, 3, 2, 1), &dst);
    EXPECT_EQ(dst, Vec4(5, 5, 5, 5));
    // dst still holds the sum from before, so the call must overwrite each component and not
    // accumulate into it.
    Vec4::subtract(Vec4(1, 2, 3, 4), Vec4(4, 3, 2, 1), &dst);
    EXPECT_EQ(dst, Vec4(-3, -1, 1, 3));
    Vec3 d3;
    Vec3::subtract(Vec3(1, 2, 3), Vec3(1, 1, 1), &d3);
    EXPECT_EQ(d3, Vec3(0, 1, 2));
    Vec2 d2;
    Vec2::add(Vec2(1, 2), Vec2(3, 4), &d2);
    EXPECT_EQ(d2, Vec2(4, 6));

    // Both predicates compare without a tolerance: negative zero is zero, but 1e-30f is not, and a
    // value just below 1 is not one.
    EXPECT_TRUE(Vec4::ZERO.isZero());
    EXPECT_TRUE(Vec4(-0.0f, 0, 0, 0).isZero());
    EXPECT_FALSE(Vec4(0, 0, 0, 1e-30f).isZero());
    EXPECT_TRUE(Vec4::ONE.isOne());
    EXPECT_FALSE(Vec4(1, 1, 1, 0.9999999f).isOne());

    // The colour lerp used by fades.
    const Vec4 mid = Vec4(0, 0, 0, 1).lerp(Vec4(1, 0.5f, 0, 0), 0.5f);
    // Each component moves halfway: y goes from 0 to 0.5 and stops at 0.25, while w falls from 1
    // to 0.5.
    EXPECT_EQ(mid, Vec4(0.5f, 0.25f, 0, 0.5f));
    EXPECT_EQ(Vec3(0, 0, 0).lerp(Vec3(2, 4, 6), 0.25f), Vec3(0.5f, 1, 1.5f));
}

} // namespace
