/*
 * Checks the easing tables and the two lookups on them: a value for a time, and a table for a
 * name. Samples 0 to 15 cover the times 0 to 1 in steps of 1/15, values in between are blended
 * linearly, and times outside the range take the nearest end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Actions/ZPInterpolate.h"
#include "TextCount.h"

namespace {

struct Named {
    const char* name;
    const float* table;
};

// Pairs a name with the address of its table, so the name lookup can be checked by pointer. A new
// table must be added here to be covered by the sample and name tests.
const std::vector<Named>& allCurves()
{
    static const std::vector<Named> curves = {
        {"IN_SSDown", IN_SSDown}, {"IN_SSUp", IN_SSUp},     {"IN_FSDown", IN_FSDown},
        {"IN_SFDown", IN_SFDown}, {"IN_SFUp", IN_SFUp},     {"IN_FSUp", IN_FSUp},
        {"IN_FFLoop", IN_FFLoop}, {"IN_SSLoop", IN_SSLoop}, {"IN_GunFlash", IN_GunFlash},
        {"IN_GunFiringScreen", IN_GunFiringScreen},         {"IN_GunNonFiringScreen", IN_GunNonFiringScreen},
        {"IN_Explosion", IN_Explosion},
    };
    return curves;
}

} // namespace

TEST(EasingCurves, ValuesBetweenAndBeyondTheSamples)
{
    struct Case {
        const char* what;
        const float* table;
        float t;
        float expected;
    };
    // A time t lies at position t * 15: 0.1 gives 1.5, midway between samples 1 (1.0) and 2 (0.9),
    // hence 0.95. On IN_FFLoop samples 7 and 8 are both 0.994522, so the blend stays below the
    // sine's peak of 1.
    const std::vector<Case> cases = {
        {"before the start gives the first sample", IN_SSUp, -0.5f, 0.0f},
        {"the end gives sample 15", IN_GunFiringScreen, 1.0f, 0.0f},
        {"past the end gives sample 15", IN_GunNonFiringScreen, 7.0f, 1.0f},
        {"halfway on the smooth rise", IN_SSUp, 0.5f, 0.5f},
        {"halfway on the flat top of the loop", IN_FFLoop, 0.5f, 0.994522f},
        {"halfway between samples 7 and 8", IN_FSUp, 0.5f, 0.706138f},
        {"exactly on sample 1", IN_GunNonFiringScreen, 1.0f / 15.0f, 1.0f},
        {"halfway between samples 1 and 2", IN_GunNonFiringScreen, 0.1f, 0.95f},
        {"NaN counts as the start", IN_SSDown, std::nanf(""), 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(ZPInterpolate::GetInterpolatedValue(c.t, c.table), c.expected, 1e-6f);
    }
}

// The eight closed-form curves hold their formula, and every table repeats its last sample.
TEST(EasingCurves, TablesFollowTheirShapesAndRepeatTheLastSample)
{
    const double pi = std::acos(-1.0);
    struct Shape {
        const float* table;
        double (*at)(double x, double pi);
    };
    // Lambdas without captures convert to plain function pointers, which is why pi comes in as an
    // argument.
    const std::vector<Shape> shapes = {
        {IN_SSUp, [](double x, double p) { return (1 - std::cos(p * x)) / 2; }},
        {IN_SSDown, [](double x, double p) { return (1 + std::cos(p * x)) / 2; }},
        {IN_FSUp, [](double x, double p) { return std::sin(p / 2 * x); }},
        {IN_FSDown, [](double x, double p) { return 1 - std::sin(p / 2 * x); }},
        {IN_SFUp, [](double x, double p) { return 1 - std::cos(p / 2 * x); }},
        {IN_SFDown, [](double x, double p) { return std::cos(p / 2 * x); }},
        {IN_FFLoop, [](double x, double p) { return std::sin(p * x); }},
        {IN_SSLoop, [](double x, double p) { return (1 - std::cos(2 * p * x)) / 2; }},
    };
    // The tolerance leaves room for samples rounded to six decimals, which are off by up to 5e-7,
    // plus float error.
    for (const Shape& shape : shapes)
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(shape.table[i], shape.at(i / 15.0, pi), 5.1e-7 + 1e-7) << i;
    for (const Named& curve : allCurves()) {
        SCOPED_TRACE(curve.name);
        // With this extra entry, a blend that reads the next sample at t = 1 stays inside the
        // table and still gives sample 15.
        EXPECT_EQ(curve.table[16], curve.table[15]);
        // Compared exactly, although k / 15.0f is inexact for k from 1 to 14: a time meant for a
        // sample must not pick up a trace of its neighbour.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(ZPInterpolate::GetInterpolatedValue(k / 15.0f, curve.table), curve.table[k]) << k;
    }
}

TEST(EasingCurves, NamesFindTheirTablesAndUnknownNamesFallBackToTheSmoothRise)
{
    for (const Named& curve : allCurves())
        EXPECT_EQ(ZPInterpolate::GetInterpolatorByName(curve.name), curve.table) << curve.name;

    // "in_ssup" would end at the smooth rise by either route, so the logged line is what shows
    // that it did not match. "IN_FSUp " shows that a trailing space is not trimmed.
    for (const std::string name : {"in_ssup", "IN_FSUp ", "", "IN_Bounce"}) {
        SCOPED_TRACE("'" + name + "'");
        testing::internal::CaptureStdout();
        const float* table = ZPInterpolate::GetInterpolatorByName(name);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(table, IN_SSUp);
        EXPECT_EQ(zptest::countOf(log, "GetInterpolatorByName: the interpolator " + name +
                                           " is currently unsupported or unknown!\n"),
                  1u)
            << log;
    }
}
