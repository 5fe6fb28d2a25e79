#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"

class KaloClan;
class KaloClanMember;

// The modal screen on which a leader or co-leader sets another member's role: the four roles
// under the clan's own names, the member's current one checked, those the player may not give
// greyed. Every choice is checked again, confirmed (twice for handing the leadership over) and
// sent to the server; success takes this screen and the member popup out together. Registered
// as "ClanMembersSelectRoleScreen"; it unloads when hidden and does not listen to the clan
// manager. Main thread only.
class ClanMembersSelectRoleScreen : public ZPScreen {
public:
    // What choosing a role leads to, first rule first.
    enum class RoleChoice { TooLow, CurrentRole, HandOver, Demote, Promote };

    ClanMembersSelectRoleScreen();

    static ClanMembersSelectRoleScreen* screen();
    // The rule that decides a choice of role r by a player of role mine for a member of role
    // theirs.
    static RoleChoice roleChoice(int mine, int theirs, int r);
    // The clan's name of a role; the usual name without a clan or when the clan's list has no
    // entry for it, "" for a number outside 0 to 3.
    static std::string roleName(const KaloClan* clan, int role);

    void showForMember(std::shared_ptr<KaloClanMember> forMember);
    void rolePressed(int role);
    void doRoleSwitch(int role);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    std::shared_ptr<KaloClanMember> member;
};
