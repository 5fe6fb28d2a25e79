/*
 * Animates properties of probe nodes and compares the written values with points worked out by
 * hand. Starting an action already runs one frame, so stepping by a time minus kFrame lands
 * exactly on that time. Other tests use manual control instead, which sets the percentage directly
 * and needs no clock. Together they fix which components are written, when the start and end
 * values are captured, and what reversing or bad input does to them.
 */
#include "LeafActionKit.h"

#include "Actions/ActionAnimateProperty.h"

namespace {

using namespace zptest;
using namespace zptest::actions;
using zcore::Vec3;
using zcore::Vec4;

class PropertyAnimationTest : public LeafActionTest {
protected:
    // Duration is fixed at 1, so elapsed time equals the completed fraction. The body must not be
    // empty, as it follows a comma.
    std::shared_ptr<ZPAction> animate(const std::string& body)
    {
        return run(R"({"ActionType":"AnimateProperty","Duration":1,)" + body + "}");
    }
};

TEST_F(PropertyAnimationTest, OnlyTheNamedColourComponentsAreDriven)
{
    auto panel = addProbe("Panel");
    animate(R"("Nodes":"@Panel","Property":"Color","End":{"A":0})");
    // Alpha runs from the node's own 1 to 0, so halfway it is 0.5. Without subtracting kFrame the
    // check would be one frame late.
    step(0.5f - kFrame);
    EXPECT_FLOAT_EQ(panel->getColor().w, 0.5f);
    // Another writer of red between frames keeps its value.
    panel->setColor(Vec4(0.2f, 1.0f, 1.0f, panel->getColor().w));
    step(0.25f);
    EXPECT_FLOAT_EQ(panel->getColor().x, 0.2f);
    EXPECT_FLOAT_EQ(panel->getColor().w, 0.25f);
    // The clock is now at 1.25, past the end, so alpha has to stop at 0 instead of running on
    // below it.
    step(0.5f);
    EXPECT_FLOAT_EQ(panel->getColor().w, 0.0f);
    EXPECT_FLOAT_EQ(panel->getColor().x, 0.2f);
    EXPECT_FLOAT_EQ(panel->getColor().y, 1.0f);
}

TEST_F(PropertyAnimationTest, AnOffsetCountsFromWhereTheNodeStandsAndFlipsWithReverse)
{
    struct Case {
        const char* reverse;
        float halfway;
        float last;
    };
    // The node stands at y 20. Forwards it goes to 20 + 50 = 70 and passes 45 halfway; reversed,
    // the offset is subtracted, so it goes to 20 - 50 = -30 and passes -5.
    for (const Case& c : {Case{"false", 45.0f, 70.0f}, Case{"true", -5.0f, -30.0f}}) {
        SCOPED_TRACE(c.reverse);
        // The reverse text is part of the name, so the second pass cannot pick up the node of the
        // first.
        auto mover = addProbe(std::string("Mover") + c.reverse);
        mover->getTransformation().position = Vec3(10.0f, 20.0f, 0.0f);
        animate(std::string(R"("Nodes":"@Mover)") + c.reverse + R"(","Property":"Transformation.Position",)" +
                R"("Offset":{"Y":50},"Reverse":)" + c.reverse);
        step(0.5f - kFrame);
        EXPECT_FLOAT_EQ(mover->getTransformation().position.y, c.halfway);
        mover->getTransformation().position.x = 99.0f;  // x is not driven
        step(0.6f);
        EXPECT_FLOAT_EQ(mover->getTransformation().position.y, c.last);
        EXPECT_FLOAT_EQ(mover->getTransformation().position.x, 99.0f);
    }
}

// Manual control drives the completion linearly, so each percent lands where the table says.
TEST_F(PropertyAnimationTest, EachStorageKindIsWrittenAsItsOwnType)
{
    auto probe = addProbe("Probe");
    // The reader returns double for every storage type, so integers, floats and doubles can share
    // one comparison.
    struct Case {
        const char* body;
        float percent;
        std::function<double()> read;
        double expected;
    };
    // Integers are cut towards zero: 5.5 is written as 5 and -5.5 as -5, where rounding down would
    // give -6. Spread falls from 200 by a quarter to 150. Dimensions has no start, so the width
    // counts from the node's current 0 and reaches 50.
    const std::vector<Case> cases = {
        {R"("Property":"Count","Start":0,"End":10)", 0.55f, [&] { return probe->count; }, 5.0},
        {R"("Property":"Count","Start":0,"End":-10)", 0.55f, [&] { return probe->count; }, -5.0},
        {R"("Property":"Precise","Start":1,"End":2)", 0.5f, [&] { return probe->precise; }, 1.5},
        {R"("Property":"GlowPercent","Start":0,"End":1)", 0.25f, [&] { return probe->getGlowPercent(); }, 0.25},
        {R"("Property":"Spread","Start":200,"End":0)", 0.25f, [&] { return probe->spread; }, 150.0},
        {R"("Property":"Dimensions","End":{"Width":100})", 0.5f,
         [&] { return probe->getOverrideDimensions().width; }, 50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto action = ZPActionFactory::sharedManager()->createManualControlActionWithData(
            json::parse(std::string(R"({"ActionType":"AnimateProperty","Nodes":"@Probe","Duration":1,)") + c.body +
                        "}"),
            root(), "");
        ASSERT_NE(action, nullptr);
        action->manuallySetToPercent(c.percent);
        EXPECT_DOUBLE_EQ(c.read(), c.expected);
    }
    // The number held in the node's data went through its setter.
    EXPECT_EQ(probe->setCalls, Strings{"Spread=150.0"});
}

TEST_F(PropertyAnimationTest, ASizeAnimatesOnlyTheComponentsItsEndNames)
{
    auto probe = addProbe("Probe");
    for (const char* end : {R"({"Width":100})", "[100, 50]"}) {
        SCOPED_TRACE(end);
        // Both passes share the probe, so the size is put back. Otherwise the second would start
        // from the width the first had reached.
        probe->setOverrideDimensions(zcore::Size(0.0f, 10.0f));
        animate(std::string(R"("Nodes":"@Probe","Property":"Dimensions","End":)") + end);
        step(1.5f);
        EXPECT_FLOAT_EQ(probe->getOverrideDimensions().width, 100.0f);
        // The object names only the width, so the height keeps its 10. The list gives both
        // components, so the height goes to 50.
        EXPECT_FLOAT_EQ(probe->getOverrideDimensions().height, end[0] == '[' ? 50.0f : 10.0f);
    }
}

TEST_F(PropertyAnimationTest, StartAloneRunsBackToTheNodesValueAndNoKeysChangeNothing)
{
    auto glow = addProbe("Glow");
    glow->setGlowPercent(0.8f);
    // With no End, the value the node holds at the start, 0.8, becomes the end. Halfway between
    // 0.2 and 0.8 is 0.5.
    animate(R"("Nodes":"@Glow","Property":"GlowPercent","Start":0.2)");
    step(0.5f - kFrame);
    EXPECT_FLOAT_EQ(glow->getGlowPercent(), 0.5f);

    auto still = addProbe("Still");
    still->setGlowPercent(0.3f);
    // With neither Start, End nor Offset there is no component to drive, so the action runs its
    // time without writing.
    auto action = animate(R"("Nodes":"@Still","Property":"GlowPercent")");
    step(0.5f);
    EXPECT_FLOAT_EQ(still->getGlowPercent(), 0.3f);
    still->setGlowPercent(0.6f);  // nothing is driven, so another writer's value stays
    step(0.25f);
    EXPECT_FLOAT_EQ(still->getGlowPercent(), 0.6f);
    EXPECT_EQ(as<ActionAnimateProperty>(action)->getChangedComponents(), (std::array<bool, 4>{false, false, false, false}));
}

TEST_F(PropertyAnimationTest, StartAndEndAreFrozenByTheFirstUpdate)
{
    auto glow = addProbe("Glow");
    auto action = animate(R"("Nodes":"@Glow","Property":"GlowPercent","End":1)");
    step(1.5f);
    // The first run has to be over before the same action object is started again.
    ASSERT_FALSE(isActive(action));
    EXPECT_FLOAT_EQ(glow->getGlowPercent(), 1.0f);

    // Run again from a new value: it still animates from the 0 it captured first.
    glow->setGlowPercent(0.3f);
    actions->runAction(std::weak_ptr<ZPAction>(action), 0.0f);
    step(0.5f - kFrame);
    // A fresh capture from 0.3 would give 0.65 here, so 0.5 shows that the old start is still in
    // use.
    EXPECT_FLOAT_EQ(glow->getGlowPercent(), 0.5f);
}

TEST_F(PropertyAnimationTest, ReversingAfterTheFirstUpdateRunsBackBetweenTheSameValues)
{
    auto mover = addProbe("Mover");
    mover->getTransformation().position = Vec3(0.0f, 100.0f, 0.0f);
    auto action = animate(R"("Nodes":"@Mover","Property":"Position","Offset":{"Y":50})");
    step(0.5f - kFrame);
    EXPECT_FLOAT_EQ(mover->getTransformation().position.y, 125.0f);
    // The clock goes back to the far end (from the initial percent); the values stay.
    action->reverseAction();
    // The values still span 100 to 150. A quarter of the way back from 150 is 137.5; carrying on
    // from the halfway point would have given 112.5.
    step(0.25f);
    EXPECT_FLOAT_EQ(mover->getTransformation().position.y, 137.5f);
    step(1.0f);
    EXPECT_FLOAT_EQ(mover->getTransformation().position.y, 100.0f);
}

// The start is captured when the action starts, so a reversal set before then moves the node
// back by the offset from where it stands at that moment.
TEST_F(PropertyAnimationTest, AReversedOffsetIsCapturedFromWhereTheNodeStandsAtStart)
{
    auto mover = addProbe("Mover");
    mover->getTransformation().position = Vec3(0.0f, 100.0f, 0.0f);
    auto action = build(R"({"ActionType":"AnimateProperty","Duration":1,"Nodes":"@Mover","Property":"Position",
                            "Offset":{"Y":50}})");
    ASSERT_NE(action, nullptr);
    action->reverseAction();
    // Moved after the reversal but before the run. The action has to end at 10 - 50 = -40; a start
    // captured at build time would have led to 50.
    mover->getTransformation().position.y = 10.0f;
    actions->runAction(action);
    step(1.5f);
    EXPECT_FLOAT_EQ(mover->getTransformation().position.y, -40.0f);
}

TEST_F(PropertyAnimationTest, BadValuesAreReportedAndChangeNothing)
{
    auto probe = addProbe("Probe");
    // Copied by value before the actions run, as the baseline for the transformation case.
    const Vec3 scale = probe->getTransformation().scale;
    // The number of times the message must be printed, which separates errors reported once, when
    // the settings are read, from those repeated on each frame.
    struct Case {
        const char* body;
        const char* printed;
        std::size_t times;
    };
    // Each action runs its first frame and three more.
    const std::vector<Case> cases = {
        {R"("Property":"Transformation","End":1)",
         "ActionAnimateProperty update: Attempted to update object with an invalid property type.", 4},
        {R"("Property":"GlowPercent","End":"high")",
         "ActionAnimateProperty applySettingsValue: Invalid property value type supplied. Expecting a number.", 1},
        {R"("Property":"Color","End":0.5)",
         "ActionAnimateProperty applySettingsValue: Invalid property value type supplied. Expecting an object or "
         "array.",
         1},
        {R"("Property":"Unknown","End":1)",
         "ActionAnimateProperty applyPropertyValue: Invalid property value type supplied. Expecting a number.", 5},
        {R"("Property":5)", "ActionAnimateProperty ActionAnimateProperty: key Property has the wrong type (5)", 1},
    };
    // All rows share one probe, so a value changed by one bad action would also fail the checks of
    // the rows after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string log = printedBy([&] {
            animate(std::string(R"("Nodes":"@Probe",)") + c.body);
            step(0.25f, 3);
        });
        EXPECT_EQ(countOf(log, c.printed), c.times) << log;
        // Glow 0 and alpha 1 are the values the probe had before the first row.
        EXPECT_FLOAT_EQ(probe->getGlowPercent(), 0.0f);
        EXPECT_FLOAT_EQ(probe->getColor().w, 1.0f);
        EXPECT_FLOAT_EQ(probe->getTransformation().scale.x, scale.x);
    }
}

}  // namespace
