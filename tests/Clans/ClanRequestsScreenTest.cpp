// The clan requests screen over its bundled layout: the clan manager's lists of the player's
// clan, fed by the loopback game server, their rows and buttons, row suffixes, and the
// approve, deny, remove, delete and flag actions against the server.

#include "ClanScreensKit.h"

#include "Clans/ClanRequestsScreen.h"
#include "Foundation/ZPMath.h"
#include "Profile/ProfileSetup.h"
#include "SceneGraph/NodeTouch.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextMultiLine.h"

namespace clan_requests_screen_test {

using namespace zptest::clans;

// Node positions of an "Incoming" cell.
constexpr size_t kUsername = 1;
// These positions follow the order of the nodes in the bundled cell layout, so adding or moving a
// node there shifts them. The helpers text() and activity() use at(), which throws for a position
// past the end, while the tests' direct cell[...] access does no such check.
constexpr size_t kCPLabel = 5;
constexpr size_t kProfileTouch = 8;
constexpr size_t kFlagTouch = 9;
constexpr size_t kTrades = 10;
constexpr size_t kAccept = 13;
constexpr size_t kDeny = 14;
constexpr size_t kFlagIcon = 15;
// The first fairness star. The others follow it directly, so kFStar1 + 1 is the second star and
// kFStar1 + 2 the third.
constexpr size_t kFStar1 = 16;

// Starts each test with the player as leader (role 3) of the demo clan, connected to the chat
// service that the test plays. Tests then replace the manager's public lists directly and let the
// screen read them.
class ClanRequests : public ClanScreensFixture {
protected:
    void SetUp() override
    {
        ClanScreensFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // joinClan would run without a registered player or a server.
        if (HasFatalFailure())
            return;
        joinClan(3, nightOwls(3));
    }

    static ClanRequestsScreen* requests() { return ClanRequestsScreen::screen(); }

    // A row of another player, as the clan's lists keep them.
    json playerRecord(const std::string& userID, const std::string& name, const std::string& sentBy)
    {
        // The fixed values are the ones the cell checks rely on: 7 trades, 1200 points and a
        // fairness of 3.6. A test that needs something else changes the returned copy.
        json record = json::parse(R"({"clanID": "nowl-0001", "clanToUser": true, "denied": false, "avatar": "Colts",
            "banner": "StarterGrey", "title": "Rookie", "points": 1200, "skill": 900, "stars": 2, "tradeCount": 7,
            "tradeFairScore": 3.6, "tradePoliteScore": 4.5, "dateModified": 1746057600000, "message": "Hello"})");
        record["userID"] = userID;
        record["name"] = name;
        // The player's ID is known only once the server has registered him, so tests write "me"
        // and the real ID is put in here.
        record["sentByUserID"] = sentBy == "me" ? json(player) : json(sentBy);
        return record;
    }

    // The ASSERT ends only this helper. A calling test carries on after a failure here, and its
    // later checks then fail too.
    void showRequests()
    {
        requests()->show();
        settle();
        ASSERT_TRUE(shown("ClanRequestsScreen"));
    }

    // Takes a snapshot of the cells that are active now, in the order of the viewer's activeCells.
    // The node lists are copied, so call it again after the screen has been refilled. A missing
    // viewer gives an empty result.
    std::vector<NodeVector> cellsInView()
    {
        std::vector<NodeVector> found;
        auto viewer = requests()->typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "test", true);
        if (viewer)
            for (const auto& [index, cell] : viewer->activeCells)
                found.push_back(cell.nodes);
        return found;
    }

    // Asks for one title per entry of rowTypes. The argument is the section's place on screen, not
    // its row type: when rowTypes is {1}, section 0 is titled "MY SENT INVITATIONS".
    std::vector<std::string> titles()
    {
        std::vector<std::string> found;
        auto viewer = requests()->typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "test", true);
        for (size_t i = 0; viewer && i < requests()->rowTypes.size(); ++i)
            found.push_back(viewer->getTitleForSection(static_cast<int>(i)));
        return found;
    }

    static std::string text(const NodeVector& nodes, size_t i)
    {
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes.at(i)))
            return label->getText();
        if (auto button = std::dynamic_pointer_cast<NodeButton>(nodes.at(i)))
            return button->getText();
        // A marker instead of an empty text, so a wrong node position can't pass for an empty
        // label.
        return "<not a text node>";
    }

    // Tells two cases apart: a button or touch node whose activity is not a string gives "", while
    // a node of another kind gives "<no activity>".
    static std::string activity(const NodeVector& nodes, size_t i)
    {
        if (auto button = std::dynamic_pointer_cast<NodeButton>(nodes.at(i)))
            return button->getGenerateActivity().is_string() ? button->getGenerateActivity().get<std::string>() : "";
        if (auto touch = std::dynamic_pointer_cast<NodeTouch>(nodes.at(i)))
            return touch->getGenerateActivity().is_string() ? touch->getGenerateActivity().get<std::string>() : "";
        return "<no activity>";
    }

    // Hands the activity straight to the screen's handler, with no touch position or visibility
    // involved, so it works for a row that is not drawn and for a suffix that names no row. The
    // handler must still report the activity as handled, even when it then does nothing.
    void tap(const std::string& name)
    {
        EXPECT_TRUE(requests()->handleNodeActivity(name, nullptr, NodeActivityData())) << name;
        settle();
    }
};

TEST_F(ClanRequests, AnEmptyScreenShowsOnlyTheRequestsTitleAndOnlyOwnSentInvitationsAreListed)
{
    // The server's demo request would otherwise fill the requests section.
    manager()->clanJoinRequests.clear();
    // One invitation sent by another member, one by the player and one with no sender at all. Only
    // the second can count as his own, and the next line spoils its sender for the first half of
    // the test.
    manager()->clanInvitesSent = {playerRecord("p1", "Other's pick", "DemoLeader"), playerRecord("p2", "Mine", "me"),
                                  json::parse(R"({"userID": "p3", "clanID": "nowl-0001"})")};
    manager()->clanInvitesSent[1]["sentByUserID"] = json::array({player});  // not the player's ID as a text
    showRequests();
    // With no rows in any list, the requests section is still there, so the screen shows a title
    // and not a blank page.
    EXPECT_EQ(requests()->rowTypes, (std::vector<uint32_t>{0}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"REQUESTS TO JOIN"}));
    EXPECT_TRUE(cellsInView().empty());
    // The title drawn in its cell.
    auto viewer = requests()->typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "test", true);
    ASSERT_EQ(viewer->activeTitles.size(), 1u);
    auto drawn = std::dynamic_pointer_cast<NodeTextLabel>(
        viewer->activeTitles.begin()->second.nodes.front()->getFirstDescendantMatching("", "", "", "TitleLabel", "", ""));
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->getText(), "REQUESTS TO JOIN");

    // With the sender a text again, the invitation is listed. The requests section, still empty,
    // now gives way, since another section has rows.
    manager()->clanInvitesSent[1]["sentByUserID"] = player;
    requests()->clanInvitationsAdded();
    frame();
    EXPECT_EQ(requests()->rowTypes, (std::vector<uint32_t>{1}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"MY SENT INVITATIONS"}));
    ASSERT_EQ(requests()->mySentInvitations.size(), 1u);
    EXPECT_EQ(requests()->mySentInvitations[0]["name"], "Mine");
}

TEST_F(ClanRequests, EachRowTypeOffersItsOwnButtons)
{
    // The first cell below is this request, so the test stops here if the server did not provide
    // it.
    ASSERT_EQ(manager()->clanJoinRequests.size(), 1u) << "the server's demo request to join";
    manager()->clanInvitesSent = {playerRecord("p2", "Invited", "me")};
    manager()->clanJoinRequestsDenied = {playerRecord("p3", "Refused", "p3")};
    manager()->clanInvitesDeclined = {playerRecord("p4", "Declined", "me")};
    showRequests();
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"REQUESTS TO JOIN", "MY SENT INVITATIONS", "DENIED REQUESTS", "DENIED INVITES"}));
    const std::vector<NodeVector> cells = cellsInView();
    ASSERT_EQ(cells.size(), 4u);
    struct Case {
        const char* name;
        const char* accept;  // "" for hidden
        const char* acceptActivity;
        bool deny;
        float flagOffset;
    };
    // Requests can be approved or denied, sent invitations and denied requests use the accept
    // button for removal, and declined invitations have neither button. An x offset of 10000 moves
    // the flag icon out of view.
    const Case cases[] = {
        {"Rook Ellery", "APPROVE", "approveTapped@0_0", true, 0.0f},
        {"Invited", "REMOVE", "removeTapped@1_0", false, 10000.0f},
        {"Refused", "REMOVE", "trashTapped@2_0", false, 10000.0f},
        {"Declined", "", "", false, 10000.0f},
    };
    // All four lists hold exactly one row, so here section, row type and cell index are the same
    // number, and the suffix of cell i is i_0. With an empty list in between, they would differ.
    for (size_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const NodeVector& cell = cells[i];
        const std::string suffix = std::to_string(i) + "_0";
        EXPECT_EQ(text(cell, kUsername), c.name);
        EXPECT_EQ(cell[kAccept]->getRenderEnabled(), *c.accept != '\0');
        if (*c.accept) {
            EXPECT_EQ(text(cell, kAccept), c.accept);
            EXPECT_EQ(activity(cell, kAccept), c.acceptActivity);
        }
        EXPECT_EQ(cell[kDeny]->getRenderEnabled(), c.deny);
        if (c.deny) {
            EXPECT_EQ(activity(cell, kDeny), "denyTapped@" + suffix);
        }
        EXPECT_EQ(cell[kFlagIcon]->getTransformation().offset.x, c.flagOffset);
        // The touch node keeps its activity even on the rows whose flag icon has been moved away.
        EXPECT_EQ(activity(cell, kFlagTouch), "flagTapped@" + suffix) << "every row can be flagged";
        EXPECT_EQ(activity(cell, kProfileTouch), "profileTapped@" + suffix);
    }
    EXPECT_EQ(text(cells[1], kTrades), "7");
    EXPECT_EQ(text(cells[1], kCPLabel), ZPMath::numberTo5Digits(1200));
    // A fairness of 3.6 rounds to 4 half stars: two full stars, then outlines.
    EXPECT_EQ(cells[1][kFStar1 + 1]->getSprite(), "star");
    EXPECT_EQ(cells[1][kFStar1 + 2]->getSprite(), "starOutline");
}

TEST_F(ClanRequests, RowSuffixesNameTheRowByTypeAndIndex)
{
    // Sent invitations stay empty, so the denied request is drawn in the second section while its
    // suffix is still 2_0: the first number is the row type, not the section.
    manager()->clanJoinRequests = {playerRecord("r0", "R0", "r0"), playerRecord("r1", "R1", "r1"),
                                   playerRecord("r2", "R2", "r2")};
    manager()->clanJoinRequestsDenied = {playerRecord("d0", "D0", "d0")};
    showRequests();
    struct Case {
        const char* suffix;
        const char* userID;  // "" for none
        const char* alert;
    };
    // Three outcomes: a well-formed suffix within its list gives the row, a well-formed one
    // outside it gives the index message, and anything that is not exactly two whole numbers gives
    // the parse message. So 0_-1 parses and then fails on its index, while 0_1x does not parse at
    // all.
    const Case cases[] = {
        {"0_2", "r2", ""},       {"2_0", "d0", ""},        {"7_1", "r1", ""} /* any other type: requests */,
        {"0_3", "", "Invalid index on row parse"},         {"0_-1", "", "Invalid index on row parse"},
        {"1_0", "", "Invalid index on row parse"},         {"0", "", "Row suffix parse error"},
        {"0_1_2", "", "Row suffix parse error"},           {"x_0", "", "Row suffix parse error"},
        {"0_1x", "", "Row suffix parse error"},            {"", "", "Row suffix parse error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        std::shared_ptr<const json> row;
        // A bad suffix yields a null row and a message on standard output, so both are captured
        // from the same call.
        const std::string log = zptest::capturedStdout([&] { row = requests()->rowForSuffix(c.suffix); });
        if (*c.userID) {
            ASSERT_NE(row, nullptr);
            EXPECT_EQ((*row)["userID"], c.userID);
        } else {
            EXPECT_EQ(row, nullptr);
            EXPECT_NE(log.find(c.alert), std::string::npos) << log;
        }
    }
    tap("denyTapped@0_2");
    EXPECT_EQ(popupTitle(), "DENY R2?") << "the third request, whatever sections come first";
    // Button 0 cancels this popup, so the denial is not sent.
    pressPopupButton(0);
    settle();
    // The row's player goes to the game's profile screen, which asks the server for him (a
    // player the server does not know: its refusal closes the profile again).
    ProfileSetup::install();
    tap("profileTapped@2_0");
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_EQ(commandsNamed("GetUsersProfile").size(), 1u);
    EXPECT_EQ(commandsNamed("GetUsersProfile")[0]["otherUser"], "d0");
    EXPECT_FALSE(shown("ProfileScreen"));
    services.messageBox->shown.clear();
    tap("approveTapped");
    EXPECT_EQ(popupTitle(), "") << "no suffix, no popup";
    // Index 9 is past the three requests, so there is no row to ask about and no popup opens.
    tap("approveTapped@0_9");
    EXPECT_EQ(popupTitle(), "");
}

// The server refuses approval below the configured role; the refusal is the "ERROR" message.
TEST_F(ClanRequests, ApprovalBelowTheRoleShowsTheServersRefusalAndTheLeaderAddsThePlayer)
{
    // Only the server's record changes. The client still holds role 3 from joinClan, so the screen
    // lets the approval through and the refusal has to come from the server.
    setServerRole(player, 1);
    showRequests();
    tap("approveTapped@0_0");
    EXPECT_EQ(popupTitle(), "APPROVE ROOK ELLERY TO JOIN?");
    pressPopupButton(0);
    settle();
    EXPECT_TRUE(commandsNamed("ApproveRequestToJoinClan").empty()) << "cancel sends nothing";

    tap("approveTapped@0_0");
    pressPopupButton(1);
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_EQ(commandsNamed("ApproveRequestToJoinClan").size(), 1u);
    EXPECT_EQ(commandsNamed("ApproveRequestToJoinClan")[0]["userID"], "DemoRecruit");
    EXPECT_EQ(messageBoxTitles(), (std::vector<std::string>{"ERROR"}));
    EXPECT_EQ(services.messageBox->shown.back().message.value_or(""), "Error: Insufficient rank");
    // The refused command must also give back its spinner request, or the count would stay above
    // 0.
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);

    setServerRole(player, 3);
    tap("approveTapped@0_0");
    pressPopupButton(1);
    ASSERT_TRUE(waitForServer());
    // The recorded message boxes are not cleared between the two attempts, so one entry means that
    // only the first attempt was refused.
    EXPECT_EQ(messageBoxTitles().size(), 1u) << "no second error";
    bool member = false;
    // Membership is read from the server's own store, which proves that the approval took effect
    // there and not just on the screen. The result is copied out so that it can be checked after
    // the callback.
    server->logic().withStore([&](zpgameserver::PlayerStore& store) {
        const auto membership = zpgameserver::clan_directory::membershipOf(store, "DemoRecruit");
        member = membership && membership->clan == kClanID;
    });
    EXPECT_TRUE(member);
}

TEST_F(ClanRequests, DenyRemoveAndDeleteSendDenyInviteOnTheirCopyOfTheRow)
{
    manager()->clanInvitesSent = {playerRecord("p2", "Invited", "me")};
    manager()->clanJoinRequestsDenied = {playerRecord("p3", "Refused", "p3")};
    showRequests();

    tap("denyTapped@0_0");
    // The lists change while the popup is open: it still acts on the row that was tapped.
    manager()->clanJoinRequests.insert(manager()->clanJoinRequests.begin(), playerRecord("p9", "Newcomer", "p9"));
    requests()->clanInvitationsAdded();
    pressPopupButton(1);
    ASSERT_TRUE(waitForServer());
    const std::vector<json> denies = commandsNamed("DenyInvite");
    ASSERT_EQ(denies.size(), 1u);
    EXPECT_EQ(denies[0]["userID"], "DemoRecruit");
    EXPECT_EQ(denies[0]["clanID"], kClanID);
    // All three actions send the same command. Denying a request passes delete as false, while
    // removing an invitation and trashing a denied request pass true.
    EXPECT_EQ(denies[0]["delete"], false);

    tap("removeTapped@1_0");
    EXPECT_EQ(popupTitle(), "REMOVE INVITATION TO INVITED?");
    pressPopupButton(1);
    ASSERT_TRUE(waitForServer());
    EXPECT_EQ(commandsNamed("DenyInvite").back()["userID"], "p2");
    EXPECT_EQ(commandsNamed("DenyInvite").back()["delete"], true);
    // A single error in the list also shows that the earlier denial of DemoRecruit was accepted.
    EXPECT_EQ(messageBoxTitles(), (std::vector<std::string>{"ERROR"})) << "the server holds no such invitation";

    // Silences the trash confirmation, so the tap below sends the command at once with no button
    // to press.
    ZPDoNotAskAgainPopupScreen::setShouldNotAskAgain("TrashClanRequest");
    // Counting first ties the new command to this tap, as the deny and the removal have already
    // sent theirs.
    const size_t before = commandsNamed("DenyInvite").size();
    tap("trashTapped@2_0");
    ASSERT_TRUE(waitForServer());
    ASSERT_EQ(commandsNamed("DenyInvite").size(), before + 1) << "no popup once silenced";
    EXPECT_EQ(commandsNamed("DenyInvite").back()["userID"], "p3");
    EXPECT_EQ(commandsNamed("DenyInvite").back()["delete"], true);
}

TEST_F(ClanRequests, FlagSendsOnlyAfterBothPopupsAndABadRecordLeavesItsCell)
{
    showRequests();
    tap("flagTapped@0_0");
    EXPECT_EQ(popupTitle(), "FLAG OFFENSIVE MESSAGE");
    // Button 1 moves on from the first popup, but in the second one the confirming button is 0.
    // Swapping them would end the flow without a command.
    pressPopupButton(1);
    settle();
    EXPECT_EQ(popupTitle(), "ARE YOU SURE");
    pressPopupButton(0);
    ASSERT_TRUE(waitForServer());
    const std::vector<json> flags = commandsNamed("FlagClanInvite");
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(flags[0]["clan"], kClanID);
    EXPECT_EQ(flags[0]["otherUser"], "DemoRecruit");
    EXPECT_TRUE(messageBoxTitles().empty());

    // The screen is closed first, so that showing it again fills its cells from the changed list,
    // inside the output capture.
    requests()->hide();
    settle();
    json bad = playerRecord("p5", "Broken Row", "p5");
    // A text where the cell needs a number makes filling this one row fail.
    bad["tradeFairScore"] = "high";
    manager()->clanJoinRequests.insert(manager()->clanJoinRequests.begin(), bad);
    const std::string log = zptest::capturedStdout([&] { showRequests(); });
    EXPECT_NE(log.find("Exception while populating cell"), std::string::npos) << log;
    const std::vector<NodeVector> cells = cellsInView();
    // The failed row keeps its place, so the list still has two cells and the good record is found
    // at index 1, filled as usual.
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_NE(text(cells[0], kUsername), "Broken Row");
    EXPECT_EQ(text(cells[1], kUsername), "Rook Ellery");
}

}  // namespace clan_requests_screen_test
