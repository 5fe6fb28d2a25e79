/*
 * Checks the 2D geometry layer with GoogleTest: sizes and rectangles, their parsing from text,
 * affine and 4x4 transforms, and the widening of a polyline into a triangle strip. Most tests put
 * hand-computable numbers through a function and compare the result, often from tables whose
 * failure messages print the offending input. Transforms are also checked against each other, by
 * undoing one with its inverse or by mapping the same point through both matrix forms. Tests share
 * no mutable state, so they can run in any order; the common checks sit in small helper functions.
 * The choice between exact, ULP-based and absolute comparison matters, because several cases
 * differ by only a few float steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Foundation/Core/AffineTransform.h"
#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Mat4.h"

using zcore::AffineTransform;
using zcore::Rect;
using zcore::Size;
using zcore::Vec2;

namespace {

// EXPECT_FLOAT_EQ allows 4 ULPs, which around zero is practically no slack. Results that carry
// trigonometric rounding, such as a rotated box, therefore need EXPECT_NEAR instead of this
// helper.
void expectRect(const Rect& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

TEST(GeometrySize, EqualsUsesStrictMachineEpsilon)
{
    // The limit is 2^-23, about 1.19e-7, as an absolute difference: 1e-7 stays below it and 2e-7
    // does not. Comparing against zero keeps such tiny differences from being rounded away.
    EXPECT_TRUE(Size(0, 0).equals(Size(1e-7f, 0)));
    EXPECT_FALSE(Size(0, 0).equals(Size(2e-7f, 0)));
    EXPECT_FALSE(Size(0, 0).equals(Size(0, 2e-7f)));
    // A difference of exactly 2^-23 is already unequal.
    EXPECT_FALSE(Size(1, 0).equals(Size(1 + 1.1920928955078125e-7f, 0)));
    // Every ordered comparison with NaN is false, so equality has to be accepted on "difference <
    // epsilon". A test that rejects on "difference > epsilon" would let NaN through as equal.
    EXPECT_FALSE(Size(0, 0).equals(Size(std::numeric_limits<float>::quiet_NaN(), 0)));
}

TEST(GeometrySize, ArithmeticAndVecConversion)
{
    const Size s = Size(3, 4) + Size(1, 2) - Size(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(s.width, 3.5f);
    EXPECT_FLOAT_EQ(s.height, 5.5f);
    const Size scaled = Size(3, 4) * 2 / 4;
    EXPECT_FLOAT_EQ(scaled.width, 1.5f);
    EXPECT_FLOAT_EQ(scaled.height, 2.0f);
    // Division follows IEEE rules and is not guarded: the quotient is an infinity that keeps the
    // sign of each component.
    const Size byZero = Size(1, -1) / 0.0f;
    EXPECT_TRUE(std::isinf(byZero.width) && byZero.width > 0);
    EXPECT_TRUE(std::isinf(byZero.height) && byZero.height < 0);

    Size fromVec(Vec2(7, 8));
    EXPECT_EQ(fromVec.width, 7);
    EXPECT_EQ(fromVec.height, 8);
    fromVec = Vec2(9, 10);
    EXPECT_EQ(fromVec.width, 9);
    EXPECT_EQ(fromVec.height, 10);
}

TEST(GeometryRect, ContainsPointIncludesAllEdges)
{
    const Rect r(0, 0, 10, 10);
    // The rectangle is closed on all four sides, so a point exactly on an edge or corner is
    // inside. The outside cases miss by as little as 0.0001, which rules out a generous tolerance
    // in the comparison.
    const std::vector<std::pair<Vec2, bool>> cases = {
        {{10, 10}, true},   {{0, 0}, true},       {{0, 10}, true},        {{10, 0}, true},  {{5, 5}, true},
        {{10.0001f, 5}, false}, {{-0.0001f, 5}, false}, {{5, 10.001f}, false}, {{5, -0.001f}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.containsPoint(c.first), c.second) << c.first.x << "," << c.first.y;
    }
}

TEST(GeometryRect, IntersectsRectCountsSharedEdgesAndCorners)
{
    const Rect r(0, 0, 10, 10);
    struct Case {
        Rect other;
        bool expected;
    };
    const std::vector<Case> cases = {
        {Rect(10, 0, 5, 5), true},        // shared edge on the right
        {Rect(-5, -5, 5, 5), true},       // shared corner
        {Rect(2, 2, 1, 1), true},         // inside
        {Rect(-5, -5, 20, 20), true},     // around
        {Rect(10.001f, 0, 5, 5), false},  // a gap on the right
        {Rect(0, -5.001f, 5, 5), false},  // a gap below
        {Rect(0, 10.001f, 5, 5), false},  // a gap above
        {Rect(-5.001f, 0, 5, 5), false},  // a gap on the left
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.intersectsRect(c.other), c.expected) << c.other.origin.x << "," << c.other.origin.y;
        // The relation has to be symmetric, so each case is also asked from the other rectangle's
        // side. This also covers containment both ways round.
        EXPECT_EQ(c.other.intersectsRect(r), c.expected) << "reversed " << c.other.origin.x;
    }
}

TEST(GeometryRect, IntersectsCircleTestsTheCornerDistance)
{
    const Rect r(0, 0, 10, 10);
    struct Case {
        Vec2 center;
        float radius;
        bool expected;
    };
    // What counts is the distance from the centre to the nearest point of the rectangle, and
    // touching is a hit. From (12, 12) that point is the corner (10, 10), at sqrt(2*2 + 2*2) =
    // 2.83. A test on the bounding box of the circle would wrongly accept radius 2.8, as 12 - 2.8
    // = 9.2 lies within the rectangle on both axes.
    const std::vector<Case> cases = {
        {{12, 12}, 2.8f, false}, // corner distance is about 2.83
        {{12, 12}, 2.9f, true},
        {{15, 5}, 5.0f, true},   // touches the right edge
        {{15.01f, 5}, 5.0f, false},
        {{5, 5}, 0.1f, true},    // inside
        {{5, -3}, 2.9f, false},  // below, out of reach
        {{5, -3}, 3.0f, true},
        {{-2, 12}, 2.9f, true},  // top-left corner
        {{-2, 12}, 2.8f, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.intersectsCircle(c.center, c.radius), c.expected)
            << c.center.x << "," << c.center.y << " r " << c.radius;
    }
}

TEST(GeometryRect, UnionOrdersEdgesWhileMergeTakesSizesAsTheyAre)
{
    // A negative size makes this rectangle cover 5 to 10 on both axes. Union sorts the edges
    // first, so with the unit square it spans 0 to 10.
    const Rect flipped(10, 10, -5, -5);
    const Rect unit(0, 0, 1, 1);
    expectRect(flipped.unionWithRect(unit), 0, 0, 10, 10);
    expectRect(unit.unionWithRect(flipped), 0, 0, 10, 10);
    expectRect(flipped, 10, 10, -5, -5); // union leaves this alone

    Rect merged = flipped;
    merged.merge(unit);
    // Merge takes origin + size as the far edge without sorting: max(10 - 5, 0 + 1) = 5, and the
    // near edge is min(10, 0) = 0. The result is 5 wide where the union is 10 wide.
    expectRect(merged, 0, 0, 5, 5);

    // With positive sizes merge gives the ordinary bounding box: x runs from 1 to 6 and y from -1
    // to 3, hence width 5 and height 4.
    Rect plain(1, 1, 2, 2);
    plain.merge(Rect(5, -1, 1, 1));
    expectRect(plain, 1, -1, 5, 4);
}

TEST(GeometryRect, AccessorsAndEquals)
{
    const Rect r(1, 2, 4, 6);
    EXPECT_EQ(r.getMinX(), 1);
    EXPECT_EQ(r.getMidX(), 3);
    EXPECT_EQ(r.getMaxX(), 5);
    EXPECT_EQ(r.getMinY(), 2);
    EXPECT_EQ(r.getMidY(), 5);
    EXPECT_EQ(r.getMaxY(), 8);
    EXPECT_TRUE(r.equals(Rect(Vec2(1, 2), Size(4, 6 + 1e-7f))));
    EXPECT_FALSE(r.equals(Rect(1, 2, 4, 6.001f)));
    EXPECT_FALSE(r.equals(Rect(1.001f, 2, 4, 6)));
    EXPECT_TRUE(Rect().equals(Rect::ZERO));
}

// One input with the point expected from it. Text that is refused yields (0, 0), so a caller
// cannot tell it from a valid "{0,0}".
struct PointTextCase {
    const char* text;
    float x, y;
};

TEST(GeometryText, PointFromString)
{
    const std::vector<PointTextCase> cases = {
        {"{1.5, -2}", 1.5f, -2},
        {"{3,4}", 3, 4},
        {"  {3,4} tail", 3, 4},  // text outside the braces is ignored
        {"{1e2,0x10}", 100, 16}, // the C number reader
        {"{12abc,7}", 12, 7},    // reading stops at the first stray character
        {"{1.5}", 0, 0},
        {"{,2}", 0, 0},
        {"{1,}", 0, 0},
        {"{1,2,3}", 0, 0},
        {"}{1,2}", 0, 0},
        {"{{1,2}}", 0, 0},
        {"{}", 0, 0},
        {"{1,2", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        const Vec2 p = zcore::PointFromString(c.text);
        EXPECT_FLOAT_EQ(p.x, c.x) << "'" << c.text << "'";
        EXPECT_FLOAT_EQ(p.y, c.y) << "'" << c.text << "'";
    }
}

TEST(GeometryText, SizeFromStringKeepsSevenDecimals)
{
    const Size s = zcore::SizeFromString("{0.123456789,1}");
    // Digits after the seventh decimal are cut off, not rounded. The comparisons here are exact on
    // purpose: 0.9999999f is only two float steps below 1, so EXPECT_FLOAT_EQ would accept the
    // rounded value too.
    EXPECT_EQ(s.width, 0.1234567f);
    EXPECT_NE(s.width, 0.123456789f);
    EXPECT_EQ(s.height, 1.0f);

    // A rounding reader would give 0.99999999 -> 1.
    EXPECT_EQ(zcore::SizeFromString("{0.99999999,2}").width, 0.9999999f);
    EXPECT_TRUE(zcore::SizeFromString("{3}").equals(Size::ZERO));
    EXPECT_TRUE(zcore::SizeFromString("{{3,4}}").equals(Size::ZERO));
}

// One input with the rectangle expected from it. A single malformed pair spoils the whole text:
// the good half is not kept, and the result is Rect::ZERO.
struct RectTextCase {
    const char* text;
    Rect expected;
};

TEST(GeometryText, RectFromString)
{
    const std::vector<RectTextCase> cases = {
        {"{{1,2},{3,4}}", Rect(1, 2, 3, 4)},
        {"{{-1.5,2.25},{30,0.5}}", Rect(-1.5f, 2.25f, 30, 0.5f)},
        {" {{ 1.5 , 2 } , { 3 , 4 }} ", Rect(1.5f, 2, 3, 4)},
        {"{{0.123456789,2},{3,4}}", Rect(0.1234567f, 2, 3, 4)},
        {"{{1,2},{3}}", Rect::ZERO},
        {"{{1},{3,4}}", Rect::ZERO},
        {"{1,2}", Rect::ZERO},
        {"{{1,2}{3,4}}", Rect::ZERO},   // no comma between the pairs
        {"{{1,2},{3,4}", Rect::ZERO},   // only two closing braces
        {"}}}{{1,2},{3,4}}", Rect::ZERO}, // closing braces before the opening one
        {"", Rect::ZERO},
    };
    for (const auto& c : cases) {
        const Rect r = zcore::RectFromString(c.text);
        // Fields are compared exactly instead of through Rect::equals. 0.123456789 and 0.1234567
        // differ by about 9e-8, which is under the epsilon of equals, so a reader that kept all
        // the digits would go unnoticed.
        EXPECT_EQ(r.origin.x, c.expected.origin.x) << "'" << c.text << "'";
        EXPECT_EQ(r.origin.y, c.expected.origin.y) << "'" << c.text << "'";
        EXPECT_EQ(r.size.width, c.expected.size.width) << "'" << c.text << "'";
        EXPECT_EQ(r.size.height, c.expected.size.height) << "'" << c.text << "'";
    }
}

// Uses an absolute tolerance, since inverted coefficients may carry small rounding errors and
// several expected values are zero, where a ULP-based check leaves no room.
void expectTransform(const AffineTransform& t, float a, float b, float c, float d, float tx, float ty)
{
    EXPECT_NEAR(t.a, a, 1e-6);
    EXPECT_NEAR(t.b, b, 1e-6);
    EXPECT_NEAR(t.c, c, 1e-6);
    EXPECT_NEAR(t.d, d, 1e-6);
    EXPECT_NEAR(t.tx, tx, 1e-6);
    EXPECT_NEAR(t.ty, ty, 1e-6);
}

TEST(GeometryAffine, InvertUndoesTheTransform)
{
    // Forward is x -> 2x + 2 and y -> 4y + 4, so backward is 0.5x - 1 and 0.25y - 1. The inverse
    // translation is therefore scaled as well, not just negated.
    const AffineTransform t = zcore::__CCAffineTransformMake(2, 0, 0, 4, 2, 4);
    const AffineTransform inverse = zcore::AffineTransformInvert(t);
    expectTransform(inverse, 0.5f, 0, 0, 0.25f, -1, -1);

    // All six coefficients are non-zero, so the off-diagonal terms count too. The determinant is
    // 1.5 * 2 - 0.5 * (-0.25) = 3.125, well away from zero, which keeps the round trip accurate.
    const AffineTransform skewed = zcore::__CCAffineTransformMake(1.5f, 0.5f, -0.25f, 2, 3, -7);
    const Vec2 p(4, -9);
    const Vec2 back = zcore::__CCPointApplyAffineTransform(
        zcore::__CCPointApplyAffineTransform(p, skewed), zcore::AffineTransformInvert(skewed));
    EXPECT_NEAR(back.x, p.x, 1e-5);
    EXPECT_NEAR(back.y, p.y, 1e-5);

    // The determinant is 1 * 4 - 2 * 2 = 0. Inversion reports no error; a non-finite coefficient
    // is the only sign checked here.
    const AffineTransform singular = zcore::AffineTransformInvert(zcore::__CCAffineTransformMake(1, 2, 2, 4, 0, 0));
    EXPECT_FALSE(std::isfinite(singular.a));
}

TEST(GeometryAffine, CompositionOrder)
{
    // The translation happens before the scale: (0, 0) -> (1, 0) -> (2, 0).
    const AffineTransform scaled = zcore::AffineTransformScale(AffineTransform::IDENTITY, 2, 3);
    const AffineTransform moved = zcore::AffineTransformTranslate(scaled, 1, 1);
    const Vec2 p = zcore::__CCPointApplyAffineTransform(Vec2(0, 0), moved);
    EXPECT_FLOAT_EQ(p.x, 2);
    EXPECT_FLOAT_EQ(p.y, 3);

    // Concat(t1, t2) applies t1 first.
    const AffineTransform shift = zcore::__CCAffineTransformMake(1, 0, 0, 1, 5, 0);
    const AffineTransform twice = zcore::__CCAffineTransformMake(2, 0, 0, 2, 0, 0);
    // (1, 1) is shifted to (6, 1) and then doubled to (12, 2). The opposite order would give (7,
    // 2).
    const Vec2 q = zcore::__CCPointApplyAffineTransform(Vec2(1, 1), zcore::AffineTransformConcat(shift, twice));
    EXPECT_FLOAT_EQ(q.x, 12);
    EXPECT_FLOAT_EQ(q.y, 2);

    // Rotation by a positive angle turns counter-clockwise.
    const AffineTransform turned = zcore::AffineTransformRotate(AffineTransform::IDENTITY, static_cast<float>(M_PI / 2));
    const Vec2 r = zcore::__CCPointApplyAffineTransform(Vec2(1, 0), turned);
    // The float nearest to pi/2 is not exact, so its cosine is a tiny non-zero number and x needs
    // an absolute tolerance.
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6);

    // Sizes ignore the translation.
    const Size s = zcore::__CCSizeApplyAffineTransform(Size(3, 4), moved);
    EXPECT_FLOAT_EQ(s.width, 6);
    EXPECT_FLOAT_EQ(s.height, 12);

    EXPECT_TRUE(zcore::AffineTransformEqualToTransform(zcore::AffineTransformMakeIdentity(), AffineTransform::IDENTITY));
    // These two differ only in their translation, so the comparison must include tx and ty.
    EXPECT_FALSE(zcore::AffineTransformEqualToTransform(moved, scaled));
}

TEST(GeometryAffine, RectMappingGivesTheBoundingBox)
{
    const AffineTransform turned = zcore::AffineTransformRotate(AffineTransform::IDENTITY, static_cast<float>(M_PI / 2));
    // The corners land on (0, 0), (0, 2), (-1, 2) and (-1, 0), so the box starts at x = -1 and its
    // width and height trade places.
    const Rect r = zcore::RectApplyAffineTransform(Rect(0, 0, 2, 1), turned);
    EXPECT_NEAR(r.origin.x, -1, 1e-6);
    EXPECT_NEAR(r.origin.y, 0, 1e-6);
    EXPECT_NEAR(r.size.width, 1, 1e-6);
    EXPECT_NEAR(r.size.height, 2, 1e-6);

    // Maps x to 10 - x, so the edges 1 and 4 become 9 and 6. The left edge has to be picked anew
    // by taking the minimum, otherwise the width would come out negative.
    const AffineTransform mirrored = zcore::__CCAffineTransformMake(-1, 0, 0, 1, 10, 0);
    expectRect(zcore::RectApplyAffineTransform(Rect(1, 2, 3, 4), mirrored), 6, 2, 3, 4);
}

TEST(GeometryAffine, GLMatrixRoundTrip)
{
    float m[16];
    // The filler makes any element the conversion fails to write show up in the comparison below.
    std::fill(m, m + 16, 42.0f);
    zcore::CGAffineToGL(AffineTransform::IDENTITY, m);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m[i], zcore::Mat4::IDENTITY.m[i]) << "element " << i;
    }
    AffineTransform back{};
    zcore::GLToCGAffine(m, &back);
    EXPECT_TRUE(zcore::AffineTransformEqualToTransform(back, AffineTransform::IDENTITY));

    // Six different values, so that two coefficients swapped on the way cannot cancel out
    // unnoticed.
    const AffineTransform t = zcore::__CCAffineTransformMake(1, 2, 3, 4, 5, 6);
    zcore::CGAffineToGL(t, m);
    zcore::GLToCGAffine(m, &back);
    EXPECT_TRUE(zcore::AffineTransformEqualToTransform(back, t));

    // The 4x4 form maps points as the affine form does.
    zcore::Mat4 mat(m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14], m[3], m[7], m[11],
                    m[15]);
    // The constructor call above steps through m by fours because m is stored column by column
    // while the arguments are given row by row. Passing m in plain order would transpose the
    // matrix and move the translation out of its place.
    const Vec2 viaMatrix = zcore::PointApplyTransform(Vec2(7, -2), mat);
    const Vec2 viaAffine = zcore::__CCPointApplyAffineTransform(Vec2(7, -2), t);
    EXPECT_FLOAT_EQ(viaMatrix.x, viaAffine.x);
    EXPECT_FLOAT_EQ(viaMatrix.y, viaAffine.y);

    // Small integers stay exact in float arithmetic, so the tight epsilon of equals is enough for
    // two boxes computed along different paths.
    const Rect boxMatrix = zcore::RectApplyTransform(Rect(1, 1, 2, 3), mat);
    const Rect boxAffine = zcore::RectApplyAffineTransform(Rect(1, 1, 2, 3), t);
    EXPECT_TRUE(boxMatrix.equals(boxAffine));
}

TEST(GeometryAffine, TransformConcatMultipliesOnTheRight)
{
    zcore::Mat4 translate;
    zcore::Mat4::createTranslation(10, 0, 0, &translate);
    zcore::Mat4 turn;
    zcore::Mat4::createRotationZ(static_cast<float>(M_PI / 2), &turn);
    // translate x turn: the point is turned first, then moved.
    const Vec2 p = zcore::PointApplyTransform(Vec2(1, 0), zcore::TransformConcat(translate, turn));
    // (1, 0) turns to (0, 1) and then moves to (10, 1); moving first would end at (0, 11). Note
    // the contrast with AffineTransformConcat, where the first argument is applied first.
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);
}

TEST(GeometryPolyline, LineIntersect)
{
    float t = -1;
    // t is the position of the crossing along A to B, with 0 at A and 1 at B. Here the crossing at
    // x = 1 on a segment of length 2 gives 0.5. A value above 1 still returns true, so callers
    // that need a hit within the segment must check the range themselves.
    EXPECT_TRUE(zcore::zcVertexLineIntersect(0, 0, 2, 0, 1, -1, 1, 1, &t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_TRUE(zcore::zcVertexLineIntersect(0, 0, 0, 4, -1, 6, 1, 6, &t)); // beyond B
    EXPECT_FLOAT_EQ(t, 1.5f);
    EXPECT_FALSE(zcore::zcVertexLineIntersect(0, 0, 2, 0, 0, 1, 2, 1, &t)); // parallel
    EXPECT_FALSE(zcore::zcVertexLineIntersect(1, 1, 1, 1, 0, 0, 1, 0, &t)); // A equals B
    EXPECT_FALSE(zcore::zcVertexLineIntersect(0, 0, 1, 0, 3, 3, 3, 3, &t)); // C equals D
}

// Each quad of the strip has crossing diagonals: the band does not twist.
void expectUntwisted(const std::vector<Vec2>& v)
{
    // Vertices i and i + 1 are the two sides of one point, i + 2 and i + 3 those of the next. For
    // (0,-1), (0,1), (10,-1), (10,1) the diagonals cross at (5, 0) with t = 0.5. If one pair were
    // swapped, these lines would be the parallel long edges and have no crossing. Writing i + 3 <
    // size avoids unsigned underflow on a short or empty vector.
    for (size_t i = 0; i + 3 < v.size(); i += 2) {
        float t = -1;
        ASSERT_TRUE(zcore::zcVertexLineIntersect(v[i].x, v[i].y, v[i + 3].x, v[i + 3].y, v[i + 1].x, v[i + 1].y,
                                                 v[i + 2].x, v[i + 2].y, &t))
            << "quad " << i / 2;
        EXPECT_GE(t, 0.0f) << "quad " << i / 2;
        EXPECT_LE(t, 1.0f) << "quad " << i / 2;
    }
}

TEST(GeometryPolyline, StraightLineGivesAnUntwistedBand)
{
    const std::vector<Vec2> points = {{0, 0}, {10, 0}, {20, 0}};
    // The function writes through a raw pointer, so the caller must provide room for two vertices
    // per point beforehand.
    std::vector<Vec2> vertices(6);
    zcore::zcVertexLineToPolygon(points.data(), 2, vertices.data(), 0, 3);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(vertices[2 * i].x, points[i].x, 1e-6) << i;
        EXPECT_NEAR(vertices[2 * i + 1].x, points[i].x, 1e-6) << i;
        // The stroke is the full width: 2 puts each side 1 away from the line.
        EXPECT_NEAR(vertices[2 * i].y, -1, 1e-6) << i;
        EXPECT_NEAR(vertices[2 * i + 1].y, 1, 1e-6) << i;
    }
    expectUntwisted(vertices);
}

TEST(GeometryPolyline, CornersUseTheBisector)
{
    // A right angle at (10, 0): between 70 and 170 degrees the half-way vector itself is used.
    const std::vector<Vec2> points = {{0, 0}, {10, 0}, {10, 10}, {0, 10.5f}, {1, 0.2f}};
    std::vector<Vec2> vertices(points.size() * 2);
    zcore::zcVertexLineToPolygon(points.data(), 2, vertices.data(), 0, static_cast<unsigned>(points.size()));
    // From the corner the unit vectors to the neighbours are (-1, 0) and (0, 1). Their bisector
    // has the unit length form (-k, k), with k = sqrt(0.5), and half the stroke is 1, so the pair
    // lies at the corner plus and minus that vector.
    const float k = std::sqrt(0.5f);
    // Which side of the corner comes first in the pair is left open here; expectUntwisted below
    // checks that the order fits the neighbouring pairs.
    const bool first = std::fabs(vertices[2].x - (10 - k)) < 1e-5f;
    const Vec2 inner = first ? vertices[2] : vertices[3];
    const Vec2 outer = first ? vertices[3] : vertices[2];
    EXPECT_NEAR(inner.x, 10 - k, 1e-5);
    EXPECT_NEAR(inner.y, k, 1e-5);
    EXPECT_NEAR(outer.x, 10 + k, 1e-5);
    EXPECT_NEAR(outer.y, -k, 1e-5);
    for (const Vec2& v : vertices) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    }
    expectUntwisted(vertices);
}

TEST(GeometryPolyline, FoldedLineKeepsItsWidth)
{
    // The line runs out along (1, 4) and straight back: the unit vectors to both neighbours are
    // the same, and their rounded dot product is just above 1.
    const std::vector<Vec2> points = {{0, 0}, {1, 4}, {0, 0}};
    std::vector<Vec2> vertices(points.size() * 2);
    zcore::zcVertexLineToPolygon(points.data(), 4, vertices.data(), 0, static_cast<unsigned>(points.size()));
    // An arc cosine of a value above 1 is NaN and would spread into the vertices, so finiteness is
    // checked before the width.
    for (const Vec2& v : vertices) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    }
    // At the fold the band still has its full width, across the line.
    EXPECT_NEAR(vertices[2].distance(vertices[3]), 4.0f, 1e-5);
    // A zero dot product with the line's direction means the pair lies square across it.
    EXPECT_NEAR((vertices[2] - vertices[3]).dot(Vec2(1, 4)), 0.0f, 1e-5);
}

TEST(GeometryPolyline, ContinuesAnEarlierRun)
{
    const std::vector<Vec2> points = {{0, 0}, {5, 1}, {10, 0}, {15, 2}, {20, 0}};
    std::vector<Vec2> whole(10);
    zcore::zcVertexLineToPolygon(points.data(), 3, whole.data(), 0, 5);

    std::vector<Vec2> pieces(10);
    zcore::zcVertexLineToPolygon(points.data(), 3, pieces.data(), 0, 3);
    // The offset is an index into both arrays, counted in points, and the last argument is the
    // number of points to add, not the total. Both pointers stay at the start of their arrays, so
    // the vertices of points 3 and 4 go to slots 6 to 9.
    zcore::zcVertexLineToPolygon(points.data(), 3, pieces.data(), 3, 2);
    // Slots 4 and 5 are left out of the comparison: point 2 ended the first run, while in the
    // whole line it has a neighbour on both sides.
    for (size_t i = 6; i < 10; ++i) {
        EXPECT_NEAR(pieces[i].x, whole[i].x, 1e-5) << i;
        EXPECT_NEAR(pieces[i].y, whole[i].y, 1e-5) << i;
    }
    expectUntwisted(whole);
}

TEST(GeometryPolyline, SinglePointWritesNothing)
{
    const Vec2 point(3, 4);
    // A lone point has no direction to widen across. The -7 markers reveal any write to the
    // buffer.
    Vec2 vertices[2] = {{-7, -7}, {-7, -7}};
    zcore::zcVertexLineToPolygon(&point, 2, vertices, 0, 1);
    EXPECT_EQ(vertices[0], Vec2(-7, -7));
    EXPECT_EQ(vertices[1], Vec2(-7, -7));
}

} // namespace
