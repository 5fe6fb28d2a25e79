#include "Trading/TradeNegotiationScreen.h"

#include <cmath>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Cards/CardLegendScreen.h"
#include "Cards/GroupCardLockScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "Common/KaloStyleHelper.h"
#include "Common/KaloTradeStates.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/Vec4.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPProfanityFilter.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Trading/ConfirmTradeScreen.h"
#include "Trading/DeclinedOfferPopupScreen.h"
#include "Trading/KaloTradeRecord.h"
#include "Trading/KaloTradingScreensManager.h"
#include "Trading/TradeCardPlace.h"
#include "Trading/TradeChat.h"
#include "Trading/TradingSeams.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

namespace trade_negotiation_detail {
const char* const kScreen = "TradeNegotiationScreen";
constexpr float kOutOfView = 10000.0f;
constexpr float kPanelGuardSeconds = 1.0f;
const char* const kClosedText = "This offer is closed and cannot be accepted";
const char* const kWaitingText = "You cannot accept while waiting for your trade partner";
const char* const kNoMessagesTitle = "NO MESSAGES SENT";
const char* const kNoMessagesText = "You can not mark this as offensive when they user did not send a message.";
const char* const kProfanityText =
    "Use of profanity will result in you being BANNED so please rewrite your text. We manually review flagged content "
    "and you will be PERMANETNLY BANNED if you try to dodge the profanity filter.";

bool isWaiting(const std::string& status)
{
    return status == KaloTradeStatus::Waiting1 || status == KaloTradeStatus::Waiting2;
}

// The chat's spacing templates, read once per chat rather than at every item: numbers, else 0
// with an alert (the layout's fault) at every use, as a look-up each time would give.
class ChatSpacing {
public:
    enum Kind { NamePre, NamePost, MessagePre, MessagePost, Stopper, KindCount };

    ChatSpacing(const ZPScreen& screen, float height) : height_(height)
    {
        static const char* const names[KindCount] = {"NameOffsetPrePercent", "NameOffsetPostPercent",
                                                     "MessageOffsetPrePercent", "MessageOffsetPostPercent",
                                                     "ScrollStopperOffsetPercent"};
        for (int i = 0; i < KindCount; ++i) {
            names_[i] = names[i];
            if (!screen.templates.is_object())
                continue;
            const auto found = screen.templates.find(names[i]);
            if (found != screen.templates.end() && found->is_number()) {
                values_[i] = found->get<float>();
                numbers_[i] = true;
            }
        }
    }

    // The step of kind: its fraction of the chat's height.
    float step(Kind kind) const
    {
        if (!numbers_[kind])
            ZPAlertMessage(std::string(kScreen) + ": the spacing " + names_[kind] + " is not a number");
        return values_[kind] * height_;
    }

private:
    float height_;
    const char* names_[KindCount] = {};
    float values_[KindCount] = {};
    bool numbers_[KindCount] = {};
};

// A chat item's description: its template with its Y and, for some, one member set. A missing
// template, or one of another type, gives an item made from its place alone.
nlohmann::json placedTemplate(const ZPScreen& screen, const char* name, float y, const char* key,
                              const std::string& value)
{
    nlohmann::json data = nlohmann::json::object();
    if (screen.templates.is_object()) {
        const auto at = screen.templates.find(name);
        if (at != screen.templates.end() && at->is_object())
            data = *at;
    }
    nlohmann::json& transformation = data["Transformation"];
    if (!transformation.is_object())
        transformation = nlohmann::json::object();
    nlohmann::json& position = transformation["Position"];
    if (!position.is_object())
        position = nlohmann::json::object();
    position["Y"] = y;
    if (key)
        data[key] = value;
    return data;
}

// A member of the record read as text ("" for a missing one or another type).
std::string recordText(const nlohmann::json& trade, const std::string& key)
{
    if (!trade.is_object())
        return std::string();
    const auto found = trade.find(key);
    return found != trade.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The stored action that shows why the partner declined, by the fairness code.
const char* actionForCode(TradeRejectionReason code)
{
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

int ownedCopies(const ZPRow& row)
{
    int owned = 0;
    const std::string& text = row["count"];
    for (const char c : text) {
        if (c < '0' || c > '9' || owned > 100000000)
            return owned;
        owned = owned * 10 + (c - '0');
    }
    return owned;
}

// The record's chat; none, with the alert, when it does not parse.
std::optional<std::vector<TradeChatEntry>> readChat(const std::shared_ptr<nlohmann::json>& trade)
{
    std::optional<std::vector<TradeChatEntry>> entries = trade ? TradeChat::readStream(*trade) : std::nullopt;
    if (!entries) {
        ZPLogMessage("Failed to parse text");
        ZPAlertMessage("Failed to parse text");
    }
    return entries;
}

void showError(const std::string& error, const char* title)
{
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
    TradeNegotiationScreen* shared = screen();
    shared->trade = std::move(trade);
    shared->completion = std::move(completion);
    shared->showWithTransition(ZPTransitionType::LayDown);
}

void TradeNegotiationScreen::reloadWithTrade(std::shared_ptr<nlohmann::json> fresh)
{
    trade = std::move(fresh);
    reload();
}

void TradeNegotiationScreen::getTradeUserIDs(std::string& first, std::string& second) const
{
    first = myIndex == 1 ? myUserID : otherUser.userID;
    second = myIndex == 1 ? otherUser.userID : myUserID;
}

bool TradeNegotiationScreen::waitsForMe() const
{
    return (myIndex == 1 && status == KaloTradeStatus::Waiting1) || (myIndex == 2 && status == KaloTradeStatus::Waiting2);
}

bool TradeNegotiationScreen::waitsForPartner() const
{
    return (myIndex == 1 && status == KaloTradeStatus::Waiting2) || (myIndex == 2 && status == KaloTradeStatus::Waiting1);
}

bool TradeNegotiationScreen::isTradeOpen() const
{
    return status != KaloTradeStatus::Expired && status != KaloTradeStatus::Invalid &&
           status != KaloTradeStatus::Rejected && status != KaloTradeStatus::Accepted;
}

// ---- load ----

void TradeNegotiationScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    givingCards.clear();
    receivingCards.clear();
    tradeChanged = false;
    declinePanelOpen = false;
    if (!loadOffer())
        return;
    receivingCounts = countCardKeys(receivingCards);
    givingCounts = countCardKeys(givingCards);
    const std::shared_ptr<NodeBase> root = nodeController ? nodeController->getRootNode() : nullptr;
    if (root)
        fillIndex_.build(*root);
    showCountLines();
    showSlots(receivingCounts, "_B", "ReceivingCard", "Getting");
    showSlots(givingCounts, "_A", "GivingCard", "Giving");
    // The chat changes its scroll area's nodes alone: the index takes in those, so the rest of
    // the fill finds what a search would find now.
    const std::shared_ptr<NodeBase> chat = layoutNode("ChatScroll", false);
    if (chat)
        fillIndex_.beginChangeBelow(*chat);
    populateChatBox();
    if (chat)
        fillIndex_.endChangeBelow();
    updateButtons();
    updateStatusLabel();
    showNeedFlags();
    showOwnedCounts();
    showGlobalCounts(givingCounts, "GlobalBoxGiving", "GlobalBottomLabel", "GlobalCountGiving");
    showGlobalCounts(receivingCounts, "GlobalBoxGetting", "GlobalTopLabel", "GlobalCountGetting");
    fillIndex_.clear();
    showRejectionReasonIfNeeded();
}

std::shared_ptr<NodeBase> TradeNegotiationScreen::layoutNode(const std::string& name, bool alertIfMissing)
{
    if (fillIndex_.isBuilt())
        if (std::shared_ptr<NodeBase> found = fillIndex_.find(name))
            return found;
    // Not indexed: the search itself, with its alert for a node the layout lacks.
    return nodeNamed(name, alertIfMissing, nullptr);
}

template <class T>
std::shared_ptr<T> TradeNegotiationScreen::typedLayoutNode(const std::string& name)
{
    std::shared_ptr<NodeBase> found = layoutNode(name, true);
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(found);
    if (found && !typed)
        reportWrongNodeType(name, kScreen);
    return typed;
}

void TradeNegotiationScreen::setLayoutText(const std::string& name, const std::string& text)
{
    setFoundText(layoutNode(name, true), name, text);
}

void TradeNegotiationScreen::setFoundText(const std::shared_ptr<NodeBase>& found, const std::string& name,
                                          const std::string& text)
{
    std::shared_ptr<NodeTextLabel> label = std::dynamic_pointer_cast<NodeTextLabel>(found);
    if (found && !label)
        reportWrongNodeType(name, "ZPScreen setTextNode");
    if (label)
        label->setText(text);
}

bool TradeNegotiationScreen::loadOffer()
{
    if (!trade || !trade->is_object() || !trade->contains("offer")) {
        ZPShowMessage("Failed to get a vaild offer", "Error");
        return false;
    }
    const nlohmann::json& offerText = (*trade)["offer"];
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
    myUserID = user ? user->UserID : std::string();
    const int side = tradeSideOfUser(*trade, myUserID);
    if (side == 0) {
        ZPShowMessage("Unable to find yourself in current trade", "Error");
        return false;
    }
    myIndex = side;
    receivingCards = side == 1 ? offer->side2Gives : offer->side1Gives;
    givingCards = side == 1 ? offer->side1Gives : offer->side2Gives;
    status = recordText(*trade, "status");
    otherUser = KaloOtherUser::partnerInTrade(*trade, myIndex, kScreen);
    return true;
}

void TradeNegotiationScreen::showOfferView()
{
    showCountLines();
    showSlots(receivingCounts, "_B", "ReceivingCard", "Getting");
    showSlots(givingCounts, "_A", "GivingCard", "Giving");
    showNeedFlags();
    showOwnedCounts();
    showGlobalCounts(givingCounts, "GlobalBoxGiving", "GlobalBottomLabel", "GlobalCountGiving");
    showGlobalCounts(receivingCounts, "GlobalBoxGetting", "GlobalTopLabel", "GlobalCountGetting");
}

void TradeNegotiationScreen::showCountLines()
{
    setLayoutText("ReceivingLabel", "You Are Receiving " + std::to_string(receivingCards.size()) + " Cards");
    setLayoutText("GivingLabel", "You Are Giving " + std::to_string(givingCards.size()) + " Cards");
}

void TradeNegotiationScreen::showSlots(const std::vector<std::pair<std::string, int>>& counts,
                                       const std::string& suffix, const std::string& cardPrefix,
                                       const std::string& side)
{
    for (int i = 1; i <= kSlots; ++i) {
        const std::string n = std::to_string(i);
        const bool hasCard = i <= static_cast<int>(counts.size());
        const std::string card = hasCard ? counts[static_cast<size_t>(i - 1)].first : std::string();

        std::shared_ptr<NodeBase> circle = layoutNode("QuantityCircle" + n + suffix, true);
        const std::string quantityName = "Card" + n + "QuantityText" + suffix;
        std::shared_ptr<NodeBase> quantity = layoutNode(quantityName, true);
        if (circle && quantity) {
            if (hasCard && counts[static_cast<size_t>(i - 1)].second > 1)
                setFoundText(quantity, quantityName, std::to_string(counts[static_cast<size_t>(i - 1)].second) + "x");
            else
                circle->getTransformation().offset.x = kOutOfView;
        }

        if (auto image = typedLayoutNode<NodeWebImage>(cardPrefix + n)) {
            image->setRenderEnabled(hasCard);
            if (hasCard)
                image->swapToImage(KaloTables::KaloCollectableCards, card);
        }

        std::shared_ptr<NodeBase> rarity = layoutNode("RarityIcon" + side + n, true);
        std::shared_ptr<NodeBase> award = layoutNode("AwardRarity" + side + n, true);
        if (rarity && award) {
            bool isAward = false;
            if (hasCard)
                rarity->setSprite(KaloCollectableCardManager::getRaritySpriteForCard(card, &isAward));
            rarity->setRenderEnabled(hasCard);
            award->setRenderEnabled(hasCard && isAward);
        }

        if (std::shared_ptr<NodeBase> flag = layoutNode("OutOfPrintFlag" + side + n, true))
            flag->setRenderEnabled(hasCard && KaloCollectableCardManager::isCardOutOfPrint(card));
    }
}

void TradeNegotiationScreen::showNeedFlags()
{
    for (int i = 1; i <= kSlots; ++i)
        if (std::shared_ptr<NodeBase> flag = layoutNode("NeedFlag" + std::to_string(i), true))
            flag->setRenderEnabled(false);
    if (!isWaiting(status))
        return;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    for (size_t j = 0; j < receivingCounts.size(); ++j) {
        const std::shared_ptr<const ZPRow> owned =
            store->getSharedPackageForType(KaloTables::KaloOwnedCollectableCards, receivingCounts[j].first);
        const ZPRow& row = *owned;
        if (row.exists && row["count"] != "0")
            continue;
        if (std::shared_ptr<NodeBase> flag = layoutNode("NeedFlag" + std::to_string(j + 1), true))
            flag->setRenderEnabled(true);
    }
}

void TradeNegotiationScreen::showOwnedCounts()
{
    for (int i = 1; i <= kSlots; ++i) {
        const std::string n = std::to_string(i);
        if (std::shared_ptr<NodeBase> circle = layoutNode("CircleInner" + n, true))
            circle->setRenderEnabled(false);
        if (std::shared_ptr<NodeBase> count = layoutNode("CardOwnedCount" + n, true))
            count->setRenderEnabled(false);
    }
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
        const std::string n = std::to_string(j + 1);
        std::shared_ptr<NodeBase> circle = layoutNode("CircleInner" + n, true);
        const std::string countName = "CardOwnedCount" + n;
        std::shared_ptr<NodeBase> count = layoutNode(countName, true);
        if (!circle || !count || givingCounts[j].second < ownedCopies(row))
            continue;
        circle->setRenderEnabled(true);
        count->setRenderEnabled(true);
        setFoundText(count, countName, row["count"]);
        circle->setColor(zcore::Vec4(1.0f, 1.0f, 0.0f, 1.0f));
        warning = true;
    }
    if (std::shared_ptr<NodeBase> giving = layoutNode("GivingWarning", true))
        giving->setRenderEnabled(warning);
}

void TradeNegotiationScreen::showGlobalCounts(const std::vector<std::pair<std::string, int>>& counts,
                                              const std::string& box, const std::string& label,
                                              const std::string& count)
{
    for (int i = 1; i <= kSlots; ++i) {
        const std::string n = std::to_string(i);
        for (const std::string* name : {&box, &label, &count})
            if (std::shared_ptr<NodeBase> node = layoutNode(*name + n, true))
                node->setRenderEnabled(false);
    }
    for (size_t j = 0; j < counts.size(); ++j) {
        const std::string n = std::to_string(j + 1);
        std::shared_ptr<NodeBase> boxNode = layoutNode(box + n, true);
        std::shared_ptr<NodeBase> labelNode = layoutNode(label + n, true);
        std::shared_ptr<NodeBase> countNode = layoutNode(count + n, true);
        if (!boxNode || !labelNode || !countNode)
            continue;
        boxNode->setRenderEnabled(true);
        labelNode->setRenderEnabled(true);
        countNode->setRenderEnabled(true);
        setFoundText(countNode, count + n,
                     ZPMath::numberTo5Digits(KaloCollectableCardManager::getGlobalCardCount(counts[j].first)));
    }
}

void TradeNegotiationScreen::updateStatusLabel()
{
    setLayoutText("StatusLabel", KaloTradingScreensManager::getTradeStatusText(status, myIndex));
}

void TradeNegotiationScreen::updateButtons()
{
    auto accept = typedLayoutNode<NodeButton>("AcceptButton");
    auto counter = typedLayoutNode<NodeButton>("CounterButton");
    auto decline = typedLayoutNode<NodeButton>("DeclineButton");
    if (!accept || !counter || !decline) {
        ZPLogMessage("Failed to find buttons");
        ZPAlertMessage("Failed to find buttons");
        return;
    }
    if (waitsForMe() || waitsForPartner()) {
        canAccept = waitsForMe();
        canCounter = canDecline = canMessage = true;
        counter->setText(waitsForMe() ? "COUNTER" : "REVISE");
    } else if (!isTradeOpen()) {
        canAccept = canCounter = canDecline = canMessage = false;
    }
    if (givingCards.empty() || receivingCards.empty())
        canAccept = false;
    setButtonStyle(accept, canAccept ? 0 : 4);
    setButtonStyle(counter, canCounter ? 0 : 4);
    setButtonStyle(decline, canDecline ? 0 : 4);
    setButtonStyle(typedLayoutNode<NodeButton>("MessageButton"), canMessage ? 0 : 4);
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
        if (declinePanelOpen)
            return true;
        if (!canAccept) {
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
        declinePanelOpen = true;
        showDeclineReasons();
        return true;
    }
    if (activity == "declineDontWantTapped" || activity == "declineKeepCardsTapped" ||
        activity == "declineUnfairTapped" || activity == "declineOffensiveTapped" ||
        activity == "declineCancelTapped") {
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
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

void TradeNegotiationScreen::showCard(const std::shared_ptr<NodeBase>& tapped,
                                      const std::vector<std::pair<std::string, int>>& counts)
{
    const int index = TradeCardPlace::groupIndexForTap(tapped);
    if (index >= 0 && index < static_cast<int>(counts.size()))
        CardLegendScreen::showScreenForCardKey(counts[static_cast<size_t>(index)].first);
}

// ---- chat ----

void TradeNegotiationScreen::populateChatBox()
{
    auto scroll = typedLayoutNode<NodeScrollContainer>("ChatScroll");
    if (!scroll)
        return;
    const float height = scroll->getRenderBoundingRect().size.height;

    std::optional<std::vector<TradeChatEntry>> entries = readChat(trade);
    if (!entries)
        entries.emplace();
    std::vector<ChatItem> items;
    items.reserve(entries->size() * 2 + 16);
    float y = 0.15f * height;
    const ChatSpacing spacing(*this, height);
    int sender = partnerIndex();
    int previous = 0;
    for (auto entry = entries->rbegin(); entry != entries->rend(); ++entry) {
        if (entry->sender == 0) {
            ZPLogMessage("Illegal user index in message array");
            ZPAlertMessage("Illegal user index in message array");
            continue;
        }
        sender = entry->sender;
        if (sender != myIndex) {
            const std::string warning = TradeChat::scamWarningFor(entry->text);
            if (!warning.empty())
                ZPEasyPopupScreen::screen()->showPopupScreenWithTitle("WARNING FROM STAFF", warning, {"OK"},
                                                                      [](int) {});
        }
        if (previous == 0)
            previous = sender;
        if (previous != sender) {
            addHeader(items, previous, y, spacing);
            previous = sender;
        }
        addMessage(items, sender, std::move(entry->text), y, spacing);
    }
    addHeader(items, sender, y, spacing);
    y += spacing.step(ChatSpacing::Stopper);
    items.push_back({ChatItemKind::Stopper, "stopper", "ScrollStopper", y, nullptr, std::string()});

    // A refill that would make the same items keeps them, made or not yet: the panel goes back
    // to the top as an emptied one would, and the jump places and clips every made item again.
    if (chatStillShows(*scroll, items)) {
        scroll->scrollOffset = zcore::Vec2(0.0f, 0.0f);
        scroll->resetScrollPosition();
        scroll->jumpToPositionX(0.0f, 0.99f * height);
        return;
    }
    scroll->removeAllChildren();
    scroll->resetScrollPosition();
    chatNodes_.clear();
    chatItems_ = std::move(items);
    chatScroll_ = scroll;
    chatMade_ = 0;
    chatTopMade_ = false;
    // The top end: what follows the oldest message.
    chatTop_ = 0;
    for (size_t i = 0; i < chatItems_.size(); ++i)
        if (chatItems_[i].kind == ChatItemKind::Text)
            chatTop_ = i + 1;
    scroll->panelMoved = [this](NodeScrollContainer& moved) { makeChatNearView(moved); };
    // The jump reports the move: the items near the view are made then, in place. A container
    // that scrolls neither way does not move, and is placed here instead.
    scroll->jumpToPositionX(0.0f, 0.99f * height);
    if (scroll->scrollPanel)
        scroll->scrollPanel->updatePosition();
    makeChatNearView(*scroll);
}

void TradeNegotiationScreen::makeChatNearView(NodeScrollContainer& scroll)
{
    if (chatScroll_.lock().get() != &scroll || (chatMade_ >= chatTop_ && chatTopMade_))
        return;
    // The panel's Y for the top of the view plus the margin, through the panel's placement. A
    // container without a panel, or a panel that is not upright: every item counts as near.
    float limit = std::numeric_limits<float>::infinity();
    if (scroll.scrollPanel) {
        const zcore::Rect view = scroll.getRenderBoundingRect();
        const float reach = view.origin.y + view.size.height + chatMargin * view.size.height;
        // A child does not take the panel's own scale: its place is divided by it first.
        const ZPTransformation& panel = scroll.scrollPanel->getTransformation();
        const float panelScale = panel.scale.y * panel.ppmScale;
        const float unit = panelScale != 0.0f && std::isfinite(panelScale) && std::isfinite(1.0f / panelScale)
                               ? 1.0f / panelScale
                               : 1.0f;
        zcore::Vec4 origin(0.0f, 0.0f, 0.0f, 1.0f);
        zcore::Vec4 up(0.0f, unit, 0.0f, 1.0f);
        panel.worldMatrix.transformVector(&origin);
        panel.worldMatrix.transformVector(&up);
        const float perUnit = up.y / up.w - origin.y / origin.w;
        if (perUnit > 0.0f)
            limit = (reach - origin.y / origin.w) / perUnit;
    }
    const auto startsGroup = [](ChatItemKind kind) {
        return kind == ChatItemKind::Bubble || kind == ChatItemKind::Avatar || kind == ChatItemKind::Stopper;
    };
    // Newest first: the chat opens on its newest end, so what is made stays one run from it.
    while (chatMade_ < chatTop_ && chatItems_[chatMade_].y <= limit) {
        do
            makeChatItem(scroll, chatMade_++);
        while (chatMade_ < chatTop_ && !startsGroup(chatItems_[chatMade_].kind));
    }
    if (!chatTopMade_) {
        chatTopMade_ = true;
        for (size_t i = chatTop_; i < chatItems_.size(); ++i)
            makeChatItem(scroll, i);
    }
}

void TradeNegotiationScreen::makeChatItem(NodeScrollContainer& scroll, size_t index)
{
    const ChatItem& item = chatItems_[index];
    nlohmann::json data = placedTemplate(*this, item.templateName, item.y, item.key, item.value);
    const std::weak_ptr<NodeBase> panel = scroll.weak_from_this();
    std::shared_ptr<NodeBase> node;
    switch (item.kind) {
    case ChatItemKind::Bubble:
        node = ZPNodeFactory::createAndLoad<NodeNineSprite>(item.name, panel, std::move(data));
        break;
    case ChatItemKind::Text:
        node = ZPNodeFactory::createAndLoad<NodeTextMultiLine>(item.name, panel, std::move(data));
        break;
    case ChatItemKind::Avatar:
        node = ZPNodeFactory::createAndLoad<NodeWebImage>(item.name, panel, std::move(data));
        break;
    case ChatItemKind::Name:
        node = ZPNodeFactory::createAndLoad<NodeTextLabel>(item.name, panel, std::move(data));
        break;
    case ChatItemKind::Touch:
        node = ZPNodeFactory::createAndLoad<NodeTouch>(item.name, panel, std::move(data));
        break;
    case ChatItemKind::Stopper:
        node = ZPNodeFactory::createAndLoad<NodeBase>(item.name, panel, std::move(data));
        break;
    }
    // Its load placed and clipped it (and each part it made) under the panel where it is now.
    chatNodes_.push_back(node);
}

bool TradeNegotiationScreen::chatStillShows(NodeScrollContainer& scroll, const std::vector<ChatItem>& items) const
{
    if (!scroll.scrollPanel || chatScroll_.lock().get() != &scroll || items.size() != chatItems_.size())
        return false;
    const std::vector<std::shared_ptr<NodeBase>>& shown = scroll.scrollPanel->getChildren();
    if (shown.size() != chatNodes_.size())
        return false;
    for (size_t i = 0; i < chatNodes_.size(); ++i) {
        const std::shared_ptr<NodeBase> node = chatNodes_[i].lock();
        if (!node || shown[i] != node)
            return false;
    }
    for (size_t i = 0; i < items.size(); ++i)
        if (!(items[i] == chatItems_[i]))
            return false;
    return true;
}

bool TradeNegotiationScreen::ChatItem::operator==(const ChatItem& other) const
{
    const auto same = [](const char* a, const char* b) {
        return a == b || (a && b && std::string_view(a) == std::string_view(b));
    };
    return kind == other.kind && y == other.y && same(name, other.name) && same(templateName, other.templateName) &&
           same(key, other.key) && value == other.value;
}

void TradeNegotiationScreen::addHeader(std::vector<ChatItem>& items, int sender, float& y, const ChatSpacing& spacing)
{
    const bool mine = sender == myIndex;
    const std::string index = std::to_string(sender);
    const std::string avatar = "KaloCollectableAvatars+" + (trade ? recordText(*trade, "avatar_" + index) : "");
    const std::string name = trade ? recordText(*trade, "name_" + index) : std::string();
    y += spacing.step(ChatSpacing::NamePre);
    items.push_back({ChatItemKind::Avatar, "avatarleft", mine ? "RightAvatar" : "LeftAvatar", y, "ItemPreview", avatar});
    items.push_back({ChatItemKind::Name, "nameleft", mine ? "RightName" : "LeftName", y, "Text", name});
    if (!mine)
        items.push_back({ChatItemKind::Touch, "touchleft", "LeftProfileTouch", y, nullptr, std::string()});
    y += spacing.step(ChatSpacing::NamePost);
}

void TradeNegotiationScreen::addMessage(std::vector<ChatItem>& items, int sender, std::string text, float& y,
                                        const ChatSpacing& spacing)
{
    const bool mine = sender == myIndex;
    items.push_back({ChatItemKind::Bubble, mine ? "backgroundright" : "backgroundleft",
                     mine ? "RightMessageBackground" : "LeftMessageBackground", y, nullptr, std::string()});
    y += spacing.step(ChatSpacing::MessagePre);
    items.push_back({ChatItemKind::Text, mine ? "textright" : "textleft", mine ? "RightMessage" : "LeftMessage", y, "Text",
                     std::move(text)});
    y += spacing.step(ChatSpacing::MessagePost);
}

void TradeNegotiationScreen::appendMessageToTextStream(const std::string& text)
{
    const std::optional<std::string> stream = trade ? TradeChat::appendedStream(*trade, myIndex, text) : std::nullopt;
    if (!stream) {
        ZPLogMessage("Failed to parse text");
        ZPAlertMessage("Failed to parse text");
        return;
    }
    (*trade)["textStream"] = *stream;
}

int TradeNegotiationScreen::countMessagesFromUser(int index)
{
    const std::optional<std::vector<TradeChatEntry>> entries = readChat(trade);
    if (!entries)
        return 0;
    int count = 0;
    for (const TradeChatEntry& entry : *entries)
        count += entry.isObject && (index == 1 || index == 2) && entry.hasSide[index - 1] ? 1 : 0;
    return count;
}

bool TradeNegotiationScreen::didOtherUserSendMessage()
{
    const std::optional<std::vector<TradeChatEntry>> entries = readChat(trade);
    if (!entries)
        return false;
    for (const TradeChatEntry& entry : *entries)
        if (entry.isObject && entry.hasSide[partnerIndex() - 1])
            return true;
    return false;
}

bool TradeNegotiationScreen::startMessage()
{
    if (declinePanelOpen)
        return false;
    if (!canMessage) {
        ZPFadingTextPopup::showText("You cannot message on a closed trade offer");
        return false;
    }
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    if (!user->canSendTradeMessage()) {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "REPUTATION TOO LOW",
            "You cannot message users until your reputation improves. Improve your reputation by sending fair trades.",
            {"OK"}, [](int) {});
        return false;
    }
    if (user->showMutedMessageIfMuted())
        return false;
    if (!isWaiting(status)) {
        ZPShowMessage("You can only message when the trade is open", "Error");
        return false;
    }
    ZPInputScreen::showPopup(
        "Enter Your Message For " + otherUser.name, {"Message"}, {"CANCEL", "SEND"}, false,
        [this](int button, std::vector<std::string> fields) {
            const std::string text = fields.empty() ? std::string() : fields[0];
            if (button == 0 || text.empty())
                return true;
            if (ZPProfanityFilter::checkForProfanity(text)) {
                // Nothing goes out and the input closes with the text.
                ZPEasyPopupScreen::screen()->showPopupScreenWithTitle("PROFANITY DETECTED", kProfanityText, {"OK"},
                                                                      [](int) {});
                return true;
            }
            sendMessage(text);
            return true;
        },
        100);
    return true;
}

void TradeNegotiationScreen::sendMessage(const std::string& text)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::messageToOffer(
        otherUser.userID, text, myIndex - 1,
        [this, text](const nlohmann::json&) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            appendMessageToTextStream(text);
            populateChatBox();
            tradeChanged = true;
        },
        [](const nlohmann::json&, const std::string& error) { showError(error, "Error"); });
}

void TradeNegotiationScreen::tappedFlag()
{
    if (ZPProductUserManager::sharedManager()->showMutedMessageIfMuted())
        return;
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "OFFENSIVE CONTENT?",
        "You can block any user for any reason, but only flag them for review if they have been offensive. This would "
        "include profanity, racisim, threats, or any other vulgar or agressive behavior.\n\nWARNING: Flagging "
        "offensive because you do not like their offer may get you BANNED or PERMANENTLY MUTED. Only flag for review "
        "if it is truely offensive.",
        {"CANCEL", "FLAG FOR STAFF", "BLOCK THIS USER"}, [this](int button) {
            if (button == 1) {
                ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                    "SEND TO STAFF?",
                    "Flagging something that is just unfair or not truely offensive can GET YOU BANNED OR PERMANENTLY "
                    "MUTED. If this was simply unfair, do not flag it.\n\nAre you sure this was truely offensive and "
                    "you want to flag it for staff?",
                    {"FLAG CONTENT", "CANCEL"}, [this](int confirm) {
                        if (confirm != 0)
                            return;
                        if (!didOtherUserSendMessage()) {
                            ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(kNoMessagesTitle, kNoMessagesText,
                                                                                  {"OK"}, [](int) {});
                            return;
                        }
                        flagOrBlockThenDecline(false);
                    });
            } else if (button == 2) {
                ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                    "BLOCK USER?",
                    "Blocking this user will decline the trade and also make it so neither of you can trade or see "
                    "eachothers communications. Do you really want to block this user?",
                    {"CANCEL", "BLOCK USER"}, [this](int confirm) {
                        if (confirm == 1)
                            flagOrBlockThenDecline(true);
                    });
            }
        });
}

void TradeNegotiationScreen::flagOrBlockThenDecline(bool block)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    const auto sent = [this](const nlohmann::json&) {
        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        if (isTradeOpen())
            callServerDeclineWithReasonIndex(0);
    };
    const auto failed = [this](const nlohmann::json&, const std::string& error) {
        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        if (isTradeOpen())
            callServerDeclineWithReasonIndex(0);
        ZPShowMessage(error, "ERROR");
    };
    if (block)
        KaloServerCommand::setUserBlock(otherUser.userID, true, sent, failed);
    else
        KaloServerCommand::flagTradeNegotiation(otherUser.userID, myIndex - 1, sent, failed);
}

// ---- answers ----

void TradeNegotiationScreen::startAcceptOffer()
{
    const int given = KaloCollectableCardManager::getScoreForCards(givingCards, true);
    const int received = KaloCollectableCardManager::getScoreForCards(receivingCards, true);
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
    ConfirmTradeScreen::showScreenForTrade(receivingCards, givingCards, false, [this](bool confirmed) {
        ConfirmTradeScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
        if (confirmed)
            acceptConfirmed();
    });
}

void TradeNegotiationScreen::acceptConfirmed()
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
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
    KaloTradingScreensManager::sharedManager()->startTradeCounter(otherUser, myIndex, receivingCards, givingCards,
                                                                  [this] { counterSent(); }, [] {});
}

void TradeNegotiationScreen::counterSent()
{
    const KaloTradingScreensManager* flow = KaloTradingScreensManager::sharedManager();
    status = myIndex == 1 ? KaloTradeStatus::Waiting2 : KaloTradeStatus::Waiting1;
    updateButtons();
    updateStatusLabel();
    receivingCards = flow->theirCards;
    givingCards = flow->myCards;
    if (!flow->message.empty())
        appendMessageToTextStream(flow->message);
    receivingCounts = countCardKeys(receivingCards);
    givingCounts = countCardKeys(givingCards);
    showOfferView();
    populateChatBox();
    tradeChanged = true;
}

void TradeNegotiationScreen::showDeclineReasons()
{
    if (!nodeController)
        return;
    runStoredAction("ShowWhyDecline");
    if (KaloCollectableCardManager::sharedManager()->getTradeRejectionReason(receivingCards, givingCards) ==
        TradeRejectionReason::Unfair)
        if (auto unfair = typedNodeNamed<NodeButton>("DeclineButtonUnfair", kScreen, false))
            unfair->setText("GIVE NO REASON");
}

bool TradeNegotiationScreen::shouldDeclineAsUnfair()
{
    return waitsForMe() &&
           KaloCollectableCardManager::sharedManager()->getTradeRejectionReason(receivingCards, givingCards) !=
               TradeRejectionReason::Unfair;
}

void TradeNegotiationScreen::tapDeclinePanel(const std::string& activity)
{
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
        runStoredAction("RemovePanel");
    }
}

void TradeNegotiationScreen::callServerDeclineWithReasonIndex(int reason)
{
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
    populateChatBox();
}

void TradeNegotiationScreen::handleKeepCardDecline()
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "LOCK CARDS?", "Would you like to lock any of the cards in this trade so they can no longer be requested?",
        {"KEEP UNLOCKED", "LOCK"}, [this](int button) {
            if (button == 0) {
                callServerDeclineWithReasonIndex(2);
                return;
            }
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
                            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                            callServerDeclineWithReasonIndex(4);
                            ZPShowMessage(error, "ERROR");
                        });
                });
        });
}

void TradeNegotiationScreen::showRejectionReasonIfNeeded()
{
    if (status != KaloTradeStatus::Rejected)
        return;
    const std::optional<std::vector<TradeChatEntry>> entries = readChat(trade);
    if (!entries)
        return;
    if (entries->empty())
        return;
    const TradeChatEntry& last = entries->back();
    if (!last.isObject || last.hasSide[myIndex - 1] || !last.hasSide[partnerIndex() - 1] || last.reject < 0)
        return;
    const char* action = nullptr;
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
