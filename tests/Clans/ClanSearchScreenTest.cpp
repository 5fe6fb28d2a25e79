// The clan search tab over its bundled layout: the loopback game server's suggested clans and
// the player's invitations through the real clan manager, the rows, the search by tag, the
// create-clan gate and the invitation actions.

#include "ClanScreensKit.h"

#include "Product/ZPProductConfigManager.h"
#include "ClanEmblems/NodeEmblem.h"
#include "Foundation/ZPMath.h"
#include "SceneGraph/NodeTouch.h"
#include "Clans/ClanAreaSetup.h"
#include "ClanEmblems/ClanEmblemsSetup.h"
#include "Clans/ClanMenuBar.h"
#include "Clans/ClanSearchScreen.h"
#include "Clans/MyClanScreen.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Screens/ZPTutorialManager.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextEdit.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

namespace clan_search_screen_test {

using namespace zptest::clans;

// Drives the clan search screen against a loopback game server, as a player who belongs to no
// clan. SetUp takes the player out of the demo clan in the server's store and only then lets the
// clan manager load the invitations. A test next alters the manager's lists or the user if it
// needs to, calls showSearch, and acts through activity strings such as "acceptTapped@0". Outcomes
// are read from the screen's own lists and cells, from the popups, and from the commands sent to
// the server.
class ClanSearch : public ClanScreensFixture {
protected:
    void SetUp() override
    {
        ClanScreensFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be asked for here before the server and the user are touched.
        if (HasFatalFailure())
            return;
        // The result cells show emblems, as after the launch's set-up.
        ClanEmblemsSetup::install();
        // The server's store is changed before startup() asks for anything, so the replies
        // describe a player without a clan. The client's own user and manager are then emptied to
        // match.
        leaveClanOnServer();
        user()->clan = "";
        user()->points = 0;
        manager()->clearClanData();
        // The start-up loads the invitations.
        manager()->startup();
        // Tests read myInvitations and edit the manager's lists right after SetUp, so the replies
        // to startup() must have arrived by now; a late one could overwrite their edits.
        ASSERT_TRUE(waitForServer());
    }

    static ClanSearchScreen* search() { return ClanSearchScreen::screen(); }

    // The new player starts in the demo clan on the server; these tests play a player without one.
    void leaveClanOnServer()
    {
        zpgameserver::GameServerLogic& logic = server->logic();
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        // Seeding the members comes first, so that the empty membership is the last thing written
        // for the player. An empty clan key with role 0 means no clan.
        logic.withStore([&](zpgameserver::PlayerStore& store) {
            zpgameserver::clan_directory::ensureMembers(store, logic.content(), player, now);
            zpgameserver::clan_directory::setMembership(store, player, {"", 0}, now);
        });
    }

    void showSearch()
    {
        // Showing the screen can send FindClan, so the first settle lets the request go out, the
        // wait takes in the reply, and the second settle lets the screen act on it before the
        // frames run.
        search()->show();
        settle();
        ASSERT_TRUE(waitForServer());
        settle();
        frames(40);  // the viewer's reload transition
        ASSERT_TRUE(shown("ClanSearchScreen"));
    }

    // The cells in view, by the text of their name label, in flat order.
    std::vector<std::pair<std::string, NodeVector>> cells()
    {
        std::vector<std::pair<std::string, NodeVector>> found;
        if (!search()->collectionViewer)
            return found;
        for (const auto& [index, cell] : search()->collectionViewer->activeCells) {
            // A cell whose second node is no text label still gets an entry, with an empty name,
            // so positions in the result stay those of the viewer's active cells.
            auto label = cell.nodes.size() > 1 ? std::dynamic_pointer_cast<NodeTextLabel>(cell.nodes[1]) : nullptr;
            found.emplace_back(label ? label->getText() : "", cell.nodes);
        }
        return found;
    }

    // Gives the nodes of the first cell with that name, or an empty vector when none is in view;
    // callers assert that it is not empty before they index into it.
    NodeVector cellNamed(const std::string& name)
    {
        for (auto& [text, nodes] : cells())
            if (text == name)
                return nodes;
        return {};
    }

    // Text sits in three kinds of node, which are tried in turn. An index past the cell's nodes
    // throws from at(), and a node of another kind gives a marker text that shows up in the failed
    // comparison.
    static std::string labelText(const NodeVector& nodes, size_t i)
    {
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes.at(i)))
            return label->getText();
        if (auto button = std::dynamic_pointer_cast<NodeButton>(nodes.at(i)))
            return button->getText();
        if (auto multi = std::dynamic_pointer_cast<NodeTextMultiLine>(nodes.at(i)))
            return multi->getText();
        return "<not a text node>";
    }

    std::vector<std::string> sectionTitles()
    {
        std::vector<std::string> titles;
        // Titles are asked for by position, not by kind: with kinds {0, 2, 4} the sections asked
        // for are 0, 1 and 2.
        for (size_t i = 0; i < search()->sectionKinds.size(); ++i)
            titles.push_back(search()->collectionViewer->getTitleForSection(static_cast<int>(i)));
        return titles;
    }

    // Sends the activity as a tapped node would and expects the screen to claim it. A claimed
    // activity may still do nothing, as with a row index that does not exist.
    void tap(const std::string& activity)
    {
        EXPECT_TRUE(search()->handleNodeActivity(activity, nullptr, NodeActivityData())) << activity;
        settle();
    }

    void typeTag(const std::string& tag)
    {
        auto box = search()->typedNodeNamed<NodeTextEdit>("SearchBox", "test", true);
        ASSERT_NE(box, nullptr);
        box->setText(tag);
    }
};

TEST_F(ClanSearch, ShowsTheInvitationAboveTheSuggestedClansAndTheDeniedRequestBelow)
{
    // The invitation and the denied request come from the server's content through startup(),
    // before the screen has been shown at all.
    ASSERT_EQ(manager()->myInvitations.size(), 1u);
    ASSERT_EQ(manager()->myJoinRequestsDenied.size(), 1u);
    showSearch();
    ASSERT_EQ(search()->searchResults.size(), 8u) << "the content's eight clans";
    EXPECT_EQ(search()->searchResults[0].ID, "nowl-0001") << "the server's order";
    // Kind 0 is the received invitations, 2 the suggested clans and 4 the denied requests. Kinds 1
    // and 3, the sent requests and declined invitations, are missing because their lists are
    // empty.
    EXPECT_EQ(search()->sectionKinds, (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"CLAN INVITATIONS", "SUGGESTED CLANS", "DENIED REQUESTS"}));
    const std::vector<json> sent = commandsNamed("FindClan");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["area"], "global");
    // With -1 for both CP limits and no specialties the search is unfiltered, which is why all
    // eight clans come back.
    EXPECT_EQ(sent[0]["belowCP"], -1);
    EXPECT_EQ(sent[0]["aboveCP"], -1);
    EXPECT_EQ(sent[0]["specialties"], json::array());

    // The first cell is the invitation, with its three actions.
    const auto inView = cells();
    ASSERT_FALSE(inView.empty());
    EXPECT_EQ(inView[0].first, "Iron Finches");
    // Node positions depend on the kind of row: an invitation has its message at 10, its buttons
    // at 11 and 12 and its first specialty at 13, while a suggested clan has its specialties at 10
    // to 12.
    const NodeVector invite = inView[0].second;
    EXPECT_EQ(labelText(invite, 3), "1/50") << "the members of the server's table";
    EXPECT_EQ(labelText(invite, 4), ZPMath::numberTo5Digits(100) + "+");
    EXPECT_EQ(labelText(invite, 5), KaloClanManager::getOpennessText(2));
    EXPECT_EQ(labelText(invite, 10), "Join us for range practice.");
    EXPECT_EQ(labelText(invite, 11), "ACCEPT");
    EXPECT_TRUE(invite[11]->getRenderEnabled());
    EXPECT_TRUE(invite[12]->getRenderEnabled());
    // The number after "@" is the row's index in its own list, not its position in the whole
    // viewer.
    EXPECT_EQ(std::dynamic_pointer_cast<NodeButton>(invite[11])->getGenerateActivity(), "acceptTapped@0");
    EXPECT_EQ(std::dynamic_pointer_cast<NodeButton>(invite[12])->getGenerateActivity(), "declineTapped@0");
    EXPECT_EQ(std::dynamic_pointer_cast<NodeTouch>(invite[17])->getGenerateActivity(), "flagTapped@0");
    EXPECT_EQ(invite[16]->getTransformation().offset.x, 0.0f) << "the flag in place";
    EXPECT_EQ(std::dynamic_pointer_cast<NodeTouch>(invite[13])->getGenerateActivity(), "specialty@Ranges");

    // A suggested clan: members from the server's table, level badge, emblem, specialties.
    const NodeVector owls = cellNamed("Night Owls");
    ASSERT_FALSE(owls.empty());
    EXPECT_EQ(labelText(owls, 3), "2/50");
    EXPECT_EQ(labelText(owls, 4), ZPMath::numberTo5Digits(0) + "+");
    EXPECT_EQ(labelText(owls, 5), KaloClanManager::getOpennessText(0));
    const std::vector<std::string> specialties = {"Trading", "Ranges", "Collecting"};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::dynamic_pointer_cast<NodeTouch>(owls[10 + i])->getGenerateActivity(), "specialty@" + specialties[i]);
    auto emblem = std::dynamic_pointer_cast<NodeEmblem>(owls[9]);
    ASSERT_NE(emblem, nullptr);
    EXPECT_EQ(emblem->getLayerKeys(), (std::vector<std::string>{"Backing_Shield_2", "Border_Ring_1", "Icon_Owl_3"}));
}

TEST_F(ClanSearch, TheSearchRunsOnlyWhileThereAreNoResultsAndDropsThePlayersOwnClan)
{
    // Only the client's user is changed, so the server still sends eight clans and the screen
    // itself drops one, leaving seven.
    user()->clan = "redl-0003";  // in a clan the server has not heard of yet: the list leaves it out
    const std::string first = zptest::capturedStdout([&] { showSearch(); });
    EXPECT_EQ(search()->searchResults.size(), 7u);
    for (const KaloClan& clan : search()->searchResults)
        EXPECT_NE(clan.ID, "redl-0003");
    EXPECT_NE(first.find("REACHED TRIGGER: FindClan"), std::string::npos) << first;
    search()->hide();
    settle();
    // The seven results from the first showing are still held, so this showing sends no second
    // FindClan.
    const std::string again = zptest::capturedStdout([&] { showSearch(); });
    EXPECT_EQ(commandsNamed("FindClan").size(), 1u) << "the earlier results are reused";
    EXPECT_EQ(again.find("REACHED TRIGGER: FindClan"), std::string::npos) << again;
    EXPECT_EQ(search()->searchResults.size(), 7u);

    // Tapped later, the player's own clan goes to the My Clan tab rather than its page.
    ClanAreaSetup::install();
    ClanEmblemsSetup::install();
    search()->hide();
    settle();
    ClanMenuBar::openClanArea(nullptr);
    settle();
    frames(40);
    // The user changes clan after the list was filled, so the first result is now the player's own
    // clan and was not filtered out.
    user()->clan = "nowl-0001";
    // Section 1 is the suggested clans, since the invitation section comes before it, and item 0
    // in it is "nowl-0001".
    search()->itemWasTapped(0, 1, 0, search()->collectionViewer.get());
    settle();
    EXPECT_EQ(ClanMenuBar::screen()->currentTab, 1);
    EXPECT_TRUE(commandsNamed("GetClan").empty()) << "no page of another clan asked for";
}

// New copies of the manager's lists wait for the viewer's midpoint and replace all four shown
// lists in the one rebuild there.
TEST_F(ClanSearch, AnInvitationChangeReplacesTheShownListsHalfwayThroughTheTransition)
{
    showSearch();
    ASSERT_EQ(search()->receivedInvitations.size(), 1u);
    manager()->myInvitations.clear();
    // The denied request's record is reused as a sent one, so that afterwards exactly the two
    // lists that were empty are filled and the two that were filled are empty.
    manager()->myJoinRequests.push_back(manager()->myJoinRequestsDenied.at(0));
    manager()->myJoinRequestsDenied.clear();
    manager()->myInvitationsDeclined.push_back(json::parse(R"({"clanID": "hern-0004", "userID": "x"})"));
    // This only marks the lists as changed and starts the transition. The cells still on screen
    // were built from the old lists, so those must stay until the viewer rebuilds.
    search()->clanInvitationsAdded();
    EXPECT_TRUE(search()->invitationListsChanged);
    EXPECT_EQ(search()->receivedInvitations.size(), 1u) << "not before the midpoint";
    EXPECT_EQ(search()->sectionKinds, (std::vector<int>{0, 2, 4}));
    frames(40);
    EXPECT_FALSE(search()->invitationListsChanged);
    EXPECT_TRUE(search()->receivedInvitations.empty());
    EXPECT_EQ(search()->sentRequests.size(), 1u);
    EXPECT_EQ(search()->deniedInvitations.size(), 1u);
    EXPECT_TRUE(search()->deniedRequests.empty());
    EXPECT_EQ(search()->sectionKinds, (std::vector<int>{1, 2, 3}));
}

TEST_F(ClanSearch, AnEmptyListStillShowsTheSuggestedSection)
{
    manager()->myInvitations.clear();
    manager()->myJoinRequestsDenied.clear();
    search()->searchResults.clear();
    showSearch();
    // Cleared again because showing the screen with no results ran the search and filled the list.
    // Reloading the viewer directly then rebuilds the sections without another search.
    search()->searchResults.clear();
    search()->collectionViewer->reloadItems(false, false, true);
    // The suggested section stays even with no rows, whereas the other kinds appear only when
    // their list has entries.
    EXPECT_EQ(search()->sectionKinds, (std::vector<int>{2}));
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"SUGGESTED CLANS"}));
}

// A bad record leaves its cell as it was and says why; the other rows fill.
TEST_F(ClanSearch, AnInvitationThatCannotBeReadTakesTheCellExceptionPath)
{
    json bad = manager()->myInvitations.at(0);
    bad["clanName"] = "Broken Finches";
    // A string stands where a number is read, while the name remains readable; a cell filled field
    // by field would therefore already show "Broken Finches" when the read fails.
    bad["memberCount"] = "twelve";
    // Placed in front, the bad record is row 0 and the readable invitation becomes row 1, which
    // proves that filling goes on after the failure.
    manager()->myInvitations.insert(manager()->myInvitations.begin(), bad);
    const std::string log = zptest::capturedStdout([&] { showSearch(); });
    EXPECT_NE(log.find("Exception while populating cell"), std::string::npos) << log;
    EXPECT_NE(log.find("\"memberCount\" holds a string"), std::string::npos) << log;
    const auto inView = cells();
    ASSERT_GE(inView.size(), 2u);
    EXPECT_NE(inView[0].first, "Broken Finches") << "nothing half-filled";
    EXPECT_EQ(inView[1].first, "Iron Finches");
}

// One clan of the reply that cannot be read is left out and said; the others are listed, and a
// reply that is no list adds nothing.
TEST_F(ClanSearch, AFindClanReplyKeepsEveryClanThatCanBeRead)
{
    // The middle record has text for its XP and is the one to be skipped. The two around it show
    // that reading goes on past a failure.
    const json reply = json::parse(R"([{"ID": "a-1", "name": "First"}, {"ID": "b-2", "XP": "lots"},
                                       {"ID": "c-3", "name": "Third"}])");
    const std::string log = zptest::capturedStdout([&] {
        search()->takeFindClanReply(reply);
        search()->takeFindClanReply(json::parse(R"({"ID": "d-4"})"));
    });
    ASSERT_EQ(search()->searchResults.size(), 2u);
    EXPECT_EQ(search()->searchResults[0].name, "First");
    EXPECT_EQ(search()->searchResults[1].name, "Third");
    EXPECT_NE(log.find("ClanSearchScreen: a suggested clan cannot be read"), std::string::npos) << log;
    EXPECT_NE(log.find("ClanSearchScreen: the FindClan reply is not a list (an object)"), std::string::npos) << log;
}

TEST_F(ClanSearch, TheTagSearchTakesExactlyFourBytes)
{
    showSearch();
    struct Case {
        const char* tag;
        bool sent;
    };
    // The length is counted in bytes: the third tag is two accented letters of two UTF-8 bytes
    // each, so it makes four and is sent. "REDL" has to stay last, because the checks after the
    // loop look at the latest GetClan and at the page it opened.
    for (const Case& c : {Case{"RED", false}, Case{"REDLX", false}, Case{"\xC3\xA9\xC3\xA9", true}, Case{"REDL", true}}) {
        SCOPED_TRACE(c.tag);
        const size_t before = commandsNamed("GetClan").size();
        typeTag(c.tag);
        tap("searchButtonTapped");
        ASSERT_TRUE(waitForServer());
        settle();
        EXPECT_EQ(commandsNamed("GetClan").size(), before + (c.sent ? 1 : 0));
        if (!c.sent) {
            EXPECT_EQ(fadingText(), "Clan tag must be 4 characters long");
        }
    }
    EXPECT_EQ(commandsNamed("GetClan").back()["clanID"], "REDL");
    EXPECT_TRUE(shown("MyClanScreen")) << "the found clan's page";
    EXPECT_EQ(MyClanScreen::screen()->clan->name, "Red Lanterns");
    // Zero means that each request for the spinner was given back, including the one for the tag
    // that found no clan.
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
}

TEST_F(ClanSearch, TheCreateGateChecksCPBeforeTheClan)
{
    showSearch();
    // No "CPToCreateClan" in the demo configuration: -1 stops no one.
    ASSERT_EQ(ZPProductConfigManager::sharedManager()->getCPToCreateClan(), -1);
    user()->clan = kClanID;
    // The user now breaks both rules, being in a clan and below the limit, so the popup shown
    // tells which is checked first. -2 is below -1 and is refused; -1 is not below -1 and passes
    // on to the clan check.
    user()->points = -2;
    tap("createClanButtonTapped");
    EXPECT_EQ(popupTitle(), "NOT ENOUGH CP") << "CP is checked first";
    pressPopupButton(0);
    settle();
    user()->points = -1;
    tap("createClanButtonTapped");
    EXPECT_EQ(fadingText(), "You must leave your clan before creating a new one.") << "equal amounts pass";
}

TEST_F(ClanSearch, AcceptingTheInvitationJoinsTheClanAndOpensItsPage)
{
    ClanAreaSetup::install();
    ClanEmblemsSetup::install();
    ClanMenuBar::openClanArea(nullptr);
    settle();
    ASSERT_TRUE(waitForServer());
    settle();
    frames(40);
    ASSERT_EQ(ClanMenuBar::screen()->currentTab, 4);
    ASSERT_TRUE(shown("ClanSearchScreen"));
    // Installed before the invitation is accepted, since joining makes the manager open the clan's
    // chat, which should then go to this recording socket.
    zptest::RecordingClanSocket::installIn(*manager(), socketLog);
    tap("acceptTapped@0");
    EXPECT_EQ(popupTitle(), "ACCEPT INVITATION TO JOIN?");
    pressPopupButton(1);
    ASSERT_TRUE(waitForServer());
    settle();
    const std::vector<json> joins = commandsNamed("JoinClan");
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0]["clanID"], "iron-0002");
    // No code is needed, as the server lets the player into this clan on the strength of its
    // invitation.
    EXPECT_FALSE(joins[0].contains("inviteCode"));
    EXPECT_EQ(user()->clan, "iron-0002");
    ASSERT_NE(manager()->clan, nullptr);
    EXPECT_EQ(manager()->clan->name, "Iron Finches");
    EXPECT_EQ(ClanMenuBar::screen()->currentTab, 1);
    EXPECT_NE(ws(), nullptr) << "the chat connects";
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    EXPECT_TRUE(manager()->myInvitations.empty()) << "the taken invitation is gone from the server's list";
}

// Each action's popup, its answer and the command it sends; the record is the copy taken
// when the row was tapped.
TEST_F(ClanSearch, RowActionsConfirmThenSendTheirCommand)
{
    // The denied request shown as a sent request and as a declined invitation too.
    json declined = manager()->myInvitations.at(0);
    // Copies of the two records the server sent are put in the other two lists, so that all four
    // kinds of row exist and "@0" names a row for each action.
    declined["denied"] = true;
    manager()->myInvitationsDeclined.push_back(declined);
    json request = manager()->myJoinRequestsDenied.at(0);
    request["denied"] = false;
    manager()->myJoinRequests.push_back(request);
    showSearch();

    tap("declineTapped@0");
    EXPECT_EQ(popupTitle(), "DECLINE IRON FINCHES?");
    // Button 0 is the cancel of this popup and button 1 its confirmation.
    pressPopupButton(0);
    settle();
    EXPECT_TRUE(commandsNamed("DenyInvite").empty()) << "cancel sends nothing";

    tap("declineTapped@0");
    pressPopupButton(1);
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_EQ(commandsNamed("DenyInvite").size(), 1u);
    EXPECT_EQ(commandsNamed("DenyInvite")[0]["delete"], false);
    EXPECT_EQ(commandsNamed("DenyInvite")[0]["userID"], player);
    EXPECT_TRUE(manager()->myInvitations.empty());
    // The copy added by hand is gone too: the lists were loaded again after the command, and the
    // server holds just this one declined invitation.
    ASSERT_EQ(manager()->myInvitationsDeclined.size(), 1u) << "the server keeps it as declined";

    // The removal of a request the server does not hold fails, and still reloads the lists.
    search()->removeTouched("removeTapped@0");
    settle();
    EXPECT_EQ(popupTitle(), "REMOVE YOUR REQUEST?");
    // Counted while the popup is open, so that only the reload caused by the confirmation adds to
    // it.
    const size_t refreshes = commandsNamed("GetClanInvitations").size();
    pressPopupButton(1);
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_EQ(commandsNamed("DenyInvite").back()["delete"], true);
    EXPECT_EQ(commandsNamed("GetClanInvitations").size(), refreshes + 1);

    // Delete the declined invitation, asked once and then never again.
    search()->refreshInvitationLists();
    // The refreshed lists are taken over halfway through the viewer's transition; before that
    // "trashTapped@0" would still refer to the old rows.
    frames(40);
    ZPDoNotAskAgainPopupScreen::setShouldNotAskAgain("TrashClanRequestIncoming");
    const size_t denies = commandsNamed("DenyInvite").size();
    tap("trashTapped@0");
    ASSERT_TRUE(waitForServer());
    EXPECT_EQ(commandsNamed("DenyInvite").size(), denies + 1) << "no popup once silenced";
    EXPECT_EQ(commandsNamed("DenyInvite").back()["delete"], true);
}

TEST_F(ClanSearch, FlaggingNeedsBothConfirmations)
{
    showSearch();
    tap("flagTapped@0");
    EXPECT_EQ(popupTitle(), "FLAG OFFENSIVE MESSAGE");
    pressPopupButton(1);
    settle();
    EXPECT_EQ(popupTitle(), "ARE YOU SURE");
    // The buttons are the other way round in the second popup: 1 cancels and 0 confirms. Pressing
    // 1 twice therefore sends nothing, and 1 followed by 0 sends the flag.
    pressPopupButton(1);
    settle();
    EXPECT_TRUE(commandsNamed("FlagClanInvite").empty()) << "the second popup's cancel";
    tap("flagTapped@0");
    pressPopupButton(1);
    settle();
    pressPopupButton(0);
    ASSERT_TRUE(waitForServer());
    const std::vector<json> flags = commandsNamed("FlagClanInvite");
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(flags[0]["clan"], "iron-0002");
    EXPECT_EQ(flags[0]["otherUser"], player);
    EXPECT_TRUE(services.messageBox->shown.empty()) << "the server took it";
}

TEST_F(ClanSearch, RowActivitiesThatNameNoRowDoNothing)
{
    showSearch();
    // There is one invitation, so only index 0 is valid. The others are a missing, empty, too
    // large, negative, non-numeric, doubled or space-led index, and none may fall back to row 0.
    for (const char* activity : {"acceptTapped", "acceptTapped@", "acceptTapped@1", "acceptTapped@-1",
                                 "acceptTapped@x", "acceptTapped@0@0", "declineTapped@ 0", "flagTapped@99"}) {
        SCOPED_TRACE(activity);
        tap(activity);
        EXPECT_EQ(popupTitle(), "");
    }
    // An unknown activity name is not claimed, in contrast to the known names with a bad row
    // above, which are.
    EXPECT_FALSE(search()->handleNodeActivity("somethingElse", nullptr, NodeActivityData()));
}

}  // namespace clan_search_screen_test
