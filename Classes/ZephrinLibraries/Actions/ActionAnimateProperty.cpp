/*
 * Drives one property of a node from a start to an end value as the action advances. setup() picks
 * the key and target, askPointer() gets direct memory for the key or else only its type, and
 * establishStartEndOffset() works out the range from the current value and the source data.
 * update() mixes the two ends and writes through the pointer, or through the node's JSON values
 * when there is none. changedComponents limits the mix to the parts the settings name, and
 * hasUpdated fixes the range from the first update on.
 */
#include "Actions/ActionAnimateProperty.h"

#include <cmath>
#include <type_traits>

#include "Actions/ZPActionData.h"
#include "Foundation/ZPString.h"

using nlohmann::json;
using zcore::Size;
using zcore::Vec3;
using zcore::Vec4;

namespace action_animate_property_detail {
const std::string kApplyPropertyValue = "ActionAnimateProperty applyPropertyValue: ";
const std::string kApplySettingsValue = "ActionAnimateProperty applySettingsValue: ";

// Anything but an object gives false, so a caller that passes this test may read each listed key
// with numberAt().
bool hasAll(const json& value, std::initializer_list<const char*> keys)
{
    if (!value.is_object())
        return false;
    for (const char* key : keys)
        if (!value.contains(key))
            return false;
    return true;
}

float numberAt(const json& value, const char* key)
{
    // A const json must not be indexed with a missing key, so hasAll() has to succeed first. An
    // entry that is present but no number, such as null, reads as 0.
    const json& entry = value[key];
    return entry.is_number() ? entry.get<float>() : 0.0f;
}

// out = start x (1 - p) + end x p in the driven components only (x, y, z, and w for a Vec4).
template <class Vector>
void mixDriven(Vector& out, const Vec4& start, const Vec4& end, const std::array<bool, 4>& driven, float p)
{
    // For a start of 10, an end of 30 and p = 0.25, q is 0.75 and the result is 7.5 + 7.5 = 15.
    // Components that are not driven are never written, so other code can change them meanwhile.
    const float q = 1.0f - p;
    if (driven[0])
        out.x = start.x * q + end.x * p;
    if (driven[1])
        out.y = start.y * q + end.y * p;
    if (driven[2])
        out.z = start.z * q + end.z * p;
    // Decided at compile time, so the template also builds for a vector type without w.
    if constexpr (std::is_same_v<Vector, Vec4>)
        if (driven[3])
            out.w = start.w * q + end.w * p;
}

// Returns a reference, so the result can be assigned to. Every index other than 0, 1 and 2 means
// w, so callers stay within 0 to 3.
float& component(Vec4& vec, int index)
{
    switch (index) {
    case 0: return vec.x;
    case 1: return vec.y;
    case 2: return vec.z;
    default: return vec.w;
    }
}
} // namespace action_animate_property_detail

ActionAnimateProperty::ActionAnimateProperty(const json& data, std::weak_ptr<NodeBase> callingNode,
                                             std::vector<std::string> prioritizedBaseResourceIDs,
                                             std::string baseResourceID, float initialPercent)
    : ZPAction(data, std::move(callingNode), std::move(prioritizedBaseResourceIDs), std::move(baseResourceID),
               initialPercent)
{
    const std::string who = "ActionAnimateProperty ActionAnimateProperty";
    const std::string property = ZPActionData::readString(data, "Property", "", who);
    if (!property.empty())
        propertyParts = ZPString::splitString(property, '.');
    // Without a property there is nothing to drive; the action still runs its clock.
    if (propertyParts.empty() || propertyParts.back().empty()) {
        // Clearing the list makes its emptiness the one sign for "nothing to drive", which
        // setup(), update() and establishStartEndOffset() all test. A path whose last part is
        // empty ends up here too.
        propertyParts.clear();
        ZPActionData::report(who + ": no Property to animate in action " + getActionID() + "; it changes nothing");
    }
}

std::string ActionAnimateProperty::getType() const { return "ActionAnimateProperty"; }

bool ActionAnimateProperty::amIOfType(const std::string& type) const
{
    return type == "ActionAnimateProperty" || ZPAction::amIOfType(type);
}

std::shared_ptr<ZPAction> ActionAnimateProperty::willStart()
{
    std::shared_ptr<ZPAction> started = ZPAction::willStart();
    // The base can return an action other than this one; this one then takes no target and no
    // range.
    if (started.get() == this)
        setup();
    return started;
}

void ActionAnimateProperty::reverseAction()
{
    ZPAction::reverseAction();
    // The direction decides how an Offset is applied, so the range is worked out again after the
    // base call. Once an update has written to the property, its current value is no longer a
    // proper starting value, and the range stays. Before setup() has run, targetNode is empty and
    // the call does nothing.
    if (!hasUpdated)
        establishStartEndOffset(targetNode.lock());
}

void ActionAnimateProperty::manualStart()
{
    setup();
    ZPAction::manualStart();
}

void ActionAnimateProperty::askPointer(NodeBase& node)
{
    void* pointer = nullptr;
    NodeBase::ValueTypes kind = NodeBase::ValueTypeNone;
    if (node.getPointerForKey(propertyKey, &pointer, &kind)) {
        valuePointer = pointer;
        valueType = kind;
        // Remembers which node the memory came from, so update() can tell whether the pointer
        // belongs to its target. The address is only compared, never followed.
        pointerOwner = &node;
    } else {
        valuePointer = nullptr;
        pointerOwner = nullptr;
        // With no pointer, only the type is known, and values go in and out through the node's
        // JSON interface.
        valueType = node.getValueTypeForKey(propertyKey);
    }
}

void ActionAnimateProperty::setup()
{
    // After the first update the property is already on its way, and reading it again would take a
    // half-moved value as the new start.
    if (hasUpdated || propertyParts.empty())
        return;
    // Only the last part of the dotted path is used as the key: "A.B" drives "B" on the target
    // node.
    propertyKey = propertyParts.back();
    targetNode = getTargetNode();
    const std::shared_ptr<NodeBase> node = targetNode.lock();
    // A plain address for comparing with pointerOwner on each frame without locking the weak
    // pointer; it is never followed.
    targetAddress = node.get();
    if (node) {
        askPointer(*node);
        establishStartEndOffset(node);
    }
}

void ActionAnimateProperty::establishStartEndOffset(const std::shared_ptr<NodeBase>& node)
{
    if (!node || propertyParts.empty())
        return;
    // Asked again because reverseAction() comes here without passing through setup().
    askPointer(*node);
    if (valuePointer)
        NodeBase::getPointerValue(startValue, valuePointer, valueType);
    else
        applyPropertyValue(node->getJSONValueForKey(propertyKey), startValue, valueType);
    // Copied before Start is applied, so an action with only a Start runs from there to the
    // current value: with 5 on the node and a Start of 1 it goes from 1 to 5. Components the
    // settings leave out are equal at both ends.
    endValue = startValue;

    const json& data = getSourceData();  // Start, End and Offset are never overlaid: no copy needed
    if (!data.is_object())
        return;
    if (data.contains("Start"))
        applySettingsValue(data["Start"], startValue, valueType);
    // End takes precedence; an Offset beside it is ignored.
    if (data.contains("End")) {
        applySettingsValue(data["End"], endValue, valueType);
    } else if (data.contains("Offset")) {
        applySettingsValue(data["Offset"], offsetValue, valueType);
        // With 10 on the node, no Start and an Offset of 4, the range is 10 to 14. In reverse the
        // start moves instead, which gives 6 to 10, so the value now on the node is the end of the
        // range.
        if (getReverse()) {
            startValue.set(startValue.x - offsetValue.x, startValue.y - offsetValue.y, startValue.z - offsetValue.z,
                           startValue.w - offsetValue.w);
        } else {
            endValue.set(startValue.x + offsetValue.x, startValue.y + offsetValue.y, startValue.z + offsetValue.z,
                         startValue.w + offsetValue.w);
        }
    }
}

void ActionAnimateProperty::applyPropertyValue(const json& value, Vec4& vec, NodeBase::ValueTypes kind)
{
    using namespace action_animate_property_detail;
    // Takes a value as the node itself reports it. A value of the wrong shape is reported and
    // leaves vec as it was. Float, Double and Int fall to the default case, since those types are
    // written only through a pointer.
    switch (kind) {
    case NodeBase::ValueTypeNumber:
        if (!value.is_number()) {
            ZPActionData::report(kApplyPropertyValue + "Invalid property value type supplied. Expecting a number.");
            return;
        }
        vec.x = value.get<float>();
        return;
    case NodeBase::ValueTypeSize:
        if (!hasAll(value, {"Width", "Height"})) {
            ZPActionData::report(kApplyPropertyValue + "Invalid property value type supplied. Expecting an object "
                                                       "with 'Width' and 'Height' properties.");
            return;
        }
        vec.x = numberAt(value, "Width");
        vec.y = numberAt(value, "Height");
        return;
    case NodeBase::ValueTypeVec3:
        if (!hasAll(value, {"X", "Y", "Z"})) {
            ZPActionData::report(kApplyPropertyValue + "Invalid property value type supplied. Expecting an object "
                                                       "with 'X', 'Y', and 'Z' properties.");
            return;
        }
        vec.x = numberAt(value, "X");
        vec.y = numberAt(value, "Y");
        vec.z = numberAt(value, "Z");
        return;
    case NodeBase::ValueTypeVec4:
        if (!hasAll(value, {"R", "G", "B", "A"})) {
            ZPActionData::report(kApplyPropertyValue + "Invalid property value type supplied. Expecting an object "
                                                       "with 'R', 'G', 'B', and 'A' properties.");
            return;
        }
        vec.set(numberAt(value, "R"), numberAt(value, "G"), numberAt(value, "B"), numberAt(value, "A"));
        return;
    default:
        ZPActionData::report(kApplyPropertyValue + "Unrecognized property value type supplied.");
        return;
    }
}

bool ActionAnimateProperty::applySettingsValue(const json& value, Vec4& vec, NodeBase::ValueTypes kind)
{
    using namespace action_animate_property_detail;
    // Works on the member and not on a parameter, so setup() must have stored the target before.
    const std::shared_ptr<NodeBase> node = targetNode.lock();
    if (!node)
        return false;
    switch (kind) {
    case NodeBase::ValueTypeFloat:
    case NodeBase::ValueTypeDouble:
    case NodeBase::ValueTypeInt:
    case NodeBase::ValueTypeNumber: {
        if (!value.is_number()) {
            ZPActionData::report(kApplySettingsValue + "Invalid property value type supplied. Expecting a number.");
            return false;
        }
        // Marked only after the type test, so a rejected setting does not make a component driven.
        setupChangedValue(value);
        const json read = node->getValueFromInput(value, Size::ZERO, Size::ZERO);
        // The node may turn the input into another value; if its answer is no number, the number
        // from the settings is used as it stands.
        vec.x = read.is_number() ? read.get<float>() : value.get<float>();
        return true;
    }
    case NodeBase::ValueTypeSize:
    case NodeBase::ValueTypeVec3:
    case NodeBase::ValueTypeVec4:
        break;
    default:
        ZPActionData::report(kApplySettingsValue + "Unrecognized property value type supplied.");
        return false;
    }
    if (!value.is_object() && !value.is_array()) {
        ZPActionData::report(kApplySettingsValue + "Invalid property value type supplied. Expecting an object or array.");
        return false;
    }
    setupChangedValue(value);
    if (kind == NodeBase::ValueTypeSize) {
        // Starts from what vec holds, so a part that sizeFromJSON() does not write keeps its
        // earlier value. The Vec3 case below does the same.
        Size size(vec.x, vec.y);
        node->sizeFromJSON(value, size);
        vec.x = size.width;
        vec.y = size.height;
    } else if (kind == NodeBase::ValueTypeVec3) {
        Vec3 vector(vec.x, vec.y, vec.z);
        node->vectorXYZFromJSON(value, vector);
        vec.x = vector.x;
        vec.y = vector.y;
        vec.z = vector.z;
    } else {
        node->vectorRGBAFromJSON(value, vec);
    }
    return true;
}

void ActionAnimateProperty::setupChangedValue(const json& value)
{
    if (value.is_number()) {
        changedComponents[0] = true;
    } else if (value.is_array()) {
        // Extra list entries are ignored because there are only four flags; a list of two marks x
        // and y.
        const std::size_t count = std::min<std::size_t>(value.size(), 4);
        for (std::size_t i = 0; i < count; ++i)
            changedComponents[i] = true;
    } else if (value.is_object()) {
        // The names X, R and Width share one slot, as do the names in the lines below. {"X": 5,
        // "Z": 2} marks slots 0 and 2, so y keeps whatever the node holds.
        changedComponents[0] = value.contains("X") || value.contains("R") || value.contains("Width");
        changedComponents[1] = value.contains("Y") || value.contains("G") || value.contains("Height");
        changedComponents[2] = value.contains("Z") || value.contains("B");
        changedComponents[3] = value.contains("W") || value.contains("A");
    }
}

void ActionAnimateProperty::update()
{
    ZPAction::update();
    // The path of every frame of every animated node, first: set up once (so there is a
    // property), a pointer from the target itself, and only a check that the node still lives
    // (the tree's thread is the only one that can release it).
    if (hasUpdated && valuePointer && pointerOwner == targetAddress) {
        const float p = getCompletionPercent();
        // The pointer was handed out by the node, so it must not be used once the node is gone.
        if (targetNode.expired())
            return;
        // Vectors are mixed in place; the other types need writeValue() for its mix in double and
        // its handling of integers.
        if (valueType == NodeBase::ValueTypeVec3 || valueType == NodeBase::ValueTypeVec4)
            writeVectorAtPointer(p);
        else
            writeValue(nullptr, p);
        return;
    }
    if (propertyParts.empty())
        return;
    const float p = getCompletionPercent();
    if (!hasUpdated) {
        const std::shared_ptr<NodeBase> node = targetNode.lock();
        if (!node)
            return;
        // Set only when a live node was found, so an action whose target is missing tries again at
        // the next update. From here on setup() returns at once.
        hasUpdated = true;
        // One more request for a pointer, in case the node offers one now that it did not offer at
        // setup.
        if (!valuePointer || pointerOwner != node.get())
            askPointer(*node);
    }
    if (valuePointer && pointerOwner == targetAddress) {
        if (targetNode.expired())
            return;
        writeValue(nullptr, p);
        return;
    }
    // The slower path for a property without a pointer: the node is locked on each frame and
    // written through its JSON interface.
    const std::shared_ptr<NodeBase> node = targetNode.lock();
    if (!node)
        return;
    if (valuePointer && pointerOwner != node.get())
        askPointer(*node);
    writeValue(node.get(), p);
}

void ActionAnimateProperty::writeVectorAtPointer(float p)
{
    // The same mix as writeValue's; the components it does not drive it would write back unchanged.
    using action_animate_property_detail::mixDriven;
    // The type decides the cast, so valueType and valuePointer must come from the same answer of
    // askPointer().
    if (valueType == NodeBase::ValueTypeVec4)
        mixDriven(*static_cast<Vec4*>(valuePointer), startValue, endValue, changedComponents, p);
    else
        mixDriven(*static_cast<Vec3*>(valuePointer), startValue, endValue, changedComponents, p);
}

void ActionAnimateProperty::writeValue(NodeBase* node, float p)
{
    // The comparisons depend on the order of the enum. Types up to Int can be written only through
    // a pointer, so they are refused without one.
    if (valueType < NodeBase::ValueTypeFloat || valueType > NodeBase::ValueTypeVec4 ||
        (valueType <= NodeBase::ValueTypeInt && !valuePointer)) {
        ZPActionData::report("ActionAnimateProperty update: Attempted to update object with an invalid property type.");
        return;
    }

    Vec4 current;
    if (valuePointer) {
        NodeBase::getPointerValue(current, valuePointer, valueType);
    } else {
        // The type is asked for at each write, so a property whose type has changed since the last
        // frame is read as what it is now.
        valueType = node->getValueTypeForKey(propertyKey);
        applyPropertyValue(node->getJSONValueForKey(propertyKey), current, valueType);
    }
    Vec4 value = current;
    // Keeps the mix in double, so a Double property is not first rounded to the float held in
    // value.
    double wide[4] = {current.x, current.y, current.z, current.w};
    for (int i = 0; i < 4; ++i) {
        if (!changedComponents[i])
            continue;
        const float start = action_animate_property_detail::component(startValue, i);
        const float end = action_animate_property_detail::component(endValue, i);
        if (valueType <= NodeBase::ValueTypeSize) {
            wide[i] = static_cast<double>(start) * (1.0 - static_cast<double>(p)) + static_cast<double>(p * end);
            action_animate_property_detail::component(value, i) = static_cast<float>(wide[i]);
        } else {
            action_animate_property_detail::component(value, i) = start * (1.0f - p) + end * p;
        }
    }

    switch (valueType) {
    case NodeBase::ValueTypeFloat: *static_cast<float*>(valuePointer) = static_cast<float>(wide[0]); return;
    case NodeBase::ValueTypeDouble: *static_cast<double*>(valuePointer) = wide[0]; return;
    case NodeBase::ValueTypeInt: {
        // Truncated toward zero; a value outside the int range leaves the property alone.
        const double whole = std::trunc(wide[0]);
        // NaN fails both comparisons too, so the cast never meets a number that int cannot hold,
        // which would be undefined behaviour. The truncation turns 2.9 into 2 and -2.9 into -2.
        if (whole >= -2147483648.0 && whole < 2147483648.0)
            *static_cast<int*>(valuePointer) = static_cast<int>(whole);
        return;
    }
    case NodeBase::ValueTypeNumber: node->setNodeValue(json(wide[0]), propertyKey); return;
    default: break;
    }
    // Sizes and vectors are left at this point. value began as a copy of the current one, so
    // components that are not driven are written back as they were read.
    if (valuePointer)
        NodeBase::setPointerValue(value, valuePointer, valueType);
    else if (valueType == NodeBase::ValueTypeSize)
        node->setNodeValue(NodeBase::sizeToJSON(Size(value.x, value.y)), propertyKey);
    else if (valueType == NodeBase::ValueTypeVec3)
        node->setNodeValue(NodeBase::vectorXYZToJSON(Vec3(value.x, value.y, value.z)), propertyKey);
    else
        node->setNodeValue(NodeBase::vectorRGBAToJSON(value), propertyKey);
}
