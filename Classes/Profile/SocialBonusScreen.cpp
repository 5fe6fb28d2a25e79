/*
 * Decides whether an incentive popup is due, picks its layout and fills in the rewards.
 * showIfNeeded asks the two incentive checks first, then the stored time and count, and shows the
 * shared screen only if both pass. loadAll sets the incentive flags and swaps the layout;
 * didLoadAll has to come after it, because it fills the nodes according to those flags.
 * recordShown then writes the time and count that the next interval check reads. Taps lead on to
 * trading, clans, challenges or the chat link.
 */
#include "Profile/SocialBonusScreen.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Cards/ChallengesPopupScreen.h"
#include "Clans/ClanMenuBar.h"
#include "Foundation/HostRandom.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Screens/ZPScreenManager.h"
#include "Trading/TradeCardScreen.h"
#include "Widgets/NodeButton.h"

using nlohmann::json;

const char* const SocialBonusScreen::kClanJoiningLayouts[3] = {
    "KaloMenu+ClanJoinRewardsPopup", "KaloMenu+ClanJoinAdvicePopup", "KaloMenu+ClanJoinFriendsPopup"};

namespace social_bonus_detail {

// The stored value when it is a JSON number; "" (a missing key) and other types count as absent.
const json* storedNumber(const json& value) { return value.is_number() ? &value : nullptr; }

}  // namespace social_bonus_detail

SocialBonusScreen::SocialBonusScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kTradeLayout);
    screenLayer = 49.1f;
    unloadOnStop = true;
    passesTouchesThrough = false;
}

SocialBonusScreen::~SocialBonusScreen() = default;

SocialBonusScreen* SocialBonusScreen::screen() { return sharedScreen<SocialBonusScreen>("SocialBonusScreen"); }

// The local static is built at the first call and handed out by reference, so SocialSetup::install
// can assign the link at any point of the start-up and later calls see it.
std::function<void(const std::string&)>& SocialBonusScreen::discordLink()
{
    static std::function<void(const std::string&)> link;
    return link;
}

double SocialBonusScreen::showIntervalDays(int count)
{
    static const double kDays[] = {0.0005, 0.0005, 0.2, 0.2, 0.5, 0.5, 0.5, 1.5, 1.5, 1.8, 1.8, 1.8, 1.8, 2.8};
    return count >= 0 && count < static_cast<int>(std::size(kDays)) ? kDays[count] : 2.0;
}

bool SocialBonusScreen::isTradeIncentiveActive()
{
    const ZPProductUserManager* me = ZPProductUserManager::sharedManager();
    ZPProductConfigManager* config = ZPProductConfigManager::sharedManager();
    const std::vector<int> rubies = config->getTradingRubyReward();
    // The emptiness test must stay before rubies[0]. Only the first reward is looked at here;
    // fillTradeRewards checks their number itself.
    return me->points >= config->getTradingMinCP() && me->tradeCount <= 2 && !rubies.empty() && rubies[0] > 0;
}

// Stage 3 ends the incentive. Below the clan threshold only stage 0 still qualifies, and the floor
// of 200 points holds in both cases. With a threshold of 1000, a player with 500 points qualifies
// at stage 0 but not at stage 1; with 1000 points, at both.
bool SocialBonusScreen::isClanIncentiveActive()
{
    const ZPProductUserManager* me = ZPProductUserManager::sharedManager();
    if (me->clanPayStage == 3)
        return false;
    if (me->points >= ZPProductConfigManager::sharedManager()->getClanJoinRewardMinCP() || me->clanPayStage == 0)
        return me->points >= 200;
    return false;
}

bool SocialBonusScreen::isShowIntervalElapsed()
{
    const ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    const json shownAt = settings->getDataForKey(kShownTimeKey);
    const json count = settings->getDataForKey(kShownCountKey);
    // These pointers lead into shownAt and count, so both must stay named locals; a temporary
    // passed here would leave the pointer dangling.
    const json* time = social_bonus_detail::storedNumber(shownAt);
    const json* shown = social_bonus_detail::storedNumber(count);
    if (!time || !shown)
        return true;
    const double elapsedDays =
        (ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() - time->get<double>()) / 86400.0;
    // The comparison is strict: after two showings the gap is 0.2 days, so 17280 seconds are not
    // enough and 17281 are.
    return elapsedDays > showIntervalDays(static_cast<int>(shown->get<double>()));
}

// Nothing is recorded here: the count rises in didLoadAll, once the layout has loaded. The result
// tells the caller whether a popup was started.
bool SocialBonusScreen::showIfNeeded()
{
    if (!isTradeIncentiveActive() && !isClanIncentiveActive())
        return false;
    if (!isShowIntervalElapsed())
        return false;
    screen()->showWithTransition(ZPTransitionType::LayDown);
    return true;
}

void SocialBonusScreen::loadAll()
{
    tradeIncentiveActive = isTradeIncentiveActive();
    clanIncentiveActive = isClanIncentiveActive();
    const int points = ZPProductUserManager::sharedManager()->points;
    std::string layout = kTradeLayout;
    // Below the threshold an active clan incentive means stage 0, so a joining popup is drawn at
    // random. When both incentives are active, the clan one decides the layout.
    if (clanIncentiveActive && points < ZPProductConfigManager::sharedManager()->getClanJoinRewardMinCP()) {
        layout = kClanJoiningLayouts[zhost::HostRandom::below(3)];
    } else if (clanIncentiveActive) {
        layout = kClanLayout;
    } else if (!tradeIncentiveActive) {
        // This only reports; the load goes on with the trade layout set above.
        report("Showing dialog even when incentives are not active?");
    }
    delete baseResourceInfo;
    baseResourceInfo = new ZPBaseResourceInfo(layout);
    ZPScreen::loadAll();
}

void SocialBonusScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // The flag is also true for the joining popups, so the threshold is tested again before the
    // clan rewards are filled. Both paths end in recordShown, so each load counts as a showing.
    if (clanIncentiveActive &&
        ZPProductUserManager::sharedManager()->points >= ZPProductConfigManager::sharedManager()->getClanJoinRewardMinCP()) {
        fillClanRewards();
        recordShown();
        return;
    }
    if (tradeIncentiveActive)
        fillTradeRewards();
    recordShown();
}

void SocialBonusScreen::fillClanRewards()
{
    const int stage = ZPProductUserManager::sharedManager()->clanPayStage;
    const std::vector<int> rubies = ZPProductConfigManager::sharedManager()->getClanJoinRewards();
    for (int n = 1; n <= 3; ++n) {
        const std::string step = std::to_string(n);
        // Finished steps swap their reward for a check mark. At stage 1, step 1 gets the mark and
        // an empty text, while steps 2 and 3 show rubies[1] and rubies[2] with a plus sign.
        if (n - 1 < stage) {
            if (auto check = nodeNamed("Check" + step, true, nullptr))
                check->setRenderEnabled(true);
            if (auto bullet = nodeNamed("RubyBullet" + step, true, nullptr))
                bullet->setRenderEnabled(false);
            setTextNode("Reward" + step, std::string(), true);
        } else if (static_cast<size_t>(n - 1) < rubies.size()) {
            setTextNode("Reward" + step, "+" + std::to_string(rubies[static_cast<size_t>(n - 1)]), true);
        }
        // An open step without a configured reward keeps the layout's text.
    }
    static const char* const kButtonTexts[] = {"JOIN CLAN", "SEND CHAT", "CLAIM SET"};
    // Other stages keep the layout's text. The texts match the targets of "clanActionTapped",
    // where 0 and 1 open the clan area and 2 the challenges, so change both together.
    if (stage >= 0 && stage <= 2)
        if (auto button = std::dynamic_pointer_cast<NodeButton>(nodeNamed("JoinClanButton", true, nullptr)))
            button->setText(kButtonTexts[stage]);
}

void SocialBonusScreen::fillTradeRewards()
{
    const std::vector<int> rubies = ZPProductConfigManager::sharedManager()->getTradingRubyReward();
    // The loop reads rubies[0] to rubies[2] without a further test, so any other size must stop
    // here; the layout's texts then stay.
    if (rubies.size() != 3) {
        report("Invalid trade reward structure");
        return;
    }
    const int count = ZPProductUserManager::sharedManager()->tradeCount;
    for (int n = 1; n <= 3; ++n) {
        setTextNode("RubiesLabel" + std::to_string(n), rubies[static_cast<size_t>(n - 1)], false);
        // After two trades CheckMark1 and CheckMark2 are turned on. Unlike finished clan steps,
        // these keep their ruby text.
        if (n - 1 < count)
            if (auto mark = nodeNamed("CheckMark" + std::to_string(n), true, nullptr))
                mark->setRenderEnabled(true);
    }
}

void SocialBonusScreen::recordShown()
{
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    const json stored = settings->getDataForKey(kShownCountKey);
    const int count = stored.is_number() ? static_cast<int>(stored.get<double>()) + 1 : 1;
    // isShowIntervalElapsed measures against the same server clock. It needs both keys: if either
    // is missing, it lets the popup show at once.
    settings->setData(ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds(), kShownTimeKey, 2);
    settings->setData(count, kShownCountKey, 2);
    settings->saveEnvironment();
}

bool SocialBonusScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "tradeScreenTapped") {
        ZPScreenManager::sharedManager()->transitionScreens(ZPTransitionType::SlideUpReplace, {TradeCardScreen::screen()},
                                                            {this});
        return true;
    }
    if (activity == "joinDiscordTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        // Calling an empty std::function throws std::bad_function_call, so a link that is not set
        // is only logged. The popup is already being hidden in both cases.
        if (discordLink())
            discordLink()(std::string());
        else
            ZPLogMessage("SocialBonusScreen: no link is installed for the chat service; nothing happens.");
        return true;
    }
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    if (activity == "clanActionTapped") {
        const int stage = ZPProductUserManager::sharedManager()->clanPayStage;
        if (stage >= 2 || stage < 0)
            ZPScreenManager::sharedManager()->transitionScreens(ZPTransitionType::SlideUpReplace,
                                                                {ChallengesPopupScreen::screen()}, {this});
        else
            ClanMenuBar::openClanArea(this);
        return true;
    }
    return false;
}
