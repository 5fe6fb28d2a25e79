#include "Actions/ZPActionFactory.h"

#include <mutex>
#include <unordered_map>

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

template <class T>
ZPActionFactory::Creator creatorOf()
{
    return [](const json& data, std::weak_ptr<NodeBase> callingNode, std::vector<std::string> prioritized,
              std::string baseResourceID, float initialPercent) -> std::shared_ptr<ZPAction> {
        return std::make_shared<T>(data, std::move(callingNode), std::move(prioritized), std::move(baseResourceID),
                                   initialPercent);
    };
}

struct TypeTable {
    std::mutex mutex;
    std::unordered_map<std::string, ZPActionFactory::Creator> creators;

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
    }
};

TypeTable& typeTable()
{
    // Never destroyed: the preview thread may build actions while statics die.
    static TypeTable* const table = new TypeTable();
    return *table;
}

// Nesting depth of the dispatcher on this thread, and the stored actions being built on it:
// package data may name itself, directly or through a chain.
thread_local int nestingDepth = 0;
thread_local std::vector<std::string> storedChain;

struct NestingScope {
    NestingScope() { ++nestingDepth; }
    ~NestingScope() { --nestingDepth; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
};

// Marks bucket/name as being built for the life of the scope; refused when it already is.
class StoredScope {
public:
    StoredScope(const std::string& bucket, const std::string& name) : key(bucket + '\n' + name)
    {
        for (const std::string& entry : storedChain)
            if (entry == key)
                return;
        storedChain.push_back(key);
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
    std::string key;
    bool entered = false;
};

// The stored entry under bucket and name; null when absent.
const json& storedEntry(const json& stored, const std::string& bucket, const std::string& name)
{
    static const json none;
    if (!stored.is_object())
        return none;
    const auto inBucket = stored.find(bucket);
    if (inBucket == stored.end() || !inBucket->is_object())
        return none;
    const auto entry = inBucket->find(name);
    return entry == inBucket->end() ? none : *entry;
}

bool bucketHolds(const json& stored, const std::string& bucket, const std::string& name)
{
    if (!stored.is_object())
        return false;
    const auto inBucket = stored.find(bucket);
    return inBucket != stored.end() && inBucket->is_object() && inBucket->contains(name);
}

// Overrides from package data must be null or an object; anything else is reported and dropped.
void guardOverrides(json& overrides, const char* who)
{
    if (overrides.is_null() || overrides.is_object())
        return;
    ZPActionData::report(std::string(who) + ": overrides are not an object (" + overrides.dump() + "); ignored");
    overrides = json();
}

// The calling node, its node controller and that controller's action controller, each
// reported as "<who>: Tried to create an action from an invalid ..." when missing.
struct Services {
    std::shared_ptr<NodeBase> node;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPActionController> actions;
};

bool lockServices(const std::weak_ptr<NodeBase>& callingNode, const std::string& who, Services& out)
{
    out.node = callingNode.lock();
    if (!out.node) {
        ZPActionData::report(who + ": Tried to create an action from an invalid node.");
        return false;
    }
    out.controller = out.node->getController().lock();
    if (!out.controller) {
        ZPActionData::report(who + ": Tried to create an action from an invalid node controller.");
        return false;
    }
    out.actions = out.controller->getActionController();
    if (!out.actions) {
        ZPActionData::report(who + ": Tried to create an action from an invalid action controller.");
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

void assignParents(const std::shared_ptr<ZPAction>& action)
{
    if (const std::shared_ptr<ZPControlAction> control = std::dynamic_pointer_cast<ZPControlAction>(action))
        control->assignParentToChildren();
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
    table.creators[typeName] = std::move(creator);
}

bool ZPActionFactory::isActionTypeBuilt(const std::string& typeName)
{
    action_factory_detail::TypeTable& table = action_factory_detail::typeTable();
    const std::lock_guard<std::mutex> lock(table.mutex);
    const auto found = table.creators.find(typeName);
    return found != table.creators.end() && found->second != nullptr;
}

std::shared_ptr<ZPAction> ZPActionFactory::createAction(std::string typeName, const json& data,
                                                        std::weak_ptr<NodeBase> callingNode,
                                                        std::vector<std::string>& prioritizedBaseResourceIDs,
                                                        std::string baseResourceID, float initialPercent)
{
    Creator creator;
    bool known = false;
    {
        action_factory_detail::TypeTable& table = action_factory_detail::typeTable();
        const std::lock_guard<std::mutex> lock(table.mutex);
        const auto found = table.creators.find(typeName);
        if (found != table.creators.end()) {
            known = true;
            creator = found->second;
        }
    }
    if (creator)
        return creator(data, std::move(callingNode), prioritizedBaseResourceIDs, std::move(baseResourceID),
                       initialPercent);
    if (known)
        ZPLogMessage("ZPActionFactory createAction: the action type " + typeName +
                     " is not built yet; a plain action stands in");
    else
        ZPActionData::report("Failed to find action type " + typeName);
    return std::make_shared<ZPAction>(data, std::move(callingNode), prioritizedBaseResourceIDs,
                                      std::move(baseResourceID), initialPercent);
}

std::shared_ptr<ZPAction> ZPActionFactory::createAction(json data, std::weak_ptr<NodeBase> callingNode,
                                                        std::vector<std::string>& prioritizedBaseResourceIDs,
                                                        std::string baseResourceID, float initialPercent,
                                                        json overrides)
{
    const action_factory_detail::NestingScope scope;
    if (action_factory_detail::nestingDepth > kMaxNesting) {
        ZPActionData::report("ZPAction createAction: Actions nested deeper than " + std::to_string(kMaxNesting) +
                             " levels; nothing built.");
        return nullptr;
    }
    // Action data comes from downloaded packages: a JSON error ends this description, not the app.
    try {
        return dispatch(data, callingNode, prioritizedBaseResourceIDs, baseResourceID, initialPercent, overrides);
    } catch (const json::exception& error) {
        ZPActionData::report(std::string("ZPAction createAction: Bad action data (") + error.what() + ")");
        return nullptr;
    }
}

std::shared_ptr<ZPAction> ZPActionFactory::dispatch(json& data, std::weak_ptr<NodeBase>& callingNode,
                                                    std::vector<std::string>& prioritizedBaseResourceIDs,
                                                    std::string& baseResourceID, float initialPercent,
                                                    json& overrides)
{
    using namespace action_factory_detail;
    const std::shared_ptr<NodeBase> node = callingNode.lock();
    if (!node) {
        ZPActionData::report("ZPAction createAction: Tried to create an action from an invalid node.");
        return nullptr;
    }
    const std::shared_ptr<ZPNodeController> controller = node->getController().lock();
    if (!controller) {
        ZPActionData::report("ZPAction createAction: Tried to create an action from an invalid node controller.");
        return nullptr;
    }
    const std::shared_ptr<ZPActionController> actions = controller->getActionController();
    if (actions) {
        // Loading a package brings its stored actions into the controller's table.
        const std::vector<std::string> ids = prioritizedBaseResourceIDs;
        for (const std::string& id : ids) {
            if (id.empty() || id == "ZPDefault+Default" || id == "GLOBAL")
                continue;
            const json& stored = actions->getStoredActions();
            if (stored.is_object() && stored.contains(id))
                continue;
            controller->loadOrGetResourcePackageInCacheForBaseResourceID(id);
        }
    }
    guardOverrides(overrides, "ZPAction createAction");

    if (data.is_object()) {
        for (const char* word : {"Series", "Spawn", "Loop"}) {
            if (!data.contains(word))
                continue;
            overrides["ActionType"] = word;
            ZPJSON::merge(data, overrides);
            std::shared_ptr<ZPAction> action =
                createAction(std::string(word), data, callingNode, prioritizedBaseResourceIDs, baseResourceID,
                             initialPercent);
            assignParents(action);
            return resolved(action);
        }
        if (data.contains("ActionType")) {
            ZPJSON::merge(data, overrides);
            const std::string type = ZPActionData::readString(data, "ActionType", "", "ZPAction createAction");
            std::shared_ptr<ZPAction> action =
                createAction(type, data, callingNode, prioritizedBaseResourceIDs, baseResourceID, initialPercent);
            assignParents(action);
            return resolved(action);
        }
        return resolved(createOverriddenActionWithData(data, callingNode, prioritizedBaseResourceIDs, baseResourceID,
                                                       initialPercent, overrides));
    }
    if (data.is_array()) {
        overrides["Series"] = std::move(data);
        overrides["ActionType"] = "Series";
        std::shared_ptr<ZPAction> action = createAction(std::string("Series"), overrides, callingNode,
                                                        prioritizedBaseResourceIDs, baseResourceID, initialPercent);
        assignParents(action);
        return resolved(action);
    }
    if (data.is_string()) {
        const std::string text = data.get<std::string>();
        // References to actions the controller holds; never resolved again.
        if (text.find('@') != std::string::npos)
            return actions ? actions->getActiveActionFromID(NodeBase::stripNodeSpecifier(text)) : nullptr;
        if (text.find('#') != std::string::npos)
            return actions ? actions->getPendingAppendFromID(NodeBase::stripNodeSpecifier(text)) : nullptr;
        if (text.find('.') != std::string::npos)
            return actions ? actions->getPendingManualActionFromID(NodeBase::stripNodeSpecifier(text)) : nullptr;
        return resolved(
            createStoredActionWithName(text, callingNode, prioritizedBaseResourceIDs, initialPercent, overrides));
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
    const json& stored = actions->getStoredActions();
    std::string bucket;
    std::string bare = name;
    json data;
    if (parts.size() == 2) {
        bucket = parts[0];
        bare = parts[1];
        data = bucketHolds(stored, bucket, bare) ? storedEntry(stored, bucket, bare) : storedEntry(stored, "GLOBAL", bare);
        prioritizedBaseResourceIDs.insert(prioritizedBaseResourceIDs.begin(), parts[0]);
    } else {
        std::vector<std::string> search = prioritizedBaseResourceIDs;
        search.push_back("GLOBAL");
        for (const std::string& entry : search) {
            if (bucketHolds(stored, entry, bare)) {
                data = storedEntry(stored, entry, bare);
                bucket = entry;
                break;
            }
        }
    }
    if (ZPActionData::isEmptyValue(data)) {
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
    return createAction(std::move(data), callingNode, prioritizedBaseResourceIDs, bucket, initialPercent, overrides);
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

    const json& stored = actions->getStoredActions();
    const std::string ownName =
        ZPActionData::has(data, "ActionName") && data["ActionName"].is_string() ? data["ActionName"].get<std::string>()
                                                                               : std::string();
    std::string appliedKey;
    std::string bucket;
    std::string name;
    json entry;
    if (data.is_object()) {
        for (auto it = data.begin(); it != data.end(); ++it) {
            if (!it.value().is_object())
                continue;
            const std::string key = it.key();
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
                    if (bucketHolds(stored, candidate, key)) {
                        bucket = candidate;
                        break;
                    }
                }
            }
            if (bucketHolds(stored, bucket, name)) {
                entry = storedEntry(stored, bucket, name);
            } else {
                entry = storedEntry(stored, "GLOBAL", name);
                bucket = bucket.empty() ? std::string("GLOBAL") : bucket;
            }
            if (!ZPActionData::isEmptyValue(entry)) {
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
    if (!entry.is_object() && !entry.is_array()) {
        ZPActionData::report("ZPAction createOveriddenActionWithData: Stored action " + name +
                             " is not an object and cannot take overrides (" + entry.dump() + ")");
        return nullptr;
    }
    const StoredScope chain(bucket, name);
    if (chain.refused()) {
        ZPActionData::report("ZPAction createOveriddenActionWithData: Action named " + name +
                             " refers back to itself through the stored actions list and cannot be run.");
        return nullptr;
    }
    json merged = entry.is_array() ? json{{"Series", std::move(entry)}} : std::move(entry);
    ZPJSON::merge(merged, data[appliedKey]);
    data.erase(appliedKey);
    ZPJSON::merge(merged, data);
    merged["DerivedOverrideName"] = name;
    return createAction(std::move(merged), callingNode, prioritizedBaseResourceIDs, bucket, initialPercent,
                        overrides);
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
