#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

// One command for the game server: its wire name, its parameters and the two callbacks the
// command queue calls (one of them, on the main thread) when the reply or the failure comes.
class ZPServerCommandObject {
public:
    using SuccessCallback = std::function<void(const nlohmann::json&)>;
    using FailureCallback = std::function<void(const nlohmann::json&, const std::string&)>;
    // Takes the answer over: for long replies whose parts the caller keeps.
    using TakingSuccessCallback = std::function<void(nlohmann::json&&)>;

    // A new command holding a copy of the parameters and the callbacks; responseState 0.
    // Nothing is queued.
    static std::shared_ptr<ZPServerCommandObject> createServerCommand(std::string name, nlohmann::json parameters,
                                                                      SuccessCallback onSuccess,
                                                                      FailureCallback onFailure);

    // The same with a success callback that takes its answer. onSuccess is set too (it copies
    // the answer it is lent), so a queue that only lends answers still answers the command.
    static std::shared_ptr<ZPServerCommandObject> createTakingServerCommand(std::string name,
                                                                            nlohmann::json parameters,
                                                                            TakingSuccessCallback onSuccess,
                                                                            FailureCallback onFailure);

    ZPServerCommandObject(std::string command, nlohmann::json parameters, SuccessCallback onSuccess,
                          FailureCallback onFailure);

    // Answers with an answer that is this command's alone: handed to onSuccessTaking when set,
    // else lent to onSuccess.
    void succeedWithOwnAnswer(nlohmann::json&& answer);

    std::string command;
    // An object, or null for a command without parameters.
    nlohmann::json parameters;
    // Either callback may be empty.
    SuccessCallback onSuccess;
    FailureCallback onFailure;
    // Empty unless made by createTakingServerCommand.
    TakingSuccessCallback onSuccessTaking;
    // 0 when made; afterwards the command queue's record of how the reply answered it.
    std::int32_t responseState = 0;
    // Set before onFailure when the request failed as a whole (no reply, an unreadable or
    // unverified one, an error for the whole request) rather than the server refusing this
    // command: a caller that counts refusals tells the two apart.
    bool failedWithRequest = false;
};
