#include "SceneGraph/ZPNodeController.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"

namespace {

const std::string kSpecifierAll = "*";
const std::string kSpecifierSelfTree = "Self-Tree";
const std::string kSpecifierRoot = "Root";

// The three pieces of "prefix-and-type+name+key", or nothing when the text has not exactly
// two plus signs.
bool splitIntoThreePieces(const std::string& text, std::string& first, std::string& second, std::string& third) {
    const auto plus1 = text.find('+');
    if (plus1 == std::string::npos) {
        return false;
    }
    const auto plus2 = text.find('+', plus1 + 1);
    if (plus2 == std::string::npos || text.find('+', plus2 + 1) != std::string::npos) {
        return false;
    }
    first = text.substr(0, plus1);
    second = text.substr(plus1 + 1, plus2 - plus1 - 1);
    third = text.substr(plus2 + 1);
    return true;
}

std::string baseResourceIDOf(const NodeBase& node) {
    const auto info = node.getBaseResourceSpecification();
    return info ? info->getBaseResourceID() : std::string();
}

bool hasTagExactly(const NodeBase& node, const std::string& tag) {
    // Tags are stored stripped; the key is already stripped, so compare it as it is.
    for (const std::string& own : node.getTags()) {
        if (own == tag) {
            return true;
        }
    }
    return false;
}

} // namespace

// The state of one getNodesFromSpecifiers call: the nodes selected so far and the result.
class ZPNodeController::SpecifierResolver {
public:
    SpecifierResolver(const ZPNodeController& controller, const std::shared_ptr<NodeBase>& context)
        : controller(controller), context(context) {}

    void resolve(const std::string& specifier) {
        text = &specifier;
        std::string first, second;
        if (splitIntoThreePieces(specifier, first, second, key)) {
            filter = NodeBase::stripNodeSpecifier(std::move(first)) + "+" + second;
            hasFilter = true;
        } else {
            filter.clear();
            hasFilter = false;
            key = NodeBase::stripNodeSpecifier(specifier);
        }

        const std::shared_ptr<NodeRoot> root = controller.rootNode;
        if (specifier == kSpecifierAll) {
            if (root) {
                selectSubtree(*root, false);
            }
        } else if (specifier == kSpecifierSelfTree) {
            if (context) {
                selectSubtree(*context, false);
            }
        } else if (specifier == ZPNodeControllerConstants::IdentifierSelf) {
            // With no context node there is nothing to list.
            if (context) {
                select(*context, false);
            }
        } else if (specifier == kSpecifierRoot) {
            if (root) {
                select(*root, false);
            }
        } else if (specifier.starts_with("#")) {
            selectIndexed(controller.nodesByTag, false);
        } else if (specifier.starts_with("@")) {
            selectIndexed(controller.nodesByName, false);
        } else if (specifier.starts_with(".@")) {
            selectIndexed(controller.nodesByName, true);
        } else if (specifier.starts_with(".#")) {
            selectIndexed(controller.nodesByTag, true);
        } else if (specifier.starts_with(".")) {
            selectCluster(root);
        } else if (specifier.starts_with("^@") || specifier.starts_with("^#")) {
            selectInContextSubtree(specifier[1] == '#');
        } else if (specifier.starts_with("!@") || specifier.starts_with("!#")) {
            selectContextAndAncestors(specifier[1] == '#', root.get());
        } else {
            selectIndexed(controller.nodesByNodeID, false);
        }
    }

    std::vector<SpecifiedNode> takeResult() { return std::move(result); }

private:
    bool matchesKey(const NodeBase& node, bool byTag) const {
        return byTag ? hasTagExactly(node, key) : node.getName() == key;
    }

    // Adds the node once per call; the package filter applies where the row uses it.
    void select(NodeBase& node, bool filtered) {
        if (filtered && hasFilter && baseResourceIDOf(node) != filter) {
            return;
        }
        // Every node of a tree is owned through a shared reference; one that is not (a
        // snapshot) cannot be handed out.
        std::shared_ptr<NodeBase> owned = node.weak_from_this().lock();
        if (!owned || !selectFirstTime(&node)) {
            return;
        }
        result.emplace_back(std::move(owned), *text);
    }

    // Most calls select a node or two: those are checked in place, without a hash set.
    bool selectFirstTime(const NodeBase* node) {
        if (selectedMany.empty()) {
            for (std::size_t i = 0; i < selectedFewCount; ++i) {
                if (selectedFew[i] == node) {
                    return false;
                }
            }
            if (selectedFewCount < selectedFew.size()) {
                selectedFew[selectedFewCount++] = node;
                return true;
            }
            selectedMany.insert(selectedFew.begin(), selectedFew.end());
        }
        return selectedMany.insert(node).second;
    }

    void selectSubtree(NodeBase& top, bool filtered) {
        top.runBlockOnTree([this, filtered](NodeBase& node) { select(node, filtered); });
    }

    // Index order; entries whose node has died are skipped.
    void selectIndexed(const NodeIndex& index, bool withSubtrees) {
        const auto found = index.find(key);
        if (found == index.end()) {
            return;
        }
        if (!withSubtrees) {
            // Selecting changes no index: the entries are read in place.
            for (const auto& entry : found->second) {
                if (const std::shared_ptr<NodeBase> node = entry.lock()) {
                    select(*node, true);
                }
            }
            return;
        }
        // A copy: the entries stay alive while their subtrees are walked.
        const NodeList entries = found->second.toList();
        for (const auto& entry : entries) {
            const std::shared_ptr<NodeBase> node = entry.lock();
            if (node) {
                selectSubtree(*node, true);
            }
        }
    }

    void selectInContextSubtree(bool byTag) {
        if (!context) {
            return;
        }
        context->runBlockOnTree([this, byTag](NodeBase& node) {
            if (matchesKey(node, byTag)) {
                select(node, true);
            }
        });
    }

    // The context node and then its ancestors, nearest first; the root is never visited.
    void selectContextAndAncestors(bool byTag, const NodeBase* root) {
        std::shared_ptr<NodeBase> current = context;
        while (current && current.get() != root) {
            if (matchesKey(*current, byTag)) {
                select(*current, true);
            }
            current = current->getParent().lock();
        }
    }

    // Every node of the named cluster, whatever its package, and everything below the first
    // of them (other clusters attached under it included).
    void selectCluster(const std::shared_ptr<NodeRoot>& root) {
        // "." alone names no cluster.
        if (!root || key.empty()) {
            return;
        }
        const std::string clusterKey = filter + "+" + key;
        const std::string ownClusterSuffix = "+" + key;
        std::shared_ptr<NodeBase> anchor;
        root->runBlockOnTree([&](NodeBase& node) {
            const std::string clusterID = node.getClusterID();
            const bool inCluster = clusterID == clusterKey || clusterID == baseResourceIDOf(node) + ownClusterSuffix;
            if (inCluster || (anchor && node.isDescendantOf(*anchor))) {
                select(node, false);
            }
            // The anchor is the first node of the cluster even when an earlier specifier
            // already selected it, so that its subtree still comes along.
            if (inCluster && !anchor) {
                anchor = node.weak_from_this().lock();
            }
        });
    }

    const ZPNodeController& controller;
    const std::shared_ptr<NodeBase>& context;
    const std::string* text = nullptr;
    std::string filter;
    bool hasFilter = false;
    std::string key;
    std::array<const NodeBase*, 16> selectedFew{};
    std::size_t selectedFewCount = 0;
    std::unordered_set<const NodeBase*> selectedMany;
    std::vector<SpecifiedNode> result;
};

std::vector<ZPNodeController::SpecifiedNode> ZPNodeController::getNodesFromSpecifiers(
    const std::vector<std::string>& specifiers, const std::shared_ptr<NodeBase>& contextNode) const {
    SpecifierResolver resolver(*this, contextNode);
    for (const std::string& specifier : specifiers) {
        resolver.resolve(specifier);
    }
    return resolver.takeResult();
}

bool ZPNodeController::isIndexedSpecifier(const std::string& specifier) {
    // Actions name their target this way on every build: "@" or "#" and a key, without a
    // package filter (which takes exactly two plus signs).
    return (specifier.starts_with("@") || specifier.starts_with("#")) &&
           std::count(specifier.begin(), specifier.end(), '+') != 2;
}

std::shared_ptr<NodeBase> ZPNodeController::getFirstNodeFromSpecifier(const std::string& specifier,
                                                                      const std::shared_ptr<NodeBase>& contextNode,
                                                                      ZPSpecifierMemo& memo) const {
    if (!isIndexedSpecifier(specifier)) {
        return getFirstNodeFromSpecifier(specifier, contextNode);
    }
    // With the index unchanged, entries before the kept node were dead and stay dead, so it is
    // still the first live one while it lives; an empty answer stays empty.
    if (memo.controller == this && memo.indexGeneration == indexGeneration) {
        if (!memo.found) {
            return nullptr;
        }
        if (std::shared_ptr<NodeBase> node = memo.node.lock()) {
            return node;
        }
    }
    std::shared_ptr<NodeBase> node = getFirstNodeFromSpecifier(specifier, contextNode);
    memo.controller = this;
    memo.indexGeneration = indexGeneration;
    memo.node = node;
    memo.found = node != nullptr;
    return node;
}

std::shared_ptr<NodeBase> ZPNodeController::getFirstNodeFromSpecifier(const std::string& specifier,
                                                                      const std::shared_ptr<NodeBase>& contextNode) const {
    if (isIndexedSpecifier(specifier)) {
        const NodeIndex& index = specifier.starts_with("@") ? nodesByName : nodesByTag;
        const auto found = index.find(specifier.substr(1));
        if (found == index.end()) {
            return nullptr;
        }
        // The first live entry that is owned through a shared reference, as the full resolver picks.
        for (const auto& entry : found->second) {
            if (const std::shared_ptr<NodeBase> node = entry.lock()) {
                if (std::shared_ptr<NodeBase> owned = node->weak_from_this().lock()) {
                    return owned;
                }
            }
        }
        return nullptr;
    }
    std::vector<SpecifiedNode> found = getNodesFromSpecifiers({specifier}, contextNode);
    return found.empty() ? nullptr : std::move(found.front().first);
}
