/*
 * Walks the start-up popups in order and stops at the first step that reports it has taken the
 * screen. The other screens are reached through the functions in steps, each tested before it is
 * called, while the "already shown" marks live in the environment store. Clan links enter by
 * externalClanRequested, hop to the main thread, and either open at once or wait in the pending
 * pair for the next walk. Offers on a timer store their mark before showing, so a second walk does
 * not repeat them.
 */
#include "Product/KaloPopupManager.h"

#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "Platform/ZPPlatform.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPTextViewerPopup.h"

using nlohmann::json;

namespace popup_manager_detail {

constexpr double kSecondsPerDay = 86400.0;

// A step that no subsystem has registered yet is skipped, and says so.
bool isRegistered(bool registered, const char* step)
{
    // Returns its argument so that it can stand to the left of && as a guard; calling an empty
    // std::function would throw. The line is logged again on each walk that reaches the step.
    if (!registered)
        ZPLogMessage(std::string("KaloPopupManager: no ") + step + " step is registered; skipped");
    return registered;
}

void reportProblem(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// Saves right after setting, so a mark survives if the process ends while the popup is still open.
void storeAndSave(json value, const std::string& key)
{
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    environment->setData(std::move(value), key, Persistent);
    environment->saveEnvironment();
}

// A key that was never stored reads as false, so a player without the mark is treated as not new.
bool storedFlag(const std::string& key)
{
    return ZPEnvironmentManager::sharedManager()->getValueForKey<bool>(key, false);
}

// A stored whole number; false when it is not a finite number (a float read back is truncated).
bool storedWholeNumber(const json& value, std::int64_t& out)
{
    // Booleans and strings match neither branch and leave out untouched.
    if (value.is_number_integer()) {
        out = value.get<std::int64_t>();
        return true;
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The limit lies below the largest 64-bit integer, about 9.22e18, so the cast cannot
        // overflow. 5.9 is stored as 5 and -5.9 as -5.
        if (!std::isfinite(number) || std::fabs(number) > 9.0e18)
            return false;
        out = static_cast<std::int64_t>(number);
        return true;
    }
    return false;
}

double serverSeconds()
{
    return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
}

}  // namespace popup_manager_detail

KaloPopupManager* KaloPopupManager::sharedManager()
{
    // Never destroyed: a posted clan task may run while statics are torn down.
    static KaloPopupManager* const instance = new KaloPopupManager();
    return instance;
}

bool KaloPopupManager::showPopupIfNeeded()
{
    using popup_manager_detail::isRegistered;
    // Does not end the walk: a later step may still show its popup after the clan page was opened.
    openPendingClanInvitation();

    if (isRegistered(static_cast<bool>(steps.showNewlyRejectedTrade), "rejected trade") &&
        steps.showNewlyRejectedTrade())
        return true;
    if (isRegistered(static_cast<bool>(steps.triggerSpecialOffer), "start-up offer") &&
        steps.triggerSpecialOffer(kStartupOfferTrigger))
        return true;
    if (isRegistered(static_cast<bool>(steps.showSocialBonus), "social bonus") && steps.showSocialBonus())
        return true;

    // Read once, before the notice: the later steps use this value.
    const bool subscribed = ZPProductUserManager::sharedManager()->isSubscribed;
    // A damaged setting counts as "free stuff shown", which keeps the spinner back.
    const bool freeStuffInStore =
        ZPProductConfigManager::sharedManager()->boolSetting(EconomyConfig, "ShowFreeStuffInStore", false, true);
    if (subscribed)
        showSubscriptionEndingWarningIfNeeded();

    // New players leave here, after the offer and social steps but before surveys and the daily or
    // monthly offers.
    if (popup_manager_detail::storedFlag(kIsNewUserKey))
        return false;
    if (showSurveyIfNeeded())
        return true;
    return showDailyOrMonthlyPopups(subscribed, freeStuffInStore);
}

bool KaloPopupManager::showDailyOrMonthlyPopups(bool subscribed, bool freeStuffInStore)
{
    using popup_manager_detail::isRegistered;
    // The new card set lets the walk go on, but holds back the spinner and the gold pass.
    const bool newCardSetShown =
        isRegistered(static_cast<bool>(steps.showNewCardSet), "new card set") && steps.showNewCardSet();

    // The spinner does not end the walk, so a later offer can still follow it. With
    // freeStuffInStore set, the registration check is not reached and no line is logged.
    if (!newCardSetShown && !freeStuffInStore &&
        isRegistered(steps.isSpinAvailable && steps.showSpinnerIfDue, "daily spinner") && steps.isSpinAvailable())
        steps.showSpinnerIfDue();

    if (!subscribed && !newCardSetShown && showGoldPassOfferIfDue())
        return true;

    if (isRegistered(steps.isStarterOfferAvailable && steps.showStarterPack, "starter pack") &&
        steps.isStarterOfferAvailable()) {
        steps.showStarterPack();
        return true;
    }

    // Both groups can already own guns by the rule in KaloOwnedItemsManager::isGunOwnedWithRow, so
    // the unlock offer is not made to them.
    if (subscribed || ZPProductUserManager::sharedManager()->hasGoldPassPerks())
        return false;
    return showUnlockAllGunsIfDue();
}

void KaloPopupManager::openPendingClanInvitation()
{
    // The tag alone decides whether something waits; an invite code without a tag is not opened.
    if (pendingClanTag.empty())
        return;
    if (!steps.openClanPage) {
        ZPLogMessage("KaloPopupManager: no clan page step is registered; the invitation to clan " + pendingClanTag +
                     " stays pending");
        return;
    }
    // Emptied before the page opens, so a chooser run from inside it finds nothing pending.
    const std::string clanTag = std::exchange(pendingClanTag, std::string());
    const std::string inviteCode = std::exchange(pendingInviteCode, std::string());
    steps.openClanPage(clanTag, inviteCode);
}

bool KaloPopupManager::showGoldPassOfferIfDue()
{
    using namespace popup_manager_detail;
    if (!isRegistered(steps.currentSeasonMonth && steps.startGoldPassOffer, "gold pass offer"))
        return false;
    const int month = steps.currentSeasonMonth();
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    // -1 lies outside the month indexes 0 to 11, so a player with no stored month is due at once.
    std::int64_t lastSeen = -1;
    if (environment->doesDataExistForKey(kSeasonPassLastPopupSeenKey) &&
        !storedWholeNumber(environment->getDataForKey(kSeasonPassLastPopupSeenKey), lastSeen)) {
        // Counted as seen this month, so the offer comes again next month.
        reportProblem(std::string("KaloPopupManager: ") + kSeasonPassLastPopupSeenKey +
                      " is not a number; the gold pass offer is not due");
        storeAndSave(month, kSeasonPassLastPopupSeenKey);
        return false;
    }
    // Only equality is tested: a stored 3 holds the offer back while the month is 3 and lets it
    // through when the month becomes 4.
    if (lastSeen == month)
        return false;
    storeAndSave(month, kSeasonPassLastPopupSeenKey);
    // The chooser needs no news of the outcome, so both callbacks are empty.
    steps.startGoldPassOffer(
        month, [] {}, [](std::string) {});
    return true;
}

bool KaloPopupManager::showUnlockAllGunsIfDue()
{
    using namespace popup_manager_detail;
    if (!isRegistered(static_cast<bool>(steps.showUnlockAllGuns), "unlock-all-guns offer"))
        return false;
    // 64-bit seconds: a 32-bit count runs out in 2038.
    const std::int64_t now = static_cast<std::int64_t>(serverSeconds());
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    // With nothing stored, due is 28800, eight hours after the start of the epoch. A real server
    // time is far past that, so the first offer is due at once; a server time of 0 is not.
    std::int64_t due = kGunPopupInterval;
    if (environment->doesDataExistForKey(kLastGunPopupTimeKey)) {
        std::int64_t last = 0;
        if (!storedWholeNumber(environment->getDataForKey(kLastGunPopupTimeKey), last)) {
            // Counted as shown now, so the offer comes again one interval later.
            reportProblem(std::string("KaloPopupManager: ") + kLastGunPopupTimeKey +
                          " is not a number; the unlock-all-guns offer is not due");
            storeAndSave(now, kLastGunPopupTimeKey);
            return false;
        }
        due = last + kGunPopupInterval;
    }
    // Strictly later: a last offer at 1000000 gives due 1028800, so 1028800 still waits and
    // 1028801 shows the offer.
    if (!(due < now))
        return false;
    storeAndSave(now, kLastGunPopupTimeKey);
    steps.showUnlockAllGuns(kUnlockAllGunsGunKey, kUnlockAllGunsSource);
    return true;
}

// Looks only at the mark. Whether the player subscribes is for the caller to test, as
// showPopupIfNeeded does.
void KaloPopupManager::showSubscriptionEndingWarningIfNeeded()
{
    if (ZPEnvironmentManager::sharedManager()->doesDataExistForKey(kHasShownSubWarningKey))
        return;
    ZPTextViewerPopup::showPopupWithFile("SUBSCRIPTIONS ARE ENDING", kSubscriptionEndingFile);
    popup_manager_detail::storeAndSave(true, kHasShownSubWarningKey);
}

bool KaloPopupManager::showSurveyIfNeeded()
{
    using namespace popup_manager_detail;
    const json surveys = ZPProductConfigManager::sharedManager()->getConfiguration(Surveys);
    const double created = ZPProductUserManager::sharedManager()->dateCreated;
    // dateCreated is in milliseconds. An account created at 1000000000 ms, asked at 1864000 s, is
    // 864000 s or 10 days old.
    const double age = (serverSeconds() - created / 1000.0) / kSecondsPerDay;
    auto failed = [] {
        reportProblem("Error getting surveys");
        return false;
    };
    // An object or an array is accepted. In an array the entry's key is its index, so the first
    // survey is marked as "SurveySeen_0".
    if (!surveys.is_structured())
        return failed();
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    for (const auto& entry : surveys.items()) {
        const json& survey = entry.value();
        // contains comes before each read, because indexing a const JSON object with an absent key
        // is undefined. One damaged entry ends the search, so entries after it are not considered
        // in this walk.
        if (!survey.is_object() || !survey.contains("MinDays") || !survey["MinDays"].is_number() ||
            !survey.contains("MaxDays") || !survey["MaxDays"].is_number())
            return failed();
        // Both ends are exclusive: at MinDays 7 and MaxDays 30, an age of 10 days qualifies and
        // exactly 30 does not.
        if (!(survey["MinDays"].get<double>() < age && age < survey["MaxDays"].get<double>()))
            continue;
        const std::string seenKey = kSurveySeenPrefix + entry.key();
        if (environment->doesDataExistForKey(seenKey))
            continue;
        // Marked before it shows: a survey is offered once, whatever the player answers.
        storeAndSave(true, seenKey);
        // The mark is already saved here, so an entry without a prompt or URL is reported once and
        // passed over in later walks.
        if (!survey.contains("Prompt") || !survey["Prompt"].is_string() || !survey.contains("URL") ||
            !survey["URL"].is_string())
            return failed();
        const std::string url = survey["URL"].get<std::string>();
        // Button 1 is the second label, "GIVE FEEDBACK". The lambda holds its own copy of the URL,
        // since the survey data is local to this function.
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle("GIVE US FEEDBACK", survey["Prompt"].get<std::string>(),
                                                              {"NOT NOW", "GIVE FEEDBACK"}, [url](int button) {
                                                                  if (button == 1)
                                                                      ZPPlatform::openURL(url);
                                                              });
        return true;
    }
    return false;
}

void KaloPopupManager::externalClanRequested(const std::string& clanTag, const std::string& inviteCode)
{
    // The strings are captured by value because the caller's references need not last until the
    // task runs. Capturing this is fine, as the manager is never destroyed. The pending members
    // are touched only inside the task, so they need no lock.
    zcore::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [this, clanTag, inviteCode] { handleClanRequest(clanTag, inviteCode); });
}

void KaloPopupManager::handleClanRequest(const std::string& clanTag, const std::string& inviteCode)
{
    const ZPLifecycleManager* lifecycle = ZPLifecycleManager::sharedManager();
    // A waiting reset counts as not running; a page opened now would be caught up in that reset,
    // so the link is kept instead.
    const bool running = lifecycle->currentStage == ZPLifecycleManager::kRunningStage && !lifecycle->resetRequested;
    if (running && steps.openClanPage) {
        steps.openClanPage(clanTag, inviteCode);
        return;
    }
    // The invite code stays out of the log: it lets whoever holds it into the clan.
    if (running)
        ZPLogMessage("KaloPopupManager: no clan page step is registered; the invitation to clan " + clanTag +
                     " waits for the start-up popups");
    // Both are replaced together, so a code is not paired with the tag of an earlier link.
    pendingClanTag = clanTag;
    pendingInviteCode = inviteCode;
}
