/*
 * Builds, changes and clears one node tree and keeps what depends on it in step: the ID, name and
 * tag indices, the touch registrations and the flags of the render order. New nodes get their
 * parent first, then the controller, then positions, and only then hear that their cluster is
 * loaded. A change of the tree only marks the order pending or stale; sorting is left to whoever
 * reads it next. Mount queries and the delegate lookup are functions installed once for the whole
 * process, with fixed answers while none are installed.
 */
#include "SceneGraph/ZPNodeController.h"

#include <algorithm>
#include <atomic>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeControllerWalk.h"
#include "SceneGraph/ZPTouchController.h"
#include "SceneGraph/NodeTouch.h"

namespace {

const std::string kTypeNodeTouch = "NodeTouch";

// Live controllers with solo render mode on, on every thread. A thread only ever needs to see
// its own controllers' changes, which it made itself, so relaxed order is enough.
std::atomic<int> soloRenderControllerCount{0};

// Every live node of a subtree, pre-order, each child list copied before its visit.
void walkEach(const std::vector<std::shared_ptr<NodeBase>>& nodes, const std::function<void(NodeBase&)>& block) {
    for (const auto& node : nodes) {
        if (node) {
            node->runBlockOnTree(block);
        }
    }
}

} // namespace

std::shared_ptr<ZPNodeController> ZPNodeController::createNodeController() {
    // The private constructor rules out make_shared. Root, action controller and touch controller
    // are made here rather than in the constructor because weak_from_this gives an empty reference
    // until a shared_ptr owns the controller.
    std::shared_ptr<ZPNodeController> controller(new ZPNodeController());
    controller->resetRoot();
    // Every node enters both indices as it is set up: a screen's tree would rehash them
    // several times over while it loads.
    constexpr std::size_t kIndexedNodesExpected = 512;
    controller->nodesByNodeID.reserve(kIndexedNodesExpected);
    controller->nodesByName.reserve(kIndexedNodesExpected);
    controller->actionController = std::make_shared<ZPActionController>(controller->weak_from_this());
    // Goes through the setter, which also gives the touch controller its reference back to this
    // controller.
    controller->setTouchController(std::make_shared<ZPTouchController>());
    return controller;
}

ZPNodeController::~ZPNodeController() {
    // Kept clusters go with their packages even where a font still holds one.
    clearPackageCaches();
    // Has to run in the destructor's body, while the action controller still exists: without one
    // no sound is released.
    removePreLoadedAudio();
    // Both switches are turned off through their setters because each is counted in a process-wide
    // total. A controller that died with one still on would leave that total raised for good.
    setSoloRenderModeEnabled(false);
    setRenderOrderPending(false);
}

void ZPNodeController::setRenderOrderPending(bool pending) {
    // Only a real change moves the shared count: three calls with true add 1 in all, and the next
    // call with false takes it off again.
    if (pending != renderOrderPending) {
        NodeBase::controllersWithPendingOrder.fetch_add(pending ? 1 : -1, std::memory_order_relaxed);
    }
    renderOrderPending = pending;
}

// ---- tree ----

std::shared_ptr<NodeRoot> ZPNodeController::getRootNode() const { return rootNode; }

void ZPNodeController::resetRoot() {
    rootNode = std::make_shared<NodeRoot>();
    rootNode->setController(weak_from_this());
}

void ZPNodeController::removeAllNodes() {
    resetRoot();
    // A fresh root has nothing below it, so the emptied list is already its order and no rebuild
    // has to be awaited.
    setRenderOrderPending(false);
    renderOrderedNodes.clear();
    // If a draw block empties the tree during a render, this tells the walk that the list it took
    // aside is out of date.
    ++renderListGeneration;
}

void ZPNodeController::reset() {
    if (touchController) {
        touchController->removeAllTouchableObjects();
    }
    removePreLoadedAudio();
    removeAllNodes();
    nodesByTag.clear();
    // The tag index was cleared without removeFromIndex, so the stamp is changed by hand.
    // Otherwise a memo of a "#" specifier would still match and answer with a node of the old
    // tree.
    bumpIndexGeneration();
    if (actionController) {
        actionController->reset();
    }
    clearPackageCaches();
}

void ZPNodeController::addNodesAndInitializeTree(const std::vector<std::shared_ptr<NodeBase>>& nodes, NodeBase& parent,
                                                 bool skipClusterLoaded) {
    const std::weak_ptr<NodeBase> parentRef = parent.weak_from_this();
    for (const auto& node : nodes) {
        if (node) {
            // All the nodes get their parent before the first one gets its controller, so
            // setController can already follow the line of parents upwards.
            node->setParent(parentRef);
        }
    }
    const std::weak_ptr<ZPNodeController> self = weak_from_this();
    walkEach(nodes, [&self](NodeBase& node) { node.setController(self); });
    // Only the new nodes and the line above them: walking the whole tree for each cluster a
    // screen adds made building a screen quadratic in its node count.
    updatePositionsDownTo(parent);
    for (const auto& node : nodes) {
        if (node) {
            walkTree(*node, [](NodeBase& visited) { visited.updatePosition(); });
        }
    }
    // Marked before the handlers below run, so that a handler which reads the order has it rebuilt
    // with the new nodes included.
    setRenderOrderPending(true);
    orderAndPositionValid = false;
    if (!skipClusterLoaded) {
        // Comes last, when all the added subtrees have parents, controller and positions, so a
        // handler may use nodes that arrived in the same call.
        walkEach(nodes, [](NodeBase& node) { node.onClusterLoaded(); });
    }
}

// An empty node attaches nothing, but the parent's line is still repositioned and the order marked
// pending.
void ZPNodeController::addNodeAndInitializeTree(std::shared_ptr<NodeBase> node, NodeBase& parent) {
    addNodesAndInitializeTree({std::move(node)}, parent, false);
}

// Taken by value: the parent's child list may hold the only other reference, and the node must
// outlive its own detaching.
void ZPNodeController::removeNode(std::shared_ptr<NodeBase> node) {
    if (!node) {
        return;
    }
    node->shutdown();
    // setParent changes the node's child list, so the loop runs over a copy, which also keeps each
    // child alive until it is detached.
    const std::vector<std::shared_ptr<NodeBase>> childrenCopy = node->getChildren();
    for (const auto& child : childrenCopy) {
        if (child) {
            child->shutdown();
            child->setParent(std::weak_ptr<NodeBase>());
        }
    }
    node->setParent(std::weak_ptr<NodeBase>());
    // Stale but not pending: resolveRenderOrder does not react to this flag, so
    // getRenderOrderedNodes may still list the removed node until the next render.
    orderAndPositionValid = false;
}

void ZPNodeController::setTouchController(std::shared_ptr<ZPTouchController> newController) {
    if (newController == touchController) {
        return;
    }
    if (rootNode) {
        rootNode->runBlockOnTree([this, &newController](NodeBase& node) {
            if (!node.amIOfType(kTypeNodeTouch)) {
                return;
            }
            // A node that only claims the type has nothing to register.
            auto touchNode = std::dynamic_pointer_cast<NodeTouch>(node.shared_from_this());
            if (!touchNode) {
                return;
            }
            if (touchController) {
                // Each node leaves the old controller before it enters the new one. Either side
                // may be empty, which makes this a plain registration or a plain removal.
                touchController->unregisterTouchableObject(touchNode);
            }
            if (newController) {
                newController->registerTouchableObject(touchNode);
            }
        });
    }
    // Replaced only after the walk, which still needs the old controller to unregister the nodes
    // from.
    touchController = std::move(newController);
    if (touchController) {
        touchController->setNodeController(weak_from_this());
        handOverDefaultTouchObjectNames();
    }
}

void ZPNodeController::updateNodePositions() {
    if (!rootNode) {
        return;
    }
    // If a node's update replaces the root, this reference keeps the old tree alive and the walk
    // finishes on it.
    const std::shared_ptr<NodeRoot> root = rootNode;
    walkTree(*root, [](NodeBase& node) { node.updatePosition(); });
}

void ZPNodeController::updatePositionsDownTo(NodeBase& node) {
    // Root first, as the whole-tree walk would reach them.
    std::vector<std::shared_ptr<NodeBase>> ancestors;
    // Moving the reference into the list empties it, so the next parent is read through the list's
    // last entry. For a node under B under the root the list is B, root; read backwards it updates
    // root, B and then the node.
    for (std::shared_ptr<NodeBase> at = node.getParent().lock(); at; at = ancestors.back()->getParent().lock()) {
        ancestors.push_back(std::move(at));
    }
    for (auto at = ancestors.rbegin(); at != ancestors.rend(); ++at) {
        (*at)->updatePosition();
    }
    node.updatePosition();
}

// One chain per thread, so walks over different controllers on different threads never meet and
// need no lock.
thread_local ZPNodeController::TreeWalk* ZPNodeController::runningWalks = nullptr;

void ZPNodeController::TreeWalk::hold() {
    // A second change during the same walk finds the references already taken. Taking them again
    // would list each node twice and break the pairing of held[i] with pending[i].
    if (holding) {
        return;
    }
    holding = true;
    // Reserved for the capacity of pending, not its size, because the walk may still push nodes
    // and held has to grow along with it.
    held.reserve(pending.capacity());
    for (NodeBase* node : pending) {
        held.push_back(node->shared_from_this());
    }
    if (visitingNode && !visiting) {
        // Locking a weak reference gives an empty one when no shared_ptr owns the visited node,
        // where shared_from_this would throw.
        visiting = visitingNode->weak_from_this().lock();
    }
}

void ZPNodeController::holdNodesOfRunningWalks() {
    // Walks nest when a visited node's code starts another walk. The changed child list may matter
    // to any of them, so the whole chain takes references, innermost first.
    for (TreeWalk* walk = runningWalks; walk; walk = walk->outer) {
        walk->hold();
    }
}

// ---- queries ----

bool ZPNodeController::verifyNodeTreeIsLegal() const {
    if (!rootNode) {
        return true;
    }
    bool legal = true;
    rootNode->runBlockOnTree([&legal](NodeBase& node) {
        // The walk cannot be stopped early; after the first node that fails, the rest are visited
        // but no longer asked, so the answer stays false.
        if (legal) {
            legal = node.isOperational();
        }
    });
    return legal;
}

std::set<std::string> ZPNodeController::getAllClusterIDs() const {
    std::set<std::string> ids;
    if (rootNode) {
        // An empty cluster ID goes into the set like any other, unlike an empty sprite map ID
        // below.
        walkEach(rootNode->getChildren(), [&ids](NodeBase& node) { ids.insert(node.getClusterID()); });
    }
    return ids;
}

std::set<std::string> ZPNodeController::getAllSpriteResourceIDs() const {
    std::set<std::string> ids;
    if (rootNode) {
        walkEach(rootNode->getChildren(), [&ids](NodeBase& node) {
            std::string id = node.getSpriteMapResourceID();
            if (!id.empty()) {
                ids.insert(std::move(id));
            }
        });
    }
    return ids;
}

namespace node_controller_mount_detail {
ZPNodeController::MountQueries& installedMountQueries() {
    // Built on first use, so queries can be installed during static initialisation without
    // depending on the order in which files are initialised.
    static ZPNodeController::MountQueries queries;
    return queries;
}
// Without the item layer there are no mounts; say so once rather than answer silently.
bool mountQueriesMissing() {
    // This one function stands for all three, so they must be installed together: calling an empty
    // std::function throws.
    if (installedMountQueries().allMountTypes) {
        return false;
    }
    // The initialiser of a local static runs once per process, and with it the message.
    static const bool logged = [] {
        ZPLogMessage("ZPNodeController: no mount queries installed; answering as for a tree without mounts.");
        return true;
    }();
    (void)logged;
    return true;
}
} // namespace node_controller_mount_detail

void ZPNodeController::setMountQueries(MountQueries queries) {
    node_controller_mount_detail::installedMountQueries() = std::move(queries);
}

std::set<std::string> ZPNodeController::getAllMountTypes() const {
    if (!rootNode || node_controller_mount_detail::mountQueriesMissing()) {
        return {};
    }
    return node_controller_mount_detail::installedMountQueries().allMountTypes(*rootNode);
}

std::vector<std::shared_ptr<NodeMount>> ZPNodeController::getNodeMountsWithType(const std::string& type) const {
    if (!rootNode || node_controller_mount_detail::mountQueriesMissing()) {
        return {};
    }
    return node_controller_mount_detail::installedMountQueries().mountsWithType(*rootNode, type);
}

float ZPNodeController::getMaxRailMountWidth() const {
    if (!rootNode || node_controller_mount_detail::mountQueriesMissing()) {
        return 1.0f;
    }
    // An installed answer below 1, such as 0.25, comes back as 1, the same as for a tree without
    // mounts.
    return std::max(1.0f, node_controller_mount_detail::installedMountQueries().maxRailMountWidth(*rootNode));
}

zcore::Rect ZPNodeController::getBoundingRectForRootTree() {
    if (!rootNode) {
        return zcore::Rect::ZERO;
    }
    // Hold the root: updating positions may run node code that resets the tree.
    const std::shared_ptr<NodeRoot> root = rootNode;
    return getBoundingRectForNodeTreeWithRoot(*root);
}

zcore::Rect ZPNodeController::getBoundingRectForNodeTreeWithRoot(NodeBase& node) {
    if (!orderAndPositionValid) {
        // Updates the whole tree even when only a subtree is measured, since positions build on
        // those of the ancestors. The flag stays stale because the order has not been rebuilt, so
        // each call before that repeats the update.
        updateNodePositions();
    }
    bool any = false;
    zcore::Rect result = zcore::Rect::ZERO;
    node.runBlockOnTree([&any, &result](NodeBase& visited) {
        if (!visited.getRenderEnabled() || !visited.getIncludeInMaxBoundingRect()) {
            // Leaves out this node only; its children are still visited and may count.
            return;
        }
        const zcore::Rect rect = visited.getRenderBoundingRect();
        // The first rectangle is taken as it is, because joining it to the starting zero rectangle
        // could stretch the result to the origin. Nodes spanning x 10 to 20 and 30 to 40 should
        // give 10 to 40, not 0 to 40.
        result = any ? result.unionWithRect(rect) : rect;
        any = true;
    });
    return result;
}

namespace node_controller_delegate_call {

bool isWordCharacter(char c) {
    // Plain ASCII ranges do not depend on the locale, and the bytes of a multi-byte UTF-8
    // character simply end a name.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Where the run of characters accepted by test, starting at from, ends.
template <typename Test>
std::size_t skipWhile(const std::string& text, std::size_t from, Test test) {
    // May return the text's size, so callers check the position before they read a character
    // there.
    while (from < text.size() && test(text[from])) {
        ++from;
    }
    return from;
}

// The argument text runs from from to the closing ")" that ends the call; false when the call
// does not end there or the text spans lines.
bool argumentText(const std::string& text, std::size_t from, std::string& out) {
    // The bracket that counts is the last character of the text, so Delegate.go(f(1)) yields f(1).
    // In Delegate.go() the text has 13 characters and from is 12: the size check passes, last is
    // 12 too, and the arguments are empty.
    if (text.size() < from + 1 || text.back() != ')') {
        return false;
    }
    const std::size_t last = text.size() - 1;
    for (std::size_t i = from; i < last; ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            return false;
        }
    }
    out.assign(text, from, last - from);
    return true;
}

} // namespace node_controller_delegate_call

// A single pass over the text: downloaded layouts can hold long calls, and a backtracking
// matcher would recurse once per character.
std::vector<std::string> ZPNodeController::parseDelegateCall(const std::string& call) {
    using namespace node_controller_delegate_call;
    static const std::string kHead = "Delegate";
    // A text shorter than the head compares as different and is refused here, without reading past
    // its end.
    if (call.compare(0, kHead.size(), kHead) != 0) {
        return {};
    }
    std::size_t at = kHead.size();
    std::string name;
    std::string arguments;
    if (at < call.size() && call[at] == '(') {
        // Delegate('name'[:]' [, arguments])  with either quote at either end.
        ++at;
        if (at >= call.size() || (call[at] != '\'' && call[at] != '"')) {
            return {};
        }
        const std::size_t nameStart = ++at;
        at = skipWhile(call, at, [](char c) { return isWordCharacter(c) || c == '-'; });
        name.assign(call, nameStart, at - nameStart);
        if (at < call.size() && call[at] == ':') {
            ++at;
        }
        if (at >= call.size() || (call[at] != '\'' && call[at] != '"')) {
            return {};
        }
        ++at;
        // The comma separates name and arguments only when a blank follows. Delegate('go', 1, 2)
        // leaves "1, 2" for the arguments, while in Delegate('go',1) the comma stays part of them.
        if (at + 1 < call.size() && call[at] == ',' && isBlank(call[at + 1])) {
            at = skipWhile(call, at + 1, isBlank);
        }
    } else if (at < call.size() && call[at] == '.') {
        // Delegate.name(arguments)
        const std::size_t nameStart = ++at;
        // No "-" in this form, unlike in the quoted one: Delegate.my-name() stops after "my",
        // finds no "(" and is refused.
        at = skipWhile(call, at, isWordCharacter);
        name.assign(call, nameStart, at - nameStart);
        if (at >= call.size() || call[at] != '(') {
            return {};
        }
        ++at;
    } else {
        return {};
    }
    if (!argumentText(call, at, arguments)) {
        return {};
    }
    std::vector<std::string> result{std::move(name)};
    // The separator is a comma with a space: "1, 2" becomes two arguments after the name, "1,2"
    // stays one.
    for (std::string& piece : ZPString::splitString(arguments, std::string(", "))) {
        result.push_back(std::move(piece));
    }
    return result;
}

// ---- order and position flag ----

void ZPNodeController::invalidateOrderAndPosition() { orderAndPositionValid = false; }
bool ZPNodeController::isOrderAndPositionValid() const { return orderAndPositionValid; }
void ZPNodeController::setOrderAndPositionValid(bool valid) { orderAndPositionValid = valid; }

// ---- indices ----

void ZPNodeController::bumpIndexGeneration() {
    static std::atomic<std::uint64_t> stamps{0};
    // The counter is shared by all controllers and hands out 1 first, so no stamp equals the 0 of
    // a controller whose indices never changed.
    indexGeneration = ++stamps;
}

void ZPNodeController::IndexedNodes::add(std::weak_ptr<NodeBase> node) {
    if (!many.empty()) {
        many.push_back(std::move(node));
    } else if (!hasOne) {
        one = std::move(node);
        hasOne = true;
    } else {
        // The second entry moves both into the list, older one first: A held in place, then B
        // added, gives A, B. From here on the in-place entry is unused.
        many.reserve(2);
        many.push_back(std::move(one));
        many.push_back(std::move(node));
        one.reset();
        hasOne = false;
    }
}

void ZPNodeController::IndexedNodes::removeNodeAndDead(const NodeBase& node) {
    const auto goes = [&node](const std::weak_ptr<NodeBase>& entry) {
        auto alive = entry.lock();
        // A node already being destroyed can no longer be locked, so its own entries go as dead
        // ones.
        return !alive || alive.get() == &node;
    };
    if (many.empty()) {
        if (hasOne && goes(one)) {
            one.reset();
            hasOne = false;
        }
        return;
    }
    std::erase_if(many, goes);
    // A single survivor moves back in place, so the list holds either nothing or at least two
    // entries, and begin and size can choose by whether it is empty.
    if (many.size() == 1) {
        one = std::move(many.front());
        hasOne = true;
        many.clear();
    }
}

void ZPNodeController::addToIndex(NodeIndex& index, NodeBase& node, const std::string& key) {
    bumpIndexGeneration();
    // The index holds weak references and keeps no node alive. A node must already be owned by a
    // shared_ptr here, or its entry is dead from the start.
    index[key].add(node.weak_from_this());
}

void ZPNodeController::removeFromIndex(NodeIndex& index, NodeBase& node, const std::string& key) {
    // Bumped even when the key turns out to be absent: a needless stamp costs a memo one fresh
    // look-up, a missed one would leave it with an outdated answer.
    bumpIndexGeneration();
    auto found = index.find(key);
    if (found == index.end()) {
        return;
    }
    // Erasing only the first empty-or-matching entry would leave the node itself listed
    // whenever a dead entry came first, so a renamed node would still answer to its old
    // name. Take out every entry of this node and every dead one instead.
    IndexedNodes& list = found->second;
    list.removeNodeAndDead(node);
    // Node IDs are mostly unique: a key kept with an empty list would stay for the life of
    // the controller, and the index would grow with every node ever added.
    if (list.empty()) {
        index.erase(found);
    }
}

ZPNodeController::NodeList ZPNodeController::listInIndex(const NodeIndex& index, const std::string& key) {
    auto found = index.find(key);
    // Uses find, so asking for an unknown key does not add it. The result is a copy, and callers
    // may rename or remove nodes while they go through it, but must lock each entry and check it.
    return found == index.end() ? NodeList{} : found->second.toList();
}

void ZPNodeController::addNodeIDToNode(NodeBase& node, const std::string& nodeID) { addToIndex(nodesByNodeID, node, nodeID); }
void ZPNodeController::removeNodeIDFromNode(NodeBase& node, const std::string& nodeID) { removeFromIndex(nodesByNodeID, node, nodeID); }
void ZPNodeController::addNameToNode(NodeBase& node, const std::string& name) { addToIndex(nodesByName, node, name); }
void ZPNodeController::removeNameFromNode(NodeBase& node, const std::string& name) { removeFromIndex(nodesByName, node, name); }
void ZPNodeController::addTagToNode(NodeBase& node, const std::string& tag) { addToIndex(nodesByTag, node, tag); }
void ZPNodeController::removeTagFromNode(NodeBase& node, const std::string& tag) { removeFromIndex(nodesByTag, node, tag); }

ZPNodeController::NodeList ZPNodeController::getNodesWithNodeID(const std::string& nodeID) const { return listInIndex(nodesByNodeID, nodeID); }
ZPNodeController::NodeList ZPNodeController::getNodesWithName(const std::string& name) const { return listInIndex(nodesByName, name); }
ZPNodeController::NodeList ZPNodeController::getNodesWithTag(const std::string& tag) const { return listInIndex(nodesByTag, tag); }

// ---- camera, screen and switches ----

std::shared_ptr<ZPOpenGLTransformation> ZPNodeController::getTransform() const { return transform; }
void ZPNodeController::setTransform(std::shared_ptr<ZPOpenGLTransformation> newTransform) { transform = std::move(newTransform); }
std::weak_ptr<ZPScreen> ZPNodeController::getScreen() const { return screen; }

namespace node_controller_delegate_lookup {
ZPNodeController::DelegateLookup& installed() {
    static ZPNodeController::DelegateLookup lookup;
    return lookup;
}
} // namespace node_controller_delegate_lookup

void ZPNodeController::setDelegateLookup(DelegateLookup lookup) {
    // Replaces the lookup for every controller in the process; an empty one brings back the state
    // in which getDelegate answers null.
    node_controller_delegate_lookup::installed() = std::move(lookup);
}

std::shared_ptr<NodeDelegate> ZPNodeController::getDelegate() const {
    const DelegateLookup& lookup = node_controller_delegate_lookup::installed();
    if (!lookup) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            ZPLogMessage("ZPNodeController getDelegate: no delegate lookup is installed (the screen layer installs it); "
                         "activities of the tree have no receiver");
        }
        return nullptr;
    }
    // The controller passes itself, so one installed lookup can serve all trees. The answer is not
    // kept here and is asked for again on each call.
    return lookup(*this);
}
void ZPNodeController::setScreen(std::weak_ptr<ZPScreen> newScreen) { screen = std::move(newScreen); }
// After setGameTime(90) and 1.5 seconds on the timer this gives 91.5.
float ZPNodeController::getGameTime() const { return gameTime + gameTimer.PeekElapsedTime(); }
void ZPNodeController::setGameTime(float seconds)
{
    gameTime = seconds;
    // Without the restart, the time already run would be added on top of the new base.
    gameTimer.Reset();
}

bool ZPNodeController::getUsedForPreviews() const { return usedForPreviews; }
void ZPNodeController::setUsedForPreviews(bool used) { usedForPreviews = used; }
// Returned by value, so a caller's copy stays callable even if the block is replaced while it
// runs.
std::function<bool(NodeBase&)> ZPNodeController::getPreNodeDrawBlock() const { return preNodeDrawBlock; }
void ZPNodeController::setPreNodeDrawBlock(std::function<bool(NodeBase&)> block) { preNodeDrawBlock = std::move(block); }
std::function<void(NodeBase&)> ZPNodeController::getPostNodeDrawBlock() const { return postNodeDrawBlock; }
void ZPNodeController::setPostNodeDrawBlock(std::function<void(NodeBase&)> block) { postNodeDrawBlock = std::move(block); }
bool ZPNodeController::getBoundingRectRenderEnabled() const { return boundingRectRenderEnabled; }
void ZPNodeController::setBoundingRectRenderEnabled(bool enabled) { boundingRectRenderEnabled = enabled; }
bool ZPNodeController::getSoloRenderModeEnabled() const { return soloRenderModeEnabled; }

void ZPNodeController::setSoloRenderModeEnabled(bool enabled) {
    // Counted only when the switch changes, so enabling it twice still takes just one disabling to
    // undo.
    if (enabled != soloRenderModeEnabled) {
        soloRenderControllerCount.fetch_add(enabled ? 1 : -1, std::memory_order_relaxed);
    }
    soloRenderModeEnabled = enabled;
}

bool ZPNodeController::anySoloRenderModeEnabled() {
    // Says only that some controller has the mode on, not which; a node that gets true still has
    // to ask its own controller.
    return soloRenderControllerCount.load(std::memory_order_relaxed) > 0;
}
bool ZPNodeController::getRenderingForHitTest() const { return renderingForHitTest; }
void ZPNodeController::setRenderingForHitTest(bool rendering) { renderingForHitTest = rendering; }

// ---- action and touch controllers ----

std::shared_ptr<ZPActionController> ZPNodeController::getActionController() const { return actionController; }
std::shared_ptr<ZPTouchController> ZPNodeController::getTouchController() const { return touchController; }
