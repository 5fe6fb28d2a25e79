#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"

// The factor by which corners and the fixed axis of edges are drawn, shared by every
// nine-slice node; 0 until the first one is built, which sets it from the screen's aspect.
extern float Universal9SliceScale;

// A resizable box of nine sprites: corners keep their proportions, edges stretch along one
// axis and the centre along both. The nine parts are child nodes; this node holds their common
// size, colour and render flag.
class NodeNineSprite : public NodeBase {
public:
    enum NineSpriteLocation : int {
        TopLeft = 0,
        TopCenter = 1,
        TopRight = 2,
        CenterLeft = 3,
        Center = 4,
        CenterRight = 5,
        BottomLeft = 6,
        BottomCenter = 7,
        BottomRight = 8,
    };

    using NodeBase::NodeBase;

    static std::string getNineSpriteLocationName(int location);

    void setColor(zcore::Vec4 value) override;
    void setRenderEnabled(bool value) override;
    ZP_NODE_TYPE(NodeNineSprite, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent) override;
    void overrideDefaults() override;
    void reassignTransformationData() override;
    // Builds and places the nine parts once, when exactly nine names are known.
    void onClusterLoaded() override;
    zcore::Size getSpriteSize() const override;
    zcore::Rect getRenderBoundingRect() const override;

    std::vector<std::string> setupNineSpritesArrayWithSpriteName(const std::string& name) const;
    void setupAndInitializeNineSpriteNodes();
    void placeNode(const std::shared_ptr<NodeBase>& part, float xDirection, float yDirection, float offsetX,
                   float offsetY, bool stretchWidth, bool stretchHeight, float innerWidth, float innerHeight);

    float getNineSpriteWidth() const { return nineSpriteWidth; }
    float getNineSpriteHeight() const { return nineSpriteHeight; }
    const std::string& getNineSpriteName() const { return nineSpriteName; }
    const std::vector<std::string>& getNineSprites() const { return nineSprites; }
    const std::vector<std::shared_ptr<NodeBase>>& getNineSpriteNodes() const { return nineSpriteNodes; }
    bool getIsSetUp() const { return isSetUp; }

private:
    std::array<std::string, 9> nineSpriteSuffixes{"_TL", "_TC", "_TR", "_CL", "_CC", "_CR", "_BL", "_BC", "_BR"};
    bool isSetUp = false;
    float nineSpriteWidth = 1.0f;
    float nineSpriteHeight = 1.0f;
    std::string nineSpriteName;
    std::vector<std::string> nineSprites;
    std::vector<std::shared_ptr<NodeBase>> nineSpriteNodes;
};
