/*
 * Runs the revolver cylinder and the reload cylinder against a recording screen, a hand-driven
 * clock and an action journal. CylinderTest builds a gun, feeds touches straight into the
 * cylinder, advances frames with step() and reads back rotation, spin speed, tick pitches and
 * screen messages. ReloadCylinderTest builds chambers with cartridges, taps them and lets the
 * actions play out with settle(). Rotation is counted in chambers, from 0 up to but not including
 * the number of sections. The pitch list and the journal are shared, so they are cleared wherever
 * only the entries of one step should count.
 */
#include "GunTestKit.h"

#include <algorithm>
#include <cmath>

#include "Actions/ZPActionFactory.h"
#include "GunParts/NodeAmmoIndicator.h"
#include "GunParts/NodeCylinder.h"
#include "GunParts/NodeReloadCylinder.h"
#include "GunParts/NodeShell.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTouch.h"

using namespace zptest::guns;

namespace cylinder_test_detail {
// The pitches the cylinder's tick sound was run with, in order.
std::vector<float>& tickPitches()
{
    // Lives as long as the program, so SetUp has to empty it, or ticks from an earlier test would
    // be counted.
    static std::vector<float> pitches;
    return pitches;
}

// Takes the place of the tick sound: when the cylinder starts it, the pitch handed over in the
// action's data goes into tickPitches(). One entry is one tick, and no sound has to play.
class TickRecorder : public ZPAction {
public:
    using ZPAction::ZPAction;
    std::string getType() const override { return "TickRecorder"; }
    std::shared_ptr<ZPAction> willStart() override
    {
        std::shared_ptr<ZPAction> started = ZPAction::willStart();
        const json data = getSourceInformation();
        // -1 marks a tick started without a pitch. It lies outside the expected 0.95 to 1.05, so
        // it cannot pass for a real one.
        tickPitches().push_back(data.contains("Pitch") ? data["Pitch"].get<float>() : -1.0f);
        return started;
    }
};

int journalStarts(const std::string& name)
{
    const auto& lines = zptest::actionJournal();
    // Whole lines are compared, so counting CylEmitSpentShell does not pick up the numbered
    // CylEmitSpentShell0.
    return static_cast<int>(std::count(lines.begin(), lines.end(), name + " start"));
}
} // namespace cylinder_test_detail

using namespace cylinder_test_detail;

class CylinderTest : public GunTest {
public:
    void SetUp() override
    {
        GunTest::SetUp();
        // Has to be in place before a tick action is created, since this registration ties the
        // name TickRecord to the recorder.
        ZPActionFactory::registerActionType(
            "TickRecord", [](const json& data, std::weak_ptr<NodeBase> caller, std::vector<std::string> ids,
                             std::string base, float percent) {
                return std::make_shared<TickRecorder>(data, std::move(caller), std::move(ids), std::move(base), percent);
            });
        tickPitches().clear();
    }

    // A revolver frame with a six-chamber cylinder, its touch area and another touch area of the gun.
    void buildRevolver(const std::string& cylinderLayout = R"({"NumSections": 6, "NumRoundsPerSection": 1,
                                                               "CylinderFrameOffset": 4})",
                       const std::string& travelY = "2.5")
    {
        // ReloadWeapon lasts 5 so that it is still running when a test looks at the start of a
        // reload.
        std::string stored = R"({"CylTickSound": {"ActionType": "TickRecord", "Duration": 0, "TargetNode": "@Cyl"},
                                 "ReloadWeapon": {"ActionType": "Record", "Duration": 5, "TargetNode": "@Gun"})";
        // Gives each chamber its own pair of emit actions besides the two unnumbered ones below,
        // so the journal tells which shell was emitted and whether it was spent.
        for (int i = 0; i < 6; ++i)
            for (const char* kind : {"EmitSpentShell", "EmitNotSpentShell"})
                stored += ", \"Cyl" + std::string(kind) + std::to_string(i) +
                          R"(": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Cyl"})";
        stored += R"(, "CylEmitSpentShell": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Cyl"},
                      "CylEmitNotSpentShell": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Cyl"}})";
        storeActions(stored);
        frame = std::dynamic_pointer_cast<NodeFrame>(
            make("FrameRevolver", R"({"FiringModes": ["SingleShot"]})", "Gun", controller->getRootNode()));
        cylinder = std::dynamic_pointer_cast<NodeCylinder>(make("Cylinder", cylinderLayout, "Cyl", frame));
        make("Touch", R"({"TouchEvents": {"All": "CylinderTouch"}, "MaxFingerTravel": {"X": 0, "Y": )" + travelY + "}}",
             "Cyl_Touch", cylinder);
        // Hangs below the frame, not the cylinder, and so shows whether a drag locks the touch
        // areas of the rest of the gun.
        other = std::dynamic_pointer_cast<NodeTouch>(
            make("Touch", R"({"TouchEvents": {"All": "TriggerTouch"}})", "Trigger_Touch", frame));
        // Comes after the whole tree is built, so the children are already there when the nodes
        // are initialized.
        controller->addNodeAndInitializeTree(frame, *controller->getRootNode());
        magazine = cylinder;
    }

    // One frame of the game: the controller advances its nodes and actions.
    void step(float seconds = 1.0f / 60.0f, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            // The clock moves first, so whatever reads it during the update sees the time of this
            // frame.
            clock->advance(seconds);
            controller->advanceByTime(seconds);
        }
    }

    void touch(int state, float y)
    {
        TouchInformation info;
        info.touchState = state;
        info.location = zcore::Vec2(0.0f, y);
        // Skips hit testing: the activity goes straight to the handler, with the cylinder's own
        // touch area as sender. x stays 0 because the drag runs along y, where a falling y turns
        // the cylinder forward.
        cylinder->handleNodeActivity("CylinderTouch", cylinder->getTouchNode(), NodeActivityData::ofTouch(info));
    }

    std::vector<std::string> sectionMessages() const
    {
        std::vector<std::string> found;
        // Matches the prefix only, so DropAll and MagazineReloaded are left out. The result covers
        // everything since screen->activities was last cleared.
        for (const std::string& m : screen->crossMessages())
            if (m.rfind("SetSection", 0) == 0)
                found.push_back(m);
        return found;
    }

    // Frames until the cylinder stands still on a whole chamber; false when it never does.
    bool spinToRest(int maxFrames = 2000)
    {
        for (int i = 0; i < maxFrames; ++i) {
            step(1.0f / 60.0f);
            const float r = cylinder->getCylinderRotation();
            // Both conditions are needed: a spinning cylinder can pass a whole number, and one
            // without spin can still be creeping from between two chambers. The exact comparison
            // works because the cylinder is set onto the whole number at the end.
            if (cylinder->getSpinVelocity() == 0.0f && r == std::trunc(r))
                return true;
        }
        return false;
    }

    std::shared_ptr<NodeCylinder> cylinder;
    std::shared_ptr<NodeTouch> other;
};

TEST_F(CylinderTest, ComesFromTheFactoryAsAMagazineWithItsOwnKeys)
{
    buildRevolver(R"({"NumSections": 6, "NumRoundsPerSection": 1, "CylinderFrameOffset": 2.5, "DebugShells": false})");
    ASSERT_NE(cylinder, nullptr);
    EXPECT_TRUE(cylinder->amIOfType("NodeMagazine"));
    EXPECT_EQ(frame->getMagazine(), cylinder);
    EXPECT_EQ(cylinder->getJSONValueForKey("CylinderFrameOffset"), json(2.5));
    EXPECT_EQ(cylinder->getJSONValueForKey("DebugShells"), json(false));
    // A string, null and a boolean are refused alike and the stored 2.5 stays, even though true
    // could be converted to a number.
    for (const char* bad : {R"("4")", "null", "true"}) {
        cylinder->setNodeValue(json::parse(bad), "CylinderFrameOffset");
        EXPECT_FLOAT_EQ(cylinder->getCylinderFrameOffset(), 2.5f) << bad;
    }
    // A cylinder answers only its own touch activity.
    TouchInformation info;
    EXPECT_FALSE(cylinder->handleNodeActivity("MagazineTouch", nullptr, NodeActivityData::ofTouch(info)));

    struct Case {
        const char* type;
        const char* nodeType;
    };
    // The type name in a layout and the name the node reports are different strings, so both are
    // checked, for example Cylinder and NodeCylinder.
    for (const Case c : {Case{"Cylinder", "NodeCylinder"}, Case{"ReloadCylinder", "NodeReloadCylinder"},
                         Case{"AmmoIndicator", "NodeAmmoIndicator"}}) {
        auto node = make(c.type, "{}", "N", controller->getRootNode());
        ASSERT_NE(node, nullptr) << c.type;
        EXPECT_EQ(node->getType(), c.nodeType);
        EXPECT_TRUE(ZPProductNodeFactory::isProductType(c.type));
    }
}

TEST_F(CylinderTest, TurnsWrapBothWaysAndTickWhenHalfAChamberIsCrossed)
{
    buildRevolver();
    struct Case {
        float from;
        float by;
        float to;
        size_t ticks;
    };
    // One turn gives at most one tick: 0.1 by 1.5 passes both 0.5 and 1.5 but ticks once. 5.8 by
    // 0.5 reaches 6.3 and wraps to 0.3, and 0.2 by -0.5 wraps the other way to 5.7. 1.0 by -13
    // gives -12, two full turns back, so it ends at 0, without a tick.
    const Case cases[] = {
        {0.4f, 0.2f, 0.6f, 1},  {0.6f, 0.3f, 0.9f, 0},  {0.1f, 1.5f, 1.6f, 1}, {2.0f, 1.2f, 3.2f, 1},
        {5.8f, 0.5f, 0.3f, 1},  {0.2f, -0.5f, 5.7f, 1}, {3.0f, 0.2f, 3.2f, 0}, {1.0f, -13.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.by));
        // Moves to the start of the row from wherever the last one ended. Ticks caused on the way
        // are cleared before the measured turn.
        cylinder->rotateBy(c.from - cylinder->getCylinderRotation());
        tickPitches().clear();
        cylinder->rotateBy(c.by);
        EXPECT_NEAR(cylinder->getCylinderRotation(), c.to, 1e-5);
        EXPECT_EQ(tickPitches().size(), c.ticks);
        // The sprite shows four frames per chamber.
        EXPECT_NEAR(cylinder->getCurrentFrame(), 4.0f * c.to, 1e-4);
    }
    // At rest the tick is at its lowest pitch.
    cylinder->rotateBy(0.5f);
    ASSERT_FALSE(tickPitches().empty());
    EXPECT_FLOAT_EQ(tickPitches().back(), 0.95f);
}

TEST_F(CylinderTest, TheTickRisesWithTheFingersSpeedUpToItsCeiling)
{
    buildRevolver();
    // A frame has to run before the drag, because moves are refused until then.
    step();
    touch(TouchInformation::TouchDown, 0.0f);
    // Ten units of finger travel per chamber (2.5 x 4 frames) at 60 frames a second: a chamber a frame is 60 chambers/s.
    tickPitches().clear();
    touch(TouchInformation::TouchMove, -9.0f);   // 0 to 0.9: a tick at the old speed 0
    // The first move covered 0.9 chambers in 1/60 s, which is 54 chambers/s, and the 45.9 held
    // afterwards is 0.85 of that. A tick takes the speed from before its own move, so the first
    // one still had the lowest pitch and this one is the first to rise.
    touch(TouchInformation::TouchMove, -13.0f);  // 0.9 to 1.3 at 45.9 chambers/s: a tick at the top
    touch(TouchInformation::TouchMove, -13.5f);  // 1.3 to 1.35: no half crossed, no tick
    ASSERT_EQ(tickPitches().size(), 2u);
    EXPECT_FLOAT_EQ(tickPitches()[0], 0.95f);
    EXPECT_FLOAT_EQ(tickPitches()[1], 1.05f);
    EXPECT_TRUE(cylinder->isDragging());
    EXPECT_NEAR(cylinder->getCylinderRotation(), 1.35f, 1e-5);
}

TEST_F(CylinderTest, AReleasedSpinSlowsWithoutTurningBackAndRestsOnAWholeChamber)
{
    buildRevolver();
    step();
    touch(TouchInformation::TouchDown, 0.0f);
    EXPECT_FALSE(other->getTouchEnabled()) << "while the cylinder turns it alone takes touches";
    EXPECT_TRUE(cylinder->getTouchNode()->getTouchEnabled());
    for (int i = 1; i <= 4; ++i)
        touch(TouchInformation::TouchMove, -10.0f * i);  // a chamber per frame: far over 30 chambers/s
    // A chamber in 1/60 s is 60 chambers/s, so the release speed is cut to the limit of 30.
    touch(TouchInformation::TouchUp, -40.0f);
    EXPECT_FALSE(cylinder->isDragging());
    EXPECT_FLOAT_EQ(cylinder->getSpinVelocity(), NodeCylinder::kMaxSpin);

    // While fast the speed falls by 1.5 x speed x dt a frame; it never turns negative.
    const float dt = 1.0f / 60.0f;
    step(dt);
    // 30 - 30 x 1/60 x 1.5 = 29.25 after the first frame.
    EXPECT_NEAR(cylinder->getSpinVelocity(), 30.0f - 30.0f * dt * 1.5f, 1e-4);
    float previous = cylinder->getSpinVelocity();
    screen->activities.clear();
    // Collects the check over the whole run: one frame with a negative or rising speed leaves it
    // false for good.
    bool neverBack = true;
    int frames = 0;
    // The cap of 3000 frames, 50 seconds of play, turns a cylinder that never stops into a failed
    // test instead of an endless loop. Speed 0 alone is not enough to leave, since the cylinder
    // may still have to creep to a chamber.
    while (frames < 3000 && !(cylinder->getSpinVelocity() == 0.0f &&
                              cylinder->getCylinderRotation() == std::trunc(cylinder->getCylinderRotation()))) {
        step(dt);
        ++frames;
        neverBack = neverBack && cylinder->getSpinVelocity() >= 0.0f && cylinder->getSpinVelocity() <= previous;
        previous = cylinder->getSpinVelocity();
    }
    EXPECT_TRUE(neverBack);
    ASSERT_LT(frames, 3000) << "the cylinder comes to rest";
    // The cast loses nothing, because the loop ended on a whole number.
    const int chamber = static_cast<int>(cylinder->getCylinderRotation());
    EXPECT_EQ(cylinder->getCurrentSection(), chamber);
    ASSERT_FALSE(sectionMessages().empty());
    EXPECT_EQ(sectionMessages().back(), "SetSection" + std::to_string(chamber));
    EXPECT_TRUE(other->getTouchEnabled()) << "the other touch areas come back at rest";
    // At rest nothing more is reported.
    screen->activities.clear();
    step(dt, 10);
    EXPECT_TRUE(sectionMessages().empty());
}

TEST_F(CylinderTest, ASlowCylinderCreepsToTheNearerChamberAndReportsIt)
{
    buildRevolver();
    struct Case {
        float from;
        int chamber;
        int frames;  // at 0.05 s a frame, 0.07 chambers a frame
    };
    // From 2.3 there are 0.3 chambers to go: four frames cover 0.28, and the fifth stops on 2
    // instead of running on to 1.95. From 5.96 the nearer chamber is 6, which is reached in one
    // frame and wraps to 0.
    for (const Case c : {Case{2.3f, 2, 5}, Case{2.7f, 3, 5}, Case{5.96f, 0, 1}}) {
        SCOPED_TRACE(c.from);
        cylinder->rotateBy(c.from - cylinder->getCylinderRotation());
        screen->activities.clear();
        int frames = 0;
        while (frames < 100 && cylinder->getCylinderRotation() != std::trunc(cylinder->getCylinderRotation())) {
            step(0.05f);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_FLOAT_EQ(cylinder->getCylinderRotation(), static_cast<float>(c.chamber));
        // Each row ends on another chamber than the one before (from 0 to 2, then 3, then 0), so
        // exactly one message is due each time.
        EXPECT_EQ(sectionMessages(), std::vector<std::string>{"SetSection" + std::to_string(c.chamber)});
        EXPECT_EQ(cylinder->getCurrentSection(), c.chamber);
    }
    // One frame from 2.3 moves 0.07 chambers back.
    cylinder->rotateBy(2.3f - cylinder->getCylinderRotation());
    step(0.05f);
    EXPECT_NEAR(cylinder->getCylinderRotation(), 2.23f, 1e-5);
}

// A layout that cannot be turned must neither hang nor jump; a hang fails through the test timeout.
TEST_F(CylinderTest, LayoutsThatCannotTurnRefuseTheDragAndNeverHang)
{
    struct Case {
        const char* label;
        const char* layout;
        const char* travelY;
    };
    // A chamber takes finger travel times frame offset, 2.5 x 4 = 10 units in the default layout.
    // With a travel of 0 the product is 0, and a move of -25 cannot be turned into chambers.
    const Case cases[] = {
        {"no frame offset", R"({"NumSections": 6, "NumRoundsPerSection": 1})", "10"},
        {"no finger travel", R"({"NumSections": 6, "NumRoundsPerSection": 1, "CylinderFrameOffset": 4})", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Gives each row a fresh gun. The pair keeps the calls balanced, as the framework has
        // already run SetUp once and will run TearDown once more at the end.
        TearDown();
        SetUp();
        buildRevolver(c.layout, c.travelY);
        step();
        touch(TouchInformation::TouchDown, 0.0f);
        touch(TouchInformation::TouchMove, -25.0f);
        touch(TouchInformation::TouchUp, -25.0f);
        EXPECT_FLOAT_EQ(cylinder->getCylinderRotation(), 0.0f);
        EXPECT_FLOAT_EQ(cylinder->getSpinVelocity(), 0.0f);
        // Checked before the next frame: as nothing turned, the release itself gives the touches
        // back.
        EXPECT_TRUE(other->getTouchEnabled());
        step(1.0f / 60.0f, 5);
        EXPECT_FLOAT_EQ(cylinder->getCylinderRotation(), 0.0f);
    }

    // Values that are not finite are refused; the turn stays in range.
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        cylinder->rotateBy(bad);
        cylinder->advanceByTime(bad);
        EXPECT_FLOAT_EQ(cylinder->getCylinderRotation(), 0.0f);
    }
    // Neighbouring floats near 1e9 are 64 apart, so taking away 6 chambers at a time would round
    // back to the same number and never end. The wrap has to work without such a loop.
    cylinder->rotateBy(1e9f);
    EXPECT_GE(cylinder->getCylinderRotation(), 0.0f);
    EXPECT_LT(cylinder->getCylinderRotation(), 6.0f);
}

TEST_F(CylinderTest, AMoveBeforeAnyFrameIsRefused)
{
    buildRevolver();
    touch(TouchInformation::TouchDown, 0.0f);
    // With the default layout this would be half a chamber. Before the first frame there is no
    // frame time to work out a speed from, so rotation and drag speed both stay 0.
    touch(TouchInformation::TouchMove, -5.0f);
    EXPECT_FLOAT_EQ(cylinder->getCylinderRotation(), 0.0f);
    EXPECT_FLOAT_EQ(cylinder->getDragVelocity(), 0.0f);
}

TEST_F(CylinderTest, ATouchThatDidNotTurnTheCylinderGivesTheOtherTouchAreasBack)
{
    buildRevolver();
    step();
    touch(TouchInformation::TouchDown, 0.0f);
    EXPECT_FALSE(other->getTouchEnabled());
    touch(TouchInformation::TouchUp, 0.0f);
    EXPECT_TRUE(other->getTouchEnabled());
    // The saved states have to be gone as well, not just applied, so that none are left over for a
    // later touch.
    EXPECT_TRUE(controller->getTouchController()->getSavedTouchEnabledStates().empty());

    // A release between chambers settles first and gives them back when it stands.
    touch(TouchInformation::TouchDown, 0.0f);
    touch(TouchInformation::TouchMove, -0.5f);
    step(1.0f, 1);  // long frames: the drag speed is tiny
    // Another 0.05 of a chamber, now measured against a frame of a full second, so the finger lets
    // go with almost no speed.
    touch(TouchInformation::TouchMove, -1.0f);
    step(1.0f, 1);
    touch(TouchInformation::TouchUp, -1.0f);
    EXPECT_FALSE(other->getTouchEnabled());
    EXPECT_TRUE(spinToRest());
    EXPECT_TRUE(other->getTouchEnabled());
}

TEST_F(CylinderTest, ShellsAreNumberedFromTheCurrentChamberAndEjectedTogether)
{
    struct Case {
        bool unlimited;
        std::vector<std::string> messages;
    };
    for (const Case& c : {Case{false, {"DropAll"}}, Case{true, {}}}) {
        SCOPED_TRACE(c.unlimited);
        TearDown();
        SetUp();
        // Set after SetUp and before the gun is built, so it is already in force when the cylinder
        // is created.
        if (c.unlimited)
            setSetting("UnlimitedAmmo", true);
        buildRevolver();
        // Chambers 4 and 5 fired.
        cylinder->setMagazineChamber(4);
        cylinder->useRound();
        cylinder->useRound();
        // Each shot moved the magazine on by one chamber, so it has to be put back to 4, the
        // chamber from which the shells are then numbered.
        cylinder->setMagazineChamber(4);
        // The emit actions here just write to the journal, so this loose shell plays the part of a
        // casing waiting to be ejected.
        auto casing = make("Shell", "{}", "Casing", frame);
        controller->addNodeAndInitializeTree(casing, *frame);
        zptest::actionJournal().clear();
        cylinder->notify("CylEmitShells", *cylinder);
        std::vector<std::string> emitted;
        // Keeps the start lines and cuts off their ending, which leaves the action names in the
        // order they were started.
        for (const std::string& line : zptest::actionJournal())
            if (line.size() > 6 && line.compare(line.size() - 6, 6, " start") == 0)
                emitted.push_back(line.substr(0, line.size() - 6));
        if (c.unlimited) {
            EXPECT_EQ(emitted, (std::vector<std::string>{"CylEmitNotSpentShell0", "CylEmitNotSpentShell1",
                                                         "CylEmitNotSpentShell2", "CylEmitNotSpentShell3",
                                                         "CylEmitNotSpentShell4", "CylEmitNotSpentShell5"}));
        } else {
            // A shell's number is (chamber - 4 + 6) % 6: the fired chambers 4 and 5 become 0 and
            // 1, and chamber 0 becomes 2. With unlimited ammo the same two shots leave no chamber
            // spent, so all six are emitted as unspent.
            EXPECT_EQ(emitted, (std::vector<std::string>{"CylEmitSpentShell0", "CylEmitSpentShell1",
                                                         "CylEmitNotSpentShell2", "CylEmitNotSpentShell3",
                                                         "CylEmitNotSpentShell4", "CylEmitNotSpentShell5"}));
        }
        ASSERT_EQ(cylinder->getEjectableShells().size(), 1u);
        screen->activities.clear();
        cylinder->notify("CylEjectShells", *cylinder);
        EXPECT_TRUE(std::static_pointer_cast<NodeShell>(casing)->getApplyPhysics());
        // Ejecting empties the list, so the same shell is not launched again by the next ejection.
        EXPECT_TRUE(cylinder->getEjectableShells().empty());
        EXPECT_EQ(screen->crossMessages(), c.messages);
    }
    // The setting sits in a shared manager and would otherwise carry over into later tests.
    ZPEnvironmentManager::sharedManager()->removeAllDataForKey("UnlimitedAmmo");
}

TEST_F(CylinderTest, OneShellAtATimeMovesOnAChamber)
{
    buildRevolver();
    cylinder->useRound();  // chamber 0 fired, the magazine moves to chamber 1
    // Back to the fired chamber, so the first ejection meets a spent shell and the second, on
    // chamber 1, an unspent one.
    cylinder->setMagazineChamber(0);
    zptest::actionJournal().clear();
    cylinder->notify("CylEjectIndividualShell", *cylinder);
    cylinder->notify("CylEjectIndividualShell", *cylinder);
    EXPECT_EQ(journalStarts("CylEmitSpentShell"), 1);
    EXPECT_EQ(journalStarts("CylEmitNotSpentShell"), 1);
    EXPECT_EQ(cylinder->getCurrentSection(), 2);
}

TEST_F(CylinderTest, ACompletedReloadPutsTheCylinderBackToItsFirstChamber)
{
    buildRevolver(R"({"NumSections": 6, "NumRoundsPerSection": 1, "CylinderFrameOffset": 4,
                      "MagazineType": "IndividualShell"})");
    auto shell = make("Shell", "{}", "MagShell", cylinder);
    // Tagged before it joins the tree, so the tag is there when the shell is initialized.
    shell->addTag("FullMagShell");
    controller->addNodeAndInitializeTree(shell, *cylinder);
    EXPECT_EQ(shell->getParent().lock(), nullptr) << "a cylinder never shows a full-magazine shell";

    cylinder->useRound();
    // Leaves the cylinder between chambers and away from the first, so that the return to 0 can be
    // seen.
    cylinder->rotateBy(3.5f);
    screen->activities.clear();
    cylinder->reloadWeapon();
    EXPECT_TRUE(cylinder->didReloadStart());
    EXPECT_EQ(screen->crossMessages(), std::vector<std::string>{"DropAll"});
    screen->activities.clear();
    // No frame has run since the reload began, so its action cannot have finished and this
    // notification alone completes it.
    cylinder->notify("ReloadCompleted", *cylinder);
    EXPECT_TRUE(cylinder->isFull());
    EXPECT_FLOAT_EQ(cylinder->getCylinderRotation(), 0.0f);
    EXPECT_FLOAT_EQ(cylinder->getCurrentFrame(), 0.0f);
    // The order counts: the reload is reported first, then the section the cylinder went back to.
    EXPECT_EQ(screen->crossMessages(), (std::vector<std::string>{"MagazineReloaded", "SetSection0"}));
}

TEST_F(CylinderTest, TheRotateAnimationSnapsToAChamberFrameOrMovesOnAChamber)
{
    // Stored ahead of buildRevolver, which stores actions of its own. CylRotate has to outlast
    // that second call for rotate() to find it.
    storeActions(R"({"CylRotate": {"ActionType": "Pause", "Duration": 0, "TargetNode": "@Cyl"}})");
    buildRevolver();
    const auto rotate = [&] { actions->runAction(json("CylRotate"), cylinder, std::string(), 0.0f, false); };
    cylinder->setCurrentFrame(9.0f);  // between chambers 2 and 3 of four frames each
    rotate();
    // Frame 9 is 2.25 chambers, so it snaps back to 2 x 4 = 8. This call moves just the sprite and
    // leaves the rotation at 0.
    EXPECT_FLOAT_EQ(cylinder->getCurrentFrame(), 8.0f);
    EXPECT_FLOAT_EQ(cylinder->getCylinderRotation(), 0.0f);
    for (int i = 0; i < 6; ++i)
        rotate();
    EXPECT_FLOAT_EQ(cylinder->getCylinderRotation(), 0.0f) << "six turns come round";
    // Six turns ending at 0 would look the same as no turn at all, so a seventh shows that the
    // calls do move the cylinder.
    rotate();
    EXPECT_FLOAT_EQ(cylinder->getCylinderRotation(), 1.0f);
}

// ---- the reload cylinder ----

class ReloadCylinderTest : public GunTest {
public:
    // Builds the reload cylinder with one cartridge in each chamber. Chamber and cartridge have a
    // touch area each, and both send RCChildTouch to the cylinder, so a tap on either can insert
    // the cartridge. The vectors share one index: entry i of each belongs to chamber i.
    void buildReload(int cartridges)
    {
        storeActions(R"({"RCShellRotate": {"ActionType": "Record", "Duration": 0.1},
                         "RCShellAnimate": {"ActionType": "Record", "Duration": 0.2},
                         "RCShellInsertSound": {"ActionType": "Record", "Duration": 0},
                         "RCNotify": {"ActionType": "Notify", "Message": "RCNotify", "Nodes": ["@RC"]},
                         "ReloadFinish": {"ActionType": "Record", "Duration": 0, "TargetNode": "@RC"}})");
        reload = std::dynamic_pointer_cast<NodeReloadCylinder>(make("ReloadCylinder", "{}", "RC", controller->getRootNode()));
        const std::string events = R"({"TouchEvents": {"TouchDown": ["@RC", "RCChildTouch"]}})";
        for (int i = 0; i < cartridges; ++i) {
            auto chamber = make("Base", "{}", "RCChamber" + std::to_string(i), reload);
            chamberTouches.push_back(std::dynamic_pointer_cast<NodeTouch>(make("Touch", events, "ChamberTouch", chamber)));
            auto cartridge = make("Base", R"({"Tags": ["RCShell"]})", "RCShell" + std::to_string(i), chamber);
            cartridges_.push_back(cartridge);
            cartridgeTouches.push_back(std::dynamic_pointer_cast<NodeTouch>(make("Touch", events, "ShellTouch", cartridge)));
        }
        // Sends the same activity as the others but sits under neither a chamber nor a cartridge.
        stray = make("Touch", events, "StrayTouch", make("Base", "{}", "Lid", reload));
        controller->addNodeAndInitializeTree(reload, *controller->getRootNode());
    }

    // The result says whether the cylinder answered the activity, not whether a cartridge went in.
    bool tap(const std::shared_ptr<NodeBase>& touchNode, int state = TouchInformation::TouchDown)
    {
        TouchInformation info;
        info.touchState = state;
        return reload->handleNodeActivity("RCChildTouch", touchNode, NodeActivityData::ofTouch(info));
    }

    void settle()
    {
        // 30 frames are half a second, enough for rotating (0.1) and animating (0.2) even one
        // after the other. Just the actions are advanced here, not the controller.
        for (int i = 0; i < 30; ++i) {
            clock->advance(1.0f / 60.0f);
            actions->advanceByTime(1.0f / 60.0f);
        }
    }

    std::shared_ptr<NodeReloadCylinder> reload;
    std::vector<std::shared_ptr<NodeTouch>> chamberTouches;
    std::vector<std::shared_ptr<NodeTouch>> cartridgeTouches;
    std::vector<std::shared_ptr<NodeBase>> cartridges_;
    std::shared_ptr<NodeBase> stray;
};

TEST_F(ReloadCylinderTest, TheSixthInsertionFinishesTheReload)
{
    buildReload(6);
    EXPECT_EQ(reload->getShellCount(), 6);
    for (int i = 0; i < 6; ++i) {
        // Chambers and cartridges alike: the even ones by their chamber, the odd by the cartridge.
        EXPECT_TRUE(tap(i % 2 == 0 ? chamberTouches[static_cast<size_t>(i)] : cartridgeTouches[static_cast<size_t>(i)]));
        // Both areas are off as soon as the tap returns, before any action has played, so the same
        // cartridge cannot be inserted twice.
        EXPECT_FALSE(chamberTouches[static_cast<size_t>(i)]->getTouchEnabled());
        EXPECT_FALSE(cartridgeTouches[static_cast<size_t>(i)]->getTouchEnabled());
        settle();
        EXPECT_EQ(journalStarts("RCShellInsertSound"), i + 1);
        // The finish has to wait for the last of the six cartridges and then start once. An early
        // or repeated start would show up in this count.
        EXPECT_EQ(journalStarts("ReloadFinish"), i == 5 ? 1 : 0) << "after insertion " << i + 1;
    }
    EXPECT_EQ(journalStarts("RCShellRotate"), 6);
    EXPECT_EQ(journalStarts("RCShellAnimate"), 6);
    // RCNotify comes back to the cylinder once for each insertion, which is what this counter
    // follows.
    EXPECT_EQ(reload->getNotifyCount(), 6);
}

TEST_F(ReloadCylinderTest, TouchesOtherThanATapOnAChamberOrCartridgeDoNothing)
{
    buildReload(2);
    EXPECT_TRUE(tap(stray)) << "answered all the same";
    EXPECT_TRUE(tap(chamberTouches[0], TouchInformation::TouchMove));
    EXPECT_TRUE(tap(chamberTouches[0], TouchInformation::TouchUp));
    EXPECT_TRUE(tap(nullptr));
    TouchInformation info;
    // Any touch state or sender is answered as long as the activity is RCChildTouch, while another
    // activity name is turned down.
    EXPECT_FALSE(reload->handleNodeActivity("SomethingElse", chamberTouches[0], NodeActivityData::ofTouch(info)));
    settle();
    EXPECT_EQ(journalStarts("RCShellInsertSound"), 0);
    EXPECT_TRUE(chamberTouches[0]->getTouchEnabled());
    // A message with another name must leave the counter alone.
    reload->notify("Other", *reload);
    EXPECT_EQ(reload->getNotifyCount(), 0);
}
