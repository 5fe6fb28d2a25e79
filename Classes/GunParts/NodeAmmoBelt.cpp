/*
 * Keeps an ammo belt as two lists of components, shells ordered from the front and links from
 * oldest to newest, and turns each advance into tweens that slide them along. setupWithParent
 * scales the recoil fields and onClusterLoaded later builds the shells from them, so the set-up
 * has to come first. advanceBelt, addLink and the reset methods only add to componentActions;
 * positions and colours change when those tweens are stepped. Each component's unique name is the
 * key of its oscillator, so a component and its oscillator have to be dropped together.
 */
#include "GunParts/NodeAmmoBelt.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "GunParts/GunRecoilScale.h"
#include "GunParts/NodeMagazine.h"
#include "SceneGraph/NodeRenderProxy.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "ObjectStore/ZPBaseResourceInfo.h"

namespace node_ammo_belt_detail {
// The float layout keys and the fields they set; every one is also reported back.
struct BeltFloatKey {
    const char* key;
    // A pointer to member instead of an address, so that one static table serves every belt
    // object.
    float NodeAmmoBelt::*field;
};

// Element count of a list value (0 for null or anything that is not a list).
int listSize(const nlohmann::json& list)
{
    // The size is capped at the largest int before the cast, so the count can't turn negative.
    return list.is_array() ? static_cast<int>(std::min<std::size_t>(list.size(), std::numeric_limits<int>::max())) : 0;
}

// Besides NaN and infinity this refuses magnitudes a float can't hold, because setNodeValue reads
// the accepted value as a float. For example, 1e39 is finite as a double but is refused.
bool finiteNumber(const nlohmann::json& value)
{
    return value.is_number() && std::isfinite(value.get<double>()) &&
           std::fabs(value.get<double>()) <= static_cast<double>(std::numeric_limits<float>::max());
}

// An integer layout value cut towards zero; false for anything else.
bool beltInteger(const nlohmann::json& value, int& out)
{
    // The limit of 1e9 keeps the cast below within the range of int. 2.9 becomes 2 and -2.9
    // becomes -2; on refusal out is left untouched.
    if (!value.is_number() || !std::isfinite(value.get<double>()) || std::fabs(value.get<double>()) > 1e9)
        return false;
    out = static_cast<int>(value.get<double>());
    return true;
}

// A list of sprite names; false when it is not a list of texts.
bool nameList(const nlohmann::json& value, std::vector<std::string>& out)
{
    if (!value.is_array())
        return false;
    // All names are checked before out is cleared, so a list with one bad entry leaves the
    // previous names in place.
    for (const auto& name : value) {
        if (!name.is_string())
            return false;
    }
    out.clear();
    for (const auto& name : value)
        out.push_back(name.get<std::string>());
    return true;
}

// The x (element 0, member "X") and z (element 2, member "Z") of an initial position; false
// for a form that is neither a list nor an object. Missing or non-numeric parts count as 0.
bool positionXZ(const nlohmann::json& p, float& x, float& z)
{
    const auto number = [](const nlohmann::json& v) { return v.is_number() ? v.get<float>() : 0.0f; };
    x = 0.0f;
    z = 0.0f;
    if (p.is_array()) {
        if (!p.empty())
            x = number(p[0]);
        // z needs three elements: [4, 7] gives x = 4 and z = 0, while [4, 7, 9] gives x = 4 and z
        // = 9.
        if (p.size() >= 3)
            z = number(p[2]);
        return true;
    }
    if (p.is_object()) {
        if (p.contains("X"))
            x = number(p["X"]);
        if (p.contains("Z"))
            z = number(p["Z"]);
        return true;
    }
    return false;
}

// The comparison is exact, without a tolerance. A tween uses it to decide whether it has to write
// a position at all.
bool differs(const zcore::Vec3& a, const zcore::Vec3& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

bool differs(const zcore::Vec4& a, const zcore::Vec4& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
}

// The colour that components return to when they leave the range of the initial colour list.
const zcore::Vec4 kOpaqueWhite(1.0f, 1.0f, 1.0f, 1.0f);
} // namespace node_ammo_belt_detail

// ---- tween ----

void AmmoBeltComponentAction::step(float dt)
{
    // The tween shares ownership of its component, so a shell or link that has already left the
    // belt stays valid until its tween is gone.
    if (!component)
        return;
    // The start is read again at the first step, not taken from when the tween was built, so
    // changes made to the component in between do not cause a jump.
    if (elapsed == 0.0f) {
        startPosition = component->transformation.position;
        startColour = component->colour;
    }
    // With a duration of 0.2, a first step of 0.05 gives f = 0.25, a quarter of the way. Past the
    // end, f exceeds 1 and the end value is used exactly, so there is no overshoot.
    elapsed += dt;
    // A zero duration jumps to the end rather than dividing by zero.
    const float f = duration > 0.0f ? elapsed / duration : 1.0f;
    // Position and colour are handled separately. One whose start equals its end is not written,
    // which leaves it free for others to change.
    if (node_ammo_belt_detail::differs(startPosition, endPosition))
        component->transformation.position =
            f >= 1.0f ? endPosition : startPosition + (endPosition - startPosition) * f;
    if (node_ammo_belt_detail::differs(startColour, endColour)) {
        if (f >= 1.0f) {
            component->colour = endColour;
        } else {
            const zcore::Vec4& a = startColour;
            const zcore::Vec4& b = endColour;
            component->colour = zcore::Vec4(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f,
                                            a.w + (b.w - a.w) * f);
        }
    }
}

// ---- layout keys ----

float* NodeAmmoBelt::floatField(const std::string& key)
{
    // Forwards to the const overload so the lookup exists once. Casting the const away is valid
    // here because this object is not const.
    return const_cast<float*>(static_cast<const NodeAmmoBelt*>(this)->floatField(key));
}

const float* NodeAmmoBelt::floatField(const std::string& key) const
{
    // One table for reading and reporting, so the two cannot drift apart.
    static const node_ammo_belt_detail::BeltFloatKey keys[] = {
        {"AnimateBeltInDuration", &NodeAmmoBelt::animateBeltInDuration},
        {"AnimateBeltOutDuration", &NodeAmmoBelt::animateBeltOutDuration},
        {"AmmoBeltComponentActionDuration", &NodeAmmoBelt::componentActionDuration},
        {"ShellRecoilMax", &NodeAmmoBelt::shellRecoilMax},
        {"ShellRecoilBaseAmplitude", &NodeAmmoBelt::shellRecoilBaseAmplitude},
        {"ShellRecoilDecayFactor", &NodeAmmoBelt::shellRecoilDecayFactor},
        {"ShellRecoilOscillationFrequency", &NodeAmmoBelt::shellRecoilOscillationFrequency},
        {"ShellRecoilPhaseShift", &NodeAmmoBelt::shellRecoilPhaseShift},
        {"ShellPhysicsTimeInterval", &NodeAmmoBelt::shellPhysicsTimeInterval},
        {"ShellPhysicsInitialShellDampingFactor", &NodeAmmoBelt::shellPhysicsInitialShellDampingFactor},
        {"LinkRecoilMax", &NodeAmmoBelt::linkRecoilMax},
        {"LinkRecoilBaseAmplitude", &NodeAmmoBelt::linkRecoilBaseAmplitude},
        {"LinkRecoilDecayFactor", &NodeAmmoBelt::linkRecoilDecayFactor},
        {"LinkRecoilOscillationFrequency", &NodeAmmoBelt::linkRecoilOscillationFrequency},
        {"LinkRecoilPhaseShift", &NodeAmmoBelt::linkRecoilPhaseShift},
        {"LinkPhysicsInitialLinkDampingFactor", &NodeAmmoBelt::linkPhysicsInitialLinkDampingFactor},
        {"SubsequentShellY", &NodeAmmoBelt::subsequentShellY},
        {"SubsequentShellYOffset", &NodeAmmoBelt::subsequentShellYOffset},
        {"SubsequentLinkY", &NodeAmmoBelt::subsequentLinkY},
        {"SubsequentLinkYOffset", &NodeAmmoBelt::subsequentLinkYOffset},
        {"LinksLayerField", &NodeAmmoBelt::linksLayerField},
        {"SubsequentShellLayerField", &NodeAmmoBelt::subsequentShellLayerField},
    };
    // A linear search by exact key. No match gives null, which the callers take as the sign to
    // hand the key to NodeBase.
    for (const auto& entry : keys) {
        if (key == entry.key)
            return &(this->*entry.field);
    }
    return nullptr;
}

nlohmann::json NodeAmmoBelt::getJSONValueForKey(const std::string& key) const
{
    // Reports the live fields. After setupWithParent the four recoil strengths therefore come back
    // scaled, not as the layout wrote them.
    if (key == "MaxShellsToGenerate")
        return maxShellsToGenerate;
    if (const float* field = floatField(key))
        return *field;
    return NodeBase::getJSONValueForKey(key);
}

// True means that the key was recognised, not that the value was stored. A refused value is
// reported, the old one stays, and NodeBase is not asked about that key.
bool NodeAmmoBelt::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    const auto refuse = [&key]() {
        report("NodeAmmoBelt setNodeValue: Invalid value for key " + key + ".");
        return true;
    };
    // LinkRecoilMax is also in the float table, so this branch has to come first to cut it to a
    // whole number: 3.7 is stored as 3.
    if (key == "MaxShellsToGenerate" || key == "LinkRecoilMax") {
        int number = 0;
        if (!node_ammo_belt_detail::beltInteger(value, number))
            return refuse();
        if (key == "MaxShellsToGenerate")
            maxShellsToGenerate = number;
        else
            linkRecoilMax = static_cast<float>(number);
        return true;
    }
    if (float* field = floatField(key)) {
        if (!node_ammo_belt_detail::finiteNumber(value))
            return refuse();
        *field = value.get<float>();
        return true;
    }
    if (key == "BeltType" || key == "LinkMapResourceID") {
        if (!value.is_string())
            return refuse();
        if (key == "BeltType")
            setBeltType(value.get<std::string>());
        else
            linkMapResourceID = value.get<std::string>();
        return true;
    }
    std::vector<std::string>* frameList = key == "RippleFrames"        ? &rippleFrames
                                          : key == "LinkRippleFrames"  ? &linkRippleFrames
                                          : key == "InitialShellFrames" ? &initialShellFrames
                                          : key == "InitialLinkFrames" ? &initialLinkFrames
                                                                       : nullptr;
    if (frameList) {
        if (!node_ammo_belt_detail::nameList(value, *frameList))
            return refuse();
        return true;
    }
    // These lists are stored as raw JSON and their elements are read only when a component is
    // placed, so a malformed entry is not noticed here.
    nlohmann::json* list = key == "InitialShellPositions"  ? &initialShellPositions
                           : key == "InitialShellColors"   ? &initialShellColors
                           : key == "InitialLinkPositions" ? &initialLinkPositions
                           : key == "InitialLinkColors"    ? &initialLinkColors
                                                           : nullptr;
    if (list) {
        // Element i belongs to component i: only a list (or null, for none) can say that.
        if (!value.is_array() && !value.is_null())
            return refuse();
        *list = value;
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeAmmoBelt::setBeltType(const std::string& text)
{
    // Empty text selects Disintegrating, while unrecognised text is reported and leaves the
    // current type unchanged.
    if (text.empty() || text == "Disintegrating")
        beltType = AmmoBeltType::Disintegrating;
    else if (text == "NonDisintegrating")
        beltType = AmmoBeltType::NonDisintegrating;
    else
        report("NodeAmmoBelt setBeltType: Unrecognized belt type.");
}

// ---- set-up ----

void NodeAmmoBelt::setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parentNode)
{
    // The base set-up runs first, so the link map ID and the scaled recoil values written below
    // are the ones that remain.
    NodeBase::setupWithParent(description, parentNode);
    std::shared_ptr<ZPNodeController> live = controller.lock();
    if (live && description.is_object() && description.contains("LinkMapResourceID") &&
        description["LinkMapResourceID"].is_string()) {
        const std::string resourceID = description["LinkMapResourceID"].get<std::string>();
        if (std::shared_ptr<ZPResourcePackage> package = live->loadOrGetResourcePackageInCacheForBaseResourceID(resourceID)) {
            // Links can be drawn at another pixel density than shells, so the density of their
            // package is kept for addLink.
            if (std::shared_ptr<ZPBaseResourceInfo> info = package->getBaseResourceSpecification())
                linkPixelsPerMillimeter = info->getPixelsPerMillimeter();
            // Replaces the ID with the one the package reports for its sprites. onClusterLoaded
            // creates a links proxy only when this is not empty.
            linkMapResourceID = package->getLoadedSpriteResourceID();
        } else {
            report("NodeAmmoBelt setupWithParent: Failed to load package for LinkMapBaseResourceID" + resourceID + ".");
        }
    }
    // Unlike the frame and the charm, the belt takes an absent setting as 0: nothing sways.
    const double scale = horizontalRecoilScale(0.0);
    // Scales the fields in place, so running this twice without setting them again would apply the
    // factor twice. A setting of 0.25 gives a factor of 0.5 and turns a maximum of 8 into 4.
    // Oscillators copy these values when they are created, so this has to happen before the first
    // shell exists.
    for (float* field : {&shellRecoilMax, &shellRecoilBaseAmplitude, &linkRecoilMax, &linkRecoilBaseAmplitude})
        *field = static_cast<float>(static_cast<double>(*field) * scale);
}

void NodeAmmoBelt::overrideDefaults()
{
    setIncludeInMaxBoundingRect(false);
}

// Creates a helper node that points back at the belt, under the belt's own name plus the suffix.
// The result is null when the factory creates nothing.
std::shared_ptr<NodeRenderProxy> NodeAmmoBelt::createRenderProxy(const std::string& suffix, float layer)
{
    nlohmann::json data = nlohmann::json::object();
    data["LayerField"] = layer;
    auto proxy = ZPNodeFactory::createAndLoad<NodeRenderProxy>(getName() + suffix, weak_from_this(), data);
    // The proxy refers to the belt weakly, so the two do not keep each other alive.
    if (proxy)
        proxy->setProxiedNode(weak_from_this());
    return proxy;
}

void NodeAmmoBelt::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    if (!linkMapResourceID.empty())
        linksRenderProxy = createRenderProxy("_LinksRenderProxy", linksLayerField);
    // A layer of 0 means that the later shells get no proxy of their own.
    if (subsequentShellLayerField != 0.0f)
        subsequentShellRenderProxy = createRenderProxy("_SubsequentShellRenderProxy", subsequentShellLayerField);
    // A magazine that is already set is kept; the ancestor search is only the fallback.
    if (magazine.expired())
        magazine = std::dynamic_pointer_cast<NodeMagazine>(
            getFirstAncestorMatching("NodeMagazine", "", "", "", "", ""));
    // Without a magazine the belt starts with no shells and capacity keeps its earlier value.
    if (std::shared_ptr<NodeMagazine> owner = magazine.lock()) {
        capacity = owner->getCapacity();
        // The index decides each shell's place, so shells are created from the front backwards.
        for (int i = 0; i < capacity; ++i)
            shells.push_back(createShell(i));
    }
}

// A density of 4 pixels per millimetre gives a scale of 0.25. The negated comparison also catches
// NaN, and the second test catches densities so small that their reciprocal overflows.
float NodeAmmoBelt::componentPPMScale(float pixelsPerMillimeter) const
{
    // A map without a pixel density would make every matrix infinite; draw unscaled.
    if (!(pixelsPerMillimeter > 0.0f) || !std::isfinite(1.0f / pixelsPerMillimeter))
        return 1.0f;
    return 1.0f / pixelsPerMillimeter;
}

void NodeAmmoBelt::useRippleFrames(AmmoBeltComponentData& component, const std::vector<std::string>& frames)
{
    component.frames = frames;
    // Starts at the middle frame, with the half cut off: five frames give index 2 and four give
    // index 1. An empty list is tested first and gives 0.
    component.currentFrame = frames.empty() ? 0.0f : static_cast<float>((static_cast<int>(frames.size()) - 1) / 2);
}

std::shared_ptr<AmmoBeltComponentData> NodeAmmoBelt::createShell(int index)
{
    auto shell = std::make_shared<AmmoBeltComponentData>();
    // The counter is shared with the links and only goes up, so a name is not reused while an old
    // oscillator might still be stored under it.
    shell->name = std::to_string(++componentCounter) + "_Shell";
    shell->transformation.ppmScale = componentPPMScale(getSpriteResourcePPM());
    const int positions = node_ammo_belt_detail::listSize(initialShellPositions);
    if (index < positions) {
        vectorXYZFromJSON(initialShellPositions[static_cast<std::size_t>(index)], shell->transformation.position);
    } else {
        // Shells behind the listed positions form a straight line. With 3 positions and a maximum
        // of 10, index 3 lies at subsequentShellY and index 5 two offsets further. Index 10 and
        // everything behind it share the place seven offsets along, just behind the last shell
        // that advanceBelt moves.
        const int k = std::min(index, maxShellsToGenerate) - positions;
        shell->transformation.position.y = subsequentShellY + static_cast<float>(k) * subsequentShellYOffset;
    }
    if (index < node_ammo_belt_detail::listSize(initialShellColors))
        vectorRGBAFromJSON(initialShellColors[static_cast<std::size_t>(index)], shell->colour);
    // A shell with an initial frame shows that one fixed picture; the others get the whole ripple
    // sequence.
    if (index < static_cast<int>(initialShellFrames.size())) {
        shell->frames = {initialShellFrames[static_cast<std::size_t>(index)]};
        shell->currentFrame = 0.0f;
    } else {
        useRippleFrames(*shell, rippleFrames);
    }
    createComponentOscillator(*shell, shellRecoilMax, shellRecoilDecayFactor, shellRecoilOscillationFrequency,
                              shellRecoilPhaseShift);
    return shell;
}

void NodeAmmoBelt::createComponentOscillator(const AmmoBeltComponentData& component, float max, float decay,
                                             float frequency, float phase)
{
    // The oscillator takes the recoil values as they are now. Later changes to the fields affect
    // only components created afterwards.
    auto oscillator = std::make_unique<RecoilOscillator>();
    oscillator->init(max, decay, frequency, phase);
    oscillators[component.name] = std::move(oscillator);
}

const RecoilOscillator* NodeAmmoBelt::getOscillator(const std::string& componentName) const
{
    // The map keeps ownership, so the returned pointer is valid only until the component leaves
    // the belt. An unknown name gives null.
    const auto found = oscillators.find(componentName);
    return found == oscillators.end() ? nullptr : found->second.get();
}

// ---- the magazine's operations ----

std::shared_ptr<AmmoBeltComponentAction> NodeAmmoBelt::queueTween(
    const std::shared_ptr<AmmoBeltComponentData>& component, float duration)
{
    // Despite its name this only builds the tween; the caller has to push it to componentActions.
    // Start and end both begin as the current state, so whatever the caller does not change ends
    // where it is now.
    auto tween = std::make_shared<AmmoBeltComponentAction>();
    tween->component = component;
    tween->duration = duration;
    tween->startPosition = tween->endPosition = component->transformation.position;
    tween->startColour = tween->endColour = component->colour;
    return tween;
}

void NodeAmmoBelt::advanceBelt()
{
    if (!shells.empty()) {
        if (shells.front()) {
            // The oscillator goes first because its key is the name held by the shell that is
            // erased next.
            oscillators.erase(shells.front()->name);
            shells.erase(shells.begin());
        }
        const int positions = node_ammo_belt_detail::listSize(initialShellPositions);
        const int colours = node_ammo_belt_detail::listSize(initialShellColors);
        // Indices are already the new ones here: the shell that was second is now 0 and moves to
        // the first listed position. Shells beyond the maximum stay where they are until they come
        // within it.
        for (int i = 0; i < maxShellsToGenerate && i < static_cast<int>(shells.size()); ++i) {
            const std::shared_ptr<AmmoBeltComponentData>& shell = shells[static_cast<std::size_t>(i)];
            if (!shell)
                continue;
            auto tween = queueTween(shell, componentActionDuration);
            // Listed places are absolute, while shells on the straight line move one offset
            // towards the front. With 3 positions, the shell that is now at index 3 goes from one
            // offset past subsequentShellY to exactly subsequentShellY.
            if (i < positions)
                vectorXYZFromJSON(initialShellPositions[static_cast<std::size_t>(i)], tween->endPosition);
            else
                tween->endPosition.y -= subsequentShellYOffset;
            if (i < colours)
                vectorRGBAFromJSON(initialShellColors[static_cast<std::size_t>(i)], tween->endColour);
            // A shell that reaches the front range swaps its ripple sequence for the fixed frame
            // of its new place. The swap happens at once, not over the tween.
            if (i < static_cast<int>(initialShellFrames.size())) {
                shell->frames = {initialShellFrames[static_cast<std::size_t>(i)]};
                shell->currentFrame = 0.0f;
            }
            componentActions.push_back(std::move(tween));
        }
        rippleActive = true;
        // A shell ripple starts at index 0, the front of the belt.
        shellRipples.push_back(0);
    }
    std::shared_ptr<NodeMagazine> owner = magazine.lock();
    const bool unlimited = owner && owner->isUnlimitedAmmo();
    // The replacement shell is added after the tweens were made, so it is created at its final
    // place and does not move in this advance.
    if (unlimited)
        shells.push_back(createShell(static_cast<int>(shells.size())));
    // The front shell is already gone here. With a capacity of 100, the first advance leaves 99
    // shells and adds no link, and the second leaves 98 and adds the first one. Unlimited ammo
    // refills the list, so the count can't decide and a link is added on each advance.
    if (beltType == AmmoBeltType::NonDisintegrating &&
        (static_cast<int>(shells.size()) < capacity - 1 || unlimited))
        addLink();
}

void NodeAmmoBelt::addLink()
{
    auto link = std::make_shared<AmmoBeltComponentData>();
    link->name = std::to_string(++componentCounter) + "_Link";
    link->transformation.ppmScale = componentPPMScale(linkPixelsPerMillimeter);
    const int positions = node_ammo_belt_detail::listSize(initialLinkPositions);
    const int colours = node_ammo_belt_detail::listSize(initialLinkColors);
    // The new link starts at the first listed place, or at subsequentLinkY without a list. The
    // loop further down includes it as index 0, so without a list it moves on by one offset at
    // once.
    if (positions > 0)
        vectorXYZFromJSON(initialLinkPositions[0], link->transformation.position);
    else
        link->transformation.position.y = subsequentLinkY;
    if (colours > 0)
        vectorRGBAFromJSON(initialLinkColors[0], link->colour);
    if (!initialLinkFrames.empty()) {
        link->frames = {initialLinkFrames.front()};
        link->currentFrame = 0.0f;
    } else {
        useRippleFrames(*link, linkRippleFrames);
    }
    links.push_back(link);
    createComponentOscillator(*link, linkRecoilMax, linkRecoilDecayFactor, linkRecoilOscillationFrequency,
                              linkRecoilPhaseShift);

    // Only the newest links are moved and drawn; older ones would only pile up, shot after shot.
    const std::size_t keep = static_cast<std::size_t>(std::max(maxShellsToGenerate, 1));
    if (links.size() > keep) {
        const std::size_t dropped = links.size() - keep;
        for (std::size_t i = 0; i < dropped; ++i) {
            // Oscillators are erased while the links still exist, since the names are needed as
            // keys.
            if (links[i])
                oscillators.erase(links[i]->name);
        }
        links.erase(links.begin(), links.begin() + static_cast<std::ptrdiff_t>(dropped));
        // Ripples refer to links by index, so they shift with the list. After one link is dropped,
        // index 4 becomes 3 and still means the same link.
        for (int& ripple : linkRipples)
            ripple -= static_cast<int>(dropped);
        // A ripple that fell below 0 had reached a link that no longer exists, so it ends here.
        linkRipples.erase(std::remove_if(linkRipples.begin(), linkRipples.end(), [](int r) { return r < 0; }),
                          linkRipples.end());
    }

    const int frameCount = static_cast<int>(initialLinkFrames.size());
    for (int i = 0; i < maxShellsToGenerate && i < static_cast<int>(links.size()); ++i) {
        // Counts from the newest link at the back of the list, so i = 0 is the link just added and
        // matches element 0 of the initial lists.
        const std::shared_ptr<AmmoBeltComponentData>& l = links[links.size() - 1 - static_cast<std::size_t>(i)];
        if (!l)
            continue;
        auto tween = queueTween(l, componentActionDuration);
        if (i < positions)
            vectorXYZFromJSON(initialLinkPositions[static_cast<std::size_t>(i)], tween->endPosition);
        else
            tween->endPosition.y += subsequentLinkYOffset;
        // The link at i == colours has just left the tinted range and fades to white. Older links
        // made that change on an earlier call and keep their colour.
        if (i < colours)
            vectorRGBAFromJSON(initialLinkColors[static_cast<std::size_t>(i)], tween->endColour);
        else if (i == colours)
            tween->endColour = node_ammo_belt_detail::kOpaqueWhite;
        // With two initial frames, the newest link shows frame 0, the next shows frame 1, and the
        // third switches to the ripple sequence. Links behind it already have that sequence, and
        // assigning it again would reset their current frame.
        if (i < frameCount) {
            l->frames = {initialLinkFrames[static_cast<std::size_t>(i)]};
            l->currentFrame = 0.0f;
        } else if (i == frameCount) {
            useRippleFrames(*l, linkRippleFrames);
        }
        componentActions.push_back(std::move(tween));
    }
    rippleActive = true;
    // A link ripple starts at the newest link, which is the last index. This must follow the
    // trimming, or the index would point past the end.
    linkRipples.push_back(static_cast<int>(links.size()) - 1);
}

// Straightens the specially placed components into the line formed by the rest of the belt.
// Element i of each list must belong to component i, so callers pass the components in the order
// of the lists.
void NodeAmmoBelt::resetInitialComponents(const std::vector<std::shared_ptr<AmmoBeltComponentData>>& components,
                                          const nlohmann::json& positions, const nlohmann::json& colours,
                                          const std::vector<std::string>& initialFrames, float lineY,
                                          float lineYOffset, const char* alert)
{
    const int positionCount = node_ammo_belt_detail::listSize(positions);
    const int colourCount = node_ammo_belt_detail::listSize(colours);
    const int count = static_cast<int>(components.size());
    // Runs to the longer of the two lists, so a component may get a new colour, a new position or
    // both.
    for (int i = 0; i < count && (i < colourCount || i < positionCount); ++i) {
        const std::shared_ptr<AmmoBeltComponentData>& c = components[static_cast<std::size_t>(i)];
        if (!c)
            continue;
        auto tween = queueTween(c, animateBeltOutDuration);
        if (i < colourCount)
            tween->endColour = node_ammo_belt_detail::kOpaqueWhite;
        if (i < positionCount) {
            float px = 0.0f;
            float pz = 0.0f;
            zcore::Vec3& end = tween->endPosition;
            // Takes the listed x and z back out, so a component resting at its listed place ends
            // at x = 0 and z = 0. An unreadable entry is reported and leaves both as they are, but
            // y is still set below.
            if (node_ammo_belt_detail::positionXZ(positions[static_cast<std::size_t>(i)], px, pz)) {
                end.x -= px;
                end.z -= pz;
            } else {
                report(alert);
            }
            // Continues the line forwards. With lineY = 10, an offset of 2 and 3 positions, the
            // components end at 4, 6 and 8, just ahead of the one at 10.
            end.y = lineY - lineYOffset * static_cast<float>(positionCount - i);
        }
        // Picks the middle of whatever frames the component has now. An empty list gives (0 - 1) /
        // 2, which is cut to 0.
        if (i < static_cast<int>(initialFrames.size()))
            c->currentFrame = static_cast<float>((static_cast<int>(c->frames.size()) - 1) / 2);
        componentActions.push_back(std::move(tween));
    }
}

void NodeAmmoBelt::resetInitialShells()
{
    // The shells are already stored from the front, which is the order their lists use.
    resetInitialComponents(shells, initialShellPositions, initialShellColors, initialShellFrames, subsequentShellY,
                           subsequentShellYOffset,
                           "NodeAmmoBelt resetInitialShells: Error parsing ammo belt InitialShellPositions data.");
}

void NodeAmmoBelt::resetInitialLinks()
{
    // The initial link lists count from the newest link, as addLink places them.
    std::vector<std::shared_ptr<AmmoBeltComponentData>> newestFirst(links.rbegin(), links.rend());
    // The reversed copy shares its components with links, so the tweens act on the real links
    // while the stored order stays as it is.
    resetInitialComponents(newestFirst, initialLinkPositions, initialLinkColors, initialLinkFrames, subsequentLinkY,
                           subsequentLinkYOffset,
                           "NodeAmmoBelt resetInitialLinks: Error parsing ammo belt InitialLinksPositions data.");
}

// Goes the opposite way to resetInitialShells and sends the front shells to their listed places
// and colours. The targets are absolute, so it works from wherever the shells are now.
void NodeAmmoBelt::animateInitialShells()
{
    const int positionCount = node_ammo_belt_detail::listSize(initialShellPositions);
    const int colourCount = node_ammo_belt_detail::listSize(initialShellColors);
    const int count = static_cast<int>(shells.size());
    // Shells beyond both lists get no tween, since they already belong to the straight line.
    for (int i = 0; i < count && (i < colourCount || i < positionCount); ++i) {
        const std::shared_ptr<AmmoBeltComponentData>& shell = shells[static_cast<std::size_t>(i)];
        if (!shell)
            continue;
        auto tween = queueTween(shell, animateBeltOutDuration);
        if (i < colourCount)
            vectorRGBAFromJSON(initialShellColors[static_cast<std::size_t>(i)], tween->endColour);
        if (i < positionCount)
            vectorXYZFromJSON(initialShellPositions[static_cast<std::size_t>(i)], tween->endPosition);
        componentActions.push_back(std::move(tween));
    }
}
