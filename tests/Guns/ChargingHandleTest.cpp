// The charging handle in installed rifle packages: the closed-bolt cycle, the hold-open on an
// empty magazine, the pump that follows the finger, and frames on which the handle stays back.

#include "GunPackageKit.h"
#include "WorkedPartPackages.h"

#include "GunParts/NodeChargingHandle.h"
#include "GunParts/NodeMagazine.h"
#include "Guns/NodeFrame.h"
#include "SceneGraph/NodeActivityData.h"

using namespace zptest::gunpackage;

namespace charging_handle_test_detail {
// Splits on newlines and keeps the lines that don't contain the name anywhere, so one package text
// can yield a variant with a node cut out. This works only when the node to drop is written on a
// single line. Each kept line gets a newline, even a last one that had none.
std::string withoutLinesNaming(const std::string& text, const std::string& name)
{
    std::string kept;
    size_t from = 0;
    while (from < text.size()) {
        // For a last line without a newline, find gives npos. Clamping it to the text's size lets
        // the substr take the rest, and from then becomes size + 1, which ends the loop.
        const size_t end = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, end - from);
        if (line.find(name) == std::string::npos)
            kept += line + "\n";
        from = end + 1;
    }
    return kept;
}
} // namespace charging_handle_test_detail

using charging_handle_test_detail::withoutLinesNaming;

// Builds a rifle from a small package text and works its handle through touch events, with run()
// passing the time that springs and sounds need. The tests read the outcome from the frame's
// chamber and bolt state, the magazine's count, the action journal and the screen's messages.
class ChargingHandleTest : public GunPackageTest {
public:
    // The packages are filled in the constructor so that they exist before SetUp runs. The third
    // argument of rifleData is the number of rounds in the magazine, and -1 is used for the rifle
    // without one.
    ChargingHandleTest()
    {
        gunPackages = {
            {"OneRound", rifleData("FrameClosedBolt", "Standard", 1, false)},
            {"TwoRounds", rifleData("FrameClosedBolt", "Standard", 2, false)},
            {"Pump", rifleData("FrameClosedBolt", "Pump", 3, false, "[PumpAction]")},
            {"OpenBolt", rifleData("FrameOpenBolt", "Standard", 3, false)},
            {"PlainFrame", rifleData("Frame", "Standard", 3, false)},
            {"NoMagazine", rifleData("FrameClosedBolt", "Standard", -1, false)},
            {"NoTouch", withoutLinesNaming(rifleData("FrameClosedBolt", "Standard", 0, false), "ChargingHandle_Touch")},
            {"LooseHandle", R"(StartupCluster: Main
Clusters:
  Main:
    Nodes:
      - Name: ChargingHandle
        Type: ChargingHandle
        Children:
          - {Name: ChargingHandle_Touch, Type: Touch, TouchEvents: {All: ChargingHandleTouch}, MaxFingerTravel: {X: 10, Y: 0}}
Actions:
  ChargingHandleDragSequence: {ActionType: Record, Duration: 1, TargetNode: "@ChargingHandle"}
  ChargingHandleUnlock: {ActionType: Record, Duration: 0.1, TargetNode: "@ChargingHandle"}
)"},
        };
    }

    // Can be called again within a test to swap guns, since it replaces all three node pointers.
    // Only the handle is asserted, because the LooseHandle package has no frame and leaves rifle
    // null. A failed assert here leaves load() but not the calling test.
    void load(const std::string& package)
    {
        const std::string log = generateGun(package);
        rifle = node<NodeFrame>("Gun");
        handle = node<NodeChargingHandle>("ChargingHandle");
        magazine = node<NodeMagazine>("Mag");
        ASSERT_NE(handle, nullptr) << log;
        // The handle's touch is put first on purpose: a later defaultTouch() of Trigger_Touch then
        // proves that working the action changed the order.
        controller->getTouchController()->setDefaultTouchObjects({"ChargingHandle_Touch", "Trigger_Touch"});
    }

    void down() { touch("ChargingHandle_Touch", TouchInformation::TouchDown); }
    // dx is the step since the last event, not the distance from the start. Ten units are full
    // travel, so two moves of 5 reach 1.0 and a following -4 gives 0.6.
    void move(float dx) { touch("ChargingHandle_Touch", TouchInformation::TouchMove, dx); }
    void up() { touch("ChargingHandle_Touch", TouchInformation::TouchUp); }
    // The handle pulled to full travel and let go.
    void rack()
    {
        down();
        move(5.0f);
        move(5.0f);
        up();
        run(1.1f);
    }
    // Returns -1 when no drag action exists, which keeps a handle that has gone home apart from
    // one held at 0 by a live drag.
    float position() const { return handle->getDragAction() ? handle->getDragAction()->getCompletionPercent() : -1.0f; }
    std::string defaultTouch() const { return controller->getTouchController()->getDefaultTouchObjects().front(); }
    // Counts over the whole test, so a second chambering reads 2, not 1.
    size_t chamberings() const { return screen->named("GunRoundChambered").size(); }

    std::shared_ptr<NodeFrame> rifle;
    std::shared_ptr<NodeChargingHandle> handle;
    std::shared_ptr<NodeMagazine> magazine;
};

// Rounds traced through two racks: magazine 2 and chamber 0, then 1 and 1, then 0 and 1. Ejection
// happens at full travel with the finger still down, while chambering waits until the handle is
// home.
TEST_F(ChargingHandleTest, ARackEjectsAtFullTravelAndChambersWhenTheHandleSpringsHome)
{
    load("TwoRounds");
    EXPECT_EQ(rifle->chamberState, 0);
    down();
    move(5.0f);
    EXPECT_FALSE(rifle->boltClosed) << "the action opens as soon as the handle moves";
    move(5.0f);
    EXPECT_TRUE(handle->getPulledBack());
    EXPECT_TRUE(handle->getChamberPending());
    EXPECT_EQ(startsOf("ChargingHandleSlideBackSound"), 1);
    move(3.0f);  // past the end: still full travel
    EXPECT_EQ(startsOf("ChargingHandleSlideBackSound"), 1);
    up();
    run(1.1f);
    EXPECT_EQ(handle->getDragAction(), nullptr) << "it sprang home by itself";
    EXPECT_EQ(rifle->chamberState, 1);
    EXPECT_EQ(magazine->getRoundCount(), 1);
    EXPECT_TRUE(rifle->boltClosed);
    EXPECT_FALSE(handle->getPulledBack());
    EXPECT_EQ(startsOf("ChargingHandleSlideForwardSound"), 1);
    EXPECT_EQ(defaultTouch(), "Trigger_Touch") << "a round in a closed action: the trigger answers taps";
    EXPECT_EQ(chamberings(), 1u);

    // The second rack ejects the live round and chambers the last one.
    down();
    // One move of 10 does the same as two of 5, so full travel may be reached in a single event.
    move(10.0f);
    EXPECT_EQ(rifle->chamberState, 0) << "ejected at full travel";
    up();
    run(1.1f);
    EXPECT_EQ(rifle->chamberState, 1);
    EXPECT_EQ(magazine->getRoundCount(), 0);
    EXPECT_EQ(chamberings(), 2u);
}

// Both guns get the same two racks. With one round, the first rack empties the magazine and the
// second ejects that round with nothing to follow, so the handle stays back. With two rounds, the
// second rack still finds one and springs home.
TEST_F(ChargingHandleTest, OnAnEmptyMagazineTheHandleStaysOpenUntilTheNextTouchUnlocksIt)
{
    struct Case {
        const char* package;
        bool heldOpen;
    };
    for (const Case& c : {Case{"OneRound", true}, Case{"TwoRounds", false}}) {
        SCOPED_TRACE(c.package);
        load(c.package);
        ASSERT_TRUE(handle->getHasUnlock());
        rack();  // chambers the first round
        down();
        move(10.0f);
        up();
        run(1.1f);
        EXPECT_EQ(handle->getPulledBack(), c.heldOpen);
        EXPECT_EQ(rifle->boltClosed, !c.heldOpen);
        EXPECT_EQ(rifle->chamberState, c.heldOpen ? 0 : 1);
        if (!c.heldOpen)
            continue;
        EXPECT_FLOAT_EQ(position(), 1.0f);

        // Without this, the forward sound from the first rack would be counted along with the one
        // the unlock causes.
        zptest::actionJournal().clear();
        down();
        EXPECT_EQ(startsOf("ChargingHandleUnlock"), 1);
        EXPECT_TRUE(handle->getChamberPending());
        // The finger is still down here: the unlock alone clears the pulled-back state and plays
        // the forward sound, before up() lets the handle return.
        run(0.2f);
        EXPECT_FALSE(handle->getPulledBack()) << "unlocked";
        EXPECT_EQ(startsOf("ChargingHandleSlideForwardSound"), 1);
        up();
        run(1.1f);
        EXPECT_TRUE(rifle->boltClosed);
        EXPECT_EQ(rifle->chamberState, 0) << "nothing left to chamber";
        EXPECT_TRUE(rifle->dryFireReady);
        const auto messages = screen->crossMessages();
        EXPECT_NE(std::find(messages.begin(), messages.end(), "MagazineEmpty"), messages.end());
    }
}

TEST_F(ChargingHandleTest, APumpFollowsTheFingerBothWaysAndChambersAtRest)
{
    load("Pump");
    EXPECT_EQ(handle->getChargingHandleType(), NodeChargingHandle::Pump);
    down();
    move(5.0f);
    move(5.0f);
    EXPECT_TRUE(handle->getChamberPending());
    up();
    run(1.1f);
    EXPECT_FLOAT_EQ(position(), 1.0f) << "a pump stays where the finger left it";
    EXPECT_FALSE(rifle->boltClosed);

    // A new touch takes the fore-end where it is; it goes forward with the finger.
    down();
    // Taking hold again must not restart the drag from rest; the position carries over, and the
    // moves below count from 1.0.
    EXPECT_FLOAT_EQ(position(), 1.0f);
    EXPECT_EQ(startsOf("ChargingHandleSlideBackSound"), 1) << "it never left full travel";
    move(-4.0f);
    EXPECT_NEAR(position(), 0.6f, 1e-4);
    move(2.0f);
    EXPECT_NEAR(position(), 0.8f, 1e-4);
    move(-8.0f);
    // From 0.8, a move of -8 would reach 0, and the round is chambered within that move, before
    // the finger lifts and with no time run.
    EXPECT_FLOAT_EQ(position(), 0.0f);
    EXPECT_EQ(rifle->chamberState, 1);
    EXPECT_EQ(magazine->getRoundCount(), 2);
    EXPECT_TRUE(rifle->boltClosed);
    EXPECT_EQ(startsOf("ChargingHandleSlideForwardSound"), 1);
    up();
    EXPECT_EQ(defaultTouch(), "Trigger_Touch");
}

// On these frames the handle tracks the finger only until full travel. After that it ignores moves
// and stays back on release, with no round ejected or chambered.
TEST_F(ChargingHandleTest, OnFramesThatAreNotClosedBoltTheHandleStaysBack)
{
    struct Case {
        const char* package;
        bool openBolt;
    };
    for (const Case& c : {Case{"OpenBolt", true}, Case{"PlainFrame", false}}) {
        SCOPED_TRACE(c.package);
        load(c.package);
        // The action follows the handle: open while it moves, closed at rest.
        down();
        move(3.0f);
        EXPECT_FALSE(rifle->boltClosed);
        move(-3.0f);
        EXPECT_TRUE(rifle->boltClosed);
        move(10.0f);
        EXPECT_FALSE(handle->getChamberPending()) << "nothing to eject";
        EXPECT_EQ(rifle->chamberState, 0);
        EXPECT_TRUE(handle->getPulledBack());
        // If it were followed, this move would bring the position to 0.5.
        move(-5.0f);
        EXPECT_FLOAT_EQ(position(), 1.0f) << "further moves are ignored";
        up();
        run(1.1f);
        EXPECT_FLOAT_EQ(position(), 1.0f) << "no spring back";
        EXPECT_FALSE(rifle->boltClosed);
        if (c.openBolt) {
            EXPECT_EQ(defaultTouch(), "Trigger_Touch") << "an open bolt is ready to fire";
        }
    }
}

// Half travel, 5 of 10 units, is left exactly where the finger let go, and the action stays open
// with it.
TEST_F(ChargingHandleTest, WithoutAMagazineTheHandleDoesNotSpringBack)
{
    load("NoMagazine");
    down();
    move(5.0f);
    up();
    run(1.1f);
    EXPECT_NEAR(position(), 0.5f, 1e-4);
    EXPECT_FALSE(rifle->boltClosed);
}

TEST_F(ChargingHandleTest, AReturnPlaysTheForwardSoundOnlyWhenTheHandleLeftRest)
{
    struct Case {
        float dx;
        int sounds;
    };
    load("TwoRounds");
    // Both cases use the same loaded gun, so the journal is cleared for each. A move of 4 units is
    // 0.4 of the travel: enough for the return sound, too little to eject or chamber.
    for (const Case& c : {Case{0.0f, 0}, Case{4.0f, 1}}) {
        SCOPED_TRACE(c.dx);
        zptest::actionJournal().clear();
        down();
        if (c.dx != 0.0f)
            move(c.dx);
        up();
        run(1.1f);
        EXPECT_EQ(handle->getDragAction(), nullptr);
        EXPECT_EQ(startsOf("ChargingHandleSlideForwardSound"), c.sounds);
        EXPECT_TRUE(rifle->boltClosed);
        EXPECT_EQ(rifle->chamberState, 0) << "no full travel, nothing pending";
    }
}

TEST_F(ChargingHandleTest, TheTypeTextIsExactAndAWrongValueKeepsTheType)
{
    load("TwoRounds");
    struct Case {
        const char* value;
        const char* read;
        const char* alert;
    };
    // The rows run in order on one handle, so each starts from the type the row before left. The
    // misspelt "pump" reads back as Pump because Pump was already set, and the second Pump row
    // makes the final Standard a real change.
    const Case cases[] = {
        {R"("Pump")", "Pump", nullptr},
        {R"("pump")", "Pump", "NodeChargingHandle setChargingHandleType: Unrecognized charging handle type."},
        {R"("")", "Standard", nullptr},
        {"1", "Standard", "NodeChargingHandle setNodeValue: Invalid value for key ChargingHandleType."},
        {R"("Pump")", "Pump", nullptr},
        {R"("Standard")", "Standard", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        testing::internal::CaptureStdout();
        // True is expected even for a rejected value: the key was recognised, and the refusal
        // shows only in the printed alert.
        EXPECT_TRUE(handle->setNodeValue(json::parse(c.value), "ChargingHandleType"));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(handle->getJSONValueForKey("ChargingHandleType"), json(c.read));
        if (c.alert)
            EXPECT_NE(printed.find(c.alert), std::string::npos) << printed;
        else
            EXPECT_EQ(printed.find("NodeChargingHandle"), std::string::npos) << printed;
    }
    EXPECT_EQ(handle->getType(), "NodeChargingHandle");
    EXPECT_TRUE(ZPProductNodeFactory::isProductType("ChargingHandle"));
}

TEST_F(ChargingHandleTest, WithoutATouchTheDragStaysAtRestAndTheHandleIsNeverHeldOpen)
{
    load("NoTouch");
    ASSERT_EQ(handle->getTouch(), nullptr);
    // An empty magazine together with an unlock action is what holds the handle open in OneRound,
    // so the missing touch is what makes the difference here.
    ASSERT_TRUE(handle->getHasUnlock());
    TouchInformation info;
    info.delta = zcore::Vec2(20.0f, 0.0f);
    for (int state : {TouchInformation::TouchDown, TouchInformation::TouchMove, TouchInformation::TouchUp}) {
        info.touchState = state;
        EXPECT_TRUE(handle->handleNodeActivity("ChargingHandleTouch", handle, NodeActivityData::ofTouch(info)));
        // Not checked on release, because position() turns to -1 once the drag action is gone.
        if (state != TouchInformation::TouchUp) {
            EXPECT_FLOAT_EQ(position(), 0.0f);
        }
        EXPECT_TRUE(rifle->boltClosed);
    }
    EXPECT_FALSE(handle->getPulledBack());
    run(1.1f);
    EXPECT_EQ(handle->getDragAction(), nullptr) << "the release let it go home";
    EXPECT_TRUE(rifle->boltClosed);
}

TEST_F(ChargingHandleTest, WithoutFrameOrControllerTheHandleDoesNothing)
{
    load("LooseHandle");
    ASSERT_EQ(rifle, nullptr);
    down();
    move(10.0f);
    EXPECT_FLOAT_EQ(position(), 0.0f) << "moves need the frame";
    up();
    run(1.1f);
    EXPECT_FALSE(handle->getPulledBack());
    // Sets full travel directly, past the touch handling, to show that the pulled-back and pending
    // states also need the frame.
    handle->setDragPercent(1.0f);
    EXPECT_FALSE(handle->getPulledBack());
    EXPECT_FALSE(handle->getChamberPending());

    // Built but never placed in a tree: no controller, no touch, no frame.
    auto alone = std::dynamic_pointer_cast<NodeChargingHandle>(ZPProductNodeFactory::sharedManager()->createNode(
        "ChargingHandle", json::object(), "Alone", nullptr, "", "", std::weak_ptr<NodeBase>()));
    ASSERT_NE(alone, nullptr);
    TouchInformation info;
    for (int state : {TouchInformation::TouchDown, TouchInformation::TouchMove, TouchInformation::TouchUp}) {
        info.touchState = state;
        info.delta = zcore::Vec2(20.0f, 0.0f);
        EXPECT_TRUE(alone->handleNodeActivity("ChargingHandleTouch", alone, NodeActivityData::ofTouch(info)));
    }
    alone->setDragPercent(1.0f);
    alone->resetDragSequence(true);
    EXPECT_EQ(alone->getDragAction(), nullptr);
    // An activity name that is not the handle's own is reported as unhandled, whereas its own is
    // accepted even with nothing to work on.
    EXPECT_FALSE(alone->handleNodeActivity("SlideTouch", alone, NodeActivityData::ofTouch(info)));
}
