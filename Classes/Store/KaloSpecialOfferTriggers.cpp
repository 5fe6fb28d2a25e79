/*
 * Chooses which special offer to show when a named trigger fires or a card set is nearly finished,
 * and schedules reminders for active offers about to end. install() connects the popup manager,
 * the offer hook and two gun screens to the offer manager. Both kinds of trigger go through
 * walk(), which reads the offer rows in one read transaction and keeps the highest-priority row
 * that passes its tests and can draw its cards and reticles. showOffer() then records the winner
 * and passes it to the popup link, which must be set beforehand or nothing is shown. Reminders are
 * built separately, from the list of active offers.
 */
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/KaloPopupManager.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Collection/GunCardScreen.h"
#include "Common/KaloConstants.h"
#include "Cards/KaloRewardSeams.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/HostClock.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Guns/GunFiringScreen.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Store/KaloSpecialOfferDetail.h"
#include "Store/KaloSpecialOfferManager.h"

namespace special_offer_triggers {

using special_offer_detail::alert;

// Notifications go out this long before an offer ends.
constexpr double kExpiryLeadSeconds = 21600.0;

// Built on the first call and kept for the process, so the reference randomEntry() returns into it
// stays valid.
const std::vector<std::string>& titles()
{
    static const std::vector<std::string> texts = {
        "Offer Expiring",        "Time is Almost Up!",    "Special Sale Ending",     "It's About To Expire",
        "Only A Few Hours Left", "Abandon Offer?",        "Get it before its gone!", "Last Chance"};
    return texts;
}

// Used when the user has no real name. No text here may contain {Name}, because the scheduler
// would fill it with an empty string or the word "name".
const std::vector<std::string>& namelessBodies()
{
    static const std::vector<std::string> texts = {
        "Your {Bundle} offer is about to expire!",
        "The {Bundle} offer is almost expired.",
        "Get the {Bundle} offer before its gone!",
        "Last chance! Get the {Bundle} offer before it's expired!",
        "The {Bundle} is about to leave the store. Grab it before its gone!"};
    return texts;
}

// A text may leave out {Name}, but both placeholders must be spelled exactly like this, since the
// scheduler swaps them by plain text search.
const std::vector<std::string>& namedBodies()
{
    static const std::vector<std::string> texts = {
        "Hey {Name}, its your last chance to get the {Bundle} before it's gone!",
        "Your {Bundle} offer is about to expire!",
        "{Name}, The {Bundle} offer is almost expired.",
        "{Name}, get the {Bundle} offer before its gone!",
        "Last chance! Get the {Bundle} offer before it's expired!",
        "The {Bundle} is about to leave the store. Grab it before its gone!"};
    return texts;
}

// Scales a random float to an index and returns a reference into the list, so the list must not be
// empty and must outlive the result. With 8 texts, 0.5 gives index 4 and 0.99 gives 7. A draw of
// exactly 1.0 would give 8, one past the end, which the min() brings back to 7.
const std::string& randomEntry(const std::vector<std::string>& texts)
{
    const auto index = static_cast<std::size_t>(std::floor(ZPMath::randFloat() * static_cast<double>(texts.size())));
    return texts[std::min(index, texts.size() - 1)];
}

// The crate's preview at the highest resolution stored; "" when none is.
std::string cratePreviewPath(const std::string& crate)
{
    // The key comes from the server and names a file: it must stay inside the storage folder.
    if (crate.find_first_of("/\\") != std::string::npos || crate.find("..") != std::string::npos) {
        // A refused key costs only the picture: the empty path is passed on and the notification
        // is still scheduled.
        alert("Special offer crate key " + crate + " is not a file name; the notification has no image");
        return {};
    }
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloCrate, crate);
    // The version is part of the file name, so a crate without a row is looked up as version 0.
    const std::string version = row.exists ? special_offer_detail::columnText(row, "versionAvailable") : "0";
    for (const int multiplier : {16, 8, 4, 2, 1}) {
        const std::string path = ZPFileManager::getStoragePathForFile(
            KaloTables::KaloCrate + "+" + crate + "+PreviewV" + version + "@ZP" + std::to_string(multiplier) + "X.png");
        if (zcore::FileUtils::getInstance()->isFileExist(path))
            return path;
    }
    return {};
}

// The many small reads of one walk under one shared lock and snapshot.
class ReadBatch {
public:
    // Holding the transaction in an object ends it on every way out of walk(), early returns and
    // exceptions included. Copying is deleted because a second copy would end the same transaction
    // twice.
    ReadBatch() { ZPZephrinObjectManager::sharedManager()->beginReadTransaction(); }
    ~ReadBatch() { ZPZephrinObjectManager::sharedManager()->endTransaction(); }
    ReadBatch(const ReadBatch&) = delete;
    ReadBatch& operator=(const ReadBatch&) = delete;
};

// Lets code that knows only the hook interface reach the manager. It keeps no state and looks up
// the shared manager on each call.
class ManagerOfferHook : public KaloSpecialOfferHook {
public:
    bool triggerFinisherOffer(int missingCount, const std::string& setKey, const std::string& groupKey,
                              const std::string& variantKey) override
    {
        return KaloSpecialOfferManager::sharedManager()->triggerFinisherOffer(missingCount, setKey, groupKey,
                                                                              variantKey);
    }
    bool triggerOffer(const std::string& trigger) override
    {
        return KaloSpecialOfferManager::sharedManager()->triggerOffer(trigger);
    }
};

// Drops the result of triggerOffer(), for callers that have no use for whether an offer was shown.
void fire(const std::string& trigger) { KaloSpecialOfferManager::sharedManager()->triggerOffer(trigger); }

}  // namespace special_offer_triggers

// One set of slots for the process, created on first use and returned by reference so that it can
// be filled in place.
KaloSpecialOfferLinks& KaloSpecialOfferManager::links()
{
    static KaloSpecialOfferLinks slots;
    return slots;
}

// Makes two passes over the rows: the first collects the cards and their facts, the second tests
// each row and remembers the best. ownTests is the caller's own condition. ownTestsFirst runs it
// before the priority comparison, and ownTestsQuiet says that it raises no alerts and so may also
// run in the first pass. The result has found == false when no row qualifies.
KaloSpecialOfferChoice KaloSpecialOfferManager::walk(const std::function<bool(const ZPRow&)>& ownTests,
                                                     bool ownTestsFirst, bool ownTestsQuiet) const
{
    KaloSpecialOfferChoice best;
    special_offer_triggers::ReadBatch reads;
    const std::vector<ZPRow> rows =
        ZPZephrinObjectManager::sharedManager()->getPackagesForType(KaloTables::KaloSpecialOffer);
    // Returning here avoids collecting the requirement variables when there is nothing to test.
    if (rows.empty())
        return best;
    const RequirementVariables variables = getRequirementVariables();
    // The cards of each row that may reach the pools are parsed once, and the facts of every
    // card they name are read together in the walk's snapshot: one query, not one per pool.
    // Own tests that would alert are left to the walk, so its alerts keep their order.
    std::vector<std::optional<special_offer_detail::ListColumn>> cardColumns(rows.size());
    special_offer_detail::CardFacts cardFacts;
    // This condition must let through every row that can reach drawCards() below, because value()
    // throws on an empty slot. With quiet tests, only usable rows that pass them get a slot;
    // otherwise every usable row does.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].isUsable() && (!ownTestsQuiet || ownTests(rows[i]))) {
            cardColumns[i] = special_offer_detail::readListColumn(rows[i], "cards");
            special_offer_detail::addCardKeys(*cardColumns[i], cardFacts);
        }
    special_offer_detail::readCardFacts(cardFacts);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ZPRow& row = rows[i];
        // Bad row data never stops the walk: the row is passed over with its alert.
        try {
            // The tests run from here in a fixed order and stop at the first that fails, so a row
            // already ruled out raises no alerts from later tests.
            if (!row.isUsable())
                continue;
            // The finisher route comes through here: its tests read numeric columns and run on
            // every usable row, even one whose priority could not win.
            if (ownTestsFirst && !ownTests(row))
                continue;
            // Read only when it matters: rows of other triggers mostly have none.
            if (best.found && integerColumn(row, "priority") <= best.priority)
                continue;
            if (!ownTestsFirst && !ownTests(row))
                continue;
            const std::string& key = row["key"];
            // Past purchases matter only to rows whose onlyBuyOnce is exactly "1"; other rows can
            // be offered again after being bought.
            if (!passesSplitTest(row) || (row["onlyBuyOnce"] == "1" && isAlreadyBought(key)) || isOfferExpired(row) ||
                !isUnderShowCap(row) || !hasTimeGapPassed(row) || !meetsRequirements(row, variables))
                continue;
            // Every row reaching the pools draws its lists; a later row of higher priority
            // replaces them.
            std::vector<std::string> reticles;
            // Drawn into locals, so a row that fails halfway leaves the previous best untouched.
            std::vector<std::string> cards;
            if (!pickReticles(row, reticles) ||
                !special_offer_detail::drawCards(*this, row, cardColumns[i].value(), cardFacts, cards))
                continue;
            // An equal priority never gets this far once a best exists, so the earlier row wins a
            // tie. With priorities 5, 5 and 7, the first row is taken, the second is passed over
            // and the third replaces the first.
            best.found = true;
            best.key = key;
            best.priority = integerColumn(row, "priority");
            best.cards = std::move(cards);
            best.reticles = std::move(reticles);
        } catch (const std::exception& error) {
            special_offer_detail::alert("Special offer " + row["key"] + " skipped: " + error.what());
        }
    }
    return best;
}

// Connects the places that raise triggers to the shared manager. The lambda and fire() capture
// nothing and look the manager up when called, so these slots hold no pointer to it.
void KaloSpecialOfferManager::install()
{
    KaloPopupManager::sharedManager()->steps.triggerSpecialOffer = [](const std::string& trigger) {
        return sharedManager()->triggerOffer(trigger);
    };
    KaloSpecialOfferHook::registerHook(std::make_shared<special_offer_triggers::ManagerOfferHook>());
    GunFiringScreen::links().triggerOffer = &special_offer_triggers::fire;
    GunCardScreen::links().triggerOffer = &special_offer_triggers::fire;
}

// The single exit for triggered, finisher and forced offers. Returns true only when the popup link
// was called. set, group and variant are empty except for finisher offers.
bool KaloSpecialOfferManager::showOffer(const std::string& key, const std::vector<std::string>& cards,
                                        const std::vector<std::string>& reticles, const std::string& set,
                                        const std::string& group, const std::string& variant)
{
    // Without the popup nothing is shown, so nothing is recorded either.
    if (!links().showScreenForOffer) {
        ZPLogMessage("KaloSpecialOfferManager: no link is installed for the special offer popup; offer " + key +
                     " is not shown.");
        return false;
    }
    // The popup link runs last, so the showing is already recorded and the offer already added
    // when the popup's code starts.
    recordOfferShown(key);
    addOffer(key, cards, reticles, set, group, variant);
    links().showScreenForOffer(key, cards, reticles, set, group, variant);
    return true;
}

// Shows the best offer whose trigger column equals the given name. The condition is a plain string
// comparison, which is why it can be passed to walk() as quiet. It refers to trigger by reference,
// which is enough because walk() is finished with it before returning.
bool KaloSpecialOfferManager::triggerOffer(const std::string& trigger)
{
    const std::function<bool(const ZPRow&)> ofTrigger = [&trigger](const ZPRow& row) {
        return row["trigger"] == trigger;
    };
    const KaloSpecialOfferChoice best = walk(ofTrigger, false, true);
    if (!best.found)
        return false;
    return showOffer(best.key, best.cards, best.reticles, "", "", "");
}

// Offers the last cards of a set variant. It goes on only if the variant has a rarity for offers,
// still has a reward card to win, that card is not owned, and the caller's count agrees with the
// collection.
bool KaloSpecialOfferManager::triggerFinisherOffer(int missing, const std::string& set, const std::string& group,
                                                   const std::string& variant)
{
    using special_offer_detail::alert;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const ZPRow variantRow = store->getPackageForType(KaloTables::KaloCollectableSetVariant, variant);
    if (!variantRow.exists) {
        alert("Failed to find variant row");
        return false;
    }
    const int rarity = integerColumn(variantRow, "rarityForOffer");
    // A negative rarity turns finisher offers off for this variant, without an alert.
    if (rarity < 0)
        return false;
    std::string rewardCard;
    if (!getVariantRewardCard(variantRow, group, rewardCard))
        return false;
    // Any row of the reward card counts, whatever its count.
    if (store->getPackageForType(KaloTables::KaloOwnedCollectableCards, rewardCard).exists)
        return false;
    const std::vector<std::string> unowned = KaloCollectableCardManager::getUnownedCards(set, group, variant);
    // The sign is tested first because a negative count would turn into a huge number in the cast.
    // If the caller says 2 are missing but 3 are unowned, the offer is dropped rather than built
    // on a wrong count.
    if (missing < 0 || unowned.size() != static_cast<std::size_t>(missing)) {
        alert("Miss match on count of cards remaining for offer");
        return false;
    }
    // Both columns must match exactly: with 2 cards missing and rarity 3, a row for 3 missing
    // cards does not qualify.
    const std::function<bool(const ZPRow&)> ofVariant = [missing, rarity](const ZPRow& row) {
        return integerColumn(row, "finisherQuantity") == missing && integerColumn(row, "finisherRarity") == rarity;
    };
    const KaloSpecialOfferChoice best = walk(ofVariant, true, false);
    if (!best.found)
        return false;
    // The missing cards come first and the row's own draw follows. Missing A and B with a drawn C
    // gives A, B, C.
    std::vector<std::string> cards = unowned;
    cards.insert(cards.end(), best.cards.begin(), best.cards.end());
    return showOffer(best.key, cards, best.reticles, set, group, variant);
}

// Finds the first card in the group's reward list and writes card only on success. For group "G1",
// {"G1":{"Cards":{"CardList":["c7","c9"]}}} gives "c7". Absent parts count as no reward and return
// false quietly, while unparsable text or a wrongly typed deadline or card also raises an alert.
bool KaloSpecialOfferManager::getVariantRewardCard(const ZPRow& variantRow, const std::string& group,
                                                   std::string& card) const
{
    using nlohmann::json;
    const std::string text = special_offer_detail::columnText(variantRow, "rewards");
    // Text this short, such as "{}", cannot hold a reward, so it is not parsed and raises no
    // alert.
    if (text.size() <= 3)
        return false;
    const json rewards = ZPJSON::parseOutside(text);
    if (rewards.is_discarded()) {
        special_offer_detail::alert("Exception while parsing reward JSON in Variant row");
        return false;
    }
    // Each key is checked before it is read, because indexing a const json object with an absent
    // key is undefined behaviour.
    if (!rewards.is_object() || !rewards.contains(group) || !rewards[group].is_object())
        return false;
    const json& entry = rewards[group];
    if (!entry.contains("Cards") || !entry["Cards"].is_object() || !entry["Cards"].contains("CardList"))
        return false;
    const json& list = entry["Cards"]["CardList"];
    if (!list.is_array() || list.empty())
        return false;
    if (entry.contains("Deadline")) {
        if (!entry["Deadline"].is_number()) {
            special_offer_detail::alert("Exception while parsing reward JSON in Variant row");
            return false;
        }
        // The deadline is in milliseconds and the clock in seconds. At 1000 s the limit is
        // 1000000, so a deadline of 999999 has passed. An entry without a deadline does not run
        // out.
        if (entry["Deadline"].get<double>() < special_offer_detail::nowSeconds() * 1000.0)
            return false;
    }
    if (!list[0].is_string()) {
        special_offer_detail::alert("Exception while parsing reward JSON in Variant row");
        return false;
    }
    card = list[0].get<std::string>();
    return true;
}

// Shows one offer by key, whatever its trigger or priority. Unmet requirements, expiry and a wrong
// split test only raise an alert, and past purchases, the show cap and the time gap are not looked
// at. A missing row or a failed draw of reticles or cards still stops it, since there would be
// nothing to show.
void KaloSpecialOfferManager::forceShowOffer(const std::string& key)
{
    using special_offer_detail::alert;
    const ZPRow row = offerRow(key);
    if (!row.exists) {
        alert("Could not find offer with key " + key);
        return;
    }
    if (!meetsRequirements(row, getRequirementVariables()))
        alert("Showing even though it did not meet requirements");
    if (isOfferExpired(row))
        alert("Showing even though it is expired");
    if (!passesSplitTest(row))
        alert("Showing even though split test is wrong");
    std::vector<std::string> reticles;
    if (!pickReticles(row, reticles)) {
        alert("Failed due to Reticles");
        return;
    }
    std::vector<std::string> cards;
    if (!pickCards(row, cards)) {
        alert("Failed due to Cards");
        return;
    }
    showOffer(key, cards, reticles, "", "", "");
}

// Rebuilds all reminders from the current active offers. Without a split test name it returns
// before clearing, so notifications already scheduled stay as they are.
void KaloSpecialOfferManager::scheduleExpiryNotifications()
{
    using special_offer_triggers::randomEntry;
    if (ZPProductConfigManager::sharedManager()->getSplitTestName().empty())
        return;
    // Clearing first keeps repeated calls from piling up reminders and drops those of offers no
    // longer active.
    ZPPlatform::removeAllScheduledLocalNotifications();
    const double now = special_offer_detail::nowSeconds();
    const std::string& name = ZPProductUserManager::sharedManager()->name;
    // The literal "name" counts as no name, so nobody is greeted with it.
    const bool nameless = name.empty() || name == "name";
    int n = 0;
    for (const ActiveSpecialOffer& offer : getActiveOffers()) {
        const std::string title = randomEntry(special_offer_triggers::titles());
        // The number goes up even for an offer skipped below, so identifiers may have gaps but are
        // not repeated within one run.
        const std::string identifier = "Offer" + std::to_string(n++);
        std::string bundle = offer.title;
        ZPString::toTitleCase(bundle);
        // The search is case-sensitive, so it follows the title-casing. "Gold" becomes "Gold
        // Bundle", while a title that already contains "Bundle" is left alone.
        if (bundle.find("Bundle") == std::string::npos)
            bundle += " Bundle";
        std::string body =
            randomEntry(nameless ? special_offer_triggers::namelessBodies() : special_offer_triggers::namedBodies());
        ZPString::findAndReplaceInString(body, "{Name}", name);
        ZPString::findAndReplaceInString(body, "{Bundle}", bundle);
        // An offer ending within the lead time gets nothing: a time already past would fire late.
        const double fireTime = offer.deadline - special_offer_triggers::kExpiryLeadSeconds;
        // With a lead of 21600 s, an offer ending in 30000 s fires 8400 s from now, while one
        // ending in 20000 s would have fired 1600 s ago and is skipped.
        if (fireTime <= now)
            continue;
        // The deadline is on the server's clock, the notification centre on the device's (a
        // headless run's own): the same span from now on the device's clock, in whole
        // milliseconds, so that two runs on one clock hand over the same time.
        const double deviceFireTime =
            std::round((zhost::HostClock::current()->wallNow() + (fireTime - now)) * 1000.0) / 1000.0;
        ZPPlatform::scheduleNotification(deviceFireTime, title, body,
                                         special_offer_triggers::cratePreviewPath(offer.crate), identifier);
    }
}
