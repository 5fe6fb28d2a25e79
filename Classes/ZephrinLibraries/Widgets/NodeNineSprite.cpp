#include "Widgets/NodeNineSprite.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Rendering/ZPOpenGLManager.h"
#include "SceneGraph/ZPNodeController.h"
#include "Foundation/ZPThreading.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPResourcePackage.h"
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
// The description every part is set up from, but for its sprite; made once per sheet.
const nlohmann::json& partDescription(const std::string& sheet)
{
    thread_local std::string madeFor;
    thread_local nlohmann::json description;
    if (description.is_null() || madeFor != sheet) {
        description = {{"Sprite", ""},
                       {"SpriteMapBaseResourceID", sheet},
                       {"RenderBackgroundBoxEnabled", false},
                       {"LayerField", -0.001}};
        madeFor = sheet;
    }
    return description;
}

// A drawing node as set up from its description, with its parts given, and all its set-up
// read: a drawing node set up from the same description in the same tree comes out the same.
struct KeptMesh {
    std::shared_ptr<const NodeNineSpriteMesh> drawn;
    // The box's own description: a box told apart by any key but its placement gets its own.
    nlohmann::json box;
    std::vector<std::string> nineSprites;
    std::string sheet;
    std::shared_ptr<ZPBaseResourceInfo> baseResource;
    std::string spriteMapID;
    std::string clusterID;
    std::weak_ptr<ZPNodeController> controller;
    std::weak_ptr<ZPScreen> screen;
    std::weak_ptr<ZPResourcePackage> package;
};

// Where a box stands and how large it is: the parts are placed from these after the copy.
bool isPlacementKey(const std::string& key)
{
    // Told apart by length first: every key of both descriptions is asked.
    switch (key.size()) {
    case 14:
        return key == "Transformation";
    case 15:
        return key == "NineSpriteWidth";
    case 16:
        return key == "NineSpriteHeight";
    default:
        return false;
    }
}

// Whether two box descriptions are the same apart from their placement keys.
bool sameApartFromPlacement(const nlohmann::json& a, const nlohmann::json& b)
{
    if (!a.is_object() || !b.is_object())
        return a == b;
    // Objects keep their keys sorted: both are walked side by side.
    auto left = a.begin();
    auto right = b.begin();
    for (;;) {
        while (left != a.end() && isPlacementKey(left.key()))
            ++left;
        while (right != b.end() && isPlacementKey(right.key()))
            ++right;
        if (left == a.end() || right == b.end())
            return left == a.end() && right == b.end();
        if (left.key() != right.key() || *left != *right)
            return false;
        ++left;
        ++right;
    }
}

long KeptMeshCopies = 0;

// Screens hold few kinds of box; a tree or package that went takes its entries' use with it.
constexpr std::size_t kKeptMeshes = 8;

// Only the main thread keeps them: other threads build their own trees now and then.
std::vector<KeptMesh>* keptMeshes()
{
    if (!ZPThreading::isMainThread())
        return nullptr;
    static auto* kept = new std::vector<KeptMesh>();
    return kept;
}

constexpr std::string_view kLocationWords[] = {"TopLeft",     "TopCenter",  "TopRight",     "CenterLeft", "Center",
                                               "CenterRight", "BottomLeft", "BottomCenter", "BottomRight"};

// "<node>_<location word>" written over out, in its own buffer when that is large enough.
void writePartName(std::string& out, const std::string& node, int location)
{
    const std::string_view word = kLocationWords[location];
    out.clear();
    out.reserve(node.size() + 1 + word.size());
    out.append(node).append(1, '_').append(word);
}

std::string partName(const std::string& node, int location)
{
    std::string made;
    writePartName(made, node, location);
    return made;
}
// Whether a part's matrix would come out as the node's own: the same inputs, read bit for bit
// (a part not yet placed is a copy of the node's placement).
bool placedAlike(const ZPTransformation& a, const ZPTransformation& b)
{
    const float left[16] = {a.ppmScale,  a.position.x, a.position.y, a.position.z, a.offset.x, a.offset.y,
                            a.offset.z,  a.scale.x,    a.scale.y,    a.scale.z,    a.rotation.x, a.rotation.y,
                            a.rotation.z, a.anchor.x,  a.anchor.y,   a.anchor.z};
    const float right[16] = {b.ppmScale,  b.position.x, b.position.y, b.position.z, b.offset.x, b.offset.y,
                             b.offset.z,  b.scale.x,    b.scale.y,    b.scale.z,    b.rotation.x, b.rotation.y,
                             b.rotation.z, b.anchor.x,  b.anchor.y,   b.anchor.z};
    return std::memcmp(left, right, sizeof left) == 0;
}
} // namespace node_nine_sprite_detail

using namespace node_nine_sprite_detail;

long NodeNineSprite::getKeptMeshCopyCount() { return KeptMeshCopies; }

std::string NodeNineSprite::getNineSpriteLocationName(int location)
{
    if (location < 0 || location > 8)
        return "Unknown";
    return std::string(kLocationWords[location]);
}

// ---- the drawing node ----

void NodeNineSpriteMesh::swapPart(Part& part)
{
    std::swap(sprite, part.sprite);
    std::swap(cachedSpriteSize, part.rawSize);
    std::swap(transformation, part.transformation);
}

void NodeNineSpriteMesh::swapSizeOf(Part& part)
{
    std::swap(sprite, part.sprite);
    std::swap(cachedSpriteSize, part.rawSize);
    std::swap(transformation.scale, part.transformation.scale);
    std::swap(transformation.ppmScale, part.transformation.ppmScale);
}

zcore::Size NodeNineSpriteMesh::partSpriteSize(std::size_t index)
{
    Part& part = parts.at(index);
    swapSizeOf(part);
    const zcore::Size size = getSpriteSize();
    swapSizeOf(part);
    return size;
}

void NodeNineSpriteMesh::updatePosition()
{
    NodeBase::updatePosition();
    if (!partsGiven)
        return;
    // Each part against the parent, as a part node's own matrix is. A part placed as this node
    // is gets this node's matrix, computed from the same values against the same parent.
    if (const std::shared_ptr<NodeBase> liveParent = parent.lock()) {
        for (Part& part : parts) {
            if (placedAlike(part.transformation, transformation)) {
                part.transformation.worldMatrix = transformation.worldMatrix;
                part.transformation.combinedRotationZ = transformation.combinedRotationZ;
            } else {
                part.transformation.calculateMatrixWithParentTransformation(liveParent->getTransformation());
            }
        }
    }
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
    bool same = boundsMemo.valid;
    for (std::size_t i = 0; same && i < parts.size(); ++i)
        same = std::memcmp(&boundsMemo.sizes[i], &parts[i].rawSize, sizeof(zcore::Size)) == 0 &&
               std::memcmp(boundsMemo.matrices[i].m, parts[i].transformation.worldMatrix.m, sizeof(float) * 16) == 0;
    if (same)
        return boundsMemo.bounds;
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
    for (std::size_t i = 0; i < parts.size(); ++i) {
        boundsMemo.sizes[i] = parts[i].rawSize;
        boundsMemo.matrices[i] = parts[i].transformation.worldMatrix;
    }
    boundsMemo.bounds = zcore::Rect(minX, minY, maxX - minX, maxY - minY);
    boundsMemo.valid = true;
    return boundsMemo.bounds;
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
    // Compared by length first.
    const std::string_view asked = key;
    if (asked == "NineSpriteWidth")
        return nineSpriteWidth;
    if (asked == "NineSpriteHeight")
        return nineSpriteHeight;
    if (asked == "NineSprites")
        return nineSprites;
    return NodeBase::getJSONValueForKey(key);
}

bool NodeNineSprite::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    // Compared by length first.
    const std::string_view asked = key;
    using namespace ZPWidgetValues;
    if (asked == "NineSprites")
        return readStringList(kNineSpriteClass, value, key, nineSprites), true;
    if (asked == "NineSpriteName")
        return readString(kNineSpriteClass, value, key, nineSpriteName), true;
    if (asked == "NineSpriteWidth")
        return readFloat(*this, kNineSpriteClass, value, key, nineSpriteWidth), true;
    if (asked == "NineSpriteHeight")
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
    setNodeValuesFromDescription({"NineSpriteWidth", "NineSpriteHeight"});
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
    std::weak_ptr<NodeBase> self = weak_from_this();
    const std::shared_ptr<NodeBase> live = self.lock();
    const nlohmann::json& shared = partDescription(ZPWidgetValues::menuResource("+NineSlice"));
    if (live && !partsAsNodes && buildMesh(live, shared)) {
        // The drawing node stands in for the part nodes.
    } else if (nlohmann::json data = shared; !live) {
        nlohmann::json& partSprite = data["Sprite"];
        // Not owned by a tree: the factory's orphans, each made and loaded on its own.
        for (int location = 0; location < 9; ++location) {
            partSprite = nineSprites[static_cast<std::size_t>(location)];
            std::shared_ptr<NodeBase> part = ZPNodeFactory::createAndLoad<NodeBase>(partName(name, location), self, data);
            if (part) {
                part->setRenderEnabled(renderEnabled);
                part->setColor(color);
            }
            nineSpriteNodes.push_back(part);
        }
    } else {
        nlohmann::json& partSprite = data["Sprite"];
        for (int location = 0; location < 9; ++location) {
            const std::string& spriteName = nineSprites[static_cast<std::size_t>(location)];
            std::string ownName = partName(name, location);
            // The parts differ in their sprite alone: the first is set up from the description,
            // the others are copies of it.
            std::shared_ptr<NodeBase> part;
            if (location > 0 && nineSpriteNodes.front())
                part = nineSpriteNodes.front()->makeSpriteSibling(ownName, spriteName);
            if (!part) {
                partSprite = spriteName;
                part = ZPNodeFactory::create<NodeBase>(data, std::move(ownName), live->getBaseResourceSpecification(),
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

    // A part's size depends on that part alone and is read before it is placed: each drawn
    // part's is read once, before any is placed.
    std::array<zcore::Size, 9> drawnSizes{};
    if (mesh)
        for (std::size_t i = 0; i < drawnSizes.size(); ++i)
            drawnSizes[i] = mesh->partSpriteSize(i);
    const auto sizeOf = [this, &drawnSizes](int location) {
        if (mesh)
            return drawnSizes[static_cast<std::size_t>(location)];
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

std::shared_ptr<NodeNineSpriteMesh> NodeNineSprite::copyKeptMesh(const std::shared_ptr<NodeBase>& live,
                                                                const std::shared_ptr<ZPNodeController>& liveController,
                                                                const nlohmann::json& box, const std::string& sheet,
                                                                const std::shared_ptr<ZPResourcePackage>& package,
                                                                std::string& meshName)
{
    std::vector<KeptMesh>* kept = keptMeshes();
    if (!kept)
        return nullptr;
    const std::shared_ptr<ZPScreen> screen = liveController->getScreen().lock();
    for (auto entry = kept->begin(); entry != kept->end(); ++entry) {
        // The description last: it is the dearest to compare.
        if (entry->nineSprites != nineSprites || entry->sheet != sheet ||
            entry->baseResource != live->getBaseResourceSpecification() ||
            entry->spriteMapID != live->getSpriteMapResourceID() || entry->clusterID != live->getClusterID() ||
            entry->controller.lock() != liveController || entry->screen.lock() != screen ||
            entry->package.lock() != package || !sameApartFromPlacement(entry->box, box))
            continue;
        auto drawn = std::static_pointer_cast<NodeNineSpriteMesh>(entry->drawn->copyBuiltNode());
        if (!drawn)
            return nullptr;
        // Attached and indexed as set-up does it, under its own name.
        drawn->name = std::move(meshName);
        drawn->setParent(live);
        liveController->addNodeIDToNode(*drawn, drawn->getNodeID());
        liveController->addNameToNode(*drawn, drawn->getName());
        for (std::size_t i = 0; i < 9; ++i)
            writePartName(drawn->parts[i].name, name, static_cast<int>(i));
        if (entry != kept->begin())
            std::rotate(kept->begin(), entry, entry + 1);
        ++KeptMeshCopies;
        return drawn;
    }
    return nullptr;
}

bool NodeNineSprite::buildMesh(const std::shared_ptr<NodeBase>& live, const nlohmann::json& data)
{
    const std::shared_ptr<ZPNodeController> controller = live->getController().lock();
    const auto sheet = data.find("SpriteMapBaseResourceID");
    if (!controller || sheet == data.end() || !sheet->is_string())
        return false;
    const std::string& sheetID = sheet->get_ref<const std::string&>();
    const std::shared_ptr<ZPResourcePackage> package = controller->loadOrGetResourcePackageInCacheForBaseResourceID(sheetID);
    if (!package)
        return false;
    std::string meshName;
    meshName.reserve(name.size() + 10);
    meshName.append(name).append("_NineSlice");
    std::shared_ptr<NodeNineSpriteMesh> drawn = copyKeptMesh(live, controller, getNodeData(), sheetID, package, meshName);
    if (!drawn) {
        nlohmann::json description = data;
        description["Sprite"] = nineSprites.front();
        const std::shared_ptr<ZPBaseResourceInfo> baseResource = live->getBaseResourceSpecification();
        drawn = ZPNodeFactory::create<NodeNineSpriteMesh>(std::move(description), std::move(meshName), baseResource,
                                                          live->getSpriteMapResourceID(), live->getClusterID(), live);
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
        for (std::size_t i = 0; i < 9; ++i) {
            NodeNineSpriteMesh::Part& part = drawn->parts[i];
            part.name = partName(name, static_cast<int>(i));
            part.sprite = nineSprites[i];
            part.rawSize = lookUpSpriteSize(part.sprite, drawn->getSpriteMapResourceID());
            part.transformation = drawn->getTransformation();
        }
        drawn->partsGiven = true;
        if (std::vector<KeptMesh>* kept = keptMeshes()) {
            // Kept as it stands now, before it is loaded: a snapshot, in no tree and no index.
            auto snapshot = std::make_shared<NodeNineSpriteMesh>(static_cast<const NodeNineSpriteMesh&>(*drawn));
            if (kept->size() == kKeptMeshes)
                kept->pop_back();
            kept->insert(kept->begin(), KeptMesh{std::move(snapshot), getNodeData(), nineSprites, sheetID, baseResource,
                                                 live->getSpriteMapResourceID(), live->getClusterID(), controller,
                                                 controller->getScreen(), package});
        }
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
