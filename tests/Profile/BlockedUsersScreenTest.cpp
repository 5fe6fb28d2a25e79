// The blocked users list over its bundled layout against the loopback game server: the
// players of "KaloUserBlocking" fetched with "GetMultipleUsers", an unblock removing its row once
// the server agrees, unblock activities outside the list, and the failures.

#include "Common/KaloActiveRow.h"
#include "ProfileBoardsKit.h"

#include "Product/KaloServerCommand.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Profile/BlockedUsersScreen.h"
#include "Profile/ProfileScreen.h"
#include "Widgets/NodeButton.h"

namespace blocked_users_test {

using profile_boards_kit::json;

// Seeds blocked players, opens the list and drives it by activity names, comparing the screen's
// users, the viewer's item count and the commands the server received. Opening asks for the active
// blocked players with "GetMultipleUsers", and the reply fills users, whose order is the row
// order. "UnblockTapped@<index>" picks an entry of that array and sends "SetUserBlock"; the entry
// goes once the server agrees. Each test empties the table first, and waits for the server before
// it reads a result that depends on a reply.
BlockedUsersScreen* blocked() { return BlockedUsersScreen::screen(); }

class BlockedUsers : public profile_boards_kit::ProfileScreensScene {
protected:
    std::shared_ptr<NodeCollectionViewer> viewer()
    {
        return blocked()->typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "test", true);
    }

    // Blocks through the real command, so the local row is the one the server's answer brings.
    // Both callbacks set done, which proves only that an answer came; a refused block shows up
    // later as a missing row. The callbacks refer to a local variable, hence the wait before
    // returning.
    void block(const std::string& userID)
    {
        bool done = false;
        KaloServerCommand::setUserBlock(
            userID, true, [&](const json&) { done = true; }, [&](const json&, const std::string&) { done = true; });
        ASSERT_TRUE(waitForServer());
        ASSERT_TRUE(done);
    }

    // Does not check that the list appeared, because a failed ASSERT in here would end only this
    // helper; callers check it themselves.
    void open()
    {
        BlockedUsersScreen::loadAndShow();
        ASSERT_TRUE(waitForServer());
        settle();
    }

    std::vector<std::string> listedIDs()
    {
        std::vector<std::string> ids;
        // Keeps the row order, so listed[1] is the player that "UnblockTapped@1" means. An entry
        // with neither ID member reads as "?".
        for (const json& user : blocked()->users)
            ids.push_back(user.value("ID", user.value("userID", std::string("?"))));
        return ids;
    }

    // Returns whether the screen took the activity, not whether anything was sent.
    bool activity(const std::string& name) { return blocked()->handleNodeActivity(name, nullptr, NodeActivityData()); }
};

TEST_F(BlockedUsers, WithNobodyBlockedTheListShowsAtOnceWithoutACommand)
{
    clearTable("KaloUserBlocking");
    BlockedUsersScreen::loadAndShow();
    // Read before any frame runs, so a request started by the opening would still be counted here.
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    settle();
    EXPECT_TRUE(shown("BlockedUsersScreen"));
    EXPECT_TRUE(commandsNamed("GetMultipleUsers").empty());
    ASSERT_NE(viewer(), nullptr);
    EXPECT_EQ(viewer()->totalItems, 0);
}

TEST_F(BlockedUsers, UnblockingRemovesTheRowOnceTheServerAgrees)
{
    clearTable("KaloUserBlocking");
    for (const char* user : {"DemoRival", "DemoTrader", "DemoLeader"})
        block(user);
    open();
    ASSERT_TRUE(shown("BlockedUsersScreen"));
    ASSERT_EQ(commandsNamed("GetMultipleUsers").size(), 1u);
    // The order in which the server lists the players is not assumed; later expectations are built
    // from this copy.
    const std::vector<std::string> listed = listedIDs();
    ASSERT_EQ(listed.size(), 3u);
    ASSERT_EQ(viewer()->totalItems, 3);

    // The third row's button says which row it is.
    const auto rows = viewer();
    ASSERT_FALSE(rows->activeCells.empty());
    // Borrows the first drawn cell and fills it for row 2, so the check does not depend on which
    // rows are drawn. In this cell, node 2 is the name label and node 3 the unblock button.
    NodeVector cell = rows->activeCells.begin()->second.nodes;
    blocked()->populateCellWithItem(2, 0, 2, "Friend", cell, rows.get());
    auto button = std::dynamic_pointer_cast<NodeButton>(cell[3]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getGenerateActivity(), json("UnblockTapped@2"));
    EXPECT_TRUE(button->getRenderEnabled());
    EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(cell[2])->getText(), blocked()->users[2].value("name", "?"));

    EXPECT_TRUE(activity("UnblockTapped@1"));
    // The spinner holds one request from the tap until the server's answer has been handled.
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 1);
    ASSERT_TRUE(waitForServer());
    frame();
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    const std::vector<json> sent = commandsNamed("SetUserBlock");
    ASSERT_FALSE(sent.empty());
    // The three block calls sent "SetUserBlock" as well, so only the last command belongs to the
    // tap.
    EXPECT_EQ(sent.back().value("targetUser", ""), listed[1]);
    // The default is true, so a command without "doBlock" fails the check too.
    EXPECT_EQ(sent.back().value("doBlock", true), false);
    EXPECT_EQ(listedIDs(), (std::vector<std::string>{listed[0], listed[2]})) << "the rows below move up";
    EXPECT_EQ(viewer()->totalItems, 2);

    // Index 1 now means the player first listed third, since the rows moved up. That leaves one
    // row, which index 0 then removes.
    EXPECT_TRUE(activity("UnblockTapped@1"));
    ASSERT_TRUE(waitForServer());
    EXPECT_TRUE(activity("UnblockTapped@0"));
    ASSERT_TRUE(waitForServer());
    frame();
    EXPECT_TRUE(blocked()->users.empty());
    EXPECT_EQ(viewer()->totalItems, 0) << "the only row gone leaves an empty list";
    EXPECT_TRUE(shown("BlockedUsersScreen"));
}

TEST_F(BlockedUsers, AnUnblockedPlayerIsNotListedAgainAtTheNextOpening)
{
    clearTable("KaloUserBlocking");
    for (const char* user : {"DemoRival", "DemoTrader"})
        block(user);
    open();
    const std::vector<std::string> listed = listedIDs();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(activity("UnblockTapped@0"));
    ASSERT_TRUE(waitForServer());
    frame();
    // The server's answer keeps the row, made inactive.
    const ZPRow unblocked =
        ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloUserBlocking", listed[0]);
    ASSERT_TRUE(unblocked.exists);
    EXPECT_EQ(unblocked["isActive"], "0");
    EXPECT_FALSE(isActiveSocialRow(unblocked)) << "the profile no longer counts the player";

    ASSERT_TRUE(activity("backButtonTapped"));
    settle();
    open();
    ASSERT_TRUE(shown("BlockedUsersScreen"));
    EXPECT_EQ(listedIDs(), std::vector<std::string>{listed[1]});
    // The inactive row is already left out of the request, not just hidden when the reply comes.
    EXPECT_EQ(commandsNamed("GetMultipleUsers").back().value("users", json()), json::array({listed[1]}));

    // With every row inactive the list shows at once, empty, as with no rows.
    EXPECT_TRUE(activity("UnblockTapped@0"));
    ASSERT_TRUE(waitForServer());
    ASSERT_TRUE(activity("backButtonTapped"));
    settle();
    // Earlier openings have sent this command too, so the count is compared with its value before
    // the last opening.
    const size_t asked = commandsNamed("GetMultipleUsers").size();
    BlockedUsersScreen::loadAndShow();
    settle();
    EXPECT_TRUE(shown("BlockedUsersScreen"));
    EXPECT_EQ(commandsNamed("GetMultipleUsers").size(), asked);
    EXPECT_TRUE(blocked()->users.empty());
}

TEST_F(BlockedUsers, UnblockActivitiesOutsideTheListSendNothing)
{
    clearTable("KaloUserBlocking");
    block("DemoRival");
    open();
    ASSERT_EQ(blocked()->users.size(), 1u);
    // Blocking DemoRival has already sent one of these commands.
    const size_t before = commandsNamed("SetUserBlock").size();
    struct Case {
        const char* name;
        bool outOfRange;  // "Out of range index" logged; otherwise the name is no "<text>@<index>"
    };
    // With one row only index 0 is valid, so 1 is the first index beyond the list. "x" is no
    // number yet logs the same message, while a name without exactly one "@" is dropped without
    // it.
    for (const Case& c : {Case{"UnblockTapped@5", true}, Case{"UnblockTapped@1", true}, Case{"UnblockTapped@-1", true},
                          Case{"UnblockTapped@x", true}, Case{"UnblockTapped@1@2", false}, Case{"UnblockTapped", false}}) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(activity(c.name)) << "taken whatever its index";
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.find("Out of range index") != std::string::npos, c.outOfRange) << log;
        EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    }
    // Gives a command sent by mistake time to arrive before the commands are counted.
    ASSERT_TRUE(waitForServer());
    EXPECT_EQ(commandsNamed("SetUserBlock").size(), before);
    EXPECT_FALSE(activity("somethingElse"));

    // A row the server sent without a text ID cannot be unblocked; a row marked "Self" has no
    // button to tap.
    blocked()->users = json::parse(R"([{"name": "No ID", "avatar": "Recruit"}, {"ID": "x", "name": "Me", "Self": true}])");
    // The users were replaced behind the viewer's back, so it has to be told to count and draw
    // them again.
    viewer()->reloadItems(false, false, true);
    frame();
    EXPECT_TRUE(activity("UnblockTapped@0"));
    ASSERT_TRUE(waitForServer());
    EXPECT_EQ(commandsNamed("SetUserBlock").size(), before);
    NodeVector cell = viewer()->activeCells.begin()->second.nodes;
    blocked()->populateCellWithItem(1, 0, 1, "Friend", cell, viewer().get());
    EXPECT_FALSE(cell[3]->getRenderEnabled());
    // Fills the same nodes that the "Self" row has just hidden the button in: cells are reused, so
    // filling must switch the button on again as well as off.
    blocked()->populateCellWithItem(0, 0, 0, "Friend", cell, viewer().get());
    EXPECT_TRUE(cell[3]->getRenderEnabled());
}

TEST_F(BlockedUsers, AFailedListOrUnblockShowsTheErrorAndChangesNothing)
{
    // More players than the server answers for at once.
    clearTable("KaloUserBlocking");
    // Put straight into the store, without the server. The rows have no "isActive" member and
    // still count as blocked, since the list is asked for.
    for (int i = 0; i < 101; ++i)
        put("KaloUserBlocking", {{"key", "u" + std::to_string(i)}, {"blockedUserID", "u" + std::to_string(i)}});
    BlockedUsersScreen::loadAndShow();
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_FALSE(shown("BlockedUsersScreen"));
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    EXPECT_EQ(messageBoxTitles(), (std::vector<std::string>{"Error"}));

    // An unblock the server refuses (an unknown player) keeps its row.
    clearTable("KaloUserBlocking");
    block("DemoRival");
    open();
    ASSERT_TRUE(shown("BlockedUsersScreen"));
    // The server does not know this player, so the unblock is refused while the row is on screen.
    blocked()->users = json::parse(R"([{"ID": "NoSuchPlayer", "name": "Gone", "avatar": "Recruit"}])");
    viewer()->reloadItems(false, false, true);
    EXPECT_TRUE(activity("UnblockTapped@0"));
    ASSERT_TRUE(waitForServer());
    frame();
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    EXPECT_EQ(blocked()->users.size(), 1u);
    // Titles add up over the test: the first is from the failed list, the second from the refused
    // unblock.
    EXPECT_EQ(messageBoxTitles(), (std::vector<std::string>{"Error", "Error"}));
}

}  // namespace blocked_users_test
