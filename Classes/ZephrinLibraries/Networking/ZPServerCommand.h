#pragma once

#include <string>

#include "Networking/ZPServerCommandObject.h"

// The engine's own server commands. Each builds its command and hands it to the game's
// command queue (ZPProductCommandQueueBase), which calls one of the callbacks on the main
// thread when the reply arrives.
class ZPServerCommand {
public:
    using SuccessCallback = ZPServerCommandObject::SuccessCallback;
    using FailureCallback = ZPServerCommandObject::FailureCallback;

    // "SyncAllTableTimes", no parameters: the reply brings the changed rows into the object
    // store before onSuccess runs.
    static void syncAllTableTimesWithSuccess(SuccessCallback onSuccess, FailureCallback onFailure);
    // "GetUserData", no parameters.
    static void getUserDataWithSuccess(SuccessCallback onSuccess, FailureCallback onFailure);
    // "SetPushToken" {"tokenID": token}
    static void setPushToken(std::string token, SuccessCallback onSuccess, FailureCallback onFailure);
    // "SetUserFields" {"name": name}
    static void setUsername(std::string name, SuccessCallback onSuccess, FailureCallback onFailure);
    // "DeleteMe" {"Confirm": true}, only when the confirmation is exactly "delete forever".
    // Any other text queues nothing and calls neither callback.
    static void deleteUser(std::string confirmation, SuccessCallback onSuccess, FailureCallback onFailure);
};
