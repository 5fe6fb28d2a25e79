#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Cards/StickerSheetScreenDelegate.h"

class KaloReward;
class ZPItem;

// The screens and managers of other areas that the test cases open, filled at start-up by the
// hub's own set-ups (HomeLinksSetup, AppSettingsSetup, KaloTestCaseManager::install). A slot left empty logs one line when it is reached and does nothing.
struct KaloTestCaseLinks {
    // The debug screen showing a menu layout (resource ID "KaloMenu+<key>"), without a transition.
    std::function<void(const std::string& resourceID)> showMenuLayout;
    std::function<void(const std::string& popupAdKey)> showPopupAd;
    // Makes the manager the sticker sheet screen's delegate and shows the sheet picker (LayDown).
    std::function<void()> showStickerSheetPicker;
    // Hides the sticker sheet screen with PickUp.
    std::function<void()> hideStickerSheet;
    std::function<void(int month)> showSeasonPassForMonth;
    std::function<void(const std::string& mergeGroupKey, bool showNow)> downloadAndShowMergeGroup;
    // Makes the event current for debugging, then shows the current event's screen.
    std::function<void(const std::string& eventKey)> showDebugEvent;
    // Starts practice on the range, with no calling screen.
    std::function<void(const std::string& rangeKey)> startPracticeForRange;
    // The reward reveal of a reward with items; the screen keeps the debug data.
    std::function<void(std::shared_ptr<KaloReward> reward, const nlohmann::json& debugData)> showRewardsReceived;
};

// Shows one freshly edited content package in the running game, named by the debug data's
// "CurrentType" and "CurrentItem": the installed copy is thrown away first, then the screen
// that shows that kind of content opens. Problems are reported through developer alerts (also
// logged). Process-wide; main thread only.
class KaloTestCaseManager : public StickerSheetScreenDelegate {
public:
    static KaloTestCaseManager* sharedManager();
    static KaloTestCaseLinks& links();
    // Fills the firing screen's test-case link.
    static void install();

    void runTestCase(const nlohmann::json& debugData);

    void testCaseTestMenu(const nlohmann::json& debugData);
    void testCaseTestPopupAd(const nlohmann::json& debugData);
    void testCaseTestStickerSheet(const nlohmann::json& debugData);
    void testCaseSeasonPassPopup(const nlohmann::json& debugData);
    void testCaseTestMergeGroup(const nlohmann::json& debugData);
    void testCaseTestEvent(const nlohmann::json& debugData);
    void testCaseTestRange(const nlohmann::json& debugData);
    void testCaseTestGun(const nlohmann::json& debugData);
    void testCaseTestAttachmentWithGun(const nlohmann::json& debugData);
    void testCaseTestCrate(const nlohmann::json& debugData);

    // The firing screen's background colour and display options from the debug data.
    void applyDebugDisplaySettings(const nlohmann::json& debugData);
    // A copy of the gun with the attachment hung on the mount at percent; null without a gun.
    std::shared_ptr<ZPItem> createGunWithAttachment(const std::string& attachmentID, const std::string& mountName,
                                                    const std::shared_ptr<ZPItem>& gunItem, float percent);

    // "<app home>/KaloDebug/BundleOverride/debug_reward.json".
    static std::string debugRewardPath();
    // The crate's reward JSON: the debug reward file's object, else the built-in one; either
    // way "crate" is the debug data's "CurrentItem".
    nlohmann::json debugRewardFor(const nlohmann::json& debugData);
    static nlohmann::json defaultDebugReward(const std::string& crate);

    // The sticker sheet screen's questions while the manager is its delegate.
    int getOwnedStickerCount(const std::string& stickerKey) override;
    void stickerWasTapped(const std::string& stickerKey) override;
    // The manager as the sheet's delegate; it lives as long as the process.
    static std::weak_ptr<StickerSheetScreenDelegate> stickerSheetDelegate();

    bool showWithStickers = false;

private:
    KaloTestCaseManager() = default;
    // The package's files (and, when asked, its installed state) are thrown away, then the
    // store's debug-packages hook runs; false (with the case's alert) when the type or key is
    // not one a package can have, and then nothing is removed.
    bool discardInstalledPackage(const nlohmann::json& debugData, const std::string& caseName, bool removePackage);
    // Shows the item on the firing screen once its packages are installed.
    void showItemOnFiringScreen(const std::shared_ptr<ZPItem>& item);
    // The "ZPItem" member as an item; null (with an alert) when it is missing or not an item.
    std::shared_ptr<ZPItem> debugItemOf(const nlohmann::json& debugData, const std::string& caseName);
};
