#pragma once

#include <memory>
#include <string>
#include <unordered_map>

class NodeBase;

// The nodes below a root by name, gathered in one walk in the order a name search from the
// root visits them (a node's children first, then each child's subtree in turn), so find gives
// the node that root.getFirstDescendantMatching gives for that name, for as long as the tree
// stays as it was walked. The negotiation's fill looks up about two hundred nodes by name;
// each search walked the whole layout.
class NegotiationNodeIndex {
public:
    void build(NodeBase& root);
    void clear();
    bool isBuilt() const { return built_; }
    // The first node of that name in search order; nullptr for a name no node has (and for "",
    // which a search treats as any name).
    std::shared_ptr<NodeBase> find(const std::string& name) const;

private:
    void addBelow(NodeBase& node);

    std::unordered_map<std::string, std::shared_ptr<NodeBase>> byName_;
    bool built_ = false;
};
