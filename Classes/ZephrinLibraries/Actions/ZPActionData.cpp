/*
 * Turns JSON action descriptions into typed values and lets nested calls on one thread share that
 * work. The readers give a fallback for a missing value and report one of the wrong type;
 * CommonKeys gathers pointers to the known members in one pass, and CommonValues::read turns them
 * into values that a DescriptionRecord can keep for reuse. The scope classes put pointers into a
 * per-thread block and restore the previous ones on destruction, so scopes must end in reverse
 * order of their creation. Records and marks are matched by the address of the JSON element, so an
 * equal copy does not match. The pointers own nothing, so a document must stay alive and unchanged
 * while they are in use.
 */
#include "Actions/ZPActionData.h"

#include <string_view>

#include "Foundation/ZPMessages.h"

namespace ZPActionData {

void report(const std::string& text)
{
    ZPAlertMessage(text);
    ZPLogMessage(text);
}

namespace action_data_detail {
void reportWrongType(std::string_view who, const char* key, const nlohmann::json& value)
{
    report(std::string(who) + ": key " + key + " has the wrong type (" + value.dump() + "); using the default");
}
} // namespace action_data_detail

// A null pointer means the key is absent and gives the fallback silently. A JSON null is a present
// value of the wrong type, so it is reported, as is the number 1, which does not count as true.
bool readBool(const nlohmann::json* found, const char* key, bool fallback, std::string_view who)
{
    if (!found)
        return fallback;
    if (found->is_boolean())
        return found->get<bool>();
    action_data_detail::reportWrongType(who, key, *found);
    return fallback;
}

// Booleans are accepted besides numbers: true reads as 1.0 and false as 0.0, without a report.
float readFloat(const nlohmann::json* found, const char* key, float fallback, std::string_view who)
{
    if (!found)
        return fallback;
    if (found->is_number() || found->is_boolean())
        return found->get<float>();
    action_data_detail::reportWrongType(who, key, *found);
    return fallback;
}

std::string readString(const nlohmann::json* found, const char* key, std::string_view fallback,
                       std::string_view who)
{
    if (!found)
        return std::string(fallback);
    if (found->is_string())
        return found->get_ref<const std::string&>();
    action_data_detail::reportWrongType(who, key, *found);
    return std::string(fallback);
}

bool readBool(const nlohmann::json& data, const char* key, bool fallback, std::string_view who)
{
    return readBool(find(data, key), key, fallback, who);
}

float readFloat(const nlohmann::json& data, const char* key, float fallback, std::string_view who)
{
    return readFloat(find(data, key), key, fallback, who);
}

std::string readString(const nlohmann::json& data, const char* key, std::string_view fallback,
                       std::string_view who)
{
    return readString(find(data, key), key, fallback, who);
}

namespace action_data_detail {
// Pairs a key's text with the CommonKeys pointer it fills, so a further common key needs a row in
// the table below rather than another branch in apply.
struct KeySlot {
    std::string_view key;
    const nlohmann::json* CommonKeys::*member;
};

constexpr KeySlot kKeySlots[] = {
    {"ActionType", &CommonKeys::actionType},
    {"TargetNode", &CommonKeys::targetNode},
    {"Nodes", &CommonKeys::nodes},
    {"TargetSpecifier", &CommonKeys::targetSpecifier},
    {"Interpolator", &CommonKeys::interpolator},
    {"ActionName", &CommonKeys::actionName},
    {"Group", &CommonKeys::group},
    {"Fork", &CommonKeys::fork},
    {"RunPriority", &CommonKeys::runPriority},
    {"Append", &CommonKeys::append},
    {"Duration", &CommonKeys::duration},
    {"ResolveOnRun", &CommonKeys::resolveOnRun},
    {"DerivedName", &CommonKeys::derivedName},
    {"DerivedOverrideName", &CommonKeys::derivedOverrideName},
    {"Reverse", &CommonKeys::reverse},
};
} // namespace action_data_detail

CommonKeys::CommonKeys(const nlohmann::json& data)
{
    apply(data);
}

// Sets pointers just for the keys that data has and leaves the others as they were, so
// descriptions can be layered by calling this again. With Duration and Group from a first object
// and Duration alone in a second, duration then points into the second and group still into the
// first. Both objects must outlive the pointers.
void CommonKeys::apply(const nlohmann::json& data)
{
    if (!data.is_object())
        return;
    // One pass over the (few) members instead of a tree lookup per key.
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::string& key = it.key();
        for (const action_data_detail::KeySlot& slot : action_data_detail::kKeySlots) {
            if (slot.key.size() == key.size() && slot.key == key) {
                this->*slot.member = &it.value();
                break;
            }
        }
    }
}

namespace action_data_detail {
// Gives a pointer into the JSON value, not a copy. A missing value and one that is not text both
// give null, so a caller that must tell them apart has to look at found as well.
const std::string* textIn(const nlohmann::json* found)
{
    return found && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

// Reads one value into out; false for a present value of the wrong type (reported through the
// reader when report is set).
bool readText(const nlohmann::json* found, const char* key, std::string& out, std::string_view who, bool report)
{
    // An absent value counts as sound and empties out, so nothing from an earlier read is left
    // behind.
    if (!found || found->is_string()) {
        out = found ? found->get_ref<const std::string&>() : std::string();
        return true;
    }
    // With report off, a wrong value leaves out untouched; with it on, the reader reports and out
    // becomes the default. The result is false either way.
    if (report)
        out = readString(found, key, "", who);
    return false;
}

bool readFlag(const nlohmann::json* found, const char* key, bool& out, std::string_view who, bool report)
{
    if (!found || found->is_boolean()) {
        out = found && found->get<bool>();
        return true;
    }
    if (report)
        out = readBool(found, key, false, who);
    return false;
}

bool readNumber(const nlohmann::json* found, const char* key, float& out, std::string_view who, bool report)
{
    // Accepts the same types as readFloat. The two tests must agree, because the report below
    // relies on readFloat refusing the value as well.
    if (!found || found->is_number() || found->is_boolean()) {
        out = found ? found->get<float>() : 0.0f;
        return true;
    }
    if (report)
        out = readFloat(found, key, 0.0f, who);
    return false;
}
} // namespace action_data_detail

// Fills all the common values from the gathered keys and returns false when a present one has the
// wrong type. A bad value does not stop the read: the remaining fields are still filled.
bool CommonValues::read(const CommonKeys& keys, std::string_view who, bool report)
{
    using namespace action_data_detail;
    bool sound = true;
    // Stays true for a "Nodes" value that is unusable, which sets it apart from an absent one
    // although nodeSpecifiers is null in both cases.
    hasNodes = keys.nodes != nullptr;
    nodeSpecifiers = nullptr;
    if (const nlohmann::json* nodes = keys.nodes) {
        // An empty array passes as all text and is kept as an empty list; one entry that is not
        // text rejects the whole list.
        bool allText = nodes->is_array();
        if (allText)
            for (const nlohmann::json& entry : *nodes)
                allText = allText && entry.is_string();
        if (nodes->is_string()) {
            // A single text becomes a list of one, "A" turning into ["A"], so that users of
            // nodeSpecifiers meet an array or null.
            nodeSpecifiers = nlohmann::json::array({*nodes});
        } else if (allText) {
            nodeSpecifiers = *nodes;
        } else {
            sound = false;
            if (report)
                reportWrongType(who, "Nodes", *nodes);
        }
    }
    // One after another in this order, so that reports keep it.
    sound = readText(keys.targetSpecifier, "TargetSpecifier", targetSpecifier, who, report) && sound;
    // The read stands left of && on purpose: with sound first, one bad value would short-circuit
    // the later reads and leave their fields unset and unreported.
    sound = readText(keys.interpolator, "Interpolator", interpolator, who, report) && sound;
    sound = readText(keys.actionName, "ActionName", actionName, who, report) && sound;
    sound = readText(keys.group, "Group", group, who, report) && sound;
    sound = readFlag(keys.fork, "Fork", fork, who, report) && sound;
    sound = readNumber(keys.runPriority, "RunPriority", runPriority, who, report) && sound;
    sound = readFlag(keys.append, "Append", append, who, report) && sound;
    sound = readNumber(keys.duration, "Duration", duration, who, report) && sound;
    sound = readFlag(keys.resolveOnRun, "ResolveOnRun", resolveOnRun, who, report) && sound;
    sound = readText(keys.derivedName, "DerivedName", derivedName, who, report) && sound;
    sound = readText(keys.derivedOverrideName, "DerivedOverrideName", derivedOverrideName, who, report) && sound;
    sound = readFlag(keys.reverse, "Reverse", reverse, who, report) && sound;
    return sound;
}

// The order matters, since FormKeys uses a word's position here as its index in forms: Series is
// 0, Spawn 1 and Loop 2.
const std::array<std::string, 3>& formWords()
{
    static const std::array<std::string, 3> words{"Series", "Spawn", "Loop"};
    return words;
}

FormKeys::FormKeys(const nlohmann::json& data)
{
    if (!data.is_object())
        return;
    const std::array<std::string, 3>& words = formWords();
    for (auto member = data.begin(); member != data.end(); ++member) {
        const std::string& key = member.key();
        if (key == "ActionType") {
            actionType = &member.value();
            continue;
        }
        // The presence of a key is enough, whatever its value. A "Spawn" member sets forms[1], and
        // a description with several form words sets several flags.
        for (std::size_t w = 0; w < words.size(); ++w)
            forms[w] = forms[w] || key == words[w];
    }
}

// Reads the description once so that later builds from the same element can reuse the result. The
// record points into elementIn, and source is the reference it can hold to keep a document alive.
DescriptionRecord::DescriptionRecord(const nlohmann::json& elementIn, SharedDescription sourceIn)
    : source(std::move(sourceIn)), element(&elementIn), formKeys(elementIn)
{
    const CommonKeys keys(elementIn);
    // Reads quietly with report off: a wrong type just makes the record unusable here.
    usable = read(keys, "", false);
    actionType = action_data_detail::textIn(keys.actionType);
    targetNode = action_data_detail::textIn(keys.targetNode);
    // A "TargetNode" that is not a text is reported by each action built.
    if (keys.targetNode && !targetNode)
        usable = false;
}

// Gives the record for the child at index, made on first use. Asking for index 2 first leaves
// slots 0 and 1 empty until they are wanted. Records sit behind unique_ptr, so growing the list
// does not move them and references given out earlier stay valid.
DescriptionRecord& DescriptionRecord::child(std::size_t index, const nlohmann::json& childElement)
{
    if (children.size() <= index)
        children.resize(index + 1);
    std::unique_ptr<DescriptionRecord>& slot = children[index];
    // A different element at the same index replaces the record, which ends any reference to the
    // old one.
    if (!slot || slot->element != &childElement)
        slot = std::make_unique<DescriptionRecord>(childElement);
    return *slot;
}

// True when the overrides change nothing but the two names, each with a text. An empty object
// passes; a JSON null, or an object that also has "Group", does not.
bool isNamingOverlay(const nlohmann::json& overrides)
{
    if (!overrides.is_object())
        return false;
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        if ((it.key() != "ActionName" && it.key() != "DerivedName") || !it.value().is_string())
            return false;
    return true;
}

namespace action_data_detail {
// What the factory marked and offered on this thread, in one block: every action built reads
// them several times. Initial-exec: the engine library is loaded with the program, never
// opened later, so its thread data is reached without a call.
struct Marks {
    const SharedDescription* description = nullptr;
    const char* type = nullptr;
    const nlohmann::json* overlay = nullptr;
    const SharedList* list = nullptr;
    // The record accepted by the current SharedDescriptionScope, whereas offered is what the
    // innermost RecordOffer put forward, whether or not it fits the description.
    DescriptionRecord* recordOf = nullptr;
    DescriptionRecord* offered = nullptr;
    const BuildServices* services = nullptr;
};
[[gnu::tls_model("initial-exec")]] thread_local Marks marks;
} // namespace action_data_detail

// A null record is a valid offer: it hides an outer one until this scope ends.
RecordOffer::RecordOffer(DescriptionRecord* record) : previous(action_data_detail::marks.offered)
{
    action_data_detail::marks.offered = record;
}

RecordOffer::~RecordOffer() { action_data_detail::marks.offered = previous; }

// Keeps the address of services, not a copy, so the object must outlive the scope.
BuildServicesScope::BuildServicesScope(const BuildServices& services) : previous(action_data_detail::marks.services)
{
    action_data_detail::marks.services = &services;
}

BuildServicesScope::~BuildServicesScope() { action_data_detail::marks.services = previous; }

// Compares ownership without locking either pointer, so the match also works for a node that has
// expired, and two empty pointers match each other.
const BuildServices* markedServices(const std::weak_ptr<NodeBase>& callingNode)
{
    const BuildServices* marked = action_data_detail::marks.services;
    // Both refer to the node's owner when neither orders before the other.
    if (!marked || callingNode.owner_before(marked->callingNode) || marked->callingNode.owner_before(callingNode))
        return nullptr;
    return marked;
}

// Matches by address, which keeps a record from being used for a nested or copied description
// while the offer is still in force.
const DescriptionRecord* offeredRecord(const nlohmann::json& data)
{
    const DescriptionRecord* offered = action_data_detail::marks.offered;
    return offered && offered->element == &data ? offered : nullptr;
}

DescriptionRecord* markedRecord(const nlohmann::json& data)
{
    const SharedDescription* marked = action_data_detail::marks.description;
    return marked && marked->get() == &data ? action_data_detail::marks.recordOf : nullptr;
}

// Replaces the description, type, overlay, list and record together, nulls included, so a nested
// scope does not inherit an outer type or overlay. The owner is kept by address and must outlive
// the scope.
SharedDescriptionScope::SharedDescriptionScope(const SharedDescription& owner, const char* impliedType,
                                               const nlohmann::json* overlay, const SharedList* list)
    : previousOwner(action_data_detail::marks.description), previousType(action_data_detail::marks.type),
      previousOverlay(action_data_detail::marks.overlay), previousList(action_data_detail::marks.list),
      previousRecord(action_data_detail::marks.recordOf)
{
    DescriptionRecord* offered = action_data_detail::marks.offered;
    // The record was read from the element alone, so with an overlay its values could be wrong and
    // it is not taken. An offer for another element is passed over too.
    action_data_detail::marks.recordOf = offered && !overlay && offered->element == owner.get() ? offered : nullptr;
    action_data_detail::marks.description = &owner;
    action_data_detail::marks.type = impliedType;
    action_data_detail::marks.overlay = overlay;
    action_data_detail::marks.list = list;
}

// Leaves offered alone, since RecordOffer restores that one itself.
SharedDescriptionScope::~SharedDescriptionScope()
{
    action_data_detail::marks.description = previousOwner;
    action_data_detail::marks.type = previousType;
    action_data_detail::marks.overlay = previousOverlay;
    action_data_detail::marks.list = previousList;
    action_data_detail::marks.recordOf = previousRecord;
}

const SharedList* markedPrioritizedList(const nlohmann::json& data)
{
    const SharedDescription* marked = action_data_detail::marks.description;
    return marked && marked->get() == &data ? action_data_detail::marks.list : nullptr;
}

// When data is the marked description, the result shares ownership of it and passes on the scope's
// type and overlay. Otherwise it is a deep copy, which later changes to data do not reach.
SharedDescription shareOrCopy(const nlohmann::json& data, const char*& impliedType, const nlohmann::json*& overlay)
{
    const SharedDescription* marked = action_data_detail::marks.description;
    if (marked && marked->get() == &data) {
        impliedType = action_data_detail::marks.type;
        overlay = action_data_detail::marks.overlay;
        return *marked;
    }
    // Both outputs are cleared so that the caller does not apply values left from an earlier call
    // to an unmarked description.
    impliedType = nullptr;
    overlay = nullptr;
    return std::make_shared<const nlohmann::json>(data);
}

} // namespace ZPActionData
