#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Geometry.h"
#include "Platform/ZPLifecycleManagerSystem.h"

class ZPTutorialStep;

// Decides when a tutorial runs: triggers reached anywhere are looked up in the configured
// trigger table, progress is kept under "TutorialKey" in the persistent environment, and a due
// tutorial's step is shown 0.5 s later. Main thread only.
class ZPTutorialManager : public ZPLifecycleManagerSystem {
public:
    static ZPTutorialManager* sharedManager();

    void reset() override;
    bool startup() override;

    bool reachedTrigger(const std::string& triggerName);
    std::string updateStateAndShouldRunForTrigger(const std::string& triggerName);
    nlohmann::json getDataForTriggerKey(const std::string& triggerName, const std::string& tutorialKey);
    bool preRequisitesMetForTrigger(const std::string& triggerName, const std::string& tutorialKey);
    void showTutorialWithTriggerKey(const std::string& triggerName, const std::string& tutorialKey);
    std::vector<zcore::Rect> getMenuTouchBoxesWithTouchPoints(const nlohmann::json& points);
    void finishedTutorialWithTriggerKey(const std::string& triggerName, const std::string& tutorialKey);
    nlohmann::json getTutorialStates();
    void saveTutorialStates(const nlohmann::json& states);
    void debugResetFinishedTriggerList();

    // Where a built step goes; the tutorial screen installs itself here. Without one the step
    // is logged and dropped.
    using StepPresenter = std::function<void(std::shared_ptr<ZPTutorialStep>)>;
    static void setStepPresenter(StepPresenter presenter);

    nlohmann::json triggerTable;
    nlohmann::json tutorialDefaults;
    // Selected tutorials waiting for their showing, oldest first.
    std::deque<std::pair<std::string, std::string>> pendingTutorials;

    static constexpr const char* kStatesKey = "TutorialKey";

private:
    void armPendingShow();
};
