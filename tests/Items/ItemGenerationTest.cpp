// Items generated into a node controller from real packages, edited there through their
// attach nodes, and read back.

#include "ItemNodeTestKit.h"

#include "TextCount.h"

using namespace itemnodetest;

namespace item_generation_test {

std::vector<std::string> attachKeysOn(const ZPItem& item, const std::string& mount)
{
    std::vector<std::string> keys;
    auto found = item.externalAttachments.find(mount);
    if (found == item.externalAttachments.end())
        return keys;
    for (const auto& attachment : found->second)
        keys.push_back(attachment ? attachment->itemKey : "<empty>");
    return keys;
}

}  // namespace item_generation_test

using namespace item_generation_test;

TEST_F(ItemNodeTest, GeneratingStampsPathsAppliesModificationsAndLoadsEveryNodeByDepth)
{
    auto gun = itemOf(R"({"T": "KaloGun", "K": "TestGun", "M": [{"N": "Stock", "MN": "StockRest", "MT": 1, "P": 0.5}],
        "A": {"TopRail": [{"K": "RedDot", "M": [{"N": "Attach", "MN": "TopRail", "MT": 1, "P": 0.75}],
                           "A": {"Under": [{"K": "Laser", "M": [{"N": "Attach", "MN": "Under", "MT": 1}]}]}},
                          {"K": "Laser", "M": [{"N": "Attach", "MN": "TopRail", "MT": 1, "P": 0.25}]}]}})");
    const std::string log = generate(gun);

    EXPECT_EQ(firstNamed<NodeBase>(*controller, "Body")->getItemPath(), "/");
    EXPECT_EQ(firstNamed<NodeBase>(*controller, "RedDotBody")->getItemPath(), "/TopRail/0");
    EXPECT_EQ(firstNamed<NodeBase>(*controller, "LaserBody")->getItemPath(), "/TopRail/1");
    // The nested laser hangs on the red dot's "Under" mount (orientation Left).
    auto nestedSide = firstNamed<NodeBase>(*controller, "LaserSide");
    ASSERT_TRUE(nestedSide) << log;
    EXPECT_EQ(nestedSide->getItemPath(), "/TopRail/0/Under/0");

    // The internal Move rebuilt the stock on "StockRest".
    auto stock = firstNamed<NodeAttach>(*controller, "Stock");
    ASSERT_TRUE(stock) << log;
    EXPECT_EQ(stock->getParent().lock()->getName(), "StockRest");
    EXPECT_TRUE(stock->isInternal());
    EXPECT_TRUE(firstNamed<NodeMount>(*controller, "StockMount")->getChildren().empty());

    // Placed at their rail positions on a rail 6 wide; without a modification at 0.5.
    auto redDot = attachAt("/TopRail/0");
    auto laser = attachAt("/TopRail/1");
    auto nested = attachAt("/TopRail/0/Under/0");
    ASSERT_TRUE(redDot && laser && nested);
    EXPECT_FLOAT_EQ(redDot->getTransformation().position.x, 1.5f);
    EXPECT_FLOAT_EQ(laser->getTransformation().position.x, -1.5f);
    EXPECT_FLOAT_EQ(nested->getRailMountLocationPercentage(), 0.5f);
    EXPECT_FALSE(redDot->isInternal());

    // The gun's nodes load once, from the final pass; an attachment once when its cluster is
    // added, once at the end of its own generation and once per enclosing final pass.
    // A final pass starts at the mount, so it also reaches the siblings generated before on
    // that mount: the red dot is passed again by the laser after it.
    EXPECT_EQ(clusterLoads()["GunCounter"], 1);
    EXPECT_EQ(clusterLoads()["RedDotCounter"], 1 + 1 + 1 + 1);
    // Top laser: added, its own pass, the gun's. Nested laser: added, its own pass (Under),
    // the red dot's and the top laser's passes (TopRail), the gun's.
    EXPECT_EQ(clusterLoads()["LaserCounter"], 3 + 5);
}

TEST_F(ItemNodeTest, PathsFollowTheCallersTopPathAndListIndices)
{
    // An empty entry keeps its index, so the attachment after it ends in /1.
    auto gun = itemOf(R"({"T": "KaloGun", "K": "TestGun",
        "A": {"TopRail": [null, {"K": "Laser", "M": [{"N": "Attach", "MN": "TopRail", "MT": 1, "P": 0.25}]}]}})");
    std::string log = generate(gun);
    EXPECT_EQ(firstNamed<NodeBase>(*controller, "LaserBody")->getItemPath(), "/TopRail/1") << log;

    // A caller passing "/" still finds the mounts, but the paths begin "//".
    controller->reset();
    auto again = itemOf(R"({"T": "KaloGun", "K": "TestGun",
        "A": {"TopRail": [{"K": "Laser", "M": [{"N": "Attach", "MN": "TopRail", "MT": 1, "P": 0.25}]}]}})");
    log = zptest::resourcepackage::outputOf([&] { again->generateInNodeController(controller, nullptr, false, "/"); });
    EXPECT_EQ(firstNamed<NodeBase>(*controller, "LaserBody")->getItemPath(), "//TopRail/0") << log;
}

TEST_F(ItemNodeTest, AttachmentsAloneAndOnMountsWithoutOrientation)
{
    // On the root: the package's display orientation, no rail.
    auto laser = itemOf(R"({"K": "Laser", "M": [{"N": "Attach", "MN": "TopRail", "MT": 1, "P": 0.9}]})");
    laser->generateInNodeController(controller, controller->getRootNode(), false, "");
    auto shown = firstNamed<NodeAttach>(*controller, "Attach");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->getParent().lock(), controller->getRootNode());
    EXPECT_TRUE(firstNamed<NodeBase>(*controller, "LaserBody"));  // the "Up" form
    EXPECT_FLOAT_EQ(shown->getTransformation().position.x, 0.0f);

    // A mount without an orientation: reported, looked up under "", nothing made.
    controller->reset();
    auto gun = itemOf(R"({"T": "KaloGun", "K": "TestGun",
        "A": {"Lost": [{"K": "Laser"}], "TopRail": [{"K": "RedDot"}]}})");
    const std::string log = generate(gun);
    EXPECT_NE(log.find("ZPItem generateDefaultNodeTreeWithParent: Parent mount KaloGun+TestGun+Lost has no valid "
                       "orientation."),
              std::string::npos)
        << log;
    EXPECT_TRUE(firstNamed<NodeMount>(*controller, "Lost")->getChildren().empty());
    EXPECT_TRUE(firstNamed<NodeBase>(*controller, "RedDotBody"));
}

TEST_F(ItemNodeTest, AMissingMountSkipsOnlyItsOwnAttachments)
{
    auto gun = itemOf(R"({"T": "KaloGun", "K": "TestGun",
        "A": {"AAA_NoSuchMount": [{"K": "Laser"}], "TopRail": [{"K": "RedDot"}], "UnderRail": [{"K": "Laser"}]},
        "M": [{"N": "NoSuchNode", "MN": "TopRail", "MT": 1}, {"N": "Stock", "MN": "StockRest", "MT": 1, "P": 0.5}]})");
    const std::string log = generate(gun);
    EXPECT_EQ(zptest::countOf(log, "Failed to find a mount where there should have been one"), 1u) << log;
    EXPECT_TRUE(firstNamed<NodeBase>(*controller, "RedDotBody")) << log;
    EXPECT_TRUE(firstNamed<NodeBase>(*controller, "LaserSide")) << log;
    // A modification for a missing node is reported; the next one still applies.
    EXPECT_EQ(zptest::countOf(log, "ZPItem: applyInternalModifications failed!"), 1u) << log;
    EXPECT_EQ(firstNamed<NodeAttach>(*controller, "Stock")->getParent().lock()->getName(), "StockRest");
}

TEST_F(ItemNodeTest, FailedMoveLeavesThePartWhereItWas)
{
    generate(itemOf(R"({"T": "KaloGun", "K": "TestGun"})"));
    auto stock = firstNamed<NodeAttach>(*controller, "Stock");
    ASSERT_TRUE(stock);
    ZPModification toLost;
    toLost.modType = ZPItemModificationType::Move;
    toLost.mountNodeName = "Lost";
    std::string log = zptest::capturedStdout([&] { EXPECT_FALSE(stock->handleZPModification(toLost)); });
    EXPECT_NE(log.find("NodeAttach handleZPModification: Parent mount KaloGun+TestGun+Lost has no valid orientation."),
              std::string::npos)
        << log;
    EXPECT_EQ(stock->getParent().lock()->getName(), "StockMount");

    // To the current mount: re-placed; to another one: replaced by a node built for it.
    ZPModification same;
    same.modType = ZPItemModificationType::Move;
    same.mountNodeName = "StockMount";
    same.positionPercent = 0.1f;
    EXPECT_TRUE(stock->handleZPModification(same));
    EXPECT_FLOAT_EQ(stock->getRailMountLocationPercentage(), 0.5f);  // a point mount holds it at 0.5
    ZPModification remove;
    remove.modType = ZPItemModificationType::Remove;
    EXPECT_TRUE(stock->handleZPModification(remove));
    EXPECT_TRUE(stock->getParent().expired());
    EXPECT_TRUE(firstNamed<NodeMount>(*controller, "StockMount")->getChildren().empty());
}

TEST_F(ItemNodeTest, ValidMountsFollowTypeOrientationAndWidth)
{
    generate(itemOf(kFixtureGun));
    auto redDot = attachAt("/TopRail/0");
    auto laser = attachAt("/TopRail/1");
    auto stock = firstNamed<NodeAttach>(*controller, "Stock");
    ASSERT_TRUE(redDot && laser && stock);
    auto names = [](const std::unordered_set<std::shared_ptr<NodeMount>>& mounts) {
        std::set<std::string> result;
        for (const auto& mount : mounts)
            result.insert(mount->getName());
        return result;
    };
    // The red dot carries a mount: only its parent. The laser (Rail_Up, in Up and Left forms):
    // only TopRail lists its type. The internal stock: the gun's point mounts of its type.
    EXPECT_EQ(names(redDot->getValidMounts()), (std::set<std::string>{"TopRail"}));
    EXPECT_EQ(names(laser->getValidMounts()), (std::set<std::string>{"TopRail"}));
    EXPECT_EQ(names(stock->getValidMounts()), (std::set<std::string>{"StockMount", "StockRest"}));

    // The nearest valid mount to a point; the cache is kept until cleared.
    EXPECT_EQ(laser->getValidMountClosestToPoint(zcore::Vec2(0, 0))->getName(), "TopRail");
    laser->clearValidMounts();

    // The controller's mount queries.
    EXPECT_EQ(controller->getAllMountTypes(), (std::set<std::string>{"Rail_", "Scope_", "Stock_"}));
    std::vector<std::string> withLight;
    for (const auto& mount : controller->getNodeMountsWithType("Light_"))
        withLight.push_back(mount->getName());
    EXPECT_EQ(withLight, (std::vector<std::string>{"TopRail"}));
    EXPECT_EQ(controller->getNodeMountsWithType("Rail_").size(), 3u);
    EXPECT_FLOAT_EQ(controller->getMaxRailMountWidth(), 6.0f);
}

TEST_F(ItemNodeTest, ReadBackKeepsRailOrderAfterADrag)
{
    auto gun = itemOf(kFixtureGun);
    generate(gun);
    auto readBack = std::make_shared<ZPItem>(controller, controller->getRootNode());
    EXPECT_EQ(*readBack, *gun) << readBack->flatten(true).dump();

    // Drag the laser past the red dot, renumber as the editor does, read back again.
    auto rail = firstNamed<NodeMount>(*controller, "TopRail");
    auto laser = attachAt("/TopRail/1");
    laser->updateRailMount(rail, 0.8f);
    rail->resetExternalAttachmentItemPaths();
    EXPECT_EQ(laser->getItemPath(), "/TopRail/0");
    auto dragged = std::make_shared<ZPItem>(controller, controller->getRootNode());
    EXPECT_EQ(attachKeysOn(*dragged, "TopRail"), (std::vector<std::string>{"Laser", "RedDot"}));
    EXPECT_EQ(dragged->itemAtItemPath(laser->getItemPath())->itemKey, "Laser");
    EXPECT_TRUE(dragged->AreAttachmentsAndPositionsChangedFrom(gun));

    // Removing through the attach node takes out the attachment the node shows.
    dragged->removeNodeAttach(*laser);
    EXPECT_EQ(attachKeysOn(*dragged, "TopRail"), (std::vector<std::string>{"RedDot"}));
    // The internal stock becomes a single Remove, replacing its Move.
    auto stock = firstNamed<NodeAttach>(*controller, "Stock");
    dragged->removeNodeAttach(*stock);
    dragged->removeNodeAttach(*stock);
    ASSERT_EQ(dragged->internalModifications.size(), 1u);
    EXPECT_EQ(dragged->internalModifications[0]->modType, ZPItemModificationType::Remove);
    EXPECT_EQ(dragged->internalModifications[0]->nodeName, "Stock");
    EXPECT_EQ(dragged->internalModifications[0]->mountNodeName, "StockRest");
}

TEST_F(ItemNodeTest, ReadBackFailuresAreReported)
{
    std::shared_ptr<ZPItem> empty;
    std::string log = zptest::capturedStdout(
        [&] { empty = std::make_shared<ZPItem>(controller, controller->getRootNode()); });
    EXPECT_NE(log.find("initWithNodeController: missing valid starting Node (root has no children)!"), std::string::npos)
        << log;
    EXPECT_TRUE(empty->itemKey.empty());
    EXPECT_TRUE(std::make_shared<ZPItem>(controller, nullptr)->itemKey.empty());

    // A node without a base resource.
    auto orphan = std::make_shared<NodeBase>();
    log = zptest::capturedStdout([&] { std::make_shared<ZPItem>(controller, orphan); });
    EXPECT_NE(log.find("initWithNodeController: itemType  and/or itemKey  are nil!"), std::string::npos) << log;

    log = zptest::capturedStdout([&] { itemOf(R"({"T": "KaloGun", "K": "TestGun"})")->generateInNodeController(nullptr, nullptr, false, ""); });
    EXPECT_NE(log.find("Attempted to generate nodes in a null controller or controller lacking a root node"),
              std::string::npos)
        << log;
    log = generate(itemOf(R"({"T": "Other", "K": "TestGun"})"));
    EXPECT_NE(log.find("ZPItem generateDefaultNodeTreeWithParent: Unknown ZPItemBaseResourceType."), std::string::npos)
        << log;
}
