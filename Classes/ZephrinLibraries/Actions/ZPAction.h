#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

class NodeBase;
class ZPNodeController;
class ZPActionController;
class ZPControlAction;

namespace ZPActionConstants {
inline const std::string PropertyActionType = "ActionType";
inline const std::string PropertyNodes = "Nodes";
inline const std::string PropertyDuration = "Duration";
inline const std::string PropertyInterpolator = "Interpolator";
} // namespace ZPActionConstants

// A timed piece of scripted behaviour run on the nodes of one node tree: the clock (duration,
// current time, initial percent, direction, easing curve), the target nodes, the hooks through
// which the action controller starts, steps, ends and cancels it, appending and manual control.
//
// Always owned by a shared pointer from construction (the factory makes every action so).
// Nodes, controllers and the parent are held weakly: an action keeps none of them alive.
// Actions of one tree are used by the thread that owns the tree; only ActionsCreated is shared.
class ZPAction : public std::enable_shared_from_this<ZPAction> {
public:
    // Numbers the action IDs of the whole process; atomic because the preview thread builds
    // actions while the main thread does.
    static std::atomic<int> ActionsCreated;

    ZPAction(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
             std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID, float initialPercent);
    virtual ~ZPAction() = default;
    ZPAction(const ZPAction&) = delete;
    ZPAction& operator=(const ZPAction&) = delete;

    // ---- virtual operations, in slot order ----
    virtual std::string getType() const;
    // Sets the initial percent and places the clock there for the current direction.
    virtual void setInitialPercent(float percent);
    virtual bool amIOfType(const std::string& type) const;
    // 0..1 through the easing curve (none while the curve is disabled); 1 for duration 0.
    virtual float getCompletionPercent() const;
    virtual std::unordered_set<std::shared_ptr<NodeBase>> getTargetNodes() const;
    // Steps the clock; past either end the action asks its controller to end it.
    virtual void advanceByTime(float seconds);
    // The action that really runs: this one, a spawn built for several nodes, or empty when
    // resolution on run found nothing.
    virtual std::shared_ptr<ZPAction> willStart();
    virtual void willEnd();
    virtual void willCancel();
    virtual void reverseAction();
    virtual std::shared_ptr<ZPAction> resolveIfNeeded();
    // Queues next behind this running action: the pair becomes a series that runs at once.
    virtual void appendAction(const std::shared_ptr<ZPAction>& next);
    virtual void removeReferenceToTargetNode();
    virtual void setupAsManual();
    virtual void endManualControl();
    virtual void endManualControlAndAutomate();
    virtual void manuallySetToPercent(float percent);
    virtual void manualStart();
    virtual void manualEnd();
    virtual void start();
    virtual void update();
    virtual void end();

    // ---- clock ----
    // One step of 1/60 s, without the controller's multiplier.
    void forceAdvanceFrame();
    // Current time = duration x percent, whatever the direction.
    void setCompletionPercent(float percent);
    void resetCurrentTime();

    // ---- accessors ----
    nlohmann::json getSourceInformation() const;
    void setSourceInformation(nlohmann::json data)
    {
        sourceInformation = std::make_shared<const nlohmann::json>(std::move(data));
        impliedType = nullptr;
        overlaidActionName = false;
        overlaidDerivedName = false;
    }
    // The description without a copy; it never changes while held (setSourceInformation
    // replaces it). Unlike getSourceInformation, it may lack the "ActionType" that its form
    // ("Series", "Spawn", "Loop") implies and the names a stored action was built under.
    const nlohmann::json& getSourceData() const { return *sourceInformation; }
    const std::shared_ptr<const nlohmann::json>& getSharedSourceInformation() const { return sourceInformation; }
    // The links by reference: locking one needs no copy of it (each copy counts atomically).
    const std::weak_ptr<ZPActionController>& getActionController() const { return actionController; }
    // Also takes the controller's node controller when the controller lives.
    void setActionController(std::weak_ptr<ZPActionController> controller);
    const std::weak_ptr<ZPNodeController>& getNodeController() const { return nodeController; }
    void setNodeController(std::weak_ptr<ZPNodeController> controller) { nodeController = std::move(controller); }
    std::string getActionName() const { return actionName; }
    std::string getBaseResourceID() const { return baseResourceID; }
    std::vector<std::string> getPrioritizedBaseResourceIDs() const { return *prioritizedBaseResourceIDs; }
    // The list without a copy.
    const std::vector<std::string>& getPrioritizedBaseResourceIDsRef() const { return *prioritizedBaseResourceIDs; }
    std::string getActionID() const { return getActionIDRef(); }
    // The ID without a copy, for the tables that are keyed by it. Made on first use: most
    // actions (a loop's repetitions) never show it.
    const std::string& getActionIDRef() const;
    std::string getDerivedName() const { return derivedName; }
    std::string getDerivedOverrideName() const { return derivedOverrideName; }
    const std::weak_ptr<ZPControlAction>& getParent() const { return parent; }
    void setParent(std::weak_ptr<ZPControlAction> newParent) { parent = std::move(newParent); }
    const std::weak_ptr<NodeBase>& getCallingNode() const { return callingNode; }
    const std::weak_ptr<NodeBase>& getTargetNode() const { return targetNode; }
    void setTargetNode(std::weak_ptr<NodeBase> node) { targetNode = std::move(node); }
    nlohmann::json getNodeSpecifiersInput() const { return nodeSpecifiersInput; }
    const nlohmann::json& getNodeSpecifiersInputRef() const { return nodeSpecifiersInput; }
    std::string getTargetSpecifier() const { return targetSpecifier; }
    std::string getGroup() const { return group; }
    void setGroup(std::string value) { group = std::move(value); }
    float getRunPriority() const { return runPriority; }
    void setRunPriority(float value) { runPriority = value; }
    bool getAppend() const { return append; }
    bool getForked() const { return forked; }
    // The controller forks an ignored action so that its cancellation counts as finished.
    void setForked(bool value) { forked = value; }
    bool getRunning() const { return running; }
    void setRunning(bool value) { running = value; }
    bool getResolveOnRun() const { return resolveOnRun; }
    void setResolveOnRun(bool value) { resolveOnRun = value; }
    bool getCancelled() const { return cancelled; }
    float getDuration() const { return duration; }
    void setDuration(float value) { duration = value; }
    float getCurrentTime() const { return currentTime; }
    void setCurrentTime(float value) { currentTime = value; }
    float getInitialPercent() const { return initialPercent; }
    std::string getInterpolator() const { return interpolator; }
    void setInterpolator(std::string name) { interpolator = std::move(name); }
    bool getDisableInterpolator() const { return disableInterpolator; }
    void setDisableInterpolator(bool value) { disableInterpolator = value; }
    bool getReverse() const { return reverse; }
    void setReverse(bool value) { reverse = value; }
    bool getManuallyControlled() const { return manuallyControlled; }
    // Whether this is a ZPControlAction, without a dynamic cast (asked for every action built).
    bool isControlAction() const { return controlAction; }
    void setManuallyControlled(bool value) { manuallyControlled = value; }

protected:
    // Sets the cancelled mark, which makes the controller skip a second willCancel.
    void markCancelled() { cancelled = true; }
    // Set by ZPControlAction's constructor only.
    void markAsControlAction() { controlAction = true; }
    // Places the clock from the initial percent for the current direction.
    void placeClock();

private:
    // Shared with the factory's copy and with the children built from it.
    std::shared_ptr<const nlohmann::json> sourceInformation;
    // The "ActionType" the description's form implies when it has none itself; null otherwise.
    const char* impliedType = nullptr;
    // Whether actionName / derivedName came from names that stand over the description's own
    // (a stored action's), which getSourceInformation then shows.
    bool overlaidActionName = false;
    bool overlaidDerivedName = false;
    std::weak_ptr<ZPActionController> actionController;
    std::weak_ptr<ZPNodeController> nodeController;
    std::string actionName;
    std::string baseResourceID;
    // Never null. Actions the factory builds one after another share one list while it stays the same.
    std::shared_ptr<const std::vector<std::string>> prioritizedBaseResourceIDs;
    // The text the ID starts with (the description's own type, else the implied one), copied: the
    // description or record it came from may go before the action.
    std::string idType;
    // Empty until getActionIDRef makes it.
    mutable std::string actionID;
    std::string derivedName;
    std::string derivedOverrideName;
    std::weak_ptr<ZPControlAction> parent;
    std::weak_ptr<NodeBase> callingNode;
    std::weak_ptr<NodeBase> targetNode;
    nlohmann::json nodeSpecifiersInput;
    std::string targetSpecifier;
    std::string group;
    float runPriority = 0.0f;
    bool append = false;
    bool forked = false;
    bool running = false;
    bool resolveOnRun = false;
    bool cancelled = false;
    float duration = 0.0f;
    float currentTime = 0.0f;
    float initialPercent = 0.0f;
    // The clock value saved by the last placement: where a reversed drag hands back from.
    float previousTime = 0.0f;
    std::string interpolator;
    bool disableInterpolator = false;
    bool reverse = false;
    bool manuallyControlled = false;
    // Set from the first manuallySetToPercent of a drag until an end of the clock is reached.
    bool manualStarted = false;
    bool controlAction = false;

    // Where the controller running it keeps it in its step list; a hint that it checks.
    friend class ZPActionController;
    std::size_t activeSlot = static_cast<std::size_t>(-1);
    // The number that ends the action ID, unique in the process: the controller's index key.
    int actionNumber = 0;
};
