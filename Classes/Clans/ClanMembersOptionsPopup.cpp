/*
 * Runs the popup for one clan member: showForMember stores the member and an optional flag action,
 * loading the layout copies both roles and dresses the buttons, and taps are dispatched by
 * activity name. The button styles only show what is allowed; the kick and role handlers test the
 * roles again before they act. Kicks go through one or two popups to kickUser, a role change
 * passes on to ClanMembersSelectRoleScreen, and trade and profile leave through the slots in
 * links. The roles are those taken at load, so they don't follow a change made while the popup is
 * open.
 */
#include "Clans/ClanMembersOptionsPopup.h"

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Clans/ClanMembersSelectRoleScreen.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanManager.h"
#include "Common/KaloStyleHelper.h"
#include "Product/KaloTradeGate.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeButton.h"

namespace clan_options_detail {
const char* const kNoLongerInClan = "This user is no longer in your clan";

std::string upper(std::string text)
{
    ZPString::toUppercase(text);
    return text;
}
} // namespace clan_options_detail

ClanMembersOptionsPopup::ClanMembersOptionsPopup()
{
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+ClanMembersOptionsPopup");
    screenLayer = 16.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

ClanMembersOptionsPopup* ClanMembersOptionsPopup::screen()
{
    return sharedScreen<ClanMembersOptionsPopup>("ClanMembersOptionsPopup");
}

// One set of slots for the process, built on first use, so set-up code may fill it before the
// popup itself exists.
ClanMembersOptionsLinks& ClanMembersOptionsPopup::links()
{
    static ClanMembersOptionsLinks slots;
    return slots;
}

bool ClanMembersOptionsPopup::mayManage(int mine, int theirs)
{
    // Equal rank is refused, so co-leaders can't act on each other. The role None (-1) passes the
    // second test, so the kick code has to check for it separately.
    return mine >= ClanRole::CoLeader && theirs < mine;
}

void ClanMembersOptionsPopup::showForMember(std::shared_ptr<KaloClanMember> forMember, std::function<void()> withFlagAction)
{
    // Both are stored before showing, because didLoadAll reads them to choose texts and styles. An
    // empty withFlagAction clears an action left from an earlier showing.
    member = std::move(forMember);
    flagAction = std::move(withFlagAction);
    if (member)
        showWithTransition(ZPTransitionType::LayDown);
}

void ClanMembersOptionsPopup::didLoadAll()
{
    ZPScreen::didLoadAll();
    setTextNode("UserNameLabel", member ? member->name : std::string(), true);
    myRole = ZPProductUserManager::sharedManager()->clanRole;
    memberRole = member ? member->clanRole : static_cast<int>(ClanRole::None);
    std::shared_ptr<NodeButton> roleButton = typedNodeNamed<NodeButton>("ChangeRoleButton", "ClanMembersOptionsPopup");
    // The role button also carries the flag action, so a layout without it closes the popup; a
    // missing kick button is tolerated below.
    if (!roleButton) {
        report("Failed to find needed button");
        hide();
        return;
    }
    // Flagging needs no rank, so with a flag action the role button keeps its normal style.
    if (flagAction)
        roleButton->setText("FLAG CONTENT");
    else if (!mayManage(myRole, memberRole))
        setButtonStyle(roleButton, 4);
    if (std::shared_ptr<NodeButton> kickButton = typedNodeNamed<NodeButton>("KickButton", "ClanMembersOptionsPopup", true))
        if (!mayManage(myRole, memberRole) || memberRole == ClanRole::None)
            setButtonStyle(kickButton, 4);
}

void ClanMembersOptionsPopup::unloadAll()
{
    ZPScreen::unloadAll();
    // Frees whatever the action captured once the popup is unloaded; member is kept until the next
    // showForMember.
    flagAction = nullptr;
}

bool ClanMembersOptionsPopup::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "backButtonTapped")
        hideWithTransition(ZPTransitionType::PickUp);
    else if (activity == "kickButtonTapped")
        kickTapped();
    else if (activity == "changeRoleButtonTapped")
        changeRoleTapped();
    else if (activity == "tradeButtonTapped")
        tradeTapped();
    else if (activity == "viewProfileButtonTapped")
        viewProfileTapped();
    else
        return false;
    return true;
}

void ClanMembersOptionsPopup::kickTapped()
{
    using clan_options_detail::upper;
    if (!member)
        return;
    // Tested before the rank, since a member of role None would pass mayManage for a co-leader and
    // be offered for a kick.
    if (memberRole == ClanRole::None) {
        ZPFadingTextPopup::showText(clan_options_detail::kNoLongerInClan);
        return;
    }
    if (!mayManage(myRole, memberRole)) {
        ZPFadingTextPopup::showText("Your rank is too low to kick");
        return;
    }
    const std::string name = member->name;
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "KICK " + upper(name), "Why are you kicking " + name + " from the clan?", {"CANCEL", "OFFENSIVE", "OTHER REASON"},
        [this, name](int choice) {
            // The indexes follow the label list: 0 cancels, 1 asks once more before flagging, 2
            // kicks at once. member is tested again because it can be replaced or cleared before
            // the answer comes.
            if (choice == 2 && member) {
                kickUser(member->ID, false);
            } else if (choice == 1) {
                ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                    upper(name) + " OFFENSIVE KICK",
                    "Was " + name +
                        " really being annoying or offensive? Flagging this user for manual review when they were not "
                        "being offensive can result in a MUTE, BAN or LOSING YOUR CLAN.",
                    {"CANCEL", "FLAG FOR REVIEW"}, [this](int confirm) {
                        if (confirm == 1 && member)
                            kickUser(member->ID, true);
                    });
            }
        });
}

void ClanMembersOptionsPopup::kickUser(std::string userID, bool offensive)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::kickClanUser(
        userID, offensive,
        [this](const nlohmann::json&) {
            // Only success closes this popup; after a failure it stays open, so the player can try
            // again.
            hideWithTransition(ZPTransitionType::PickUp);
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        },
        [](const nlohmann::json&, const std::string& failure) {
            ZPShowMessage(failure, "Error");
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        });
}

void ClanMembersOptionsPopup::changeRoleTapped()
{
    if (flagAction) {
        // Called from a copy: the action may reopen this popup and replace the slot.
        std::function<void()> action = flagAction;
        action();
        hideWithTransition(ZPTransitionType::PickUp);
        return;
    }
    if (mayManage(myRole, memberRole))
        ClanMembersSelectRoleScreen::screen()->showForMember(member);
    else
        ZPFadingTextPopup::showText("Your rank is too low to change roles");
}

void ClanMembersOptionsPopup::tradeTapped()
{
    if (!member)
        return;
    if (memberRole == ClanRole::None) {
        ZPFadingTextPopup::showText(clan_options_detail::kNoLongerInClan);
        return;
    }
    if (!ZPProductUserManager::sharedManager()->canTrade()) {
        KaloTradeGate::showNeedsMorePointsPopup();
        return;
    }
    if (!links().startTradeWithUser) {
        ZPLogMessage("ClanMembersOptionsPopup: no link is installed for the trade flow; nothing happens.");
        return;
    }
    links().startTradeWithUser(member->ID, member->name, member->avatar, static_cast<int>(member->points));
}

void ClanMembersOptionsPopup::viewProfileTapped()
{
    // There is no role test here: the profile also opens for someone who has left the clan.
    if (!member)
        return;
    if (!links().pushUser) {
        ZPLogMessage("ClanMembersOptionsPopup: no link is installed for the profile screen; nothing happens.");
        return;
    }
    links().pushUser(member->ID);
}
