/*
 * Carries what actions with children have in common: building the children from a JSON list,
 * gathering the nodes they act on, linking them to their parent, and passing completion or
 * cancellation on. buildChildren fills children and targetNodes together, and end later tells
 * those nodes that the action completed. Parent links are a separate, later step, because they
 * need a shared pointer that already owns this action. Removing or replacing a child changes only
 * children, so targetNodes keeps the nodes gathered while building.
 */
#include "Actions/ZPControlAction.h"

#include <algorithm>

#include "Actions/ZPActionFactory.h"

#include "Actions/ZPActionController.h"
#include "Actions/ZPActionData.h"
#include "SceneGraph/NodeBase.h"

ZPControlAction::ZPControlAction(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                                 std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                                 float initialPercent)
    : ZPAction(data, std::move(callingNode), std::move(prioritizedBaseResourceIDs), std::move(baseResourceID),
               initialPercent)
{
    markAsControlAction();
    targetNodes.max_load_factor(1.0f);
    // Own node specifiers are always resolved when run, never when built.
    const ZPActionData::DescriptionRecord* record = ZPActionData::markedRecord(data);
    // A marked record already knows whether the description has nodes, so the JSON is searched
    // only when there is no record.
    if (record ? record->hasNodes : ZPActionData::has(data, "Nodes"))
        setResolveOnRun(true);
}

std::string ZPControlAction::getType() const { return "ZPControlAction"; }

bool ZPControlAction::amIOfType(const std::string& type) const
{
    return type == "ZPControlAction" || ZPAction::amIOfType(type);
}

std::unordered_set<std::shared_ptr<NodeBase>> ZPControlAction::getTargetNodes() const { return targetNodes; }

// The nodes hear of the completion before the base class does its own ending work; manualEnd keeps
// the same order.
void ZPControlAction::willEnd()
{
    end();
    ZPAction::willEnd();
}

void ZPControlAction::manualEnd()
{
    end();
    ZPAction::manualEnd();
}

// Walks targetNodes itself, not a copy, so a node's completedAction must not add to or remove from
// this set. shared_from_this also requires that a shared pointer owns the action by now.
void ZPControlAction::end()
{
    for (const std::shared_ptr<NodeBase>& node : targetNodes)
        if (node)
            node->completedAction(shared_from_this());
}

void ZPControlAction::childFinished(std::shared_ptr<ZPAction> child) { (void)child; }

// With children A, B, A, replacing A by C gives C, B, C, while replacing A by nothing gives B, A.
// An empty oldChild is looked up like any other value and is found only if the list holds an empty
// entry. targetNodes is not updated for newChild.
bool ZPControlAction::replaceChildAction(std::shared_ptr<ZPAction> oldChild, std::shared_ptr<ZPAction> newChild)
{
    const auto found = std::find(children.begin(), children.end(), oldChild);
    if (found == children.end()) {
        if (oldChild)
            ZPActionData::report("ZPControlAction replaceChildAction: Attempted to replace child action named " +
                                 oldChild->getActionName() + " that isn't a child of " + getActionName() + ".");
        else
            ZPActionData::report(
                "ZPControlAction replaceChildAction: Attempted to replace child action that isn't a child of " +
                getActionName() + ".");
        return false;
    }
    if (newChild) {
        // oldChild is a parameter taken by value, so overwriting the entries can neither free it
        // nor change the value being compared.
        std::replace(children.begin(), children.end(), oldChild, newChild);
        if (oldChild)
            newChild->setParent(oldChild->getParent());
    } else {
        children.erase(found);
    }
    // Cleared only after newChild has copied the parent link from oldChild; the other order would
    // hand on an empty link.
    if (oldChild)
        oldChild->setParent(std::weak_ptr<ZPControlAction>());
    return true;
}

void ZPControlAction::assignParentToChildren()
{
    // Most actions built have no children: no reference to take then.
    if (children.empty())
        return;
    // shared_from_this throws while no shared pointer owns the action, so this cannot be done in a
    // constructor. The link is weak so that parent and child do not keep each other alive.
    const std::weak_ptr<ZPControlAction> self = std::static_pointer_cast<ZPControlAction>(shared_from_this());
    for (const std::shared_ptr<ZPAction>& child : children)
        if (child)
            child->setParent(self);
}

void ZPControlAction::addTargetNodesOf(const ZPAction& child)
{
    // A plain action targets its one node: no set is made for it.
    if (!child.isControlAction()) {
        // A node that is already gone is skipped. The set holds strong references, so a node added
        // here lives at least as long as its entry, and a node that several children share is
        // listed once.
        if (std::shared_ptr<NodeBase> target = child.getTargetNode().lock())
            targetNodes.insert(std::move(target));
        return;
    }
    for (const std::shared_ptr<NodeBase>& node : child.getTargetNodes())
        targetNodes.insert(node);
}

// Takes out the first match only and ignores an unknown child. The child's nodes stay in
// targetNodes, so end still reaches them.
void ZPControlAction::removeChild(const std::shared_ptr<ZPAction>& child)
{
    const auto found = std::find(children.begin(), children.end(), child);
    if (found != children.end())
        children.erase(found);
}

void ZPControlAction::finishAutomating()
{
    // Keeps the action alive to the end of this method, even if ending it drops the last other
    // reference.
    const std::shared_ptr<ZPAction> self = shared_from_this();
    const std::shared_ptr<ZPActionController> controller = getActionController().lock();
    manualAutomating = false;
    // The pointer is compared as well, because the table may hold nothing, or another action,
    // under this ID.
    if (controller && controller->getActiveActionFromID(getActionID()) == self)
        controller->endAction(self);
    else
        willEnd();
}

void ZPControlAction::buildChildren(const nlohmann::json& list, const std::weak_ptr<NodeBase>& callingNode,
                                    const std::string& baseResourceID, float initialPercent,
                                    const std::function<void(const std::shared_ptr<ZPAction>&)>& added)
{
    nlohmann::json overrides;
    if (getResolveOnRun())
        overrides = nlohmann::json{{"ResolveOnRun", true}};
    // Children point into this action's description when the list lies within it.
    const std::shared_ptr<const nlohmann::json>& source = getSharedSourceInformation();
    // Decided by address: the list counts only when it is itself a direct member of the source
    // object. An equal copy elsewhere takes the createAction path instead.
    bool withinSource = false;
    if (source && source->is_object())
        for (const nlohmann::json& member : *source)
            withinSource = withinSource || &member == &list;
    // Built from a record (a loop's repetition): each child element keeps one too.
    ZPActionData::DescriptionRecord* record = withinSource ? ZPActionData::markedRecord(*source) : nullptr;
    ZPActionFactory* factory = ZPActionFactory::sharedManager();
    // The elements in order, walked in place: an array, an object's values, or one other value.
    const bool listed = list.is_array() || list.is_object();
    // An array of three elements gives 3, null gives 0, and a single number or string gives 1 and
    // is then used as the element itself.
    const std::size_t count = listed ? list.size() : (list.is_null() ? 0 : 1);
    children.reserve(children.size() + count);
    // The kept list is handed as it is (no copy) until an element that may add package IDs to it
    // comes; from there on the elements share a copy. Nothing writes to the kept list: the
    // factory changes the list only for those elements.
    std::vector<std::string>* prioritized = const_cast<std::vector<std::string>*>(&getPrioritizedBaseResourceIDsRef());
    std::vector<std::string> extended;
    auto next = list.begin();
    for (std::size_t i = 0; i < count; ++i) {
        const nlohmann::json* element = listed ? &*next++ : &list;
        ZPActionData::DescriptionRecord* childRecord = record ? &record->child(i, *element) : nullptr;
        if (prioritized != &extended &&
            ZPActionFactory::mayAddPackageIDs(*element, childRecord ? &childRecord->formKeys : nullptr)) {
            // Happens at most once per call: after it prioritized points to extended, so IDs added
            // by one element stay visible to the later ones.
            extended = *prioritized;
            prioritized = &extended;
        }
        std::vector<std::string>& prioritizedBaseResourceIDs = *prioritized;
        const ZPActionData::RecordOffer offer(childRecord);
        std::shared_ptr<ZPAction> child =
            withinSource ? factory->createActionFromSharedData(ZPActionData::shareElement(source, *element),
                                                               callingNode, prioritizedBaseResourceIDs,
                                                               baseResourceID, initialPercent, overrides)
                         : factory->createAction(*element, callingNode, prioritizedBaseResourceIDs, baseResourceID,
                                                 initialPercent, overrides);
        if (!child)
            continue;
        // Must come before the move into children, which leaves child empty.
        addTargetNodesOf(*child);
        added(child);
        children.push_back(std::move(child));
    }
}

// resolveIfNeeded may hand back this very action; that case is turned into an empty result, so a
// caller can treat any non-empty one as a different action to run.
std::shared_ptr<ZPAction> ZPControlAction::replacementOnRun()
{
    if (!getResolveOnRun())
        return nullptr;
    std::shared_ptr<ZPAction> resolved = resolveIfNeeded();
    return resolved && resolved.get() != this ? resolved : nullptr;
}

void ZPControlAction::advanceCompositeClock(float seconds)
{
    if (!getRunning())
        return;
    const float time = getCurrentTime() + (getReverse() ? -seconds : seconds);
    // With a duration of 2, a step of 0.2 from 1.9 stops at 2; reversed, the same step from 0.1
    // stops at 0. While children remain the clock just rests at that limit.
    setCurrentTime(std::clamp(time, 0.0f, getDuration()));
    if (!children.empty())
        return;
    if (const std::shared_ptr<ZPActionController> controller = getActionController().lock())
        controller->endAction(shared_from_this());
}

void ZPControlAction::cancelUpwards(ZPActionController& controller)
{
    if (getForked()) {
        if (const std::shared_ptr<ZPControlAction> owner = getParent().lock())
            owner->childFinished(shared_from_this());
    } else {
        // A forked action never gets here, so its cancellation does not spread to the parent's
        // other children.
        controller.cancelAction(std::static_pointer_cast<ZPAction>(getParent().lock()));
    }
}
