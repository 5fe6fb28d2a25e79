// The clan page over its bundled layout: another clan's page from the loopback game server's
// replies (join rules, requests, links) and the player's own page from the clan manager (member
// orders, activity texts, leaving, invitations).

#include "ClanScreensKit.h"

#include "Clans/ClanAreaSetup.h"
#include "Clans/KaloClan.h"
#include "Clans/MyClanScreen.h"
#include "FakeCommandQueue.h"
#include "Platform/Host/HostServices.h"
#include "Platform/Host/HostShell.h"
#include "Profile/ProfileSetup.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPOptionSelectScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextMultiLine.h"

namespace my_clan_screen_test {

using namespace zptest::clans;

// The clan's ID, which is a different key from its tag "REDL". Links bring the tag and go through
// startForClanTag, while startForOtherClan and the manager's lists use this ID.
const char* const kRedLanterns = "redl-0003";

// The page, the clan manager and the user are reached through shared accessors, so a test changes
// them in place. Membership is held twice, in user()->clan for the client and in the server's
// store, and a test about joining or leaving has to set both.
class MyClanPage : public ClanScreensFixture {
protected:
    void SetUp() override
    {
        ClanScreensFixture::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // lines below would go on with a manager or user that may not be ready.
        if (HasFatalFailure())
            return;
        manager()->clearClanData();
        manager()->myInvitations.clear();
        manager()->myJoinRequests.clear();
        manager()->activeMembers.clear();
        user()->clan = "";
        user()->points = 0;
        user()->clanXPTotal = 0;
        // The code and its fresh flag belong together. Both are cleared so that a code from a link
        // cannot turn a later test's "JOIN" into "ACCEPT INVITE".
        page()->inviteCode.clear();
        page()->inviteCodeFresh = false;
        page()->sortKey = "RANK";
    }

    void TearDown() override
    {
        // The sharing tests install a share sheet in the host services. It is dropped here, before
        // the base class takes its part down, and resetting an empty pointer does no harm for the
        // other tests.
        zhost::services().shareSheet.reset();
        ClanScreensFixture::TearDown();
    }

    static MyClanScreen* page() { return MyClanScreen::screen(); }

    // The join request form over Red Lanterns, open to requests, for a player in no clan; empty
    // when the form is not shown.
    ZPInputScreen::InputCallback openJoinRequestForm()
    {
        user()->clan = "";
        // The server answers from its own store, so clearing the client's user is not enough: the
        // membership there is emptied as well, with an empty clan and role 0.
        server->logic().withStore([&](zpgameserver::PlayerStore& store) {
            zpgameserver::clan_directory::ensureMembers(store, server->logic().content(), player, 0);
            zpgameserver::clan_directory::setMembership(store, player, {"", 0}, 0);
        });
        // Openness 1 with no invitation, code or waiting request is the one combination that leads
        // from the join button to the form.
        showOther(redLanterns({{"openness", 1}}));
        page()->joinButtonTapped();
        settle();
        // Handing back the form's callback lets a test answer with a button index and texts
        // directly. Callers must check it first, since it is empty when the form did not open.
        return shown("ZPInputScreen") ? ZPInputScreen::screen()->inputCallback : nullptr;
    }

    // A "GetClan" reply of Red Lanterns with the changes given to its clan object.
    static json redLanterns(const json& changes = json::object())
    {
        // Without changes this clan is open, has no CP minimum and has one member, so a player in
        // no clan gets "JOIN". A test then needs to name just the fields its rule depends on.
        json clan = json::parse(R"({"ID": "redl-0003", "name": "Red Lanterns", "tag": "REDL", "openness": 0,
            "minCP": 0, "members": 1, "leader": "DemoLantern",
            "roleNames": ["Member", "Officer", "Co-Leader", "Leader"], "emblem": ["Backing_Round_0", "Icon_Lantern_0"]})");
        // update replaces top-level keys whole. A change of roleNames to two entries leaves two
        // names, not two changed ones among four.
        clan.update(changes);
        return {{"clan", clan},
                {"members", json::parse(R"([{"ID": "DemoLantern", "name": "Ines Harrow", "clanRole": 3}])")}};
    }

    // The clan manager's lists with an undenied invitation from and request to Red Lanterns.
    static void holdInvitationAndRequest(bool invited, bool requested)
    {
        // Both lists start empty, so the loops over cases can call this again without an earlier
        // case's entry counting in the next.
        manager()->myInvitations.clear();
        manager()->myJoinRequests.clear();
        if (invited)
            manager()->myInvitations.push_back({{"clanID", kRedLanterns}, {"denied", false}});
        if (requested)
            manager()->myJoinRequests.push_back({{"clanID", kRedLanterns}, {"denied", false}});
    }

    // Another clan's page shown, with the code as a link would bring it.
    void showOther(const json& reply, const std::string& code = "")
    {
        // The flag marks the code as just brought by a link, and the page keeps it for one load.
        // Without a code the fields stay as they are, and the load itself drops an old code.
        if (!code.empty()) {
            page()->inviteCode = code;
            page()->inviteCodeFresh = true;
        }
        // The reply goes straight to the page and no GetClan command is sent, so a test can show
        // clan states that the server's content does not hold.
        MyClanScreen::showWithClanData(reply);
        settle();
        // In a helper this ASSERT ends the helper alone. The calling test runs on, though it is
        // already marked as failed.
        ASSERT_TRUE(shown("MyClanScreen"));
    }

    std::string text(ZPScreen* screen, const std::string& node)
    {
        // A node that is absent and a node of another type both end as a null label. The
        // "<missing>" text then shows up in the failed comparison instead of a crash.
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(screen->nodeNamed(node, true, nullptr));
        return label ? label->getText() : "<missing>";
    }

    std::string joinButtonText()
    {
        auto button = page()->typedNodeNamed<NodeButton>("JoinButton", "test", true);
        return button ? button->getText() : "<missing>";
    }

    // The player's own page of Night Owls, with the chat's clan data (role names, three
    // members).
    void ownClan(int role)
    {
        // joinClan can fail fatally, which ends just that call. The check below stops here, and
        // callers of ownClan repeat it for the same reason.
        joinClan(role, nightOwls(role));
        if (HasFatalFailure())
            return;
        showOwnPage();
    }

    void showOwnPage()
    {
        // Hiding everything first makes show() a new load even when the page is already up. Tests
        // use this to see what the page reads back from storage.
        ZPScreen::hideAll();
        settle();
        page()->show();
        settle();
    }
};

// ---- another clan ----

TEST_F(MyClanPage, ShowsAnotherClanAndStartsFromALinkWithTheCodeForOneLoad)
{
    MyClanScreen::startForClanTag("REDL", "CODE1234");
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_TRUE(shown("MyClanScreen"));
    EXPECT_TRUE(page()->viewingOtherClan);
    EXPECT_EQ(text(page(), "OtherClanTitle"), "VIEWING RED LANTERNS");
    EXPECT_EQ(text(page(), "ClanNameLabel"), "Red Lanterns [REDL]");
    EXPECT_EQ(joinButtonText(), "ACCEPT INVITE") << "a code counts like an invitation";
    // The controls of the player's own clan must be gone from the tree here, not merely invisible,
    // so the lookup has to give null.
    for (const char* removed : {"EditButton", "ClanStoreButton", "InviteButton", "LeaveButton", "RequestsButton"})
        EXPECT_EQ(page()->nodeNamed(removed, false, nullptr), nullptr) << removed;
    const std::vector<json> sent = commandsNamed("GetClan");
    ASSERT_EQ(sent.size(), 1u);
    // A link knows the tag and not the ID, so the tag travels in the clanID field and the server
    // finds the clan by it.
    EXPECT_EQ(sent[0]["clanID"], "REDL");
    EXPECT_EQ(sent[0]["getPlayers"], true);
    ASSERT_EQ(page()->members.size(), 1u);
    EXPECT_EQ(page()->members[0]->name, "Ines Harrow");

    // Opened again without a link: the code is gone and the open clan keeps "JOIN".
    page()->hide();
    settle();
    // The clan is the same but no code comes with it. If the first load's code were kept, the
    // button would still read "ACCEPT INVITE".
    MyClanScreen::startForOtherClan(kRedLanterns);
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_EQ(page()->inviteCode, "");
    EXPECT_EQ(joinButtonText(), "JOIN");
}

TEST_F(MyClanPage, AClanThatIsNotThereIsNeverShown)
{
    // The server knows no such tag. The player gets the message, and the page must not appear with
    // an empty or earlier clan.
    MyClanScreen::startForClanTag("NOPE", "");
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_FALSE(shown("MyClanScreen"));
    EXPECT_EQ(fadingText(), "Clan not found");

    // A reply whose clan cannot be read shows nothing half-read.
    MyClanScreen::showWithClanData({{"clan", {{"ID", "x"}, {"dateCreated", true}}}});
    settle();
    EXPECT_FALSE(shown("MyClanScreen"));
    // The clan must be null after the failed read, so later code cannot work on a partly filled
    // one.
    EXPECT_EQ(page()->clan, nullptr);
}

TEST_F(MyClanPage, LinkValuesOver64BytesAreIgnored)
{
    const size_t before = commandsNamed("GetClan").size();
    // Both values are one byte over the limit. They are tried in separate calls, the second with a
    // valid tag, so an overlong code is enough by itself to stop the request.
    MyClanScreen::startForClanTag(std::string(65, 'A'), "");
    MyClanScreen::startForClanTag("REDL", std::string(65, 'c'));
    ASSERT_TRUE(waitForServer());
    EXPECT_EQ(commandsNamed("GetClan").size(), before);
    // A refused link must not leave the spinner waiting, since no reply would come to take it
    // down.
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
}

// Several conditions hold at once in some rows, which fixes their order. Being in a clan wins over
// an invitation, a closed clan needs a code even when invited, and an invitation wins over a
// waiting request.
TEST_F(MyClanPage, JoinButtonStateFollowsTheRulesInOrder)
{
    struct Case {
        const char* name;
        json clanChanges;
        bool inClan;
        bool invited;
        bool requested;
        const char* code;
        const char* text;
        bool greyed;
    };
    const std::vector<Case> cases = {
        {"in a clan", {{"openness", 1}}, true, true, false, "", "JOIN", true},
        {"closed, invited, no code", {{"openness", 2}}, false, true, false, "", "JOIN", true},
        {"closed with a code", {{"openness", 2}}, false, false, false, "C0DE", "ACCEPT INVITE", false},
        {"invitation and request", {{"openness", 1}}, false, true, true, "", "ACCEPT INVITE", false},
        {"request pending", {{"openness", 1}}, false, false, true, "", "REQUEST PENDING", true},
        {"by request", {{"openness", 1}}, false, false, false, "", "REQUEST TO JOIN", false},
        {"open", {{"openness", 0}}, false, false, false, "", "JOIN", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clan, lists and code are set before the page is shown, because the button's text is
        // checked straight after the load, without a tap.
        user()->clan = c.inClan ? kClanID : "";
        holdInvitationAndRequest(c.invited, c.requested);
        showOther(redLanterns(c.clanChanges), c.code);
        EXPECT_EQ(joinButtonText(), c.text);
        page()->hide();
        settle();
    }
    user()->clan = "";
}

// Each rule of joining decided with only that rule holding.
TEST_F(MyClanPage, JoinRulesEachDecidedAlone)
{
    // One of fading and popup is filled in each row: a refusal gives a fading text and leaves the
    // page up, while a permitted attempt opens a form or a confirmation.
    struct Case {
        const char* name;
        json clanChanges;
        int points;
        bool inClan;
        bool invited;
        bool requested;
        const char* code;
        const char* fading;  // "" when a popup follows
        const char* popup;   // the easy popup's or the input form's title
    };
    // The number in a name is the rule's place in the order. Row 1 has 50 members and a code, and
    // full still wins. Row 3 has 100 points against a minimum of 500. The last three rows pass the
    // earlier rules in different ways: open, invited, or closed with a code.
    const std::vector<Case> cases = {
        {"1 full, even with a code", {{"members", 50}}, 0, false, false, false, "C0DE", "This clan is already full", ""},
        {"2 closed without a code, even invited", {{"openness", 2}}, 0, false, true, false, "",
         "This clan is closed and is by invite only", ""},
        {"3 CP too low", {{"minCP", 500}}, 100, false, false, false, "", "Your CP is too low to join this clan", ""},
        {"4 in a clan", json::object(), 0, true, false, false, "", "You must leave your current clan before joining", ""},
        {"5 request waiting", {{"openness", 1}}, 0, false, false, true, "", "Your request is already waiting for approval",
         ""},
        {"6 by request", {{"openness", 1}}, 0, false, false, false, "", "", "Request To Join Red Lanterns"},
        {"7 open", json::object(), 0, false, false, false, "", "", "JOIN CLAN"},
        {"7 by request, invited", {{"openness", 1}}, 0, false, true, false, "", "", "JOIN CLAN"},
        {"7 closed with a code", {{"openness", 2}}, 0, false, false, false, "C0DE", "", "JOIN CLAN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user()->clan = "";
        user()->points = c.points;
        holdInvitationAndRequest(c.invited, c.requested);
        showOther(redLanterns(c.clanChanges), c.code);
        // The player enters the clan after the page is shown, so row 4 passes only if the tap
        // looks at the current clan and does not rely on what held at the load.
        user()->clan = c.inClan ? kClanID : "";
        // The fading text node is shared and keeps its last text. Blanking it makes the empty text
        // expected in the popup rows mean that nothing new was said. Before the first message
        // there is no node yet.
        if (ZPFadingTextPopup::node)
            ZPFadingTextPopup::node->setText("");
        page()->joinButtonTapped();
        settle();
        EXPECT_EQ(fadingText(), c.fading);
        const std::string popup = c.popup;
        if (popup == "JOIN CLAN") {
            EXPECT_EQ(popupTitle(), "JOIN CLAN");
            EXPECT_FALSE(shown("MyClanScreen")) << "the page hides before the confirmation";
            // Button 0 declines the confirmation. Declining does not bring the page back.
            pressPopupButton(0);
            settle();
            EXPECT_FALSE(shown("MyClanScreen")) << "and stays hidden";
        } else if (!popup.empty()) {
            EXPECT_TRUE(shown("ZPInputScreen"));
            EXPECT_EQ(ZPInputScreen::screen()->title, popup);
            // True from the callback means the form may close. Button 0 comes with no input texts,
            // so the callback must accept an empty list. Calling it directly does not close the
            // form, hence the hide that follows.
            EXPECT_TRUE(ZPInputScreen::screen()->inputCallback(0, {}));
            ZPInputScreen::screen()->hide();
        } else {
            EXPECT_TRUE(shown("MyClanScreen"));
        }
        ZPScreen::hideAll();
        settle();
    }
    user()->clan = "";
}

TEST_F(MyClanPage, JoiningAnOpenClanMakesThePlayerAMember)
{
    user()->clan = "";
    // The player has to be in no clan in the server's store too, or JoinClan would be decided on
    // an old membership.
    server->logic().withStore([&](zpgameserver::PlayerStore& store) {
        zpgameserver::clan_directory::ensureMembers(store, server->logic().content(), player, 0);
        zpgameserver::clan_directory::setMembership(store, player, {"", 0}, 0);
    });
    MyClanScreen::startForOtherClan(kRedLanterns);
    ASSERT_TRUE(waitForServer());
    settle();
    page()->joinButtonTapped();
    settle();
    ASSERT_EQ(popupTitle(), "JOIN CLAN");
    // Button 1 confirms, and this is where JoinClan is sent. The checks below cover the three
    // places the result must reach: the user, the clan manager and the server's store.
    pressPopupButton(1);
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    EXPECT_EQ(user()->clan, kRedLanterns);
    ASSERT_NE(manager()->clan, nullptr);
    EXPECT_EQ(manager()->clan->tag, "REDL");
    // The clan's one member, its leader, and now the player.
    EXPECT_EQ(manager()->getMembers().size(), 2u);
    EXPECT_EQ(fadingText(), "You have joined the clan") << "the clan area is not open";
    std::optional<zpgameserver::clan_directory::Membership> membership;
    server->logic().withStore([&](zpgameserver::PlayerStore& store) {
        membership = zpgameserver::clan_directory::membershipOf(store, player);
    });
    ASSERT_TRUE(membership.has_value());
    EXPECT_EQ(membership->clan, kRedLanterns);
    // With no code the field is left out altogether, not sent as an empty text.
    EXPECT_FALSE(commandsNamed("JoinClan")[0].contains("inviteCode"));
}

TEST_F(MyClanPage, AJoinRequestWithProfanityKeepsThePopupOpenAndIsNeverSent)
{
    // The shipped word lists, which the bundle of layouts leaves out.
    for (const char* list : {"ProfanityWordList_EN.txt", "ProfanityScanList_EN.txt", "ProfanityWhiteList_EN.txt"})
        zptest::resourcepackage::copyFromBuiltBundle(bundleDir, list);
    const ZPInputScreen::InputCallback answer = openJoinRequestForm();
    ASSERT_TRUE(answer);

    // False keeps the form open so that the player can change the message. The word check comes
    // before sending, so no command may have gone out.
    EXPECT_FALSE(answer(1, {"you shit"}));
    settle();
    EXPECT_EQ(popupTitle(), "PROFANITY DETECTED");
    EXPECT_TRUE(commandsNamed("RequestJoinClan").empty());
    EXPECT_TRUE(shown("ZPInputScreen"));
}

TEST_F(MyClanPage, JoinRequestOf151BytesKeepsThePopupOpenAndSays150Are)
{
    const ZPInputScreen::InputCallback answer = openJoinRequestForm();
    ASSERT_TRUE(answer);

    // The limit falls between 150 and 151 bytes: 151 is refused on the spot with the form kept
    // open, and 150 is sent unchanged.
    EXPECT_FALSE(answer(1, {std::string(151, 'a')}));
    EXPECT_EQ(fadingText(), "Your message must be under 150 characters");
    EXPECT_TRUE(commandsNamed("RequestJoinClan").empty());

    const std::string message(150, 'b');
    EXPECT_TRUE(answer(1, {message}));
    ASSERT_TRUE(waitForServer());
    settle();
    const std::vector<json> sent = commandsNamed("RequestJoinClan");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["clanID"], kRedLanterns);
    EXPECT_EQ(sent[0]["message"], message);
    // After the server accepts, the request is also noted in the manager's own list, which is what
    // turns the button to "REQUEST PENDING".
    ASSERT_EQ(manager()->myJoinRequests.size(), 1u);
    EXPECT_EQ(manager()->myJoinRequests[0]["clanID"], kRedLanterns);
    EXPECT_FALSE(shown("MyClanScreen"));
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);

    // A second request for the same clan is refused by the server.
    ZPScreen::hideAll();
    settle();
    // Without this the page would refuse by its own list and no form would open. Emptying the list
    // lets the second request travel to the server, whose refusal gives the same text.
    manager()->myJoinRequests.clear();
    showOther(redLanterns({{"openness", 1}}));
    page()->joinButtonTapped();
    settle();
    // The callback returns true because the message itself is fine. The refusal comes later, with
    // the server's reply.
    EXPECT_TRUE(ZPInputScreen::screen()->inputCallback(1, {"again"}));
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_EQ(fadingText(), "Your request is already waiting for approval");
}

// ---- the member list ----

TEST_F(MyClanPage, NineOrdersOnOneMemberFixture)
{
    // GetCurrentTime counts seconds while dateLastSession is in milliseconds, hence the factor of
    // 1000 here and in hour.
    const double nowMs = static_cast<double>(ZPSimpleTimer::GetCurrentTime()) * 1000.0;
    const double hour = 3600.0 * 1000.0;
    struct Row {
        const char* name;
        int role, total, week, lastWeek, points, skill, stars;
        double hoursAgo;
    };
    // The values within a column differ, except for role, so most keys have one right order. The
    // three members of role 1 are ordered by points under RANK: amy 50, Zed 30, AMY2 10. The names
    // amy and AMY2 mix cases to show that NAME ignores case.
    const std::vector<Row> rows = {
        {"amy", 1, 300, 10, 90, 50, 1200, 1, 1},    {"Bob", 0, 100, 30, 20, 70, 900, 5, 24 * 7},
        {"AMY2", 1, 200, 20, 40, 10, 1100, 3, 48},  {"Kim", 3, 50, 5, 60, 90, 1000, 2, 3},
        {"Zed", 1, 400, 40, 10, 30, 800, 4, 24 * 5},
    };
    std::vector<std::shared_ptr<KaloClanMember>> fixture;
    for (const Row& r : rows) {
        auto m = std::make_shared<KaloClanMember>(json{{"ID", std::string("id-") + r.name}, {"name", r.name}});
        m->clanRole = r.role;
        m->clanXPTotal = r.total;
        m->periodXP = r.week;
        m->lastPeriodXP = r.lastWeek;
        m->points = r.points;
        m->skill = r.skill;
        m->stars = r.stars;
        m->dateLastSession = nowMs - r.hoursAgo * hour;
        fixture.push_back(m);
    }
    // Bob's last session is the oldest, 168 hours ago, yet he comes first under LAST ACTIVITY
    // because he is active now. The others follow by hours: 1, 3, 48 and 120.
    manager()->activeMembers = {"id-Bob"};
    // The tenth row is a key that is no title. It must give the same order as RANK.
    const std::vector<std::pair<std::string, std::vector<std::string>>> orders = {
        {"RANK", {"Kim", "amy", "Zed", "AMY2", "Bob"}},
        {"NAME", {"amy", "AMY2", "Bob", "Kim", "Zed"}},
        {"LAST ACTIVITY", {"Bob", "amy", "Kim", "AMY2", "Zed"}},
        {"TOTAL XP", {"Zed", "amy", "AMY2", "Bob", "Kim"}},
        {"XP THIS WEEK", {"Zed", "Bob", "AMY2", "amy", "Kim"}},
        {"XP LAST WEEK", {"amy", "Kim", "AMY2", "Bob", "Zed"}},
        {"COLLECTION POINTS", {"Kim", "Bob", "amy", "Zed", "AMY2"}},
        {"SKILL", {"amy", "AMY2", "Kim", "Bob", "Zed"}},
        {"TOTAL STARS", {"Bob", "Zed", "AMY2", "Kim", "amy"}},
        {"SOMETHING ELSE", {"Kim", "amy", "Zed", "AMY2", "Bob"}},
    };
    EXPECT_EQ(MyClanScreen::sortTitles().size(), 9u);
    for (const auto& [key, expected] : orders) {
        SCOPED_TRACE(key);
        // Starting from the fixture's order again keeps one key's result from hiding a mistake in
        // the next, for instance through ties left in place.
        page()->members = fixture;
        page()->sortKey = key;
        page()->sortMembers();
        std::vector<std::string> names;
        for (const auto& m : page()->members)
            names.push_back(m->name);
        EXPECT_EQ(names, expected);
    }
    manager()->activeMembers.clear();
}

TEST_F(MyClanPage, ActivityTexts)
{
    const double now = 1.8e9;
    // Whole days are counted downwards: 30 hours is 1.25 days and reads 1, 167 hours still reads
    // 6, and from 168 hours on the text stays at "7+".
    const struct {
        double hoursAgo;
        const char* text;
    } cases[] = {{0.5, "ACTIVE TODAY"}, {23, "ACTIVE TODAY"}, {30, "IDLE 1 DAYS"},  {24 * 3 + 1, "IDLE 3 DAYS"},
                 {24 * 7 - 1, "IDLE 6 DAYS"}, {24 * 7, "IDLE 7+ DAYS"}, {24 * 8, "IDLE 7+ DAYS"}};
    // The first argument is the last session in milliseconds and the second is the present time in
    // seconds, so only the first is multiplied by 1000.
    for (const auto& c : cases)
        EXPECT_EQ(MyClanScreen::activityText((now - c.hoursAgo * 3600.0) * 1000.0, now), c.text) << c.hoursAgo;
}

TEST_F(MyClanPage, OwnPageShowsTheClanManagersClanAndKeepsTheChosenOrder)
{
    ownClan(0);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(shown("MyClanScreen"));
    EXPECT_FALSE(page()->viewingOtherClan);
    EXPECT_EQ(text(page(), "ClanNameLabel"), "Night Owls [NOWL]");
    EXPECT_EQ(text(page(), "LeaderLabel"), "Leader");
    EXPECT_EQ(page()->nodeNamed("JoinButton", false, nullptr), nullptr);
    EXPECT_EQ(page()->nodeNamed("OtherClanContainer", false, nullptr), nullptr);
    // The badge and the flag are put out of view by a large offset and stay in the tree. A test
    // for a null node would not tell whether they show.
    EXPECT_EQ(page()->nodeNamed("RequestsBadge", true, nullptr)->getTransformation().offset.x, 10000.0f);
    EXPECT_EQ(page()->nodeNamed("FlagIcon", true, nullptr)->getTransformation().offset.x, 0.0f) << "not the leader";
    ASSERT_EQ(page()->members.size(), 3u);
    EXPECT_EQ(page()->members[0]->ID, "DemoLeader") << "RANK first";

    manager()->joinRequestCount = 2;
    // The new count reaches the badge through this call alone, without loading the page again.
    page()->clanCountsChanged();
    EXPECT_EQ(page()->nodeNamed("RequestsBadge", true, nullptr)->getTransformation().offset.x, 0.0f);
    EXPECT_EQ(text(page(), "RequestsBadgeText"), "2");
    manager()->joinRequestCount = 0;

    // The picker's back leaves everything; "SKILL" is stored and read back at the next load.
    page()->sortButtonTapped();
    settle();
    ASSERT_TRUE(shown("ZPOptionSelectScreen"));
    ZPOptionSelectScreen* picker = ZPOptionSelectScreen::screen();
    // Back arrives as an empty text with index -1. It must change neither the key in use nor the
    // stored one.
    picker->optionCallback("", -1);
    EXPECT_EQ(page()->sortKey, "RANK");
    EXPECT_FALSE(ZPEnvironmentManager::sharedManager()->doesDataExistForKey("LastClanSort"));
    picker->optionCallback("SKILL", 7);
    EXPECT_EQ(ZPEnvironmentManager::sharedManager()->getDataForKey("LastClanSort"), "SKILL");
    page()->hide();
    settle();
    // Resetting the field by hand means that "SKILL" after the next load can only have come from
    // storage.
    page()->sortKey = "RANK";
    showOwnPage();
    EXPECT_EQ(page()->sortKey, "SKILL");
    // The stored order outlives the page, so it is removed here to keep later tests from starting
    // with "SKILL".
    ZPEnvironmentManager::sharedManager()->removeAllDataForKey("LastClanSort");
}

TEST_F(MyClanPage, FlagSummaryEndsTheRolesWithTheSeparatorAndMissingRoleNamesReadAsTheDefaults)
{
    // Two role names are given for four roles: one real, one empty, two missing. The first is
    // shown as it is and the others fall back to Officer, Co-Leader and Leader.
    showOther(redLanterns({{"roleNames", {"Recruit", ""}}, {"bio", "Lights on."}}));
    EXPECT_EQ(text(page(), "MemberLabel"), "Recruit");
    EXPECT_EQ(text(page(), "OfficerLabel"), "Officer") << "an empty name reads as the default";
    EXPECT_EQ(text(page(), "LeaderLabel"), "Leader") << "a missing name reads as the default";
    page()->flagTapped();
    settle();
    ASSERT_EQ(popupTitle(), "FLAG CLAN CONTENT");
    pressPopupButton(1);
    settle();
    ASSERT_EQ(popupTitle(), "CONFIRM OFFENSIVE");
    auto content = std::dynamic_pointer_cast<NodeTextMultiLine>(
        ZPEasyPopupScreen::screen()->currentWindow->getFirstDescendantMatching("", "", "", "ContentText", "", ""));
    ASSERT_NE(content, nullptr);
    // rfind with position 0 gives 0 only when the text starts with this prefix. The separator
    // after the last role, followed by the line's own space, makes the two spaces after "Leader,".
    EXPECT_EQ(content->getText().rfind("Name: Red Lanterns \nTag: REDL \nRoles: Recruit, Officer, Co-Leader, Leader,  \n"
                                       "Bio: Lights on.\n\nAre you sure",
                                       0),
              0u)
        << content->getText();
    // The buttons are the other way round from the first popup: there button 1 went on, here
    // button 0 sends the report.
    pressPopupButton(0);
    ASSERT_TRUE(waitForServer());
    const std::vector<json> sent = commandsNamed("FlagClanData");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["clan"], kRedLanterns);
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
}

TEST_F(MyClanPage, TheLeaderGetsTheControlsAndTheGuideOnce)
{
    joinClan(3, nightOwls(3));
    if (HasFatalFailure())
        return;
    // The role is the player's own, while the clan names its leader by ID. Both are set, so that
    // the player is the leader by either one.
    manager()->clan->leader = player;
    // The key marks the guide as already shown. It has to be absent for the first load to open the
    // guide and write it.
    ZPEnvironmentManager::sharedManager()->removeAllDataForKey("ShowLeaderGuideOnce");
    showOwnPage();
    EXPECT_TRUE(page()->nodeNamed("EditButton", true, nullptr)->getRenderEnabled());
    EXPECT_TRUE(page()->nodeNamed("LeaderButton", true, nullptr)->getRenderEnabled());
    EXPECT_EQ(page()->nodeNamed("FlagIcon", true, nullptr)->getTransformation().offset.x, 4000.0f);
    EXPECT_TRUE(shown("ZPTextViewerPopup")) << "the guide, the first time";
    EXPECT_TRUE(ZPEnvironmentManager::sharedManager()->doesDataExistForKey("ShowLeaderGuideOnce"));
    showOwnPage();
    EXPECT_FALSE(shown("ZPTextViewerPopup")) << "not again";
    ZPEnvironmentManager::sharedManager()->removeAllDataForKey("ShowLeaderGuideOnce");
}

// With the clan and profile set-up the leader's requests button lays the game's join requests
// screen down, and a member of another clan goes to the game's profile screen, which asks the
// server for that player.
TEST_F(MyClanPage, TheAreasSetUpLinksTheRequestsButtonAndAnotherClansMembers)
{
    // The set-ups register the screens that the page's buttons lead to, so they must run before
    // the first tap.
    ClanAreaSetup::install();
    ProfileSetup::install();
    joinClan(3, nightOwls(3));
    if (HasFatalFailure())
        return;
    manager()->clan->leader = player;
    showOwnPage();
    page()->handleNodeActivity("requestsButtonTapped", nullptr, NodeActivityData());
    settle();
    EXPECT_TRUE(shown("ClanRequestsScreen"));

    MyClanScreen::startForOtherClan(kRedLanterns);
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_TRUE(page()->viewingOtherClan);
    ASSERT_FALSE(page()->members.empty());
    const std::string member = page()->members[0]->ID;
    // A tap on row 0 must ask for the member listed there. The player is in Night Owls while
    // looking at Red Lanterns, which is the case of another clan's member.
    page()->itemWasTapped(0, 0, 0, nullptr);
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_EQ(commandsNamed("GetUsersProfile").size(), 1u);
    EXPECT_EQ(commandsNamed("GetUsersProfile")[0]["otherUser"], member);
}

// ---- leaving and inviting ----

TEST_F(MyClanPage, LeavingHoldsTheChatBackWhileInFlightAndRestoresItOnFailure)
{
    ownClan(0);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(manager()->connectionWanted);

    // Refused by the server (the player is no longer a member there): still in the clan, the
    // chat wanted again.
    server->logic().withStore([&](zpgameserver::PlayerStore& store) {
        // The client still believes it is in the clan, so it sends LeaveClan, and the server
        // refuses it.
        zpgameserver::clan_directory::setMembership(store, player, {"", 0}, 0);
    });
    page()->leaveButtonTapped();
    settle();
    ASSERT_EQ(popupTitle(), "LEAVE CLAN?");
    pressPopupButton(1);
    // This is checked before waiting for the server, because the reply to a refused command sets
    // the value back to true.
    EXPECT_FALSE(manager()->connectionWanted) << "held back while LeaveClan is in flight";
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_TRUE(manager()->connectionWanted);
    EXPECT_EQ(messageBoxTitles().back(), "ERROR");
    EXPECT_NE(manager()->clan, nullptr);
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);

    // With clan XP the forfeit warning comes first; then the server lets the player go.
    setServerRole(player, 0);
    // Any XP above zero would be lost on leaving. With 0, as in the first half, the command went
    // out straight after the first popup.
    user()->clanXPTotal = 40;
    page()->leaveButtonTapped();
    settle();
    pressPopupButton(1);
    settle();
    ASSERT_TRUE(shown("ZPDoNotAskAgainPopupScreen"));
    EXPECT_EQ(ZPDoNotAskAgainPopupScreen::screen()->title, "FORFEIT CLAN XP?");
    EXPECT_EQ(ZPDoNotAskAgainPopupScreen::screen()->askKey, "LoseXPOnLeave");
    ZPDoNotAskAgainPopupScreen::screen()->answerCallback(true);
    EXPECT_FALSE(manager()->connectionWanted);
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_EQ(manager()->clan, nullptr);
    EXPECT_EQ(user()->clan, "");
    // After a successful leave the chat stays unwanted, unlike after the refusal above.
    EXPECT_FALSE(manager()->connectionWanted);
    std::optional<zpgameserver::clan_directory::Membership> membership;
    server->logic().withStore([&](zpgameserver::PlayerStore& store) {
        membership = zpgameserver::clan_directory::membershipOf(store, player);
    });
    EXPECT_FALSE(membership.has_value());
}

TEST_F(MyClanPage, InvitationLinksAreEncodedAndFollowOpennessAndRole)
{
    EXPECT_EQ(MyClanScreen::invitationText("NOWL", ""),
              "I'm playing Kalovex. Join my clan so we can work together!\n\n"
              "https://kalovex.example/JoinMyClan7.html?ClanTag=NOWL");
    // Unencoded, the "&" would end the ClanTag value and the "#" would begin the fragment, cutting
    // off the code. The call above shows that an empty code leaves out the InviteCode parameter.
    EXPECT_EQ(MyClanScreen::invitationText("A&B#", "c d"),
              "I'm playing Kalovex. Join my clan so we can work together!\n\n"
              "https://kalovex.example/JoinMyClan7.html?ClanTag=A%26B%23&InviteCode=c%20d");

    zhost::services().shareSheet = std::make_shared<zhost::HostShell>(zhost::HostShell::Config{false, false, "", {}});
    ownClan(1);
    if (HasFatalFailure())
        return;
    struct Case {
        int openness;
        int role;
        const char* expect;  // "share", "code" or "rank"
    };
    // At openness 0 rank does not matter and the plain link is shared. At 1 a plain member shares
    // the plain link and role 1 gets a code. At 2 a plain member is told the rank is too low, and
    // role 2 gets a code.
    const std::vector<Case> cases = {{0, 0, "share"}, {0, 1, "share"}, {1, 0, "share"}, {1, 1, "code"},
                                     {2, 0, "rank"},  {2, 2, "code"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.openness) + "/" + std::to_string(c.role));
        manager()->clan->openness = c.openness;
        user()->clanRole = c.role;
        // The client's role chooses the path on the page, and the server's store decides whether a
        // code is handed out, so the two must agree.
        setServerRole(player, c.role);
        const size_t shares = services.journal->events("share").size();
        page()->inviteButtonTapped();
        settle();
        const std::string expect = c.expect;
        if (expect == "rank") {
            EXPECT_EQ(popupTitle(), "RANK TOO LOW");
            // Going on from the warning still shares the link, without a code. That is why the
            // count below rises by one in this case as well.
            pressPopupButton(1);
        } else if (expect == "code") {
            ASSERT_TRUE(shown("ZPDoNotAskAgainPopupScreen"));
            EXPECT_EQ(ZPDoNotAskAgainPopupScreen::screen()->askKey, "InvitesAllow");
            ZPDoNotAskAgainPopupScreen::screen()->answerCallback(true);
            ASSERT_TRUE(waitForServer());
        }
        settle();
        const std::vector<json> shared = services.journal->events("share");
        ASSERT_EQ(shared.size(), shares + 1);
        const std::string sharedText = shared.back()["text"];
        EXPECT_NE(sharedText.find("ClanTag=NOWL"), std::string::npos);
        const size_t code = sharedText.find("&InviteCode=");
        EXPECT_EQ(code != std::string::npos, expect == "code");
        if (code != std::string::npos) {
            // The marker "&InviteCode=" is 12 characters long. Subtracting it and its position
            // from the size leaves the code's length, which works because the code ends the text.
            EXPECT_EQ(sharedText.size() - code - 12, 16u) << "sixteen letters and digits";
        }
        showOwnPage();
    }
}

TEST_F(MyClanPage, AnInvitationCodeReplyThatIsNoTextIsAFailureAndSharesNothing)
{
    zhost::services().shareSheet = std::make_shared<zhost::HostShell>(zhost::HostShell::Config{false, false, "", {}});
    ownClan(1);
    if (HasFatalFailure())
        return;
    manager()->clan->openness = 1;
    user()->clanRole = 1;
    // The fake takes the place of the shared queue while it lives. This pointer is kept to put the
    // real one back afterwards.
    ZPProductCommandQueueBase* real = ZPProductCommandQueueBase::sharedManager();
    struct Case {
        json reply;
        bool shared;
    };
    // Only a non-empty text counts as a code. Null, a number, an object holding a text, an array
    // and an empty text are failures, and "Ab12" is shared.
    const std::vector<Case> cases = {
        {json(), false},   {json(42), false},   {json{{"code", "abc"}}, false}, {json::array({"abc"}), false},
        {json(""), false}, {json("Ab12"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        const size_t shares = services.journal->events("share").size();
        const size_t messages = messageBoxTitles().size();
        {
            // Answers the command with the reply as it stands.
            zptest::FakeCommandQueue queue;
            page()->inviteButtonTapped();
            settle();
            ASSERT_TRUE(shown("ZPDoNotAskAgainPopupScreen"));
            ZPDoNotAskAgainPopupScreen::screen()->answerCallback(true);
            ASSERT_EQ(queue.commandNames(), std::vector<std::string>{"GetInvitationCode"});
            // The reply is delivered as a success, so it is the page that must find the value
            // unusable.
            ASSERT_TRUE(queue.succeed(0, c.reply));
        }
        // The fake is gone at the end of the block above, so the real queue must be back before
        // the page is used again.
        ZPProductCommandQueueBase::setSharedManager(real);
        settle();
        EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
        const std::vector<json> shared = services.journal->events("share");
        ASSERT_EQ(shared.size(), shares + (c.shared ? 1 : 0));
        if (c.shared) {
            EXPECT_NE(shared.back()["text"].get<std::string>().find("&InviteCode=Ab12"), std::string::npos);
            EXPECT_EQ(messageBoxTitles().size(), messages);
        } else {
            const std::vector<std::string> titles = messageBoxTitles();
            // Exactly one more message box than before, so a failure is reported once.
            ASSERT_EQ(titles.size(), messages + 1);
            EXPECT_EQ(titles.back(), "ERROR");
        }
        showOwnPage();
    }
}

}  // namespace my_clan_screen_test
