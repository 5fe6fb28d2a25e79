/*
 * Builds rings of nodes from layout templates at cluster load and turns them with the game time.
 * Each ring gets a parent node, and for each place around it a seeded draw picks a template entry
 * and shifts its radius and angle, so the same seed and layout give the same arrangement. Nested
 * entries are built by two methods that call each other down to a depth limit. Every node passes
 * through spawn, which holds one budget for all rings together.
 */
#include "GunParts/NodeRingSpawn.h"

#include <cmath>

#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Platform/ZPProductNodeFactoryBase.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"

namespace ring_spawn_detail {
const char* const kRingKeys[] = {"Speed", "Templates", "Radius", "RadiusNoise", "Subdivisions", "SubdivisionNoise"};

// A number of the ring, or NaN when the value is none.
double ringNumber(const nlohmann::json& ring, const char* key)
{
    // The ring is const, so reading a key it lacks is not allowed; buildRing checks that every key
    // is present before it calls this.
    const nlohmann::json& value = ring[key];
    return value.is_number() ? value.get<double>() : NAN;
}

// The truncation of |value| to 32 unsigned bits, wrapping as integer arithmetic does.
std::uint32_t wrappedMagnitude(float value)
{
    // The remainder is taken first because converting a float beyond the integer's range is
    // undefined. A radius of -250.7 gives 250.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::fmod(std::fabs(value), 4294967296.0)));
}

// obj[key] as an object, replacing a value of another kind.
nlohmann::json& objectMember(nlohmann::json& obj, const char* key)
{
    // A missing key is inserted here as null, which the test below then turns into an empty
    // object.
    nlohmann::json& member = obj[key];
    if (!member.is_object())
        member = nlohmann::json::object();
    return member;
}
} // namespace ring_spawn_detail

std::size_t NodeRingSpawn::maxSpawnedNodes()
{
    return ZPResourcePackage::kMaxClusterNodes;
}

int NodeRingSpawn::maxTemplateDepth()
{
    return ZPResourcePackage::kMaxClusterDepth;
}

bool NodeRingSpawn::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    if (key == "NodeTemplates") {
        // Only stored: building waits for onClusterLoaded, so the order of the two keys in the
        // layout does not matter.
        nodeTemplates = value;
        return true;
    }
    if (key == "Rings") {
        rings = value;
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeRingSpawn::onClusterLoaded()
{
    // Must come before the rings are built, since each place's draws start from the seed.
    if (std::shared_ptr<ZPNodeController> controller = getController().lock())
        seed = controller->getRandomSeed();
    if (!rings.is_array()) {
        report("Rings must be an array");
    } else {
        for (const nlohmann::json& ring : rings)
            buildRing(ring);
    }
    NodeBase::onClusterLoaded();
}

void NodeRingSpawn::buildRing(const nlohmann::json& ring)
{
    using namespace ring_spawn_detail;
    bool complete = true;
    // The loop runs on after a failure so that one load reports every missing field. The number
    // check waits for the second loop, which may then read all the keys.
    for (const char* key : kRingKeys) {
        if (!ring.is_object() || !ring.contains(key)) {
            report(std::string("Skipping Ring due to missing field ") + key);
            complete = false;
        }
    }
    if (!complete)
        return;
    for (const char* key : kRingKeys) {
        if (std::string(key) != "Templates" && !std::isfinite(ringNumber(ring, key))) {
            report(std::string("Skipping Ring due to invalid field ") + key);
            complete = false;
        }
    }
    if (!complete)
        return;

    const float speed = static_cast<float>(ringNumber(ring, "Speed"));
    const float radius = static_cast<float>(ringNumber(ring, "Radius"));
    const float radiusNoise = static_cast<float>(ringNumber(ring, "RadiusNoise"));
    const float subdivisionNoise = static_cast<float>(ringNumber(ring, "SubdivisionNoise"));
    // Stays a double until it has been compared with the limit, as a huge count would not fit an
    // int. 3.9 gives 3 places; anything below 1 gives a ring node without items.
    const double count = std::trunc(ringNumber(ring, "Subdivisions"));
    const nlohmann::json& templates = ring["Templates"];

    std::shared_ptr<NodeBase> ringNode = spawn("root_child", shared_from_this(), nlohmann::json::object(), false);
    if (!ringNode)
        return;

    int n = 0;
    if (count > static_cast<double>(maxSpawnedNodes())) {
        report("NodeRingSpawn: Subdivisions " + std::to_string(count) + " is above the limit of " +
               std::to_string(maxSpawnedNodes()) + "; the ring keeps that many items.");
        n = static_cast<int>(maxSpawnedNodes());
    } else if (count >= 1.0) {
        n = static_cast<int>(count);
    }
    if (n >= 1) {
        // A full turn in radians shared out evenly: 4 places lie 90 degrees apart before noise.
        const float step = 6.2831855f / static_cast<float>(n);
        const std::size_t size = templates.is_array() ? templates.size() : 0;
        for (int i = 0; i < n; ++i) {
            // Unsigned, so the sum may wrap without harm. The offsets 0, 10 and 2 below give the
            // angle, the radius and the template separate draws.
            const std::uint32_t base = wrappedMagnitude(radius) + static_cast<std::uint32_t>(i) + seed;
            const float e = static_cast<float>(ZPMath::randSeededFloat(base)) - 0.5f;
            const float f = static_cast<float>(ZPMath::randSeededFloat(base + 10u)) - 0.5f;
            const double g = ZPMath::randSeededFloat(base + 2u);
            // Truncation turns the draw into an index: 0.6 with 4 templates gives 2.4, so entry 2.
            // An index outside the list, or an empty list, yields a null entry, and the place
            // stays empty without a report.
            const std::size_t index = static_cast<std::size_t>(g * static_cast<double>(size));
            const nlohmann::json entry = index < size ? templates[index] : nlohmann::json();
            // The noise is a share of the radius: radius 200, noise 0.1 and a shifted draw of 0.25
            // give 205.
            const float itemRadius = radius * radiusNoise * f + radius;
            // The noise is a share of the step: with 90 degree steps, noise 0.5 and a shifted draw
            // of 0.2 move the item by 9 degrees.
            const float angle = step * static_cast<float>(i) + step * e * subdivisionNoise;
            placeEntry(entry, itemRadius, angle, ringNode);
        }
    }
    // Both lists grow together, as advanceByTime pairs node and speed by index.
    ringNodes.push_back(ringNode);
    ringSpeeds.push_back(speed);
}

// The result points into nodeTemplates and holds only while that value is not replaced. The
// caller's prefix words the report for an unknown name.
const nlohmann::json* NodeRingSpawn::findTemplate(const std::string& name, const std::string& missingPrefix) const
{
    if (nodeTemplates.is_object()) {
        const auto found = nodeTemplates.find(name);
        if (found != nodeTemplates.end())
            return &*found;
    }
    report(missingPrefix + name);
    return nullptr;
}

// An entry is an array whose first element names the template of the node itself; the later ones
// describe its children. A null or empty entry is skipped silently.
const nlohmann::json* NodeRingSpawn::firstTemplate(const nlohmann::json& entry) const
{
    if (!entry.is_array() || entry.empty())
        return nullptr;
    if (!entry.front().is_string()) {
        report("Expected string as a template");
        return nullptr;
    }
    return findTemplate(entry.front().get<std::string>(), "Failed to find template ");
}

void NodeRingSpawn::placeEntry(const nlohmann::json& entry, float radius, float angle,
                               const std::shared_ptr<NodeBase>& ring)
{
    const nlohmann::json* found = firstTemplate(entry);
    if (!found)
        return;
    // A copy, because each place writes its own position into the data while the template serves
    // many places.
    nlohmann::json data = found->is_object() ? *found : nlohmann::json::object();
    nlohmann::json& transformation = ring_spawn_detail::objectMember(data, "Transformation");
    nlohmann::json& position = ring_spawn_detail::objectMember(transformation, "Position");
    // Angle 0 lies on the positive Z axis and a quarter turn on the positive X axis. The rotation
    // below takes the same angle in degrees, so each item turns with its place.
    position["X"] = std::sin(angle) * radius;
    position["Z"] = std::cos(angle) * radius;
    ring_spawn_detail::objectMember(transformation, "Rotation")["Y"] = angle * 180.0f / 3.1415927f;
    // The farther out an item lies, the lower its value: radius 205 gives -205.
    data["LayerField"] = -std::fabs(radius);
    if (std::shared_ptr<NodeBase> root = spawn("root", ring, data, false))
        buildLaterElements(entry, root, 0, {"branch", "Failed to find template ", "Template name should be string!"});
}

void NodeRingSpawn::buildSubBranch(const nlohmann::json& entry, const std::shared_ptr<NodeBase>& parent, int depth)
{
    // Bounds the recursion with buildLaterElements. An array directly inside a ring's entry has
    // depth 1.
    if (depth > maxTemplateDepth()) {
        report("NodeRingSpawn: Template entries nest deeper than " + std::to_string(maxTemplateDepth()) +
               " levels; the deeper ones are skipped.");
        return;
    }
    const nlohmann::json* found = firstTemplate(entry);
    if (!found)
        return;
    // For a template that is not an object, end() only fills the variable; the next line tests the
    // kind again before it looks at the type.
    const auto type = found->is_object() ? found->find("Type") : found->end();
    const bool isTarget = found->is_object() && type != found->end() && *type == "Target";
    if (std::shared_ptr<NodeBase> subRoot = spawn(isTarget ? "sub_root" : "sub_node", parent, *found, isTarget))
        buildLaterElements(entry, subRoot, depth, {"sub_branch", "Missing Template ", "Template should be string"});
}

// Expects an entry that firstTemplate accepted, hence the start at 1. For ["A", "B", ["C", "D"]]
// the parent is the node of A; B becomes its child without children, and C becomes a child that
// has D below it.
void NodeRingSpawn::buildLaterElements(const nlohmann::json& entry, const std::shared_ptr<NodeBase>& parent, int depth,
                                       const BranchWords& words)
{
    for (std::size_t k = 1; k < entry.size(); ++k) {
        const nlohmann::json& element = entry[k];
        if (element.is_string()) {
            if (const nlohmann::json* branch = findTemplate(element.get<std::string>(), words.missingPrefix))
                spawn(words.name, parent, *branch, false);
        } else if (element.is_array()) {
            buildSubBranch(element, parent, depth + 1);
        } else {
            report(words.notText);
        }
    }
}

std::shared_ptr<NodeBase> NodeRingSpawn::spawn(const std::string& name, const std::shared_ptr<NodeBase>& parent,
                                               const nlohmann::json& data, bool asTarget)
{
    // Ring nodes count as well as items. The report is given once, since each later request would
    // end here too.
    if (spawnedNodes >= maxSpawnedNodes()) {
        if (!budgetReported)
            report("NodeRingSpawn: More than " + std::to_string(maxSpawnedNodes()) +
                   " nodes would be built; the rest of the rings is skipped.");
        budgetReported = true;
        return nullptr;
    }
    // Counted before the attempt, so a node that fails to build also uses up budget.
    ++spawnedNodes;
    if (!asTarget)
        return ZPNodeFactory::createAndLoad<NodeBase>(name, parent, data);
    // Targets belong to the range, above the gun parts: the game's factory builds them.
    ZPProductNodeFactoryBase* factory = ZPProductNodeFactoryBase::sharedManagerIfInstalled();
    if (!factory) {
        ZPLogMessage("NodeRingSpawn: no product node factory is installed; the target \"" + name +
                     "\" is not built.");
        return nullptr;
    }
    std::shared_ptr<NodeBase> node = factory->createNode(
        "Target", data, name, parent->getBaseResourceSpecification(), parent->getSpriteMapResourceID(),
        parent->getClusterID(), parent);
    // A node from this factory is told here that its cluster is loaded; the other path leaves
    // loading to createAndLoad.
    if (node)
        node->onClusterLoaded();
    return node;
}

void NodeRingSpawn::advanceByTime(float seconds)
{
    if (std::shared_ptr<ZPNodeController> controller = getController().lock()) {
        const float t = controller->getGameTime();
        // Computed from the total time rather than added up per step, so uneven frames cause no
        // drift: speed 10 at time 3 gives 30.
        for (std::size_t k = 0; k < ringNodes.size() && k < ringSpeeds.size(); ++k)
            ringNodes[k]->getTransformation().rotation.y = t * ringSpeeds[k];
    }
    NodeBase::advanceByTime(seconds);
}
