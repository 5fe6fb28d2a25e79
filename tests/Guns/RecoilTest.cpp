/*
 * Checks the damped spring behind the gun's recoil, first alone as RecoilAxis and then inside a
 * frame. A shot adds its impulse to the velocity, and advancing the time moves the offset, brakes
 * the velocity and pulls back towards 0. In a gun, FireRecoilFX kicks a rotation and a vertical
 * spring, and the next controller step puts their offsets into the frame's transform. Player
 * settings and layout keys shape both springs while the gun is built, so they have to be in place
 * before that.
 */
#include "GunTestKit.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "Guns/RecoilAxis.h"
#include "Platform/Host/HostServices.h"
#include "TestFiles.h"

using namespace zptest::guns;

namespace recoil_test_detail {
// The default vertical spring: max 50, drags 16 and 12, corrective force 180.
RecoilAxis defaultVertical() { return RecoilAxis(50.0f, 16.0f, 12.0f, 180.0f); }

// Both kinds of sound go into one counter, so a test can ask for exactly one vibration whichever
// call made it.
class CountingVibrator : public zhost::IVibrator {
public:
    void playSystemSound(std::uint32_t) override { ++played; }
    void playAlertSound(std::uint32_t) override { ++played; }
    int played = 0;
};
} // namespace recoil_test_detail

using recoil_test_detail::defaultVertical;

// The kick is used up in the first step; from then on the spring brings the gun home over several
// frames.
TEST(RecoilAxisTest, OneKickIsDampedInOneStepAndSpringsBackThroughZero)
{
    RecoilAxis axis = defaultVertical();
    axis.addShotImpulse(70.0f);
    axis.advanceByTime(1.0f / 30.0f);
    // The drag is clamped to 1/t, which stops the kick; the spring leaves -2.333 * 180 / 30.
    EXPECT_NEAR(axis.offset, 70.0f / 30.0f, 1e-4f);
    EXPECT_NEAR(axis.velocity, -14.0f, 1e-3f);
    // The first value is 2.333 - 14 / 30 = 1.87: the offset moves by the velocity the step before
    // left behind.
    const float expected[] = {1.87f, 1.49f, 1.12f, 0.74f, 0.37f, 0.07f};
    for (float offset : expected) {
        axis.advanceByTime(1.0f / 30.0f);
        EXPECT_NEAR(axis.offset, offset, 0.01f);
    }
    // The seventh step carries it through zero, and the overshoot has to stay small.
    axis.advanceByTime(1.0f / 30.0f);
    EXPECT_LT(axis.offset, 0.0f);
    EXPECT_GT(axis.offset, -0.5f);
}

TEST(RecoilAxisTest, FramesAreSplitIntoStepsOfAtMostAThirtieth)
{
    RecoilAxis stepped = defaultVertical();
    stepped.addShotImpulse(70.0f);
    // Copied after the kick, so both axes start from the same state and differ only in how the
    // time is fed to them.
    RecoilAxis framed = stepped;
    for (int i = 0; i < 3; ++i) {
        float remaining = RecoilAxis::kStepLimit;
        // The step takes the time by reference and subtracts what it used, which is what lets a
        // caller loop until nothing remains.
        stepped.step(remaining);
        EXPECT_EQ(remaining, 0.0f);
    }
    framed.advanceByTime(0.1f);
    EXPECT_NEAR(framed.offset, stepped.offset, 1e-4f);
    EXPECT_NEAR(framed.velocity, stepped.velocity, 1e-3f);

    float remaining = 0.1f;
    int steps = 0;
    RecoilAxis counted = defaultVertical();
    // 0.1 s is three thirtieths. The limit of 10 ends the loop even if a step were to use up no
    // time.
    while (remaining > 0.0f && steps < 10) {
        counted.step(remaining);
        ++steps;
    }
    EXPECT_EQ(steps, 3);

    // Nothing moves for no time, or for a time that is not a number.
    RecoilAxis still = defaultVertical();
    still.addShotImpulse(70.0f);
    for (float dt : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        still.advanceByTime(dt);
        EXPECT_EQ(still.offset, 0.0f);
        // The kick must be kept through such a frame, so that the next real one still moves the
        // gun by it.
        EXPECT_EQ(still.velocity, 70.0f);
    }
}

TEST(RecoilAxisTest, AKickAtTheLimitAddsOnlySevenPercent)
{
    struct Case {
        float offset;
        float velocity;
        float impulse;
        float after;
    };
    // Past the limit, the speed decides whether the 7 % is added. With a max of 50 the cut lies
    // between 47.4 and 47.6, and a kick just below it may carry the speed over the max: 47.4 + 4.9
    // = 52.3.
    const Case cases[] = {
        {10.0f, 0.0f, 70.0f, 70.0f},       // below max: in full
        {50.0f, 0.0f, 70.0f, 4.9f},        // at max: 7 %
        {60.0f, 48.0f, 70.0f, 48.0f},      // already near max speed: nothing
        {60.0f, 47.6f, 70.0f, 47.6f},
        {60.0f, 47.4f, 70.0f, 47.4f + 4.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.velocity);
        RecoilAxis axis = defaultVertical();
        // The state is set directly, since these exact pairs of offset and velocity would be hard
        // to reach by stepping.
        axis.offset = c.offset;
        axis.velocity = c.velocity;
        axis.addShotImpulse(c.impulse);
        EXPECT_NEAR(axis.velocity, c.after, 1e-4f);
    }
    // A negative kick on a positive limit always adds in full.
    RecoilAxis rotation(20.0f, 16.0f, 12.0f, 180.0f);
    rotation.addShotImpulse(-70.0f);
    rotation.addShotImpulse(-70.0f);
    EXPECT_EQ(rotation.velocity, -140.0f);
}

using RecoilTest = GunTest;

// A numeric setting scales by twice its value: 0.25 halves the kick of 70 to 35 and the max of 50
// to 25, and 1 doubles them. GunHorizontalRecoil acts on the vertical spring and
// GunRotationalRecoil on the rotation.
TEST_F(RecoilTest, ThePlayersSettingsScaleTheKickAndTheLimit)
{
    struct Case {
        const char* rotational;    // empty: absent
        const char* horizontal;
        float rotationImpulse;
        float rotationMax;
        float verticalImpulse;
        float verticalMax;
    };
    const Case cases[] = {
        {"", "", -70.0f, 20.0f, 70.0f, 50.0f},
        {"1", "0.25", -140.0f, 40.0f, 35.0f, 25.0f},
        {"0", "1", 0.0f, 0.0f, 140.0f, 100.0f},
        {"\"high\"", "true", -70.0f, 20.0f, 70.0f, 50.0f},  // not numbers: the layout's strength
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotational << " " << c.horizontal);
        auto* settings = ZPEnvironmentManager::sharedManager();
        // The settings manager is shared, so values from the case before would still be there when
        // this case expects them to be absent.
        settings->removeDataForKey("GunRotationalRecoil", static_cast<int>(ZPEnvironmentManagerDataLevel::Temporary));
        settings->removeDataForKey("GunHorizontalRecoil", static_cast<int>(ZPEnvironmentManagerDataLevel::Temporary));
        // Parsing the text as JSON lets a case hold a string or a boolean as well as a number.
        if (*c.rotational)
            setSetting("GunRotationalRecoil", json::parse(c.rotational));
        if (*c.horizontal)
            setSetting("GunHorizontalRecoil", json::parse(c.horizontal));
        buildGun(R"({"FiringModes": ["SingleShot"]})");
        EXPECT_FLOAT_EQ(frame->getRecoilRotationShotImpulse(), c.rotationImpulse);
        EXPECT_FLOAT_EQ(frame->getRotationRecoil().max, c.rotationMax);
        EXPECT_FLOAT_EQ(frame->getRecoilVerticalShotImpulse(), c.verticalImpulse);
        EXPECT_FLOAT_EQ(frame->getVerticalRecoil().max, c.verticalMax);
        // Only the kick and the max are scaled; the pull back to rest is the same in each case.
        EXPECT_FLOAT_EQ(frame->getVerticalRecoil().correctiveForce, 180.0f);
    }
}

// A bad value affects only its own key: the max of 20 and the kick of -70 stay, while the good
// keys of the same layout take effect.
TEST_F(RecoilTest, LayoutKeysSetTheSpringsAndBadValuesKeepTheDefaults)
{
    const std::string out = zptest::capturedStdout([&] {
        // The layout is read while the gun is built, so the build itself has to run inside the
        // capture.
        buildGun(R"({"FiringModes": ["SingleShot"], "RecoilVerticalShotImpulse": 10, "RecoilVerticalMax": 5,
                     "RecoilRotationCorrectiveForce": 90, "RecoilRotationMax": "lots",
                     "RecoilRotationShotImpulse": null})");
    });
    EXPECT_FLOAT_EQ(frame->getRecoilVerticalShotImpulse(), 10.0f);
    EXPECT_FLOAT_EQ(frame->getVerticalRecoil().max, 5.0f);
    EXPECT_FLOAT_EQ(frame->getRotationRecoil().correctiveForce, 90.0f);
    EXPECT_FLOAT_EQ(frame->getRotationRecoil().max, 20.0f);
    EXPECT_FLOAT_EQ(frame->getRecoilRotationShotImpulse(), -70.0f);
    EXPECT_NE(out.find("NodeFrame setNodeValue: Invalid value for key RecoilRotationMax."), std::string::npos);
}

TEST_F(RecoilTest, AShotMovesTheGunAndItsTaggedPartsAndSpringsBack)
{
    auto vibrator = std::make_shared<recoil_test_detail::CountingVibrator>();
    // The counting vibrator must be installed before the shot, and the device setting below is
    // switched on so that the shot may vibrate.
    zhost::installForTest({.vibrator = vibrator});
    setSetting("ZP_Device_Vibrate", true);
    storeActions(R"({"Kick": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Slide"}})");
    frame = std::dynamic_pointer_cast<NodeFrame>(make(
        "Frame", R"({"FiringModes": ["SingleShot"], "Rotation": [1, 2, 3], "Offset": [4, 5, 6]})", "Gun",
        controller->getRootNode()));
    // The part carries the tag FireRecoil and reacts to a poke of that tag with Kick, so the
    // journal shows whether the shot reached tagged parts below the frame.
    ZPNodeFactory::create<NodeBase>(json::parse(R"({"Tags": ["FireRecoil"], "PokeReactors": {"#FireRecoil": "Kick"}})"),
                                    "Slide", info, "", "", frame);
    controller->addNodeAndInitializeTree(frame, *controller->getRootNode());
    // The first step writes the resting recoil over the layout's rotation z of 3 and offset x of
    // 4; the other components keep their layout values.
    step();
    // At rest the recoil owns rotation z and offset x.
    EXPECT_EQ(frame->getTransformation().rotation.z, 0.0f);
    EXPECT_EQ(frame->getTransformation().offset.x, 0.0f);
    EXPECT_EQ(frame->getTransformation().rotation.x, 1.0f);
    EXPECT_EQ(frame->getTransformation().offset.y, 5.0f);

    notifyFrame("FireRecoilFX");
    EXPECT_EQ(zptest::journalOf("Kick").size(), 2u);
    EXPECT_EQ(vibrator->played, 1);
    // A thirtieth is exactly one spring step, so the offset is again 70 / 30. The rotation mirrors
    // it because its default kick is -70.
    step(1.0f / 30.0f);
    EXPECT_NEAR(frame->getTransformation().offset.x, 70.0f / 30.0f, 1e-3f);
    EXPECT_NEAR(frame->getTransformation().rotation.z, -70.0f / 30.0f, 1e-3f);
    // 120 frames of a sixtieth are two seconds, enough for the spring to come to rest.
    step(1.0f / 60.0f, 120);
    EXPECT_NEAR(frame->getTransformation().offset.x, 0.0f, 0.05f);

    // Shots in quick succession add up.
    notifyFrame("FireRecoilFX");
    notifyFrame("FireRecoilFX");
    // With the offset near 0 both kicks count in full, 70 + 70 = 140; the margin of 1 allows for
    // speed left over from the first shot.
    EXPECT_GT(frame->getVerticalRecoil().velocity, 139.0f);
}

// Finite inputs can still overflow: 1e30 times 1e30 is beyond a float, and the infinities that
// follow can cancel into a value that is not a number.
TEST_F(RecoilTest, HugeLayoutNumbersNeverPutANonFiniteValueIntoTheTransform)
{
    // With both drags at 0 nothing slows the spring, which makes this the harshest setting for it.
    buildGun(R"({"FiringModes": ["FullAuto"], "RecoilVerticalShotImpulse": 1e30, "RecoilVerticalMax": 1e30,
                 "RecoilVerticalCorrectiveForce": 1e30, "RecoilVerticalGradientDrag": 0, "RecoilVerticalUniversalDrag": 0})");
    // The transform is checked after every frame, since a bad value might show in one frame and be
    // gone in the next.
    for (int i = 0; i < 20; ++i) {
        notifyFrame("FireRecoilFX");
        step();
        ASSERT_TRUE(std::isfinite(frame->getTransformation().offset.x)) << i;
        ASSERT_TRUE(std::isfinite(frame->getTransformation().rotation.z)) << i;
    }
}
