/*
 * Turns the server's user data into the player's record and answers questions from it: what the
 * player may do in trading and contests, which passes run, whether a mute holds. ingestNewUserData
 * is the way in. It reads the data into staged copies, informs the push and environment services,
 * commits the record and then notifies the screens and the clan chat. The query methods compare
 * the committed values with the server clock or with thresholds from the configuration. The lowest
 * ratings seen so far live in the environment's persistent data, so a reputation warning is not
 * repeated after a restart.
 */
#include "Product/ZPProductUserManager.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "Product/ZPProductConfigManager.h"
#include "Common/KaloNameRule.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPNarrow.h"
#include "Networking/ZPCrashReportHelper.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPMixpanelHelper.h"
#include "Networking/ZPServerCommand.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProductPlatformBase.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPScreen.h"

using nlohmann::json;

namespace product_user_detail {
// A user-data value whose JSON type does not fit its field.
struct WrongType : std::runtime_error {
    // Carries the key and the JSON type that was found. ingestNewUserData catches it as a
    // std::exception, together with the JSON library's own errors, and writes the text into the
    // crash record.
    explicit WrongType(const std::string& key, const json& value)
        : std::runtime_error("[json.exception.type_error.302] \"" + key + "\" cannot be read from " +
                             std::string(value.type_name()))
    {}
};

// The readValue overloads take the field by non-const reference, so the field's declared type
// alone picks the overload and an int field cannot end up in the double one. Each fills the field
// or throws WrongType, except the json one, which never throws WrongType.
void readValue(const std::string& key, const json& value, std::string& out)
{
    if (!value.is_string())
        throw WrongType(key, value);
    out = value.get<std::string>();
}
void readValue(const std::string& key, const json& value, bool& out)
{
    // Strict in this direction: a 0 or 1 sent for a bool field is refused, although the integer
    // overloads accept true and false.
    if (!value.is_boolean())
        throw WrongType(key, value);
    out = value.get<bool>();
}
void readValue(const std::string& key, const json& value, double& out)
{
    // Whole numbers pass as well as fractions, but true and false are not numbers here.
    if (!value.is_number())
        throw WrongType(key, value);
    out = value.get<double>();
}
// A number outside the field's range is a wrong type too: converting it would wrap or be
// undefined.
void readValue(const std::string& key, const json& value, int64_t& out)
{
    // true and false count as 1 and 0, so "clanXP": true is read as 1.
    if (value.is_boolean())
        out = value.get<bool>() ? 1 : 0;
    else if (!zpint::narrow(value, out))
        throw WrongType(key, value);
}
void readValue(const std::string& key, const json& value, int& out)
{
    // The number is checked in an int32_t first and copied only when it fits: 3000000000 for
    // "stars" throws instead of turning negative.
    int32_t narrow = 0;
    if (value.is_boolean())
        out = value.get<bool>() ? 1 : 0;
    else if (zpint::narrow(value, narrow))
        out = narrow;
    else
        throw WrongType(key, value);
}
void readValue(const std::string&, const json& value, json& out)
{
    // Takes a value of any JSON type, null included. Code that uses "badges" or the crate slots
    // must therefore check the type itself.
    out = value;
}

// An absent key leaves the field alone, and since the staged record starts as a copy of the
// current one, a partial update keeps the old value. A key that is present with null is not
// absent: it reaches readValue, where a string, bool or double field throws on it.
template <typename T>
void readKey(const json& data, const char* key, T& out)
{
    const auto found = data.find(key);
    if (found != data.end())
        readValue(key, *found, out);
}

double serverSeconds()
{
    // Seconds, while the record's dates are milliseconds. Callers divide the date by 1000 or
    // multiply this by 1000 before they compare.
    return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
}

// A configuration section read as an int; false when it is not a number.
bool sectionAsInt(int section, int& out)
{
    const json value = ZPProductConfigManager::sharedManager()->getConfiguration(section);
    if (value.is_boolean()) {
        out = value.get<bool>() ? 1 : 0;
        return true;
    }
    // out is written only on success, so the caller's starting value survives a section that
    // cannot be read.
    int32_t narrow = 0;
    if (!zpint::narrow(value, narrow))
        return false;
    out = narrow;
    return true;
}

// A rating from the server as an int: beyond int's range it is the nearest end (NaN: the top,
// which warns of nothing).
int ratingAsInt(double rating)
{
    int out = 0;
    if (zpint::narrow(rating, out))
        return out;
    return rating < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
}

// Whether the section's star threshold is at most the score; a section that is not a number
// keeps the gate closed.
bool starsGateOpen(int section, double score)
{
    // The score is compared unrounded: with 4 needed, 4.0 opens the gate and 3.9 does not. A
    // threshold of 0 lets in a fresh record, whose scores are 0.
    int needed = 0;
    if (!sectionAsInt(section, needed)) {
        ZPAlertMessage("ZPProductUserManager: star threshold " + std::to_string(section) + " is not a number");
        return false;
    }
    return needed <= score;
}
}  // namespace product_user_detail

ZPProductUserManager* ZPProductUserManager::sharedManager()
{
    // Created on the first call and never deleted, so a pointer to it stays good until the process
    // ends.
    static ZPProductUserManager* instance = new ZPProductUserManager();
    ZPProductUserManagerBase::setSharedManager(instance);
    return instance;
}

std::string ZPProductUserManager::getSplitTest()
{
    return ZPEnvironmentManager::sharedManager()->getValueForKey<std::string>(kSplitTestKey, "default");
}

void ZPProductUserManager::ingestNewUserData(json& data)
{
    using namespace product_user_detail;
    // Everything is read into copies first and committed only when all of it converted, so a
    // bad value never leaves half a record behind.
    KaloUserRecord staged = *this;
    // These values belong to the engine's base and not to KaloUserRecord, so they are staged
    // apart. The three texts start empty instead of with their current values: data without "name"
    // empties the player's name at the commit, whereas a missing "dateCreated" keeps the old date.
    std::string stagedName;
    std::string stagedEmail;
    std::string stagedUnconfirmed;
    double stagedCreated = dateCreated;
    json splitTest;
    bool hasSplitTest = false;
    try {
        if (data.is_object()) {
            readKey(data, "clan", staged.clan);
            readKey(data, "clanRole", staged.clanRole);
            readKey(data, "clanInvites", staged.clanInvites);
            readKey(data, "clanPayStage", staged.clanPayStage);
            readKey(data, "clanPeriod", staged.clanPeriod);
            readKey(data, "clanLastPeriod", staged.clanLastPeriod);
            readKey(data, "clanXP", staged.clanXP);
            readKey(data, "clanLastXP", staged.clanLastXP);
            readKey(data, "clanXPTotal", staged.clanXPTotal);
            readKey(data, "clanRewardClaimedPeriod", staged.clanRewardClaimedPeriod);
            readKey(data, "sessionCount", staged.sessionCount);
            readKey(data, "dateModified", staged.dateModified);
            readKey(data, "userValue", staged.userValue);
            // The text "name" is a placeholder for having no name. It leaves the staged name
            // empty, so setUsernameIfNecessary will ask for one.
            if (data.contains("name") && data["name"] != "name")
                readValue("name", data["name"], stagedName);
            readKey(data, "muteReason", staged.muteReason);
            readKey(data, "muteUntilDate", staged.muteUntilDate);
            // A lone "." means that there is no address, here and for the unconfirmed one.
            if (data.contains("email") && data["email"] != ".")
                readValue("email", data["email"], stagedEmail);
            if (data.contains("unconfirmedEmail") && data["unconfirmedEmail"] != ".")
                readValue("unconfirmedEmail", data["unconfirmedEmail"], stagedUnconfirmed);
            readKey(data, "cratesOpened", staged.cratesOpened);
            // Anything other than an object under "crateSlots" is passed over without an error,
            // and both slots keep what they had.
            if (data.contains("crateSlots") && data["crateSlots"].is_object()) {
                readKey(data["crateSlots"], "bonus", staged.crateSlotsBonus);
                readKey(data["crateSlots"], "earned", staged.crateSlotsEarned);
            }
            readKey(data, "totalRangeUses", staged.totalRangeUses);
            readKey(data, "lastBonusDate", staged.lastBonusDate);
            readKey(data, "designCount", staged.designCount);
            // Goes to the environment and not into the record, so it waits here until every other
            // value has converted. The flag tells a "splitTest" that is null from one that is
            // missing.
            if (data.contains("splitTest")) {
                splitTest = data["splitTest"];
                hasSplitTest = true;
            }
            readKey(data, "discordID", staged.discordID);
            readKey(data, "goldCoins", staged.goldCoins);
            readKey(data, "eventCurrency", staged.eventCurrency);
            readKey(data, "skill", staged.skill);
            readKey(data, "rubies", staged.rubies);
            readKey(data, "lastTriviaDate", staged.lastTriviaDate);
            readKey(data, "lastEventRangeDate", staged.lastEventRangeDate);
            readKey(data, "team", staged.team);
            readKey(data, "teamPicked", staged.teamPicked);
            readKey(data, "monthStars", staged.monthStars);
            readKey(data, "stars", staged.stars);
            readKey(data, "dateCreated", stagedCreated);
            readKey(data, "badges", staged.badges);
            readKey(data, "lastBadge", staged.lastBadge);
            readKey(data, "spinCount", staged.spinCount);
            readKey(data, "lastSpinDate", staged.lastSpinDate);
            readKey(data, "spinStreak", staged.spinStreak);
            readKey(data, "referralCount", staged.referralCount);
            readKey(data, "wasReferred", staged.wasReferred);
            readKey(data, "dateLastiAP", staged.dateLastiAP);
            readKey(data, "totaliAP", staged.totaliAP);
            readKey(data, "lastiAPValue", staged.lastiAPValue);
            readKey(data, "maxiAPValue", staged.maxiAPValue);
            readKey(data, "avatar", staged.avatar);
            readKey(data, "banner", staged.banner);
            readKey(data, "leftTitle", staged.leftTitle);
            readKey(data, "rightTitle", staged.rightTitle);
            readKey(data, "title", staged.title);
            readKey(data, "points", staged.points);
            readKey(data, "rubies", staged.rubies);
            readKey(data, "dateCoinReward", staged.dateCoinReward);
            readKey(data, "dateSmallCoinReward", staged.dateSmallCoinReward);
            readKey(data, "dateCardReward", staged.dateCardReward);
            readKey(data, "tradeActions", staged.tradeActions);
            readKey(data, "tradeFlags", staged.tradeFlags);
            readKey(data, "tradeFairScore", staged.tradeFairScore);
            readKey(data, "tradePoliteScore", staged.tradePoliteScore);
            readKey(data, "tradeCount", staged.tradeCount);
            readKey(data, "rangeUses", staged.rangeUses);
            readKey(data, "lastRangeResetDate", staged.lastRangeResetDate);
            readKey(data, "country", staged.country);
            readKey(data, "lastIP", staged.lastIP);
        }
        // Data that is not an object is replaced by an empty one, in which neither pass date is
        // found.
        readKey(data.is_object() ? data : json::object(), "seasonPassUntil", staged.seasonPassUntil);
        readKey(data.is_object() ? data : json::object(), "seasonPassPerksUntil", staged.seasonPassPerksUntil);
        // Inserting access: user data without the key gains a null "subscribedUntil".
        json& subscribed = data["subscribedUntil"];
        // Stays 0 when the value is null or was missing, so such data ends a subscription:
        // isSubscribed and wasEverSubscribed both come out false. The key access above also turns
        // null data into an object, while an array or a text throws there and ends in the catch
        // below.
        double until = 0;
        if (subscribed.is_null())
            ZPMixpanelHelper::logError("NullSubscribedUntil", data);
        else
            readValue("subscribedUntil", subscribed, until);
        staged.subscribedUntil = until;
    } catch (const std::exception& e) {
        // Up to this point no member, push service, environment value or listener has been
        // touched, so returning is all the undoing needed.
        ZPAlertMessage("ZPProductUserManager ingestNewUserData: User data is not properly formatted.");
        ZPCrashReportHelper::logCrashReportDataToFile("BadUserData",
                                                      json{{"user_data", data}, {"exception", e.what()}});
        return;
    }

    // Every value converted: tell the services, then commit.
    ZPProductPlatformBase* platform = ZPProductPlatformBase::sharedManagerIfInstalled();
    // Compares with the e-mail of the previous ingest, so it has to run before the commit
    // overwrites that. An unchanged or empty address is not sent.
    if (!stagedEmail.empty() && stagedEmail != email && platform != nullptr)
        platform->setPushEmail(stagedEmail);
    // Must come before makeUserSummary below, which reads the split test back from the
    // environment.
    if (hasSplitTest) {
        ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
        environment->setData(splitTest, kSplitTestKey, ZPEnvironmentManagerDataLevel::Persistent);
        environment->saveEnvironment();
    }
    const bool nowSubscribed = product_user_detail::serverSeconds() < staged.subscribedUntil / 1000.0;
    // isSubscribed still holds the previous ingest's answer here. The tag is sent on the first
    // ingest that finds a platform, even when nothing changed, and after that only on a change.
    // Without a platform the flag stays false, so a later ingest still sends it.
    if ((!subscriptionTagSent_ || nowSubscribed != isSubscribed) && platform != nullptr) {
        platform->setPushSubscribedTag(nowSubscribed);
        subscriptionTagSent_ = true;
    }
    staged.isSubscribed = nowSubscribed;
    // True for an expired subscription as well: 1700000000000 gives 1700000000 > 1.0, while the 0
    // of a null value gives false.
    staged.wasEverSubscribed = staged.subscribedUntil / 1000.0 > 1.0;
    staged.rawUserData = data;
    // Replaces the whole record part at once. Fields that no key fills, such as pendingPushToken,
    // come through unchanged because staged began as a copy. staged must not be read after this
    // line.
    static_cast<KaloUserRecord&>(*this) = std::move(staged);
    name = std::move(stagedName);
    email = std::move(stagedEmail);
    unconfirmedEmail = std::move(stagedUnconfirmed);
    dateCreated = stagedCreated;
    // Comes after the assignments above because the summary is built from the committed members.
    userData = makeUserSummary();

    json notification = {{"ModifiedKeys", data}};
    // Sent after the commit, so a listener that asks the manager sees the new values.
    // "ModifiedKeys" holds all of the data received, including values that did not change.
    ZPScreen::sendScreenNotification(ZPZephrinObjectManager::getNotificationNameForTypeUpdate(objectType),
                                     notification);
    // Reached on every successful ingest, so connect() is called again for a clan that was already
    // there before; a hook has to cope with repeated calls.
    if (clan.empty())
        return;
    if (const auto hook = KaloClanConnectHook::registeredHook())
        hook->connect();
    else
        ZPLogMessage("ZPProductUserManager: no clan hook is registered; the clan chat does not connect.");
}

// The session date is the server's time at the moment of the call, in milliseconds like the pass
// date beside it.
json ZPProductUserManager::makeUserSummary() const
{
    // The summary goes into crash records and analytics: the e-mail and the last IP stay out.
    return json{
        {"appVersion", ZPPlatform::getVersionString()},
        {"country", country},
        {"dateLastSession", product_user_detail::serverSeconds() * 1000.0},
        {"discordID", discordID},
        {"goldCoins", goldCoins},
        {"name", name},
        {"platform", ZPPlatform::getPlatformString()},
        {"rubies", rubies},
        {"splitTest", getSplitTest()},
        {"seasonPassUntil", seasonPassUntil},
        {"userValue", userValue},
    };
}

// With a name already set, onSuccess runs before this method returns and gets an empty object.
// Otherwise it runs later with the server's reply, so callers must cope with both. Nothing here
// writes the name; it changes when user data is ingested.
void ZPProductUserManager::setUsernameIfNecessary(std::function<void(const json&)> onSuccess,
                                                  std::function<void(const json&, const std::string&)> onFailure)
{
    if (!name.empty()) {
        if (onSuccess)
            onSuccess(json::object());
        return;
    }
    ZPInputScreen::showPopup(
        "Set Your Permanent Username", {"Username (unchangable)"}, {"OK"}, false,
        [onSuccess, onFailure](int, std::vector<std::string> fields) {
            const std::string chosen = fields.empty() ? std::string() : fields[0];
            const std::string problem = validateName(chosen);
            // A refused name ends here: no request goes out, neither callback runs, and the popup
            // gets false.
            if (!problem.empty()) {
                ZPShowMessage(problem, "INVALID NAME");
                return false;
            }
            // Added before the request and taken away first in both callbacks. A way out that
            // skipped the removal would leave the spinner standing.
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            ZPServerCommand::setUsername(
                chosen,
                [onSuccess](const json& reply) {
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    if (onSuccess)
                        onSuccess(reply);
                },
                [onFailure](const json& reply, const std::string& message) {
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    ZPShowMessage(message, "Error");
                    if (onFailure)
                        onFailure(reply, message);
                });
            return true;
        },
        -1);
}

bool ZPProductUserManager::hasEmail() const
{
    return email.size() > 4;
}

bool ZPProductUserManager::hasGoldPass() const
{
    // A pass that ends exactly now no longer counts, and the default of 0 means no pass.
    return seasonPassUntil / 1000.0 > product_user_detail::serverSeconds();
}

bool ZPProductUserManager::hasGoldPassPerks() const
{
    // The perks have an end date of their own, so this can differ from hasGoldPass in either
    // direction.
    return seasonPassPerksUntil / 1000.0 > product_user_detail::serverSeconds();
}

std::string ZPProductUserManager::getUserID() const
{
    // The local shared_ptr keeps the user object alive while its ID is copied. Without a current
    // user the ID is empty.
    const std::shared_ptr<ZPUserObject> user = ZPIdentityManager::sharedManager()->currentUser;
    return user ? user->UserID : std::string();
}

bool ZPProductUserManager::canTrade() const
{
    // A player who has traded before keeps the right even when the points are below the configured
    // minimum.
    return points >= ZPProductConfigManager::sharedManager()->getTradingMinCP() || tradeCount > 0;
}

bool ZPProductUserManager::canEnterContests() const
{
    // Contests use the messaging threshold, so a change to that section moves this gate and
    // canSendTradeMessage together.
    return product_user_detail::starsGateOpen(StarsNeededToMessage, tradePoliteScore);
}

bool ZPProductUserManager::canSendTradeMessage() const
{
    return canEnterContests();
}

bool ZPProductUserManager::canPostTrade() const
{
    return product_user_detail::starsGateOpen(StarsNeededToPost, tradePoliteScore);
}

bool ZPProductUserManager::canSendUnfairTrade() const
{
    // The one gate judged by the fairness score; the others use the politeness score.
    return product_user_detail::starsGateOpen(StarsNeededToSendUnfair, tradeFairScore);
}

void ZPProductUserManager::showReputationWarningsIfNeeded()
{
    // Each score has its own key and its own list of texts, so a low in one does not silence the
    // other.
    showWarningForRating(product_user_detail::ratingAsInt(tradeFairScore), "LowestFairRating", ReputationFairWarnings);
    showWarningForRating(product_user_detail::ratingAsInt(tradePoliteScore), "LowestPoliteRating",
                         ReputationPoliteWarnings);
}

void ZPProductUserManager::showWarningForRating(int rating, std::string key, int section)
{
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    // Applies while nothing numeric is stored, so a first rating below 10 counts as a new low.
    // From there a 3 is stored and warned about, a later 3 or 4 returns at once, and a 2 warns
    // again.
    int lowest = 10;
    if (environment->doesDataExistForKey(key)) {
        const json stored = environment->getDataForKey(key);
        if (stored.is_number())
            lowest = product_user_detail::ratingAsInt(stored.get<double>());
    }
    if (rating >= lowest)
        return;
    // Stored before the text is looked up, so a low whose warning is missing or unusable is used
    // up as well and is not tried again.
    environment->setData(rating, key, ZPEnvironmentManagerDataLevel::Persistent);
    environment->saveEnvironment();
    if (rating == 0)
        return;
    const json warnings = ZPProductConfigManager::sharedManager()->getConfiguration(section);
    if (!warnings.is_array()) {
        ZPAlertMessage("ZPProductUserManager showWarningForRating: the warnings are not a list");
        return;
    }
    // The rating itself is the index: a 2 shows the third text. The sign is tested first because a
    // negative number cast to size_t would become a huge one.
    if (rating < 0 || static_cast<size_t>(rating) >= warnings.size() || !warnings[rating].is_string())
        return;
    const std::string text = warnings[rating].get<std::string>();
    // An entry of fewer than 3 characters shows nothing, which lets the configuration leave a
    // rating without a warning.
    if (text.size() >= 3)
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle("REPUTATION WARNING", text, {"OK"}, [](int) {});
}

bool ZPProductUserManager::showMutedMessageIfMuted() const
{
    const double now = product_user_detail::serverSeconds() * 1000.0;
    // Both sides are milliseconds. The default of 0 lies in the past and so means not muted.
    if (muteUntilDate < now)
        return false;
    // Part of a day counts as a whole one: 36 hours left are 129600000 / 86400000 = 1.5, shown as
    // 2 days.
    const long long days = static_cast<long long>(std::ceil((muteUntilDate - now) / 86400000.0));
    ZPShowMessage("You are muted for " + std::to_string(days) + " more days because " + muteReason,
                  "YOU WERE MUTED BY STAFF");
    return true;
}
