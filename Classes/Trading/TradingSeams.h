#pragma once

#include <functional>
#include <string>

// The screens of the profile area the trade screens open: the player's profile, the help
// screen and the social screen's chat-service link, filled by the profile set-up at start-up.
// A slot left empty logs one line when reached and does nothing (the chat link still opens).
// The card legend and the group lock screen are called directly
// (CardLegendScreen::showScreenForCardKey, GroupCardLockScreen::showScreenForCards).
struct TradingLinks {
    // Shows another player's profile.
    std::function<void(const std::string& userID)> pushUser;
    // Shows the help screen opened at a section ("Determining Fair Value").
    std::function<void(const std::string& section)> showKnowledgeBase;
    // The social screen's handling of a link into the community's chat service.
    std::function<void(const std::string& link)> genericDiscordButtonTapped;
};

namespace TradingSeams {
TradingLinks& links();
// Through the slot; who names the screen in the line an empty slot logs.
void pushUser(const std::string& userID, const std::string& who);
void showKnowledgeBase(const std::string& section, const std::string& who);
// An empty slot logs its line and still opens the link through the platform.
void genericDiscordButtonTapped(const std::string& link, const std::string& who);
} // namespace TradingSeams
