#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class ZPRow;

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
    // True as soon as one reticle of the list is owned; false for an empty list.
    bool ownsAnyReticle(const std::vector<std::string>& reticles) const;
    bool ownsReticle(const std::string& reticle) const;

    // ---- column reads: an empty or non-numeric text reads 0 with one alert per row ----
    static int integerColumn(const ZPRow& row, const std::string& column);
    static double decimalColumn(const ZPRow& row, const std::string& column);

    // The offer row of the key; exists == false when there is none.
    static ZPRow offerRow(const std::string& key);

private:
    KaloSpecialOfferManager();
    ~KaloSpecialOfferManager();
    void save();
    nlohmann::json& data();
    const nlohmann::json& data() const;

    std::unique_ptr<nlohmann::json> offerData_;
};
