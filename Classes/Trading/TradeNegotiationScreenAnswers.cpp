/*
 * Turns the player's answer to a trade into a server reply and brings the screen in line once that
 * reply succeeds. Accept and decline both go through replyToOffer, while a counter is handed to
 * the shared trading flow, which calls back into this screen. Status, buttons, label and
 * tradeChanged move in the success callbacks, so a failed reply leaves the trade as it was shown.
 * The decline panel's choices meet in callServerDeclineWithReasonIndex, some after an optional
 * card lock or user block. The last function works the other way round, turning the partner's
 * stored reason into an animation on the layout.
 */
#include "Trading/TradeNegotiationScreen.h"

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Cards/GroupCardLockScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloTradeStates.h"
#include "Foundation/ZPMessages.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Trading/ConfirmTradeScreen.h"
#include "Trading/DeclinedOfferPopupScreen.h"
#include "Trading/KaloTradingScreensManager.h"
#include "Trading/TradeChat.h"
#include "Trading/TradeNegotiationDetail.h"
#include "Widgets/NodeButton.h"

// The trade screen's answers: accept, counter, decline with a reason, and the partner's reason
// for a decline shown on the screen.

namespace trade_negotiation_detail {
// Taps on the decline panel are dropped while declineTimer reads less than this.
constexpr float kPanelGuardSeconds = 1.0f;

// The stored action that shows why the partner declined, by the fairness code.
const char* actionForCode(TradeRejectionReason code)
{
    // Unfair has no animation of its own and falls to the default; the null result tells the
    // caller to show nothing.
    switch (code) {
    case TradeRejectionReason::Rarity:
        return "ShowDeclineFromRarity";
    case TradeRejectionReason::Award:
        return "ShowDeclineFromAward";
    case TradeRejectionReason::CardCountOffered:
        return "ShowDeclineCardCountOffered";
    case TradeRejectionReason::OutOfPrint:
        return "ShowDeclineFromOutOfPrint";
    case TradeRejectionReason::GlobalCount:
        return "ShowDeclineGlobalCount";
    default:
        return nullptr;
    }
}
} // namespace trade_negotiation_detail

void TradeNegotiationScreen::startAcceptOffer()
{
    const int given = KaloCollectableCardManager::getScoreForCards(givingCards, true);
    const int received = KaloCollectableCardManager::getScoreForCards(receivingCards, true);
    // Warns when the player gives more than five times what he gets: against 100 received, 500
    // passes and 501 warns. With nothing received, any positive score warns. The long long factor
    // keeps the product from overflowing int.
    if (static_cast<long long>(given) > 5LL * received)
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "UNFAIR TRADE",
            "This trade seems to be unfair for you. Unless these cards are hard to find, you may want to counter for "
            "a fairer trade. Remeber having a high global count can also devalue cards.",
            {"OK"}, [](int) {});
    if (KaloCollectableCardManager::containsAwardCard(givingCards))
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "WARNING: GIVING AWAY REWARD CARD",
            "You are being requested to trade away a reward card. These can only be earned once.", {"OK"}, [](int) {});
    // The warnings above only inform: their callbacks are empty and the confirmation is requested
    // in the same call, without waiting for OK. Nothing is sent until the player confirms here.
    ConfirmTradeScreen::showScreenForTrade(receivingCards, givingCards, false, [this](bool confirmed) {
        ConfirmTradeScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
        if (confirmed)
            acceptConfirmed();
    });
}

void TradeNegotiationScreen::acceptConfirmed()
{
    using namespace trade_negotiation_detail;
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The offer is built with the one-based myIndex, but the reply itself takes the zero-based
    // side, so player 2 sends 1. The two flags are accept and decline, and an accept carries
    // reason 0.
    KaloServerCommand::replyToOffer(
        otherUser.userID, "", KaloTradingScreensManager::getOfferForServer(receivingCards, givingCards, myIndex), true,
        false, myIndex - 1, 0,
        [this](const nlohmann::json&) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            status = KaloTradeStatus::Accepted;
            updateButtons();
            updateStatusLabel();
            tradeChanged = true;
        },
        [](const nlohmann::json&, const std::string& error) { showError(error, "Error"); });
}

void TradeNegotiationScreen::startCounterOffer()
{
    // Success continues in counterSent; the other callback is empty, so that outcome changes
    // nothing here.
    KaloTradingScreensManager::sharedManager()->startTradeCounter(otherUser, myIndex, receivingCards, givingCards,
                                                                  [this] { counterSent(); }, [] {});
}

void TradeNegotiationScreen::counterSent()
{
    const KaloTradingScreensManager* flow = KaloTradingScreensManager::sharedManager();
    // A counter passes the turn to the partner: player 1 now waits for side 2, and player 2 for
    // side 1.
    status = myIndex == 1 ? KaloTradeStatus::Waiting2 : KaloTradeStatus::Waiting1;
    updateButtons();
    updateStatusLabel();
    // The flow names the lists from the player's side, so their cards are the ones received and
    // his own the ones given.
    receivingCards = flow->theirCards;
    givingCards = flow->myCards;
    if (!flow->message.empty())
        appendMessageToTextStream(flow->message);
    // The counts are derived from the card lists, so they have to be rebuilt after the lists
    // change and before the offer is drawn from them.
    receivingCounts = countCardKeys(receivingCards);
    givingCounts = countCardKeys(givingCards);
    showOfferView();
    populateChatBox();
    tradeChanged = true;
}

void TradeNegotiationScreen::showDeclineReasons()
{
    using namespace trade_negotiation_detail;
    if (!nodeController)
        return;
    runStoredAction("ShowWhyDecline");
    // With no specific fairness reason found, the button offers to give none, in step with
    // tapDeclinePanel, which then sends 0 instead of 3.
    if (KaloCollectableCardManager::sharedManager()->getTradeRejectionReason(receivingCards, givingCards) ==
        TradeRejectionReason::Unfair)
        if (auto unfair = typedNodeNamed<NodeButton>("DeclineButtonUnfair", kScreen, false))
            unfair->setText("GIVE NO REASON");
}

bool TradeNegotiationScreen::shouldDeclineAsUnfair()
{
    // True when a specific reason can be named: the code must be something other than Unfair, and
    // it must be the player's turn.
    return waitsForMe() &&
           KaloCollectableCardManager::sharedManager()->getTradeRejectionReason(receivingCards, givingCards) !=
               TradeRejectionReason::Unfair;
}

void TradeNegotiationScreen::tapDeclinePanel(const std::string& activity)
{
    using namespace trade_negotiation_detail;
    if (declineTimer.PeekElapsedTime() < kPanelGuardSeconds)
        return;
    if (activity == "declineDontWantTapped") {
        callServerDeclineWithReasonIndex(1);
    } else if (activity == "declineKeepCardsTapped") {
        handleKeepCardDecline();
    } else if (activity == "declineUnfairTapped") {
        callServerDeclineWithReasonIndex(shouldDeclineAsUnfair() ? 3 : 0);
    } else if (activity == "declineOffensiveTapped") {
        if (didOtherUserSendMessage())
            handleOffensiveDecline();
        else
            ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(kNoMessagesTitle, kNoMessagesText, {"OK"},
                                                                  [](int) {});
    } else {
        // Any other activity just closes the panel without declining.
        runStoredAction("RemovePanel");
    }
}

// Reasons are 0 none, 1 cards not wanted, 2 keeping own cards, 3 a fairness reason, 4 offensive;
// anything else is ignored. The offer sent along is empty, since a decline proposes no cards.
void TradeNegotiationScreen::callServerDeclineWithReasonIndex(int reason)
{
    using namespace trade_negotiation_detail;
    if (reason < 0 || reason > 4 || !nodeController)
        return;
    runStoredAction("RemovePanel");
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::replyToOffer(
        otherUser.userID, "", nlohmann::json::array(), false, true, myIndex - 1, reason,
        [this, reason](const nlohmann::json&) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            declineSucceeded(reason);
        },
        [](const nlohmann::json&, const std::string& error) { showError(error, "Error"); });
}

// Reason 0 adds no chat line. Reasons 1 to 4 read entries 0 to 3 of declineReasonTexts without a
// bounds check, so four texts must be loaded before a decline is sent.
void TradeNegotiationScreen::declineSucceeded(int reason)
{
    // The reason joins the chat only once the server holds the decline.
    if (reason >= 1)
        appendMessageToTextStream(declineReasonTexts[static_cast<size_t>(reason - 1)]);
    status = KaloTradeStatus::Rejected;
    updateButtons();
    updateStatusLabel();
    DeclinedOfferPopupScreen::showForUser(otherUser.userID);
    tradeChanged = true;
    // Runs after the reason was appended, so the refilled chat includes it.
    populateChatBox();
}

void TradeNegotiationScreen::handleKeepCardDecline()
{
    // Each button leads to a decline with reason 2; locking only comes first. Buttons are numbered
    // in label order, so 0 is KEEP UNLOCKED.
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "LOCK CARDS?", "Would you like to lock any of the cards in this trade so they can no longer be requested?",
        {"KEEP UNLOCKED", "LOCK"}, [this](int button) {
            if (button == 0) {
                callServerDeclineWithReasonIndex(2);
                return;
            }
            // A single card is locked directly. Several cards, or none, go to the group screen,
            // which also keeps front() below from reading an empty list.
            if (givingCards.size() != 1) {
                GroupCardLockScreen::showScreenForCards(givingCards, [this] { callServerDeclineWithReasonIndex(2); });
                return;
            }
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            KaloServerCommand::setCollectableCardFlags(
                givingCards.front(), true,
                [this](const nlohmann::json&) {
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    callServerDeclineWithReasonIndex(2);
                },
                [this](const nlohmann::json&, const std::string& error) {
                    // A failed lock does not hold up the decline. This spinner is removed first
                    // because the decline adds its own.
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    callServerDeclineWithReasonIndex(2);
                    ZPShowMessage(error, "ERROR");
                });
        });
}

void TradeNegotiationScreen::handleOffensiveDecline()
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "BLOCK USER?",
        "Along with declining this trade, you can block this user so they cannot offer or message you again. Would "
        "you like to do this?",
        {"ONLY DECLINE", "BLOCK"}, [this](int button) {
            if (button == 0) {
                callServerDeclineWithReasonIndex(4);
                return;
            }
            // Blocking needs a second yes. NO drops only the block, and the trade is still
            // declined with reason 4.
            ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                "CONFIRM BLOCK", "Are you sure you want to block this person?", {"NO", "YES"}, [this](int confirm) {
                    if (confirm == 0) {
                        callServerDeclineWithReasonIndex(4);
                        return;
                    }
                    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
                    KaloServerCommand::setUserBlock(
                        otherUser.userID, true,
                        [this](const nlohmann::json&) {
                            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                            callServerDeclineWithReasonIndex(4);
                        },
                        [this](const nlohmann::json&, const std::string& error) {
                            // As with a failed lock, the decline goes ahead even though the block
                            // failed, and the error is shown as well.
                            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                            callServerDeclineWithReasonIndex(4);
                            ZPShowMessage(error, "ERROR");
                        });
                });
        });
}

void TradeNegotiationScreen::showRejectionReasonIfNeeded()
{
    using namespace trade_negotiation_detail;
    if (status != KaloTradeStatus::Rejected)
        return;
    const std::optional<std::vector<TradeChatEntry>> entries = readChat(trade);
    if (!entries)
        return;
    // An unreadable chat and an empty one both end here, before back() would read a missing entry.
    if (entries->empty())
        return;
    const TradeChatEntry& last = entries->back();
    // Only a last entry from the partner alone, with a reason, counts. For player 1, hasSide[0]
    // must be false and hasSide[1] true.
    if (!last.isObject || last.hasSide[myIndex - 1] || !last.hasSide[partnerIndex() - 1] || last.reject < 0)
        return;
    const char* action = nullptr;
    // Reason 0 matches no case and shows nothing. Reason 3 stores no detail, so the fairness code
    // is worked out again with the lists swapped: the partner receives what the player gives.
    if (last.reject == 1)
        action = "ShowDeclineFromNotWanting";
    else if (last.reject == 2)
        action = "ShowDeclineFromKeeping";
    else if (last.reject == 4)
        action = "ShowDeclineFromOffensive";
    else if (last.reject == 3)
        action = actionForCode(
            KaloCollectableCardManager::sharedManager()->getTradeRejectionReason(givingCards, receivingCards));
    if (action)
        runStoredAction(action);
}
