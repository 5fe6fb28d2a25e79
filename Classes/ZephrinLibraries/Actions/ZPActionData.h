#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneGraph/ZPSpecifierMemo.h"

class NodeBase;
class ZPNodeController;
class ZPActionController;

// Guarded reading of action descriptions. Action JSON comes from downloaded packages, so a key
// of the wrong type is reported (alert and log) and its default used; nothing throws.
namespace ZPActionData {

// The alert channel of the action classes, also logged: alerts print nothing on this host.
void report(const std::string& text);

// The value under key when data is an object holding it with the right type. A present key of
// another type is reported as "<who>: key <key> has the wrong type (<value>); using the default"
// and gives fallback. Numbers accept any JSON number or a boolean.
bool readBool(const nlohmann::json& data, const char* key, bool fallback, std::string_view who);
float readFloat(const nlohmann::json& data, const char* key, float fallback, std::string_view who);
std::string readString(const nlohmann::json& data, const char* key, std::string_view fallback,
                       std::string_view who);

// The value under key when data is an object holding it, else null: one lookup per key.
inline const nlohmann::json* find(const nlohmann::json& data, const char* key)
{
    if (!data.is_object())
        return nullptr;
    // A view measures the key once, not at every comparison down the tree.
    const auto found = data.find(std::string_view(key));
    return found == data.end() ? nullptr : &*found;
}

// Whether data is an object that has key.
inline bool has(const nlohmann::json& data, const char* key)
{
    return find(data, key) != nullptr;
}

// Null, or an array or object without elements.
inline bool isEmptyValue(const nlohmann::json& value)
{
    return value.is_null() || ((value.is_array() || value.is_object()) && value.empty());
}

// Descriptions are immutable once an action holds them, so actions share them instead of
// copying: a composite's children point into their parent's description.
using SharedDescription = std::shared_ptr<const nlohmann::json>;
// A prioritized list of base resource IDs that several actions hold.
using SharedList = std::shared_ptr<const std::vector<std::string>>;
struct DescriptionRecord;

// While alive, marks owner as the holder of the description the factory is building an action
// from on this thread; the action then keeps a share of owner instead of a copy. Scopes nest
// (children are built inside their parent's constructor).
// impliedType, when given, is the "ActionType" that the description's form ("Series", "Spawn",
// "Loop") implies while the description itself has none; overlay, when given, is an object of
// naming texts ("ActionName", "DerivedName") that stand over the description's own, alive for
// the scope. The action reads the description as if both were merged in, without a merged copy.
// list, when given, is the prioritized list of the action being built, handed beside an empty
// constructor argument so that it is shared instead of copied. A record offered for owner's
// element (RecordOffer) is marked with it when there is no overlay.
class SharedDescriptionScope {
public:
    explicit SharedDescriptionScope(const SharedDescription& owner, const char* impliedType = nullptr,
                                    const nlohmann::json* overlay = nullptr, const SharedList* list = nullptr);
    ~SharedDescriptionScope();
    SharedDescriptionScope(const SharedDescriptionScope&) = delete;
    SharedDescriptionScope& operator=(const SharedDescriptionScope&) = delete;

private:
    const SharedDescription* previousOwner;
    const char* previousType;
    const nlohmann::json* previousOverlay;
    const SharedList* previousList;
    DescriptionRecord* previousRecord;
};

// The list marked beside data when data is the marked description; null otherwise.
const SharedList* markedPrioritizedList(const nlohmann::json& data);

// A share of the marked owner when it holds data itself, else a new copy of data. impliedType
// and overlay get the marked scope's for a share, else null.
SharedDescription shareOrCopy(const nlohmann::json& data, const char*& impliedType, const nlohmann::json*& overlay);

// Whether overrides only name the action with texts ("ActionName", "DerivedName"), so that
// they may stand over a description as an overlay.
bool isNamingOverlay(const nlohmann::json& overrides);

// The members of an action description that every action reads, found in one pass over the
// object (null when absent); the readers below then check their types.
struct CommonKeys {
    const nlohmann::json* actionType = nullptr;
    const nlohmann::json* targetNode = nullptr;
    const nlohmann::json* nodes = nullptr;
    const nlohmann::json* targetSpecifier = nullptr;
    const nlohmann::json* interpolator = nullptr;
    const nlohmann::json* actionName = nullptr;
    const nlohmann::json* group = nullptr;
    const nlohmann::json* fork = nullptr;
    const nlohmann::json* runPriority = nullptr;
    const nlohmann::json* append = nullptr;
    const nlohmann::json* duration = nullptr;
    const nlohmann::json* resolveOnRun = nullptr;
    const nlohmann::json* derivedName = nullptr;
    const nlohmann::json* derivedOverrideName = nullptr;
    const nlohmann::json* reverse = nullptr;

    CommonKeys() = default;
    explicit CommonKeys(const nlohmann::json& data);
    // Members of overlay replace those found in the description.
    void apply(const nlohmann::json& overlay);
};

// The keys whose presence gives a description its form ("Series", "Spawn", "Loop"), in the
// order they win.
const std::array<std::string, 3>& formWords();

// The "ActionType" member of data and which form keys it has, found in one pass over the
// object; the factory dispatches on them.
struct FormKeys {
    const nlohmann::json* actionType = nullptr;
    std::array<bool, 3> forms{};

    FormKeys() = default;
    explicit FormKeys(const nlohmann::json& data);
};

// The common keys' values that an action takes as they are, with their defaults.
struct CommonValues {
    // Reads them from keys; false when one has the wrong type, which is reported (as
    // "<who>: key <key> has the wrong type ...") when report is set, and gives its default.
    bool read(const CommonKeys& keys, std::string_view who, bool report);

    bool hasNodes = false;
    // "Nodes" as an array of texts (a text becomes a one-element array); null otherwise.
    nlohmann::json nodeSpecifiers;
    std::string targetSpecifier;
    std::string interpolator;
    std::string actionName;
    std::string group;
    std::string derivedName;
    std::string derivedOverrideName;
    bool fork = false;
    bool append = false;
    bool resolveOnRun = false;
    bool reverse = false;
    float runPriority = 0.0f;
    float duration = 0.0f;
};

// The common keys of one description element read into values once, for an element that is
// built again and again (a loop's repetition and the children within it). Kept beside the
// description by the composite that owns it, which offers it to the factory for each build;
// the action built from exactly that element then copies the values instead of reading JSON.
struct DescriptionRecord : CommonValues {
    // Reads element, which must stay alive and unchanged while the record is used (source, when
    // given, keeps it so).
    explicit DescriptionRecord(const nlohmann::json& element, SharedDescription source = nullptr);
    DescriptionRecord(const DescriptionRecord&) = delete;
    DescriptionRecord& operator=(const DescriptionRecord&) = delete;

    // The record of the child element at index of this element's list; element must be the
    // entry there. Made on first use, remade when another element asks.
    DescriptionRecord& child(std::size_t index, const nlohmann::json& element);

    SharedDescription source;
    const nlohmann::json* element;
    // False when a common key has the wrong type: such an element is read (and reported) afresh
    // each time, as without a record.
    bool usable = true;
    // The texts of "ActionType" and "TargetNode" within element; null when absent or not texts.
    const std::string* actionType = nullptr;
    const std::string* targetNode = nullptr;
    // How the factory dispatches on the element.
    FormKeys formKeys;
    // The node "TargetNode" named last time, checked against the node controller's indices.
    ZPSpecifierMemo target;
    std::vector<std::unique_ptr<DescriptionRecord>> children;
};

// While alive, offers record to the factory: the action built from record's element under it
// (without an overlay) takes its values. Offers nest.
class RecordOffer {
public:
    explicit RecordOffer(DescriptionRecord* record);
    ~RecordOffer();
    RecordOffer(const RecordOffer&) = delete;
    RecordOffer& operator=(const RecordOffer&) = delete;

private:
    DescriptionRecord* previous;
};

// The calling node, its node controller and that controller's action controller as the factory
// holds them while it builds for that node on this thread. The actions built for the same node
// take them from here instead of locking the node's links once more (each lock counts atomically).
struct BuildServices {
    const std::weak_ptr<NodeBase>& callingNode;
    const std::shared_ptr<NodeBase>& node;
    const std::shared_ptr<ZPNodeController>& controller;
    const std::shared_ptr<ZPActionController>& actions;
};

// While alive, marks services (which must outlive it) for the actions built on this thread.
// Scopes nest.
class BuildServicesScope {
public:
    explicit BuildServicesScope(const BuildServices& services);
    ~BuildServicesScope();
    BuildServicesScope(const BuildServicesScope&) = delete;
    BuildServicesScope& operator=(const BuildServicesScope&) = delete;

private:
    const BuildServices* previous;
};

// The marked services when callingNode is a reference to their node; null otherwise.
const BuildServices* markedServices(const std::weak_ptr<NodeBase>& callingNode);

// The record offered for data (RecordOffer) when data is its element; null otherwise.
const DescriptionRecord* offeredRecord(const nlohmann::json& data);

// The record marked beside data when data is the marked description; null otherwise. Its
// values stand for data's only when it is usable.
DescriptionRecord* markedRecord(const nlohmann::json& data);

// The readers for a value already found (null when absent), with the same reports.
bool readBool(const nlohmann::json* found, const char* key, bool fallback, std::string_view who);
float readFloat(const nlohmann::json* found, const char* key, float fallback, std::string_view who);
std::string readString(const nlohmann::json* found, const char* key, std::string_view fallback,
                       std::string_view who);

// A share of owner pointing at element, which must lie within *owner.
inline SharedDescription shareElement(const SharedDescription& owner, const nlohmann::json& element)
{
    return SharedDescription(owner, &element);
}

} // namespace ZPActionData
