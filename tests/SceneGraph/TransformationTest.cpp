/*
 * Checks how a transformation record computes its world matrix from its parent, what a child
 * inherits, and how a record is copied, printed and written as JSON. The computation reads the
 * parent's stored world matrix, so chains have to be computed from the top down. Position and
 * rotation are passed on, while the parent's scale is divided out again. Most results are probed
 * by sending points through the matrix and comparing with a small tolerance.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SceneGraph/ZPTransformation.h"

using zcore::Mat4;
using zcore::Vec3;
using zcore::Vec4;

namespace {

// An absolute tolerance, needed because a 90 degree turn in float arithmetic leaves tiny
// remainders where zeros are expected.
constexpr float kTolerance = 1e-4f;

// Treats p as a point: w = 1 lets the translation act on it. The resulting w is dropped without a
// division, which suits matrices made of translation, rotation and scale.
Vec3 apply(const Mat4& m, const Vec3& p)
{
    const Vec4 r = m * Vec4(p.x, p.y, p.z, 1.0f);
    return Vec3(r.x, r.y, r.z);
}

// The label is printed with a failing component, which tells table cases apart.
void expectNear(const Vec3& actual, const Vec3& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// Rejects NaN as well as both infinities.
bool allFinite(const Mat4& m)
{
    for (float v : m.m)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Computes the parent against an identity record, then the child against the parent.
ZPTransformation placeUnder(ZPTransformation& parent, ZPTransformation child)
{
    // A default record has the identity as its world matrix, so the parent ends up placed by its
    // own values alone.
    ZPTransformation world;
    parent.calculateMatrixWithParentTransformation(world);
    // Must come second: it reads the world matrix that the line above stored in parent. The child
    // is this function's own copy, so the caller's record stays as it was, whereas the caller's
    // parent is updated.
    child.calculateMatrixWithParentTransformation(parent);
    return child;
}

} // namespace

// Each row places one child under one parent and follows two of its local points. In the first row
// a parent scale of 2 leaves the child at 5, not 10, and its unit point at 6.
TEST(ZPTransformation, WorldMatrixTable)
{
    struct Case {
        const char* name;
        Vec3 parentPosition, parentScale;
        float parentPPM;
        Vec3 position, offset, scale, rotation, anchor;
        float ppm;
        Vec3 expectedOrigin;
        Vec3 expectedUnitX; // where the child's local point (1, 0, 0) lands
    };
    const Vec3 zero(0, 0, 0), one(1, 1, 1);
    // The anchored row turns about (10, 0, 0): the origin lies at (-10, 0, 0) from there, becomes
    // (0, -10, 0) after 90 degrees and lands at (10, -10, 0). In the ppm row 0.5 x 2 gives a drawn
    // scale of 1.
    const std::vector<Case> cases = {
        {"scale is not inherited", zero, {2, 2, 2}, 1, {5, 0, 0}, zero, one, zero, zero, 1, {5, 0, 0}, {6, 0, 0}},
        {"parent translation is inherited", {100, 20, 0}, {2, 2, 2}, 1, {5, 0, 0}, zero, one, zero, zero, 1,
         {105, 20, 0}, {106, 20, 0}},
        {"anchored rotation", zero, one, 1, zero, zero, one, {0, 0, 90}, {10, 0, 0}, 1, {10, -10, 0}, {10, -9, 0}},
        {"anchor without rotation moves nothing", zero, one, 1, zero, zero, one, zero, {10, 0, 0}, 1, zero,
         {1, 0, 0}},
        {"offset adds to position", zero, one, 1, {4, 5, 6}, {1, 2, 3}, one, zero, zero, 1, {5, 7, 9}, {6, 7, 9}},
        {"ppm scale times own scale", zero, one, 1, zero, zero, {2, 2, 2}, zero, zero, 0.5f, zero, {1, 0, 0}},
        {"own scale sizes the node", zero, {3, 3, 3}, 1, zero, zero, {4, 1, 1}, zero, zero, 1, zero, {4, 0, 0}},
        {"parent ppm is divided out too", zero, {2, 2, 2}, 0.25f, {5, 0, 0}, zero, one, zero, zero, 1, {5, 0, 0},
         {6, 0, 0}},
    };
    for (const Case& c : cases) {
        ZPTransformation parent;
        parent.position = c.parentPosition;
        parent.scale = c.parentScale;
        parent.ppmScale = c.parentPPM;
        ZPTransformation child;
        child.position = c.position;
        child.offset = c.offset;
        child.scale = c.scale;
        child.rotation = c.rotation;
        child.anchor = c.anchor;
        child.ppmScale = c.ppm;
        const ZPTransformation placed = placeUnder(parent, child);
        expectNear(placed.getRawPosition(), c.expectedOrigin, c.name);
        // The origin shows the translation alone; a second point is needed to see scale and
        // rotation.
        expectNear(apply(placed.worldMatrix, Vec3(1, 0, 0)), c.expectedUnitX, c.name);
    }
}

TEST(ZPTransformation, ReturnsTheNewWorldMatrix)
{
    ZPTransformation parent;
    parent.position = Vec3(3, 0, 0);
    ZPTransformation child;
    child.position = Vec3(1, 2, 0);
    // The parent is left uncomputed on purpose, so its world matrix is still the identity. If its
    // position field were read, the child would land at (4, 2, 0) and not at (1, 2, 0).
    const Mat4 returned = child.calculateMatrixWithParentTransformation(parent);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(returned.m[i], child.worldMatrix.m[i]);
    expectNear(child.getRawPosition(), Vec3(1, 2, 0), "reads the parent's world matrix (not yet computed), not its fields");
}

TEST(ZPTransformation, ScaleNeverReachesGrandchildren)
{
    // Parent drawn at scale 1 (ppm 0.5 x scale 2): its child divides out exactly that.
    ZPTransformation root;
    ZPTransformation parent;
    parent.scale = Vec3(2, 2, 2);
    parent.ppmScale = 0.5f;
    parent.position = Vec3(10, 0, 0);
    // Has to run before the child is computed, because the child starts from this world matrix.
    parent.calculateMatrixWithParentTransformation(root);
    expectNear(apply(parent.worldMatrix, Vec3(1, 0, 0)), Vec3(11, 0, 0), "drawn at scale 1");

    ZPTransformation child;
    child.scale = Vec3(3, 3, 3);
    child.position = Vec3(2, 0, 0);
    // The parent's drawn scale of 1 is divided out, so the child lands at 10 + 2 = 12. Its own
    // scale of 3 sizes just itself.
    child.calculateMatrixWithParentTransformation(parent);
    ZPTransformation grandchild;
    grandchild.position = Vec3(1, 0, 0);
    // Lands at 12 + 1 = 13; with the child's scale applied it would be 12 + 3 = 15.
    grandchild.calculateMatrixWithParentTransformation(child);
    expectNear(child.getRawPosition(), Vec3(12, 0, 0), "child");
    expectNear(grandchild.getRawPosition(), Vec3(13, 0, 0), "grandchild ignores child's scale 3");
    expectNear(apply(grandchild.worldMatrix, Vec3(1, 0, 0)), Vec3(14, 0, 0), "grandchild keeps its own size");
}

TEST(ZPTransformation, RotationIsInheritedAndCombinedZUsesParentsOwnValue)
{
    ZPTransformation world;
    ZPTransformation grandparent;
    grandparent.rotation = Vec3(0, 0, 60);
    ZPTransformation parent;
    parent.rotation = Vec3(0, 0, 45);
    ZPTransformation child;
    child.rotation = Vec3(0, 0, 30);
    // Computed from the top down, since each step reads the matrix stored by the one before.
    grandparent.calculateMatrixWithParentTransformation(world);
    parent.calculateMatrixWithParentTransformation(grandparent);
    child.calculateMatrixWithParentTransformation(parent);
    // Own 45 plus the grandparent's own 60. The sum reaches one level up and no further, so it is
    // not the full turn of a deeper node; the world matrix carries that.
    EXPECT_FLOAT_EQ(parent.combinedRotationZ, 105.0f);
    EXPECT_FLOAT_EQ(child.combinedRotationZ, 75.0f) << "own 30 + parent's own 45, not its combined 105";

    // A parent turned 90 degrees carries its child's translation round with it.
    ZPTransformation turned;
    turned.rotation = Vec3(0, 0, 90);
    ZPTransformation leaf;
    leaf.position = Vec3(5, 0, 0);
    // The leaf's offset (5, 0, 0) is turned by the parent's 90 degrees and ends on the y axis.
    const ZPTransformation placed = placeUnder(turned, leaf);
    expectNear(placed.getRawPosition(), Vec3(0, 5, 0), "inherited rotation");
}

TEST(ZPTransformation, RotationOrderAboutXYZ)
{
    // Z acts first, then Y: (1,0,0) -> Z90 -> (0,1,0) -> Y90 -> (0,1,0).
    // Y first would give (0,0,-1) -> Z90 -> (0,0,-1).
    ZPTransformation parent;
    ZPTransformation child;
    child.rotation = Vec3(0, 90, 90);
    const ZPTransformation placed = placeUnder(parent, child);
    // (0, 1, 0) lies on the y axis, so the later turn about Y leaves it in place; that is what
    // tells the two orders apart.
    expectNear(apply(placed.worldMatrix, Vec3(1, 0, 0)), Vec3(0, 1, 0), "Z before Y");
}

// Dividing out a parent scale of zero, or an infinite one, would put infinities or NaN into the
// matrix, which would then spread to everything below. The test asks for finite elements and does
// not fix where the child lands.
TEST(ZPTransformation, ZeroParentScaleOrPPMGivesFiniteMatrices)
{
    struct Case {
        const char* name;
        Vec3 parentScale;
        float parentPPM;
    };
    const std::vector<Case> cases = {
        {"zero x scale", {0, 2, 2}, 1},
        {"all zero scale", {0, 0, 0}, 1},
        {"zero ppm", {1, 1, 1}, 0},
        {"infinite ppm", {1, 1, 1}, INFINITY},
    };
    for (const Case& c : cases) {
        ZPTransformation parent;
        parent.scale = c.parentScale;
        parent.ppmScale = c.parentPPM;
        ZPTransformation child;
        child.position = Vec3(5, 0, 0);
        // The parent is not computed first, so the bad values reach the child through the parent's
        // scale and ppmScale fields and not through its matrix.
        child.calculateMatrixWithParentTransformation(parent);
        EXPECT_TRUE(allFinite(child.worldMatrix)) << c.name;
    }
}

TEST(ZPTransformation, CopiesCarryMatricesAndCombinedRotation)
{
    ZPTransformation parent;
    parent.rotation = Vec3(0, 0, 10);
    ZPTransformation original;
    original.position = Vec3(1, 2, 3);
    original.rotation = Vec3(0, 0, 20);
    // A marker value that must survive both the computation and the copy.
    original.spareMatrix.m[5] = 7.0f;
    original.calculateMatrixWithParentTransformation(parent);
    const ZPTransformation copy(original);
    // Own 20 plus the parent's 10. The copy was taken after the computation and must bring the
    // result along without computing again.
    EXPECT_FLOAT_EQ(copy.combinedRotationZ, 30.0f);
    EXPECT_FLOAT_EQ(copy.spareMatrix.m[5], 7.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(copy.worldMatrix.m[i], original.worldMatrix.m[i]);
    // The computation never touches the spare matrix.
    EXPECT_FLOAT_EQ(original.spareMatrix.m[5], 7.0f);
}

TEST(ZPTransformation, TextAndJSONForms)
{
    const ZPTransformation defaults;
    // Pins the text exactly: the order of the groups, six decimals, a comma and line break between
    // groups and none after the last.
    EXPECT_EQ(defaults.toString(),
              "{ px = 0.000000, py = 0.000000, pz = 0.000000 },\n"
              "{ sx = 1.000000, sy = 1.000000, sz = 1.000000 },\n"
              "{ rx = 0.000000, ry = 0.000000, rz = 0.000000 },\n"
              "{ ax = 0.000000, ay = 0.000000, az = 0.000000 },\n"
              "{ ox = 0.000000, oy = 0.000000, oz = 0.000000 }");

    ZPTransformation t;
    t.position = Vec3(1.5f, -2, 3);
    t.rotation = Vec3(0, 0, 45);
    t.anchor = Vec3(4, 0, 0);
    t.offset = Vec3(0, 0.25f, 0);
    t.scale = Vec3(2, 2, 1);
    // Set to something other than 1 so that the scale check below can tell the own scale (2) from
    // the scaled one (1).
    t.ppmScale = 0.5f;
    const nlohmann::json j = t.toJSON();
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j.size(), 5u) << "ppmScale, combinedRotationZ and matrices are not written";
    EXPECT_FLOAT_EQ(j["Position"]["X"].get<float>(), 1.5f);
    EXPECT_FLOAT_EQ(j["Position"]["Y"].get<float>(), -2.0f);
    EXPECT_FLOAT_EQ(j["Rotation"]["Z"].get<float>(), 45.0f);
    EXPECT_FLOAT_EQ(j["Anchor"]["X"].get<float>(), 4.0f);
    EXPECT_FLOAT_EQ(j["Offset"]["Y"].get<float>(), 0.25f);
    EXPECT_FLOAT_EQ(j["Scale"]["X"].get<float>(), 2.0f) << "own scale, not scale x ppm";
    // A whole number such as 1 must still be stored as a float and not turn into a JSON integer.
    EXPECT_TRUE(j["Scale"]["Z"].is_number_float());
}

namespace {

// A record with the same values and no computation behind it.
ZPTransformation unrecordedCopyOf(const ZPTransformation& t)
{
    // Filled field by field because the copy constructor could also carry over what the record
    // remembers of its last computation. A new field that influences the matrix has to be added
    // here as well, or the comparison below would start from different values.
    ZPTransformation fresh;
    fresh.ppmScale = t.ppmScale;
    fresh.position = t.position;
    fresh.offset = t.offset;
    fresh.scale = t.scale;
    fresh.rotation = t.rotation;
    fresh.anchor = t.anchor;
    fresh.worldMatrix = t.worldMatrix;
    return fresh;
}

} // namespace

// Computes a child once, changes one thing, computes it again and compares with a record that has
// no past. A result reused although one of its inputs has changed would show up as a difference.
TEST(ZPTransformation, AMatrixComputedAgainFollowsWhateverChangedSinceTheLastOne)
{
    struct Case {
        const char* name;
        std::function<void(ZPTransformation& parent, ZPTransformation& child)> change;
    };
    // One case for each input, plus two where a matrix is written directly. In the last one the
    // foreign value in the child's own matrix must be replaced even though no input has changed.
    const std::vector<Case> cases = {
        {"nothing", [](ZPTransformation&, ZPTransformation&) {}},
        {"own position", [](ZPTransformation&, ZPTransformation& c) { c.position.y = 7.0f; }},
        {"own offset", [](ZPTransformation&, ZPTransformation& c) { c.offset.x = -2.0f; }},
        {"own scale", [](ZPTransformation&, ZPTransformation& c) { c.scale.z = 3.0f; }},
        {"own rotation", [](ZPTransformation&, ZPTransformation& c) { c.rotation.x = 30.0f; }},
        {"own anchor", [](ZPTransformation&, ZPTransformation& c) { c.anchor.x = 5.0f; }},
        {"own pixel scale", [](ZPTransformation&, ZPTransformation& c) { c.ppmScale = 0.5f; }},
        {"parent's scale", [](ZPTransformation& p, ZPTransformation&) { p.scale.x = 4.0f; }},
        {"parent's pixel scale", [](ZPTransformation& p, ZPTransformation&) { p.ppmScale = 2.0f; }},
        {"parent's world matrix", [](ZPTransformation& p, ZPTransformation&) { p.worldMatrix.m[13] = 40.0f; }},
        {"own world matrix written from outside", [](ZPTransformation&, ZPTransformation& c) { c.worldMatrix.m[0] = 9.0f; }},
    };
    for (const Case& test : cases) {
        ZPTransformation parent;
        parent.position = Vec3(10.0f, -4.0f, 0.0f);
        parent.scale = Vec3(2.0f, 2.0f, 1.0f);
        parent.rotation.z = 45.0f;
        ZPTransformation child;
        child.position = Vec3(3.0f, 1.0f, 0.0f);
        child.scale = Vec3(1.5f, 0.5f, 1.0f);
        child.rotation.z = 20.0f;
        child.anchor = Vec3(1.0f, 0.0f, 0.0f);
        // The first computation, which gives the child a past; without it the second could not be
        // out of date.
        child = placeUnder(parent, child);

        test.change(parent, child);
        // Taken after the change and before the second computation, so both records start from the
        // same values.
        ZPTransformation unrecorded = unrecordedCopyOf(child);
        const Mat4 again = child.calculateMatrixWithParentTransformation(parent);
        const Mat4 fresh = unrecorded.calculateMatrixWithParentTransformation(parent);
        // Compared without tolerance: the repeated computation must give the very same floats as a
        // first one.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(again.m[i], fresh.m[i]) << test.name << ", element " << i;
        // No case touches rotation.z, so both sides are 20 + 45 = 65 throughout.
        EXPECT_EQ(child.combinedRotationZ, unrecorded.combinedRotationZ) << test.name;
    }
}
