// The developer menu behind the settings screen's hidden area. Compiled only with the CMake
// option KALOVEX_DEBUG_MENU (debug and test builds); a release build takes
// AppSettingsNoDebugMenu.cpp instead, so neither the menu nor its access code ships.
#include "Home/AppSettingsScreen.h"

#include <string>
#include <vector>

#include "Home/TestScreen.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPIdentityManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPMultiSelectScreen.h"
#include "Screens/ZPOverlayScreen.h"

namespace app_settings_debug_detail {

// A developer convenience, not a secret: anyone with a debug build can read it here.
const char* const kAccessCode = "381927";
// The access popup opens from this tap on (the 11th since the layout loaded).
constexpr int kTapsBeforeAccess = 10;
// The menu line "Advance Season Pass 25 Days" spells this number out, so the two must change
// together.
constexpr int kSeasonPassDays = 25;

// Collects the keys in the order the manager returns the rows. The popups show the same list, so a
// chosen index can be used directly on it.
std::vector<std::string> primaryKeysOf(const std::string& type)
{
    std::vector<std::string> keys;
    for (const ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesForType(type))
        keys.push_back(row.primaryKey());
    return keys;
}

void showSplitTests()
{
    const std::vector<std::string> keys = primaryKeysOf(KaloTables::KaloConfig);
    // The callback holds its own copy of the list, so the index is read against exactly what the
    // popup was given, even when the callback runs after this function has returned.
    ZPMultiSelectScreen::showPopup("SELECT SPLIT TEST", keys, [keys](int index) {
        // A negative index, or one past the end, leaves without a reset. With an empty list even
        // index 0 is turned away, because 0 >= 0.
        if (index < 0 || index >= static_cast<int>(keys.size()))
            return;
        ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
        // The choice is stored before the reset, so that it is already in place when factoryReset
        // runs.
        identity->pendingSplitTest = keys[static_cast<std::size_t>(index)];
        identity->factoryReset();
    });
}

void showOffers()
{
    const std::vector<std::string> keys = primaryKeysOf(KaloTables::KaloSpecialOffer);
    ZPMultiSelectScreen::showPopup("SELECT OFFER", keys, [keys](int index) {
        if (index < 0 || index >= static_cast<int>(keys.size()))
            return;
        if (AppSettingsScreen::links().forceShowOffer)
            AppSettingsScreen::links().forceShowOffer(keys[static_cast<std::size_t>(index)]);
        else
            AppSettingsScreen::linkMissing("the special offers");
    });
}

void startSubscription()
{
    ZPPlatform::purchaseProduct(
        "subscription30",
        [] {
            ZPLogMessage("AppSettingsScreen: the subscription purchase succeeded");
            ZPAlertMessage("Success");
        },
        [](std::string message) {
            ZPLogMessage("AppSettingsScreen: the subscription purchase failed: " + message);
            ZPAlertMessage(message);
        });
}

// Runs the menu line at this index. The case numbers are positions in the list that
// accessDebugMenu builds, so inserting or moving a line there means renumbering here: "Force Show
// Special Offer" is the seventh entry, index 6, and reaches showOffers.
void runLine(int index)
{
    const AppSettingsLinks& slots = AppSettingsScreen::links();
    switch (index) {
    case 0:
        ZPIdentityManager::sharedManager()->factoryReset();
        break;
    case 1:
        showSplitTests();
        break;
    case 2:
        ZPOverlayScreen::screen()->toggleOverlay();
        break;
    case 3:
        if (slots.setSeasonPassDayOffset)
            slots.setSeasonPassDayOffset(kSeasonPassDays);
        else
            AppSettingsScreen::linkMissing("the season pass's day offset");
        break;
    case 4:
        // The line only switches the flag on; choosing it again changes nothing.
        ZPRow::ActivateAllItems = true;
        break;
    case 5:
        if (slots.useRangeDebugQueue)
            slots.useRangeDebugQueue();
        else
            AppSettingsScreen::linkMissing("the range's debug queue");
        break;
    case 6:
        showOffers();
        break;
    case 7:
        startSubscription();
        break;
    case 8:
        TestScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
        break;
    case 9:
        ZPShowMessage("YOU MUST HAVE RESCAN_FOR_FILE_ON_LAUNCH FLAG ON", "Missconfig");
        break;
    default:
        // The two closing lines only show information.
        break;
    }
}

}  // namespace app_settings_debug_detail

void AppSettingsScreen::openDebugMenuTapped()
{
    // The post-increment gives the count before this tap: taps 1 to 10 see 0 to 9 and return, tap
    // 11 sees 10 and goes on. Later taps go on as well, until didLoadAll sets the counter back to
    // 0.
    const int seen = debugMenuTapCount++;
    if (seen < app_settings_debug_detail::kTapsBeforeAccess)
        return;
    ZPInputScreen::screen();
    // Dressed as the feedback form; whichever button, the typed text goes nowhere.
    ZPInputScreen::showPopup("LEAVE US FEEDBACK", {"Short Message To Developers"}, {"SEND", "CANCEL"}, false,
                             [](int, std::vector<std::string> values) {
                                 // The emptiness test guards front(), which is undefined on an
                                 // empty vector.
                                 if (!values.empty() && values.front() == app_settings_debug_detail::kAccessCode)
                                     AppSettingsScreen::screen()->accessDebugMenu();
                                 return true;
                             });
}

void AppSettingsScreen::accessDebugMenu()
{
    // The list is built anew at each opening, so the closing line shows the split test in force at
    // that moment.
    const std::vector<std::string> lines = {
        "Factory Reset To New User",
        "Factory Reset and Select Split Test",
        "Toggle Menu Overlay",
        "Advance Season Pass 25 Days",
        "Show Inactive Items",
        "Use Range Debug Queue",
        "Force Show Special Offer",
        "Start Subscription",
        "Run Custom Debug Code",
        "Run Test Case Assets",
        "          ------ DATA -------",
        "Split Test: " + ZPProductUserManager::getSplitTest(),
    };
    ZPMultiSelectScreen::showPopup("DEBUG MENU", lines, &app_settings_debug_detail::runLine);
}
