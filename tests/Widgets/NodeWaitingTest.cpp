/*
 * Checks the waiting spinner node: its type names, alpha mirroring, cloning, dismissal, the JSON
 * actions it builds, its size and its drawing. The helpers make a panel and a spinner under it and
 * call the spinner's load by hand; the tests then move time on, either on the spinner alone or
 * through a node controller. Without a controller a dismissal changes only the spinner's own
 * state, while with one the spin and the fly-away run as actions in the action controller. Two
 * tests install hooks shared by the whole process, the sprite size lookup and the sprite batch
 * flush, and reset them to null at their end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "HeadlessGL.h"
#include "Rendering/ZPOpenGLManager.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeWaiting.h"

using json = nlohmann::json;

namespace {

using NodePtr = std::shared_ptr<NodeBase>;

// The panel gets no parent, so the returned pointer is its only owner. The orphan case relies on
// this: resetting that pointer has to destroy the panel.
NodePtr makeParent(float alpha)
{
    return ZPNodeFactory::create<NodeBase>(json{{"Color", {1.0, 1.0, 1.0, alpha}}}, "Panel", nullptr, "", "", {});
}

std::shared_ptr<NodeWaiting> makeSpinner(const NodePtr& parent, const json& data)
{
    auto node = ZPNodeFactory::create<NodeWaiting>(data, "Spinner", nullptr, "", "", parent);
    // The load is when the spinner takes the alpha of its Color as its mirroring factor, so it
    // must run before the first frame.
    node->onClusterLoaded();
    return node;
}

// Four different components, so a mixed-up channel shows in the checks. The alpha of 0.5 is the
// factor the parent's alpha is multiplied by.
const json kMirroring = json::parse(R"({"Color":[0.2,0.4,0.6,0.5],"MirrorParentAlpha":true})");

} // namespace

TEST(NodeWaiting, IsAWaitingNodeAndAPlainNode)
{
    NodeWaiting node(json::object(), "Spinner", nullptr, "", "");
    EXPECT_EQ(node.getType(), "NodeWaiting");
    for (const char* type : {"NodeWaiting", "NodeDynamic", "NodeBase"})
        EXPECT_TRUE(node.amIOfType(type)) << type;
    // Names match whole and with their case: neither a lower-case form, a part of the name nor an
    // empty string counts.
    for (const char* type : {"nodewaiting", "Waiting", "NodeTouch", ""})
        EXPECT_FALSE(node.amIOfType(type)) << type;
}

TEST(NodeWaiting, MirrorsTheParentsAlphaScaledByItsOwn)
{
    NodePtr parent = makeParent(0.4f);
    auto spinner = makeSpinner(parent, kMirroring);
    EXPECT_TRUE(spinner->getMirrorParentAlpha());
    EXPECT_FLOAT_EQ(spinner->getBaseAlpha(), 0.5f);
    // One frame under a parent of alpha 0.4 gives 0.4 x 0.5 = 0.2. Only the alpha is replaced;
    // red, green and blue stay as given.
    spinner->advanceByTime(0.016f);
    const zcore::Vec4 c = spinner->getColor();
    EXPECT_FLOAT_EQ(c.x, 0.2f);
    EXPECT_FLOAT_EQ(c.y, 0.4f);
    EXPECT_FLOAT_EQ(c.z, 0.6f);
    EXPECT_FLOAT_EQ(c.w, 0.2f);

    // Repeated frames do not compound: the factor is the alpha taken at load.
    parent->setColor(zcore::Vec4(1, 1, 1, 1));
    // With the parent now at 1 the result is 1 x 0.5 = 0.5 after each frame. A factor read from
    // the current colour would start from the 0.2 of the earlier frame.
    spinner->advanceByTime(0.016f);
    spinner->advanceByTime(0.016f);
    EXPECT_FLOAT_EQ(spinner->getColor().w, 0.5f);
}

TEST(NodeWaiting, LeavesItsAlphaAloneWhenNotMirroringDismissedOrOrphaned)
{
    struct Case {
        const char* what;
        json data;
        // Both flags take effect after the first frame, so each case starts from a spinner that
        // has already run under a living parent.
        bool dismiss;
        bool dropParent;
    };
    const std::vector<Case> cases = {
        {"mirroring off", json::parse(R"({"Color":[0.2,0.4,0.6,0.5]})"), false, false},
        {"mirroring with a wrong-typed value", json::parse(R"({"Color":[0.2,0.4,0.6,0.5],"MirrorParentAlpha":"yes"})"),
         false, false},
        {"dismissed", kMirroring, true, false},
        {"parent gone", kMirroring, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NodePtr parent = makeParent(1.0f);
        std::shared_ptr<NodeWaiting> spinner;
        ASSERT_NO_THROW(spinner = makeSpinner(parent, c.data));
        spinner->advanceByTime(0.016f);
        // Under a fully opaque parent every case shows its own alpha.
        EXPECT_FLOAT_EQ(spinner->getColor().w, 0.5f);
        if (c.dismiss)
            spinner->dismissAndRemove();
        // A spinner that still mirrored would drop to 0.1 x 0.5 = 0.05 in the next frame, far from
        // the expected 0.5.
        parent->setColor(zcore::Vec4(1, 1, 1, 0.1f));
        if (c.dropParent) {
            // The weak pointer proves that the panel is really destroyed. If the spinner kept its
            // parent alive, this case would test nothing.
            std::weak_ptr<NodeBase> gone = parent;
            parent.reset();
            ASSERT_TRUE(gone.expired());
        }
        spinner->advanceByTime(0.016f);
        EXPECT_FLOAT_EQ(spinner->getColor().w, 0.5f);
        EXPECT_FLOAT_EQ(spinner->getColor().x, 0.2f);
    }
}

TEST(NodeWaiting, ClonedTreesLeaveSpinnersOut)
{
    NodePtr parent = makeParent(1.0f);
    auto spinner = makeSpinner(parent, json::object());
    ZPNodeFactory::create<NodeBase>(json::object(), "Sibling", nullptr, "", "", parent);
    // This node hangs below the spinner, so it has to drop out of the copy together with it.
    ZPNodeFactory::create<NodeBase>(json::object(), "Nested", nullptr, "", "", spinner);

    EXPECT_EQ(spinner->cloneNode(), nullptr);
    // The spinner's own clone is null, and the tree copy has to skip it instead of adding an empty
    // child. Of the two direct children only one remains.
    NodePtr copy = parent->cloneTreeWithNewParent({});
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->getChildren().size(), 1u);
    EXPECT_EQ(copy->getChildren().front()->getName(), "Sibling");
}

TEST(NodeWaiting, DismissingWithoutAControllerRunsNothingAndLeavesTheSpinnerInPlace)
{
    NodePtr parent = makeParent(1.0f);
    auto spinner = makeSpinner(parent, kMirroring);
    spinner->dismissAndRemove();
    EXPECT_TRUE(spinner->isDismissing());
    // Mirroring ends with the dismissal, because a mirrored alpha written in each frame would
    // overwrite the fade.
    EXPECT_FALSE(spinner->getMirrorParentAlpha());
    EXPECT_EQ(spinner->getParent().lock(), parent);
    ASSERT_EQ(parent->getChildren().size(), 1u);

    // A second call is a no-op, also once mirroring is switched back on by hand.
    spinner->setMirrorParentAlpha(true);
    // The flag serves as a probe: a dismissal that ran again would switch mirroring off, so
    // finding it still on shows that the call returned early.
    spinner->dismissAndRemove();
    EXPECT_TRUE(spinner->getMirrorParentAlpha());
}

TEST(NodeWaiting, DismissingUnderAControllerKeepsTheTreeIntact)
{
    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    std::weak_ptr<NodeBase> root = controller->getRootNode();
    std::shared_ptr<NodeWaiting> spinner = ZPNodeFactory::createAndLoad<NodeWaiting>("", root, json::object());
    ASSERT_EQ(spinner->getController().lock(), controller);
    EXPECT_NO_THROW(spinner->dismissAndRemove());
    EXPECT_TRUE(spinner->isDismissing());
    // No time passes in this test, so the second call meets a fly-away that has started but not
    // finished.
    EXPECT_NO_THROW(spinner->dismissAndRemove());
}

TEST(NodeWaiting, SpinAndDismissActionsDescribeTheAnimation)
{
    const json spin = NodeWaiting::spinAction("Waiting_7", "Waiting_3");
    EXPECT_EQ(spin["ActionType"], "AnimateProperty");
    EXPECT_EQ(spin["Property"], "Transformation.Rotation");
    EXPECT_EQ(spin["Group"], "Waiting_3");
    EXPECT_EQ(spin["Nodes"], json::array({"Waiting_7"}));
    // The number type needs its own check, since reading the value as a double would also accept
    // an integer 60.
    EXPECT_TRUE(spin["Duration"].is_number_float());
    EXPECT_DOUBLE_EQ(spin["Duration"].get<double>(), 60.0);
    // 1080 degrees in 60 s are three full turns, or 18 degrees per second.
    EXPECT_DOUBLE_EQ(spin["Offset"]["Z"].get<double>(), 1080.0);

    const json dismiss = NodeWaiting::dismissAction("Waiting_7", "Waiting_3");
    ASSERT_TRUE(dismiss["Spawn"].is_array());
    // The three entries run side by side: the turn, the rise, and a nested list whose own steps
    // run one after the other.
    ASSERT_EQ(dismiss["Spawn"].size(), 3u);
    // The turn goes on at the same rate in the same group.
    EXPECT_EQ(dismiss["Spawn"][0], spin);
    const json& rise = dismiss["Spawn"][1];
    EXPECT_EQ(rise["Property"], "Transformation.Position");
    EXPECT_EQ(rise["Interpolator"], "IN_SFUp");
    EXPECT_DOUBLE_EQ(rise["Offset"]["Z"].get<double>(), 100.0);
    EXPECT_FALSE(rise.contains("Group"));
    // Fade, then removal, as a series.
    const json& series = dismiss["Spawn"][2];
    ASSERT_TRUE(series.is_array());
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0]["Property"], "Color");
    // The fade starts from a fixed 0.5, the alpha the last test finds halved to 0.25 midway.
    EXPECT_DOUBLE_EQ(series[0]["Start"]["A"].get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(series[0]["End"]["A"].get<double>(), 0.0);
    EXPECT_TRUE(series[0]["End"]["A"].is_number_float());
    EXPECT_EQ(series[1]["ActionType"], "RemoveNodes");
    for (const json& action : {rise, series[0], series[1]})
        EXPECT_EQ(action["Nodes"], json::array({"Waiting_7"}));
}

TEST(NodeWaiting, SizeComesFromItsDimensionsNotItsSprite)
{
    // Even a sprite the sprite sheets know does not size a spinner.
    NodeBase::setSpriteSizeLookup([](const std::string&, const std::string&) { return zcore::Size(64, 64); });
    struct Case {
        json data;
        float width;
        float height;
    };
    const std::vector<Case> cases = {
        {json::parse(R"({"Dimensions":{"Width":100,"Height":50},"Scale":{"X":2,"Y":2,"Z":1}})"), 200.0f,
         100.0f},
        {json::parse(R"({"Dimensions":{"Width":100,"Height":50}})"), 100.0f, 50.0f},
        {json{{"Sprite", "Spinner"}}, 1.0f, 1.0f},
        {json::object(), 1.0f, 1.0f},
    };
    NodePtr parent = makeParent(1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.dump());
        auto spinner = makeSpinner(parent, c.data);
        const zcore::Size size = spinner->getSpriteSize();
        EXPECT_FLOAT_EQ(size.width, c.width);
        EXPECT_FLOAT_EQ(size.height, c.height);
        const zcore::Rect box = spinner->getRenderBoundingRect();
        EXPECT_GT(box.size.width, 0.0f);
        EXPECT_GT(box.size.height, 0.0f);
    }
    // The lookup is static, so it would otherwise still answer in later tests.
    NodeBase::setSpriteSizeLookup(nullptr);
}

TEST(NodeWaiting, DrawingFlushesTheSpriteBatchFirst)
{
    zptest::HeadlessGL gl(64, 64);
    ASSERT_TRUE(gl.ok());
    int flushes = 0;
    // The hook holds a reference to a local counter, so it has to be cleared before this test
    // returns.
    ZPOpenGLManager::sharedManager()->setSpriteBatchFlush([&flushes] { ++flushes; });
    NodePtr parent = makeParent(1.0f);
    for (const json& data : {json::object(), json{{"Sprite", "Spinner"}}}) {
        auto spinner = makeSpinner(parent, data);
        spinner->renderSprite();
    }
    // One flush for each of the two spinners, with and without a sprite.
    EXPECT_EQ(flushes, 2);
    ZPOpenGLManager::sharedManager()->setSpriteBatchFlush(nullptr);
}

TEST(NodeWaiting, TheSpinTurnsThreeTimesAMinuteAndTheFlyAwayRemovesTheSpinnerOnce)
{
    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    ASSERT_TRUE(controller->getActionController());
    std::weak_ptr<NodeBase> root = controller->getRootNode();
    std::shared_ptr<NodeWaiting> spinner = ZPNodeFactory::createAndLoad<NodeWaiting>("", root, json::object());
    // Loading alone has started the spin, in a group that bears the spinner's name.
    ASSERT_TRUE(controller->getActionController()->getActiveActionInGroup(spinner->getName()));

    // 60 steps of 0.5 s make 30 s, half of the turn: 540 degrees, not wrapped at 360.
    for (int i = 0; i < 60; ++i)
        controller->advanceByTime(0.5f);
    EXPECT_NEAR(spinner->getTransformation().rotation.z, 540.0f, 0.5f) << "1080 degrees in 60 s";

    spinner->dismissAndRemove();
    const std::size_t running = controller->getActionController()->getActiveActions().size();
    spinner->dismissAndRemove();
    EXPECT_EQ(controller->getActionController()->getActiveActions().size(), running) << "a second call runs nothing";
    controller->advanceByTime(0.5f);
    EXPECT_GT(spinner->getTransformation().rotation.z, 540.0f) << "still turning";
    EXPECT_NEAR(spinner->getColor().w, 0.25f, 0.01f) << "half-way through the fade";
    EXPECT_FALSE(spinner->getParent().expired());
    // Together with the step above this makes 2.5 s, well past the fade of one second.
    for (int i = 0; i < 4; ++i)
        controller->advanceByTime(0.5f);
    // The controller still holds the root, so an expired parent means the spinner was detached.
    // The test's own pointer keeps the spinner itself alive.
    EXPECT_TRUE(spinner->getParent().expired()) << "removed after the fade";
    for (const std::shared_ptr<NodeBase>& child : controller->getRootNode()->getChildren())
        EXPECT_NE(child, spinner);
}
