/*
 * Checks a graph widget that paints its lines and labels into an RGBA frame buffer of its own and
 * is then drawn on screen as one quad. The tests build graphs from JSON or through loadGraphData,
 * then read back the computed ranges and steps, the pixels of buffer and screen, and the label
 * nodes. Plot positions are in buffer pixels; each buffer side is half the node's, rounded up to a
 * power of two, so a node of 512 by 256 has a buffer of 256 by 128. Line drawing is also tested
 * apart, on plain memory.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "WidgetSceneKit.h"
#include "Widgets/NodeGraph.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace {

// Graphs on a 512 x 256 headless scene with the bundled fonts and menu packages.
class NodeGraphTest : public zptest::widgets::WidgetScene {
protected:
    NodeGraphTest() : WidgetScene(512, 256) {}

    void SetUp() override
    {
        WidgetScene::SetUp();
        // Buffer names are numbered by a counter that outlives the single graph, so without the
        // reset an expected name such as GraphBuffer_0 would depend on the tests run before.
        NodeGraph::resetGraphBufferCounterForTesting();
    }

    std::shared_ptr<NodeGraph> graph(const std::string& extra, const std::string& name = "Prices")
    {
        // extra is pasted in behind the Dimensions object, so it has to be empty or begin with a
        // comma.
        return add<NodeGraph>("Graph", name, R"({"Dimensions": {"Width": 512, "Height": 256})" + extra + "}");
    }

    // The graph's frame buffer, RGBA rows from the bottom (buffer coordinates).
    std::vector<uint8_t> bufferPixels(const NodeGraph& node)
    {
        const int width = static_cast<int>(node.getFrameBufferSize().width);
        const int height = static_cast<int>(node.getFrameBufferSize().height);
        // glReadPixels reads the bound frame buffer, so the graph's has to be bound for the call.
        // The earlier one is put back by name, or later drawing would land in the graph's buffer.
        const std::string previous = glManager->getCurrentFramebufferName();
        glManager->bindFrameBuffer(node.getFrameBufferName());
        std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        if (!previous.empty())
            glManager->bindFrameBuffer(previous);
        return pixels;
    }

    // Pixels of a buffer region (x, y from the bottom left) that are not the plain background.
    static int markedIn(const std::vector<uint8_t>& pixels, int width, int left, int bottom, int right, int top)
    {
        int marked = 0;
        for (int y = bottom; y < top; ++y)
            for (int x = left; x < right; ++x) {
                const uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                // The plain background is 40 per channel, so 60 leaves some room before a pixel
                // counts as drawn. The right and top limits are exclusive.
                if (p[0] > 60 || p[1] > 60 || p[2] > 60)
                    ++marked;
            }
        return marked;
    }

    // The texts of the overlay's labels for the graph's current data, with their positions.
    struct Label {
        std::string text, x, y;
    };
    std::vector<Label> overlayLabels(NodeGraph& node, bool values)
    {
        // A controller made just for this call takes the labels, so they do not mix with the
        // scene's nodes or with those of an earlier call.
        auto overlay = ZPNodeController::createNodeController();
        overlay->setTransform(std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 2.0f,
                                                                      false, false));
        if (values)
            node.addRubyAndRubyTextNodex(overlay);
        else
            node.addDateNodes(overlay);
        std::vector<Label> labels;
        for (const auto& child : overlay->getRootNode()->getChildren()) {
            const json position = child->getNodeData()["Transformation"]["Position"];
            if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(child))
                labels.push_back({label->getText(), position["X"].get<std::string>(), position["Y"].get<std::string>()});
            else
                labels.push_back({child->getName() + ":" + child->getSprite(), position["X"].get<std::string>(),
                                  position["Y"].get<std::string>()});
        }
        return labels;
    }

    static std::vector<std::string> textsOf(const std::vector<Label>& labels)
    {
        std::vector<std::string> texts;
        for (const Label& label : labels)
            texts.push_back(label.text);
        return texts;
    }
};

// Runs fn with TZ set to zone, then puts the old one back.
template <class Fn>
void inZone(const char* zone, Fn&& fn)
{
    const char* old = std::getenv("TZ");
    // The value is copied because setenv may change or free the memory that old points to.
    // Afterwards old just tells an unset TZ from an empty one.
    const std::string saved = old ? old : "";
    setenv("TZ", zone, 1);
    tzset();
    fn();
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace

TEST_F(NodeGraphTest, TheExampleGraphHasThePartsNumbersAndDrawsIntoItsOwnBuffer)
{
    auto node = graph(R"(, "Prices": [100, 120, 90, 150, 130], "StartDate": 19000)");
    ASSERT_NE(node, nullptr) << "\"Graph\" makes a graph";
    EXPECT_EQ(node->getType(), "NodeGraph");
    EXPECT_EQ(node->getFrameBufferName(), "GraphBuffer_0");
    EXPECT_FLOAT_EQ(node->getFrameBufferSize().width, 256.0f);
    EXPECT_FLOAT_EQ(node->getFrameBufferSize().height, 128.0f);
    EXPECT_NEAR(node->getGraphTop(), 124.08f, 1e-3f);
    EXPECT_NEAR(node->getGraphBottom(), 14.72f, 1e-3f);
    EXPECT_NEAR(node->getGraphLeft(), 4.84f, 1e-3f);
    EXPECT_NEAR(node->getGraphRight(), 226.48f, 1e-3f);
    // Five prices make four day intervals: (226.48 - 4.84) / 4 = 55.41 pixels a day.
    EXPECT_NEAR(node->getPixelsPerDay(), 55.41f, 1e-3f);
    // The prices run from 90 to 150, and 5 percent of that range, 3, is added at both ends. The
    // step is 66 / 5 = 13.2, rounded up to 14.
    EXPECT_EQ(node->getValueMin(), 87);
    EXPECT_EQ(node->getValueMax(), 153);
    EXPECT_EQ(node->getValueStep(), 14);
    EXPECT_EQ(node->getDayStep(), 1);
    EXPECT_TRUE(node->isGraphDrawn());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const std::vector<uint8_t> pixels = bufferPixels(*node);
    const auto pixel = [&](int x, int y) { return &pixels[(static_cast<std::size_t>(y) * 256 + x) * 4]; };
    EXPECT_EQ(pixel(30, 100)[0], 40) << "the background between the lines";
    EXPECT_EQ(pixel(30, 100)[3], 40);
    // Halfway from day 1 (120) to day 2 (90) the value line runs at 105: graph colour (1, 0.5, 0.5).
    const float y105 = (105 - 87) * node->getPixelsPerValue() + node->getGraphBottom();
    const float x15 = 1.5f * node->getPixelsPerDay() + node->getGraphLeft();
    int brightest = 0;
    for (int dy = -1; dy <= 1; ++dy)
        brightest = std::max<int>(brightest, pixel(static_cast<int>(x15), static_cast<int>(y105) + dy)[0]);
    EXPECT_GT(brightest, 200) << "the value line";
    EXPECT_GT(markedIn(pixels, 256, 228, 20, 256, 124), 20) << "value labels and rubies in the right band";
    EXPECT_GT(markedIn(pixels, 256, 0, 0, 226, 11), 5) << "date labels in the bottom band";

    auto second = graph(R"(, "Prices": [1, 2])", "Other");
    EXPECT_EQ(second->getFrameBufferName(), "GraphBuffer_1") << "one buffer per graph";
    // The scene tree and second both hold the graph, so both have to let go before its destructor
    // can run.
    controller->getRootNode()->detachChild(*second);
    second.reset();
    EXPECT_FALSE(glManager->doesFrameBufferExistWithName("GraphBuffer_1")) << "a destroyed graph gives its buffer back";

    // On screen the node draws its buffer as one quad over its own size.
    frame();
    // The buffer's background is itself translucent (alpha 40) over the black screen.
    const auto onScreen = at(-256.0f + 2.0f * 30.0f, -128.0f + 2.0f * 100.0f);
    EXPECT_GT(onScreen[0], 3) << "the buffer's background, stretched to the node";
    const auto line = at(-256.0f + 2.0f * x15, -128.0f + 2.0f * y105);
    EXPECT_GT(line[0], onScreen[0] + 40) << "the value line on screen";
    EXPECT_GT(line[0], line[1] + 20) << "in the graph's red";
}

TEST_F(NodeGraphTest, LabelsSitOnTheGridLinesAndReadCalendarDates)
{
    auto node = graph(R"(, "Prices": [100, 120, 90, 150, 130], "StartDate": 19000)");
    const std::vector<Label> values = overlayLabels(*node, true);
    ASSERT_EQ(values.size(), 8u) << "four labels, each with its ruby";
    // 101 is one step of 14 above 87: 14 * 109.36 / 66 + 14.72 = 37.92 pixels up, or 29.62 percent
    // of 128. A fifth label would be 157, past the maximum of 153.
    const char* const expected[][2] = {{"101", "29.623106%B"}, {"115", "47.746211%B"}, {"129", "65.869319%B"},
                                       {"143", "83.992422%B"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(values[2 * i].text, expected[i][0]);
        EXPECT_EQ(values[2 * i].y, expected[i][1]);
        EXPECT_EQ(values[2 * i].x, "3.000000%R");
        EXPECT_EQ(values[2 * i + 1].text, "Ruby:ruby");
        EXPECT_EQ(values[2 * i + 1].x, "1.500000%R");
        EXPECT_EQ(values[2 * i + 1].y, expected[i][1]);
    }

    const std::vector<Label> dates = overlayLabels(*node, false);
    EXPECT_EQ(textsOf(dates), (std::vector<std::string>{"01/08", "01/09", "01/10", "01/11", "01/12"}));
    // Dates start at the plot's left edge, 4.84 / 256 = 1.89 percent, and each day adds 55.41 /
    // 256 = 21.64 percent.
    const char* const xs[] = {"1.890625%L", "23.535156%L", "45.179689%L", "66.824222%L", "88.468748%L"};
    for (std::size_t i = 0; i < dates.size(); ++i) {
        EXPECT_EQ(dates[i].x, xs[i]);
        EXPECT_EQ(dates[i].y, "5.000000%B");
    }

    // Day numbers are calendar dates wherever the device is.
    for (const char* zone : {"UTC", "America/Los_Angeles", "Pacific/Kiritimati"})
        inZone(zone, [&] {
            // Midnight UTC of day 19000 is still the evening of 7 January in Los Angeles, so a
            // conversion through local time would give 01/07 there.
            EXPECT_EQ(NodeGraph::getStringDateFromEpochDay(19000), "01/08") << zone;
            EXPECT_EQ(NodeGraph::getStringDateFromEpochDay(0), "01/01") << zone;
        });
}

TEST_F(NodeGraphTest, RangesStepsAndLabelsFollowTheData)
{
    struct Case {
        const char* what;
        std::vector<int> prices;
        std::string keys;
        int valueMin, valueMax, valueStep, dayStep;
        std::vector<std::string> values;  // the value labels
        std::vector<std::string> dates;
    };
    // Value labels count up from the minimum by the step and leave out both ends of the range: 3
    // to 18 by 3 gives 6, 9, 12 and 15, while a step of 66 from 87 lands on 153 and leaves none.
    // Twelve days with five date entries give 12 / 5 = 2.4, rounded up to 3, so days 0, 3, 6 and 9
    // are labelled.
    const std::vector<Case> cases = {
        {"one value is a flat line over two days", {42}, "", 40, 44, 1, 1, {"41", "42", "43"}, {"01/07", "01/08"}},
        {"all zero", {0, 0, 0}, "", 0, 2, 1, 1, {"1"}, {"01/08", "01/09", "01/10"}},
        {"the range never goes below 0", {1, 61}, "", 0, 64, 13, 1, {"13", "26", "39", "52"}, {"01/08", "01/09"}},
        {"above the starting minimum", {20000000, 20000100}, "", 9499995, 20500105, 2200022, 1,
         {"11700017", "13900039", "16100061", "18300083"}, {"01/08", "01/09"}},
        {"every third day", {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "", 3, 18, 3, 3, {"6", "9", "12", "15"},
         {"01/08", "01/11", "01/14", "01/17"}},
        {"one value interval", {100, 120, 90, 150, 130}, R"(, "RubyEntryLines": 1)", 87, 153, 66, 1, {},
         {"01/08", "01/09", "01/10", "01/11", "01/12"}},
    };
    for (const Case& c : cases) {
        auto node = graph(c.keys);
        EXPECT_FALSE(node->isGraphDrawn()) << c.what << ": nothing to draw yet";
        node->loadGraphData(19000, c.prices);
        EXPECT_TRUE(node->isGraphDrawn()) << c.what;
        EXPECT_EQ(node->getValueMin(), c.valueMin) << c.what;
        EXPECT_EQ(node->getValueMax(), c.valueMax) << c.what;
        EXPECT_EQ(node->getValueStep(), c.valueStep) << c.what;
        EXPECT_EQ(node->getDayStep(), c.dayStep) << c.what;
        std::vector<std::string> values;
        for (const Label& label : overlayLabels(*node, true))
            if (label.text != "Ruby:ruby")
                values.push_back(label.text);
        EXPECT_EQ(values, c.values) << c.what;
        EXPECT_EQ(textsOf(overlayLabels(*node, false)), c.dates) << c.what;
    }

    auto single = graph("");
    single->loadGraphData(19000, {42});
    // The single value is doubled and the start moved back a day, so the line has two points and
    // still ends on day 19000.
    EXPECT_EQ(single->getPrices(), (std::vector<int>{42, 42}));
    EXPECT_EQ(single->getStartDate(), 18999);

    // An empty list keeps the last upload.
    single->loadGraphData(19000, {});
    EXPECT_TRUE(single->isGraphDrawn());
}

TEST_F(NodeGraphTest, LinesBlendByCoverageAndStayInsideTheBuffer)
{
    constexpr int kSide = 8;
    constexpr int kGuard = 64;
    // The buffer sits between two guard areas that must never change.
    std::vector<unsigned char> memory(kGuard + kSide * kSide * 4 + kGuard, 40);
    unsigned char* buffer = memory.data() + kGuard;
    const auto red = [&](int x, int y) { return static_cast<int>(buffer[(y * kSide + x) * 4]); };
    const auto alpha = [&](int x, int y) { return static_cast<int>(buffer[(y * kSide + x) * 4 + 3]); };

    // A segment of length 0 is a round dot of radius half the thickness.
    NodeGraph::drawLine(buffer, kSide, kSide, 4, 4, 4, 4, 4.0f, 255, 0, 0, 255);
    EXPECT_EQ(red(4, 4), 255);
    EXPECT_EQ(red(5, 4), 255) << "within half - 1 the coverage is whole";
    // Coverage is half the thickness minus the distance, held between 0 and 1. Here half is 2 and
    // the distance 1.414, so 0.586 * 255 + 0.414 * 40 = 165.9, cut to 165. Alpha is blended in the
    // same way.
    EXPECT_EQ(red(5, 5), static_cast<int>(255 * (2.0f - std::sqrt(2.0f)) + (1 - (2.0f - std::sqrt(2.0f))) * 40))
        << "the last pixel of distance ramps down";
    EXPECT_EQ(alpha(5, 5), static_cast<int>(255 * (2.0f - std::sqrt(2.0f)) + (1 - (2.0f - std::sqrt(2.0f))) * 40));
    EXPECT_EQ(red(6, 4), 40) << "at half the thickness nothing is drawn";
    EXPECT_EQ(red(2, 2), 40);

    // A horizontal segment scans its whole box; coverage still follows the distance.
    std::fill(memory.begin(), memory.end(), 40);
    NodeGraph::drawLine(buffer, kSide, kSide, 2, 3, 5, 3, 2.0f, 0, 0, 255, 255);
    EXPECT_EQ(buffer[(3 * kSide + 3) * 4 + 2], 255);
    // Half the thickness is 1 here, so a pixel at distance 1 gets coverage 0, whether beside the
    // line or beyond its end at x = 2.
    EXPECT_EQ(buffer[(4 * kSide + 3) * 4 + 2], 40) << "one away from a line 2 thick";
    EXPECT_EQ(buffer[(3 * kSide + 1) * 4 + 2], 40) << "past the end point";

    // Lines that run out of the buffer on every side.
    std::fill(memory.begin(), memory.end(), 40);
    NodeGraph::drawLine(buffer, kSide, kSide, -5, -5, 20, 20, 3.0f, 255, 255, 255, 255);
    // This line and the next run along the last row and the last column, and the fourth misses the
    // buffer altogether.
    NodeGraph::drawLine(buffer, kSide, kSide, -10, 7, 30, 7, 6.0f, 255, 255, 255, 255);
    NodeGraph::drawLine(buffer, kSide, kSide, 7.5f, -10, 7.5f, 30, 6.0f, 255, 255, 255, 255);
    NodeGraph::drawLine(buffer, kSide, kSide, 100, 100, 200, 100, 6.0f, 255, 255, 255, 255);
    for (int i = 0; i < kGuard; ++i) {
        ASSERT_EQ(memory[static_cast<std::size_t>(i)], 40) << "before the buffer";
        ASSERT_EQ(memory[memory.size() - 1 - static_cast<std::size_t>(i)], 40) << "after the buffer";
    }
    EXPECT_EQ(red(3, 3), 255) << "the diagonal crosses the middle";
    for (int i = 0; i < kSide; ++i) {
        EXPECT_EQ(red(kSide - 1, i), 40) << "the end is exclusive: the last column stays";
        EXPECT_EQ(red(i, kSide - 1), 40) << "and the last row";
    }
}

TEST_F(NodeGraphTest, OutsideValuesAreRefusedWithAReport)
{
    std::shared_ptr<NodeGraph> node;
    std::string log = zptest::resourcepackage::outputOf([&] {
        node = graph(R"(, "DateEntryLines": 0, "RubyEntryLines": -3, "Prices": [1, "x"], "FrameColor": 5)");
    });
    EXPECT_NE(log.find("NodeGraph setNodeValue: Invalid value for key DateEntryLines."), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid value for key RubyEntryLines."), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid value for key Prices."), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid value for key FrameColor."), std::string::npos) << log;
    // A refused key leaves the default of 5 in place. Prices is refused as a whole for its one bad
    // element, so the valid 1 is not kept either.
    EXPECT_EQ(node->getDateEntryLines(), 5);
    EXPECT_EQ(node->getRubyEntryLines(), 5);
    EXPECT_TRUE(node->getPrices().empty());
    EXPECT_FALSE(node->isGraphDrawn()) << "no values: nothing uploaded, nothing drawn";

    // A node far larger than any texture gets the largest buffer the GL allows.
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    std::shared_ptr<NodeGraph> huge;
    log = zptest::resourcepackage::outputOf([&] {
        huge = add<NodeGraph>("Graph", "Huge", R"({"Dimensions": {"Width": 1e9, "Height": 64}, "Prices": [1, 2]})");
    });
    EXPECT_NE(log.find("needs a buffer larger than"), std::string::npos) << log;
    // The width is cut to the limit on its own, while the height stays at 64 * 0.5 = 32.
    EXPECT_LE(huge->getFrameBufferSize().width, static_cast<float>(maxSide));
    EXPECT_FLOAT_EQ(huge->getFrameBufferSize().height, 32.0f);
    EXPECT_TRUE(huge->isGraphDrawn());

    // 300 * 0.5 = 150 is rounded up to 256. In the second call 1 * 0.5 is below one pixel and
    // still gives a side of 2.
    EXPECT_EQ(NodeGraph::getPowerOfTwoSizeWithSizeAndResolutionMultiplier(zcore::Size(300, 200), 0.5f, 4096).width,
              256.0f);
    EXPECT_EQ(NodeGraph::getPowerOfTwoSizeWithSizeAndResolutionMultiplier(zcore::Size(0, 1), 0.5f, 4096).height, 2.0f);
}
