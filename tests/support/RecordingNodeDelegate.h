#pragma once

// A screen stand-in for gun tests: records every activity its nodes send, with the JSON data
// that came along (cross-controller messages, rate-of-fire reports).

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeBase.h"

namespace zptest {

class RecordingNodeDelegate final : public NodeDelegate {
public:
    struct Activity {
        std::string name;
        std::string sender;
        nlohmann::json data;
    };

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override
    {
        const nlohmann::json* json = data.getJSON();
        activities.push_back({activity, node ? node->getName() : std::string(), json ? *json : nlohmann::json()});
        return false;  // records only: the parent still gets the activity
    }

    // The messages of the "CrossNodeControllerNotify" activities, in order.
    std::vector<std::string> crossMessages() const
    {
        std::vector<std::string> messages;
        for (const Activity& a : activities) {
            if (a.name == "CrossNodeControllerNotify" && a.data.contains("Message"))
                messages.push_back(a.data["Message"].get<std::string>());
        }
        return messages;
    }

    // The activities of that name, in order.
    std::vector<Activity> named(const std::string& name) const
    {
        std::vector<Activity> found;
        for (const Activity& a : activities) {
            if (a.name == name)
                found.push_back(a);
        }
        return found;
    }

    std::vector<Activity> activities;
};

}  // namespace zptest
