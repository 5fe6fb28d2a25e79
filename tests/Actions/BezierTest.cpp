/*
 * Checks the Bezier move action, from its bare curve formula up to whole timed runs on a node. The
 * fixture places Mover at (30, 40, 7) and feeds the action's random numbers from a queue, so
 * spreads come out the same on each run. Some tests use run and step to let time drive the action,
 * while others call setup directly and read the points it resolved. The z of 7 is not part of the
 * path, so a run that wrote depth would show.
 */
#include "ActionTestKit.h"

#include <cstdint>
#include <deque>

#include "Actions/ActionAnimateBezier.h"
#include "Actions/ZPInterpolate.h"

namespace {

using namespace zptest;
using namespace zptest::actions;
using zcore::Vec2;

// The points of the square path whose halfway point is (50, 75).
const std::string kBezierSquare = R"("Start":{"X":0,"Y":0},"P1":{"X":0,"Y":100},"P2":[100,100],"End":[100,0])";

class BezierTest : public ActionTest {
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        mover = addNode("Mover");
        mover->getTransformation().position = zcore::Vec3(30.0f, 40.0f, 7.0f);
        // The source is set on the class, not on one action, and the lambda captures this fixture,
        // so TearDown has to replace it before the fixture is destroyed. With an empty queue it
        // returns 0x80000000, which maps to an offset of 0 and leaves the points where the
        // description puts them.
        ActionAnimateBezier::setRandomSource([this] {
            const std::uint32_t next = draws.empty() ? 0x80000000u : draws.front();
            if (!draws.empty())
                draws.pop_front();
            return next;
        });
    }
    void TearDown() override { ActionAnimateBezier::setRandomSource({}); }

    // keys is raw JSON member text without a leading comma; the comma is added here when there is
    // something to add, since a trailing one would not parse.
    std::string bezier(const std::string& keys, float duration = 1.0f) const
    {
        return R"({"ActionType":"AnimateBezier","TargetNode":"@Mover","Duration":)" + std::to_string(duration) +
               (keys.empty() ? "" : "," + keys) + "}";
    }

    // A built action on Mover, set up as at a start.
    std::shared_ptr<ActionAnimateBezier> setUp(const std::string& keys)
    {
        // setup is called by hand after the build, so a test can call it again on the result to
        // imitate a second start.
        auto action = as<ActionAnimateBezier>(build(bezier(keys)));
        EXPECT_NE(action, nullptr);
        if (action)
            action->setup();
        return action;
    }

    // Reads through mover, so it must not be called once a test has reset that pointer.
    zcore::Vec3 at() const { return mover->getTransformation().position; }

    std::shared_ptr<RecordingNode> mover;
    std::deque<std::uint32_t> draws;
};

void expectBezierPoint(Vec2 actual, Vec2 expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4) << what;
}

TEST_F(BezierTest, CurvePointsOfTheSquarePath)
{
    const Vec2 p0(0, 0), p1(0, 100), p2(100, 100), p3(100, 0);
    expectBezierPoint(ActionAnimateBezier::getBezier(p0, p1, p2, p3, 0.0f), p0, "t = 0");
    expectBezierPoint(ActionAnimateBezier::getBezier(p0, p1, p2, p3, 0.5f), Vec2(50, 75), "t = 0.5");
    expectBezierPoint(ActionAnimateBezier::getBezier(p0, p1, p2, p3, 1.0f), p3, "t = 1");
    // The cubic weights at 0.25 are 27/64, 27/64, 9/64 and 1/64, so x = (9 + 1) / 64 * 100 =
    // 15.625 and y = (27 + 9) / 64 * 100 = 56.25.
    expectBezierPoint(ActionAnimateBezier::getBezier(p0, p1, p2, p3, 0.25f), Vec2(15.625f, 56.25f), "t = 0.25");
}

TEST_F(BezierTest, TheNodeFollowsTheEasedCurveAndKeepsItsDepth)
{
    auto action = run(bezier(kBezierSquare + R"(,"Interpolator":"IN_FSUp")"));
    ASSERT_NE(as<ActionAnimateBezier>(action), nullptr);
    step(0.5f - 1.0f / 60.0f);  // the start took the first 1/60 s
    ASSERT_NEAR(action->getCurrentTime(), 0.5f, 1e-5);
    // IN_FSUp at 0.5 falls midway between samples 7 and 8: (0.669131 + 0.743145) / 2 = 0.706138.
    // The sine itself would give 0.707107.
    const float eased = 0.706138f;
    const Vec2 expected = ActionAnimateBezier::getBezier(Vec2(0, 0), Vec2(0, 100), Vec2(100, 100), Vec2(100, 0), eased);
    EXPECT_NEAR(at().x, expected.x, 1e-2);
    EXPECT_NEAR(at().y, expected.y, 1e-2);
    EXPECT_FLOAT_EQ(at().z, 7.0f);
    // 0.5 + 0.6 s passes the duration of 1 s, so the run ends and must leave the node exactly on
    // End, not at the last point it was stepped to.
    step(0.6f);
    EXPECT_FALSE(isActive(action));
    EXPECT_FLOAT_EQ(at().x, 100.0f);
    EXPECT_FLOAT_EQ(at().y, 0.0f);
    EXPECT_FLOAT_EQ(at().z, 7.0f);
}

TEST_F(BezierTest, ManualControlPlacesTheNodeOnTheLinearCurve)
{
    auto action = ZPActionFactory::sharedManager()->createManualControlActionWithData(
        json::parse(bezier(kBezierSquare + R"(,"Interpolator":"IN_FSUp")")), root(), "");
    ASSERT_NE(as<ActionAnimateBezier>(action), nullptr);
    // The same easing turns 0.5 into 0.706 in a timed run; here the percent goes to the curve as
    // it is.
    action->manuallySetToPercent(0.5f);
    EXPECT_NEAR(at().x, 50.0f, 1e-4);
    EXPECT_NEAR(at().y, 75.0f, 1e-4);
    EXPECT_FLOAT_EQ(at().z, 7.0f);
}

TEST_F(BezierTest, HowPointsAreRead)
{
    struct Case {
        std::string keys;
        Vec2 p1;
        bool reported;
    };
    // Mover's position from SetUp. It differs from the origin on both axes, so an absent key and
    // an unusable one cannot be mistaken for each other.
    const Vec2 node(30, 40);
    const std::vector<Case> cases = {
        {"", Vec2(0, 0), false},                          // absent: the origin
        {R"("P1":{"X":5,"Y":-6})", Vec2(5, -6), false},
        {R"("P1":[5,-6,9])", Vec2(5, -6), false},
        {R"("P1":{})", node, false},                      // present but empty: the node's position
        {R"("P1":[])", node, false},
        {R"("P1":null)", node, false},
        {R"("P1":[30])", node, false},                    // too short
        {R"("P1":{"X":5})", node, false},                 // incomplete
        {R"("P1":["5",6])", node, false},                 // the first element is a plain number
        {R"("P1":{"X":true,"Y":6})", node, false},        // not a number
        {R"("P1":"5,6")", node, true},                    // neither object nor list
        {R"("P1":12)", node, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::shared_ptr<ActionAnimateBezier> action;
        const std::string log = printedBy([&] { action = setUp(c.keys); });
        ASSERT_NE(action, nullptr);
        expectBezierPoint(action->getControlPoint1(), c.p1, "P1");
        expectBezierPoint(action->getStartPoint(), Vec2(0, 0), "Start absent");
        // Null, and objects or lists with unusable content, fall back silently; a string or a
        // number in place of a point is reported.
        EXPECT_EQ(log.find("wrong type") != std::string::npos, c.reported) << log;
    }
}

TEST_F(BezierTest, WithoutKeysTheNodeGoesToTheOriginAndAnEmptyStartIsWhereItStands)
{
    auto plain = run(bezier("", 0.0f));
    EXPECT_FALSE(isActive(plain));
    EXPECT_FLOAT_EQ(at().x, 0.0f);
    EXPECT_FLOAT_EQ(at().y, 0.0f);
    EXPECT_FLOAT_EQ(at().z, 7.0f);

    mover->getTransformation().position = zcore::Vec3(30.0f, 40.0f, 7.0f);
    auto bent = as<ActionAnimateBezier>(run(bezier(R"("Start":{},"End":{"X":100,"Y":0})")));
    ASSERT_NE(bent, nullptr);
    expectBezierPoint(bent->getStartPoint(), Vec2(30, 40), "start");
    // Halfway, Start and End weigh 1/8 each: x = 30/8 + 100/8 = 16.25 and y = 40/8 = 5. A straight
    // move would be at x = 65.
    step(0.5f - 1.0f / 60.0f);
    // Pulled toward the control points at the origin.
    const Vec2 halfway = ActionAnimateBezier::getBezier(Vec2(30, 40), Vec2(0, 0), Vec2(0, 0), Vec2(100, 0), 0.5f);
    EXPECT_NEAR(at().x, halfway.x, 1e-3);
    EXPECT_NEAR(at().y, halfway.y, 1e-3);
    EXPECT_LT(at().x, 30.0f);
}

TEST_F(BezierTest, SpreadsAreDrawnOncePerStartInKeyOrder)
{
    // u = r / 2^32 - 0.5: 0 gives -0.5, 2^31 gives 0, 0xC0000000 gives 0.25.
    draws = {0x00000000u, 0xC0000000u};
    // One draw serves both axes of a spread: -0.5 times (10, 4) moves Start, then 0.25 times (20,
    // 0) moves End.
    auto action = setUp(kBezierSquare + R"(,"StartRandom":{"X":10,"Y":4},"EndRandom":{"X":20,"Y":0})");
    expectBezierPoint(action->getStartPoint(), Vec2(-5, -2), "start moved along its spread by -0.5");
    expectBezierPoint(action->getEndPoint(), Vec2(105, 0), "end moved by 0.25 of its spread; y stays");
    expectBezierPoint(action->getControlPoint1(), Vec2(0, 100), "no spread");

    // A new start works from the described points, not the moved ones: -0.5 * 20 takes End from
    // 100 to 90, whereas from 105 it would reach 95.
    draws = {0xFFFFFFFFu, 0x00000000u};
    action->setup();
    EXPECT_NEAR(action->getStartPoint().x, 5.0f, 1e-4) << "a new start draws again";
    expectBezierPoint(action->getEndPoint(), Vec2(90, 0), "within 10 of End");
}

TEST_F(BezierTest, AReversedRunEndsAtTheEndPoint)
{
    auto action = run(bezier(kBezierSquare + R"(,"Reverse":true)"));
    step(0.5f - 1.0f / 60.0f);
    EXPECT_NEAR(at().x, 50.0f, 1e-3);
    EXPECT_NEAR(at().y, 75.0f, 1e-3);
    // After 0.9 s the curve parameter is back near 0.1. The finish then jumps to End, because
    // ending places the node there whichever way the run went.
    step(0.4f);
    EXPECT_LT(at().x, 50.0f) << "runs from the end toward the start";
    step(0.2f);
    EXPECT_FALSE(isActive(action));
    EXPECT_FLOAT_EQ(at().x, 100.0f);
    EXPECT_FLOAT_EQ(at().y, 0.0f);
    EXPECT_FLOAT_EQ(at().z, 7.0f);
}

TEST_F(BezierTest, AGoneTargetIsLeftAlone)
{
    auto action = as<ActionAnimateBezier>(build(bezier(kBezierSquare)));
    ASSERT_NE(action, nullptr);
    controller->removeNode(mover);
    // The test's own reference has to go as well, and updateRenderOrder makes the controller
    // forget the removed node; otherwise the action could still reach it.
    mover.reset();
    controller->updateRenderOrder();
    action->setup();
    action->update();
    action->end();
    // End is (100, 0) in the description, so (0, 0) shows that setup did not read the points
    // without a node.
    expectBezierPoint(action->getEndPoint(), Vec2(0, 0), "points keep their values");
}

}  // namespace
