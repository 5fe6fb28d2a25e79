/*
 * Fills the slots through which the home screen, the hub, the settings and the test-case runner
 * reach other areas of the game. One function per area writes into the link structures that
 * install hands it by reference. Nothing is opened or counted at that time: the slots hold lambdas
 * or function pointers, and the lambdas fetch their screen or manager when they are called. Some
 * arguments and results are adapted on the way, with ints turned into bools and clan or winner
 * data turned into JSON.
 */
#include "Home/HomeLinksSetup.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Cards/CardCollectionScreen.h"
#include "Cards/CardGroupAndSetDetailsScreen.h"
#include "Cards/ChallengesPopupScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Clans/ClanAreaSetup.h"
#include "Clans/ClanEmblemLinks.h"
#include "Clans/ClanMenuBar.h"
#include "Clans/KaloClanManager.h"
#include "Collection/CollectionScreen.h"
#include "Contests/ContestCarouselItems.h"
#include "Contests/ContestWinners.h"
#include "Contests/ContestsMyEntriesScreen.h"
#include "Contests/ContestsSetup.h"
#include "Contests/KaloEntryMarks.h"
#include "Contests/TopChartSelectionScreen.h"
#include "Foundation/ZPMessages.h"
#include "Home/AppSettingsScreen.h"
#include "Home/HomeScreenV2.h"
#include "Home/KaloTestCaseManager.h"
#include "Merging/KaloMergeRules.h"
#include "Merging/MergeCardScreen.h"
#include "Merging/MergeGroupScreen.h"
#include "Product/KaloHub.h"
#include "Range/MultiplayerFindOpponentsScreen.h"
#include "Range/TargetRangeNoRewardsScreen.h"
#include "Range/TargetRangePrepScreen.h"
#include "Range/TargetRangeScreen.h"
#include "Season/EventScreen.h"
#include "Season/KaloEventManager.h"
#include "Season/KaloSeasonPassManager.h"
#include "Season/SeasonPassPopupScreen.h"
#include "Season/SeasonPassSetup.h"
#include "Season/SeasonScreensSetup.h"
#include "Stickers/SelectStickerSheetScreen.h"
#include "Stickers/StickerSheetScreen.h"
#include "Store/CollectableStoreScreen.h"
#include "Store/KaloCollectableStoreManager.h"
#include "Store/KaloSpecialOfferManager.h"
#include "Store/PopupAdScreen.h"
#include "Store/StorePopupsSetup.h"
#include "Trading/TradeCardScreen.h"

namespace home_links_setup_detail {

using nlohmann::json;

void fillCollectionAndCards(HomeLinks& home)
{
    home.showCollection = [](ZPScreen* from) {
        CollectionScreen::screen()->addByReplacing(from, ZPTransitionType::SlideLeftReplace);
    };
    home.showCardCollection = [](ZPScreen* from) {
        CardCollectionScreen::screen()->addByReplacing(from, ZPTransitionType::SlideLeftReplace);
    };
    home.showSetDetails = [] { CardGroupAndSetDetailsScreen::showScreenForKeys("", "", "", nullptr); };
    home.countClaimableSetRewards = [] {
        return static_cast<int>(KaloCollectableCardManager::sharedManager()->completedSetRewards.size());
    };
    home.showChallenges = [] { ChallengesPopupScreen::screen()->showWithTransition(ZPTransitionType::LayDown); };
    home.countAllMerges = [](int duplicatesOnly, int unlockedOnly) {
        // Inside the lambda this name finds the free function, not the slot being filled, so the
        // call does not recurse. Each int becomes a bool: 0 is false, 1 or 2 is true.
        return countAllMerges(duplicatesOnly != 0, unlockedOnly != 0);
    };
    home.showMergeCards = [] { MergeCardScreen::screen()->showWithTransition(ZPTransitionType::LayDown); };
}

void fillStore(HomeLinks& home)
{
    home.showStore = [](ZPScreen* from) {
        CollectableStoreScreen::screen()->addByReplacing(from, ZPTransitionType::SlideLeftReplace);
    };
    // Static functions that already fit their slot are stored as they are; the lambdas around them
    // wrap calls that need a shared object, which is then looked up afresh each time.
    home.isFreeRewardReady = &CollectableStoreScreen::isFreeRewardReady;
    home.activeStoreItems = &StorePopupsSetup::showcaseItems;
    home.previewCardsForStoreItem = &StorePopupsSetup::showcasePreview;
    home.storeSections = &StorePopupsSetup::storeSections;
    home.activeVariantsForSets = [](const std::vector<std::string>& variants, const std::string& group) {
        return KaloCollectableStoreManager::sharedManager()->getActiveVariantsForSets(variants, group);
    };
    home.openStoreAtSet = [](const std::string& setKey, ZPScreen* from) {
        CollectableStoreScreen* store = CollectableStoreScreen::screen();
        // The key is written before the transition starts, so the store already has it when it
        // comes up.
        store->selectedSetKey = setKey;
        store->addByReplacing(from, ZPTransitionType::SlideLeftReplace);
    };
    home.triggerOffer = [](const std::string& trigger) { KaloSpecialOfferManager::sharedManager()->triggerOffer(trigger); };
}

void fillTradingAndClans(HomeLinks& home)
{
    home.countTradesAwaitingPlayer = [] { return TradeCardScreen::screen()->tradesNeedingAction; };
    home.showTrades = [] { TradeCardScreen::screen()->showWithTransition(ZPTransitionType::LayDown); };
    // The return type is spelled out because the two returns differ: nullptr becomes JSON null,
    // the mark for no clan, and the braces become an object with the four keys. Left to deduction,
    // the lambda would not compile.
    home.currentClan = []() -> json {
        const std::shared_ptr<KaloClan>& clan = KaloClanManager::sharedManager()->clan;
        if (!clan)
            return nullptr;
        return {{"ID", clan->ID}, {"name", clan->name}, {"tag", clan->tag}, {"emblem", clan->emblem}};
    };
    home.clanBadgeCount = &ClanAreaSetup::badgeCount;
    // A bare pointer goes in, which does not keep the listener alive, so it has to be taken out
    // through removeClanListener before it is destroyed.
    home.addClanListener = [](ClanManagerDelegate* listener) { KaloClanManager::sharedManager()->delegates.insert(listener); };
    home.removeClanListener = [](ClanManagerDelegate* listener) {
        KaloClanManager::sharedManager()->delegates.erase(listener);
    };
    home.openClanArea = [] { ClanMenuBar::openClanArea(nullptr); };
    home.setEmblemLayers = [](const std::shared_ptr<NodeBase>& node, const std::vector<std::string>& layers) {
        // The call reports whether the node could take the layers; on false the missing emblem is
        // only logged, and a null node is logged with an empty name.
        if (!ClanEmblemCalls::setEmblemLayers(node, layers))
            // A layout that gives the home screen a plain node has no emblem to show.
            ZPLogMessage("HomeLinksSetup: the home screen's node \"" + (node ? node->getName() : std::string()) +
                         "\" is not an emblem node; the clan's emblem is not shown.");
    };
    home.showTopCharts = [] { TopChartSelectionScreen::screen()->showWithTransition(ZPTransitionType::LayDown); };
}

void fillContests(HomeLinks& home)
{
    home.countOpenContestTargets = [] { return ContestsMyEntriesScreen::screen()->countOpenContestTargets(); };
    home.showContests = [](ZPScreen* from) {
        ContestsMyEntriesScreen::screen()->addByReplacing(from, ZPTransitionType::SlideLeftReplace);
    };
    // Winners leave as JSON and can come back through carouselItemsForWinners, which parses them
    // again; the two ContestsSetup conversions must therefore agree on the format.
    home.contestWinners = [](int count, bool includeBadTopics) {
        return ContestsSetup::winnersJSON(getContestWinners(count, includeBadTopics));
    };
    home.carouselItemsForWinners = [](const json& winners) {
        return makeCarouselItemsForWinners(ContestsSetup::winnersFromJSON(winners));
    };
    // The home screen's charts pass 0: no contest details.
    home.carouselItemsForEntries = [](const json& entries, const std::string& title, int details, bool numbered) {
        return makeCarouselItemsForEntriesJSON(entries, title, details != 0, numbered);
    };
    home.toggleFavoriteEntry = [](const std::shared_ptr<CarouselItem>& entry) { toggleFavoriteEntry(entry); };
    // The int vote is reduced to a bool: 0 passes false, 1 passes true.
    home.toggleEntryVote = [](const std::shared_ptr<CarouselItem>& entry, int vote) { toggleEntryVote(entry, vote != 0); };
}

void fillSeasonAndRange(HomeLinks& home)
{
    home.currentSeasonMonth = &SeasonPassSetup::currentMonth;
    home.completedTaskCount = [] { return KaloSeasonPassManager::sharedManager()->getCompletedTaskCount(); };
    home.claimableRewardCount = [] { return KaloSeasonPassManager::sharedManager()->getClaimableRewardCount(); };
    home.claimSeasonTasks = &SeasonPassSetup::claimSeasonTasks;
    home.showPassBar = &SeasonScreensSetup::showPassBar;
    home.showGoldPassPopup = &SeasonScreensSetup::showGoldPassPopup;
    home.isEventRunning = [] { return KaloEventManager::sharedManager()->isEventRunning(); };
    home.currentEventKey = [] { return KaloEventManager::sharedManager()->getCurrentEventKey(); };
    home.currentEventName = [] { return KaloEventManager::sharedManager()->getCurrentEventName(); };
    home.showCurrentEvent = &EventScreen::showCurrentScreen;
    home.openRangeLobby = [] {
        // Event mode is set through a static call and so is not tied to one opening; it is cleared
        // first so that the plain lobby does not come up in a mode left over from an event.
        TargetRangePrepScreen::setEventMode(false);
        TargetRangePrepScreen::openAfterRangesAreDownloaded();
    };
    home.showRangeNoRewards = [] { TargetRangeNoRewardsScreen::screen()->showWithTransition(ZPTransitionType::LayDown); };
}

// Writes only the three developer-menu slots and leaves the account and social ones untouched, so
// it can run before or after the set-up that fills those.
void fillSettings(AppSettingsLinks& settings)
{
    settings.setSeasonPassDayOffset = &SeasonPassSetup::setDebugDayOffset;
    // Only switches the debug queue on; none of these links switches it off again.
    settings.useRangeDebugQueue = [] { MultiplayerFindOpponentsScreen::screen()->debug = true; };
    settings.forceShowOffer = [](const std::string& key) { KaloSpecialOfferManager::sharedManager()->forceShowOffer(key); };
}

void fillTestCases(KaloTestCaseLinks& cases)
{
    cases.showPopupAd = &PopupAdScreen::showPopupAd;
    cases.showStickerSheetPicker = [] {
        // The delegate goes on the sheet screen although the picker is what opens, so it is in
        // place before a sheet is shown.
        StickerSheetScreen::screen()->delegate = KaloTestCaseManager::stickerSheetDelegate();
        SelectStickerSheetScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
    };
    cases.hideStickerSheet = [] { StickerSheetScreen::screen()->hideWithTransition(ZPTransitionType::PickUp); };
    cases.showSeasonPassForMonth = &SeasonPassPopupScreen::showForMonth;
    cases.downloadAndShowMergeGroup = &MergeGroupScreen::downloadAndShow;
    cases.showDebugEvent = [](const std::string& eventKey) {
        // This must come first: showCurrentScreen takes no key, so the event has to be chosen
        // beforehand.
        KaloEventManager::sharedManager()->debugEventWithKey(eventKey);
        EventScreen::showCurrentScreen();
    };
    cases.startPracticeForRange = [](const std::string& key) { TargetRangeScreen::startPracticeForRange(key, nullptr); };
}

}  // namespace home_links_setup_detail

// Each slot is assigned, not appended to, so a second run just replaces the same functions.
// showSettings and showMenuLayout live in the same structures but are written by AppSettingsSetup,
// and since neither writes the other's slots, the two installs may run in either order.
void HomeLinksSetup::install()
{
    using namespace home_links_setup_detail;
    HomeLinks& home = HomeScreenV2::links();
    fillCollectionAndCards(home);
    fillStore(home);
    fillTradingAndClans(home);
    fillContests(home);
    fillSeasonAndRange(home);
    fillSettings(AppSettingsScreen::links());
    fillTestCases(KaloTestCaseManager::links());
    KaloHubLinks& hub = KaloHub::links();
    hub.screen = [] { return static_cast<ZPScreen*>(HomeScreenV2::screen()); };
    hub.openSeasonPass = [](ZPScreen* caller) { HomeScreenV2::screen()->openSeasonPass(caller); };
}
