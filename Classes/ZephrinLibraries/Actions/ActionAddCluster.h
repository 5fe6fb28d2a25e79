#pragma once

#include "Actions/ZPOneShotAction.h"

// When it ends, builds a copy of the cluster "ClusterID" ("type+package+cluster"; a bare name is
// a cluster of the action's own package) under its target node, applies "Modifications" to the
// new top-level nodes by name and runs "SpecifiedActions" ([specifier, action, ...]) on new
// nodes only; "*" reaches every new node at every depth. Each end adds a fresh copy.
class ActionAddCluster : public ZPOneShotAction {
public:
    ActionAddCluster(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                     std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                     float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    void end() override;

    std::string getClusterID() const { return clusterID; }
    nlohmann::json getModifications() const { return modifications; }
    nlohmann::json getSpecifiedActions() const { return specifiedActions; }
    void assignModificationsToNewChildren(const std::vector<std::shared_ptr<NodeBase>>& topNodes);

private:
    // Runs the pairs of specifiedActions on the new nodes.
    void runSpecifiedActions(const std::vector<std::shared_ptr<NodeBase>>& topNodes,
                             const std::vector<std::shared_ptr<NodeBase>>& newNodes,
                             const nlohmann::json& newIDs, ZPNodeController& controller);

    std::string clusterID;
    nlohmann::json modifications;
    nlohmann::json specifiedActions;
};
