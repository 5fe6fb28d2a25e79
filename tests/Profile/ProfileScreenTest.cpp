// The profile screen over its bundled layout on the headless surface, with the real screen
// manager and transitions, object store and collection viewer, and the game's command queue
// against the loopback game server (a new player registered there, whose record, content rows
// and follows the test fetches as the start-up does).

#include <algorithm>

#include "../Store/StoreScreensKit.h"

#include "App/KaloLifecycleSetup.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanManager.h"
#include "Contests/GenericContestEntryCarouselScreen.h"
#include "Contests/NodeContestEntryCarousel.h"
#include "Widgets/CarouselItem.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPServerCommand.h"
#include "Networking/ZPUserObject.h"
#include "Profile/ProfileScreen.h"
#include "SceneGraph/NodeTouch.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "TextShape.h"
#include "Widgets/NodeTextEdit.h"

namespace profile_screen_test {

using namespace store_screens_kit;

// Drives the one ProfileScreen reached through screen(), after loading a fresh player's data from
// the loopback server. Tests open a profile with push(), send activities with act() or
// actAndSettle(), then compare the screen's stacks and nodes with the commands sent and the rows
// stored. The helpers that wait first let the command queue empty and the spinner leave, so the
// checks after them read a finished state.
class ProfileScreenTest : public StoreScreensScene {
protected:
    void SetUp() override
    {
        StoreScreensScene::SetUp();
        // A fatal failure in the base SetUp returns from the base function alone, so it has to be
        // asked for here before the commands below use what the base prepared.
        if (HasFatalFailure())
            return;
        // The shipped word lists, which the bundle of layouts leaves out.
        for (const char* list : {"ProfanityWordList_EN.txt", "ProfanityScanList_EN.txt", "ProfanityWhiteList_EN.txt"})
            zptest::resourcepackage::copyFromBuiltBundle(bundleDir, list);
        // The callbacks do nothing. Whether the loading worked is judged further down, by the
        // DemoTrader row it must have left in the store.
        ZPServerCommand::getUserDataWithSuccess([](const json&) {}, [](const json&, const std::string&) {});
        ZPServerCommand::syncAllTableTimesWithSuccess([](const json&) {}, [](const json&, const std::string&) {});
        ZPProductCommandQueueBase::sharedManager()->addCommandBatch(
            std::make_shared<ZPServerCommandBatch>(KaloLifecycleSetup::startupCommands(), 3));
        ASSERT_TRUE(waitUntilIdle());
        // This is also a precondition of the tests that open DemoTrader through the first follows
        // row or expect UNFRIEND on his profile.
        ASSERT_TRUE(row("KaloFollows", "DemoTrader").exists);
        // messages() is compared as a whole list, so anything shown while starting up would
        // otherwise count against the test.
        services.messageBox->shown.clear();
    }
    // The profile stacks and the clan record hang on objects reached through static accessors.
    // They are emptied here so that one test's open profiles, or a clan set by the invitation
    // tests, do not reach the next test in the same process.
    void TearDown() override
    {
        profile()->clearStacks();
        KaloClanManager::sharedManager()->clan.reset();
        StoreScreensScene::TearDown();
    }

    static ProfileScreen* profile() { return ProfileScreen::screen(); }
    // A name that is not on the screen gives null, which is how the missing ID field of another
    // player's profile is recognised. Lines that dereference the result directly presuppose that
    // the node exists.
    std::shared_ptr<NodeBase> node(const std::string& name) { return profile()->nodeNamed(name, false, nullptr); }
    std::string text(const std::string& name) { return textNamed(profile(), name); }
    // Pushes and lets the command, the transitions and the next-frame showing run.
    void push(const std::string& user)
    {
        // A failed wait ends this helper but not the test that called it, which goes on with its
        // next line. A first failure here can therefore be followed by others that merely result
        // from it.
        ProfileScreen::pushUser(user);
        ASSERT_TRUE(waitUntilIdle());
        untilSpinnerGone();
        settle();
        frames(3);
        settle();
    }
    // The result does not tell whether the touch had an effect: blockButtonTapped gives false
    // although its question opens, and touchedUser_x gives true although nothing is sent.
    bool act(const std::string& name) { return activity(profile(), name); }
    // Drops the activity's result and then waits in the same order as push(), for activities that
    // send commands, change screens or rebuild the profile.
    void actAndSettle(const std::string& name)
    {
        act(name);
        ASSERT_TRUE(waitUntilIdle());
        untilSpinnerGone();
        settle();
        frames(3);
        settle();
    }
    // The follows rows: the activity of each touch and its place below the list's top, in
    // hundredths of the list's height, in row order.
    std::vector<std::pair<std::string, int>> followRows()
    {
        std::vector<std::pair<std::string, int>> rows;
        const auto scroller = node("FollowingScroller");
        // Without a scroller the result is empty, just as it is for a player who follows nobody.
        if (!scroller)
            return rows;
        const float height = scroller->getSpriteSize().height;
        for (const auto& found : profile()->allNodesNamed("TouchNode")) {
            const auto touch = std::dynamic_pointer_cast<NodeTouch>(found);
            // Skips a node that is no NodeTouch, and a list without height, by which the position
            // below could not be divided.
            if (!touch || height <= 0)
                continue;
            const float y = touch->getTransformation().position.y;
            // Positions are from the list's centre, half its height below the top.
            rows.emplace_back(touch->getGenerateActivity().dump(), 50 - static_cast<int>(std::lround(y * 100.0f / height)));
        }
        return rows;
    }
    // Star nodes are numbered from 1, so the prefix FStar reads FStar1 to FStar5, left to right as
    // the expected lists are written. All five must exist in the layout.
    std::vector<std::string> starSprites(const std::string& prefix)
    {
        std::vector<std::string> sprites;
        for (int i = 1; i <= 5; ++i)
            sprites.push_back(node(prefix + std::to_string(i))->getSprite());
        return sprites;
    }
    // Gives an empty text when no popup is up, so a comparison with a title checks both that the
    // popup is shown and which question it asks.
    std::string popupTitle()
    {
        return shown("ZPEasyPopupScreen") ? textNamed(ZPEasyPopupScreen::screen(), "TitleLabel") : "";
    }
    // Presses the popup's button of that index once it takes input, and lets it leave.
    void answerPopup(int index)
    {
        ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
        for (int i = 0; i < 120 && !popup->readyForInput; ++i)
            frame();
        ASSERT_TRUE(popup->readyForInput);
        const std::shared_ptr<NodeBase> button = popup->nodeNamed("PopupButton" + std::to_string(index), false, nullptr);
        ASSERT_NE(button, nullptr);
        // Taken before the press, because a follow-up question appears in the same screen object
        // and can then be told apart by its title alone.
        const std::string answered = popupTitle();
        popup->handleNodeActivity("ButtonPressed", button, NodeActivityData());
        // Until it has left, or a next question has taken its place.
        for (int i = 0; i < 120 && shown("ZPEasyPopupScreen") && popupTitle() == answered; ++i)
            frame();
        ASSERT_TRUE(waitUntilIdle());
        untilSpinnerGone();
        settle();
    }
    // Joins each message as "title: text", with a missing part left empty. A box titled Error
    // whose text is "Error: User not found" therefore reads "Error: Error: User not found".
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& shownMessage : services.messageBox->shown)
            texts.push_back(shownMessage.title.value_or("") + ": " + shownMessage.message.value_or(""));
        return texts;
    }
};

TEST_F(ProfileScreenTest, TheOwnProfileNeedsNoCommandAndStacksLikeAnyOther)
{
    // Cleared before the push because the label is filled when the profile is shown. An empty name
    // must appear as the placeholder.
    ZPProductUserManager::sharedManager()->name = "";
    push("me");
    EXPECT_TRUE(shown("ProfileScreen"));
    EXPECT_TRUE(sent("GetUsersProfile").empty());
    EXPECT_EQ(profile()->userIdStack, std::vector<std::string>{"me"});
    EXPECT_EQ(text("UsernameLabel"), "(No Name)");
    EXPECT_EQ(text("ProfileIDLabel"), "Profile ID: " + ZPIdentityManager::sharedManager()->profileID());
    EXPECT_FALSE(node("FlagIcon")->getRenderEnabled());
    // The same button invites another player to the clan and, on the own profile, leads to the
    // blocked users, so its text tells which role it has.
    EXPECT_EQ(textNamed(profile(), "InviteToClanButton"), "VIEW BLOCKED USERS");
    // Parts that do not belong to this kind of profile are moved far aside by their x offset, so
    // the offset is checked here and not the render flag. The two designs boxes swap places this
    // way between the own profile and another player's.
    EXPECT_EQ(node("FollowButton")->getTransformation().offset.x, 5000.0f);
    EXPECT_EQ(node("DesignsBox_OtherUser")->getTransformation().offset.x, 100000.0f);
    EXPECT_EQ(node("DesignsBox")->getTransformation().offset.x, 0.0f);
    // The own follows start 16 % down, 9 % apart, in the table's order.
    using Rows = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(followRows(), (Rows{{"\"touchedUser_0\"", 16}, {"\"touchedUser_1\"", 25}}));
    // The number in touchedUser_N is an index into this list, so its order must match the rows:
    // touchedUser_1 opens DemoLeader.
    EXPECT_EQ(profile()->followedUserIds, (std::vector<std::string>{"DemoTrader", "DemoLeader"}));

    // The player's own user ID is the own profile too; back from the second shows the first.
    push(ZPIdentityManager::sharedManager()->currentUser->UserID);
    // The real user ID is stored as "me". Both entries are therefore equal, and the second push
    // needs no request either.
    EXPECT_EQ(profile()->userIdStack, (std::vector<std::string>{"me", "me"}));
    EXPECT_TRUE(sent("GetUsersProfile").empty());
    // Back takes one entry off the stack and shows the one below. When the last entry goes, the
    // screen closes.
    actAndSettle("backButtonTapped");
    EXPECT_EQ(profile()->userIdStack, std::vector<std::string>{"me"});
    EXPECT_TRUE(shown("ProfileScreen"));
    actAndSettle("backButtonTapped");
    EXPECT_TRUE(profile()->userIdStack.empty());
    EXPECT_FALSE(shown("ProfileScreen"));
}

TEST_F(ProfileScreenTest, AnotherPlayersProfileFromTheServer)
{
    push("me");
    act("touchedUser_0");
    ASSERT_TRUE(waitUntilIdle());
    untilSpinnerGone();
    settle();
    frames(3);
    ASSERT_EQ(sent("GetUsersProfile").size(), 1u);
    EXPECT_EQ(sent("GetUsersProfile")[0]["otherUser"], "DemoTrader");
    EXPECT_EQ(profile()->userIdStack, (std::vector<std::string>{"me", "DemoTrader"}));
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_EQ(text("UsernameLabel"), "DemoTrader");
    EXPECT_EQ(profile()->currentUserName, "DemoTrader");
    EXPECT_EQ(node("TeamIcon")->getSprite(), "kraken_patch");
    const zcore::Vec4 starColour = node("StarsIcon1")->getColor();
    EXPECT_NEAR(starColour.z, 0.95f, 1e-5);
    // 7.4 half stars round to 7: three full, one half, one outline; 10 is five full.
    EXPECT_EQ(starSprites("FStar"), (std::vector<std::string>{"star", "star", "star", "starHalf", "starOutline"}));
    EXPECT_EQ(starSprites("PStar"), std::vector<std::string>(5, "star"));
    EXPECT_EQ(text("ClanNameLabel"), "Night Owls");
    EXPECT_EQ(text("ClanTagLabel"), "[NOWL]");
    // The member count comes from the server's content, so its form is checked and the number left
    // open.
    EXPECT_TRUE(zptest::matchesShape(text("ClanMembersCountLabel"), "{digits}/50")) << text("ClanMembersCountLabel");
    EXPECT_TRUE(node("FlagIcon")->getRenderEnabled());
    EXPECT_EQ(textNamed(profile(), "FollowButton"), "UNFRIEND");
    EXPECT_EQ(textNamed(profile(), "BlockButton"), "BLOCK");
    // The field for typing a profile ID belongs to the own profile, whose list also starts lower,
    // at 16 % against 9 % here.
    EXPECT_FALSE(node("FollowingEnterID"));
    EXPECT_EQ(node("DesignsBox")->getTransformation().offset.x, 100000.0f);
    EXPECT_EQ(node("AllowInviteBox")->getTransformation().offset.x, 10000.0f);
    // Another player's follows start 9 % down.
    ASSERT_FALSE(followRows().empty());
    EXPECT_EQ(followRows()[0], std::make_pair(std::string("\"touchedUser_0\""), 9));

    // Back shows the own profile again, without asking the server.
    actAndSettle("backButtonTapped");
    EXPECT_EQ(profile()->userIdStack, std::vector<std::string>{"me"});
    EXPECT_EQ(profile()->currentUserId, "me");
    EXPECT_EQ(sent("GetUsersProfile").size(), 1u);
    EXPECT_TRUE(shown("ProfileScreen"));
}

TEST_F(ProfileScreenTest, AFailedLoadClosesTheProfileAndSaysWhy)
{
    push("me");
    push("Nobody");
    // The failure drops the whole stack and not just the entry that failed: the own profile opened
    // before is gone too, and both stacks end up empty together.
    EXPECT_TRUE(profile()->userIdStack.empty());
    EXPECT_TRUE(profile()->userDataStack.empty());
    EXPECT_FALSE(shown("ProfileScreen"));
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"Error: Error: User not found"});
}

TEST_F(ProfileScreenTest, ARecordIsReadWithItsTypesChecked)
{
    // One server record and what the screen must make of it. A member of the wrong type is to be
    // passed over without an error, leaving an empty text, a default or the layout's own value.
    struct Case {
        const char* record;
        const char* name;
        const char* skill;  // the layout's "-" when the member is no number or text
        const char* patch;
        std::vector<std::string> fair;
        std::vector<std::pair<std::string, int>> follows;
    };
    const std::vector<std::string> four = {"star", "star", "star", "star", "starOutline"};
    const std::vector<std::string> layoutStars(5, "starOutline");
    // In the first record 1234.9 is cut to 1234, and a score of 7.5 rounds to 8 half stars, which
    // is four full ones. The follows without an ID and the bare 7 are skipped without a gap, so C
    // becomes touchedUser_1 at 18 %. The second record has one score without the other and keeps
    // the layout's stars, while its follows are read from an object's values. Team 9 ends at the
    // same patch as the text "2".
    for (const Case& c : std::vector<Case>{
             {R"({"name": "Ann", "skill": 1234.9, "team": 3, "tradeFairScore": 7.5, "tradePoliteScore": 1,
                  "follows": [{"name": "A", "userFollowed": "a"}, {"name": "B"}, 7, {"name": "C", "userFollowed": "c"}]})",
              "Ann", "1234", "phoenix_patch", four, {{"\"touchedUser_0\"", 9}, {"\"touchedUser_1\"", 18}}},
             {R"({"name": 5, "skill": "elite", "team": "2", "tradeFairScore": 7.5, "follows": {"x": {"name": "X", "userFollowed": "x"}}})",
              "", "elite", "hydra_patch", layoutStars, {{"\"touchedUser_0\"", 9}}},
             {R"({"name": "Out", "skill": [1], "team": 9, "clanData": {"name": "Owls", "tag": 3, "members": "12"}})", "Out",
              "-", "hydra_patch", layoutStars, {}},
         }) {
        SCOPED_TRACE(c.record);
        profile()->clearStacks();
        // The two stacks run in parallel, one record for each ID. Filling them by hand with one
        // entry each lets showTopOfStack() build the profile without a request.
        profile()->userIdStack = {"Somebody"};
        profile()->userDataStack = {json::parse(c.record)};
        profile()->entranceTransition = 3;
        profile()->showTopOfStack();
        settle();
        frames(2);
        ASSERT_TRUE(shown("ProfileScreen"));
        EXPECT_EQ(profile()->currentUserName, c.name);
        EXPECT_EQ(text("SkillLabel"), c.skill);
        EXPECT_EQ(node("TeamIcon")->getSprite(), c.patch);
        EXPECT_EQ(starSprites("FStar"), c.fair);
        EXPECT_EQ(followRows(), c.follows);
        // Closed after each record, so that the check for a shown screen in the next pass cannot
        // be met by the previous one.
        profile()->closeProfile();
        settle();
    }
    // The last record's clan box: the tag and member count read as absent.
    EXPECT_FALSE(shown("ProfileScreen"));
}

TEST_F(ProfileScreenTest, ClanBoxWithoutAClan)
{
    push("me");
    push("DemoRival");
    EXPECT_EQ(text("ClanNameLabel"), "Not in a Clan");
    // The texts are emptied and the icons switched off, so nothing of the layout's sample or of a
    // clan shown earlier remains.
    EXPECT_EQ(text("ClanTagLabel"), "");
    EXPECT_EQ(text("ClanMembersCountLabel"), "");
    EXPECT_FALSE(node("MembersIcon")->getRenderEnabled());
    EXPECT_FALSE(node("ClanLevelBadge")->getRenderEnabled());
    // The rival is blocked by the content's start.
    EXPECT_EQ(textNamed(profile(), "BlockButton"), "UNBLOCK");
}

TEST_F(ProfileScreenTest, FollowedRowsOpenOnlyTheirOwnPlayer)
{
    push("me");
    // With two follows the valid indexes are 0 and 1. The list tries one past the end, a letter,
    // nothing and a negative number. Each touch is taken, yet nothing is sent and the stack keeps
    // its single entry.
    for (const char* bad : {"touchedUser_2", "touchedUser_x", "touchedUser_", "touchedUser_-1"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(act(bad));
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_TRUE(sent("GetUsersProfile").empty());
        EXPECT_EQ(profile()->userIdStack.size(), 1u);
    }
    act("touchedUser_1");
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(sent("GetUsersProfile").size(), 1u);
    EXPECT_EQ(sent("GetUsersProfile")[0]["otherUser"], "DemoLeader");
}

TEST_F(ProfileScreenTest, FollowAndUnfollowRebuildTheProfile)
{
    push("me");
    push("DemoTrader");
    ASSERT_EQ(textNamed(profile(), "FollowButton"), "UNFRIEND");
    // The button's text follows the KaloFollows row: once the command has removed the row, the
    // rebuilt profile offers ADD FRIEND, and following again brings both back. The stack is the
    // same throughout, as a rebuild pushes nothing.
    actAndSettle("followButtonTapped");
    ASSERT_EQ(sent("UnfollowUser").size(), 1u);
    EXPECT_EQ(sent("UnfollowUser")[0]["userToUnfollow"], "DemoTrader");
    EXPECT_FALSE(row("KaloFollows", "DemoTrader").exists);
    EXPECT_TRUE(shown("ProfileScreen"));
    EXPECT_EQ(profile()->userIdStack, (std::vector<std::string>{"me", "DemoTrader"}));
    EXPECT_EQ(textNamed(profile(), "FollowButton"), "ADD FRIEND");
    actAndSettle("followButtonTapped");
    ASSERT_EQ(sent("FollowUser").size(), 1u);
    EXPECT_TRUE(row("KaloFollows", "DemoTrader").exists);
    EXPECT_EQ(textNamed(profile(), "FollowButton"), "UNFRIEND");
    // The record is not fetched again for a rebuild.
    EXPECT_EQ(sent("GetUsersProfile").size(), 1u);
    // The streamed text is evaluated only if the expectation fails, that is when there is at least
    // one message, so the index is valid.
    EXPECT_TRUE(messages().empty()) << messages()[0];
}

TEST_F(ProfileScreenTest, FollowingByATypedProfileID)
{
    // A followed row with the typed ID as its key, so that the second case is answered from the
    // store without a command.
    put("KaloFollows", {{"key", "AB12CD"}, {"name", "Typed"}, {"userFollowed", "AB12CD"}});
    push("me");
    struct Case {
        const char* typed;
        const char* message;
        const char* sentID;  // nullptr: nothing sent
    };
    // Input is trimmed and put in upper case before it is compared or sent: " ab12cd\t" becomes
    // AB12CD and meets the stored row, " demrv1\n" goes out as DEMRV1. "abc" fails on its length.
    // "zzzzzz" has six characters, so it is sent, and the refusal comes from the server.
    for (const Case& c : std::vector<Case>{
             {"abc", "Invalid Profile ID: Enter a 6 digit profile ID for the user you want to follow.", nullptr},
             {" ab12cd\t", "Error: You are already following this user", nullptr},
             {" demrv1\n", "Success: User Successfully Followed", "DEMRV1"},
             {"zzzzzz", "Error: You must enter a valid 6 digit proile ID. Error: User not found", "ZZZZZZ"}}) {
        SCOPED_TRACE(c.typed);
        services.messageBox->shown.clear();
        // sent() covers the whole test, so each case compares with the count before it.
        const std::size_t before = sent("FollowUser").size();
        // Looked up anew in each pass, since a successful follow rebuilds the profile and may
        // replace its nodes.
        const auto field = std::dynamic_pointer_cast<NodeTextEdit>(node("FollowingEnterID"));
        ASSERT_TRUE(field);
        field->setText(c.typed);
        actAndSettle("followTextInput");
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        if (!c.sentID) {
            EXPECT_EQ(sent("FollowUser").size(), before);
            continue;
        }
        ASSERT_EQ(sent("FollowUser").size(), before + 1);
        EXPECT_EQ(sent("FollowUser").back()["userFollowed"], c.sentID);
    }
    // The row is stored under the player's user ID, although a profile ID was typed and sent.
    EXPECT_TRUE(row("KaloFollows", "DemoRival").exists);
    EXPECT_EQ(spinnerCount(), 0);
}

TEST_F(ProfileScreenTest, ClanInvitationGates)
{
    push("me");
    push("DemoRival");
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // The state in which one gate must stop the invitation, with the text it fades in. The first
    // three values concern the player's own side, the next two the profile being looked at.
    struct Case {
        bool clanRecord;
        int openness;
        int role;
        const char* theirClan;
        bool accepts;
        const char* fading;
    };
    // The order of the gates shows in the third case: that player also refuses invitations, but
    // being in the same clan is reported first. With openness 0 a role of 0 passes the rank gate,
    // with openness 1 it does not.
    for (const Case& c : std::vector<Case>{
             {false, 0, 3, "", true, "Missing clan information. Please try again later."},
             {true, 1, 0, "", true, "You must have a higher rank to invite people into a clan"},
             {true, 0, 0, "nowl-0001", false, "They are already in your clan"},
             {true, 0, 0, "", false, "This user has indicated they do not want clan invites"}}) {
        SCOPED_TRACE(c.fading);
        if (c.clanRecord) {
            auto clan = std::make_shared<KaloClan>();
            clan->openness = c.openness;
            KaloClanManager::sharedManager()->clan = clan;
        } else {
            KaloClanManager::sharedManager()->clan.reset();
        }
        user->clan = "nowl-0001";
        user->clanRole = c.role;
        // Written straight into the shown record, which the button's handler reads, so no further
        // profile has to be loaded for each case.
        profile()->currentUserData["clan"] = c.theirClan;
        profile()->currentUserData["clanInvites"] = c.accepts;
        // Without this the text left by the previous case would satisfy the check that a popup
        // exists.
        ZPFadingTextPopup::node.reset();
        EXPECT_TRUE(act("inviteToClanButtonTapped"));
        frames(1);
        ASSERT_TRUE(ZPFadingTextPopup::node);
        EXPECT_EQ(ZPFadingTextPopup::node->getText(), c.fading);
        EXPECT_FALSE(shown("ZPInputScreen"));
    }
    EXPECT_TRUE(sent("InviteUserToClan").empty());
}

TEST_F(ProfileScreenTest, BadgesHeldShowTheirCountFromTwoAndOpenTheirDetails)
{
    push("me");
    std::vector<std::string> collected;
    for (const ZPRow& badge : profile()->collectedBadges)
        collected.push_back(badge["key"]);
    ASSERT_GE(collected.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(collected.begin(), collected.begin() + 2),
              (std::vector<std::string>{"Veteran", "FirstTrade"}));
    // The two lists must not overlap: a badge the player holds may not be offered among the
    // unclaimed ones.
    for (const ZPRow& badge : profile()->unclaimedBadges)
        EXPECT_FALSE(ZPProductUserManager::sharedManager()->badges.contains(badge["key"])) << badge["key"];
    const auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(node("BadgeCollectionViewer"));
    ASSERT_TRUE(viewer);
    frames(2);
    const NodeVector held3 = cellAt(viewer, 0);
    const NodeVector held1 = cellAt(viewer, 1);
    // The cell, then its four named nodes.
    ASSERT_EQ(held3.size(), 5u);
    ASSERT_EQ(held1.size(), 5u);
    // Index 0 is the cell itself, so index 2 is its second named node, the count. The first badge
    // is held three times and shows nodes 2 to 4. The second is held once and hides them.
    EXPECT_EQ(textOf(held3, 2), "3");
    for (std::size_t i : {2, 3, 4}) {
        EXPECT_TRUE(renders(held3, i)) << i;
        EXPECT_FALSE(renders(held1, i)) << i;
    }
    profile()->itemWasTapped(0, 0, 0, viewer.get());
    settle();
    EXPECT_TRUE(shown("BadgeInfoScreen"));
}

// The badge rows are read again after the store changed: a badge added between two showings is
// listed in its priority's place, and one made inactive is gone.
TEST_F(ProfileScreenTest, TheBadgeListsFollowTheStoreBetweenShowings)
{
    push("me");
    const auto unclaimed = [] {
        std::vector<std::string> keys;
        for (const ZPRow& badge : profile()->unclaimedBadges)
            keys.push_back(badge["key"]);
        return keys;
    };
    // A key that is not listed gives the list's size, which is why Sharpshooter is first checked
    // to be present.
    const auto place = [](const std::vector<std::string>& keys, const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) - keys.begin();
    };
    const std::vector<std::string> before = unclaimed();
    ASSERT_NE(place(before, "Sharpshooter"), static_cast<std::ptrdiff_t>(before.size()));
    struct Change {
        const char* isActive;
        std::size_t listed;
    };
    // Both passes write the same key. The first adds one badge to the list, the second makes it
    // inactive, after which the list must equal the earlier one in content and order.
    for (const Change& change : {Change{"1", before.size() + 1}, Change{"0", before.size()}}) {
        SCOPED_TRACE(change.isActive);
        ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
            json{{"key", "Newcomer"}, {"name", "Newcomer"}, {"imageName", "Newcomer"}, {"priority", "35"},
                 {"isMultiClaim", "0"}, {"isActive", change.isActive}, {"productTarget", "128"}, {"dateModified", 9}},
            "KaloBadge"));
        profile()->rebuild();
        settle();
        frames(3);
        settle();
        const std::vector<std::string> after = unclaimed();
        EXPECT_EQ(after.size(), change.listed);
        if (change.listed > before.size()) {
            // Higher priorities come first. The + 1 demands that the newcomer stands directly
            // before Sharpshooter and not merely somewhere above it.
            EXPECT_EQ(place(after, "Newcomer") + 1, place(after, "Sharpshooter")) << "priority 35 before 30";
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

// Priorities as the server writes them ("%f") and as text order by value, and one below
// -10000 stays hidden, whatever its digits.
TEST_F(ProfileScreenTest, BadgesListByPriorityAsNumbersAndHideThoseAtMinusTenThousandOrLess)
{
    push("me");
    // Numbers and text are mixed on purpose. Compared as text, "9" would come before both "100"
    // and "10", and "-20000" would count as greater than "-10000" and so be listed.
    const nlohmann::json priorities[] = {100, "10", 9, -20000};
    const char* keys[] = {"P100", "P10", "P9", "Hidden"};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
            json{{"key", keys[i]}, {"name", keys[i]}, {"imageName", keys[i]}, {"priority", priorities[i]},
                 {"isMultiClaim", "0"}, {"isActive", "1"}, {"productTarget", "128"}, {"dateModified", 9}},
            "KaloBadge"));
    profile()->rebuild();
    settle();
    frames(3);
    settle();
    std::vector<std::string> listed;
    // The content brings badges of its own, so the list is reduced to the four keys added here
    // while keeping its order.
    for (const ZPRow& badge : profile()->unclaimedBadges)
        if (std::find(std::begin(keys), std::end(keys), badge["key"]) != std::end(keys))
            listed.push_back(badge["key"]);
    EXPECT_EQ(listed, (std::vector<std::string>{"P100", "P10", "P9"}));
}

// MY TOP ENTRIES lists by percentile as a number (5 before 10 before 50), with a placed entry
// at percentile 0 first and the 100th percentile left out.
TEST_F(ProfileScreenTest, MyTopEntriesListByPercentileAsNumbers)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    // The entries loaded at start-up are removed, so that the carousel can be compared with an
    // exact list of names.
    for (ZPRow entry : store->getPackagesForType("KaloEntries"))
        ASSERT_TRUE(store->deleteRow(entry));
    struct Entry {
        const char* name;
        json percentile;
        json position;
    };
    // Stored in an order that differs from the expected one. As text, "10" would sort before "5".
    // Placed has percentile 0 and is still listed because its position is 2. Last, at 100, is left
    // out.
    for (const Entry& entry : {Entry{"Ten", 10, 0}, Entry{"Five", "5", 0}, Entry{"Fifty", 50.5, 0},
                               Entry{"Placed", 0, 2}, Entry{"Last", 100, 0}})
        ASSERT_TRUE(store->setRowValue(json{{"key", entry.name}, {"designName", entry.name}, {"design", "{}"},
                                            {"percentile", entry.percentile}, {"position", entry.position},
                                            {"contestStartDate", entry.name}, {"isActive", "1"}, {"productTarget", "128"},
                                            {"dateModified", 1}},
                                       "KaloEntries"));
    push("me");
    profile()->showMyTopEntries();
    settle();
    frames(3);
    settle();
    const auto carousel = GenericContestEntryCarouselScreen::screen()->carousel;
    ASSERT_TRUE(carousel);
    std::vector<std::string> names;
    // The title carries the design's name inside quotation marks, which therefore belong to the
    // expected texts.
    for (const auto& item : carousel->getEntries())
        names.push_back(item->data["BottomTitle1"].value("Text", std::string()));
    EXPECT_EQ(names, (std::vector<std::string>{"\"Placed\"", "\"Five\"", "\"Ten\"", "\"Fifty\""}));
}

TEST_F(ProfileScreenTest, TheBannerOpensTheLookChoiceOnlyOnTheOwnProfile)
{
    push("me");
    push("DemoLeader");
    EXPECT_FALSE(act("bannerTouched"));
    settle();
    EXPECT_FALSE(shown("AvatarSelectScreen"));
    actAndSettle("backButtonTapped");
    // A touch on the layout's banner, as the player's finger gives it.
    tapNode(profile(), node("BannerTouch"));
    settle();
    EXPECT_TRUE(shown("AvatarSelectScreen"));
    // A new look chosen there shows on the profile beneath at once.
    ZPProductUserManager::sharedManager()->title = "Sharp Eye";
    json keys = json::array();
    // The notice for KaloUser is given by hand with an empty key list. The label must change while
    // the avatar screen is still on top, without a push or a rebuild.
    profile()->gotZephrinObjectUpdateForType("KaloUser", keys);
    EXPECT_EQ(text("PlayerTitle"), "Sharp Eye");
}

TEST_F(ProfileScreenTest, FlaggingANameAsksTwiceWithTheButtonsReversed)
{
    push("me");
    push("DemoLeader");
    struct Case {
        std::vector<int> answers;
        bool sends;
    };
    // In the first question button 1 goes on and button 0 stops. In the second, button 0 sends and
    // button 1 stops. Pressing the same button twice therefore never sends the report.
    for (const Case& c : std::vector<Case>{{{0}, false}, {{1, 1}, false}, {{1, 0}, true}}) {
        SCOPED_TRACE(c.answers.size());
        const std::size_t before = sent("FlagUserName").size();
        EXPECT_TRUE(act("flagTapped"));
        settle();
        EXPECT_EQ(popupTitle(), "OFFENSIVE USER NAME?");
        answerPopup(c.answers[0]);
        if (c.answers.size() > 1) {
            EXPECT_EQ(popupTitle(), "SEND NAME TO STAFF?");
            answerPopup(c.answers[1]);
        }
        EXPECT_FALSE(shown("ZPEasyPopupScreen"));
        ASSERT_EQ(sent("FlagUserName").size(), before + (c.sends ? 1 : 0));
        if (c.sends) {
            EXPECT_EQ(sent("FlagUserName").back()["user"], "DemoLeader");
        }
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(ProfileScreenTest, BlockingAsksFirstAndUnblockingDoesNot)
{
    push("me");
    push("DemoLeader");
    ASSERT_EQ(textNamed(profile(), "BlockButton"), "BLOCK");
    EXPECT_FALSE(act("blockButtonTapped"));
    settle();
    EXPECT_EQ(popupTitle(), "BLOCK USER?");
    // Here button 1 declines and button 0 confirms. answerPopup() also waits for the queue, so the
    // commands can be counted right after it.
    answerPopup(1);
    EXPECT_TRUE(sent("SetUserBlock").empty());
    EXPECT_FALSE(act("blockButtonTapped"));
    settle();
    answerPopup(0);
    ASSERT_EQ(sent("SetUserBlock").size(), 1u);
    EXPECT_EQ(sent("SetUserBlock")[0]["doBlock"], true);
    EXPECT_EQ(textNamed(profile(), "BlockButton"), "UNBLOCK");
    EXPECT_FALSE(act("blockButtonTapped"));
    // Unblocking sends its command at once, with no popup to answer, so the waiting that
    // answerPopup() does elsewhere is written out here.
    ASSERT_TRUE(waitUntilIdle());
    untilSpinnerGone();
    EXPECT_FALSE(shown("ZPEasyPopupScreen"));
    ASSERT_EQ(sent("SetUserBlock").size(), 2u);
    EXPECT_EQ(sent("SetUserBlock")[1]["doBlock"], false);
    EXPECT_EQ(textNamed(profile(), "BlockButton"), "BLOCK");
    EXPECT_EQ(spinnerCount(), 0);
}

TEST_F(ProfileScreenTest, AnInvitationWithProfanityKeepsThePopupOpenAndIsNeverSent)
{
    push("me");
    push("Board01");
    // The clan ID and the clan record have to be there before the button is touched, otherwise the
    // gates for missing clan information would stop it before the input screen opens.
    ZPProductUserManager::sharedManager()->clan = "nowl-0001";
    KaloClanManager::sharedManager()->clan = std::make_shared<KaloClan>();
    EXPECT_TRUE(act("inviteToClanButtonTapped"));
    settle();
    ZPInputScreen* input = ZPInputScreen::screen();
    ASSERT_TRUE(shown("ZPInputScreen"));
    EXPECT_EQ(input->title, "Invite " + profile()->currentUserName + " to Your Clan");
    EXPECT_EQ(input->fieldTitles, std::vector<std::string>{"Invitation Message"});
    EXPECT_EQ(input->buttonTexts, (std::vector<std::string>{"CANCEL", "SEND INVITE"}));
    ASSERT_TRUE(input->inputCallback);
    // Index 1 is SEND INVITE in the button list above. The callback's result decides whether the
    // input screen may close: false keeps it open for another text, true lets it go once the
    // message is accepted.
    EXPECT_FALSE(input->inputCallback(1, {"you shit"}));
    settle();
    EXPECT_EQ(popupTitle(), "PROFANITY DETECTED");
    EXPECT_TRUE(sent("InviteUserToClan").empty());
    EXPECT_TRUE(input->inputCallback(1, {"Join the owls"}));
    ASSERT_TRUE(waitUntilIdle());
    untilSpinnerGone();
    ASSERT_EQ(sent("InviteUserToClan").size(), 1u);
    EXPECT_EQ(sent("InviteUserToClan")[0]["userID"], "Board01");
    EXPECT_EQ(sent("InviteUserToClan")[0]["message"], "Join the owls");
    ASSERT_TRUE(ZPFadingTextPopup::node);
    EXPECT_EQ(ZPFadingTextPopup::node->getText(), "Invite Sent!");
    EXPECT_EQ(spinnerCount(), 0);
}

TEST_F(ProfileScreenTest, AnotherPlayersFavouritesOrNoDesigns)
{
    push("me");
    push("DemoRival");
    actAndSettle("favoriteButtonTapped");
    EXPECT_EQ(popupTitle(), "NO DESIGNS");
    EXPECT_FALSE(shown("GenericContestEntryCarouselScreen"));
    answerPopup(0);
    actAndSettle("backButtonTapped");
    push("DemoTrader");
    actAndSettle("favoriteButtonTapped");
    EXPECT_TRUE(shown("GenericContestEntryCarouselScreen"));
    // The request for DemoRival counts too, as an empty answer is what leads to NO DESIGNS.
    // DemoTrader's request is therefore the second.
    ASSERT_EQ(sent("GetRecentFavoritesForUser").size(), 2u);
    EXPECT_EQ(sent("GetRecentFavoritesForUser")[1]["otherUser"], "DemoTrader");
    EXPECT_EQ(spinnerCount(), 0);
}

TEST_F(ProfileScreenTest, TheInvitationSwitchAsksOnlyToStopAndRebuildsTheOwnProfile)
{
    push("me");
    ASSERT_TRUE(ZPProductUserManager::sharedManager()->clanInvites);
    ASSERT_TRUE(node("AllowInviteCheckmark")->getRenderEnabled());
    // Switching off asks first.
    EXPECT_TRUE(act("allowInviteTouched"));
    settle();
    EXPECT_TRUE(shown("ZPDoNotAskAgainPopupScreen"));
    EXPECT_TRUE(sent("SetUserClanOpenness").empty());
    ZPDoNotAskAgainPopupScreen::screen()->hide();
    settle();
    // Takes the place of confirming the popup, which was hidden without an answer. This call sends
    // the first SetUserClanOpenness, and the touch further down sends the second.
    profile()->setClanAllowInvite(false);
    ASSERT_TRUE(waitUntilIdle());
    untilSpinnerGone();
    settle();
    frames(3);
    settle();
    EXPECT_FALSE(ZPProductUserManager::sharedManager()->clanInvites);
    EXPECT_FALSE(node("AllowInviteCheckmark")->getRenderEnabled());
    // Switching on asks nothing.
    actAndSettle("allowInviteTouched");
    EXPECT_FALSE(shown("ZPDoNotAskAgainPopupScreen"));
    ASSERT_EQ(sent("SetUserClanOpenness").size(), 2u);
    EXPECT_EQ(sent("SetUserClanOpenness")[1]["openness"], true);
    EXPECT_TRUE(node("AllowInviteCheckmark")->getRenderEnabled());
    // The own profile was rebuilt in place after each change. A push would have left a second "me"
    // on the stack.
    EXPECT_EQ(profile()->userIdStack, std::vector<std::string>{"me"});
}

TEST_F(ProfileScreenTest, OwnedStickerCounts)
{
    put("KaloOwnedCollectableCards", {{"key", "Sticker_Starter-Fox"}, {"count", "0"}});
    put("KaloOwnedCollectableCards", {{"key", "Sticker_Starter-Owl"}, {"count", "3"}});
    // The row's key is the sticker's name with "Sticker_" in front. No row gives 0, while a row
    // whose count is "0" gives -1, so callers can tell a sticker without a record from one
    // recorded with none left. Other counts come back as numbers, "3" as 3.
    for (const auto& [sticker, count] :
         std::vector<std::pair<std::string, int>>{{"Starter-Never", 0}, {"Starter-Fox", -1}, {"Starter-Owl", 3}})
        EXPECT_EQ(profile()->getOwnedStickerCount(sticker), count) << sticker;
}

}  // namespace profile_screen_test
