#pragma once

#include <string>

// The static facade through which the engine and the game reach the operating system.
class ZPPlatform {
public:
    // Writes the text and one line feed to standard output in a single write.
    static void printLine(const std::string& text);

    // The device's physical memory in whole mebibytes (-1 when the system does not say).
    static int getAvailableMemoryinMB();
    // Tests stand in for the device's memory; a negative value goes back to the real one.
    static void setAvailableMemoryForTesting(int megabytes);
};
