#pragma once

namespace zptest {

// A loopback port with nothing listening on it (bound once by the OS's choice, then freed).
int closedLoopbackPort();

}  // namespace zptest
