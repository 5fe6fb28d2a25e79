/*
 * Holds one change to a node and moves it between JSON, readable text and the node itself. Parsing
 * fills the fields from short keys and leaves a field alone when its key is absent, while
 * flattening leaves out values that match a default. The two must therefore agree on the defaults,
 * as deepCopy goes through both. handleWithNodes then finds the node by name and passes the change
 * on to it.
 */
#include "Items/ZPModification.h"

#include <cmath>
#include <charconv>
#include <limits>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Networking/ZPMixpanelHelper.h"
#include "SceneGraph/NodeBase.h"

using nlohmann::json;

namespace modification_detail {

// A number as a 32-bit integer, cut toward zero and held inside the type's range.
int32_t toInt32(const json& value)
{
    // The limits are tested on the double first, since casting an out-of-range double to an
    // integer is undefined. So 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
    const double raw = value.get<double>();
    if (!std::isfinite(raw))
        return 0;
    if (raw >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (raw <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    // The library calls unsigned numbers integers too, so the unsigned case has to be asked before
    // the general one.
    if (value.is_number_integer() && value.is_number_unsigned())
        return static_cast<int32_t>(value.get<uint64_t>());
    if (value.is_number_integer())
        return static_cast<int32_t>(value.get<int64_t>());
    return static_cast<int32_t>(raw);
}

}  // namespace modification_detail

ZPModification::ZPModification(const json& value)
{
    parseZPModificationDictionary_Version_1(value);
}

// Each key is read on its own: a value of the wrong type is reported and its field keeps what it
// had, while the others are still taken.
void ZPModification::parseZPModificationDictionary_Version_1(const json& value)
{
    if (!value.is_object())
        return;
    bool anyRejected = false;
    auto reject = [&anyRejected](const json& bad) {
        ZPAlertMessage("ZPModification parseZPModificationDictionary_Version_1: Invalid JSON data.");
        ZPLogMessage(bad.dump(4));
        anyRejected = true;
    };
    if (auto found = value.find("MT"); found != value.end()) {
        // The number is not compared with the known types, so modType can hold a value that
        // matches no enumerator.
        if (found->is_number())
            modType = static_cast<ZPItemModificationType>(modification_detail::toInt32(*found));
        else
            reject(*found);
    }
    if (auto found = value.find("N"); found != value.end()) {
        if (found->is_string())
            nodeName = found->get<std::string>();
        else
            reject(*found);
    }
    if (auto found = value.find("MN"); found != value.end()) {
        if (found->is_string())
            mountNodeName = found->get<std::string>();
        else
            reject(*found);
    }
    if (auto found = value.find("P"); found != value.end()) {
        if (found->is_number())
            positionPercent = found->get<float>();
        else
            reject(*found);
    }
    if (auto found = value.find("ST"); found != value.end()) {
        if (found->is_number())
            state = modification_detail::toInt32(*found);
        else
            reject(*found);
    }
    // Sent once with the whole dictionary, however many fields were rejected.
    if (anyRejected)
        ZPMixpanelHelper::logError("BadZPModificationData", value);
}

// Omits "MT" for a removal, "P" at 0.5 and "ST" at 0, so a fresh object must start with exactly
// these values for parsing to restore them. A removal also never writes its position.
json ZPModification::flattenTo_Version_1() const
{
    json result = json::object();
    result["N"] = nodeName;
    result["MN"] = mountNodeName;
    // 0.5 has an exact binary form, so comparing floats directly is reliable for a position that
    // was set to it.
    if (positionPercent != 0.5f && modType != ZPItemModificationType::Remove)
        result["P"] = static_cast<double>(positionPercent);
    if (modType != ZPItemModificationType::Remove)
        result["MT"] = static_cast<int32_t>(modType);
    if (state != 0)
        result["ST"] = state;
    return result;
}

json ZPModification::flatten() const { return flattenTo_Version_1(); }

std::shared_ptr<ZPModification> ZPModification::deepCopy() const
{
    // The copy carries only what the JSON form holds; baseResourceID is not part of it.
    return std::make_shared<ZPModification>(flattenTo_Version_1());
}

std::string ZPModification::getModTypeString() const
{
    switch (modType) {
    case ZPItemModificationType::Move:
        return "Move";
    case ZPItemModificationType::AlterState:
        return "AlterState";
    case ZPItemModificationType::Remove:
        return "Remove";
    }
    // Reached when modType came from a number outside the three cases.
    return "unknown";
}

std::string ZPModification::toString() const
{
    const std::string head = "{ BaseResourceID: " + baseResourceID + ", ModType: " + getModTypeString()
                             + ", NodeName: " + nodeName;
    switch (modType) {
    case ZPItemModificationType::Remove:
        return head + " }";
    case ZPItemModificationType::AlterState:
        return head + ", State: " + std::to_string(state) + " }";
    case ZPItemModificationType::Move: {
        // to_chars ignores the locale, so the decimal point is always a dot: 0.25 gives
        // "0.250000". Even the largest float needs fewer than 50 characters here. No terminator is
        // written, so the string is built up to written.ptr.
        char position[400];
        auto written = std::to_chars(position, position + sizeof position, static_cast<double>(positionPercent),
                                     std::chars_format::fixed, 6);
        return head + ", MountNodeName: " + mountNodeName + ", PositionPercent: "
               + std::string(position, written.ptr) + " }";
    }
    }
    return "";
}

// The result tells whether a node was found, not whether it accepted the change: a refusal raises
// an alert but still returns true.
bool ZPModification::handleWithNodes(std::vector<std::shared_ptr<NodeBase>>& nodes)
{
    NodeBase* target = nullptr;
    for (const auto& node : nodes) {
        // The first node with the name wins, so the order of the list matters if names repeat.
        if (node && node->getName() == nodeName) {
            target = node.get();
            break;
        }
    }
    if (target == nullptr) {
        ZPAlertMessage("handleWithBaseResourceID:withRootNode: ERROR - unable to find target node: " + nodeName);
        return false;
    }
    if (!target->handleZPModification(*this))
        ZPAlertMessage("handleWithBaseResourceID:withRootNode: WARNING - Target Node could not handle this ZPModification! : "
                       + nodeName);
    return true;
}
