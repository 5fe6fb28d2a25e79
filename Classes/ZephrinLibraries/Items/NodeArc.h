#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Core/Vec4.h"
#include "SceneGraph/NodeBase.h"

class NodeArc;
class ZoneSkinValue;
class ZPTexturePatternSkinner;

// Told when an action that ran on an arc has ended.
class ArcDelegate {
public:
    virtual void arcActionComplete(std::shared_ptr<NodeArc> arc, std::shared_ptr<const ZPAction> action) = 0;

protected:
    ~ArcDelegate() = default;
};

// One band of a ring of the skin orb: the part between two radii over a range of angles,
// painted with one zone of a skin (a colour, its rendered pattern or a gradient of its
// sub-zone colours). The geometry is uploaded once; radii, centre and colours go to the
// shaders as uniforms, so selection pulses cost no geometry work.
class NodeArc : public NodeBase {
public:
    NodeArc(const nlohmann::json& description, std::string name, const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
            std::string spriteMapResourceID, std::string clusterID);
    ~NodeArc() override;

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    ValueTypes getValueTypeForKey(const std::string& key) const override;
    bool getPointerForKey(const std::string& key, void** out, ValueTypes* type) const override;
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void overrideDefaults() override;
    void onClusterLoaded() override;
    void render() override;
    void completedAction(const std::shared_ptr<const ZPAction>& action) override;

    void generateArcSegment();
    bool isSelected() const { return selectedFlag; }
    void setIsSelected(bool value);
    void runScaleToActiveActionWithDuration(float duration);
    void runScaleToInActiveActionWithDuration(float duration);
    void refreshTexture();

    // The gradient's colour stops as drawn: at most kMaxGradientStops, bad stops white.
    std::vector<zcore::Vec4> gradientStops() const;

    // "ArcAsset_" + the next value of the process-wide arc counter.
    static std::string nextAssetName();
    // Tests start the numbering again at 1.
    static void resetArcCounter();

    static constexpr int kMaxGradientStops = 8;

    int32_t ring = 0;
    std::shared_ptr<NodeArc> parentArc;
    float selectPercent = 0.1f;
    int32_t highlightMode = 0;
    std::vector<std::string> zonePath;
    std::weak_ptr<ArcDelegate> delegate;
    std::shared_ptr<ZoneSkinValue> zoneSkin;

    float getMinRadius() const { return minRadius; }
    float getMaxRadius() const { return maxRadius; }
    float getMinAngle() const { return minAngle; }
    float getMaxAngle() const { return maxAngle; }
    int32_t getStepCount() const { return stepCount; }
    float getPixelMinRadius() const { return pixelMinRadius; }
    float getPixelMaxRadius() const { return pixelMaxRadius; }
    const std::string& getShaderName() const { return shaderName; }
    int32_t getDrawMode() const { return drawMode; }
    const std::string& getAssetName() const { return assetName; }
    bool isVertexDataGenerated() const { return vertexDataGenerated; }
    std::shared_ptr<ZPTexturePatternSkinner> getPatternSkinner() const { return patternSkinner; }

private:
    void runArcAction(const nlohmann::json& action);
    // The backdrop and main passes; centre in window pixels.
    void drawPass(const std::string& shader, float centerX, float centerY, float inner, float outer,
                  const std::function<void()>& setModeUniforms);

    float minRadius = 0.0f;
    float maxRadius = 0.0f;
    float minAngle = 0.0f;
    float maxAngle = 0.0f;
    bool selectedFlag = false;
    bool vertexDataGenerated = false;
    // Whether vertex data under assetName is held, so a regeneration replaces it.
    bool vertexDataRetained = false;
    bool textureGroupCreated = false;
    int32_t stepCount = 0;
    float pixelMinRadius = 0.0f;
    float pixelMaxRadius = 0.0f;
    std::string shaderName;
    int32_t drawMode = -1;
    std::shared_ptr<ZPTexturePatternSkinner> patternSkinner;
    std::string assetName;
};
