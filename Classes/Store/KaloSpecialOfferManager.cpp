/*
 * Keeps the special offers a player can still buy in the store, plus a counter and time of showing
 * per offer, in one JSON object that is saved whole. Listing, adding and cancelling offers all run
 * pruneStoreOffers, which ties the list to the signed-in user and tests each entry against its
 * offer row again, so the code after it can rely on well-formed entries. An entry holds the drawn
 * items and the deadline; texts and rubies are read from the row at each listing. Deadlines and
 * showing times are server seconds, a row's expiration is milliseconds.
 */
#include "Store/KaloSpecialOfferManager.h"
#include "Store/KaloSpecialOfferDetail.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSecureDictionary.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Screens/ZPScreen.h"

using nlohmann::json;
namespace KSO = KaloSpecialOfferConstants;

namespace special_offer_detail {

void alert(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// Server time, not the device clock, because the times are saved and compared again in later runs,
// when the device clock may have been changed.
double nowSeconds() { return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds(); }

// The signed-in user's ID; "" while none is.
std::string currentUserID()
{
    const std::shared_ptr<ZPUserObject> user = ZPIdentityManager::sharedManager()->currentUser;
    return user ? user->UserID : std::string();
}

// An empty array passes, so an entry without cards or reticles is well formed.
bool isStringArray(const json& value)
{
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_string(); });
}

std::vector<std::string> stringsOf(const json& value)
{
    std::vector<std::string> strings;
    if (value.is_array())
        for (const json& element : value)
            if (element.is_string())
                strings.push_back(element.get<std::string>());
    return strings;
}

// An entry the prune can read: every key present and of its type.
bool isWellFormedEntry(const json& entry)
{
    // The keys must be tested before the reads below: operator[] on a const json requires the key
    // to be there.
    if (!ZPJSON::allKeysExist(entry, {"deadline", "key", "cards", "reticles", "set", "group", "variant"}))
        return false;
    return entry["deadline"].is_number() && entry["key"].is_string() && isStringArray(entry["cards"]) &&
           isStringArray(entry["reticles"]) && entry["set"].is_string() && entry["group"].is_string() &&
           entry["variant"].is_string();
}

// The store keeps a column the server never sent as "NULL": read as empty.
std::string columnText(const ZPRow& row, const std::string& column)
{
    const std::string& text = row[column];
    return text == "NULL" ? std::string() : text;
}

bool isFinisher(const ZPRow& row) { return row["trigger"] == KSO::FinisherTrigger; }

// The rows already named in a column alert, so each row alerts once.
std::unordered_set<std::string>& alertedRows()
{
    static std::unordered_set<std::string> rows;
    return rows;
}

// Remembers the row and not the column: after a bad "rubies", a bad "expiration" in the same row
// reads as 0 without a word, until the process ends.
void alertColumn(const ZPRow& row, const std::string& column)
{
    const std::string key = row["key"];
    if (!alertedRows().insert(key).second)
        return;
    alert("KaloSpecialOfferManager: column " + column + " of offer " + key + " is not a number (" + row[column] +
          "); read as 0");
}

void notifyUpdated()
{
    json none;
    ZPScreen::sendScreenNotification(KSO::UpdatedNotification, none);
}

// Takes copies so that it can sort them, since the order of the cards carries no meaning here.
// Duplicates do count: a, a, b differs from a, b, b.
bool sameKeys(std::vector<std::string> a, std::vector<std::string> b)
{
    if (a.size() != b.size())
        return false;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

}  // namespace special_offer_detail

KaloSpecialOfferManager* KaloSpecialOfferManager::sharedManager()
{
    // Kept to the end of the process; nothing in it needs tearing down.
    static KaloSpecialOfferManager* const instance = new KaloSpecialOfferManager();
    return instance;
}

// The root must be an object because the other methods index it by text key, and nlohmann throws
// when an array or a number is indexed that way.
KaloSpecialOfferManager::KaloSpecialOfferManager() : offerData_(std::make_unique<json>())
{
    *offerData_ = ZPSecureDictionary::LoadSecureDictionaryWithKey(KSO::SecureDictionaryKey);
    // A file that is not one of ours counts as no data; the next save writes it whole.
    if (!offerData_->is_object())
        *offerData_ = json::object();
}

// Defaulted here and not in the header, where json is only forward declared: unique_ptr needs the
// complete type to delete it.
KaloSpecialOfferManager::~KaloSpecialOfferManager() = default;

json& KaloSpecialOfferManager::data() { return *offerData_; }
const json& KaloSpecialOfferManager::data() const { return *offerData_; }

// A failed save is reported, not passed on. The change stays in memory and goes out with the next
// save that succeeds, since each one writes the whole dictionary.
void KaloSpecialOfferManager::save()
{
    try {
        ZPSecureDictionary::SaveSecureDictionaryWithKey(KSO::SecureDictionaryKey, data());
    } catch (const std::exception& error) {
        special_offer_detail::alert(std::string("KaloSpecialOfferManager save: ") + error.what());
    }
}

ZPRow KaloSpecialOfferManager::offerRow(const std::string& key)
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloSpecialOffer, key);
}

// Takes the leading number as strtol does, so "12 gems" gives 12 without an alert, while "",
// "NULL" and "gems" give 0.
int KaloSpecialOfferManager::integerColumn(const ZPRow& row, const std::string& column)
{
    const std::string text = special_offer_detail::columnText(row, column);
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look bad.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Where long has 64 bits, 3000000000 parses without ERANGE, so the int range is tested as
    // well. The lower bound is a subtraction because 2147483648 does not fit a 32-bit long.
    if (text.empty() || end == text.c_str() || errno == ERANGE || value > 2147483647L || value < -2147483647L - 1) {
        special_offer_detail::alertColumn(row, column);
        return 0;
    }
    return static_cast<int>(value);
}

double KaloSpecialOfferManager::decimalColumn(const ZPRow& row, const std::string& column)
{
    const std::string text = special_offer_detail::columnText(row, column);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // isfinite turns away what strtod accepts as a number: "nan", "inf", and an overflow such as
    // "1e999", which comes back as infinity.
    if (text.empty() || end == text.c_str() || !std::isfinite(value)) {
        special_offer_detail::alertColumn(row, column);
        return 0.0;
    }
    return value;
}

bool KaloSpecialOfferManager::passesSplitTest(const ZPRow& row) const
{
    const std::string splitTest = special_offer_detail::columnText(row, "splitTest");
    return splitTest.empty() || splitTest == "." || splitTest == ZPProductUserManager::getSplitTest();
}

bool KaloSpecialOfferManager::isAlreadyBought(const std::string& offerKey) const
{
    return ZPZephrinObjectManager::sharedManager()
        ->getPackageForType(KaloTables::KaloUserRewardComplete, KaloTables::KaloSpecialOffer + "--" + offerKey)
        .exists;
}

bool KaloSpecialOfferManager::isOfferExpired(const ZPRow& row) const
{
    // The factor brings the clock to milliseconds: at 1700000000.5 s it reads 1700000000500, so an
    // expiration of 1700000000000 is over. An unreadable column gives 0, which means no
    // expiration.
    const double expiration = decimalColumn(row, "expiration");
    return expiration != 0.0 && expiration < special_offer_detail::nowSeconds() * 1000.0;
}

bool KaloSpecialOfferManager::ownsReticle(const std::string& reticle) const
{
    return ZPZephrinObjectManager::sharedManager()
        ->getPackageForType(KaloTables::KaloOwnedItems, KaloTables::KaloReticle + "+" + reticle)
        .exists;
}

bool KaloSpecialOfferManager::ownsAnyReticle(const std::vector<std::string>& reticles) const
{
    return std::any_of(reticles.begin(), reticles.end(), [this](const std::string& r) { return ownsReticle(r); });
}

// Returns a reference into the manager's own data, not a copy. A later prune, add or cancel
// changes what it refers to, so callers finish with it first.
const json& KaloSpecialOfferManager::pruneStoreOffers()
{
    using namespace special_offer_detail;
    json& offers = data();
    const std::string user = currentUserID();
    // With no user the list is emptied and marked with the placeholder owner. Whoever signs in
    // next then fails the owner test below and starts with an empty list too.
    if (user.empty()) {
        offers[KSO::StoreOffersUserKey] = KSO::NoUser;
        offers[KSO::StoreOffersKey] = json::array();
        save();
        return offers[KSO::StoreOffersKey];
    }
    // Covers the first run, a list that is not an array and a change of user alike.
    if (!offers.contains(KSO::StoreOffersKey) || !offers[KSO::StoreOffersKey].is_array() ||
        !offers.contains(KSO::StoreOffersUserKey) || offers[KSO::StoreOffersUserKey] != user) {
        offers[KSO::StoreOffersUserKey] = user;
        offers[KSO::StoreOffersKey] = json::array();
        save();
        return offers[KSO::StoreOffersKey];
    }

    const double now = nowSeconds();
    json kept = json::array();
    bool changed = false;
    for (const json& entry : offers[KSO::StoreOffersKey]) {
        if (!isWellFormedEntry(entry)) {
            alert("Corrupt store special offer found. Deleting");
            changed = true;
            continue;
        }
        const std::string key = entry["key"].get<std::string>();
        const ZPRow row = offerRow(key);
        // The tests stop at the first that hits, so a row is known to exist before its columns are
        // read, and an entry past its deadline costs no lookup of purchases or reticles. A
        // deadline equal to now is still valid.
        bool drop = entry["deadline"].get<double>() < now || !row.exists || !row.isUsable() || !passesSplitTest(row) ||
                    (row["onlyBuyOnce"] == "1" && isAlreadyBought(key)) || isOfferExpired(row) ||
                    ownsAnyReticle(stringsOf(entry["reticles"]));
        // A finisher entry stays only while its cards are exactly the unowned ones: with a and b
        // in the entry, getting a elsewhere leaves b alone, and the entry goes. An entry without
        // cards skips this test.
        if (!drop && isFinisher(row) && !entry["cards"].empty())
            drop = !sameKeys(stringsOf(entry["cards"]),
                             KaloCollectableCardManager::getUnownedCards(entry["set"].get<std::string>(),
                                                                        entry["group"].get<std::string>(),
                                                                        entry["variant"].get<std::string>()));
        if (drop) {
            changed = true;
            continue;
        }
        kept.push_back(entry);
    }
    offers[KSO::StoreOffersKey] = std::move(kept);
    if (changed) {
        save();
        notifyUpdated();
    }
    return offers[KSO::StoreOffersKey];
}

// Pruning first removes outdated entries that would otherwise count as the same offer, and makes
// sure there is an array to append to. With no user signed in, the new entry lasts only until the
// next prune empties the list.
void KaloSpecialOfferManager::addOffer(const std::string& key, const std::vector<std::string>& cards,
                                       const std::vector<std::string>& reticles, const std::string& set,
                                       const std::string& group, const std::string& variant)
{
    using namespace special_offer_detail;
    const ZPRow row = offerRow(key);
    if (!row.exists) {
        alert("Attempted to add bad row to store offer");
        return;
    }
    const bool finisher = isFinisher(row);
    const json& kept = pruneStoreOffers();
    for (const json& entry : kept) {
        // A finisher offer is identified by what it completes, so a second row for the same set,
        // group and variant is turned away even under another key.
        const bool same = finisher ? entry["set"] == set && entry["group"] == group && entry["variant"] == variant
                                   : entry["key"] == key;
        if (same)
            return;
    }
    // Hours to seconds: 1.5 gives now + 5400. An unreadable column gives 0 hours, so the entry
    // goes at the first prune after the clock has moved on.
    const double deadline = nowSeconds() + decimalColumn(row, "hoursInStore") * 60.0 * 60.0;
    data()[KSO::StoreOffersKey].push_back(json{{"key", key},
                                               {"cards", cards},
                                               {"reticles", reticles},
                                               {"set", set},
                                               {"group", group},
                                               {"variant", variant},
                                               {"deadline", deadline}});
    save();
    notifyUpdated();
}

// An unknown key removes nothing here; entries whose row has gone are dropped by the prune
// instead. The size of the copied list shows whether something matched, so a cancel without a
// match neither saves nor notifies by itself.
void KaloSpecialOfferManager::cancelOffer(const std::string& key, const std::string& set, const std::string& group,
                                          const std::string& variant)
{
    using namespace special_offer_detail;
    const ZPRow row = offerRow(key);
    if (!row.exists) {
        alert("Attempted to cancel bad row for store offer");
        return;
    }
    const bool finisher = isFinisher(row);
    pruneStoreOffers();
    json& list = data()[KSO::StoreOffersKey];
    json kept = json::array();
    for (const json& entry : list) {
        const bool matches = finisher ? entry["set"] == set && entry["group"] == group && entry["variant"] == variant
                                      : entry["key"] == key;
        if (!matches)
            kept.push_back(entry);
    }
    if (kept.size() == list.size())
        return;
    list = std::move(kept);
    save();
    notifyUpdated();
}

// Joins each entry with its offer row as it is now. The entry reads need no type tests of their
// own, because the prune has just dropped entries of another shape.
std::vector<ActiveSpecialOffer> KaloSpecialOfferManager::getActiveOffers()
{
    using namespace special_offer_detail;
    std::vector<ActiveSpecialOffer> active;
    if (!ZPProductConfigManager::sharedManager()->shouldShowOffersInStore())
        return active;
    for (const json& entry : pruneStoreOffers()) {
        ActiveSpecialOffer offer;
        offer.key = entry["key"].get<std::string>();
        const ZPRow row = offerRow(offer.key);
        offer.deadline = entry["deadline"].get<double>();
        offer.cards = stringsOf(entry["cards"]);
        offer.reticles = stringsOf(entry["reticles"]);
        offer.hasGoldPass = row["hasGoldPass"] == "1";
        offer.rubies = integerColumn(row, "rubies");
        offer.crate = columnText(row, "crate");
        offer.title = columnText(row, "title");
        offer.iAP = columnText(row, "iAP");
        offer.valueText1 = columnText(row, "valueText1");
        offer.valueText2 = columnText(row, "valueText2");
        offer.set = entry["set"].get<std::string>();
        offer.group = entry["group"].get<std::string>();
        offer.variant = entry["variant"].get<std::string>();
        active.push_back(std::move(offer));
    }
    return active;
}

void KaloSpecialOfferManager::recordOfferShown(const std::string& key)
{
    json& offers = data();
    offers[KSO::LastShownPrefix + key] = special_offer_detail::nowSeconds();
    const std::string countKey = KSO::ShowCountPrefix + key;
    const auto found = offers.find(countKey);
    // The first showing, or a counter that is not an integer, gives 1; otherwise 4 becomes 5. The
    // lookup has to come before operator[], which adds a missing key.
    offers[countKey] = found != offers.end() && found->is_number_integer() ? found->get<int>() + 1 : 1;
    save();
}

int KaloSpecialOfferManager::getShowCount(const std::string& key) const
{
    const json& offers = data();
    const auto found = offers.find(KSO::ShowCountPrefix + key);
    return found != offers.end() && found->is_number() ? found->get<int>() : 0;
}

double KaloSpecialOfferManager::getDaysSinceShown(const std::string& key) const
{
    const json& offers = data();
    const auto found = offers.find(KSO::LastShownPrefix + key);
    if (found == offers.end() || !found->is_number())
        return 1000.0;
    // 86400 seconds make a day, so 129600 seconds since the last showing give 1.5.
    return (special_offer_detail::nowSeconds() - found->get<double>()) / 86400.0;
}
