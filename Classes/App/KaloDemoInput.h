#pragma once

#include <string>

// Our own debug hook for trying the keyboard without the menus: "--demo-input <title>" makes
// the last finish-launch block open the engine's input form (ZPInputScreen) with that title,
// one field and an "OK" button. What the form hands its callback is logged and journalled as
// {"event": "demo-input.entered", "button": <index>, "fields": [<texts>]}, and the form
// closes. A scripted run types into it with its "text" and "key" lines. Main thread only.
class KaloDemoInput {
public:
    KaloDemoInput() = delete;

    // The title given on the command line; "" for none (the hook then does nothing).
    static void request(const std::string& title);
    static const std::string& requestedTitle();

    // The last finish-launch block: opens the form when one was requested.
    static void finishLaunch();
};
