/*
 * Drives the frame's firing clock through notifications and virtual time, then checks how many
 * shots a pull yields and when it ends. "StartFire" only opens a pull; the shots come from later
 * frame steps, limited by the rate of fire, the firing mode and the rounds left. Most tests
 * therefore step well past the interval first, so that the pull fires at its first frame. The last
 * tests cover the other ways into the same frame state: shaking to shoot, pointing to reload, and
 * a reload that cannot begin.
 */
#include "GunTestKit.h"

using namespace zptest::guns;

namespace firing_cycle_test_detail {
// Shots of a held pull over one second of 60 frames.
int shotsInOneSecond(GunTest& test)
{
    test.step(1.0f);  // long after the last tick: the pull fires at the next frame
    test.frame->notify("StartFire", *test.frame);
    test.step(1.0f / 60.0f, 60);
    return test.frame->getShotsThisPull();
}
} // namespace firing_cycle_test_detail

using FiringCycleTest = GunTest;

TEST_F(FiringCycleTest, TheClockTicksOnFrameBoundariesAtMostOncePerFrame)
{
    struct Case {
        const char* layout;
        float timeMultiplier;
        int minShots;
        int maxShots;
    };
    // 600 rpm: a tick every 0.1 s, landing on the frame after the interval has passed.
    // 6000 rpm: faster than the frames, so one a frame. Slow motion 0.25: 0.4 s in real time.
    const Case cases[] = {
        {R"({"FiringModes": ["FullAuto"], "RateOfFire": 600})", 1.0f, 9, 10},
        {R"({"FiringModes": ["FullAuto"], "RateOfFire": 6000})", 1.0f, 60, 60},
        {R"({"FiringModes": ["FullAuto"], "RateOfFire": 600})", 0.25f, 3, 3},
    };
    // At 600 rpm the interval is 6 frames of 1/60 s, or 7 if rounding just misses the sixth. Shots
    // then fall on frames 1, 7, ... 55, which is 10, or on 1, 8, ... 57, which is 9. At a quarter
    // speed the gap is 24 or 25 frames, giving frames 1, 25, 49 or 1, 26, 51: three either way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        buildGun(c.layout);
        // Set after buildGun because it belongs to the frame that call has just left in the
        // fixture.
        frame->timeMultiplier = c.timeMultiplier;
        const int shots = firing_cycle_test_detail::shotsInOneSecond(*this);
        EXPECT_GE(shots, c.minShots);
        EXPECT_LE(shots, c.maxShots);
        EXPECT_TRUE(frame->isFireStarted());
    }
}

TEST_F(FiringCycleTest, AFiringSequenceLongerThanTheIntervalLowersTheRate)
{
    // The sequence aims at the frame, which holds further shots back while it runs.
    storeActions(R"({"FiringSequence": {"ActionType": "Record", "Duration": 0.25, "TargetNode": "@Gun"}})");
    // The 0.1 s interval alone would allow 9 or 10 shots in the second. A 0.25 s sequence spans 15
    // frames, so at most four shots fit in 60 frames.
    buildGun(R"({"FiringModes": ["FullAuto"], "RateOfFire": 600})");
    step(1.0f);
    notifyFrame("StartFire");
    for (int i = 0; i < 60; ++i) {
        // A rise in the count marks a shot, and the test then starts the sequence itself, aimed at
        // the frame.
        const int before = frame->getShotsThisPull();
        step();
        if (frame->getShotsThisPull() > before)
            actions->runAction(json("FiringSequence"), frame, "", 0.0f, false);
    }
    EXPECT_GE(frame->getShotsThisPull(), 3);
    EXPECT_LE(frame->getShotsThisPull(), 4);
}

TEST_F(FiringCycleTest, FastTappingCannotBeatTheRateOfFire)
{
    // 60 rpm makes the interval exactly one second, which the waits below are measured against.
    buildGun(R"({"FiringModes": ["SingleShot"], "RateOfFire": 60})");
    // A chambered round is set by hand, so no slide has to be racked before the shot.
    frame->chamberState = 1;
    step(2.0f);
    notifyFrame("StartFire");
    step();
    EXPECT_EQ(frame->getShotsThisPull(), 1);
    EXPECT_FALSE(frame->isFireStarted());
    // A second pull 0.5 s later waits for the rest of the one-second interval.
    step(0.5f);
    notifyFrame("StartFire");
    step(1.0f / 60.0f, 20);
    // Zero also shows that the new pull restarted the count, which stood at 1. About 0.5 + 20/60 =
    // 0.83 s have passed since the shot, still under a second.
    EXPECT_EQ(frame->getShotsThisPull(), 0);
    EXPECT_TRUE(frame->isFireStarted());
    // Fifteen more frames bring the time since the shot to about 1.08 s, past the interval, so the
    // waiting pull fires.
    step(1.0f / 60.0f, 15);
    EXPECT_EQ(frame->getShotsThisPull(), 1);
}

TEST_F(FiringCycleTest, EachModeEndsThePullAtItsLimit)
{
    struct Case {
        const char* mode;
        int shots;
    };
    // The "Lever" mode is the odd one: its pull ends without any shot even though a round is
    // chambered.
    const Case cases[] = {{"SingleShot", 1}, {"PumpAction", 1}, {"TwoShotBurst", 2},
                          {"ThreeShotBurst", 3}, {"Lever", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The inner braces make a one-element array, so the layout reads
        // {"FiringModes":["SingleShot"]} for the first case.
        buildGun(json{{"FiringModes", {c.mode}}}.dump());
        frame->chamberState = 1;
        step(1.0f);
        notifyFrame("StartFire");
        // Releasing early does not stop a burst.
        notifyFrame("EndFire");
        // Two seconds leave ample time for a shot beyond the limit to show up. "EndFire" came
        // before the first frame, so even the single shot is fired after the release.
        step(1.0f / 60.0f, 120);
        EXPECT_EQ(frame->getShotsThisPull(), c.shots);
        EXPECT_FALSE(frame->isFireStarted());
    }
}

TEST_F(FiringCycleTest, FullAutoStopsOnlyOnEndFireAndReportsLongHolds)
{
    buildGun(R"({"FiringModes": ["FullAuto"]})");
    step(1.0f);
    notifyFrame("StartFire");
    step(1.0f / 60.0f, 120);
    EXPECT_TRUE(frame->isFireStarted());
    const int shots = frame->getShotsThisPull();
    EXPECT_GE(shots, 18);
    // "StartFire" while firing goes on counting the same pull.
    notifyFrame("StartFire");
    EXPECT_EQ(frame->getShotsThisPull(), shots);
    // The clock moves without frames being run, so a long hold adds no shots; that is why the
    // report further down, after 60 s, still counts one.
    clock->advance(56.0);  // 58 s held in all: no report
    notifyFrame("EndFire");
    EXPECT_FALSE(frame->isFireStarted());
    EXPECT_TRUE(screen->named("TestRateOfFire").empty());

    notifyFrame("StartFire");
    step();
    clock->advance(60.0);
    notifyFrame("EndFire");
    const auto reports = screen->named("TestRateOfFire");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].data["Shots"].get<int>(), 1);
    EXPECT_GE(reports[0].data["Seconds"].get<double>(), 60.0);
}

TEST_F(FiringCycleTest, ABurstThatRunsDryEndsInOneDryFire)
{
    storeActions(R"({"DryFireSequence": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"}})");
    // Two rounds against a burst of three, so the burst has to stop on the magazine and not on its
    // own limit.
    buildGun(R"({"FiringModes": ["ThreeShotBurst"]})", R"({"NumRoundsPerSection": 2})");
    step(1.0f);
    notifyFrame("StartFire");
    // Each shot takes a round, as the variants' firing sequences do; the third tick finds none.
    for (int i = 0; i < 60 && frame->isFireStarted(); ++i) {
        const int before = frame->getShotsThisPull();
        step();
        if (frame->getShotsThisPull() > before)
            magazine->useRound();
    }
    EXPECT_EQ(frame->getShotsThisPull(), 2);
    EXPECT_FALSE(frame->isFireStarted());
    EXPECT_EQ(zptest::journalOf("DryFireSequence").size() > 0, true);
}

TEST_F(FiringCycleTest, AGunWithoutModesNeverFiresAndSaysWhy)
{
    buildGun("{}");
    // With a round chambered, the missing modes are the one thing left to keep the gun from
    // firing.
    frame->chamberState = 1;
    testing::internal::CaptureStdout();
    notifyFrame("StartFire");
    step(1.0f, 2);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(frame->getShotsThisPull(), 0);
    EXPECT_FALSE(frame->isFireStarted());
    EXPECT_NE(printed.find("NodeFrame isFullAuto: FiringModes has not been set up."), std::string::npos);
}

TEST_F(FiringCycleTest, VolleyFiresEveryLoadedSectionAndFlashesItsMuzzles)
{
    buildGun(R"({"FiringModes": ["VolleyFire"]})", R"({"NumSections": 4, "NumRoundsPerSection": 1})", 4);
    // Empties all four one-round sections, so that the two reloads below decide exactly which ones
    // are loaded.
    for (int i = 0; i < 4; ++i)
        magazine->useRound();
    magazine->reloadSection(0);
    magazine->reloadSection(2);
    // Now sections 0 and 2 hold a round, 1 and 3 none.
    ASSERT_EQ(magazine->getLoadedSectionCount(), 2);
    step(1.0f);
    notifyFrame("StartFire");
    step();
    // One tick fires both loaded sections and counts each as a shot. The flash is asked for
    // afterwards, when those sections are spent, so the frame must remember which of them fired.
    EXPECT_EQ(frame->getShotsThisPull(), 2);
    EXPECT_FALSE(frame->isFireStarted());
    notifyFrame("FireMuzzleFX");
    EXPECT_EQ(*muzzlePlays, (std::vector<std::string>{"Muzzle0 flash", "Muzzle2 flash"}));
}

TEST_F(FiringCycleTest, ShakeToShootStartsAndEndsFullAutoFire)
{
    // The settings and the motion source are in place before the gun is built, so it has them from
    // its first frame.
    setSetting("ShakeToShoot", true);
    setSetting("AccelerometerSensitivity", 0.5);
    auto motion = std::make_shared<SetMotion>();
    ZPDeviceManager::sharedZPDeviceManager()->MotionManager = motion;
    buildGun(R"({"FiringModes": ["FullAuto"]})");
    motion->motion.userAcceleration = {-2.4, 0.0, 0.0};  // above the threshold of -2.5
    step();
    EXPECT_FALSE(frame->isFireStarted());
    // -3.0 lies beyond the threshold and opens the pull; going back to -2.0 closes it, with no
    // "StartFire" or "EndFire" sent by the test.
    motion->motion.userAcceleration = {-3.0, 0.0, 0.0};
    step();
    EXPECT_TRUE(frame->isFireStarted());
    motion->motion.userAcceleration = {-2.0, 0.0, 0.0};
    step();
    EXPECT_FALSE(frame->isFireStarted());
}

TEST_F(FiringCycleTest, PointingReloadsOncePerPointing)
{
    setSetting("PointToReload", true);
    // Five seconds outlast the few frames stepped here, so the reload ends only when the test
    // sends "ReloadCompleted".
    storeActions(R"({"ReloadWeapon": {"ActionType": "Record", "Duration": 5, "TargetNode": "@Gun"}})");
    auto motion = std::make_shared<SetMotion>();
    ZPDeviceManager::sharedZPDeviceManager()->MotionManager = motion;
    buildGun(R"({"FiringModes": ["SingleShot"]})");
    motion->motion.gravity = {-1.0, 0.0, 0.0};  // held sideways: -90 degrees
    step();
    EXPECT_FALSE(frame->isReloading());
    motion->motion.gravity = {0.0, -1.0, 0.0};  // pointing down: 180 degrees
    step();
    EXPECT_TRUE(frame->isReloading());
    notifyFrame("ReloadCompleted");
    step();
    EXPECT_FALSE(frame->isReloading()) << "still pointing: no second reload";
    // Turning away from the floor arms the gesture again, so the next downward pose may start a
    // second reload.
    motion->motion.gravity = {-1.0, 0.0, 0.0};
    step();
    motion->motion.gravity = {0.0, -1.0, 0.0};
    step();
    EXPECT_TRUE(frame->isReloading());
}

TEST_F(FiringCycleTest, AReloadWhoseSequenceNeverStartsGivesTheTouchesBack)
{
    // No actions are stored by this test, so there is no ReloadWeapon sequence to start. The
    // reloading state must be dropped within the notification, as no step follows.
    buildGun(R"({"FiringModes": ["SingleShot"]})");
    testing::internal::CaptureStdout();
    notifyFrame("Reload");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(frame->isReloading());
    EXPECT_NE(printed.find("The reload sequence did not start"), std::string::npos);
}
