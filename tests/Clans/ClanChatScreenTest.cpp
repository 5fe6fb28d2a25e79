// The clan chat tab over its bundled layout: its two lists built from the clan manager, the
// cells, sending through the manager's socket, and taps on members and messages.

#include "ClanScreensKit.h"

#include "Clans/ClanChatScreen.h"
#include "Clans/ClanMembersOptionsPopup.h"
#include "Clans/ClanMenuBar.h"
#include "Clans/ClanNotificationScreen.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextEdit.h"
#include "Widgets/NodeTextMultiLine.h"

namespace clan_chat_screen_test {

using namespace zptest::clans;

class ClanChat : public ClanScreensFixture {
protected:
    ClanChatScreen* chat() { return ClanChatScreen::screen(); }

    void openChat()
    {
        ClanMenuBar::openClanArea(nullptr);
        settle();
        ASSERT_TRUE(chat()->isScreenActive());
        ASSERT_NE(chat()->chatCollectionViewer, nullptr);
    }

    json message(const std::string& user, const std::string& name, const std::string& text, double date,
                 int chatType = 0)
    {
        json m = json::object();
        m["User"] = user;
        m["Name"] = name;
        m["Text"] = text;
        m["Date"] = date;
        m["ChatType"] = chatType;
        return m;
    }

    // Node i (0 is the cell's root) of a cell of the message's type that the screen has just
    // filled with message index, as the viewer has it fill the cells it places.
    std::shared_ptr<NodeBase> chatCellNode(int index, size_t node)
    {
        NodeCollectionViewer* viewer = chat()->chatCollectionViewer.get();
        const std::string type = chat()->chatSections.at(static_cast<size_t>(index)).cellType;
        const auto cell = std::find_if(viewer->activeCells.begin(), viewer->activeCells.end(),
                                       [&](const auto& placed) { return placed.second.cellType == type; });
        if (cell == viewer->activeCells.end() || node >= cell->second.nodes.size())
            return nullptr;
        NodeVector nodes = cell->second.nodes;
        chat()->populateCellWithItem(index, index, 0, type, nodes, viewer);
        return nodes[node];
    }

    std::string chatCellText(int index, size_t node)
    {
        const std::shared_ptr<NodeBase> found = chatCellNode(index, node);
        if (!found)
            return "<no cell>";
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(found))
            return label->getText();
        if (auto lines = std::dynamic_pointer_cast<NodeTextMultiLine>(found))
            return lines->getText();
        return "<not text>";
    }

    std::shared_ptr<NodeTextEdit> editBox()
    {
        return std::dynamic_pointer_cast<NodeTextEdit>(chat()->nodeNamed("EditBox", true, nullptr));
    }

    std::vector<std::string> clanTextsSent()
    {
        std::vector<std::string> texts;
        for (const std::string& frame : socketLog->sent) {
            const size_t json = frame.find('{');
            if (frame.rfind("_", 0) != 0 || json != 11)
                continue;
            const auto parsed = nlohmann::json::parse(frame.substr(json), nullptr, false);
            if (parsed.is_object() && parsed.value("Type", "") == "ClanText")
                texts.push_back(parsed.value("Text", ""));
        }
        return texts;
    }
};

}  // namespace clan_chat_screen_test

using namespace clan_chat_screen_test;

// One section per message: "SystemText" for chatType 1, "Text" for every other value; text
// cells name the sender (the member's record, else the message's name) and the rank from the
// clan's names with the usual names behind them; system lines their own text.
TEST_F(ClanChat, EveryMessageIsOneSectionInTheCellOfItsType)
{
    const double now = serverMs();
    json messages = json::array({message("DemoTrader", "Trader", "hello owls", now - 60000),
                                 message("", "", "DemoTrader joined the clan", now - 50000, 1),
                                 message("demo-co", "DemoCo", "odd type", now - 40000, 5),
                                 message("gone-1", "Gone", "I left", now - 30000),
                                 message("demo-odd", "Odd", "strange rank", now - 20000)});
    json update = clanUpdate(R"(["Owlet", "Hunter"])",
                             R"([{"ID": "DemoTrader", "name": "DemoTrader", "clanRole": 1, "title": "Night Trader"},
                                 {"ID": "demo-co", "name": "DemoCo", "clanRole": 2},
                                 {"ID": "demo-odd", "name": "Odd", "clanRole": 7},
                                 {"ID": "me", "name": "Player", "clanRole": 0}])",
                             R"(["me", "DemoTrader"])", messages.dump());
    joinClan(ClanRole::Member, update);
    openChat();

    ASSERT_EQ(chat()->chatSections.size(), 5u);
    ASSERT_EQ(chat()->chatMessages.size(), 5u);
    const char* types[] = {"Text", "SystemText", "Text", "Text", "Text"};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chat()->chatSections[i].cellType, types[i]);
        EXPECT_EQ(chat()->chatSections[i].itemCount, 1);
    }
    // Text cells: 1 TextMessage, 2 NameField, 5 PlayerTitle, 6 RankField; system: 1 SystemMessage.
    EXPECT_EQ(chatCellText(0, 2), "DemoTrader: ") << "the member's own name";
    EXPECT_EQ(chatCellText(0, 1), "hello owls");
    EXPECT_EQ(chatCellText(0, 5), "Night Trader");
    EXPECT_EQ(chatCellText(0, 6), "Hunter");
    EXPECT_EQ(chatCellText(1, 1), "DemoTrader joined the clan");
    EXPECT_EQ(chatCellText(2, 6), "Co-Leader") << "the clan names two roles; the third reads as usual";
    EXPECT_EQ(chatCellText(3, 2), "Gone: ") << "a sender who left: the message's name";
    EXPECT_FALSE(chatCellNode(3, 6)->getRenderEnabled()) << "no rank for a sender who left";
    EXPECT_FALSE(chatCellNode(3, 5)->getRenderEnabled()) << "nor a title";
    EXPECT_TRUE(chatCellNode(0, 6)->getRenderEnabled());
    EXPECT_EQ(chatCellText(4, 6), "") << "a role outside 0-3 has no rank text";
}

// "now" while the message is under 5000 ms from the server time, either way; at 5000 ms the
// long form; a system line never reads "now".
TEST_F(ClanChat, TimeStampsReadNowWithinFiveSeconds)
{
    // An old text and an old system line, so the viewer has placed a cell of each type.
    const json old = json::array({message("DemoTrader", "DemoTrader", "old", serverMs() - 3600000),
                                  message("", "", "old line", serverMs() - 3600000, 1)});
    joinClan(ClanRole::Member, nightOwls(ClanRole::Member, old.dump()));
    openChat();
    const double now = serverMs();
    struct Case {
        double offsetMs;
        int chatType;
        const char* stamp;
    };
    const Case cases[] = {{-4999, 0, "now"}, {4999, 0, "now"}, {-5000, 0, "5 seconds ago"},
                          {-60000, 0, "1 minute ago"}, {0, 1, "0 seconds ago"}};
    for (const Case& c : cases) {
        json added = message("DemoTrader", "DemoTrader", "t", now + c.offsetMs, c.chatType);
        added["Type"] = "AddChat";
        serve(added);
    }
    ASSERT_EQ(chat()->chatMessages.size(), 7u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(cases[i].offsetMs);
        // Text cells keep the stamp at node 7, system cells at node 2.
        EXPECT_EQ(chatCellText(i + 2, cases[i].chatType == 1 ? 2 : 7), cases[i].stamp);
    }
}

// Online members first, then the higher role, then the name greater byte by byte: amy before
// Zed, Anna before Ann, an offline leader after every online member.
TEST_F(ClanChat, MembersAreListedOnlineFirstThenByRoleThenByName)
{
    joinClan(ClanRole::Member,
             clanUpdate(R"(["Member", "Officer", "Co-Leader", "Leader"])",
                        R"([{"ID": "zoe", "name": "Zoe", "clanRole": 3}, {"ID": "ann", "name": "Ann", "clanRole": 0},
                            {"ID": "zed", "name": "Zed", "clanRole": 1}, {"ID": "anna", "name": "Anna", "clanRole": 0},
                            {"ID": "amy", "name": "amy", "clanRole": 1}, {"ID": "bob", "name": "Bob", "clanRole": 0},
                            {"ID": "me", "name": "Player", "clanRole": 0}])",
                        R"(["ann", "zed", "anna", "amy", "me"])", "[]"));
    openChat();
    std::vector<std::string> order;
    for (const auto& member : chat()->sortedMembers)
        order.push_back(member->name);
    EXPECT_EQ(order, (std::vector<std::string>{"amy", "Zed", "Player", "Anna", "Ann", "Zoe", "Bob"}));
    ASSERT_EQ(chat()->memberCollectionViewer->sections.size(), 1u);
    EXPECT_EQ(chat()->memberCollectionViewer->sections[0].itemCount, 7);
}

// The box empties only once the text went out; with the connection gone the text stays and the
// player is told; each sent text also claims the chat reward while clanPayStage is 1.
TEST_F(ClanChat, TheEditBoxEmptiesOnlyWhenTheTextWasSent)
{
    joinClan(ClanRole::Member, nightOwls(ClanRole::Member));
    openChat();
    user()->clanPayStage = 1;

    editBox()->setText("");
    chat()->handleNodeActivity("sendButtonTapped", nullptr, NodeActivityData());
    EXPECT_EQ(fadingText(), "Enter a message before sending");

    editBox()->setText("  ");
    chat()->handleNodeActivity("sendButtonTapped", nullptr, NodeActivityData());
    editBox()->setText("hoot hoot");
    chat()->handleNodeActivity("sendButtonTapped", nullptr, NodeActivityData());
    EXPECT_EQ(clanTextsSent(), (std::vector<std::string>{"  ", "hoot hoot"})) << "blanks are a text";
    EXPECT_EQ(editBox()->text, "");
    ASSERT_TRUE(waitForServer());
    EXPECT_EQ(commandsNamed("ClaimClanChatReward").size(), 2u);
    EXPECT_TRUE(chat()->chatMessages.empty()) << "a sent text is listed only when the service echoes it";

    // The service drops the connection while the chat is shown; this test installs no link to
    // the search tab, so the chat stays.
    const std::string log = zptest::capturedStdout([&] { manager()->onClose(ws()); });
    EXPECT_EQ(fadingText(), "Connection to Server Lost");
    EXPECT_NE(log.find("Invalid Screen"), std::string::npos) << log;
    ASSERT_TRUE(chat()->isScreenActive());
    editBox()->setText("still here?");
    chat()->handleNodeActivity("sendButtonTapped", nullptr, NodeActivityData());
    EXPECT_EQ(fadingText(), "You are not connected to the clan server");
    EXPECT_EQ(editBox()->text, "still here?") << "kept to send again";
    EXPECT_EQ(clanTextsSent().size(), 2u);
    ASSERT_TRUE(waitForServer());
    EXPECT_EQ(commandsNamed("ClaimClanChatReward").size(), 2u) << "nothing was sent, nothing claimed";
}

// A new message appends one section and keeps the cells on screen; a removal rebuilds the list
// from the manager and jumps to the start.
TEST_F(ClanChat, AnAddedMessageAppendsInPlaceAndARemovalRebuilds)
{
    const double now = serverMs();
    json messages = json::array({message("DemoTrader", "DemoTrader", "one", now - 3000),
                                 message("DemoLeader", "DemoLeader", "two", now - 2000),
                                 message("DemoTrader", "DemoTrader", "three", now - 1000)});
    joinClan(ClanRole::Member, nightOwls(ClanRole::Member, messages.dump()));
    openChat();
    NodeCollectionViewer& viewer = *chat()->chatCollectionViewer;
    ASSERT_FALSE(viewer.activeCells.empty());
    std::map<int, std::shared_ptr<NodeBase>> roots;
    for (const auto& [index, cell] : viewer.activeCells)
        roots[index] = cell.nodes.front();

    json added = message("DemoLeader", "DemoLeader", "four", serverMs());
    added["Type"] = "AddChat";
    serve(added);
    ASSERT_EQ(chat()->chatSections.size(), 4u);
    EXPECT_EQ(chat()->chatMessages.back()->text, "four");
    EXPECT_EQ(viewer.sections.size(), 4u);
    for (const auto& [index, root] : roots) {
        ASSERT_TRUE(viewer.activeCells.count(index)) << index;
        EXPECT_EQ(viewer.activeCells.at(index).nodes.front(), root) << "cell " << index << " kept, not flushed";
    }

    json removal = json::parse(R"({"Type": "RemoveChat", "UserID": "DemoLeader"})");
    removal["DateModified"] = now - 2000;
    serve(removal);
    ASSERT_EQ(chat()->chatSections.size(), 3u);
    std::vector<std::string> texts;
    for (const auto& m : chat()->chatMessages)
        texts.push_back(m->text);
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "three", "four"}));
    EXPECT_EQ(viewer.sections.size(), 3u);
    EXPECT_EQ(viewer.pos, 0.0f);
}

// A message opens the member popup with the flag action (a sender who left as a member of no
// role); the player's own message and member say so; a system line ignores the tap. The flag
// needs both popups, whose buttons run in opposite orders.
TEST_F(ClanChat, TappingAMessageOffersToFlagIt)
{
    const double now = serverMs();
    json messages = json::array({message("gone-1", "Gone", "rude words", now - 9000),
                                 message("me", "Player", "mine", now - 8000),
                                 message("", "", "a clan line", now - 7000, 1)});
    messages[1]["User"] = player;
    joinClan(ClanRole::Member, nightOwls(ClanRole::Member, messages.dump()));
    openChat();

    chat()->itemWasTapped(2, 2, 0, chat()->chatCollectionViewer.get());
    settle();
    EXPECT_FALSE(shown("ClanMembersOptionsPopup"));
    chat()->itemWasTapped(1, 1, 0, chat()->chatCollectionViewer.get());
    EXPECT_EQ(fadingText(), "This is your profile");
    const auto& members = chat()->sortedMembers;
    const auto mine = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m->ID == player; });
    ASSERT_NE(mine, members.end());
    ZPFadingTextPopup::showText("");
    chat()->itemWasTapped(static_cast<int>(mine - members.begin()), 0, 0, chat()->memberCollectionViewer.get());
    EXPECT_EQ(fadingText(), "This is your profile");

    struct Case {
        const char* name;
        int first;
        int second;  // -1: not reached
        bool flagged;
    };
    for (const Case& c : {Case{"cancel first", 0, -1, false}, Case{"cancel second", 1, 1, false},
                          Case{"flag", 1, 0, true}}) {
        SCOPED_TRACE(c.name);
        chat()->itemWasTapped(0, 0, 0, chat()->chatCollectionViewer.get());
        settle();
        ClanMembersOptionsPopup* popup = ClanMembersOptionsPopup::screen();
        ASSERT_TRUE(shown("ClanMembersOptionsPopup"));
        EXPECT_EQ(popup->memberRole, -1);
        popup->handleNodeActivity("changeRoleButtonTapped", nullptr, NodeActivityData());
        EXPECT_EQ(popupTitle(), "FLAG GONE'S MESSAGE");
        pressPopupButton(c.first);
        if (c.second >= 0) {
            EXPECT_EQ(popupTitle(), "ARE YOU SURE?");
            pressPopupButton(c.second);
        }
        ASSERT_TRUE(waitForServer());
        settle();
        const std::vector<json> flags = commandsNamed("FlagClanChatMessage");
        ASSERT_EQ(flags.size(), c.flagged ? 1u : 0u);
        if (c.flagged) {
            EXPECT_EQ(flags[0]["otherUser"], "gone-1");
            EXPECT_EQ(flags[0]["dateModified"], now - 9000);
        }
    }
}

// The banner box: hiding asks first (the do-not-ask-again popup, key "HideNotification") and
// the check mark then shows; showing them again is at once.
TEST_F(ClanChat, TheBannerBoxHidesAfterAskingAndShowsAtOnce)
{
    joinClan(ClanRole::Member, nightOwls(ClanRole::Member));
    openChat();
    std::shared_ptr<NodeBase> mark = chat()->nodeNamed("NotificationCheckmark", true, nullptr);
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->getRenderEnabled());

    chat()->handleNodeActivity("notificationTouched", nullptr, NodeActivityData());
    settle();
    ZPDoNotAskAgainPopupScreen* ask = ZPDoNotAskAgainPopupScreen::screen();
    ASSERT_TRUE(shown("ZPDoNotAskAgainPopupScreen"));
    EXPECT_EQ(ask->askKey, "HideNotification");
    EXPECT_EQ(ask->title, "HIDE NOTIFICATIONS?");
    EXPECT_FALSE(ClanNotificationScreen::screen()->areNotificationsHidden()) << "not before the answer";
    ask->handleNodeActivity("continueButtonTapped", nullptr, NodeActivityData());
    settle();
    EXPECT_TRUE(ClanNotificationScreen::screen()->areNotificationsHidden());
    EXPECT_TRUE(mark->getRenderEnabled());

    chat()->handleNodeActivity("notificationTouched", nullptr, NodeActivityData());
    EXPECT_FALSE(ClanNotificationScreen::screen()->areNotificationsHidden());
    EXPECT_FALSE(mark->getRenderEnabled());
    settle();
    EXPECT_FALSE(shown("ZPDoNotAskAgainPopupScreen"));
}
