#pragma once

// The controller's whole-tree walk, for its own sources only.

#include <memory>
#include <vector>

#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"

template <class Block>
void ZPNodeController::walkTree(NodeBase& start, const Block& block)
{
    // Children added by a visit are not visited now; children a visit detaches still are, and
    // stay alive for it (holdNodesOfRunningWalks).
    TreeWalk walk;
    walk.pending.reserve(64);
    walk.outer = runningWalks;
    runningWalks = &walk;
    struct Unlink {
        TreeWalk& walk;
        ~Unlink() { runningWalks = walk.outer; }
    } unlink{walk};

    const std::shared_ptr<NodeBase> first = start.weak_from_this().lock();
    auto visit = [&walk, &block](NodeBase& node) {
        walk.visitingNode = &node;
        const auto& children = node.getChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (*child) {
                walk.pending.push_back(child->get());
                if (walk.holding) {
                    walk.held.push_back(*child);
                }
            }
        }
        block(node);
    };
    visit(start);
    while (!walk.pending.empty()) {
        NodeBase* node = walk.pending.back();
        walk.pending.pop_back();
        if (walk.holding) {
            walk.visiting = std::move(walk.held.back());
            walk.held.pop_back();
        }
        visit(*node);
        walk.visiting.reset();
    }
}
