/*
 * Runs a card trade as a chain of screens in which each step leaves its result in the singleton's
 * fields and its callback opens the next step. A start method fills those fields, the partner's
 * cards are fetched, and the two selection steps settle theirCards and myCards. The confirmation
 * step scores both lists, puts them in the server's order with getOfferForServer and passes that
 * to sendOffer once the message is settled. The status lookups stand apart from the flow: they
 * read one table of rows through maps built on demand.
 */
#include "Trading/KaloTradingScreensManager.h"

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "Common/KaloTradeStates.h"
#include "Foundation/ZPMessages.h"
#include "Merging/SelectCardsCounts.h"
#include "Merging/SelectCardsFilterPopup.h"
#include "Merging/SelectCardsScreen.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPProfanityFilter.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Trading/ConfirmTradeScreen.h"
#include "Trading/TradeSelectPartnerScreen.h"

namespace trading_manager_detail {

// One row per status: the long and short texts of each side, the icon, the group of each side.
struct StatusLook {
    // Points at the status string instead of copying it, so filling the table at start-up needs
    // only the address. The string's value is first read when a lookup map is built, which keeps
    // the table independent of the order in which globals are initialised.
    const std::string* status;
    const char* longText[2];
    const char* shortText[2];
    const char* icon;
    int group[2];
};

// In each pair, index 0 is what side 1 sees and index 1 what side 2 sees. For Waiting1, side 1
// reads "Respond" in group 0 while side 2 reads "Waiting" in group 1; Waiting2 is its mirror. A
// row added here reaches the texts, icons and groups with no other change.
const StatusLook kStatusLooks[] = {
    {&KaloTradeStatus::Waiting1, {"Response Needed", "Waiting For Other User"}, {"Respond", "Waiting"},
     "tradeNotification", {0, 1}},
    {&KaloTradeStatus::Waiting2, {"Waiting For Other User", "Response Needed"}, {"Waiting", "Respond"},
     "tradeNotification", {1, 0}},
    {&KaloTradeStatus::Accepted, {"Trade Accepted", "Trade Accepted"}, {"Accepted", "Accepted"}, "acceptIcon", {2, 2}},
    {&KaloTradeStatus::Rejected, {"Trade Rejected", "Trade Rejected"}, {"Rejected", "Rejected"}, "declineIcon", {2, 2}},
    {&KaloTradeStatus::Invalid, {"Trade Invalidated", "Trade Invalidated"}, {"Invalidated", "Invalidated"},
     "declineIcon", {2, 2}},
    {&KaloTradeStatus::Expired, {"Trade Expired", "Trade Expired"}, {"Expired", "Expired"}, "declineIcon", {2, 2}},
};

// The values serve as the first index of the arrays in textTable, so a further kind needs both
// arrays there enlarged and its own branch in the fill, where whatever is not a text kind takes
// the icon.
enum class LookKind { LongText, ShortText, Icon };

// Eight tables (kind x side), each built on first use and kept for the process.
const std::unordered_map<std::string, std::string>& textTable(LookKind kind, int mySide)
{
    static std::unordered_map<std::string, std::string> tables[3][2];
    static bool built[3][2] = {};
    const int k = static_cast<int>(kind);
    const int side = mySide == 1 ? 0 : 1;
    // The fill takes no lock and relies on the class's main-thread rule.
    if (!built[k][side]) {
        for (const StatusLook& look : kStatusLooks)
            tables[k][side][*look.status] =
                kind == LookKind::LongText ? look.longText[side]
                : kind == LookKind::ShortText ? look.shortText[side] : look.icon;
        built[k][side] = true;
    }
    return tables[k][side];
}

const std::unordered_map<std::string, int>& groupTable(int mySide)
{
    static std::unordered_map<std::string, int> tables[2];
    const int side = mySide == 1 ? 0 : 1;
    // An empty map doubles as the "not built yet" mark, which works because kStatusLooks has rows:
    // once filled, the map cannot be empty.
    if (tables[side].empty())
        for (const StatusLook& look : kStatusLooks)
            tables[side][*look.status] = look.group[side];
    return tables[side];
}

std::string lookUp(LookKind kind, const std::string& status, int mySide)
{
    const auto& table = textTable(kind, mySide);
    // Uses find because operator[] is not available on a const map and would add a row for each
    // unknown status.
    const auto found = table.find(status);
    return found == table.end() ? std::string() : found->second;
}

const char* const kProfanityText = "Profanity found. Attemting to send offensive messages can result in a permanent "
                                   "ban. Please revise your message.";

// Asks the object manager again on each call, so each selection step starts from its own query.
// Cards whose count is zero are left out and cannot be offered.
std::vector<ZPRow> ownedCardRows()
{
    return ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(KaloTables::KaloOwnedCollectableCards,
                                                                            "count > 0");
}

// What both card steps ask of the selection: one to the configured number of cards.
SelectCardsRequest cardStepRequest(const std::string& title, const std::string& nextText,
                                   std::vector<std::string> preselected)
{
    SelectCardsRequest request;
    request.preselected = std::move(preselected);
    request.showCheckmark = true;
    request.sortType = CardCollectionScreenSortType::OwnedCount;
    request.instructionText = title;
    request.cancelText = "Cancel";
    request.backText = "Back";
    request.nextText = nextText;
    request.minCards = 1;
    request.maxCards = ZPProductConfigManager::sharedManager()->getMaxTradeCount();
    request.showNow = true;
    return request;
}

// The popup's handler is empty and nothing waits for it: the caller carries on, or returns,
// straight after this call.
void showInformation(const std::string& title, const std::string& text)
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(title, text, {"OK"}, [](int) {});
}

// Takes the flow's screens out in one transition: the picker only while it is shown.
void takeOutFlowScreens(bool withConfirmation)
{
    std::vector<ZPScreen*> out;
    if (TradeSelectPartnerScreen* picker = TradeSelectPartnerScreen::screen(); picker->isScreenActive())
        out.push_back(picker);
    if (SelectCardsScreen* selection = SelectCardsScreen::screen(); selection->isScreenActive())
        out.push_back(selection);
    // Cancelling in a selection step passes false; a sent offer passes true, and the confirmation
    // then leaves in the same transition as the others.
    if (withConfirmation)
        if (ConfirmTradeScreen* confirmation = ConfirmTradeScreen::screen(); confirmation->isScreenActive())
            out.push_back(confirmation);
    ZPScreenManager::sharedManager()->transitionScreens(ZPTransitionType::PickUp, {}, out);
}

} // namespace trading_manager_detail

KaloTradingScreensManager* KaloTradingScreensManager::sharedManager()
{
    // Leaked: the flow's callbacks may run while the process ends.
    static KaloTradingScreensManager* manager = new KaloTradingScreensManager();
    return manager;
}

nlohmann::json KaloTradingScreensManager::getOfferForServer(const std::vector<std::string>& theirCards,
                                                             const std::vector<std::string>& myCards, int mySide)
{
    if (mySide != 1 && mySide != 2) {
        ZPLogMessage("Invalid index passed to getOfferForServer");
        ZPAlertMessage("Invalid index passed to getOfferForServer");
    }
    // The order of the two halves goes by side, not by who is asking. With theirCards {a} and
    // myCards {b, c}, side 1 gives [[b, c], [a]] and side 2 gives [[a], [b, c]].
    nlohmann::json offer = nlohmann::json::array();
    if (mySide == 2) {
        offer.push_back(theirCards);
        offer.push_back(myCards);
    } else {
        offer.push_back(myCards);
        offer.push_back(theirCards);
    }
    return offer;
}

std::string KaloTradingScreensManager::getTradeStatusText(const std::string& status, int mySide)
{
    return trading_manager_detail::lookUp(trading_manager_detail::LookKind::LongText, status, mySide);
}

std::string KaloTradingScreensManager::getTradeStatusShortText(const std::string& status, int mySide)
{
    return trading_manager_detail::lookUp(trading_manager_detail::LookKind::ShortText, status, mySide);
}

std::string KaloTradingScreensManager::getTradeStatusIcon(const std::string& status, int mySide)
{
    return trading_manager_detail::lookUp(trading_manager_detail::LookKind::Icon, status, mySide);
}

int KaloTradingScreensManager::getTradeStatusGroup(const std::string& status, int mySide)
{
    const auto& table = trading_manager_detail::groupTable(mySide);
    const auto found = table.find(status);
    return found == table.end() ? 0 : found->second;
}

void KaloTradingScreensManager::startTradeForCard(const std::string& cardKey, std::function<void()> done,
                                                  std::function<void()> cancel)
{
    // Kept apart from theirCards because leaving the first selection step clears both lists and
    // then puts this key back as the only wanted card.
    startCard = cardKey;
    doneCallback = std::move(done);
    cancelCallback = std::move(cancel);
    isCounter = false;
    // In a new trade the player is side 1, so getOfferForServer puts myCards first.
    mySide = 1;
    theirCards = {cardKey};
    myCards.clear();
    showSelectPartnerForCard(cardKey);
}

void KaloTradingScreensManager::startTradeWithUser(const KaloOtherUser& user, std::function<void()> done,
                                                   std::function<void()> cancel)
{
    partner = user;
    // Emptied so that a card from an earlier flow is not put back into theirCards when the first
    // selection step is left.
    startCard.clear();
    doneCallback = std::move(done);
    cancelCallback = std::move(cancel);
    isCounter = false;
    mySide = 1;
    theirCards.clear();
    myCards.clear();
    loadPartnersCards();
}

void KaloTradingScreensManager::startTradeCounter(const KaloOtherUser& user, int side, std::vector<std::string> theirs,
                                                  std::vector<std::string> mine, std::function<void()> done,
                                                  std::function<void()> cancel)
{
    partner = user;
    startCard.clear();
    doneCallback = std::move(done);
    cancelCallback = std::move(cancel);
    // A counter keeps the side the player already has in the trade. It decides the order of the
    // offer's halves and the index that sendOffer passes on.
    mySide = side;
    isCounter = true;
    theirCards = std::move(theirs);
    myCards = std::move(mine);
    loadPartnersCards();
}

void KaloTradingScreensManager::showSelectPartnerForCard(const std::string& cardKey)
{
    TradeSelectPartnerScreen::showScreenForCard(
        cardKey,
        [this](KaloOtherUser user) {
            // Stored before the load, which reads partner.userID. The picker is not hidden here;
            // takeOutFlowScreens removes it later if it is still active.
            partner = std::move(user);
            loadPartnersCards();
        },
        [this] {
            // Calling an empty std::function throws, so the caller's callbacks are tested before
            // each use and a start may pass none.
            if (cancelCallback)
                cancelCallback();
            TradeSelectPartnerScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
        },
        [] { TradeSelectPartnerScreen::screen()->showWithTransition(ZPTransitionType::LayDown); });
}

void KaloTradingScreensManager::loadPartnersCards()
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::getUsersCards2(
        partner.userID,
        [this](const nlohmann::json& reply) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            // The same reply is read twice. The version with locks limits what can be picked in
            // the first step, while the plain counts are shown to the second step as the other
            // side's. Both are set before showTheirCards, which reads the first of them at once.
            partnersCards = cardCountsFromJson(reply);
            partnersTradeableCards = cardCountsFromJsonWithLocks(reply);
            showTheirCards();
        },
        [this](const nlohmann::json&, const std::string& error) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            if (cancelCallback)
                cancelCallback();
            ZPShowMessage(error, "Error");
        });
}

void KaloTradingScreensManager::showTheirCards()
{
    const std::unordered_map<std::string, int> mine = cardCountsFromRows(trading_manager_detail::ownedCardRows());
    SelectCardsFilterPopup::screen()->resetFilter(CardFilterMode::Getting);
    SelectCardsRequest request = trading_manager_detail::cardStepRequest("What Cards Do You Want", "Next", theirCards);
    // The partner's tradeable copies are what can be picked here, and the player's own counts are
    // passed as the other side's. showMyCards turns these two roles round.
    request.availableCounts = partnersTradeableCards;
    request.otherCounts = mine;
    request.otherUser = SelectCardsOtherUser{partner.name, partner.avatar};
    request.onFinished = [this](CardCollectionScreenButton button, std::vector<std::string> selected) {
        if (button == CardCollectionScreenButton::Next) {
            theirCards = std::move(selected);
            showMyCards();
            return;
        }
        // Back and Cancel both arrive here and ignore the selection. The lists return to how a new
        // trade begins: startCard alone if the trade came from a card, otherwise empty, which also
        // drops the cards a counter-offer came with.
        theirCards.clear();
        myCards.clear();
        if (!startCard.empty())
            theirCards.push_back(startCard);
        if (button == CardCollectionScreenButton::Back) {
            // Back hides the selection alone and runs neither callback, so a picker that is still
            // up can start the load again with another partner.
            SelectCardsScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
            return;
        }
        trading_manager_detail::takeOutFlowScreens(false);
        if (cancelCallback)
            cancelCallback();
    };
    SelectCardsScreen::showScreenForSelection(request);
}

void KaloTradingScreensManager::showMyCards()
{
    // One query feeds both the counts and the locks, so the two describe the same rows.
    const std::vector<ZPRow> rows = trading_manager_detail::ownedCardRows();
    SelectCardsFilterPopup::screen()->resetFilter(CardFilterMode::Giving);
    SelectCardsRequest request = trading_manager_detail::cardStepRequest("What are you trading away", "Trade", myCards);
    request.availableCounts = cardCountsFromRows(rows);
    request.lockedCards = lockedCardsFromRows(rows);
    request.otherCounts = partnersCards;
    request.onFinished = [this](CardCollectionScreenButton button, std::vector<std::string> selected) {
        if (button == CardCollectionScreenButton::Back) {
            // myCards is not updated, so what was picked during this visit is dropped, while the
            // first step reopens with the theirCards chosen before.
            showTheirCards();
            return;
        }
        if (button == CardCollectionScreenButton::Cancel) {
            trading_manager_detail::takeOutFlowScreens(false);
            if (cancelCallback)
                cancelCallback();
            return;
        }
        // Whatever is not Back or Cancel counts as going on, which here is the button labelled
        // "Trade". The list is stored first because both the scores and showConfirm read the
        // member.
        myCards = std::move(selected);
        // Scores with the global counts: these warnings only inform.
        const int giveScore = KaloCollectableCardManager::getScoreForCards(myCards, true);
        const int receiveScore = KaloCollectableCardManager::getScoreForCards(theirCards, true);
        const int points = ZPProductUserManager::sharedManager()->points;
        // Runs before the warnings, so none of them stops the flow, and at most one appears: an
        // award card first, then a bad deal, then an unfair ask. With receiveScore 100 the
        // bad-deal limit is 470, so giving 500 warns and giving 400 does not. With giveScore 100
        // the ask limit is 250, which still passes, while 251 warns. Below fairnessPointLimit the
        // ask is not mentioned here, because showConfirm applies the same ratio as a refusal.
        showConfirm();
        if (KaloCollectableCardManager::containsAwardCard(myCards))
            trading_manager_detail::showInformation(
                "WARNING: TRADING AWAY AWARD",
                "The trade you are about to offer contains a reward card. These can only be earned once.");
        else if (badDealRatio * static_cast<float>(receiveScore) < static_cast<float>(giveScore))
            trading_manager_detail::showInformation(
                "UNFAIR FOR YOU",
                "The trade you are about to submit seems to be a bad deal for you. You may want to consider revising "
                "it. Remember that higher rarity cards are worth about 5x more than the rarity tier below them. "
                "Having a high global count can also devalue cards.");
        else if (points >= fairnessPointLimit &&
                 static_cast<float>(receiveScore) > askRatioLimit * static_cast<float>(giveScore))
            trading_manager_detail::showInformation(
                "WARNING: UNFAIR TRADE",
                "This trade appears unfair for the other player. You may get your reputation hurt and lose the "
                "ability to send certain trades if you intentionally send bad trades. Remember that higher rarity "
                "cards are worth about 5x more than the rarity tier below them. Additionally the global count being "
                "high lowers a cards value.");
    };
    SelectCardsScreen::showScreenForSelection(request);
}

void KaloTradingScreensManager::showConfirm()
{
    ConfirmTradeScreen::showScreenForTrade(theirCards, myCards, true, [this](bool confirmed) {
        if (!confirmed) {
            ConfirmTradeScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
            // Reopens with the same cards marked, since myCards was stored before the confirmation
            // was shown.
            showMyCards();
            return;
        }
        // Scores without the global counts: the rules that block a send.
        const int giveScore = KaloCollectableCardManager::getScoreForCards(myCards, false);
        const int receiveScore = KaloCollectableCardManager::getScoreForCards(theirCards, false);
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        // The stricter rule comes first: a player without the right to send unfair trades may give
        // 100 for 100, but 100 for 101 is refused.
        if (!user->canSendUnfairTrade() && giveScore < receiveScore) {
            trading_manager_detail::showInformation(
                "UNFAIR TRADE",
                "Due to your low reputation, you are only allow to give equal or greater value to the other user. "
                "TIP: Try offering to exchange the same tier and quantity of card as you are requesting.");
            // Returning here leaves the confirmation and both lists untouched, so the player can
            // step back and revise the offer.
            return;
        }
        // Giving 100 and asking for 250 passes, since the comparison is strict; asking for 251 is
        // refused.
        if (user->points < fairnessPointLimit &&
            askRatioLimit * static_cast<float>(giveScore) < static_cast<float>(receiveScore)) {
            trading_manager_detail::showInformation(
                "UNFAIR TRADE",
                "You are offering an unfair trade. Remember that higher tier cards are worth around 5x more than the "
                "tier below them. Revise your offer and try again.\n\n\nTIP: Try offering to exchange the same tier "
                "of card as you are requesting.");
            return;
        }
        // Built now and captured by value, because the message may arrive in a popup's callback
        // long after this one has returned.
        const nlohmann::json offer = getOfferForServer(theirCards, myCards, mySide);
        requestMessage([this, offer](std::string text) { sendOffer(offer, text); });
    });
}

// The callback is what carries the send on, and the popups' handlers hold copies of it because
// they outlive this call. NO passes "" and SEND passes the typed text, but CANCEL in the input
// runs nothing, so the offer stays unsent and the confirmation remains as it was.
void KaloTradingScreensManager::requestMessage(std::function<void(std::string)> callback)
{
    if (ZPProductUserManager::sharedManager()->showMutedMessageIfMuted()) {
        callback("");
        return;
    }
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "Add Message?",
        "Would you like to add a message onto this trade? Offensive material may result in a permanent ban.",
        {"NO", "YES"}, [callback](int button) {
            if (button == 0) {
                callback("");
                return;
            }
            ZPInputScreen::showPopup(
                "Enter Message", {"Your Message"}, {"CANCEL", "SEND"}, false,
                [callback](int inputButton, std::vector<std::string> fields) {
                    if (inputButton != 1)
                        return true;
                    // An empty list of fields reads as an empty text, since indexing it would be
                    // out of range.
                    const std::string text = fields.empty() ? std::string() : fields[0];
                    // Checked ahead of the callback, so refused text never reaches sendOffer. This
                    // branch returns false, where cancelling and sending return true.
                    if (ZPProfanityFilter::checkForProfanity(text)) {
                        // The developer alert alone is invisible to the player: he is told why.
                        ZPLogMessage(trading_manager_detail::kProfanityText);
                        ZPAlertMessage(trading_manager_detail::kProfanityText);
                        ZPFadingTextPopup::showText(trading_manager_detail::kProfanityText);
                        return false;
                    }
                    callback(text);
                    return true;
                },
                100);
        });
}

void KaloTradingScreensManager::sendOffer(const nlohmann::json& offer, const std::string& text)
{
    message = text;
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    const auto sent = [this](const nlohmann::json&) {
        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        // The flow's screens are told to leave before doneCallback runs, so the caller can open
        // its own screen from there.
        trading_manager_detail::takeOutFlowScreens(true);
        if (doneCallback)
            doneCallback();
    };
    // A failed send removes only the spinner and reports the error. Neither of the caller's
    // callbacks runs, and the screens, lists and partner stay as they are, so the player can
    // confirm again.
    const auto failed = [](const nlohmann::json&, const std::string& error) {
        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        ZPShowMessage(error, "Error");
    };
    // A reply passes the side counted from 0, so side 1 goes as 0 and side 2 as 1. A new offer
    // passes no side, as both ways of starting one set it to 1.
    if (isCounter)
        KaloServerCommand::replyToOffer(partner.userID, text, offer, false, false, mySide - 1, 0, sent, failed);
    else
        KaloServerCommand::makeAnOffer(partner.userID, text, offer, sent, failed);
}
