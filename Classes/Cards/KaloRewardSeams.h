#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/ZPRegisteredHook.h"

class StickerSheetScreenDelegate;

// What the reward pipeline and the merges ask of other areas: the season pass, the events, the
// sticker sheet and the special offers. Each area registers its hook at launch; in a process
// that registers none every call below logs one line and gives the neutral answer (no task
// advanced, no event, no sheet busy, no offer shown). Main thread only.

class KaloSeasonTaskHook : public ZPRegisteredHook<KaloSeasonTaskHook> {
public:
    virtual ~KaloSeasonTaskHook() = default;
    // Advances the Collect tasks by the cards received.
    virtual void progressCollectTasks(const std::vector<std::string>& received) = 0;
    // Advances the TradeGive and TradeGet tasks by the cards of a trade.
    virtual void progressTradeTasks(const std::vector<std::string>& given, const std::vector<std::string>& received) = 0;
    // Advances the Merge tasks by the cards a merge consumed (one key per copy).
    virtual void progressMergeTasks(const std::vector<std::string>& consumed) = 0;
};

class KaloEventCurrencyHook : public ZPRegisteredHook<KaloEventCurrencyHook> {
public:
    virtual ~KaloEventCurrencyHook() = default;
    // The running event's "currencyName"; "" when none runs.
    virtual std::string getCurrentEventCurrencyName() = 0;
    // The running event's key; "" when none runs.
    virtual std::string getCurrentEventKey() = 0;
};

class KaloStickerSheetHook : public ZPRegisteredHook<KaloStickerSheetHook> {
public:
    virtual ~KaloStickerSheetHook() = default;
    // A sheet is pending or the sticker sheet screen is up.
    virtual bool isBusy() = 0;
    // Installs the sheet's package and remembers it as the sheet to show.
    virtual void loadSheet(const std::string& sheetKey, bool flag, std::function<void()> onSuccess,
                           std::function<void()> onFailure) = 0;
    // Shows the sheet with the stickers given highlighted as new.
    virtual void showSheetWithNewStickers(const std::string& sheetKey, const std::vector<std::string>& stickers) = 0;
    // The screen the sheet asks for sticker counts and taps from now on.
    virtual void setDelegate(std::weak_ptr<StickerSheetScreenDelegate> delegate) = 0;
};

class KaloSpecialOfferHook : public ZPRegisteredHook<KaloSpecialOfferHook> {
public:
    virtual ~KaloSpecialOfferHook() = default;
    // Shows a set finisher offer for the cards still missing; true when one was shown.
    virtual bool triggerFinisherOffer(int missingCount, const std::string& setKey, const std::string& groupKey,
                                      const std::string& variantKey) = 0;
    // Fires a named offer trigger; true when an offer was shown.
    virtual bool triggerOffer(const std::string& trigger) = 0;
};

// The calls the reward screens make: through the registered hook, or the neutral answer.
namespace KaloRewardSeams {
void progressCollectTasks(const std::vector<std::string>& received);
void progressTradeTasks(const std::vector<std::string>& given, const std::vector<std::string>& received);
void progressMergeTasks(const std::vector<std::string>& consumed);
std::string getCurrentEventCurrencyName();
std::string getCurrentEventKey();
bool isStickerSheetBusy();
void loadStickerSheet(const std::string& sheetKey, bool flag, std::function<void()> onSuccess,
                      std::function<void()> onFailure);
void showStickerSheetWithNewStickers(const std::string& sheetKey, const std::vector<std::string>& stickers);
void setStickerSheetDelegate(std::weak_ptr<StickerSheetScreenDelegate> delegate);
bool triggerFinisherOffer(int missingCount, const std::string& setKey, const std::string& groupKey,
                          const std::string& variantKey);
bool triggerOffer(const std::string& trigger);
}  // namespace KaloRewardSeams
