/*
 * Builds server commands and hands a command its answer. A lending callback reads the answer
 * through a const reference, while a taking one may move parts out of it.
 * createTakingServerCommand fills both from one function, so either way of answering reaches the
 * same code.
 */
#include "Networking/ZPServerCommandObject.h"

#include <utility>

std::shared_ptr<ZPServerCommandObject> ZPServerCommandObject::createServerCommand(std::string name,
                                                                                  nlohmann::json parameters,
                                                                                  SuccessCallback onSuccess,
                                                                                  FailureCallback onFailure)
{
    return std::make_shared<ZPServerCommandObject>(std::move(name), std::move(parameters), std::move(onSuccess),
                                                   std::move(onFailure));
}

ZPServerCommandObject::ZPServerCommandObject(std::string command, nlohmann::json parameters,
                                             SuccessCallback onSuccess, FailureCallback onFailure)
    : command(std::move(command)),
      parameters(std::move(parameters)),
      onSuccess(std::move(onSuccess)),
      onFailure(std::move(onFailure))
{
}

std::shared_ptr<ZPServerCommandObject> ZPServerCommandObject::createTakingServerCommand(std::string name,
                                                                                        nlohmann::json parameters,
                                                                                        TakingSuccessCallback onSuccess,
                                                                                        FailureCallback onFailure)
{
    SuccessCallback lent;
    // The lambda keeps its own copy of the function, because the original is moved away below. An
    // empty function is not wrapped, so testing onSuccess still shows that there is nothing to
    // call.
    if (onSuccess)
        lent = [onSuccess](const nlohmann::json& answer) { onSuccess(nlohmann::json(answer)); };
    auto command = createServerCommand(std::move(name), std::move(parameters), std::move(lent), std::move(onFailure));
    command->onSuccessTaking = std::move(onSuccess);
    return command;
}

void ZPServerCommandObject::succeedWithOwnAnswer(nlohmann::json&& answer)
{
    // Only one of the two may run: for a taking command both lead to the same function, which
    // would otherwise get its answer twice.
    if (onSuccessTaking)
        onSuccessTaking(std::move(answer));
    else if (onSuccess)
        onSuccess(answer);
}
