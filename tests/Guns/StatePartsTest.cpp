/*
 * Checks the two parts that remember a position, NodeMultiState and NodeFlippable, from the tap to
 * the saved gun and back. A tap arrives as an activity, changes the state at once (multi-state) or
 * when the flip action completes (flippable), and is announced with a notification. A state that
 * differs from the default is reported as a ZPModification, which travels through a ZPItem's JSON
 * and is applied to a fresh part. Tests observe this through the action journal, the parts'
 * getters and a consumer that counts announcements.
 */
#include "GunTestKit.h"

#include "Foundation/ZPNotificationManager.h"
#include "GunParts/NodeFlippable.h"
#include "GunParts/NodeMultiState.h"
#include "Items/ZPItem.h"
#include "Items/ZPModification.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPTouchController.h"

using namespace zptest::guns;

namespace state_parts_test_detail {
// Ignores the notification's name and data; the count means configuration updates only because the
// fixture subscribes it to nothing else.
class CountingConsumer : public ZPNotificationConsumer {
public:
    void receiveNotification(std::string, void*) override { ++count; }
    int count = 0;
};

// The journal's "start" lines, in order.
std::vector<std::string> started()
{
    std::vector<std::string> lines;
    // " start" has six characters and is cut off, so "PartFlipUp start" gives "PartFlipUp". As all
    // starts are returned in order, comparing with a one-element list also proves that no other
    // action began.
    for (const std::string& line : zptest::actionJournal())
        if (line.size() > 6 && line.compare(line.size() - 6, 6, " start") == 0)
            lines.push_back(line.substr(0, line.size() - 6));
    return lines;
}
} // namespace state_parts_test_detail

using state_parts_test_detail::started;

class StatePartsTest : public GunTest {
public:
    void SetUp() override
    {
        GunTest::SetUp();
        ZPNotificationManager::sharedManager()->subscribeToNotification("NodeConfigurationUpdate", &updates);
    }
    void TearDown() override
    {
        // The manager is shared and was given the address of a member, so the subscription has to
        // end before the fixture is destroyed.
        ZPNotificationManager::sharedManager()->unsubscribeFromAllNotifications(&updates);
        GunTest::TearDown();
    }

    // A gun frame holding a part of the given type named Part, loaded into the controller.
    template <class T>
    std::shared_ptr<T> buildPart(const std::string& type, const std::string& layout)
    {
        // Each call sets up a new gun and frame, so a test that loops over cases gets a fresh part
        // every time. The result is null if the factory makes a node of another type than T.
        buildGun(R"({"FiringModes": ["SingleShot"]})", "");
        auto part = std::dynamic_pointer_cast<T>(make(type, layout, "Part", frame));
        controller->addNodeAndInitializeTree(part, *frame);
        return part;
    }

    // Returns whether the part consumed the activity, which for these parts does not mean that its
    // state changed.
    static bool touch(NodeBase& part, const std::string& activity, int state)
    {
        TouchInformation info;
        info.touchState = state;
        return part.handleNodeActivity(activity, nullptr, NodeActivityData::ofTouch(info));
    }

    // Saves the part's modifications into an item, writes and reads the item back, and hands
    // the read modifications to the given nodes, as loading a saved gun does.
    static void saveAndRestore(NodeBase& part, bool force, std::vector<std::shared_ptr<NodeBase>> nodes)
    {
        ZPItem item("KaloGun", "Test");
        for (const auto& mod : part.getZPModifications(force))
            item.addMod(mod);
        // Going through text and not just a JSON object makes sure that the modifications survive
        // being written out and parsed again.
        ZPItem restored(json::parse(item.flatten(false).dump()), nullptr);
        // Every modification is offered the whole list of nodes, which may also hold nodes it is
        // not meant for, such as the frame.
        for (const auto& mod : restored.getAllModifications())
            mod->handleWithNodes(nodes);
    }

    state_parts_test_detail::CountingConsumer updates;
};

TEST_F(StatePartsTest, MultiStateStepsWrapAndRunTheStateAction)
{
    struct Case {
        int maxStates;
        int from;
        int next;
    };
    // The next state is the current one plus one, wrapped at MaxStates: 2 of 3 goes to 0. A
    // MaxStates of 0 sets no limit, so 2 goes to 3, and with a single state the part steps from 0
    // to 0.
    for (const Case c : {Case{3, 2, 0}, Case{3, 0, 1}, Case{0, 2, 3}, Case{1, 0, 0}}) {
        // The journal carries over from the previous case, and the check for no action at set-up
        // needs it empty.
        zptest::actionJournal().clear();
        storeActions(R"({"PartToggleState0": {"ActionType": "Record", "Duration": 0, "TargetNode": "Self"},
                         "PartToggleState1": {"ActionType": "Record", "Duration": 0, "TargetNode": "Self"},
                         "PartToggleState3": {"ActionType": "Record", "Duration": 0, "TargetNode": "Self"}})");
        auto part = buildPart<NodeMultiState>(
            "MultiState", json{{"MaxStates", c.maxStates}, {"CurrentState", c.from}}.dump());
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->getDefaultState(), c.from);
        EXPECT_TRUE(started().empty()) << "no toggle action at set-up";
        EXPECT_TRUE(touch(*part, "MultiStateTouch", TouchInformation::TouchUp));
        EXPECT_EQ(part->getCurrentState(), c.next) << c.maxStates << " from " << c.from;
        // The action's name is built from the node's name and the new state. It runs even when the
        // step ends where it began, as with one state.
        EXPECT_EQ(started(), std::vector<std::string>{"PartToggleState" + std::to_string(c.next)});
        EXPECT_EQ(part->getJSONValueForKey("CurrentState"), c.next);
        // Modified means different from the layout's CurrentState, not touched: the step from 0 to
        // 0 leaves the flag false.
        EXPECT_EQ(part->getUserModified(), c.next != c.from);
    }
}

TEST_F(StatePartsTest, MultiStateActsOnTouchUpOnlyAndAnswersOnlyItsActivity)
{
    auto part = buildPart<NodeMultiState>("MultiState", R"({"MaxStates": 3})");
    // Down and move are consumed, so the part claims the touch although only the lifted finger
    // steps it.
    EXPECT_TRUE(touch(*part, "MultiStateTouch", TouchInformation::TouchDown));
    EXPECT_TRUE(touch(*part, "MultiStateTouch", TouchInformation::TouchMove));
    EXPECT_EQ(part->getCurrentState(), 0);
    EXPECT_FALSE(touch(*part, "FlippableTouch", TouchInformation::TouchUp));
    EXPECT_EQ(part->getCurrentState(), 0);
    EXPECT_EQ(updates.count, 0);
}

TEST_F(StatePartsTest, MultiStateBackAtTheDefaultIsNoLongerSaved)
{
    storeActions(R"({"PartToggleState1": {"ActionType": "Record", "Duration": 0.5, "TargetNode": "Self"}})");
    auto part = buildPart<NodeMultiState>("MultiState", R"({"MaxStates": 2})");
    EXPECT_TRUE(part->getZPModifications(false).empty());
    const auto forced = part->getZPModifications(true);
    // Without force an untouched part reports nothing; with it, the default state 0 is written
    // out.
    ASSERT_EQ(forced.size(), 1u) << "force reports an untouched part";
    EXPECT_EQ(forced[0]->state, 0);

    touch(*part, "MultiStateTouch", TouchInformation::TouchUp);
    EXPECT_EQ(updates.count, 1) << "the change is announced at once";
    // The toggle action lasts 0.5 s, so 0.6 s completes it.
    step(0.6f);
    EXPECT_EQ(updates.count, 2) << "and again when the toggle action completes";
    const auto mods = part->getZPModifications(false);
    ASSERT_EQ(mods.size(), 1u);
    EXPECT_EQ(mods[0]->modType, ZPItemModificationType::AlterState);
    EXPECT_EQ(mods[0]->nodeName, "Part");
    EXPECT_EQ(mods[0]->state, 1);
    EXPECT_EQ(mods[0]->baseResourceID, "KaloGun+Test");
    EXPECT_EQ(mods[0]->itemPath, part->getItemPath());
    EXPECT_EQ(mods[0]->mountNodeName, "");

    // With two states the second tap wraps from 1 to 0, which is the default again, so the earlier
    // modification disappears.
    touch(*part, "MultiStateTouch", TouchInformation::TouchUp);
    EXPECT_EQ(part->getCurrentState(), 0);
    EXPECT_FALSE(part->getUserModified());
    EXPECT_TRUE(part->getZPModifications(false).empty());

    // This switch outranks force.
    part->setRecordModificationState(false);
    EXPECT_TRUE(part->getZPModifications(true).empty()) << "a part that records nothing reports nothing";
}

TEST_F(StatePartsTest, MultiStateRoundTripsThroughASavedItem)
{
    storeActions(R"({"PartToggleState2": {"ActionType": "Record", "Duration": 0, "TargetNode": "Self"}})");
    auto part = buildPart<NodeMultiState>("MultiState", R"({"MaxStates": 3})");
    touch(*part, "MultiStateTouch", TouchInformation::TouchUp);
    touch(*part, "MultiStateTouch", TouchInformation::TouchUp);
    ASSERT_EQ(part->getCurrentState(), 2);

    // A fresh gun from the same layout takes the saved state and shows it.
    auto fresh = std::dynamic_pointer_cast<NodeMultiState>(make("MultiState", R"({"MaxStates": 3})", "Part", frame));
    controller->addNodeAndInitializeTree(fresh, *frame);
    // Clears what the taps above started, so that the check below sees only the action run by the
    // restore.
    zptest::actionJournal().clear();
    saveAndRestore(*part, false, {frame, fresh});
    EXPECT_EQ(fresh->getCurrentState(), 2);
    EXPECT_TRUE(fresh->getUserModified());
    EXPECT_EQ(started(), std::vector<std::string>{"PartToggleState2"});
}

TEST_F(StatePartsTest, StatePartsRefuseOtherModificationTypes)
{
    auto multi = buildPart<NodeMultiState>("MultiState", R"({"MaxStates": 3})");
    auto flippable = std::dynamic_pointer_cast<NodeFlippable>(make("Flippable", "{}", "Flip", frame));
    struct Case {
        NodeBase* node;
        ZPItemModificationType type;
        const char* line;
    };
    // The printed numbers are the enum's values (Move 1, Remove 3), so renumbering
    // ZPItemModificationType changes the expected lines.
    for (const Case c : {Case{multi.get(), ZPItemModificationType::Remove,
                              "NodeMultiState handleZPModification: Unsupported ZPItemModificationType 3."},
                         Case{multi.get(), ZPItemModificationType::Move,
                              "NodeMultiState handleZPModification: Unsupported ZPItemModificationType 1."},
                         Case{flippable.get(), ZPItemModificationType::Remove,
                              "NodeFlippable handleZPModification: Unsupported ZPItemModificationType 3."}}) {
        ZPModification mod;
        mod.modType = c.type;
        // Differs from the parts' present state of 0, so a modification applied by mistake would
        // show in the checks after the loop.
        mod.state = 1;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(c.node->handleZPModification(mod));
        EXPECT_NE(testing::internal::GetCapturedStdout().find(c.line), std::string::npos) << c.line;
        EXPECT_FALSE(c.node->getUserModified());
    }
    EXPECT_EQ(multi->getCurrentState(), 0);
    EXPECT_EQ(flippable->getFlipState(), NodeFlippable::Down);
}

TEST_F(StatePartsTest, MultiStateWithoutControllerStillChangesAndAnnounces)
{
    // Made directly by the factory and never added to a controller, so there is nothing to run a
    // toggle action with.
    auto part = std::dynamic_pointer_cast<NodeMultiState>(
        ZPProductNodeFactory::sharedManager()->createNode("MultiState", json::parse(R"({"MaxStates": 2})"), "Loose",
                                                          info, "", "", {}));
    part->setState(1);
    EXPECT_EQ(part->getCurrentState(), 1);
    EXPECT_TRUE(part->getUserModified());
    EXPECT_EQ(updates.count, 1);
    // The exclusion silences only the announcement; the count stays at the 1 from the first
    // change.
    part->setIncludeInMaxBoundingRect(false);
    part->setState(0);
    EXPECT_EQ(updates.count, 1) << "a part outside the bounding rectangle announces nothing";
}

TEST_F(StatePartsTest, FlippableTakesItsPositionWhenTheFlipCompletesAndIgnoresTapsMeanwhile)
{
    storeActions(R"({"PartFlipUp": {"ActionType": "Record", "Duration": 0.5, "TargetNode": "Self"},
                     "PartFlipDown": {"ActionType": "Record", "Duration": 0.5, "TargetNode": "Self"},
                     "PartWiggle": {"ActionType": "Record", "Duration": 0.1, "TargetNode": "Self"}})");
    auto part = buildPart<NodeFlippable>("Flippable", "{}");
    EXPECT_TRUE(part->getZPModifications(false).empty());

    EXPECT_TRUE(touch(*part, "FlippableTouch", TouchInformation::TouchDown));
    EXPECT_EQ(part->getFlipState(), NodeFlippable::Down) << "only the lifted finger flips";
    touch(*part, "FlippableTouch", TouchInformation::TouchUp);
    EXPECT_EQ(part->getFlipState(), NodeFlippable::Flipping);
    touch(*part, "FlippableTouch", TouchInformation::TouchUp);
    EXPECT_EQ(started(), std::vector<std::string>{"PartFlipUp"}) << "a tap during the flip is ignored";
    // Runs on the same part and completes while the flip is under way, so the part must tell its
    // own flip from other completions.
    actions->runAction(json("PartWiggle"), part, "", 0.0f, false);
    step(0.2f);
    EXPECT_EQ(part->getFlipState(), NodeFlippable::Flipping) << "another completed action moves nothing";
    EXPECT_EQ(updates.count, 0);
    // Together with the 0.2 s above this makes 0.6 s, past the flip's 0.5 s. Position, modified
    // flag and announcement all come with the completion.
    step(0.4f);
    EXPECT_EQ(part->getFlipState(), NodeFlippable::Up);
    EXPECT_TRUE(part->getUserModified());
    EXPECT_EQ(updates.count, 1);
    const auto mods = part->getZPModifications(false);
    ASSERT_EQ(mods.size(), 1u);
    // Up is saved as state 1 and down as 0.
    EXPECT_EQ(mods[0]->state, 1);
    EXPECT_EQ(mods[0]->nodeName, "Part");

    touch(*part, "FlippableTouch", TouchInformation::TouchUp);
    step(0.6f);
    EXPECT_EQ(started().back(), "PartFlipDown");
    EXPECT_EQ(part->getFlipState(), NodeFlippable::Down);
    // Down is the default, so flipping back clears the flag just as it does for a multi-state
    // part.
    EXPECT_FALSE(part->getUserModified());
    EXPECT_EQ(updates.count, 2);
    EXPECT_FALSE(touch(*part, "MultiStateTouch", TouchInformation::TouchUp));
}

TEST_F(StatePartsTest, FlippableRestoresUpThroughItsFlipUpAndOnlyMarksDown)
{
    storeActions(R"({"PartFlipUp": {"ActionType": "Record", "Duration": 0, "TargetNode": "Self"}})");
    auto part = buildPart<NodeFlippable>("Flippable", "{}");
    touch(*part, "FlippableTouch", TouchInformation::TouchUp);
    ASSERT_EQ(part->getFlipState(), NodeFlippable::Up);

    auto fresh = std::dynamic_pointer_cast<NodeFlippable>(make("Flippable", "{}", "Part", frame));
    controller->addNodeAndInitializeTree(fresh, *frame);
    zptest::actionJournal().clear();
    saveAndRestore(*part, false, {fresh});
    // The restore does not set the position directly: it runs the flip action, whose zero duration
    // brings the part to Up at once.
    EXPECT_EQ(started(), std::vector<std::string>{"PartFlipUp"});
    EXPECT_EQ(fresh->getFlipState(), NodeFlippable::Up);

    // A saved "down" (only written when forced) marks the part and runs nothing.
    auto down = std::dynamic_pointer_cast<NodeFlippable>(make("Flippable", "{}", "Down", frame));
    controller->addNodeAndInitializeTree(down, *frame);
    zptest::actionJournal().clear();
    // Force is needed because an untouched part would otherwise write no modification to restore.
    saveAndRestore(*down, true, {down});
    EXPECT_TRUE(started().empty());
    EXPECT_EQ(down->getFlipState(), NodeFlippable::Down);
    // Unlike a tap back to down, a restored "down" sets the flag although the position equals the
    // default.
    EXPECT_TRUE(down->getUserModified());
}

// A flip that cannot run or is cut short must not leave the part flipping for ever, where every
// later tap would be lost.
TEST_F(StatePartsTest, FlippableThatCannotFinishStaysWhereItWas)
{
    auto loose = std::dynamic_pointer_cast<NodeFlippable>(
        ZPProductNodeFactory::sharedManager()->createNode("Flippable", json::object(), "Loose", info, "", "", {}));
    // flip() is called directly, since a part without a controller has nothing to run the action.
    loose->flip();
    EXPECT_EQ(loose->getFlipState(), NodeFlippable::Down) << "no controller";

    auto part = buildPart<NodeFlippable>("Flippable", "{}");
    // The layout stores no PartFlipUp yet. The part must not enter Flipping for an action that
    // never starts, as no completion would bring it out again.
    touch(*part, "FlippableTouch", TouchInformation::TouchUp);
    EXPECT_EQ(part->getFlipState(), NodeFlippable::Down) << "no FlipUp action in the layout";

    storeActions(R"({"PartFlipUp": {"ActionType": "Record", "Duration": 1, "TargetNode": "Self"}})");
    touch(*part, "FlippableTouch", TouchInformation::TouchUp);
    ASSERT_EQ(part->getFlipState(), NodeFlippable::Flipping);
    for (const auto& [id, action] : actions->getActiveActions())
        if (action->getActionName() == "PartFlipUp")
            actions->cancelAction(action);
    // A cancelled flip puts the part back where it started and neither marks it as modified nor
    // blocks the next tap.
    EXPECT_EQ(part->getFlipState(), NodeFlippable::Down) << "the flip was cancelled";
    EXPECT_FALSE(part->getUserModified());
    touch(*part, "FlippableTouch", TouchInformation::TouchUp);
    EXPECT_EQ(part->getFlipState(), NodeFlippable::Flipping) << "the next tap flips again";
}

// Taps reach the parts from their touch areas through the touch controller.
TEST_F(StatePartsTest, TapsThroughTheTouchControllerStepAndFlipTheParts)
{
    storeActions(R"({"PartToggleState1": {"ActionType": "Record", "Duration": 0, "TargetNode": "Self"},
                     "FlipFlipUp": {"ActionType": "Record", "Duration": 0, "TargetNode": "Self"}})");
    buildGun(R"({"FiringModes": ["SingleShot"]})", "");
    auto multi = std::dynamic_pointer_cast<NodeMultiState>(make("MultiState", R"({"MaxStates": 2})", "Part", frame));
    // "All" sends each phase of the touch to the part under the one activity name, and the part
    // itself picks out the lifted finger.
    make("Touch", R"({"Width": 100, "Height": 100, "TouchEvents": {"All": "MultiStateTouch"}})", "Part_Touch", multi);
    // At X 300 its 100-point touch area lies clear of the other one at the origin, so each tap can
    // reach only one part.
    auto flippable = std::dynamic_pointer_cast<NodeFlippable>(
        make("Flippable", R"({"Transformation": {"Position": {"X": 300}}})", "Flip", frame));
    make("Touch", R"({"Width": 100, "Height": 100, "TouchEvents": {"All": "FlippableTouch"}})", "Flip_Touch",
         flippable);
    controller->addNodesAndInitializeTree({multi, flippable}, *frame);
    auto touches = controller->getTouchController();
    ASSERT_TRUE(touches->touchBegin(0.0f, 0.0f, 1));
    touches->touchEnd(0.0f, 0.0f);
    EXPECT_EQ(multi->getCurrentState(), 1);
    EXPECT_EQ(flippable->getFlipState(), NodeFlippable::Down) << "the other part was not touched";
    ASSERT_TRUE(touches->touchBegin(300.0f, 0.0f, 2));
    touches->touchEnd(300.0f, 0.0f);
    EXPECT_EQ(flippable->getFlipState(), NodeFlippable::Up);
    EXPECT_EQ(multi->getCurrentState(), 1);
}

// Layout values are outside input: a state that is no number, or one so large that the next
// tap would overflow, is refused and the default kept.
TEST_F(StatePartsTest, MultiStateRefusesLayoutValuesItCannotStepThrough)
{
    // The second layout's 3e12 is a number but far beyond the 2147483647 that a 32-bit int can
    // hold; the other two give MaxStates as text and as a list.
    for (const char* layout : {R"({"MaxStates": "three", "CurrentState": 1})", R"({"MaxStates": 3, "CurrentState": 3e12})",
                               R"({"MaxStates": [2], "CurrentState": 1})"}) {
        testing::internal::CaptureStdout();
        auto part = std::dynamic_pointer_cast<NodeMultiState>(make("MultiState", layout, "Odd", controller->getRootNode()));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("NodeMultiState setNodeValue: Invalid value for key"), std::string::npos) << layout;
        // One bound serves all three layouts: 1 is the only acceptable CurrentState among them,
        // and a default must not lie above it.
        EXPECT_LE(part->getCurrentState(), 1) << layout;
        EXPECT_LE(part->getMaxStates(), 3) << layout;
    }
}
