#include "Trading/NegotiationNodeIndex.h"

#include <algorithm>

#include "SceneGraph/NodeBase.h"

namespace negotiation_node_index_detail {
// Each node below start, in search order: start's children, then each child's subtree in turn.
template <class Visit>
void visitBelow(NodeBase& start, const Visit& visit)
{
    const std::vector<std::shared_ptr<NodeBase>>& children = start.getChildren();
    for (const std::shared_ptr<NodeBase>& child : children)
        if (child)
            visit(child);
    for (const std::shared_ptr<NodeBase>& child : children)
        if (child)
            visitBelow(*child, visit);
}

// The path from top down to node, both included; empty when node is not top or below it.
std::vector<NodeBase*> pathFrom(const NodeBase* top, NodeBase& node)
{
    std::vector<NodeBase*> path{&node};
    for (std::shared_ptr<NodeBase> up = node.getParent().lock(); up && path.back() != top; up = up->getParent().lock())
        path.push_back(up.get());
    if (path.back() != top)
        return {};
    std::reverse(path.begin(), path.end());
    return path;
}
} // namespace negotiation_node_index_detail

using namespace negotiation_node_index_detail;

void NegotiationNodeIndex::build(NodeBase& root)
{
    byName_.clear();
    byName_.reserve(512);
    changing_.reset();
    changingPath_.clear();
    entriesBelowChange_ = 0;
    root_ = &root;
    addBelow(root);
    built_ = true;
}

void NegotiationNodeIndex::clear()
{
    byName_.clear();
    changing_.reset();
    changingPath_.clear();
    entriesBelowChange_ = 0;
    root_ = nullptr;
    built_ = false;
}

std::shared_ptr<NodeBase> NegotiationNodeIndex::find(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    const auto found = byName_.find(name);
    if (found == byName_.end() || found->second.belowChange)
        return nullptr;
    // While the change runs, a node may have been added below before the one indexed.
    if (changing_ && !comesBeforeChange(*found->second.node))
        return nullptr;
    return found->second.node;
}

void NegotiationNodeIndex::addBelow(NodeBase& node)
{
    // A name keeps the first node the search would meet: the earlier entry is never replaced.
    visitBelow(node, [this](const std::shared_ptr<NodeBase>& child) {
        const auto [found, added] = byName_.try_emplace(child->getName());
        if (added)
            found->second.node = child;
    });
}

void NegotiationNodeIndex::beginChangeBelow(NodeBase& node)
{
    if (!built_)
        return;
    changingPath_ = pathFrom(root_, node);
    if (changingPath_.empty()) {
        clear();
        return;
    }
    changing_ = node.shared_from_this();
    // Only a first node of its name matters: the others were never answered.
    visitBelow(node, [this](const std::shared_ptr<NodeBase>& below) {
        const auto found = byName_.find(below->getName());
        if (found != byName_.end() && found->second.node == below) {
            found->second.belowChange = true;
            ++entriesBelowChange_;
        }
    });
}

void NegotiationNodeIndex::endChangeBelow()
{
    const std::shared_ptr<NodeBase> changed = std::move(changing_);
    changing_.reset();
    if (!built_ || !changed)
        return;
    if (pathFrom(root_, *changed) != changingPath_) {
        // The change took the node out of the tree: nothing is known any more.
        clear();
        return;
    }
    // Below the changed node the search meets its descendants as one run, so the first of a
    // name there is the answer unless a node outside comes before the run. A name first met
    // below it before the change comes before anything outside.
    std::vector<Entry*> settled;
    visitBelow(*changed, [this, &settled](const std::shared_ptr<NodeBase>& below) {
        const auto [found, added] = byName_.try_emplace(below->getName());
        Entry& entry = found->second;
        if (added) {
            entry.node = below;
        } else if (!entry.settled) {
            if (entry.belowChange)
                --entriesBelowChange_;
            if (entry.belowChange || !comesBeforeChange(*entry.node))
                entry = Entry{below};
        }
        if (!entry.settled) {
            entry.settled = true;
            settled.push_back(&entry);
        }
    });
    for (Entry* entry : settled)
        entry->settled = false;
    // Names first met below the node and gone from there: the next one may be anywhere after.
    if (entriesBelowChange_ > 0)
        std::erase_if(byName_, [](const auto& entry) { return entry.second.belowChange; });
    entriesBelowChange_ = 0;
    changingPath_.clear();
}

bool NegotiationNodeIndex::comesBeforeChange(const NodeBase& node) const
{
    const std::vector<NodeBase*> path = pathFrom(root_, const_cast<NodeBase&>(node));
    if (path.empty())
        return false;
    // Where the two paths part: the search takes a node's children before any grandchild, and
    // the subtrees of two children in the children's order.
    std::size_t common = 0;
    while (common < path.size() && common < changingPath_.size() && path[common] == changingPath_[common])
        ++common;
    if (common == path.size())
        return true;  // an ancestor of the changed node (or itself): met before its descendants
    if (common == changingPath_.size())
        return false;  // below the changed node: not an outside node
    if (common + 1 == path.size())
        return true;  // a child of the node where the paths part, met before that node's grandchildren
    std::vector<std::shared_ptr<NodeBase>>& siblings = path[common - 1]->getChildren();
    const auto position = [&siblings](const NodeBase* child) {
        return std::find_if(siblings.begin(), siblings.end(),
                            [child](const std::shared_ptr<NodeBase>& sibling) { return sibling.get() == child; });
    };
    return position(path[common]) < position(changingPath_[common]);
}
