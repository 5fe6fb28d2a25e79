#pragma once

#include <functional>

// The checks a trade passes before it starts, shared by every screen that starts one: the
// gold pass where trades need it, then enough collection points. Main thread only.
namespace KaloTradeGate {
// True when the player may trade. Otherwise shows the popup of the first check that fails and
// answers false; onViewGoldPass runs when the player picks "VIEW GOLD PASS" on the gold pass
// popup.
bool mayTradeOrExplain(std::function<void()> onViewGoldPass);
// "TRADING REQUIRES MORE COLLECTION POINTS" with the player's points and the minimum.
void showNeedsMorePointsPopup();
}  // namespace KaloTradeGate
