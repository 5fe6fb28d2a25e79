#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"
#include "Widgets/EnumHash.h"

class NodeTouch;

// A slider: a track in three slices (left cap, stretched centre, right cap) and an icon the
// player drags along the slider's own (possibly rotated) axis or moves by tapping the track.
// Its value is within 0..1; every change is reported to the screen through the activities of
// "GenerateActivity" or "Delegate".
class NodeSlider : public NodeBase {
public:
    enum SliderSpriteLocation : int { Icon = 0, Center = 1, Left = 2, Right = 3 };

    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeSlider, NodeBase)
    // The slider and every part, the icon included.
    void setColor(zcore::Vec4 value) override;
    void setRenderEnabled(bool value) override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void overrideDefaults() override;
    void reassignTransformationData() override;
    void onClusterLoaded() override;
    zcore::Size getSpriteSize() const override;
    zcore::Rect getRenderBoundingRect() const override;

    // Clamped to 0..1; the icon follows at once. The screen is not told.
    void setCurrentStatus(float value);
    float getCurrentStatus() const { return currentStatus; }
    float getDefaultStatus() const { return defaultStatus; }
    std::shared_ptr<NodeBase> getIconNode() const { return getPart(Icon); }
    std::shared_ptr<NodeBase> getPart(SliderSpriteLocation location) const;
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    bool getIsSetUp() const { return isSetUp; }

    void setupAndInitializeSliderNodes();
    void placeNode(const std::shared_ptr<NodeBase>& part, float xDirection, bool stretchWidth, bool stretchHeight,
                   float partWidth, float partHeight);

    std::shared_ptr<NodeTouch> iconTouch;
    std::shared_ptr<NodeTouch> trackTouch;

private:
    // The track length the icon travels: the width less both caps.
    float innerLength() const;
    // The slider's own axis in world space: (cos r, sin r) of its z rotation.
    zcore::Vec2 axis() const;
    void dragBy(const zcore::Vec2& delta);
    void jumpTo(const zcore::Vec2& location);
    void reportChange();

    float width = 1.0f;
    float height = 1.0f;
    float currentStatus = 0.5f;
    std::string spriteLeft;
    std::string spriteRight;
    std::string spriteCenter;
    std::string spriteIcon;
    float spriteTouchScale = 1.0f;
    float defaultStatus = 0.5f;
    std::string delegateCall;
    nlohmann::json generateActivity;
    nlohmann::json iconColor;
    std::unordered_map<SliderSpriteLocation, std::shared_ptr<NodeBase>, EnumHash> sliderSprites;
    bool isSetUp = false;
};
