// The member options popup and the member role screen over their bundled layouts: who may kick
// or set whose role, the confirmations, and the commands the loopback game server receives.

#include "ClanScreensKit.h"

#include "Clans/ClanMembersOptionsPopup.h"
#include "Clans/ClanMembersSelectRoleScreen.h"
#include "Common/KaloStyleHelper.h"
#include "Profile/ProfileScreen.h"
#include "Profile/ProfileSetup.h"
#include "Trading/KaloTradingScreensManager.h"
#include "Trading/TradingSetup.h"

namespace clan_member_roles_test {

using namespace zptest::clans;
using Choice = ClanMembersSelectRoleScreen::RoleChoice;

class ClanMemberRoles : public ClanScreensFixture {
protected:
    ClanMembersOptionsPopup* popup() { return ClanMembersOptionsPopup::screen(); }
    ClanMembersSelectRoleScreen* roles() { return ClanMembersSelectRoleScreen::screen(); }

    void openPopupFor(const std::string& memberID, std::function<void()> flagAction = nullptr)
    {
        std::shared_ptr<KaloClanMember> member = manager()->getMember(memberID);
        ASSERT_NE(member, nullptr) << memberID;
        popup()->showForMember(member, std::move(flagAction));
        settle();
        ASSERT_TRUE(shown("ClanMembersOptionsPopup"));
    }
    void tapPopup(const std::string& activity)
    {
        popup()->handleNodeActivity(activity, nullptr, NodeActivityData());
    }
    bool looksInactive(ZPScreen* screen, const std::string& buttonName)
    {
        auto button = std::dynamic_pointer_cast<NodeButton>(screen->nodeNamed(buttonName, true, nullptr));
        return button && button->getTextNode() &&
               button->getTextNode()->getColor() == KaloStyleHelper::ButtonDisabledColor;
    }
    // Waits for the server's answer to the commands sent so far, then for the screens to settle.
    void answered()
    {
        ASSERT_TRUE(waitForServer());
        settle();
    }
};

// The clan with a co-leader "DemoCo" beside the standard members.
json withCoLeader(json update)
{
    update["AddMembers"].push_back(json::parse(R"({"ID": "demo-co", "name": "DemoCo", "clanRole": 2})"));
    return update;
}

}  // namespace clan_member_roles_test

using namespace clan_member_roles_test;

// The role rules for every (mine, theirs, r), the first rule that applies deciding: too low,
// their current role, the hand-over, a demotion, a promotion. Each letter is r = 0..3.
TEST(ClanRoleRules, EveryChoiceFollowsTheSeniorityOfBothMembers)
{
    struct Case {
        int mine;
        int theirs;
        const char* choices;  // L too low, C current, H hand-over, D demote, P promote
    };
    const Case cases[] = {
        {3, -1, "PPPH"}, {3, 0, "CPPH"}, {3, 1, "DCPH"}, {3, 2, "DDCH"}, {3, 3, "LLLL"},
        {2, -1, "PPLL"}, {2, 0, "CPLL"}, {2, 1, "DCLL"}, {2, 2, "LLLL"}, {2, 3, "LLLL"},
        {1, -1, "PLLL"}, {1, 0, "CLLL"}, {1, 1, "LLLL"}, {1, 2, "LLLL"}, {1, 3, "LLLL"},
        {0, -1, "LLLL"}, {0, 0, "LLLL"}, {0, 3, "LLLL"}, {-1, -1, "LLLL"}, {-1, 0, "LLLL"},
    };
    const auto letter = [](Choice choice) {
        switch (choice) {
        case Choice::TooLow: return 'L';
        case Choice::CurrentRole: return 'C';
        case Choice::HandOver: return 'H';
        case Choice::Demote: return 'D';
        case Choice::Promote: return 'P';
        }
        return '?';
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mine " + std::to_string(c.mine) + ", theirs " + std::to_string(c.theirs));
        std::string got;
        for (int r = 0; r < 4; ++r)
            got += letter(ClanMembersSelectRoleScreen::roleChoice(c.mine, c.theirs, r));
        EXPECT_EQ(got, c.choices);
        // The popup's kick and role buttons follow the same seniority.
        EXPECT_EQ(ClanMembersOptionsPopup::mayManage(c.mine, c.theirs), c.mine >= 2 && c.theirs < c.mine);
    }
}

// Role names come from the clan; a missing entry reads as the usual name and a number outside
// 0-3 as nothing, also without a clan.
TEST(ClanRoleRules, RoleNamesFallBackToTheUsualNames)
{
    KaloClan clan(json::parse(R"({"roleNames": ["Owlet", "Hunter"]})"));
    struct Case {
        const KaloClan* clan;
        int role;
        const char* name;
    };
    for (const Case& c : {Case{&clan, 0, "Owlet"}, Case{&clan, 1, "Hunter"}, Case{&clan, 2, "Co-Leader"},
                          Case{&clan, 3, "Leader"}, Case{&clan, -1, ""}, Case{&clan, 7, ""}, Case{nullptr, 0, "Member"},
                          Case{nullptr, 3, "Leader"}, Case{nullptr, 4, ""}}) {
        SCOPED_TRACE(std::to_string(c.role));
        EXPECT_EQ(ClanMembersSelectRoleScreen::roleName(c.clan, c.role), c.name);
    }
}

// An officer or a co-leader facing an equal sees both buttons greyed and is refused; a leader
// facing a co-leader is asked why; a chat author no longer in the clan cannot be kicked or
// traded with.
TEST_F(ClanMemberRoles, KickAndRoleChangeAreOpenOnlyToSeniorMembers)
{
    struct Case {
        int mine;
        const char* member;
        bool open;
    };
    for (const Case& c : {Case{1, "DemoTrader", false}, Case{2, "demo-co", false}, Case{3, "demo-co", true}}) {
        SCOPED_TRACE(std::to_string(c.mine) + " on " + c.member);
        user()->clanRole = c.mine;
        if (!manager()->isConnected)
            joinClan(c.mine, withCoLeader(nightOwls(c.mine)));
        openPopupFor(c.member);
        EXPECT_EQ(looksInactive(popup(), "KickButton"), !c.open);
        EXPECT_EQ(looksInactive(popup(), "ChangeRoleButton"), !c.open);
        tapPopup("kickButtonTapped");
        if (c.open) {
            EXPECT_EQ(popupTitle(), "KICK DEMOCO");
            pressPopupButton(0);
        } else {
            EXPECT_EQ(fadingText(), "Your rank is too low to kick");
        }
        tapPopup("changeRoleButtonTapped");
        settle();
        if (c.open) {
            EXPECT_TRUE(shown("ClanMembersSelectRoleScreen"));
            roles()->hide();
        } else {
            EXPECT_EQ(fadingText(), "Your rank is too low to change roles");
            EXPECT_FALSE(shown("ClanMembersSelectRoleScreen"));
        }
        popup()->hide();
        settle();
    }

    popup()->showForMember(std::make_shared<KaloClanMember>("gone-1", "Gone"), nullptr);
    settle();
    EXPECT_TRUE(looksInactive(popup(), "KickButton"));
    tapPopup("kickButtonTapped");
    EXPECT_EQ(fadingText(), "This user is no longer in your clan");
    ZPFadingTextPopup::showText("");
    tapPopup("tradeButtonTapped");
    EXPECT_EQ(fadingText(), "This user is no longer in your clan");
    EXPECT_TRUE(commandsNamed("KickClanUser").empty());
}

// "OTHER REASON" kicks at once, "OFFENSIVE" asks again and only "FLAG FOR REVIEW" flags; a
// successful kick closes the popup.
TEST_F(ClanMemberRoles, KickReasonsDecideTheOffensiveFlag)
{
    joinClan(ClanRole::Leader, nightOwls(ClanRole::Leader));
    struct Case {
        const char* name;
        std::vector<int> presses;
        int kicksSent;
        bool offensive;
    };
    for (const Case& c : {Case{"cancel", {0}, 0, false}, Case{"offensive, then cancel", {1, 0}, 0, false},
                          Case{"other reason", {2}, 1, false}, Case{"offensive, flag for review", {1, 1}, 1, true}}) {
        SCOPED_TRACE(c.name);
        setServerRole("DemoTrader", ClanRole::Officer);  // back in the clan after a kick
        const size_t before = commandsNamed("KickClanUser").size();
        openPopupFor("DemoTrader");
        tapPopup("kickButtonTapped");
        EXPECT_EQ(popupTitle(), "KICK DEMOTRADER");
        for (size_t i = 0; i < c.presses.size(); ++i) {
            if (i == 1) {
                EXPECT_EQ(popupTitle(), "DEMOTRADER OFFENSIVE KICK");
            }
            pressPopupButton(c.presses[i]);
        }
        answered();
        const std::vector<json> kicks = commandsNamed("KickClanUser");
        ASSERT_EQ(kicks.size(), before + static_cast<size_t>(c.kicksSent));
        if (c.kicksSent == 1) {
            EXPECT_EQ(kicks.back()["userID"], "DemoTrader");
            EXPECT_EQ(kicks.back()["offensive"], c.offensive);
            EXPECT_FALSE(shown("ClanMembersOptionsPopup")) << "a successful kick closes the popup";
        } else {
            EXPECT_TRUE(shown("ClanMembersOptionsPopup"));
        }
        EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
        popup()->hide();
        settle();
    }
}

// Opened with a flag action, the role button reads "FLAG CONTENT" whatever the roles, runs the
// action and closes the popup.
TEST_F(ClanMemberRoles, AFlagActionTurnsTheRoleButtonIntoFlagContent)
{
    joinClan(ClanRole::Member, nightOwls(ClanRole::Member));
    int flagged = 0;
    openPopupFor("DemoLeader", [&] { ++flagged; });
    auto button = std::dynamic_pointer_cast<NodeButton>(popup()->nodeNamed("ChangeRoleButton", true, nullptr));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getText(), "FLAG CONTENT");
    EXPECT_FALSE(looksInactive(popup(), "ChangeRoleButton"));
    tapPopup("changeRoleButtonTapped");
    settle();
    EXPECT_EQ(flagged, 1);
    EXPECT_FALSE(shown("ClanMembersOptionsPopup"));
    EXPECT_FALSE(static_cast<bool>(popup()->flagAction)) << "the action goes with the unload";
}

// The role buttons carry the clan's names; the member's role is checked and greyed, and what
// the player may not give is greyed too.
TEST_F(ClanMemberRoles, TheRoleScreenChecksTheCurrentRoleAndGreysWhatCannotBeGiven)
{
    joinClan(ClanRole::CoLeader,
             clanUpdate(R"(["Owlet", "Hunter", "Wing", "Elder"])",
                        R"([{"ID": "DemoTrader", "name": "DemoTrader", "clanRole": 1},
                            {"ID": "me", "name": "Player", "clanRole": 2}])",
                        "[]", "[]"));
    roles()->showForMember(manager()->getMember("DemoTrader"));
    settle();
    ASSERT_TRUE(shown("ClanMembersSelectRoleScreen"));
    auto title = std::dynamic_pointer_cast<NodeTextLabel>(roles()->nodeNamed("TitleLabel", true, nullptr));
    EXPECT_EQ(title->getText(), "Set DemoTrader's Role");
    struct Case {
        const char* button;
        const char* name;
        bool checked;
        bool inactive;
    };
    for (const Case& c : {Case{"MemberButton", "Owlet", false, false}, Case{"OfficerButton", "Hunter", true, true},
                          Case{"CoLeaderButton", "Wing", false, true}, Case{"LeaderButton", "Elder", false, true}}) {
        SCOPED_TRACE(c.button);
        auto button = std::dynamic_pointer_cast<NodeButton>(roles()->nodeNamed(c.button, true, nullptr));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getText(), c.name);
        EXPECT_EQ(roles()->nodeNamed("Check", true, button)->getRenderEnabled(), c.checked);
        EXPECT_EQ(looksInactive(roles(), c.button), c.inactive);
    }
    roles()->handleNodeActivity("officerButtonTapped", nullptr, NodeActivityData());
    EXPECT_EQ(fadingText(), "This is their current role");
    roles()->handleNodeActivity("coLeaderButtonTapped", nullptr, NodeActivityData());
    EXPECT_EQ(fadingText(), "Your rank is too low to change to this role");
    roles()->handleNodeActivity("memberButtonTapped", nullptr, NodeActivityData());
    EXPECT_EQ(popupTitle(), "DEMOTE DEMOTRADER");
}

// Handing the leadership over takes two warnings and only "LOSE CONTROL" sends role 3; a
// success takes the role screen and the member popup out in one pick-up.
TEST_F(ClanMemberRoles, HandingTheLeadershipOverNeedsBothWarnings)
{
    joinClan(ClanRole::Leader, nightOwls(ClanRole::Leader));
    struct Case {
        const char* name;
        std::vector<int> presses;
        bool sent;
    };
    for (const Case& c : {Case{"cancel the first warning", {0}, false}, Case{"cancel the final warning", {1, 1}, false},
                          Case{"lose control", {1, 0}, true}}) {
        SCOPED_TRACE(c.name);
        openPopupFor("DemoTrader");
        tapPopup("changeRoleButtonTapped");
        settle();
        ASSERT_TRUE(shown("ClanMembersSelectRoleScreen"));
        roles()->handleNodeActivity("leaderButtonTapped", nullptr, NodeActivityData());
        EXPECT_EQ(popupTitle(), "WARNING: DEMOTING YOURSELF");
        for (size_t i = 0; i < c.presses.size(); ++i) {
            if (i == 1) {
                EXPECT_EQ(popupTitle(), "FINAL WARNING");
            }
            pressPopupButton(c.presses[i]);
        }
        if (!c.sent) {
            answered();
            EXPECT_TRUE(commandsNamed("PromoteClanUser").empty());
            EXPECT_TRUE(shown("ClanMembersSelectRoleScreen"));
            roles()->hide();
            popup()->hide();
            settle();
            continue;
        }
        ASSERT_TRUE(waitForServer());
        const std::vector<json> sent = commandsNamed("PromoteClanUser");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["userID"], "DemoTrader");
        EXPECT_EQ(sent[0]["role"], 3);
        EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp);
        const auto& leaving = screens->getTransitioningScreens();
        EXPECT_NE(std::find(leaving.begin(), leaving.end(), roles()), leaving.end());
        EXPECT_NE(std::find(leaving.begin(), leaving.end(), popup()), leaving.end()) << "both in the one pick-up";
        settle();
        EXPECT_FALSE(shown("ClanMembersSelectRoleScreen"));
        EXPECT_FALSE(shown("ClanMembersOptionsPopup"));
        EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    }
}

// Without a clan the role screen hides itself and offers nothing; fewer than four role names
// is the "Bad role array" error.
TEST_F(ClanMemberRoles, TheRoleScreenWithoutAClanHidesAndDoesNothing)
{
    joinClan(ClanRole::Leader, nightOwls(ClanRole::Leader));
    std::shared_ptr<KaloClanMember> trader = manager()->getMember("DemoTrader");
    roles()->showForMember(trader);
    settle();
    ASSERT_TRUE(shown("ClanMembersSelectRoleScreen"));
    manager()->clan = nullptr;
    roles()->handleNodeActivity("memberButtonTapped", nullptr, NodeActivityData());
    settle();
    EXPECT_FALSE(shown("ClanMembersSelectRoleScreen"));
    EXPECT_EQ(popupTitle(), "") << "no popup without the clan's names";

    roles()->showForMember(trader);
    settle();
    EXPECT_FALSE(shown("ClanMembersSelectRoleScreen")) << "a load without a clan hides";
    EXPECT_TRUE(services.messageBox->shown.empty());

    manager()->setClan(json::parse(R"({"ID": "clan-nowl", "roleNames": ["Owlet", "Hunter"]})"));
    roles()->showForMember(trader);
    settle();
    EXPECT_FALSE(shown("ClanMembersSelectRoleScreen"));
    EXPECT_EQ(messageBoxTitles(), (std::vector<std::string>{"ERROR"}));
    EXPECT_EQ(services.messageBox->shown[0].message.value_or(""), "Bad role array");
    EXPECT_TRUE(commandsNamed("PromoteClanUser").empty());
}

// Trade and profile go through link slots that the trading and profile set-up fill: the game's
// trade flow starts with the member as partner and the member's profile is fetched and shown.
// Each slot gets the member's fields; the popup stays open below either.
TEST_F(ClanMemberRoles, TradeAndProfileGoThroughTheirLinkSlots)
{
    joinClan(ClanRole::Member, clanUpdate(R"(["Member", "Officer", "Co-Leader", "Leader"])",
                                          R"([{"ID": "DemoTrader", "name": "Tess", "avatar": "Owl", "points": 2100,
                                               "clanRole": 1}, {"ID": "me", "name": "Player", "clanRole": 0}])",
                                          "[]", "[]"));
    TradingSetup::install();
    ProfileSetup::install();
    openPopupFor("DemoTrader");
    tapPopup("tradeButtonTapped");
    const KaloOtherUser& partner = KaloTradingScreensManager::sharedManager()->partner;
    EXPECT_EQ(partner.userID + " " + partner.name + " " + partner.avatar + " " + std::to_string(partner.points),
              "DemoTrader Tess Owl 2100");
    ASSERT_TRUE(waitForServer());
    settle();
    openPopupFor("DemoTrader");
    tapPopup("viewProfileButtonTapped");
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_TRUE(shown("ProfileScreen"));
    ASSERT_FALSE(ProfileScreen::screen()->userIdStack.empty());
    EXPECT_EQ(ProfileScreen::screen()->userIdStack.back(), "DemoTrader");
    ProfileScreen::screen()->hide();
    settle();
    openPopupFor("DemoTrader");

    std::vector<std::string> calls;
    ClanMembersOptionsPopup::links().startTradeWithUser = [&](const std::string& id, const std::string& name,
                                                              const std::string& avatar, int points) {
        calls.push_back("trade " + id + " " + name + " " + avatar + " " + std::to_string(points));
    };
    ClanMembersOptionsPopup::links().pushUser = [&](const std::string& id) { calls.push_back("profile " + id); };
    tapPopup("tradeButtonTapped");
    tapPopup("viewProfileButtonTapped");
    EXPECT_EQ(calls, (std::vector<std::string>{"trade DemoTrader Tess Owl 2100", "profile DemoTrader"}));
    settle();
    EXPECT_TRUE(shown("ClanMembersOptionsPopup"));
}
