#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "Clans/ClanManagerDelegate.h"
#include "Foundation/Core/Geometry.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Home/FlippingStoreItem.h"
#include "Screens/ZPScreen.h"

class CarouselItem;
class NodeCarousel;

// The screens and managers of other areas that the home screen reaches, filled at start-up by
// the hub's own set-up (HomeLinksSetup) and, for the profile slots, by the profile's. A slot left empty (a process that installed nothing) logs one line and
// does nothing (a query answers 0, false, null or an empty list). A slot that replaces the home
// screen is handed the home screen.
struct HomeLinks {
    // ---- collection and cards ----
    // The gun collection replaces the home screen.
    std::function<void(ZPScreen* home)> showCollection;
    // The card collection replaces the home screen.
    std::function<void(ZPScreen* home)> showCardCollection;
    // The collectable card manager's claimable set rewards.
    std::function<int()> countClaimableSetRewards;
    // Merges the player can make (countAllMerges(a, b)).
    std::function<int(int, int)> countAllMerges;
    // The merge screen, shown with LayDown.
    std::function<void()> showMergeCards;
    // The set details without a set, group or variant and without a screen to replace.
    std::function<void()> showSetDetails;
    // The challenges popup, shown with LayDown.
    std::function<void()> showChallenges;

    // ---- store and offers ----
    // The store replaces the home screen.
    std::function<void(ZPScreen* home)> showStore;
    // The store, opened at a card set, replaces the home screen.
    std::function<void(const std::string& setKey, ZPScreen* home)> openStoreAtSet;
    // A free coin or pack claim is due, or the daily spin is available again.
    std::function<bool()> isFreeRewardReady;
    // The card store items whose dates enclose the server time.
    std::function<nlohmann::json()> activeStoreItems;
    // The preview card keys of a store item (three when it has them).
    std::function<std::vector<std::string>(const nlohmann::json& storeItem)> previewCardsForStoreItem;
    // The store's sections in order, each the array of its store items.
    std::function<std::vector<nlohmann::json>()> storeSections;
    // Image resource IDs of the active variants of a store item's variants to show.
    std::function<std::vector<std::string>(const std::vector<std::string>& variantsToShow, const std::string& groupKey)>
        activeVariantsForSets;
    // Fires a special-offer trigger.
    std::function<void(const std::string& trigger)> triggerOffer;

    // ---- trading ----
    // The player's trades that await the player's action.
    std::function<int()> countTradesAwaitingPlayer;
    // The trade screen, shown with LayDown.
    std::function<void()> showTrades;

    // ---- clans ----
    // The current clan record; null without a clan.
    std::function<nlohmann::json()> currentClan;
    // The sum of the clan manager's four badge counters.
    std::function<int()> clanBadgeCount;
    std::function<void(ClanManagerDelegate* listener)> addClanListener;
    std::function<void(ClanManagerDelegate* listener)> removeClanListener;
    // ClanMenuBar::openClanArea without a caller.
    std::function<void()> openClanArea;
    // The layers of an emblem node.
    std::function<void(const std::shared_ptr<NodeBase>& emblem, const std::vector<std::string>& layers)>
        setEmblemLayers;
    // The chart selection screen, shown with LayDown.
    std::function<void()> showTopCharts;

    // ---- contests ----
    // Open contest targets of the player's entries.
    std::function<int()> countOpenContestTargets;
    // The contests replace the home screen.
    std::function<void(ZPScreen* home)> showContests;
    // Up to count recent winners; bad-looking topics left out when asked.
    std::function<nlohmann::json(int count, bool includeBadTopics)> contestWinners;
    std::function<std::vector<std::shared_ptr<CarouselItem>>(const nlohmann::json& winners)> carouselItemsForWinners;
    // Carousel entries of chart entries, numbered from start when asked.
    std::function<std::vector<std::shared_ptr<CarouselItem>>(const nlohmann::json& entries, const std::string& title,
                                                             int start, bool numbered)>
        carouselItemsForEntries;
    std::function<void(const std::shared_ptr<CarouselItem>& entry)> toggleFavoriteEntry;
    std::function<void(const std::shared_ptr<CarouselItem>& entry, int vote)> toggleEntryVote;

    // ---- season pass and events ----
    std::function<int()> currentSeasonMonth;
    std::function<int()> completedTaskCount;
    std::function<int()> claimableRewardCount;
    // Scans the contest slots (refreshing the server rows), then claims the finished tasks:
    // success with the points claimed, or failure with the reply and its message.
    std::function<void(std::function<void(int points)> onClaimed,
                       std::function<void(const nlohmann::json& reply, const std::string& message)> onFailure)>
        claimSeasonTasks;
    // Brings in the pass bar (tab 2 with the pending points when points is not 0) and takes out
    // the home screen and the caller (may be null) in one SlideLeftReplace.
    std::function<void(int points, ZPScreen* home, ZPScreen* caller)> showPassBar;
    // The gold pass popup of a month; its callbacks do nothing.
    std::function<void(int month)> showGoldPassPopup;
    std::function<bool()> isEventRunning;
    std::function<std::string()> currentEventKey;
    std::function<std::string()> currentEventName;
    std::function<void()> showCurrentEvent;

    // ---- range ----
    // The range lobby outside event mode, once the ranges are downloaded.
    std::function<void()> openRangeLobby;
    // The no-rewards screen, shown with LayDown.
    std::function<void()> showRangeNoRewards;

    // ---- profile and social ----
    // The profile of a user ("me" for the player).
    std::function<void(const std::string& userID)> pushUserProfile;
    std::function<void()> showAvatarSelect;
    std::function<int()> countUnreadNews;
    std::function<void()> markAllNewsRead;
    // The news feed, shown with LayDown.
    std::function<void()> showNews;
    std::function<void()> showFriends;
    std::function<void()> showKnowledgeBase;

    // ---- settings ----
    // The settings screen, shown with LayDown.
    std::function<void()> showSettings;
};

// The hub the player lands on after start-up: the player banner, the clan label and emblem, the
// event and season images, the badges that say where something waits, the two free claims, the
// showcase carousel of designs and the flipping card image of store packs. Registered as
// "HomeScreenV2"; a lifecycle reset forgets it, so the next use builds a fresh one.
// The claims live in HomeScreenV2Claims.cpp, the showcase in HomeScreenV2Showcase.cpp, the
// taps and the tutorial triggers in HomeScreenV2Navigation.cpp. Main thread only.
class HomeScreenV2 : public ZPScreen, public ClanManagerDelegate {
public:
    HomeScreenV2();
    ~HomeScreenV2() override;

    static HomeScreenV2* screen();
    static HomeLinks& links();
    // The one log line of an empty link slot.
    static void linkMissing(const std::string& what);

    // ---- screen hooks ----
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void start() override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;
    bool touchBegin(float x, float y, long count) override;
    bool touchEnd(float x, float y) override;
    bool touchMove(float x, float y) override;
    void gotZephrinObjectUpdateForType(const std::string& type, nlohmann::json& modifiedKeys) override;

    // ---- clan listener ----
    void clanUpdated() override;
    void clanConnectionClosed() override;
    void bootedFromClan() override;
    void clanCountsChanged() override;

    // ---- refreshes ----
    void refreshPlayerBanner();
    void refreshEventButton();
    void refreshGoldPassImage();
    void refreshClanLabel();
    void refreshNewsBadge();
    void refreshTradeBadge();
    void refreshMergeBadge();
    void refreshContestTargets();
    void refreshChallengeBadges();
    void refreshRangeTargets();
    void refreshClanBadge();

    // ---- navigation ----
    // Claims the finished season tasks and brings in the pass bar; caller (may be null) leaves
    // together with the home screen. The quick spinner stays up until it ends, on every path.
    void openSeasonPass(ZPScreen* caller);
    void tradeTapped();
    void rangeTapped();
    void clanTapped();

    // ---- free claims and timers ----
    // The player's clocks, as KaloPlayerTimers reads them for every area.
    // Seconds until the sooner of the two coin rewards; 0 or less means due.
    static double getSecondsUntilFreeCoins();
    static double getSecondsUntilFreeCardPack();
    // Range games left in the current period, 0 to 3.
    static int getRemainingRangeUses();
    void updateFreeCoinsButton();
    void updateFreePackButton();
    void updateStoreBadge();
    void freeCoinsTapped();
    void freePackTapped();
    // Runs the layout's stored action on the node through this screen's action controller;
    // nothing while the layout is not loaded.
    void runLayoutAction(const std::string& action, const std::shared_ptr<NodeBase>& node);

    // ---- showcase and flipping cards ----
    void showChart(const std::string& name);
    void downloadAndShowChart(int chart);
    void showHotEntries();
    void showContestWinners();
    void fillShowcase(const nlohmann::json& entries, bool mixWithStore);
    static std::vector<std::shared_ptr<CarouselItem>> makeStorePackShowcaseItems();
    void setChartSelection(const std::string& title, const std::string& icon);
    void setupFlippingCards();
    std::vector<FlippingStoreItem> collectFlippingStoreItems();
    void appendFlippingItems();
    // The order a shuffle puts n entries in: a fresh MT19937 seeded from the random device and
    // Fisher-Yates, or the order a test has set in shuffleOrderOverride.
    static std::vector<std::size_t> shuffledOrder(std::size_t n);
    static inline std::function<std::vector<std::size_t>(std::size_t n)> shuffleOrderOverride;
    // The showcase's activities, dispatched by handleNodeActivity.
    void showcaseBackTapped();
    void dropdownTouched();
    void showcaseUserTouched();
    void favoriteTouched();
    void upvoteTouched();
    void downvoteTouched();
    void storeTappedInCarousel();

    // ---- members ----
    bool showcaseTouchDown = false;
    bool contentIn = true;
    ZPSimpleTimer showcaseTapTimer;
    float showcaseTouchStart[2] = {0.0f, 0.0f};
    zcore::Rect showcaseTouchRect;
    int mergeCount = 0;
    std::vector<FlippingStoreItem> flippingItems;
    std::unordered_set<std::string> flippingSetKeys;
    bool popupShown = false;
    float popupTimer = 0.0f;
    // Seconds since the player last touched the home screen: a start-up popup waits for a
    // pause, so that it never takes taps the player meant for the home screen.
    float secondsSinceTouch = 1000.0f;
    std::shared_ptr<NodeCarousel> showcaseCarousel;
    nlohmann::json hotEntries;
    std::shared_ptr<NodeBase> freeCoinsButton;
    std::shared_ptr<NodeBase> freePackButton;
    bool freeCoinsReady = true;
    bool freePackReady = true;
};
