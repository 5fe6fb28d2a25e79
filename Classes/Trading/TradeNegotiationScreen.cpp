/*
 * Shows one trade from the current user's point of view and routes the taps made on it. A caller
 * hands over a record and a completion; once the screen has loaded, loadOffer checks the record
 * and translates its two sides into giving and receiving. The card slots, marks, status text and
 * buttons are all filled from those fields, so they have to be set first. Tapped controls arrive
 * by name in handleNodeActivity, which tests the flags set by updateButtons before it starts an
 * answer. Leaving with the back button runs the completion with whether the trade changed.
 */
#include "Trading/TradeNegotiationScreen.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Cards/CardLegendScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "Common/KaloStyleHelper.h"
#include "Common/KaloTradeStates.h"
#include "Foundation/Core/Vec4.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Trading/KaloTradeRecord.h"
#include "Trading/KaloTradingScreensManager.h"
#include "Trading/TradeCardPlace.h"
#include "Trading/TradeChat.h"
#include "Trading/TradeNegotiationDetail.h"
#include "Trading/TradingSeams.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

// Life cycle, the load, the offer view and the activities; the chat is in
// TradeNegotiationScreenChat.cpp, the answers in TradeNegotiationScreenAnswers.cpp.

namespace trade_negotiation_detail {
// An x offset large enough to take a node off the screen without removing it from the tree. It is
// used for the quantity circles and the decline panel.
constexpr float kOutOfView = 10000.0f;
const char* const kClosedText = "This offer is closed and cannot be accepted";
const char* const kWaitingText = "You cannot accept while waiting for your trade partner";

// True for either side's turn. waitsForMe and waitsForPartner tell whose turn it is.
bool isWaiting(const std::string& status)
{
    return status == KaloTradeStatus::Waiting1 || status == KaloTradeStatus::Waiting2;
}

// A member of the record read as text ("" for a missing one or another type).
std::string recordText(const nlohmann::json& trade, const std::string& key)
{
    if (!trade.is_object())
        return std::string();
    const auto found = trade.find(key);
    return found != trade.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Reads the leading digits of the stored text: "12" gives 12, "3x" gives 3, and an empty text
// gives 0.
int ownedCopies(const ZPRow& row)
{
    int owned = 0;
    const std::string& text = row["count"];
    for (const char c : text) {
        // The limit is tested before multiplying, so the largest result is 100000000 * 10 + 9,
        // which fits a 32-bit int. "12345678901" stops after nine digits with 123456789.
        if (c < '0' || c > '9' || owned > 100000000)
            return owned;
        owned = owned * 10 + (c - '0');
    }
    return owned;
}

// The record's chat; none, with the alert, when it does not parse.
std::optional<std::vector<TradeChatEntry>> readChat(const std::shared_ptr<nlohmann::json>& trade)
{
    // A null record takes the same path as an unreadable chat. An empty chat is a filled optional
    // with no entries and raises no alert.
    std::optional<std::vector<TradeChatEntry>> entries = trade ? TradeChat::readStream(*trade) : std::nullopt;
    if (!entries) {
        ZPLogMessage("Failed to parse text");
        ZPAlertMessage("Failed to parse text");
    }
    return entries;
}

void showError(const std::string& error, const char* title)
{
    // Takes down the spinner of the request that failed before the message is shown.
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    ZPShowMessage(error, title);
}
} // namespace trade_negotiation_detail

using namespace trade_negotiation_detail;

TradeNegotiationScreen::TradeNegotiationScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    screenLayer = 26.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    declineReasonTexts = {"I do not want the cards you are offering.",
                          "I want to keep the cards you are asking me to trade.",
                          "I do not think the offer that you sent was fair.",
                          "I am marking this offer as offensive or harassing."};
    declineTimer.Reset();
}

TradeNegotiationScreen::~TradeNegotiationScreen()
{
    // The container may outlive the screen in someone's hands; its hook must not.
    if (auto scroll = std::dynamic_pointer_cast<NodeScrollContainer>(chatScroll_.lock()))
        scroll->panelMoved = nullptr;
}

TradeNegotiationScreen* TradeNegotiationScreen::screen() { return sharedScreen<TradeNegotiationScreen>(kScreen); }

void TradeNegotiationScreen::showScreenForTrade(std::shared_ptr<nlohmann::json> trade,
                                                std::function<void(bool)> completion)
{
    // There is one shared screen, so a second call replaces the record and the completion of the
    // first. Both are set before the screen is shown because loading reads the record.
    TradeNegotiationScreen* shared = screen();
    shared->trade = std::move(trade);
    shared->completion = std::move(completion);
    shared->showWithTransition(ZPTransitionType::LayDown);
}

void TradeNegotiationScreen::reloadWithTrade(std::shared_ptr<nlohmann::json> fresh)
{
    // Only the record is replaced. The completion given to showScreenForTrade stays, so the opener
    // is still told when the user leaves.
    trade = std::move(fresh);
    reload();
}

// Turns "me and the other" back into the record's order. If the user "B" is side 2 and the partner
// is "A", first is "A" and second is "B", which is how TradeCardScreen looks the trade up after a
// push.
void TradeNegotiationScreen::getTradeUserIDs(std::string& first, std::string& second) const
{
    first = myIndex == 1 ? myUserID : otherUser.userID;
    second = myIndex == 1 ? otherUser.userID : myUserID;
}

bool TradeNegotiationScreen::waitsForMe() const
{
    // Waiting1 means that side 1 has to answer, Waiting2 that side 2 has to. For side 2, Waiting2
    // is therefore the user's turn and Waiting1 the partner's.
    return (myIndex == 1 && status == KaloTradeStatus::Waiting1) || (myIndex == 2 && status == KaloTradeStatus::Waiting2);
}

bool TradeNegotiationScreen::waitsForPartner() const
{
    return (myIndex == 1 && status == KaloTradeStatus::Waiting2) || (myIndex == 2 && status == KaloTradeStatus::Waiting1);
}

bool TradeNegotiationScreen::isTradeOpen() const
{
    // Lists the closed states, so a status unknown here counts as open.
    return status != KaloTradeStatus::Expired && status != KaloTradeStatus::Invalid &&
           status != KaloTradeStatus::Rejected && status != KaloTradeStatus::Accepted;
}

// ---- load ----

void TradeNegotiationScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // The screen object is reused, so the cards and flags of the previous trade are reset before
    // anything can fail.
    givingCards.clear();
    receivingCards.clear();
    tradeChanged = false;
    declinePanelOpen = false;
    // loadOffer has already told the user why, and nothing below can be filled without an offer.
    if (!loadOffer())
        return;
    // The pairs of card key and copies must be ready before showCards and showCardMarks, which
    // read only them for the slots.
    receivingCounts = countCardKeys(receivingCards);
    givingCounts = countCardKeys(givingCards);
    showCards();
    populateChatBox();
    updateButtons();
    updateStatusLabel();
    showCardMarks();
    showRejectionReasonIfNeeded();
}

// Takes a node that was already looked up, which saves a second search by name. A missing node is
// passed over in silence; a node that is not a text label is reported.
void TradeNegotiationScreen::setFoundText(const std::shared_ptr<NodeBase>& found, const std::string& name,
                                          const std::string& text)
{
    std::shared_ptr<NodeTextLabel> label = std::dynamic_pointer_cast<NodeTextLabel>(found);
    if (found && !label)
        reportWrongNodeType(name, "ZPScreen setTextNode");
    if (label)
        label->setText(text);
}

// Checks from the outside in: record, offer text, offer shape, then the user's side. The card
// lists, side, status and partner are assigned only after all of these pass, so a failure leaves
// the lists as empty as didLoadAll made them.
bool TradeNegotiationScreen::loadOffer()
{
    if (!trade || !trade->is_object() || !trade->contains("offer")) {
        ZPShowMessage("Failed to get a vaild offer", "Error");
        return false;
    }
    const nlohmann::json& offerText = (*trade)["offer"];
    // The offer may be stored as JSON text or directly as a JSON value; both end up in the same
    // form.
    const nlohmann::json parsed =
        offerText.is_string() ? ZPJSON::parseOutside(offerText.get_ref<const std::string&>()) : offerText;
    if (parsed.is_discarded()) {
        ZPShowMessage("Failed to get a vaild offer. JSON Parse Error", "Error");
        return false;
    }
    // Written by the partner through the server: anything but two lists of keys is no offer.
    const std::optional<KaloTradeOffer> offer = readTradeOffer(parsed);
    if (!offer) {
        ZPShowMessage("Failed to get a vaild offer", "Error");
        return false;
    }
    const std::shared_ptr<ZPUserObject> user = ZPIdentityManager::sharedManager()->currentUser;
    // Without a current user the ID is empty. It is kept as a member because getTradeUserIDs needs
    // it later.
    myUserID = user ? user->UserID : std::string();
    const int side = tradeSideOfUser(*trade, myUserID);
    if (side == 0) {
        ZPShowMessage("Unable to find yourself in current trade", "Error");
        return false;
    }
    myIndex = side;
    // What the partner's side gives is what the user receives. For side 2, receivingCards is
    // side1Gives and givingCards is side2Gives.
    receivingCards = side == 1 ? offer->side2Gives : offer->side1Gives;
    givingCards = side == 1 ? offer->side1Gives : offer->side2Gives;
    status = recordText(*trade, "status");
    // Needs myIndex, so it has to stay after the assignment above.
    otherUser = KaloOtherUser::partnerInTrade(*trade, myIndex, kScreen);
    return true;
}

void TradeNegotiationScreen::showOfferView()
{
    // Redraws the cards and their marks from the counts already held. The chat, the buttons and
    // the status text are left alone.
    showCards();
    showCardMarks();
}

void TradeNegotiationScreen::showCards()
{
    showCountLines();
    // The node names differ by side: received cards use "_B", "ReceivingCard" and "Getting", given
    // cards "_A", "GivingCard" and "Giving".
    showSlots(receivingCounts, "_B", "ReceivingCard", "Getting");
    showSlots(givingCounts, "_A", "GivingCard", "Giving");
}

void TradeNegotiationScreen::showCardMarks()
{
    showNeedFlags();
    showOwnedCounts();
    showGlobalCounts(givingCounts, "GlobalBoxGiving", "GlobalBottomLabel", "GlobalCountGiving");
    showGlobalCounts(receivingCounts, "GlobalBoxGetting", "GlobalTopLabel", "GlobalCountGetting");
}

void TradeNegotiationScreen::showCountLines()
{
    // Counts every listed card, repeats included, while the slots below are filled from the
    // grouped counts.
    setTextNode("ReceivingLabel", "You Are Receiving " + std::to_string(receivingCards.size()) + " Cards", true);
    setTextNode("GivingLabel", "You Are Giving " + std::to_string(givingCards.size()) + " Cards", true);
}

void TradeNegotiationScreen::showSlots(const std::vector<std::pair<std::string, int>>& counts,
                                       const std::string& suffix, const std::string& cardPrefix,
                                       const std::string& side)
{
    // Node names count from 1 and the list from 0, so slot 2 shows counts[1]. Slots past the end
    // of the list are visited too, which clears what an earlier offer left in them.
    for (int i = 1; i <= kSlots; ++i) {
        const std::string n = std::to_string(i);
        const bool hasCard = i <= static_cast<int>(counts.size());
        const std::string card = hasCard ? counts[static_cast<size_t>(i - 1)].first : std::string();

        std::shared_ptr<NodeBase> circle = nodeNamed("QuantityCircle" + n + suffix, true, nullptr);
        const std::string quantityName = "Card" + n + "QuantityText" + suffix;
        std::shared_ptr<NodeBase> quantity = nodeNamed(quantityName, true, nullptr);
        // Copies are written only from two up, for example "3x". For a single card or an empty
        // slot the circle is pushed out of view instead.
        if (circle && quantity) {
            if (hasCard && counts[static_cast<size_t>(i - 1)].second > 1)
                setFoundText(quantity, quantityName, std::to_string(counts[static_cast<size_t>(i - 1)].second) + "x");
            else
                circle->getTransformation().offset.x = kOutOfView;
        }

        if (auto image = typedNodeNamed<NodeWebImage>(cardPrefix + n, kScreen, true)) {
            image->setRenderEnabled(hasCard);
            if (hasCard)
                image->swapToImage(KaloTables::KaloCollectableCards, card);
        }

        std::shared_ptr<NodeBase> rarity = nodeNamed("RarityIcon" + side + n, true, nullptr);
        std::shared_ptr<NodeBase> award = nodeNamed("AwardRarity" + side + n, true, nullptr);
        if (rarity && award) {
            // Filled in by the sprite lookup through the pointer, so that call has to come before
            // the award icon is switched. It stays false for an empty slot.
            bool isAward = false;
            if (hasCard)
                rarity->setSprite(KaloCollectableCardManager::getRaritySpriteForCard(card, &isAward));
            rarity->setRenderEnabled(hasCard);
            award->setRenderEnabled(hasCard && isAward);
        }

        if (std::shared_ptr<NodeBase> flag = nodeNamed("OutOfPrintFlag" + side + n, true, nullptr))
            flag->setRenderEnabled(hasCard && KaloCollectableCardManager::isCardOutOfPrint(card));
    }
}

// Looks the nodes up once so that the hiding pass and the showing pass can share them. Entries are
// null where the layout lacks a node.
TradeNegotiationScreen::SlotNodes TradeNegotiationScreen::slotNodes(const std::string& stem)
{
    SlotNodes found;
    for (int i = 1; i <= kSlots; ++i)
        found[static_cast<size_t>(i - 1)] = nodeNamed(stem + std::to_string(i), true, nullptr);
    return found;
}

std::shared_ptr<NodeBase> TradeNegotiationScreen::slotNode(const SlotNodes& found, const std::string& stem,
                                                           size_t entry)
{
    // An offer may list more cards than the layout has slots.
    return entry < found.size() ? found[entry] : nodeNamed(stem + std::to_string(entry + 1), true, nullptr);
}

void TradeNegotiationScreen::showNeedFlags()
{
    // All flags are hidden before the status is tested, so a closed trade shows none and no flag
    // survives from an earlier offer.
    const SlotNodes flags = slotNodes("NeedFlag");
    for (const std::shared_ptr<NodeBase>& flag : flags)
        if (flag)
            flag->setRenderEnabled(false);
    if (!isWaiting(status))
        return;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    for (size_t j = 0; j < receivingCounts.size(); ++j) {
        const std::shared_ptr<const ZPRow> owned =
            store->getSharedPackageForType(KaloTables::KaloOwnedCollectableCards, receivingCounts[j].first);
        const ZPRow& row = *owned;
        // Cards the user already owns are passed over. The flag is for a card with no row in the
        // store or with a count of "0".
        if (row.exists && row["count"] != "0")
            continue;
        if (std::shared_ptr<NodeBase> flag = slotNode(flags, "NeedFlag", j))
            flag->setRenderEnabled(true);
    }
}

void TradeNegotiationScreen::showOwnedCounts()
{
    const SlotNodes circles = slotNodes("CircleInner");
    const SlotNodes counts = slotNodes("CardOwnedCount");
    for (const SlotNodes* nodes : {&circles, &counts})
        for (const std::shared_ptr<NodeBase>& node : *nodes)
            if (node)
                node->setRenderEnabled(false);
    // Past this point only trades still waiting for an answer are marked; for others the circles
    // and counts stay hidden.
    if (!isWaiting(status))
        return;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    bool warning = false;
    for (size_t j = 0; j < givingCounts.size(); ++j) {
        const std::shared_ptr<const ZPRow> owned =
            store->getSharedPackageForType(KaloTables::KaloOwnedCollectableCards, givingCounts[j].first);
        const ZPRow& row = *owned;
        if (!row.exists || row["count"] == "0")
            continue;
        std::shared_ptr<NodeBase> circle = slotNode(circles, "CircleInner", j);
        std::shared_ptr<NodeBase> count = slotNode(counts, "CardOwnedCount", j);
        // Marks a card when the offer uses up every copy owned. Giving 2 of 2 is marked, giving 2
        // of 3 is not.
        if (!circle || !count || givingCounts[j].second < ownedCopies(row))
            continue;
        circle->setRenderEnabled(true);
        count->setRenderEnabled(true);
        setFoundText(count, "CardOwnedCount" + std::to_string(j + 1), row["count"]);
        circle->setColor(zcore::Vec4(1.0f, 1.0f, 0.0f, 1.0f));
        warning = true;
    }
    // Set in both directions, so the warning disappears when a revised offer leaves a copy of each
    // card.
    if (std::shared_ptr<NodeBase> giving = nodeNamed("GivingWarning", true, nullptr))
        giving->setRenderEnabled(warning);
}

// Unlike the need flags and the owned counts, this does not depend on the status, so closed trades
// show these numbers as well.
void TradeNegotiationScreen::showGlobalCounts(const std::vector<std::pair<std::string, int>>& counts,
                                              const std::string& box, const std::string& label,
                                              const std::string& count)
{
    const SlotNodes boxes = slotNodes(box);
    const SlotNodes labels = slotNodes(label);
    const SlotNodes countNodes = slotNodes(count);
    for (const SlotNodes* nodes : {&boxes, &labels, &countNodes})
        for (const std::shared_ptr<NodeBase>& node : *nodes)
            if (node)
                node->setRenderEnabled(false);
    for (size_t j = 0; j < counts.size(); ++j) {
        std::shared_ptr<NodeBase> boxNode = slotNode(boxes, box, j);
        std::shared_ptr<NodeBase> labelNode = slotNode(labels, label, j);
        std::shared_ptr<NodeBase> countNode = slotNode(countNodes, count, j);
        // Box, label and number appear together or not at all.
        if (!boxNode || !labelNode || !countNode)
            continue;
        boxNode->setRenderEnabled(true);
        labelNode->setRenderEnabled(true);
        countNode->setRenderEnabled(true);
        setFoundText(countNode, count + std::to_string(j + 1),
                     ZPMath::numberTo5Digits(KaloCollectableCardManager::getGlobalCardCount(counts[j].first)));
    }
}

void TradeNegotiationScreen::updateStatusLabel()
{
    // The wording depends on the side, so the same status can read differently for the two
    // players.
    setTextNode("StatusLabel", KaloTradingScreensManager::getTradeStatusText(status, myIndex), true);
}

void TradeNegotiationScreen::updateButtons()
{
    auto accept = typedNodeNamed<NodeButton>("AcceptButton", kScreen, true);
    auto counter = typedNodeNamed<NodeButton>("CounterButton", kScreen, true);
    auto decline = typedNodeNamed<NodeButton>("DeclineButton", kScreen, true);
    // The three answer buttons must exist before any flag is changed. The message button is looked
    // up later and is not part of this test.
    if (!accept || !counter || !decline) {
        ZPLogMessage("Failed to find buttons");
        ZPAlertMessage("Failed to find buttons");
        return;
    }
    // While an offer waits, either player may counter, decline or write, but only the one whose
    // turn it is may accept. The counter button reads "REVISE" for the player who is waiting.
    if (waitsForMe() || waitsForPartner()) {
        canAccept = waitsForMe();
        canCounter = canDecline = canMessage = true;
        counter->setText(waitsForMe() ? "COUNTER" : "REVISE");
    } else if (!isTradeOpen()) {
        canAccept = canCounter = canDecline = canMessage = false;
    }
    // Has to follow the status branches, because it takes back an acceptance they may have
    // allowed: an offer with one empty side can be countered but not accepted.
    if (givingCards.empty() || receivingCards.empty())
        canAccept = false;
    setButtonStyle(accept, canAccept ? 0 : 4);
    setButtonStyle(counter, canCounter ? 0 : 4);
    setButtonStyle(decline, canDecline ? 0 : 4);
    setButtonStyle(typedNodeNamed<NodeButton>("MessageButton", kScreen, true), canMessage ? 0 : 4);
}

void TradeNegotiationScreen::runStoredAction(const std::string& action)
{
    if (!nodeController)
        return;
    const std::shared_ptr<ZPActionController> actions = nodeController->getActionController();
    if (actions)
        actions->runAction(nlohmann::json(action), nodeNamed("MainContainer", true, nullptr), "", 0.0f, false);
}

// ---- activities ----

bool TradeNegotiationScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                                const NodeActivityData& data)
{
    if (!nodeController)
        return false;
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        // The completion is run from a copy, because it may open this shared screen again and so
        // replace the member while the function is still running.
        const std::function<void(bool)> done = completion;
        if (done)
            done(tradeChanged);
        return true;
    }
    if (activity == "tradeGuideTapped") {
        TradingSeams::showKnowledgeBase("Determining Fair Value", kScreen);
        return true;
    }
    if (activity == "profileTapped") {
        TradingSeams::pushUser(otherUser.userID, kScreen);
        return true;
    }
    if (activity == "cardTappedGet" || activity == "cardTappedGive") {
        showCard(node, activity == "cardTappedGet" ? receivingCounts : givingCounts);
        return false;
    }
    if (activity == "messageButtonTapped") {
        return !startMessage();
    }
    if (activity == "flagTapped") {
        tappedFlag();
        return true;
    }
    if (activity == "acceptButtonTapped") {
        // While the decline panel is open, accept and counter taps are swallowed, so one trade
        // does not get two answers.
        if (declinePanelOpen)
            return true;
        if (!canAccept) {
            // The reasons are tried in order: an empty side first, then a trade waiting for the
            // partner, and last a closed one. An offer without cards gets the first text whatever
            // its status.
            ZPFadingTextPopup::showText(givingCards.empty() || receivingCards.empty()
                                            ? "You or the other user must make an offer of cards before accepting"
                                        : isWaiting(status) ? kWaitingText
                                                            : kClosedText);
            return true;
        }
        startAcceptOffer();
        return true;
    }
    if (activity == "counterButtonTapped") {
        if (declinePanelOpen)
            return true;
        if (!canCounter) {
            ZPFadingTextPopup::showText(isWaiting(status) ? kWaitingText : kClosedText);
            return true;
        }
        startCounterOffer();
        return true;
    }
    if (activity == "declineButtonTapped") {
        // A withdrawal of an offer the partner never answered needs no reason.
        if (waitsForPartner() && countMessagesFromUser(partnerIndex()) == 0) {
            callServerDeclineWithReasonIndex(0);
            return true;
        }
        if (declinePanelOpen)
            return true;
        if (!canDecline) {
            ZPFadingTextPopup::showText(kClosedText);
            return true;
        }
        declineTimer.Reset();
        // Blocks the other answers from now on. "RemovePanelAction" clears it again when the panel
        // goes.
        declinePanelOpen = true;
        showDeclineReasons();
        return true;
    }
    if (activity == "declineDontWantTapped" || activity == "declineKeepCardsTapped" ||
        activity == "declineUnfairTapped" || activity == "declineOffensiveTapped" ||
        activity == "declineCancelTapped") {
        // All five panel buttons share one handler, which gets the activity name to tell them
        // apart.
        tapDeclinePanel(activity);
        return true;
    }
    if (activity == "RemovePanelAction") {
        declinePanelOpen = false;
        // The panel stays in the tree, out of view where the layout keeps it, so that
        // "ShowWhyDecline" brings it in again at the next decline.
        if (std::shared_ptr<NodeBase> panel = nodeNamed("DeclineContainer", false, nullptr))
            panel->getTransformation().offset.x = kOutOfView;
        return true;
    }
    // Names not handled above go to the base class. The arguments can be moved here because
    // nothing reads them afterwards.
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

void TradeNegotiationScreen::showCard(const std::shared_ptr<NodeBase>& tapped,
                                      const std::vector<std::pair<std::string, int>>& counts)
{
    // The index counts grouped cards and not single copies, so it must be used with the list of
    // the side that was tapped. An index outside that list opens nothing.
    const int index = TradeCardPlace::groupIndexForTap(tapped);
    if (index >= 0 && index < static_cast<int>(counts.size()))
        CardLegendScreen::showScreenForCardKey(counts[static_cast<size_t>(index)].first);
}
