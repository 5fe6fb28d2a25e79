// The touch cache and its replay: one finger to the screen manager, two or more to the
// multi-touch delegates, and the gesture record's scale and rotation.

#include <cmath>

#include "ScreenTestKit.h"
#include "SceneGraph/ZPTouchController.h"
#include "Screens/ZPMultiTouchManager.h"

namespace {

using namespace zptest::screens;
using Journal = std::vector<std::string>;
using Touches = ZPMultiTouchManager::Touches;

// A delegate that gives a fixed answer when a gesture starts and keeps what it is told. An empty
// began means it was never asked, so the tests can check the order in which delegates are tried.
class RecordingGesture final : public MultiTouchDelegate {
public:
    explicit RecordingGesture(bool claims) : claims(claims) {}
    bool multiTouchBegan(Touches touches) override
    {
        began.push_back(touches.size());
        return claims;
    }
    // The record comes by reference, and storing it by value keeps a snapshot per update, so a
    // test can still compare older records after later events.
    void multiTouchUpdated(ZPMultiTouchInformation& information) override { updates.push_back(information); }

    bool claims;
    std::vector<size_t> began;
    std::vector<ZPMultiTouchInformation> updates;
};

// Puts one screen up to receive single touches. The journal shows which calls reached it, and with
// what position, while RecordingGesture shows what went to the gesture side.
class MultiTouchTest : public ScreenManagerFixture {
protected:
    void SetUp() override
    {
        ScreenManagerFixture::SetUp();
        touches = ZPMultiTouchManager::sharedManager();
        screen = make("S", 5);
        screen->touchAnswers = {{"touchBegin", true}, {"touchMove", true}, {"touchEnd", true}, {"touchCancelled", true}};
        screen->show();
        // Anything written while the screen was set up and shown is dropped, because the tests
        // compare the whole journal and expect touch entries only.
        journal().clear();
    }

    // Caches one event and answers it at once, so each call is a pass of its own. A test that
    // needs several events in one pass has to fill the cache itself.
    void replay(int type, Touches points)
    {
        touches->addTouchEventToCache(type, std::move(points));
        touches->respondToTouchesInCache();
    }

    ZPMultiTouchManager* touches = nullptr;
    JournalScreen* screen = nullptr;
};

TEST_F(MultiTouchTest, OneFingerGoesToTheScreenManagerInArrivalOrder)
{
    EXPECT_FALSE(touches->respondToTouchesInCache()) << "an empty cache";
    // Caching alone delivers nothing. All four events wait here until the single
    // respondToTouchesInCache below, which must hand them on in this order.
    touches->addTouchEventToCache(ZPTouchEvent::Began, {{1, zcore::Vec2(3, 4)}});
    touches->addTouchEventToCache(ZPTouchEvent::Moved, {{1, zcore::Vec2(5, 4)}});
    touches->addTouchEventToCache(ZPTouchEvent::Ended, {{1, zcore::Vec2(6, 4)}});
    touches->addTouchEventToCache(7, {{1, zcore::Vec2(6, 4)}});
    EXPECT_TRUE(touches->respondToTouchesInCache());
    EXPECT_EQ(touches->getCachedEventCount(), 0u);
    EXPECT_EQ(journal(), (Journal{"S:touchBegin 3,4", "S:touchMove 5,4", "S:touchEnd 6,4"}))
        << "an unknown event type is skipped";
    EXPECT_EQ(touches->getActiveTouchCount(), 0);
}

TEST_F(MultiTouchTest, ASecondFingerCancelsTheSingleTouchAtItsOwnPlaceAndStartsAGesture)
{
    auto refuses = std::make_shared<RecordingGesture>(false);
    auto claims = std::make_shared<RecordingGesture>(true);
    auto late = std::make_shared<RecordingGesture>(true);
    auto controller = std::make_shared<ZPTouchController>();
    // The order of registration is the order of asking: the first delegate refuses, the second
    // claims, and the third must then be left out.
    touches->registerMultiTouchObject(refuses);
    touches->registerMultiTouchObject(claims);
    touches->registerMultiTouchObject(late);
    touches->registerTouchController(controller);

    replay(ZPTouchEvent::Began, {{1, zcore::Vec2(10, 10)}});
    replay(ZPTouchEvent::Began, {{2, zcore::Vec2(40, 20)}});
    // The cancel carries 40,20, where the second finger landed, and not 10,10, where the cancelled
    // touch began.
    EXPECT_EQ(journal(), (Journal{"S:touchBegin 10,10", "S:touchCancelled 40,20"}));
    EXPECT_TRUE(touches->isInMultiTouch());
    EXPECT_EQ(touches->getGestureOwner(), claims);
    EXPECT_EQ(refuses->began.size(), 1u);
    EXPECT_TRUE(late->began.empty()) << "no later delegate is asked";
    // The claiming delegate gets its first record with the same event that started the gesture.
    // That record holds finger 2 alone, so the count goes from 0 to 1.
    ASSERT_EQ(claims->updates.size(), 1u);
    EXPECT_EQ(claims->updates[0].currentPoints.size(), 1u) << "only the new finger";
    EXPECT_EQ(claims->updates[0].pointCountChange, 1);

    journal().clear();
    // Finger 1 enters the gesture's points through this move, which is why it is still in the
    // record at 11,10 once finger 2 has lifted.
    replay(ZPTouchEvent::Moved, {{1, zcore::Vec2(11, 10)}, {2, zcore::Vec2(41, 20)}});
    replay(ZPTouchEvent::Ended, {{2, zcore::Vec2(41, 20)}});
    EXPECT_TRUE(journal().empty()) << "nothing of a gesture reaches the screen manager";
    EXPECT_EQ(touches->getGestureOwner(), claims) << "one finger is still down";
    EXPECT_EQ(claims->updates.back().currentPoints, (Touches{{1, zcore::Vec2(11, 10)}}));

    // The remaining finger still belongs to the gesture path until every finger is up.
    replay(ZPTouchEvent::Ended, {{1, zcore::Vec2(11, 10)}});
    EXPECT_TRUE(journal().empty());
    EXPECT_FALSE(touches->isInMultiTouch());
    EXPECT_EQ(touches->getGestureOwner(), nullptr) << "released at the end";
    EXPECT_TRUE(claims->updates.back().currentPoints.empty()) << "the owner's last record is emptied";
    replay(ZPTouchEvent::Began, {{3, zcore::Vec2(7, 7)}});
    EXPECT_EQ(journal(), (Journal{"S:touchBegin 7,7"})) << "single touches flow again";
}

// Aim with one finger, tap a second: the aiming finger stays down for the owner and goes on moving.
TEST_F(MultiTouchTest, ALiftedFingerLeavesTheOthersDownWithTheSameOwner)
{
    auto claims = std::make_shared<RecordingGesture>(true);
    touches->registerMultiTouchObject(claims);

    replay(ZPTouchEvent::Began, {{1, zcore::Vec2(10, 10)}});
    replay(ZPTouchEvent::Moved, {{1, zcore::Vec2(12, 10)}});
    replay(ZPTouchEvent::Began, {{2, zcore::Vec2(200, 150)}});
    replay(ZPTouchEvent::Ended, {{2, zcore::Vec2(200, 150)}});
    EXPECT_EQ(touches->getActiveTouchCount(), 1);
    EXPECT_EQ(touches->getGestureOwner(), claims);
    EXPECT_TRUE(touches->isGestureBegan());
    ASSERT_EQ(claims->updates.size(), 2u);
    // This refers to an element of the updates vector. The next replay appends to that vector and
    // may move its elements, so read it only before then.
    const ZPMultiTouchInformation& lifted = claims->updates.back();
    EXPECT_EQ(lifted.currentPoints, (Touches{{1, zcore::Vec2(12, 10)}})) << "the finger down before the gesture, where it is now";
    EXPECT_EQ(lifted.pointCount, 1);
    // The record before held finger 2 alone and this one holds finger 1 alone: 1 - 1 = 0. An
    // unchanged count therefore does not mean unchanged fingers.
    EXPECT_EQ(lifted.pointCountChange, 0) << "one finger left, one joined";
    EXPECT_EQ(lifted.deltaScale, 1.0f);
    EXPECT_EQ(lifted.deltaAngle, 0.0f);
    EXPECT_EQ(lifted.centerDistances.count(2), 0u);

    replay(ZPTouchEvent::Moved, {{1, zcore::Vec2(20, 14)}});
    EXPECT_EQ(claims->began.size(), 1u) << "no new gesture for the finger that stayed";
    ASSERT_EQ(claims->updates.size(), 3u);
    const ZPMultiTouchInformation& moved = claims->updates.back();
    EXPECT_EQ(moved.currentPoints, (Touches{{1, zcore::Vec2(20, 14)}}));
    // The two axes have opposite signs. From 12,10 to 20,14, x is new minus old, 20 - 12 = 8,
    // while y is old minus new, 10 - 14 = -4.
    EXPECT_EQ(moved.pointTranslations, (Touches{{1, zcore::Vec2(8, -4)}}));
    EXPECT_EQ(moved.deltaScale, 1.0f) << "one finger neither pinches nor turns";
    EXPECT_EQ(moved.deltaAngle, 0.0f);

    // Three fingers, two lift in one event: the third stays.
    replay(ZPTouchEvent::Began, {{3, zcore::Vec2(50, 50)}, {4, zcore::Vec2(60, 60)}});
    replay(ZPTouchEvent::Ended, {{3, zcore::Vec2(50, 50)}, {4, zcore::Vec2(60, 60)}});
    EXPECT_EQ(claims->updates.back().currentPoints, (Touches{{1, zcore::Vec2(20, 14)}}));
    // Fingers 1, 3 and 4 were down and only finger 1 is left, so the change is 1 - 3 = -2,
    // reported once for the whole event.
    EXPECT_EQ(claims->updates.back().pointCountChange, -2);
    EXPECT_EQ(touches->getGestureOwner(), claims);
    // The journal is not cleared anywhere in this test, so the comparison covers every event so
    // far, including the moves and lifts after the cancel.
    EXPECT_EQ(journal(), (Journal{"S:touchBegin 10,10", "S:touchMove 12,10", "S:touchCancelled 200,150"}))
        << "the screen manager sees nothing after the second finger came down";
    replay(ZPTouchEvent::Ended, {{1, zcore::Vec2(20, 14)}});
    EXPECT_EQ(touches->getGestureOwner(), nullptr);
}

// The count jumps from 0 to 2 within one event, so there is never a moment with a single touch to
// begin, yet the cancel is still sent.
TEST_F(MultiTouchTest, TwoFingersInOneEventSendNoBegin)
{
    replay(ZPTouchEvent::Began, {{1, zcore::Vec2(10, 10)}, {2, zcore::Vec2(20, 20)}});
    ASSERT_EQ(journal().size(), 1u);
    // Finding the text at position 0 is a prefix check. It leaves open which of the two fingers
    // gives the cancel its position.
    EXPECT_EQ(journal()[0].rfind("S:touchCancelled", 0), 0u);
    EXPECT_EQ(touches->getActiveTouchCount(), 2);
}

TEST_F(MultiTouchTest, FingersAreCountedByIdAndALostUpDoesNotLeaveThemStuck)
{
    replay(ZPTouchEvent::Began, {{1, zcore::Vec2(1, 1)}});
    replay(ZPTouchEvent::Began, {{1, zcore::Vec2(1, 1)}});
    EXPECT_EQ(touches->getActiveTouchCount(), 1) << "the same finger twice is one finger";
    EXPECT_FALSE(touches->isInMultiTouch());
    replay(ZPTouchEvent::Ended, {{1, zcore::Vec2(1, 1)}});
    replay(ZPTouchEvent::Ended, {{1, zcore::Vec2(1, 1)}});
    EXPECT_EQ(touches->getActiveTouchCount(), 0) << "never below zero";

    replay(ZPTouchEvent::Began, {{4, zcore::Vec2(1, 1)}, {5, zcore::Vec2(2, 2)}});
    // No Ended event ever comes for fingers 4 and 5. Losing focus has to forget them, or finger 6
    // below would count as a third finger and start no single touch.
    touches->focusLost();
    EXPECT_EQ(touches->getActiveTouchCount(), 0);
    EXPECT_FALSE(touches->isInMultiTouch());
    journal().clear();
    replay(ZPTouchEvent::Began, {{6, zcore::Vec2(9, 9)}});
    EXPECT_EQ(journal(), (Journal{"S:touchBegin 9,9"})) << "after focus loss the next finger is a single touch";
}

TEST(MultiTouchInformationTest, ScaleAndRotationIncrements)
{
    // Each case goes from one set of points to another. The expected scale is old distance over
    // new, so spreading from 1 to 2 gives 0.5, and the angle is in degrees.
    struct Case {
        const char* what;
        Touches from;
        Touches to;
        float scale;
        float angle;
    };
    // Sine gives x and cosine gives y, so 0 degrees lies on the positive y axis and 90 on the
    // positive x axis. Two fingers 180 degrees apart keep their centre at the origin, so only the
    // angle changes.
    auto rotated = [](float degrees, float radius) {
        const float r = degrees * static_cast<float>(M_PI) / 180.0f;
        return zcore::Vec2(radius * std::sin(r), radius * std::cos(r));
    };
    // Two cases guard the limits. Going from 350 to 10 degrees is a raw difference of -340 but
    // must come out as 20. Closing from 5 to 0.01 would be a scale of 500, which is over 10 and
    // becomes 1.
    const std::vector<Case> cases = {
        {"spreading to twice the distance", {{1, zcore::Vec2(-1, 0)}, {2, zcore::Vec2(1, 0)}},
         {{1, zcore::Vec2(-2, 0)}, {2, zcore::Vec2(2, 0)}}, 0.5f, 0.0f},
        {"pinching to half the distance", {{1, zcore::Vec2(-2, 0)}, {2, zcore::Vec2(2, 0)}},
         {{1, zcore::Vec2(-1, 0)}, {2, zcore::Vec2(1, 0)}}, 2.0f, 0.0f},
        {"turning by 30 degrees", {{1, rotated(60, 5)}, {2, rotated(240, 5)}},
         {{1, rotated(90, 5)}, {2, rotated(270, 5)}}, 1.0f, 30.0f},
        {"turning across 0/360", {{1, rotated(350, 5)}, {2, rotated(170, 5)}},
         {{1, rotated(10, 5)}, {2, rotated(190, 5)}}, 1.0f, 20.0f},
        {"a scale beyond 10 is dropped", {{1, zcore::Vec2(-5, 0)}, {2, zcore::Vec2(5, 0)}},
         {{1, zcore::Vec2(-0.01f, 0)}, {2, zcore::Vec2(0.01f, 0)}}, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZPMultiTouchInformation info;
        info.setPoints(c.from);
        // The first calculation sets the distances and angles that the second one is measured
        // against. Without it the second would have nothing to compare with.
        info.calculateScaleAndRotation();
        info.setPoints(c.to);
        info.calculateScaleAndRotation();
        EXPECT_NEAR(info.deltaScale, c.scale, 1e-4);
        EXPECT_NEAR(info.deltaAngle, c.angle, 1e-3);
    }

    // A lone finger is its own centre, so its old distance is 0. With the second finger the centre
    // is 2,0 and both distances are 1, but 0 over 1 must not pull the scale down.
    ZPMultiTouchInformation half;
    half.setPoints({{1, zcore::Vec2(0, 0)}});
    half.calculateScaleAndRotation();
    half.setPoints({{1, zcore::Vec2(1, 0)}, {2, zcore::Vec2(3, 0)}});
    half.calculateScaleAndRotation();
    EXPECT_EQ(half.deltaScale, 1.0f) << "a finger known before with no old distance contributes 1";
    EXPECT_EQ(half.deltaAngle, 0.0f);
    EXPECT_EQ(half.pointTranslations.at(1).x, 1.0f);
    // The same convention as rotated above: 270 degrees has sine -1 and cosine 0, which is the
    // point -1,0.
    EXPECT_EQ(ZPMultiTouchInformation::angleOfPoint(zcore::Vec2(-1, 0)), 270.0f);
}

} // namespace
