// The carousel: places along its line, focus, spin physics and touches, fillers, layout
// values, and the nodes it builds for item entries (previews) and image-pair entries.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FakePreviewManager.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Items/NodePreview.h"
#include "Items/ZPItem.h"
#include "Platform/Host/HostClock.h"
#include "Widgets/CarouselItem.h"
#include "Widgets/NodeCarousel.h"
#include "Widgets/NodeWebImage.h"
#include "WidgetTestKit.h"

using namespace zptest::widgets;
using json = nlohmann::json;

namespace carousel_test {

// Drives a carousel without a screen: each test builds one through the fixture, fills it with
// entries, sets the spin offset or sends touches, then reads back places, focus, velocity or built
// nodes. Time passes only when a test moves the virtual clock, so waits and coasting give
// repeatable results. The spin offset is the state most tests turn on: places, focus and tapped
// entry all follow from it. This default line runs from the origin to (0, 100, -500), so with five
// items shown neighbouring places lie 20 apart in y.
const char* const kCarouselLine = R"({"StartingPointX": 0, "StartingPointY": 0, "StartingPointZ": 0,
                              "EndingPointX": 0, "EndingPointY": 100, "EndingPointZ": -500})";

// Supplies the virtual clock, the fake preview manager and small builders for entries, touches and
// frames. Tests that depend on timing should step time through frames() or the clock, not by
// sleeping.
class CarouselTest : public WidgetTest {
protected:
    void SetUp() override
    {
        // The clock goes in before the base set-up, so whatever that set-up creates already runs
        // on virtual time.
        clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(clock);
        WidgetTest::SetUp();
        previews = zptest::FakePreviewManager::install();
    }
    void TearDown() override
    {
        // The preview hook is cleared before the base tear-down, so the fake no longer answers
        // while the rest is taken apart.
        ZPPreviewService::registerHook(nullptr);
        WidgetTest::TearDown();
    }

    std::shared_ptr<NodeCarousel> carousel(const std::string& data = kCarouselLine)
    {
        return make<NodeCarousel>("Carousel", data, "Carousel");
    }

    // n entries that build no nodes (image-pair entries without pairs).
    static void fill(NodeCarousel& node, int n)
    {
        // The running number is stored as the title text, so an entry can be recognised later: the
        // fourth one added carries "3".
        for (int i = 0; i < n; ++i)
            node.addCarouselItem(std::make_shared<CarouselItem>(std::vector<std::pair<std::string, std::string>>{},
                                                                json{{"TopTitle2", {{"Text", std::to_string(i)}}}}));
    }

    // Unlike the entries of fill(), this one has an item and a preview type, so the carousel tries
    // to build a preview node for it. Every call makes a new item and a new entry.
    static std::shared_ptr<CarouselItem> itemEntry()
    {
        return std::make_shared<CarouselItem>(std::make_shared<ZPItem>(json::parse(R"({"T": "KaloGun", "K": "TestGun"})"),
                                                                       nullptr),
                                              "FullScreenCarousel", json::object());
    }

    // Keeps the order of the trackers, which the tests compare as well as the numbers: a leaving
    // entry is expected last, not sorted in.
    static std::vector<int> indices(const std::vector<CarouselItemTracker>& trackers)
    {
        std::vector<int> out;
        for (const CarouselItemTracker& tracker : trackers)
            out.push_back(tracker.itemIndex);
        return out;
    }

    // Runs count frames of dt seconds, so 600 frames of 1/60 make 10 seconds.
    void frames(NodeBase& node, int count, float dt)
    {
        for (int i = 0; i < count; ++i) {
            // The clock moves first and by the same dt, so a wait read from the clock and movement
            // computed from dt agree within the frame.
            clock->advance(dt);
            node.advanceByTime(dt);
        }
    }

    // The location is passed on unchanged, in touch coordinates; the carousel works with (x, -y),
    // so a positive y here points down its vertical axis.
    static TouchInformation touchAt(int state, float x, float y)
    {
        TouchInformation touch;
        touch.touchState = state;
        touch.location = zcore::Vec2(x, y);
        return touch;
    }

    std::shared_ptr<zhost::HostClock> clock;
    std::shared_ptr<zptest::FakePreviewManager> previews;
};

} // namespace carousel_test

using namespace carousel_test;

TEST_F(CarouselTest, PlacesStandAlongTheLineNearestFirstWithBrightnessAndFade)
{
    auto node = carousel();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getEndPoint(), zcore::Vec3(0.0f, 100.0f, -500.0f));
    fill(*node, 8);

    // A whole offset: six places, t = 0 .. 1; the far one invisible; no leaving entry.
    node->setSpinOffset(2.0f);
    // Place i stands at t = i / 5. Both brightness values checked in this test fit ((1 - t) + 0.3
    // t) * (1 - 3 t): t = 0.2 gives 0.86 * 0.4 = 0.344, and t = 0.14 gives 0.902 * 0.58, about
    // 0.523.
    std::vector<CarouselItemTracker> whole = node->getActiveItems();
    EXPECT_EQ(indices(whole), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_NEAR(whole[i].position.y, 20.0f * static_cast<float>(i), 1e-3f);
    EXPECT_EQ(whole[0].colour, zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_NEAR(whole[1].colour.x, (0.8f + 0.3f * 0.2f) * 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(whole[1].colour.w, 1.0f);
    EXPECT_FLOAT_EQ(whole[5].colour.w, 0.0f);

    // Offset 2.3: entries 3 to 7 at t = 0.14 .. 0.94, then the leaving entry 2.
    node->setSpinOffset(2.3f);
    // An entry's t is its distance from the offset over five: entry 3 gives (3 - 2.3) / 5 = 0.14
    // and entry 7 gives 0.94. Entry 2 is already 0.3 of a step past the start, so it lands at y =
    // -6 and is listed after the others.
    std::vector<CarouselItemTracker> part = node->getActiveItems();
    EXPECT_EQ(indices(part), (std::vector<int>{3, 4, 5, 6, 7, 2}));
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(part[i].position.y, 100.0f * (0.14f + 0.2f * static_cast<float>(i)), 1e-3f);
    EXPECT_NEAR(part[0].colour.x, (0.86f + 0.3f * 0.14f) * 0.58f, 1e-5f);
    // Close to the end the alpha falls quickly: at t = 0.94 it is 0.3, and at t = 1 it is 0, while
    // the place at t = 0.2 is still fully opaque.
    EXPECT_NEAR(part[4].colour.w, 0.3f, 1e-5f);
    EXPECT_NEAR(part[5].position.y, -0.3f * 20.0f, 1e-3f) << "past the starting point";
    EXPECT_NEAR(part[5].colour.w, 0.9f, 1e-5f);
    EXPECT_EQ(part[5].colour.x, 1.0f);

    // Fewer entries than places: indices repeat.
    node->emptyCarousel();
    fill(*node, 4);
    // Six places starting at entry 0 also show that emptying the carousel dropped the offset of
    // 2.3; otherwise a leaving entry would come last.
    EXPECT_EQ(indices(node->getActiveItems()), (std::vector<int>{0, 1, 2, 3, 0, 1}));
    node->emptyCarousel();
    EXPECT_TRUE(node->getActiveItems().empty());
}

TEST_F(CarouselTest, TheFocusIndexStaysDownAtAHalfAndIsNeverTheEntryCount)
{
    auto node = carousel();
    // The empty case comes before fill(), because with no entries there is no valid index and the
    // focus has to be null.
    EXPECT_EQ(node->getCarouselFocusItem(), nullptr) << "no entries";
    fill(*node, 8);
    // One row: the spin offset set, the focus index expected, and the signed distance from the
    // nearest whole entry.
    struct Case {
        float offset;
        int focus;
        float carouselOffset;
    };
    // At 2.5 the two results part ways: focus stays on 2, but the distance is measured from 3 and
    // is -0.5. At 7.6 the nearest whole number is 8, the entry count, so focus wraps to 0 while
    // the distance is still 7.6 - 8 = -0.4.
    for (const Case& c : std::vector<Case>{{0.0f, 0, 0.0f}, {2.5f, 2, -0.5f}, {3.2f, 3, 0.2f}, {3.7f, 4, -0.3f},
                                           {7.6f, 0, -0.4f}, {7.99f, 0, -0.01f}}) {
        node->setSpinOffset(c.offset);
        EXPECT_EQ(node->getCarouselFocusPosition(), c.focus) << c.offset;
        EXPECT_NEAR(node->getCarouselOffset(), c.carouselOffset, 1e-4f) << c.offset;
        EXPECT_EQ(node->getCarouselFocusItem(), node->getEntries()[static_cast<std::size_t>(c.focus)]) << c.offset;
    }
}

TEST_F(CarouselTest, SpinCoastsSnapsWrapsOncePerFrameAndAutoSpinsAfterTheWait)
{
    auto node = carousel(R"({"StartingPointX": 0, "EndingPointY": 100, "TimeBeforeAutoSpinOnLoad": 2})");
    fill(*node, 4);
    EXPECT_FALSE(node->getAutoSpinActive());
    EXPECT_TRUE(node->getAutoSpinPending());

    // Coasting: the velocity decays and the offset snaps back towards a whole entry.
    node->setSpinOffset(1.2f);
    frames(*node, 600, 1.0f / 60.0f);
    EXPECT_TRUE(node->getAutoSpinActive()) << "2 s have passed and nothing is loading";
    // The next 1200 frames last 20 seconds, well inside this pause, so automatic spin cannot
    // disturb the snap from 1.2 back to 1.
    node->pauseAutoSpinFor(100.0f);
    node->setSpinOffset(1.2f);
    node->setSpinVelocity(0.0f);
    frames(*node, 1200, 1.0f / 60.0f);
    EXPECT_NEAR(node->getSpinOffset(), 1.0f, 0.02f);

    // A fling of more than a whole turn in one frame is wrapped once.
    node->setSpinOffset(3.9f);
    // The velocity is large enough that taking off one turn of 4 still leaves the offset at 4 or
    // more. Code that reads the offset must therefore not assume it lies below the entry count.
    node->setSpinVelocity(2000.0f);
    frames(*node, 1, 1.0f / 60.0f);
    const float offset = node->getSpinOffset();
    EXPECT_GE(offset, 4.0f);
    // The indices still have to come out as 0 to 3, so the lookup wraps by itself however large
    // the offset is.
    for (int index : indices(node->getActiveItems())) {
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 4);
    }

    // Automatic spin moves 0.2 entries per second and leaves the velocity alone.
    node->pauseAutoSpinFor(0.0f);
    // A pause of zero lets automatic spin start in the very next frame; with offset and velocity
    // at zero, the 0.5 s frame moves it by 0.2 * 0.5 = 0.1.
    node->setSpinOffset(0.0f);
    node->setSpinVelocity(0.0f);
    frames(*node, 1, 0.5f);
    EXPECT_TRUE(node->getAutoSpinActive());
    EXPECT_NEAR(node->getSpinOffset(), 0.1f, 1e-5f);
}

TEST_F(CarouselTest, TouchesDriveTheVelocityAlongTheAxisTapsCallTheHandlerAndCancelLeavesTheFingerDown)
{
    auto node = carousel(R"({"EndingPointY": 100})");
    fill(*node, 8);
    std::vector<std::shared_ptr<CarouselItem>> tapped;
    node->tapHandler = [&](std::shared_ptr<CarouselItem> entry) { tapped.push_back(entry); };
    std::shared_ptr<NodeTouch> area = node->getTouchNode();
    ASSERT_TRUE(area);

    // A tap: less than 3 units of travel, through the touch area's activity.
    node->setSpinOffset(2.0f);
    TouchInformation down = touchAt(TouchInformation::TouchDown, 0.0f, 0.0f);
    // The event goes in once through the node activity, as the touch area would send it; later
    // touches call the handler directly. An activity without touch data is refused, as checked
    // below.
    EXPECT_TRUE(node->handleNodeActivity("touchEvent", area, NodeActivityData::ofTouch(down)));
    clock->advance(0.1);
    TouchInformation small = touchAt(TouchInformation::TouchMove, 1.0f, -1.0f);
    node->touchEventWithTouchInfo(&small);
    // The finger ends about 1.4 units from where it went down, under the limit of 3, so the entry
    // in focus at offset 2 is handed to the tap handler.
    TouchInformation up = touchAt(TouchInformation::TouchUp, 1.0f, -1.0f);
    node->touchEventWithTouchInfo(&up);
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0], node->getEntries()[2]);
    EXPECT_FALSE(node->handleNodeActivity("touchEvent", area, NodeActivityData()));

    // A drag from the ending point towards the starting point spins forwards.
    node->touchEventWithTouchInfo(&down);
    clock->advance(0.1);
    TouchInformation toEnd = touchAt(TouchInformation::TouchMove, 0.0f, 50.0f);  // (x, -y): 50 units down the axis
    node->touchEventWithTouchInfo(&toEnd);
    // 50 units of travel give 0.55 * 50 * 0.0475 = 1.30625 entries per second, where 0.0475 is the
    // default movement multiplier.
    EXPECT_NEAR(node->getSpinVelocity(), 0.55f * 50.0f * 0.0475f, 1e-4f);
    clock->advance(0.1);
    TouchInformation back = touchAt(TouchInformation::TouchMove, 0.0f, 0.0f);
    node->touchEventWithTouchInfo(&back);
    EXPECT_LT(node->getSpinVelocity(), 1.0f);
    // This lift is as close to the starting point as the tap was, yet no tap follows: the 50 units
    // travelled in between count, not just the distance from start to end.
    node->touchEventWithTouchInfo(&up);
    EXPECT_EQ(tapped.size(), 1u) << "a drag is no tap";

    // A cancelled touch leaves the finger down: no snapping and no automatic spin meanwhile.
    node->touchEventWithTouchInfo(&down);
    TouchInformation cancel = touchAt(TouchInformation::TouchCancel, 0.0f, 0.0f);
    node->touchEventWithTouchInfo(&cancel);
    node->setSpinOffset(2.4f);
    // These 15 seconds would let a released carousel snap from 2.4 to 2. The offset must not move
    // at all, so velocity left over from the earlier drag may not show either.
    frames(*node, 900, 1.0f / 60.0f);
    EXPECT_TRUE(node->getTouching());
    EXPECT_FALSE(node->getAutoSpinActive());
    EXPECT_NEAR(node->getSpinOffset(), 2.4f, 1e-4f);
}

TEST_F(CarouselTest, FillersPadToFourEntriesAndCopyOnlyTheFirstEntrysTopTitle)
{
    auto empty = carousel();
    // Padding happens in render(), not when entries are added; an empty carousel gets four fillers
    // whose data is null because there is no first entry to copy a title from.
    empty->render();
    ASSERT_EQ(empty->getEntries().size(), 4u);
    for (const auto& filler : empty->getEntries()) {
        EXPECT_EQ(filler->item, nullptr);
        EXPECT_TRUE(filler->data.is_null());
    }
    fill(*empty, 1);
    EXPECT_EQ(empty->getEntries()[4]->data["TopTitle2"]["Text"], "0") << "added after the fillers";
    frames(*empty, 3, 1.0f / 60.0f);
    for (int filler = 0; filler < 4; ++filler)
        EXPECT_EQ(empty->getEntryNodes().count(filler), 0u) << "fillers build no nodes";
    // The focus entry can be a filler: an entry without an item.
    std::shared_ptr<CarouselItem> focus = empty->getCarouselFocusItem();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->item, nullptr);

    auto titled = carousel();
    titled->addCarouselItem(std::make_shared<CarouselItem>(
        std::vector<std::pair<std::string, std::string>>{},
        json::parse(R"({"TopTitle1": {"Text": "Weekly", "Color": {"R": 1, "G": 1, "B": 0, "A": 1}},
                        "BottomTitle1": {"Text": "Ana"}})")));
    // One real entry is padded with three fillers. They take over TopTitle1 whole, colour
    // included, while BottomTitle1 stays with the first entry.
    titled->render();
    ASSERT_EQ(titled->getEntries().size(), 4u);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(titled->getEntries()[i]->data,
                  json::parse(R"({"TopTitle1": {"Text": "Weekly", "Color": {"R": 1, "G": 1, "B": 0, "A": 1}}})"));
    // A second render finds four entries already there and adds none, so drawing repeatedly does
    // not grow the list.
    titled->render();
    EXPECT_EQ(titled->getEntries().size(), 4u);
}

TEST_F(CarouselTest, UnusableLayoutValuesAreReportedAndTheDefaultsKept)
{
    // Declared outside the lambda so that the node outlives the log capture and its values can be
    // checked afterwards.
    std::shared_ptr<NodeCarousel> node;
    const std::string log = logOf([&] {
        // Each value fails in its own way: a count below 1, a drag of zero, a unit expression
        // where it is not accepted, and a word in place of a number. None of them may stop the
        // node from loading.
        node = carousel(R"({"NumItemsToShow": 0, "SpinDrag": 0, "MovementMultiplier": "10%PSW", "SnapForce": "fast"})");
    });
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getNumItemsToShow(), 5);
    EXPECT_FLOAT_EQ(node->getSpinDrag(), 0.7f);
    EXPECT_FLOAT_EQ(node->getMovementMultiplier(), 0.0475f);
    EXPECT_FLOAT_EQ(node->getSnapForce(), 0.81666f);
    EXPECT_NE(log.find("\"NumItemsToShow\" must be a whole number from 1"), std::string::npos) << log;
    EXPECT_NE(log.find("\"SpinDrag\" must not be 0"), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid value for key MovementMultiplier"), std::string::npos) << log;

    // Usable values, numbers and unit expressions alike, are taken; the step stays as loaded.
    node->setNodeValue(json(3), "NumItemsToShow");
    node->setNodeValue(json(1.5), "SpinDrag");
    EXPECT_EQ(node->getNumItemsToShow(), 3);
    EXPECT_FLOAT_EQ(node->getSpinDrag(), 1.5f);
    EXPECT_EQ(node->getEntryStep(), zcore::Vec3(0.0f, 0.0f, 0.0f)) << "no line was given";
    EXPECT_EQ(node->getJSONValueForKey("ComplicationFadeOut"), json(0.0f));
}

TEST_F(CarouselTest, AFailedEntryPreviewRaisesThePreviewErrorAndKeepsItsNode)
{
    auto node = carousel();
    // An item without a package of its own: its preview fails at once.
    node->addCarouselItem(itemEntry());
    // Nodes are built while time advances, not in addCarouselItem, so the frame has to run inside
    // the log capture.
    const std::string log = logOf([&] { frames(*node, 1, 1.0f / 60.0f); });
    EXPECT_NE(log.find("PREVIEW ERRORFailed to get base resource ID"), std::string::npos) << log;
    // The failed preview still holds its slot under index 0, so callers find a NodePreview there
    // rather than a gap.
    ASSERT_EQ(node->getEntryNodes().count(0), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<NodePreview>(node->getEntryNodes().at(0).front()));
    // An item entry without a preview type builds nothing and is looked at again each frame.
    auto bare = carousel();
    // The item is the same kind as before; only the empty preview type differs. No slot may appear
    // in the node map, not even an empty one.
    bare->addCarouselItem(std::make_shared<CarouselItem>(itemEntry()->item, "", json::object()));
    frames(*bare, 2, 1.0f / 60.0f);
    EXPECT_EQ(bare->getEntryNodes().count(0), 0u);
}

TEST_F(CarouselTest, ImagePairEntriesBuildFannedWebImageClusters)
{
    auto node = carousel();
    node->addCarouselItem(std::make_shared<CarouselItem>(
        std::vector<std::pair<std::string, std::string>>{{"KaloCard", "A"}, {"KaloCard", "B"}, {"KaloCard", "C"}},
        json::object()));
    // One image is made per pair, in the order of the pairs, so cluster[1] carries key "B". An
    // entry with an item has no pairs and gives an empty cluster.
    std::vector<std::shared_ptr<NodeBase>> cluster = node->createWebImageCusterForItem(node->getEntries()[0]);
    ASSERT_EQ(cluster.size(), 3u);
    auto image = std::dynamic_pointer_cast<NodeWebImage>(cluster[1]);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getName(), "webimage");
    EXPECT_EQ(image->getItemKey(), "B");
    EXPECT_TRUE(node->createWebImageCusterForItem(itemEntry()).empty());

    // In focus (a = 1, b = 0) the second and third fan out to the sides, turned about Y.
    for (const auto& part : cluster)
        part->getTransformation().position = zcore::Vec3(10.0f, 20.0f, 30.0f);
    // The offsets are added to the position each part already has, which is why all start at a
    // point other than zero. The first part neither moves nor turns; the third goes 0.7 widths to
    // the other side and 0.26 widths plus 0.002 back.
    NodeCarousel::spreadWebImageCluster(cluster, 1.0f, 0.0f);
    const float width = cluster[0]->getRenderBoundingRect().size.width;
    EXPECT_FLOAT_EQ(cluster[0]->getTransformation().rotation.y, 0.0f);
    EXPECT_FLOAT_EQ(cluster[1]->getTransformation().rotation.y, -20.0f);
    EXPECT_FLOAT_EQ(cluster[2]->getTransformation().rotation.y, 20.0f);
    EXPECT_NEAR(cluster[1]->getTransformation().position.x, 10.0f + 0.7f * width, 1e-3f);
    EXPECT_NEAR(cluster[2]->getTransformation().position.x, 10.0f - 0.7f * width, 1e-3f);
    EXPECT_NEAR(cluster[2]->getTransformation().position.z, 30.0f - 0.002f - 0.26f * width, 1e-3f);
    EXPECT_EQ(cluster[0]->getTransformation().position, zcore::Vec3(10.0f, 20.0f, 30.0f));
}

TEST_F(CarouselTest, WithoutClippingEveryNodeOfTheSubtreeGetsTheEmptyRectangle)
{
    auto node = carousel();
    // A non-empty rectangle is set first, so the check shows that switching clipping off replaces
    // it rather than finding it empty from the start.
    node->setClippingPlane(zcore::Rect(1.0f, 2.0f, 3.0f, 4.0f));
    node->setClipChildren(false);
    node->runBlockOnTree([](NodeBase& each) { EXPECT_TRUE(each.getClippingPlane().equals(zcore::Rect::ZERO)); });
    EXPECT_FALSE(node->getClipChildren());
}
