// A real package from the bundle, installed by the start-up scan, loaded through the real
// path: object store -> the controller's package cache -> package -> product node factory ->
// engine node factory -> the controller's tree, indices, specifiers and render order.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../ObjectStore/ResourcePackageTestKit.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPEffectPreloader.h"
#include "SceneGraph/ZPTouchController.h"

namespace {

using namespace zptest::resourcepackage;

// Writes down the requested IDs in the order they arrive and loads nothing, so a test can compare
// the exact sequence.
class RecordingPreloader : public ZPEffectPreloader {
public:
    void loadEffectWithResourceID(const std::string& resourceID) override { loaded.push_back(resourceID); }
    void removeEffectWithResourceID(const std::string& resourceID) override { removed.push_back(resourceID); }
    std::vector<std::string> loaded;
    std::vector<std::string> removed;
};

// Adds a recording preloader to the package fixture. The registration is process-wide, so it is
// made for each test and taken back after it.
class PackageLoading : public ResourcePackageTest {
protected:
    void SetUp() override
    {
        ResourcePackageTest::SetUp();
        preloader = std::make_shared<RecordingPreloader>();
        // Has to happen before a layout is loaded, since the sound requests are made during the
        // load and would miss a recorder registered later.
        ZPEffectPreloader::registerPreloader(preloader);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so the base class tears down with the recorder
        // already unregistered.
        ZPEffectPreloader::registerPreloader(nullptr);
        ResourcePackageTest::TearDown();
    }

    // The printed output is captured and dropped; the tests judge the load by the tree and the
    // services it leaves behind.
    void addLayout()
    {
        outputOf([&] { controller->addDefaultClusterForBaseResourceID(kLayoutID); });
    }

    // Gives the node of that name, held by a strong pointer. A count other than one is reported
    // but does not stop the test, because a fatal assertion cannot be used in a function that
    // returns a value. No match gives null; several matches give the first.
    std::shared_ptr<NodeBase> only(const std::string& name)
    {
        const ZPNodeController::NodeList found = controller->getNodesWithName(name);
        EXPECT_EQ(found.size(), 1u) << name;
        return found.empty() ? nullptr : found.front().lock();
    }

    std::shared_ptr<RecordingPreloader> preloader;
};

TEST_F(PackageLoading, DefaultClusterJoinsTheTreeWithItsIndicesAndPackageServices)
{
    addLayout();
    NodeRoot& root = *controller->getRootNode();
    // Compared as a list, so the order of the siblings counts as well as their names.
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"Background", "FooterLeft", "FooterRight", "Overlay"}));
    ASSERT_EQ(root.getChildren().size(), 4u);
    EXPECT_EQ(childNames(*root.getChildren()[0]), (std::vector<std::string>{"Title", "Button"}));

    std::shared_ptr<ZPResourcePackage> package = controller->getCachedPackage(kLayoutID);
    ASSERT_NE(package, nullptr);
    // A sheet's ID is the package's base ID, a plus sign and the file name with its size suffix.
    const std::string sheet = std::string(kLayoutID) + "+SpriteMap@ZP1X.png";
    EXPECT_EQ(package->getLoadedSpriteResourceID(), sheet);
    EXPECT_NE(controller->getCachedPackage(kSharedID), nullptr) << "the dependency is loaded, the cycle ends";

    // Every node was made by type name through the game's hook, with the package's identity.
    ASSERT_EQ(factory.calls.size(), 6u);
    // The walk visits the root too. It is skipped by address because it belongs to the controller
    // and carries no package identity.
    root.runBlockOnInternalTree([&](NodeBase& node) {
        if (&node == &root)
            return;
        SCOPED_TRACE(node.getName());
        EXPECT_EQ(node.getController().lock(), controller);
        EXPECT_EQ(node.getBaseResourceSpecification()->getBaseResourceID(), kLayoutID);
        EXPECT_EQ(node.getClusterID(), std::string(kLayoutID) + "+Main");
    });
    EXPECT_EQ(only("Background")->getSpriteMapResourceID(), sheet);
    EXPECT_TRUE(ZPSpriteManager::sharedManager()->textureAndSpriteLoaded(sheet, "Square"));

    // Sounds: a file of the package gets the package's ID; a full ID stays as it is.
    EXPECT_EQ(preloader->loaded,
              (std::vector<std::string>{"KaloMenu+PackageTest+Click.wav", "KaloMenu+PackageShared+Boom.wav"}));
    // The default touch objects reach the controller's touch controller.
    ASSERT_NE(controller->getTouchController(), nullptr);
    EXPECT_EQ(controller->getTouchController()->getDefaultTouchObjects(), std::vector<std::string>{"Button"});
}

TEST_F(PackageLoading, SpecifiersFindThePackagesNodes)
{
    addLayout();
    const std::shared_ptr<NodeBase> title = only("Title");
    const std::shared_ptr<NodeBase> button = only("Button");
    // Both are needed before the table below is built, which already reads the title's node ID.
    ASSERT_TRUE(title && button);
    struct Case {
        std::string specifier;
        std::shared_ptr<NodeBase> node;
    };
    // Three ways to name a node: @ goes by node name, a bare string by node ID. The # form does
    // not go by name, since Press finds the node called Button.
    for (const Case& c : std::vector<Case>{{"@Title", title}, {"#Press", button}, {title->getNodeID(), title}}) {
        SCOPED_TRACE(c.specifier);
        const auto found = controller->getNodesFromSpecifiers({c.specifier}, nullptr);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].first, c.node);
    }
    // An unknown name gives an empty list, not an entry with a null node.
    EXPECT_TRUE(controller->getNodesFromSpecifiers({"@Nope"}, nullptr).empty());
}

TEST_F(PackageLoading, RenderOrderCoversTheClusterByLayer)
{
    addLayout();
    // Called directly, so the order can be examined without drawing a frame.
    controller->updateRenderOrder();
    const auto& order = controller->getRenderOrderedNodes();
    ASSERT_EQ(order.size(), 6u) << "every node but the root";
    // The strict comparison lets neighbours with equal layers pass; the check is about layers, not
    // about how ties are settled.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a->getRenderLayer() < b->getRenderLayer();
    }));
    // Index of the named node in the order. An absent name gives order.size(), here 6.
    const auto position = [&](const std::string& name) {
        return std::find_if(order.begin(), order.end(), [&](const auto& node) { return node->getName() == name; }) -
               order.begin();
    };
    // Layer fields 0, 1 and 5: the overlay draws after the background it covers.
    EXPECT_LT(position("Background"), position("Overlay"));
    // Button is a child of Background, so its layer is built on top of its parent's.
    EXPECT_LT(position("Background"), position("Button"));
}

TEST_F(PackageLoading, HeavyResourcesComeBackUnderTheSameSheet)
{
    addLayout();
    std::shared_ptr<ZPResourcePackage> package = controller->getCachedPackage(kLayoutID);
    ASSERT_NE(package, nullptr);
    const std::string sheet = package->getLoadedSpriteResourceID();
    ZPSpriteManager* sprites = ZPSpriteManager::sharedManager();
    // The count is read, not assumed, because the sheet can be held by more than one cached
    // package. The reload has to arrive at this same number.
    const int loads = sprites->getRetainCount(sheet);
    ASSERT_GT(loads, 0);

    // The package object stays in the cache and gives up only its sheet, which is why the pointer
    // taken earlier can be asked again after the reload.
    controller->unloadHeavyResources();
    EXPECT_EQ(package->getLoadedSpriteResourceID(), "");
    EXPECT_EQ(sprites->getRetainCount(sheet), 0) << "each cached package released its sheet once";
    controller->reloadHeavyResources();
    EXPECT_EQ(package->getLoadedSpriteResourceID(), sheet);
    EXPECT_EQ(sprites->getRetainCount(sheet), loads);
}

TEST_F(PackageLoading, OrientedAttachmentsAreInitialisedAndLeaveTheTree)
{
    std::unordered_map<std::string, std::shared_ptr<NodeBase>> attachments;
    outputOf([&] { attachments = controller->loadOrientedAttachments(kLayoutID, "Scope"); });
    // With exactly two entries, finding both Left and Up below also shows that there is no other
    // orientation.
    ASSERT_EQ(attachments.size(), 2u);
    for (const std::string orientation : {"Left", "Up"}) {
        SCOPED_TRACE(orientation);
        // operator[] inserts a null pointer for a missing key, and the next assertion catches
        // that.
        const std::shared_ptr<NodeBase>& attach = attachments[orientation];
        ASSERT_NE(attach, nullptr);
        EXPECT_EQ(attach->getName(), "Scope");
        // The attachment has no parent but still knows its controller and has its children: it was
        // initialised with the tree and then taken out of it.
        EXPECT_TRUE(attach->getParent().expired());
        EXPECT_EQ(attach->getController().lock(), controller);
        EXPECT_FALSE(attach->getChildren().empty());
    }
    EXPECT_NE(attachments["Left"]->getClusterID(), attachments["Up"]->getClusterID());
    // This test adds no default cluster, so any child left under the root would have to come from
    // the attachments.
    EXPECT_TRUE(controller->getRootNode()->getChildren().empty());
}

}  // namespace
