// The focus entry's text blocks: which show, how they fade and slide with the offset, and the
// carousel entries they read.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Contrast.h"
#include "Widgets/CarouselItem.h"
#include "Widgets/ComplicationRenderer.h"
#include "Widgets/NodeTextLabel.h"
#include "WidgetTestKit.h"

using namespace zptest::widgets;
using json = nlohmann::json;

namespace complication_renderer_test {

// Feeds carousel entries to a ComplicationRenderer and checks which labels show, what colour and
// shift they get at a given offset, and when the touch area is on. The fixture lets the renderer
// build its nodes under the host, then pairs the labels with the names below purely by child
// order, so this list has to follow the renderer's registration order. Tests call
// updateComplicationsForItem and read the result back from those labels. The last two tests need
// no fixture: one checks the static offset helpers, the other how entries are tagged and hold
// their data.
const std::vector<std::string> kComplicationBlocks = {"TopTitleMid",  "TopTitle1",   "TopTitle2",           "BottomTitle1",
                                          "BottomSubTitle1", "BottomTitle2", "ClickableBottomTitle2"};

class ComplicationRendererTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        renderer.initializeWithParent(host);
        // The labels come in registration order; the clickable block's touch area comes last.
        std::size_t next = 0;
        for (const std::shared_ptr<NodeBase>& child : host->getChildren()) {
            // A label beyond the seventh makes at() throw std::out_of_range instead of reading
            // past the list. Children that are neither a label nor a touch area are passed over
            // and do not use up a name.
            if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(child))
                labels[kComplicationBlocks.at(next++)] = label;
            else if (auto area = std::dynamic_pointer_cast<NodeTouch>(child))
                touch = area;
        }
        // Too few labels or no touch area stops here, and a fatal failure in SetUp keeps the test
        // body from running, so the tests can use labels.at() and touch without checks of their
        // own.
        ASSERT_EQ(labels.size(), kComplicationBlocks.size());
        ASSERT_TRUE(touch);
    }

    static std::shared_ptr<CarouselItem> entryWith(const std::string& data)
    {
        const json parsed = json::parse(data);
        // The empty pair list selects the image-pair constructor, so these entries leave the
        // process-wide tag counter alone. The text "null" parses to a JSON null, which gives an
        // entry that is present but has no keys.
        return std::make_shared<CarouselItem>(std::vector<std::pair<std::string, std::string>>{}, parsed);
    }

    // Names come out in the order of kComplicationBlocks, not in the order of the entry's keys, so
    // expected lists must be written in that order: an entry naming ClickableBottomTitle2 before
    // TopTitle2 still yields TopTitle2 first.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> names;
        for (const std::string& name : kComplicationBlocks)
            if (labels.at(name)->getRenderEnabled())
                names.push_back(name);
        return names;
    }

    // The argument is the hidden offset. The offsets used elsewhere in these tests lie between
    // -0.45 and 0.4, so they cannot match it by accident.
    ComplicationRenderer renderer{-1};
    std::map<std::string, std::shared_ptr<NodeTextLabel>> labels;
    std::shared_ptr<NodeTouch> touch;
};

} // namespace complication_renderer_test

using namespace complication_renderer_test;

TEST_F(ComplicationRendererTest, TheEntrysKeysChooseTheBlocksAndTheHiddenOffsetHidesThemAll)
{
    EXPECT_EQ(renderer.getBlocks().size(), kComplicationBlocks.size());
    EXPECT_EQ(labels.at("TopTitle1")->getName(), "Complication_ItemName");

    renderer.updateComplicationsForItem(entryWith("null"), 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(shown().empty());
    EXPECT_FALSE(touch->getTouchEnabled());

    renderer.updateComplicationsForItem(entryWith(R"({"BottomTitle1": {"Text": "Night Owl"}})"), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(shown(), std::vector<std::string>{"BottomTitle1"});
    EXPECT_EQ(labels.at("BottomTitle1")->getText(), "Night Owl");
    EXPECT_FALSE(touch->getTouchEnabled());

    const auto clickable = entryWith(R"({"ClickableBottomTitle2": {"Text": "by Ana"}, "TopTitle2": {"Text": "2nd"}})");
    renderer.updateComplicationsForItem(clickable, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(shown(), (std::vector<std::string>{"TopTitle2", "ClickableBottomTitle2"}));
    EXPECT_TRUE(touch->getTouchEnabled());
    // A red that reads on the dark grounds the game's carousels stand on (the home's).
    const zcore::Vec4 red = labels.at("ClickableBottomTitle2")->getColor();
    // Pins the hue without pinning the shade: red must be more than twice green, and green must
    // equal blue. For example (0.9, 0.3, 0.3) would pass and (0.9, 0.5, 0.5) would not.
    EXPECT_GT(red.x, 2 * red.y);
    EXPECT_FLOAT_EQ(red.y, red.z);
    EXPECT_GE(zptest::contrastOver(red, zcore::Vec4(0.08f, 0.09f, 0.13f, 1.0f)), 3.0);

    // An offset equal to the hidden offset hides every block, even for a present entry.
    renderer.updateComplicationsForItem(clickable, -1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(shown().empty());
    EXPECT_FALSE(touch->getTouchEnabled());

    // A null entry leaves every label as the previous frame left it.
    renderer.updateComplicationsForItem(clickable, 0.0f, 0.0f, 0.0f);
    // The offset differs from the one in the call before, so an update that hid the blocks or
    // moved on before noticing the null entry would show up in the next checks.
    renderer.updateComplicationsForItem(nullptr, 0.4f, 0.0f, 0.0f);
    EXPECT_EQ(shown(), (std::vector<std::string>{"TopTitle2", "ClickableBottomTitle2"}));
    EXPECT_FLOAT_EQ(labels.at("TopTitle2")->getColor().w, 1.0f);
}

TEST_F(ComplicationRendererTest, BlocksFadeWithTheOffsetAndTheLowerOnesSlideAway)
{
    const auto entry = entryWith(R"({"TopTitleMid": {"Text": "a"}, "BottomTitle1": {"Text": "b"},
                                     "BottomTitle2": {"Text": "c"}, "TopTitle1": {"Text": "d"}})");
    struct Case {
        float offset;
        float alpha;
    };
    // The expected alpha is 1 up to 0.15, falls evenly to 0 at 0.35 and depends on the offset's
    // size, not its sign. At 0.25, halfway, it is 1 - (0.25 - 0.15) / 0.2 = 0.5.
    for (const Case& c : std::vector<Case>{{0.0f, 1.0f}, {0.15f, 1.0f}, {0.25f, 0.5f}, {-0.25f, 0.5f},
                                           {0.35f, 0.0f}, {-0.45f, 0.0f}}) {
        renderer.updateComplicationsForItem(entry, c.offset, 0.0f, 0.0f);
        EXPECT_NEAR(labels.at("TopTitleMid")->getColor().w, c.alpha, 1e-5f) << c.offset;
        EXPECT_FLOAT_EQ(labels.at("TopTitle1")->getColor().w, 1.0f) << "no full colour: opaque white";
    }

    auto slide = [&](const std::string& block) { return labels.at(block)->getTransformation().offset; };
    renderer.updateComplicationsForItem(entry, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(slide("BottomTitle1"), zcore::Vec3(0.0f, 0.0f, 0.0f));
    // At +0.1 (d = 0.2) neither has moved: BottomTitle1 is below its 0.4, BottomTitle2 at its 0.2.
    renderer.updateComplicationsForItem(entry, 0.1f, 0.0f, 0.0f);
    EXPECT_EQ(slide("BottomTitle1"), zcore::Vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(slide("BottomTitle2"), zcore::Vec3(0.0f, 0.0f, 0.0f));
    // Here d = 0.6, which is past both thresholds, so both bottom titles must have left their
    // place.
    renderer.updateComplicationsForItem(entry, 0.3f, 0.0f, 0.0f);
    const zcore::Vec3 forward = slide("BottomTitle2");
    EXPECT_LT(forward.x, 0.0f);
    // The shift runs along a slant: y is half of x, so both are negative for a positive offset.
    EXPECT_NEAR(forward.y, forward.x / 2.0f, 1e-4f);
    EXPECT_GT(forward.z, 0.0f);
    EXPECT_LT(slide("BottomTitle1").x, 0.0f);
    renderer.updateComplicationsForItem(entry, -0.3f, 0.0f, 0.0f);
    EXPECT_NEAR(slide("BottomTitle2").x, -forward.x, 1e-4f) << "the other way for negative offsets";
    EXPECT_EQ(slide("TopTitleMid"), zcore::Vec3(0.0f, 0.0f, 0.0f)) << "the top titles never slide";
}

TEST_F(ComplicationRendererTest, TopTitleColourAndUnknownKeys)
{
    const auto coloured =
        entryWith(R"({"TopTitle1": {"Text": "x", "Color": {"R": 1, "G": 0, "B": 0, "A": 0.5}}, "Sparkle": {}})");
    std::string log = logOf([&] {
        renderer.updateComplicationsForItem(coloured, 0.25f, 0.0f, 0.0f);
        renderer.updateComplicationsForItem(coloured, 0.25f, 0.0f, 0.0f);
    });
    const zcore::Vec4 colour = labels.at("TopTitle1")->getColor();
    EXPECT_FLOAT_EQ(colour.x, 1.0f);
    EXPECT_FLOAT_EQ(colour.y, 0.0f);
    // The colour's own alpha is multiplied by the fade: 0.5 from the entry times 0.5 at offset
    // 0.25.
    EXPECT_FLOAT_EQ(colour.w, 0.25f);
    // The warning comes every frame while such an entry is in focus.
    const std::string warning = "WARNING: Requested complication that is not implemented: Sparkle";
    EXPECT_NE(log.find(warning), std::string::npos) << log;
    // Searching from one character past the first match finds a second warning. If the first
    // search failed, npos + 1 wraps to 0 and this search simply fails as well.
    EXPECT_NE(log.find(warning, log.find(warning) + 1), std::string::npos) << log;

    // A colour missing a channel leaves the title opaque white.
    renderer.updateComplicationsForItem(entryWith(R"({"TopTitle1": {"Text": "x", "Color": {"R": 1, "G": 0, "B": 0}}})"),
                                        0.25f, 0.0f, 0.0f);
    EXPECT_EQ(labels.at("TopTitle1")->getColor(), zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST(ComplicationRendererStatics, SignAndNormalisedOffset)
{
    // Zero counts as the negative side.
    EXPECT_EQ(ComplicationRenderer::GetSignForOffset(0.0f), -1.0f);
    EXPECT_EQ(ComplicationRenderer::GetSignForOffset(0.01f), 1.0f);
    struct Case {
        float offset, lower, upper, expected;
    };
    // The offset's size is doubled, then lower is cut off at the start and upper at the end, and
    // the rest is stretched to 0..1. For 0.25 with 0.3 and 0.3 that is (0.5 - 0.3) / 0.4 = 0.5;
    // 0.1 gives 0.2, below the start, so 0; 0.4 gives 0.8, past 0.7, so 1.
    for (const Case& c : std::vector<Case>{{0.1f, 0.3f, 0.3f, 0.0f},
                                           {0.25f, 0.3f, 0.3f, 0.5f},
                                           {0.4f, 0.3f, 0.3f, 1.0f},
                                           {0.3f, 0.4f, 0.0f, (0.6f - 0.4f) / 0.6f},
                                           {-0.3f, 0.4f, 0.0f, (0.6f - 0.4f) / 0.6f}})
        EXPECT_NEAR(ComplicationRenderer::GetNormalizedOffsetWithInput(c.offset, c.lower, c.upper), c.expected, 1e-6f)
            << c.offset << " " << c.lower;
}

TEST(CarouselItem, ItemEntriesTakeProcessWideTagsAndKeepACopyOfTheirData)
{
    json data = json::parse(R"({"TopTitle1": {"Text": "One"}})");
    // The counter is shared by the whole process, so tags are checked relative to this reading and
    // the test does not depend on which tests ran earlier.
    const int before = CarouselItem::itemEntriesMade();
    CarouselItem first(nullptr, "FullScreenCarousel", data);
    // Made between the two item entries on purpose: had it taken a tag, the second one would read
    // before + 3.
    CarouselItem pair({{"KaloCard", "Ace"}}, data);
    CarouselItem second(nullptr, "", json());
    EXPECT_EQ(first.previewTag, std::to_string(before + 1));
    EXPECT_EQ(second.previewTag, std::to_string(before + 2)) << "an image-pair entry takes no tag";
    EXPECT_TRUE(pair.previewTag.empty());
    EXPECT_EQ(pair.kind, CarouselItem::ImagePairEntry);
    EXPECT_EQ(first.kind, CarouselItem::ItemEntry);
    EXPECT_EQ(first.previewDelivery, ZPPreviewDeliveryMemory);
    data["TopTitle1"]["Text"] = "Changed";
    EXPECT_EQ(first.data["TopTitle1"]["Text"], "One");
    EXPECT_TRUE(second.data.is_null());
}
