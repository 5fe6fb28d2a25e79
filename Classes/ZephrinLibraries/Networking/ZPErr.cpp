#include "Networking/ZPErr.h"

#include <utility>

ZPErr::ZPErr(std::string message, int status) : message(std::move(message)), status(status) {}
