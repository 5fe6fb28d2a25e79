/*
 * Turns calls such as setting a name or deleting the account into named server commands and puts
 * them on the product's command queue. The methods differ in wire name and parameters and share
 * one helper, which builds the command object and passes it to the queue's shared manager. The
 * callbacks are moved along without being called here.
 */
#include "Networking/ZPServerCommand.h"

#include <utility>

#include "Foundation/ZPMessages.h"
#include "Platform/ZPProductCommandQueueBase.h"

namespace {

void queue(std::string name, nlohmann::json parameters, ZPServerCommand::SuccessCallback onSuccess,
           ZPServerCommand::FailureCallback onFailure)
{
    ZPProductCommandQueueBase::sharedManager()->addCommand(ZPServerCommandObject::createServerCommand(
        std::move(name), std::move(parameters), std::move(onSuccess), std::move(onFailure)));
}

}  // namespace

void ZPServerCommand::syncAllTableTimesWithSuccess(SuccessCallback onSuccess, FailureCallback onFailure)
{
    queue("SyncAllTableTimes", nullptr, std::move(onSuccess), std::move(onFailure));
}

void ZPServerCommand::getUserDataWithSuccess(SuccessCallback onSuccess, FailureCallback onFailure)
{
    queue("GetUserData", nullptr, std::move(onSuccess), std::move(onFailure));
}

void ZPServerCommand::setPushToken(std::string token, SuccessCallback onSuccess, FailureCallback onFailure)
{
    // The inner braces are a key and its value, so nlohmann builds an object from them and not an
    // array.
    queue("SetPushToken", {{"tokenID", std::move(token)}}, std::move(onSuccess), std::move(onFailure));
}

void ZPServerCommand::setUsername(std::string name, SuccessCallback onSuccess, FailureCallback onFailure)
{
    queue("SetUserFields", {{"name", std::move(name)}}, std::move(onSuccess), std::move(onFailure));
}

void ZPServerCommand::deleteUser(std::string confirmation, SuccessCallback onSuccess, FailureCallback onFailure)
{
    // The account screen lower-cases what the player typed; nothing else is forgiven.
    if (confirmation != "delete forever") {
        // The match is exact: "Delete Forever" with capitals, or a trailing blank, ends up here
        // too.
        ZPAlertMessage("You did not pass in Delete Forever to API");
        return;
    }
    queue("DeleteMe", {{"Confirm", true}}, std::move(onSuccess), std::move(onFailure));
}
