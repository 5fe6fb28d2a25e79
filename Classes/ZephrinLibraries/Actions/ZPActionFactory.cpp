#include "Actions/ZPActionFactory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "Actions/ActionAddCluster.h"
#include "Actions/ActionAddTag.h"
#include "Actions/ActionAnimateBezier.h"
#include "Actions/ActionAnimateProperty.h"
#include "Actions/ActionCancelGroup.h"
#include "Actions/ActionGenerateActivity.h"
#include "Actions/ActionLoop.h"
#include "Actions/ActionLua.h"
#include "Actions/ActionNotify.h"
#include "Actions/ActionPause.h"
#include "Actions/ActionPlaySound.h"
#include "Actions/ActionPoke.h"
#include "Actions/ActionRemoveNodes.h"
#include "Actions/ActionRemoveTag.h"
#include "Actions/ActionSeries.h"
#include "Actions/ActionSetProperty.h"
#include "Actions/ActionSetSprite.h"
#include "Actions/ActionSpawn.h"
#include "Actions/ActionSpine.h"
#include "Actions/ActionWaitForGroup.h"
#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "Actions/ZPActionData.h"
#include "Actions/ZPControlAction.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"

using nlohmann::json;

namespace action_factory_detail {

// Creators are shared so that a lookup copies a pointer under the lock, not the function; a
// creator replaced meanwhile lives until its last call returns.
using SharedCreator = std::shared_ptr<const ZPActionFactory::Creator>;

template <class T>
SharedCreator creatorOf()
{
    return std::make_shared<const ZPActionFactory::Creator>(
        [](const json& data, std::weak_ptr<NodeBase> callingNode, std::vector<std::string> prioritized,
           std::string baseResourceID, float initialPercent) -> std::shared_ptr<ZPAction> {
            return std::make_shared<T>(data, std::move(callingNode), std::move(prioritized),
                                       std::move(baseResourceID), initialPercent);
        });
}

struct TypeTable {
    std::mutex mutex;
    std::unordered_map<std::string, SharedCreator> creators;
    // The engine's own creators, whose classes take the prioritized list beside the description
    // (ZPActionData::SharedDescriptionScope); registered creators get their own copy as ever.
    std::unordered_set<const ZPActionFactory::Creator*> builtIn;
    // Bumped by every registration, so that threads can keep what they looked up until then.
    std::atomic<unsigned> generation{0};

    TypeTable()
    {
        creators["Action"] = creatorOf<ZPAction>();
        creators["ControlAction"] = creatorOf<ZPControlAction>();
        creators["Series"] = creatorOf<ActionSeries>();
        creators["Spawn"] = creatorOf<ActionSpawn>();
        creators["Pause"] = creatorOf<ActionPause>();
        creators["WaitForGroup"] = creatorOf<ActionWaitForGroup>();
        creators["CancelGroup"] = creatorOf<ActionCancelGroup>();
        creators["Loop"] = creatorOf<ActionLoop>();
        creators["AnimateBezier"] = creatorOf<ActionAnimateBezier>();
        creators["Spine"] = creatorOf<ActionSpine>();
        creators["AnimateProperty"] = creatorOf<ActionAnimateProperty>();
        creators["Notify"] = creatorOf<ActionNotify>();
        creators["GenerateActivity"] = creatorOf<ActionGenerateActivity>();
        creators["Lua"] = creatorOf<ActionLua>();
        creators["AddTag"] = creatorOf<ActionAddTag>();
        creators["RemoveTag"] = creatorOf<ActionRemoveTag>();
        creators["Poke"] = creatorOf<ActionPoke>();
        creators["RemoveNodes"] = creatorOf<ActionRemoveNodes>();
        creators["AddCluster"] = creatorOf<ActionAddCluster>();
        creators["SetProperty"] = creatorOf<ActionSetProperty>();
        creators["SetSprite"] = creatorOf<ActionSetSprite>();
        creators["PlaySound"] = creatorOf<ActionPlaySound>();
        for (const auto& [name, creator] : creators)
            builtIn.insert(creator.get());
    }
};

TypeTable& typeTable()
{
    // Never destroyed: the preview thread may build actions while statics die.
    static TypeTable* const table = new TypeTable();
    return *table;
}

// The creators this thread looked up last, valid while the table's generation stays: the few
// types a frame builds over and over are found without the lock and without hashing the name.
struct RecentCreator {
    std::string typeName;
    SharedCreator creator;
    bool known = false;
    bool builtIn = false;
};
struct RecentCreators {
    unsigned generation = 0;
    std::array<RecentCreator, 8> entries;
    std::size_t used = 0;
    std::size_t next = 0;
    // The list handed last to a built-in class, shared by the actions built with the same one.
    ZPActionData::SharedList list;
};
// Plain pointers, usable while the thread's objects die: an action built then takes the
// locked path. Initial-exec: the engine library is loaded with the program, so no call per access.
[[gnu::tls_model("initial-exec")]] thread_local RecentCreators* recentCreators = nullptr;
[[gnu::tls_model("initial-exec")]] thread_local bool recentCreatorsGone = false;
struct RecentCreatorsOwner {
    ~RecentCreatorsOwner()
    {
        delete recentCreators;
        recentCreators = nullptr;
        recentCreatorsGone = true;
    }
};
thread_local RecentCreatorsOwner recentCreatorsOwner;

RecentCreators* recentCreatorsOfThread()
{
    if (!recentCreators && !recentCreatorsGone) {
        (void)&recentCreatorsOwner;
        recentCreators = new RecentCreators();
    }
    return recentCreators;
}

// The table's entry for typeName: known tells whether the name is listed at all, builtIn
// whether it is one of the engine's own creators.
SharedCreator lookUpCreator(const std::string& typeName, bool& known, bool& builtIn)
{
    TypeTable& table = typeTable();
    RecentCreators* const recentOrNull = recentCreatorsOfThread();
    builtIn = false;
    if (!recentOrNull) {
        const std::lock_guard<std::mutex> lock(table.mutex);
        const auto found = table.creators.find(typeName);
        known = found != table.creators.end();
        return known ? found->second : nullptr;
    }
    RecentCreators& recent = *recentOrNull;
    const unsigned generation = table.generation.load(std::memory_order_acquire);
    if (recent.generation != generation) {
        recent.used = 0;
        recent.next = 0;
        recent.generation = generation;
    }
    for (std::size_t i = 0; i < recent.used; ++i) {
        const RecentCreator& entry = recent.entries[i];
        if (entry.typeName == typeName) {
            known = entry.known;
            builtIn = entry.builtIn;
            return entry.creator;
        }
    }
    SharedCreator creator;
    known = false;
    unsigned seen = 0;
    {
        const std::lock_guard<std::mutex> lock(table.mutex);
        seen = table.generation.load(std::memory_order_relaxed);
        const auto found = table.creators.find(typeName);
        if (found != table.creators.end()) {
            known = true;
            creator = found->second;
            builtIn = creator && table.builtIn.count(creator.get()) > 0;
        }
    }
    // A registration since the generation was read: the entry may be stale already.
    if (seen != generation)
        return creator;
    RecentCreator& slot = recent.entries[recent.next];
    slot.typeName = typeName;
    slot.creator = creator;
    slot.known = known;
    slot.builtIn = builtIn;
    recent.next = (recent.next + 1) % recent.entries.size();
    recent.used = std::max(recent.used, recent.next == 0 ? recent.entries.size() : recent.next);
    return creator;
}

// The list as a shared one: the last one handed out while the contents stay the same.
ZPActionData::SharedList shareList(const std::vector<std::string>& list)
{
    RecentCreators* const recent = recentCreatorsOfThread();
    if (recent && recent->list && *recent->list == list)
        return recent->list;
    ZPActionData::SharedList shared = std::make_shared<const std::vector<std::string>>(list);
    if (recent)
        recent->list = shared;
    return shared;
}

// Nesting depth of the dispatcher on this thread, and the stored actions being built on it:
// package data may name itself, directly or through a chain.
[[gnu::tls_model("initial-exec")]] thread_local int nestingDepth = 0;
thread_local std::vector<std::pair<const std::string*, const std::string*>> storedChain;

struct NestingScope {
    NestingScope() { ++nestingDepth; }
    ~NestingScope() { --nestingDepth; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
};

// Marks bucket/name as being built for the life of the scope; refused when it already is. Both
// texts must outlive the scope and stay unchanged during it.
class StoredScope {
public:
    StoredScope(const std::string& bucket, const std::string& name)
    {
        for (const auto& [otherBucket, otherName] : storedChain)
            if (*otherBucket == bucket && *otherName == name)
                return;
        storedChain.emplace_back(&bucket, &name);
        entered = true;
    }
    ~StoredScope()
    {
        if (entered)
            storedChain.pop_back();
    }
    StoredScope(const StoredScope&) = delete;
    StoredScope& operator=(const StoredScope&) = delete;
    bool refused() const { return !entered; }

private:
    bool entered = false;
};

const json& noStoredEntry()
{
    static const json none;
    return none;
}

// The stored entry under bucket and name, read in place; null when absent.
const json& storedEntry(const ZPActionController& stored, const std::string& bucket, const std::string& name)
{
    const json* found = stored.findStoredAction(bucket, name);
    return found ? *found : noStoredEntry();
}

// The object data with the overrides merged in, and "ActionType" set to type when one is given.
// Copied into merged only when that changes something.
const json& withOverrides(const json& data, const json& overrides, const char* type, json& merged)
{
    const bool overridden = overrides.is_object() && !overrides.empty();
    if (!overridden) {
        if (!type)
            return data;
        const json* current = ZPActionData::find(data, "ActionType");
        if (current && current->is_string() && current->get_ref<const std::string&>() == type)
            return data;
    }
    merged = data;
    if (overridden)
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            merged[it.key()] = it.value();
    if (type)
        merged["ActionType"] = type;
    return merged;
}

// Overrides from package data must be null or an object; anything else is reported and read as
// null. Gives the overrides to use.
const json& guardedOverrides(const json& overrides, const char* who)
{
    if (overrides.is_null() || overrides.is_object())
        return overrides;
    ZPActionData::report(std::string(who) + ": overrides are not an object (" + overrides.dump() + "); ignored");
    return noStoredEntry();
}

// The same for overrides the caller owns: dropped when they are not an object.
void guardOverrides(json& overrides, const char* who)
{
    if (&guardedOverrides(overrides, who) != &overrides)
        overrides = json();
}

// The calling node, its node controller and that controller's action controller, each
// reported as "<who>: Tried to create an action from an invalid ..." when missing.
struct Services {
    std::shared_ptr<NodeBase> node;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPActionController> actions;
};

bool lockServices(const std::weak_ptr<NodeBase>& callingNode, const char* who, Services& out)
{
    out.node = callingNode.lock();
    if (!out.node) {
        ZPActionData::report(std::string(who) + ": Tried to create an action from an invalid node.");
        return false;
    }
    out.controller = out.node->getController().lock();
    if (!out.controller) {
        ZPActionData::report(std::string(who) + ": Tried to create an action from an invalid node controller.");
        return false;
    }
    out.actions = out.controller->getActionController();
    if (!out.actions) {
        ZPActionData::report(std::string(who) + ": Tried to create an action from an invalid action controller.");
        return false;
    }
    return true;
}

std::shared_ptr<ZPAction> resolved(const std::shared_ptr<ZPAction>& action)
{
    if (!action)
        return action;
    return action->getResolveOnRun() ? action : action->resolveIfNeeded();
}

// Whether ZPAction::resolveIfNeeded gives the action itself, told without taking a reference:
// it has a target, or it is a control action (whose classes all say so through amIOfType)
// without node specifiers and without a parent yet.
bool resolvesToItself(const ZPAction& action)
{
    if (!action.getTargetNode().expired())
        return true;
    return action.isControlAction() && ZPActionData::isEmptyValue(action.getNodeSpecifiersInputRef()) &&
           action.getParent().expired();
}

void assignParents(const std::shared_ptr<ZPAction>& action)
{
    if (action && action->isControlAction())
        static_cast<ZPControlAction&>(*action).assignParentToChildren();
}

} // namespace action_factory_detail

ZPActionFactory* ZPActionFactory::sharedManager()
{
    // Never destroyed: the preview thread may build actions while statics die.
    static ZPActionFactory* const instance = new ZPActionFactory();
    return instance;
}

void ZPActionFactory::registerActionType(const std::string& typeName, Creator creator)
{
    action_factory_detail::TypeTable& table = action_factory_detail::typeTable();
    const std::lock_guard<std::mutex> lock(table.mutex);
    action_factory_detail::SharedCreator& entry = table.creators[typeName];
    // A replaced built-in creator is built-in no more (its address may be reused).
    table.builtIn.erase(entry.get());
    entry = std::make_shared<const Creator>(std::move(creator));
    ++table.generation;
}

bool ZPActionFactory::isActionTypeBuilt(const std::string& typeName)
{
    action_factory_detail::TypeTable& table = action_factory_detail::typeTable();
    const std::lock_guard<std::mutex> lock(table.mutex);
    const auto found = table.creators.find(typeName);
    return found != table.creators.end() && found->second && *found->second;
}

std::shared_ptr<ZPAction> ZPActionFactory::createAction(std::string typeName, const json& data,
                                                        std::weak_ptr<NodeBase> callingNode,
                                                        std::vector<std::string>& prioritizedBaseResourceIDs,
                                                        std::string baseResourceID, float initialPercent)
{
    bool known = false;
    bool builtIn = false;
    const action_factory_detail::SharedCreator creator =
        action_factory_detail::lookUpCreator(typeName, known, builtIn);
    if (creator && *creator)
        return (*creator)(data, std::move(callingNode), prioritizedBaseResourceIDs, std::move(baseResourceID),
                          initialPercent);
    if (known)
        ZPLogMessage("ZPActionFactory createAction: the action type " + typeName +
                     " is listed without a class; a plain action stands in");
    else
        ZPActionData::report("Failed to find action type " + typeName);
    return std::make_shared<ZPAction>(data, std::move(callingNode), prioritizedBaseResourceIDs,
                                      std::move(baseResourceID), initialPercent);
}

std::shared_ptr<ZPAction> ZPActionFactory::createAction(const json& data, std::weak_ptr<NodeBase> callingNode,
                                                        std::vector<std::string>& prioritizedBaseResourceIDs,
                                                        std::string baseResourceID, float initialPercent,
                                                        const json& overrides)
{
    return guardedDispatch(data, nullptr, callingNode, prioritizedBaseResourceIDs, baseResourceID, initialPercent,
                           overrides);
}

std::shared_ptr<ZPAction> ZPActionFactory::createActionFromSharedData(const std::shared_ptr<const json>& data,
                                                                      const std::weak_ptr<NodeBase>& callingNode,
                                                                      std::vector<std::string>& prioritizedBaseResourceIDs,
                                                                      const std::string& baseResourceID,
                                                                      float initialPercent,
                                                                      const json& overrides)
{
    if (!data)
        return createAction(json(), callingNode, prioritizedBaseResourceIDs, baseResourceID, initialPercent,
                            overrides);
    return guardedDispatch(*data, &data, callingNode, prioritizedBaseResourceIDs, baseResourceID, initialPercent,
                           overrides);
}

std::shared_ptr<ZPAction> ZPActionFactory::guardedDispatch(const json& data, const std::shared_ptr<const json>* owner,
                                                           const std::weak_ptr<NodeBase>& callingNode,
                                                           std::vector<std::string>& prioritizedBaseResourceIDs,
                                                           const std::string& baseResourceID, float initialPercent,
                                                           const json& overrides)
{
    const action_factory_detail::NestingScope scope;
    if (action_factory_detail::nestingDepth > kMaxNesting) {
        ZPActionData::report("ZPAction createAction: Actions nested deeper than " + std::to_string(kMaxNesting) +
                             " levels; nothing built.");
        return nullptr;
    }
    // Copying or writing a description recurses once per level, so one nested past the outside
    // limit is refused where it enters, before any copy. A loop's repetition (an offered record)
    // is part of a description that entered here.
    if (action_factory_detail::nestingDepth == 1 && !ZPActionData::offeredRecord(data) &&
        (!ZPJSON::valueNestsAtMost(data, ZPJSON::kMaxOutsideDepth) ||
         !ZPJSON::valueNestsAtMost(overrides, ZPJSON::kMaxOutsideDepth))) {
        ZPActionData::report("ZPAction createAction: Action data nested deeper than " +
                             std::to_string(ZPJSON::kMaxOutsideDepth) + " levels; nothing built.");
        return nullptr;
    }
    // Action data comes from downloaded packages: a JSON error ends this description, not the app.
    try {
        return dispatch(data, owner, callingNode, prioritizedBaseResourceIDs, baseResourceID, initialPercent,
                        overrides);
    } catch (const json::exception& error) {
        ZPActionData::report(std::string("ZPAction createAction: Bad action data (") + error.what() + ")");
        return nullptr;
    }
}

bool ZPActionFactory::mayAddPackageIDs(const json& data, const ZPActionData::FormKeys* forms)
{
    // The same tests as dispatch makes before it reaches the two builders that extend the list.
    if (data.is_object()) {
        // A type of its own settles it: one lookup instead of a pass over every member.
        if (!forms && ZPActionData::has(data, "ActionType"))
            return false;
        const ZPActionData::FormKeys found = forms ? *forms : ZPActionData::FormKeys(data);
        return !found.actionType && !found.forms[0] && !found.forms[1] && !found.forms[2];
    }
    if (data.is_string()) {
        const std::string& text = data.get_ref<const std::string&>();
        return text.find_first_of("@#.") == std::string::npos;
    }
    return false;
}

std::shared_ptr<ZPAction> ZPActionFactory::createShared(const std::string& typeName,
                                                        const std::shared_ptr<const json>& owner,
                                                        const std::weak_ptr<NodeBase>& callingNode,
                                                        std::vector<std::string>& prioritizedBaseResourceIDs,
                                                        const std::string& baseResourceID, float initialPercent,
                                                        const char* impliedType,
                                                        const json* overlay)
{
    bool known = false;
    bool builtIn = false;
    const action_factory_detail::SharedCreator creator =
        action_factory_detail::lookUpCreator(typeName, known, builtIn);
    std::shared_ptr<ZPAction> action;
    if (builtIn && creator && *creator) {
        // The engine's classes take the list beside the description instead of a copy each.
        const ZPActionData::SharedList list = action_factory_detail::shareList(prioritizedBaseResourceIDs);
        const ZPActionData::SharedDescriptionScope shared(owner, impliedType, overlay, &list);
        action = (*creator)(*owner, callingNode, std::vector<std::string>(), baseResourceID, initialPercent);
    } else {
        const ZPActionData::SharedDescriptionScope shared(owner, impliedType, overlay);
        action = createAction(typeName, *owner, callingNode, prioritizedBaseResourceIDs, baseResourceID,
                              initialPercent);
    }
    action_factory_detail::assignParents(action);
    // The engine's classes resolve as ZPAction does, and then to themselves in the common case.
    if (builtIn && action && !action->getResolveOnRun() && action_factory_detail::resolvesToItself(*action))
        return action;
    return action_factory_detail::resolved(action);
}

std::shared_ptr<ZPAction> ZPActionFactory::dispatch(const json& dataIn, const std::shared_ptr<const json>* ownerIn,
                                                    const std::weak_ptr<NodeBase>& callingNode,
                                                    std::vector<std::string>& prioritizedBaseResourceIDs,
                                                    const std::string& baseResourceID, float initialPercent,
                                                    const json& overridesIn)
{
    using namespace action_factory_detail;
    // Children built for the node that their parent is built for find it held already.
    const ZPActionData::BuildServices* outer = ZPActionData::markedServices(callingNode);
    std::shared_ptr<NodeBase> lockedNode;
    std::shared_ptr<ZPNodeController> lockedController;
    std::shared_ptr<ZPActionController> lockedActions;
    if (!outer) {
        lockedNode = callingNode.lock();
        if (!lockedNode) {
            ZPActionData::report("ZPAction createAction: Tried to create an action from an invalid node.");
            return nullptr;
        }
        lockedController = lockedNode->getController().lock();
        if (!lockedController) {
            ZPActionData::report("ZPAction createAction: Tried to create an action from an invalid node controller.");
            return nullptr;
        }
        lockedActions = lockedController->getActionController();
    }
    const std::shared_ptr<NodeBase>& node = outer ? outer->node : lockedNode;
    const std::shared_ptr<ZPNodeController>& controller = outer ? outer->controller : lockedController;
    const std::shared_ptr<ZPActionController>& actions = outer ? outer->actions : lockedActions;
    const ZPActionData::BuildServices services{callingNode, node, controller, actions};
    const ZPActionData::BuildServicesScope servicesScope(services);
    const json* description = &dataIn;
    // The caller's owner is used in place; a copy is made only when there is none.
    std::shared_ptr<const json> copied;
    if (actions) {
        // Loading a package brings its stored actions into the controller's table. That may
        // rewrite the entry data refers to, so data is copied before the first load unless a
        // shared owner already keeps it.
        const std::size_t count = prioritizedBaseResourceIDs.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& id = prioritizedBaseResourceIDs[i];
            if (id.empty() || id == "ZPDefault+Default" || id == "GLOBAL")
                continue;
            if (actions->hasStoredBucket(id))
                continue;
            if (!ownerIn && !copied) {
                copied = std::make_shared<const json>(dataIn);
                description = copied.get();
            }
            controller->loadOrGetResourcePackageInCacheForBaseResourceID(std::string(id));
        }
    }
    const json& data = *description;
    const std::shared_ptr<const json>& owner = ownerIn ? *ownerIn : copied;
    const json& overrides = guardedOverrides(overridesIn, "ZPAction createAction");
    // The description an action is built from: data itself when its owner is known and nothing
    // is merged in, else a new shared copy.
    auto share = [&](const json& full, json& merged) -> std::shared_ptr<const json> {
        if (&full == &data && owner)
            return owner;
        if (&full == &merged)
            return std::make_shared<const json>(std::move(merged));
        return std::make_shared<const json>(full);
    };

    if (data.is_object()) {
        const bool overridden = overrides.is_object() && !overrides.empty();
        // Overrides that only name the action (a stored action's) stand over a shared
        // description instead of being merged into a copy of it.
        const json* overlay = overridden && owner && ZPActionData::isNamingOverlay(overrides) ? &overrides : nullptr;
        // One pass over the (few) members finds the type and the forms, instead of a tree
        // lookup for each; the forms keep their order of precedence.
        // An element built again and again (offered with its record) was looked at once.
        const ZPActionData::DescriptionRecord* record = owner ? ZPActionData::offeredRecord(data) : nullptr;
        const ZPActionData::FormKeys found = record ? record->formKeys : ZPActionData::FormKeys(data);
        const json* ownType = found.actionType;
        const std::array<std::string, 3>& words = ZPActionData::formWords();
        const std::array<bool, 3>& formPresent = found.forms;
        for (std::size_t w = 0; w < words.size(); ++w) {
            if (!formPresent[w])
                continue;
            const std::string& word = words[w];
            // Without a type of its own, the form gives the type: nothing to copy.
            const bool sameType = ownType && ownType->is_string() && ownType->get_ref<const std::string&>() == word;
            if ((!overridden || overlay) && (!ownType || sameType)) {
                const char* implied = ownType ? nullptr : word.c_str();
                // The owner in place when there is one (no copy of its reference).
                if (owner)
                    return createShared(word, owner, callingNode, prioritizedBaseResourceIDs, baseResourceID,
                                        initialPercent, implied, overlay);
                return createShared(word, std::make_shared<const json>(data), callingNode, prioritizedBaseResourceIDs,
                                    baseResourceID, initialPercent, implied, overlay);
            }
            json merged;
            const std::shared_ptr<const json> full = share(withOverrides(data, overrides, word.c_str(), merged), merged);
            return createShared(word, full, callingNode, prioritizedBaseResourceIDs, baseResourceID, initialPercent);
        }
        if (ownType) {
            if (overlay) {
                const std::string type = ZPActionData::readString(ownType, "ActionType", "", "ZPAction createAction");
                return createShared(type, owner, callingNode, prioritizedBaseResourceIDs, baseResourceID,
                                    initialPercent, nullptr, overlay);
            }
            // Nothing to merge into a shared description: its own type text and owner in place.
            if (!overridden && owner && ownType->is_string())
                return createShared(ownType->get_ref<const std::string&>(), owner, callingNode,
                                    prioritizedBaseResourceIDs, baseResourceID, initialPercent);
            json merged;
            const std::shared_ptr<const json> full = share(withOverrides(data, overrides, nullptr, merged), merged);
            const std::string type = ZPActionData::readString(
                full.get() == &data ? ownType : ZPActionData::find(*full, "ActionType"), "ActionType", "",
                "ZPAction createAction");
            return createShared(type, full, callingNode, prioritizedBaseResourceIDs, baseResourceID, initialPercent);
        }
        // The override form consumes its copies.
        json copy = data;
        json ownOverrides = overrides;
        return resolved(createOverriddenActionWithData(copy, callingNode, prioritizedBaseResourceIDs, baseResourceID,
                                                       initialPercent, ownOverrides));
    }
    if (data.is_array()) {
        json series = overrides.is_object() ? overrides : json::object();
        series["Series"] = data;
        series["ActionType"] = "Series";
        return createShared("Series", std::make_shared<const json>(std::move(series)), callingNode,
                            prioritizedBaseResourceIDs, baseResourceID, initialPercent);
    }
    if (data.is_string()) {
        const std::string& text = data.get_ref<const std::string&>();
        // References to actions the controller holds; never resolved again.
        if (text.find('@') != std::string::npos)
            return actions ? actions->getActiveActionFromID(NodeBase::stripNodeSpecifier(text)) : nullptr;
        if (text.find('#') != std::string::npos)
            return actions ? actions->getPendingAppendFromID(NodeBase::stripNodeSpecifier(text)) : nullptr;
        if (text.find('.') != std::string::npos)
            return actions ? actions->getPendingManualActionFromID(NodeBase::stripNodeSpecifier(text)) : nullptr;
        json named = overrides;
        return resolved(
            createStoredActionWithName(text, callingNode, prioritizedBaseResourceIDs, initialPercent, named));
    }
    ZPActionData::report("ZPAction createAction: Parse error. Unable to identify and run action with data.\n" +
                         data.dump(4));
    return nullptr;
}

std::shared_ptr<ZPAction> ZPActionFactory::createStoredActionWithName(std::string name,
                                                                      std::weak_ptr<NodeBase> callingNode,
                                                                      std::vector<std::string>& prioritizedBaseResourceIDs,
                                                                      float initialPercent, json& overrides)
{
    using namespace action_factory_detail;
    Services services;
    if (!lockServices(callingNode, "ZPAction createStoredActionWithName", services))
        return nullptr;
    const std::shared_ptr<ZPNodeController>& controller = services.controller;
    const std::shared_ptr<ZPActionController>& actions = services.actions;
    guardOverrides(overrides, "ZPAction createStoredActionWithName");

    const std::vector<std::string> parts = splitResourceAndLoad(name, controller);
    const ZPActionController& stored = *actions;
    std::string bucket;
    std::string bare = name;
    // Read in place: the dispatcher copies it before anything can change the table.
    const json* data = &noStoredEntry();
    // The bucket data comes from.
    const std::string* source = &bucket;
    const std::string global = "GLOBAL";
    if (parts.size() == 2) {
        bucket = parts[0];
        bare = parts[1];
        const json* own = stored.findStoredAction(bucket, bare);
        data = own ? own : &storedEntry(stored, global, bare);
        source = own ? &bucket : &global;
        prioritizedBaseResourceIDs.insert(prioritizedBaseResourceIDs.begin(), parts[0]);
    } else {
        const std::size_t count = prioritizedBaseResourceIDs.size();
        for (std::size_t i = 0; i <= count; ++i) {
            const std::string& entry = i < count ? prioritizedBaseResourceIDs[i] : global;
            if (const json* found = stored.findStoredAction(entry, bare)) {
                data = found;
                bucket = entry;
                break;
            }
        }
    }
    if (ZPActionData::isEmptyValue(*data)) {
        ZPActionData::report("ZPAction createStoredActionWithName: Action named " + bare +
                             " not found within the stored actions list and cannot be run.");
        return nullptr;
    }
    const StoredScope chain(bucket, bare);
    if (chain.refused()) {
        ZPActionData::report("ZPAction createStoredActionWithName: Action named " + bare +
                             " refers back to itself through the stored actions list and cannot be run.");
        return nullptr;
    }
    overrides["DerivedName"] = bare;
    if (!overrides.contains("ActionName"))
        overrides["ActionName"] = bare;
    // The controller's shared copy of the entry: actions built from it copy nothing.
    if (const std::shared_ptr<const json> shared = actions->getSharedStoredAction(*source, bare))
        return createActionFromSharedData(shared, callingNode, prioritizedBaseResourceIDs, bucket, initialPercent,
                                          overrides);
    return createAction(*data, callingNode, prioritizedBaseResourceIDs, bucket, initialPercent, overrides);
}

std::shared_ptr<ZPAction> ZPActionFactory::createOverriddenActionWithData(
    json& data, std::weak_ptr<NodeBase> callingNode, std::vector<std::string>& prioritizedBaseResourceIDs,
    std::string baseResourceID, float initialPercent, json& overrides)
{
    using namespace action_factory_detail;
    Services services;
    if (!lockServices(callingNode, "ZPAction createOveriddenActionWithData", services))
        return nullptr;
    const std::shared_ptr<ZPNodeController>& controller = services.controller;
    const std::shared_ptr<ZPActionController>& actions = services.actions;
    guardOverrides(overrides, "ZPAction createOveriddenActionWithData");

    const ZPActionController& stored = *actions;
    const std::string ownName =
        ZPActionData::has(data, "ActionName") && data["ActionName"].is_string() ? data["ActionName"].get<std::string>()
                                                                               : std::string();
    std::string appliedKey;
    std::string bucket;
    std::string name;
    // Read in place: nothing loads a package between the walk and the merge below.
    const json* entry = &noStoredEntry();
    if (data.is_object()) {
        for (auto it = data.begin(); it != data.end(); ++it) {
            if (!it.value().is_object())
                continue;
            const std::string& key = it.key();
            const std::vector<std::string> parts = splitResourceAndLoad(key, controller);
            bucket.clear();
            name = key;
            if (parts.size() == 2) {
                bucket = parts[0];
                name = parts[1];
                prioritizedBaseResourceIDs.insert(prioritizedBaseResourceIDs.begin(), parts[0]);
            } else {
                prioritizedBaseResourceIDs.push_back("GLOBAL");
                for (const std::string& candidate : prioritizedBaseResourceIDs) {
                    // A stored action overriding its namesake must not find itself.
                    if (candidate == baseResourceID && ownName == key)
                        continue;
                    if (stored.findStoredAction(candidate, key)) {
                        bucket = candidate;
                        break;
                    }
                }
            }
            if (const json* own = stored.findStoredAction(bucket, name)) {
                entry = own;
            } else {
                entry = &storedEntry(stored, "GLOBAL", name);
                bucket = bucket.empty() ? std::string("GLOBAL") : bucket;
            }
            if (!ZPActionData::isEmptyValue(*entry)) {
                appliedKey = key;
                break;
            }
        }
    }
    if (appliedKey.empty()) {
        ZPActionData::report("ZPAction createOveriddenActionWithData: Action failed to run with structure.\n" +
                             data.dump(4));
        return nullptr;
    }
    if (!entry->is_object() && !entry->is_array()) {
        ZPActionData::report("ZPAction createOveriddenActionWithData: Stored action " + name +
                             " is not an object and cannot take overrides (" + entry->dump() + ")");
        return nullptr;
    }
    const StoredScope chain(bucket, name);
    if (chain.refused()) {
        ZPActionData::report("ZPAction createOveriddenActionWithData: Action named " + name +
                             " refers back to itself through the stored actions list and cannot be run.");
        return nullptr;
    }
    // The one copy of the stored entry: the description the overrides are merged into.
    json merged = entry->is_array() ? json{{"Series", *entry}} : *entry;
    const auto applied = data.find(appliedKey);
    ZPJSON::merge(merged, *applied);
    data.erase(applied);
    if (!data.empty())
        ZPJSON::merge(merged, data);
    merged["DerivedOverrideName"] = name;
    return createActionFromSharedData(std::make_shared<const json>(std::move(merged)), callingNode,
                                      prioritizedBaseResourceIDs, bucket, initialPercent, overrides);
}

std::shared_ptr<ZPAction> ZPActionFactory::createAction(std::weak_ptr<ZPAction> action, float initialPercent)
{
    std::shared_ptr<ZPAction> live = action.lock();
    if (live)
        live->setInitialPercent(initialPercent);
    return live;
}

std::shared_ptr<ZPAction> ZPActionFactory::createManualControlActionWithData(const json& data,
                                                                             std::weak_ptr<NodeBase> callingNode,
                                                                             std::string baseResourceID)
{
    std::vector<std::string> list{std::move(baseResourceID)};
    return createManualControlActionWithData(data, std::move(callingNode), list);
}

std::shared_ptr<ZPAction> ZPActionFactory::createManualControlActionWithData(
    const json& data, std::weak_ptr<NodeBase> callingNode, std::vector<std::string>& prioritizedBaseResourceIDs)
{
    std::shared_ptr<ZPAction> action =
        createAction(data, std::move(callingNode), prioritizedBaseResourceIDs, std::string(), 0.0f, json());
    if (action)
        action->setupAsManual();
    return action;
}

std::shared_ptr<ZPAction> ZPActionFactory::createManualControlActionWithData(std::weak_ptr<ZPAction> action)
{
    std::shared_ptr<ZPAction> live = createAction(std::move(action), 0.0f);
    if (live)
        live->setupAsManual();
    return live;
}

std::vector<std::string> ZPActionFactory::splitResourceAndLoad(std::string name,
                                                               std::weak_ptr<ZPNodeController> controller)
{
    if (name.find('+') == std::string::npos)
        return {};
    const std::vector<std::string> parts = ZPString::splitString(name, '+');
    const std::shared_ptr<ZPNodeController> live = controller.lock();
    if (!live || parts.size() != 3)
        return {};
    std::string packageID = parts[0] + "+" + parts[1];
    live->loadOrGetResourcePackageInCacheForBaseResourceID(packageID);
    return {std::move(packageID), parts[2]};
}

// ---- JSON builders ----

json ZPActionFactory::spawnActions(json& actions) { return json{{"Spawn", actions}}; }

json ZPActionFactory::loopActions(json& actions) { return json{{"Loop", actions}}; }

json ZPActionFactory::followBezierForNodes(std::vector<std::string>& nodes, float duration, json& start, json& p1,
                                           json& p2, json& end)
{
    json data{{"ActionType", "AnimateBezier"}, {"Nodes", nodes}, {"Duration", static_cast<double>(duration)}};
    const std::pair<const char*, json*> points[] = {{"Start", &start}, {"P1", &p1}, {"P2", &p2}, {"End", &end}};
    for (const auto& [key, value] : points)
        if (!ZPActionData::isEmptyValue(*value))
            data[key] = *value;
    return data;
}

json ZPActionFactory::addRandomForBezierData(json& data, json& startRandom, json& p1Random, json& p2Random,
                                             json& endRandom)
{
    const std::pair<const char*, json*> spreads[] = {
        {"StartRandom", &startRandom}, {"P1Random", &p1Random}, {"P2Random", &p2Random}, {"EndRandom", &endRandom}};
    for (const auto& [key, value] : spreads)
        if (!ZPActionData::isEmptyValue(*value))
            data[key] = *value;
    return data;
}

json ZPActionFactory::animateProperty(std::string property, std::vector<std::string>& nodes, float duration,
                                      json& start, json& end, json& offset, std::string interpolator)
{
    json data{{"ActionType", "AnimateProperty"},
              {"Nodes", nodes},
              {"Duration", static_cast<double>(duration)},
              {"Property", std::move(property)}};
    const std::pair<const char*, json*> values[] = {{"Start", &start}, {"End", &end}, {"Offset", &offset}};
    for (const auto& [key, value] : values)
        if (!ZPActionData::isEmptyValue(*value))
            data[key] = *value;
    if (!interpolator.empty())
        data["Interpolator"] = std::move(interpolator);
    return data;
}

json ZPActionFactory::setProperty(std::string propertyKey, std::vector<std::string>& nodes, json& propertyValue)
{
    return json{{"ActionType", "SetProperty"},
                {"Nodes", nodes},
                {"PropertyKey", std::move(propertyKey)},
                {"PropertyValue", propertyValue}};
}

void ZPActionFactory::setFork(bool fork, json& data) { data["Fork"] = fork; }
