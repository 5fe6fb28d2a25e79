#pragma once

#include <string>

// The failure record of an HTTP call: the transport's error text (or the reply body when the
// transport had none) and the HTTP status, 0 when no reply arrived.
class ZPErr {
public:
    ZPErr() = default;
    ZPErr(std::string message, int status);

    std::string message;
    int status = 0;
};
