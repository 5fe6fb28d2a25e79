/*
 * Tests the gold pass rule first and the collection points second, stopping at the first failure,
 * so a call shows at most one popup.
 */
#include "Product/KaloTradeGate.h"

#include <string>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Screens/ZPEasyPopupScreen.h"

bool KaloTradeGate::mayTradeOrExplain(std::function<void()> onViewGoldPass)
{
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // The pass matters only while the configuration demands it; otherwise a player without one
    // goes straight to the points check.
    if (ZPProductConfigManager::sharedManager()->areTradesGoldPassOnly() && !user->hasGoldPassPerks()) {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "REQUIRES ACTIVE GOLD PASS", "You must have an active Gold Pass to trade with other users.",
            {"OK", "VIEW GOLD PASS"}, [onViewGoldPass = std::move(onViewGoldPass)](int button) {
                // Buttons are numbered from zero in label order, so 1 is "VIEW GOLD PASS";
                // reordering the labels means changing this test.
                if (button == 1 && onViewGoldPass)
                    onViewGoldPass();
            });
        return false;
    }
    // Holding a gold pass doesn't skip this check.
    if (!user->canTrade()) {
        showNeedsMorePointsPopup();
        return false;
    }
    return true;
}

void KaloTradeGate::showNeedsMorePointsPopup()
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "TRADING REQUIRES MORE COLLECTION POINTS",
        "You only have " + std::to_string(ZPProductUserManager::sharedManager()->points) + " of " +
            std::to_string(ZPProductConfigManager::sharedManager()->getTradingMinCP()) +
            " Collection Points (CP) needed to Trade. Gain collection points by collecting more cards. Higher rarity "
            "cards are worth more CP.",
        {"OK"}, [](int) {});
}
