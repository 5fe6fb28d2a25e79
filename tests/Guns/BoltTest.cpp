/*
 * Opens and closes a bolt-action frame's bolt by sending it finger moves, and checks what each
 * position does to the chamber, the magazine, the sounds and the ejected shells. Each rifle test
 * calls the fixture's build method first, since it stores the recorded actions and creates the
 * nodes that the other helpers use. Moves enter through the bolt's activity handler; their effects
 * are read back from the frame's flags, the action journal and the messages the screen recorded.
 * Journal and messages pile up during a test, so an expected count covers everything since its
 * start.
 */
#include "GunTestKit.h"

#include <algorithm>

#include "GunParts/NodeBolt.h"
#include "Guns/NodeFrameBoltAction.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPTouchController.h"

using namespace zptest::guns;

namespace bolt_test_detail {
// Counts the journal lines equal to the name plus " start"; the whole line must match, so a longer
// action name with the same beginning is not counted.
int boltStarts(const std::string& name)
{
    const auto& lines = zptest::actionJournal();
    return static_cast<int>(std::count(lines.begin(), lines.end(), name + " start"));
}
} // namespace bolt_test_detail

using bolt_test_detail::boltStarts;

class BoltTest : public GunTest {
public:
    // A bolt-action rifle whose bolt travels 100 points; the shells it ejects are recorded.
    void buildRifle(const std::string& magazineLayout, const std::string& boltLayout = "{}", bool withTouch = true)
    {
        storeActions(R"({
            "BoltDragSequence": {"ActionType": "Record", "Duration": 1, "TargetNode": "@Bolt"},
            "BoltSlideBackSound": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Bolt"},
            "BoltSlideForwardSound": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Bolt"},
            "EmitSpentShell": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"},
            "EmitNotSpentShell": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"}})");
        // The frame comes first because the magazine and the bolt are made as its children, and
        // the touch as a child of the bolt.
        rifle = std::dynamic_pointer_cast<NodeFrameBoltAction>(
            make("FrameBoltAction", R"({"FiringModes": ["SingleShot"]})", "Gun", controller->getRootNode()));
        frame = rifle;
        magazine = std::dynamic_pointer_cast<NodeMagazine>(make("Magazine", magazineLayout, "Mag", frame));
        bolt = std::dynamic_pointer_cast<NodeBolt>(make("Bolt", boltLayout, "Bolt", frame));
        // With 100 points of finger travel, one point is one percent of the bolt's way: a move of
        // 50 gives position 0.5.
        if (withTouch)
            make("Touch", R"({"MaxFingerTravel": {"X": 100, "Y": 0}})", "Bolt_Touch", bolt);
        controller->addNodeAndInitializeTree(frame, *controller->getRootNode());
        // ASSERT_TRUE needs a function that returns void, so the nodes are handed over through
        // members.
        ASSERT_TRUE(rifle && bolt && magazine);
    }

    // Sends the bolt one touch and returns whether it consumed it. dx is the movement since the
    // last touch, not a position: the bolt adds the moves up, positive towards open and negative
    // towards closed.
    bool touchBolt(int state, float dx = 0.0f)
    {
        TouchInformation info;
        info.touchState = state;
        info.delta = zcore::Vec2(dx, 0.0f);
        return bolt->handleNodeActivity("BoltTouch", bolt, NodeActivityData::ofTouch(info));
    }
    void drag(float dx) { touchBolt(TouchInformation::TouchMove, dx); }
    // From 0 (closed) to 1 (fully open). Needs an earlier touch down, because the bolt has no drag
    // action before its first touch.
    float boltPosition() const { return bolt->getDragAction()->getCompletionPercent(); }
    int shellsOut() const { return boltStarts("EmitSpentShell") + boltStarts("EmitNotSpentShell"); }

    std::shared_ptr<NodeFrameBoltAction> rifle;
    std::shared_ptr<NodeBolt> bolt;
};

// In these tests chamberState is 0 for an empty chamber, 1 for a live round and 2 for a fired one.
TEST_F(BoltTest, OpeningEjectsOnceAndClosingChambersTheNextRound)
{
    buildRifle(R"({"NumRoundsPerSection": 5})");
    EXPECT_TRUE(touchBolt(TouchInformation::TouchDown));
    ASSERT_NE(bolt->getDragAction(), nullptr);

    // Half open: neither end; the frame may not fire.
    drag(50.0f);
    EXPECT_FALSE(rifle->boltClosed);
    EXPECT_FALSE(rifle->boltFullyOpen);
    EXPECT_FLOAT_EQ(boltPosition(), 0.5f);

    // Fully open, and further: an empty chamber ejects nothing, the back sound plays once.
    drag(50.0f);
    drag(30.0f);
    EXPECT_TRUE(rifle->boltFullyOpen);
    EXPECT_FALSE(rifle->boltClosed);
    // Full opening marks a round as pending; closing takes it from the magazine into the chamber
    // and clears the mark.
    EXPECT_TRUE(bolt->getChamberPending());
    EXPECT_EQ(shellsOut(), 0);
    EXPECT_EQ(boltStarts("BoltSlideBackSound"), 1);

    // The finger must come back by the excess before the bolt moves.
    drag(-30.0f);
    // The travel was 50 + 50 + 30 = 130, so 30 back leaves 100, still fully open; the next 100
    // back reaches 0 and closes the bolt.
    EXPECT_FLOAT_EQ(boltPosition(), 1.0f);
    drag(-100.0f);
    EXPECT_TRUE(rifle->boltClosed);
    EXPECT_FALSE(rifle->boltFullyOpen);
    EXPECT_EQ(rifle->chamberState, 1);
    EXPECT_EQ(magazine->getRoundCount(), 4);
    EXPECT_EQ(boltStarts("BoltSlideForwardSound"), 1);
    EXPECT_FALSE(bolt->getChamberPending());
    EXPECT_TRUE(rifle->canFire());
    touchBolt(TouchInformation::TouchUp);

    // A fired round: the next opening ejects the spent shell, once however long it is held open.
    rifle->chamberState = 2;
    touchBolt(TouchInformation::TouchDown);
    // The travel runs 100, 110, 105, 110 and so stays at the open end; the chamber is emptied on
    // arrival, which leaves nothing to eject on the later moves.
    drag(100.0f);
    drag(10.0f);
    drag(-5.0f);
    drag(5.0f);
    EXPECT_EQ(boltStarts("EmitSpentShell"), 1);
    EXPECT_EQ(boltStarts("EmitNotSpentShell"), 0);
    EXPECT_EQ(rifle->chamberState, 0);
    const auto messages = screen->crossMessages();
    // Counted over the whole test, so this also shows that the first opening, with an empty
    // chamber, dropped no shell.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "DropShell"), 1);
    drag(-110.0f);
    EXPECT_EQ(rifle->chamberState, 1);
    EXPECT_EQ(magazine->getRoundCount(), 3);

    // Opened again before firing: the live round comes out unspent and the next one goes in.
    drag(100.0f);
    EXPECT_EQ(boltStarts("EmitNotSpentShell"), 1);
    drag(-100.0f);
    EXPECT_EQ(rifle->chamberState, 1);
    // The ejected live round does not return to the magazine: closing takes another, from 3 to 2.
    EXPECT_EQ(magazine->getRoundCount(), 2);
}

TEST_F(BoltTest, ALaterTouchGoesOnFromTheTravelOfTheLastOne)
{
    buildRifle(R"({"NumRoundsPerSection": 5})");
    touchBolt(TouchInformation::TouchDown);
    drag(150.0f);
    touchBolt(TouchInformation::TouchUp);
    EXPECT_TRUE(rifle->boltFullyOpen) << "the bolt stays where the finger left it";
    const auto sequence = bolt->getDragAction();

    touchBolt(TouchInformation::TouchDown);
    EXPECT_EQ(bolt->getDragAction(), sequence) << "one drag sequence for the bolt's life";
    // The travel is kept beyond the 100 points of the touch and survives lifting the finger. From
    // 150, a move of -40 gives 110, still fully open, and -20 more gives 90, position 0.9.
    EXPECT_FLOAT_EQ(bolt->getFingerTravel(), 150.0f);
    drag(-40.0f);
    EXPECT_FLOAT_EQ(boltPosition(), 1.0f);
    drag(-20.0f);
    EXPECT_FLOAT_EQ(boltPosition(), 0.9f);
    EXPECT_TRUE(bolt->getChamberPending()) << "the later touch keeps the pending round";
}

TEST_F(BoltTest, StartBackOpensTheBoltWithoutTheBackSound)
{
    buildRifle(R"({"NumRoundsPerSection": 5})", R"({"StartBack": true})");
    EXPECT_EQ(bolt->getJSONValueForKey("StartBack"), json(true));
    EXPECT_TRUE(rifle->boltFullyOpen);
    EXPECT_FALSE(rifle->boltClosed);
    EXPECT_EQ(boltStarts("BoltSlideBackSound"), 0);
    // The open start counts as a full travel, taken from the touch's 100 points.
    EXPECT_FLOAT_EQ(bolt->getFingerTravel(), 100.0f);
    EXPECT_TRUE(bolt->getChamberPending()) << "the open bolt would chamber on closing";
    EXPECT_EQ(bolt->getDragAction(), nullptr);

    // The first touch starts the drag sequence from no travel.
    touchBolt(TouchInformation::TouchDown);
    EXPECT_FLOAT_EQ(bolt->getFingerTravel(), 0.0f);
    EXPECT_FALSE(bolt->getChamberPending());
    EXPECT_NE(bolt->getDragAction(), nullptr);
}

TEST_F(BoltTest, StartBackOfAnotherTypeIsSkippedWithAnAlert)
{
    // Values are not converted: even 1 and null are refused, and the node is still made with
    // StartBack false.
    for (const char* value : {R"("yes")", "1", "null", "[true]"}) {
        SCOPED_TRACE(value);
        testing::internal::CaptureStdout();
        auto odd = std::dynamic_pointer_cast<NodeBolt>(
            make("Bolt", std::string(R"({"StartBack": )") + value + "}", "Odd", controller->getRootNode()));
        // Fetched before the assertions, so a failing one cannot leave the capture running; a
        // second capture may not start while one is active.
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_NE(odd, nullptr);
        EXPECT_NE(printed.find("NodeBolt setNodeValue: Invalid value for key StartBack."), std::string::npos);
        EXPECT_FALSE(odd->getStartBack());
    }
}

TEST_F(BoltTest, StartBackWithoutATouchStillStartsOpen)
{
    buildRifle(R"({"NumRoundsPerSection": 5})", R"({"StartBack": true})", false);
    EXPECT_TRUE(rifle->boltFullyOpen);
    EXPECT_EQ(bolt->getTouch(), nullptr);
    // No touch to give a distance: moves leave the bolt closed at 0.
    touchBolt(TouchInformation::TouchDown);
    drag(50.0f);
    EXPECT_TRUE(rifle->boltClosed);
}

TEST_F(BoltTest, AnEmptyShellMagazineReportsOnEveryMoveAtFullTravelAndWaitsForTheReload)
{
    buildRifle(R"({"MagazineType": "IndividualShell", "NumRoundsPerSection": 1})");
    touchBolt(TouchInformation::TouchDown);
    drag(100.0f);
    // The first opening sends some message, but no empty report, as the single round is still in
    // the magazine.
    EXPECT_TRUE(screen->named("CrossNodeControllerNotify").size() >= 1);
    EXPECT_FALSE(bolt->getMagazineEmptySent()) << "a round is left";
    drag(-100.0f);
    ASSERT_EQ(rifle->chamberState, 1);
    // Stands for firing the last round; the closing before it took that round, so the next opening
    // finds the magazine empty.
    rifle->chamberState = 2;
    EXPECT_FALSE(rifle->canReload()) << "reload waits for the open bolt";

    drag(100.0f);
    EXPECT_TRUE(bolt->getMagazineEmptySent());
    EXPECT_TRUE(rifle->canReload());
    // Reads the messages anew on each call, so the later check sees reports sent in between.
    const auto empties = [this] {
        const auto messages = screen->crossMessages();
        return std::count(messages.begin(), messages.end(), "MagazineEmpty");
    };
    EXPECT_EQ(empties(), 1);
    const auto sent = screen->named("CrossNodeControllerNotify").back();
    EXPECT_EQ(sent.sender, "Gun") << "the frame is the message's node";
    EXPECT_EQ(sent.data["Nodes"], json::parse(R"(["#MagazineEmpty"])"));

    // Touches are consumed without effect until the reload; calls at full travel report again.
    EXPECT_TRUE(touchBolt(TouchInformation::TouchMove, -100.0f));
    EXPECT_TRUE(rifle->boltFullyOpen);
    // Sets the position directly, past the block on touches. It reports the empty magazine again,
    // but the shell is already out and the bolt already back, so neither the ejection nor the back
    // sound repeats; the two sounds come from the two openings.
    bolt->setDragPercent(1.0f);
    EXPECT_EQ(empties(), 2);
    EXPECT_EQ(boltStarts("EmitSpentShell"), 1);
    EXPECT_EQ(boltStarts("BoltSlideBackSound"), 2);

    bolt->notify("SomethingElse", *frame);
    EXPECT_TRUE(bolt->getMagazineEmptySent());
    // This notice alone lifts the block; nothing here refills the magazine.
    bolt->notify("MagazineReloaded", *frame);
    EXPECT_FALSE(bolt->getMagazineEmptySent());
    touchBolt(TouchInformation::TouchMove, -100.0f);
    EXPECT_TRUE(rifle->boltClosed);
}

TEST_F(BoltTest, ABoltMissingItsFrameTouchOrControllerDoesNothing)
{
    // The drag sequence is stored under the node's own name, here "Lone" instead of "Bolt".
    storeActions(R"({"LoneDragSequence": {"ActionType": "Record", "Duration": 1, "TargetNode": "@Lone"}})");
    // No frame: a plain parent.
    auto holder = make("Base", "{}", "Holder", controller->getRootNode());
    auto lone = std::dynamic_pointer_cast<NodeBolt>(make("Bolt", "{}", "Lone", holder));
    make("Touch", R"({"MaxFingerTravel": {"X": 100, "Y": 0}})", "Lone_Touch", lone);
    controller->addNodeAndInitializeTree(holder, *controller->getRootNode());
    // No controller: never added to a tree.
    auto orphan = std::dynamic_pointer_cast<NodeBolt>(make("Bolt", R"({"StartBack": true})", "Orphan", nullptr));
    // Called by hand, since a node outside a tree is not initialised with one; StartBack must cope
    // with having no frame to open.
    orphan->onClusterLoaded();
    for (const auto& node : {lone, orphan}) {
        SCOPED_TRACE(node->getName());
        for (int state : {0, 1, 2, 1, 2, 6}) {
            TouchInformation info;
            info.touchState = state;
            info.delta = zcore::Vec2(100.0f, 0.0f);
            // The touch is consumed even when there is nothing to move.
            EXPECT_TRUE(node->handleNodeActivity("BoltTouch", node, NodeActivityData::ofTouch(info)));
        }
        node->setDragPercent(1.0f);
        node->setDragPercent(0.0f);
        EXPECT_FALSE(node->handleNodeActivity("SlideTouch", node, NodeActivityData()));
    }
    EXPECT_TRUE(lone->getChamberPending() == false);
    // Two moves of 100 are counted; the direct position changes after them leave the travel alone.
    EXPECT_FLOAT_EQ(lone->getFingerTravel(), 200.0f);
    EXPECT_FLOAT_EQ(orphan->getFingerTravel(), 0.0f) << "without a controller a move is not counted";
    EXPECT_TRUE(screen->crossMessages().empty());
}
