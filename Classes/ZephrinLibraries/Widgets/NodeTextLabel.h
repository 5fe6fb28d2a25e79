#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec3.h"
#include "Foundation/Core/Vec4.h"
#include "SceneGraph/NodeBase.h"

class ZPFont;

namespace NodeTextLabelConstants {
inline const std::string TypeNodeTextLabel = "NodeTextLabel";
inline const std::string PropertyText = "Text";
} // namespace NodeTextLabelConstants

// One line of text in a bitmap font at the node's place: colour, alignment, an optional
// length limit (shrunk to fit, or cut and ended with "..."), drop shadows and jitter.
class NodeTextLabel : public NodeBase {
public:
    using NodeBase::NodeBase;
    NodeTextLabel();

    std::vector<std::string> getPriorityKeys() const override;
    ZP_NODE_TYPE(NodeTextLabel, NodeBase)
    ValueTypes getValueTypeForKey(const std::string& key) const override;
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent) override;
    void overrideDefaults() override;
    void reassignTransformationData() override;
    // A "MaxLength" of 0 becomes the parent's width times its x scale.
    void onClusterLoaded() override;
    std::shared_ptr<NodeBase> cloneNode() override;
    void cloneDataToNode(NodeBase& other) override;
    // Its own copy of the font: a label sets the font's limit, colour and scale as it draws.
    std::shared_ptr<NodeBase> copyBuiltNode() const override;
    void adoptCopiedController() override;
    // Measured on the whole text, not on the drawn one.
    zcore::Rect getRenderBoundingRect() const override;
    void render() override;
    void renderBackgroundBox() override;

    // Keeps only the bytes below 0x80, then recomputes the drawn text.
    void setText(std::string text);
    void setFont(std::string name);
    void setFontSize(float size);
    void calculateDrawText();

    const std::string& getText() const { return text; }
    const std::string& getDrawText() const { return drawText; }
    const std::string& getFontName() const { return fontName; }
    float getFontSize() const { return fontSize; }
    float getMaxLength() const { return maxLength; }
    bool getUseEllipsis() const { return useEllipsis; }
    int getTextAlignment() const { return textAlignment; }
    float getShadowLength() const { return shadowLength; }
    zcore::Vec4 getShadowColor() const { return shadowColor; }
    bool getDualShadow() const { return dualShadow; }
    bool getQuadShadow() const { return quadShadow; }
    const std::shared_ptr<ZPFont>& getFont() const { return font; }
    bool isFontDirty() const { return fontDirty; }
    // The shadow offsets drawn for the current settings, in the node's own units.
    std::vector<zcore::Vec3> shadowOffsets() const;

private:
    // A new font of the current face and size, with limit and alignment applied.
    void rebuildFont();
    bool setFloat(const nlohmann::json& value, const std::string& key, float& field);

    std::string text = "Default_Text";
    std::string drawText;
    std::string fontName = "Standard";
    float fontSize = 1.0f;
    float maxLength = -1.0f;
    bool useEllipsis = false;
    int textAlignment = 0;
    float transitionScale = 1.0f;
    float shadowLength = 0.0f;
    zcore::Vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.9f};
    bool dualShadow = false;
    bool quadShadow = false;
    float randomSpread = 0.0f;
    zcore::Vec3 randomSpreadComponents{1.0f, 1.0f, 1.0f};
    std::shared_ptr<ZPFont> font;
    bool fontDirty = true;
};
