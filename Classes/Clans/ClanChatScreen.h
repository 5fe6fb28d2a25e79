#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Clans/ClanManagerDelegate.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class KaloClanMember;
class KaloClanMessage;
class NodeCollectionViewer;

// The chat tab of the clan area: the clan's members with their online state beside the clan's
// chat, an edit box and a send button. It holds no clan state: it copies the clan manager's
// members and messages, listens to the manager while loaded and rebuilds its lists when told.
// A sent text is listed once the chat service echoes it. Taps open the member popup (with a
// flag action for a message); the player can switch the clan banners off and on here.
// Registered as "ClanChatScreen"; it unloads (and stops listening) whenever hidden.
// Main thread only.
class ClanChatScreen : public ZPScreen, public NodeCollectionViewerDelegate, public ClanManagerDelegate {
public:
    ClanChatScreen();
    ~ClanChatScreen() override;

    static ClanChatScreen* screen();
    // Whether the member viewer lists a before b: online first, then the higher role, then
    // the name that is greater byte by byte.
    static bool listedBefore(const KaloClanMember& a, bool aOnline, const KaloClanMember& b, bool bOnline);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    void clanMessageAdded(std::shared_ptr<KaloClanMessage> message) override;
    void clanMessageRemoved() override;
    void clanUpdated() override;
    void clanConnectionClosed() override;
    void bootedFromClan() override;

    void sendMessageTapped();
    void chatItemWasTapped(int flatIndex);
    void notificationTouched();
    void refreshNotificationCheckmark();

    std::shared_ptr<NodeCollectionViewer> memberCollectionViewer;
    std::vector<std::shared_ptr<KaloClanMember>> sortedMembers;
    std::shared_ptr<NodeCollectionViewer> chatCollectionViewer;
    // Invariant: chatSections[i] is the one-item section of chatMessages[i].
    std::vector<std::shared_ptr<KaloClanMessage>> chatMessages;
    std::vector<NodeCollectionSection> chatSections;

private:
    static NodeCollectionSection sectionFor(const KaloClanMessage& message);
    void rebuildChatLists();
    void populateMemberCell(int index, NodeVector& nodes);
    void populateTextCell(int index, NodeVector& nodes);
    void populateSystemCell(int index, NodeVector& nodes);
    void showFlagPopups(std::shared_ptr<KaloClanMember> sender, std::shared_ptr<KaloClanMessage> message);
};
