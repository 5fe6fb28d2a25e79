#pragma once

// Waits on the game's own command queue (ZPProductCommandQueue) from a test's main thread.

#include <chrono>
#include <string>

namespace zptest {

// Runs the main thread until the queue holds nothing and has no call in flight; false when
// the deadline passed first.
bool waitUntilQueueIdle(std::chrono::milliseconds deadline = std::chrono::milliseconds(20000));

// Makes a new account with the server the game points at, through the queue, and waits until
// the queue is idle: "" when it worked, else the failure's message (or "timed out").
std::string registerNewAccount();

}  // namespace zptest
