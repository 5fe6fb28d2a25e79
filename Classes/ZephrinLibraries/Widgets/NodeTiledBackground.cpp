/*
 * Lays a row of tile nodes to both sides of the middle and slides the whole band by a scroll
 * container's horizontal offset, wrapped at one tile width, so a limited number of tiles seems to
 * go on for ever. Loading creates the tiles, and the first one is measured to give segmentWidth,
 * which the later wrapping depends on. Once a container has been set, both the time step and the
 * draw bring the band's position up to date from the container's current offset. Until there is a
 * container and a positive width, the position is left alone.
 */
#include "Widgets/NodeTiledBackground.h"

#include <cmath>

#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/ZPWidgetValues.h"

using nlohmann::json;

namespace node_tiled_background_detail {
const std::string kTiledClass = "NodeTiledBackground";
// However wide the band, no more segments than this per side: a tiny tile must not flood the tree.
constexpr int kMaxSegmentsPerSide = 512;
} // namespace node_tiled_background_detail

using namespace node_tiled_background_detail;

NodeTiledBackground::NodeTiledBackground(const json& description, std::string name,
                                         const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
                                         std::string spriteMapResourceID, std::string clusterID)
    : NodeBase(description, std::move(name), baseResource, std::move(spriteMapResourceID), std::move(clusterID))
{
}

// The comma operator makes a recognised key count as handled whatever the reader made of its
// value, so such a key does not reach NodeBase.
bool NodeTiledBackground::setNodeValue(const json& value, const std::string& key)
{
    if (key == "TileSprite")
        return ZPWidgetValues::readString(kTiledClass, value, key, tileSprite), true;
    if (key == "TileSpriteMapBaseResourceID")
        return ZPWidgetValues::readString(kTiledClass, value, key, tileSpriteMapBaseResourceID), true;
    if (key == "SegmentWidth")
        return ZPWidgetValues::readFloat(*this, kTiledClass, value, key, segmentWidth), true;
    return NodeBase::setNodeValue(value, key);
}

void NodeTiledBackground::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    createSegments();
}

std::shared_ptr<NodeBase> NodeTiledBackground::createSegmentAtX(float x)
{
    json data = {{"LayerField", 1},
                 {"Sprite", tileSprite},
                 {"SpriteMapBaseResourceID", tileSpriteMapBaseResourceID},
                 {"Tile", true},
                 {"TileScale", 1},
                 {"Transformation", {{"Scale", {{"X", 1}, {"Y", "100%PSH"}}}, {"Position", {x, 0, 0}}}}};
    // An empty map ID would be looked up as a package of no name.
    if (tileSpriteMapBaseResourceID.empty())
        data.erase("SpriteMapBaseResourceID");
    return ZPNodeFactory::createAndLoad<NodeBase>("GamePiece", weak_from_this(), data);
}

void NodeTiledBackground::createSegments()
{
    const std::shared_ptr<NodeBase> first = createSegmentAtX(0.0f);
    if (!first)
        return;
    // The measured width replaces any "SegmentWidth" from the description, because spacing and
    // wrapping must match what the tile really covers.
    segmentWidth = first->getRenderBoundingRect().size.width;
    // A tile of no width would need endless segments and wrap by zero.
    if (!(segmentWidth > 0.0f) || !std::isfinite(segmentWidth)) {
        NodeBase::report("NodeTiledBackground createSegments: the tile " + tileSprite +
                         " has no width; the band has one segment and does not follow scrolling.");
        return;
    }
    // The two extra steps cover the shift of up to one tile to either side. For a band 1000 wide
    // and tiles of 200, ceil(500 / 200) + 2 is 5, so f runs from 1 to 4 and tiles stand at -800 to
    // 800.
    const double half = getRenderBoundingRect().size.width * 0.5;
    double count = std::ceil(half / segmentWidth) + 2.0;
    // Written as a negation so that a NaN count is capped too; it must be a small finite number
    // before the cast to int.
    if (!(count <= kMaxSegmentsPerSide))
        count = kMaxSegmentsPerSide;
    for (int f = 1; f < static_cast<int>(count); ++f) {
        createSegmentAtX(static_cast<float>(f) * segmentWidth);
        createSegmentAtX(-static_cast<float>(f) * segmentWidth);
    }
}

void NodeTiledBackground::setScrollContainerToTrack(const std::shared_ptr<NodeScrollContainer>& container)
{
    if (!container) {
        NodeBase::report("NodeTiledBackground setScrollContainerToTrack: the container must not be null.");
        return;
    }
    trackedScrollContainer = container;
    // The shift is measured from the offset at this moment, so the band starts unshifted. The
    // shared pointer also keeps the container alive while it is tracked.
    trackStartOffset = container->scrollOffset.x;
}

void NodeTiledBackground::track()
{
    if (!trackedScrollContainer || !(segmentWidth > 0.0f))
        return;
    // With tiles of 200, a start offset of 0 and a current one of 450, fmod(-450, 200) is -50 and
    // the band stands at 50. The result keeps the sign of the difference and stays less than one
    // tile from zero either way.
    transformation.position.x =
        -std::fmod(trackStartOffset - trackedScrollContainer->scrollOffset.x, segmentWidth);
}

void NodeTiledBackground::advanceByTime(float seconds)
{
    NodeBase::advanceByTime(seconds);
    track();
}

void NodeTiledBackground::render()
{
    if (trackedScrollContainer) {
        // The container may have scrolled since the last time step, so the shift is taken again
        // here. The matrices then have to be renewed from the parent down, this node before its
        // children, as theirs build on its own.
        track();
        // The new shift shows in this frame.
        if (const std::shared_ptr<NodeBase> liveParent = parent.lock())
            transformation.calculateMatrixWithParentTransformation(liveParent->getTransformation());
        for (const std::shared_ptr<NodeBase>& child : children)
            if (child)
                child->getTransformation().calculateMatrixWithParentTransformation(transformation);
    }
    NodeBase::render();
}
