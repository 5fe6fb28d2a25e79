/*
 * Pins down the storage and sign conventions of the matrix, quaternion and float-array math:
 * row-major arguments over column-major storage, post-multiplication, right-handed rotations and
 * depth mapped to -1..1. Tables of small cases are built, run through the operation and compared
 * by shared helpers: sameBytes where the result must match bit for bit, matNear and vecNear where
 * rounding is allowed, sameRotation where a quaternion may come back negated. Outputs are often
 * filled with odd values first, so an untouched target can be told from one that was written. The
 * tests share constants and helpers but no mutable state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/MathUtil.h"
#include "Foundation/Core/Quaternion.h"

using zcore::Mat4;
using zcore::MathUtil;
using zcore::Quaternion;
using zcore::Vec3;
using zcore::Vec4;

namespace {

// Rounded to float, so the cosine of kPi / 2 is a tiny nonzero number. Results of quarter turns
// therefore need a tolerance.
constexpr float kPi = 3.14159265358979323846f;

// With no padding or extra members, comparing the 16 floats in m compares the whole matrix.
static_assert(sizeof(Mat4) == 16 * sizeof(float));
static_assert(sizeof(Quaternion) == 4 * sizeof(float));
static_assert(std::is_trivially_copyable_v<Mat4> && std::is_trivially_copyable_v<Quaternion>);

// Stricter than comparing floats: 0.0f and -0.0f differ here. It suits results that must be
// copied, left alone or computed by the same arithmetic.
bool sameBytes(const Mat4& a, const Mat4& b)
{
    return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

::testing::AssertionResult matNear(const Mat4& actual, const Mat4& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i) {
        // Written as "not within tolerance" so that a NaN fails: each comparison with NaN is
        // false, and a plain "greater than" test would let it pass. With tolerance 0 the values
        // must be equal, but -0.0f still matches 0.0f.
        if (!(std::fabs(actual.m[i] - expected.m[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "m[" << i << "] is " << actual.m[i] << ", expected " << expected.m[i];
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult vecNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// q and -q are the same rotation.
::testing::AssertionResult sameRotation(const Quaternion& actual, const Quaternion& expected,
                                        float tolerance = 1e-5f)
{
    // The largest component gap to expected, and below it the gap to its negation; the smaller one
    // decides. For (0,0,0,1) against (0,0,0,-1) the gaps are 2 and 0, so they count as the same
    // rotation.
    const float plus = std::fmax(std::fmax(std::fabs(actual.x - expected.x), std::fabs(actual.y - expected.y)),
                                 std::fmax(std::fabs(actual.z - expected.z), std::fabs(actual.w - expected.w)));
    const float minus = std::fmax(std::fmax(std::fabs(actual.x + expected.x), std::fabs(actual.y + expected.y)),
                                  std::fmax(std::fabs(actual.z + expected.z), std::fabs(actual.w + expected.w)));
    if (std::fmin(plus, minus) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", "
                                         << actual.w << ") vs (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << ", " << expected.w << ")";
}

// Fills a matrix with 100 to 115, all different, so that an element left unwritten shows up in a
// comparison.
Mat4 sentinel()
{
    Mat4 m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = 100.0f + float(i);
    return m;
}

TEST(Mat4Layout, RowMajorArgumentsAreStoredColumnMajor)
{
    // The element at row r, column c is stored at m[4 * c + r]. The first row 1, 2, 3, 4 therefore
    // lands in m[0], m[4], m[8] and m[12].
    const Mat4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const float expected[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    EXPECT_EQ(std::memcmp(a.m, expected, sizeof(expected)), 0);

    Mat4 b;
    b.set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_TRUE(sameBytes(a, b));

    // The pointer forms copy floats that are already column-major.
    const Mat4 c(expected);
    EXPECT_TRUE(sameBytes(a, c));
    Mat4 d;
    d.set(expected);
    EXPECT_TRUE(sameBytes(a, d));

    // A translation written as it reads lands in m[12..14].
    const Mat4 t(1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 0, 0, 0, 1);
    Mat4 created;
    Mat4::createTranslation(7, 8, 9, &created);
    EXPECT_TRUE(sameBytes(t, created));
}

TEST(Mat4Layout, IdentityIsByteExact)
{
    EXPECT_TRUE(Mat4().isIdentity());
    EXPECT_TRUE(Mat4::IDENTITY.isIdentity());
    EXPECT_FALSE(Mat4::ZERO.isIdentity());
    for (int i : {0, 1, 12, 15}) {
        Mat4 m;
        // Diagonal indices are the multiples of 5, so elements 0 and 15 become -1 while 1 and 12
        // become negative zero.
        m.m[i] = (i % 5 == 0) ? -1.0f : -0.0f;
        EXPECT_FALSE(m.isIdentity()) << "element " << i;
    }
    Mat4 negZero;
    negZero.m[4] = -0.0f; // compares equal as a float, but is not the identity byte for byte
    EXPECT_FALSE(negZero.isIdentity());

    Mat4 z;
    z.setZero();
    EXPECT_TRUE(sameBytes(z, Mat4::ZERO));
    z.setIdentity();
    EXPECT_TRUE(z.isIdentity());
}

// Post-multiplication: the operation called last applies first to the point.
TEST(Mat4Conventions, IncrementalOperationsPostMultiply)
{
    // build starts from the identity; in is the point sent through the finished matrix and out is
    // where it must land.
    struct Case {
        std::string name;
        std::function<void(Mat4&)> build;
        Vec3 in;
        Vec3 out;
    };
    // Captured by reference in the quaternion row, so it has to outlive the table.
    const Quaternion quarterZ(Vec3(0, 0, 1), kPi / 2);
    // The first two rows show the order. With translate then rotateZ, (1,0,0) is turned to (0,1,0)
    // and then moved to (1,1,0). The other way round it is moved to (2,0,0) and then turned to
    // (0,2,0). The axis (0,0,5) gives a plain quarter turn, so its length must not matter.
    const std::vector<Case> cases = {
        {"translate then rotateZ", [](Mat4& m) { m.translate(1, 0, 0); m.rotateZ(kPi / 2); }, {1, 0, 0}, {1, 1, 0}},
        {"rotateZ then translate", [](Mat4& m) { m.rotateZ(kPi / 2); m.translate(1, 0, 0); }, {1, 0, 0}, {0, 2, 0}},
        {"rotateX is right-handed", [](Mat4& m) { m.rotateX(kPi / 2); }, {0, 1, 0}, {0, 0, 1}},
        {"rotateY is right-handed", [](Mat4& m) { m.rotateY(kPi / 2); }, {0, 0, 1}, {1, 0, 0}},
        {"rotateZ is right-handed", [](Mat4& m) { m.rotateZ(kPi / 2); }, {1, 0, 0}, {0, 1, 0}},
        {"scale per axis", [](Mat4& m) { m.scale(2, 3, 4); }, {1, 1, 1}, {2, 3, 4}},
        {"uniform scale", [](Mat4& m) { m.scale(2); }, {1, -1, 3}, {2, -2, 6}},
        {"scale by Vec3", [](Mat4& m) { m.scale(Vec3(-1, 1, 2)); }, {1, 1, 1}, {-1, 1, 2}},
        {"translate then scale", [](Mat4& m) { m.translate(1, 2, 3); m.scale(2); }, {1, 1, 1}, {3, 4, 5}},
        {"scale then translate", [](Mat4& m) { m.scale(2); m.translate(Vec3(1, 2, 3)); }, {1, 1, 1}, {4, 6, 8}},
        {"rotate about an axis", [](Mat4& m) { m.rotate(Vec3(0, 0, 5), kPi / 2); }, {1, 0, 0}, {0, 1, 0}},
        {"rotate by quaternion", [&](Mat4& m) { m.rotate(quarterZ); }, {1, 0, 0}, {0, 1, 0}},
        {"multiply", [](Mat4& m) { Mat4 t; Mat4::createTranslation(0, 0, 5, &t); m.rotateY(kPi / 2); m.multiply(t); },
         {0, 0, 0}, {5, 0, 0}},
        {"operator*", [](Mat4& m) { Mat4 s; Mat4::createScale(3, 3, 3, &s); m.translate(1, 0, 0); m = m * s; },
         {1, 1, 1}, {4, 3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mat4 m;
        c.build(m);
        Vec3 out;
        m.transformVector(c.in, &out);
        EXPECT_TRUE(vecNear(out, c.out));
    }
}

// The dst forms of the incremental operations give the in-place result and leave the source alone.
TEST(Mat4Conventions, DestinationFormsLeaveSourceUnchanged)
{
    // A base with both rotation and translation makes multiplication order visible; starting from
    // the identity, multiplying on the wrong side would give the same answer.
    Mat4 base;
    base.rotateX(0.3f);
    base.translate(1, 2, 3);
    const Mat4 original = base;

    struct Case {
        std::string name;
        std::function<void(const Mat4&, Mat4*)> withDst;
        std::function<void(Mat4&)> inPlace;
    };
    const std::vector<Case> cases = {
        {"translate", [](const Mat4& m, Mat4* d) { m.translate(4, 5, 6, d); }, [](Mat4& m) { m.translate(4, 5, 6); }},
        {"scale", [](const Mat4& m, Mat4* d) { m.scale(2, 3, 4, d); }, [](Mat4& m) { m.scale(2, 3, 4); }},
        {"rotateX", [](const Mat4& m, Mat4* d) { m.rotateX(1, d); }, [](Mat4& m) { m.rotateX(1); }},
        {"rotateY", [](const Mat4& m, Mat4* d) { m.rotateY(1, d); }, [](Mat4& m) { m.rotateY(1); }},
        {"rotateZ", [](const Mat4& m, Mat4* d) { m.rotateZ(1, d); }, [](Mat4& m) { m.rotateZ(1); }},
        {"rotate axis", [](const Mat4& m, Mat4* d) { m.rotate(Vec3(1, 1, 0), 1, d); },
         [](Mat4& m) { m.rotate(Vec3(1, 1, 0), 1); }},
        {"multiply scalar", [](const Mat4& m, Mat4* d) { m.multiply(2.0f, d); }, [](Mat4& m) { m.multiply(2.0f); }},
        {"add scalar", [](const Mat4& m, Mat4* d) { m.add(2.0f, d); }, [](Mat4& m) { m.add(2.0f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sentinel start means each element has to be written by the dst form to match the
        // in-place result.
        Mat4 dst = sentinel();
        c.withDst(base, &dst);
        EXPECT_TRUE(sameBytes(base, original));
        Mat4 inPlace = base;
        c.inPlace(inPlace);
        // Compared bit for bit, so both forms have to do the same arithmetic; even a rounding
        // difference fails.
        EXPECT_TRUE(sameBytes(dst, inPlace));
        // Guards against an operation that does nothing, which would pass the comparison above.
        EXPECT_FALSE(sameBytes(dst, original));
    }
}

TEST(Mat4Transform, PointsDirectionsAndFullProduct)
{
    Mat4 t;
    Mat4::createTranslation(1, 2, 3, &t);

    Vec3 out(9, 9, 9);
    t.transformVector(Vec3(0, 0, 0), &out);
    EXPECT_EQ(out, Vec3(1, 2, 3)); // w = 1: points move
    t.transformVector(0, 0, 0, 0, &out);
    EXPECT_EQ(out, Vec3(0, 0, 0)); // w = 0: directions do not
    t.transformVector(1, 1, 1, 0, &out);
    EXPECT_EQ(out, Vec3(1, 1, 1));
    // w scales the translation, so with w = 2 it is added twice: 1 + 2*1 = 3, 1 + 2*2 = 5, 1 + 2*3
    // = 7.
    t.transformVector(1, 1, 1, 2, &out);
    EXPECT_EQ(out, Vec3(3, 5, 7));

    // Source and destination may be the same object.
    Vec3 p(1, 1, 1);
    t.transformVector(&p);
    EXPECT_EQ(p, Vec3(2, 3, 4));
    Mat4 r;
    Mat4::createRotationZ(kPi / 2, &r);
    Vec3 q(1, 0, 0);
    // The result has to be worked out before it is stored. If the new x (0) were written first, y
    // would be computed from it and come out as 0 instead of 1.
    r.transformVector(q, &q);
    EXPECT_TRUE(vecNear(q, Vec3(0, 1, 0)));

    Vec4 v4(1, 0, 0, 1);
    r.transformVector(&v4);
    EXPECT_NEAR(v4.x, 0, 1e-6f);
    EXPECT_NEAR(v4.y, 1, 1e-6f);
    // The last row of a rotation is 0, 0, 0, 1, so w passes through exactly and needs no
    // tolerance.
    EXPECT_EQ(v4.w, 1);

    // The fourth row takes part in the Vec4 product, without perspective division.
    Mat4 proj;
    Mat4::createPerspective(90, 1, 1, 3, &proj);
    Vec4 clip;
    proj.transformVector(Vec4(0, 0, -2, 1), &clip);
    // The projection's fourth row is (0, 0, -1, 0), so w is -z = 2. Dividing by it would turn the
    // z of 1 into 0.5.
    EXPECT_FLOAT_EQ(clip.w, 2);
    EXPECT_FLOAT_EQ(clip.z, 1); // (-(4/2)*-2 + -3) = 1
    Vec4 self(0, 0, -2, 1);
    proj.transformVector(self, &self);
    EXPECT_EQ(self, clip);
    EXPECT_EQ(proj * Vec4(0, 0, -2, 1), clip);
    Vec3 clip3;
    proj.transformVector(Vec3(0, 0, -2), &clip3);
    EXPECT_FLOAT_EQ(clip3.z, 1); // still no division by w
}

// A refused inverse returns false and must not leave a half-written matrix behind.
TEST(Mat4Inverse, SingularMatricesAreRefusedAndLeftUnchanged)
{
    struct Case {
        std::string name;
        Mat4 m;
    };
    Mat4 flat;
    Mat4::createScale(1, 1, 0, &flat);
    Mat4 tiny;
    Mat4::createScale(1e-13f, 1e-13f, 1e-13f, &tiny); // determinant 1e-39, below the floor
    const std::vector<Case> cases = {
        {"zero", Mat4::ZERO},
        {"flattened", flat},
        {"tiny determinant", tiny},
        {"repeated rows", Mat4(1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1)},
        {"projection-like, last row zero", Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mat4 m = c.m;
        EXPECT_FALSE(m.inverse());
        EXPECT_TRUE(sameBytes(m, c.m));
        // getInversed() has no way to report failure: for a singular matrix it returns an
        // unchanged copy, so a caller that needs to know has to use inverse().
        EXPECT_TRUE(sameBytes(c.m.getInversed(), c.m));
        // Ties the refusals to the size of the determinant, which is 0 for four of the rows and
        // about 1e-39 for the tiny one.
        EXPECT_LE(std::fabs(c.m.determinant()), 2e-37f);
    }
}

TEST(Mat4Inverse, InvertibleMatricesRoundTrip)
{
    std::vector<Mat4> cases;
    Mat4 trs;
    trs.translate(3, -4, 5);
    trs.rotate(Vec3(1, 2, 3), 0.7f);
    trs.scale(2, 0.5f, 3);
    cases.push_back(trs);
    Mat4 proj;
    Mat4::createPerspective(60, 1.5f, 0.1f, 100, &proj);
    cases.push_back(proj);
    Mat4 ortho;
    Mat4::createOrthographicOffCenter(0, 640, 0, 480, -1, 1, &ortho);
    cases.push_back(ortho);
    // The fixed seed repeats the generator's sequence from run to run, but the standard leaves the
    // distribution's algorithm open, so another library may produce other matrices.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-2, 2);
    for (int i = 0; i < 20; ++i) {
        Mat4 m;
        for (float& e : m.m)
            e = u(rng);
        // Nearly singular draws are dropped, because their inverses have large elements and
        // rounding would exceed the tolerances below.
        if (std::fabs(m.determinant()) > 0.1f)
            cases.push_back(m);
    }
    // Three cases are fixed, so at least eight of the twenty random ones must have been kept;
    // otherwise the test would check too little.
    ASSERT_GT(cases.size(), 10u);

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        Mat4 inv = cases[i];
        // Inverts a copy in place; the original in cases is needed for the products below.
        ASSERT_TRUE(inv.inverse());
        EXPECT_TRUE(matNear(cases[i] * inv, Mat4::IDENTITY, 1e-4f));
        EXPECT_TRUE(matNear(inv * cases[i], Mat4::IDENTITY, 1e-4f));
        EXPECT_TRUE(sameBytes(cases[i].getInversed(), inv));
        // The determinants of a matrix and its inverse multiply to 1. The tolerance is wider
        // because two rounded determinants go into the product.
        EXPECT_NEAR(inv.determinant() * cases[i].determinant(), 1.0f, 1e-3f);
    }

    Mat4 t;
    Mat4::createTranslation(1, 2, 3, &t);
    ASSERT_TRUE(t.inverse());
    Mat4 back;
    Mat4::createTranslation(-1, -2, -3, &back);
    // A translation has determinant 1 and inverts exactly. matNear with 0 asks for equal values
    // yet accepts a -0.0f, which sameBytes would reject.
    EXPECT_TRUE(matNear(t, back, 0));
}

TEST(Mat4Determinant, KnownValues)
{
    struct Case {
        Mat4 m;
        float det;
    };
    Mat4 s;
    Mat4::createScale(2, 3, 4, &s);
    Mat4 mirror;
    Mat4::createScale(1, 1, -1, &mirror);
    Mat4 rot;
    Mat4::createRotation(Vec3(1, 1, 1), 1.2f, &rot);
    // A scale gives the product of its factors, 2*3*4 = 24; one mirrored axis gives -1 and a pure
    // rotation 1. Swapping two rows of a matrix with determinant 2 flips the sign to -2. The rows
    // of 1 to 16 are evenly spaced, so they depend on each other and give 0.
    const std::vector<Case> cases = {
        {Mat4::IDENTITY, 1},
        {Mat4::ZERO, 0},
        {s, 24},
        {mirror, -1},
        {rot, 1},
        {Mat4(2, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1), -2}, // two rows swapped
        {Mat4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16), 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.m.determinant(), c.det, 1e-5f);
}

TEST(Mat4Projection, PerspectiveGuardAndValues)
{
    // At 0 and 180 degrees (and their multiples) the tangent is undefined: dst keeps every byte.
    for (float fov : {0.0f, 180.0f, 360.0f, -180.0f}) {
        // Starting from the sentinel shows up a partial write or a reset to the identity, not just
        // a wrong projection.
        const Mat4 before = sentinel();
        Mat4 dst = before;
        Mat4::createPerspective(fov, 1.0f, 0.1f, 100.0f, &dst);
        EXPECT_TRUE(sameBytes(dst, before)) << "fov " << fov;
    }

    Mat4 p = sentinel();
    Mat4::createPerspective(60, 1, 1, 3, &p);
    // createPerspective takes degrees, unlike the rotation functions, which take radians. Half of
    // 60 degrees is kPi / 6, giving f of about 1.732.
    const float f = 1.0f / std::tan(kPi / 6);
    EXPECT_FLOAT_EQ(p.m[0], f);
    EXPECT_FLOAT_EQ(p.m[5], f);
    // With near 1 and far 3, m[10] is -(3+1)/(3-1) = -2 and m[14] is -2*3*1/(3-1) = -3. m[11] = -1
    // is what puts -z into w.
    EXPECT_FLOAT_EQ(p.m[10], -2.0f);
    EXPECT_FLOAT_EQ(p.m[11], -1.0f);
    EXPECT_FLOAT_EQ(p.m[14], -3.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15})
        EXPECT_EQ(p.m[i], 0.0f) << "m[" << i << "]";

    Mat4 wide;
    Mat4::createPerspective(60, 2, 1, 3, &wide);
    // The aspect ratio divides the x term, so a ratio of 2 halves it.
    EXPECT_FLOAT_EQ(wide.m[0], f / 2);

    // Near and far planes map to depth -1 and +1 after division.
    Vec4 nearPoint;
    // The test divides by w itself, since transformVector does not. Near: z = 2 - 3 = -1 with w =
    // 1 gives -1. Far: z = 6 - 3 = 3 with w = 3 gives 1.
    p.transformVector(Vec4(0, 0, -1, 1), &nearPoint);
    EXPECT_FLOAT_EQ(nearPoint.z / nearPoint.w, -1);
    Vec4 farPoint;
    p.transformVector(Vec4(0, 0, -3, 1), &farPoint);
    EXPECT_FLOAT_EQ(farPoint.z / farPoint.w, 1);
}

TEST(Mat4Projection, OrthographicMapsTheBoxOntoClipSpace)
{
    Mat4 o;
    Mat4::createOrthographicOffCenter(0, 640, 0, 480, -1, 1, &o);
    struct Case {
        Vec3 in, out;
    };
    // Each axis is mapped linearly from its range to -1..1: x = 640 gives 2*640/640 - 1 = 1, and x
    // = 320 gives 0.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {-1, -1, 0}},
        {{640, 480, 0}, {1, 1, 0}},
        {{320, 240, 1}, {0, 0, -1}}, // zNear maps to -1 (looking down -z)
        {{320, 240, -1}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        Vec3 out;
        o.transformVector(c.in, &out);
        EXPECT_TRUE(vecNear(out, c.out));
    }
    // w stays 1 for points, so an orthographic result needs no division.
    EXPECT_EQ(o.m[15], 1.0f);

    Mat4 centred;
    // Width 4 and height 2 around the origin span -2..2 and -1..1, which is why the off-centre
    // form with those edges must give the same bytes.
    Mat4::createOrthographic(4, 2, 1, 3, &centred);
    Mat4 offCentre;
    Mat4::createOrthographicOffCenter(-2, 2, -1, 1, 1, 3, &offCentre);
    EXPECT_TRUE(sameBytes(centred, offCentre));
    // The expected terms are 2/4 = 0.5 for x, 2/2 = 1 for y, -2/(3-1) = -1 for z, and -(3+1)/(3-1)
    // = -2 for the depth offset.
    EXPECT_FLOAT_EQ(centred.m[0], 0.5f);
    EXPECT_FLOAT_EQ(centred.m[5], 1.0f);
    EXPECT_FLOAT_EQ(centred.m[10], -1.0f);
    EXPECT_FLOAT_EQ(centred.m[14], -2.0f);
}

TEST(Mat4Rotation, AxisRotationMatchesTheAxisCreators)
{
    for (float angle : {0.3f, kPi / 2, -2.0f, kPi}) {
        SCOPED_TRACE(angle);
        Mat4 expected;
        Mat4 actual;
        Mat4::createRotationZ(angle, &expected);
        Mat4::createRotation(Vec3(0, 0, 2), angle, &actual); // the axis is normalised
        EXPECT_TRUE(matNear(actual, expected, 1e-6f));
        Mat4::createRotationX(angle, &expected);
        // Turning by -angle about the reversed axis is the same as turning by angle about +x, so
        // both signs are checked along with the axis length.
        Mat4::createRotation(Vec3(-3, 0, 0), -angle, &actual);
        EXPECT_TRUE(matNear(actual, expected, 1e-6f));
        Mat4::createRotationY(angle, &expected);
        Mat4::createRotation(Vec3::UNIT_Y, angle, &actual);
        EXPECT_TRUE(matNear(actual, expected, 1e-6f));

        // The quaternion form agrees with the axis form.
        Mat4 fromQuat;
        Mat4::createRotation(Quaternion(Vec3(1, 2, 3), angle), &fromQuat);
        Mat4::createRotation(Vec3(1, 2, 3), angle, &actual);
        EXPECT_TRUE(matNear(fromQuat, actual, 1e-6f));
    }

    // A zero axis is used as it is: only the cosine diagonal remains.
    Mat4 zeroAxis = sentinel();
    Mat4::createRotation(Vec3(0, 0, 0), 0.5f, &zeroAxis);
    // In the axis-angle formula each other term is multiplied by an axis component and vanishes.
    // The result is a shrunken matrix, about 0.878 on the diagonal, and not a rotation.
    const float c = std::cos(0.5f);
    Mat4 expected = Mat4::ZERO;
    expected.m[0] = expected.m[5] = expected.m[10] = c;
    expected.m[15] = 1;
    EXPECT_TRUE(matNear(zeroAxis, expected, 0));
}

TEST(Mat4Decompose, RecoversScaleRotationAndTranslation)
{
    struct Case {
        std::string name;
        Vec3 scale;
        Quaternion rotation;
        Vec3 translation;
    };
    // Mirroring x equals mirroring z plus a half turn about y, so a matrix alone cannot say which
    // axis was negative. The mirrored row expects the sign to come back on z.
    const std::vector<Case> cases = {
        {"identity", {1, 1, 1}, Quaternion(), {0, 0, 0}},
        {"scaled and turned", {2, 3, 4}, Quaternion(Vec3(1, 2, 3), 0.9f), {5, -6, 7}},
        // Half turns have trace -1 and take the three fall-back branches.
        {"half turn about x", {1, 2, 1}, Quaternion(Vec3(1, 0, 0), kPi), {0, 0, 1}},
        {"half turn about y", {1, 1, 2}, Quaternion(Vec3(0, 1, 0), kPi), {0, 1, 0}},
        {"half turn about z", {2, 1, 1}, Quaternion(Vec3(0, 0, 1), kPi), {1, 0, 0}},
        {"mirrored in z", {1, 1, -2}, Quaternion(Vec3(0, 1, 0), 0.5f), {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mat4 m;
        // Translate, rotate, scale is the order that decompose undoes: a point is scaled first,
        // then turned, then moved.
        m.translate(c.translation);
        m.rotate(c.rotation);
        m.scale(c.scale);

        Vec3 scale, translation;
        Quaternion rotation(9, 9, 9, 9);
        ASSERT_TRUE(m.decompose(&scale, &rotation, &translation));
        EXPECT_TRUE(vecNear(scale, c.scale));
        // Exact, because translating the identity puts the values straight into m[12..14] and the
        // later rotation and scale leave them alone.
        EXPECT_TRUE(vecNear(translation, c.translation, 0));
        // Compared as a rotation, since the quaternion may come back negated, notably for half
        // turns, where w is close to 0.
        EXPECT_TRUE(sameRotation(rotation, c.rotation));

        Vec3 s2;
        m.getScale(&s2);
        // The single getters, and the quaternion constructor below, must agree exactly with
        // decompose, not just within a tolerance.
        EXPECT_EQ(s2, scale);
        Quaternion r2;
        EXPECT_TRUE(m.getRotation(&r2));
        EXPECT_EQ(r2, rotation);
        Vec3 t2;
        m.getTranslation(&t2);
        EXPECT_EQ(t2, translation);
        EXPECT_EQ(Quaternion(m), rotation);
    }
}

TEST(Mat4Decompose, ZeroScaleAxisRefusesTheRotationOnly)
{
    struct Case {
        std::string name;
        Vec3 scale;
    };
    const std::vector<Case> cases = {
        {"x axis zero", {0, 1, 1}},
        {"y axis zero", {1, 0, 1}},
        {"z axis zero", {1, 1, 0}},
        {"all zero", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mat4 m;
        m.translate(1, 2, 3);
        m.scale(c.scale);

        Vec3 scale(9, 9, 9), translation(9, 9, 9);
        // A recognisable value, so a refused rotation that was still written to would be noticed.
        const Quaternion untouched(5, 6, 7, 8);
        Quaternion rotation = untouched;
        // False concerns the rotation alone: an axis scaled to zero has lost its direction. Scale
        // and translation are still delivered, as the next checks show.
        EXPECT_FALSE(m.decompose(&scale, &rotation, &translation));
        EXPECT_TRUE(vecNear(scale, c.scale, 0));
        EXPECT_EQ(translation, Vec3(1, 2, 3));
        EXPECT_EQ(rotation, untouched);

        // Without a rotation asked for there is nothing to refuse.
        EXPECT_TRUE(m.decompose(&scale, nullptr, &translation));
        EXPECT_TRUE(m.decompose(nullptr, nullptr, nullptr));

        Quaternion fromMatrix = untouched;
        Quaternion::createFromRotationMatrix(m, &fromMatrix);
        EXPECT_EQ(fromMatrix, untouched);
        // The conversions fail differently: createFromRotationMatrix leaves its target untouched,
        // while the constructor and set(m) fall back to the identity.
        EXPECT_TRUE(Quaternion(m).isIdentity());
        Quaternion set = untouched;
        set.set(m);
        EXPECT_TRUE(set.isIdentity());
    }
    Mat4 m;
    m.getTranslation(nullptr); // a null pointer is simply not written
    m.getScale(nullptr);
}

TEST(Mat4View, LookAtAndBillboard)
{
    Mat4 view;
    // The up vector has length 2, so it must be normalised for the result to be a pure
    // translation. The eye already looks down -z, so only the shift by -5 remains.
    Mat4::createLookAt(Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(0, 2, 0), &view);
    Mat4 expected;
    Mat4::createTranslation(0, 0, -5, &expected);
    EXPECT_TRUE(matNear(view, expected, 1e-6f));

    // The eye now looks along world -x. Right is forward cross up, (-1,0,0) x (0,1,0) = (0,0,-1),
    // which explains the third row of the table.
    Mat4::createLookAt(3, 0, 0, 0, 0, 0, 0, 1, 0, &view);
    struct Case {
        Vec3 world, eye;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, {0, 0, -3}},  // the target lies straight ahead on -z
        {{3, 1, 0}, {0, 1, 0}},   // up stays up
        {{3, 0, -1}, {1, 0, 0}},  // right-handed: +x of the eye is world -z here
    };
    for (const auto& c : cases) {
        Vec3 out;
        view.transformVector(c.world, &out);
        EXPECT_TRUE(vecNear(out, c.eye));
    }

    // A billboard turns its forward vector (-z) towards the camera and sits at the object.
    const Vec3 object(1, 2, 3);
    Mat4 board;
    Mat4::createBillboard(object, Vec3(1, 2, 10), Vec3::UNIT_Y, &board);
    // The camera is 7 units away along +z and the direction comes back with length 1, so distance
    // must not matter. Forward is the negated third column.
    EXPECT_TRUE(vecNear(board.getForwardVector(), Vec3(0, 0, 1)));
    EXPECT_TRUE(vecNear(board.getUpVector(), Vec3(0, 1, 0)));
    Vec3 t;
    board.getTranslation(&t);
    EXPECT_EQ(t, object);
    Mat4::createBillboard(object, Vec3(11, 2, 3), Vec3::UNIT_Y, &board);
    EXPECT_TRUE(vecNear(board.getForwardVector(), Vec3(1, 0, 0)));

    // A camera on the object gives no direction: translation only, unless a forward vector is given.
    Mat4::createBillboard(object, object, Vec3::UNIT_Y, &board);
    Mat4 translationOnly;
    Mat4::createTranslation(object, &translationOnly);
    // board still held the previous turn, so matching bytes show that the rotation part is reset
    // as well.
    EXPECT_TRUE(sameBytes(board, translationOnly));
    // Then it faces against the camera's forward direction.
    Mat4::createBillboard(object, object, Vec3::UNIT_Y, Vec3(0, 0, -1), &board);
    EXPECT_TRUE(vecNear(board.getForwardVector(), Vec3(0, 0, 1)));
    // With the camera away from the object the forward vector is ignored.
    Mat4::createBillboard(object, Vec3(11, 2, 3), Vec3::UNIT_Y, Vec3(0, 0, -1), &board);
    EXPECT_TRUE(vecNear(board.getForwardVector(), Vec3(1, 0, 0)));
}

TEST(Mat4Elements, ElementwiseOperationsAndDirections)
{
    const Mat4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Mat4 r;
    Mat4::add(a, a, &r);
    EXPECT_TRUE(matNear(r, a * 2.0f, 0));
    // r is both an input and the output. 2a - a has to give a exactly, which holds for these small
    // whole numbers.
    Mat4::subtract(r, a, &r);
    EXPECT_TRUE(sameBytes(r, a));
    Mat4 m = a;
    m.add(1.0f);
    EXPECT_EQ(m.m[0], 2);
    EXPECT_EQ(m.m[15], 17);
    m.subtract(a);
    EXPECT_TRUE(matNear(m, Mat4(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1), 0));
    Mat4::multiply(a, 0.5f, &r);
    // m[1] is the first value of the second row, 5, halved to 2.5. By the same layout m[4] in the
    // next check is 2, negated to -2.
    EXPECT_EQ(r.m[1], 2.5f);
    EXPECT_EQ(a.getNegated().m[4], -2);
    m = a;
    m.negate();
    EXPECT_TRUE(sameBytes(m, -a));

    const Mat4 tr = a.getTransposed();
    EXPECT_TRUE(sameBytes(tr, Mat4(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16)));
    m = a;
    m.transpose(); // in place, source and destination are the same array
    EXPECT_TRUE(sameBytes(m, tr));

    // Columns as directions.
    struct Case {
        Vec3 actual, expected;
    };
    // Right, up and back are the first three columns; left, down and forward are their negations.
    // This matrix is not a rotation, so the columns must come back as stored, without being
    // normalised.
    const std::vector<Case> cases = {
        {a.getRightVector(), {1, 5, 9}},   {a.getLeftVector(), {-1, -5, -9}},
        {a.getUpVector(), {2, 6, 10}},     {a.getDownVector(), {-2, -6, -10}},
        {a.getBackVector(), {3, 7, 11}},   {a.getForwardVector(), {-3, -7, -11}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
    Vec3 v;
    a.getForwardVector(&v);
    EXPECT_EQ(v, Vec3(-3, -7, -11));
}

TEST(MathUtilKernels, MultiplyMayAliasEitherInput)
{
    const Mat4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Whole numbers small enough for float products and sums to be exact, which allows tolerance 0
    // in the comparisons below.
    const Mat4 b(2, 0, 1, 0, 0, 3, 0, 1, 1, 0, 1, 0, 4, 5, 6, 1);
    // Row-by-column product written out.
    Mat4 expected = Mat4::ZERO;
    // Element (r, c) is row r of a times column c of b. The first one is 1*2 + 2*0 + 3*1 + 4*4 =
    // 21.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                expected.m[4 * c + r] += a.m[4 * k + r] * b.m[4 * c + k];

    Mat4 out;
    MathUtil::multiplyMatrix(a.m, b.m, out.m);
    EXPECT_TRUE(matNear(out, expected, 0));
    // The output may be the left input, the right one or both. Writing 21 into m[0] before the
    // other elements were computed would spoil them.
    Mat4 left = a;
    MathUtil::multiplyMatrix(left.m, b.m, left.m);
    EXPECT_TRUE(matNear(left, expected, 0));
    Mat4 right = b;
    MathUtil::multiplyMatrix(a.m, right.m, right.m);
    EXPECT_TRUE(matNear(right, expected, 0));
    Mat4 both = a;
    MathUtil::multiplyMatrix(both.m, both.m, both.m);
    EXPECT_TRUE(matNear(both, a * a, 0));

    float cross[3] = {1, 0, 0};
    const float y[3] = {0, 1, 0};
    // The output overwrites the first input. z needs the old x: 1*1 - 0*0 = 1, but storing the new
    // x of 0 first would make it 0.
    MathUtil::crossVec3(cross, y, cross);
    EXPECT_EQ(cross[0], 0);
    EXPECT_EQ(cross[1], 0);
    EXPECT_EQ(cross[2], 1);

    // Both queries must be false, so the test passes only in a build where neither NEON variant is
    // reported as enabled.
    EXPECT_FALSE(MathUtil::isNeon32Enabled());
    EXPECT_FALSE(MathUtil::isNeon64Enabled());
}

TEST(MathUtilKernels, SmoothAndLerp)
{
    struct Case {
        std::string name;
        float start, target, elapsed, rise, fall;
        float expected;
    };
    // The expected values fit start + (target - start) * elapsed / (elapsed + time). Rising with
    // time 1 gives 10 * 1/2 = 5; falling with time 3 gives 10 - 10 * 1/4 = 7.5. Zero or negative
    // elapsed time leaves the value alone.
    const std::vector<Case> cases = {
        {"no time", 0, 10, 0, 1, 1, 0},
        {"negative time", 0, 10, -1, 1, 1, 0},
        {"rising uses rise time", 0, 10, 1, 1, 3, 5},
        {"falling uses fall time", 10, 0, 1, 1, 3, 7.5f},
        {"at target uses fall time", 4, 4, 1, 0, 1, 4},
    };
    for (const auto& c : cases) {
        float x = c.start;
        MathUtil::smooth(&x, c.target, c.elapsed, c.rise, c.fall);
        EXPECT_FLOAT_EQ(x, c.expected) << c.name;
    }
    float x = 0;
    // The form with a single response time: 8 * 1/(1+3) = 2.
    MathUtil::smooth(&x, 8, 1, 3);
    EXPECT_FLOAT_EQ(x, 2);
    x = 0;
    MathUtil::smooth(&x, 8, 0, 3);
    EXPECT_EQ(x, 0);

    EXPECT_FLOAT_EQ(MathUtil::lerp(2, 4, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(MathUtil::lerp(2, 4, 1), 4);
}

TEST(QuaternionBasics, IdentityInverseAndProduct)
{
    EXPECT_TRUE(Quaternion().isIdentity());
    EXPECT_TRUE(Quaternion::identity().isIdentity());
    EXPECT_TRUE(Quaternion::zero().isZero());
    EXPECT_TRUE(Quaternion::ZERO.isZero());
    EXPECT_EQ(&Quaternion::identity(), &Quaternion::identity()); // one shared constant
    Quaternion q(1, 2, 3, 4);
    q.setIdentity();
    EXPECT_TRUE(q.isIdentity());

    struct InverseCase {
        Quaternion in;
        bool ok;
        Quaternion out;
    };
    // The inverse is the conjugate divided by the squared length. For (1,1,1,1) that is 4, giving
    // -0.25 three times and 0.25; for w = 2 it is 2/4 = 0.5.
    const std::vector<InverseCase> inverses = {
        {{0, 0, 0, 0.0001f}, false, {0, 0, 0, 0.0001f}}, // squared length 1e-8: refused, unchanged
        {{0, 0, 0, 0}, false, {0, 0, 0, 0}},
        {{0, 1, 0, 0}, true, {0, -1, 0, 0}},             // unit: the conjugate
        {{0, 0, 0, 2}, true, {0, 0, 0, 0.5f}},
        {{1, 1, 1, 1}, true, {-0.25f, -0.25f, -0.25f, 0.25f}},
    };
    for (const auto& c : inverses) {
        Quaternion v = c.in;
        EXPECT_EQ(v.inverse(), c.ok);
        EXPECT_EQ(v, c.out);
        // As with matrices, the copying form returns the input unchanged when there is no inverse.
        EXPECT_EQ(c.in.getInversed(), c.out);
    }

    // Hamilton product: i*j = k, j*i = -k, and q * q^-1 = 1.
    const Quaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    EXPECT_EQ(i * j, k);
    EXPECT_EQ(j * i, Quaternion(0, 0, -1, 0));
    Quaternion prod;
    Quaternion::multiply(j, k, &prod);
    EXPECT_EQ(prod, i);
    Quaternion a(Vec3(1, 2, 3), 0.8f);
    a.multiply(a.getInversed());
    EXPECT_TRUE(sameRotation(a, Quaternion()));

    // Composition agrees with the matrix product (q1 then rotated by q2 is q1 * q2).
    const Quaternion q1(Vec3(0, 1, 0), 0.6f), q2(Vec3(1, 0, 1), -1.1f);
    Mat4 m1, m2, mq;
    Mat4::createRotation(q1, &m1);
    Mat4::createRotation(q2, &m2);
    Mat4::createRotation(q1 * q2, &mq);
    // Quaternion and matrix products must use the same order, or code that mixes the two would
    // turn things the wrong way.
    EXPECT_TRUE(matNear(mq, m1 * m2));
}

TEST(QuaternionBasics, NormalizeAndAxisAngle)
{
    struct Case {
        Quaternion in, out;
    };
    // The (0,3,0,4) row has length 5, giving 0.6 and 0.8. Values too close to zero are kept, since
    // dividing by such a length would give no useful direction.
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}},         // below the floor: unchanged
        {{0, 0, 0, 1e-7f}, {0, 0, 0, 1e-7f}},
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{0, 3, 0, 4}, {0, 0.6f, 0, 0.8f}},
        {{0, 1, 0, 0}, {0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        Quaternion q = c.in;
        q.normalize();
        EXPECT_TRUE(sameRotation(q, c.out, 1e-7f));
        EXPECT_EQ(c.in.getNormalized(), q);
    }

    Vec3 axis;
    const Quaternion q(Vec3(0, 0, 4), 1.2f);
    EXPECT_FLOAT_EQ(q.toAxisAngle(&axis), 1.2f);
    EXPECT_TRUE(vecNear(axis, Vec3(0, 0, 1)));
    // A quaternion of length 2 for a turn of 0.8. It has to be normalised first: 2 * cos(0.4) is
    // about 1.84, outside the domain of acos.
    const Quaternion unnormalised(0, 0, 2 * std::sin(0.4f), 2 * std::cos(0.4f));
    EXPECT_FLOAT_EQ(unnormalised.toAxisAngle(&axis), 0.8f);
    EXPECT_TRUE(vecNear(axis, Vec3(0, 0, 1)));
    EXPECT_EQ(Quaternion(Vec3(1, 0, 0), kPi).getConjugated().x, -1.0f);
}

// Exact spherical interpolation along the shorter arc, for reference.
Quaternion referenceSlerp(const Quaternion& a, const Quaternion& b, float t)
{
    double d = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    // A negative dot product means b is on the far side; flipping its sign keeps the rotation and
    // takes the shorter arc.
    const double sign = d < 0 ? -1 : 1;
    // Rounding can push the dot product slightly above 1, where acos would return NaN.
    d = std::fmin(1.0, d * sign);
    const double theta = std::acos(d);
    double s1 = 1 - t, s2 = t;
    // For almost equal inputs sin(theta) is close to 0, so the linear weights are kept instead of
    // dividing by it.
    if (theta > 1e-9) {
        s1 = std::sin((1 - t) * theta) / std::sin(theta);
        s2 = std::sin(t * theta) / std::sin(theta);
    }
    // Applying the sign to b's weight has the same effect as negating b.
    s2 *= sign;
    return Quaternion(float(s1 * a.x + s2 * b.x), float(s1 * a.y + s2 * b.y), float(s1 * a.z + s2 * b.z),
                      float(s1 * a.w + s2 * b.w));
}

TEST(QuaternionInterpolation, SlerpEndsAndAccuracy)
{
    const Quaternion q1(Vec3(1, 0, 0), 0.4f);
    const Quaternion q2(Vec3(0, 1, 1), 2.0f);

    // End points and equal inputs are returned exactly.
    Quaternion out;
    Quaternion::slerp(q1, q2, 0, &out);
    EXPECT_EQ(out, q1);
    Quaternion::slerp(q1, q2, 1, &out);
    EXPECT_EQ(out, q2);
    Quaternion::slerp(q2, q2, 0.3f, &out);
    EXPECT_EQ(out, q2);
    Quaternion::lerp(q1, q2, 0, &out);
    EXPECT_EQ(out, q1);
    Quaternion::lerp(q1, q2, 1, &out);
    EXPECT_EQ(out, q2);
    Quaternion::lerp(Quaternion(0, 0, 0, 1), Quaternion(0, 0, 1, 0), 0.5f, &out);
    EXPECT_EQ(out, Quaternion(0, 0, 0.5f, 0.5f)); // not renormalised

    struct Case {
        std::string name;
        Quaternion a, b;
    };
    // The rows cover different ranges of the dot product: about 0.12 for the nearly opposite pair,
    // negative for the other hemisphere, where the shorter arc needs a sign flip, and almost 1 for
    // the tiny step.
    const std::vector<Case> cases = {
        {"quarter turn about z", Quaternion(), Quaternion(Vec3(0, 0, 1), kPi / 2)},
        {"general", q1, q2},
        {"nearly opposite rotations", Quaternion(Vec3(0, 1, 0), 0.1f), Quaternion(Vec3(0, 1, 0), 3.0f)},
        {"other hemisphere", Quaternion(Vec3(1, 1, 0), 0.5f), -Quaternion(Vec3(1, 0, 1), 1.0f).getConjugated()},
        {"tiny step", Quaternion(Vec3(0, 0, 1), 0.001f), Quaternion(Vec3(0, 0, 1), 0.002f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 0.001 and 0.999 lie just inside the ends; 0 and 1 themselves are checked exactly above.
        for (float t : {0.001f, 0.25f, 0.5f, 0.6f, 0.999f}) {
            SCOPED_TRACE(t);
            Quaternion::slerp(c.a, c.b, t, &out);
            EXPECT_TRUE(sameRotation(out, referenceSlerp(c.a, c.b, t), 2e-5f));
            // Unlike lerp, slerp must keep unit length, so the squared length is checked
            // separately from the direction.
            EXPECT_NEAR(out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w, 1.0f, 1e-5f);

            Quaternion raw;
            Quaternion::slerp(c.a.x, c.a.y, c.a.z, c.a.w, c.b.x, c.b.y, c.b.z, c.b.w, t, &raw.x, &raw.y, &raw.z,
                              &raw.w);
            // The form that takes separate floats must give exactly the same result as the
            // quaternion form.
            EXPECT_EQ(raw, out);
        }
    }

    // Half way between no turn and a quarter turn is an eighth of a turn.
    Quaternion::slerp(Quaternion(), Quaternion(Vec3(0, 0, 1), kPi / 2), 0.5f, &out);
    EXPECT_TRUE(sameRotation(out, Quaternion(Vec3(0, 0, 1), kPi / 4), 2e-5f));
}

TEST(QuaternionInterpolation, SquadWithMatchingControlsIsExactSlerp)
{
    // squad blends a slerp of the end points with a slerp of the controls. With controls equal to
    // the end points both are the same rotation, so the blend changes nothing and a plain slerp
    // remains.
    const Quaternion q1;
    const Quaternion q2(Vec3(0, 0, 1), kPi / 2);
    Quaternion out;
    Quaternion::squad(q1, q2, q1, q2, 0, &out);
    EXPECT_TRUE(sameRotation(out, q1, 1e-6f));
    Quaternion::squad(q1, q2, q1, q2, 1, &out);
    EXPECT_TRUE(sameRotation(out, q2, 1e-6f));
    Quaternion::squad(q1, q2, q1, q2, 0.5f, &out);
    EXPECT_TRUE(sameRotation(out, Quaternion(Vec3(0, 0, 1), kPi / 4), 1e-6f));
    // Equal inputs stay put rather than dividing by a zero sine.
    Quaternion::squad(q2, q2, q2, q2, 0.3f, &out);
    EXPECT_EQ(out, q2);
}

} // namespace
