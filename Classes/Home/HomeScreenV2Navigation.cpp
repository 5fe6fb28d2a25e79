/*
 * Turns the home screen's node activities into actions and runs the tutorial check when the screen
 * starts. An activity name is looked up in a table of small functions, which either open another
 * screen through a slot of HomeLinks or call a method of the home screen. Those slots are filled
 * elsewhere, so each use first checks that the slot is set and logs through linkMissing if it is
 * not. Trades, the range, the clan area and the season pass have a step in front of them: a gate,
 * a username check or a claim that answers through callbacks. These callbacks capture no screen
 * pointer and fetch the links or screens again when they run.
 */
#include "Home/HomeScreenV2.h"

#include <memory>
#include <unordered_map>

#include "Product/ZPProductUserManager.h"
#include "Product/KaloTradeGate.h"
#include "Foundation/ZPMessages.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPTutorialManager.h"

namespace home_navigation_detail {
// Calls a link slot, or logs that its owner has not landed.
template <class Slot, class... Args>
void callLink(const Slot& slot, const char* what, Args&&... args)
{
    // An empty slot is logged and control returns normally, so the caller's next steps still run.
    // With no read-marks slot, for example, newsTapped still refreshes the badge and tries to open
    // the news feed.
    if (slot)
        slot(std::forward<Args>(args)...);
    else
        HomeScreenV2::linkMissing(what);
}

using Tap = void (*)(HomeScreenV2& home);

// Activities compared by their exact names, before the "UserTouched" rule.
const std::unordered_map<std::string, Tap>& taps()
{
    // Built on first use and then shared by every later call. The lambdas capture nothing, which
    // lets them convert to the plain Tap pointer; the screen to act on has to come in as the
    // argument.
    static const std::unordered_map<std::string, Tap> table = {
        {"myCardsTapped", [](HomeScreenV2&) { callLink(HomeScreenV2::links().showSetDetails, "the set details"); }},
        {"leaderboardsTapped",
         [](HomeScreenV2&) { callLink(HomeScreenV2::links().showTopCharts, "the chart selection screen"); }},
        {"profileTouched",
         [](HomeScreenV2&) { callLink(HomeScreenV2::links().pushUserProfile, "the profile screen", std::string("me")); }},
        {"newsTapped",
         [](HomeScreenV2& home) {
             // The marks come before the badge refresh, so that the badge is worked out after the
             // news has been marked as read.
             callLink(HomeScreenV2::links().markAllNewsRead, "the news feed's read marks");
             home.refreshNewsBadge();
             callLink(HomeScreenV2::links().showNews, "the news feed");
         }},
        {"contestTapped",
         [](HomeScreenV2& home) {
             callLink(HomeScreenV2::links().showContests, "the contests screen", static_cast<ZPScreen*>(&home));
         }},
        {"rangeTapped", [](HomeScreenV2& home) { home.rangeTapped(); }},
        {"buyTapped",
         [](HomeScreenV2& home) {
             callLink(HomeScreenV2::links().showStore, "the store", static_cast<ZPScreen*>(&home));
         }},
        {"eventTapped",
         [](HomeScreenV2&) {
             const HomeLinks& slots = HomeScreenV2::links();
             if (!slots.isEventRunning) {
                 HomeScreenV2::linkMissing("the event manager");
                 return;
             }
             // A tap while no event is running does nothing and logs nothing; the log above is for
             // an unset slot.
             if (slots.isEventRunning())
                 callLink(slots.showCurrentEvent, "the event screen");
         }},
        {"friendsTapped", [](HomeScreenV2&) { callLink(HomeScreenV2::links().showFriends, "the friends screen"); }},
        {"tradeTapped", [](HomeScreenV2& home) { home.tradeTapped(); }},
        {"avatarTouched",
         [](HomeScreenV2&) { callLink(HomeScreenV2::links().showAvatarSelect, "the avatar selection"); }},
        {"mergeTapped", [](HomeScreenV2&) { callLink(HomeScreenV2::links().showMergeCards, "the merge screen"); }},
        {"settingsTapped",
         [](HomeScreenV2&) { callLink(HomeScreenV2::links().showSettings, "the settings screen"); }},
        {"cardsTapped",
         [](HomeScreenV2& home) {
             callLink(HomeScreenV2::links().showCardCollection, "the card collection", static_cast<ZPScreen*>(&home));
         }},
        {"gunsTapped",
         [](HomeScreenV2& home) {
             callLink(HomeScreenV2::links().showCollection, "the gun collection", static_cast<ZPScreen*>(&home));
         }},
        {"knowledgeBaseTapped",
         [](HomeScreenV2&) { callLink(HomeScreenV2::links().showKnowledgeBase, "the knowledge base"); }},
        {"seasonPassTapped", [](HomeScreenV2& home) { home.openSeasonPass(nullptr); }},
        {"clanTapped", [](HomeScreenV2& home) { home.clanTapped(); }},
        {"challengesTapped",
         [](HomeScreenV2&) { callLink(HomeScreenV2::links().showChallenges, "the challenges popup"); }},
        {"freeCoinsTapped", [](HomeScreenV2& home) { home.freeCoinsTapped(); }},
        {"freePackTapped", [](HomeScreenV2& home) { home.freePackTapped(); }},
        {"backButtonTapped", [](HomeScreenV2& home) { home.showcaseBackTapped(); }},
        {"dropdownTouched", [](HomeScreenV2& home) { home.dropdownTouched(); }},
        {"FavoriteTouched", [](HomeScreenV2& home) { home.favoriteTouched(); }},
        {"UpvoteTouched", [](HomeScreenV2& home) { home.upvoteTouched(); }},
        {"DownvoteTouched", [](HomeScreenV2& home) { home.downvoteTouched(); }},
        {"storeTappedInCarousel", [](HomeScreenV2& home) { home.storeTappedInCarousel(); }},
    };
    return table;
}

// Has the shape of setUsernameIfNecessary's failure callback, so the range and the clan area can
// share it. The JSON part is ignored and the message is shown.
void showErrorMessage(const nlohmann::json&, const std::string& message)
{
    ZPShowMessage(message, "Error");
}
} // namespace home_navigation_detail

// The exact table goes first, then any name that contains "UserTouched", compared with case:
// "showcaseUserTouched" would match, "profileTouched" does not and is found in the table anyway.
// False tells the caller that the activity was not handled here.
bool HomeScreenV2::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    const auto& table = home_navigation_detail::taps();
    const auto tap = table.find(activity);
    if (tap != table.end()) {
        tap->second(*this);
        return true;
    }
    if (activity.find("UserTouched") != std::string::npos) {
        showcaseUserTouched();
        return true;
    }
    return false;
}

// Each condition stands before reachedTrigger in its &&, because that call may start a tutorial
// and must not run for a player who does not qualify. Reordering the tests changes which tutorial
// wins when several apply.
void HomeScreenV2::start()
{
    ZPScreen::start();

    ZPTutorialManager* tutorials = ZPTutorialManager::sharedManager();
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    const bool noClan = user->clan.empty();
    // An unset slot counts as no waiting trades, so TradeReady is skipped without a log.
    const int trades = links().countTradesAwaitingPlayer ? links().countTradesAwaitingPlayer() : 0;

    // Tried in order; the first that starts a tutorial ends the chain.
    if (tutorials->reachedTrigger("TryBuyOnHomeScreen"))
        return;
    // The clan limits overlap. A player with 2500 points and no clan is tried for NeedClan1, then
    // for NeedClan2 if the first returned false; NeedClan3 is not asked, as 2500 is not above
    // 4000.
    if (user->points > 1000 && noClan && tutorials->reachedTrigger("NeedClan1"))
        return;
    if (user->points > 2000 && noClan && tutorials->reachedTrigger("NeedClan2"))
        return;
    if (user->points > 4000 && noClan && tutorials->reachedTrigger("NeedClan3"))
        return;
    if (trades >= 1 && tutorials->reachedTrigger("TradeReady"))
        return;
    // The higher count must come first: with 25 merges both conditions hold, and MergesReady is
    // tried just when MergesReady20 starts nothing.
    if (mergeCount > 20 && tutorials->reachedTrigger("MergesReady20"))
        return;
    if (mergeCount > 0 && tutorials->reachedTrigger("MergesReady"))
        return;
    // Here the lower limit comes first. With 25000 coins Coins10000 is tried before Coins20000.
    if (user->goldCoins > 10000 && tutorials->reachedTrigger("Coins10000"))
        return;
    if (user->goldCoins > 20000)
        tutorials->reachedTrigger("Coins20000");
}

// The special offer is triggered before the gate is asked, so it happens whether or not the player
// may trade. The trade screen opens only if the gate returns true.
void HomeScreenV2::tradeTapped()
{
    home_navigation_detail::callLink(links().triggerOffer, "the special offers", std::string("TradeTapped"));

    const bool mayTrade = KaloTradeGate::mayTradeOrExplain([] {
        const HomeLinks& slots = HomeScreenV2::links();
        // Both slots are needed together, because the month from one is the argument of the other.
        if (!slots.currentSeasonMonth || !slots.showGoldPassPopup) {
            HomeScreenV2::linkMissing("the gold pass popup");
            return;
        }
        slots.showGoldPassPopup(slots.currentSeasonMonth());
    });
    if (mayTrade)
        home_navigation_detail::callLink(links().showTrades, "the trade screen");
}

// The choice between lobby and no-rewards screen sits inside the callback, so the remaining uses
// are read when the username step succeeds, not at the tap.
void HomeScreenV2::rangeTapped()
{
    ZPProductUserManager::sharedManager()->setUsernameIfNecessary(
        [](const nlohmann::json&) {
            // Without a use left the ranges are not downloaded at all.
            if (HomeScreenV2::getRemainingRangeUses() != 0)
                home_navigation_detail::callLink(HomeScreenV2::links().openRangeLobby, "the range lobby");
            else
                home_navigation_detail::callLink(HomeScreenV2::links().showRangeNoRewards, "the range's no-rewards screen");
        },
        &home_navigation_detail::showErrorMessage);
}

void HomeScreenV2::clanTapped()
{
    ZPProductUserManager::sharedManager()->setUsernameIfNecessary(
        [](const nlohmann::json&) {
            home_navigation_detail::callLink(HomeScreenV2::links().openClanArea, "the clan area");
        },
        &home_navigation_detail::showErrorMessage);
}

// Claims the season tasks and shows the pass bar with the points from the answer. The caller may
// be null, as it is for a tap on the home screen; the bar then gets a null leaving screen.
void HomeScreenV2::openSeasonPass(ZPScreen* caller)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    const HomeLinks& slots = links();
    // The spinner is already up at this point, so this early return has to take it down itself.
    if (!slots.claimSeasonTasks) {
        linkMissing("the season pass");
        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        return;
    }
    // The screens are named rather than held: either may be replaced before the claim answers.
    const std::string callerName = caller ? caller->screenName() : std::string();
    // The spinner goes exactly once, however often the season pass answers.
    auto answered = std::make_shared<bool>(false);
    // Both callbacks hold the same flag through the shared pointer. Whichever runs first sets it,
    // and a later success or error returns before touching the spinner or showing anything.
    slots.claimSeasonTasks(
        [callerName, answered](int points) {
            if (*answered)
                return;
            *answered = true;
            const HomeLinks& later = HomeScreenV2::links();
            // Looked up by name at answer time, so that the bar gets the screen registered now and
            // not a pointer taken before the claim.
            ZPScreen* home = ZPScreenManager::sharedManager()->getScreenWithName("HomeScreenV2");
            ZPScreen* leaving = callerName.empty() ? nullptr
                                                   : ZPScreenManager::sharedManager()->getScreenWithName(callerName);
            if (later.showPassBar)
                later.showPassBar(points, home, leaving);
            else
                HomeScreenV2::linkMissing("the season pass bar");
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        },
        [answered](const nlohmann::json&, const std::string& message) {
            if (*answered)
                return;
            *answered = true;
            ZPShowMessage(message, "Error");
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        });
}
