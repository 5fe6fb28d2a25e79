/*
 * Checks the flight of a shell node: its launch velocity, gravity, spin, time scale and removal
 * from the tree. Most tests take a parentless shell from loadedShell(), switch its physics on and
 * step it by hand with advanceByTime(). Launch velocities vary, so a test reads the velocity first
 * and derives the expected position from it. NodeShell also counts the shells loaded in the
 * process, and that count makes the spin depend on load order.
 */
#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "GunParts/NodeShell.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"

using json = nlohmann::json;

namespace shell_test_detail {
// No controller is involved, so the cluster-loaded step is called by hand. It overrides some
// layout values: a "TimeMultiplier" given here is back at 1 when the shell is returned.
std::shared_ptr<NodeShell> loadedShell(const char* layout = "{}")
{
    auto shell = ZPNodeFactory::create<NodeShell>(json::parse(layout), "Shell",
                                                  std::make_shared<ZPBaseResourceInfo>("Pack+Gun+1"), "", "", {});
    shell->onClusterLoaded();
    return shell;
}
} // namespace shell_test_detail

TEST(ShellTest, OneStepMovesByVelocityAndGravityLowersVy)
{
    auto shell = shell_test_detail::loadedShell();
    shell->getTransformation().position = zcore::Vec3(10.0f, 20.0f, 30.0f);
    shell->setApplyPhysics(true);
    // Kept as a copy, because the step below changes the shell's own velocity.
    const zcore::Vec3 v = shell->getVelocity();
    EXPECT_GE(v.x, -200.0f);
    EXPECT_LT(v.x, 400.0f);
    EXPECT_GE(v.y, 1800.0f);
    EXPECT_LT(v.y, 2300.0f);
    EXPECT_LE(v.z, -500.0f);
    EXPECT_GT(v.z, -600.0f);

    // The position moves with the old velocity and only then does gravity act. In 0.1 s the
    // vertical speed drops by 9800 * 0.1 = 980; had it dropped first, the shell would end up 98
    // units lower.
    shell->advanceByTime(0.1f);
    const zcore::Vec3 p = shell->getTransformation().position;
    EXPECT_NEAR(p.x, 10.0f + v.x * 0.1f, 1e-3f);
    EXPECT_NEAR(p.y, 20.0f + v.y * 0.1f, 1e-3f);
    EXPECT_NEAR(p.z, 30.0f + v.z * 0.1f, 1e-3f);
    EXPECT_NEAR(shell->getVelocity().y, v.y - 980.0f, 1e-2f);
    EXPECT_FLOAT_EQ(shell->getVelocity().z, v.z);
}

TEST(ShellTest, SpinDiffersFromShellToShellWithoutRandomness)
{
    // Every test runs in a process of its own (ctest), so these are the first three shells.
    const float expected[] = {0.8f, 1.6f, -0.6f};
    // The x spin must match the load order exactly, while the z spin is only held to a range. A
    // shell loaded earlier in the same process would shift the whole list.
    for (float spin : expected) {
        auto shell = shell_test_detail::loadedShell();
        EXPECT_NEAR(shell->getSpinX(), spin, 1e-5f);
        EXPECT_GE(shell->getSpinZ(), -250.0f);
        EXPECT_LT(shell->getSpinZ(), 250.0f);
    }
    EXPECT_EQ(NodeShell::getShellsLoaded(), 3);
}

// The multiplier scales the step: 0.4 s at 0.25 is 0.1 s of flight, so the shell rises by vy *
// 0.1.
TEST(ShellTest, TimeMultiplierIsResetAtLoadAndScalesMotionAfterwards)
{
    auto shell = shell_test_detail::loadedShell(R"({"TimeMultiplier": 0.25})");
    EXPECT_FLOAT_EQ(shell->getTimeMultiplier(), 1.0f);
    ASSERT_TRUE(shell->setNodeValue(0.25, "TimeMultiplier"));
    shell->setApplyPhysics(true);
    const float vy = shell->getVelocity().y;
    shell->advanceByTime(0.4f);
    EXPECT_NEAR(shell->getTransformation().position.y, vy * 0.1f, 1e-2f);
}

// The value is stored and can be read back, but the motion does not use it. The speed still falls
// by 980 in 0.1 s, where a gravity of -1 would take off only 0.1.
TEST(ShellTest, GravityAndVelocityKeysDoNotReachALoadedShell)
{
    auto shell = shell_test_detail::loadedShell();
    const float vy = shell->getVelocity().y;
    ASSERT_TRUE(shell->setNodeValue(-1.0, "Gravity"));
    EXPECT_DOUBLE_EQ(shell->getJSONValueForKey("Gravity").get<double>(), -1.0);
    shell->setNodeValue(true, "ApplyPhysics");
    shell->advanceByTime(0.1f);
    EXPECT_NEAR(shell->getVelocity().y, vy - 980.0f, 1e-2f);
}

TEST(ShellTest, WithoutPhysicsItStaysPutAndStartsHidden)
{
    auto shell = shell_test_detail::loadedShell();
    EXPECT_FALSE(shell->getJSONValueForKey("ApplyPhysics").get<bool>());
    shell->advanceByTime(1.0f);
    EXPECT_FLOAT_EQ(shell->getTransformation().position.y, 0.0f);
    EXPECT_DOUBLE_EQ(shell->getJSONValueForKey("Padding").get<double>(), 8.0);
    EXPECT_TRUE(shell->amIOfType("NodeShell"));
    EXPECT_TRUE(shell->amIOfType("NodeBase"));
    // The layout's value of a bad type is refused, the default kept.
    shell->setNodeValue("soft", "Padding");
    EXPECT_DOUBLE_EQ(shell->getJSONValueForKey("Padding").get<double>(), 8.0);
}

TEST(ShellTest, DescribesItsMotionInSixDecimals)
{
    auto shell = shell_test_detail::loadedShell(R"({"ShellType": "9mm"})");
    const std::string text = shell->toString();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(text.rfind("{ ShellType = 9mm, TimeMultiplier = 1.000000 },\n{ px = 0.000000", 0), 0u);
    EXPECT_NE(text.find("rvy = 0.0, rvz = "), std::string::npos);
    EXPECT_NE(text.find("{ ax = 0.000000, ay = -9800.000000, az = 0.0 }"), std::string::npos);
}

TEST(ShellTest, ALaunchedShellLeavesTheTreeAfterItsFlight)
{
    auto controller = ZPNodeController::createNodeController();
    auto root = controller->getRootNode();
    auto info = std::make_shared<ZPBaseResourceInfo>("Pack+Gun+1");
    auto resting = ZPNodeFactory::create<NodeShell>(json::object(), "Resting", info, "", "", root);
    auto flying = ZPNodeFactory::create<NodeShell>(json::object(), "Flying", info, "", "", root);
    // Both shells hang under the same root and differ only in physics, so the resting one shows
    // that time alone does not remove a shell.
    controller->addNodesAndInitializeTree({resting, flying}, *root, false);
    flying->setApplyPhysics(true);
    // After 39 steps, 3.9 s, the shell is still in the tree, and after 41 steps it is gone. It
    // leaves during the tree walk itself, so the walk has to cope with a child detaching. The
    // shared pointer held here keeps the shell alive for the later checks.
    for (int i = 0; i < 39; ++i)
        root->runBlockOnTree([](NodeBase& node) { node.advanceByTime(0.1f); });
    EXPECT_EQ(flying->getParent().lock(), root);
    for (int i = 0; i < 2; ++i)
        root->runBlockOnTree([](NodeBase& node) { node.advanceByTime(0.1f); });
    EXPECT_EQ(flying->getParent().lock(), nullptr);
    EXPECT_EQ(resting->getParent().lock(), root);
    EXPECT_EQ(root->getChildren().size(), 1u);
}

TEST(ShellTest, TheNumericSwitchLaunchesFromWhereTheShellStandsAndKeepsTheTextValue)
{
    struct Case {
        int value;
        bool flies;
    };
    // Any value but 0 launches the shell, negative ones included, and the number is kept as given.
    // The text "ShellType" is a separate value that the switch must not overwrite.
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{-3, true}, Case{7, true}}) {
        SCOPED_TRACE(c.value);
        auto shell = shell_test_detail::loadedShell(R"({"ShellType": "Unspent"})");
        // Moved after its cluster loaded, as a spinner slice moves its shell to the root.
        shell->getTransformation().position = zcore::Vec3(-40.0f, 300.0f, 0.0f);
        shell->setSpriteFrameRate(6.0f);
        shell->setShellType(c.value);
        EXPECT_EQ(shell->getShellTypeSwitch(), c.value);
        EXPECT_EQ(shell->getApplyPhysics(), c.flies);
        EXPECT_EQ(shell->getShellType(), "Unspent");
        const zcore::Vec3 v = shell->getVelocity();
        shell->advanceByTime(0.05f);
        const zcore::Vec3 p = shell->getTransformation().position;
        if (c.flies) {
            EXPECT_NEAR(p.x, -40.0f + v.x * 0.05f, 1e-3f);
            EXPECT_NEAR(p.y, 300.0f + v.y * 0.05f, 1e-3f);
            // 6 frames per second over 0.05 s advance the sprite by 0.3 of a frame.
            EXPECT_NEAR(shell->getCurrentFrame(), 0.3f, 1e-4f);
        } else {
            EXPECT_FLOAT_EQ(p.x, -40.0f);
            EXPECT_FLOAT_EQ(p.y, 300.0f);
        }
    }
    // The layout's switch goes the same way.
    auto shell = shell_test_detail::loadedShell();
    // Setting the key to true acts like switch value 1.
    EXPECT_TRUE(shell->setNodeValue(true, "ApplyPhysics"));
    EXPECT_EQ(shell->getShellTypeSwitch(), 1);
    EXPECT_TRUE(shell->getApplyPhysics());
}
