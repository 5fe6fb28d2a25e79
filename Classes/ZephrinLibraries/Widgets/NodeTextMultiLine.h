#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"

class ZPFont;

// A block of text: paragraphs at line breaks, each wrapped to the maximum width, stacked
// downwards one leading apart. Lines beginning with "**" can be bold and larger. Only lines
// that meet the last visibility box are drawn.
class NodeTextMultiLine : public NodeBase {
public:
    using NodeBase::NodeBase;

    std::vector<std::string> getPriorityKeys() const override;
    ZP_NODE_TYPE(NodeTextMultiLine, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent) override;
    void reassignTransformationData() override;
    void onClusterLoaded() override;
    std::shared_ptr<NodeBase> copyBuiltNode() const override;
    void adoptCopiedController() override;
    zcore::Rect getRenderBoundingRect() const override;
    void render() override;
    void handleOutOfBoundsRenderingWithBoundingBox(const zcore::Rect& box) override;

    void setText(std::string text);
    void setFont(std::string name);
    void setFontSize(float size);
    void setMaxLength(float length);
    void setLeading(float value);
    // Lays the text out now (the next draw still lays it out again when it is marked dirty).
    void setupText();

    const std::string& getText() const { return text; }
    float getLeading() const { return leading; }
    float getMaxLength() const { return maxLength; }
    float getFontSize() const { return fontSize; }
    bool isLayoutDirty() const { return layoutDirty; }
    const std::vector<std::string>& getLines() const { return lines; }
    const std::vector<std::shared_ptr<ZPFont>>& getLineFonts() const { return lineFonts; }
    const std::vector<std::shared_ptr<ZPFont>>& getVisibleLineFonts() const { return visibleLineFonts; }

private:
    std::string text = "Default text\nNext Line";
    std::string fontName = "Standard";
    float fontSize = 32.0f;
    float maxLength = -1.0f;
    float leading = 56.0f;
    int textAlignment = 0;
    bool useLineModifiers = false;
    std::vector<std::string> lines;
    std::vector<std::shared_ptr<ZPFont>> lineFonts;
    std::vector<std::shared_ptr<ZPFont>> visibleLineFonts;
    bool layoutDirty = true;
};
