#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"
#include "Cards/StickerSheetScreenDelegate.h"

// One sticker sheet laid out by its own package: the stickers the delegate reports as
// collected, their counts and rarity bubbles, and the collected/total count. Browsed from the
// sheet picker, or opened by the reward reveal to place new stickers one by one and close. A
// completed sheet claims its badge. Registered as "StickerSheetScreen"; unloads when hidden.
// Main thread only.
class StickerSheetScreen : public ZPScreen {
public:
    using SuccessCallback = std::function<void(const nlohmann::json&)>;
    using FailureCallback = std::function<void(const nlohmann::json&, const std::string&)>;

    StickerSheetScreen();

    static StickerSheetScreen* screen();
    static void showStickerSheetScreenForSheetKey(const std::string& sheetKey);
    static void showStickerSheetScreenWithNewStickers(const std::string& sheetKey,
                                                      const std::vector<std::string>& stickers);
    // Installs the sheet's packages. A sheet without a usable row reports its message and then
    // fails with "Missing_Sheet", so a waiting show request always ends.
    static void loadSheet(const std::string& sheetKey, bool showProgress, SuccessCallback onSuccess,
                          FailureCallback onFailure);
    // "screenHeight" as a positive finite number; 0 when it is not one.
    static float sheetScreenHeight(const std::string& sheetKey);
    // The layout and screen settings a sheet shares with the sheet list: one layout at layer 56
    // that takes every touch while the screens below still draw.
    static void useSheetLayout(ZPScreen& screen);

    bool isBusy() const;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void loadAll() override;
    void didLoadAll() override;
    void advanceByTime(float seconds) override;

    void addNeededStickerArtAndCountStickers();
    void setStickerCount();
    void setStickerRarity();
    void setStickerPackCount();
    void lockForNewStickers();
    void presentNewStickers();
    void claimStickerMetalIfNeeded();
    void scrollToSticker(const std::string& stickerKey);

    int totalStickers = 0;
    int collectedStickers = 0;
    std::vector<std::string> placementQueue;
    std::string sheetKey;
    bool showPending = false;
    std::vector<std::string> newStickers;
    int presentationMode = 0;
    // Weak: a delegate screen that goes away counts as none.
    std::weak_ptr<StickerSheetScreenDelegate> delegate;
    std::shared_ptr<NodeBase> backgroundNode;

private:
    void takeStickerTouch(const std::shared_ptr<NodeBase>& node);
    // Without a way to animate, the new stickers are shown at once and the sheet closes.
    void finishPresentationAtOnce();
};
