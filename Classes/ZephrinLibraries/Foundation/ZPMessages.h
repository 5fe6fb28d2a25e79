#pragma once

#include <string>

// The engine's diagnostic and alert channel.

// Writes the text and one line feed to standard output in a single write, so lines from two
// threads never interleave. Every layer prints through it (ZPPlatform::printLine too).
void ZPPrintLine(const std::string& text);
// Writes the text and one line feed to standard output, with no prefix.
void ZPLogMessage(std::string text);
// Writes the text line by line.
void ZPLogLongMessage(std::string text);
// Shows a modal alert with a single "OK" button and returns at once.
void ZPShowMessage(std::string message, std::string title);
// Reports a programming error or bad data; discarded in this system, the caller goes on.
void ZPAlertMessage(std::string text);
// Writes a warning line when the condition is true; never stops the program.
void ZPAssert(bool condition);
// The readable part of a server failure text.
std::string ZPExtractServerError(std::string text);
