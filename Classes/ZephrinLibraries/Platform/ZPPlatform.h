#pragma once

#include <string>

// The static facade through which the engine and the game reach the operating system.
class ZPPlatform {
public:
    // Writes the text and one line feed to standard output in a single write.
    static void printLine(const std::string& text);
};
