#pragma once

// A leaf action and a node for the action tests: both write what the runtime does to them into
// one shared journal, so a test can check the order of starts, updates, ends, cancels and the
// node notifications across several actions. Tests add the action to the factory's type table
// with RecordingAction::registerType; product code has no such type.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "SceneGraph/NodeBase.h"

namespace zptest {

// Lines such as "Fade start", "Fade end", "Fade cancel", "Lamp started Fade".
std::vector<std::string>& actionJournal();
// The journal's lines that begin with prefix followed by a blank.
std::vector<std::string> journalOf(const std::string& prefix);

class RecordingAction : public ZPAction {
public:
    using ZPAction::ZPAction;

    // Adds the class to the factory's table under typeName ("Record" unless given).
    static void registerType(const std::string& typeName = "Record");

    std::string getType() const override { return "RecordingAction"; }
    bool amIOfType(const std::string& type) const override
    {
        return type == "RecordingAction" || ZPAction::amIOfType(type);
    }
    std::shared_ptr<ZPAction> willStart() override;
    void willEnd() override;
    void willCancel() override;
    void manualStart() override;
    void manualEnd() override;
    void start() override;
    void update() override;
    void end() override;

    int starts = 0;
    int updates = 0;
    int ends = 0;
    int cancels = 0;
    // The completion percent at each update.
    std::vector<float> completions;
};

// A plain node that journals the action notifications it hears, by action name.
class RecordingNode : public NodeBase {
public:
    using NodeBase::NodeBase;

    void startedAction(const std::shared_ptr<const ZPAction>& action) override;
    void completedAction(const std::shared_ptr<const ZPAction>& action) override;
    void canceledAction(const std::shared_ptr<const ZPAction>& action) override;

    // What this node heard, as "started Fade", "completed Fade", "canceled Fade".
    std::vector<std::string> heard;
};

} // namespace zptest
