// Nodes that a package builds from one cluster entry hold one description between them: built
// again after the package and its controller are gone, copied from a kept cluster, or made the
// game's way through the product factory. What a node reads of it must not differ from a node
// built from a copy of its own, and no node's change may reach another node or the package.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPPackageData.h"
#include "ResourcePackageTestKit.h"
#include "SceneGraph/NodeRoot.h"

namespace shared_node_description_test {

using namespace zptest::resourcepackage;
using nlohmann::json;

// The game's factory as far as descriptions go: it takes the shared one as it is.
class SharingNodeFactory : public RecordingNodeFactory {
public:
    std::shared_ptr<NodeBase> createSharedNode(std::string type, std::shared_ptr<const json> data, std::string name,
                                               const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                               std::string spriteMapResourceID, std::string clusterID,
                                               std::weak_ptr<NodeBase> parent) override
    {
        ++sharedCalls;
        return ZPNodeFactory::sharedManager()->createSharedNode(std::move(type), std::move(data), std::move(name),
                                                                baseResourceInfo, std::move(spriteMapResourceID),
                                                                std::move(clusterID), std::move(parent));
    }

    int sharedCalls = 0;
};

// Named nodes over a template, unit expressions, sprites of a sheet, tags, a colour, a point.
const char* const kLayout = "StartupCluster: Main\n"
                            "Nodes:\n"
                            "  Tile: {Type: Base, Sprite: Square, SpriteMapBaseResourceID: KaloMenu+PackageTest,"
                            " Color: [1, 0.5, 0.25, 1]}\n"
                            "Clusters:\n"
                            "  Main:\n"
                            "    - Name: Panel\n"
                            "      Type: Base\n"
                            "      Transformation: {Position: {X: '10%PW', Y: 4}, Scale: {X: 2, Y: 2}}\n"
                            "      Children:\n"
                            "        - {Name: Left, Node: Tile, Transformation: {Position: {X: -8}}}\n"
                            "        - {Name: Right, Node: Tile, Sprite: Bar, LayerField: 3, Tags: [Tile]}\n"
                            "        - {Name: Mark, Type: Point, Width: 6, Height: 2}\n"
                            "    - {Name: Plain, Type: Base, Tags: [Loose], RenderEnabled: false}\n"
                            "  Flat:\n"
                            "    - {Name: Solo, Node: Tile, Children: [{Name: Dot, Type: Base, Tags: [Dot]}]}\n";

// Everything a test can read of a node and its subtree, as one value to compare.
json snapshot(NodeBase& node)
{
    const ZPTransformation& t = node.getTransformation();
    json children = json::array();
    for (const std::shared_ptr<NodeBase>& child : node.getChildren())
        children.push_back(snapshot(*child));
    const std::string id = node.getNodeID();
    return {{"name", node.getName()},
            {"type", node.getType()},
            {"idPrefix", id.substr(0, id.rfind('_'))},
            {"data", node.getNodeData()},
            {"tags", node.getTags()},
            {"sprite", node.getSprite()},
            {"map", node.getSpriteMapResourceID()},
            {"cluster", node.getClusterID()},
            {"size", {node.getCachedSpriteSize().width, node.getCachedSpriteSize().height}},
            {"color", {node.getColor().x, node.getColor().y, node.getColor().z, node.getColor().w}},
            {"layer", node.getLayerField()},
            {"render", node.getRenderEnabled()},
            {"position", {t.position.x, t.position.y, t.position.z}},
            {"scale", {t.scale.x, t.scale.y, t.scale.z}},
            {"world", std::vector<float>(t.worldMatrix.m, t.worldMatrix.m + 16)},
            {"children", children}};
}

// Every node of a tree, in walk order, below its root.
std::vector<NodeBase*> nodesOf(NodeBase& root)
{
    std::vector<NodeBase*> nodes;
    root.runBlockOnTree([&nodes, &root](NodeBase& node) {
        if (&node != &root)
            nodes.push_back(&node);
    });
    return nodes;
}

// Each node of the tree holds the description its counterpart in earlier holds, as a node of
// its own (another node ID).
void expectTheSameDescriptions(NodeBase& root, const std::vector<NodeBase*>& earlier)
{
    const std::vector<NodeBase*> nodes = nodesOf(root);
    ASSERT_EQ(nodes.size(), earlier.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(nodes[i]->getName());
        EXPECT_EQ(nodes[i]->getSharedNodeData(), earlier[i]->getSharedNodeData());
        EXPECT_NE(nodes[i]->getNodeID(), earlier[i]->getNodeID());
    }
}

class SharedNodeDescription : public ResourcePackageTest {
protected:
    void SetUp() override
    {
        ResourcePackageTest::SetUp();
        if (HasFatalFailure())
            return;
        sharing.install();
        putStoredPackage("Shared", kLayout);
    }

    // The layout as a screen load builds it: a new controller with the camera, the package
    // loaded into its cache, the start-up cluster built. The controller goes with the caller.
    std::shared_ptr<NodeRoot> buildOnce(std::shared_ptr<ZPNodeController>& owner, const std::string& id = "KaloMenu+Shared")
    {
        owner = ZPNodeController::createNodeController();
        owner->setTransform(camera);
        std::shared_ptr<NodeRoot> root;
        outputOf([&] {
            if (std::shared_ptr<ZPResourcePackage> package = owner->loadOrGetResourcePackageInCacheForBaseResourceID(id))
                root = package->createDefaultCluster();
        });
        return root;
    }

    SharingNodeFactory sharing;
};

TEST_F(SharedNodeDescription, ANodeOfASharedDescriptionReadsAsOneBuiltFromItsOwnCopy)
{
    std::shared_ptr<ZPNodeController> sharedOwner;
    const std::shared_ptr<NodeRoot> shared = buildOnce(sharedOwner);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(sharing.sharedCalls, 5);

    // A factory that knows only its own copies builds the same layout from copies.
    factory.install();
    std::shared_ptr<ZPNodeController> copiedOwner;
    const std::shared_ptr<NodeRoot> copied = buildOnce(copiedOwner);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(factory.calls.size(), 5u);
    EXPECT_EQ(sharing.sharedCalls, 5);

    EXPECT_EQ(snapshot(*shared), snapshot(*copied));
    const std::vector<NodeBase*> sharedNodes = nodesOf(*shared);
    const std::vector<NodeBase*> copiedNodes = nodesOf(*copied);
    ASSERT_EQ(sharedNodes.size(), copiedNodes.size());
    for (std::size_t i = 0; i < sharedNodes.size(); ++i) {
        SCOPED_TRACE(sharedNodes[i]->getName());
        EXPECT_NE(sharedNodes[i]->getSharedNodeData(), copiedNodes[i]->getSharedNodeData());
    }
    // A value the description itself does not hold, worked out in the set-up, is there too.
    const NodeBase& right = *shared->getChildren()[0]->getChildren()[1];
    EXPECT_EQ(right.getSprite(), "Bar");
    EXPECT_GT(right.getCachedSpriteSize().width, 0.0f);
    EXPECT_EQ(right.getTags(), std::vector<std::string>{"Tile"});
}

TEST_F(SharedNodeDescription, EveryLaterBuildAndCopyOfAnEntryHoldsItsFirstDescription)
{
    // Each load of its own, as after a full unload: package and controller go each time. The
    // third build on one controller's package is copied from the kept cluster.
    std::shared_ptr<ZPNodeController> firstOwner;
    const std::shared_ptr<NodeRoot> first = buildOnce(firstOwner);
    ASSERT_NE(first, nullptr);
    const std::vector<NodeBase*> firstNodes = nodesOf(*first);
    ASSERT_EQ(firstNodes.size(), 5u);

    std::shared_ptr<ZPNodeController> againOwner;
    const std::shared_ptr<NodeRoot> again = buildOnce(againOwner);
    ASSERT_NE(again, nullptr);
    expectTheSameDescriptions(*again, firstNodes);
    EXPECT_EQ(snapshot(*again), snapshot(*first));

    // A cluster without unit expressions is kept after its second build and copied after.
    std::shared_ptr<ZPResourcePackage> package;
    std::vector<std::shared_ptr<NodeRoot>> flat;
    outputOf([&] {
        package = againOwner->loadOrGetResourcePackageInCacheForBaseResourceID("KaloMenu+Shared");
        for (int i = 0; i < 3; ++i)
            flat.push_back(package->createClusterWithName("Flat", zcore::Size(0.0f, 0.0f)));
    });
    ASSERT_NE(flat[2], nullptr);
    EXPECT_EQ(package->getCopiedClusterCount(), 1u) << "the last build is a copy of the kept cluster";
    const std::vector<NodeBase*> flatFirst = nodesOf(*flat[0]);
    ASSERT_EQ(flatFirst.size(), 2u);
    for (const std::shared_ptr<NodeRoot>& root : {flat[1], flat[2]}) {
        expectTheSameDescriptions(*root, flatFirst);
        EXPECT_EQ(snapshot(*root), snapshot(*flat[0]));
    }
    // Two entries naming one template are two descriptions.
    EXPECT_NE(firstNodes[1]->getSharedNodeData(), firstNodes[2]->getSharedNodeData());
}

TEST_F(SharedNodeDescription, ANodeThatChangesItsDescriptionChangesNoOtherNodeNorThePackage)
{
    std::shared_ptr<ZPNodeController> firstOwner;
    const std::shared_ptr<NodeRoot> first = buildOnce(firstOwner);
    std::shared_ptr<ZPNodeController> secondOwner;
    const std::shared_ptr<NodeRoot> second = buildOnce(secondOwner);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    std::shared_ptr<ZPResourcePackage> package;
    outputOf([&] { package = firstOwner->loadOrGetResourcePackageInCacheForBaseResourceID("KaloMenu+Shared"); });
    const json packageBefore = package->getPackageData();

    // A sprite sibling (a part of a nine-slice) is a copy of a node with "Sprite" changed.
    NodeBase& left = *first->getChildren()[0]->getChildren()[0];
    const NodeBase& otherLeft = *second->getChildren()[0]->getChildren()[0];
    ASSERT_EQ(left.getName(), "Left");
    const json leftBefore = left.getNodeData();
    std::shared_ptr<NodeBase> sibling;
    outputOf([&] { sibling = left.makeSpriteSibling("LeftBar", "Bar"); });
    ASSERT_NE(sibling, nullptr);

    EXPECT_EQ(sibling->getNodeData()["Sprite"], "Bar");
    EXPECT_EQ(sibling->getSprite(), "Bar");
    json expected = leftBefore;
    expected["Sprite"] = "Bar";
    EXPECT_EQ(sibling->getNodeData(), expected) << "only the changed key differs";
    EXPECT_EQ(left.getNodeData(), leftBefore);
    EXPECT_EQ(left.getNodeData()["Sprite"], "Square");
    EXPECT_EQ(otherLeft.getNodeData()["Sprite"], "Square");
    EXPECT_EQ(otherLeft.getSharedNodeData(), left.getSharedNodeData());
    EXPECT_EQ(package->getPackageData(), packageBefore);
    EXPECT_EQ(package->getPackageData()["Nodes"]["Tile"]["Sprite"], "Square");

    // The next build still makes the entry's own description.
    std::shared_ptr<ZPNodeController> thirdOwner;
    const std::shared_ptr<NodeRoot> third = buildOnce(thirdOwner);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getChildren()[0]->getChildren()[0]->getNodeData(), leftBefore);
    EXPECT_EQ(third->getChildren()[0]->getChildren()[0]->getSprite(), "Square");
}

TEST_F(SharedNodeDescription, APackageReadAgainGivesNewDescriptions)
{
    struct Case {
        const char* what;
        bool rewrite;
    };
    // Read again unchanged (the read files forgotten) and read again after the file changed.
    const std::vector<Case> cases{{"forgotten", false}, {"rewritten", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<ZPNodeController> beforeOwner;
        const std::shared_ptr<NodeRoot> before = buildOnce(beforeOwner);
        ASSERT_NE(before, nullptr);
        NodeBase& plainBefore = *before->getChildren()[1];
        ASSERT_EQ(plainBefore.getName(), "Plain");
        const std::shared_ptr<const json> kept = plainBefore.getSharedNodeData();

        std::string layout = kLayout;
        if (c.rewrite) {
            const std::string from = "Tags: [Loose]";
            layout.replace(layout.find(from), from.size(), "Tags: [Tight]");
        }
        putStoredPackage("Shared", layout);
        ZPPackageData::forgetReadFiles();
        std::shared_ptr<ZPNodeController> afterOwner;
        const std::shared_ptr<NodeRoot> after = buildOnce(afterOwner);
        ASSERT_NE(after, nullptr);
        const NodeBase& plainAfter = *after->getChildren()[1];
        EXPECT_NE(plainAfter.getSharedNodeData(), kept);
        EXPECT_EQ(plainAfter.getTags(), std::vector<std::string>{c.rewrite ? "Tight" : "Loose"});
        EXPECT_EQ(plainAfter.getNodeData()["Tags"], json::array({c.rewrite ? "Tight" : "Loose"}));
        EXPECT_EQ(plainBefore.getNodeData()["Tags"], json::array({"Loose"})) << "a node built before keeps its own";
        putStoredPackage("Shared", kLayout);
        ZPPackageData::forgetReadFiles();
    }
}

}  // namespace shared_node_description_test
