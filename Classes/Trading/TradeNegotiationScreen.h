#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/ZPSimpleTimer.h"
#include "Screens/ZPScreen.h"
#include "Trading/KaloOtherUser.h"

class NodeScrollContainer;
namespace trade_negotiation_detail {
class ChatSpacing;
}

// One trade between the player and a partner: the cards each side gives (copies, rarity,
// award and out-of-print marks, the cards the player lacks, the cards that would leave his
// collection, global counts), the status, the chat, and the answers: accept, counter (or
// revise), decline with a reason (or withdraw) and message, plus flagging or blocking the
// partner.
//
// The record is shared with the list that opened the screen, so a refresh of that list never
// leaves the screen with a dead record; the screen writes back only its "textStream". Between
// loads, the status, the card lists and the chat follow the player's own successful answers.
// Registered as "TradeNegotiationScreen" and kept for the process; modal on layer 26; unloaded
// when it stops. Main thread only; server replies arrive there too.
//
// Files: TradeNegotiationScreen.cpp (life cycle, the load, the offer view, the activities),
// TradeNegotiationScreenChat.cpp (the chat, messages, flag and block),
// TradeNegotiationScreenAnswers.cpp (accept, counter, decline, the partner's decline reason);
// TradeNegotiationDetail.h holds what they share.
class TradeNegotiationScreen : public ZPScreen {
public:
    static constexpr const char* kLayout = "KaloMenu+TradeNegotiationScreen";
    // Card slots per side.
    static constexpr int kSlots = 6;

    TradeNegotiationScreen();
    ~TradeNegotiationScreen() override;

    static TradeNegotiationScreen* screen();
    // Shows the trade; completion gets tradeChanged when the player goes back.
    static void showScreenForTrade(std::shared_ptr<nlohmann::json> trade, std::function<void(bool)> completion);
    // A fresh record of the same trade, loaded again.
    void reloadWithTrade(std::shared_ptr<nlohmann::json> trade);
    // "userID_1" and "userID_2" of the trade.
    void getTradeUserIDs(std::string& first, std::string& second) const;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    // ---- chat ----
    void populateChatBox();
    void appendMessageToTextStream(const std::string& text);
    bool didOtherUserSendMessage();
    bool isTradeOpen() const;
    void tappedFlag();

    // ---- answers ----
    void startAcceptOffer();
    void startCounterOffer();
    void callServerDeclineWithReasonIndex(int reason);
    void showDeclineReasons();
    bool shouldDeclineAsUnfair();
    void handleKeepCardDecline();
    void handleOffensiveDecline();
    int countMessagesFromUser(int index);
    void showRejectionReasonIfNeeded();

    std::shared_ptr<nlohmann::json> trade;
    bool tradeChanged = false;
    std::function<void(bool)> completion;
    std::string status;
    KaloOtherUser otherUser;
    ZPSimpleTimer declineTimer;
    std::vector<std::string> declineReasonTexts;
    std::string myUserID;
    int myIndex = 1;
    std::vector<std::string> receivingCards;
    std::vector<std::string> givingCards;
    std::vector<std::pair<std::string, int>> receivingCounts;
    std::vector<std::pair<std::string, int>> givingCounts;
    bool canAccept = true;
    bool canCounter = true;
    bool canDecline = true;
    bool canMessage = true;
    bool declinePanelOpen = false;
    // How far beyond the chat's view, in view heights, its items are made ahead; the rest is
    // made as the panel scrolls near it, before the frame draws. A bubble reaches half its
    // height (a tenth of the view) past its place, well inside this.
    float chatMargin = 0.25f;

private:
    bool loadOffer();
    int partnerIndex() const { return myIndex == 1 ? 2 : 1; }
    bool waitsForMe() const;
    bool waitsForPartner() const;
    // The offer's views: showCards before the chat and showCardMarks after the status, as a
    // load fills them; showOfferView both at once.
    void showOfferView();
    void showCards();
    void showCardMarks();
    void showCountLines();
    void showSlots(const std::vector<std::pair<std::string, int>>& counts, const std::string& suffix,
                   const std::string& cardPrefix, const std::string& side);
    void showNeedFlags();
    void showOwnedCounts();
    void showGlobalCounts(const std::vector<std::pair<std::string, int>>& counts, const std::string& box,
                          const std::string& label, const std::string& count);
    void updateButtons();
    void updateStatusLabel();
    void runStoredAction(const std::string& action);
    void showCard(const std::shared_ptr<NodeBase>& tapped, const std::vector<std::pair<std::string, int>>& counts);
    void tapDeclinePanel(const std::string& activity);
    // True when the input popup opened.
    bool startMessage();
    void sendMessage(const std::string& text);
    // One item of the chat: a node of its kind and name, made from the layout's template with
    // its Y and, when key is set, one member set to value.
    enum class ChatItemKind { Bubble, Text, Avatar, Name, Touch, Stopper };
    struct ChatItem {
        ChatItemKind kind;
        const char* name;
        const char* templateName;
        float y;
        const char* key = nullptr;
        std::string value;
        bool operator==(const ChatItem& other) const;
    };
    void addHeader(std::vector<ChatItem>& items, int sender, float& y,
                   const trade_negotiation_detail::ChatSpacing& spacing);
    void addMessage(std::vector<ChatItem>& items, int sender, std::string text, float& y,
                    const trade_negotiation_detail::ChatSpacing& spacing);
    // Whether the chat shown in scroll was made from exactly these items (and nothing changed
    // the container's items since), so a refill can keep it. The templates are the layout's,
    // which comes with a new container.
    bool chatStillShows(NodeScrollContainer& scroll, const std::vector<ChatItem>& items) const;
    // Makes the items that have come within the margin of the view, newest first, a whole
    // message or header at a time, and the chat's top end (the oldest header and the stopper,
    // which set the scroll range) with the first of them.
    void makeChatNearView(NodeScrollContainer& scroll);
    void makeChatItem(NodeScrollContainer& scroll, size_t index);
    // Sends the flag or block, then declines an open trade whatever the answer.
    void flagOrBlockThenDecline(bool block);
    void acceptConfirmed();
    void counterSent();
    void declineSucceeded(int reason);

    // The nodes stem 1 to stem kSlots, looked up once for the two passes over the slots;
    // slotNode gives the one of an entry, searching for an entry past the last slot.
    using SlotNodes = std::array<std::shared_ptr<NodeBase>, kSlots>;
    SlotNodes slotNodes(const std::string& stem);
    std::shared_ptr<NodeBase> slotNode(const SlotNodes& found, const std::string& stem, size_t entry);
    // setTextNode on a node found already: a node of another type is reported as it reports it.
    void setFoundText(const std::shared_ptr<NodeBase>& found, const std::string& name, const std::string& text);

    // The chat as last filled: all its items, and the nodes made of them so far in the order
    // they joined the container's panel. Items before chatMade_ are made, and from chatTop_ on
    // (the top end) once chatTopMade_.
    std::vector<ChatItem> chatItems_;
    std::vector<std::weak_ptr<NodeBase>> chatNodes_;
    std::weak_ptr<NodeBase> chatScroll_;
    size_t chatMade_ = 0;
    size_t chatTop_ = 0;
    bool chatTopMade_ = false;
};
