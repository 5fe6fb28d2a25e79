/*
 * Fills slots of the collectable card screen, the clan member popup and the popup manager with
 * lambdas that lead into the trade screens. The lambdas capture nothing and fetch their singleton
 * or screen only when called, so installing starts no trade, and a second install just assigns the
 * slots again.
 */
#include "Trading/TradingSetup.h"

#include "Cards/CollectableCardScreen.h"
#include "Product/KaloPopupManager.h"
#include "Clans/ClanMembersOptionsPopup.h"
#include "Trading/KaloTradingScreensManager.h"
#include "Trading/TradeCardScreen.h"

void TradingSetup::install()
{
    CollectableCardScreen::links().startTradeForCard = [](const std::string& cardKey, std::function<void()> onDone,
                                                          std::function<void()> onCancel) {
        KaloTradingScreensManager::sharedManager()->startTradeForCard(cardKey, std::move(onDone), std::move(onCancel));
    };
    ClanMembersOptionsPopup::links().startTradeWithUser = [](const std::string& userID, const std::string& name,
                                                             const std::string& avatar, int points) {
        // This slot receives no callbacks from its caller, so two that do nothing are passed.
        KaloTradingScreensManager::sharedManager()->startTradeWithUser(KaloOtherUser(userID, name, avatar, points),
                                                                      [] {}, [] {});
    };
    KaloPopupManager::sharedManager()->steps.showNewlyRejectedTrade = [] {
        return TradeCardScreen::screen()->showNewlyRejectedTradeIfNeeded();
    };
}
