// A layout package loaded again by a new node controller after the old one went (a screen
// hidden and shown again): the real package of tests/fixtures/packages with its sprite sheet,
// installed by the start-up scan, on a headless GL context. What the load keeps from the
// first time must give exactly what a first load gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "../ObjectStore/ResourcePackageTestKit.h"
#include "Actions/ZPActionController.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"

namespace {

using namespace zptest::resourcepackage;

// Everything a load of the layout leaves behind that another load must give again.
struct LoadedLayout {
    // What the load printed, so a message that appears in just one of two loads counts as a
    // difference.
    std::string output;
    // Stays empty, like the fields after it, when the package did not reach the controller's
    // cache.
    std::string sheet;
    // One line of text per sprite, sorted.
    std::vector<std::string> sprites;
    nlohmann::json storedActions;
    // One line per node, parents before their children, indented by one space per level.
    std::vector<std::string> tree;
    // One tuple per factory call, in call order: type, name, base resource ID, sprite map resource
    // ID, cluster ID and whether the node had a parent.
    std::vector<std::tuple<std::string, std::string, std::string, std::string, std::string, bool>> factoryCalls;
};

// Flattens a sprite into one comparable line. std::to_string writes six decimals, so 0.5 becomes
// 0.500000 and smaller differences vanish.
std::string describeSprite(const std::string& key, const ZPSprite& sprite)
{
    std::string text = key + " " + sprite.resourceID;
    for (const auto& corner : sprite.textureCoordinates)
        for (float value : corner)
            text += " " + std::to_string(value);
    for (const auto& corner : sprite.positions)
        for (float value : corner)
            text += " " + std::to_string(value);
    return text;
}

// Goes depth first and writes a node before its children, so both nesting and sibling order show
// up in the list: a node two levels down starts with two spaces.
void describeTree(NodeBase& node, int depth, std::vector<std::string>& out)
{
    out.push_back(std::string(static_cast<std::size_t>(depth), ' ') + node.toString());
    for (const std::shared_ptr<NodeBase>& child : node.getChildren())
        describeTree(*child, depth + 1, out);
}

class PackageReload : public ResourcePackageTest {
protected:
    // Uses the fixture's camera, so that a difference between two loads cannot come from a
    // different transform.
    std::shared_ptr<ZPNodeController> newController()
    {
        auto made = ZPNodeController::createNodeController();
        made->setTransform(camera);
        return made;
    }

    // Loads the layout and copies the results out as plain values. No pointer to the package or
    // its sheet is kept, so a LoadedLayout can outlive its controller without holding the sheet
    // loaded.
    LoadedLayout load(ZPNodeController& into)
    {
        LoadedLayout loaded;
        // The factory is shared by all loads of a test; without this a second load would also list
        // the calls of the first.
        factory.calls.clear();
        loaded.output = outputOf([&] { into.addDefaultClusterForBaseResourceID(kLayoutID); });
        const std::shared_ptr<ZPResourcePackage> package = into.getCachedPackage(kLayoutID);
        if (!package)
            return loaded;
        loaded.sheet = package->getLoadedSpriteResourceID();
        if (ZPSpriteSheet* sheet = ZPSpriteManager::sharedManager()->spritesForResourceID(loaded.sheet))
            for (const auto& [key, sprite] : *sheet)
                loaded.sprites.push_back(describeSprite(key, *sprite));
        // The order in which the sheet is iterated is not part of the result, so it must not
        // decide the comparison.
        std::sort(loaded.sprites.begin(), loaded.sprites.end());
        loaded.storedActions = into.getActionController()->getStoredActions();
        describeTree(*into.getRootNode(), 0, loaded.tree);
        for (const FactoryCall& call : factory.calls)
            loaded.factoryCalls.emplace_back(call.type, call.name, call.baseResourceID, call.spriteMapResourceID,
                                             call.clusterID, call.hadParent);
        return loaded;
    }

    // Uses non-fatal checks, so one run reports every field that differs.
    static void expectSameLoad(const LoadedLayout& again, const LoadedLayout& first)
    {
        EXPECT_EQ(again.sheet, first.sheet);
        EXPECT_EQ(again.sprites, first.sprites);
        EXPECT_EQ(again.storedActions, first.storedActions);
        EXPECT_EQ(again.tree, first.tree);
        EXPECT_EQ(again.factoryCalls, first.factoryCalls);
        EXPECT_EQ(again.output, first.output);
    }

    static int retainCount(const std::string& sheet) { return ZPSpriteManager::sharedManager()->getRetainCount(sheet); }
};

TEST_F(PackageReload, ALoadAfterTheControllerWentIsTheFirstLoadAgain)
{
    const LoadedLayout first = load(*controller);
    // Two failed loads would compare as equal, so the first one has to prove that it brought a
    // sheet, sprites, actions and more than four tree lines.
    ASSERT_FALSE(first.sheet.empty());
    ASSERT_FALSE(first.sprites.empty());
    ASSERT_TRUE(first.storedActions.contains(kLayoutID));
    ASSERT_GT(first.tree.size(), 4u);
    ASSERT_EQ(retainCount(first.sheet), 1);

    // Several rounds, so that something left over from a release would also have the chance to add
    // up.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The hide: the controller and its packages go, and with them the sheet and its group.
        controller.reset();
        // The controller held the last reference to its packages, so dropping it has to bring the
        // count from 1 to 0 and free the texture and its group.
        EXPECT_EQ(retainCount(first.sheet), 0);
        EXPECT_FALSE(ZPSpriteManager::sharedManager()->textureKeyLoaded(first.sheet));
        EXPECT_FALSE(ZPOpenGLManager::sharedManager()->textureGroupExists(first.sheet));

        controller = newController();
        expectSameLoad(load(*controller), first);
        EXPECT_EQ(retainCount(first.sheet), 1);
        EXPECT_TRUE(ZPOpenGLManager::sharedManager()->textureGroupExists(first.sheet));
    }
}

TEST_F(PackageReload, TwoControllersHoldOnePackageAtOnce)
{
    const LoadedLayout first = load(*controller);
    ASSERT_FALSE(first.sheet.empty());
    auto second = newController();
    // Output and factory calls are not compared here, since this load runs while the sheet is
    // already held. The third load below runs under the same condition and is compared in full
    // with this one.
    const LoadedLayout alongside = load(*second);
    EXPECT_EQ(alongside.sheet, first.sheet);
    EXPECT_EQ(alongside.sprites, first.sprites);
    EXPECT_EQ(alongside.storedActions, first.storedActions);
    EXPECT_EQ(alongside.tree, first.tree);
    // The count goes up per package that holds the sheet, even though both use the same sheet ID.
    EXPECT_EQ(retainCount(first.sheet), 2);
    EXPECT_NE(second->getCachedPackage(kLayoutID), controller->getCachedPackage(kLayoutID))
        << "each tree has a package of its own";

    // The first one going leaves the second one's sheet as it was.
    controller.reset();
    EXPECT_EQ(retainCount(first.sheet), 1);
    ZPSpriteSheet* sheet = ZPSpriteManager::sharedManager()->spritesForResourceID(first.sheet);
    ASSERT_NE(sheet, nullptr);
    // The sprite list has one line per entry, so equal sizes mean that the shared sheet lost
    // nothing when the first holder left.
    EXPECT_EQ(sheet->size(), first.sprites.size());
    EXPECT_EQ(second->getCachedPackage(kLayoutID)->getLoadedSpriteResourceID(), first.sheet);

    // A third one while the second still holds the sheet.
    controller = newController();
    // Measured against the load that also found the sheet in use, not against the very first one.
    expectSameLoad(load(*controller), alongside);
    EXPECT_EQ(retainCount(first.sheet), 2);

    second.reset();
    controller.reset();
    // Only the last holder's departure frees the group; with one controller left the count was
    // still 1.
    EXPECT_EQ(retainCount(first.sheet), 0);
    EXPECT_FALSE(ZPOpenGLManager::sharedManager()->textureGroupExists(first.sheet));
}

TEST_F(PackageReload, HeavyResourcesOfAReloadedPackageUnloadAndComeBackAsBefore)
{
    const LoadedLayout first = load(*controller);
    controller.reset();
    controller = newController();
    // Makes sure that the reload itself was right before its resources are taken away.
    expectSameLoad(load(*controller), first);

    controller->unloadHeavyResources();
    EXPECT_EQ(retainCount(first.sheet), 0);
    EXPECT_FALSE(ZPOpenGLManager::sharedManager()->textureGroupExists(first.sheet));
    controller->reloadHeavyResources();
    EXPECT_EQ(retainCount(first.sheet), 1);
    // The cached package survived the unload and names the same sheet again, without the layout
    // being loaded a second time.
    EXPECT_EQ(controller->getCachedPackage(kLayoutID)->getLoadedSpriteResourceID(), first.sheet);
}

}  // namespace
