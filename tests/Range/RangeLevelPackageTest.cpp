// The bundled range levels as the range screen loads them: the level cluster under a node
// controller seeded with the practice seed, on the headless surface.
#include <gtest/gtest.h>

#include <string>

#include "../Screens/BundledScreensKit.h"
#include "Foundation/ZPMath.h"
#include "Rendering/NodeSkybox.h"
#include "Range/NodeTarget.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

namespace range_level_package_test {

class RangeLevelPackageTest : public zptest::screens::BundledScreensFixture {};

} // namespace range_level_package_test

using namespace range_level_package_test;

// Each level holds its sky, the crosshair's place and a mount whose direct children are all
// targets with a sprite; on the practice seed every target comes up at least once in a 60 s
// game and some at once.
TEST_F(RangeLevelPackageTest, EachLevelHoldsItsTargetsUnderTheMount)
{
    struct Case {
        const char* package;
        std::size_t targets;
    };
    for (const Case& c : {Case{"KaloRange+TrainingFacility", 20}, Case{"KaloRange+EventYard", 18}}) {
        SCOPED_TRACE(c.package);
        auto controller = ZPNodeController::createNodeController();
        controller->setRandomSeed(static_cast<std::uint32_t>(ZPMath::getIntegerFromString("PRACTICE-SEED")));
        controller->addDefaultClusterForBaseResourceID(c.package);
        const auto mounts = controller->getNodesWithName("RootLevelMount");
        ASSERT_EQ(mounts.size(), 1u);
        EXPECT_EQ(controller->getNodesWithName("CrossHairCenter").size(), 1u);
        const auto skies = controller->getNodesWithName("Sky");
        ASSERT_EQ(skies.size(), 1u);
        EXPECT_NE(std::dynamic_pointer_cast<NodeSkybox>(skies.front().lock()), nullptr);
        const std::shared_ptr<NodeBase> mount = mounts.front().lock();
        ASSERT_NE(mount, nullptr);
        auto& children = mount->getChildren();
        ASSERT_EQ(children.size(), c.targets);
        int index = 0;
        int upEarly = 0;
        for (const auto& child : children) {
            auto target = std::dynamic_pointer_cast<NodeTarget>(child);
            ASSERT_NE(target, nullptr) << child->getName();
            ASSERT_FALSE(target->getChildren().empty());
            EXPECT_EQ(target->getChildren().front()->getName(), "Plate");
            EXPECT_FALSE(target->getChildren().front()->getSprite().empty());
            EXPECT_EQ(target->randomSeed, controller->getRandomSeed());
            target->prepareWithIndex(index++);
            bool everUp = false;
            for (float left = 60.0f; left > 0.0f; left -= 1.0f / 60.0f) {
                target->updateCycle(left, 60.0f);
                everUp = everUp || target->isShown;
                if (left > 58.0f && target->isShown)
                    ++upEarly, left = 58.0f;
            }
            EXPECT_TRUE(everUp) << child->getName();
        }
        EXPECT_GE(upEarly, 3) << "something to shoot at once";
    }
}
