/*
 * Compares a node made by makeSpriteSibling() with one that goes through the factory's full set-up
 * from the same description. The fixture installs a sheet package and a host node, and the nodes
 * under test are created below that host with the host's own package, sprite map and cluster
 * values. One test checks that the copy matches in its data and has its own place in the tree and
 * the indices. The other goes through the situations in which the call must return null.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PackageCacheTestKit.h"
#include "SceneGraph/NodePoint.h"
#include "SceneGraph/ZPNodeFactory.h"

using nlohmann::json;

namespace {

using zptest::packagecache::PackageCacheTest;

// The descriptions refer to the sheet by this ID, so it has to match the package that SetUp()
// installs.
const std::string kSheet = "KaloMenu+Sheet";

// A host under the controller's root and the package "KaloMenu+Sheet" installed.
class SpriteSiblingTest : public PackageCacheTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the controller used for the host comes from it.
        PackageCacheTest::SetUp();
        putPackage("Sheet", "Clusters: {}\n");
        host = ZPNodeFactory::sharedManager()->createNode("Base", json::object(), "Host", nullptr, "", "",
                                                          controller->getRootNode());
        ASSERT_TRUE(host);
    }
    void TearDown() override
    {
        // Released before the base fixture cleans up, so this class no longer holds a node by
        // then.
        host.reset();
        PackageCacheTest::TearDown();
    }

    // Names its sheet explicitly and has neither tags nor animation, which makes it a description
    // that can be copied. The cases below change it one step at a time.
    static json partData(const std::string& sprite)
    {
        return {{"Sprite", sprite}, {"SpriteMapBaseResourceID", kSheet}, {"RenderBackgroundBoxEnabled", false},
                {"LayerField", -0.001}};
    }
    // Differs from the fixture's SetUp() only in case. T selects the class to create, and passing
    // the host's values each time gives compared nodes the same inputs.
    template <class T = NodeBase>
    std::shared_ptr<T> setUp(json data, const std::string& name)
    {
        return ZPNodeFactory::create<T>(std::move(data), name, host->getBaseResourceSpecification(),
                                        host->getSpriteMapResourceID(), host->getClusterID(), host);
    }

    std::shared_ptr<NodeBase> host;
};

bool listed(const ZPNodeController::NodeList& list, const std::shared_ptr<NodeBase>& node)
{
    // Entries are weak. A dead one locks to null and would equal a null node, so callers pass a
    // live node.
    for (const auto& entry : list)
        if (entry.lock() == node)
            return true;
    return false;
}

TEST_F(SpriteSiblingTest, ASiblingIsWhatAFullSetUpOfTheSameDescriptionMakes)
{
    // The order of creation matters: first, copy and full become the host's children 0, 1 and 2,
    // which the check on children[1] relies on.
    const std::shared_ptr<NodeBase> first = setUp(partData("B_TL"), "Box_TopLeft");
    ASSERT_TRUE(first);
    ASSERT_TRUE(controller->getCachedPackage(kSheet)) << "the sheet loads, so the copy is the one made";
    const std::shared_ptr<NodeBase> copy = first->makeSpriteSibling("Box_TopRight", "B_TR");
    ASSERT_TRUE(copy);
    const std::shared_ptr<NodeBase> full = setUp(partData("B_TR"), "Box_TopRight");
    ASSERT_TRUE(full);

    EXPECT_EQ(copy->getName(), full->getName());
    EXPECT_EQ(copy->getSprite(), "B_TR");
    EXPECT_EQ(copy->getNodeData(), full->getNodeData());
    EXPECT_EQ(copy->getSpriteMapResourceID(), full->getSpriteMapResourceID());
    EXPECT_EQ(copy->getCachedSpriteSize().width, full->getCachedSpriteSize().width);
    EXPECT_EQ(copy->getCachedSpriteSize().height, full->getCachedSpriteSize().height);
    EXPECT_FLOAT_EQ(copy->getSpriteResourcePPM(), full->getSpriteResourcePPM());
    EXPECT_FLOAT_EQ(copy->getTransformation().ppmScale, full->getTransformation().ppmScale);
    EXPECT_FLOAT_EQ(copy->getLayerField(), -0.001f);
    EXPECT_FALSE(copy->getRenderBackgroundBoxEnabled());
    EXPECT_EQ(copy->getClusterID(), full->getClusterID());
    EXPECT_EQ(copy->getController().lock(), controller);
    // Both nodes hang under the same host with the same description apart from the sprite, so all
    // 16 elements should agree; the index is printed on failure.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(copy->getTransformation().worldMatrix.m[i], full->getTransformation().worldMatrix.m[i]) << i;

    // Its own place in the tree and in the controller's look-ups.
    EXPECT_EQ(copy->getParent().lock(), host);
    const auto& children = host->getChildren();
    // Stops the test on a wrong count, so that the index below stays within the list.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[1], copy) << "added after the first, as a node set up next would be";
    // A set drops duplicates, so its size is 3 only if no two IDs are equal.
    const std::set<std::string> ids = {first->getNodeID(), copy->getNodeID(), full->getNodeID()};
    EXPECT_EQ(ids.size(), 3u) << "every node its own ID";
    EXPECT_EQ(copy->getNodeID().front(), '_') << "an untyped description's ID, as the first's";
    EXPECT_TRUE(listed(controller->getNodesWithNodeID(copy->getNodeID()), copy));
    EXPECT_TRUE(listed(controller->getNodesWithName("Box_TopRight"), copy));
    // The copy must be indexed under its new name only, not also under the name of the node it was
    // made from.
    EXPECT_FALSE(listed(controller->getNodesWithName("Box_TopLeft"), copy));
    EXPECT_EQ(first->getSprite(), "B_TL") << "the first keeps its own sprite";
}

// Where a copy could differ from a full set-up there is none, and the caller sets the node up.
TEST_F(SpriteSiblingTest, NoSiblingWhereACopyCouldDiffer)
{
    struct Case {
        const char* what;
        json data;
        const char* sprite;
    };
    json withoutMap = partData("B_TL");
    withoutMap.erase("SpriteMapBaseResourceID");
    json missingSheet = partData("B_TL");
    missingSheet["SpriteMapBaseResourceID"] = "KaloMenu+Missing";
    json tagged = partData("B_TL");
    tagged["Tags"] = json::array({"Part"});
    json animated = partData("B_TL");
    animated["AnimationSprites"] = json::array({"B_TL", "B_TR"});
    // The first four cases each change one thing in the description; the last keeps it and varies
    // only the requested sprite.
    const std::vector<Case> cases = {
        {"a sheet found through the sprite", withoutMap, "B_TR"},
        {"a sheet that does not load", missingSheet, "B_TR"},
        {"a tagged node", tagged, "B_TR"},
        {"an animated node", animated, "B_TR"},
        {"a sprite that is an expression", partData("B_TL"), "1TO6%RAND"},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<NodeBase> first = setUp(c.data, "First");
        // The full set-up has to succeed even here, for instance with a sheet that does not load;
        // only the copy is refused.
        ASSERT_TRUE(first) << c.what;
        EXPECT_FALSE(first->makeSpriteSibling("Second", c.sprite)) << c.what;
    }

    // Uses the description that does yield a copy for a NodeBase, so the class alone accounts for
    // the null result.
    const std::shared_ptr<NodePoint> point = setUp<NodePoint>(partData("B_TL"), "Point");
    ASSERT_TRUE(point);
    EXPECT_FALSE(point->makeSpriteSibling("Second", "B_TR")) << "another class than NodeBase";

    const std::shared_ptr<NodeBase> parentOfOne = setUp(partData("B_TL"), "Parent");
    // The child is the only difference from a node that can be copied, so its creation is asserted
    // before the refusal is checked.
    ASSERT_TRUE(ZPNodeFactory::create<NodeBase>(partData("B_TL"), "Child", nullptr, "", "", parentOfOne));
    EXPECT_FALSE(parentOfOne->makeSpriteSibling("Second", "B_TR")) << "a node with children";
}

}  // namespace
