/*
 * Shows two lists through one delegate and keeps them in step with the clan manager. didLoadAll
 * copies the messages, registers with the manager and then sets the viewers' delegates; after
 * that, manager callbacks update the copies and ask a viewer to reload, and the viewer pulls
 * sections and cells through getCollectionDetails and populateCellWithItem. Members are fetched
 * and sorted at that pull, messages when they change. The viewer pointer tells the two lists
 * apart, and a flat index leads straight into sortedMembers or chatMessages. unloadAll ends the
 * registration and empties the chat lists.
 */
#include "Clans/ClanChatScreen.h"

#include <algorithm>
#include <cmath>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Clans/ClanMembersOptionsPopup.h"
#include "Clans/ClanMembersSelectRoleScreen.h"
#include "Clans/ClanMenuBar.h"
#include "Clans/ClanNotificationScreen.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanManager.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPProfanityFilter.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPTutorialManager.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextEdit.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

namespace clan_chat_detail {
const char* const kAvatarType = "KaloCollectableAvatars";
const char* const kBannerType = "KaloProfileBanner";
// Measured both ways from the server clock, so a message stamped slightly ahead of it still reads
// as now.
constexpr double kNowWindowMs = 5000.0;
const zcore::Vec4 kOddRow(0.05f, 0.05f, 0.05f, 0.07f);
const zcore::Vec4 kEvenRow(0.5f, 0.5f, 0.5f, 0.03f);

// Entry i of a cell's nodes: 0 is the cell's root, the named nodes follow in list order.
std::shared_ptr<NodeBase> cellNode(const NodeVector& nodes, size_t i)
{
    // An index past the end gives null, which the helpers below treat as nothing to do, so a cell
    // with fewer nodes is filled as far as it goes.
    return i < nodes.size() ? nodes[i] : nullptr;
}

template <class T>
std::shared_ptr<T> typedCellNode(const NodeVector& nodes, size_t i)
{
    return std::dynamic_pointer_cast<T>(cellNode(nodes, i));
}

void setLabel(const NodeVector& nodes, size_t i, const std::string& text)
{
    if (auto label = typedCellNode<NodeTextLabel>(nodes, i))
        label->setText(text);
}

void setRenders(const NodeVector& nodes, size_t i, bool renders)
{
    if (auto node = cellNode(nodes, i))
        node->setRenderEnabled(renders);
}

void showPreview(const NodeVector& nodes, size_t i, const std::string& type, const std::string& key)
{
    if (auto image = typedCellNode<NodeWebImage>(nodes, i))
        image->swapToImage(type, key);
}

std::string upper(std::string text)
{
    ZPString::toUppercase(text);
    return text;
}
} // namespace clan_chat_detail

ClanChatScreen::ClanChatScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+ClanChatScreen");
    screenLayer = 15.0f;
    passesTouchesThrough = true;
    unloadOnStop = true;
}

ClanChatScreen::~ClanChatScreen()
{
    // The manager holds a raw pointer to this screen, so it must be removed before the object
    // goes. If unloadAll has already done so, this erase finds nothing.
    KaloClanManager::sharedManager()->delegates.erase(this);
}

ClanChatScreen* ClanChatScreen::screen()
{
    return sharedScreen<ClanChatScreen>("ClanChatScreen");
}

// A strict ordering, as std::sort requires: two members alike in all three respects are not before
// each other. An online member of role 1 precedes an offline one of role 3; if both are online,
// role 3 comes first; with equal roles "b" precedes "a".
bool ClanChatScreen::listedBefore(const KaloClanMember& a, bool aOnline, const KaloClanMember& b, bool bOnline)
{
    if (aOnline != bOnline)
        return aOnline;
    if (a.clanRole != b.clanRole)
        return a.clanRole > b.clanRole;
    return a.name > b.name;
}

NodeCollectionSection ClanChatScreen::sectionFor(const KaloClanMessage& message)
{
    NodeCollectionSection section;
    // Chat type 1 gets the system layout and any other value the text layout. The cell type chosen
    // here comes back to populateCellWithItem and selects the fill method there.
    section.cellType = message.chatType == 1 ? "SystemText" : "Text";
    section.itemCount = 1;
    return section;
}

void ClanChatScreen::rebuildChatLists()
{
    // Both vectors are rebuilt together to stay parallel. With one item per section, the viewer's
    // flat index equals the message's index: the tenth message is section 9, flat index 9.
    chatMessages = KaloClanManager::sharedManager()->getMessages();
    chatSections.clear();
    chatSections.reserve(chatMessages.size());
    for (const auto& message : chatMessages)
        chatSections.push_back(sectionFor(*message));
}

bool ClanChatScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "backButtonTapped")
        hideWithTransition(ZPTransitionType::PickUp);
    else if (activity == "sendButtonTapped")
        sendMessageTapped();
    else if (activity == "notificationTouched")
        notificationTouched();
    else
        return false;
    return true;
}

void ClanChatScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    refreshNotificationCheckmark();
    memberCollectionViewer = typedNodeNamed<NodeCollectionViewer>("MemberCollectionViewer", "ClanChatScreen", true);
    chatCollectionViewer = typedNodeNamed<NodeCollectionViewer>("ChatCollectionViewer", "ClanChatScreen", true);
    // This check and the next come before the registration, so a load that gives up leaves no
    // pointer with the manager and sets no delegate.
    if (!memberCollectionViewer || !chatCollectionViewer) {
        ZPShowMessage("Failed to find collection viewers in chat screen", "Error");
        hide();
        return;
    }
    KaloClanManager* manager = KaloClanManager::sharedManager();
    if (!manager->isConnected) {
        ZPShowMessage("Clan system is not connected. Check your connection", "ERROR");
        hide();
        return;
    }
    // The lists are filled before the viewers get their delegate, because getCollectionDetails
    // hands out chatSections as it stands. Once registered, the screen appends new messages to
    // this copy.
    rebuildChatLists();
    manager->delegates.insert(this);
    const std::shared_ptr<NodeCollectionViewerDelegate> self(shared_from_this(), this);
    memberCollectionViewer->setDelegate(self);
    chatCollectionViewer->setDelegate(self);
    chatCollectionViewer->setPosition(0.0f);
    manager->markChatViewed();
}

void ClanChatScreen::unloadAll()
{
    ZPScreen::unloadAll();
    // Unregistering stops manager callbacks into an unloaded screen. The viewers become null
    // below, which the list callbacks test before reloading.
    KaloClanManager::sharedManager()->delegates.erase(this);
    chatMessages.clear();
    chatSections.clear();
    memberCollectionViewer.reset();
    chatCollectionViewer.reset();
}

void ClanChatScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                                          NodeNameLists&, NodeCollectionViewer* viewer)
{
    if (viewer == memberCollectionViewer.get()) {
        KaloClanManager* manager = KaloClanManager::sharedManager();
        // Copied and sorted afresh at each pull, so the cells and taps that follow use the order
        // the viewer was given. The online set is read at this moment; a later change needs a
        // reload to move a member.
        sortedMembers = manager->getMembers();
        const auto& online = manager->activeMembers;
        std::sort(sortedMembers.begin(), sortedMembers.end(), [&online](const auto& a, const auto& b) {
            return listedBefore(*a, online.count(a->ID) != 0, *b, online.count(b->ID) != 0);
        });
        NodeCollectionSection section;
        section.cellType = "Members";
        section.itemCount = static_cast<int>(sortedMembers.size());
        sections = {section};
        cellNodeNames["Members"] = {"Avatar", "UsernameLabel", "ActiveLabel", "TotalValue"};
        return;
    }
    if (viewer == chatCollectionViewer.get()) {
        sections = chatSections;
        // Positions in these name lists are the indices the populate methods use, counted from 1
        // because 0 is the root: "TextMessage" is node 1 and "FullTextWrapper" node 8, and in a
        // system cell the wrapper is node 3.
        cellNodeNames["Text"] = {"TextMessage", "NameField",  "Avatar",    "Banner", "PlayerTitle",
                                 "RankField",   "TextMessageTimeStamp", "FullTextWrapper"};
        cellNodeNames["SystemText"] = {"SystemMessage", "SystemMessageTimeStamp", "SystemCellWrapper"};
    }
}

void ClanChatScreen::populateCellWithItem(int flatIndex, int, int, std::string cellType, NodeVector& nodes,
                                          NodeCollectionViewer* viewer)
{
    // Any viewer other than the member one is taken as the chat, so the bound is picked to match
    // the list about to be indexed.
    const bool members = viewer == memberCollectionViewer.get();
    const size_t count = members ? sortedMembers.size() : chatMessages.size();
    if (flatIndex < 0 || static_cast<size_t>(flatIndex) >= count) {
        report("Out of index item");
        return;
    }
    if (members)
        populateMemberCell(flatIndex, nodes);
    else if (cellType == "SystemText")
        populateSystemCell(flatIndex, nodes);
    else
        populateTextCell(flatIndex, nodes);
}

void ClanChatScreen::populateMemberCell(int index, NodeVector& nodes)
{
    using namespace clan_chat_detail;
    const KaloClanMember& member = *sortedMembers[static_cast<size_t>(index)];
    KaloClanManager* manager = KaloClanManager::sharedManager();
    showPreview(nodes, 1, kAvatarType, member.avatar);
    if (auto name = typedCellNode<NodeTextLabel>(nodes, 2)) {
        name->setText(member.name);
        name->setColor(KaloClanManager::getRoleColor(member.clanRole));
    }
    setRenders(nodes, 3, manager->activeMembers.count(member.ID) != 0);
    setLabel(nodes, 4, std::to_string(member.clanXPTotal));
}

void ClanChatScreen::populateTextCell(int index, NodeVector& nodes)
{
    using namespace clan_chat_detail;
    const KaloClanMessage& message = *chatMessages[static_cast<size_t>(index)];
    KaloClanManager* manager = KaloClanManager::sharedManager();
    // Looked up when the cell is filled, so name, role and avatar are those the manager has now,
    // not those at sending time. When no member is found, title and rank are hidden and the
    // message's own name is used.
    const std::shared_ptr<KaloClanMember> sender = manager->getMember(message.user);
    if (auto wrapper = cellNode(nodes, 8))
        wrapper->setColor(index % 2 == 1 ? kOddRow : kEvenRow);
    setRenders(nodes, 6, static_cast<bool>(sender));
    setRenders(nodes, 5, static_cast<bool>(sender));
    if (sender) {
        showPreview(nodes, 3, kAvatarType, sender->avatar);
        showPreview(nodes, 4, kBannerType, sender->banner);
        setLabel(nodes, 5, sender->title);
        if (auto rank = typedCellNode<NodeTextLabel>(nodes, 6)) {
            rank->setColor(KaloClanManager::getRoleColor(sender->clanRole));
            rank->setText(ClanMembersSelectRoleScreen::roleName(manager->clan.get(), sender->clanRole));
        }
    }
    setLabel(nodes, 2, (sender ? sender->name : message.name) + ": ");
    if (auto text = typedCellNode<NodeTextMultiLine>(nodes, 1))
        text->setText(message.text);
    // Message dates are in milliseconds and the clock in seconds, hence the factor. A message
    // dated 1000000 reads as now with the clock at 1004 seconds (4000 apart) but gets the long
    // form at 1005, as 5000 is not below the limit.
    const double nowMs = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
    setLabel(nodes, 7,
             std::fabs(message.date - nowMs) < kNowWindowMs
                 ? std::string("now")
                 : ZPSynchedTimeManager::getLongFormAgoFormatForServerTime(message.date));
}

void ClanChatScreen::populateSystemCell(int index, NodeVector& nodes)
{
    using namespace clan_chat_detail;
    const KaloClanMessage& message = *chatMessages[static_cast<size_t>(index)];
    setLabel(nodes, 1, message.text);
    setLabel(nodes, 2, ZPSynchedTimeManager::getLongFormAgoFormatForServerTime(message.date));
    if (auto wrapper = cellNode(nodes, 3))
        wrapper->setColor(index % 2 == 1 ? kOddRow : kEvenRow);
}

void ClanChatScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer* viewer)
{
    if (viewer == chatCollectionViewer.get()) {
        chatItemWasTapped(flatIndex);
        return;
    }
    if (flatIndex < 0 || static_cast<size_t>(flatIndex) >= sortedMembers.size()) {
        report("Out of index item");
        return;
    }
    const std::shared_ptr<KaloClanMember> member = sortedMembers[static_cast<size_t>(flatIndex)];
    // The player's own entry gets a notice in place of the options popup. For others no flag
    // callback is passed, since a tap in this list concerns no message.
    if (member->ID == ZPProductUserManager::sharedManager()->getUserID())
        ZPFadingTextPopup::showText("This is your profile");
    else
        ClanMembersOptionsPopup::screen()->showForMember(member, nullptr);
}

void ClanChatScreen::chatItemWasTapped(int flatIndex)
{
    if (flatIndex < 0 || static_cast<size_t>(flatIndex) >= chatMessages.size()) {
        report("Out of index item");
        return;
    }
    // A shared pointer copy and not a reference: the flag popups come after this call, and
    // chatMessages may be rebuilt meanwhile.
    const std::shared_ptr<KaloClanMessage> message = chatMessages[static_cast<size_t>(flatIndex)];
    if (message->chatType != KaloClanMessage::kText)
        return;
    std::shared_ptr<KaloClanMember> sender;
    for (const auto& member : sortedMembers)
        if (member->ID == message->user) {
            sender = member;
            break;
        }
    if (!sender) {
        // The author has left the clan: a record from the message alone.
        sender = std::make_shared<KaloClanMember>(message->user, message->name);
    }
    if (sender->ID == ZPProductUserManager::sharedManager()->getUserID()) {
        ZPFadingTextPopup::showText("This is your profile");
        return;
    }
    ClanMembersOptionsPopup::screen()->showForMember(sender, [this, sender, message] { showFlagPopups(sender, message); });
}

// Asks twice before sending the request. The button order is reversed between the popups: index 0
// cancels the first, but index 1 cancels the second, so the two tests must stay different. The
// callbacks capture shared pointers, which keep the member and the message alive until the request
// is made.
void ClanChatScreen::showFlagPopups(std::shared_ptr<KaloClanMember> sender, std::shared_ptr<KaloClanMessage> message)
{
    using clan_chat_detail::upper;
    const std::string name = sender->name;
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "FLAG " + upper(name) + "'S MESSAGE", "\"" + message->text + "\"\n\n Is this offensive?",
        {"CANCEL", "FLAG CONTENT"}, [sender, message, name](int choice) {
            if (choice == 0)
                return;
            ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                "ARE YOU SURE?",
                "Was " + name +
                    "'s message really offensive? Falsely flagging content for manual review could get you BANNED or "
                    "PERMANENTLY MUTED",
                {"FLAG CONENT", "CANCEL"}, [sender, message](int confirm) {
                    if (confirm == 1)
                        return;
                    // Both the success and the failure callback take the spinner down; a path
                    // without that would leave it on screen. The server is told the author's ID
                    // and the message's date.
                    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
                    KaloServerCommand::flagClanChatMessage(
                        sender->ID, message->date,
                        [](const nlohmann::json&) { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); },
                        [](const nlohmann::json&, const std::string& failure) {
                            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                            ZPFadingTextPopup::showText(ZPExtractServerError(failure));
                        });
                });
        });
}

// A test that fails ends the send with the text still in the box: a muted player, an empty text,
// profanity or a refused send. The tutorial trigger and the reward claim follow a successful send
// only.
void ClanChatScreen::sendMessageTapped()
{
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    if (user->showMutedMessageIfMuted())
        return;
    std::shared_ptr<NodeTextEdit> editBox = typedNodeNamed<NodeTextEdit>("EditBox", "ClanChatScreen");
    if (!editBox)
        return;
    const std::string text = editBox->text;
    if (text.empty()) {
        ZPFadingTextPopup::showText("Enter a message before sending");
        return;
    }
    if (ZPProfanityFilter::checkForProfanity(text)) {
        ZPEasyPopupScreen::screen()->showPopupNotification(
            "PROFANITY DETECTED", "The use of profanity in the game, including in clan chat, can result in you getting "
                                  "banned from the game. Please revise your message");
        return;
    }
    // The box is emptied only once the text went out: a text the socket refused stays to send again.
    if (!KaloClanManager::sharedManager()->sendChatMessage(text)) {
        ZPFadingTextPopup::showText("You are not connected to the clan server");
        return;
    }
    editBox->setText("");
    ZPTutorialManager::sharedManager()->reachedTrigger("DidChat");
    if (user->clanPayStage == 1)
        KaloServerCommand::claimClanChatReward([](const nlohmann::json&) {},
                                               [](const nlohmann::json&, const std::string& failure) {
                                                   ZPFadingTextPopup::showText(ZPExtractServerError(failure));
                                               });
}

void ClanChatScreen::notificationTouched()
{
    ClanNotificationScreen* banners = ClanNotificationScreen::screen();
    // Switching the banners back on happens at once, while hiding them goes through a
    // confirmation.
    if (banners->areNotificationsHidden()) {
        banners->setNotificationsHidden(false);
        refreshNotificationCheckmark();
        return;
    }
    ZPDoNotAskAgainPopupScreen::showPopup(
        "HideNotification", "HIDE NOTIFICATIONS?",
        "This will hide all slide down style notificaitons for clan activity. Are you sure you want to hide this?",
        "CANCEL", "HIDE", [](bool hide) {
            // The callback finds both screens again through screen() and captures nothing, so it
            // does not rely on the object that opened the popup.
            if (!hide)
                return;
            ClanNotificationScreen::screen()->setNotificationsHidden(true);
            ClanChatScreen::screen()->refreshNotificationCheckmark();
        });
}

void ClanChatScreen::refreshNotificationCheckmark()
{
    // A popup callback can arrive after the screen has unloaded; without a node controller there
    // is no mark to set. The mark is drawn while the banners are hidden, not while they show.
    if (!nodeController)
        return;
    if (std::shared_ptr<NodeBase> mark = nodeNamed("NotificationCheckmark", true, nullptr))
        mark->setRenderEnabled(ClanNotificationScreen::screen()->areNotificationsHidden());
}

void ClanChatScreen::clanMessageAdded(std::shared_ptr<KaloClanMessage> message)
{
    if (!message)
        return;
    // Added to both vectors so that they stay parallel, and before the reload, so that the viewer
    // finds the new section in place.
    chatMessages.push_back(message);
    chatSections.push_back(sectionFor(*message));
    if (chatCollectionViewer)
        chatCollectionViewer->reloadItems(false, true, false);
}

void ClanChatScreen::clanMessageRemoved()
{
    // The callback does not say which message went, so both lists are copied anew. Indices behind
    // the removed one move down: when message 2 goes, message 5 becomes 4.
    rebuildChatLists();
    if (chatCollectionViewer) {
        chatCollectionViewer->reloadItems(false, false, true);
        chatCollectionViewer->setPosition(0.0f);
    }
}

void ClanChatScreen::clanUpdated()
{
    // No members are copied here; getCollectionDetails fetches and sorts them when the viewer asks
    // again.
    if (memberCollectionViewer)
        memberCollectionViewer->reloadItems(false, false, true);
}

void ClanChatScreen::clanConnectionClosed()
{
    // While the chat is not active, a lost connection brings neither the notice nor the tab
    // change. bootedFromClan has no such test and switches the tab in either case.
    if (!isScreenActive())
        return;
    ZPFadingTextPopup::showText("Connection to Server Lost");
    ClanMenuBar::screen()->switchToTab(4, nullptr);
}

void ClanChatScreen::bootedFromClan()
{
    ClanMenuBar::screen()->switchToTab(4, nullptr);
}
