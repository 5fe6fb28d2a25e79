#include "Widgets/NodeNineSprite.h"

#include <algorithm>

#include "Rendering/ZPOpenGLManager.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/ZPWidgetValues.h"

float Universal9SliceScale = 0.0f;

namespace node_nine_sprite_detail {
const std::string kNineSpriteClass = "NodeNineSprite";
// The screen aspect the slice art was drawn for.
constexpr float kReferenceAspect = 2.1642f;
} // namespace node_nine_sprite_detail

using namespace node_nine_sprite_detail;

std::string NodeNineSprite::getNineSpriteLocationName(int location)
{
    static const char* const names[] = {"TopLeft",    "TopCenter", "TopRight",     "CenterLeft", "Center",
                                        "CenterRight", "BottomLeft", "BottomCenter", "BottomRight"};
    if (location < 0 || location > 8)
        return "Unknown";
    return names[location];
}

void NodeNineSprite::setColor(zcore::Vec4 value)
{
    NodeBase::setColor(value);
    for (const auto& part : nineSpriteNodes)
        if (part)
            part->setColor(value);
}

void NodeNineSprite::setRenderEnabled(bool value)
{
    NodeBase::setRenderEnabled(value);
    for (const auto& part : nineSpriteNodes)
        if (part)
            part->setRenderEnabled(value);
}

nlohmann::json NodeNineSprite::getJSONValueForKey(const std::string& key) const
{
    if (key == "NineSpriteWidth")
        return nineSpriteWidth;
    if (key == "NineSpriteHeight")
        return nineSpriteHeight;
    if (key == "NineSprites")
        return nineSprites;
    return NodeBase::getJSONValueForKey(key);
}

bool NodeNineSprite::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    using namespace ZPWidgetValues;
    if (key == "NineSprites")
        return readStringList(kNineSpriteClass, value, key, nineSprites), true;
    if (key == "NineSpriteName")
        return readString(kNineSpriteClass, value, key, nineSpriteName), true;
    if (key == "NineSpriteWidth")
        return readFloat(*this, kNineSpriteClass, value, key, nineSpriteWidth), true;
    if (key == "NineSpriteHeight")
        return readFloat(*this, kNineSpriteClass, value, key, nineSpriteHeight), true;
    return NodeBase::setNodeValue(value, key);
}

void NodeNineSprite::setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parentNode)
{
    NodeBase::setupWithParent(description, parentNode);
    if (nineSprites.empty() && !nineSpriteName.empty())
        nineSprites = setupNineSpritesArrayWithSpriteName(nineSpriteName);
}

std::vector<std::string> NodeNineSprite::setupNineSpritesArrayWithSpriteName(const std::string& base) const
{
    std::vector<std::string> names;
    for (const std::string& suffix : nineSpriteSuffixes)
        names.push_back(base + suffix);
    return names;
}

void NodeNineSprite::overrideDefaults() { setScaleForPPM(false); }

void NodeNineSprite::reassignTransformationData()
{
    nineSpriteWidth = 1.0f;
    nineSpriteHeight = 1.0f;
    if (nodeData.is_object()) {
        for (const char* key : {"NineSpriteWidth", "NineSpriteHeight"})
            if (nodeData.contains(key))
                setNodeValue(nodeData[key], key);
    }
    NodeBase::reassignTransformationData();
}

void NodeNineSprite::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    if (!isSetUp && nineSprites.size() == 9) {
        setupAndInitializeNineSpriteNodes();
        isSetUp = true;
    }
}

zcore::Size NodeNineSprite::getSpriteSize() const
{
    if (nineSpriteWidth != 1.0f && nineSpriteHeight != 1.0f)
        return zcore::Size(nineSpriteWidth, nineSpriteHeight);
    return zcore::Size(1.0f, 1.0f);
}

zcore::Rect NodeNineSprite::getRenderBoundingRect() const
{
    float minX = 10000000.0f, minY = 10000000.0f, maxX = -10000000.0f, maxY = -10000000.0f;
    for (float sx : {-0.5f, 0.5f}) {
        for (float sy : {-0.5f, 0.5f}) {
            zcore::Vec3 corner;
            transformation.worldMatrix.transformVector(zcore::Vec3(sx * nineSpriteWidth, sy * nineSpriteHeight, 0.0f),
                                                       &corner);
            minX = std::min(minX, corner.x);
            maxX = std::max(maxX, corner.x);
            minY = std::min(minY, corner.y);
            maxY = std::max(maxY, corner.y);
        }
    }
    return zcore::Rect(minX, minY, maxX - minX, maxY - minY);
}

void NodeNineSprite::setupAndInitializeNineSpriteNodes()
{
    if (Universal9SliceScale == 0.0f)
        Universal9SliceScale = ZPOpenGLManager::sharedManager()->GetAspectRatio() / kReferenceAspect;
    const float u = Universal9SliceScale;

    nineSpriteNodes.clear();
    const std::string sheet = ZPWidgetValues::menuResource("+NineSlice");
    std::weak_ptr<NodeBase> self = weak_from_this();
    // One description for the nine parts, only its sprite changed.
    nlohmann::json data = {{"Sprite", ""},
                           {"SpriteMapBaseResourceID", sheet},
                           {"RenderBackgroundBoxEnabled", false},
                           {"LayerField", -0.001}};
    nlohmann::json& partSprite = data["Sprite"];
    const std::shared_ptr<NodeBase> live = self.lock();
    if (!live) {
        // Not owned by a tree: the factory's orphans, each made and loaded on its own.
        for (int location = 0; location < 9; ++location) {
            partSprite = nineSprites[static_cast<std::size_t>(location)];
            std::shared_ptr<NodeBase> part =
                ZPNodeFactory::createAndLoad<NodeBase>(name + "_" + getNineSpriteLocationName(location), self, data);
            if (part) {
                part->setRenderEnabled(renderEnabled);
                part->setColor(color);
            }
            nineSpriteNodes.push_back(part);
        }
    } else {
        for (int location = 0; location < 9; ++location) {
            const std::string& spriteName = nineSprites[static_cast<std::size_t>(location)];
            std::string partName = name + "_" + getNineSpriteLocationName(location);
            // The parts differ in their sprite alone: the first is set up from the description,
            // the others are copies of it.
            std::shared_ptr<NodeBase> part;
            if (location > 0 && nineSpriteNodes.front())
                part = nineSpriteNodes.front()->makeSpriteSibling(partName, spriteName);
            if (!part) {
                partSprite = spriteName;
                part = ZPNodeFactory::create<NodeBase>(data, std::move(partName), live->getBaseResourceSpecification(),
                                                       live->getSpriteMapResourceID(), live->getClusterID(), self);
            }
            nineSpriteNodes.push_back(part);
        }
        // Loaded in order once all are set up, each then given this node's flag and colour, as
        // a part made and loaded on its own would be.
        for (const auto& part : nineSpriteNodes) {
            if (!part)
                continue;
            part->onClusterLoaded();
            part->setRenderEnabled(renderEnabled);
            part->setColor(color);
        }
    }

    const auto sizeOf = [this](int location) {
        const auto& part = nineSpriteNodes[static_cast<std::size_t>(location)];
        return part ? part->getSpriteSize() : zcore::Size(0.0f, 0.0f);
    };
    const zcore::Size bl = sizeOf(BottomLeft) * u;
    const zcore::Size tr = sizeOf(TopRight) * u;
    const zcore::Size c = sizeOf(Center);
    const float innerWidth = nineSpriteWidth - (bl.width + tr.width);
    const float innerHeight = nineSpriteHeight - (bl.height + tr.height);
    const float offsetX = (bl.width - tr.width) * 0.5f;
    const float offsetY = (bl.height - tr.height) * 0.5f;

    if (const auto& centre = nineSpriteNodes[Center]) {
        ZPTransformation& t = centre->getTransformation();
        t.scale = zcore::Vec3(innerWidth / c.width, innerHeight / c.height, 1.0f);
        t.position = zcore::Vec3(offsetX, offsetY, 0.0f);
    }
    updatePosition();

    struct Placement {
        int location;
        float x, y;
        bool stretchWidth, stretchHeight;
    };
    static const Placement placements[] = {
        {TopLeft, -1, 1, false, false},    {TopRight, 1, 1, false, false},  {BottomLeft, -1, -1, false, false},
        {BottomRight, 1, -1, false, false}, {TopCenter, 0, 1, true, false},  {BottomCenter, 0, -1, true, false},
        {CenterRight, 1, 0, false, true},   {CenterLeft, -1, 0, false, true},
    };
    for (const Placement& p : placements)
        placeNode(nineSpriteNodes[static_cast<std::size_t>(p.location)], p.x, p.y, offsetX, offsetY, p.stretchWidth,
                  p.stretchHeight, innerWidth, innerHeight);

    if (const std::shared_ptr<NodeBase> liveParent = parent.lock())
        for (const auto& part : nineSpriteNodes)
            if (part)
                liveParent->onDescendantLoaded(*part);
}

void NodeNineSprite::placeNode(const std::shared_ptr<NodeBase>& part, float xDirection, float yDirection,
                               float offsetX, float offsetY, bool stretchWidth, bool stretchHeight, float innerWidth,
                               float innerHeight)
{
    if (!part)
        return;
    const float u = Universal9SliceScale;
    zcore::Size size = part->getSpriteSize();
    ZPTransformation& t = part->getTransformation();
    if (stretchWidth)
        t.scale = zcore::Vec3(innerWidth / size.width, u, 1.0f);
    else if (stretchHeight)
        t.scale = zcore::Vec3(u, innerHeight / size.height, 1.0f);
    else
        t.scale = zcore::Vec3(u, u, 1.0f);
    size = size * u;
    t.position = zcore::Vec3(xDirection * (size.width + innerWidth) * 0.5f + offsetX,
                             yDirection * (size.height + innerHeight) * 0.5f + offsetY, 0.0f);
}
