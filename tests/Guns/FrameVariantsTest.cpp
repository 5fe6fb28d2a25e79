/*
 * Builds six kinds of gun frame from small JSON layouts and hand-set parts, then checks which
 * touch becomes the default, when the gun may fire, dry fire or reload, and what chambering and
 * firing do. Most tests walk a table: each row gets a new gun from buildVariant, has its chamber,
 * bolt or override state written straight into the frame, and is then asked for its answer. The
 * fixture's frame, magazine and part pointers refer to the latest gun built. The action journal
 * and the screen's activities outlive a build, so tests clear them before the step they measure.
 */
#include "GunTestKit.h"

#include "Guns/GunFrameParts.h"
#include "GunParts/NodeShell.h"
#include "Guns/NodeFrameBoltAction.h"
#include "Guns/NodeFramePistol.h"
#include "Guns/NodeFrameSimple.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPTouchController.h"
#include "TestFiles.h"

using namespace zptest::guns;

namespace frame_variants_test_detail {

// Stand-ins for the worked parts the variants read: each answers to its part's node type and
// holds the state a test sets.
class SetCatch : public NodeBase, public GunSlideCatch {
public:
    using NodeBase::NodeBase;
    std::string getType() const override { return "NodeSlideCatch"; }
    // Names other than its own are passed on to NodeBase, so a query for a base type still gets
    // its answer.
    bool amIOfType(const std::string& type) const override { return type == "NodeSlideCatch" || NodeBase::amIOfType(type); }
    CatchState getCatchState() const override { return state; }
    bool getMagazineEmptySent() const override { return emptySent; }
    // Read afresh by the getter at each call, so a test can change it after the build and the
    // frame sees the new state at its next question.
    CatchState state = CatchState::Released;
    bool emptySent = false;
};

class SetHammer : public NodeBase, public GunHammer {
public:
    using NodeBase::NodeBase;
    std::string getType() const override { return "NodeHammer"; }
    // The string parameter hides the member of the same name: this compares node type names and
    // has nothing to do with the hammer type.
    bool amIOfType(const std::string& type) const override { return type == "NodeHammer" || NodeBase::amIOfType(type); }
    HammerType getHammerType() const override { return type; }
    HammerState getHammerState() const override { return state; }
    HammerType type = HammerType::SingleAction;
    HammerState state = HammerState::Down;
};

class SetActivator : public NodeBase, public GunFireActivator {
public:
    using NodeBase::NodeBase;
    std::string getType() const override { return "NodeFireActivator"; }
    bool amIOfType(const std::string& type) const override
    {
        return type == "NodeFireActivator" || NodeBase::amIOfType(type);
    }
    ActivatorState getActivatorState() const override { return state; }
    ActivatorState state = ActivatorState::Off;
};

// Carries no state and no part interface, because its mere presence in the tree is what the
// open-bolt case depends on.
class PlainChargingHandle : public NodeBase {
public:
    using NodeBase::NodeBase;
    std::string getType() const override { return "NodeChargingHandle"; }
    bool amIOfType(const std::string& type) const override
    {
        return type == "NodeChargingHandle" || NodeBase::amIOfType(type);
    }
};

// Which parts a gun under test has; -1 for none.
struct Parts {
    // Kept as plain integers so that -1 can mean "leave it out"; buildVariant checks for >= 0
    // before it casts to the part's enum.
    int catchState = -1;
    int hammerType = -1;
    // Has no effect unless hammerType is set too, since without a hammer there is nothing to carry
    // it.
    int hammerState = 0;
    int activator = -1;
    // A count, not an index: 2 makes Trigger0 and Trigger1 with TriggerNum 0 and 1. Muzzles are
    // numbered the same way.
    int triggers = 0;
    bool chargingHandle = false;
    int muzzles = 0;
};

// One touch per default-touch tag, named after it without "Default".
const std::vector<std::string> kTouchTags = {
    "DefaultTriggerTouch", "DefaultSlideTouch",  "DefaultHammerTouch",  "DefaultBoltTouch",
    "DefaultChargingHandleTouch", "DefaultFireActivatorTouch", "DefaultTriggerTouch0", "DefaultTriggerTouch1"};

// Drops the seven letters of "Default", so "DefaultSlideTouch" becomes "SlideTouch". A tag shorter
// than seven characters would make substr throw.
std::string touchName(const std::string& tag) { return tag.substr(7); }

// Holds the gun under test and its parts. Each build replaces these pointers, so a touch or part
// fetched from an earlier gun does not belong to the current one.
class VariantTest : public GunTest {
public:
    // Assembles the gun from the frame down, initializes the finished tree and then sets the list
    // of default touches. An empty magazineLayout builds a gun without a magazine and leaves the
    // magazine pointer null, so such a test must not use it.
    std::shared_ptr<NodeFrame> buildVariant(const std::string& type, const Parts& parts,
                                            const std::string& magazineLayout = R"({"NumRoundsPerSection": 5})",
                                            const std::string& frameLayout = R"({"FiringModes": ["SingleShot"]})")
    {
        frame = std::dynamic_pointer_cast<NodeFrame>(make(type, frameLayout, "Gun", controller->getRootNode()));
        magazine = magazineLayout.empty()
                       ? nullptr
                       : std::dynamic_pointer_cast<NodeMagazine>(make("Magazine", magazineLayout, "Mag", frame));
        std::vector<std::string> names;
        // The slide catch's touch is not among these tags; it is added below, and only for a gun
        // that has a catch.
        for (const std::string& tag : kTouchTags) {
            make("Touch", json{{"Tags", {tag}}}.dump(), touchName(tag), frame);
            names.push_back(touchName(tag));
        }
        // Reset first, so that a gun without this part does not keep the pointer of the gun before
        // it. The hammer and the activator are treated alike.
        catchNode = nullptr;
        if (parts.catchState >= 0) {
            catchNode = ZPNodeFactory::create<SetCatch>(json::object(), "Catch", info, "", "", frame);
            catchNode->state = static_cast<GunSlideCatch::CatchState>(parts.catchState);
            // Hangs under the catch and not directly under the frame, and carries no tag here. Its
            // name joins the list so that it can become the default touch.
            make("Touch", "{}", "CatchTouch", catchNode);
            names.push_back("CatchTouch");
        }
        hammer = nullptr;
        if (parts.hammerType >= 0) {
            hammer = ZPNodeFactory::create<SetHammer>(json::object(), "Hammer", info, "", "", frame);
            hammer->type = static_cast<GunHammer::HammerType>(parts.hammerType);
            hammer->state = static_cast<GunHammer::HammerState>(parts.hammerState);
        }
        activator = nullptr;
        if (parts.activator >= 0) {
            activator = ZPNodeFactory::create<SetActivator>(json::object(), "Activator", info, "", "", frame);
            activator->state = static_cast<GunFireActivator::ActivatorState>(parts.activator);
        }
        for (int i = 0; i < parts.triggers; ++i)
            make("Trigger", json{{"TriggerNum", i}}.dump(), "Trigger" + std::to_string(i), frame);
        for (int i = 0; i < parts.muzzles; ++i)
            make("Muzzle", json{{"MuzzleNum", i}}.dump(), "Muzzle" + std::to_string(i), frame);
        if (parts.chargingHandle)
            ZPNodeFactory::create<PlainChargingHandle>(json::object(), "Handle", info, "", "", frame);
        // Comes after all parts are attached, so that initialization meets the complete gun. A
        // part added to the layout belongs above this call.
        controller->addNodeAndInitializeTree(frame, *controller->getRootNode());
        // The screen lists the gun's touches that may be the default one.
        controller->getTouchController()->setDefaultTouchObjects(names);
        return frame;
    }

    // Needs a list that is not empty, as front() on an empty vector is undefined. After
    // buildVariant the list holds at least one name for each tag.
    std::string defaultTouch() { return controller->getTouchController()->getDefaultTouchObjects().front(); }
    std::shared_ptr<NodeTouch> touch(const std::string& name)
    {
        // The fourth argument is the node name. The result is null when no such node exists or
        // when it is not a touch.
        return std::dynamic_pointer_cast<NodeTouch>(frame->getFirstDescendantMatching("", "", "", name, "", ""));
    }

    std::shared_ptr<SetCatch> catchNode;
    std::shared_ptr<SetHammer> hammer;
    std::shared_ptr<SetActivator> activator;
};

// These repeat the numeric values of the part enums, because Parts stores integers and
// buildVariant casts them without a check. If an enum is reordered, these must change with it, or
// the rows will quietly test a different state.
constexpr int kReleased = 0, kEngaged = 2;
constexpr int kDAO = 0, kSA = 1, kDA = 2;
constexpr int kDown = 0, kMoving = 1, kCocked = 2;
constexpr int kOff = 0, kSwitching = 1, kOn = 2;
} // namespace frame_variants_test_detail

using namespace frame_variants_test_detail;
using FrameVariantsTest = VariantTest;

TEST_F(FrameVariantsTest, EachVariantIsBuiltByItsLayoutNameAndAnswersToTheFrameType)
{
    const char* types[][2] = {{"FramePistol", "NodeFramePistol"},       {"FrameSimple", "NodeFrameSimple"},
                              {"FrameRevolver", "NodeFrameRevolver"},   {"FrameBoltAction", "NodeFrameBoltAction"},
                              {"FrameOpenBolt", "NodeFrameOpenBolt"},   {"FrameClosedBolt", "NodeFrameClosedBolt"}};
    // The first column is the layout name that make accepts, the second the type name the node
    // reports. They differ by the "Node" prefix, and type queries use the second.
    for (const auto& t : types) {
        auto node = make(t[0], "{}", "Gun", controller->getRootNode());
        EXPECT_EQ(node->getType(), t[1]);
        EXPECT_TRUE(node->amIOfType(t[1]));
        EXPECT_TRUE(node->amIOfType("NodeFrame"));
        EXPECT_TRUE(node->amIOfType("NodeBase"));
        EXPECT_NE(std::dynamic_pointer_cast<NodeFrame>(node), nullptr);
    }
    // Variants share the frame type but must not answer to each other's names.
    EXPECT_FALSE(make("FramePistol", "{}", "Gun", controller->getRootNode())->amIOfType("NodeFrameRevolver"));
}

TEST_F(FrameVariantsTest, TheDefaultTouchFollowsTheActionsState)
{
    struct Case {
        const char* type;
        Parts parts;
        int chamber;
        bool dryReady;
        bool boltClosed;
        const char* answer;
        const char* touch;
    };
    // The third to fifth columns are the chamber state, dryFireReady and boltClosed. For a pistol
    // with a released catch, chamber 1 gives the trigger; chamber 0 gives the trigger when it is
    // ready to dry fire and the slide when it is not. With the catch engaged, chamber 1 gives the
    // slide and a dry gun gives the catch.
    const Case cases[] = {
        // Pistol: the catch decides; without one the slide is always the default.
        {"FramePistol", {.catchState = kReleased}, 1, false, true, "DefaultTriggerTouch", "TriggerTouch"},
        {"FramePistol", {.catchState = kReleased}, 0, true, true, "DefaultTriggerTouch", "TriggerTouch"},
        {"FramePistol", {.catchState = kEngaged}, 1, false, true, "DefaultSlideTouch", "SlideTouch"},
        {"FramePistol", {.catchState = kEngaged}, 0, true, true, "DefaultSlideCatchTouch", "CatchTouch"},
        {"FramePistol", {.catchState = kReleased}, 0, false, true, "DefaultSlideTouch", "SlideTouch"},
        {"FramePistol", {}, 1, false, true, "DefaultSlideTouch", "SlideTouch"},
        {"FramePistol", {}, 0, false, true, "DefaultSlideTouch", "SlideTouch"},
        // Revolver: a single-action hammer must be cocked by hand first.
        {"FrameRevolver", {.hammerType = kSA, .hammerState = kDown}, 0, false, true, "DefaultHammerTouch", "HammerTouch"},
        {"FrameRevolver", {.hammerType = kSA, .hammerState = kMoving}, 0, false, true, "DefaultHammerTouch", "HammerTouch"},
        {"FrameRevolver", {.hammerType = kSA, .hammerState = kCocked}, 0, false, true, "DefaultTriggerTouch", "TriggerTouch"},
        {"FrameRevolver", {.hammerType = kDA, .hammerState = kDown}, 0, false, true, "DefaultTriggerTouch", "TriggerTouch"},
        {"FrameBoltAction", {}, 1, false, true, "DefaultTriggerTouch", "TriggerTouch"},
        {"FrameBoltAction", {}, 1, false, false, "DefaultBoltTouch", "BoltTouch"},
        {"FrameBoltAction", {}, 0, false, true, "DefaultBoltTouch", "BoltTouch"},
        {"FrameOpenBolt", {}, 0, false, true, "DefaultChargingHandleTouch", "ChargingHandleTouch"},
        {"FrameOpenBolt", {}, 0, false, false, "DefaultTriggerTouch", "TriggerTouch"},
        {"FrameClosedBolt", {}, 0, true, true, "DefaultTriggerTouch", "TriggerTouch"},
        {"FrameClosedBolt", {}, 0, false, true, "DefaultChargingHandleTouch", "ChargingHandleTouch"},
        // Simple: the activator while it is off, then the trigger of the current section.
        {"FrameSimple", {.activator = kOff, .triggers = 1}, 0, false, true, "DefaultFireActivatorTouch", "FireActivatorTouch"},
        {"FrameSimple", {.activator = kOn, .triggers = 1}, 0, false, true, "DefaultTriggerTouch", "TriggerTouch"},
        {"FrameSimple", {.triggers = 2}, 0, false, true, "DefaultTriggerTouch1", "TriggerTouch1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " -> " + c.answer);
        // Two sections are needed so that the advance below makes section 1 current. That is why
        // the simple frame with two triggers expects "DefaultTriggerTouch1", while with one
        // trigger it uses the tag without a number.
        buildVariant(c.type, c.parts, R"({"NumRoundsPerSection": 2, "NumSections": 2})");
        magazine->advanceSection();
        // Written after the build and the advance, so the row's values are the ones in force when
        // the touch is chosen.
        frame->chamberState = c.chamber;
        frame->dryFireReady = c.dryReady;
        frame->boltClosed = c.boltClosed;
        // The return value is the tag that was looked for, while the controller's list holds node
        // names. Both are checked, since a tag can be returned without the list changing.
        EXPECT_EQ(frame->updateDefaultTouch(), c.answer);
        EXPECT_EQ(defaultTouch(), c.touch);
    }
}

TEST_F(FrameVariantsTest, AMissingTouchOrControllerChangesNothing)
{
    // With two triggers the frame needs the magazine's current section to choose between them.
    // Without a magazine it has no answer and returns an empty string.
    buildVariant("FrameSimple", {.triggers = 2}, "");
    const std::string before = defaultTouch();
    EXPECT_EQ(frame->updateDefaultTouch(), "");  // several triggers and no magazine
    EXPECT_EQ(defaultTouch(), before);

    // A tag nobody carries: the name all the same, the default unchanged.
    buildVariant("FrameRevolver", {.hammerType = kSA});
    // The hammer is single-action and down by default, so the frame asks for this very tag. Taking
    // it off the touch leaves the request without a match.
    frame->getFirstDescendantMatching("", "", "", "HammerTouch", "", "")->removeTag("DefaultHammerTouch");
    // Puts a touch at the front that is not the one asked for, so an unwanted change of the
    // default would show.
    controller->getTouchController()->setDefaultTouchObjects({"SlideTouch", "HammerTouch"});
    EXPECT_EQ(frame->updateDefaultTouch(), "DefaultHammerTouch");
    EXPECT_EQ(defaultTouch(), "SlideTouch");

    // A gun outside any controller answers empty and never crashes.
    auto loose = std::dynamic_pointer_cast<NodeFrame>(make("FramePistol", "{}", "Loose", nullptr));
    EXPECT_EQ(loose->updateDefaultTouch(), "");
}

TEST_F(FrameVariantsTest, FireAndDryFireFollowEachActionsRules)
{
    struct Case {
        const char* type;
        Parts parts;
        int chamber;
        bool dryReady;
        bool boltClosed;
        bool canFire;
        bool shouldDryFire;
    };
    // The last two columns are separate answers and not opposites. A pistol with a single-action
    // hammer down does neither, nor does one whose chamber holds a spent casing (2), while an open
    // bolt without a handle, or a simple frame that is switched on, says yes to both at chamber 0.
    const Case cases[] = {
        {"FramePistol", {.catchState = kReleased}, 1, false, true, true, false},
        {"FramePistol", {.hammerType = kSA, .hammerState = kDown}, 1, false, true, false, false},
        {"FramePistol", {.hammerType = kSA, .hammerState = kDown}, 0, true, true, false, false},
        {"FramePistol", {.hammerType = kDA, .hammerState = kDown}, 1, false, true, true, false},
        {"FramePistol", {.catchState = kEngaged}, 0, true, true, false, false},
        {"FramePistol", {.catchState = kReleased}, 0, true, true, false, true},
        {"FramePistol", {.catchState = kReleased}, 2, false, true, false, false},
        // Revolver: fires from the cylinder; only a double-action-only hammer ignores its state.
        {"FrameRevolver", {.hammerType = kDAO, .hammerState = kDown}, 0, false, true, true, false},
        {"FrameRevolver", {.hammerType = kDAO, .hammerState = kMoving}, 0, false, true, true, false},
        {"FrameRevolver", {.hammerType = kSA, .hammerState = kDown}, 0, true, true, false, false},
        {"FrameRevolver", {.hammerType = kSA, .hammerState = kCocked}, 0, false, true, true, false},
        {"FrameRevolver", {.hammerType = kDA, .hammerState = kDown}, 0, true, true, false, true},
        {"FrameRevolver", {.hammerType = kDA, .hammerState = kCocked}, 0, false, true, true, false},
        {"FrameBoltAction", {}, 1, false, true, true, false},
        {"FrameBoltAction", {}, 1, false, false, false, false},
        {"FrameBoltAction", {}, 0, true, false, false, false},
        {"FrameBoltAction", {}, 0, true, true, false, true},
        {"FrameClosedBolt", {}, 1, false, true, true, false},
        {"FrameClosedBolt", {}, 1, false, false, false, false},
        {"FrameClosedBolt", {}, 0, true, true, false, true},
        // Open bolt: a charging handle keeps the bolt closed until it is worked.
        {"FrameOpenBolt", {.chargingHandle = true}, 0, true, true, false, false},
        {"FrameOpenBolt", {}, 0, true, true, true, true},
        {"FrameSimple", {.activator = kSwitching}, 0, true, true, false, false},
        {"FrameSimple", {.activator = kOff}, 0, true, true, false, false},
        {"FrameSimple", {.activator = kOn}, 0, true, true, true, true},
        {"FrameSimple", {}, 0, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " chamber " << c.chamber << " ready " << c.dryReady
                                        << " closed " << c.boltClosed << " hammer " << c.parts.hammerType << "/"
                                        << c.parts.hammerState);
        buildVariant(c.type, c.parts);
        frame->chamberState = c.chamber;
        frame->dryFireReady = c.dryReady;
        // Open-bolt guns keep the bolt state that the build gave them, because the effect of the
        // charging handle on it is what those rows test. Their boltClosed column is therefore not
        // applied.
        if (!c.parts.chargingHandle && std::string(c.type) != "FrameOpenBolt")
            frame->boltClosed = c.boltClosed;
        EXPECT_EQ(frame->canFire(), c.canFire);
        EXPECT_EQ(frame->shouldDryFire(), c.shouldDryFire);
    }
}

TEST_F(FrameVariantsTest, APistolThatRunsDryLocksItsSlideBack)
{
    // A duration of 0 makes each sequence start and end at once, so one run leaves two journal
    // entries and no time has to be stepped.
    storeActions(R"({"FiringSequence": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"},
                     "FiringSequenceFinalShot": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"}})");
    // With a single round, the first chambering already empties the magazine while the chamber is
    // still loaded.
    buildVariant("FramePistol", {.catchState = kReleased}, R"({"NumRoundsPerSection": 1})");
    auto slideTouch = touch("SlideTouch");
    auto catchTouch = touch("CatchTouch");
    // Switched off by hand so that the check further down can show it being switched on when the
    // slide locks back.
    catchTouch->setTouchEnabled(false);
    EXPECT_EQ(std::dynamic_pointer_cast<NodeFramePistol>(frame)->getSlideCatchTouch(), catchTouch);

    // The round moves from magazine to chamber: state 0 to 1, count 1 to 0. The empty report is
    // sent here, before the last round has been fired.
    notifyFrame("ChamberRound");
    EXPECT_EQ(frame->chamberState, 1);
    EXPECT_FALSE(frame->dryFireReady);
    EXPECT_EQ(magazine->getRoundCount(), 0);
    EXPECT_EQ(screen->named("GunRoundChambered").size(), 1u);
    EXPECT_EQ(screen->crossMessages().back(), "MagazineEmpty");

    // Firing turns the chambered round into a spent casing, 1 to 2. As the magazine is already
    // empty, the final-shot sequence plays in place of the ordinary one.
    frame->fire();
    EXPECT_EQ(frame->chamberState, 2);
    EXPECT_FALSE(slideTouch->getTouchEnabled());
    EXPECT_EQ(zptest::journalOf("FiringSequenceFinalShot").size(), 2u);  // start and end
    EXPECT_TRUE(zptest::journalOf("FiringSequence").empty());

    // The slide comes back over an empty magazine: the casing flies and no round follows.
    screen->activities.clear();
    frame->chamberRound();
    EXPECT_EQ(frame->chamberState, 0);
    EXPECT_TRUE(frame->dryFireReady);
    EXPECT_FALSE(slideTouch->getTouchEnabled());
    EXPECT_TRUE(catchTouch->getTouchEnabled());
    EXPECT_EQ(screen->crossMessages(), std::vector<std::string>{"DropShell"});  // empty was reported once

    // Once the catch holds the slide back its touch is the default one.
    catchNode->state = GunSlideCatch::CatchState::Engaged;
    EXPECT_EQ(frame->updateDefaultTouch(), "DefaultSlideCatchTouch");
    // The chamber is empty and dryFireReady is still true, which would allow a dry fire with a
    // released catch; the engaged catch prevents it.
    EXPECT_FALSE(frame->shouldDryFire());
}

TEST_F(FrameVariantsTest, ChamberingTakesARoundOnlyWhenTheActionAllowsIt)
{
    struct Case {
        const char* type;
        Parts parts;
        int chamberBefore;
        int roundsTaken;
        int chamberAfter;
    };
    // Bolt action, closed bolt and pistol end at 1, a live round. The cocked revolver and the open
    // bolt end at 2, the spent state, in the same call, and the simple frame takes a round but
    // leaves its chamber at 0. A revolver whose hammer is down or missing takes nothing.
    const Case cases[] = {
        {"FrameRevolver", {.hammerType = kSA, .hammerState = kDown}, 0, 0, 0},
        {"FrameRevolver", {.hammerType = kSA, .hammerState = kCocked}, 0, 1, 2},
        {"FrameRevolver", {}, 0, 0, 0},
        {"FrameBoltAction", {}, 0, 1, 1},
        {"FrameBoltAction", {}, 1, 0, 1},
        {"FrameBoltAction", {}, 2, 0, 2},
        {"FrameOpenBolt", {}, 0, 1, 2},
        {"FrameOpenBolt", {}, 2, 0, 2},
        {"FrameClosedBolt", {}, 0, 1, 1},
        {"FrameClosedBolt", {}, 1, 0, 1},
        // The pistol throws out what is chambered and always takes the next round.
        {"FramePistol", {}, 1, 1, 1},
        {"FrameSimple", {}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " chamber " << c.chamberBefore);
        buildVariant(c.type, c.parts);
        frame->chamberState = c.chamberBefore;
        frame->chamberRound();
        // The 5 is the NumRoundsPerSection of buildVariant's default magazine; change that default
        // and this sum must follow.
        EXPECT_EQ(5 - magazine->getRoundCount(), c.roundsTaken);
        EXPECT_EQ(frame->chamberState, c.chamberAfter);
        // Rows that take no round make no claim about dryFireReady.
        if (c.roundsTaken > 0) {
            EXPECT_FALSE(frame->dryFireReady);
        }
    }
    // A cocked single-action revolver then makes the trigger the default touch.
    buildVariant("FrameRevolver", {.hammerType = kSA, .hammerState = kCocked});
    frame->chamberRound();
    EXPECT_EQ(frame->updateDefaultTouch(), "DefaultTriggerTouch");
}

TEST_F(FrameVariantsTest, VariantsThatNeedAMagazineSayWhichAndKeepTheirChamber)
{
    const char* cases[][2] = {
        {"FramePistol", "NodeFramePistol chamberRound: Pistol gun type requires a magazine node."},
        {"FrameRevolver", "NodeFrameRevolver chamberRound: Revolver gun type requires a magazine node."},
        {"FrameBoltAction", "NodeFrameBoltAction chamberRound: Bolt action gun type requires a magazine node."},
        {"FrameOpenBolt", "NodeFrameOpenBolt chamberRound: Open bolt gun type requires a magazine node."},
        {"FrameClosedBolt", "NodeFrameClosedBolt chamberRound: Closed bolt gun type requires a magazine node."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        // The cocked hammer matters for the revolver, which takes no round with its hammer down.
        // With it cocked, the missing magazine is what stops the chambering.
        buildVariant(c[0], {.hammerType = kSA, .hammerState = kCocked}, "");
        // A chamber that is not empty shows that the call gives up before it ejects anything; had
        // it thrown out the casing first, the state would be 0.
        frame->chamberState = 2;
        const std::string out = zptest::capturedStdout([&] { frame->chamberRound(); });
        EXPECT_NE(out.find(c[1]), std::string::npos) << out;
        EXPECT_EQ(frame->chamberState, 2);
    }
    // The simple frame needs none.
    buildVariant("FrameSimple", {}, "");
    const std::string out = zptest::capturedStdout([&] { frame->chamberRound(); });
    EXPECT_EQ(out.find("requires a magazine"), std::string::npos);
}

TEST_F(FrameVariantsTest, EachVariantPlaysItsFiringSequence)
{
    storeActions(R"({"FiringSequence": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"},
                     "FiringSequenceFinalShot": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"},
                     "FiringSequencePumpAction": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"},
                     "FiringSequencePumpActionFinalShot": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"},
                     "FiringSequenceFullAuto": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"},
                     "FiringSequenceUnlimitedAmmo": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"}})");
    struct Case {
        const char* type;
        const char* modes;
        int rounds;  // left in the magazine at the shot
        bool fullAuto;
        const char* sequence;
    };
    // An empty magazine selects the final-shot sequence, and pump action has a version of its own.
    // The override takes the gun out of pump action: the same closed bolt with 0 rounds plays
    // "FiringSequencePumpActionFinalShot" without it and "FiringSequenceFinalShot" with it.
    const Case cases[] = {
        {"FrameClosedBolt", R"(["PumpAction"])", 0, false, "FiringSequencePumpActionFinalShot"},
        {"FrameClosedBolt", R"(["PumpAction"])", 3, false, "FiringSequencePumpAction"},
        {"FrameClosedBolt", R"(["PumpAction"])", 0, true, "FiringSequenceFinalShot"},
        {"FrameClosedBolt", R"(["SingleShot"])", 3, false, "FiringSequence"},
        {"FrameOpenBolt", R"(["FullAuto"])", 0, false, "FiringSequenceFinalShot"},
        {"FrameOpenBolt", R"(["FullAuto"])", 3, false, "FiringSequence"},
        {"FrameRevolver", R"(["SingleShot"])", 3, true, "FiringSequenceFullAuto"},
        {"FrameRevolver", R"(["SingleShot"])", 3, false, "FiringSequence"},
        {"FrameBoltAction", R"(["SingleShot"])", 3, true, "FiringSequenceFullAuto"},
        {"FramePistol", R"(["SingleShot"])", 3, false, "FiringSequence"},
        {"FrameSimple", R"(["SingleShot"])", 3, false, "FiringSequence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.modes << " rounds " << c.rounds << " auto " << c.fullAuto);
        buildVariant(c.type, {}, json{{"NumRoundsPerSection", c.rounds}}.dump(),
                     std::string(R"({"FiringModes": )") + c.modes + "}");
        // Set directly on the built frame, so the firing modes of the layout stay as the row gives
        // them.
        frame->fullAutoOverride = c.fullAuto;
        zptest::actionJournal().clear();
        frame->fire();
        // Must stop the test here, because front() on an empty journal below would be undefined.
        ASSERT_FALSE(zptest::actionJournal().empty());
        // Looks at the first entry alone, so whatever the journal gains after the start of the
        // sequence does not matter.
        EXPECT_EQ(zptest::actionJournal().front(), std::string(c.sequence) + " start");
    }
    // Without the pump-action final shot in the package the plain pump sequence plays.
    info = std::make_shared<ZPBaseResourceInfo>("KaloGun+Pump+1");
    storeActions(R"({"FiringSequencePumpAction": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"}})");
    buildVariant("FrameClosedBolt", {}, R"({"NumRoundsPerSection": 0})", R"({"FiringModes": ["PumpAction"]})");
    zptest::actionJournal().clear();
    frame->fire();
    EXPECT_EQ(zptest::journalOf("FiringSequencePumpAction").size(), 2u);
}

TEST_F(FrameVariantsTest, ARevolverReportsItsEmptyCylinderOnceAndRecedesEachShot)
{
    buildVariant("FrameRevolver", {.hammerType = kDAO}, R"({"NumRoundsPerSection": 1})");
    // Uses up the only round, so the cylinder is already empty at the first shot.
    magazine->useRound();
    screen->activities.clear();
    frame->fire();
    frame->dryFire();
    frame->fire();
    // All three calls recede the section, the dry fire included. The two real shots each add
    // "SpentShell", and "MagazineEmpty" comes once however often the empty gun is fired.
    EXPECT_EQ(screen->crossMessages(), (std::vector<std::string>{"SpentShell", "RecedeSection", "MagazineEmpty",
                                                                 "RecedeSection", "SpentShell", "RecedeSection"}));
    EXPECT_EQ(screen->named("CrossNodeControllerNotify")[1].data["Nodes"], json::array({"#SpentShell"}));
}

TEST_F(FrameVariantsTest, ASimpleFrameChoosesTheChamberOfThePulledTrigger)
{
    storeActions(R"({"SetMagazineChamber1": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"}})");
    buildVariant("FrameSimple", {.triggers = 2}, R"({"NumRoundsPerSection": 1, "NumSections": 2})");
    auto trigger = frame->getFirstDescendantMatching("", "", "", "Trigger1", "", "");
    ASSERT_NE(trigger, nullptr);
    // The sender tells the frame which trigger was pulled: Trigger1 has TriggerNum 1, which leads
    // to the action "SetMagazineChamber1".
    frame->notify("StartFire", *trigger);
    EXPECT_EQ(zptest::journalOf("SetMagazineChamber1").size(), 2u);
    EXPECT_TRUE(frame->isFireStarted());
    // Once fire has started a further "StartFire" picks no chamber.
    zptest::actionJournal().clear();
    frame->notify("StartFire", *trigger);
    EXPECT_TRUE(zptest::journalOf("SetMagazineChamber1").empty());
}

TEST_F(FrameVariantsTest, ReloadsWaitForTheCatchOrTheOpenBoltWithSingleShells)
{
    // With shells loaded one by one, a pistol may reload only after its catch has sent the empty
    // report, even though a round is already missing from the magazine.
    buildVariant("FramePistol", {.catchState = kReleased}, R"({"NumRoundsPerSection": 5, "MagazineType": "IndividualShell"})");
    magazine->useRound();
    EXPECT_FALSE(frame->canReload());
    catchNode->emptySent = true;
    EXPECT_TRUE(frame->canReload());

    buildVariant("FrameBoltAction", {}, R"({"NumRoundsPerSection": 5, "MagazineType": "IndividualShell"})");
    magazine->useRound();
    EXPECT_FALSE(frame->canReload());
    // The flag belongs to the bolt-action variant and not to the general frame pointer, hence the
    // cast. The refusal just above shows that it starts out false.
    std::dynamic_pointer_cast<NodeFrameBoltAction>(frame)->boltFullyOpen = true;
    EXPECT_TRUE(frame->canReload());

    // Without the "IndividualShell" type the bolt does not have to be open first.
    buildVariant("FrameBoltAction", {}, R"({"NumRoundsPerSection": 5})");
    magazine->useRound();
    EXPECT_TRUE(frame->canReload());
}

TEST_F(FrameVariantsTest, APistolThrowsItsSlideShellOutOfTheGun)
{
    storeActions(R"({"SpentShellEmitSequence": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Casing"},
                     "EmitSpentShell": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"}})");
    // Put together by hand because the casing has to be in the tree before it is initialized, and
    // buildVariant offers no shell among its parts.
    frame = std::dynamic_pointer_cast<NodeFrame>(make("FramePistol", R"({"FiringModes": ["SingleShot"]})", "Gun",
                                                      controller->getRootNode()));
    magazine = std::dynamic_pointer_cast<NodeMagazine>(make("Magazine", R"({"NumRoundsPerSection": 5})", "Mag", frame));
    auto casing = std::dynamic_pointer_cast<NodeShell>(make("Shell", R"({"Tags": ["SlideShell"]})", "Casing", frame));
    controller->addNodeAndInitializeTree(frame, *controller->getRootNode());
    // State 2 is a spent casing, so the next chambering has something to throw out.
    frame->chamberState = 2;
    screen->activities.clear();
    frame->chamberRound();
    // The casing is moved from the gun to the root node, where it no longer follows the frame, and
    // physics takes over. Its own emit sequence runs in place of the frame's "EmitSpentShell".
    EXPECT_EQ(casing->getParent().lock(), controller->getRootNode());
    EXPECT_TRUE(casing->getApplyPhysics());
    EXPECT_EQ(zptest::journalOf("SpentShellEmitSequence").size(), 2u);
    EXPECT_TRUE(zptest::journalOf("EmitSpentShell").empty());
    EXPECT_EQ(screen->crossMessages(), std::vector<std::string>{"DropShell"});
    // Ejecting does not use up the call: the pistol goes on to take the next round, so the state
    // passes from 2 to 1.
    EXPECT_EQ(frame->chamberState, 1);

    // With the shell gone from the gun the frame's own ejection takes over.
    frame->chamberState = 2;
    frame->chamberRound();
    EXPECT_EQ(zptest::journalOf("EmitSpentShell").size(), 2u);
}

TEST_F(FrameVariantsTest, ASimpleFrameFiresFromItsCurrentSectionAndReportsEmptyOnce)
{
    buildVariant("FrameSimple", {.triggers = 2, .muzzles = 2}, R"({"NumRoundsPerSection": 1, "NumSections": 2})");
    screen->activities.clear();
    frame->chamberRound();  // section 0 is used up, section 1 is next
    EXPECT_FALSE(frame->dryFireReady);
    // The simple frame picks the muzzle that matches the magazine's current section, which is now
    // 1.
    EXPECT_EQ(frame->getCurrentMuzzle(), frame->getRootMuzzles()[1]);
    // The qualified name bypasses virtual dispatch and asks the base version, which still answers
    // with the first muzzle.
    EXPECT_EQ(frame->NodeFrame::getCurrentMuzzle(), frame->getRootMuzzles()[0]);
    // Takes the last round, from section 1. The magazine is now empty, which sets dryFireReady and
    // brings the choice back to the trigger of section 0.
    frame->chamberRound();
    EXPECT_TRUE(frame->dryFireReady);
    EXPECT_EQ(defaultTouch(), "TriggerTouch0");  // chosen again once empty
    frame->chamberRound();
    // Each of the three chamberings recedes the section, even the third, which finds no round. The
    // empty report is not repeated.
    EXPECT_EQ(screen->crossMessages(),
              (std::vector<std::string>{"RecedeSection", "RecedeSection", "MagazineEmpty", "RecedeSection"}));

    // Volley fire takes from every section and recedes none.
    buildVariant("FrameSimple", {.triggers = 2}, R"({"NumRoundsPerSection": 2, "NumSections": 3})",
                 R"({"FiringModes": ["VolleyFire"]})");
    screen->activities.clear();
    frame->chamberRound();
    // Three sections of 2 make 6 rounds, and one volley takes one from each: 6 - 3 = 3.
    EXPECT_EQ(magazine->getRoundCount(), 3);
    EXPECT_TRUE(screen->crossMessages().empty());
}
