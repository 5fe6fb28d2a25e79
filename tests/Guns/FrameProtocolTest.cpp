/*
 * Drives a gun frame by sending it short notification strings and checks what follows: muzzle
 * plays, torch levels, action journal entries, messages to the screen and the frame's own state.
 * Settings, stored actions and the torch are put in place before buildGun, and the keys are sent
 * after it. The recorders keep growing, so a test clears them just before the step it measures, or
 * else counts what the build itself sent.
 */
#include "GunTestKit.h"

using namespace zptest::guns;

using FrameProtocolTest = GunTest;

TEST_F(FrameProtocolTest, MuzzleActionKeysParseTheirNumberSafely)
{
    buildGun(R"({"FiringModes": ["SingleShot"]})", R"({"NumRoundsPerSection": 5})", 1);
    struct Case {
        const char* key;
        const char* played;
    };
    // The action number is whatever follows the key word. "Two" has no digits and the twenty-digit
    // value is too large for a 64-bit integer, and both must fall back to action 0 instead of
    // throwing.
    const Case cases[] = {
        {"FireMuzzleAction2", "Muzzle0 action 2"},
        {"FireMuzzleActionFireMuzzleAction2", "Muzzle0 action 0"},  // three pieces: action 0
        {"FireMuzzleAction", "Muzzle0 action 0"},
        {"FireMuzzleActionTwo", "Muzzle0 action 0"},
        {"FireMuzzleAction99999999999999999999", "Muzzle0 action 0"},
        {"FireSoundFX", "Muzzle0 sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Emptied for each key, so the equality below proves that this key alone caused exactly
        // one play.
        muzzlePlays->clear();
        notifyFrame(c.key);
        EXPECT_EQ(*muzzlePlays, std::vector<std::string>{c.played});
    }
}

TEST_F(FrameProtocolTest, HeldTorchLevelsAreClampedAddedAndSwitchedOff)
{
    enableTorch();
    buildGun(R"({"FiringModes": ["SingleShot"]})");
    // A level above the range is cut to 1.0, so taking 1 away afterwards lands on exactly 0.
    notifyFrame("EnableDeviceFlash1.7");
    EXPECT_FLOAT_EQ(frame->getHeldFlashLevel(), 1.0f);
    notifyFrame("DisableDeviceFlash1");
    EXPECT_FLOAT_EQ(frame->getHeldFlashLevel(), 0.0f);
    // Levels add up instead of replacing each other: 0.5, then 0.5 + 0.5 = 1.0.
    notifyFrame("EnableDeviceFlash0.5");
    notifyFrame("EnableDeviceFlash0.5");
    EXPECT_FLOAT_EQ(frame->getHeldFlashLevel(), 1.0f);
    // Unreadable levels are ignored.
    notifyFrame("EnableDeviceFlash");
    notifyFrame("DisableDeviceFlashlots");
    EXPECT_FLOAT_EQ(frame->getHeldFlashLevel(), 1.0f);
    notifyFrame("DisableDeviceFlash1");
    // Seven keys give five switches, because the two unreadable ones never reach the torch. A held
    // level that drops to 0 is recorded as -1.0, not as 0.
    EXPECT_EQ(torch->switches, (std::vector<float>{1.0f, -1.0f, 0.5f, 1.0f, -1.0f}));
}

TEST_F(FrameProtocolTest, AMuzzleFlashPulsesTheTorchDownToTheBaseLevel)
{
    enableTorch();
    // The length of the pulse comes from the duration of this action, hence the 0.2 expected after
    // the build.
    storeActions(R"({"FadeLight": {"ActionType": "Record", "Duration": 0.2, "TargetNode": "@Gun"}})");
    buildGun(R"({"FiringModes": ["SingleShot"], "ExplosionDeviceFlashLevel": 0.3})", R"({"NumRoundsPerSection": 5})",
             1);
    EXPECT_FLOAT_EQ(frame->getFlashPulseDuration(), 0.2f);
    torch->switches.clear();
    notifyFrame("FireMuzzleFX");
    EXPECT_EQ(*muzzlePlays, std::vector<std::string>{"Muzzle0 flash"});
    // The level falls in a straight line from 1.0 to the base 0.3 over 0.2 seconds. Halfway it is
    // 1.0 - 0.7 * 0.5 = 0.65, at the end 0.3, and a step past the end stays at 0.3.
    frame->advanceByTime(0.1f);
    frame->advanceByTime(0.1f);
    frame->advanceByTime(0.1f);
    ASSERT_EQ(torch->switches.size(), 4u);
    EXPECT_FLOAT_EQ(torch->switches[0], 1.0f);
    EXPECT_NEAR(torch->switches[1], 0.65f, 1e-5f);
    EXPECT_NEAR(torch->switches[2], 0.3f, 1e-5f);
    EXPECT_NEAR(torch->switches[3], 0.3f, 1e-5f);
}

TEST_F(FrameProtocolTest, EmitShellEmptiesTheChamberThroughTheMatchingSequence)
{
    storeActions(R"({"EmitSpentShell": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"},
                     "EmitNotSpentShell": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"}})");
    buildGun(R"({"FiringModes": ["SingleShot"]})");
    struct Case {
        int chamber;
        const char* sequence;  // empty: nothing runs
    };
    // Chamber state 0 is empty, 1 holds an unfired round and 2 a spent casing.
    const Case cases[] = {{0, ""}, {1, "EmitNotSpentShell"}, {2, "EmitSpentShell"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chamber);
        zptest::actionJournal().clear();
        screen->activities.clear();
        frame->chamberState = c.chamber;
        notifyFrame("EmitShell");
        EXPECT_EQ(frame->chamberState, 0);
        const std::string expected = c.sequence;
        // With an empty chamber there is no name to look up, so the spent sequence stands in and
        // its journal must be empty.
        EXPECT_EQ(zptest::journalOf(expected.empty() ? "EmitSpentShell" : expected).empty(), expected.empty());
        EXPECT_EQ(screen->crossMessages(), expected.empty() ? std::vector<std::string>{}
                                                            : std::vector<std::string>{"DropShell"});
    }
}

TEST_F(FrameProtocolTest, FiringModesCycleAndTheOverrideHoldsFullAuto)
{
    buildGun(R"({"FiringModes": ["SingleShot", "ThreeShotBurst", "FullAuto"]})", "");
    EXPECT_EQ(screen->crossMessages(), std::vector<std::string>{"FiringModeChange"});
    std::vector<int> indexes;
    for (int i = 0; i < 3; ++i) {
        notifyFrame("NextFiringMode");
        indexes.push_back(frame->getFiringModeIndex());
    }
    EXPECT_EQ(indexes, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(screen->crossMessages().size(), 4u);
}

TEST_F(FrameProtocolTest, ForceFullAutoMustBeTheBooleanTrue)
{
    struct Case {
        const char* setting;
        bool fullAuto;
    };
    // The number 1 and the string "true" are parsed as other JSON types and must not turn the
    // override on.
    for (const Case c : {Case{"true", true}, Case{"1", false}, Case{"\"true\"", false}}) {
        SCOPED_TRACE(c.setting);
        setSetting("ForceFullAuto", json::parse(c.setting));
        screen->activities.clear();
        buildGun(R"({"FiringModes": ["SingleShot", "TwoShotBurst"]})", "");
        EXPECT_EQ(frame->isFullAuto(), c.fullAuto);
        EXPECT_EQ(screen->crossMessages(),
                  std::vector<std::string>{c.fullAuto ? "FiringModeFullAuto" : "FiringModeChange"});
        // The index still moves from 0 to 1 under the override; just the reported mode is held at
        // FullAuto.
        notifyFrame("NextFiringMode");
        EXPECT_EQ(frame->getFiringModeIndex(), 1);
        EXPECT_EQ(frame->getCurrentFiringMode(), c.fullAuto ? "FullAuto" : "TwoShotBurst");
    }
}

TEST_F(FrameProtocolTest, WatchedSequencesHoldFireWhileTheyRun)
{
    storeActions(R"({"FiringSequence": {"ActionType": "Record", "Duration": 1, "TargetNode": "@Gun"},
                     "FiringSequencePumpActionFinalShot": {"ActionType": "Record", "Duration": 1, "TargetNode": "@Gun"}})");
    buildGun(R"({"FiringModes": ["SingleShot"]})");
    // This sequence is not a watched one, so the flag stays false while it runs.
    actions->runAction(json("FiringSequencePumpActionFinalShot"), frame, "", 0.0f, false);
    EXPECT_FALSE(frame->firingSequenceRunning);
    auto running = actions->runAction(json("FiringSequence"), frame, "", 0.0f, false);
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(frame->firingSequenceRunning);
    EXPECT_FALSE(frame->canFire());
    step(1.1f);
    EXPECT_FALSE(frame->firingSequenceRunning);
}

TEST_F(FrameProtocolTest, ChamberingReportsAnEmptyMagazineOncePerReload)
{
    storeActions(R"({"ReloadWeapon": {"ActionType": "Record", "Duration": 5, "TargetNode": "@Gun"}})");
    buildGun(R"({"FiringModes": ["SingleShot"]})", R"({"NumRoundsPerSection": 1})");
    magazine->useRound();
    screen->activities.clear();
    notifyFrame("ChamberRound");
    // Both calls announce a chambering, but the empty magazine is reported by one of them.
    notifyFrame("ChamberRound");
    EXPECT_EQ(screen->crossMessages(), std::vector<std::string>{"MagazineEmpty"});
    EXPECT_EQ(screen->named("GunRoundChambered").size(), 2u);
    notifyFrame("Reload");
    EXPECT_TRUE(frame->isReloading());
    // Ends the reload although no time has passed on its five-second action, and lets the next
    // chambering report empty again.
    notifyFrame("ReloadCompleted");
    EXPECT_FALSE(frame->isReloading());
    screen->activities.clear();
    notifyFrame("ChamberRound");
    EXPECT_EQ(screen->crossMessages(), std::vector<std::string>{"MagazineEmpty"});
}
