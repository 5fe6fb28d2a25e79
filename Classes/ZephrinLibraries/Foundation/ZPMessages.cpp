#include "Foundation/ZPMessages.h"

#include <exception>

#include "Foundation/ZPString.h"
#include "Platform/ZCDevice.h"
#include "Platform/ZPPlatform.h"

void ZPLogMessage(std::string text)
{
    try {
        ZPPlatform::printLine(text);
    } catch (const std::exception& e) {
        // Logging must never take the caller down; show what went wrong instead.
        zcore::MessageBox(e.what(), "-- Exception On Print --");
    }
}

void ZPLogLongMessage(std::string text)
{
    for (const std::string& line : ZPString::splitString(text, '\n'))
        ZPPlatform::printLine(line);
}

void ZPShowMessage(std::string message, std::string title)
{
    zcore::MessageBox(message.c_str(), title.c_str());
}

void ZPAlertMessage(std::string text)
{
    // Developer alerts are silent here; every caller carries on with its own fallback.
    (void)text;
}

void ZPAssert(bool condition)
{
    if (condition)
        ZPPlatform::printLine("WARNING -- ASSERT == TRUE but not in app debug mode");
}

std::string ZPExtractServerError(std::string text)
{
    static const std::string kStartMarker = "Error: ";
    static const std::string kEndMarker = "\n\nError";

    const std::size_t marker = text.find(kStartMarker);
    if (marker == std::string::npos)
        return text;
    const std::size_t start = marker + kStartMarker.size();
    const std::size_t end = text.find(kEndMarker, start);
    if (end == std::string::npos)
        return text.substr(start);
    return text.substr(start, end - start);
}
