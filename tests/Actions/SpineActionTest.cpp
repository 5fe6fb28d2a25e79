// The skeleton action on a real skeleton node: a real package with the hand-written skeleton,
// its sheet loaded on a headless GLES2 context, the real animation state observed through its
// track entries, and pixels for the end-to-end run.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Actions/ActionSpine.h"
#include "Actions/ZPActionController.h"
#include "External/spine/Animation.h"
#include "External/spine/AnimationState.h"
#include "GLStateFixture.h"
#include "RecordingAction.h"
#include "Rendering/NodeSpine.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SpinePackage.h"
#include "TestFiles.h"

namespace {

using nlohmann::json;
using zptest::RGBA;
namespace pkg = zptest::spine_package;

// The fixture skeleton with one more animation, "turn", which holds the flag's parent bone
// turned by 90 degrees: the flag swings from the right of the node to above it.
std::string heroWithTurn()
{
    // The fixture is changed in memory only, so the file on disk stays as other tests expect it.
    json hero = json::parse(zptest::readFile(pkg::fixture("hero.json")));
    // Two keys with the same angle give the animation a length of 1 s with one unchanging pose.
    // The drawn result therefore does not depend on how far it has played.
    hero["animations"]["turn"] = json::parse(
        R"({"bones":{"parent":{"rotate":[{"time":0,"angle":90},{"time":1,"angle":90}]}}})");
    return hero.dump();
}

// Sets up a fresh sheet, skeleton file and node controller for each test. The tests put a node
// named Hero in the scene, run an action on it by that name and then read the spine animation
// state directly.
class SpineActionTest : public zptest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be checked here before going on without a usable context.
        if (HasFatalFailure())
            return;
        sprites = ZPSpriteManager::sharedManager();
        ASSERT_TRUE(pkg::addSheetImage("sheet.png"));
        ASSERT_TRUE(pkg::addPackageFile("sheet.json", zptest::readFile(pkg::fixture("sheet.json"))));
        ASSERT_TRUE(pkg::addPackageFile("hero.json", heroWithTurn()));
        // The image, sheet and skeleton files must already be in the package, because loading the
        // sheet by its ID reads from there.
        ASSERT_NE(sprites->addSpritesWithResourceID(pkg::kSheetID, "Basic"), nullptr);
        controller = ZPNodeController::createNodeController();
        actions = controller->getActionController();
    }

    void TearDown() override
    {
        // Lets go of the node controller before the base fixture takes its own state down.
        controller.reset();
        GLStateFixture::TearDown();
    }

    // A skeleton node "Hero" playing "walk" in a loop (unless the description says otherwise).
    std::shared_ptr<NodeSpine> load(json description = heroDescription())
    {
        std::weak_ptr<NodeBase> root = controller->getRootNode();
        auto node = ZPNodeFactory::create<NodeSpine>(description, "Hero", nullptr, pkg::kSheetID, "", root);
        // Creating the node does not put it in the tree. Until this call the "@Hero" target of an
        // action cannot be resolved.
        controller->addNodeAndInitializeTree(node, *controller->getRootNode());
        return node;
    }

    static json heroDescription()
    {
        return json::parse(R"({"SpineFile":"hero.json","StartAnimation":"walk",
                               "Scale":{"X":16,"Y":16,"Z":16},"Position":{"X":30,"Y":20,"Z":0}})");
    }

    // Runs a skeleton action (extra keys as JSON members) on "Hero"; it lasts 0 s, so it ends at once.
    std::shared_ptr<ZPAction> runOnHero(const std::string& keys)
    {
        // The comma is added only when there are keys, as a trailing one would make the JSON
        // invalid and the parse throw.
        const json data = json::parse(R"({"ActionType":"Spine","TargetNode":"@Hero")" +
                                      (keys.empty() ? "" : "," + keys) + "}");
        return actions->runAction(data, controller->getRootNode(), "", 0.0f, false);
    }

    // Gives "" for a null entry and for one without an animation, so the tables can describe an
    // empty track or an empty queue as "".
    static std::string nameOf(const spine::TrackEntry* entry)
    {
        return entry && entry->getAnimation() ? entry->getAnimation()->getName().str() : "";
    }

    // Tells a normal end from a cancel, and also checks that the controller has let the action go.
    // A null action counts as not ended, so a failed creation fails the test instead of crashing
    // it.
    bool endedNormally(const std::shared_ptr<ZPAction>& action) const
    {
        return action && !action->getCancelled() && !action->getRunning() &&
               actions->getActiveActionFromID(action->getActionID()) == nullptr;
    }

    // The shared manager is not owned by the fixture and is not released by it.
    ZPSpriteManager* sprites = nullptr;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPActionController> actions;
};

// The action has already ended when its getters are read; its keys stay readable afterwards. It is
// a ZPAction but not a ZPControlAction.
TEST_F(SpineActionTest, KeysAndType)
{
    auto node = load();
    (void)node;
    auto action = std::dynamic_pointer_cast<ActionSpine>(runOnHero(
        R"("StopAnimation":true,"LoopAnimation":true,"DelayAnimation":0.5,"AddAnimationName":"turn","SetAnimationName":"walk")"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getType(), "ActionSpine");
    EXPECT_TRUE(action->amIOfType("ActionSpine"));
    EXPECT_TRUE(action->amIOfType("ZPAction"));
    EXPECT_FALSE(action->amIOfType("ZPControlAction"));
    EXPECT_TRUE(action->getStopAnimation());
    EXPECT_TRUE(action->getLoopAnimation());
    EXPECT_FLOAT_EQ(action->getDelayAnimation(), 0.5f);
    EXPECT_EQ(action->getAddAnimationName(), "turn");
    EXPECT_EQ(action->getSetAnimationName(), "walk");
}

// Each row runs one action of 0 s on a new node that has played "walk" for a while. The rows also
// fix the order of work at the end of the action: stop comes before set, and add comes before set.
TEST_F(SpineActionTest, WhatTrackZeroPlaysAfterTheEnd)
{
    struct Case {
        const char* what;
        std::string keys;
        bool sameEntry;       // the entry playing before is still current (it has played a while)
        std::string current;  // "" for an empty track
        bool currentLoops;
        std::string next;
        // Text that must appear in the log; "" means that the log must not mention ActionSpine at
        // all.
        std::string report;
    };
    const std::vector<Case> cases = {
        {"no keys: the runtime is not called", "", true, "walk", true, "", ""},
        {"stop alone clears every track", R"("StopAnimation":true)", false, "", false, "", ""},
        {"add queues behind what plays", R"("AddAnimationName":"turn","DelayAnimation":0.5)", true, "walk", true,
         "turn", ""},
        {"a delay without an add does nothing", R"("DelayAnimation":2)", true, "walk", true, "", ""},
        // Setting drops the queue: had the set come before the add, "turn" would be next.
        {"add, then set, both with the loop flag", R"("AddAnimationName":"turn","SetAnimationName":"walk","LoopAnimation":false)",
         false, "walk", false, "", ""},
        {"stop, then set", R"("StopAnimation":true,"SetAnimationName":"turn","LoopAnimation":true)", false, "turn",
         true, "", ""},
        {"an unknown name is reported and nothing is set", R"("SetAnimationName":"fly")", true, "walk", true, "",
         "the node Hero has no animation named fly"},
        {"an unknown add is reported and nothing is queued", R"("AddAnimationName":"fly","StopAnimation":true)",
         false, "", false, "", "the node Hero has no animation named fly"},
        {"a wrong type takes the default", R"("StopAnimation":"yes")", true, "walk", true, "",
         "key StopAnimation has the wrong type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto node = load();
        ASSERT_TRUE(node->getAnimationState());
        spine::AnimationState& state = *node->getAnimationState();
        // Gives the walking entry a track time of 0.25 s. An entry set by the action would stand
        // at 0, so the time shows whether the old one is still playing, even if the runtime were
        // to reuse an entry's address.
        node->advanceByTime(0.25f);
        ASSERT_EQ(nameOf(state.getCurrent(0)), "walk");

        std::shared_ptr<ZPAction> action;
        const std::string log = logOf([&] { action = runOnHero(c.keys); });
        EXPECT_TRUE(endedNormally(action));
        spine::TrackEntry* current = state.getCurrent(0);
        // A cleared track has no current entry, which makes the left side false, as the stop rows
        // expect. 0.25 is exact in binary, so == is enough.
        EXPECT_EQ(current && current->getTrackTime() == 0.25f, c.sameEntry);
        EXPECT_EQ(nameOf(current), c.current);
        if (current) {
            EXPECT_EQ(current->getLoop(), c.currentLoops);
            EXPECT_EQ(nameOf(current->getNext()), c.next);
            if (current->getNext()) {
                // The one row that queues an animation asks for a delay of 0.5 and gives no loop
                // flag, so both values can be fixed here and not in the table.
                EXPECT_FLOAT_EQ(current->getNext()->getDelay(), 0.5f);
                EXPECT_FALSE(current->getNext()->getLoop());
            }
        }
        if (c.report.empty())
            EXPECT_EQ(log.find("ActionSpine"), std::string::npos) << log;
        else
            EXPECT_NE(log.find(c.report), std::string::npos) << log;
        // The next row adds another node named Hero, so this one has to go first for "@Hero" to
        // stay unambiguous.
        controller->removeNode(node);
    }
}

// Even when the target cannot play anything, the action reports it and ends normally, so a series
// containing it would not be held up.
TEST_F(SpineActionTest, TargetsThatCannotPlayAreReportedAndTheActionStillEnds)
{
    struct Case {
        const char* what;
        json description;
        // Selects the class to create: NodeSpine when true, otherwise a RecordingNode, whose
        // events are checked as well.
        bool spine;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"another kind of node", json::parse(R"({"Type":"Base"})"), false, "Used a spine action on a non-spine node"},
        {"a skeleton node without skeleton data", json::parse(R"({"SpineFile":"missing.json"})"), true,
         "Missing animations in node"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<NodeBase> node;
        std::weak_ptr<NodeBase> root = controller->getRootNode();
        // Messages from creating the node, such as those about the missing file, are captured
        // apart so that they cannot satisfy the check on the action's own report.
        logOf([&] {
            // Both branches are converted to the base pointer, since the conditional operator
            // needs one common type.
            node = c.spine ? std::shared_ptr<NodeBase>(ZPNodeFactory::create<NodeSpine>(c.description, "Hero", nullptr,
                                                                                        pkg::kSheetID, "", root))
                           : std::shared_ptr<NodeBase>(ZPNodeFactory::create<zptest::RecordingNode>(
                                 c.description, "Hero", nullptr, "", "", root));
            controller->addNodeAndInitializeTree(node, *controller->getRootNode());
        });
        std::shared_ptr<ZPAction> action;
        const std::string log = logOf([&] { action = runOnHero(R"("StopAnimation":true,"SetAnimationName":"walk")"); });
        EXPECT_NE(log.find(c.report), std::string::npos) << log;
        EXPECT_TRUE(endedNormally(action));
        if (auto recording = std::dynamic_pointer_cast<zptest::RecordingNode>(node)) {
            // The action has no ActionName, so nothing follows the space in each event.
            EXPECT_EQ(recording->heard, (std::vector<std::string>{"started ", "completed "}));
        }
        controller->removeNode(node);
    }
}

// A duration of 1 s leaves room to look at the skeleton between start and end. Starting, advancing
// and cancelling leave the current entry alone, and only reaching the end sets "turn".
TEST_F(SpineActionTest, OnlyAnEndChangesTheSkeleton)
{
    auto node = load();
    spine::AnimationState& state = *node->getAnimationState();
    // Kept to show by address that it is still the very same entry, not a new one that also plays
    // "walk".
    spine::TrackEntry* walking = state.getCurrent(0);
    const std::string keys = R"({"ActionType":"Spine","TargetNode":"@Hero","Duration":1,"SetAnimationName":"turn"})";

    // Started and advanced, then cancelled: nothing changes.
    auto cancelled = actions->runAction(json::parse(keys), controller->getRootNode(), "", 0.0f, false);
    // Advances the actions alone and not the nodes, so any change in the animation state would
    // have to come from the action.
    actions->advanceByTime(0.5f);
    EXPECT_EQ(state.getCurrent(0), walking);
    actions->cancelAction(cancelled);
    EXPECT_EQ(state.getCurrent(0), walking);

    // The end of manual control applies it.
    auto manual = ZPActionFactory::sharedManager()->createManualControlActionWithData(
        json::parse(keys), controller->getRootNode(), "");
    ASSERT_NE(manual, nullptr);
    manual->manuallySetToPercent(0.5f);
    EXPECT_EQ(state.getCurrent(0), walking);
    // Moving to 100 percent is enough to apply the end; no separate call to leave manual control
    // is needed.
    manual->manuallySetToPercent(1.0f);
    EXPECT_EQ(nameOf(state.getCurrent(0)), "turn");
}

TEST_F(SpineActionTest, AStoredActionTurnsTheDrawnSkeleton)
{
    usePixelProjection();
    glEnable(GL_BLEND);
    // Alpha has its own factors so that the target stays opaque: a source alpha a over 1 gives a +
    // 1 * (1 - a) = 1. This lets the checks below expect 255 in the alpha channel.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    auto node = load();
    // Stored under the name Wave, which is all that the later runAction call passes in place of a
    // full description.
    actions->storeActionData(json::parse(R"({"Wave":{"Global":true,"ActionType":"Spine","TargetNode":"@Hero",
        "StopAnimation":true,"SetAnimationName":"turn","LoopAnimation":true}})"),
                             "Spine+Test");
    // Draws one complete frame. Time moves first so that the pose is current, and glFinish
    // completes the drawing before pixels are read back.
    auto frame = [&] {
        controller->advanceByTime(1.0f / 60.0f);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        node->render();
        sprites->executeDraw();
        glFinish();
    };
    const RGBA black{0, 0, 0, 255};
    auto expectNear = [](const RGBA& actual, const RGBA& expected, const std::string& what) {
        // A difference of 2 per channel is allowed for rounding in blending and sampling.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(actual[i], expected[i], 2) << what << " channel " << i;
    };

    // At rest the flag hangs right of the node at (30, 20): 42..58 x 12..28.
    frame();
    // The flag's quarters are 8 pixels wide, so the upper left one covers 42..50 x 20..28 and (46,
    // 24) is its centre, well away from edges where colours could mix.
    expectNear(glPixel(46, 24), pkg::kTopLeft, "flag at rest, upper left");
    expectNear(glPixel(54, 16), pkg::kBottomRight, "flag at rest, lower right");
    // This is the centre of the place where the turned flag will stand. Finding it black now shows
    // that the later colours there come from the action.
    expectNear(glPixel(30, 40), black, "nothing above the node yet");

    ASSERT_NE(actions->runAction(json("Wave"), node, "", 0.0f, false), nullptr);
    // The action has changed the animation state but the picture follows only with a new frame.
    // The track was cleared before "turn" was set, so there is no earlier entry to blend from and
    // this frame shows the full 90 degrees.
    frame();
    // Turned by 90 degrees the flag stands above the node, 22..38 x 32..48, its image turned too.
    expectNear(glPixel(46, 24), black, "the old place is empty");
    expectNear(glPixel(54, 16), black, "the old place is empty");
    // Turned a quarter anticlockwise: its right half on top, its upper left at the lower left.
    expectNear(glPixel(34, 44), pkg::kBottomRight, "turned flag, upper right");
    expectNear(glPixel(26, 44), pkg::kTopRight, "turned flag, upper left");
    // A quarter turn takes an offset (x, y) from the node to (-y, x). The upper left sample (46,
    // 24) is (16, 4) from (30, 20), which becomes (-4, 16) and so (26, 36).
    expectNear(glPixel(26, 36), pkg::kTopLeft, "turned flag, lower left");
    EXPECT_TRUE(node->getAnimationState()->getCurrent(0)->getLoop());
    // The animation goes on looping in the skeleton although the action that set it is finished
    // and no longer registered.
    EXPECT_TRUE(actions->getActiveActions().empty());
}

}  // namespace
