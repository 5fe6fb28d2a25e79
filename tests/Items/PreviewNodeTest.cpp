// Preview nodes asking a preview manager for an item's picture: served at once, pending with
// the spinner, finished, failed, cancelled by an empty parent, retried, and for patterns
// shown on the example gun.

#include "ItemNodeTestKit.h"

#include "FakePreviewManager.h"
#include "Items/NodePreview.h"

using namespace itemnodetest;

namespace preview_node_test {

// Drives real preview nodes against a fake manager that the tests control by hand. SetUp installs
// the fake and hangs a card in the node tree, preview() creates a node under that card, and the
// two callbacks record what happens in done and errors. A test either lists a file name as ready
// beforehand, or ends the recorded request itself with finish or fail. GoogleTest builds a new
// fixture for each test, so done starts at zero and errors starts empty.
class PreviewNodeTest : public ItemNodeTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, because the lines below use the inherited controller
        // and camera.
        ItemNodeTest::SetUp();
        manager = zptest::FakePreviewManager::install();
        card = ZPNodeFactory::create<NodeBase>(json::object(), "Card", nullptr, "", "", std::weak_ptr<NodeBase>());
        controller->addNodeAndInitializeTree(card, *controller->getRootNode());
        // The pending test reads this 4.0 back from the request's pixelsPerMillimeter.
        camera->setPPMOverride(4.0f);
    }
    void TearDown() override
    {
        // The hook outlives the fixture, so it is cleared here; otherwise a later test could still
        // reach this fake through the service.
        ZPPreviewService::registerHook(nullptr);
        ItemNodeTest::TearDown();
    }

    // A null item is replaced by the test gun, so a test of a null item has to call
    // createPreviewWithName itself. The callbacks capture the fixture, which must therefore
    // outlive any request that can still call them.
    std::shared_ptr<NodePreview> preview(const char* nodeData = "{}", ZPPreviewDelivery delivery = ZPPreviewDeliveryMemory,
                                         std::shared_ptr<ZPItem> item = nullptr, const std::string& name = "")
    {
        if (!item)
            item = itemOf(R"({"T": "KaloGun", "K": "TestGun"})");
        return NodePreview::createPreviewWithName(
            name, card, item, "Shop", "Card", delivery, json::parse(nodeData), [this] { ++done; },
            [this](const std::string& message) { errors.push_back(message); });
    }

    std::shared_ptr<zptest::FakePreviewManager> manager;
    std::shared_ptr<NodeBase> card;
    int done = 0;
    std::vector<std::string> errors;
};

}  // namespace preview_node_test

using namespace preview_node_test;

TEST_F(PreviewNodeTest, AReadyPreviewIsShownBeforeCreationReturns)
{
    // The name joins the gun's base resource ID with the "Card" and "Shop" arguments that
    // preview() passes, which gives KaloGun+TestGun, then Card, TAG and Shop.
    const std::string fileName = "KaloGun+TestGun+CardTAGShop.png";
    manager->ready.insert(fileName);
    for (ZPPreviewDelivery delivery : {ZPPreviewDeliveryMemory, ZPPreviewDeliveryFile}) {
        // Reset on each pass, so that a count of 1 belongs to this delivery alone. The count is
        // already 1 when creation returns, without any call to finish.
        done = 0;
        auto node = preview("{}", delivery);
        ASSERT_TRUE(node);
        EXPECT_EQ(done, 1) << delivery;
        EXPECT_TRUE(node->getRequestID().empty());
        EXPECT_EQ(node->spinnerState, NodeDynamic::SpinnerNone);
        EXPECT_EQ(node->getImageFileName(), fileName);
        EXPECT_EQ(node->texturePath, fileName);
        EXPECT_EQ(node->textureShader, "Standard");
        EXPECT_FLOAT_EQ(node->textureScale, 0.25f);
        EXPECT_TRUE(node->getSprite().empty());
        EXPECT_EQ(node->getName(), "Card_Preview");
    }
    // An empty name gave Card_Preview in the loop above, while a given name is used as it stands.
    EXPECT_EQ(preview("{}", ZPPreviewDeliveryMemory, nullptr, "Own")->getName(), "Own");
    EXPECT_TRUE(manager->requests.empty());
}

TEST_F(PreviewNodeTest, APendingRequestSpinsIsRefreshedByDrawingAndEndsOnce)
{
    auto node = preview(R"({"HighPriority": true})");
    ASSERT_EQ(manager->requests.size(), 1u);
    // This reference is used only until the second preview below adds another request; the checks
    // that follow index the list anew.
    const auto& request = manager->requests[0];
    EXPECT_TRUE(request.highPriority);
    EXPECT_FLOAT_EQ(request.pixelsPerMillimeter, 4.0f);
    EXPECT_EQ(node->getRequestID(), request.id);
    EXPECT_EQ(node->spinnerState, NodeDynamic::SpinnerTurning);
    // Each drawing of a pending node refreshes its request once, so two renders give a count of 2.
    node->render();
    node->render();
    EXPECT_EQ(manager->requests[0].refreshes, 2);

    manager->finish(request.id);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(node->getRequestFinished() && node->getRequestSucceeded());
    EXPECT_EQ(node->spinnerState, NodeDynamic::SpinnerFading);
    // A request ends once: after the first finish, neither a second finish nor a late failure
    // reaches the callbacks.
    manager->finish(manager->requests[0].id);
    manager->fail(manager->requests[0].id, "late");
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(errors.empty());
    // Drawing a finished node no longer refreshes its request, so the count stays at 2.
    node->render();
    EXPECT_EQ(manager->requests[0].refreshes, 2);

    // Without the waiting node no spinner is shown.
    auto quiet = preview(R"({"ShowWaitingNode": false})");
    EXPECT_EQ(quiet->spinnerState, NodeDynamic::SpinnerNone);
    EXPECT_FALSE(quiet->getHighPriority());
}

TEST_F(PreviewNodeTest, AFailedRequestReportsOnce)
{
    auto node = preview();
    // The message goes both ways: unchanged to the error callback, and to the log behind the
    // item's base resource ID.
    std::string log = zptest::capturedStdout([&] { manager->fail(manager->requests[0].id, "boom"); });
    EXPECT_EQ(errors, (std::vector<std::string>{"boom"}));
    EXPECT_TRUE(node->getRequestFinished());
    EXPECT_FALSE(node->getRequestSucceeded());
    // A failure ends the spinner as a success does, by fading it out and not by cutting it off.
    EXPECT_EQ(node->spinnerState, NodeDynamic::SpinnerFading);
    EXPECT_NE(log.find("Failed to make preview for KaloGun+TestGun. boom"), std::string::npos) << log;
    manager->fail(manager->requests[0].id, "again");
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(done, 0);
}

TEST_F(PreviewNodeTest, AnEmptyParentCancelsAndReleasesTheNode)
{
    auto node = preview();
    // Copied now, because cancelling empties the node's own request ID and the manager can then be
    // asked only with this copy.
    const std::string id = node->getRequestID();
    std::weak_ptr<NodePreview> watch = node;
    // An empty parent is the signal to cancel: the manager's request is marked cancelled and the
    // node forgets its ID.
    node->setParent(std::weak_ptr<NodeBase>());
    EXPECT_TRUE(manager->find(id)->cancelled);
    EXPECT_TRUE(node->getRequestID().empty());
    node.reset();
    // The manager still holds the callbacks, yet the request no longer holds the node.
    EXPECT_TRUE(watch.expired());
    // Late answers to a cancelled request must do nothing, even though the node is already
    // destroyed.
    manager->finish(id);
    manager->fail(id, "late");
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewNodeTest, ALostMemoryPreviewIsRequestedAgain)
{
    const std::string fileName = "KaloGun+TestGun+CardTAGShop.png";
    // Both nodes are served at once from this entry and make no request. Clearing the list
    // afterwards makes the picture unavailable when the load errors arrive.
    manager->ready.insert(fileName);
    auto memory = preview("{}", ZPPreviewDeliveryMemory);
    auto file = preview("{}", ZPPreviewDeliveryFile);
    manager->ready.clear();
    // Both nodes report the same load error, but only the memory delivery asks again, hence one
    // request and not two.
    memory->hadLoadFileError();
    file->hadLoadFileError();
    ASSERT_EQ(manager->requests.size(), 1u);
    EXPECT_EQ(manager->requests[0].delivery, ZPPreviewDeliveryMemory);
    // The retry is pending again, so drawing keeps it fresh.
    EXPECT_FALSE(memory->getRequestFinished());
    memory->render();
    EXPECT_EQ(manager->requests[0].refreshes, 1);

    // A reload of a picture that is no longer ready shows the spinner again.
    file->spinnerState = NodeDynamic::SpinnerNone;
    // The state and alpha are set to other values by hand, so that SpinnerTurning and 1.0 can come
    // only from hadReload.
    file->spinnerAlpha = 0.2f;
    file->hadReload();
    EXPECT_EQ(file->spinnerState, NodeDynamic::SpinnerTurning);
    EXPECT_FLOAT_EQ(file->spinnerAlpha, 1.0f);
}

TEST_F(PreviewNodeTest, BadRequestsFailClearly)
{
    std::shared_ptr<NodePreview> node;
    std::string log = zptest::capturedStdout([&] {
        // Both callbacks are null here, so a refused creation must show itself through the null
        // result and the log.
        node = NodePreview::createPreviewWithName("", card, nullptr, "", "Card", ZPPreviewDeliveryMemory,
                                                  json::object(), nullptr, nullptr);
    });
    EXPECT_FALSE(node);
    EXPECT_NE(log.find("Attempted to make a preview with a nullptr item"), std::string::npos) << log;
    log = zptest::capturedStdout([&] {
        // The item is present this time, which leaves the empty parent as the cause of the
        // refusal.
        node = NodePreview::createPreviewWithName("", std::weak_ptr<NodeBase>(), itemOf(R"({"K": "x"})"), "", "Card",
                                                  ZPPreviewDeliveryMemory, json::object(), nullptr, nullptr);
    });
    EXPECT_FALSE(node);
    EXPECT_NE(log.find("Invalid weak parent passed in when trying to create preview"), std::string::npos) << log;

    // An item whose package does not exist.
    preview("{}", ZPPreviewDeliveryMemory, itemOf(R"({"T": "KaloGun", "K": "Nope"})"));
    // Unlike the two cases above, this failure reaches the error callback, and no request is made
    // to the manager.
    EXPECT_EQ(errors, (std::vector<std::string>{"Failed to get base resource ID"}));
    EXPECT_TRUE(manager->requests.empty());

    // No manager at all: the request fails once, with the reason.
    ZPPreviewService::registerHook(nullptr);
    errors.clear();
    // Creation still returns a node without a manager, but that node is already finished when it
    // is returned.
    auto orphaned = preview();
    EXPECT_EQ(errors, (std::vector<std::string>{"No preview manager is installed; the preview cannot be made."}));
    EXPECT_TRUE(orphaned->getRequestFinished());
}

TEST_F(PreviewNodeTest, APatternIsShownOnTheExampleGun)
{
    auto node = preview("{}", ZPPreviewDeliveryMemory, std::make_shared<ZPItem>("KaloPattern", "Camo"));
    // On failure the message prints the first recorded error; the check for an empty list keeps
    // errors[0] from being read when there is none.
    ASSERT_EQ(manager->requests.size(), 1u) << (errors.empty() ? "" : errors[0]);
    // The manager is asked for a gun and not for the pattern itself: the pattern's key sits in a
    // zone of the gun's skin, and the node takes over that same item object.
    auto shown = manager->requests[0].item;
    EXPECT_EQ(shown->getBaseResourceID(), "KaloGun+TestGun");
    EXPECT_EQ(shown->skin->zones.at("17")->patternKey, "Camo");
    EXPECT_EQ(node->getItem(), shown);

    // A pattern the store does not know fails through the installer.
    std::string log = zptest::capturedStdout(
        [&] { preview("{}", ZPPreviewDeliveryMemory, std::make_shared<ZPItem>("KaloPattern", "Nope")); });
    EXPECT_EQ(errors, (std::vector<std::string>{"Missing_Resource"}));
    // The count is still 1 from the Camo preview, so the unknown pattern never became a request.
    EXPECT_EQ(manager->requests.size(), 1u);
}
