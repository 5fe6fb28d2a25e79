/*
 * Builds a cluster from a resource package and puts its top-level nodes under the target when the
 * action ends. The constructor only reads and checks the JSON. end() then works in a fixed order:
 * build, collect the new nodes and their IDs, add them to the tree, apply modifications, notify
 * the nodes, start the follow-up actions. The collected set matters at the last step, where it
 * keeps follow-up actions away from older nodes. A missing target, controller or package, or an
 * empty cluster, stops the work without a report.
 */
#include "Actions/ActionAddCluster.h"

#include <unordered_set>

#include "Actions/ZPActionController.h"
#include "Actions/ZPActionData.h"
#include "Actions/ZPActionFactory.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

using nlohmann::json;

namespace action_add_cluster_detail {
const std::string kWho = "ActionAddCluster ActionAddCluster";

// A specifier of a pair as a list of texts; false (reported) for any other value.
bool specifierTexts(const json& value, std::vector<std::string>& out)
{
    if (value.is_string()) {
        out.push_back(value.get<std::string>());
        return true;
    }
    if (value.is_array()) {
        for (const json& entry : value) {
            // Leaving the loop early makes out shorter than the list, which the size test below
            // turns into a failure: ["a", 3] yields one text for two entries.
            if (!entry.is_string())
                break;
            out.push_back(entry.get<std::string>());
        }
        // The comparison needs out to be empty on entry. An empty list passes and gives no texts.
        if (out.size() == value.size())
            return true;
    }
    ZPActionData::report("ActionAddCluster end: a node specifier must be a text or a list of texts (" + value.dump() +
                         "); its action is skipped");
    return false;
}
} // namespace action_add_cluster_detail

ActionAddCluster::ActionAddCluster(const json& data, std::weak_ptr<NodeBase> callingNode,
                                   std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                                   float initialPercent)
    : ZPOneShotAction(data, std::move(callingNode), std::move(prioritizedBaseResourceIDs), std::move(baseResourceID),
                      initialPercent)
{
    using action_add_cluster_detail::kWho;
    clusterID = ZPActionData::readString(data, "ClusterID", "", kWho);
    // An ID without a plus sign is a bare name and gets the action's own package in front: with
    // the base resource ID "T+P", "Box" becomes "T+P+Box".
    if (clusterID.find('+') == std::string::npos)
        clusterID = getBaseResourceID() + "+" + clusterID;
    if (ZPActionData::has(data, "Modifications"))
        modifications = data["Modifications"];
    if (ZPActionData::has(data, "SpecifiedActions")) {
        const json& pairs = data["SpecifiedActions"];
        // Specifiers and actions alternate, so an odd count leaves one without its partner. No
        // pair runs then, not even the complete ones.
        if (pairs.is_array() && pairs.size() % 2 == 0) {
            specifiedActions = pairs;
        } else if (pairs.is_array()) {
            ZPActionData::report("ActionAddCluster ActionAddCluster: Specified actions must be an array with "
                                 "alternating node specifiers and actions.");
            specifiedActions = json::array();
        } else if (!pairs.is_null()) {
            // A null value is not reported; the member then stays null, which
            // runSpecifiedActions() skips because it is no array.
            ZPActionData::report(kWho + ": key SpecifiedActions has the wrong type (" + pairs.dump() +
                                 "); no follow-up action runs");
            specifiedActions = json::array();
        }
    }
}

std::string ActionAddCluster::getType() const { return "ActionAddCluster"; }

bool ActionAddCluster::amIOfType(const std::string& type) const
{
    return type == "ActionAddCluster" || ZPAction::amIOfType(type);
}

void ActionAddCluster::end()
{
    // The shared pointer keeps the target alive until end() returns, whatever the steps below do
    // to the tree.
    const std::shared_ptr<NodeBase> target = getTargetNode().lock();
    if (!target)
        return;
    const std::shared_ptr<ZPNodeController> controller = target->getController().lock();
    if (!controller)
        return;
    const ZPBaseResourceInfo info(clusterID);
    const std::shared_ptr<ZPResourcePackage> package =
        controller->loadOrGetResourcePackageInCacheForBaseResourceID(info.getBaseResourceID());
    if (!package)
        return;
    const std::shared_ptr<NodeRoot> root =
        package->createClusterWithName(info.getClusterName(), target->getRenderBoundingRect().size);
    // Past this test there is at least one top-level node, which the "*" case later uses as its
    // calling node.
    if (!root || root->getChildren().empty())
        return;

    std::vector<std::shared_ptr<NodeBase>> newNodes;
    json newIDs = json::array();
    // Collected while the root still reaches the whole cluster. The root is left out because it
    // does not join the tree.
    root->runBlockOnTree([&](NodeBase& node) {
        if (&node == root.get())
            return;
        newNodes.push_back(node.shared_from_this());
        newIDs.push_back(node.getNodeID());
    });

    // The cluster's root stays out of the tree; only its children move in.
    const std::vector<std::shared_ptr<NodeBase>> topNodes = root->getChildren();
    // topNodes is a copy of the child list, so the loops below still see every node if the move
    // changes the root's own list.
    controller->addNodesAndInitializeTree(topNodes, *target, true);
    // Runs before the modifications, so this pass cannot overwrite what they set.
    for (const std::shared_ptr<NodeBase>& top : topNodes)
        if (top)
            top->runBlockOnTree([](NodeBase& node) { node.reassignTransformationData(); });
    assignModificationsToNewChildren(topNodes);
    // The nodes are told last, when they are already in the tree and carry their modifications.
    for (const std::shared_ptr<NodeBase>& top : topNodes)
        if (top)
            top->runBlockOnTree([](NodeBase& node) { node.onClusterLoaded(); });
    runSpecifiedActions(topNodes, newNodes, newIDs, *controller);
}

void ActionAddCluster::assignModificationsToNewChildren(const std::vector<std::shared_ptr<NodeBase>>& topNodes)
{
    if (!modifications.is_object() || !modifications.contains("Nodes") || !modifications["Nodes"].is_object())
        return;
    const json& byName = modifications["Nodes"];
    for (const std::shared_ptr<NodeBase>& top : topNodes) {
        if (!top)
            continue;
        // Only the names of top-level nodes are looked up, so an entry naming a deeper node has no
        // effect. Two top-level nodes with the same name both receive the entry.
        const auto entry = byName.find(top->getName());
        if (entry != byName.end())
            top->assignData(*entry);
    }
}

void ActionAddCluster::runSpecifiedActions(const std::vector<std::shared_ptr<NodeBase>>& topNodes,
                                           const std::vector<std::shared_ptr<NodeBase>>& newNodes,
                                           const json& newIDs, ZPNodeController& controller)
{
    const std::shared_ptr<ZPActionController> actions = getActionController().lock();
    if (!actions || !specifiedActions.is_array() || topNodes.empty())
        return;
    // The raw pointers serve only for comparison, and newNodes keeps the nodes alive during the
    // call.
    const std::unordered_set<const NodeBase*> isNew = [&] {
        std::unordered_set<const NodeBase*> set;
        for (const std::shared_ptr<NodeBase>& node : newNodes)
            set.insert(node.get());
        return set;
    }();
    ZPActionFactory* factory = ZPActionFactory::sharedManager();
    // Writing the test as i + 1 keeps both reads inside the array, also when it is empty; four
    // entries give i = 0 and 2.
    for (std::size_t i = 0; i + 1 < specifiedActions.size(); i += 2) {
        const json& specifier = specifiedActions[i];
        const json& data = specifiedActions[i + 1];
        std::vector<std::string> prioritized = getPrioritizedBaseResourceIDs();
        std::shared_ptr<ZPAction> action;
        if (specifier.is_string() && specifier.get<std::string>() == "*") {
            // Here the first new node is the calling node and the action gets every ID collected
            // in end(). The other branch keeps this action's own calling node.
            action = factory->createAction(data, topNodes.front(), prioritized, getBaseResourceID(), 0.0f,
                                           json{{"Nodes", newIDs}});
        } else {
            std::vector<std::string> texts;
            if (!action_add_cluster_detail::specifierTexts(specifier, texts))
                continue;
            json ids = json::array();
            // The search can also match nodes that were there before, such as copies from an
            // earlier end(). If five nodes match and two of them are new, only those two IDs are
            // passed on.
            for (const auto& found : controller.getNodesFromSpecifiers(texts, getCallingNode().lock()))
                if (found.first && isNew.count(found.first.get()))
                    ids.push_back(found.first->getNodeID());
            // Without a new match the action is not created at all, rather than created with an
            // empty node list.
            if (ids.empty())
                continue;
            action = factory->createAction(data, getCallingNode(), prioritized, getBaseResourceID(), 0.0f,
                                           json{{"Nodes", ids}});
        }
        if (action)
            actions->runAction(action);
    }
}
