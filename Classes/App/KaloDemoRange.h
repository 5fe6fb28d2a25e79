#pragma once

#include <string>

// Our own debug hook for trying a range without the lobby: "--demo-range <key>" makes the last
// finish-launch block start a practice game on that range with no screen to replace, as the
// debug test cases do. A key without a "KaloRange" row is logged and ignored. Main thread only.
class KaloDemoRange {
public:
    KaloDemoRange() = delete;

    // The key given on the command line; "" for none.
    static void request(const std::string& rangeKey);
    static const std::string& requestedKey();
    static void finishLaunch();
};
