/*
 * Turns the trade's stored messages into a scrolling chat and carries the player's messages, flags
 * and blocks to the server. populateChatBox lays the whole chat out as ChatItem records;
 * makeChatNearView then creates nodes from them in runs as the panel moves. chatItems_, chatNodes_
 * and the chatMade_ and chatTop_ counters describe one fill together, so a refill replaces them
 * all. A sent message is appended to the trade once the server accepts it, and the chat is filled
 * again from there.
 */
#include "Trading/TradeNegotiationScreen.h"

#include <cmath>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/Vec4.h"
#include "Foundation/ZPMessages.h"
#include "Platform/ZPProfanityFilter.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Trading/TradeChat.h"
#include "Trading/TradeNegotiationDetail.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

// The trade screen's chat: the messages as items made as they come near the view, sending a
// message, and flagging or blocking the partner.

namespace trade_negotiation_detail {
const char* const kProfanityText =
    "Use of profanity will result in you being BANNED so please rewrite your text. We manually review flagged content "
    "and you will be PERMANETNLY BANNED if you try to dodge the profanity filter.";

// The chat's spacing templates, read once per chat rather than at every item: numbers, else 0
// with an alert (the layout's fault) at every use, as a look-up each time would give.
class ChatSpacing {
public:
    // The order matches the names array in the constructor, as one index serves both; KindCount
    // stays last because it sizes the arrays.
    enum Kind { NamePre, NamePost, MessagePre, MessagePost, Stopper, KindCount };

    // A template that is absent or not a number keeps the value 0 and a false flag. Its name is
    // stored all the same, so step can report it.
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
    // The subscript adds a null member where none exists. A value of another type is replaced,
    // because subscripting a number or string by key throws in nlohmann::json.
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
} // namespace trade_negotiation_detail

// Walks from the newest message to the oldest while y moves on, so each header comes after the run
// of messages it belongs to. Stored messages A1, A2, B1 give B1, header B, A2, A1, header A,
// stopper. The finished list is compared with the one shown, and nodes are replaced only if they
// differ. A chat that cannot be read counts as empty.
void TradeNegotiationScreen::populateChatBox()
{
    using namespace trade_negotiation_detail;
    auto scroll = typedNodeNamed<NodeScrollContainer>("ChatScroll", kScreen, true);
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
    // Starting with the partner gives an empty chat the partner's header before the stopper.
    int sender = partnerIndex();
    int previous = 0;
    for (auto entry = entries->rbegin(); entry != entries->rend(); ++entry) {
        if (entry->sender == 0) {
            ZPLogMessage("Illegal user index in message array");
            ZPAlertMessage("Illegal user index in message array");
            continue;
        }
        sender = entry->sender;
        // Only the partner's texts are checked. It happens before the lists are compared, so a
        // refill that keeps its nodes shows the warnings too.
        if (sender != myIndex) {
            const std::string warning = TradeChat::scamWarningFor(entry->text);
            if (!warning.empty())
                ZPEasyPopupScreen::screen()->showPopupScreenWithTitle("WARNING FROM STAFF", warning, {"OK"},
                                                                      [](int) {});
        }
        if (previous == 0)
            previous = sender;
        // A change of sender closes the run before it, hence the header for previous rather than
        // for the sender just read.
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
    // The items and counters are replaced before the jump below, which can lead straight into
    // makeChatNearView.
    chatItems_ = std::move(items);
    chatScroll_ = scroll;
    chatMade_ = 0;
    chatTopMade_ = false;
    // The top end: what follows the oldest message.
    chatTop_ = 0;
    // Ends one past the last Text: for Bubble, Text, Avatar, Name, Touch, Stopper it is 2, and
    // with no messages 0. The items from there on are the last header and the stopper.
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

// Makes the items up to a margin above the view, going on from chatMade_, and on its first run the
// top end as well. A container other than the current one, or a chat fully made, ends it at once,
// so repeated calls make nothing twice.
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
        // Undoes the panel's scale: at 2 the unit is 0.5, which that scale brings back to 1. A
        // scale that is zero or has no finite inverse counts as 1.
        const float unit = panelScale != 0.0f && std::isfinite(panelScale) && std::isfinite(1.0f / panelScale)
                               ? 1.0f / panelScale
                               : 1.0f;
        zcore::Vec4 origin(0.0f, 0.0f, 0.0f, 1.0f);
        zcore::Vec4 up(0.0f, unit, 0.0f, 1.0f);
        panel.worldMatrix.transformVector(&origin);
        panel.worldMatrix.transformVector(&up);
        // Two points taken through the matrix give the panel's place and the world length of one
        // child unit. With reach 1500, origin 200 and 2 per unit, limit becomes 650.
        const float perUnit = up.y / up.w - origin.y / origin.w;
        // Zero, a negative number and NaN fail this test and leave limit infinite, so items are
        // made early rather than not at all.
        if (perUnit > 0.0f)
            limit = (reach - origin.y / origin.w) / perUnit;
    }
    const auto startsGroup = [](ChatItemKind kind) {
        return kind == ChatItemKind::Bubble || kind == ChatItemKind::Avatar || kind == ChatItemKind::Stopper;
    };
    // Newest first: the chat opens on its newest end, so what is made stays one run from it.
    while (chatMade_ < chatTop_ && chatItems_[chatMade_].y <= limit) {
        // Only a group's first item is measured; the rest follow whatever their Y, so a bubble is
        // not left without its text. chatMade_ advances before makeChatItem runs, so a panel move
        // reported during the load would not make the item twice.
        do
            makeChatItem(scroll, chatMade_++);
        while (chatMade_ < chatTop_ && !startsGroup(chatItems_[chatMade_].kind));
    }
    if (!chatTopMade_) {
        // Set before the loop for the same reason. The top end is made at once, however far off,
        // so the stopper exists while older messages are still unmade.
        chatTopMade_ = true;
        for (size_t i = chatTop_; i < chatItems_.size(); ++i)
            makeChatItem(scroll, i);
    }
}

// Completes the template with the item's Y and value, and lets the kind pick the node class. item
// refers into chatItems_, so that vector must not change while the node loads. chatNodes_ records
// nodes in the order made, which chatStillShows relies on.
void TradeNegotiationScreen::makeChatItem(NodeScrollContainer& scroll, size_t index)
{
    using namespace trade_negotiation_detail;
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

// True only if the panel holds exactly the nodes made so far, in order, and the new layout equals
// the old one in full, made or not. A node that has gone, or a child added by something else,
// forces a rebuild.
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

// Names are compared by content, since equal literals need not share an address; two nulls are
// equal. y is compared exactly, as the same messages, height and spacings repeat the same sums.
bool TradeNegotiationScreen::ChatItem::operator==(const ChatItem& other) const
{
    const auto same = [](const char* a, const char* b) {
        return a == b || (a && b && std::string_view(a) == std::string_view(b));
    };
    return kind == other.kind && y == other.y && same(name, other.name) && same(templateName, other.templateName) &&
           same(key, other.key) && value == other.value;
}

// Closes a run with avatar and name at one Y, between the NamePre and NamePost steps. Sender 2
// reads avatar_2 and name_2 from the trade; without a trade the name is empty and the avatar is
// just its prefix. Only the partner's header gets a touch area.
void TradeNegotiationScreen::addHeader(std::vector<ChatItem>& items, int sender, float& y,
                                       const trade_negotiation_detail::ChatSpacing& spacing)
{
    using namespace trade_negotiation_detail;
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

// The bubble goes in before its text, because makeChatNearView takes it as the start of the pair.
// From y 150 with steps of 30 and 50, the bubble is at 150, the text at 180, and y ends at 230.
void TradeNegotiationScreen::addMessage(std::vector<ChatItem>& items, int sender, std::string text, float& y,
                                        const trade_negotiation_detail::ChatSpacing& spacing)
{
    using namespace trade_negotiation_detail;
    const bool mine = sender == myIndex;
    items.push_back({ChatItemKind::Bubble, mine ? "backgroundright" : "backgroundleft",
                     mine ? "RightMessageBackground" : "LeftMessageBackground", y, nullptr, std::string()});
    y += spacing.step(ChatSpacing::MessagePre);
    items.push_back({ChatItemKind::Text, mine ? "textright" : "textleft", mine ? "RightMessage" : "LeftMessage", y, "Text",
                     std::move(text)});
    y += spacing.step(ChatSpacing::MessagePost);
}

// Brings the local trade up to date, so the next fill shows the message without loading the trade
// again. With no trade, or no stream from appendedStream, the trade is left unchanged and the
// failure reported.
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

// Counts by the side an entry carries, not by its sender. index 1 or 2 maps to hasSide 0 or 1; the
// range is tested before the subscript, so another index gives 0.
int TradeNegotiationScreen::countMessagesFromUser(int index)
{
    using namespace trade_negotiation_detail;
    const std::optional<std::vector<TradeChatEntry>> entries = readChat(trade);
    if (!entries)
        return 0;
    int count = 0;
    for (const TradeChatEntry& entry : *entries)
        count += entry.isObject && (index == 1 || index == 2) && entry.hasSide[index - 1] ? 1 : 0;
    return count;
}

// Looks for one entry with the partner's side; tappedFlag sends no flag without it.
bool TradeNegotiationScreen::didOtherUserSendMessage()
{
    using namespace trade_negotiation_detail;
    const std::optional<std::vector<TradeChatEntry>> entries = readChat(trade);
    if (!entries)
        return false;
    for (const TradeChatEntry& entry : *entries)
        if (entry.isObject && entry.hasSide[partnerIndex() - 1])
            return true;
    return false;
}

// The result tells whether the input opened, not whether a message was sent. An open decline panel
// is tested first and refuses silently, so none of the later messages appears then.
bool TradeNegotiationScreen::startMessage()
{
    using namespace trade_negotiation_detail;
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
            // 0 is CANCEL, by the order of the labels; an empty text is dropped as if cancelled.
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

// The command takes a zero-based side, so myIndex 2 goes out as 1. text is captured by value
// because the reference may be gone when the reply arrives, and the screen itself must still exist
// then.
void TradeNegotiationScreen::sendMessage(const std::string& text)
{
    using namespace trade_negotiation_detail;
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::messageToOffer(
        otherUser.userID, text, myIndex - 1,
        [this, text](const nlohmann::json&) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            // The append has to come first: the fill reads the trade and would otherwise miss the
            // new message.
            appendMessageToTextStream(text);
            populateChatBox();
            tradeChanged = true;
        },
        [](const nlohmann::json&, const std::string& error) { showError(error, "Error"); });
}

// Asks for a choice and a confirmation before anything is sent. Buttons are known only by their
// place in each label list, so reordering labels changes what a tap does.
void TradeNegotiationScreen::tappedFlag()
{
    using namespace trade_negotiation_detail;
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
                        // FLAG CONTENT is listed first, so 0 confirms here, while in the block
                        // question 1 does.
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

// Success and failure both lead to a decline, so a command the server refuses does not keep the
// trade going. isTradeOpen is asked when the reply arrives, as the trade may have changed since
// sending.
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
