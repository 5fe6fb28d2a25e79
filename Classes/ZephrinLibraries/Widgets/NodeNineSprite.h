#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"

class ZPResourcePackage;

// The factor by which corners and the fixed axis of edges are drawn, shared by every
// nine-slice node; 0 until the first one is built, which sets it from the screen's aspect.
extern float Universal9SliceScale;

// The nine parts of a nine-slice drawn by one child node: each part is a sprite and a placement
// under the nine-slice, drawn in turn through the node's own drawing as a part node would be.
// Nodes are costly to build and a screen may hold hundreds of boxes; the parts as nodes of
// their own are made only when someone asks for them.
class NodeNineSpriteMesh : public NodeBase {
public:
    struct Part {
        std::string name;
        std::string sprite;
        zcore::Size rawSize{0.0f, 0.0f};
        ZPTransformation transformation;
    };

    using NodeBase::NodeBase;
    ZP_NODE_TYPE(NodeNineSpriteMesh, NodeBase)

    std::array<Part, 9>& getParts() { return parts; }
    const std::array<Part, 9>& getParts() const { return parts; }
    // The size a part node of this sprite would report before it is placed.
    zcore::Size partSpriteSize(std::size_t index);
    void updatePosition() override;
    void render() override;
    // The union of the nine parts.
    zcore::Rect getRenderBoundingRect() const override;
    // A copy is the nine parts as nodes, as copying the part nodes gives.
    std::shared_ptr<NodeBase> cloneTreeWithNewParent(std::weak_ptr<NodeBase> parent) override;
    std::shared_ptr<NodeBase> copyBuiltNode() const override;

private:
    friend class NodeNineSprite;
    // Trades this node's sprite, size and placement with the part's (twice restores them).
    void swapPart(Part& part);
    // Trades only what a sprite size is computed from: the sprite, its raw size and the scales.
    void swapSizeOf(Part& part);
    std::array<Part, 9> parts;
    // The union of the parts as last computed, with what it was computed from: boxes are asked
    // for it over and over (every box a scroll container compares with) while nothing moves.
    struct BoundsMemo {
        bool valid = false;
        std::array<zcore::Size, 9> sizes;
        std::array<zcore::Mat4, 9> matrices;
        zcore::Rect bounds;
    };
    mutable BoundsMemo boundsMemo;
    // Until the nine-slice has given the parts their sprites and placements there is nothing
    // to place: they are overwritten whole.
    bool partsGiven = false;
};

// A resizable box of nine sprites: corners keep their proportions, edges stretch along one
// axis and the centre along both. The nine parts are drawn by one child node until anyone asks
// for them as nodes (getNineSpriteNodes), when they become nine child nodes; this node holds
// their common size, colour and render flag.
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
    // Drawing nodes copied from a kept one rather than set up, since the process started.
    static long getKeptMeshCopyCount();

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
    // The nine part nodes; the first ask turns the drawn parts into nodes.
    const std::vector<std::shared_ptr<NodeBase>>& getNineSpriteNodes() const;
    // The node drawing the parts while they are not nodes of their own; null otherwise.
    std::shared_ptr<NodeNineSpriteMesh> getNineSpriteMesh() const { return mesh; }
    bool getIsSetUp() const { return isSetUp; }
    // Only before set-up: later the node holds links to its part nodes.
    std::shared_ptr<NodeBase> copyBuiltNode() const override;

private:
    std::array<std::string, 9> nineSpriteSuffixes{"_TL", "_TC", "_TR", "_CL", "_CC", "_CR", "_BL", "_BC", "_BR"};
    bool isSetUp = false;
    float nineSpriteWidth = 1.0f;
    float nineSpriteHeight = 1.0f;
    std::string nineSpriteName;
    std::vector<std::string> nineSprites;
    std::vector<std::shared_ptr<NodeBase>> nineSpriteNodes;
    std::shared_ptr<NodeNineSpriteMesh> mesh;
    // While set, set-up makes the part nodes even where one drawing node would do.
    bool partsAsNodes = false;

    // The drawing node in place of the nine parts; false where its drawing could differ.
    bool buildMesh(const std::shared_ptr<NodeBase>& live, const nlohmann::json& data);
    // The drawing node copied from one set up earlier in the same tree for a box of the same
    // description (box) but for its placement, named meshName (taken); null when there is none.
    std::shared_ptr<NodeNineSpriteMesh> copyKeptMesh(const std::shared_ptr<NodeBase>& live,
                                                     const std::shared_ptr<ZPNodeController>& liveController,
                                                     const nlohmann::json& box, const std::string& sheet,
                                                     const std::shared_ptr<ZPResourcePackage>& package,
                                                     std::string& meshName);
    void makePartNodes();
};
