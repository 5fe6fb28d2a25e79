/*
 * Checks how the product's node factory turns a layout's type name into a node: its own names give
 * product nodes, engine names go on to the engine's factory, and an unknown name gives a plain
 * node and one printed line. The tests share the factory singleton and the hook it installs, so
 * what one test makes it remember can carry over to the next in the same process. Where a test
 * needs a parent node, it comes from the engine's factory.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "GunParts/NodeShell.h"
#include "App/ZPProductNodeFactory.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeBase.h"
#include "TestFiles.h"

using json = nlohmann::json;

namespace product_factory_test_detail {
// The root has no parent and is made through ZPNodeFactory directly, so the tests do not lean on
// the product factory's own createNode for the parent they pass to it.
std::shared_ptr<NodeBase> makeGunRoot()
{
    auto info = std::make_shared<ZPBaseResourceInfo>("Pack+Gun+1");
    return ZPNodeFactory::create<NodeBase>(json::object(), "Gun", info, "Pack+Gun1", "Pack+Gun+Main", {});
}
} // namespace product_factory_test_detail

TEST(ProductNodeFactoryTest, MatchesWholeNamesExactlyAndPassesTheRestOn)
{
    using product_factory_test_detail::makeGunRoot;
    auto parent = makeGunRoot();
    auto info = parent->getBaseResourceSpecification();
    ZPProductNodeFactory* factory = ZPProductNodeFactory::sharedManager();

    auto shell = factory->createNode("Shell", json::object(), "Case", info, "Pack+Gun1", "Pack+Gun+Main", parent);
    ASSERT_NE(std::dynamic_pointer_cast<NodeShell>(shell), nullptr);
    // Set up under its parent before createNode returns.
    EXPECT_EQ(shell->getParent().lock(), parent);
    EXPECT_EQ(shell->getName(), "Case");

    struct Case {
        const char* type;
    };
    // Near misses of "Shell" and one unrelated name. A lookup that ignored case, trimmed spaces or
    // accepted the "Node" prefix would build a NodeShell for one of them; each must instead give a
    // plain NodeBase, and never null.
    for (const Case c : {Case{"NodeShell"}, Case{"shell"}, Case{"Shell "}, Case{"Unknown"}}) {
        auto node = factory->createNode(c.type, json::object(), "N", info, "", "", parent);
        ASSERT_NE(node, nullptr) << c.type;
        EXPECT_EQ(std::dynamic_pointer_cast<NodeShell>(node), nullptr) << c.type;
        EXPECT_EQ(node->getType(), "NodeBase") << c.type;
    }
    // Engine types still come from the engine's factory.
    auto touch = factory->createNode("Touch", json::object(), "T", info, "", "", parent);
    EXPECT_EQ(touch->getType(), "NodeTouch");
}

TEST(ProductNodeFactoryTest, ANameNoTableKnowsSaysOnceThatItIsNotBuiltYet)
{
    auto parent = product_factory_test_detail::makeGunRoot();
    auto info = parent->getBaseResourceSpecification();
    ZPProductNodeFactory* factory = ZPProductNodeFactory::sharedManager();
    const auto make = [&](const char* type) {
        return zptest::capturedStdout([&] { factory->createNode(type, json::object(), "N", info, "", "", parent); });
    };
    // Has to be the first request for "Scope" in the process, since the line is printed once for a
    // name; no other test here asks for it.
    EXPECT_EQ(make("Scope"),
              "ZPProductNodeFactory createNode: the node type \"Scope\" is not known; a plain node stands in\n");
    EXPECT_EQ(make("Scope"), "") << "once a name";
    // Names a table knows, the plain node's own name and no name at all say nothing.
    for (const char* type : {"Shell", "Target", "Touch", "Base", ""})
        EXPECT_EQ(make(type), "") << type;
}

TEST(ProductNodeFactoryTest, BuildsTheCosmeticPartsByTheirLayoutNames)
{
    auto parent = product_factory_test_detail::makeGunRoot();
    struct Case {
        const char* type;
        const char* nodeType;
    };
    for (const Case c : {Case{"MultiState", "NodeMultiState"}, Case{"Flippable", "NodeFlippable"},
                         Case{"RingSpawn", "NodeRingSpawn"}, Case{"StickerPack", "NodeStickerPack"}}) {
        auto node = ZPProductNodeFactory::sharedManager()->createNode(c.type, json::object(), "N",
                                                                      parent->getBaseResourceSpecification(), "", "",
                                                                      parent);
        ASSERT_NE(node, nullptr) << c.type;
        EXPECT_EQ(node->getType(), c.nodeType);
        EXPECT_TRUE(node->amIOfType(c.nodeType));
        EXPECT_TRUE(node->amIOfType("NodeBase"));
        // The negative case: an amIOfType that said yes to everything would pass the two checks
        // above.
        EXPECT_FALSE(node->amIOfType("NodeFrame"));
        EXPECT_TRUE(ZPProductNodeFactory::isProductType(c.type));
    }
}

TEST(ProductNodeFactoryTest, SharedManagerInstallsItselfAsTheHookEveryTime)
{
    ZPProductNodeFactory* first = ZPProductNodeFactory::sharedManager();
    EXPECT_EQ(ZPProductNodeFactoryBase::sharedManagerIfInstalled(), static_cast<ZPProductNodeFactoryBase*>(first));
    // Takes the hook away to show that the next sharedManager() call puts it back, not just the
    // call that first makes the singleton, and returns the same object. That call also leaves the
    // hook installed for whatever runs later.
    ZPProductNodeFactoryBase::setSharedManager(nullptr);
    EXPECT_EQ(ZPProductNodeFactory::sharedManager(), first);
    EXPECT_EQ(ZPProductNodeFactoryBase::sharedManagerIfInstalled(), static_cast<ZPProductNodeFactoryBase*>(first));
    // Through the hook's face the same table answers.
    auto node = ZPProductNodeFactoryBase::sharedManager()->createNode(
        "Shell", json::object(), "S", std::make_shared<ZPBaseResourceInfo>("Pack+Gun+1"), "", "", {});
    EXPECT_NE(std::dynamic_pointer_cast<NodeShell>(node), nullptr);
}
