#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class ZPRow;
struct KaloSpecialOfferChoice;

// One active offer as the store and the notifications show it.
struct ActiveSpecialOffer {
    double deadline = 0;  // server seconds
    std::vector<std::string> cards;
    std::vector<std::string> reticles;
    bool hasGoldPass = false;
    int rubies = 0;
    std::string key;
    std::string crate;
    std::string title;
    std::string iAP;
    std::string valueText1;
    std::string valueText2;
    std::string set;
    std::string group;
    std::string variant;
};

namespace KaloSpecialOfferConstants {
inline const std::string SecureDictionaryKey = "SpecialOffers";
inline const std::string ShowCountPrefix = "Show--";
inline const std::string LastShownPrefix = "Time--";
inline const std::string StoreOffersKey = "StoreOffers";
inline const std::string StoreOffersUserKey = "StoreOffersUser";
// The owner of the list while no user is signed in.
inline const std::string NoUser = "DETERMINING";
// Sent (with a null value) whenever the saved list changed.
inline const std::string UpdatedNotification = "SpecialOffersUpdated";
// The row's trigger that marks a set finisher offer.
inline const std::string FinisherTrigger = "finisher";
}  // namespace KaloSpecialOfferConstants

// The requirement variables of one trigger, by exact name.
using RequirementVariables = std::unordered_map<std::string, double>;

// The offer popup, which the manager shows when a trigger picks an offer. Filled by the popup's
// own setup; while empty a showing logs one line and changes nothing (the trigger answers false).
struct KaloSpecialOfferLinks {
    std::function<void(const std::string& key, const std::vector<std::string>& cards,
                       const std::vector<std::string>& reticles, const std::string& set, const std::string& group,
                       const std::string& variant)>
        showScreenForOffer;
};

// The player's active special offers and the per-offer show counters, saved in the secure
// dictionary "SpecialOffers". The list belongs to one user ("DETERMINING" while none is signed
// in) and is emptied when another signs in; the show counters stay across users.
//
// Process-wide singleton, made and loaded on first use, kept to the end of the process.
// Main thread only. A dictionary that cannot be read counts as no data and is rewritten whole
// at the next save.
class KaloSpecialOfferManager {
public:
    static KaloSpecialOfferManager* sharedManager();
    static KaloSpecialOfferLinks& links();
    // Fills the callers' trigger slots (start-up chooser, reward screens, firing screen, gun
    // card); the launch calls it once.
    static void install();

    // ---- showing offers ----
    // Shows the best eligible offer of the trigger; true when one was shown.
    bool triggerOffer(const std::string& trigger);
    // Shows a finisher offer for a variant `missing` cards short of complete; true when shown.
    bool triggerFinisherOffer(int missing, const std::string& set, const std::string& group,
                              const std::string& variant);
    // Shows the offer whatever its eligibility (alerts say which tests failed); the pools must draw.
    void forceShowOffer(const std::string& key);
    // The first card of the group's reward list, unless absent or past its deadline.
    bool getVariantRewardCard(const ZPRow& variantRow, const std::string& group, std::string& card) const;
    // Replaces the scheduled notifications with one per active offer, six hours before its end.
    void scheduleExpiryNotifications();

    // The valid active offers, in list order; none (and no prune) while the store shows no offers.
    std::vector<ActiveSpecialOffer> getActiveOffers();
    // Drops entries that are corrupt, past their deadline, of a missing or unusable row, out of
    // the player's split test, bought, expired, with an owned reticle, or finisher entries whose
    // cards are no longer the unowned ones. Saves and notifies when it dropped any.
    const nlohmann::json& pruneStoreOffers();
    // Adds an entry living `hoursInStore` from now, unless one is active for the same key (or,
    // for a finisher row, the same set, group and variant).
    void addOffer(const std::string& key, const std::vector<std::string>& cards,
                  const std::vector<std::string>& reticles, const std::string& set, const std::string& group,
                  const std::string& variant);
    // Removes the matching entries (a finisher row matches by set, group and variant).
    void cancelOffer(const std::string& key, const std::string& set, const std::string& group,
                     const std::string& variant);

    void recordOfferShown(const std::string& key);
    int getShowCount(const std::string& key) const;
    // Fractional days since the last showing; 1000 when never shown.
    double getDaysSinceShown(const std::string& key) const;

    // ---- row tests the prune applies ----
    // "" or "." pass everyone; otherwise the player's split test, exactly.
    bool passesSplitTest(const ZPRow& row) const;
    // A KaloUserRewardComplete row "KaloSpecialOffer--<key>" exists.
    bool isAlreadyBought(const std::string& offerKey) const;
    // "expiration" (ms) not 0 and before now; equal to now is not yet expired.
    bool isOfferExpired(const ZPRow& row) const;
    // "showCap" below 1, or fewer showings than it.
    bool isUnderShowCap(const ZPRow& row) const;
    // "timeGap" (days) below 1, or at most the whole days since the last showing.
    bool hasTimeGapPassed(const ZPRow& row) const;
    RequirementVariables getRequirementVariables() const;
    // The "requirements" expression of the row against the variables.
    bool meetsRequirements(const ZPRow& row, const RequirementVariables& variables) const;
    bool compareRequirementValue(const RequirementVariables& variables, const std::string& name,
                                 const std::string& op, double number) const;

    // ---- pools: false means the row cannot be offered now ----
    bool pickReticles(const ZPRow& row, std::vector<std::string>& reticles) const;
    bool pickCards(const ZPRow& row, std::vector<std::string>& cards) const;
    bool pickReticlesFromPool(std::vector<std::string>& reticles, std::set<std::string> pool, int count) const;
    bool pickCardsFromPool(std::vector<std::string>& cards, std::set<std::string> pool, int count,
                           bool allowOwned) const;
    bool pickCardsFromSet(std::vector<std::string>& cards, const std::string& set, const std::string& group,
                          const std::string& variant, int count, bool allowOwned) const;
    // A uniformly random key, removed from the set; "" (with an alert) for an empty set.
    static std::string pickRandomItem(std::set<std::string>& items);
    // True as soon as one reticle of the list is owned; false for an empty list.
    bool ownsAnyReticle(const std::vector<std::string>& reticles) const;
    bool reticleExists(const std::string& reticle) const;
    bool ownsReticle(const std::string& reticle) const;
    bool cardExists(const std::string& card) const;
    bool ownsCard(const std::string& card) const;

    // ---- column reads: an empty or non-numeric text reads 0 with one alert per row ----
    static int integerColumn(const ZPRow& row, const std::string& column);
    static double decimalColumn(const ZPRow& row, const std::string& column);

    // The offer row of the key; exists == false when there is none.
    static ZPRow offerRow(const std::string& key);

private:
    KaloSpecialOfferManager();
    // Records the showing, makes the offer active and puts up the popup; false (nothing done)
    // while the popup is not there.
    bool showOffer(const std::string& key, const std::vector<std::string>& cards,
                   const std::vector<std::string>& reticles, const std::string& set, const std::string& group,
                   const std::string& variant);
    ~KaloSpecialOfferManager();
    // Walks the offer rows keeping the highest priority that passes every test (the first of
    // equals), with the lists its pools drew; `ownTests` is the caller's own test, before the
    // priority rule or after it. `ownTestsQuiet`: the own tests alert nothing, so they may also
    // pick the rows whose cards are looked up ahead of the walk.
    KaloSpecialOfferChoice walk(const std::function<bool(const ZPRow&)>& ownTests, bool ownTestsFirst,
                                bool ownTestsQuiet) const;
    void save();
    nlohmann::json& data();
    const nlohmann::json& data() const;

    std::unique_ptr<nlohmann::json> offerData_;
};
