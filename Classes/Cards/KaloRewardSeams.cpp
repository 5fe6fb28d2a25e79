/*
 * Passes requests from the reward and merge code on to whichever area has registered a hook for
 * them, and answers in that area's place when none has. Each call looks its hook up afresh and
 * nothing is kept here between calls, so the functions need no order among themselves.
 */
#include "Cards/KaloRewardSeams.h"

#include <utility>

#include "Foundation/ZPMessages.h"

namespace kalo_reward_seams_detail {

// Callers pass the area and the consequence as two halves of one sentence, so the log reads for
// example "no hook is registered for the season pass; no trade task advances". This only logs; the
// neutral value is returned by the caller.
void notBuiltYet(const std::string& what, const std::string& answer)
{
    ZPLogMessage("KaloRewardSeams: no hook is registered for " + what + "; " + answer);
}

}  // namespace kalo_reward_seams_detail

using kalo_reward_seams_detail::notBuiltYet;

void KaloRewardSeams::progressCollectTasks(const std::vector<std::string>& received)
{
    if (const auto hook = KaloSeasonTaskHook::registeredHook())
        hook->progressCollectTasks(received);
    else
        notBuiltYet("the season pass", "no collect task advances");
}

void KaloRewardSeams::progressTradeTasks(const std::vector<std::string>& given, const std::vector<std::string>& received)
{
    if (const auto hook = KaloSeasonTaskHook::registeredHook())
        hook->progressTradeTasks(given, received);
    else
        notBuiltYet("the season pass", "no trade task advances");
}

void KaloRewardSeams::progressMergeTasks(const std::vector<std::string>& consumed)
{
    if (const auto hook = KaloSeasonTaskHook::registeredHook())
        hook->progressMergeTasks(consumed);
    else
        notBuiltYet("the season pass", "no merge task advances");
}

std::string KaloRewardSeams::getCurrentEventCurrencyName()
{
    if (const auto hook = KaloEventCurrencyHook::registeredHook())
        return hook->getCurrentEventCurrencyName();
    // The empty string is also the hook's answer when no event runs, so callers handle both cases
    // alike.
    notBuiltYet("the event manager", "no event currency name");
    return "";
}

std::string KaloRewardSeams::getCurrentEventKey()
{
    if (const auto hook = KaloEventCurrencyHook::registeredHook())
        return hook->getCurrentEventKey();
    notBuiltYet("the event manager", "no running event");
    return "";
}

bool KaloRewardSeams::isStickerSheetBusy()
{
    if (const auto hook = KaloStickerSheetHook::registeredHook())
        return hook->isBusy();
    // False lets a caller that checks for a free sheet go on.
    notBuiltYet("the sticker sheet", "it is never busy");
    return false;
}

// With no hook neither callback runs, so a caller must not leave work waiting on one of them.
// Otherwise both are moved into the hook, which decides when they run.
void KaloRewardSeams::loadStickerSheet(const std::string& sheetKey, bool flag, std::function<void()> onSuccess,
                                       std::function<void()> onFailure)
{
    if (const auto hook = KaloStickerSheetHook::registeredHook())
        hook->loadSheet(sheetKey, flag, std::move(onSuccess), std::move(onFailure));
    else
        notBuiltYet("the sticker sheet", "sheet " + sheetKey + " is not loaded");
}

void KaloRewardSeams::showStickerSheetWithNewStickers(const std::string& sheetKey,
                                                      const std::vector<std::string>& stickers)
{
    if (const auto hook = KaloStickerSheetHook::registeredHook())
        hook->showSheetWithNewStickers(sheetKey, stickers);
    else
        notBuiltYet("the sticker sheet", "sheet " + sheetKey + " is not shown");
}

void KaloRewardSeams::setStickerSheetDelegate(std::weak_ptr<StickerSheetScreenDelegate> delegate)
{
    // The weak pointer does not keep the screen alive. Without a hook it is dropped, not stored
    // for a hook registered later.
    if (const auto hook = KaloStickerSheetHook::registeredHook())
        hook->setDelegate(std::move(delegate));
    else
        notBuiltYet("the sticker sheet", "its delegate is not set");
}

bool KaloRewardSeams::triggerFinisherOffer(int missingCount, const std::string& setKey, const std::string& groupKey,
                                           const std::string& variantKey)
{
    if (const auto hook = KaloSpecialOfferHook::registeredHook())
        return hook->triggerFinisherOffer(missingCount, setKey, groupKey, variantKey);
    // Reads the same as a hook that had no offer to show, so RewardsReceivedProgressScreen goes on
    // to its next group.
    notBuiltYet("the special offers", "no finisher offer is shown");
    return false;
}

bool KaloRewardSeams::triggerOffer(const std::string& trigger)
{
    if (const auto hook = KaloSpecialOfferHook::registeredHook())
        return hook->triggerOffer(trigger);
    notBuiltYet("the special offers", "trigger " + trigger + " shows nothing");
    return false;
}
