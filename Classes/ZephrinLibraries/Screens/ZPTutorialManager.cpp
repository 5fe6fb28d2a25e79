#include "Screens/ZPTutorialManager.h"

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPStatTrackingManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPProductConfigManagerBase.h"
#include "SceneGraph/NodeBase.h"
#include "Screens/ZPScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Screens/ZPTutorialStep.h"

namespace tutorial_manager_detail {

// The scheduler's target for the delayed showing.
int showTarget = 0;
const std::string kShowKey = "PurchaseCheck";

ZPTutorialManager::StepPresenter& presenterSlot()
{
    static ZPTutorialManager::StepPresenter presenter;
    return presenter;
}

bool nonEmpty(const nlohmann::json& value)
{
    return !value.is_null() && !(value.is_structured() && value.empty());
}

bool hasRun(const nlohmann::json& states, const std::string& key)
{
    if (!states.is_object())
        return false;
    auto entry = states.find(key);
    if (entry == states.end() || !entry->is_object())
        return false;
    auto triggered = entry->find("Triggered");
    return triggered != entry->end() && triggered->is_boolean() && triggered->get<bool>();
}

// A list of tutorial keys given as an array or as an object's values; texts only.
std::vector<std::string> keyList(const nlohmann::json& value)
{
    std::vector<std::string> keys;
    if (value.is_array() || value.is_object())
        for (const nlohmann::json& each : value)
            if (each.is_string())
                keys.push_back(each.get<std::string>());
    return keys;
}

bool anyHasRun(const nlohmann::json& states, const nlohmann::json& list)
{
    for (const std::string& key : keyList(list))
        if (hasRun(states, key))
            return true;
    return false;
}

}  // namespace tutorial_manager_detail

ZPTutorialManager* ZPTutorialManager::sharedManager()
{
    static ZPTutorialManager* const instance = new ZPTutorialManager();
    return instance;
}

void ZPTutorialManager::setStepPresenter(StepPresenter presenter)
{
    tutorial_manager_detail::presenterSlot() = std::move(presenter);
}

void ZPTutorialManager::reset()
{
    triggerTable = nlohmann::json::object();
    tutorialDefaults = nlohmann::json::object();
    pendingTutorials.clear();
}

bool ZPTutorialManager::startup()
{
    ZPProductConfigManagerBase* config = ZPProductConfigManagerBase::sharedManagerIfInstalled();
    triggerTable = config ? config->getConfiguration(2) : nlohmann::json();
    tutorialDefaults = config ? config->getConfiguration(3) : nlohmann::json();
    // Configuration is outside input: a table of another shape counts as empty.
    if (!triggerTable.is_object()) {
        if (!triggerTable.is_null())
            ZPLogMessage("ZPTutorialManager startup: the trigger table is not an object; no tutorial runs");
        triggerTable = nlohmann::json::object();
    }
    if (!tutorialDefaults.is_object()) {
        if (!tutorialDefaults.is_null())
            ZPLogMessage("ZPTutorialManager startup: the tutorial defaults are not an object");
        tutorialDefaults = nlohmann::json::object();
    }
    return !tutorialDefaults.empty();
}

bool ZPTutorialManager::reachedTrigger(const std::string& triggerName)
{
    ZPLogMessage("REACHED TRIGGER: " + triggerName);
    const std::string key = updateStateAndShouldRunForTrigger(triggerName);
    if (key.empty())
        return false;
    // Each selected tutorial is queued: one selected within another's wait is shown after it
    // instead of being recorded as run and lost.
    pendingTutorials.emplace_back(triggerName, key);
    armPendingShow();
    return true;
}

void ZPTutorialManager::armPendingShow()
{
    using namespace tutorial_manager_detail;
    zcore::Scheduler* scheduler = zcore::Director::getInstance()->getScheduler();
    if (!scheduler)
        return;
    scheduler->schedule(
        [this](float) {
            if (pendingTutorials.empty())
                return;
            const auto [trigger, key] = pendingTutorials.front();
            pendingTutorials.pop_front();
            showTutorialWithTriggerKey(trigger, key);
            if (!pendingTutorials.empty())
                armPendingShow();
        },
        &showTarget, 0.0f, 0, 0.5f, false, kShowKey);
}

std::string ZPTutorialManager::updateStateAndShouldRunForTrigger(const std::string& triggerName)
{
    using namespace tutorial_manager_detail;
    if (!triggerTable.is_object() || !triggerTable.contains(triggerName))
        return "";
    const nlohmann::json& tutorials = triggerTable[triggerName];
    if (!tutorials.is_object()) {
        ZPLogMessage("ZPTutorialManager: the tutorials of trigger " + triggerName + " are not an object; skipped");
        return "";
    }
    nlohmann::json states = getTutorialStates();
    for (auto it = tutorials.begin(); it != tutorials.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json data = getDataForTriggerKey(triggerName, key);
        if (hasRun(states, key))
            continue;
        if (!states.contains(key) || !states[key].is_object())
            states[key] = nlohmann::json::object();
        if (data.is_object() && data.contains("CancelledByTutorialKey") &&
            anyHasRun(states, data["CancelledByTutorialKey"]))
            continue;
        nlohmann::json& entry = states[key];
        if (data.is_object() && data.contains("CompletedByTutorialKey") &&
            anyHasRun(states, data["CompletedByTutorialKey"])) {
            entry["Triggered"] = true;
            saveTutorialStates(states);
            continue;
        }
        if (!preRequisitesMetForTrigger(triggerName, key))
            continue;
        const int required = tutorial_json::readInt(data, "CountRequired", 0, "ZPTutorialManager " + key);
        const int counted = tutorial_json::readInt(entry, "Count", 0, "ZPTutorialManager " + key);
        if (entry.empty() ? required <= 1 : counted + 1 >= required) {
            entry["Triggered"] = true;
            saveTutorialStates(states);
            return key;
        }
        entry["Count"] = entry.empty() ? 1 : counted + 1;
        saveTutorialStates(states);
    }
    return "";
}

nlohmann::json ZPTutorialManager::getDataForTriggerKey(const std::string& triggerName, const std::string& tutorialKey)
{
    if (!triggerTable.is_object() || !triggerTable.contains(triggerName))
        return nlohmann::json::object();
    const nlohmann::json& tutorials = triggerTable[triggerName];
    if (!tutorials.is_object() || !tutorials.contains(tutorialKey))
        return nlohmann::json::object();
    if (!tutorialDefaults.is_object() || tutorialDefaults.empty()) {
        ZPAlertMessage("You must have default values for your tutorial triggers");
        return nlohmann::json::object();
    }
    nlohmann::json data = tutorialDefaults;
    const nlohmann::json& own = tutorials[tutorialKey];
    if (own.is_object())
        for (auto it = own.begin(); it != own.end(); ++it)
            data[it.key()] = it.value();
    return data;
}

bool ZPTutorialManager::preRequisitesMetForTrigger(const std::string& triggerName, const std::string& tutorialKey)
{
    using namespace tutorial_manager_detail;
    const nlohmann::json data = getDataForTriggerKey(triggerName, tutorialKey);
    if (data.empty())
        return false;
    if (!data.is_object() || !data.contains("Prerequisites") ||
        !(data["Prerequisites"].is_array() || data["Prerequisites"].is_object())) {
        ZPAlertMessage("You do not have prereqs defined correctly in the tutorial");
        return false;
    }
    const nlohmann::json states = getTutorialStates();
    for (const std::string& key : keyList(data["Prerequisites"]))
        if (!hasRun(states, key))
            return false;
    return true;
}

void ZPTutorialManager::showTutorialWithTriggerKey(const std::string& triggerName, const std::string& tutorialKey)
{
    using namespace tutorial_manager_detail;
    const nlohmann::json data = getDataForTriggerKey(triggerName, tutorialKey);
    if (!data.is_object())
        return;
    auto member = [&](const char* key) { return data.contains(key) ? data[key] : nlohmann::json(); };
    if (!nonEmpty(member("TouchPoints")) && !nonEmpty(member("Text")) && !nonEmpty(member("TouchBoardAt")))
        return;
    std::vector<zcore::Rect> areas;
    std::string screenName;
    if (data.contains("TouchPoints")) {
        const nlohmann::json& points = data["TouchPoints"];
        if (points.is_array())
            for (const nlohmann::json& point : points)
                if (point.is_object() && point.contains("Screen") && point["Screen"].is_string()) {
                    screenName = point["Screen"].get<std::string>();
                    break;
                }
        areas = getMenuTouchBoxesWithTouchPoints(points);
    }
    auto step = std::make_shared<ZPTutorialStep>(data, areas, tutorialKey, triggerName, screenName);
    ZPStatTrackingManager::sharedManager()->markTutorialStepComplete(tutorialKey);
    if (const StepPresenter& presenter = presenterSlot()) {
        presenter(step);
        return;
    }
    ZPLogMessage("ZPTutorialManager: no tutorial screen is installed yet, so the step " + tutorialKey +
                 " is not shown");
}

std::vector<zcore::Rect> ZPTutorialManager::getMenuTouchBoxesWithTouchPoints(const nlohmann::json& points)
{
    std::vector<zcore::Rect> areas;
    if (!points.is_array())
        return areas;
    for (const nlohmann::json& point : points) {
        if (!point.is_object() || !point.contains("Screen") || !point.contains("Node") || !point["Screen"].is_string() ||
            !point["Node"].is_string())
            continue;
        ZPScreen* screen = ZPScreenManager::sharedManager()->getScreenWithName(point["Screen"].get<std::string>());
        if (!screen)
            continue;
        for (std::shared_ptr<NodeBase> node : screen->allNodesNamed(point["Node"].get<std::string>())) {
            if (node->getType() != "NodeTouch")
                if (std::shared_ptr<NodeBase> touch = node->getFirstDescendantMatching("NodeTouch", "", "", "", "", ""))
                    node = touch;
            areas.push_back(node->getRenderBoundingRect());
        }
    }
    return areas;
}

void ZPTutorialManager::finishedTutorialWithTriggerKey(const std::string& triggerName, const std::string& tutorialKey)
{
    const nlohmann::json data = getDataForTriggerKey(triggerName, tutorialKey);
    if (data.is_object() && data.contains("NextTrigger") && data["NextTrigger"].is_string() &&
        !data["NextTrigger"].get<std::string>().empty())
        reachedTrigger(data["NextTrigger"].get<std::string>());
}

nlohmann::json ZPTutorialManager::getTutorialStates()
{
    const nlohmann::json saved = ZPEnvironmentManager::sharedManager()->getDataForKey(kStatesKey);
    if (saved.is_object())
        return saved;
    // Saved states of another shape are outside input: reported and treated as none.
    if (!saved.is_null() && !saved.is_string() && !(saved.is_array() && saved.empty()))
        ZPLogMessage("ZPTutorialManager: the saved tutorial states are not an object (" + saved.dump() +
                     "); treated as empty");
    return nlohmann::json::object();
}

void ZPTutorialManager::saveTutorialStates(const nlohmann::json& states)
{
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    environment->setData(states, kStatesKey, ZPEnvironmentManagerDataLevel::Persistent);
    environment->saveEnvironment();
}

void ZPTutorialManager::debugResetFinishedTriggerList() { saveTutorialStates(nlohmann::json::object()); }
