/*
 * Feeds touch states straight into NodeTouch and checks who is told what, in which order and with
 * which data. The fixture hangs each area it makes under a recording parent, and a second recorder
 * can stand in as the screen. Both write to one shared inbox, so the order across receivers can be
 * compared as well. The delegate lookup and the effect player are static hooks, which is why they
 * are reset around each test. Hit testing, sizes, flags, registration and cloning are checked
 * directly on the node.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"
#include "TextCount.h"
#include "Widgets/NodeTouch.h"

using nlohmann::json;

namespace {

// One delivered activity. Entries are appended as they arrive, so their order in the inbox is the
// order of delivery.
struct Received {
    std::string receiver;
    std::string activity;
    std::string node;
    std::string detail; // the touch state, the JSON value, or the arguments joined by "|"
};

using Inbox = std::vector<Received>;

// Receives activities and writes them down in the kind of data each sender gives.
class Receiver : public NodeBase {
public:
    // The kind of data the receiver asks for. It has to match what the sender under test delivers:
    // touches for entries, JSON for generated activities, texts for a touch handler.
    enum class Data { Touch, Json, Arguments };
    Receiver(std::string who, std::shared_ptr<Inbox> inbox) : who(std::move(who)), inbox(std::move(inbox)) {}

    void handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data) override {
        std::string detail;
        // When the requested kind is not available the pointer is null and the detail stays empty,
        // yet the activity is still recorded below. A wrong payload therefore shows up as a
        // missing detail, not as a missing delivery.
        if (expect == Data::Touch) {
            if (const TouchInformation* touch = data.expectTouch(activity, who))
                detail = touch->touchStateToString();
        } else if (expect == Data::Json) {
            if (const json* value = data.expectJSON(activity, who))
                detail = value->dump();
        } else if (const std::vector<std::string>* arguments = data.expectTexts(activity, who)) {
            // The bar follows each argument, so "sword" and "3" become "sword|3|" and an empty
            // list stays an empty string.
            for (const auto& argument : *arguments)
                detail += argument + "|";
        }
        inbox->push_back({who, activity, node ? node->getName() : "", detail});
    }

    // Touch suits the parent in all these tests; the screen is switched where a test sends it JSON
    // or arguments.
    Data expect = Data::Touch;

private:
    std::string who;
    std::shared_ptr<Inbox> inbox;
};

// A parent that reports no sprite at all.
class SizelessParent : public NodeBase {
public:
    // Gives an area of size zero nothing to copy, for the case where the parent's size must not be
    // taken over.
    zcore::Size getSpriteSize() const override { return zcore::Size(0.0f, 0.0f); }
};

// A controller whose camera maps pixel (px, py) of a 1024 x 1024 view to world
// (px - 512, 512 - py), exactly; touch areas hang under a receiving parent.
class NodeTouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera->setViewportSize(zcore::Size(1024.0f, 1024.0f));
        camera->setCurrentTransform(ZPTransformState{1024.0f, 1024.0f, 50.0f, 1.0f, 0.0f, 0.0f});
        controller->setTransform(camera);
        parent->setName("Widget");
        parent->setParent(std::weak_ptr<NodeBase>(controller->getRootNode()));
        // Each test starts without a screen and without a player; those that need one install it
        // themselves.
        ZPNodeController::setDelegateLookup(nullptr);
        NodeTouch::setEffectPlayer(nullptr);
    }
    // The installed lambdas refer to this fixture or to a test's local variables, so the static
    // hooks must not keep them beyond the test.
    void TearDown() override {
        ZPNodeController::setDelegateLookup(nullptr);
        NodeTouch::setEffectPlayer(nullptr);
    }

    // Takes an area through construction, setup under the parent, positioning and the loaded
    // notification. The description is passed twice because both the constructor and the setup
    // receive it. An area with touch entries is listed with the controller's touch controller by
    // the time this returns.
    std::shared_ptr<NodeTouch> make(const json& description, const std::string& name = "Area") {
        auto node = std::make_shared<NodeTouch>(description, name, nullptr, "", "");
        std::weak_ptr<NodeBase> weakParent = parent;
        node->setupWithParent(description, weakParent);
        node->updatePosition();
        node->onClusterLoaded();
        return node;
    }

    // Answers with the same screen for whichever controller asks. Call it inside the test, since
    // SetUp clears the lookup.
    void installDelegate() {
        ZPNodeController::setDelegateLookup([this](const ZPNodeController&) { return std::static_pointer_cast<NodeDelegate>(screen); });
    }

    // Hands the touch directly to the node, past the touch controller and the hit test, so no
    // coordinates are needed. The numbers used below are 0 down, 1 move, 2 up, 3 long down, 6
    // cancel and 7 long cancel.
    static void send(NodeTouch& node, int state) {
        TouchInformation info;
        info.touchState = state;
        node.handleWithTouchInfo(info);
    }

    // Flattens the inbox to "receiver:activity:detail". The node name is left out, so tests that
    // care about it read the inbox itself.
    std::vector<std::string> activities() const {
        std::vector<std::string> out;
        for (const auto& r : *inbox)
            out.push_back(r.receiver + ":" + r.activity + ":" + r.detail);
        return out;
    }

    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    std::shared_ptr<ZPOpenGLTransformation> camera = std::make_shared<ZPOpenGLTransformation>();
    // Must stay declared before the two receivers: members are initialised in declaration order,
    // and both receivers copy this pointer.
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    std::shared_ptr<Receiver> parent = std::make_shared<Receiver>("parent", inbox);
    std::shared_ptr<Receiver> screen = std::make_shared<Receiver>("screen", inbox);
};

} // namespace

TEST_F(NodeTouchTest, TypeDefaultsAndKeysReadBack) {
    auto node = make(json::object());
    EXPECT_EQ(node->getType(), "NodeTouch");
    EXPECT_TRUE(node->amIOfType("NodeTouch"));
    EXPECT_TRUE(node->amIOfType("NodeBase"));
    EXPECT_FALSE(node->getRenderEnabled());
    EXPECT_FALSE(node->getScaleForPPM());
    EXPECT_EQ(node->getSprite(), "1x1");
    EXPECT_EQ(node->getValueTypeForKey("MaxFingerTravel"), NodeBase::ValueTypeVec3);

    // A null here means the key is known but nothing was configured. The sound is off and the
    // travel is 1000 on each axis until a description says otherwise.
    const std::vector<std::pair<std::string, json>> defaults = {
        {"Width", 10.0},        {"Height", 10.0},       {"TouchEnabled", true},
        {"SoundEnabled", false}, {"Sensitivity", 40.0}, {"LongTouchTime", 1.5},
        {"MaxFingerTravel", {{"X", 1000.0}, {"Y", 1000.0}, {"Z", 1000.0}}},
        {"Actions", nullptr},   {"TouchEvents", nullptr}, {"GenerateActivity", nullptr}};
    for (const auto& [key, value] : defaults)
        EXPECT_EQ(node->getJSONValueForKey(key), value) << key;

    // The js delimiter is needed because the handler's value ends in a parenthesis and a quote,
    // which would close a plain raw string.
    const json set = json::parse(R"js({"Width":50,"Height":30,"Circular":true,"TouchEnabled":false,"SoundEnabled":true,
                                       "Sensitivity":12.5,"LongTouchTime":0.25,"MaxFingerTravel":[1,2,3],
                                       "TouchHandler":"Delegate.go(a)","Actions":{"TouchUp":{"Type":"Fade"}},
                                       "TouchEvents":{"All":"ev"},"GenerateActivity":"tap"})js");
    // True says that the key was recognised, not that the value was accepted; the test for wrongly
    // typed values gets true as well.
    for (const auto& [key, value] : set.items())
        EXPECT_TRUE(node->setNodeValue(value, key)) << key;
    EXPECT_EQ(node->getJSONValueForKey("Width"), 50.0);
    EXPECT_EQ(node->getJSONValueForKey("Height"), 30.0);
    EXPECT_TRUE(node->getCircular());
    EXPECT_EQ(node->getJSONValueForKey("TouchEnabled"), false);
    // Travel may be given as an array but reads back as an object with X, Y and Z.
    EXPECT_EQ(node->getJSONValueForKey("MaxFingerTravel"), (json{{"X", 1.0}, {"Y", 2.0}, {"Z", 3.0}}));
    EXPECT_EQ(node->getTouchHandler(), "Delegate.go(a)");
    EXPECT_EQ(node->getJSONValueForKey("Actions"), set["Actions"]);
    EXPECT_EQ(node->getJSONValueForKey("GenerateActivity"), "tap");
}

// Downloaded descriptions may hold anything: a wrongly typed value is reported and the field
// keeps what it had.
TEST_F(NodeTouchTest, WronglyTypedValuesAreReportedAndChangeNothing) {
    auto node = make({{"Width", 50}, {"TouchEvents", {{"All", "ev"}}}, {"TouchHandler", "Delegate.go(a)"}});
    // Types are not converted into each other: 1 and 0 are no booleans, and true is no number. The
    // second Width entry is a number, but 1e300 is beyond the range of a float (about 3.4e38) and
    // is refused too.
    const std::vector<std::pair<std::string, json>> bad = {
        {"Width", "wide"},         {"Height", json::array()}, {"Sensitivity", true},
        {"LongTouchTime", nullptr}, {"Circular", 1},          {"TouchEnabled", "yes"},
        {"SoundEnabled", 0},       {"MaxFingerTravel", 5},    {"TouchHandler", 7},
        {"Actions", "run"},        {"TouchEvents", 3},        {"GenerateActivity", 4.5},
        {"Width", 1e300}};
    for (const auto& [key, value] : bad) {
        // Read anew for each case, so the comparison holds whatever value the field had at that
        // point.
        const json before = node->getJSONValueForKey(key);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(node->setNodeValue(value, key)) << key;
        const std::string out = testing::internal::GetCapturedStdout();
        // Exactly one report per bad value, naming the key.
        EXPECT_EQ(zptest::countOf(out, "NodeTouch setNodeValue: Invalid value for key " + key + "."), 1u) << key;
        EXPECT_EQ(node->getJSONValueForKey(key), before) << key;
    }
    // After the whole run the values from the description are still in place, including the width
    // that was attacked twice.
    EXPECT_FLOAT_EQ(node->getWidth(), 50.0f);
    EXPECT_TRUE(node->touchEnabled);
    EXPECT_EQ(node->getTouchHandler(), "Delegate.go(a)");
}

TEST_F(NodeTouchTest, FlagsFollowTheEntriesOfActionsAndTouchEvents) {
    struct Case {
        const char* name;
        json description;
        bool touches, moves, longTouches, longMoves;
    };
    // The presence of an entry counts, not its content: an empty object or the number 1 is enough.
    // A group entry switches on moves as well, up or down alone does not, and cancel entries alone
    // switch on nothing. In "mixed", TouchUp from Actions gives touches without moves, while
    // TouchLongMove from TouchEvents gives both long flags.
    const std::vector<Case> cases = {
        {"nothing", json::object(), false, false, false, false},
        {"all events", json::parse(R"({"TouchEvents":{"All":"e"}})"), true, true, false, false},
        {"move action", json::parse(R"({"Actions":{"TouchMove":{}}})"), true, true, false, false},
        {"up only", json::parse(R"({"TouchEvents":{"TouchUp":"e"}})"), true, false, false, false},
        {"down action", json::parse(R"({"Actions":{"TouchDown":{}}})"), true, false, false, false},
        {"all long", json::parse(R"({"TouchEvents":{"AllLong":"e"}})"), false, false, true, true},
        {"long up", json::parse(R"({"Actions":{"TouchLongUp":{}}})"), false, false, true, false},
        {"long down", json::parse(R"({"TouchEvents":{"TouchLongDown":"e"}})"), false, false, true, false},
        {"long move", json::parse(R"({"TouchEvents":{"TouchLongMove":"e"}})"), false, false, true, true},
        {"cancels only", json::parse(R"({"TouchEvents":{"TouchCancel":"e","TouchLongCancel":"e"}})"), false, false, false, false},
        {"handler", json::parse(R"js({"TouchHandler":"Delegate.go()"})js"), true, false, false, false},
        {"activity text", json::parse(R"({"GenerateActivity":"go"})"), true, false, false, false},
        {"empty activity list", json::parse(R"({"GenerateActivity":[]})"), false, false, false, false},
        {"empty activity object", json::parse(R"({"GenerateActivity":{}})"), false, false, false, false},
        {"mixed", json::parse(R"({"Actions":{"TouchUp":1},"TouchEvents":{"TouchLongMove":"e"}})"), true, false, true, true},
    };
    for (const auto& c : cases) {
        auto node = make(c.description);
        EXPECT_EQ(node->getHandlesTouches(), c.touches) << c.name;
        EXPECT_EQ(node->getHandlesTouchMove(), c.moves) << c.name;
        EXPECT_EQ(node->getHandlesLongTouches(), c.longTouches) << c.name;
        EXPECT_EQ(node->getHandlesLongTouchMove(), c.longMoves) << c.name;
    }

    // Replacing the activities at run time recomputes the flags.
    auto node = make(json::object());
    node->setGenerateActivity({{"pick", 3}});
    EXPECT_TRUE(node->getHandlesTouches());
    // Nothing else is configured on this area, so removing the activities has to take the touch
    // flag with them.
    node->setGenerateActivity(nullptr);
    EXPECT_FALSE(node->getHandlesTouches());
}

TEST_F(NodeTouchTest, HitTestGoesThroughTheCameraAndTheCircle) {
    // World centre (100, 50), 100 x 50: pixels x 562..662, y 437..487.
    auto node = make({{"Width", 100}, {"Height", 50}});
    // The position is changed behind the node's back after make() has already placed it, so
    // updatePosition must run again before the hit test.
    node->getTransformation().position = zcore::Vec3(100.0f, 50.0f, 0.0f);
    node->updatePosition();
    struct Case {
        float px, py;
        bool rectangle, circle;
    };
    // The ellipse has half axes 50 and 25. Pixel (567, 440) is world (55, 72), an offset of (-45,
    // 22), and 0.81 + 0.77 exceeds 1. At (662, 462) the sum is exactly 1: the rectangle includes
    // its edge, the ellipse does not. The mirrored point is world (-100, -50) and would hit if
    // both signs were swapped.
    const std::vector<Case> cases = {
        {612, 462, true, true},   // centre
        {567, 440, true, false},  // inside the corner, outside the ellipse
        {662, 462, true, false},  // exactly on the ellipse
        {661, 462, true, true},   // just inside it
        {612, 438, true, true},   // near the top edge
        {672, 462, false, false}, // right of the area
        {612, 492, false, false}, // below it (pixel y runs down)
        {412, 562, false, false}, // the mirrored point
    };
    for (const auto& c : cases) {
        node->setNodeValue(false, "Circular");
        EXPECT_EQ(node->verifyWithXY(c.px, c.py), c.rectangle) << c.px << "," << c.py;
        node->setNodeValue(true, "Circular");
        EXPECT_EQ(node->verifyWithXY(c.px, c.py), c.circle) << c.px << "," << c.py;
    }

    // The centre pixel hits in both shapes, so each refusal below comes from the one condition
    // just changed. Each is restored before the next; the controller goes last because it is not
    // put back.
    node->touchEnabled = false;
    EXPECT_FALSE(node->verifyWithXY(612, 462));
    node->touchEnabled = true;
    node->setStopOutOfBoundsRendering(true);
    EXPECT_FALSE(node->verifyWithXY(612, 462));
    node->setStopOutOfBoundsRendering(false);
    node->setController(std::weak_ptr<ZPNodeController>());
    EXPECT_FALSE(node->verifyWithXY(612, 462));
}

// Turning 100 x 50 by 90 degrees swaps the sides. Around the centre (10, 20) the box then runs
// from 10 - 25 = -15 and 20 - 50 = -30, so the origin is the corner with the smallest coordinates.
TEST_F(NodeTouchTest, BoundingRectangleSpansTheTransformedCorners) {
    auto node = make({{"Width", 100}, {"Height", 50}});
    node->getTransformation().position = zcore::Vec3(10.0f, 20.0f, 0.0f);
    node->getTransformation().rotation = zcore::Vec3(0.0f, 0.0f, 90.0f);
    node->updatePosition();
    const zcore::Rect box = node->getRenderBoundingRect();
    EXPECT_NEAR(box.origin.x, -15.0f, 1e-3);
    EXPECT_NEAR(box.origin.y, -30.0f, 1e-3);
    EXPECT_NEAR(box.size.width, 50.0f, 1e-3);
    EXPECT_NEAR(box.size.height, 100.0f, 1e-3);
}

// Backward movement counts as 0 and overshoot as 1. With a travel of zero a plain division would
// give infinity or NaN; instead a movement of 10 gives 1 and no movement gives 0.
TEST(NodeTouchFingerTravel, FractionIsClampedToZeroToOne) {
    const std::vector<std::tuple<float, float, float>> cases = {
        {30, 60, 0.5f}, {-5, 60, 0.0f}, {90, 60, 1.0f}, {60, 60, 1.0f}, {0, 60, 0.0f}, {10, 0, 1.0f}, {0, 0, 0.0f}};
    for (const auto& [moved, travel, expected] : cases)
        EXPECT_FLOAT_EQ(NodeTouch::getFingerMovedDeltaPercent(moved, travel), expected) << moved << "/" << travel;
}

TEST_F(NodeTouchTest, GroupEntryRunsBeforeTheStateEntry) {
    auto node = make({{"TouchEvents", {{"All", "group"}, {"TouchDown", "down"}, {"AllLong", "long"}, {"TouchCancel", "cancel"}}}});
    for (int state : {0, 1, 2, 6, 3, 7})
        send(*node, state);
    // Six touches give eight deliveries, because down and cancel have both a group entry and their
    // own. The long cancel has no entry of its own and is still covered by AllLong.
    EXPECT_EQ(activities(), (std::vector<std::string>{
                                "parent:group:TouchDown", "parent:down:TouchDown", "parent:group:TouchMove",
                                "parent:group:TouchUp", "parent:group:TouchCancel", "parent:cancel:TouchCancel",
                                "parent:long:TouchLongDown", "parent:long:TouchLongCancel"}));
}

TEST_F(NodeTouchTest, ScreenIsOfferedEachActivityBeforeTheParent) {
    installDelegate();
    auto node = make({{"TouchEvents", {{"TouchDown", "down"}}}});
    send(*node, 0);
    ASSERT_EQ(inbox->size(), 2u);
    // Being offered the activity first does not let the screen swallow it: the parent receives the
    // same activity with the same touch.
    EXPECT_EQ(activities(), (std::vector<std::string>{"screen:down:TouchDown", "parent:down:TouchDown"}));
    // Receivers see the touch area, not the widget, as the node.
    EXPECT_EQ((*inbox)[0].node, "Area");
    EXPECT_EQ((*inbox)[1].node, "Area");
}

TEST_F(NodeTouchTest, GeneratedActivitiesReplaceTheTouchUpEntriesWhileAScreenExists) {
    const json events = {{"All", "group"}, {"TouchUp", "up"}};
    struct Case {
        const char* name;
        json activities;
        std::vector<std::string> expected;
    };
    // The object lists b first but arrives as a, then b, since this JSON type keeps its keys
    // sorted. Its values travel as data, with text quoted by dump(). Array items and a single text
    // have no value and carry null, and the number 5 in the array is skipped because it is no
    // activity name.
    const std::vector<Case> cases = {
        {"object", {{"b", 2}, {"a", "x"}}, {"screen:a:\"x\"", "screen:b:2"}},
        {"array", {"one", 5, "two"}, {"screen:one:null", "screen:two:null"}},
        {"text", "solo", {"screen:solo:null"}},
    };
    for (const auto& c : cases) {
        inbox->clear();
        installDelegate();
        screen->expect = Receiver::Data::Json;
        auto node = make({{"TouchEvents", events}, {"GenerateActivity", c.activities}});
        send(*node, 2);
        EXPECT_EQ(activities(), c.expected) << c.name;

        // Without a screen the entries run as usual.
        inbox->clear();
        // The same node is touched again after the lookup is cleared, so the screen must be looked
        // up at each touch and not remembered from loading.
        ZPNodeController::setDelegateLookup(nullptr);
        send(*node, 2);
        EXPECT_EQ(activities(), (std::vector<std::string>{"parent:group:TouchUp", "parent:up:TouchUp"})) << c.name;
    }
}

TEST_F(NodeTouchTest, SoundPlaysOnlyForGeneratedActivitiesWithSoundEnabled) {
    installDelegate();
    screen->expect = Receiver::Data::Json;
    std::vector<std::string> played;
    NodeTouch::setEffectPlayer([&played](const std::string& id) { played.push_back(id); });
    // The package type becomes the first part of the sound id, so a distinct value shows that it
    // is read from the product manager.
    ZPProductManager::sharedManager()->menuPackageType = "Menu";

    auto loud = make({{"GenerateActivity", "go"}, {"SoundEnabled", true}});
    auto quiet = make({{"GenerateActivity", "go"}});
    // The touch-down must stay silent and the quiet area must not play on its touch-up, which
    // leaves the loud area's touch-up as the single entry.
    send(*loud, 0);
    send(*loud, 2);
    send(*quiet, 2);
    EXPECT_EQ(played, (std::vector<std::string>{"Menu+Default+ButtonTouch.wav"}));
}

TEST_F(NodeTouchTest, TouchHandlerCallsTheScreenWithItsArguments) {
    installDelegate();
    screen->expect = Receiver::Data::Arguments;
    // The quoted first item becomes the activity and the rest become its arguments, without the
    // blanks after the commas. The configured TouchUp entry must not reach the parent, because the
    // handler takes its place.
    auto node = make({{"TouchHandler", "Delegate('buyItem', sword, 3)"}, {"TouchEvents", {{"TouchUp", "up"}}}});
    send(*node, 2);
    EXPECT_EQ(activities(), (std::vector<std::string>{"screen:buyItem:sword|3|"}));
    EXPECT_EQ(inbox->front().node, "Area");

    inbox->clear();
    // Text that cannot be read as a call still reaches the screen, with an empty activity name and
    // no arguments.
    auto odd = make({{"TouchHandler", "not a call"}});
    send(*odd, 2);
    EXPECT_EQ(activities(), (std::vector<std::string>{"screen::"}));
}

TEST_F(NodeTouchTest, MissingReceiversAndDelegatesAreReported) {
    auto node = make({{"TouchEvents", {{"TouchDown", "down"}}}});
    TouchInformation info;
    testing::internal::CaptureStdout();
    // Both calls get a null receiver on purpose. Each has to report it once and deliver nothing,
    // and the event call also answers false.
    EXPECT_FALSE(node->handleTouchEvent("down", info, nullptr));
    node->handleGenerateActivity("go", nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(zptest::countOf(out, "NodeTouch handleTouchEvent: Expected an invalid node to handle a touch event."), 1u);
    EXPECT_EQ(zptest::countOf(out, "NodeTouch handleGenerateActivity: Attempted to generate an activity with an empty delegate."),
              1u);
    EXPECT_TRUE(inbox->empty());
}

TEST_F(NodeTouchTest, SpecifierListSendsEachPairToTheNodesItNames) {
    auto target = std::make_shared<Receiver>("target", inbox);
    // The target is a child of the root, not of the area or its parent, so finding it by name has
    // to reach outside the area's own branch.
    target->setParent(std::weak_ptr<NodeBase>(controller->getRootNode()));
    std::weak_ptr<NodeBase> root = controller->getRootNode();
    target->setupWithParent(json::object(), root);
    target->setName("Target");

    // The list is read in pairs of "@node" and activity. The first pair is delivered, the second
    // names a node that does not exist, and the last "@Target" has no activity to go with it. The
    // whole list yields one report.
    auto node = make({{"TouchEvents", {{"TouchDown", {"@Target", "first", "@Nobody", "second", "@Target"}}}}});
    testing::internal::CaptureStdout();
    send(*node, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(activities(), (std::vector<std::string>{"target:first:TouchDown"}));
    EXPECT_EQ(zptest::countOf(out, "NodeTouch iterateAndHandleTouchEvents"), 1u);

    inbox->clear();
    // An activity that is not text ends the processing: the pair after it is well formed, yet
    // "late" must not arrive.
    node->setNodeValue({{"TouchDown", {"@Target", 5, "@Target", "late"}}}, "TouchEvents");
    testing::internal::CaptureStdout();
    send(*node, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(inbox->empty());
}

TEST_F(NodeTouchTest, RegistersWhenLoadedAndLeavesWhenItsParentShutsDown) {
    auto touches = controller->getTouchController();
    auto node = make({{"TouchEvents", {{"All", "e"}}}});
    // A reference to the controller's own list, so the second search sees the removal without
    // fetching it again.
    const auto& list = touches->getTouchableObjects();
    EXPECT_NE(std::find(list.begin(), list.end(), node), list.end());
    node->onParentShutdown();
    EXPECT_EQ(std::find(list.begin(), list.end(), node), list.end());
}

// One zero side is enough to make both follow the parent: 200 x 2 = 400 wide and 80 x 0.5 = 40
// high, which also replaces the configured height of 30. The sizes are taken over while time
// advances, and the out-of-bounds flag is cleared along the way.
TEST_F(NodeTouchTest, ZeroSizeFollowsTheParentsScaledSprite) {
    parent->setOverrideDimensions(zcore::Size(200.0f, 80.0f));
    parent->getTransformation().scale = zcore::Vec3(2.0f, 0.5f, 1.0f);
    auto node = make({{"Width", 0}, {"Height", 30}});
    node->setStopOutOfBoundsRendering(true);
    node->advanceByTime(0.016f);
    EXPECT_FLOAT_EQ(node->getWidth(), 400.0f);
    EXPECT_FLOAT_EQ(node->getHeight(), 40.0f);
    EXPECT_FALSE(node->getStopOutOfBoundsRendering());

    auto sizeless = std::make_shared<SizelessParent>();
    sizeless->setParent(std::weak_ptr<NodeBase>(controller->getRootNode()));
    // Built by hand because make() would hang it under the fixture's parent. As this parent
    // reports no size, the width stays 0 and the height keeps its default of 10 instead of
    // dropping to 0.
    auto child = std::make_shared<NodeTouch>(json{{"Width", 0}}, "Child", nullptr, "", "");
    std::weak_ptr<NodeBase> weakSizeless = sizeless;
    child->setupWithParent(json{{"Width", 0}}, weakSizeless);
    child->advanceByTime(0.016f);
    EXPECT_FLOAT_EQ(child->getWidth(), 0.0f);
    EXPECT_FLOAT_EQ(child->getHeight(), 10.0f);
}

TEST_F(NodeTouchTest, ReassigningSizesStartsFromTheDefaults) {
    auto node = make({{"Width", 70}, {"MaxFingerTravel", {{"X", 4}, {"Y", 5}, {"Z", 6}}}});
    node->setNodeValue(90, "Height");
    node->setNodeValue(11, "Width");
    // Sizes are rebuilt from the description, not from later changes: the width returns from 11 to
    // the described 70, and the height, which the description lacks, drops from 90 to the default
    // 10.
    node->reassignTransformationData();
    EXPECT_FLOAT_EQ(node->getWidth(), 70.0f);
    EXPECT_FLOAT_EQ(node->getHeight(), 10.0f);
    EXPECT_EQ(node->getJSONValueForKey("MaxFingerTravel"), (json{{"X", 4.0}, {"Y", 5.0}, {"Z", 6.0}}));

    auto plain = make(json::object());
    plain->reassignTransformationData();
    // Without a described travel the reset leaves 0 on each axis, not the 1000 that a fresh area
    // reports.
    EXPECT_EQ(plain->getJSONValueForKey("MaxFingerTravel"), (json{{"X", 0.0}, {"Y", 0.0}, {"Z", 0.0}}));
}

TEST_F(NodeTouchTest, CloneKeepsTheTouchSetupButNotShapeSoundOrGeneratedActivities) {
    auto node = make({{"Width", 60},
                      {"Height", 20},
                      {"Circular", true},
                      {"SoundEnabled", true},
                      {"Sensitivity", 15},
                      {"LongTouchTime", 0.5},
                      {"MaxFingerTravel", {7, 8, 9}},
                      {"TouchHandler", "Delegate.go(a)"},
                      {"TouchEvents", {{"AllLong", "e"}}},
                      {"GenerateActivity", "go"}});
    // Changed on the live node after loading, so the clone has to copy the current member and not
    // just read the description again.
    node->touchEnabled = false;
    auto copy = std::dynamic_pointer_cast<NodeTouch>(node->cloneNode());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getWidth(), 60.0f);
    EXPECT_FLOAT_EQ(copy->getHeight(), 20.0f);
    EXPECT_FALSE(copy->touchEnabled);
    EXPECT_FLOAT_EQ(copy->getSensitivity(), 15.0f);
    EXPECT_FLOAT_EQ(copy->getLongTouchTime(), 0.5f);
    EXPECT_EQ(copy->getJSONValueForKey("MaxFingerTravel"), (json{{"X", 7.0}, {"Y", 8.0}, {"Z", 9.0}}));
    EXPECT_EQ(copy->getTouchHandler(), "Delegate.go(a)");
    EXPECT_EQ(copy->getTouchEvents(), node->getTouchEvents());
    EXPECT_FALSE(copy->getCircular());
    EXPECT_FALSE(copy->getSoundEnabled());
    EXPECT_TRUE(copy->getGenerateActivity().is_null());
    // The copied events hold just AllLong and the generated activity is gone, so the handler is
    // the one thing left that makes the copy handle ordinary touches.
    EXPECT_TRUE(copy->getHandlesTouches()); // the handler still counts
    EXPECT_TRUE(copy->getHandlesLongTouchMove());
    const auto& list = controller->getTouchController()->getTouchableObjects();
    // The copy is registered for touches by cloning alone; the test never sends it the loaded
    // notification.
    EXPECT_NE(std::find(list.begin(), list.end(), copy), list.end());
}
