/*
 * Plays small skeletal animations through spine::AnimationState and checks the poses they produce
 * and the listener calls they cause. Most tests build a fresh Player, set or queue animations on a
 * track, step time with advance(), then read the arm bone or hand slot and the recorder's lines.
 * Expected values follow from the fixture: wave turns the arm from 0 to 90 degrees in one second
 * and fires footstep at 0.5 s, raise puts it at -90, and pose keys position, scale, alpha and
 * attachment.
 */
#include <cmath>

#include "SpineTestFixture.h"

using namespace spinetest;

namespace {

// Absolute tolerance, in the unit of the value compared: degrees, scale, seconds or alpha. Summed
// float frame steps rarely land exactly on the expected number.
constexpr float kStateTolerance = 1e-3f;

// The fixture with an animation state listening through a Recorder.
struct Player {
    // Keep this member order: stateData is built from hero's data and state from stateData, and
    // C++ initialises members in the order they are declared.
    std::unique_ptr<Hero> hero = loadHero();
    spine::AnimationStateData stateData{hero->data.get()};
    spine::AnimationState state{&stateData};
    Recorder recorder;

    Player() { state.setListener(&recorder); }

    // update() moves the track clocks and apply() writes the pose, so both are needed before a
    // bone is read. This sets local bone values; world positions also need updateWorldTransform(),
    // as the mesh test shows.
    void advance(float seconds)
    {
        state.update(seconds);
        state.apply(*hero->skeleton);
    }
    float armRotation() { return hero->bone("arm").getRotation(); }
};

}  // namespace

// Pins the numeric values, so inserting or reordering an enumerator fails here even if the rest of
// the code still compiles.
TEST(SpineAnimationState, ListenerTypeNumbersAreFixed)
{
    EXPECT_EQ(spine::EventType_Start, 0);
    EXPECT_EQ(spine::EventType_Interrupt, 1);
    EXPECT_EQ(spine::EventType_End, 2);
    EXPECT_EQ(spine::EventType_Complete, 3);
    EXPECT_EQ(spine::EventType_Dispose, 4);
    EXPECT_EQ(spine::EventType_Event, 5);
}

TEST(SpineAnimationState, AppliesTheRotateTimelineAtTime)
{
    struct Case {
        float time;
        bool loop;
        float rotation;
    };
    // At 90 degrees per second, 0.25 s gives 22.5. Looping at 1.25 s wraps to 0.25 s and gives
    // 22.5 again, while a single play holds its last key, 90, at 1.25 s and even after one 7 s
    // frame.
    const std::vector<Case> cases = {
        {0, true, 0}, {0.25f, true, 22.5f}, {0.5f, true, 45}, {1.25f, true, 22.5f}, {1.25f, false, 90}, {7, false, 90},
    };
    for (const Case& c : cases) {
        Player player;
        ASSERT_NE(player.state.setAnimation(0, "wave", c.loop), nullptr);
        player.advance(c.time);
        EXPECT_NEAR(player.armRotation(), c.rotation, kStateTolerance) << c.time << (c.loop ? " loop" : " once");
    }
}

TEST(SpineAnimationState, MeshFollowsTheAnimatedBone)
{
    Player player;
    player.state.setAnimation(0, "wave", true);
    player.advance(1.0f / 3);  // 30 degrees
    // Applying the animation changes the arm's local rotation; without this step the mesh would be
    // computed from stale world transforms.
    player.hero->skeleton->updateWorldTransform();
    spine::Slot& hand = player.hero->slot("hand");
    float out[8];
    static_cast<spine::MeshAttachment*>(hand.getAttachment())->computeWorldVertices(hand, 0, 8, out, 0, 2);
    const float c = std::cos(3.14159265f / 6), s = std::sin(3.14159265f / 6);
    // The quad's corners in the arm's space, as x, y pairs. Each is turned by 30 degrees and moved
    // to the arm's place at (20, 10): the first, (0, -5), lands at x = 20 + 0.5 * 5 = 22.5 and y =
    // 10 - 0.866 * 5 = 5.67.
    const float local[8] = {0, -5, 10, -5, 10, 5, 0, 5};
    for (int v = 0; v < 4; ++v) {
        EXPECT_NEAR(out[2 * v], 20 + c * local[2 * v] - s * local[2 * v + 1], kStateTolerance) << v;
        EXPECT_NEAR(out[2 * v + 1], 10 + s * local[2 * v] + c * local[2 * v + 1], kStateTolerance) << v;
    }
}

TEST(SpineAnimationState, TranslateScaleAttachmentAndColourTimelines)
{
    // Over one second scale x runs 1 to 2, scale y 1 to 3 and alpha 1 to 0, so 0.25 s gives 1.25,
    // 1.5 and 0.75. The rows at 0.5 s and 1 s sit exactly on keys and check that a key counts as
    // reached at its own time.
    struct Case {
        float time;
        float x, scaleX, scaleY, alpha;
        const char* attachment;
    };
    // Translate is stepped, so it jumps at 1 s; the attachment key is at 0.5 s.
    const std::vector<Case> cases = {
        {0.25f, 20, 1.25f, 1.5f, 0.75f, "hand"},
        {0.5f, 20, 1.5f, 2, 0.5f, "hand-open"},
        {1, 50, 2, 3, 0, "hand-open"},
    };
    for (const Case& c : cases) {
        Player player;
        // Loop is off so that the 1 s row reads the last keys rather than the start of a second
        // pass.
        player.state.setAnimation(0, "pose", false);
        player.advance(c.time);
        spine::Bone& arm = player.hero->bone("arm");
        EXPECT_NEAR(arm.getX(), c.x, kStateTolerance) << c.time;
        EXPECT_NEAR(arm.getY(), 10, kStateTolerance) << c.time;
        EXPECT_NEAR(arm.getScaleX(), c.scaleX, kStateTolerance) << c.time;
        EXPECT_NEAR(arm.getScaleY(), c.scaleY, kStateTolerance) << c.time;
        spine::Slot& hand = player.hero->slot("hand");
        EXPECT_NEAR(hand.getColor().a, c.alpha, kStateTolerance) << c.time;
        ASSERT_NE(hand.getAttachment(), nullptr);
        EXPECT_EQ(hand.getAttachment()->getName().str(), c.attachment) << c.time;
    }
}

TEST(SpineAnimationState, CrossFadesOverTheDefaultMix)
{
    Player player;
    player.stateData.setDefaultMix(0.5f);
    player.state.setAnimation(0, "wave", true);
    player.advance(0.5f);
    EXPECT_NEAR(player.armRotation(), 45, kStateTolerance);

    // Setting an animation on a busy track interrupts the current entry but keeps it as the one
    // being mixed from, and the new entry takes the default mix as its duration.
    spine::TrackEntry* raise = player.state.setAnimation(0, "raise", true);
    ASSERT_NE(raise, nullptr);
    ASSERT_NE(raise->getMixingFrom(), nullptr);
    EXPECT_FLOAT_EQ(raise->getMixDuration(), 0.5f);
    // Halfway: wave at 0.75 s (67.5) and raise (-90) weigh half each.
    player.advance(0.25f);
    EXPECT_NEAR(player.armRotation(), (67.5f - 90) / 2, kStateTolerance);
    // The old entry is still contributing to the pose, so its End must wait until the fade is
    // over.
    EXPECT_EQ(player.recorder.count("End wave"), 0u);

    player.advance(0.25f);
    EXPECT_NEAR(player.armRotation(), -90, kStateTolerance);
    EXPECT_EQ(raise->getMixingFrom(), nullptr);
    // The footstep is there because the first 0.5 s frame lands exactly on its key. Interrupt
    // comes before the new Start, and End and Dispose come when the mix finishes. Wave's clock
    // reaches 1 s during the fade, yet no Complete is reported for it.
    EXPECT_EQ(player.recorder.lines,
              (std::vector<std::string>{"Start wave", "Event wave footstep", "Interrupt wave", "Start raise", "End wave",
                                        "Dispose wave"}));
}

TEST(SpineAnimationState, WhatOnlyTheOldAnimationKeyedFadesBackToSetup)
{
    // Wave has no scale keys, so during the fade the scale must move towards the setup value 1
    // instead of staying where pose left it.
    Player player;
    player.stateData.setDefaultMix(0.5f);
    player.state.setAnimation(0, "pose", true);
    player.advance(0.5f);
    spine::Bone& arm = player.hero->bone("arm");
    EXPECT_NEAR(arm.getScaleX(), 1.5f, kStateTolerance);

    player.state.setAnimation(0, "wave", true);
    player.advance(0.25f);  // pose at 0.75: scale (1.75, 2.5), half weight
    // Half of 1.75 plus half of the setup scale 1 is 1.375; for y, (2.5 + 1) / 2 = 1.75. Rotation
    // goes the other way: wave at 0.25 s is 22.5, mixed half with setup 0, which gives 11.25.
    EXPECT_NEAR(arm.getScaleX(), 1.375f, kStateTolerance);
    EXPECT_NEAR(arm.getScaleY(), 1.75f, kStateTolerance);
    EXPECT_NEAR(arm.getRotation(), 11.25f, kStateTolerance);

    // This passes the end of the 0.5 s mix, so wave alone decides the pose: 0.75 s gives 67.5
    // degrees.
    player.advance(0.5f);
    EXPECT_NEAR(arm.getScaleX(), 1, kStateTolerance);
    EXPECT_NEAR(arm.getScaleY(), 1, kStateTolerance);
    EXPECT_NEAR(arm.getRotation(), 67.5f, kStateTolerance);
}

TEST(SpineAnimationState, EventsFireOncePerCrossingWhateverTheFrameLength)
{
    struct Case {
        float step, total;
        std::size_t events, completes;
    };
    // Footstep falls at 0.5, 1.5 and 2.5 s and a pass completes at each whole second. A single 2.2
    // s frame must therefore report two of each, just as 22 frames of 0.1 s do. The 0.3 s row
    // plays one frame only, since a second would pass its 0.45 s total.
    const std::vector<Case> cases = {
        {0.1f, 2.2f, 2, 2}, {0.5f, 2.0f, 2, 2}, {1.0f, 3.0f, 3, 3}, {2.2f, 2.2f, 2, 2}, {0.3f, 0.45f, 0, 0}, {0.05f, 0.55f, 1, 0},
    };
    for (const Case& c : cases) {
        Player player;
        player.state.setAnimation(0, "wave", true);
        // The small allowance keeps rounding in the summed steps from dropping the last frame.
        for (float played = 0; played + c.step <= c.total + 1e-4f; played += c.step)
            player.advance(c.step);
        EXPECT_EQ(player.recorder.count("Event wave footstep"), c.events) << "step " << c.step;
        EXPECT_EQ(player.recorder.count("Complete wave"), c.completes) << "step " << c.step;
        EXPECT_EQ(player.recorder.count("End wave"), 0u) << "step " << c.step;
    }
}

TEST(SpineAnimationState, EventCarriesItsDataAndComesBeforeThePassCompletes)
{
    struct Values : spine::AnimationStateListenerObject {
        void callback(spine::AnimationState*, spine::EventType type, spine::TrackEntry*, spine::Event* event) override
        {
            if (type == spine::EventType_Event) {
                seen.push_back(event->getData().getName().str() + " " + std::to_string(event->getIntValue()) + " " +
                               event->getStringValue().str());
                // The event reports the time of its key within the animation, so the second pass
                // also gives 0.5 and not 1.5.
                EXPECT_FLOAT_EQ(event->getTime(), 0.5f);
            } else if (type == spine::EventType_Complete) {
                seen.push_back("complete");
            }
        }
        std::vector<std::string> seen;
    } values;
    Player player;
    player.state.setListener(&values);
    player.state.setAnimation(0, "wave", true);
    player.advance(1.6f);
    // One 1.6 s frame crosses the key at 0.5 s, the end of the pass at 1 s and the key again at
    // 1.5 s, and the calls must arrive in that order.
    EXPECT_EQ(values.seen, (std::vector<std::string>{"footstep 3 left", "complete", "footstep 3 left"}));
}

TEST(SpineAnimationState, WithoutLoopPlaysOnceThenCompletesAndEnds)
{
    Player player;
    player.state.setAnimation(0, "wave", false);
    // Eight frames reach 3.2 s, well past the one-second animation, so a repeated Complete or End
    // would show up in the list.
    for (int frame = 0; frame < 8; ++frame)
        player.advance(0.4f);
    EXPECT_EQ(player.recorder.lines, (std::vector<std::string>{"Start wave", "Event wave footstep", "Complete wave",
                                                               "End wave", "Dispose wave"}));
    EXPECT_EQ(player.state.getCurrent(0), nullptr);
    EXPECT_NEAR(player.armRotation(), 90, kStateTolerance);  // the last pose holds
}

TEST(SpineAnimationState, AddAnimationQueuesBehindTheTrack)
{
    struct Case {
        const char* label;
        bool firstLoop;
        float delay;
        float beforeSwitch;  // still wave after this long
        float switchAt;      // raise current after this long
    };
    // A positive delay counts from the start of the previous entry; zero or a negative one counts
    // from the end of its one-second pass. So -0.5 switches at 0.5 s, and 0 switches at 1 s
    // whether or not wave loops.
    const std::vector<Case> cases = {
        {"delay from the start of the previous entry", true, 0.7f, 0.6f, 0.8f},
        {"zero delay waits for a non-looping entry to complete", false, 0, 0.9f, 1.1f},
        {"zero delay waits for the current pass of a loop", true, 0, 0.9f, 1.1f},
        {"negative delay starts before the end", false, -0.5f, 0.4f, 0.6f},
    };
    for (const Case& c : cases) {
        Player player;
        player.state.setAnimation(0, "wave", c.firstLoop);
        player.advance(0.1f);
        spine::TrackEntry* raise = player.state.addAnimation(0, "raise", true, c.delay);
        ASSERT_NE(raise, nullptr) << c.label;
        // 0.1 s was already played before queueing, and is taken off here so that the case times
        // count from the start of wave.
        player.advance(c.beforeSwitch - 0.1f);
        EXPECT_EQ(player.state.getCurrent(0)->getAnimation()->getName().str(), "wave") << c.label;
        player.advance(c.switchAt - c.beforeSwitch);
        ASSERT_EQ(player.state.getCurrent(0), raise) << c.label;
        // Time left over in the switching frame is carried into the new entry. With delay 0.7 and
        // the check at 0.8 s, raise is already 0.1 s in; with -0.5 it starts at 0.5 s and is 0.1 s
        // in at 0.6 s.
        EXPECT_NEAR(raise->getTrackTime(), c.switchAt - (c.delay > 0 ? c.delay : c.delay + 1), kStateTolerance) << c.label;
        EXPECT_NEAR(player.armRotation(), -90, kStateTolerance) << c.label;
        EXPECT_EQ(player.recorder.count("End wave"), 1u) << c.label;
    }
}

TEST(SpineAnimationState, AddAnimationOnAnEmptyTrackWaitsForItsDelay)
{
    Player player;
    player.state.addAnimation(0, "raise", true, 0.5f);
    player.state.update(0.3f);
    // apply() returns false while the queued entry is still waiting, and the arm keeps its setup
    // rotation.
    EXPECT_FALSE(player.state.apply(*player.hero->skeleton));
    EXPECT_NEAR(player.armRotation(), 0, kStateTolerance);
    player.advance(0.3f);
    EXPECT_NEAR(player.armRotation(), -90, kStateTolerance);
    EXPECT_NEAR(player.state.getCurrent(0)->getTrackTime(), 0.1f, kStateTolerance);
}

TEST(SpineAnimationState, ClearTracksStopsEverythingAndKeepsThePose)
{
    Player player;
    player.state.setAnimation(0, "wave", true);
    player.state.setAnimation(1, "pose", true);
    player.advance(0.5f);
    player.state.addAnimation(0, "raise", true, 0.1f);
    player.recorder.lines.clear();

    player.state.clearTracks();
    EXPECT_EQ(player.state.getCurrent(0), nullptr);
    EXPECT_EQ(player.state.getCurrent(1), nullptr);
    // The queued raise never started, so it gets a Dispose without an End, and it goes before the
    // wave entry it was queued behind. Track 0 is cleared before track 1.
    EXPECT_EQ(player.recorder.lines,
              (std::vector<std::string>{"End wave", "Dispose raise", "Dispose wave", "End pose", "Dispose pose"}));
    player.advance(1);
    // Clearing resets no bones: the arm stays at the 45 degrees wave gave it at 0.5 s.
    EXPECT_NEAR(player.armRotation(), 45, kStateTolerance);
    EXPECT_EQ(player.recorder.count("Event wave footstep"), 0u);
}

TEST(SpineAnimationState, ClearAddThenSetLeavesTheSetAnimationPlaying)
{
    Player player;
    player.stateData.setDefaultMix(0.5f);
    player.state.setAnimation(0, "wave", true);
    player.advance(0.5f);
    player.state.clearTracks();
    player.state.addAnimation(0, "pose", true, 0.2f);
    spine::TrackEntry* raise = player.state.setAnimation(0, "raise", true);
    EXPECT_EQ(player.state.getCurrent(0), raise);
    // The queued entry was never shown, so there is nothing to fade from.
    EXPECT_EQ(raise->getMixingFrom(), nullptr);
    // The replaced entry must still be disposed, exactly once, although it never played.
    EXPECT_EQ(player.recorder.count("Dispose pose"), 1u);
    player.advance(0.1f);
    EXPECT_NEAR(player.armRotation(), -90, kStateTolerance);
}

TEST(SpineAnimationState, UnknownNamesAndTracksAreRefused)
{
    Player player;
    // The refusals are reported on standard output, so it is captured to check the messages. The
    // capture has to start before the calls and be read after them.
    testing::internal::CaptureStdout();
    EXPECT_EQ(player.state.setAnimation(0, "missing", true), nullptr);
    EXPECT_EQ(player.state.addAnimation(0, "missing", true, 0), nullptr);
    EXPECT_EQ(player.state.setAnimation(1000000, "wave", true), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("no animation named missing"), std::string::npos);
    EXPECT_NE(log.find("out of range"), std::string::npos);
    EXPECT_EQ(player.state.getCurrent(0), nullptr);
    EXPECT_TRUE(player.recorder.lines.empty());
    // Nonsense frame lengths change nothing.
    player.state.setAnimation(0, "wave", true);
    // A negative, NaN or infinite step must leave the track time at 0; once NaN or infinity got
    // into the clock, later frames could not bring it back.
    for (float bad : {-1.0f, std::nanf(""), INFINITY})
        player.advance(bad);
    EXPECT_NEAR(player.state.getCurrent(0)->getTrackTime(), 0, kStateTolerance);
}

// The callback changes tracks while the state is still delivering calls. The 0.7 s frame runs wave
// from 0.4 to 1.1 s, crossing both the event and the end of the pass, so Complete still arrives
// for an entry the event has just cleared, and that entry must remain readable.
TEST(SpineAnimationState, ListenerMayChangeTheStateFromItsCallback)
{
    struct Chain : spine::AnimationStateListenerObject {
        void callback(spine::AnimationState* state, spine::EventType type, spine::TrackEntry* entry, spine::Event*) override
        {
            lines.push_back(std::to_string(type) + " " + entry->getAnimation()->getName().str());
            // The name check keeps a completion of raise from setting raise again.
            if (type == spine::EventType_Complete && entry->getAnimation()->getName().str() == "wave")
                state->setAnimation(0, "raise", true);
            if (type == spine::EventType_Event)
                state->clearTracks();
        }
        std::vector<std::string> lines;
    } chain;
    Player player;
    player.state.setListener(&chain);
    player.state.setAnimation(0, "wave", false);
    player.advance(0.4f);
    player.advance(0.7f);  // the event clears, the completion then sets raise
    player.advance(0.1f);
    ASSERT_NE(player.state.getCurrent(0), nullptr);
    EXPECT_EQ(player.state.getCurrent(0)->getAnimation()->getName().str(), "raise");
    EXPECT_NEAR(player.armRotation(), -90, kStateTolerance);
}

TEST(SpineAnimationState, LongFrameOverATinyLoopFiresABoundedNumberOfPasses)
{
    auto hero = loadHero(R"({"bones":[{"name":"root"}],"events":{"tick":{}},)"
                         R"("animations":{"tick":{"events":[{"time":0.000001,"name":"tick"}]}}})");
    ASSERT_NE(hero->data, nullptr);
    spine::AnimationStateData stateData(hero->data.get());
    spine::AnimationState state(&stateData);
    Recorder recorder;
    state.setListener(&recorder);
    state.setAnimation(0, "tick", true);
    // The loop lasts a millionth of a second, so this frame covers about 100 billion passes.
    // Reporting each one would hang the test, hence the upper limits checked below.
    state.update(100000);
    state.apply(*hero->skeleton);
    EXPECT_GE(recorder.count("Event tick tick"), 1u);
    EXPECT_LE(recorder.count("Event tick tick"), 65u);
    EXPECT_LE(recorder.count("Complete tick"), 64u);
}

TEST(SpineAnimationState, KeyCurvesShapeTheMoveBetweenKeys)
{
    // Control xs at 1/3 and 2/3 keep time linear, and ys at 0 make the share t cubed.
    struct Case {
        const char* curve;
        float time, rotation;
    };
    // For the cubed rows, 0.5 gives 0.125 * 90 = 11.25 degrees and 0.8 gives 0.512 * 90 = 46.08.
    // The two rows use the two spellings, separate c2 to c4 fields and one array. The last curve
    // is symmetric, so its midpoint is 45, the same as linear.
    const std::vector<Case> cases = {
        {R"("curve": "stepped")", 0.5f, 0},
        {R"("curve": "linear")", 0.5f, 45},
        {R"("curve": 0.33333333, "c2": 0, "c3": 0.66666667, "c4": 0)", 0.5f, 90 * 0.125f},
        {R"("curve": [0.33333333, 0, 0.66666667, 0])", 0.8f, 90 * 0.512f},
        {R"("curve": [0.5, 0, 0.5, 1])", 0.5f, 45},
    };
    for (const Case& c : cases) {
        // The curve goes into the first key because it shapes the stretch from that key to the
        // next.
        const std::string json = std::string(R"({"bones":[{"name":"root"}],"animations":{"turn":{"bones":{"root":{"rotate":[)") +
                                 R"({"time":0,"angle":0,)" + c.curve + R"(},{"time":1,"angle":90}]}}}}})";
        auto hero = loadHero(json);
        ASSERT_NE(hero->data, nullptr) << c.curve;
        spine::AnimationStateData stateData(hero->data.get());
        spine::AnimationState state(&stateData);
        state.setAnimation(0, "turn", false);
        state.update(c.time);
        state.apply(*hero->skeleton);
        // The tolerance is wider than kStateTolerance, which leaves room for a curve that is
        // approximated.
        EXPECT_NEAR(hero->bone("root").getRotation(), c.rotation, 0.01f) << c.curve;
    }
}
