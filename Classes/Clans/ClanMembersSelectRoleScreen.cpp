/*
 * Lets the player pick one of four roles for a clan member and sends the choice to the server
 * after a confirmation. Loading names and styles the buttons from the clan's role names; a tap
 * goes to rolePressed, where roleChoice sorts it into a refusal, a promotion, a demotion or a
 * hand-over of leadership, and only a confirmed popup reaches doRoleSwitch. A role is the index of
 * its button, 0 for member up to 3 for leader, so the button table, roleNames and the role
 * comparisons must keep the same order.
 */
#include "Clans/ClanMembersSelectRoleScreen.h"

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Clans/ClanMembersOptionsPopup.h"
#include "Clans/ClanRole.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanManager.h"
#include "Common/KaloStyleHelper.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeButton.h"

namespace clan_role_detail {
struct RoleButton {
    const char* node;
    const char* activity;
};
// The index in this table is the role sent to the server: reordering the rows would give members
// the wrong role.
const RoleButton kRoleButtons[] = {
    {"MemberButton", "memberButtonTapped"},
    {"OfficerButton", "officerButtonTapped"},
    {"CoLeaderButton", "coLeaderButtonTapped"},
    {"LeaderButton", "leaderButtonTapped"},
};
} // namespace clan_role_detail

ClanMembersSelectRoleScreen::ClanMembersSelectRoleScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+ClanMembersSelectRole");
    screenLayer = 16.1f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

ClanMembersSelectRoleScreen* ClanMembersSelectRoleScreen::screen()
{
    return sharedScreen<ClanMembersSelectRoleScreen>("ClanMembersSelectRoleScreen");
}

// Sorts a request by the player's role, the member's role and the wanted role r, testing for
// refusal first. With mine 2 and theirs 1, r 2 is TooLow, r 1 CurrentRole and r 0 Demote; with
// mine 3 and theirs 1, r 2 is Promote and r 3 HandOver.
ClanMembersSelectRoleScreen::RoleChoice ClanMembersSelectRoleScreen::roleChoice(int mine, int theirs, int r)
{
    // Below leader, a player can only give roles under their own; the leader is exempt from that
    // half so that r 3 can reach HandOver. The second half refuses members of equal or higher role
    // for everyone, the leader included.
    if ((mine != ClanRole::Leader && r >= mine) || theirs >= mine)
        return RoleChoice::TooLow;
    if (r == theirs)
        return RoleChoice::CurrentRole;
    if (r == ClanRole::Leader && mine == ClanRole::Leader)
        return RoleChoice::HandOver;
    return r < theirs ? RoleChoice::Demote : RoleChoice::Promote;
}

std::string ClanMembersSelectRoleScreen::roleName(const KaloClan* clan, int role)
{
    // Without a clan there are no custom names to ask for, so the default ones stand in.
    return clan ? clan->getRoleName(role) : ClanRole::defaultName(role);
}

void ClanMembersSelectRoleScreen::showForMember(std::shared_ptr<KaloClanMember> forMember)
{
    member = std::move(forMember);
    if (member)
        showWithTransition(ZPTransitionType::LayDown);
}

void ClanMembersSelectRoleScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    setTextNode("TitleLabel", "Set " + (member ? member->name : std::string()) + "'s Role", true);
    const int mine = ZPProductUserManager::sharedManager()->clanRole;
    // -1 equals no button index, so without a member no button gets the check mark.
    const int theirs = member ? member->clanRole : -1;
    std::shared_ptr<KaloClan> clan = KaloClanManager::sharedManager()->clan;
    if (!clan) {
        hide();
        return;
    }
    const std::vector<std::string> names = clan->roleNames;
    // The loop below reads names 0 to 3, so a shorter list would be read past its end.
    if (names.size() < 4) {
        hide();
        ZPShowMessage("Bad role array", "ERROR");
        return;
    }
    for (int i = 0; i < 4; ++i) {
        std::shared_ptr<NodeButton> button =
            typedNodeNamed<NodeButton>(clan_role_detail::kRoleButtons[i].node, "ClanMembersSelectRoleScreen", true);
        std::shared_ptr<NodeBase> check = button ? nodeNamed("Check", true, button) : nullptr;
        // A button lacking its check node is passed over whole and keeps the layout's own text and
        // style.
        if (!button || !check)
            continue;
        button->setText(names[static_cast<size_t>(i)]);
        if (i == theirs) {
            check->setRenderEnabled(true);
            setButtonStyle(button, 4);
        } else {
            check->setRenderEnabled(false);
            // The same test as TooLow in roleChoice for a player below leader, so these are
            // buttons rolePressed would refuse.
            if (mine != ClanRole::Leader && (i >= mine || theirs >= mine))
                setButtonStyle(button, 4);
        }
    }
}

bool ClanMembersSelectRoleScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    for (int i = 0; i < 4; ++i)
        if (activity == clan_role_detail::kRoleButtons[i].activity) {
            rolePressed(i);
            return false;
        }
    return false;
}

void ClanMembersSelectRoleScreen::rolePressed(int role)
{
    std::shared_ptr<KaloClan> clan = KaloClanManager::sharedManager()->clan;
    if (!clan || !member) {
        // The clan went away while the screen was open: no names to offer, nothing to send.
        hide();
        return;
    }
    // Roles are read anew at the tap, so a change since loading counts here even though the
    // buttons still show the older state.
    const int mine = ZPProductUserManager::sharedManager()->clanRole;
    const int theirs = member->clanRole;
    const std::string name = member->name;
    const std::string target = roleName(clan.get(), role);
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    switch (roleChoice(mine, theirs, role)) {
    case RoleChoice::TooLow:
        ZPFadingTextPopup::showText("Your rank is too low to change to this role");
        break;
    case RoleChoice::CurrentRole:
        ZPFadingTextPopup::showText("This is their current role");
        break;
    case RoleChoice::HandOver:
        popup->showPopupScreenWithTitle(
            "WARNING: DEMOTING YOURSELF",
            "Promoting " + name +
                " to leader will remove your leadership ability. You will no longer have control of your clan and may "
                "be booted. This is not reversable.",
            {"CANCEL", "DEMOTE MYSELF"}, [this](int choice) {
                if (choice != 1)
                    return;
                ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                    "FINAL WARNING", "You will lose control of your clan if you proceed and cannot get it back.",
                    {"LOSE CONTROL", "CANCEL"}, [this](int last) {
                        // Here index 0 goes ahead and 1 cancels, the reverse of the first warning,
                        // so choosing index 1 twice leaves the leadership alone.
                        if (last == 0)
                            doRoleSwitch(ClanRole::Leader);
                    });
            });
        break;
    case RoleChoice::Demote:
        popup->showPopupScreenWithTitle("DEMOTE " + name, "Are you sure you want to demote " + name + " to " + target,
                                        {"CANCEL", "DEMOTE"}, [this, role](int choice) {
                                            if (choice == 1)
                                                doRoleSwitch(role);
                                        });
        break;
    case RoleChoice::Promote:
        popup->showPopupScreenWithTitle("PROMOTE " + name, "Are you sure you want to promote " + name + " to " + target,
                                        {"CANCEL", "PROMOTE"}, [this, role](int choice) {
                                            if (choice == 1)
                                                doRoleSwitch(role);
                                        });
        break;
    }
}

void ClanMembersSelectRoleScreen::doRoleSwitch(int role)
{
    if (!member)
        return;
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::promoteClanUser(
        member->ID, role,
        [this](const nlohmann::json&) {
            // The options popup leaves together with this screen: its memberRole was taken before
            // the change and would be out of date.
            ZPScreenManager::sharedManager()->transitionScreens(ZPTransitionType::PickUp, {},
                                                                {this, ClanMembersOptionsPopup::screen()});
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        },
        [](const nlohmann::json&, const std::string& failure) {
            ZPShowMessage(failure, "Error");
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        });
}
