#include "Trading/NegotiationNodeIndex.h"

#include "SceneGraph/NodeBase.h"

void NegotiationNodeIndex::build(NodeBase& root)
{
    byName_.clear();
    byName_.reserve(512);
    addBelow(root);
    built_ = true;
}

void NegotiationNodeIndex::clear()
{
    byName_.clear();
    built_ = false;
}

std::shared_ptr<NodeBase> NegotiationNodeIndex::find(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

void NegotiationNodeIndex::addBelow(NodeBase& node)
{
    // A name keeps the first node the search would meet: the earlier entry is never replaced.
    const std::vector<std::shared_ptr<NodeBase>>& children = node.getChildren();
    for (const std::shared_ptr<NodeBase>& child : children)
        if (child)
            byName_.try_emplace(child->getName(), child);
    for (const std::shared_ptr<NodeBase>& child : children)
        if (child)
            addBelow(*child);
}
