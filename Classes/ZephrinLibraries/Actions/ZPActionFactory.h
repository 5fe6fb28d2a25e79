#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class NodeBase;
class ZPAction;
class ZPNodeController;
namespace ZPActionData {
struct FormKeys;
}

// Turns action descriptions (JSON) into actions: the one place where action classes are chosen
// by type name. Finds stored actions by name or by package reference ("type+key+name"), applies
// overrides of stored actions, returns actions the action controller holds by ID ("@", "#",
// "."), prepares actions for manual control and builds the JSON of common actions.
//
// Every failure is reported (alert and log) and gives an empty pointer; nothing throws, also
// for malformed JSON from packages. A stored action that names itself, directly or through a
// chain, is reported and builds nothing. Calls run on the thread that owns the tree.
class ZPActionFactory {
public:
    // Builds one action class from the five constructor arguments.
    using Creator = std::function<std::shared_ptr<ZPAction>(
        const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
        std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID, float initialPercent)>;

    // Created on first use and never destroyed: the preview thread may build actions while
    // statics die.
    static ZPActionFactory* sharedManager();

    // The type table. An action class is added (or replaced) under its type name here; a name
    // listed with an empty creator is known but has no class: it builds a plain action.
    // Register before building actions on other threads.
    static void registerActionType(const std::string& typeName, Creator creator);
    // Whether the name is in the table with a class.
    static bool isActionTypeBuilt(const std::string& typeName);

    virtual ~ZPActionFactory() = default;

    // The class the table gives for typeName, not resolved. A name without a class logs one
    // line naming it; a name the table lacks reports "Failed to find action type ". Both give a
    // plain ZPAction.
    virtual std::shared_ptr<ZPAction> createAction(std::string typeName, const nlohmann::json& data,
                                                   std::weak_ptr<NodeBase> callingNode,
                                                   std::vector<std::string>& prioritizedBaseResourceIDs,
                                                   std::string baseResourceID, float initialPercent);
    // Whether building data may add package IDs to the list it is given: only a stored action's
    // name and the override form (an object without a type and without a form) do. forms, when
    // given, are data's type and forms as found before.
    static bool mayAddPackageIDs(const nlohmann::json& data, const ZPActionData::FormKeys* forms = nullptr);
    // The dispatcher for every form of description. May add package IDs to the front of
    // prioritizedBaseResourceIDs (and "GLOBAL" at its end on the override path).
    std::shared_ptr<ZPAction> createAction(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                                           std::vector<std::string>& prioritizedBaseResourceIDs,
                                           std::string baseResourceID, float initialPercent,
                                           const nlohmann::json& overrides);
    // The same for a description that a shared owner holds (a stored bucket, a parent's
    // description, a loop's): the actions built keep shares of it instead of copies.
    std::shared_ptr<ZPAction> createActionFromSharedData(const std::shared_ptr<const nlohmann::json>& data,
                                                         const std::weak_ptr<NodeBase>& callingNode,
                                                         std::vector<std::string>& prioritizedBaseResourceIDs,
                                                         const std::string& baseResourceID, float initialPercent,
                                                         const nlohmann::json& overrides);
    std::shared_ptr<ZPAction> createStoredActionWithName(std::string name, std::weak_ptr<NodeBase> callingNode,
                                                         std::vector<std::string>& prioritizedBaseResourceIDs,
                                                         float initialPercent, nlohmann::json& overrides);
    // Removes from data the member that it applied.
    std::shared_ptr<ZPAction> createOverriddenActionWithData(nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                                                             std::vector<std::string>& prioritizedBaseResourceIDs,
                                                             std::string baseResourceID, float initialPercent,
                                                             nlohmann::json& overrides);
    // The same action with its initial percent set; empty when it no longer lives.
    std::shared_ptr<ZPAction> createAction(std::weak_ptr<ZPAction> action, float initialPercent);
    // Built (not run) at percent 0 and set up for manual control; empty when nothing is built.
    std::shared_ptr<ZPAction> createManualControlActionWithData(const nlohmann::json& data,
                                                                std::weak_ptr<NodeBase> callingNode,
                                                                std::string baseResourceID);
    std::shared_ptr<ZPAction> createManualControlActionWithData(const nlohmann::json& data,
                                                                std::weak_ptr<NodeBase> callingNode,
                                                                std::vector<std::string>& prioritizedBaseResourceIDs);
    std::shared_ptr<ZPAction> createManualControlActionWithData(std::weak_ptr<ZPAction> action);
    // [package ID, action name] for a three-part "type+key+name" (the package is loaded on first
    // use); empty for any other name, which counts as bare.
    std::vector<std::string> splitResourceAndLoad(std::string name, std::weak_ptr<ZPNodeController> controller);

    // ---- JSON builders ----
    nlohmann::json spawnActions(nlohmann::json& actions);
    nlohmann::json loopActions(nlohmann::json& actions);
    nlohmann::json followBezierForNodes(std::vector<std::string>& nodes, float duration, nlohmann::json& start,
                                        nlohmann::json& p1, nlohmann::json& p2, nlohmann::json& end);
    nlohmann::json addRandomForBezierData(nlohmann::json& data, nlohmann::json& startRandom,
                                          nlohmann::json& p1Random, nlohmann::json& p2Random,
                                          nlohmann::json& endRandom);
    nlohmann::json animateProperty(std::string property, std::vector<std::string>& nodes, float duration,
                                   nlohmann::json& start, nlohmann::json& end, nlohmann::json& offset,
                                   std::string interpolator);
    nlohmann::json setProperty(std::string propertyKey, std::vector<std::string>& nodes,
                               nlohmann::json& propertyValue);
    void setFork(bool fork, nlohmann::json& data);

    // Descriptions nested deeper than this (children, stored names, overrides) build nothing, as
    // do descriptions and overrides whose JSON nests deeper than ZPJSON::kMaxOutsideDepth.
    static constexpr int kMaxNesting = 64;

private:
    ZPActionFactory() = default;
    // The dispatcher with its guards; owner, when given, holds data.
    std::shared_ptr<ZPAction> guardedDispatch(const nlohmann::json& data,
                                              const std::shared_ptr<const nlohmann::json>* owner,
                                              const std::weak_ptr<NodeBase>& callingNode,
                                              std::vector<std::string>& prioritizedBaseResourceIDs,
                                              const std::string& baseResourceID, float initialPercent,
                                              const nlohmann::json& overrides);
    // The dispatcher without its guards.
    std::shared_ptr<ZPAction> dispatch(const nlohmann::json& data, const std::shared_ptr<const nlohmann::json>* owner,
                                       const std::weak_ptr<NodeBase>& callingNode,
                                       std::vector<std::string>& prioritizedBaseResourceIDs,
                                       const std::string& baseResourceID, float initialPercent,
                                       const nlohmann::json& overrides);
    // The class the table gives for typeName, built from the description that owner holds,
    // assigned as parent and resolved; impliedType as for ZPActionData::SharedDescriptionScope.
    std::shared_ptr<ZPAction> createShared(const std::string& typeName, const std::shared_ptr<const nlohmann::json>& owner,
                                           const std::weak_ptr<NodeBase>& callingNode,
                                           std::vector<std::string>& prioritizedBaseResourceIDs,
                                           const std::string& baseResourceID, float initialPercent,
                                           const char* impliedType = nullptr,
                                           const nlohmann::json* overlay = nullptr);
};
