#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// Tab 5 of the clan area: a page whose text comes from its layout and whose two buttons lead
// to creating a clan and to the clan search. Registered as "ClanInviteScreen"; it unloads
// when hidden. Main thread only.
class ClanInviteScreen : public ZPScreen {
public:
    ClanInviteScreen();

    static ClanInviteScreen* screen();

    // "createClanButtonTapped" and "searchButtonTapped"; anything else is declined.
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
};
