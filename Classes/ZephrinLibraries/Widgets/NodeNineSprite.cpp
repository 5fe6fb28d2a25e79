#include "Widgets/NodeNineSprite.h"

#include <algorithm>

#include "Rendering/ZPOpenGLManager.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPUnitExpression.h"
#include "Widgets/ZPWidgetValues.h"

float Universal9SliceScale = 0.0f;

namespace node_nine_sprite_detail {
const std::string kNineSpriteClass = "NodeNineSprite";
// The screen aspect the slice art was drawn for.
constexpr float kReferenceAspect = 2.1642f;

// A part's scale and position from its size before placing.
void placePart(ZPTransformation& t, zcore::Size size, float xDirection, float yDirection, float offsetX, float offsetY,
               bool stretchWidth, bool stretchHeight, float innerWidth, float innerHeight)
{
    const float u = Universal9SliceScale;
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

// ---- the drawing node ----

void NodeNineSpriteMesh::swapPart(Part& part)
{
    std::swap(sprite, part.sprite);
    std::swap(cachedSpriteSize, part.rawSize);
    std::swap(transformation, part.transformation);
}

zcore::Size NodeNineSpriteMesh::partSpriteSize(std::size_t index)
{
    Part& part = parts.at(index);
    swapPart(part);
    const zcore::Size size = getSpriteSize();
    swapPart(part);
    return size;
}

void NodeNineSpriteMesh::updatePosition()
{
    NodeBase::updatePosition();
    // Each part against the parent, as a part node's own matrix is.
    if (const std::shared_ptr<NodeBase> liveParent = parent.lock())
        for (Part& part : parts)
            part.transformation.calculateMatrixWithParentTransformation(liveParent->getTransformation());
}

void NodeNineSpriteMesh::render()
{
    for (Part& part : parts) {
        swapPart(part);
        NodeBase::render();
        swapPart(part);
    }
}

zcore::Rect NodeNineSpriteMesh::getRenderBoundingRect() const
{
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    bool first = true;
    for (const Part& part : parts) {
        const zcore::Rect r = generateBoundingRectForSize(part.rawSize, part.transformation);
        if (first) {
            minX = r.origin.x, minY = r.origin.y, maxX = r.origin.x + r.size.width, maxY = r.origin.y + r.size.height;
            first = false;
            continue;
        }
        minX = std::min(minX, r.origin.x);
        minY = std::min(minY, r.origin.y);
        maxX = std::max(maxX, r.origin.x + r.size.width);
        maxY = std::max(maxY, r.origin.y + r.size.height);
    }
    return zcore::Rect(minX, minY, maxX - minX, maxY - minY);
}

std::shared_ptr<NodeBase> NodeNineSpriteMesh::cloneTreeWithNewParent(std::weak_ptr<NodeBase> newParent)
{
    std::shared_ptr<NodeBase> first;
    for (Part& part : parts) {
        swapPart(part);
        const std::string ownName = name;
        name = part.name;
        std::shared_ptr<NodeBase> copy = cloneNode();
        name = ownName;
        if (copy)
            copy->getTransformation() = transformation;
        swapPart(part);
        if (!copy)
            continue;
        copy->setParent(newParent);
        if (!first)
            first = copy;
    }
    return first;
}

std::shared_ptr<NodeBase> NodeNineSpriteMesh::copyBuiltNode() const
{
    return copyBuiltNodeAs<NodeNineSpriteMesh>();
}

// ---- the nine-slice ----

std::shared_ptr<NodeBase> NodeNineSprite::copyBuiltNode() const
{
    if (isSetUp || mesh || !nineSpriteNodes.empty())
        return nullptr;
    if (!meshPattern)
        meshPattern = std::make_shared<MeshPattern>();
    return copyBuiltNodeAs<NodeNineSprite>();
}

void NodeNineSprite::setColor(zcore::Vec4 value)
{
    NodeBase::setColor(value);
    if (mesh)
        mesh->setColor(value);
    for (const auto& part : nineSpriteNodes)
        if (part)
            part->setColor(value);
}

void NodeNineSprite::setRenderEnabled(bool value)
{
    NodeBase::setRenderEnabled(value);
    if (mesh)
        mesh->setRenderEnabled(value);
    for (const auto& part : nineSpriteNodes)
        if (part)
            part->setRenderEnabled(value);
}

const std::vector<std::shared_ptr<NodeBase>>& NodeNineSprite::getNineSpriteNodes() const
{
    // Asking for the parts is asking for them as nodes: the drawing node gives way to them.
    if (mesh)
        const_cast<NodeNineSprite*>(this)->makePartNodes();
    return nineSpriteNodes;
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
    // A drawing node from an earlier set-up would draw beside the new parts.
    if (const std::shared_ptr<NodeNineSpriteMesh> earlier = std::move(mesh)) {
        mesh.reset();
        if (const std::shared_ptr<ZPNodeController> live = controller.lock())
            live->removeNode(earlier);
        else
            earlier->setParent(std::weak_ptr<NodeBase>());
    }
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
    } else if (partsAsNodes || !buildMesh(live, data)) {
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
        if (mesh)
            return mesh->partSpriteSize(static_cast<std::size_t>(location));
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

    ZPTransformation* centre = mesh ? &mesh->getParts()[Center].transformation
                                    : nineSpriteNodes[Center] ? &nineSpriteNodes[Center]->getTransformation() : nullptr;
    if (centre) {
        centre->scale = zcore::Vec3(innerWidth / c.width, innerHeight / c.height, 1.0f);
        centre->position = zcore::Vec3(offsetX, offsetY, 0.0f);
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
    for (const Placement& p : placements) {
        const auto location = static_cast<std::size_t>(p.location);
        if (mesh)
            placePart(mesh->getParts()[location].transformation, sizeOf(p.location), p.x, p.y, offsetX, offsetY,
                      p.stretchWidth, p.stretchHeight, innerWidth, innerHeight);
        else
            placeNode(nineSpriteNodes[location], p.x, p.y, offsetX, offsetY, p.stretchWidth, p.stretchHeight,
                      innerWidth, innerHeight);
    }

    if (const std::shared_ptr<NodeBase> liveParent = parent.lock()) {
        if (mesh)
            liveParent->onDescendantLoaded(*mesh);
        for (const auto& part : nineSpriteNodes)
            if (part)
                liveParent->onDescendantLoaded(*part);
    }
}

bool NodeNineSprite::buildMesh(const std::shared_ptr<NodeBase>& live, const nlohmann::json& data)
{
    const std::shared_ptr<ZPNodeController> controller = live->getController().lock();
    const auto sheet = data.find("SpriteMapBaseResourceID");
    if (!controller || sheet == data.end() || !sheet->is_string() ||
        !controller->loadOrGetResourcePackageInCacheForBaseResourceID(sheet->get<std::string>()))
        return false;
    std::string meshName = name + "_NineSlice";
    const std::shared_ptr<ZPBaseResourceInfo> baseResource = live->getBaseResourceSpecification();
    const std::string spriteMapID = live->getSpriteMapResourceID();
    const std::string clusterID = live->getClusterID();
    const auto fits = [&](const MeshPattern& pattern) {
        return pattern.drawn && pattern.nineSprites == nineSprites && pattern.sheet == sheet->get<std::string>() &&
               pattern.name == meshName && pattern.baseResource == baseResource && pattern.spriteMapID == spriteMapID &&
               pattern.clusterID == clusterID && pattern.controller == controller.get();
    };
    std::shared_ptr<NodeNineSpriteMesh> drawn;
    if (meshPattern && fits(*meshPattern))
        drawn = std::dynamic_pointer_cast<NodeNineSpriteMesh>(meshPattern->drawn->copyBuiltTree(live, true));
    if (!drawn) {
        nlohmann::json description = data;
        description["Sprite"] = nineSprites.front();
        drawn = ZPNodeFactory::create<NodeNineSpriteMesh>(std::move(description), meshName, baseResource, spriteMapID,
                                                          clusterID, live);
        if (!drawn)
            return false;
        // One node draws as the nine would only where each part would be set up as the first one
        // is, with its sprite alone changed.
        const ZPUnitExpression expression(*drawn);
        bool same = drawn->getSprite() == nineSprites.front() && drawn->getChildren().empty() &&
                    drawn->getTags().empty() && drawn->getAnimationSprites().empty() &&
                    drawn->getPokeReactors().empty();
        for (std::size_t i = 0; same && i < 9; ++i)
            same = expression.keepsItsValue(nlohmann::json(nineSprites[i]));
        if (!same) {
            controller->removeNode(drawn);
            return false;
        }
        if (meshPattern && !meshPattern->drawn) {
            if (std::shared_ptr<NodeBase> kept = drawn->copyBuiltNode()) {
                *meshPattern = MeshPattern{std::static_pointer_cast<const NodeNineSpriteMesh>(kept),
                                           nineSprites,
                                           sheet->get<std::string>(),
                                           std::move(meshName),
                                           baseResource,
                                           spriteMapID,
                                           clusterID,
                                           controller.get()};
            }
        }
    }
    for (std::size_t i = 0; i < 9; ++i) {
        NodeNineSpriteMesh::Part& part = drawn->getParts()[i];
        part.name = name + "_" + getNineSpriteLocationName(static_cast<int>(i));
        part.sprite = nineSprites[i];
        part.rawSize = lookUpSpriteSize(part.sprite, drawn->getSpriteMapResourceID());
        part.transformation = drawn->getTransformation();
    }
    drawn->onClusterLoaded();
    drawn->setRenderEnabled(renderEnabled);
    drawn->setColor(color);
    mesh = std::move(drawn);
    return true;
}

void NodeNineSprite::makePartNodes()
{
    const std::shared_ptr<NodeNineSpriteMesh> drawn = mesh;
    if (!drawn)
        return;
    // The part nodes take the drawing node's place among the children, and what was set on it.
    const auto at = std::find(children.begin(), children.end(), drawn);
    const std::size_t index = at == children.end() ? children.size() : static_cast<std::size_t>(at - children.begin());
    if (const std::shared_ptr<ZPNodeController> live = controller.lock())
        live->removeNode(drawn);
    else
        drawn->setParent(std::weak_ptr<NodeBase>());
    mesh.reset();
    partsAsNodes = true;
    setupAndInitializeNineSpriteNodes();
    partsAsNodes = false;
    for (const auto& part : nineSpriteNodes) {
        if (!part)
            continue;
        part->setColor(drawn->getColor());
        part->setRenderEnabled(drawn->getRenderEnabled());
        part->setClippingPlane(drawn->getClippingPlane());
        part->setStopOutOfBoundsRendering(drawn->getStopOutOfBoundsRendering());
        part->setHidePercent(drawn->getHidePercent());
        part->setColorHighlight(drawn->getColorHighlight());
        part->setGlowPercent(drawn->getGlowPercent());
        part->setUseParentAlpha(drawn->getUseParentAlpha());
    }
    // Moved from the end of the list to where the drawing node stood.
    const auto made = std::count_if(nineSpriteNodes.begin(), nineSpriteNodes.end(),
                                    [](const std::shared_ptr<NodeBase>& part) { return part != nullptr; });
    const std::size_t added = std::min(children.size(), static_cast<std::size_t>(made));
    if (index + added < children.size())
        std::rotate(children.begin() + static_cast<std::ptrdiff_t>(index),
                    children.end() - static_cast<std::ptrdiff_t>(added), children.end());
}

void NodeNineSprite::placeNode(const std::shared_ptr<NodeBase>& part, float xDirection, float yDirection,
                               float offsetX, float offsetY, bool stretchWidth, bool stretchHeight, float innerWidth,
                               float innerHeight)
{
    if (!part)
        return;
    placePart(part->getTransformation(), part->getSpriteSize(), xDirection, yDirection, offsetX, offsetY,
              stretchWidth, stretchHeight, innerWidth, innerHeight);
}
