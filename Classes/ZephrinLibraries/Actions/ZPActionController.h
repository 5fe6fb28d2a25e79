#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class NodeBase;
class ZPNodeController;
class ZPAction;

// Runs the scripted actions of one node tree; each node controller creates one and steps it
// before its nodes. Keeps the active actions by action ID (composites and their running
// children alike), arbitrates by group and run priority, ends and cancels actions, keeps the
// stored actions that packages bring, and plays actions to their end at once for previews.
//
// Used by the thread that owns the tree (the main thread, or the preview thread for preview
// trees); nothing is locked. Reports go to the alert channel and the log.
class ZPActionController : public std::enable_shared_from_this<ZPActionController> {
public:
    using ActionTable = std::unordered_map<std::string, std::shared_ptr<ZPAction>>;

    explicit ZPActionController(std::weak_ptr<ZPNodeController> controller);
    ~ZPActionController();

    ZPActionController(const ZPActionController&) = delete;
    ZPActionController& operator=(const ZPActionController&) = delete;

    // ---- running ----
    // Builds the action that data describes for callingNode and runs it; an empty
    // baseResourceID stands for the node's own package ("ZPDefault+Default" without one).
    // Empty when the node is gone or nothing was built.
    std::shared_ptr<ZPAction> runAction(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                                        const std::string& baseResourceID, float initialPercent, bool setController);
    // The same with a whole list of base resource IDs to seek stored actions under, in order.
    std::shared_ptr<ZPAction> runAction(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                                        std::vector<std::string> prioritizedBaseResourceIDs, float initialPercent,
                                        bool setController);
    // Starts a built action against the running action of its group (the higher run priority
    // wins; Append queues behind; a loser is started and cancelled at once). Every started
    // action gets a first step of 1/60 s at once, so a zero-duration action ends in this call.
    void runAction(std::shared_ptr<ZPAction> action);
    // Runs an existing action again from percent; empty when it no longer lives.
    std::shared_ptr<ZPAction> runAction(std::weak_ptr<ZPAction> action, float percent);
    // Builds and runs the action, then steps the whole controller by 1/60 s until nothing is
    // active, at most 300 steps; what remains then is reported and cancelled. Sprite animations
    // of the calling node's tree are restarted afterwards.
    std::shared_ptr<ZPAction> runAndForceEndAction(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                                                   std::vector<std::string> prioritizedBaseResourceIDs,
                                                   float initialPercent, bool setController);
    // One step of every active action by seconds x the time multiplier. Actions removed during
    // the step are still stepped in it (and kept alive until it ends); added ones next time.
    void advanceByTime(float seconds);

    // ---- ending and cancelling ----
    // Removes an active action and calls its willEnd; false (reported) when not active.
    bool endAction(std::shared_ptr<ZPAction> action);
    // willCancel once (never for an action already marked), then removes it; true when it was
    // active. An empty pointer is ignored.
    bool cancelAction(std::shared_ptr<ZPAction> action);
    bool cancelActionGroup(std::string group);
    void cancelAllActionsInCollection(ActionTable actions);
    void cancelAllActionsInCollection(std::vector<std::shared_ptr<ZPAction>> actions);
    void kickOffAction(std::shared_ptr<ZPAction> action);
    // Adds the action and, up its parents, every ancestor not yet active.
    void addToActiveActions(std::shared_ptr<ZPAction> action);

    // ---- tables ----
    ActionTable getActiveActions() const;
    std::shared_ptr<ZPAction> getActiveActionFromID(const std::string& actionID) const;
    std::shared_ptr<ZPAction> getPendingAppendFromID(const std::string& actionID) const;
    std::shared_ptr<ZPAction> getPendingManualActionFromID(const std::string& actionID) const;
    // The highest active action of the group (a composite rather than its child); empty for "".
    std::shared_ptr<ZPAction> getActiveActionInGroup(const std::string& group) const;
    void addPendingManualAction(const std::shared_ptr<ZPAction>& action);
    void removePendingManualAction(const std::shared_ptr<ZPAction>& action);

    // ---- stored actions ----
    // Files a package's actions by name: object members under "GLOBAL" when they have "Global",
    // else under their "BaseResourceID" text, else under baseResourceID, each with "ActionName"
    // set; other members unchanged under baseResourceID. The package's own bucket is made even
    // when everything goes elsewhere. A list that is not an object is reported and stored
    // nowhere; empty lists are ignored.
    void storeActionData(const nlohmann::json& actions, const std::string& baseResourceID);
    // The same for actions that live inside owner, a document never changed (a package's
    // data): what storing them made is kept for the next controller given the same actions,
    // which then stores them without working them out again.
    void storeActionData(const nlohmann::json& actions, const std::string& baseResourceID,
                         const std::shared_ptr<const nlohmann::json>& owner);
    // One stored entry: the bucket and name it goes under and the value kept there.
    struct StoredActionEntry {
        std::string bucket;
        std::string name;
        std::shared_ptr<const nlohmann::json> value;
    };
    bool doesStoredActionExistWithName(const std::string& name, const std::string& baseResourceID) const;
    // Buckets (base resource IDs and "GLOBAL") of action name -> description; null at first.
    // Made from the shared entries when asked for after a change: lookups while actions are
    // built go through findStoredAction and hasStoredBucket, which copy nothing.
    const nlohmann::json& getStoredActions() const;
    // The entry under bucket and name, read in place; null when there is none. Valid until
    // a later store replaces that entry.
    const nlohmann::json* findStoredAction(const std::string& bucket, const std::string& name) const;
    // True when something was stored for the bucket (a package's own bucket exists even when
    // all its actions went elsewhere).
    bool hasStoredBucket(const std::string& bucket) const;
    // The entry under bucket and name as an immutable shared description (kept in step with
    // getStoredActions); empty when there is none.
    std::shared_ptr<const nlohmann::json> getSharedStoredAction(const std::string& bucket,
                                                                const std::string& name) const;
    // A copy of one bucket; null when there is none.
    nlohmann::json getActionData(const std::string& baseResourceID) const;

    // Forgets the active actions without telling them; everything else stays.
    void reset();

    float getTimeMultiplier() const { return timeMultiplier; }
    void setTimeMultiplier(float multiplier) { timeMultiplier = multiplier; }
    // Sounds started by this controller keep their own pitch at any time multiplier (a sped-up
    // reveal must not squeak).
    bool soundsIgnoreTimeMultiplier = false;
    // A copy of the class names (as getType gives them) that this controller does not run.
    std::unordered_set<std::string> getActionClassesToIgnore() const { return actionClassesToIgnore; }
    void setActionClassesToIgnore(std::unordered_set<std::string> classes);
    std::weak_ptr<ZPNodeController> getNodeController() const { return nodeController; }

    // The cap of runAndForceEndAction, in steps of 1/60 s.
    static constexpr int kMaxForcedSteps = 300;

private:
    // Queues action behind current through current's appendAction while it is findable by
    // its "#" reference.
    void appendToCurrent(const std::shared_ptr<ZPAction>& current, const std::shared_ptr<ZPAction>& action);
    // storeActionData without its guard against JSON errors.
    void storeActionList(const nlohmann::json& actions, const std::string& baseResourceID);
    // The entries of an action list, in the order storeActionList stores them; false when the
    // list would report something (a "BaseResourceID" that is no text), which only it does.
    static bool storedEntriesOf(const nlohmann::json& actions, const std::string& baseResourceID,
                                std::vector<StoredActionEntry>& entries);
    void storeEntries(const std::vector<StoredActionEntry>& entries, const std::string& baseResourceID);
    const std::shared_ptr<const nlohmann::json>& getSharedStoredActionRef(const std::string& bucket,
                                                                          const std::string& name) const;

    // One entry of the step list. An entry removed while a step runs stays, marked, until the
    // outermost step ends: the step still reaches it and keeps it alive, as a copy would.
    struct ActiveSlot {
        std::shared_ptr<ZPAction> action;
        bool removed = false;
    };
    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
    // Adds or replaces the active entry of the action's ID.
    void insertActive(const std::shared_ptr<ZPAction>& action);
    // Takes the active entry of the action's ID out of the table; empty when there is none.
    std::shared_ptr<ZPAction> eraseActive(const ZPAction& action);
    // Takes the entry at position out of the step list: marked while a step runs, else moved out.
    std::shared_ptr<ZPAction> retireSlot(std::size_t position);
    // Whether the action's live entry is where the action says.
    bool isAtItsHint(const ZPAction& action) const;
    // The position of an active action's live entry (its hint, else a search); kNoSlot when none.
    std::size_t positionOf(const ZPAction& action) const;
    // Drops the entries marked during a step; the actions are released after the list is whole.
    void compactActive();
    std::shared_ptr<ZPAction> activeAt(const std::string& actionID) const;
    // addToActiveActions for an action known to be set (no copy of its reference).
    void insertWithAncestors(const std::shared_ptr<ZPAction>& action);

    std::weak_ptr<ZPNodeController> nodeController;
    // The active actions: a list stepped in place each frame, and the index by action ID. Each
    // action remembers its position, so the list can move entries without touching the index.
    std::vector<ActiveSlot> activeSlots;
    // Action number -> action, open addressing in one array: entering and leaving it allocates
    // nothing, where a node-based map allocates and frees a node for every action run.
    class NumberIndex {
    public:
        // The action under number; null when there is none.
        ZPAction* find(int number) const;
        // Adds number -> action unless number is present; gives the entry's action either way.
        ZPAction*& tryEmplace(int number, ZPAction* action, bool& inserted);
        void erase(int number);
        bool empty() const { return count == 0; }
        std::size_t size() const { return count; }
        void clear();

    private:
        struct Entry {
            int number = 0;
            ZPAction* action = nullptr; // null marks a free entry
        };
        std::size_t home(int number) const;
        void grow();
        std::vector<Entry> entries;
        std::size_t count = 0;
    };
    // Keyed by the number that ends the ID (unique per action), so that no ID text is hashed.
    NumberIndex activeIndex;
    std::size_t removedSlots = 0;
    int stepDepth = 0;
    // The entries before this position are reached by a running step.
    std::size_t stepReach = 0;
    ActionTable pendingAppends;
    ActionTable pendingManualActions;
    // getStoredActions' table, behind a pointer so that this widely included header needs only
    // the JSON declarations; stale after a store until asked for again.
    std::unique_ptr<nlohmann::json> storedActions;
    mutable bool storedActionsStale = false;
    // The stored entries, shared, so that actions hold them without copies; an entry replaced
    // by a later package stays alive for the actions built from it.
    std::unordered_map<std::string, std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>>>
        sharedStoredActions;
    float timeMultiplier = 1.0f;
    std::unordered_set<std::string> actionClassesToIgnore;
};
