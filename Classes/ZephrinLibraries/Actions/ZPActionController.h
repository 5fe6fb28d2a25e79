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

// Runs the scripted actions of one node tree. Each node controller creates one for itself.
//
// The action types themselves arrive with the actions subsystem. Until then this keeps the
// stored action descriptions and the ignore set for real, makes no action (runAction answers
// empty) and its running list stays empty.
class ZPActionController {
public:
    explicit ZPActionController(std::weak_ptr<ZPNodeController> controller);
    ~ZPActionController();

    ZPActionController(const ZPActionController&) = delete;
    ZPActionController& operator=(const ZPActionController&) = delete;

    // Advances the running actions by the real (unscaled) time.
    void advanceByTime(float seconds);

    // The factor the node controller applies to the time it advances its nodes by; 1 at start.
    float getTimeMultiplier() const;
    void setTimeMultiplier(float multiplier);

    // Forgets all running actions. Stored action data and the ignore set stay.
    void reset();

    // Keeps a package's named actions under its base resource ID, replacing earlier ones;
    // null, an empty array and an empty object are ignored.
    void storeActionData(const nlohmann::json& actions, const std::string& baseResourceID);
    // The stored actions of a base resource ID; null when none are stored.
    nlohmann::json getActionData(const std::string& baseResourceID) const;

    // A copy of the action class names this controller does not run.
    std::unordered_set<std::string> getActionClassesToIgnore() const;
    void setActionClassesToIgnore(std::unordered_set<std::string> classes);

    // Builds the action the JSON describes for the node and starts it. No action types exist
    // yet, so nothing is made and the answer is empty (also when the node is gone).
    std::shared_ptr<ZPAction> runAction(const nlohmann::json& action, std::weak_ptr<NodeBase> node,
                                        const std::string& baseResourceIDOrSpecifier, float delay,
                                        bool giveController);

    // The actions running now.
    std::vector<std::shared_ptr<ZPAction>> getRunningActions() const;

private:
    std::weak_ptr<ZPNodeController> controller;
    float timeMultiplier = 1.0f;
    // Held behind a pointer so that this header needs only the JSON forward declarations.
    std::unordered_map<std::string, std::unique_ptr<nlohmann::json>> actionData;
    std::unordered_set<std::string> actionClassesToIgnore;
    std::vector<std::shared_ptr<ZPAction>> runningActions;
};
