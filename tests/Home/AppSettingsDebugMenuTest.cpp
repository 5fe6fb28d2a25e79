// The developer menu behind the settings screen's hidden area (a debug build): the taps and the
// access code that open it, its lines and the two lists it reads from the local store.
#include "../Home/AppSettingsKit.h"

#include "Product/ZPProductUserManager.h"
#include "Home/AppSettingsScreen.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "Foundation/HostRunLoop.h"
#include "Platform/Host/HostStore.h"
#include "Platform/ZPPlatform.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPMultiSelectScreen.h"
#include "TextCount.h"

namespace app_settings_debug_menu_test {

using json = nlohmann::json;

// Drives the developer menu by calling the screens' handlers directly: node activities stand for
// taps on the hidden area, the input screen's callback delivers the code, and the multi-select
// screen's callback picks a line. Input form, menu and lists are reached through shared screen()
// instances, so a callback belongs to whatever that screen holds at the moment, and settle() has
// to run between a step and a check of what is shown. The first test covers the way in; the other
// three go through openMenu, which needs settings that were just shown.
class AppSettingsDebugMenuTest : public app_settings_kit::AppSettingsFixture {
protected:

    // Hands back the handler's own result, which is expected to be false even for the tap that
    // brings up the form. The result therefore can't tell whether the code was asked for; only
    // what is shown can.
    static bool tapHiddenArea(AppSettingsScreen& settings)
    {
        return settings.handleNodeActivity("openDebugMenu", nullptr, NodeActivityData());
    }

    // Opens the menu through the hidden area and the code.
    void openMenu(AppSettingsScreen& settings)
    {
        // The count starts at zero with each showing, so eleven taps are exactly enough after
        // showSettings().
        for (int tap = 0; tap < 11; ++tap)
            tapHiddenArea(settings);
        settle();
        ASSERT_TRUE(ZPInputScreen::screen()->inputCallback(0, {"381927"}));
        settle();
        // A failed ASSERT leaves only this helper, not the test that called it: the failure is
        // recorded, and the test body runs on without a menu.
        ASSERT_TRUE(shown("ZPMultiSelectScreen"));
        ASSERT_EQ(ZPMultiSelectScreen::screen()->title, "DEBUG MENU");
    }

    // The index goes through unchecked, which lets the tests send positions outside the list, such
    // as 12 or -1 against twelve lines.
    static void choose(int index) { ZPMultiSelectScreen::screen()->selectCallback(index); }
};

TEST_F(AppSettingsDebugMenuTest, TheEleventhTapAsksForTheCodeAndOnlyTheExactCodeOpensTheMenu)
{
    AppSettingsScreen* settings = showSettings();
    // Looks after each of the ten taps, so a lower limit is reported at the tap where it struck.
    for (int tap = 1; tap <= 10; ++tap) {
        EXPECT_FALSE(tapHiddenArea(*settings));
        settle();
        EXPECT_FALSE(shown("ZPInputScreen")) << "tap " << tap;
    }
    EXPECT_FALSE(tapHiddenArea(*settings));
    settle();
    ASSERT_TRUE(shown("ZPInputScreen"));
    ZPInputScreen* input = ZPInputScreen::screen();
    // The form has to read as an ordinary feedback form, with nothing in its labels that points to
    // a debug menu.
    EXPECT_EQ(input->title, "LEAVE US FEEDBACK");
    EXPECT_EQ(input->fieldTitles, (std::vector<std::string>{"Short Message To Developers"}));
    EXPECT_EQ(input->buttonTexts, (std::vector<std::string>{"SEND", "CANCEL"}));
    EXPECT_FALSE(input->showBackButton);

    struct Case {
        const char* typed;
        int button;
        bool opens;
    };
    // The button plays no part: the right code opens the menu with 0 (SEND) and with 1 (CANCEL).
    // The text is compared exactly, without trimming, so one blank at either end is a refusal.
    const std::vector<Case> cases = {{"381927", 0, true}, {"381927", 1, true}, {"381927 ", 0, false},
                                     {" 381927", 0, false}, {"38192", 1, false}, {"wrong", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\" button " + std::to_string(c.button));
        // Every later tap asks again.
        tapHiddenArea(*settings);
        settle();
        ASSERT_TRUE(shown("ZPInputScreen"));
        // True means that the form closes, and it does so for a wrong code too; only the menu
        // tells the outcomes apart.
        EXPECT_TRUE(ZPInputScreen::screen()->inputCallback(c.button, {c.typed}));
        settle();
        EXPECT_EQ(shown("ZPMultiSelectScreen"), c.opens);
        // Menu and form are both put away before the next case. A menu left up by "381927" would
        // fail the case with the trailing blank, which expects none.
        if (shown("ZPMultiSelectScreen"))
            ZPMultiSelectScreen::screen()->hide();
        ZPInputScreen::screen()->hide();
        settle();
    }

    // Closing and opening the settings starts the count again.
    settings->hide();
    settle();
    settings = showSettings();
    EXPECT_EQ(settings->debugMenuTapCount, 0);
    // One tap is enough to tell: had the old count, already past ten, survived, this tap would
    // bring up the form.
    tapHiddenArea(*settings);
    settle();
    EXPECT_FALSE(shown("ZPInputScreen"));
}

TEST_F(AppSettingsDebugMenuTest, TheMenuLinesSetTheirSwitchesAndTheLastThreeOnlyInform)
{
    AppSettingsScreen* settings = showSettings();
    openMenu(*settings);
    // The order matters as much as the texts, because choose() goes by position. A line inserted
    // at the top would shift every number used below, where 3 is the season pass and 9 the test
    // case assets.
    EXPECT_EQ(ZPMultiSelectScreen::screen()->options,
              (std::vector<std::string>{"Factory Reset To New User", "Factory Reset and Select Split Test",
                                        "Toggle Menu Overlay", "Advance Season Pass 25 Days", "Show Inactive Items",
                                        "Use Range Debug Queue", "Force Show Special Offer", "Start Subscription",
                                        "Run Custom Debug Code", "Run Test Case Assets",
                                        "          ------ DATA -------",
                                        "Split Test: " + ZPProductUserManager::getSplitTest()}));

    std::vector<int> offsets;
    int debugQueues = 0;
    // The slots refer to the two locals above, so they are good only while this test body runs;
    // TearDown empties them.
    AppSettingsScreen::links().setSeasonPassDayOffset = [&offsets](int days) { offsets.push_back(days); };
    AppSettingsScreen::links().useRangeDebugQueue = [&debugQueues] { ++debugQueues; };
    // Chosen twice to tell setting from adding: a running total would give {25, 50}.
    choose(3);
    choose(3);
    EXPECT_EQ(offsets, (std::vector<int>{25, 25})) << "set, never added";
    // The flag is static and may already be true, in which case the check would pass without the
    // choice doing anything.
    ZPRow::ActivateAllItems = false;
    choose(4);
    EXPECT_TRUE(ZPRow::ActivateAllItems);
    choose(5);
    EXPECT_EQ(debugQueues, 1);

    services.messageBox->shown.clear();
    choose(9);
    ASSERT_EQ(services.messageBox->shown.size(), 1u);
    EXPECT_EQ(services.messageBox->shown[0].title.value_or(""), "Missconfig");
    EXPECT_EQ(services.messageBox->shown[0].message.value_or(""), "YOU MUST HAVE RESCAN_FOR_FILE_ON_LAUNCH FLAG ON");

    const std::string user = ZPIdentityManager::sharedManager()->currentUser->UserID;
    const std::string log = zptest::capturedStdout([&] {
        // 10 is the divider, 11 the split test line, 12 the first position past the list and -1
        // lies before it. The message count has to stay at the one from choice 9.
        for (int index : {10, 11, 12, -1})
            choose(index);
        settle();
    });
    EXPECT_TRUE(services.messageBox->shown.size() == 1u && log.find("no link is installed for") == std::string::npos)
        << log;
    EXPECT_EQ(ZPIdentityManager::sharedManager()->currentUser->UserID, user);
    EXPECT_TRUE(shown("ZPMultiSelectScreen")) << "a choice leaves the menu open";

    choose(8);
    settle();
    EXPECT_TRUE(shown("TestScreen"));
}

TEST_F(AppSettingsDebugMenuTest, TheListsComeFromTheStoreAndACancelledResetKeepsOnlyThePendingSplitTest)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    // The two keys asserted below are this row and one that the store already holds.
    ASSERT_TRUE(store->setRowValue(ZPRow("KaloConfig", {{"key", "B"}, {"configData", "{}"}})));
    for (const char* offer : {"WeekendRubies", "StarterCrate"})
        ASSERT_TRUE(store->setRowValue(ZPRow("KaloSpecialOffer", {{"key", offer}, {"name", offer}})));
    std::vector<std::string> configKeys, offerKeys;
    // The expected keys are read back instead of spelled out: the lists must follow the store's
    // order, and rows not written here may be among them.
    for (const ZPRow& row : store->getPackagesForType("KaloConfig"))
        configKeys.push_back(row.primaryKey());
    for (const ZPRow& row : store->getPackagesForType("KaloSpecialOffer"))
        offerKeys.push_back(row.primaryKey());
    ASSERT_EQ(configKeys.size(), 2u);

    AppSettingsScreen* settings = showSettings();
    openMenu(*settings);
    choose(6);
    EXPECT_EQ(ZPMultiSelectScreen::screen()->title, "SELECT OFFER");
    EXPECT_EQ(ZPMultiSelectScreen::screen()->options, offerKeys);
    std::vector<std::string> forced;
    AppSettingsScreen::links().forceShowOffer = [&forced](const std::string& key) { forced.push_back(key); };
    choose(1);
    choose(static_cast<int>(offerKeys.size()));  // past the list: nothing
    EXPECT_EQ(forced, (std::vector<std::string>{offerKeys[1]}));

    // The multi-select screen holds the offers at this point. This puts the main menu back without
    // taps or code, so that 1 means the split test line again.
    settings->accessDebugMenu();
    choose(1);
    EXPECT_EQ(ZPMultiSelectScreen::screen()->title, "SELECT SPLIT TEST");
    EXPECT_EQ(ZPMultiSelectScreen::screen()->options, configKeys);
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    const std::string user = identity->currentUser->UserID;
    // The store decides the order, so B is looked up: with keys {"A", "B"} it would be 1.
    const std::size_t chosen = configKeys[0] == "B" ? 0 : 1;
    choose(static_cast<int>(chosen));
    EXPECT_EQ(identity->pendingSplitTest, "B");
    settle();
    ASSERT_TRUE(shown("ZPEasyPopupScreen")) << "the factory reset asks first";
    ZPEasyPopupScreen::screen()->buttonCallback(0);  // CANCEL
    settle();
    // The choice was recorded before the popup asked, and cancelling doesn't take it back. That
    // the reset did not run shows in the unchanged user and the reset flag.
    EXPECT_EQ(identity->pendingSplitTest, "B");
    ASSERT_TRUE(identity->currentUser);
    EXPECT_EQ(identity->currentUser->UserID, user);
    EXPECT_FALSE(ZPLifecycleManager::sharedManager()->resetRequested);
}

TEST_F(AppSettingsDebugMenuTest, StartSubscriptionBuysTheThirtyDayProductThroughTheStore)
{
    // A scripted store that knows one product and answers its purchase with "purchased", so the
    // outcome is fixed in advance.
    zhost::installForTest({.store = std::make_shared<zhost::HostStore>(
                               json::parse(R"({"products": {"subscription30": {"price": "2.99", "currency": "USD"}},
                                               "results": {"subscription30": "purchased"}})"),
                               "test store")});
    ZPPlatform::OSNotifyAppReady();
    for (int i = 0; i < 8; ++i)
        zhost::HostRunLoop::main().runOnce();
    AppSettingsScreen* settings = showSettings();
    openMenu(*settings);
    const std::string log = zptest::capturedStdout([&] {
        choose(7);
        // Run loop and frames are both turned inside the capture, because the success line has to
        // be printed within these 60 rounds to be counted.
        for (int i = 0; i < 60; ++i) {
            zhost::HostRunLoop::main().runOnce();
            frame();
        }
    });
    EXPECT_EQ(zptest::countOf(log, "AppSettingsScreen: the subscription purchase succeeded"), 1u) << log;
}

}  // namespace app_settings_debug_menu_test
