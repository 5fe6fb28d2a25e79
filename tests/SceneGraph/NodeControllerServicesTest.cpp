/*
 * Checks the services that come with a node controller: the interpolation table and the action
 * controller. The table tests sample IN_SSUp through GetInterpolatedValue and compare it with its
 * formula. The action tests reach the action controller through a fresh node controller, store
 * data under a package name and read it back, then check what running, resetting and destroying
 * the owner do to it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Actions/ZPInterpolate.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

TEST(NodeControllerInterpolate, ClampsScalesAndBlendsNeighbouringSamples) {
    struct Case {
        float t;
        float expected;
    };
    // The 16 samples span 0 to 1 in 15 steps, so t = 1/15 hits sample 1 exactly. For t = 0.99 the
    // position is 14.85, which blends sample 14 (0.9890738) with sample 15 (1) at weight 0.85,
    // about 0.99836. Values outside the range clamp to the ends, and NaN counts as 0.
    const std::vector<Case> cases = {
        {-1.0f, 0.0f},
        {0.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {1.0f / 15.0f, 0.0109262f},
        {0.5f, 0.5f},
        {0.99f, 0.9890738f + (1.0f - 0.9890738f) * (0.99f * 15.0f - 14.0f)},
        {1.0f, 1.0f},
        {7.0f, 1.0f},
        {std::numeric_limits<float>::infinity(), 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ZPInterpolate::GetInterpolatedValue(c.t, IN_SSUp), c.expected, 1e-4f) << c.t;
}

// The camera eases by this table, which must be the smooth cosine rise it stands for.
TEST(NodeControllerInterpolate, SmoothRiseIsTheHalfCosineCurve) {
    // Sample 1, for example, is (1 - cos 12°) / 2 = 0.0109262, the value expected for t = 1/15
    // above.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(IN_SSUp[static_cast<std::size_t>(i)], (1.0 - std::cos(M_PI * i / 15.0)) / 2.0, 5e-5) << i;
}

TEST(NodeControllerActions, StoresActionDataButIgnoresEmptyValues) {
    auto controller = ZPNodeController::createNodeController();
    ZPActionController& actions = *controller->getActionController();
    const nlohmann::json stored = nlohmann::json::parse(R"({"Spin":{"Type":"ActionAnimateProperty"}})");

    actions.storeActionData(stored, "Gun+Pistol");
    for (const nlohmann::json& empty : {nlohmann::json(), nlohmann::json::array(), nlohmann::json::object()})
        actions.storeActionData(empty, "Gun+Pistol");
    // Filed under the package, each object named after its member.
    EXPECT_EQ(actions.getActionData("Gun+Pistol"),
              nlohmann::json::parse(R"({"Spin":{"Type":"ActionAnimateProperty","ActionName":"Spin"}})"));
    EXPECT_TRUE(actions.getActionData("Gun+Rifle").is_null());

    const nlohmann::json replacement = nlohmann::json::parse(R"({"Spin":"Turn"})");
    // A second store replaces the package's data as a whole instead of merging it. "Turn" is a
    // string, not an object, so no ActionName can be added and the data reads back unchanged.
    actions.storeActionData(replacement, "Gun+Pistol");
    EXPECT_EQ(actions.getActionData("Gun+Pistol"), replacement);

    // Resetting forgets running actions only.
    controller->reset();
    EXPECT_EQ(actions.getActionData("Gun+Pistol"), replacement);
}

TEST(NodeControllerActions, RunActionMakesNothingAndTheIgnoreSetIsACopy) {
    auto controller = ZPNodeController::createNodeController();
    ZPActionController& actions = *controller->getActionController();
    std::shared_ptr<NodeBase> root = controller->getRootNode();

    // Both ways of naming an action are tried, an inline object and a stored name, the second with
    // an empty target. Each returns null and leaves the list of active actions empty.
    EXPECT_EQ(actions.runAction(nlohmann::json{{"Type", "ActionPoke"}}, root, "", 0.0f, false), nullptr);
    EXPECT_EQ(actions.runAction("Spin", std::weak_ptr<NodeBase>(), "Gun+Pistol", 0.0f, true), nullptr);
    EXPECT_TRUE(actions.getActiveActions().empty());

    actions.setActionClassesToIgnore({"ActionPlaySound"});
    auto copy = actions.getActionClassesToIgnore();
    // Inserting into the returned set must not reach the controller, so the second read still
    // holds just the one class.
    copy.insert("ActionPoke");
    EXPECT_EQ(actions.getActionClassesToIgnore(), (std::unordered_set<std::string>{"ActionPlaySound"}));
    EXPECT_FLOAT_EQ(actions.getTimeMultiplier(), 1.0f);
}

// The action controller refers back weakly: dropping the controller frees the whole tree.
TEST(NodeControllerActions, ControllerIsFreedWhileItsServicesAreStillHeld) {
    auto controller = ZPNodeController::createNodeController();
    std::weak_ptr<ZPNodeController> watch = controller;
    // Strong references to both services are kept on purpose: if either referred back strongly,
    // resetting the controller would not free it or its root.
    auto actions = controller->getActionController();
    auto touches = controller->getTouchController();
    std::weak_ptr<NodeRoot> root = controller->getRootNode();
    controller.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(root.expired());
    actions->advanceByTime(0.1f); // a held action controller outlives its tree harmlessly
}
