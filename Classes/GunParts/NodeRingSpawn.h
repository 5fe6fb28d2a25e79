#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"

// Fills a scene with rings of node trees (typically targets) built from named templates when its
// cluster has loaded, and turns each ring about the vertical axis on the controller's clock.
// Placement draws from a stateless generator seeded with the controller's seed, so the same
// level with the same seed gives the same rings on every device.
class NodeRingSpawn : public NodeBase {
public:
    using NodeBase::NodeBase;

    ZP_NODE_TYPE(NodeRingSpawn, NodeBase)
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void onClusterLoaded() override;
    void advanceByTime(float seconds) override;

    const std::vector<std::shared_ptr<NodeBase>>& getRingNodes() const { return ringNodes; }
    const std::vector<float>& getRingSpeeds() const { return ringSpeeds; }
    std::uint32_t getSeed() const { return seed; }

    // Ring data comes from downloaded packages: one spawner builds at most as many nodes as a
    // package cluster may hold, and follows nested template entries no deeper than a cluster.
    static std::size_t maxSpawnedNodes();
    static int maxTemplateDepth();

private:
    void buildRing(const nlohmann::json& ring);
    void placeEntry(const nlohmann::json& entry, float radius, float angle, const std::shared_ptr<NodeBase>& ring);
    void buildSubBranch(const nlohmann::json& entry, const std::shared_ptr<NodeBase>& parent, int depth);
    // The node name and the alerts of one level's later elements (branches or sub-branches).
    struct BranchWords {
        const char* name;
        const char* missingPrefix;
        const char* notText;
    };
    // The elements after an entry's first: template names as branches, arrays as sub-branches.
    void buildLaterElements(const nlohmann::json& entry, const std::shared_ptr<NodeBase>& parent, int depth,
                            const BranchWords& words);
    // The template an entry's first element names; null (reported) when it names none.
    const nlohmann::json* firstTemplate(const nlohmann::json& entry) const;
    // The template of that name, or null (reported with prefix + name) when there is none.
    const nlohmann::json* findTemplate(const std::string& name, const std::string& missingPrefix) const;
    // A node of the class the type names (a target through the game's factory, else a plain
    // node) under parent, set up and sent onClusterLoaded; empty once the node budget is spent.
    std::shared_ptr<NodeBase> spawn(const std::string& name, const std::shared_ptr<NodeBase>& parent,
                                    const nlohmann::json& data, bool asTarget);

    nlohmann::json nodeTemplates;
    nlohmann::json rings;
    std::vector<std::shared_ptr<NodeBase>> ringNodes;
    std::vector<float> ringSpeeds;
    std::uint32_t seed = 0;
    std::size_t spawnedNodes = 0;
    bool budgetReported = false;
};
