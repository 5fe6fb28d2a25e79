#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec4.h"
#include "Rendering/ZPSprite.h"
#include "SceneGraph/NodeBase.h"

class ZPNodeController;

// A line graph of one integer value per day (a price history): a frame, a grid and the value
// line are drawn on the processor into an RGBA buffer, uploaded into the graph's own frame
// buffer ("GraphBuffer_<n>"), and the value labels (with a currency icon) and date labels are
// rendered into that frame buffer by a short-lived node controller. Each frame then draws
// one quad. loadGraphData replaces the data and draws it all again.
class NodeGraph : public NodeBase {
public:
    using NodeBase::NodeBase;
    // Releases the frame buffer.
    ~NodeGraph() override;

    ZP_NODE_TYPE(NodeGraph, NodeBase)
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void onClusterLoaded() override;
    void render() override;

    void loadGraphData(int newStartDate, const std::vector<int>& newPrices);

    void createFrameBuffer();
    zcore::Size determineFrameBufferSize() const;
    // Both sides times multiplier, truncated, then the smallest power of two not below that
    // and not below 2; never above maxSide.
    static zcore::Size getPowerOfTwoSizeWithSizeAndResolutionMultiplier(zcore::Size size, float multiplier,
                                                                        int maxSide);
    void drawGraphToBuffer();
    void calculatePixelOffsets();
    bool calculateDataRenderVariablesIfAvailable();
    void drawValueGrid(unsigned char* buffer);
    void drawValueGraph(unsigned char* buffer);
    void drawGraphFrame(unsigned char* buffer);
    // An anti-aliased segment of the given thickness blended into a width x height RGBA buffer
    // (row 0 at the bottom); pixels outside the buffer are never touched.
    static void drawLine(unsigned char* buffer, int width, int height, float x0, float y0, float x1, float y1,
                         float thickness, unsigned char red, unsigned char green, unsigned char blue,
                         unsigned char alpha);
    void createDrawArray();

    // ---- labels ----
    void drawTextOverlay();
    void addRubyAndRubyTextNodex(const std::shared_ptr<ZPNodeController>& overlay);
    void addDateNodes(const std::shared_ptr<ZPNodeController>& overlay);
    // "%m/%d" of a day counted from 1 January 1970, as a calendar date in UTC.
    static std::string getStringDateFromEpochDay(double day);

    // The next graph's buffer is "GraphBuffer_0" again.
    static void resetGraphBufferCounterForTesting();

    const std::vector<int>& getPrices() const { return prices; }
    int getStartDate() const { return startDate; }
    bool isGraphDrawn() const { return graphDrawn; }
    const std::string& getFrameBufferName() const { return frameBufferName; }
    zcore::Size getFrameBufferSize() const { return frameBufferSize; }
    float getGraphTop() const { return graphTop; }
    float getGraphBottom() const { return graphBottom; }
    float getGraphLeft() const { return graphLeft; }
    float getGraphRight() const { return graphRight; }
    float getPixelsPerDay() const { return pixelsPerDay; }
    float getPixelsPerValue() const { return pixelsPerValue; }
    int getValueMin() const { return valueMin; }
    int getValueMax() const { return valueMax; }
    int getValueStep() const { return valueStep; }
    int getDayStep() const { return dayStep; }
    int getDateEntryLines() const { return dateEntryLines; }
    int getRubyEntryLines() const { return rubyEntryLines; }
    const std::array<ZPSpriteVertex, 4>& getQuadVertices() const { return quadVertices; }

    // The largest value kept from "Prices": larger ones would overflow the padded range.
    static constexpr int kMaxPrice = 1000000000;

private:
    void addVectorsToArrays(ZPSpriteVertex& vertex, float u, float v, zcore::Vec4 corner, zcore::Vec4 colour,
                            const zcore::Vec4& origin);
    // A line whose thickness is a percentage of the buffer width, in a layout colour.
    void drawStroke(unsigned char* buffer, float x0, float y0, float x1, float y1, float widthPercent,
                    const zcore::Vec4& colour) const;
    bool readEntryLines(const nlohmann::json& value, const std::string& key, int& field);
    bool readPrices(const nlohmann::json& value);
    bool readColor(const nlohmann::json& value, const std::string& key, zcore::Vec4& field);

    std::vector<int> prices;
    int startDate = 0;
    float labelAreaPercentBottom = 10.0f;
    float labelAreaPercentRight = 10.0f;
    float frameLineWidthPercent = 1.5f;
    float graphLineWidthPercent = 1.0f;
    float gridLineWidthPercent = 0.75f;
    float fontPriceHeightPercent = 0.025f;
    float fontDateHeightPercent = 0.025f;
    zcore::Vec4 frameColor{0.5f, 0.5f, 0.5f, 1.0f};
    zcore::Vec4 graphColor{1.0f, 0.5f, 0.5f, 1.0f};
    zcore::Vec4 gridColor{1.0f, 0.5f, 0.5f, 1.0f};
    zcore::Vec4 priceColor{0.5f, 0.5f, 0.5f, 1.0f};
    zcore::Vec4 dateColor{0.5f, 0.5f, 0.5f, 1.0f};
    int dateEntryLines = 5;
    int rubyEntryLines = 5;
    float resolutionMultiplier = 0.5f;

    bool graphDrawn = false;
    std::string frameBufferName;
    zcore::Size frameBufferSize{0.0f, 0.0f};
    std::array<ZPSpriteVertex, 4> quadVertices{};
    float graphTop = 0.0f;
    float graphBottom = 0.0f;
    float graphLeft = 0.0f;
    float graphRight = 0.0f;
    float pixelsPerDay = 0.0f;
    float pixelsPerValue = 0.0f;
    int valueMin = 0;
    int valueMax = 0;
    int valueStep = 1;
    int dayStep = 1;
};
