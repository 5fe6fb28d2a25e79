/*
 * Holds an orb's skin as a tree of zones, the selected path in that tree, and the rings of arcs
 * that show it. onClusterLoaded gives the orb its face, scale and touch area. addArcsAtRing turns
 * the sub-zones of one zone into arcs on one ring, and storeArc files them by ring index. The
 * setters for the selected value write to the root when no arc is selected and otherwise go
 * through setArc, which replaces the zone at the path; afterwards they repaint the face and tell
 * the delegate. Dropping the arcs is only requested, by setting arcState to Hiding.
 */
#include "Items/NodeOrbControl.h"

#include <algorithm>
#include <cstdlib>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Items/NodeArc.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "Skinning/ZoneSkinValue.h"

using nlohmann::json;

namespace node_orb_control_detail {

// On a value that does not resolve to a number, out keeps what it held, so a bad description
// leaves the field at its earlier or default value.
bool readOrbNumber(const NodeBase& node, const json& value, float& out)
{
    const json resolved = node.getValueFromInput(value, zcore::Size(0.0f, 0.0f), zcore::Size(0.0f, 0.0f));
    if (!resolved.is_number()) {
        NodeBase::report("NodeOrbControl " + node.getName() + ": a number was expected, got " + value.dump());
        return false;
    }
    out = resolved.get<float>();
    return true;
}

// Whole numbers first in numeric order ("2" before "10"), then other names in text order.
bool zoneNameBefore(const std::string& a, const std::string& b)
{
    const bool aNumber = !a.empty() && std::all_of(a.begin(), a.end(), [](char c) { return c >= '0' && c <= '9'; });
    const bool bNumber = !b.empty() && std::all_of(b.begin(), b.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (aNumber != bNumber)
        return aNumber;
    // For names without leading zeros, fewer digits means a smaller number, and equal lengths
    // compare correctly as text. Nothing is parsed, so a very long number cannot overflow.
    if (aNumber && a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

}  // namespace node_orb_control_detail

using namespace node_orb_control_detail;

NodeOrbControl::NodeOrbControl(const json& description, std::string nodeName,
                               const std::shared_ptr<ZPBaseResourceInfo>& baseResource, std::string spriteMapID,
                               std::string cluster)
    : NodeBase(description, std::move(nodeName), baseResource, std::move(spriteMapID), std::move(cluster))
{
}

std::string NodeOrbControl::getType() const { return "NodeOrbControl"; }

bool NodeOrbControl::amIOfType(const std::string& type) const
{
    return type == "NodeOrbControl" || NodeBase::amIOfType(type);
}

bool NodeOrbControl::setNodeValue(const json& value, const std::string& key)
{
    // The comma discards the result of the read: the key counts as handled even when its value was
    // bad, and is not passed on to NodeBase. The number keys below work the same way.
    if (key == "InactiveScale")
        return readOrbNumber(*this, value, inactiveScale), true;
    if (key == "ActiveScale")
        return readOrbNumber(*this, value, activeScale), true;
    if (key == "ArcThickness")
        return readOrbNumber(*this, value, arcThickness), true;
    if (key == "ActivePositionTransitionTime")
        return readOrbNumber(*this, value, activePositionTransitionTime), true;
    if (key == "ArcShowHideTransitionTime")
        return readOrbNumber(*this, value, arcShowHideTransitionTime), true;
    if (key == "ArcShowHideTimeOffset")
        return readOrbNumber(*this, value, arcShowHideTimeOffset), true;
    if (key == "ActivePosition") {
        // The read starts from the current position, so any component the parser leaves untouched
        // keeps its value.
        zcore::Vec3 read = activePosition;
        vectorXYZFromJSON(value, read);
        activePosition = read;
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeOrbControl::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    setInstanceID(std::string());
    // The resting place is taken from the loaded layout, before any move to the active position
    // can change it. This happens even when there is no controller and the rest of the setup is
    // skipped.
    inactivePosition = transformation.position;
    auto live = controller.lock();
    if (!live)
        return;
    const std::string packageID = ZPProductManager::sharedManager()->menuPackageType + "+MagicOrbControl";
    if (auto package = live->loadOrGetResourcePackageInCacheForBaseResourceID(packageID)) {
        setSpriteMapResourceID(package->getLoadedSpriteResourceID());
        setSprite("Orb");
        setBaseResourceSpecification(package->getBaseResourceSpecification());
        package->setActiveSkinMode(true);
    } else {
        report("NodeOrbControl " + name + ": the package " + packageID + " cannot be had; the orb has no face");
    }
    // The height is what determineControlScale fits the orb into when the skin nests three or more
    // rings deep.
    controlSize = zcore::Size(1250.0f, 1250.0f);
    transformation.scale = zcore::Vec3(inactiveScale, inactiveScale, 1.0f);
    const auto camera = live->getTransform();
    const float viewWidth = camera ? camera->getWidth() : 0.0f;
    // Hardware pixels per view unit: a 2048 pixel screen over a view 1024 wide gives 2. With no
    // camera or a zero width the ratio keeps its default of 1, which avoids a division by zero.
    if (viewWidth != 0.0f)
        pixelsPerUnit = ZPOpenGLManager::sharedManager()->GetHardwareWidth() / viewWidth;
    if (auto liveParent = parent.lock()) {
        // The matrix is computed after the scale is set and before the touch node is made, because
        // the touch node takes its size from the orb's render bounding rect.
        transformation.calculateMatrixWithParentTransformation(liveParent->getTransformation());
        createOrUpdateTouchNode();
    }
}

void NodeOrbControl::render() { NodeBase::render(); }

// Counts how deep the zones nest, not how many there are. A zone without sub-zones gives 0; a root
// with zones "1" and "2", where only "2" has sub-zones of its own, gives 1 + max(0, 1) = 2.
int32_t NodeOrbControl::getNumRingsForSkinValue(const std::shared_ptr<ZoneSkinValue>& zone) const
{
    if (!zone || zone->subZones.empty())
        return 0;
    int32_t deepest = 0;
    for (const auto& [zoneName, sub] : zone->subZones)
        deepest = std::max(deepest, getNumRingsForSkinValue(sub));
    return 1 + deepest;
}

// Chooses the orb's scale from the ring depth of the root skin, whether or not the arcs exist yet.
// With one ring, activeScale 0.3, arcThickness 20 and a sprite height of 1000, the result is 0.3 -
// 40 / 300, about 0.167.
void NodeOrbControl::determineControlScale()
{
    const int32_t n = getNumRingsForSkinValue(rootSkinValue);
    const float h = NodeBase::lookUpSpriteSize(sprite, spriteMapResourceID).height * transformation.ppmScale;
    // Without a known orb sprite the rings cannot be measured against it.
    if (n == 0 || h <= 0.0f || activeScale == 0.0f)
        controlScale = activeScale;
    else if (n == 1)
        controlScale = activeScale - 2.0f * arcThickness / (h * activeScale);
    else if (n == 2)
        controlScale = activeScale - 4.0f * arcThickness / (h * activeScale);
    else
        controlScale = activeScale * controlSize.height / h * 0.333f;
}

// Half the drawn orb width plus the thickness of the rings, in the same measure as the bounding
// rect. A width of 300 with two rings of 20 gives 150 + 40 = 190.
float NodeOrbControl::getMaxControlRadiusWithRingCount(int ringCount) const
{
    const float w = getRenderBoundingRect().size.width;
    const float t = static_cast<float>(ringCount) * arcThickness;
    return t < 1.0f ? w / 2.0f : w / 2.0f + t;
}

float NodeOrbControl::getOrbRadius() const { return getRenderBoundingRect().size.width / 2.0f; }

void NodeOrbControl::createOrUpdateTouchNode()
{
    // The node is created once, at the bare orb's size; later calls only resize it.
    if (!touchNode) {
        const float w = getRenderBoundingRect().size.width;
        json data = json::object();
        data["TouchEvents"] = {{"All", "touchEvent"}};
        data["Width"] = w;
        data["Height"] = w;
        touchNode = ZPNodeFactory::createAndLoad<NodeTouch>("OrbTouch", weak_from_this(), data);
        if (touchNode) {
            touchNode->setIncludeInMaxBoundingRect(false);
            if (auto live = controller.lock())
                live->invalidateOrderAndPosition();
        }
    }
    determineControlScale();
    // The count comes from the arcs stored now, not from the skin's depth, so this has to run
    // again after rings are added or removed for the touch area to follow them.
    const float r = getMaxControlRadiusWithRingCount(static_cast<int>(rings.size()));
    if (touchNode) {
        touchNode->setNodeValue(json(2.0f * r), "Width");
        touchNode->setNodeValue(json(2.0f * r), "Height");
    }
}

std::vector<std::string> NodeOrbControl::orderedSubZoneNames(const ZoneSkinValue& zone)
{
    std::vector<std::string> names;
    names.reserve(zone.subZones.size());
    for (const auto& entry : zone.subZones)
        names.push_back(entry.first);
    // This order decides which slice of the ring each zone gets, so it must be the same on every
    // rebuild.
    std::sort(names.begin(), names.end(), zoneNameBefore);
    return names;
}

// Shares the angle range evenly among the sub-zones. Four zones over 0 to 360 get 90 each, the
// third running from 180 to 270. Passing an arc's own angles and the arc as parentArc keeps its
// sub-zones within its slice.
void NodeOrbControl::addArcsAtRing(int ring, std::shared_ptr<ZoneSkinValue> zone, float startAngle, float endAngle,
                                   std::shared_ptr<NodeArc> parentArc)
{
    if (!zone || zone->subZones.empty())
        return;
    const std::vector<std::string> names = orderedSubZoneNames(*zone);
    const float step = (endAngle - startAngle) / static_cast<float>(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const float start = startAngle + static_cast<float>(i) * step;
        const float end = start + step;
        std::vector<std::string> path = parentArc ? parentArc->zonePath : std::vector<std::string>();
        path.push_back(names[i]);
        // The arc is handed the zone object from the tree itself, not a copy, so changes made to
        // that zone reach the arc too.
        auto arc = addArcAtRing(ring, start, end, true, static_cast<float>(i) * arcShowHideTimeOffset,
                                zone->subZones.at(names[i]));
        if (!arc)
            continue;
        arc->parentArc = parentArc;
        arc->zonePath = path;
        // The selection carries over when the rings are rebuilt.
        if (selectedArc && selectedPath == path) {
            selectedArc = arc;
            arc->highlightMode = 3;
            arc->setIsSelected(true);
        }
    }
}

std::shared_ptr<NodeArc> NodeOrbControl::addArcAtRing(int ring, float startAngle, float endAngle, bool animate,
                                                      float timeOffset, std::shared_ptr<ZoneSkinValue> zone)
{
    ++pendingArcCount;
    // The bounding rect and arcThickness are divided by this to get the arc's own units. With a
    // width of 300, a thickness of 20 and 2 pixels per unit, ring 0 spans 75 to 85 and ring 1
    // spans 85 to 95.
    const float unit = pixelsPerUnit != 0.0f ? pixelsPerUnit : 1.0f;
    const float t = arcThickness / unit;
    const float r = getRenderBoundingRect().size.width * 0.5f / unit + static_cast<float>(ring) * t;
    json data = json::object();
    data["MinRadius"] = r;
    data["MaxRadius"] = r + t;
    data["MinAngle"] = startAngle;
    data["MaxAngle"] = endAngle;
    // Each ring lies 5 layers below the one inside it: ring 0 at -50, ring 1 at -55.
    data["LayerField"] = -5 * ring - 50;
    auto arc = ZPNodeFactory::createAndLoad<NodeArc>("Arc", weak_from_this(), data);
    if (!arc)
        return nullptr;
    arc->ring = ring;
    arc->zoneSkin = std::move(zone);
    arc->delegate = std::static_pointer_cast<NodeOrbControl>(shared_from_this());
    if (animate) {
        arc->getTransformation().scale = zcore::Vec3(0.1f, 0.1f, 1.0f);
        // The offset lengthens the animation and does not delay its start. With the defaults 0.3
        // and 0.7, the third arc of a ring takes 0.3 + 1.4 = 1.7.
        arc->runScaleToActiveActionWithDuration(arcShowHideTransitionTime + timeOffset);
    }
    storeArc(arc, ring);
    if (auto live = controller.lock())
        live->invalidateOrderAndPosition();
    return arc;
}

void NodeOrbControl::storeArc(std::shared_ptr<NodeArc> arc, int ring)
{
    if (ring < 0)
        return;
    // Grows the list until the index exists, so an arc may be stored on an outer ring before the
    // inner ones have arcs.
    while (rings.size() < static_cast<std::size_t>(ring) + 1)
        rings.emplace_back();
    rings[static_cast<std::size_t>(ring)].push_back(std::move(arc));
}

void NodeOrbControl::removeArc(std::shared_ptr<NodeArc> arc)
{
    for (std::size_t r = 0; r < rings.size(); ++r) {
        auto& ring = rings[r];
        auto found = std::find(ring.begin(), ring.end(), arc);
        if (found == ring.end())
            continue;
        arc->setParent(std::weak_ptr<NodeBase>());
        ring.erase(found);
        // An emptied ring is erased, which lowers rings.size() and with it the radius used for the
        // touch area. The loop returns right after, so the shifted indices are not walked.
        if (ring.empty())
            rings.erase(rings.begin() + static_cast<std::ptrdiff_t>(r));
        return;
    }
}

void NodeOrbControl::removeAllArcs()
{
    // Clearing the list alone would leave the arcs with their parent link, so each is detached
    // first.
    for (auto& ring : rings)
        for (auto& arc : ring)
            arc->setParent(std::weak_ptr<NodeBase>());
    rings.clear();
}

// An empty path reaches the root, which may be null. On failure reached is left as it was. For the
// path "2", "5" the trail holds the root and then zone "2", so its last entry is the direct parent
// of the zone reached.
bool NodeOrbControl::walkPath(const std::vector<std::string>& path, std::shared_ptr<ZoneSkinValue>& reached,
                              std::vector<std::shared_ptr<ZoneSkinValue>>* trail)
{
    std::shared_ptr<ZoneSkinValue> current = rootSkinValue;
    for (const std::string& zoneName : path) {
        if (!current)
            return false;
        if (trail)
            trail->push_back(current);
        auto found = current->subZones.find(zoneName);
        if (found == current->subZones.end() || !found->second)
            return false;
        current = found->second;
    }
    reached = current;
    return true;
}

// Returns the live object, so changing it changes the orb's skin; getSelectedSkinValue gives a
// copy instead. A missing root is created here, and a path that no longer fits the tree is
// reported and falls back to the root.
std::shared_ptr<ZoneSkinValue> NodeOrbControl::getNonCopiedSlectedSkinValue()
{
    if (!rootSkinValue)
        rootSkinValue = std::make_shared<ZoneSkinValue>();
    if (selectedArc && !selectedPath.empty()) {
        std::shared_ptr<ZoneSkinValue> reached;
        if (walkPath(selectedPath, reached, nullptr))
            return reached;
        report("Illeagal Skin path in orb");
    }
    return rootSkinValue;
}

std::shared_ptr<ZoneSkinValue> NodeOrbControl::getSelectedSkinValue()
{
    auto selected = getNonCopiedSlectedSkinValue();
    return selected ? selected->deepCopy() : nullptr;
}

// Null means that nothing is selected, since the root has no parent. A path of one name has the
// root as its parent and needs no walk.
std::shared_ptr<ZoneSkinValue> NodeOrbControl::getNonCopiedSlectedParentsSkinValue()
{
    if (!selectedArc || selectedPath.empty())
        return nullptr;
    if (selectedPath.size() == 1)
        return rootSkinValue;
    std::shared_ptr<ZoneSkinValue> reached;
    std::vector<std::shared_ptr<ZoneSkinValue>> trail;
    if (walkPath(selectedPath, reached, &trail) && !trail.empty())
        return trail.back();
    report("Bad Zone Path in Orb");
    return rootSkinValue;
}

std::shared_ptr<ZoneSkinValue> NodeOrbControl::getSelectedParentsSkinValue()
{
    auto parentZone = getNonCopiedSlectedParentsSkinValue();
    return parentZone ? parentZone->deepCopy() : nullptr;
}

std::shared_ptr<ZoneSkinValue> NodeOrbControl::getRootSkinValue() const
{
    return rootSkinValue ? rootSkinValue->deepCopy() : nullptr;
}

void NodeOrbControl::clearSelected()
{
    if (selectedArc)
        selectedArc->setIsSelected(false);
    // Only the arc is let go; selectedPath keeps its last value, so whether something is selected
    // is told by selectedArc, not by the path.
    selectedArc.reset();
}

void NodeOrbControl::setArc(std::shared_ptr<NodeArc> arc, std::vector<std::string>& path,
                            std::shared_ptr<ZoneSkinValue> value, bool keepArcs)
{
    std::shared_ptr<ZoneSkinValue> reached;
    std::vector<std::shared_ptr<ZoneSkinValue>> trail;
    // Everything is checked before the first change, so a bad path leaves both the arc and the
    // tree as they were.
    if (!arc || !value || path.empty() || !walkPath(path, reached, &trail) || trail.empty()) {
        report("Invalid zone path in skin orb. Aborting");
        return;
    }
    const bool pattern = value->type == ZoneSkinType::Pattern;
    // A pattern is not accepted on ring 2, and the call ends without a report.
    if (pattern && arc->ring == 2)
        return;
    // Replacing a pattern with another type hides the arcs even when keepArcs is set. The old type
    // has to be read here, before zoneSkin is overwritten below.
    if (selectedPath.size() == 1 && arc->zoneSkin && arc->zoneSkin->type == ZoneSkinType::Pattern && !pattern)
        arcState = Hiding;
    // The copy separates the tree from the caller's object. The arc and the parent zone must share
    // this one copy, or later edits through one would not show in the other.
    auto copy = value->deepCopy();
    arc->zoneSkin = copy;
    trail.back()->subZones[path.back()] = copy;
    if (selectedPath.size() == 2 && arc->parentArc)
        arc->parentArc->refreshTexture();
    if (pattern && !keepArcs)
        arcState = Hiding;
}

void NodeOrbControl::setSelectedSkinValueTo(std::shared_ptr<ZoneSkinValue> value, bool keepArcs)
{
    if (!selectedArc || selectedPath.empty()) {
        // The root takes the caller's object itself, whereas a selected zone gets a deep copy in
        // setArc.
        rootSkinValue = std::move(value);
        if (!keepArcs)
            arcState = Hiding;
    } else {
        setArc(selectedArc, selectedPath, std::move(value), keepArcs);
    }
    if (!controller.expired()) {
        renderOrbFace();
        updateDelegateWithInfo();
    }
}

void NodeOrbControl::setSelectedParentSkinValueTo(std::shared_ptr<ZoneSkinValue> value, bool keepArcs)
{
    if (!selectedArc)
        return;
    if (selectedPath.size() == 1) {
        rootSkinValue = std::move(value);
        if (!keepArcs)
            arcState = Hiding;
    } else if (!selectedPath.empty()) {
        // Dropping the last name gives the parent's path: "2", "5" becomes "2", and the value goes
        // to the arc that owns the selected one.
        std::vector<std::string> parentPath(selectedPath.begin(), selectedPath.end() - 1);
        setArc(selectedArc->parentArc, parentPath, std::move(value), keepArcs);
    }
    if (!controller.expired()) {
        renderOrbFace();
        updateDelegateWithInfo();
    }
}

// Neither repaints the face nor tells the delegate; refreshOrbAndArcColors does the painting.
void NodeOrbControl::setOrbToSkinValue(std::shared_ptr<ZoneSkinValue> value, bool keepArcs)
{
    rootSkinValue = std::move(value);
    if (!keepArcs)
        arcState = Hiding;
}

void NodeOrbControl::renderOrbFace()
{
    auto live = controller.lock();
    if (!live || !baseResourceSpecification)
        return;
    auto package = live->loadOrGetResourcePackageInCacheForBaseResourceID(baseResourceSpecification->getBaseResourceID());
    if (!package)
        return;
    json skin = json::object();
    skin["V"] = 1;
    skin["Z"] = json::object();
    // A missing root is painted as an empty zone rather than skipped, so the face does not keep
    // the previous skin.
    skin["Z"]["16"] = rootSkinValue ? rootSkinValue->flatten() : json::object();
    package->setCurrentlyDisplayedSkin(skin);
}

void NodeOrbControl::setRootAlphaTo(float alpha)
{
    // Without a controller the value itself is not stored either. setRootGlossTo follows the same
    // rule.
    if (controller.expired())
        return;
    if (!rootSkinValue)
        rootSkinValue = std::make_shared<ZoneSkinValue>();
    rootSkinValue->alpha = alpha;
    renderOrbFace();
}

void NodeOrbControl::setRootGlossTo(float gloss)
{
    if (controller.expired())
        return;
    if (!rootSkinValue)
        rootSkinValue = std::make_shared<ZoneSkinValue>();
    rootSkinValue->shine = gloss;
    renderOrbFace();
}

void NodeOrbControl::refreshArcTextures()
{
    for (auto& ring : rings)
        for (auto& arc : ring)
            arc->refreshTexture();
}

void NodeOrbControl::refreshOrbAndArcColors()
{
    if (controller.expired())
        return;
    renderOrbFace();
    refreshArcTextures();
}

void NodeOrbControl::refreshSelectedPositionRender()
{
    // At depth two the parent arc is refreshed as well, just as setArc does after replacing a zone
    // there.
    if (selectedPath.size() == 2 && selectedArc && selectedArc->parentArc)
        selectedArc->parentArc->refreshTexture();
    if (selectedArc)
        selectedArc->refreshTexture();
    if (!controller.expired())
        renderOrbFace();
}

void NodeOrbControl::updateDelegateWithInfo()
{
    auto receiver = delegate.lock();
    if (!receiver)
        return;
    // The receiver gets the live zone, not a copy. It is told the root with an empty path when no
    // arc is selected, whatever selectedPath still holds.
    if (selectedArc)
        receiver->orbSelectionChanged(selectedArc->zoneSkin, selectedPath);
    else
        receiver->orbSelectionChanged(rootSkinValue, std::vector<std::string>());
}
