#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The start-up popup that shows the rubies of the trading incentive (three trades) and the clan
// incentive (join, chat, claim a set), or one of three clan joining popups below the clan
// threshold. The layout is chosen afresh at each load; showings are rationed by a gap that grows
// with their count. Registered as "SocialBonusScreen". Main thread only.
class SocialBonusScreen : public ZPScreen {
public:
    static constexpr const char* kTradeLayout = "KaloMenu+IncentivesTradePopup";
    static constexpr const char* kClanLayout = "KaloMenu+IncentivesClanPopup";
    static const char* const kClanJoiningLayouts[3];
    static constexpr const char* kShownTimeKey = "BonusScreenTime";
    static constexpr const char* kShownCountKey = "BonusScreenShowCount";

    SocialBonusScreen();
    ~SocialBonusScreen() override;

    static SocialBonusScreen* screen();
    // Shows the popup with LayDown when an incentive is active and the gap has passed.
    static bool showIfNeeded();
    static bool isTradeIncentiveActive();
    static bool isClanIncentiveActive();
    static bool isShowIntervalElapsed();
    // Least days between showings after count showings (2 outside the table).
    static double showIntervalDays(int count);

    // The chat service's link for "joinDiscordTapped"; empty until the social screen fills it.
    static std::function<void(const std::string& key)>& discordLink();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void loadAll() override;
    void didLoadAll() override;

    void fillClanRewards();
    void fillTradeRewards();
    void recordShown();

    bool tradeIncentiveActive = false;
    bool clanIncentiveActive = false;
};
