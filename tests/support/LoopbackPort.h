#pragma once

namespace zptest {

// A loopback port with nothing listening on it (bound once by the OS's choice, then freed).
int closedLoopbackPort();
// A plain TCP connection to 127.0.0.1:port (blocking); -1 when it cannot be made.
int connectToLoopback(int port);

}  // namespace zptest
