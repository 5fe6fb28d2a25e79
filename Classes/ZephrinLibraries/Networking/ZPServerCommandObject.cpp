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
