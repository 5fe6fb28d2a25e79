/*
 * Draws a line chart of prices per day into a texture and then shows that texture on a quad.
 * createFrameBuffer, and later loadGraphData, run drawGraphToBuffer: it fixes the plot rectangle
 * and scales, paints grid, curve and frame into a pixel array, uploads it, and lets
 * drawTextOverlay render labels from a temporary node tree on top. The plot edges, steps and
 * pixels per unit are members shared by painting and labels, so the two line up. The frame buffer
 * has to exist before loadGraphData is called with prices; render draws nothing until a graph was
 * drawn.
 */
#include "Widgets/NodeGraph.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/ScreenChange.h"
#include "Foundation/ZPMath.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/ZPWidgetValues.h"

using nlohmann::json;

namespace node_graph_detail {

const std::string kGraphClass = "NodeGraph";
// Two triangles that share the edge between vertices 1 and 2, matching the corner order in
// createDrawArray.
const GLushort kGraphQuadIndices[] = {0, 1, 2, 2, 1, 3};
// Numbers the frame buffers so that each graph draws into its own texture.
int graphBuffersMade = 0;

unsigned char graphColourByte(float component)
{
    // Colours come from layouts: outside 0..1 they saturate rather than wrap.
    const float scaled = component * 255.0f;
    // Written so that NaN also ends up as 0; casting it, or a value out of range, to a byte would
    // be undefined. 0.5 gives 127.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<unsigned char>(scaled);
}

json graphColourJSON(const zcore::Vec4& colour)
{
    return {{"R", colour.x}, {"G", colour.y}, {"B", colour.z}, {"A", colour.w}};
}

int graphMaxTextureSide()
{
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    // Without an answer, a side every GLES2 device supports.
    return side >= 64 ? side : 2048;
}

} // namespace node_graph_detail

using namespace node_graph_detail;

NodeGraph::~NodeGraph()
{
    // An empty name means createFrameBuffer did not run, so there is nothing to give back.
    if (!frameBufferName.empty())
        ZPOpenGLManager::sharedManager()->releaseFrameBuffer(frameBufferName);
}

void NodeGraph::resetGraphBufferCounterForTesting() { graphBuffersMade = 0; }

// ---- node data ----

bool NodeGraph::setNodeValue(const json& value, const std::string& key)
{
    using namespace ZPWidgetValues;
    // Ties each key to its field. A listed key returns true even when its value is unusable, which
    // keeps it from the base class.
    const struct {
        const char* key;
        float* field;
    } percents[] = {{"LabelAreaPercentBottom", &labelAreaPercentBottom},
                    {"LabelAreaPercentRight", &labelAreaPercentRight},
                    {"FrameLineWidthPercent", &frameLineWidthPercent},
                    {"GraphLineWidthPercent", &graphLineWidthPercent},
                    {"GridLineWidthPercent", &gridLineWidthPercent},
                    {"FontPriceHeightPercent", &fontPriceHeightPercent}};
    for (const auto& percent : percents)
        if (key == percent.key)
            return readFloat(*this, kGraphClass, value, key, *percent.field), true;
    if (key == "FontDateHeightPercent")
        return readNumber(kGraphClass, value, key, fontDateHeightPercent), true;
    if (key == "DateEntryLines")
        return readEntryLines(value, key, dateEntryLines), true;
    if (key == "RubyEntryLines")
        return readEntryLines(value, key, rubyEntryLines), true;
    if (key == "StartDate") {
        float day = 0.0f;
        if (readFloat(*this, kGraphClass, value, key, day)) {
            // NaN and huge values fail this test, so the cast to int stays in range. Days count
            // from 1 January 1970, and a fraction is cut off: 19000.7 becomes 19000.
            if (std::fabs(day) < 1.0e8f)
                startDate = static_cast<int>(day);
            else
                reportInvalid(kGraphClass, key);
        }
        return true;
    }
    const struct {
        const char* key;
        zcore::Vec4* field;
    } colours[] = {{"FrameColor", &frameColor},
                   {"GraphColor", &graphColor},
                   {"GridColor", &gridColor},
                   {"PriceColor", &priceColor},
                   {"DateColor", &dateColor}};
    for (const auto& colour : colours)
        if (key == colour.key)
            return readColor(value, key, *colour.field), true;
    if (key == "Prices")
        return readPrices(value), true;
    return NodeBase::setNodeValue(value, key);
}

bool NodeGraph::readEntryLines(const json& value, const std::string& key, int& field)
{
    float lines = 0.0f;
    if (!ZPWidgetValues::readFloat(*this, kGraphClass, value, key, lines))
        return false;
    // No intervals, or a negative count, would divide by zero or never end the label loops.
    if (!(lines >= 1.0f) || lines > 10000.0f) {
        ZPWidgetValues::reportInvalid(kGraphClass, key);
        return false;
    }
    field = static_cast<int>(lines);
    return true;
}

bool NodeGraph::readPrices(const json& value)
{
    if (!value.is_array()) {
        ZPWidgetValues::reportInvalid(kGraphClass, "Prices");
        return false;
    }
    std::vector<int> read;
    read.reserve(value.size());
    for (const json& element : value) {
        // Anything that is not a number becomes NaN, which fails the comparison below just as a
        // price beyond kMaxPrice does.
        const double number = element.is_number() ? element.get<double>() : std::numeric_limits<double>::quiet_NaN();
        if (!(std::fabs(number) <= kMaxPrice)) {
            ZPWidgetValues::reportInvalid(kGraphClass, "Prices");
            return false;
        }
        read.push_back(static_cast<int>(number));
    }
    // All or nothing: one bad element leaves the old prices in place. An empty array is accepted
    // and clears them.
    prices = std::move(read);
    return true;
}

bool NodeGraph::readColor(const json& value, const std::string& key, zcore::Vec4& field)
{
    if (!value.is_object() && !value.is_array()) {
        ZPWidgetValues::reportInvalid(kGraphClass, key);
        return false;
    }
    vectorRGBAFromJSON(value, field);
    return true;
}

// ---- the frame buffer ----

void NodeGraph::onClusterLoaded()
{
    // setNodeValue stores values without drawing, so prices from the layout are first drawn here.
    createFrameBuffer();
    NodeBase::onClusterLoaded();
}

void NodeGraph::createFrameBuffer()
{
    frameBufferName = "GraphBuffer_" + std::to_string(graphBuffersMade++);
    frameBufferSize = determineFrameBufferSize();
    ZPOpenGLManager::sharedManager()->retainFrameBuffer(frameBufferName, static_cast<int>(frameBufferSize.width),
                                                        static_cast<int>(frameBufferSize.height), false);
    drawGraphToBuffer();
    createDrawArray();
}

zcore::Size NodeGraph::determineFrameBufferSize() const
{
    const zcore::Size size = getSpriteSize();
    const int maxSide = graphMaxTextureSide();
    const zcore::Size buffer = getPowerOfTwoSizeWithSizeAndResolutionMultiplier(size, resolutionMultiplier, maxSide);
    const auto fits = [&](float side) {
        const double scaled = static_cast<double>(side) * resolutionMultiplier;
        return std::isfinite(scaled) && scaled <= maxSide;
    };
    // Reports but does not fail: with a limit of 2048, a side of 1500 at multiplier 2 needs 3000,
    // is reported, and still gets a 2048 buffer stretched over the node.
    if (!fits(size.width) || !fits(size.height))
        report("NodeGraph determineFrameBufferSize: the size " + ZPWidgetValues::sixDecimals(size.width) + " x " +
               ZPWidgetValues::sixDecimals(size.height) + " of node named " + name + " needs a buffer larger than " +
               std::to_string(maxSide) + " pixels; the buffer is " + std::to_string(static_cast<int>(buffer.width)) +
               " x " + std::to_string(static_cast<int>(buffer.height)) + ".");
    return buffer;
}

zcore::Size NodeGraph::getPowerOfTwoSizeWithSizeAndResolutionMultiplier(zcore::Size size, float multiplier, int maxSide)
{
    // The largest power of two a texture side may have.
    int largest = 2;
    // Halving the limit avoids overflow in the doubling. A limit of 5000 gives 4096.
    while (largest <= maxSide / 2)
        largest *= 2;
    const auto side = [&](float length) {
        const double scaled = static_cast<double>(length) * multiplier;
        // Comes before the cast to int: NaN and negative infinity become the smallest side, 2, and
        // anything at or above the largest power of two is cut to it.
        if (!std::isfinite(scaled) || scaled >= largest)
            return static_cast<float>(std::isnan(scaled) || scaled < 0.0 ? 2 : largest);
        return static_cast<float>(ZPMath::lowestPowerOfTwoGreaterThan(static_cast<int>(scaled)));
    };
    return zcore::Size(side(size.width), side(size.height));
}

// ---- drawing on the processor ----

void NodeGraph::loadGraphData(int newStartDate, const std::vector<int>& newPrices)
{
    if (&newPrices != &prices)
        prices = newPrices;
    startDate = newStartDate;
    drawGraphToBuffer();
}

void NodeGraph::drawGraphToBuffer()
{
    calculatePixelOffsets();
    // Without prices the texture and graphDrawn stay as they were.
    if (!calculateDataRenderVariablesIfAvailable())
        return;
    ZPSpriteManager::sharedManager()->executeDraw();

    const int width = static_cast<int>(frameBufferSize.width);
    const int height = static_cast<int>(frameBufferSize.height);
    // Four bytes per pixel, all preset to 40, which makes a dark, mostly transparent ground. Row 0
    // is the bottom of the picture, as in GL textures. Later strokes blend over earlier ones, so
    // the order below puts the frame on top.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 40);
    drawValueGrid(buffer.data());
    drawValueGraph(buffer.data());
    drawGraphFrame(buffer.data());

    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->useShader("Basic");
    gl->bindFrameBufferTexture(frameBufferName, "BasicColor");
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
    // The texture's new pixels are not in any draw's inputs.
    zcore::ScreenChange::mark();
    glFinish();
    buffer = {};

    // Has to come after the upload, which overwrites the whole picture and would wipe the labels
    // out.
    drawTextOverlay();
    graphDrawn = true;
}

void NodeGraph::calculatePixelOffsets()
{
    const float width = frameBufferSize.width;
    const float height = frameBufferSize.height;
    // The edges are centre lines of the frame strokes, moved inwards so that the stroke fits. A
    // 1024 x 512 buffer with frame width 1, bottom area 10 and right area 20 percent has a stroke
    // of 10.24 and gets top 504.88, bottom 56.32, left 11.24 and right 812.08.
    const float frameWidth = width * frameLineWidthPercent / 100.0f;
    graphTop = static_cast<float>(static_cast<double>(height - 2.0f) - static_cast<double>(frameWidth) * 0.5);
    graphBottom = static_cast<float>(static_cast<double>(labelAreaPercentBottom) / 100.0 * height +
                                     static_cast<double>(frameWidth) * 0.5);
    graphLeft = frameWidth + 1.0f;
    graphRight = static_cast<float>(static_cast<double>(width - labelAreaPercentRight / 100.0f * width - 2.0f) -
                                    static_cast<double>(frameWidth) * 0.5);
}

bool NodeGraph::calculateDataRenderVariablesIfAvailable()
{
    if (prices.empty())
        return false;
    // Two entries are needed because pixelsPerDay divides by days - 1. A single 50 on day 100
    // becomes 50, 50 starting on day 99; the change is kept, so a redraw does not shift the date
    // again.
    if (prices.size() == 1) {
        // One value shows as a flat line over two days, ending on the given one.
        prices.push_back(prices.front());
        --startDate;
    }
    const int days = static_cast<int>(prices.size());
    int minimum = 10000000;
    int maximum = 0;
    for (int price : prices) {
        minimum = std::min(minimum, price);
        maximum = std::max(maximum, price);
    }
    // The padding of at least 2 keeps the range above zero even for equal prices, so
    // pixelsPerValue does not divide by zero. Prices from 100 to 200 get a padding of 5, valueMin
    // 95, valueMax 205 and a range of 110.
    const int pad = std::max(2, static_cast<int>(std::ceil(static_cast<double>(static_cast<float>(maximum - minimum)) / 20.0)));
    valueMin = std::max(minimum - pad, 0);
    valueMax = maximum + pad;
    const int range = valueMax - valueMin;
    // Rounded up so that there are no more intervals than asked for, and so that a step is at
    // least 1, without which the grid and label loops would not end. A range of 110 in 5 lines
    // steps by 22; 30 days in 7 lines step by 5.
    valueStep = static_cast<int>(std::ceil(static_cast<float>(range) / static_cast<float>(rubyEntryLines)));
    dayStep = static_cast<int>(std::ceil(static_cast<float>(days) / static_cast<float>(dateEntryLines)));
    // The first day lies on the left edge and the last on the right, so n days span n - 1 gaps.
    pixelsPerDay = (graphRight - graphLeft) / static_cast<float>(days - 1);
    pixelsPerValue = (graphTop - graphBottom) / static_cast<float>(range);
    return true;
}

// The width is a percentage of the buffer's width in both directions, so vertical and horizontal
// strokes are equally thick.
void NodeGraph::drawStroke(unsigned char* buffer, float x0, float y0, float x1, float y1, float widthPercent,
                           const zcore::Vec4& colour) const
{
    drawLine(buffer, static_cast<int>(frameBufferSize.width), static_cast<int>(frameBufferSize.height), x0, y0, x1, y1,
             frameBufferSize.width * widthPercent / 100.0f, graphColourByte(colour.x), graphColourByte(colour.y),
             graphColourByte(colour.z), graphColourByte(colour.w));
}

void NodeGraph::drawValueGrid(unsigned char* buffer)
{
    const int days = static_cast<int>(prices.size());
    // Starts one step in, because the frame covers the zero line. With step 5 and 30 days the
    // lines are at 5, 10, 15, 20 and 25.
    for (int k = dayStep; k < days; k += dayStep) {
        const float x = static_cast<float>(k) * pixelsPerDay + graphLeft;
        drawStroke(buffer, x, graphBottom, x, graphTop, gridLineWidthPercent, gridColor);
    }
    const int range = valueMax - valueMin;
    for (int j = valueStep; j < range; j += valueStep) {
        const float y = static_cast<float>(j) * pixelsPerValue + graphBottom;
        drawStroke(buffer, graphLeft, y, graphRight, y, gridLineWidthPercent, gridColor);
    }
}

void NodeGraph::drawValueGraph(unsigned char* buffer)
{
    const auto pointX = [&](std::size_t i) { return static_cast<float>(i) * pixelsPerDay + graphLeft; };
    const auto pointY = [&](std::size_t i) { return static_cast<float>(prices[i] - valueMin) * pixelsPerValue + graphBottom; };
    // Neighbouring segments overlap at their shared point, so a translucent graphColor comes out a
    // little denser there. A test against size() - 1 would wrap around for an empty list.
    for (std::size_t i = 0; i + 1 < prices.size(); ++i)
        drawStroke(buffer, pointX(i), pointY(i), pointX(i + 1), pointY(i + 1), graphLineWidthPercent, graphColor);
}

void NodeGraph::drawGraphFrame(unsigned char* buffer)
{
    drawStroke(buffer, graphLeft, graphBottom, graphLeft, graphTop, frameLineWidthPercent, frameColor);
    drawStroke(buffer, graphLeft, graphBottom, graphRight, graphBottom, frameLineWidthPercent, frameColor);
    drawStroke(buffer, graphLeft, graphTop, graphRight, graphTop, frameLineWidthPercent, frameColor);
    drawStroke(buffer, graphRight, graphBottom, graphRight, graphTop, frameLineWidthPercent, frameColor);
}

// Paints a thick line with soft edges and round ends, blending it over what the buffer holds. The
// buffer needs width * height * 4 bytes of RGBA; null, empty or non-finite input draws nothing. A
// bounding box and, for slanted lines, a narrower span per row limit the work; the distance test
// on each visited pixel decides what is painted.
void NodeGraph::drawLine(unsigned char* buffer, int width, int height, float x0, float y0, float x1, float y1,
                         float thickness, unsigned char red, unsigned char green, unsigned char blue,
                         unsigned char alpha)
{
    if (buffer == nullptr || width <= 0 || height <= 0 || !std::isfinite(x0) || !std::isfinite(y0) ||
        !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(thickness))
        return;
    const float half = thickness * 0.5f;
    const float margin = static_cast<float>(static_cast<double>(half) + 1.0);
    const float columnStart = std::max(std::min(x0, x1) - margin, 0.0f);
    float columnEnd = std::max(x0, x1) + margin;
    if (columnEnd >= static_cast<float>(width))
        columnEnd = static_cast<float>(width - 1);
    const float rowStart = std::max(std::min(y0, y1) - margin, 0.0f);
    float rowEnd = std::max(y0, y1) + margin;
    if (rowEnd >= static_cast<float>(height))
        rowEnd = static_cast<float>(height - 1);
    // A box wholly outside the buffer draws nothing (and its start must not be cast).
    if (!(rowStart < rowEnd) || !(columnStart < columnEnd))
        return;

    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float lengthSquared = dx * dx + dy * dy;
    const bool sloped = dx != 0.0f && dy != 0.0f;
    float slope = 0.0f;
    float intercept = 0.0f;
    float band = 0.0f;
    if (sloped) {
        slope = dy / dx;
        intercept = y0 - slope * x0;
        // Half the width of the line along a row. Measured sideways, a slanted line is wider than
        // straight across by length / |dy|: dx 3, dy 4 and margin 2 give 5 / 4 * 2 = 2.5. Level
        // and upright lines use the whole box, since their slope would be zero or a division by
        // zero.
        band = std::fabs(std::sqrt(lengthSquared) / dy) * margin;
    }
    const float r = red, g = green, b = blue, a = alpha;
    for (int row = static_cast<int>(rowStart); static_cast<float>(row) < rowEnd; ++row) {
        const float y = static_cast<float>(row);
        float spanStart = columnStart;
        float spanEnd = columnEnd;
        if (sloped) {
            const float centre = (y - intercept) / slope;
            spanStart = std::max(centre - band, columnStart);
            spanEnd = std::min(centre + band, columnEnd);
        }
        if (!(spanStart < spanEnd))
            continue;
        for (int column = static_cast<int>(spanStart); static_cast<float>(column) < spanEnd; ++column) {
            const float x = static_cast<float>(column);
            float px = x0;
            float py = y0;
            // Finds the closest point of the segment. Before the start, t is negative and the
            // start stays; past the end the end is used, which rounds both caps. A zero-length
            // line has no direction and becomes a dot.
            if (lengthSquared != 0.0f) {
                const float t = ((x - x0) * dx + (y - y0) * dy) / lengthSquared;
                if (t > 1.0f) {
                    px = x1;
                    py = y1;
                } else if (t >= 0.0f) {
                    px = x0 + t * dx;
                    py = y0 + t * dy;
                }
            }
            // Opacity falls over the last pixel before the edge. With thickness 4, half is 2:
            // distance 0.5 is full, 1.5 is half and 2 is nothing. A line of thickness 1 reaches at
            // most 0.5, so thin lines are drawn fainter.
            float coverage = half - std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
            if (coverage < 0.0f)
                continue;
            coverage = std::min(coverage, 1.0f);
            const float weight = coverage * a / 255.0f;
            unsigned char* pixel = buffer + (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                             static_cast<std::size_t>(column)) * 4;
            pixel[0] = static_cast<unsigned char>(r * weight + (1.0f - weight) * pixel[0]);
            pixel[1] = static_cast<unsigned char>(g * weight + (1.0f - weight) * pixel[1]);
            pixel[2] = static_cast<unsigned char>(b * weight + (1.0f - weight) * pixel[2]);
            // Alpha adds up as source plus the rest of the ground, so it stays within 255: alpha
            // 128 at full coverage over 40 gives 128 + 0.498 * 40, stored as 147.
            pixel[3] = static_cast<unsigned char>(a * coverage + (1.0f - weight) * pixel[3]);
        }
    }
}

// ---- the quad ----

void NodeGraph::createDrawArray()
{
    const zcore::Size size = getSpriteSize();
    const float w = size.width / 2.0f;
    const float h = size.height / 2.0f;
    // Takes just the node's position from the world matrix; its rotation and scale do not reach
    // the corners, which come from the sprite size.
    zcore::Vec4 origin(0.0f, 0.0f, 0.0f, 1.0f);
    transformation.worldMatrix.transformVector(&origin);
    const zcore::Vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
    addVectorsToArrays(quadVertices[0], 1.0f, 1.0f, zcore::Vec4(w, h, 0.0f, 1.0f), white, origin);
    addVectorsToArrays(quadVertices[1], 1.0f, 0.0f, zcore::Vec4(w, -h, 0.0f, 1.0f), white, origin);
    addVectorsToArrays(quadVertices[2], 0.0f, 1.0f, zcore::Vec4(-w, h, 0.0f, 1.0f), white, origin);
    addVectorsToArrays(quadVertices[3], 0.0f, 0.0f, zcore::Vec4(-w, -h, 0.0f, 1.0f), white, origin);
}

void NodeGraph::addVectorsToArrays(ZPSpriteVertex& vertex, float u, float v, zcore::Vec4 corner, zcore::Vec4 colour,
                                   const zcore::Vec4& origin)
{
    vertex.u = u;
    vertex.v = v;
    vertex.x = origin.x / origin.w + corner.x / corner.w;
    vertex.y = origin.y / origin.w + corner.y / corner.w;
    vertex.z = corner.z / corner.w;
    vertex.r = static_cast<unsigned char>(static_cast<double>(colour.x) * 255.0);
    vertex.g = static_cast<unsigned char>(static_cast<double>(colour.y) * 255.0);
    vertex.b = static_cast<unsigned char>(static_cast<double>(colour.z) * 255.0);
    vertex.a = static_cast<unsigned char>(static_cast<double>(colour.w) * 255.0);
    vertex.rotation = 0.0f;
}

void NodeGraph::render()
{
    if (!graphDrawn)
        return;
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    ZPSpriteManager::sharedManager()->executeDraw();
    gl->useShader("Basic");
    gl->bindFrameBufferTexture(frameBufferName, "BasicColor");
    // Rebuilt on each render, because the node may have moved since the last one.
    createDrawArray();
    gl->bindVertexArrayWithData(quadVertices.data());
    gl->noteDraw(quadVertices.data(), sizeof quadVertices[0] * quadVertices.size());
    // The indices are read from client memory, so no element array buffer may be bound here.
    if (!gl->skipsScreenDraws())
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kGraphQuadIndices);
    gl->useShader("Standard");
}

// ---- labels ----

void NodeGraph::drawTextOverlay()
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    // Remembered so that drawing can return to it once the labels are in the graph's own buffer.
    const std::string previous = gl->getCurrentFramebufferName();
    gl->useShader("Standard");
    gl->bindFrameBuffer(frameBufferName);
    glViewport(0, 0, static_cast<GLsizei>(frameBufferSize.width), static_cast<GLsizei>(frameBufferSize.height));

    std::shared_ptr<ZPNodeController> overlay = ZPNodeController::createNodeController();
    auto camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0.0f, 0.0f, 0.0f, 1500.0f), 0.0f, 2.0f, false,
                                                           false);
    if (overlay && camera) {
        overlay->setUsedForPreviews(true);
        overlay->setTransform(camera);
        camera->setViewportSize(frameBufferSize);
        camera->applyOpenGLTransformation();
        addRubyAndRubyTextNodex(overlay);
        addDateNodes(overlay);
        overlay->render();
        // Has to run while the graph's buffer is still bound; otherwise queued label sprites would
        // land in the buffer restored below.
        ZPSpriteManager::sharedManager()->executeDraw();
    }

    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl->useShader("Standard");
    // Nothing bound before (a graph set up before the first frame): the screen's own buffer.
    gl->bindFrameBuffer(previous.empty() ? std::string("Front") : previous);
    // The overlay's camera and the viewport call replaced the view settings, so the node's own
    // camera is applied again.
    if (const std::shared_ptr<ZPNodeController> own = controller.lock())
        if (const std::shared_ptr<ZPOpenGLTransformation> ownCamera = own->getTransform())
            ownCamera->applyOpenGLTransformation();
    overlay.reset();
    camera.reset();
}

void NodeGraph::addRubyAndRubyTextNodex(const std::shared_ptr<ZPNodeController>& overlay)
{
    using ZPWidgetValues::sixDecimals;
    const std::shared_ptr<NodeBase> root = overlay->getRootNode();
    const float height = frameBufferSize.height;
    // Walks the same steps as the horizontal grid lines, so each label sits on its line.
    for (int c = valueStep; c < valueMax - valueMin; c += valueStep) {
        // One rounding to single precision for the whole sum.
        const float sum = static_cast<float>(static_cast<double>(c) * pixelsPerValue + graphBottom);
        // With step 22, 110 values over 448.56 pixels and graphBottom 56.32, the first sum is
        // 146.03, which is 28.52 percent of a height of 512. Its text is 22 + 95 = 117.
        const std::string y = sixDecimals(static_cast<double>(sum) * 100.0 / height) + "%B";
        // The font height is a fraction, scaled to percent here, while labelAreaPercentRight
        // already is a percentage.
        const json label = {
            {"Transformation", {{"Position", {{"X", sixDecimals(labelAreaPercentRight * 0.3f) + "%R"}, {"Y", y}}}}},
            {"Text", std::to_string(c + valueMin)},
            {"MaxLength", sixDecimals(labelAreaPercentRight * 0.6f) + "%SW"},
            {"FontSize", sixDecimals(fontPriceHeightPercent * 100.0f) + "%SH"},
            {"LayerField", 2},
            {"TextAlignment", 2},
            {"Font", "Bold"},
            {"Color", graphColourJSON(priceColor)}};
        ZPNodeFactory::createAndLoad<NodeTextLabel>("PriceLabel", root, label);

        const std::string iconScale = sixDecimals(labelAreaPercentRight * 0.3f) + "%SW";
        const json icon = {
            {"Transformation",
             {{"Position", {{"X", sixDecimals(labelAreaPercentRight * 0.15f) + "%R"}, {"Y", y}}},
              {"Scale", {{"X", iconScale}, {"Y", iconScale}}}}},
            {"Sprite", "ruby"},
            // The currency icon is one of the menu package's own sprites.
            {"SpriteMapBaseResourceID", ZPWidgetValues::menuResource("+Default")},
            {"LayerField", 2}};
        ZPNodeFactory::createAndLoad<NodeBase>("Ruby", root, icon);
    }
}

void NodeGraph::addDateNodes(const std::shared_ptr<ZPNodeController>& overlay)
{
    using ZPWidgetValues::sixDecimals;
    if (prices.empty())
        return;
    const std::shared_ptr<NodeBase> root = overlay->getRootNode();
    const int days = static_cast<int>(prices.size());
    const float width = frameBufferSize.width;
    // Unlike the vertical grid lines this starts at day 0, so the left edge gets a date; 30 days
    // in steps of 5 end with day 25.
    for (int day = 0;; day += dayStep) {
        const float sum = static_cast<float>(static_cast<double>(day) * pixelsPerDay + graphLeft);
        const json label = {
            {"Transformation",
             {{"Position",
               {{"X", sixDecimals(static_cast<double>(sum) * 100.0 / width) + "%L"},
                {"Y", sixDecimals(static_cast<double>(labelAreaPercentBottom) * 0.5) + "%B"}}}}},
            {"Text", getStringDateFromEpochDay(static_cast<double>(day) + startDate)},
            {"FontSize", sixDecimals(fontDateHeightPercent * 100.0f) + "%SH"},
            {"LayerField", 2},
            {"TextAlignment", 1},
            {"Font", "Bold"},
            {"Color", graphColourJSON(dateColor)}};
        ZPNodeFactory::createAndLoad<NodeTextLabel>("PriceLabel", root, label);
        if (day + dayStep >= days)
            break;
    }
}

// Turns a day number into month and day: 0 is 01/01, 31 is 02/01. A day that is not finite or too
// far out for the cast gives an empty label.
std::string NodeGraph::getStringDateFromEpochDay(double day)
{
    const double seconds = day * 24.0 * 60.0 * 60.0;
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1.0e15)
        return std::string();
    const std::time_t when = static_cast<std::time_t>(static_cast<long long>(seconds));
    // A day number names a calendar date, the same in every time zone.
    std::tm calendar{};
    if (gmtime_r(&when, &calendar) == nullptr)
        return std::string();
    char text[100];
    const std::size_t length = std::strftime(text, sizeof(text), "%m/%d", &calendar);
    return std::string(text, length);
}
