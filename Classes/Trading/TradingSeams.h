#pragma once

#include <functional>
#include <string>

// The screens the trade screens open that later work builds: the player's profile and the
// help screen. Each fills its slot when it lands; an empty slot logs one line when reached and
// does nothing. The card legend and the group lock screen are built and are called directly
// (CardLegendScreen::showScreenForCardKey, GroupCardLockScreen::showScreenForCards).
struct TradingLinks {
    // Shows another player's profile.
    std::function<void(const std::string& userID)> pushUser;
    // Shows the help screen opened at a section ("Determining Fair Value").
    std::function<void(const std::string& section)> showKnowledgeBase;
};

namespace TradingSeams {
TradingLinks& links();
// Through the slot; who names the screen in the line an empty slot logs.
void pushUser(const std::string& userID, const std::string& who);
void showKnowledgeBase(const std::string& section, const std::string& who);
} // namespace TradingSeams
