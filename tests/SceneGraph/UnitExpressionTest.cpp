/*
 * Checks how short texts such as "8%PT" become numbers measured against a node, its parent and the
 * camera's view. A text is first split into one of three forms; an expression is then computed,
 * while kept and plain texts come back as text. Problems are not thrown but passed to a callback,
 * which the fixture collects in a list that the tests compare word for word. The vector, colour
 * and size readers run the same evaluation for each component of a JSON value and leave a
 * component alone when it gives no number. Random commands draw from a generator seeded through a
 * static call, so tests that need repeatable draws seed it first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPUnitExpression.h"

using nlohmann::json;
using zcore::Size;

namespace {

// A controller whose camera shows 2000 x 1500 units centred on the origin, a parent 100 x 200
// placed at (30, -20), and the node under test, 50 x 40 with scale (2, 0.5).
class UnitExpressionTest : public testing::Test {
protected:
    void SetUp() override
    {
        camera = std::make_shared<ZPOpenGLTransformation>();
        // The height comes before the width here. The fourth value is their ratio, 2000 / 1500,
        // which the MAO row below subtracts from 2.1642.
        camera->setCurrentTransform(ZPTransformState{1500.0f, 2000.0f, 50.0f, 2000.0f / 1500.0f, 0.0f, 0.0f});
        // View commands find the camera through the controller, so replacing it there is enough to
        // change or remove the view for the node under test.
        controller->setTransform(camera);

        std::weak_ptr<NodeBase> root = controller->getRootNode();
        // The node under test is never given a controller directly. It is reached through this
        // chain from the controller's root node, and without it each text would come back with the
        // "Invalid node controller" report.
        parent->setParent(root);
        parent->setOverrideDimensions(Size(100, 200));
        // An offset that differs on both axes and in sign shows whether L, R, T and B subtract the
        // right component: 10%R is 800 - 30 = 770, 10%T is 600 + 20 = 620.
        parent->getTransformation().position = zcore::Vec3(30, -20, 0);
        parent->updatePosition();

        // The name is part of the expected report texts, so changing it breaks those comparisons.
        node->setName("Gauge");
        node->setParent(std::weak_ptr<NodeBase>(parent));
        node->setOverrideDimensions(Size(50, 40));
        // Unequal scales tell the axes apart, and show which commands include the node's scale:
        // 10%PSW is 2 x 10 / 50 = 0.4, while 10%SW is 200 / 50 = 4 without the factor 2.
        node->getTransformation().scale = zcore::Vec3(2, 0.5f, 1);
    }

    // The callback captures the fixture, so the returned object must not outlive the test. Reports
    // from successive calls pile up in the same list.
    ZPUnitExpression expression(const NodeBase& target)
    {
        return ZPUnitExpression(target, [this](const std::string& text) { reports.push_back(text); });
    }

    // A size of (0, 0) asks for the node's or parent's own sprite size, so the defaults measure
    // the 50 x 40 node in its 100 x 200 parent.
    json evaluate(const json& input, Size nodeSize = Size(0, 0), Size parentSize = Size(0, 0))
    {
        return expression(*node).evaluate(input, nodeSize, parentSize);
    }

    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    std::shared_ptr<ZPOpenGLTransformation> camera;
    // Children are attached through a weak pointer, so this member is what keeps the parent alive
    // while the node is evaluated.
    std::shared_ptr<NodeBase> parent = std::make_shared<NodeBase>();
    std::shared_ptr<NodeBase> node = std::make_shared<NodeBase>();
    // Googletest builds a new fixture for each test, so the list starts empty. Within a test it
    // must be cleared before a count is meant for one call.
    std::vector<std::string> reports;
};

// Parsing needs no node or camera, hence no fixture. The number part is handed on as raw text
// ("55BY50"), and a command is not checked against the known ones: "5%A_B" and "5%S" both count as
// expressions here.
TEST(UnitExpressionParse, SplitsTheTwoFormsAndLeavesEverythingElsePlain)
{
    using Form = ZPUnitExpression::Form;
    struct Case {
        std::string text;
        Form form;
        std::string number;
        bool percent;
        std::string command;
        std::string kept;
    };
    // A trailing "%S" keeps the text before it unevaluated, provided that text is itself a number
    // with a percent sign and at most three letters. "5%S" has no inner percent sign, so it is
    // read as the command S instead.
    const std::vector<Case> cases = {
        {"8%PT", Form::Expression, "8", true, "PT", ""},
        {"12-Units-PL", Form::Expression, "12", false, "PL", ""},
        {"-12.5-Units-L", Form::Expression, "-12.5", false, "L", ""},
        {"55BY50%RPS", Form::Expression, "55BY50", true, "RPS", ""},
        {"-3TO3%RAND", Form::Expression, "-3TO3", true, "RAND", ""},
        {"%W", Form::Expression, "", true, "W", ""},
        {"5%S", Form::Expression, "5", true, "S", ""},
        {"5%A_B", Form::Expression, "5", true, "A_B", ""},
        {"50%PT%S", Form::Kept, "", false, "", "50%PT"},
        {"-5.5%%S", Form::Kept, "", false, "", "-5.5%"},
        {"50%PTUW%S", Form::Plain, "", false, "", ""},  // more than three letters cannot be kept
        {"50%", Form::Plain, "", false, "", ""},
        {"abc", Form::Plain, "", false, "", ""},
        {"5%pt", Form::Plain, "", false, "", ""},
        {"5%P T", Form::Plain, "", false, "", ""},
        {"12-Units-", Form::Plain, "", false, "", ""},
        {"ab%PT", Form::Plain, "", false, "", ""},
        {"5%PT ", Form::Plain, "", false, "", ""},
        {"Gun+Pistol", Form::Plain, "", false, "", ""},
        {"", Form::Plain, "", false, "", ""},
    };
    for (const Case& c : cases) {
        const ZPUnitExpression::Parsed parsed = ZPUnitExpression::parse(c.text);
        EXPECT_EQ(parsed.form, c.form) << c.text;
        // The remaining fields have a meaning for one form each, so the blanks in the plain rows
        // are placeholders that are not compared.
        if (c.form == Form::Expression) {
            EXPECT_EQ(parsed.number, c.number) << c.text;
            EXPECT_EQ(parsed.percent, c.percent) << c.text;
            EXPECT_EQ(parsed.command, c.command) << c.text;
        }
        if (c.form == Form::Kept) {
            EXPECT_EQ(parsed.kept, c.kept) << c.text;
        }
    }
}

// Percentages of a side run inwards from the edge: 10%L starts at -1000, adds 200 and subtracts
// the parent's x. The UH and UW variants take the percentage of the other axis, so 10%LUH is -1000
// + 0.1 x 1500 = -850.
TEST_F(UnitExpressionTest, CommandsMeasureCameraNodeAndParent)
{
    // The notch depends on the platform, so the expected values are computed from it. With a notch
    // of 0.25, 10%NSW would be 0.75 x 2000 x 0.1 / 50 = 3.
    const float notch = ZPPlatform::notchSizeInPercent();
    struct Case {
        std::string text;
        double expected;
    };
    // PSHFMW scales to the parent height left over after a share of its width: 25% leaves 1 - 25 /
    // 200 = 0.875, giving 0.5 x 0.875 x 200 / 40 = 2.1875. At 300% the rest would be -0.5, so 0.01
    // is used.
    const std::vector<Case> cases = {
        {"8%PT", 84.0},                 // 0.5 x 200 - 0.08 x 200
        {"12-Units-PL", -38.0},         // 12 - 0.5 x 100
        {"12-Units-PR", 38.0},
        {"12-Units-PB", -88.0},
        {"12-Units-PT", 88.0},
        {"10%W", 200.0},
        {"10%CW", 200.0},
        {"10%H", 150.0},
        {"10%CH", 150.0},
        {"10%L", -830.0},               // -800 at the left side, less the parent's x of 30
        {"10%R", 770.0},
        {"10%T", 620.0},                // 600 at the top, less the parent's y of -20
        {"10%B", -580.0},
        {"10-Units-L", -1020.0},
        {"10-Units-R", 960.0},
        {"10-Units-T", 760.0},
        {"10-Units-B", -720.0},
        {"10%LUH", -850.0},             // no parent correction
        {"10%RUH", 850.0},
        {"10%TUW", 550.0},
        {"10%BUW", -550.0},
        {"10%SWH", 4.0},                // the view is wider than the node: by width
        {"10%SW", 4.0},
        {"10%SH", 3.75},
        {"50%MAO", 50.0 * (2.1642 - 2000.0 / 1500.0)},
        {"25%PW", 25.0},
        {"25%PH", 50.0},
        {"25%PL", -25.0},
        {"25%PR", 25.0},
        {"25%PB", -50.0},
        {"25%PT", 50.0},
        {"10%PLUH", -30.0},
        {"10%PRUH", 30.0},
        {"10%PBUW", -90.0},
        {"10%PTUW", 90.0},
        {"10%PSW", 0.4},                // sx 2 x (0.1 x 100 / 50)
        {"10%PSH", 0.25},               // sy 0.5 x (0.1 x 200 / 40)
        {"25%PSHFMW", 2.1875},
        {"300%PSHFMW", 0.025},          // the remaining fraction never drops below 0.01
        {"10%PCTUW", -5.0},
        {"50BY50%RPS", 1.25},           // min(0.5 x 2 x 100 / 50, 0.5 x 0.5 x 200 / 40)
        {"50BY20%RSS", 7.5},            // min(0.5 x 2000 / 50, 0.2 x 1500 / 40)
        {"10%NW", 0.1 * notch * 2000.0},
        {"10%NSW", (1.0 - notch) * 2000.0 * 0.1 / 50.0},
        {"10%NNSW", (1.0 - 2.0 * notch) * 2000.0 * 0.1 / 50.0},
        {"55BY50%PW", 55.0},            // a plain command reads the leading number only
        {"1.5.5%PW", 1.5},
    };
    for (const Case& c : cases) {
        const json value = evaluate(c.text);
        // Reading a double out of a JSON string throws, so a text that came back unevaluated has
        // to stop the test here. Whole results such as 84 must be stored as floats too.
        ASSERT_TRUE(value.is_number_float()) << c.text << " -> " << value.dump();
        EXPECT_NEAR(value.get<double>(), c.expected, 1e-3) << c.text;
    }
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(UnitExpressionTest, GivenSizesReplaceTheSpriteSizesOnlyWhenNotZero)
{
    // Half of the given height less 8% of it: 25 - 4 = 21, where the parent's own 200 would give
    // 84.
    EXPECT_NEAR(evaluate("8%PT", Size(0, 0), Size(10, 50)).get<double>(), 21.0, 1e-4);
    // One nonzero side is enough for the given size to be used: 200 / 20 = 10, not 200 / 50 = 4.
    EXPECT_NEAR(evaluate("10%SW", Size(20, 0), Size(0, 0)).get<double>(), 10.0, 1e-4);
    // The both-zero test is on the pair: a parent size of (0, 50) is used as it is.
    EXPECT_NEAR(evaluate("25%PW", Size(0, 0), Size(0, 50)).get<double>(), 0.0, 1e-6);
}

// An expression that is recognised but cannot be computed gives the number 0, not its text, so
// callers still receive something they can store in a component.
TEST_F(UnitExpressionTest, FailuresGiveZeroAndTheirReport)
{
    struct Case {
        std::string text;
        std::string report;
    };
    const std::string prefix = "NodeBase getValueFromInput: ";
    const std::vector<Case> cases = {
        {"5%Q", prefix + "Unknown percentage command Q given for node named Gauge."},
        {"5%S", prefix + "Unknown percentage command S given for node named Gauge."},
        {"5-Units-W", prefix + "Unknown units command W given for node named Gauge."},
        {"50%RPS", prefix + "Invalid RPS syntax for node named Gauge. Requires two groups separated by \"BY\"."},
        {"1BY2BY3%RSS", prefix + "Invalid RSS syntax for node named Gauge. Requires two groups separated by \"BY\"."},
        {"1TO2TO3%RAND", prefix + "Invalid RAND syntax for node named Gauge. Requires two groups separated by \"TO\"."},
        {"3TO3%RAND", prefix + "Invalid RAND syntax for node named Gauge. Lower bound must be less than upper bound."},
        {"5TO2%RAND", prefix + "Invalid RAND syntax for node named Gauge. Lower bound must be less than upper bound."},
        {"4%FRAND",
         "'" + prefix + "Invalid FRAND syntax for node named Gauge. Requires two groups separated by \"TO\"."},
        {"2TO1%FRAND", prefix + "Invalid FRAND syntax for node named Gauge. Lower bound must be less than upper bound."},
        // A zero divisor would put infinity into the node's matrices.
        {"10%SW", prefix + "Expression 10%SW has no finite value for node named Gauge. Using 0."},
    };
    for (const Case& c : cases) {
        reports.clear();
        // The height of 5 keeps the pair from being (0, 0), which would bring back the node's own
        // width of 50 and a finite result. With width 0 the division 200 / 0 is reached.
        const Size nodeSize = c.text == "10%SW" ? Size(0, 5) : Size(0, 0);
        const json value = evaluate(c.text, nodeSize);
        ASSERT_TRUE(value.is_number()) << c.text << " -> " << value.dump();
        EXPECT_EQ(value.get<double>(), 0.0) << c.text;
        // Stops the test before the list is indexed when nothing was reported, and rejects a
        // second report for the same failure.
        ASSERT_EQ(reports.size(), 1u) << c.text;
        EXPECT_EQ(reports[0], c.report);
    }
}

TEST_F(UnitExpressionTest, NumberPartWithoutANumberReadsAsZeroWithAReport)
{
    // An empty number part, one that starts with letters and a lone sign all still parse as
    // expressions. "55BY50%PW" differs because it begins with digits, which are read as 55 without
    // a report.
    for (const std::string text : {"%W", "BY5%PW", "-%PH"}) {
        reports.clear();
        EXPECT_EQ(evaluate(text).get<double>(), 0.0) << text;
        EXPECT_EQ(reports.size(), 1u) << text;
    }
}

// The suffix is removed once and the rest is not evaluated again: "50%PT" on its own would be the
// number 0 for this parent, yet here it must stay a string.
TEST_F(UnitExpressionTest, TextsThatAreNotEvaluatedComeBackAsText)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"50%PT%S", "50%PT"}, {"-2.5%%S", "-2.5%"}, {"50%", "50%"}, {"abc", "abc"}, {"Gun+Pistol+Trigger", "Gun+Pistol+Trigger"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(evaluate(text), json(expected)) << text;
    EXPECT_TRUE(reports.empty());
}

TEST_F(UnitExpressionTest, NumbersPassAndStructuredValuesAreReportedUnchanged)
{
    // JSON equality treats 7 and 7.0 as equal, so these lines fix the value but not whether it is
    // stored as an integer.
    EXPECT_EQ(evaluate(7), json(7));
    EXPECT_EQ(evaluate(2.5), json(2.5));
    EXPECT_TRUE(reports.empty());

    // Null and booleans count as structured here, although they are single values. They come back
    // as they were given, so a reader still has to test for a number itself.
    for (const json& structured : {json(nullptr), json(true), json{{"X", 1}}, json::array({1, 2})}) {
        reports.clear();
        EXPECT_EQ(evaluate(structured), structured);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], "NodeBase getValueFromInput: Attempted to parse a structured object for node named "
                              "Gauge. Check for bad or poorly structured data.");
    }
}

// The cases fix the order of the checks: numbers pass first, then the controller is needed, then
// the text is parsed, and the parent is looked up last. Missing surroundings return the text,
// unlike a bad command, which returns 0.
TEST_F(UnitExpressionTest, WithoutControllerOrParentTheTextComesBackReported)
{
    // No controller: every text is reported, even one that is no expression; numbers still pass.
    auto loose = std::make_shared<NodeBase>();
    for (const std::string text : {"8%PT", "abc"}) {
        reports.clear();
        EXPECT_EQ(expression(*loose).evaluate(text, Size(0, 0), Size(0, 0)), json(text));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], "NodeBase getValueFromInput: Invalid node controller.");
    }
    reports.clear();
    EXPECT_EQ(expression(*loose).evaluate(3, Size(0, 0), Size(0, 0)), json(3));
    EXPECT_TRUE(reports.empty());

    // A controller but no parent: only expressions need the parent.
    auto orphan = std::make_shared<NodeBase>();
    orphan->setName("Orphan");
    // Set by hand, since there is no parent chain to supply it. Otherwise the controller report
    // would come before the parent check is reached.
    orphan->setController(controller);
    reports.clear();
    EXPECT_EQ(expression(*orphan).evaluate("8%PT", Size(0, 0), Size(0, 0)), json("8%PT"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "NodeBase getValueFromInput: Invalid parent node named Orphan. Parent has likely been "
                          "deallocated and is either expired or empty.");
    reports.clear();
    // A kept text is settled by parsing alone, so the absent parent is not reported.
    EXPECT_EQ(expression(*orphan).evaluate("50%PT%S", Size(0, 0), Size(0, 0)), json("50%PT"));
    EXPECT_TRUE(reports.empty());
}

TEST_F(UnitExpressionTest, WithoutACameraOnlyViewCommandsFail)
{
    // PT reads just the parent and still gives 84. W, L and RSS need the view's size, so each
    // falls back to 0 with one report.
    controller->setTransform(nullptr);
    EXPECT_NEAR(evaluate("8%PT").get<double>(), 84.0, 1e-4);
    EXPECT_TRUE(reports.empty());
    for (const std::string text : {"10%W", "10-Units-L", "50BY50%RSS"}) {
        reports.clear();
        EXPECT_EQ(evaluate(text).get<double>(), 0.0) << text;
        EXPECT_EQ(reports.size(), 1u) << text;
    }
}

// The upper bound is excluded, as "-3TO3" yields the six values -3 to 2. "0TO1" therefore has 0 as
// its single result.
TEST_F(UnitExpressionTest, RandomWholeNumbersStayBelowTheUpperBound)
{
    struct Case {
        std::string text;
        int low;
        int high;  // inclusive
    };
    const std::vector<Case> cases = {{"-3TO3%RAND", -3, 2}, {"1TO6%RAND", 1, 5}, {"0TO1%RAND", 0, 0}};
    // Each evaluate call builds a new expression object, so the seed has to live outside the
    // objects for it to govern all 400 draws.
    ZPUnitExpression::seedRandom(1234);
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 400; ++i) {
            const json value = evaluate(c.text);
            // RAND must give a JSON integer, in contrast to the measuring commands, whose results
            // are floats.
            ASSERT_TRUE(value.is_number_integer()) << c.text;
            seen.insert(value.get<int>());
        }
        EXPECT_EQ(*seen.begin(), c.low) << c.text;
        EXPECT_EQ(*seen.rbegin(), c.high) << c.text;
        // With the lowest and highest value already matched, the count proves there are no gaps: 2
        // - (-3) + 1 = 6 distinct values.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.high - c.low + 1)) << c.text;
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(UnitExpressionTest, RandomDecimalsSpreadOverTheWholeRange)
{
    // The remainder of a whole random number by the range only ever gave whole steps, so
    // 0TO1%FRAND was always 0.
    ZPUnitExpression::seedRandom(99);
    struct Case {
        std::string text;
        double low;
        double high;
    };
    for (const Case& c : std::vector<Case>{{"0TO1%FRAND", 0.0, 1.0}, {"0.25TO0.5%FRAND", 0.25, 0.5}, {"-2TO8%FRAND", -2, 8}}) {
        // Both trackers start at the opposite end of the range, so the first draw replaces them.
        double smallest = c.high;
        double largest = c.low;
        bool fractional = false;
        for (int i = 0; i < 400; ++i) {
            const double value = evaluate(c.text).get<double>();
            ASSERT_GE(value, c.low) << c.text;
            // The range is half open: the lower bound may be drawn, the upper one may not.
            ASSERT_LT(value, c.high) << c.text;
            smallest = std::min(smallest, value);
            largest = std::max(largest, value);
            fractional = fractional || value != std::floor(value);
        }
        EXPECT_TRUE(fractional) << c.text;
        // 400 draws cover the range: each end within a tenth of it.
        EXPECT_LT(smallest - c.low, (c.high - c.low) * 0.1) << c.text;
        // For "0.25TO0.5" a tenth of the range is 0.025, so the largest draw must lie above 0.475.
        EXPECT_GT(largest - c.low, (c.high - c.low) * 0.9) << c.text;
    }
}

TEST_F(UnitExpressionTest, SeedingRepeatsTheDraws)
{
    // Whole and decimal draws alternate, so the two lists match only if seeding governs both
    // commands and their shared order of use.
    auto draw = [&] {
        std::vector<json> values;
        for (int i = 0; i < 20; ++i) {
            values.push_back(evaluate("0TO1000%RAND"));
            values.push_back(evaluate("0TO1%FRAND"));
        }
        return values;
    };
    ZPUnitExpression::seedRandom(7);
    const std::vector<json> first = draw();
    ZPUnitExpression::seedRandom(7);
    EXPECT_EQ(draw(), first);
}

// A wrong shape leaves the whole vector alone with one report, while a bad component costs just
// that component. A structured component is reported twice, first by the evaluation and then by
// the reader.
TEST_F(UnitExpressionTest, VectorReaderTakesPresentComponentsAndReportsTheRest)
{
    struct Case {
        json input;
        zcore::Vec3 expected;
        std::vector<std::string> reports;
    };
    // Three different values show which components were left untouched and whether any were
    // swapped.
    const zcore::Vec3 start(1, 2, 3);
    const std::vector<Case> cases = {
        {{{"X", 5}}, {5, 2, 3}, {}},
        {json::array({7, 8, 9}), {7, 8, 9}, {}},
        {{{"Y", "8%PT"}}, {1, 84, 3}, {}},
        {json::array({1, 2}), start, {"Invalid data type or array length in XYZ Vector: [1,2]"}},
        {json("12"), start, {"Invalid data type or array length in XYZ Vector: \"12\""}},
        {{{"X", "abc"}, {"Z", 4}},
         {1, 2, 4},
         {"NodeBase vectorXYZFromJSON: Attempted to insert a non-number into a vector. X Value: \"abc\""}},
        {json::array({true, nullptr, 6}),
         {1, 2, 6},
         {"NodeBase getValueFromInput: Attempted to parse a structured object for node named Gauge. Check for bad "
          "or poorly structured data.",
          "NodeBase vectorXYZFromJSON: Attempted to insert a non-number into a vector. X Value: true",
          "NodeBase getValueFromInput: Attempted to parse a structured object for node named Gauge. Check for bad "
          "or poorly structured data.",
          "NodeBase vectorXYZFromJSON: Attempted to insert a non-number into a vector. Y Value: null"}},
        {{{"x", 5}}, start, {}},  // keys are case-sensitive
        // Among many other entries the components are still found.
        {{{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}, {"E", 0}, {"F", 0}, {"G", 0}, {"X", 5}, {"Z", 6}}, {5, 2, 6}, {}},
    };
    for (const Case& c : cases) {
        reports.clear();
        // A fresh copy for each row, because the reader writes in place and keeps whatever the
        // input does not supply.
        zcore::Vec3 vector = start;
        expression(*node).readVector(c.input, vector);
        EXPECT_EQ(vector, c.expected) << c.input.dump();
        EXPECT_EQ(reports, c.reports) << c.input.dump();
    }
}

// A node whose sprite size grows with its scale, as a sprite's does.
class ScaledSprite : public NodeBase {
public:
    // Reads the live scale, so the size changes as soon as a component is written: 16 x 16 at
    // scale (1, 1), but 200 x 16 once x is 12.5.
    zcore::Size getSpriteSize() const override
    {
        return zcore::Size(16.0f * getTransformation().scale.x, 16.0f * getTransformation().scale.y);
    }
};

TEST_F(UnitExpressionTest, AScaleReadsEveryComponentAgainstTheSpriteAsItWasBeforeTheRead)
{
    // "10%SW" in both components makes the sprite 10 % of the 2000-unit view wide and as tall:
    // a Y measured after the X had scaled the sprite came out at 1 (a flat line).
    auto sprite = std::make_shared<ScaledSprite>();
    sprite->setName("Arrow");
    sprite->setParent(std::weak_ptr<NodeBase>(parent));
    const json cases[] = {
        json{{"X", "10%SW"}, {"Y", "10%SW"}},
        json::array({"10%SW", "10%SW", 1}),
    };
    for (const json& scale : cases) {
        sprite->getTransformation().scale = zcore::Vec3(1, 1, 1);
        // The target is the sprite's own scale, so writing it alters what is being measured. Every
        // component must be evaluated before the first is stored: 200 / 16 = 12.5 for both.
        expression(*sprite).readVector(scale, sprite->getTransformation().scale);
        EXPECT_NEAR(sprite->getTransformation().scale.x, 12.5f, 1e-4) << scale.dump();
        EXPECT_NEAR(sprite->getTransformation().scale.y, 12.5f, 1e-4) << scale.dump();
    }
    EXPECT_TRUE(reports.empty());
}

// Unlike the vector reader, these two say nothing about a wrong type or array length. A component
// that is present but not a number is still reported.
TEST_F(UnitExpressionTest, ColourAndSizeReadersIgnoreOtherShapesSilently)
{
    zcore::Vec4 color(1, 1, 1, 1);
    expression(*node).readColor(json::array({1, 0, 0}), color);
    expression(*node).readColor(json("red"), color);
    EXPECT_EQ(color, zcore::Vec4(1, 1, 1, 1));
    expression(*node).readColor(json::array({0.5, 0.25, 0, 1}), color);
    EXPECT_EQ(color, zcore::Vec4(0.5f, 0.25f, 0, 1));
    expression(*node).readColor({{"A", "10%PW"}, {"G", 0}}, color);
    // The alpha of 10 shows that results are stored without clamping to 0..1: 10% of the parent's
    // width of 100. Red and blue keep their earlier values.
    EXPECT_EQ(color, zcore::Vec4(0.5f, 0, 0, 10));
    EXPECT_TRUE(reports.empty());
    expression(*node).readColor({{"R", "none"}}, color);
    EXPECT_EQ(reports, std::vector<std::string>{
                           "NodeBase vectorRGBAFromJSON: Attempted to insert a non-number into a vector. R Value: \"none\""});

    // Reported in the order of the components, not of the object's keys.
    reports.clear();
    // The JSON object holds its keys sorted, A before R, so a reader that walked the object would
    // report alpha first.
    expression(*node).readColor({{"A", "none"}, {"R", "none"}}, color);
    const std::string notANumber = "NodeBase vectorRGBAFromJSON: Attempted to insert a non-number into a vector. ";
    // The extra parentheses are needed because the preprocessor would split the macro's arguments
    // at the comma inside the braces.
    EXPECT_EQ(reports, (std::vector<std::string>{notANumber + "R Value: \"none\"", notANumber + "A Value: \"none\""}));

    reports.clear();
    Size size(3, 4);
    expression(*node).readSize(json::array({1, 2, 3}), size);
    expression(*node).readSize(json(5), size);
    EXPECT_TRUE(size.width == 3 && size.height == 4) << size.width << "x" << size.height;
    expression(*node).readSize({{"Height", "25%PH"}}, size);
    EXPECT_TRUE(size.width == 3 && size.height == 50) << size.width << "x" << size.height;
    // A failed width does not stop the height: 3 stays and 6 is stored.
    expression(*node).readSize(json::array({"w", 6}), size);
    EXPECT_TRUE(size.width == 3 && size.height == 6) << size.width << "x" << size.height;
    EXPECT_EQ(reports, std::vector<std::string>{
                           "NodeBase sizeFromJSON: Attempted to insert a non-number into a size. Width Value: \"w\""});
}

TEST(UnitExpressionText, CompactTextNeverThrowsOnBadUTF8)
{
    // The literal is split because a hex escape takes every hex digit that follows, and "b" would
    // be read as part of it. A JSON dump with default settings throws on the resulting byte.
    const json bad = std::string("a\xff" "b");
    EXPECT_NO_THROW((void)ZPUnitExpression::compactText(bad));
    EXPECT_EQ(ZPUnitExpression::compactText(json{{"X", 1.5}}), "{\"X\":1.5}");
}

} // namespace
