/*
 * Exercises ZPResourcePackage from construction to teardown: picking and retaining a sprite sheet,
 * reading stored data, building node clusters and attachments, passing skins on, and coping with
 * malformed data. A package takes a resource ID, a node controller and a scale, and loads its
 * sheet while it is constructed. Nodes are made through a factory whose calls are recorded, so
 * tests can check both the tree and the arguments. The camera, controller and factory come from
 * the shared fixture; the sprite manager and the skin hook are process-wide, so their state must
 * be given back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPPackageSkinHook.h"
#include "Rendering/ZPSpriteManager.h"
#include "ResourcePackageTestKit.h"
#include "SceneGraph/NodeRoot.h"

namespace {

using namespace zptest::resourcepackage;
using nlohmann::json;

// Builds a package and discards what its construction prints. Tests that check that text construct
// the package themselves inside outputOf.
std::shared_ptr<ZPResourcePackage> makePackage(const std::string& id, const std::shared_ptr<ZPNodeController>& owner,
                                               float scale = 1.0f)
{
    std::shared_ptr<ZPResourcePackage> package;
    outputOf([&] { package = std::make_shared<ZPResourcePackage>(id, owner, scale); });
    return package;
}

using ResourcePackage = ResourcePackageTest;

// The wanted resolution is camera density times scale, divided by the package density. With 8 and
// scale 2 that is 16 / 8 = 2X, the same as a camera of 16 at scale 1; with 32 it is 4X, and the
// installed 2X sheet is taken instead.
TEST_F(ResourcePackage, ChoosesTheResolutionFromTheCameraAndLoadsThatSheet)
{
    struct Case {
        float cameraPPM;
        float scale;
        int resolution;
    };
    // Package density 8: screen 8 -> 1X, 16 -> 2X; a 4X screen falls back to the 2X installed.
    const std::vector<Case> cases{{8.0f, 1.0f, 1}, {16.0f, 1.0f, 2}, {8.0f, 2.0f, 2}, {32.0f, 1.0f, 2}};
    ZPSpriteManager* sprites = ZPSpriteManager::sharedManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cameraPPM) + " x " + std::to_string(c.scale));
        // The density has to be set before the package is made, because the sheet is chosen during
        // construction.
        camera->setPPMOverride(c.cameraPPM);
        auto package = makePackage(kLayoutID, controller, c.scale);
        EXPECT_TRUE(package->getDoesExist());
        EXPECT_EQ(package->getBaseResourceSpecification()->getBaseResourceID(), kLayoutID);
        EXPECT_FLOAT_EQ(package->getScreenPPM(), c.cameraPPM * c.scale);
        EXPECT_EQ(package->getResolutionLoaded(), c.resolution);
        // Appended step by step: GCC 12 warns falsely (-Warray-bounds) on the chained temporaries.
        std::string sheet = kLayoutID;
        sheet += "+SpriteMap@ZP" + std::to_string(c.resolution) + "X.png";
        EXPECT_EQ(package->getLoadedSpriteResourceID(), sheet);
        EXPECT_TRUE(sprites->textureAndSpriteLoaded(sheet, "Square"));
        EXPECT_TRUE(sprites->textureAndSpriteLoaded(sheet, "Bar"));
        package.reset();
        // Three of the four cases use the same 2X sheet, so a retain left over from one would
        // spoil the count for the next.
        EXPECT_EQ(sprites->getRetainCount(sheet), 0) << "the package releases its sheet when it goes";
    }
}

// The camera is needed only for choosing a resolution. Without one the screen density is 0, but
// the package still exists and its stored lists can be read.
TEST_F(ResourcePackage, WithoutACameraReportsAndStillReadsItsData)
{
    auto bare = ZPNodeController::createNodeController();
    std::shared_ptr<ZPResourcePackage> package;
    const std::string log = outputOf([&] { package = std::make_shared<ZPResourcePackage>(kLayoutID, bare); });
    EXPECT_NE(log.find("No camera"), std::string::npos) << log;
    EXPECT_FLOAT_EQ(package->getScreenPPM(), 0.0f);
    EXPECT_TRUE(package->getDoesExist());
    EXPECT_EQ(package->getDefaultTouchObjects(), std::vector<std::string>{"Button"});

    std::shared_ptr<ZPResourcePackage> orphan;
    // An expired controller pointer ends in the same report as a controller that has no camera.
    const std::string orphanLog =
        outputOf([&] { orphan = std::make_shared<ZPResourcePackage>(kLayoutID, std::weak_ptr<ZPNodeController>()); });
    EXPECT_NE(orphanLog.find("No camera"), std::string::npos);
}

// A missing package still gives a usable object: getters answer with empty values and cluster
// creation with null, so callers can test getDoesExist at any point.
TEST_F(ResourcePackage, AMissingPackageDoesNotExistAndLoadsNothing)
{
    auto package = makePackage("KaloMenu+NoSuchPackage", controller);
    EXPECT_FALSE(package->getDoesExist());
    EXPECT_EQ(package->getLoadedSpriteResourceID(), "");
    EXPECT_EQ(package->createDefaultCluster(), nullptr);
    EXPECT_TRUE(package->getActionData().empty());
    EXPECT_TRUE(package->getDependencies().empty());
}

TEST_F(ResourcePackage, GivesTheStoredDataOfThePackage)
{
    auto package = makePackage(kLayoutID, controller);
    EXPECT_EQ(package->getActionData()["FadeIn"]["ActionType"], "AnimateProperty");
    // The result is a JSON value rather than a string, so a package without an auto-run action can
    // answer null, as the shared package does below.
    EXPECT_EQ(package->getAutoRunAction(), json("FadeIn"));
    EXPECT_EQ(package->getDefaultTouchObjects(), std::vector<std::string>{"Button"});
    // Sound names are passed through as stored, whether short or with the full name of another
    // package's file.
    EXPECT_EQ(package->getPreLoadSounds(),
              (std::vector<std::string>{"Click.wav", "KaloMenu+PackageShared+Boom.wav"}));
    EXPECT_EQ(package->getDependencies(), std::vector<std::string>{kSharedID});
    EXPECT_EQ(package->getDisplayOrientationForNodeNamed("Scope"), "Left");
    EXPECT_EQ(package->getDisplayNameForNodeNamed("Scope"), "Red dot scope");
    // A node that has no display name gives empty text, not its own node name.
    EXPECT_EQ(package->getDisplayNameForNodeNamed("Title"), "");
    EXPECT_TRUE(package->isRailMountForMountNamed("RailMount"));
    EXPECT_FALSE(package->isRailMountForMountNamed("Scope"));

    auto shared = makePackage(kSharedID, controller);
    EXPECT_TRUE(shared->getDoesExist());
    EXPECT_EQ(shared->getAutoRunAction(), json(nullptr));
    EXPECT_TRUE(shared->getPreLoadSounds().empty());
    EXPECT_EQ(shared->getLoadedSpriteResourceID(), "") << "a package without a sheet loads none";
}

TEST_F(ResourcePackage, TemplateAndActionGettersReturnCopies)
{
    auto package = makePackage(kLayoutID, controller);
    json one = package->getNodeTemplateData("Label");
    ASSERT_EQ(one["Type"], "Base");
    one["Type"] = "Changed";
    json all = package->getAllTemplateData();
    all.erase("Label");
    json actions = package->getActionData();
    actions.clear();
    EXPECT_EQ(package->getNodeTemplateData("Label")["Type"], "Base");
    EXPECT_TRUE(package->getAllTemplateData().contains("Label"));
    EXPECT_TRUE(package->getActionData().contains("FadeIn"));

    // An unknown template name gives JSON null, and the report names the template that was asked
    // for.
    json missing;
    const std::string log = outputOf([&] { missing = package->getNodeTemplateData("Nope"); });
    EXPECT_TRUE(missing.is_null());
    EXPECT_NE(log.find("Nope"), std::string::npos);
    EXPECT_TRUE(makePackage(kSharedID, controller)->getAllTemplateData().is_object());
}

// The cluster is returned under a root of its own that is not attached to the controller's tree.
// The nodes can nevertheless be found through the controller by name and tag at once, because they
// are indexed while being made.
TEST_F(ResourcePackage, DefaultClusterIsBuiltThroughTheProductFactoryUnderATemporaryRoot)
{
    auto package = makePackage(kLayoutID, controller);
    std::shared_ptr<NodeRoot> root = package->createDefaultCluster();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getController().lock(), controller);
    EXPECT_TRUE(controller->getRootNode()->getChildren().empty()) << "the cluster is not in the tree yet";
    // The included cluster's nodes sit where it is included.
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"Background", "FooterLeft", "FooterRight", "Overlay"}));
    // Title and Button are nested under Background, the first child; the other three children of
    // the root are leaves in this check.
    EXPECT_EQ(childNames(*root->getChildren()[0]), (std::vector<std::string>{"Title", "Button"}));

    const std::string clusterID = std::string(kLayoutID) + "+Main";
    // Four nodes at the top and two under Background make six. The temporary root does not pass
    // through the factory, yet it serves as the parent of the top nodes, so hadParent holds for
    // them as well.
    ASSERT_EQ(factory.calls.size(), 6u);
    for (const FactoryCall& call : factory.calls) {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(call.baseResourceID, kLayoutID);
        EXPECT_EQ(call.spriteMapResourceID, package->getLoadedSpriteResourceID());
        EXPECT_EQ(call.clusterID, clusterID);
        EXPECT_TRUE(call.hadParent);
    }
    EXPECT_EQ(factory.calls[5].type, "Point");
    // A named node's description is used, the entry's own keys over it.
    std::shared_ptr<NodeBase> title = root->getChildren()[0]->getChildren()[0];
    EXPECT_EQ(title->getClusterID(), clusterID);
    // Position Y is read from the node's merged data, after the entry's keys have been laid over
    // the named description.
    EXPECT_FLOAT_EQ(title->getJSONValueForKey("Position")["Y"].get<float>(), 40.0f);
    // Indexed while they were made.
    EXPECT_EQ(controller->getNodesWithName("Title").size(), 1u);
    EXPECT_EQ(controller->getNodesWithTag("Press").size(), 1u);
}

// The size given to createClusterWithName ends up as the root's override dimensions; it does not
// select or filter nodes.
TEST_F(ResourcePackage, NamedClustersTakeTheSizeAndMissingOnesGiveNothing)
{
    auto package = makePackage(kLayoutID, controller);
    std::shared_ptr<NodeRoot> popup = package->createClusterWithName("Popup", zcore::Size(30.0f, 20.0f));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(childNames(*popup), std::vector<std::string>{"PopupPanel"});
    EXPECT_FLOAT_EQ(popup->getOverrideDimensions().width, 30.0f);
    EXPECT_FLOAT_EQ(popup->getOverrideDimensions().height, 20.0f);

    // An empty name means the startup cluster, hence the same four top nodes as the default
    // cluster has.
    std::shared_ptr<NodeRoot> byDefault = package->createClusterWithName("", zcore::Size(0.0f, 0.0f));
    ASSERT_NE(byDefault, nullptr);
    EXPECT_EQ(byDefault->getChildren().size(), 4u);

    std::shared_ptr<NodeRoot> missing;
    // An unknown name, unlike an empty one, gives null together with a report that includes the
    // name.
    const std::string log = outputOf([&] { missing = package->createClusterWithName("Nope", zcore::Size()); });
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(log.find("No cluster Nope"), std::string::npos) << log;

    // "None" names no cluster and is no fault.
    auto shared = makePackage(kSharedID, controller);
    std::shared_ptr<NodeRoot> none;
    // Comparing with empty text makes any report a failure, so null alone does not tell a
    // deliberate "None" from an unknown cluster.
    EXPECT_EQ(outputOf([&] { none = shared->createDefaultCluster(); }), "");
    EXPECT_EQ(none, nullptr);
}

TEST_F(ResourcePackage, NodeDataWithoutATypeIsAlertedAndMakesNothing)
{
    auto package = makePackage(kLayoutID, controller);
    auto parent = std::make_shared<NodeRoot>();
    // The inputs are an empty map, a map without Type, a Type that is a number, a list and a plain
    // text. The last two contain the word Type but are not maps, so looking for the word is not
    // enough.
    for (const json& data : {json::object(), json{{"Sprite", "Square"}}, json{{"Type", 4}}, json::array({"Type"}),
                             json("Type")}) {
        SCOPED_TRACE(data.dump());
        EXPECT_EQ(package->initializeNodeWithData(data, "N", parent, "C"), nullptr);
    }
    // Bad data is turned away before the factory is asked, which also lets the check below expect
    // exactly one call.
    EXPECT_TRUE(factory.calls.empty());

    std::shared_ptr<NodeBase> made = package->initializeNodeWithData({{"Type", "Base"}}, "N", parent, "C");
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(factory.calls.size(), 1u);
    EXPECT_EQ(factory.calls[0].name, "N");
    EXPECT_EQ(factory.calls[0].clusterID, "C");
    // The new node is already linked to the parent passed in.
    EXPECT_EQ(made->getParent().lock(), parent);
}

// A package holds at most one retain on its sheet, however often it is told to load or unload. The
// count goes 1, 0, 1 here, with the repeated calls changing nothing.
TEST_F(ResourcePackage, UnloadingAndReloadingSpritesPairsWithTheSpriteManager)
{
    auto package = makePackage(kLayoutID, controller);
    ZPSpriteManager* sprites = ZPSpriteManager::sharedManager();
    const std::string sheet = package->getLoadedSpriteResourceID();
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(sprites->getRetainCount(sheet), 1);

    package->unloadSprites();
    EXPECT_EQ(package->getLoadedSpriteResourceID(), "");
    EXPECT_EQ(sprites->getRetainCount(sheet), 0);
    // A second unload finds nothing loaded: no unpaired release, no warning.
    EXPECT_EQ(outputOf([&] { package->unloadSprites(); }), "");

    package->loadNeededSprites();
    // The same camera and scale still apply, so the reload arrives at the same sheet name.
    EXPECT_EQ(package->getLoadedSpriteResourceID(), sheet);
    package->loadNeededSprites();
    EXPECT_EQ(sprites->getRetainCount(sheet), 1) << "loading while loaded does nothing";
    EXPECT_TRUE(sprites->textureAndSpriteLoaded(sheet, "Square"));
}

// An attachment is described once per orientation, and each creation gives a new, independent
// instance with its own cluster ID. An orientation that is not described gives empty text or null.
TEST_F(ResourcePackage, AttachmentClustersAreBuiltPerOrientation)
{
    auto package = makePackage(kLayoutID, controller);
    EXPECT_EQ(package->getSupportedOrientationsForAttachmentNamed("Scope"), (std::vector<std::string>{"Left", "Up"}));
    EXPECT_TRUE(package->getSupportedOrientationsForAttachmentNamed("Nope").empty());
    EXPECT_EQ(package->getNameOfFirstNodeForAttachment("Scope", "Up"), "ScopeLensUp");
    EXPECT_EQ(package->getNameOfFirstNodeForAttachment("Scope", "Down"), "");

    std::shared_ptr<NodeBase> left = package->createAttachmentClusterWithName("Scope", "Left");
    std::shared_ptr<NodeBase> again = package->createAttachmentClusterWithName("Scope", "Left");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(factory.calls.front().type, "Attach") << "made by type name through the factory";
    EXPECT_EQ(left->getName(), "Scope");
    EXPECT_EQ(childNames(*left), (std::vector<std::string>{"ScopeLens", "ScopeCap"}));
    // The attachment comes back without a parent, so the caller holds it and decides where to put
    // it, while its controller is already set.
    EXPECT_TRUE(left->getParent().expired());
    EXPECT_EQ(left->getController().lock(), controller);
    // Two instances of the same attachment and orientation need different cluster IDs to be told
    // apart; the nodes inside one instance share its ID.
    EXPECT_NE(left->getClusterID(), again->getClusterID());
    EXPECT_EQ(left->getChildren()[0]->getClusterID(), left->getClusterID());
    // Instance IDs are listed in the order the attachments were created.
    EXPECT_EQ(package->getAttachmentInstanceIDs(),
              (std::vector<std::string>{left->getClusterID(), again->getClusterID()}));

    EXPECT_EQ(package->createAttachmentClusterWithName("Scope", "Down"), nullptr);
    // Title is a node of this package but not an attachment, so its name is refused like an
    // unknown one.
    EXPECT_EQ(package->createAttachmentClusterWithName("Title", "Left"), nullptr);

    // The package does not keep its controller alive. The controller gets the camera first so that
    // construction runs normally, and is released afterwards, so that creation is what meets the
    // missing controller.
    auto orphanController = ZPNodeController::createNodeController();
    orphanController->setTransform(camera);
    auto orphaned = makePackage(kLayoutID, orphanController);
    orphanController.reset();
    EXPECT_EQ(orphaned->createAttachmentClusterWithName("Scope", "Left"), nullptr) << "controller gone";
}

// Records what the package passes on, and answers with a skin that carries the requested instance
// ID, so a test can see that the ID arrived unchanged.
class RecordingSkinHook : public ZPPackageSkinHook {
public:
    std::shared_ptr<json> getCurrentSkinForInstanceID(const ZPResourcePackage&, const std::string& id) override
    {
        return std::make_shared<json>(json{{"Instance", id}});
    }
    void setActiveSkinMode(ZPResourcePackage&, bool active) override { modes.push_back(active); }
    void setCurrentlyDisplayedSkin(ZPResourcePackage&, const json& skin) override { skins.push_back(skin); }

    std::vector<bool> modes;
    std::vector<json> skins;
};

// The package stores no skins itself. Three states are walked through: no hook, a hook with skin
// mode off, and a hook with skin mode on; only the last passes a displayed skin on.
TEST_F(ResourcePackage, SkinsGoThroughTheRegisteredHookOnly)
{
    auto package = makePackage(kLayoutID, controller);
    // None registered: no skin, and skin mode cannot be switched on.
    EXPECT_EQ(package->getCurrentSkinForInstanceID("A"), nullptr);
    package->setActiveSkinMode(true);
    // The request is dropped rather than remembered: registering a hook later does not turn skin
    // mode on.
    EXPECT_FALSE(package->getActiveSkinMode());
    package->setCurrentlyDisplayedSkin({{"Color", "Red"}});

    auto hook = std::make_shared<RecordingSkinHook>();
    ZPPackageSkinHook::registerHook(hook);
    package->setCurrentlyDisplayedSkin({{"Color", "Ignored"}});
    EXPECT_TRUE(hook->skins.empty()) << "skin mode is off";
    package->setActiveSkinMode(true);
    package->setCurrentlyDisplayedSkin({{"Color", "Blue"}});
    EXPECT_EQ((*package->getCurrentSkinForInstanceID("A"))["Instance"], "A");
    // One entry shows that the attempt made before registration was not replayed to the hook.
    EXPECT_EQ(hook->modes, std::vector<bool>{true});
    ASSERT_EQ(hook->skins.size(), 1u);
    EXPECT_EQ(hook->skins[0]["Color"], "Blue");
    // Registration is global, so a hook left in place would also receive the skins of later tests.
    ZPPackageSkinHook::registerHook(nullptr);
}

// Package data from outside: every case is reported and ends, never a crash or a hang.
TEST_F(ResourcePackage, HostileOrMistypedClusterDataIsReportedAndBounded)
{
    // One malformed package. Faults in the cluster structure as a whole give no cluster at all,
    // while a fault in a single entry costs at most that entry or its bad part.
    struct Case {
        std::string name;
        std::string yaml;
        bool builds;          // whether the startup cluster still comes back
        std::string message;  // a piece of the report
    };
    // Small lists that multiply: Main includes the 120 nodes of Many 90 times, which would be
    // 10800 nodes although no list is longer than 120 entries.
    std::string wide = "StartupCluster: Main\nClusters:\n  Many:\n";
    for (int i = 0; i < 120; ++i)
        wide += "    - {Name: N" + std::to_string(i) + ", Type: Base}\n";
    wide += "  Main:\n";
    for (int i = 0; i < 90; ++i)
        wide += "    - Cluster: Many\n";
    // A chain of included clusters deeper than the bound (the YAML reader bounds plain nesting).
    std::string deep = "StartupCluster: C0\nClusters:\n";
    // C0 includes C1 and so on up to C70, which holds the only node. That is 70 includes in a row
    // with no cycle, so the depth bound has to stop it rather than the check for a cluster
    // including itself.
    for (int i = 0; i < 70; ++i)
        deep += "  C" + std::to_string(i) + ": [{Cluster: C" + std::to_string(i + 1) + "}]\n";
    deep += "  C70: [{Type: Base}]\n";

    // The message is searched for as a piece of the log. An empty one is found in any log, so
    // NodeWithoutType checks only the resulting tree.
    const std::vector<Case> cases{
        {"SelfIncluding", "StartupCluster: Main\nClusters:\n  Main:\n    - {Name: A, Type: Base}\n    - Cluster: Main\n",
         false, "includes itself"},
        {"MutuallyIncluding", "StartupCluster: A\nClusters:\n  A: [{Cluster: B}]\n  B: [{Cluster: A}]\n", false,
         "includes itself"},
        {"TooManyNodes", wide, false, "more than"},
        {"TooDeep", deep, false, "nest deeper"},
        {"ClusterNotAList", "StartupCluster: Main\nClusters:\n  Main: 7\n", false, "is not a list of nodes"},
        {"StartupNotText", "StartupCluster: [Main]\nClusters:\n  Main: [{Type: Base}]\n", false, "is not text"},
        {"EntryNotAMap", "StartupCluster: Main\nClusters:\n  Main: [3, {Name: A, Type: Base}]\n", true, "is not a map"},
        {"ChildrenNotAList", "StartupCluster: Main\nClusters:\n  Main: [{Name: A, Type: Base, Children: 5}]\n", true,
         "is not a list"},
        {"UnknownNamedNode", "StartupCluster: Main\nClusters:\n  Main: [{Node: Ghost}, {Name: A, Type: Base}]\n", true,
         "No node"},
        {"NodeWithoutType", "StartupCluster: Main\nClusters:\n  Main: [{Name: B}, {Name: A, Type: Base}]\n", true, ""},
        {"NameNotText", "StartupCluster: Main\nClusters:\n  Main: [{Name: [x], Type: Base}]\n", true,
         "is not text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is stored under its own name, so no case reads the data of another.
        putStoredPackage(c.name, c.yaml);
        auto package = makePackage("KaloMenu+" + c.name, controller);
        ASSERT_TRUE(package->getDoesExist());
        std::shared_ptr<NodeRoot> root;
        const std::string log = outputOf([&] { root = package->createDefaultCluster(); });
        EXPECT_EQ(root != nullptr, c.builds);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // In the cases that build, the node A is last and must survive its faulty neighbour or its
        // own faulty Children. NameNotText has no readable name to compare, so it is left out.
        if (root && c.name != "NameNotText") {
            EXPECT_EQ(childNames(*root).back(), "A");
        }
    }
}

// The two sources are merged key by key at the top level only. Mid comes from the entry, Alpha and
// Zed from Shade, and Position is replaced as a whole.
TEST_F(ResourcePackage, AnEntryOverItsNamedNodeGivesEveryKeyOnceTheEntrysWinning)
{
    // The named node's keys before, between, equal to and after the entry's own; the entry's
    // tree keys (Name, Node, Children) stay out, a named node's own keys of those names stay in.
    putStoredPackage("Merged", "StartupCluster: Main\n"
                               "Nodes:\n"
                               "  Shade: {Type: Base, Alpha: 1, Children: kept, Mid: template, Name: inner,"
                               " Position: {X: 1, Y: 2}, Zed: last}\n"
                               "Clusters:\n"
                               "  Main:\n"
                               "    - {Name: Outer, Node: Shade, Aardvark: first, Mid: entry, Position: {X: 5},"
                               " Tags: [t], Zzz: end, Children: [{Name: Leaf, Node: Shade}]}\n"
                               "    - {Name: Plain, Type: Base, Beta: 2}\n");
    auto package = makePackage("KaloMenu+Merged", controller);
    ASSERT_TRUE(package->getDoesExist());
    std::shared_ptr<NodeRoot> root;
    outputOf([&] { root = package->createDefaultCluster(); });
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(childNames(*root), (std::vector<std::string>{"Outer", "Plain"}));
    const std::shared_ptr<NodeBase>& outer = root->getChildren()[0];
    // The node is called Outer in the tree although its data says Name is inner: the entry's Name
    // sets the node's name and stays out of the data, while Shade's Name is kept as plain data.
    EXPECT_EQ(outer->getNodeData(),
              json::parse(R"({"Aardvark": "first", "Alpha": 1, "Children": "kept", "Mid": "entry", "Name": "inner",
                              "Position": {"X": 5}, "Tags": ["t"], "Type": "Base", "Zed": "last", "Zzz": "end"})"));
    EXPECT_FLOAT_EQ(outer->getTransformation().position.x, 5.0f);
    EXPECT_FLOAT_EQ(outer->getTransformation().position.y, 0.0f) << "the entry's Position replaces the named node's";
    EXPECT_EQ(outer->getTags(), std::vector<std::string>{"t"});
    // Children are built from the entry's list; the text "kept" from the named node is never read
    // as a list of children.
    ASSERT_EQ(childNames(*outer), std::vector<std::string>{"Leaf"});
    // Leaf uses Shade again and gets Mid and the full Position unchanged, which shows that merging
    // for Outer did not alter the named node itself.
    EXPECT_EQ(outer->getChildren()[0]->getNodeData(),
              json::parse(R"({"Alpha": 1, "Children": "kept", "Mid": "template", "Name": "inner",
                              "Position": {"X": 1, "Y": 2}, "Type": "Base", "Zed": "last"})"));
    // An entry that names no node keeps just its own keys, again without Name.
    EXPECT_EQ(root->getChildren()[1]->getNodeData(), json::parse(R"({"Beta": 2, "Type": "Base"})"));
}

// One package has several fields of the wrong type. Each getter falls back to the empty value of
// its own kind, so one bad field does not hide the others.
TEST_F(ResourcePackage, MistypedListsAndActionsAreReportedAsEmpty)
{
    putStoredPackage("Mistyped", "DefaultTouchObjects: Button\nPreLoadSounds: [Click.wav, 5, '']\n"
                                 "Actions: [1]\nAutoRunAction: 12\nDependencies: [KaloMenu+Mistyped, A+B]\n"
                                 "NodeTemplates: 3\nSpriteSheet: ../../etc/passwd\n");
    auto package = makePackage("KaloMenu+Mistyped", controller);
    // The getters run inside the capture because the reports looked for below are printed when the
    // fields are read.
    const std::string log = outputOf([&] {
        EXPECT_TRUE(package->getDefaultTouchObjects().empty());
        // A list is filtered entry by entry: the number 5 and the empty text are dropped, and
        // Click.wav stays.
        EXPECT_EQ(package->getPreLoadSounds(), std::vector<std::string>{"Click.wav"});
        EXPECT_EQ(package->getActionData(), json::object());
        // Only text is accepted as an auto-run action, so 12 becomes null, the same answer as for
        // an absent one.
        EXPECT_TRUE(package->getAutoRunAction().is_null());
        EXPECT_EQ(package->getAllTemplateData(), json::object());
    });
    EXPECT_NE(log.find("is not a list"), std::string::npos) << log;
    EXPECT_NE(log.find("is not a map"), std::string::npos) << log;
    EXPECT_NE(log.find("\"AutoRunAction\""), std::string::npos) << log;
    // The package's own ID is removed from the list, while A+B stays although this test never
    // stores such a package.
    EXPECT_EQ(package->getDependencies(), std::vector<std::string>{"A+B"}) << "a package never depends on itself";
    EXPECT_EQ(package->getLoadedSpriteResourceID(), "") << "a sheet name with a path is not followed";
}

}  // namespace
