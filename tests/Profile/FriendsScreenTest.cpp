// The friends board over its bundled layout against the loopback game server: the own row
// alone, following by profile ID through the add-friend popup and the rebuild that the new
// "KaloFollows" row brings, the reply check, the cells' values and defaults, trading from a row
// and the invitation link.

#include "ProfileBoardsKit.h"

#include "Product/KaloServerCommand.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPString.h"
#include "Platform/Host/HostServices.h"
#include "Platform/Host/HostShell.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Profile/FriendsScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Widgets/NodeButton.h"

namespace friends_screen_test {

using profile_boards_kit::json;

// Exercises the friends board from following a player to the drawn cells. A follow sends
// "FollowUser"; the "KaloFollows" row it brings makes the board ask "GetMultipleUsers", and a
// reply that passes the check is joined with the player's own row in point order into friendsList,
// which the viewer draws by index. A follow therefore needs two rounds of waiting for the server
// and settling. Tests of the cells and of trading skip the server and replace friendsList
// themselves. The fixture empties the follows, so a test starts with the own row alone unless it
// adds others.
FriendsScreen* friends() { return FriendsScreen::screen(); }

class Friends : public profile_boards_kit::ProfileScreensScene {
protected:
    void SetUp() override
    {
        ProfileScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        // Comes after the base setup has succeeded.
        loadSocialConfiguration();
        clearTable(KaloTables::KaloFollows);
    }

    void TearDown() override
    {
        // The share sheet set by the invitation test lives in the host services, outside the
        // fixture. Resetting it here also covers a test that stopped early.
        zhost::services().shareSheet.reset();
        ProfileScreensScene::TearDown();
    }

    std::shared_ptr<NodeCollectionViewer> viewer()
    {
        return friends()->typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "test", true);
    }

    void open()
    {
        FriendsScreen::loadAndShow();
        ASSERT_TRUE(waitForServer());
        settle();
        // A failure here ends only this helper, and the calling test runs on.
        ASSERT_TRUE(shown("FriendsScreen"));
    }

    // The nodes of a drawn cell filled for row index.
    NodeVector cellFor(int index)
    {
        auto rows = viewer();
        // An empty result means that no cell is drawn, so callers check the size before they index
        // into it.
        if (!rows || rows->activeCells.empty())
            return {};
        // Each call fills the same drawn cell. The nodes of an earlier call show the new row
        // afterwards, so they must be read before the next call.
        NodeVector cell = rows->activeCells.begin()->second.nodes;
        friends()->populateCellWithItem(index, 0, index, "Friend", cell, rows.get());
        return cell;
    }

    // In board order, so the position in the result is the row index.
    std::vector<std::string> listedIDs()
    {
        std::vector<std::string> ids;
        for (const json& user : friends()->friendsList)
            ids.push_back(user.value("ID", std::string("?")));
        return ids;
    }

    // False does not mean that nothing happened: "addFriendTapped" opens the popup and
    // "inviteTapped" shares the link, and both return false.
    bool activity(const std::string& name) { return friends()->handleNodeActivity(name, nullptr, NodeActivityData()); }
};

TEST_F(Friends, WithNobodyFollowedTheOwnRowStandsAloneWithoutATradeButton)
{
    user()->points = 1234;
    FriendsScreen::loadAndShow();
    // Checked before any frame runs: with nobody followed there is no request to wait for.
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    settle();
    ASSERT_TRUE(shown("FriendsScreen"));
    EXPECT_TRUE(commandsNamed("GetMultipleUsers").empty());
    ASSERT_EQ(friends()->friendsList.size(), 1u);
    EXPECT_TRUE(friends()->friendsList[0].value("Self", false));
    EXPECT_EQ(friends()->friendsList[0].value("ID", ""), user()->getUserID());
    ASSERT_EQ(viewer()->totalItems, 1);
    const auto texts = rowTexts(*friends(), viewer(), "Friend", 0);
    EXPECT_EQ(texts.at("RankLabel"), "1st");
    EXPECT_EQ(texts.at("CPLabel"), "1,234");
    NodeVector cell = cellFor(0);
    ASSERT_EQ(cell.size(), 17u);
    // The own row's trade button is both switched off and moved 4000 to the side. It is still
    // named after its row, like the button of any other row.
    EXPECT_FALSE(cell[4]->getRenderEnabled());
    EXPECT_FLOAT_EQ(cell[4]->getTransformation().offset.x, 4000.0f);
    EXPECT_EQ(std::dynamic_pointer_cast<NodeButton>(cell[4])->getGenerateActivity(), json("TradeTapped@0"));
    EXPECT_TRUE(activity("backButtonTapped"));
    settle();
    EXPECT_FALSE(shown("FriendsScreen"));
}

TEST_F(Friends, FollowingByTypedProfileIDRebuildsTheBoardInPointOrder)
{
    // Lies between DemoTrader's 2100 and DemoLeader's 5200, so the own row has to end up in the
    // middle.
    user()->points = 3000;
    open();
    // The popup's text is upper-cased before it is sent; CANCEL sends nothing.
    ASSERT_TRUE(activity("addFriendTapped") == false);
    settle();
    ZPInputScreen* input = ZPInputScreen::screen();
    // Set by opening the popup. Calling an empty std::function would throw, so the test stops here
    // if it is missing.
    ASSERT_TRUE(input->inputCallback);
    // The first argument is the button: 0 is CANCEL and 1 confirms. The second holds the typed
    // texts.
    EXPECT_TRUE(input->inputCallback(0, {"demot1"}));
    ASSERT_TRUE(waitForServer());
    EXPECT_TRUE(commandsNamed("FollowUser").empty());
    EXPECT_TRUE(input->inputCallback(1, {"demot1"}));
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 1);
    // The first wait brings the follow's answer, and settling lets the new row start the rebuild.
    // The second wait is for the list that the rebuild asks for.
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    ASSERT_EQ(commandsNamed("FollowUser").size(), 1u);
    EXPECT_EQ(commandsNamed("FollowUser")[0].value("userFollowed", ""), "DEMOT1");
    EXPECT_EQ(messageBoxTitles(), (std::vector<std::string>{"Success"}));
    EXPECT_TRUE(FriendsScreen::isFollowingUser("DemoTrader"));

    // With false the follow succeeds without a message, which is why the titles below hold only
    // one "Success".
    FriendsScreen::followUserIfValid("DemoLeader", false);
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_TRUE(waitForServer());
    settle();
    // DemoLeader 5200, the player 3000, DemoTrader 2100.
    EXPECT_EQ(listedIDs(), (std::vector<std::string>{"DemoLeader", user()->getUserID(), "DemoTrader"}));
    ASSERT_TRUE(shown("FriendsScreen"));
    EXPECT_EQ(viewer()->totalItems, 3);
    EXPECT_EQ(rowTexts(*friends(), viewer(), "Friend", 2).at("RankLabel"), "3rd");
    EXPECT_EQ(rowTexts(*friends(), viewer(), "Friend", 2).at("UsernameLabel"), "DemoTrader");

    // Following again is refused before anything is sent.
    const size_t follows = commandsNamed("FollowUser").size();
    FriendsScreen::followUserIfValid("DemoLeader", true);
    ASSERT_TRUE(waitForServer());
    // The refusal comes from the local follow rows, so the error appears although no command went
    // out.
    EXPECT_EQ(commandsNamed("FollowUser").size(), follows);
    EXPECT_EQ(messageBoxTitles(), (std::vector<std::string>{"Success", "Error"}));
    // An unknown ID: the server refuses, the message starts with the fixed sentence.
    FriendsScreen::followUserIfValid("ZZZZZZ", true);
    ASSERT_TRUE(waitForServer());
    // The failure path has to release the spinner too, or it would stay over the board.
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    EXPECT_EQ(messageBoxTitles(), (std::vector<std::string>{"Success", "Error", "Error"}));
}

TEST_F(Friends, AReloadKeepsTheShownRowsUntilItsReplyAndDropsAnInvalidOne)
{
    // Written straight to the store, so the board has a friend without a follow command.
    put(KaloTables::KaloFollows, {{"key", "DemoTrader"}, {"userFollowed", "DemoTrader"}, {"name", "DemoTrader"}});
    open();
    ASSERT_EQ(friends()->friendsList.size(), 2u);
    // While the reload's request is out, the rows on screen still have their entries.
    friends()->reloadData();
    // Emptying the list when the request starts would leave drawn cells pointing at entries that
    // no longer exist.
    EXPECT_EQ(friends()->friendsList.size(), 2u);
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_EQ(friends()->friendsList.size(), 2u);
    // One request came from opening the board and one from the reload.
    EXPECT_EQ(commandsNamed("GetMultipleUsers").size(), 2u);
    EXPECT_EQ(viewer()->totalItems, 2);
    // A reply that fails the check leaves the own row alone.
    friends()->rebuildWithReply(json::parse(R"([{"ID": "x", "name": "No points"}])"));
    settle();
    // The reply's only entry lacks "avatar", "points" and the trade members, so it is dropped and
    // the list shrinks from two rows to the own one.
    ASSERT_EQ(friends()->friendsList.size(), 1u);
    EXPECT_TRUE(friends()->friendsList[0].value("Self", false));
    EXPECT_EQ(viewer()->totalItems, 1);
}

TEST_F(Friends, TheReplyCheckWantsAnArrayOfObjectsWithTheSixKeys)
{
    const json full = {{"ID", "a"}, {"name", "A"}, {"avatar", "x"}, {"points", 1}, {"tradeFlags", 0}, {"tradeActions", 0}};
    json lacking = full;
    lacking.erase("tradeActions");
    struct Case {
        json reply;
        bool valid;
    };
    // An empty array passes, since no entry lacks a key. One bad entry rejects the whole array,
    // and a single object fails even with all six keys because it is not in an array.
    for (const Case& c : {Case{json::array(), true}, Case{json::array({full, full}), true},
                          Case{json::array({full, lacking}), false}, Case{json::array({full, 5}), false},
                          Case{full, false}, Case{json("text"), false}}) {
        SCOPED_TRACE(c.reply.dump());
        EXPECT_EQ(FriendsScreen::isValidUserList(c.reply), c.valid);
    }
}

TEST_F(Friends, CellsReadTheirValuesWithDefaultsAndTradeButtonsNameTheirRows)
{
    open();
    // "dateModified" is in milliseconds while the manager gives seconds. Server time is used
    // because the ages on the board are measured against it.
    const double nowMs = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
    // The first row was active 30 minutes ago. The second lacks most members and has a number for
    // its avatar and text for its points. The third was active 15.5 hours ago, half an hour short
    // of the next whole hour, so the time the test takes cannot change its label.
    friends()->friendsList = json::array(
        {{{"ID", "p1"}, {"name", "Fresh"}, {"avatar", "Hydra"}, {"points", 1500000}, {"tradeFairScore", 7.5},
          {"tradePoliteScore", 7.4}, {"dateModified", nowMs - 30 * 60 * 1000.0}},
         {{"ID", "p2"}, {"name", "Bare"}, {"avatar", 7}, {"points", "many"}},
         {{"ID", "p3"}, {"name", "Idle"}, {"avatar", "Wolf"}, {"points", 10},
          {"dateModified", nowMs - 15.5 * 3600 * 1000.0}}});
    viewer()->reloadItems(false, false, true);
    frame();
    NodeVector fresh = cellFor(0);
    ASSERT_EQ(fresh.size(), 17u);
    EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(fresh[6])->getText(), "Active");
    // The second color component, 230 of 255 or about 0.902; compared with a tolerance because the
    // channel is a float.
    EXPECT_NEAR(fresh[6]->getColor().y, 230.0 / 255.0, 1e-4);
    EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(fresh[3])->getText(), "1,500,000");
    EXPECT_TRUE(fresh[4]->getRenderEnabled());
    // The button is back in place, unlike the own row's, which sits at 4000.
    EXPECT_FLOAT_EQ(fresh[4]->getTransformation().offset.x, 0.0f);
    EXPECT_EQ(std::dynamic_pointer_cast<NodeButton>(fresh[4])->getGenerateActivity(), json("TradeTapped@0"));
    // 7.5 is four full stars, 7.4 three and a half.
    std::vector<std::string> fair, polite;
    // Nodes 7 to 11 are the fairness stars and 12 to 16 the politeness stars, which is why a cell
    // needs 17 nodes.
    for (int i = 0; i < 5; ++i) {
        fair.push_back(fresh[7 + i]->getSprite());
        polite.push_back(fresh[12 + i]->getSprite());
    }
    EXPECT_EQ(fair, (std::vector<std::string>{"star", "star", "star", "star", "starOutline"}));
    EXPECT_EQ(polite, (std::vector<std::string>{"star", "star", "star", "starHalf", "starOutline"}));

    // Missing or mistyped values read as defaults: long idle, no stars, 0 CP.
    NodeVector bare = cellFor(1);
    // Without "dateModified" a player reads as idle for the longest time, not as active.
    EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(bare[6])->getText(), "Idle 4+ Days");
    EXPECT_NEAR(bare[6]->getColor().x, 0.6, 1e-4);
    EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(bare[3])->getText(), "0");
    EXPECT_EQ(bare[7]->getSprite(), "starOutline");
    NodeVector idle = cellFor(2);
    // 15.5 hours are cut to 15, not rounded to 16.
    EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(idle[6])->getText(), "Idle 15 Hours");

    // A row index beyond the list fills nothing.
    NodeVector beyond = cellFor(7);
    // The cell was last filled for row 2, so its label must still hold that row's name.
    EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(beyond[2])->getText(),
              std::dynamic_pointer_cast<NodeTextLabel>(cellFor(2)[2])->getText());
}

TEST_F(Friends, TradingFromARowChecksTheGateAndTheIndex)
{
    open();
    // One row, so index 0 alone is valid; 1 is just past the end, and "x" is reported like an
    // index out of range.
    friends()->friendsList = json::array({{{"ID", "DemoTrader"}, {"name", "DemoTrader"}, {"avatar", "Hydra"}, {"points", 2100}}});
    // Without "TradingMinCP" every player may trade; each bad index only alerts.
    for (const char* name : {"TradeTapped@1", "TradeTapped@-1", "TradeTapped@x"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(activity(name));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("Out of range index"), std::string::npos) << log;
    }
    // Taken even without an index, whereas a name the board does not know is left to others.
    EXPECT_TRUE(activity("TradeTapped"));
    EXPECT_FALSE(activity("inviteTappedNot"));
    settle();
    EXPECT_TRUE(shown("FriendsScreen"));
}

TEST_F(Friends, TheInvitationCarriesTheProfileIDInLowerCase)
{
    // Stands in for the platform's share sheet; what is shared can then be read from the journal
    // as a "share" event.
    zhost::services().shareSheet = std::make_shared<zhost::HostShell>(zhost::HostShell::Config{false, false, "", {}});
    ZPEnvironmentManager::sharedManager()->setData(std::string("https://kalovex.test/"),
                                                   KaloWebsite::kGameWebsiteBaseKey, 3);
    open();
    std::string id = ZPIdentityManager::sharedManager()->profileID();
    ASSERT_FALSE(id.empty());
    // Lowercasing works in place, so it is done on a copy and the ID itself stays as it was.
    std::string lower = id;
    ZPString::toLowercase(lower);
    EXPECT_FALSE(activity("inviteTapped"));
    const std::vector<json> shared = services.journal->events("share");
    ASSERT_EQ(shared.size(), 1u);
    // The whole event is searched as text, so the test does not depend on which member holds the
    // message. The JSON dump leaves slashes unescaped, so the link can be found as written.
    const std::string text = shared.back().dump();
    EXPECT_NE(text.find("Download and trade guns with me in Kalovex! My Profile ID is " + lower), std::string::npos) << text;
    EXPECT_NE(text.find("https://kalovex.test/invite.htm?u=" + lower), std::string::npos) << text;
    // Removed from the same level, 3, that it was set on, so that later tests do not see this base
    // address.
    ZPEnvironmentManager::sharedManager()->removeDataForKey(KaloWebsite::kGameWebsiteBaseKey, 3);
}

}  // namespace friends_screen_test
