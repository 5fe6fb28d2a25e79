#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

class KaloClanMember;

// The trade and profile screens the member popup reaches, filled by the trading and profile
// set-up at start-up. A slot left empty logs one line when reached and does nothing.
struct ClanMembersOptionsLinks {
    // Starts a trade with the member: user ID, name, avatar and points.
    std::function<void(const std::string& userID, const std::string& name, const std::string& avatar, int points)>
        startTradeWithUser;
    // Shows the member's profile.
    std::function<void(const std::string& userID)> pushUser;
};

// The modal popup for another member of the player's clan: the member's name and four
// actions (kick, change role, trade, profile). Kick and role change are open to a co-leader
// or leader acting on a member of lower role. Opened from a chat message with a flag action,
// the role button becomes "FLAG CONTENT" and runs it. Registered as
// "ClanMembersOptionsPopup" and kept for the process; it loads afresh at each showing.
// Main thread only.
class ClanMembersOptionsPopup : public ZPScreen {
public:
    ClanMembersOptionsPopup();

    static ClanMembersOptionsPopup* screen();
    static ClanMembersOptionsLinks& links();
    // Whether a player of role mine may kick or set the role of a member of role theirs.
    static bool mayManage(int mine, int theirs);

    // Keeps both and, for a member, lays the popup down.
    void showForMember(std::shared_ptr<KaloClanMember> forMember, std::function<void()> withFlagAction);
    void kickUser(std::string userID, bool offensive);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    std::shared_ptr<KaloClanMember> member;
    int myRole = 0;
    // -1 for a chat author who is no longer among the clan's members.
    int memberRole = 0;
    std::function<void()> flagAction;

private:
    void kickTapped();
    void changeRoleTapped();
    void tradeTapped();
    void viewProfileTapped();
};
