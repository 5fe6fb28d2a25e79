#pragma once

#include "LoopbackHttpsServer.h"

namespace zptest {

// The tests' loopback HTTPS server is the same listener the local game server runs on.
using TestHttpsServer = zploopback::LoopbackHttpsServer;

}  // namespace zptest
