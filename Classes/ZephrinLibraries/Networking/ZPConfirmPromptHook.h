#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Foundation/ZPRegisteredHook.h"

// How engine services below the screens ask the player to choose. The screens layer's easy
// popup registers one hook; with none registered nothing can be asked, and a caller that
// needs an answer must not act.
class ZPConfirmPromptHook : public ZPRegisteredHook<ZPConfirmPromptHook> {
public:
    virtual ~ZPConfirmPromptHook() = default;

    // Shows the title, the message and the buttons, and returns at once. Later, on the main
    // thread, onButton runs once with the index of the chosen button (0 for the first).
    virtual void showPopupScreenWithTitle(const std::string& title, const std::string& message,
                                          const std::vector<std::string>& buttons,
                                          std::function<void(int)> onButton) = 0;
};
