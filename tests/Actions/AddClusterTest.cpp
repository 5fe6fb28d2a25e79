/*
 * Runs AddCluster actions through the real action controller and package cache, and checks what
 * arrives in the scene tree. The fixture installs a package and adds its start-up cluster, which
 * gives the tests a target node and an older node that shares a name with a cluster node. From
 * there the tests look at follow-up actions, draw and touch order, bad input, and the switch from
 * building a cluster to copying it. The copy tests lean on a recursive comparison of two node
 * trees and on the package's count of copied clusters, so the order of the adds matters there. The
 * last test uses the same package for SetSprite.
 */
#include "LeafActionKit.h"

#include <functional>
#include <map>

#include "Actions/ActionAddCluster.h"
#include "App/AppDelegate.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "Rendering/ZPFont.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace {

using namespace zptest;
using namespace zptest::actions;

// Passed to runAction as the resource the action belongs to, so that a bare name such as
// json("AddEffect"), a JSON string and not a description, is found in this package.
constexpr const char* kLeaf = "KaloMenu+ActionLeaf";

// The fixture package "ActionLeaf" through the real package cache; its start-up cluster puts
// "Mount" and an older "Spark" under the root.
class AddClusterTest : public LeafActionTest {
protected:
    void SetUp() override
    {
        // Creates the controller and root that the steps below use, so it has to come first.
        LeafActionTest::SetUp();
        setupProductManager();
        const std::string scanLog = installFixturePackages("ActionLeaf", *controller, {"KaloMenu+NineSlice"});
        // The install returns after its time limit even without a finished scan. A fatal failure
        // here keeps googletest from running the test body on a half-filled store, and the scan's
        // output is shown as the reason.
        ASSERT_TRUE(ZPZephrinObjectManager::hasInitialized()) << scanLog;
        // The two lookups below depend on this: both nodes come from the start-up cluster.
        controller->addDefaultClusterForBaseResourceID(kLeaf);
        mount = named("Mount");
        oldSpark = named("Spark");
        ASSERT_NE(mount, nullptr);
        ASSERT_NE(oldSpark, nullptr);
    }

    // Searches direct children and returns the first match, or null. Because it does not descend,
    // named("Spark") still finds the old node under the root after a second "Spark" has arrived
    // under the mount.
    std::shared_ptr<NodeBase> named(const std::string& name, NodeBase* under = nullptr) const
    {
        for (const auto& child : (under ? *under : *root()).getChildren())
            if (child->getName() == name)
                return child;
        return nullptr;
    }

    // The target of the added clusters in most tests. It starts without children, so the child
    // counts in the tests are the number of nodes added.
    std::shared_ptr<NodeBase> mount;
    // The control node: it has the name that a follow-up action addresses but lies outside the
    // added cluster, so it must stay unchanged.
    std::shared_ptr<NodeBase> oldSpark;
};

TEST_F(AddClusterTest, TheClusterOfTheOwnPackageArrivesUnderTheTargetWithItsFollowUps)
{
    // Run with the mount as the action's node, which makes it the parent of what the cluster
    // brings.
    auto action = actions->runAction(json("AddEffect"), mount, kLeaf, 0.0f, false);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(as<ActionAddCluster>(action)->getClusterID(), std::string(kLeaf) + "+Effect");

    // The cluster's root stays out: its two children become the mount's.
    ASSERT_EQ(mount->getChildren().size(), 2u);
    // Looked up under the mount, since the same name under the root gives the older node.
    auto spark = named("Spark", mount.get());
    auto smoke = named("Smoke", mount.get());
    ASSERT_NE(spark, nullptr);
    ASSERT_NE(smoke, nullptr);
    // A grandchild of the mount, needed to tell rules for top-level nodes from rules for all
    // depths.
    auto ember = named("Ember", spark.get());
    ASSERT_NE(ember, nullptr);
    EXPECT_EQ(spark->getController().lock(), controller);

    // Modifications reach top-level nodes only.
    EXPECT_FLOAT_EQ(smoke->getGlowPercent(), 0.5f);
    // Ember sits below Spark, so the modification that gave Smoke its 0.5 must leave it at 0.
    EXPECT_FLOAT_EQ(ember->getGlowPercent(), 0.0f);

    // "*" reaches every new node at every depth; a name reaches only the new node of that name.
    for (const auto& node : {spark, ember, smoke})
        EXPECT_FLOAT_EQ(node->getLayerField(), 3.0f) << node->getName();
    // Shares the name "Spark" with a new node, so a follow-up that searched the whole tree instead
    // of the added nodes would show up here and in the tag check below.
    EXPECT_FLOAT_EQ(oldSpark->getLayerField(), 0.0f);
    EXPECT_TRUE(spark->hasTag("fresh"));
    EXPECT_FALSE(oldSpark->hasTag("fresh"));

    // Each end adds a fresh copy.
    actions->runAction(json("AddEffect"), mount, kLeaf, 0.0f, false);
    // 2 + 2 children: nodes of the same names are neither replaced nor merged.
    EXPECT_EQ(mount->getChildren().size(), 4u);
}

// The order is rebuilt lazily after an addition; every reader must still see the new nodes in
// place at once, before any frame: the draw list, a draw, the touch order and a touch.
TEST_F(AddClusterTest, TheNewNodesAreOrderedForDrawingAndTouchesRightAfterTheAdd)
{
    using Names = std::vector<std::string>;
    // Generic, so that one helper reads the names from the different containers the controllers
    // return.
    const auto names = [](const auto& nodes) {
        Names out;
        for (const auto& node : nodes)
            out.push_back(node->getName());
        return out;
    };
    // One way of reading the order, with the names it must give when it is the first reader after
    // the addition.
    struct Case {
        const char* name;
        std::function<Names(ZPNodeController&)> read;
        Names expected;
    };
    // Drawing goes from low layers to high ones, so "High" comes last and lies on top. The touch
    // cases expect the reverse, as the topmost area is asked first, and leave out nodes without a
    // touch area.
    const Names byLayer = {"Mount", "Spark", "Low", "High"};
    const std::vector<Case> cases = {
        {"the draw list", [&](ZPNodeController& c) { return names(c.getRenderOrderedNodes()); }, byLayer},
        {"a draw with the order marked valid",
         [](ZPNodeController& c) {
             Names drawn;
             // With the order declared valid, the draw gets no hint from this flag that nodes were
             // added, and must still show them.
             c.setOrderAndPositionValid(true);
             c.setPreNodeDrawBlock([&drawn](NodeBase& node) {
                 drawn.push_back(node.getName());
                 return false;
             });
             c.render();
             // The block holds a reference to the local list, so it has to be removed before this
             // function returns; a later draw would otherwise write to a variable that is gone.
             c.setPreNodeDrawBlock(nullptr);
             return drawn;
         },
         byLayer},
        {"the touch order", [&](ZPNodeController& c) { return names(c.getTouchController()->getTouchableObjects()); },
         {"High", "Low"}},
        {"a touch on both areas",
         [&](ZPNodeController& c) {
             // Without a camera the touch point is a world point.
             c.setTransform(nullptr);
             // The camera is not put back, so a case added after this one would run without it.
             const auto touches = c.getTouchController();
             // Both areas cover the origin, so one touch there must collect both as candidates.
             touches->touchBegin(0.0f, 0.0f, 1);
             // Names are taken before the touch is cancelled, while its candidates are still
             // there.
             Names hit = names(touches->getTouchCandidates());
             touches->touchCancelled(0.0f, 0.0f);
             return hit;
         },
         {"High", "Low"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loops over a copy of the child list, because removing a node changes the list itself.
        for (const auto& child : std::vector<std::shared_ptr<NodeBase>>(mount->getChildren()))
            controller->removeNode(child);
        // Together with the update below, this starts each case from an empty touch list and a
        // settled order. Without it a reader could pass on what an earlier case had left behind.
        controller->getTouchController()->removeAllTouchableObjects();
        controller->updateRenderOrder();
        actions->runAction(json("AddButtons"), mount, kLeaf, 0.0f, false);
        const std::shared_ptr<NodeBase> high = named("High", mount.get());
        ASSERT_NE(high, nullptr);

        // Nothing that might rebuild the order may come between the add and this read; the lookup
        // of "High" above just walks the child list.
        EXPECT_EQ(c.read(*controller), c.expected);
        // Checked after the read, when the rebuilt order must also have reached the node's own
        // layer.
        EXPECT_GT(high->getRenderLayer(), 4.0f);
    }
}

// A bad list of follow-ups costs the follow-ups, not the cluster: the nodes must arrive, untagged,
// with one message.
TEST_F(AddClusterTest, BadFollowUpsAreReportedAndEmptiedWhileTheClusterIsStillAdded)
{
    // The JSON text is spliced in as the value of SpecifiedActions, so it may be of any JSON type.
    struct Case {
        const char* pairs;
        const char* printed;
    };
    // The first list has three entries, so its last specifier has no action. The next two are no
    // arrays at all. The last has the right shape, a pair, and is reported with "end" in its
    // message because just the specifier inside it is wrong.
    const std::vector<Case> cases = {
        {R"(["*", {"ActionType":"AddTag","Tag":"x"}, "@Spark"])",
         "ActionAddCluster ActionAddCluster: Specified actions must be an array with alternating node specifiers and "
         "actions."},
        {R"({"*": {"ActionType":"AddTag","Tag":"x"}})",
         "ActionAddCluster ActionAddCluster: key SpecifiedActions has the wrong type"},
        {R"("*")", "ActionAddCluster ActionAddCluster: key SpecifiedActions has the wrong type"},
        {R"([5, {"ActionType":"AddTag","Tag":"x"}])",
         "ActionAddCluster end: a node specifier must be a text or a list of texts (5)"},
    };
    // The mount is not emptied between cases, so the expected count runs 2, 4, 6, 8.
    std::size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pairs);
        const std::string log = printedBy([&] {
            actions->runAction(json::parse(std::string(R"({"ActionType":"AddCluster","Nodes":"Self",)") +
                                           R"("ClusterID":"KaloMenu+ActionLeaf+Effect","SpecifiedActions":)" +
                                           c.pairs + "}"),
                               mount, "", 0.0f, false);
        });
        // Exactly one report: a second would mean that a list already refused was looked at again.
        EXPECT_EQ(countOf(log, c.printed), 1u) << log;
        expected += 2;
        EXPECT_EQ(mount->getChildren().size(), expected);
        // In the first case the leading pair is valid by itself and would tag the nodes. Finding
        // no tag shows that the whole list is dropped, not just its odd end.
        for (const auto& child : mount->getChildren())
            EXPECT_FALSE(child->hasTag("x"));
    }
}

// Covers both ways a cluster ID can fail: the package does not exist, or it exists but has no
// cluster of that name.
TEST_F(AddClusterTest, AMissingPackageOrClusterAddsNothing)
{
    for (const char* id : {"KaloMenu+Nowhere+Effect", "KaloMenu+ActionLeaf+NoSuchCluster"}) {
        SCOPED_TRACE(id);
        // The captured text is dropped; capturing merely keeps the expected alerts out of the test
        // output.
        printedBy([&] {
            actions->runAction(json::parse(std::string(R"({"ActionType":"AddCluster","Nodes":"Self","ClusterID":")") +
                                           id + "\"}"),
                               mount, "", 0.0f, false);
        });
        EXPECT_TRUE(mount->getChildren().empty());
    }
}

// Turns a size into text that googletest can compare and print. std::to_string writes six
// decimals, so 30 by 30 gives "30.000000 x 30.000000" and smaller differences do not count.
std::string sizeText(zcore::Size size)
{
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// Everything a description sets on a node, its place in the tree and what its class adds,
// compared between a node of a copied cluster and the same node of a built one.
void expectSameNode(NodeBase& copy, NodeBase& built, ZPNodeController& controller)
{
    // Traces nest with the recursion below, so a failure deep in the tree is reported with the
    // names of the nodes above it.
    SCOPED_TRACE(built.getName());
    EXPECT_EQ(copy.getType(), built.getType());
    EXPECT_EQ(copy.getName(), built.getName());
    EXPECT_EQ(copy.getClusterID(), built.getClusterID());
    EXPECT_EQ(copy.getBaseResourceSpecification()->getBaseResourceID(),
              built.getBaseResourceSpecification()->getBaseResourceID());
    EXPECT_EQ(copy.getSpriteMapResourceID(), built.getSpriteMapResourceID());
    EXPECT_EQ(copy.getSprite(), built.getSprite());
    EXPECT_EQ(copy.getNodeData(), built.getNodeData());
    EXPECT_EQ(copy.getTags(), built.getTags());
    EXPECT_EQ(copy.getColor(), built.getColor());
    EXPECT_EQ(copy.getBackgroundColor(), built.getBackgroundColor());
    EXPECT_EQ(copy.getRenderEnabled(), built.getRenderEnabled());
    EXPECT_FLOAT_EQ(copy.getLayerField(), built.getLayerField());
    EXPECT_EQ(copy.getScaleForPPM(), built.getScaleForPPM());
    EXPECT_FLOAT_EQ(copy.getSpriteResourcePPM(), built.getSpriteResourcePPM());
    EXPECT_EQ(copy.getTransformation().toString(), built.getTransformation().toString());
    EXPECT_FLOAT_EQ(copy.getTransformation().ppmScale, built.getTransformation().ppmScale);
    // World matrices can be equal only if both trees hang under parents in the same place, so
    // callers must compare cells that share a position.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(copy.getTransformation().worldMatrix.m[i], built.getTransformation().worldMatrix.m[i]) << i;
    const zcore::Rect copyBox = copy.getRenderBoundingRect(), builtBox = built.getRenderBoundingRect();
    // Put into vectors so that a mismatch prints all four numbers. The comparison is exact, unlike
    // the tolerant float checks above.
    EXPECT_EQ(std::vector<float>({copyBox.origin.x, copyBox.origin.y, copyBox.size.width, copyBox.size.height}),
              std::vector<float>({builtBox.origin.x, builtBox.origin.y, builtBox.size.width, builtBox.size.height}));
    EXPECT_EQ(copy.getScreen().lock(), built.getScreen().lock());
    EXPECT_EQ(copy.getController().lock(), built.getController().lock());
    // Its own identity, found through the index like any built node.
    EXPECT_NE(copy.getNodeID(), built.getNodeID());
    // Cuts the IDs at their last underscore: "Tile_7" and "Tile_12" would both leave "Tile". The
    // part after it has to differ, as the check above demands, while the part before it must
    // match.
    EXPECT_EQ(copy.getNodeID().substr(0, copy.getNodeID().rfind('_')),
              built.getNodeID().substr(0, built.getNodeID().rfind('_')));
    // One hit, and the copy itself: two would mean a shared ID, none that the copy was not entered
    // in the index.
    const auto byID = controller.getNodesWithNodeID(copy.getNodeID());
    ASSERT_EQ(byID.size(), 1u);
    EXPECT_EQ(byID.front().lock().get(), &copy);
    for (const auto& key : built.getNodeData().items())
        EXPECT_EQ(copy.getJSONValueForKey(key.key()), built.getJSONValueForKey(key.key())) << key.key();

    // The class is taken from the built node, so a copy that lost its derived class fails at the
    // assertion instead of skipping these checks.
    if (auto* label = dynamic_cast<NodeTextLabel*>(&built)) {
        auto* copiedLabel = dynamic_cast<NodeTextLabel*>(&copy);
        ASSERT_NE(copiedLabel, nullptr);
        EXPECT_EQ(copiedLabel->getText(), label->getText());
        EXPECT_EQ(copiedLabel->getDrawText(), label->getDrawText());
        EXPECT_FLOAT_EQ(copiedLabel->getFontSize(), label->getFontSize());
        EXPECT_FLOAT_EQ(copiedLabel->getMaxLength(), label->getMaxLength());
        EXPECT_EQ(copiedLabel->getTextAlignment(), label->getTextAlignment());
        // A copy must be just as far along with its font as a built label, whether or not the font
        // still has to be refreshed.
        EXPECT_EQ(copiedLabel->isFontDirty(), label->isFontDirty());
        ASSERT_NE(copiedLabel->getFont(), nullptr);
        ASSERT_NE(label->getFont(), nullptr);
        // A label sets its font's limit and colour as it draws: never one font for two labels.
        EXPECT_NE(copiedLabel->getFont(), label->getFont());
        // Separate font objects, yet with equal settings, so both labels draw alike.
        EXPECT_EQ(copiedLabel->getFont()->getFontName(), label->getFont()->getFontName());
        EXPECT_FLOAT_EQ(copiedLabel->getFont()->getFontHeight(), label->getFont()->getFontHeight());
        EXPECT_FLOAT_EQ(copiedLabel->getFont()->maxLength, label->getFont()->maxLength);
        EXPECT_EQ(copiedLabel->getFont()->alignment, label->getFont()->alignment);
    }
    if (auto* touch = dynamic_cast<NodeTouch*>(&built)) {
        auto* copiedTouch = dynamic_cast<NodeTouch*>(&copy);
        ASSERT_NE(copiedTouch, nullptr);
        EXPECT_FLOAT_EQ(copiedTouch->getWidth(), touch->getWidth());
        EXPECT_FLOAT_EQ(copiedTouch->getHeight(), touch->getHeight());
        EXPECT_EQ(copiedTouch->getGenerateActivity(), touch->getGenerateActivity());
        EXPECT_EQ(copiedTouch->getHandlesTouches(), touch->getHandlesTouches());
        // Equal fields are not enough for a touch area: the copy must also be registered with the
        // touch controller. The search goes by address, as the original in the list has the same
        // values.
        const auto touchables = controller.getTouchController()->getTouchableObjects();
        EXPECT_NE(std::find_if(touchables.begin(), touchables.end(),
                               [&](const auto& entry) { return entry.get() == copiedTouch; }),
                  touchables.end());
    }

    if (auto* box = dynamic_cast<NodeNineSprite*>(&built)) {
        auto* copiedBox = dynamic_cast<NodeNineSprite*>(&copy);
        ASSERT_NE(copiedBox, nullptr);
        // A copy has to arrive ready, with its parts worked out, without a further set-up by the
        // caller.
        EXPECT_TRUE(copiedBox->getIsSetUp());
        EXPECT_EQ(copiedBox->getNineSprites(), box->getNineSprites());
        EXPECT_FLOAT_EQ(copiedBox->getNineSpriteWidth(), box->getNineSpriteWidth());
        EXPECT_FLOAT_EQ(copiedBox->getNineSpriteHeight(), box->getNineSpriteHeight());
        const auto mesh = box->getNineSpriteMesh();
        const auto copiedMesh = copiedBox->getNineSpriteMesh();
        ASSERT_NE(mesh, nullptr) << "the parts are drawn by one node";
        ASSERT_NE(copiedMesh, nullptr);
        // Its own drawing node among its own children, not the one of the box it came from.
        EXPECT_NE(copiedMesh, mesh);
        // The parent link must lead to the copied box; a link to the old box would tie the drawing
        // node to another cell.
        EXPECT_EQ(copiedMesh->getParent().lock().get(), copiedBox);
        // Parts are compared by index, so their order counts as well as their content.
        for (std::size_t i = 0; i < 9; ++i) {
            const NodeNineSpriteMesh::Part& part = mesh->getParts()[i];
            const NodeNineSpriteMesh::Part& copiedPart = copiedMesh->getParts()[i];
            EXPECT_EQ(copiedPart.name, part.name);
            EXPECT_EQ(copiedPart.sprite, part.sprite);
            EXPECT_EQ(sizeText(copiedPart.rawSize), sizeText(part.rawSize)) << i;
            EXPECT_EQ(copiedPart.transformation.toString(), part.transformation.toString()) << i;
            for (int m = 0; m < 16; ++m)
                EXPECT_FLOAT_EQ(copiedPart.transformation.worldMatrix.m[m], part.transformation.worldMatrix.m[m]);
        }
    }
    // Covers both the address as given and what was derived from it, so a copy may not fall back
    // to an unresolved state.
    if (auto* image = dynamic_cast<NodeWebImage*>(&built)) {
        auto* copiedImage = dynamic_cast<NodeWebImage*>(&copy);
        ASSERT_NE(copiedImage, nullptr);
        EXPECT_EQ(copiedImage->getImageURL(), image->getImageURL());
        EXPECT_EQ(copiedImage->getResolvedImageURL(), image->getResolvedImageURL());
        EXPECT_EQ(copiedImage->getShaderName(), image->getShaderName());
        EXPECT_FLOAT_EQ(copiedImage->getImagePPM(), image->getImagePPM());
        EXPECT_EQ(copiedImage->getResolutionMultiplier(), image->getResolutionMultiplier());
        EXPECT_EQ(sizeText(copiedImage->getImageSize()), sizeText(image->getImageSize()));
        EXPECT_EQ(sizeText(copiedImage->getDisplaySize()), sizeText(image->getDisplaySize()));
        EXPECT_EQ(copiedImage->getTouchSized(), image->getTouchSized());
        EXPECT_EQ(copiedImage->getDownloadURLs(), image->getDownloadURLs());
        EXPECT_EQ(copiedImage->texturePath, image->texturePath);
        EXPECT_EQ(copiedImage->getFlipState(), image->getFlipState());
        // Callbacks were handed over for one particular node, so a copy must come without them.
        EXPECT_FALSE(copiedImage->hasLoadedCallback());
        EXPECT_FALSE(copiedImage->hasFailedCallback());
    }

    // Has to be fatal, because the loop below uses the built node's child count to index the
    // copy's children.
    ASSERT_EQ(copy.getChildren().size(), built.getChildren().size());
    for (std::size_t i = 0; i < built.getChildren().size(); ++i) {
        EXPECT_EQ(copy.getChildren()[i]->getParent().lock().get(), &copy);
        // Pairs children by position, so the same nodes in another order count as a difference.
        expectSameNode(*copy.getChildren()[i], *built.getChildren()[i], controller);
    }
}

// A list screen adds the same cell cluster many times; from the third time on its nodes are
// copied from an earlier build and must not differ from built ones in anything.
TEST_F(AddClusterTest, ACopiedClusterEqualsAFreshlyBuiltOne)
{
    // Fetched for its copy counter, which is the one sign here of whether an add was built or
    // copied, since the results must look the same.
    const auto package = controller->loadOrGetResourcePackageInCacheForBaseResourceID(kLeaf);
    ASSERT_NE(package, nullptr);
    // Adds one cluster to a new cell of its own under the root. All cells get the same description
    // and parent, so their contents can be compared down to the world matrix.
    const auto addCell = [&](const std::string& name, const char* action, float size) {
        auto cell = ZPNodeFactory::createAndLoad<NodeBase>(name, root(), json{{"Type", "Base"}});
        // Set before the action runs, because the cluster is built for the size its target has at
        // that moment.
        cell->setOverrideDimensions(zcore::Size(size, size));
        printedBy([&] { actions->runAction(json(action), cell, kLeaf, 0.0f, false); });
        return cell;
    };
    const auto built = addCell("Built", "AddTile", 30.0f);
    addCell("Second", "AddTile", 30.0f);
    // Two builds come first: neither the first nor the second add may be a copy.
    ASSERT_EQ(package->getCopiedClusterCount(), 0u);

    // One add and whether it must be a copy. The rows build on each other: the package keeps its
    // state between them, so moving or removing a row changes what later rows should expect.
    struct Case {
        const char* what;
        std::function<void()> before;
        const char* action;
        float size;
        bool copied;
    };
    const auto nothing = [] {};
    // The first two rows follow the two builds above and are therefore copies. The write to the
    // store starts the count anew: build, build, copy. Each further action name has its own count,
    // which is why "AddFrame" begins with two builds although tiles are being copied by then.
    const std::vector<Case> cases = {
        {"the same size again", nothing, "AddTile", 30.0f, true},
        // Without unit expressions the size a cluster is built for changes none of its nodes.
        {"another size", nothing, "AddTile", 60.0f, true},
        {"after a write to the store (a package the nodes look for may have come)",
         [] {
             // A failed write would leave the earlier copies valid and make the next expectation
             // meaningless, so success is asserted.
             ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
                 ZPRow("DeleteTimes", {{"tableName", "Any"}, {"deleteTime", "1"}})));
         },
         "AddTile", 30.0f, false},
        {"the second build since the write", nothing, "AddTile", 30.0f, false},
        {"the third", nothing, "AddTile", 30.0f, true},
        // A random draw per build: every add draws again.
        {"a random place, first", nothing, "AddScatter", 30.0f, false},
        {"a random place, second", nothing, "AddScatter", 30.0f, false},
        {"a random place, third", nothing, "AddScatter", 30.0f, false},
        // A box drawn by one node for its nine parts, and a web image with a touch area.
        {"a nine-slice, first", nothing, "AddFrame", 30.0f, false},
        {"a nine-slice, second", nothing, "AddFrame", 30.0f, false},
        {"a nine-slice, third", nothing, "AddFrame", 30.0f, true},
        {"a nine-slice, fourth", nothing, "AddFrame", 60.0f, true},
        {"a web image, first", nothing, "AddPicture", 30.0f, false},
        {"a web image, second", nothing, "AddPicture", 30.0f, false},
        {"a web image, third", nothing, "AddPicture", 30.0f, true},
    };
    // Each cell against the first of its cluster.
    std::map<std::string, std::shared_ptr<NodeBase>> firstOf{{"AddTile", built}};
    // Numbers the cells "Cell0", "Cell1" and so on, to give each its own name.
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        // Taken after the row's preparation and right before the add, so the difference belongs to
        // this add alone: 1 for a copy, 0 for a build.
        const std::size_t copiedBefore = package->getCopiedClusterCount();
        const auto cell = addCell("Cell" + std::to_string(made++), c.action, c.size);
        EXPECT_EQ(package->getCopiedClusterCount(), copiedBefore + (c.copied ? 1u : 0u));
        // Two random placements need not agree, so for these rows the counter is the whole check.
        if (std::string(c.action) == "AddScatter")
            continue;
        // emplace keeps an existing entry, so the first cell of an action becomes the reference
        // and later ones get that same cell back. The reference is not compared with itself; the
        // loop condition skips it.
        const auto first = firstOf.emplace(c.action, cell).first->second;
        ASSERT_EQ(cell->getChildren().size(), first->getChildren().size());
        for (std::size_t i = 0; cell != first && i < first->getChildren().size(); ++i)
            expectSameNode(*cell->getChildren()[i], *first->getChildren()[i], *controller);
    }
    // Every cell's nodes are listed under their names and tags, the kept template's are not.
    EXPECT_EQ(controller->getNodesWithName("Caption").size(), 7u);
    // Seven tiles: the two adds before the table and its five "AddTile" rows. An eighth hit would
    // be the template listed by mistake.
    EXPECT_EQ(controller->getNodesWithTag("cell").size(), 7u);
    // Four boxes from the four "AddFrame" rows, and below three touch areas from the three
    // "AddPicture" rows.
    EXPECT_EQ(controller->getNodesWithTag("box").size(), 4u);
    EXPECT_EQ(controller->getNodesWithName("Box_NineSlice").size(), 4u);
    EXPECT_EQ(controller->getNodesWithName("PreviewTap").size(), 3u);
}

// A copy never shares what belongs to the node it came from: a set-up box links its own
// drawing node, a web image's callbacks were given for that node; those are built instead.
TEST_F(AddClusterTest, ANodeHoldingItsOwnPartsOrCallbacksIsNotCopiedWhole)
{
    const json box = json::parse(R"({"Type": "NineSprite", "NineSpriteName": "BGwhiteBox",
                                     "NineSpriteWidth": 40, "NineSpriteHeight": 30})");
    const json image = json::parse(R"({"Type": "WebImage", "ImageSize": {"Width": 64, "Height": 32}})");
    // Creates the node through the factory without loading it, which is the state in which it can
    // still be copied.
    const auto unloaded = [&](const std::string& type, const json& data) {
        return ZPNodeFactory::sharedManager()->createNode(type, data, type + "Unloaded", nullptr, "", "", root());
    };
    struct Case {
        const char* what;
        std::function<std::shared_ptr<NodeBase>()> make;
        bool copied;
    };
    // Two pairs of the same class and data, so the result depends on the node's state and not on
    // its type.
    const std::vector<Case> cases = {
        {"a box as built", [&] { return unloaded("NineSprite", box); }, true},
        {"a box set up with its drawing node",
         [&] { return std::shared_ptr<NodeBase>(ZPNodeFactory::createAndLoad<NodeNineSprite>("Loaded", root(), box)); },
         false},
        {"a web image as built", [&] { return unloaded("WebImage", image); }, true},
        {"a web image with a callback",
         [&] {
             // One callback is enough to rule out a copy; the other is null here.
             return std::shared_ptr<NodeBase>(
                 NodeWebImage::createWebImageWithName("Called", root(), image, [] {}, nullptr));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<NodeBase> node;
        printedBy([&] { node = c.make(); });
        ASSERT_NE(node, nullptr);
        // Null is the regular answer for a node that cannot be copied.
        const std::shared_ptr<NodeBase> copy = node->copyBuiltNode();
        EXPECT_EQ(copy != nullptr, c.copied);
        if (copy) {
            // The node is copied alone; children are not part of this call's result.
            EXPECT_TRUE(copy->getChildren().empty());
        }
    }
}

TEST_F(AddClusterTest, SetSpriteTakesTheNewPackagesDensityOrKeepsTheMapWhenItCannotLoad)
{
    auto lamp = addProbe("Lamp");
    lamp->setSpriteMapResourceID("KaloMenu+Old+SpriteMap@ZP1X.png");
    // Remembered before the failing action, so that the checks below compare with the node's real
    // state and not with assumed defaults.
    const float ppm = lamp->getSpriteResourcePPM();
    const float scale = lamp->getTransformation().ppmScale;
    const std::string log = printedBy([&] {
        run(R"({"ActionType":"SetSprite","Nodes":"@Lamp","Sprite":"off","SpriteResourceID":"KaloMenu+Nowhere"})");
    });
    EXPECT_EQ(countOf(log, "ActionSetSprite end: package KaloMenu+Nowhere could not be loaded; the node keeps its "
                           "sprite map"),
              1u)
        << log;
    // The map, its density and the scale belong together: when the package cannot load, all three
    // stay as they were. The sprite name does change, since it needs no package.
    EXPECT_EQ(lamp->getSpriteMapResourceID(), "KaloMenu+Old+SpriteMap@ZP1X.png");
    EXPECT_FLOAT_EQ(lamp->getSpriteResourcePPM(), ppm);
    EXPECT_FLOAT_EQ(lamp->getTransformation().ppmScale, scale);
    EXPECT_EQ(lamp->getSprite(), "off");

    // Switched on before the second action, so that the new density also shows in the node's
    // scale.
    lamp->setScaleForPPM(true);
    run(R"({"ActionType":"SetSprite","Nodes":"@Lamp","Sprite":"on","SpriteResourceID":"KaloMenu+ActionLeaf"})");
    EXPECT_FLOAT_EQ(lamp->getSpriteResourcePPM(), 4.0f);
    // The inverse of the density just checked: 1 / 4 = 0.25.
    EXPECT_FLOAT_EQ(lamp->getTransformation().ppmScale, 0.25f);
    EXPECT_EQ(lamp->getSprite(), "on");
}

}  // namespace
