// Carousel item entries shown by preview nodes of a real fixture item, its previews served by a
// preview manager that the test answers.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../Items/ItemNodeTestKit.h"
#include "FakePreviewManager.h"
#include "Items/NodePreview.h"
#include "Items/ZPItem.h"
#include "Widgets/CarouselItem.h"
#include "Widgets/NodeCarousel.h"

using json = nlohmann::json;

namespace carousel_preview_test {

// Gives each test a carousel under the root node and a preview manager that records requests and
// finishes them only when told to, so the test decides when a preview is ready.
class CarouselPreviewTest : public itemnodetest::ItemNodeTest {
protected:
    void SetUp() override
    {
        ItemNodeTest::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so the failure has
        // to be checked here before going on.
        if (HasFatalFailure())
            return;
        previews = zptest::FakePreviewManager::install();
    }
    void TearDown() override
    {
        // The hook is global, so it is cleared or later tests would still reach this fake.
        ZPPreviewService::registerHook(nullptr);
        ItemNodeTest::TearDown();
    }

    std::shared_ptr<NodeCarousel> carousel(const std::string& data)
    {
        std::shared_ptr<NodeBase> node = ZPNodeFactory::sharedManager()->createNode(
            "Carousel", json::parse(data), "Carousel", nullptr, "", "", controller->getRootNode());
        if (node)
            node->onClusterLoaded();
        return std::dynamic_pointer_cast<NodeCarousel>(node);
    }

    static std::shared_ptr<CarouselItem> itemEntry()
    {
        return std::make_shared<CarouselItem>(itemnodetest::itemOf(itemnodetest::kFixtureGun), "FullScreenCarousel",
                                              json::object());
    }

    // Advances the given node alone, in steps of a sixtieth of a second: 300 frames are 5 seconds.
    static void frames(NodeBase& node, int count)
    {
        for (int i = 0; i < count; ++i)
            node.advanceByTime(1.0f / 60.0f);
    }

    std::shared_ptr<zptest::FakePreviewManager> previews;
};

} // namespace carousel_preview_test

using namespace carousel_preview_test;

TEST_F(CarouselPreviewTest, ItemEntriesGetPreviewNodesOnceAndAutoSpinWaitsForThem)
{
    auto node = carousel(R"({"StartingPointX": 0, "EndingPointY": 100, "NumItemsToShow": 2,
                             "TimeBeforeAutoSpinOnLoad": 1})");
    for (int i = 0; i < 6; ++i)
        node->addCarouselItem(itemEntry());
    frames(*node, 1);
    // Places for entries 0, 1 and 2.
    ASSERT_EQ(node->getEntryNodes().size(), 3u);
    // One request for each of the three places, though six entries were added.
    ASSERT_EQ(previews->requests.size(), 3u);
    auto first = std::dynamic_pointer_cast<NodePreview>(node->getEntryNodes().at(0).front());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getName(), "CarouselItem_0");
    EXPECT_EQ(first->getLayerField(), first->getTransformation().position.z);
    EXPECT_EQ(previews->requests.size(), 3u);
    EXPECT_EQ(previews->requests[0].tag, node->getEntries()[0]->previewTag);
    EXPECT_EQ(previews->requests[0].type, "FullScreenCarousel");

    // However long the wait, no automatic spin before the visible previews have finished.
    frames(*node, 300);
    // Five seconds have passed against a configured wait of 1, so it is the unfinished previews
    // that hold the spin back.
    EXPECT_FALSE(node->getAutoSpinActive());
    EXPECT_EQ(previews->requests.size(), 3u) << "built once";
    // Loops over a copy, so finish may change the request list meanwhile.
    for (const auto& request : std::vector<zptest::FakePreviewManager::Request>(previews->requests))
        previews->finish(request.id);
    frames(*node, 1);
    EXPECT_TRUE(node->getAutoSpinActive());

    // Out of the visible range the nodes are detached; back in range, new ones are built.
    node->pauseAutoSpinFor(100.0f);
    // The 100 second pause keeps the automatic spin from moving the offsets set by hand here.
    node->setSpinOffset(3.0f);
    frames(*node, 1);
    EXPECT_EQ(node->getEntryNodes().count(0), 0u);
    EXPECT_TRUE(first->getParent().expired());
    node->setSpinOffset(0.0f);
    frames(*node, 1);
    ASSERT_EQ(node->getEntryNodes().count(0), 1u);
    // The test still holds the old node, so its address cannot be reused and a different pointer
    // proves a new node.
    EXPECT_NE(node->getEntryNodes().at(0).front(), first);

    // Emptying detaches everything and goes back to offset 0.
    auto current = node->getEntryNodes().at(0).front();
    // Starts from an offset other than 0, so the final check can tell a reset from no change.
    node->setSpinOffset(1.5f);
    node->emptyCarousel();
    EXPECT_TRUE(node->getEntries().empty());
    EXPECT_TRUE(node->getEntryNodes().empty());
    EXPECT_TRUE(current->getParent().expired());
    EXPECT_FLOAT_EQ(node->getSpinOffset(), 0.0f);
}

