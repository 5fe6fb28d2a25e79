#pragma once

#include "Actions/ZPOneShotAction.h"

// Sends "ActivityID" with the JSON "Parameters" (an empty object when absent) to the delegate of
// its target node when it ends: the node's own, else its controller's (the screen).
class ActionGenerateActivity : public ZPOneShotAction {
public:
    ActionGenerateActivity(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                           std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                           float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    void end() override;

    std::string getActivityID() const { return activityID; }
    nlohmann::json getParameters() const { return parameters; }
    // A ready-made action that sends activityID with parameters to the calling node's delegate.
    static nlohmann::json constructActionTemplate(const std::string& activityID, const nlohmann::json& parameters);

private:
    std::string activityID;
    nlohmann::json parameters;
};
