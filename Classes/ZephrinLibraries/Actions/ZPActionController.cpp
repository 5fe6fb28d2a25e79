#include "Actions/ZPActionController.h"

#include <nlohmann/json.hpp>

ZPActionController::ZPActionController(std::weak_ptr<ZPNodeController> owner) : controller(std::move(owner)) {}

ZPActionController::~ZPActionController() = default;

void ZPActionController::advanceByTime(float /*seconds*/)
{
    // No action types exist yet, so nothing is ever running.
}

float ZPActionController::getTimeMultiplier() const { return timeMultiplier; }

void ZPActionController::setTimeMultiplier(float multiplier) { timeMultiplier = multiplier; }

void ZPActionController::reset() { runningActions.clear(); }

void ZPActionController::storeActionData(const nlohmann::json& actions, const std::string& baseResourceID)
{
    if (actions.is_null() || ((actions.is_array() || actions.is_object()) && actions.empty()))
        return;
    actionData[baseResourceID] = std::make_unique<nlohmann::json>(actions);
}

nlohmann::json ZPActionController::getActionData(const std::string& baseResourceID) const
{
    auto found = actionData.find(baseResourceID);
    return found == actionData.end() ? nlohmann::json() : *found->second;
}

std::unordered_set<std::string> ZPActionController::getActionClassesToIgnore() const { return actionClassesToIgnore; }

void ZPActionController::setActionClassesToIgnore(std::unordered_set<std::string> classes)
{
    actionClassesToIgnore = std::move(classes);
}

std::shared_ptr<ZPAction> ZPActionController::runAction(const nlohmann::json& /*action*/, std::weak_ptr<NodeBase> /*node*/,
                                                        const std::string& /*baseResourceIDOrSpecifier*/,
                                                        float /*delay*/, bool /*giveController*/)
{
    return nullptr;
}

std::vector<std::shared_ptr<ZPAction>> ZPActionController::getRunningActions() const { return runningActions; }
