#pragma once

// The controller's whole-tree walk, for its own sources only.

#include <memory>
#include <vector>

#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"

template <class Block>
void ZPNodeController::walkTree(NodeBase& start, const Block& block)
{
    // The stack holds each pending node, so a visit that detaches nodes cannot free one that
    // is still to be visited; children added by a visit are not visited now.
    std::vector<std::shared_ptr<NodeBase>> pending;
    pending.reserve(64);
    const std::shared_ptr<NodeBase> first = start.weak_from_this().lock();
    auto visit = [&pending, &block](NodeBase& node) {
        const auto& children = node.getChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (*child) {
                pending.push_back(*child);
            }
        }
        block(node);
    };
    visit(start);
    while (!pending.empty()) {
        const std::shared_ptr<NodeBase> node = std::move(pending.back());
        pending.pop_back();
        visit(*node);
    }
}
