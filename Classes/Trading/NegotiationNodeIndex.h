#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
    // which a search treats as any name), and for one the index cannot answer for now.
    std::shared_ptr<NodeBase> find(const std::string& name) const;

    // A change confined to the descendants of node (a node of the indexed tree), taken in
    // without walking the rest again: call beginChangeBelow before it and endChangeBelow after
    // it. Between the two, names whose first node lies below node are not answered; after it,
    // find answers for the tree as it is then.
    void beginChangeBelow(NodeBase& node);
    void endChangeBelow();

private:
    struct Entry {
        std::shared_ptr<NodeBase> node;
        // The node lay below the changing node: where the next one of the name is, is not known.
        bool belowChange = false;
        // Decided while taking in a change: later nodes of the name below it come after.
        bool settled = false;
    };

    void addBelow(NodeBase& node);
    // Whether a node that is not below changing_ comes before everything below it in search
    // order; changingPath_ holds the path from the root to changing_.
    bool comesBeforeChange(const NodeBase& node) const;

    std::unordered_map<std::string, Entry> byName_;
    NodeBase* root_ = nullptr;
    std::shared_ptr<NodeBase> changing_;
    std::vector<NodeBase*> changingPath_;
    std::size_t entriesBelowChange_ = 0;
    bool built_ = false;
};
