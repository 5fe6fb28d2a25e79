/*
 * Sends diagnostic lines to standard output and alerts to the registered message box. Each route
 * backs up the other: an alert with no box registered is printed, and an exception while logging
 * is shown as an alert.
 */
#include "Foundation/ZPMessages.h"

#include <cstdio>
#include <exception>

#include "Foundation/ZPMessageBoxHook.h"
#include "Foundation/ZPString.h"

namespace zp_messages_detail {
void showMessageBox(const char* message, const char* title)
{
    // The local shared_ptr keeps the hook alive until show returns, even if another is registered
    // meanwhile.
    if (const std::shared_ptr<ZPMessageBoxHook> box = ZPMessageBoxHook::registeredHook())
        box->show(message, title);
    else
        ZPPrintLine(std::string("No message box is registered; not shown: ") + title + ": " + message);
}
} // namespace zp_messages_detail

void ZPPrintLine(const std::string& text)
{
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    // Written by length, so a zero byte inside the text does not cut the line short.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void ZPLogMessage(std::string text)
{
    try {
        ZPPrintLine(text);
    } catch (const std::exception& e) {
        // Logging must never take the caller down; show what went wrong instead.
        zp_messages_detail::showMessageBox(e.what(), "-- Exception On Print --");
    }
}

void ZPLogLongMessage(std::string text)
{
    for (const std::string& line : ZPString::splitString(text, '\n'))
        ZPPrintLine(line);
}

// Both pointers are valid only during the call, so a hook that shows the text later must copy it.
void ZPShowMessage(std::string message, std::string title)
{
    zp_messages_detail::showMessageBox(message.c_str(), title.c_str());
}

void ZPAlertMessage(std::string text)
{
    // Developer alerts are silent here; every caller carries on with its own fallback.
    (void)text;
}

void ZPAssert(bool condition)
{
    if (condition)
        ZPPrintLine("WARNING -- ASSERT == TRUE but not in app debug mode");
}

// "Code 5. Error: bad name\n\nError id" gives "bad name"; a text without the start marker comes
// back whole.
std::string ZPExtractServerError(std::string text)
{
    static const std::string kStartMarker = "Error: ";
    static const std::string kEndMarker = "\n\nError";

    const std::size_t marker = text.find(kStartMarker);
    if (marker == std::string::npos)
        return text;
    const std::size_t start = marker + kStartMarker.size();
    // Searching from start ignores an end marker that comes before the message.
    const std::size_t end = text.find(kEndMarker, start);
    if (end == std::string::npos)
        return text.substr(start);
    return text.substr(start, end - start);
}
