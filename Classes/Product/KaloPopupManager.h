#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The screens of other areas that the start-up chooser reaches. Each area's setup fills its own
// members at launch (clans, trading, store and offers, social, collectable cards, season pass);
// in a process that installs none, a step whose members are empty is skipped with one log line.
struct KaloPopupSteps {
    // Clans: fetches the clan and shows its page, carrying the invite code.
    std::function<void(const std::string& clanTag, const std::string& inviteCode)> openClanPage;
    // Trading: shows the newest trade rejected since last time; true when it showed one.
    std::function<bool()> showNewlyRejectedTrade;
    // Offers: fires a special-offer trigger; true when an offer screen was shown.
    std::function<bool(const std::string& trigger)> triggerSpecialOffer;
    // Social: the trading or clan incentive popup; true when shown.
    std::function<bool()> showSocialBonus;
    // Collectable cards: announces the newest card set once; true when shown.
    std::function<bool()> showNewCardSet;
    // Store: the daily spinner.
    std::function<bool()> isSpinAvailable;
    std::function<void()> showSpinnerIfDue;
    // Season pass: the current month index (0 to 11) and the gold pass offer for a month.
    std::function<int()> currentSeasonMonth;
    std::function<void(int month, std::function<void()> onClosed, std::function<void(std::string)> onPurchased)>
        startGoldPassOffer;
    // Store: the starter pack.
    std::function<bool()> isStarterOfferAvailable;
    std::function<void()> showStarterPack;
    // Store: the unlock-all-guns offer for a gun, with the source of the offer.
    std::function<void(const std::string& gunKey, const std::string& source)> showUnlockAllGuns;
};

// Decides which popup the player sees when the home screen comes up, walking a fixed order:
// a clan invitation that arrived by link, a rejected trade, the start-up offer, the social
// bonus, the subscription notice, a feedback survey, the new card set, the daily spinner, the
// gold pass offer, the starter pack and the unlock-all-guns offer. Also receives the clan
// links of the application controller.
//
// Settings live in the environment store at the persistent level, saved at once. A stored
// value of the wrong type, and a configuration value of the wrong type, make its step "not
// due" with a log line and an alert; nothing here throws.
//
// Main thread only, except externalClanRequested.
class KaloPopupManager {
public:
    // Made on first use and never destroyed.
    static KaloPopupManager* sharedManager();

    // The chooser. True when it showed a popup or handed the screen to one.
    bool showPopupIfNeeded();
    // Offers the first due survey not yet offered; true when it showed one.
    bool showSurveyIfNeeded();
    // Shows the subscription notice once per install.
    void showSubscriptionEndingWarningIfNeeded();
    // Any thread. The tag and code are handed on as plain text, on the main thread at the next
    // scheduler pass: opened at once once start-up has finished (and no reset waits), else kept
    // for the chooser's first step, replacing any pair kept before.
    void externalClanRequested(const std::string& clanTag, const std::string& inviteCode);

    KaloPopupSteps steps;
    // The clan link waiting for the chooser; both empty when none waits.
    std::string pendingInviteCode;
    std::string pendingClanTag;

    static constexpr const char* kIsNewUserKey = "IsNewUser";
    static constexpr const char* kHasShownSubWarningKey = "HasShownSubWarning";
    static constexpr const char* kSurveySeenPrefix = "SurveySeen_";
    static constexpr const char* kSeasonPassLastPopupSeenKey = "SeasonPassLastPopupSeen";
    static constexpr const char* kLastGunPopupTimeKey = "LastGunPopupTime";
    static constexpr const char* kSubscriptionEndingFile = "SubscriptionEnding.txt";
    static constexpr const char* kStartupOfferTrigger = "startup";
    static constexpr const char* kUnlockAllGunsGunKey = "Python";
    static constexpr const char* kUnlockAllGunsSource = "0";
    // Seconds between two unlock-all-guns offers.
    static constexpr std::int64_t kGunPopupInterval = 28800;

private:
    KaloPopupManager() = default;

    // The chooser's steps after the subscription notice.
    bool showDailyOrMonthlyPopups(bool subscribed, bool freeStuffInStore);
    void openPendingClanInvitation();
    bool showGoldPassOfferIfDue();
    bool showUnlockAllGunsIfDue();
    // The task externalClanRequested posts.
    void handleClanRequest(const std::string& clanTag, const std::string& inviteCode);
};
