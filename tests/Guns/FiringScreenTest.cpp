// The firing screen's own rules on a gun tree built by hand: slow motion, the hint table and
// timer, the relay between its two controllers, framing, its activities and the guard against
// an installer that answers after the screen unloaded.

#include "GunTestKit.h"

#include "FixedCardLookup.h"
#include "Guns/CrossNodeControllerMessage.h"
#include "Guns/GunFrameParts.h"
#include "Guns/GunFiringScreen.h"
#include "Items/ZPItem.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeActivityData.h"

using namespace zptest::guns;

namespace firing_screen_test_detail {
// A frame answering to a variant's type name, for the hint table.
class TypedFrame : public NodeFrame {
public:
    using NodeFrame::NodeFrame;
    // Callers that read the type directly and those that ask amIOfType must agree, so both
    // overrides use typeName. The second falls back to NodeFrame, so a frame posing as
    // NodeFramePistol still answers to the plain frame's own types.
    std::string getType() const override { return typeName; }
    bool amIOfType(const std::string& type) const override { return type == typeName || NodeFrame::amIOfType(type); }
    // Empty while the factory creates the node, because addFrame assigns it afterwards. Code that
    // runs during creation therefore can't see the variant's name.
    std::string typeName;
};

// A part answering to a type name, with a hammer's face, for the hint table.
class TypedPart : public NodeBase, public GunHammer {
public:
    using NodeBase::NodeBase;
    bool amIOfType(const std::string& type) const override { return type == typeName || NodeBase::amIOfType(type); }
    // SingleAction and DoubleAction are matched by name. Other text, including the empty default
    // that addPart leaves, falls through to DoubleActionOnly, so a misspelt name in a test row
    // gives that type and not an error.
    HammerType getHammerType() const override
    {
        return hammerType == "SingleAction" ? HammerType::SingleAction
               : hammerType == "DoubleAction" ? HammerType::DoubleAction
                                              : HammerType::DoubleActionOnly;
    }
    // Fixed at Down, so each revolver row of the hint table that has a hammer is judged with it
    // uncocked.
    HammerState getHammerState() const override { return HammerState::Down; }
    std::string typeName;
    std::string hammerType;
};

// Records the notify keys it hears.
class HearingNode : public NodeBase {
public:
    using NodeBase::NodeBase;
    // Keeps the message key in order of arrival and ignores the sender. Duplicates are kept, so
    // comparing the whole vector also catches a message delivered twice.
    void notify(const std::string& message, NodeBase&) override { heard.push_back(message); }
    std::vector<std::string> heard;
};
} // namespace firing_screen_test_detail

using namespace firing_screen_test_detail;

// Drives a GunFiringScreen object directly, without showing it. The tests fill in its controllers,
// key and camera themselves and then call its methods, so a test that needs another member, such
// as gunTransform, must set it first.
class FiringScreenTest : public GunTest {
public:
    void SetUp() override
    {
        // Must come first: the base fixture supplies the controller that is handed to the screen
        // below. The screen and the fixture then share one gun tree, so what a test builds through
        // the fixture is what the screen sees.
        GunTest::SetUp();
        screenObject = std::make_shared<GunFiringScreen>();
        firing = screenObject.get();
        firing->nodeController = ZPNodeController::createNodeController();
        firing->gunController = controller;
        firing->gunKey = "Test";
    }

    // A frame of the variant's type name (empty: the plain frame) under the gun's root.
    std::shared_ptr<TypedFrame> addFrame(const std::string& typeName, const std::string& layout)
    {
        // The frame gets its parent here but isn't put through addNodeAndInitializeTree. The
        // caller does that once the parts are attached, so that frame and parts are initialised as
        // one tree.
        auto made = ZPNodeFactory::create<TypedFrame>(json::parse(layout), "Gun", info, "", "", controller->getRootNode());
        made->typeName = typeName.empty() ? "NodeFrame" : typeName;
        return made;
    }
    // Like addFrame, this leaves initialisation to the caller. The type name is set after
    // creation, and hammerType matters just for parts that are asked for their hammer's face.
    std::shared_ptr<TypedPart> addPart(const std::shared_ptr<NodeBase>& parent, const std::string& typeName,
                                       const std::string& hammerType = "")
    {
        auto part = ZPNodeFactory::create<TypedPart>(json::object(), typeName, info, "", "", parent);
        part->typeName = typeName;
        part->hammerType = hammerType;
        return part;
    }

    std::shared_ptr<GunFiringScreen> screenObject;
    // A plain shorthand for screenObject, which owns the screen. It must not be used after
    // screenObject is reset or replaced.
    GunFiringScreen* firing = nullptr;
};

TEST_F(FiringScreenTest, SlowMotionReachesBothControllersAndTheFrame)
{
    buildGun(R"({"FiringModes": ["FullAuto"]})");
    struct Case {
        float amount;
        float multiplier;
    };
    // The expected values fall linearly from full speed to a quarter: multiplier = 1 - 0.75 *
    // amount. For an amount of 0.5 that is 1 - 0.375 = 0.625.
    for (const Case& c : {Case{0.0f, 1.0f}, Case{0.5f, 0.625f}, Case{1.0f, 0.25f}}) {
        SCOPED_TRACE(c.amount);
        firing->setSlowMotion(c.amount);
        EXPECT_FLOAT_EQ(firing->nodeController->getActionController()->getTimeMultiplier(), c.multiplier);
        EXPECT_FLOAT_EQ(actions->getTimeMultiplier(), c.multiplier);
        EXPECT_FLOAT_EQ(frame->timeMultiplier, c.multiplier);
    }
    // Without a gun only the screen's own actions slow down.
    firing->gunController.reset();
    firing->setSlowMotion(1.0f);
    EXPECT_FLOAT_EQ(firing->nodeController->getActionController()->getTimeMultiplier(), 0.25f);
}

TEST_F(FiringScreenTest, TheHintFollowsTheKindOfGun)
{
    // In frameType, null and "" differ: null skips building a frame, while "" builds one that
    // calls itself NodeFrame. The modes field is JSON text that is pasted into the frame's layout.
    struct Case {
        const char* label;
        const char* frameType;  // null: no frame at all
        const char* modes;
        const char* part;       // a part under the frame, "" for none
        const char* hammerType;
        int hint;
        const char* text;
    };
    // Some rows exist as pairs that differ in one input. A pistol with PumpAction alone gets hint
    // 3, but with SingleShot listed before it stays at 4. A revolver gets 6 with a SingleAction
    // hammer and 7 with a DoubleAction one or none. A simple frame moves from 9 to 8 once it has a
    // NodeFireActivator.
    const Case cases[] = {
        {"no frame", nullptr, "", "", "", 0, "Chamber a round before firing."},
        {"plain frame", "", R"(["SingleShot"])", "", "", 0, "Chamber a round before firing."},
        {"closed bolt", "NodeFrameClosedBolt", R"(["SingleShot"])", "", "", 1,
         "Drag right to pull the charging handle and chamber a round."},
        {"bolt action", "NodeFrameBoltAction", R"(["SingleShot"])", "", "", 2,
         "Drag right, then left to pull the bolt and chamber a round."},
        {"pump pistol", "NodeFramePistol", R"(["PumpAction"])", "", "", 3,
         "Drag right, then left to pump the gun and chamber a round."},
        {"pistol", "NodeFramePistol", R"(["SingleShot", "PumpAction"])", "", "", 4,
         "Drag right to pull the slide and chamber a round."},
        {"open bolt", "NodeFrameOpenBolt", R"(["FullAuto"])", "", "", 5,
         "Drag right to pull the charging handle and prepare to fire."},
        {"single-action revolver", "NodeFrameRevolver", R"(["SingleShot"])", "NodeHammer", "SingleAction", 6,
         "Tap to cock the hammer and prepare to fire."},
        {"double-action revolver", "NodeFrameRevolver", R"(["SingleShot"])", "NodeHammer", "DoubleAction", 7,
         "Tap to fire."},
        {"revolver without hammer", "NodeFrameRevolver", R"(["SingleShot"])", "", "", 7, "Tap to fire."},
        {"simple with activator", "NodeFrameSimple", R"(["SingleShot"])", "NodeFireActivator", "", 8,
         "Tap to ready the fire activator."},
        {"simple", "NodeFrameSimple", R"(["SingleShot"])", "", "", 9, "Tap to fire."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row starts from an empty tree, otherwise a frame left by an earlier row could be
        // found first. The screen has to be pointed at the new controller as well, since it holds
        // its own reference.
        controller = ZPNodeController::createNodeController();
        firing->gunController = controller;
        if (c.frameType) {
            auto made = addFrame(c.frameType, std::string(R"({"FiringModes": )") + c.modes + "}");
            // Tests for the empty string, not for null: the rows write "" where no part is wanted.
            if (*c.part)
                addPart(made, c.part, c.hammerType);
            // Done after the part is attached, so that it is already under the frame when the tree
            // is initialised.
            controller->addNodeAndInitializeTree(made, *controller->getRootNode());
        }
        // No row expects 99, so an update that left the field untouched would fail in each row,
        // including those that expect 0.
        firing->staleUserMessage = 99;
        firing->updateStaleUserMessage();
        EXPECT_EQ(firing->staleUserMessage, c.hint);
        EXPECT_EQ(GunFiringScreen::hintText(c.hint), c.text);
    }
    // The last row left the field at 9, so the 0 expected here shows that a missing gun resets the
    // hint and doesn't keep the old one.
    firing->gunController.reset();
    firing->updateStaleUserMessage();
    EXPECT_EQ(firing->staleUserMessage, 0);
}

TEST_F(FiringScreenTest, AnUnknownHintIsLoggedAndNotShown)
{
    // One past 9, the highest hint in the table above. The complaint goes to standard output, so
    // capturing has to start before the call.
    firing->staleUserMessage = 10;
    testing::internal::CaptureStdout();
    firing->displayStaleUserMessage();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("GunFiringScreen displayStaleUserMessage: Unrecognized StaleUserMessage."),
              std::string::npos);
    EXPECT_EQ(GunFiringScreen::hintText(-1), "");
}

TEST_F(FiringScreenTest, TheHintWaitsFiveSecondsAndOnlyForNewPlayers)
{
    struct Case {
        const char* label;
        json help;  // null: the setting is absent
        bool chamberFirst;
        bool shown;
    };
    const Case cases[] = {
        {"help on", true, false, true},
        {"round chambered first", true, true, false},
        {"help off", false, false, false},
        {"help absent", nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clearing first keeps one row's setting from reaching the next, and it is what makes the
        // "help absent" row really absent, as opposed to false.
        ZPEnvironmentManager::sharedManager()->removeAllDataForKey("GunHelpOnGunLoad");
        if (!c.help.is_null())
            setSetting("GunHelpOnGunLoad", c.help);
        // The unload also drops the gun controller, and nothing puts it back, so these rows run
        // the timer without a gun. The screen's own node controller is set anew before time
        // advances.
        firing->unloadAll();  // a fresh load: timer at 0, hint pending
        ASSERT_FALSE(firing->hintDone);
        firing->nodeController = ZPNodeController::createNodeController();
        if (c.chamberFirst) {
            EXPECT_TRUE(firing->handleNodeActivity("GunRoundChambered", nullptr, NodeActivityData()));
        }
        // 49 steps of 0.1 make 4.9 s, just short of the limit. At this point the hint can be done
        // only because a round was chambered.
        for (int i = 0; i < 49; ++i)
            firing->advanceByTime(0.1f);
        EXPECT_EQ(firing->hintDone, c.chamberFirst);
        // Brings the total to 5.01 s. The extra hundredth keeps rounding in the summed floats from
        // leaving the timer slightly below five seconds.
        firing->advanceByTime(0.11f);
        EXPECT_EQ(firing->hintDone, c.shown || c.chamberFirst);
        // The timer runs only while help is on and the hint is still pending. In the other three
        // rows it must stay at 0, not merely fail to show a hint.
        EXPECT_EQ(firing->hintTimer > 0.0f, c.help == true && !c.chamberFirst);
    }
}

TEST_F(FiringScreenTest, ACrossControllerMessageReachesTheTaggedNodesOfBothControllers)
{
    buildGun(R"({"FiringModes": ["SingleShot"]})");
    // One listener goes into the screen's own tree and another into the gun's, both with the same
    // tag. The message is sent from the gun's frame, so the first one can hear it only if the
    // screen relays it across.
    auto onLayout = ZPNodeFactory::create<HearingNode>(json::parse(R"({"Tags": ["MagazineEmpty"]})"), "ReloadButton",
                                                       info, "", "", firing->nodeController->getRootNode());
    firing->nodeController->addNodeAndInitializeTree(onLayout, *firing->nodeController->getRootNode());
    auto onGun = ZPNodeFactory::create<HearingNode>(json::parse(R"({"Tags": ["MagazineEmpty"]})"), "Counter", info,
                                                    "", "", frame);
    controller->addNodeAndInitializeTree(onGun, *frame);
    // Has the same parent as the tagged listener but no tag. It tells delivery by tag apart from a
    // broadcast to the whole tree.
    auto other = ZPNodeFactory::create<HearingNode>(json::object(), "Other", info, "", "", frame);
    controller->addNodeAndInitializeTree(other, *frame);

    const json record = CrossNodeControllerMessage{"MagazineEmpty", {"#MagazineEmpty"}}.toJSON();
    EXPECT_TRUE(firing->handleNodeActivity("CrossNodeControllerNotify", frame, NodeActivityData::ofJSON(record)));
    // Both action controllers are advanced before the listeners are checked, so a delivery queued
    // as an action in either tree has had time to run.
    firing->nodeController->getActionController()->advanceByTime(0.1f);
    actions->advanceByTime(0.1f);
    EXPECT_EQ(onLayout->heard, std::vector<std::string>{"MagazineEmpty"});
    EXPECT_EQ(onGun->heard, std::vector<std::string>{"MagazineEmpty"});
    EXPECT_TRUE(other->heard.empty());
}

TEST_F(FiringScreenTest, FramingUsesTheFramesMarginOrFivePercent)
{
    struct Case {
        const char* label;
        const char* frameLayout;  // null: a tree without a frame
        float margin;
    };
    const Case cases[] = {{"frame", R"({"FiringModes": ["SingleShot"], "ViewMargin": 0.3, "Position": {"X": -30, "Y": -10, "Z": 0}})", 0.3f},
                          {"no frame", nullptr, 0.05f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        controller = ZPNodeController::createNodeController();
        firing->gunController = controller;
        // A new camera for each row, so the transition checked below can't be one left over from
        // the row before.
        firing->gunTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 400), 0.0f, 0.0f, false, false);
        std::shared_ptr<NodeBase> top = c.frameLayout
                                            ? make("Frame", c.frameLayout, "Gun", controller->getRootNode())
                                            : make("Base", R"({"Position": {"X": -30, "Y": -10, "Z": 0}})", "Body",
                                                   controller->getRootNode());
        // The offset child gives the tree an extent. The width assertion further down relies on
        // it, since framing an empty rectangle would prove nothing about the margin.
        make("Base", R"({"Position": {"X": 60, "Y": 20, "Z": 0}})", "Barrel", top);
        controller->addNodeAndInitializeTree(top, *controller->getRootNode());
        firing->receiveNotification("NodeConfigurationUpdate", nullptr);
        EXPECT_TRUE(firing->gunTransform->isInTransition());
        // 0.6 s is a little more than the move takes, so the camera has arrived when its size is
        // read.
        firing->advanceByTime(0.6f);
        EXPECT_FALSE(firing->gunTransform->isInTransition()) << "a half-second move";
        const zcore::Rect gun = controller->getBoundingRectForRootTree();
        ASSERT_GT(gun.size.width, 0.0f);
        ZPOpenGLTransformation expected;
        // The reference camera makes the same move with a duration of 0, so it is at its target at
        // once. Its height and width then depend on the gun's rectangle and the row's margin.
        expected.goToRect(gun, c.margin, 0.0f);
        EXPECT_NEAR(firing->gunTransform->getHeight(), expected.getHeight(), 1e-3);
        EXPECT_NEAR(firing->gunTransform->getWidth(), expected.getWidth(), 1e-3);
    }
    // Other notifications leave the camera alone.
    firing->receiveNotification("SomethingElse", nullptr);
    // The loop ended with the camera at rest, so a transition seen here could come only from the
    // unrelated notification.
    EXPECT_FALSE(firing->gunTransform->isInTransition());
}

TEST_F(FiringScreenTest, ActivitiesItAnswersAndTheSeamsItReaches)
{
    std::vector<std::string> options;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(firing->handleNodeActivity("TestRateOfFire", nullptr, NodeActivityData()));
    // Still returns true with no link installed: the activity counts as answered, and the printed
    // line is the sole sign that no options screen opened. An unknown activity returns false
    // instead.
    EXPECT_TRUE(firing->handleNodeActivity("optionsButtonTapped", nullptr, NodeActivityData()));
    EXPECT_TRUE(firing->hintDone) << "opening the options ends the hint";
    EXPECT_FALSE(firing->handleNodeActivity("somethingElse", nullptr, NodeActivityData()));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("GunFiringScreen: no link is installed for the gun options screen; nothing happens."),
              std::string::npos);

    GunFiringScreen::links().showGunOptions = [&options](const std::string& key) { options.push_back(key); };
    EXPECT_TRUE(firing->handleNodeActivity("optionsButtonTapped", nullptr, NodeActivityData()));
    // A single entry, since the first tap came before the link was set. "Test" is the gunKey given
    // in SetUp.
    EXPECT_EQ(options, std::vector<std::string>{"Test"});
    // The lambda holds a reference to the local options vector, and links() is reached through the
    // class, not through this screen. Left in place, it would outlive the vector and a later tap
    // would write through a dangling reference.
    GunFiringScreen::links().showGunOptions = nullptr;

    // The customisation of a test item needs one; without it only the alert's line is written.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(firing->handleNodeActivity("debugCustomizeTapped", nullptr, NodeActivityData()));
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "GunFiringScreen debugCustomizeTapped: There is not a debug ZPItem to customize."),
              std::string::npos);
}

TEST_F(FiringScreenTest, AnInstallerAnswerAfterTheScreenUnloadedIsIgnored)
{
    auto cards = zptest::FixedCardLookup::install();
    cards->cards["Test"] = std::make_shared<ZPItem>("KaloGun", "Test");
    firing->gunItem = cards->cards["Test"];
    // Taken before the unload, as the number a pending installer answer would carry. The unload
    // changes the screen's number, and that mismatch is how gunLoaded recognises a late answer.
    const uint64_t generation = firing->getLoadGeneration();
    firing->unloadAll();
    EXPECT_EQ(firing->gunController, nullptr);
    EXPECT_NE(firing->getLoadGeneration(), generation);
    testing::internal::CaptureStdout();
    firing->gunLoaded(generation);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("GunFiringScreen gunLoaded: the screen unloaded before the gun's packages were ready; ignored."),
              std::string::npos);
    EXPECT_EQ(firing->gunController, nullptr);

    // A controller of a later load does not take the earlier answer either.
    firing->gunController = ZPNodeController::createNodeController();
    firing->gunLoaded(generation);
    EXPECT_TRUE(firing->gunController->getRootNode()->getChildren().empty());
}

TEST_F(FiringScreenTest, WithoutAnOwnedCardNoGunIsLoaded)
{
    // Removes a lookup that may still be registered, so the first loadGun meets no card manager at
    // all. The second half covers the other way to fail: a lookup is there but has no card for
    // "Test", and gunItem stays null.
    GunCardLookup::registerHook(nullptr);
    testing::internal::CaptureStdout();
    firing->loadGun();
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "GunCardLookup: no card manager is registered; no gun card for Test."),
              std::string::npos);
    auto cards = zptest::FixedCardLookup::install();
    firing->loadGun();
    EXPECT_EQ(firing->gunItem, nullptr);
}
