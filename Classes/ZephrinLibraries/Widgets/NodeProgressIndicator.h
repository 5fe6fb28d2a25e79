/*
 * Declares a bar widget that holds its pieces as nodes in a map keyed by location. Size, progress,
 * colours and sprite names are plain fields filled from keyed JSON values, and the pieces are made
 * from them once, at cluster load. Later changes to progress and colour go through setters that
 * update both the field and the piece.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec4.h"
#include "SceneGraph/NodeBase.h"
#include "Widgets/EnumHash.h"

// A horizontal progress bar: a background of three slices (left cap, stretched centre, right
// cap) and a fill that grows from the left end of the centre slice.
class NodeProgressIndicator : public NodeBase {
public:
    enum ProgressSpriteLocation : int { Fill = 0, Center = 1, Left = 2, Right = 3 };

    using NodeBase::NodeBase;

    void setColor(zcore::Vec4 value) override;
    void setRenderEnabled(bool value) override;
    ZP_NODE_TYPE(NodeProgressIndicator, NodeBase)
    ValueTypes getValueTypeForKey(const std::string& key) const override;
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    bool getPointerForKey(const std::string& key, void** out, ValueTypes* type) const override;
    void overrideDefaults() override;
    void reassignTransformationData() override;
    void onClusterLoaded() override;
    std::shared_ptr<NodeBase> copyBuiltNode() const override;
    zcore::Size getSpriteSize() const override;
    zcore::Rect getRenderBoundingRect() const override;

    void setupAndInitializeProgressIndicatorNodes();
    void placeNode(const std::shared_ptr<NodeBase>& part, float xDirection, bool stretchWidth, bool stretchHeight,
                   float innerWidth, float barHeight);
    // Clamped to 0..1; the fill follows at once.
    void setProgressPercent(float percent);
    void setFillColor(zcore::Vec4 value);

    float getProgressPercent() const { return progressPercent; }
    zcore::Vec4 getFillColor() const { return fillColor; }
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    bool getIsSetUp() const { return isSetUp; }
    // Null when the part was never made, so callers have to check.
    std::shared_ptr<NodeBase> getPart(ProgressSpriteLocation location) const;

private:
    std::shared_ptr<NodeBase> makePart(const std::string& sprite, const std::string& suffix, nlohmann::json& data);
    float partWidth(ProgressSpriteLocation location, const std::string& sprite) const;

    // Becomes true at the end of setup; it blocks a second build and lets setColor reach the
    // parts.
    bool isSetUp = false;
    float width = 1.0f;
    float height = 1.0f;
    // A fraction despite its name: a quarter full is 0.25, not 25.
    float progressPercent = 0.0f;
    zcore::Vec4 fillColor{1.0f, 1.0f, 1.0f, 1.0f};
    // Gets an entry only for a part that was actually created.
    std::unordered_map<ProgressSpriteLocation, std::shared_ptr<NodeBase>, EnumHash> progressSprites;
    // Zero until a fill is made; it is used as a divisor only once the fill exists.
    zcore::Size fillSpriteSize{0.0f, 0.0f};
    std::string backgroundSpriteLeft;
    std::string backgroundSpriteCenter;
    std::string backgroundSpriteRight;
    std::string spriteFill;
};
