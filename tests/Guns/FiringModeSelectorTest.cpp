/*
 * Checks that a gun's firing mode, its selector lever and a separate indicator stay in agreement.
 * A lever tap changes the mode on the frame, the lever plays its "Select" action, and the frame
 * announces the change through the screen. The test screen only records such messages, so the
 * fixture's relay passes them on to the indicator, which plays the action named after the mode.
 * The tests compare the recorded action starts, and played() must be called between steps because
 * it both delivers the waiting messages and clears the journal.
 */
#include "GunTestKit.h"

#include <algorithm>

#include "Guns/NodeFiringModeIndicator.h"
#include "Guns/NodeFiringModeSelectorSwitch.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPTouchController.h"

using namespace zptest::guns;

class FiringModeSelectorTest : public GunTest {
public:
    // A frame with the given modes, a lever on it and an indicator outside the gun; each
    // "Select…" and mode action is recorded. withSelectFullAuto keeps the lever's full-auto look.
    void buildGun(const std::string& modes, bool withSelectFullAuto = true)
    {
        // The object is left open on purpose: the closing brace is added when the actions are
        // stored, after the optional full-auto entry.
        std::string stored = R"({
            "SelectSingleShot": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Lever"},
            "SelectThreeShotBurst": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Lever"},
            "SingleShot": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Display"},
            "ThreeShotBurst": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Display"},
            "FullAuto": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Display"})";
        if (withSelectFullAuto)
            stored += R"(, "SelectFullAuto": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Lever"})";
        storeActions(stored + "}");
        // The indicator hangs from the root beside the gun, so it hears of a mode change only
        // through the relay. It has to exist before the relay at the end of this function runs.
        indicator = std::dynamic_pointer_cast<NodeFiringModeIndicator>(
            make("FiringModeIndicator", R"({"Tags": ["FiringModeChange", "FiringModeFullAuto"]})", "Display",
                 controller->getRootNode()));
        controller->addNodeAndInitializeTree(indicator, *controller->getRootNode());
        // modes is pasted in as JSON text, so callers pass a complete array such as
        // ["SingleShot"].
        frame = std::dynamic_pointer_cast<NodeFrame>(
            make("Frame", R"({"FiringModes": )" + modes + "}", "Gun", controller->getRootNode()));
        lever = std::dynamic_pointer_cast<NodeFiringModeSelectorSwitch>(make("FiringModeSelectorSwitch", "{}", "Lever", frame));
        leverTouch = std::dynamic_pointer_cast<NodeTouch>(make("Touch", "{}", "Lever_Touch", lever));
        controller->addNodeAndInitializeTree(frame, *controller->getRootNode());
        ASSERT_TRUE(indicator && lever && leverTouch);
        // Delivers what the gun announced while loading; this is how the indicator comes to show
        // the starting mode.
        relay();
    }

    // The screen's part: each cross-controller message the gun sent since the last call reaches
    // the indicator, which carries the message names as tags.
    void relay()
    {
        // relayed survives between calls, so each message is delivered once. The size is read
        // again on every turn, so a message sent during a delivery is handled in the same call.
        for (; relayed < screen->activities.size(); ++relayed) {
            const auto& sent = screen->activities[relayed];
            if (sent.name != "CrossNodeControllerNotify")
                continue;
            const std::string message = sent.data["Message"].get<std::string>();
            // The recorded message keeps only the sender's name, so the node is looked up again
            // here. Any sender but "Gun" becomes the indicator itself, which is not a frame and so
            // changes nothing on the display.
            if (message == "FiringModeChange" || message == "FiringModeFullAuto")
                indicator->notify(message, sent.sender == "Gun" ? static_cast<NodeBase&>(*frame) : *indicator);
        }
    }

    static bool touch(NodeBase& node, const std::string& activity, int state)
    {
        // shared_from_this requires a node already owned by a shared_ptr, as the nodes returned by
        // make are.
        TouchInformation info;
        info.touchState = state;
        return node.handleNodeActivity(activity, node.shared_from_this(), NodeActivityData::ofTouch(info));
    }
    bool tapLever() { return touch(*lever, "FiringModeSelectorSwitchTouch", TouchInformation::TouchUp); }

    // The recorded starts of the lever's and the indicator's actions, then forgotten.
    std::vector<std::string> played()
    {
        // Relaying first puts the indicator's reaction into the journal before it is read. It also
        // fixes the order: the lever's action, played during the tap, comes ahead of the
        // indicator's.
        relay();
        std::vector<std::string> starts;
        // Six is the length of " start": "SelectFullAuto start" yields "SelectFullAuto", and lines
        // with another ending are dropped.
        for (const std::string& line : zptest::actionJournal())
            if (line.size() > 6 && line.compare(line.size() - 6, 6, " start") == 0)
                starts.push_back(line.substr(0, line.size() - 6));
        // Without this, the next call would return these starts again.
        zptest::actionJournal().clear();
        return starts;
    }

    // The gun loads forced to full auto: both controls show it and take no more taps.
    void checkFullAutoOverride(bool selectFullAuto, std::vector<std::string> expectedAtLoad)
    {
        // Must be set before buildGun, because the override is expected to act while the gun
        // loads.
        setSetting("ForceFullAuto", true);
        // Whatever loading prints under the override is captured and dropped; it is not part of
        // this check.
        testing::internal::CaptureStdout();
        buildGun(R"(["SingleShot", "ThreeShotBurst"])", selectFullAuto);
        testing::internal::GetCapturedStdout();
        std::vector<std::string> atLoad = played();
        // Sorting makes the check independent of whether the lever or the indicator reacts first,
        // so expectedAtLoad must be given in alphabetical order.
        std::sort(atLoad.begin(), atLoad.end());
        EXPECT_EQ(atLoad, expectedAtLoad);
        EXPECT_FALSE(leverTouch->getTouchEnabled());
        EXPECT_FALSE(indicator->getTouch()->getTouchEnabled());
        // Any later change still shows full auto.
        frame->notify("NextFiringMode", *indicator);
        // Only the last start is compared, so the lever or the frame may play something else
        // before the indicator shows full auto.
        const std::vector<std::string> after = played();
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.back(), "FullAuto");
        setSetting("ForceFullAuto", false);
    }

    std::shared_ptr<NodeFiringModeIndicator> indicator;
    std::shared_ptr<NodeFiringModeSelectorSwitch> lever;
    std::shared_ptr<NodeTouch> leverTouch;
    // An index into the screen's activities, valid only while that list grows; clearing the list
    // in a test would need this set back to 0.
    size_t relayed = 0;
};

TEST_F(FiringModeSelectorTest, LeverTapsCycleTheModesOnTheLeverAndTheIndicator)
{
    buildGun(R"(["SingleShot", "ThreeShotBurst", "FullAuto"])");
    // Only the indicator's action is expected: the lever plays no "SelectSingleShot" at load,
    // although one is stored.
    EXPECT_EQ(played(), (std::vector<std::string>{"SingleShot"})) << "the indicator shows the mode at load";
    using Plays = std::vector<std::string>;
    // Three taps on three modes go once round, so the last pair is back at the starting mode.
    const Plays expected[] = {{"SelectThreeShotBurst", "ThreeShotBurst"},
                              {"SelectFullAuto", "FullAuto"},
                              {"SelectSingleShot", "SingleShot"}};
    for (const Plays& plays : expected) {
        EXPECT_TRUE(tapLever());
        EXPECT_EQ(played(), plays);
    }
    // Only a touch up changes the mode; other activities are not the lever's.
    for (int state : {TouchInformation::TouchDown, TouchInformation::TouchMove})
        EXPECT_TRUE(touch(*lever, "FiringModeSelectorSwitchTouch", state));
    EXPECT_FALSE(lever->handleNodeActivity("FiringModeIndicatorTouch", lever, NodeActivityData()));
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(frame->getCurrentFiringMode(), "SingleShot");
}

TEST_F(FiringModeSelectorTest, AnIndicatorTapAsksTheFrameThroughTheScreen)
{
    buildGun(R"(["SingleShot", "ThreeShotBurst"])");
    played();
    ASSERT_NE(indicator->getTouch(), nullptr);
    // buildGun makes no touch for the indicator, so this one was created by the indicator itself,
    // named after it with "_Touch" added.
    EXPECT_EQ(indicator->getTouch()->getName(), "Display_Touch");
    for (int state : {TouchInformation::TouchDown, TouchInformation::TouchMove})
        EXPECT_TRUE(touch(*indicator, "FiringModeIndicatorTouch", state));
    // The single message dates from loading, so neither the touch down nor the move sent one.
    EXPECT_EQ(screen->crossMessages(), (std::vector<std::string>{"FiringModeChange"}));

    EXPECT_TRUE(touch(*indicator, "FiringModeIndicatorTouch", TouchInformation::TouchUp));
    const auto sent = screen->named("CrossNodeControllerNotify").back();
    EXPECT_EQ(sent.data, json::parse(R"({"Message": "NextFiringMode", "Nodes": ["#NextFiringMode"]})"));
    EXPECT_EQ(sent.sender, "Display");
    // Delivered to the frame (tagged "NextFiringMode" in a layout), the lever moves too.
    frame->notify("NextFiringMode", *indicator);
    EXPECT_EQ(played(), (std::vector<std::string>{"SelectThreeShotBurst", "ThreeShotBurst"}));

    // A change from a node that is not a frame shows nothing; other keys are ignored.
    indicator->notify("FiringModeChange", *lever);
    indicator->notify("SomethingElse", *frame);
    EXPECT_TRUE(played().empty());
}

TEST_F(FiringModeSelectorTest, ASingleModeReplaysItselfOnEveryTap)
{
    buildGun(R"(["SingleShot"])");
    played();
    // The mode after the only one is that same one, and the actions must play again although
    // nothing changed. The second round shows that this is not limited to the first tap.
    for (int i = 0; i < 2; ++i) {
        tapLever();
        EXPECT_EQ(played(), (std::vector<std::string>{"SelectSingleShot", "SingleShot"}));
    }
}

TEST_F(FiringModeSelectorTest, TheFullAutoOverrideLocksTheLeverAndTheIndicator)
{
    // The names are in alphabetical order to match the sorted starts.
    checkFullAutoOverride(true, {"FullAuto", "SelectFullAuto"});
}

TEST_F(FiringModeSelectorTest, ALeverWithoutAFullAutoLookIsOnlyLocked)
{
    // Without a stored "SelectFullAuto" the lever has nothing to play, yet its touch must still be
    // disabled.
    checkFullAutoOverride(false, {"FullAuto"});
}

TEST_F(FiringModeSelectorTest, ALeverOutsideAFrameAnswersItsTouchAndDoesNothing)
{
    auto stray = std::dynamic_pointer_cast<NodeFiringModeSelectorSwitch>(
        make("FiringModeSelectorSwitch", "{}", "Stray", controller->getRootNode()));
    controller->addNodeAndInitializeTree(stray, *controller->getRootNode());
    EXPECT_TRUE(touch(*stray, "FiringModeSelectorSwitchTouch", TouchInformation::TouchUp));
    // Called directly on a lever with neither a frame nor a touch node, where it must simply
    // return.
    stray->lockToFullAuto();
    auto orphan = std::dynamic_pointer_cast<NodeFiringModeIndicator>(make("FiringModeIndicator", "{}", "Lost", nullptr));
    EXPECT_TRUE(touch(*orphan, "FiringModeIndicatorTouch", TouchInformation::TouchUp)) << "no delegate: nothing sent";
    // The orphan has no controller to run an action, so the call must pass without effect.
    orphan->playModeSequence("SingleShot");
    EXPECT_TRUE(screen->activities.empty());
}
