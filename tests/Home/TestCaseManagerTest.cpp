// The test-case runner over the real object store and the firing screen with the fixture
// pistol: the error texts, the case table and what each case throws away, the refusal of
// type and key texts that could name other files, the gun and attachment cases on the firing
// screen, and the debug crate's reward file.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../Guns/FiringScreenKit.h"
#include "Crates/CurrencyReceivedScreen.h"
#include "Crates/KaloReward.h"
#include "Crates/KaloRewardManager.h"
#include "Home/AppSettingsSetup.h"
#include "Home/DebugScreen.h"
#include "Home/KaloTestCaseManager.h"
#include "Items/ZPModification.h"
#include "Platform/Host/HostPaths.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TestFiles.h"

namespace test_case_manager_test {
using nlohmann::json;

// Shared ground for the tests below. The manager, its link table and the firing screen are reached
// through static accessors and outlive a single test, so whatever a test puts into them has to be
// cleared here or it carries over into the next one.
class TestCaseManagerTest : public zptest::guns::FiringScreenFixture {
protected:
    void SetUp() override
    {
        FiringScreenFixture::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failed base set-up still
        // returns here. Without this check the lines below would run on a fixture that is only
        // partly set up.
        if (HasFatalFailure())
            return;
        manager = KaloTestCaseManager::sharedManager();
        // Each test starts with an empty link table and fills just the slots it watches.
        // CasesWhoseScreensAreNotBuiltSaySo depends on this, as it expects the "no link is
        // installed" line for each type it tries.
        KaloTestCaseManager::links() = KaloTestCaseLinks();
        GunFiringScreen::screen()->testItem.reset();
        GunFiringScreen::screen()->testCaseData = nullptr;
    }
    void TearDown() override
    {
        // The tests install lambdas that capture their own locals by reference, and those locals
        // are gone once the test body returns. The table is emptied before the base tear-down
        // runs, so nothing that happens there can call into them.
        KaloTestCaseManager::links() = KaloTestCaseLinks();
        FiringScreenFixture::TearDown();
    }

    // What the run wrote to the log.
    std::string logOf(const std::function<void()>& run)
    {
        // GoogleTest allows one stdout capture at a time, so run must not call logOf itself.
        // Checks inside run still count, but what they print to stdout ends up in the returned
        // text.
        testing::internal::CaptureStdout();
        run();
        return testing::internal::GetCapturedStdout();
    }

    static ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }

    // An installed package of the type: its row and one recorded file.
    static void putInstalled(const std::string& type, const std::string& key)
    {
        // These assertions end this helper and not the calling test, which goes on and fails at
        // its own checks. The version "3" written here is the value stillInstalled looks for, so
        // the two have to change together.
        ASSERT_TRUE(store()->setRowValue(json{{"key", key}, {"versionInstalled", "3"}, {"isActive", "1"}}, type));
        ASSERT_TRUE(ZPFileManager::recordFile(type, key, "Data.yaml", "B", store()));
    }
    static bool filesKept(const std::string& type, const std::string& key)
    {
        // The recorded name joins type, key and file with plus signs, for example
        // "KaloMenu+Layout1+Data.yaml". File name and "B" must match the recordFile call in
        // putInstalled, otherwise this returns false for a package that is still there.
        return ZPFileManager::isRecordedAt(type + "+" + key + "+Data.yaml", "B", store());
    }
    // Tables without an installed state have none to lose.
    static bool stillInstalled(const std::string& type, const std::string& key)
    {
        // With no versionInstalled column the answer is true even after a removal. A caller that
        // expects a removal therefore has to ask hasInstalledState as well, as the table test
        // below does.
        if (!ZPZephrinObjectConfig::getTable(type)->hasColumn("versionInstalled"))
            return true;
        return store()->getPackageForType(type, key)["versionInstalled"] == "3";
    }
    static bool hasInstalledState(const std::string& type)
    {
        return ZPZephrinObjectConfig::getTable(type)->hasColumn("versionInstalled");
    }

    KaloTestCaseManager* manager = nullptr;
};

} // namespace test_case_manager_test

using namespace test_case_manager_test;

// Walks through the checks runTestCase makes before it picks a case: first whether there is data
// at all, then whether CurrentType is present, then whether it names a known type.
TEST_F(TestCaseManagerTest, DebugDataWithoutATypeOrWithAnUnknownOneIsReported)
{
    struct Case {
        json data;
        std::string text;
    };
    const std::string prefix = "KaloTestCaseManager runTestCase: ";
    // An empty array counts as no data, while an array holding 1 is data that lacks CurrentType.
    // Type names are matched exactly, so "kalomenu" is unknown although "KaloMenu" is a case. A
    // type that is not text is still reported by its value, so the number 5 appears as
    // "CurrentType 5."
    const std::vector<Case> cases = {
        {json(), prefix + "No debug data found."},
        {json::object(), prefix + "No debug data found."},
        {json::array(), prefix + "No debug data found."},
        {json::array({1}), prefix + "Debug data is missing CurrentType."},
        {json{{"CurrentItem", "x"}}, prefix + "Debug data is missing CurrentType."},
        {json{{"CurrentType", "KaloSticker"}}, prefix + "Debug data has an unrecognized CurrentType KaloSticker."},
        {json{{"CurrentType", "kalomenu"}}, prefix + "Debug data has an unrecognized CurrentType kalomenu."},
        {json{{"CurrentType", 5}}, prefix + "Debug data has an unrecognized CurrentType 5."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.dump());
        const std::string log = logOf([&] { manager->runTestCase(c.data); });
        // The added newline pins the end of the line, so a message with further text after the
        // expected sentence would not match.
        EXPECT_NE(log.find(c.text + "\n"), std::string::npos) << log;
    }
}

// Each type reaches its own case, which throws away the package's files (and for some its
// installed state) and opens its screen with the package's key.
TEST_F(TestCaseManagerTest, EachTypeThrowsAwayItsPackageAndOpensItsScreen)
{
    // Each link appends one line that names itself and its argument. Comparing the whole list
    // later shows that the right link ran, that it ran once, and that no other link ran with it.
    std::vector<std::string> opened;
    KaloTestCaseLinks& links = KaloTestCaseManager::links();
    // This link receives the full resource ID, "KaloMenu+Layout1", whereas the popup ad, event and
    // range links receive the bare key, such as "Ad1".
    links.showMenuLayout = [&](const std::string& id) { opened.push_back("menu " + id); };
    links.showPopupAd = [&](const std::string& key) { opened.push_back("popup " + key); };
    links.showSeasonPassForMonth = [&](int month) { opened.push_back("season " + std::to_string(month)); };
    links.downloadAndShowMergeGroup = [&](const std::string& key, bool now) {
        opened.push_back("merge " + key + (now ? " now" : " later"));
    };
    links.showDebugEvent = [&](const std::string& key) { opened.push_back("event " + key); };
    links.startPracticeForRange = [&](const std::string& key) { opened.push_back("range " + key); };
    links.showRewardsReceived = [&](std::shared_ptr<KaloReward> reward, const json&) {
        opened.push_back("rewards " + reward->crate);
    };
    struct Case {
        const char* type;
        const char* key;
        bool packageRemoved;
        const char* opened;  // "" for the cases that open a screen later
    };
    // packageRemoved tells the two kinds of clean-up apart. For KaloMenu the files go but the row
    // keeps its installed version; for KaloEvent the version is expected to go too, if the table
    // has that column. The gun and attachment rows name a gun the player does not own: their files
    // are still thrown away, and no link is called.
    const std::vector<Case> cases = {
        {"KaloMenu", "Layout1", false, "menu KaloMenu+Layout1"},
        {"KaloPopupAd", "Ad1", false, "popup Ad1"},
        {"KaloStickerSheet", "Sheet1", true, ""},
        {"KaloSeasons", "Season7", true, "season 7"},
        {"KaloMergeGroup", "Merge1", true, "merge Merge1 now"},
        {"KaloEvent", "Event1", true, "event Event1"},
        {"KaloRange", "Range1", true, "range Range1"},
        {"KaloCrate", "Crate1", true, "rewards Crate1"},
        {"KaloGun", "NotOwned", false, ""},
        {"KaloAttachment", "Laser", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        putInstalled(c.type, c.key);
        // The links stay installed for the whole loop and keep appending to this one list, so it
        // is emptied before each case.
        opened.clear();
        json data = {{"CurrentType", c.type}, {"CurrentItem", c.key}};
        // The attachment case refuses data without these extra keys before it removes anything,
        // which would make the files check below fail for the wrong reason.
        if (std::string(c.type) == "KaloAttachment")
            data.update({{"AttachmentBaseItem", "NotOwned"}, {"CurrentGUID", "KaloAttachment+Laser"},
                         {"AttachmentMountName", "TopRail"}});
        manager->runTestCase(data);
        EXPECT_FALSE(filesKept(c.type, c.key)) << "the files are thrown away";
        // For KaloMenu packageRemoved is false, so the row must survive. For a type marked true
        // the row must have lost version "3", but only if its table has the column; without it
        // stillInstalled returns true, and the second half of the condition makes the expected
        // value true as well.
        EXPECT_EQ(stillInstalled(c.type, c.key), !(c.packageRemoved && hasInstalledState(c.type)));
        EXPECT_EQ(opened, std::string(c.opened).empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{c.opened});
    }
}

// Type and key reach file and row removal only when the type is a case's and the key a plain
// package key; otherwise the case's missing-information alert, and nothing is removed.
TEST_F(TestCaseManagerTest, KeysThatCouldNameOtherFilesRemoveNothing)
{
    // Stays installed through the loop, which works on Season7, so that the direct call at the end
    // has a real package under a valid key that it could remove if it ignored the wrong type.
    putInstalled("KaloMenu", "Layout1");
    // Several of these point back at the installed Season7 when read as a path, for example
    // "../Season7". The entry with a zero byte needs its explicit length of 8, because a plain C
    // string would end after "Sea". The last entry is a number instead of text.
    const std::vector<json> badKeys = {json(), "", "../Season7", "Season7/..", "a/b", "..", std::string("Sea\0son7", 8),
                                       7};
    struct Case {
        const char* type;
        const char* caseName;
    };
    // The case name is part of the logged alert, so matching it shows that the refusal came from
    // the case belonging to that type and not from an earlier check in runTestCase.
    const std::vector<Case> cases = {
        {"KaloMenu", "testCaseTestMenu"},          {"KaloPopupAd", "testCaseTestPopupAd"},
        {"KaloStickerSheet", "testCaseTestStickerSheet"}, {"KaloSeasons", "testCaseSeasonPassPopup"},
        {"KaloMergeGroup", "testCaseTestMergeGroup"}, {"KaloEvent", "testCaseTestEvent"},
        {"KaloGun", "testCaseTestGun"},            {"KaloRange", "testCaseTestRange"},
        {"KaloCrate", "testCaseTestCrate"},
    };
    for (const Case& c : cases) {
        // Installed once per type and not per key: every bad key has to leave the same package
        // intact, so damage done by one key would also show in the rounds after it.
        putInstalled(c.type, "Season7");
        for (const json& key : badKeys) {
            SCOPED_TRACE(std::string(c.type) + " " + key.dump());
            json data = {{"CurrentType", c.type}};
            // The null entry stands for data with no CurrentItem at all, which differs from the
            // empty text that follows it in the list.
            if (!key.is_null())
                data["CurrentItem"] = key;
            const std::string log = logOf([&] { manager->runTestCase(data); });
            EXPECT_NE(log.find("KaloTestCaseManager " + std::string(c.caseName) +
                               ": Debug data has missing information.\n"),
                      std::string::npos)
                << log;
            EXPECT_TRUE(filesKept(c.type, "Season7"));
            EXPECT_TRUE(stillInstalled(c.type, "Season7"));
        }
    }
    // A case called directly with another type is refused the same way.
    const std::string log = logOf([&] { manager->testCaseTestMenu({{"CurrentType", "KaloConfig"}, {"CurrentItem", "Layout1"}}); });
    EXPECT_NE(log.find("testCaseTestMenu: Debug data has missing information."), std::string::npos);
    EXPECT_TRUE(filesKept("KaloMenu", "Layout1"));
    // The attachment case needs its three keys before anything is removed.
    const std::string attachment = logOf([&] {
        // The item and the GUID are given, but the base gun and the mount name are left out.
        manager->runTestCase({{"CurrentType", "KaloAttachment"}, {"CurrentItem", "Laser"}, {"CurrentGUID", "KaloAttachment+Laser"}});
    });
    EXPECT_NE(attachment.find("testCaseTestAttachmentWithGun: Debug data has missing information."), std::string::npos);
}

// The month is the number that ends the key, after exactly one "Season". The link receives it as
// an int, and a key of any other shape must not reach the link.
TEST_F(TestCaseManagerTest, SeasonItemsNeedOneSeasonAndAMonthNumber)
{
    std::vector<int> months;
    KaloTestCaseManager::links().showSeasonPassForMonth = [&](int month) { months.push_back(month); };
    struct Case {
        const char* key;
        int month;  // 0: the parse error
    };
    // "Winter2020Season3" gives 3, so digits before the word do not count. "Spring12" lacks the
    // word, "Season" lacks the number, "SeasonSeason1" has the word twice and "Season7b" has a
    // letter after the number; these four end in the parse error.
    for (const Case& c : {Case{"Season7", 7}, Case{"Season12", 12}, Case{"Spring12", 0}, Case{"Season", 0},
                          Case{"SeasonSeason1", 0}, Case{"Season7b", 0}, Case{"Winter2020Season3", 3}}) {
        SCOPED_TRACE(c.key);
        months.clear();
        const std::string log = logOf([&] { manager->runTestCase({{"CurrentType", "KaloSeasons"}, {"CurrentItem", c.key}}); });
        if (c.month == 0) {
            EXPECT_TRUE(months.empty());
            EXPECT_NE(log.find("KaloTestCaseManager testCaseSeasonPassPopup: Error parsing base resource ID."),
                      std::string::npos);
        } else {
            EXPECT_EQ(months, std::vector<int>{c.month});
        }
    }
}

// Empty link slots (this test installs none) say what is missing and do nothing.
TEST_F(TestCaseManagerTest, CasesWhoseScreensAreNotBuiltSaySo)
{
    struct Case {
        const char* type;
        const char* what;
    };
    for (const Case& c : {Case{"KaloMenu", "the debug screen"}, Case{"KaloPopupAd", "the popup ad screen"},
                          Case{"KaloMergeGroup", "the merge group screen"},
                          Case{"KaloEvent", "the event manager and event screen"},
                          Case{"KaloRange", "the practice range"}, Case{"KaloCrate", "the rewards screen"},
                          Case{"KaloSeasons", "the season pass popup"}}) {
        SCOPED_TRACE(c.type);
        // "Season1" serves for every type because it is a plain key and also parses as month 1.
        // With a key that does not parse, the KaloSeasons row would stop at the parse error and
        // never get as far as its empty link.
        const std::string log = logOf([&] { manager->runTestCase({{"CurrentType", c.type}, {"CurrentItem", "Season1"}}); });
        EXPECT_NE(
            log.find("KaloTestCaseManager: no link is installed for " + std::string(c.what) + "; nothing happens.\n"),
            std::string::npos)
            << log;
    }
}

// With the settings area's set-up a menu case shows its layout on the game's debug screen.
TEST_F(TestCaseManagerTest, TheSettingsSetUpShowsAMenuCaseOnTheDebugScreen)
{
    // Puts the game's own links into the table that SetUp emptied, so this test runs through to a
    // real screen instead of a recording lambda.
    AppSettingsSetup::install();
    manager->runTestCase({{"CurrentType", "KaloMenu"}, {"CurrentItem", "TargetRangeOptionsPopup"}});
    settle();
    // Fatal checks here and on the next line, because the last one dereferences baseResourceInfo.
    ASSERT_TRUE(shown("DebugScreen"));
    ASSERT_NE(DebugScreen::screen()->baseResourceInfo, nullptr);
    EXPECT_EQ(DebugScreen::screen()->baseResourceInfo->getBaseResourceID(), "KaloMenu+TargetRangeOptionsPopup");
}

// Running the case brings up a question popup. Its answer sets how many stickers the manager
// claims the player owns, and the sticker picker opens whichever button was chosen.
TEST_F(TestCaseManagerTest, TheStickerSheetTestAsksWhetherToShowStickers)
{
    int pickerShown = 0;
    int sheetHidden = 0;
    KaloTestCaseManager::links().showStickerSheetPicker = [&] { ++pickerShown; };
    KaloTestCaseManager::links().hideStickerSheet = [&] { ++sheetHidden; };
    // The order matters: pickerShown is never reset, so after button 0 it must be 1 and after
    // button 1 it must be 2. Only the owned count tells the answers apart, 2 for the first button
    // and 0 for the second, which also shows that the second answer replaces the first.
    for (int button : {0, 1}) {
        SCOPED_TRACE(button);
        manager->runTestCase({{"CurrentType", "KaloStickerSheet"}, {"CurrentItem", "Sheet1"}});
        settle();
        ASSERT_TRUE(shown("ZPEasyPopupScreen"));
        // The answer is given by calling the popup's callback directly, so this test does not
        // depend on where the layout places the buttons.
        ZPEasyPopupScreen::screen()->buttonCallback(button);
        EXPECT_EQ(pickerShown, button + 1);
        EXPECT_EQ(manager->getOwnedStickerCount("Any"), button == 0 ? 2 : 0);
    }
    manager->stickerWasTapped("Any");
    EXPECT_EQ(sheetHidden, 1);
}

// Covers what applyDebugDisplaySettings writes to the firing screen: the clear colour, two flags
// that always receive a value, and the colour name, which is stored only when the data holds text.
TEST_F(TestCaseManagerTest, DisplaySettingsSetTheFiringScreensBackgroundAndOptions)
{
    struct Case {
        json data;
        zcore::Vec4 clear;
        bool useMaxBounds;
        bool renderMaxBoundingRect;
    };
    const zcore::Vec4 black(0, 0, 0, 0);
    // Colour names are case sensitive, so "White" falls back to black, though its text is still
    // kept in screenData. "gray" and "grey" both give 0.5. A value of the wrong kind counts as
    // absent: "no" leaves UseMaxBounds at its default of true, and the number 3 gives black with
    // no stored name.
    const std::vector<Case> cases = {
        {json::object(), black, true, false},
        {{{"BackgroundColor", "white"}}, zcore::Vec4(1, 1, 1, 0), true, false},
        {{{"BackgroundColor", "White"}}, black, true, false},
        {{{"BackgroundColor", "gray"}}, zcore::Vec4(0.5f, 0.5f, 0.5f, 0), true, false},
        {{{"BackgroundColor", "grey"}}, zcore::Vec4(0.5f, 0.5f, 0.5f, 0), true, false},
        {{{"BackgroundColor", "lime"}, {"UseMaxBounds", false}, {"RenderMaxBoundingRect", true}},
         zcore::Vec4(0, 1, 0, 0), false, true},
        {{{"BackgroundColor", 3}, {"UseMaxBounds", "no"}}, black, true, false},
    };
    GunFiringScreen* firing = GunFiringScreen::screen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.dump());
        // The starting colour matches none of the expected ones, not even in alpha, and screenData
        // starts as null. Each value checked below must therefore have been written by this call
        // and not left over from the round before.
        firing->clearColor = zcore::Vec4(0.3f, 0.3f, 0.3f, 1);
        firing->screenData = nullptr;
        manager->applyDebugDisplaySettings(c.data);
        EXPECT_EQ(firing->clearColor.x, c.clear.x);
        EXPECT_EQ(firing->clearColor.y, c.clear.y);
        EXPECT_EQ(firing->clearColor.z, c.clear.z);
        EXPECT_EQ(firing->clearColor.w, c.clear.w);
        EXPECT_EQ(firing->screenData["UseMaxBounds"], c.useMaxBounds);
        EXPECT_EQ(firing->screenData["RenderMaxBoundingRect"], c.renderMaxBoundingRect);
        if (c.data.contains("BackgroundColor") && c.data["BackgroundColor"].is_string()) {
            EXPECT_EQ(firing->screenData["BackgroundColor"], c.data["BackgroundColor"]);
        } else {
            EXPECT_FALSE(firing->screenData.contains("BackgroundColor"));
        }
    }
}

// The gun case shows an owned gun on the firing screen (the factory item, or the item the
// debug data brings back); an unowned gun ends quietly.
TEST_F(TestCaseManagerTest, TheGunCaseShowsAnOwnedGunOnTheFiringScreen)
{
    GunFiringScreen* firing = GunFiringScreen::screen();
    manager->runTestCase({{"CurrentType", "KaloGun"}, {"CurrentItem", "Unowned"}});
    settle();
    EXPECT_FALSE(shown("GunFiringScreen"));
    // SetUp left this null, so it shows that the case stopped before handing anything to the
    // screen.
    EXPECT_TRUE(firing->testCaseData.is_null());

    const json data = {{"CurrentType", "KaloGun"}, {"CurrentItem", "TestPistol"}, {"BackgroundColor", "lime"}};
    manager->runTestCase(data);
    settle();
    EXPECT_TRUE(shown("GunFiringScreen"));
    EXPECT_EQ(firing->gunKey, "TestPistol");
    // The debug data arrives whole, including BackgroundColor, which the case itself does not need
    // to find the gun.
    EXPECT_EQ(firing->testCaseData, data);
    ASSERT_NE(firing->testItem, nullptr);
    EXPECT_EQ(firing->testItem->getBaseResourceID(), "KaloGun+TestPistol");
    EXPECT_EQ(firing->testItem->numExternalAttachments(), 0u);
    // Comparing the shared pointers asks for the very same object, so an equal copy would not
    // pass.
    EXPECT_EQ(firing->gunItem, firing->testItem) << "the firing screen built the test item";
    firing->hide();
    settle();

    // Brought back with an item: that item, not the factory one.
    ZPItem withAttachment("KaloGun", "TestPistol");
    // The factory pistol has no external attachments, so a laser on it marks the brought item and
    // makes it easy to tell from the factory one.
    std::shared_ptr<ZPItem> brought =
        manager->createGunWithAttachment("KaloAttachment+Laser", "TopRail", std::make_shared<ZPItem>(withAttachment), 0.5f);
    json again = data;
    // Only the flattened JSON form travels in the data, so the case has to build a new item from
    // it. That is why the check below looks for the attachment instead of comparing pointers.
    again["ZPItem"] = brought->flatten(true);
    manager->runTestCase(again);
    settle();
    ASSERT_NE(firing->testItem, nullptr);
    EXPECT_TRUE(firing->testItem->hasExternalAttachmentWithBaseResourceID("KaloAttachment+Laser"));
    firing->hide();
    settle();

    // An item member that is no item: said so, and the factory item.
    again["ZPItem"] = "not an item";
    // No settle() is needed before the checks, because testItem is already set when runTestCase
    // returns. Zero attachments show that the laser item from the previous run was replaced.
    const std::string log = logOf([&] { manager->runTestCase(again); });
    EXPECT_NE(log.find("testCaseTestGun: ZPItem is not an item; the factory item is shown."), std::string::npos);
    ASSERT_NE(firing->testItem, nullptr);
    EXPECT_EQ(firing->testItem->numExternalAttachments(), 0u);
}

TEST_F(TestCaseManagerTest, AGunWithAttachmentCarriesAMoveOntoTheMount)
{
    // Without a gun there is nothing to copy, and the result is null.
    EXPECT_EQ(manager->createGunWithAttachment("KaloAttachment+Laser", "TopRail", nullptr, 0.5f), nullptr);
    auto gun = std::make_shared<ZPItem>("KaloGun", "TestPistol");
    std::shared_ptr<ZPItem> made = manager->createGunWithAttachment("KaloAttachment+Laser", "TopRail", gun, 0.25f);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, gun) << "a copy";
    // The gun passed in must stay as it was: the attachment appears only on the returned copy, 0
    // against 1.
    EXPECT_EQ(gun->numExternalAttachments(), 0u);
    EXPECT_EQ(made->numExternalAttachments(), 1u);
    EXPECT_TRUE(made->hasExternalAttachmentWithBaseResourceID("KaloAttachment+Laser"));
    // Without this flag the loop would pass silently if the copy held no Move modification at all.
    bool foundMove = false;
    for (const std::shared_ptr<ZPModification>& mod : made->getAllModifications()) {
        if (!mod || mod->modType != ZPItemModificationType::Move)
            continue;
        foundMove = true;
        EXPECT_EQ(mod->nodeName, "Attach");
        EXPECT_EQ(mod->baseResourceID, "KaloAttachment+Laser");
        EXPECT_EQ(mod->mountNodeName, "TopRail");
        // The last argument of createGunWithAttachment arrives unchanged as the position on the
        // mount, here 0.25.
        EXPECT_FLOAT_EQ(mod->positionPercent, 0.25f);
    }
    EXPECT_TRUE(foundMove);

    // The attachment case sets the firing screen's test members (the gun is not owned: it stops there).
    GunFiringScreen* firing = GunFiringScreen::screen();
    // The gun comes from AttachmentBaseItem and not from CurrentItem, which names the attachment.
    // So gunKey becomes "TestPistol" and testAttachmentKey becomes "Laser".
    manager->runTestCase({{"CurrentType", "KaloAttachment"}, {"CurrentItem", "Laser"}, {"AttachmentBaseItem", "TestPistol"},
                          {"CurrentGUID", "KaloAttachment+Laser"}, {"AttachmentMountName", "TopRail"}});
    EXPECT_EQ(firing->gunKey, "TestPistol");
    EXPECT_EQ(firing->testAttachmentKey, "Laser");
    EXPECT_EQ(firing->testMountName, "TopRail");
    ASSERT_NE(firing->testItem, nullptr);
    EXPECT_TRUE(firing->testItem->hasExternalAttachmentWithBaseResourceID("KaloAttachment+Laser"));
    // SetUp does not clear these two members, so they would stay on the shared screen for the
    // tests that follow.
    firing->testMountName.clear();
    firing->testAttachmentKey.clear();
}

// The crate's reward: the file's object with "crate" set, else the built-in reward (with a log
// line when the file is missing, unreadable, not JSON or not an object).
TEST_F(TestCaseManagerTest, TheDebugRewardFileOrTheBuiltInReward)
{
    namespace fs = std::filesystem;
    const std::string path = KaloTestCaseManager::debugRewardPath();
    // Fatal on purpose: the next line deletes the parent folder with everything in it, which must
    // not happen if the path points somewhere else.
    ASSERT_EQ(path, zhost::HostPaths::home() + "/KaloDebug/BundleOverride/debug_reward.json");
    fs::remove_all(fs::path(path).parent_path());
    const json data = {{"CurrentType", "KaloCrate"}, {"CurrentItem", "Crate9"}};
    struct Case {
        const char* name;
        std::function<void()> write;
        bool builtIn;
        bool logged;
    };
    // The folder is created each time because every round starts by deleting it.
    auto writeText = [&path](const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        zptest::writeFile(path, text);
    };
    // builtIn and logged are separate because null, {} and [] are valid ways to ask for the
    // built-in reward and log nothing, while the broken files log a line. The large file holds
    // 1,048,576 filler characters plus the text around them, which puts it just over a megabyte.
    // The deep one nests 300 arrays inside an object. In the last row the file's own crate,
    // "Other", must give way to the debug data's "Crate9".
    const std::vector<Case> cases = {
        {"missing", [] {}, true, true},
        {"a folder in its place", [&] { fs::create_directories(path); }, true, true},
        {"not JSON", [&] { writeText("{\"goldCoins\": 5,}"); }, true, true},
        {"comments are not JSON", [&] { writeText("// x\n{\"goldCoins\": 5}"); }, true, true},
        {"a number", [&] { writeText("5"); }, true, true},
        {"larger than a megabyte", [&] { writeText("{\"goldCoins\": 5, \"pad\": \"" + std::string(1u << 20, 'x') + "\"}"); }, true, true},
        {"nested too deep", [&] { writeText("{\"a\": " + std::string(300, '[') + std::string(300, ']') + "}"); }, true, true},
        {"null", [&] { writeText("null"); }, true, false},
        {"empty object", [&] { writeText("{}"); }, true, false},
        {"empty array", [&] { writeText("[]"); }, true, false},
        {"gold only", [&] { writeText(R"({"goldCoins": 5, "crate": "Other"})"); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also removes the folder that one of the cases creates under the file's own name, which
        // would otherwise block the writes after it.
        fs::remove_all(fs::path(path).parent_path());
        c.write();
        json reward;
        const std::string log = logOf([&] { reward = manager->debugRewardFor(data); });
        EXPECT_EQ(reward["crate"], "Crate9");
        if (c.builtIn) {
            EXPECT_EQ(reward, KaloTestCaseManager::defaultDebugReward("Crate9"));
        } else {
            EXPECT_EQ(reward, json::parse(R"({"goldCoins": 5, "crate": "Crate9"})"));
        }
        EXPECT_EQ(log.find("the built-in debug reward is used") != std::string::npos, c.logged) << log;
    }
    // The crate case reads this same path, so a file left here would change its reward in later
    // tests.
    fs::remove_all(fs::path(path).parent_path());

    const json builtIn = KaloTestCaseManager::defaultDebugReward("C");
    EXPECT_EQ(builtIn.size(), 12u);
    EXPECT_EQ(builtIn["KaloGun"], json::parse(R"({"93R": 0, "AK-47": 40})"));
    EXPECT_EQ(builtIn["KaloCollectableCards"].size(), 6u);
    EXPECT_EQ(builtIn["message"], "This is a debug crate.");
}

// A reward with no items (currencies, and the reticles and new stickers that do not count) goes
// to the real currency screen; any other to the rewards screen's slot with the debug data.
TEST_F(TestCaseManagerTest, TheCrateShowsCurrencyOnlyRewardsOnTheCurrencyScreen)
{
    namespace fs = std::filesystem;
    const std::string path = KaloTestCaseManager::debugRewardPath();
    std::vector<std::string> revealed;
    // Records one word from the reward and one from the debug data. The expected "Crate9 Crate9"
    // therefore shows that both arguments reached the slot.
    KaloTestCaseManager::links().showRewardsReceived = [&](std::shared_ptr<KaloReward> reward, const json& debugData) {
        revealed.push_back(reward->crate + " " + debugData["CurrentItem"].get<std::string>());
    };
    struct Case {
        const char* file;
        bool currency;
        int goldCoins;
    };
    // The first row is an empty object, so the built-in reward is used; it holds guns and cards
    // and goes to the rewards slot. The second has a single card, which is enough to count as an
    // item. The last adds a sticker and a reticle to the gold and still counts as currency only.
    const std::vector<Case> cases = {
        {"{}", false, 10},
        {R"({"KaloCollectableCards": ["Base2021_Tier1_22A"]})", false, 0},
        {R"({"goldCoins": 5})", true, 5},
        {R"({"goldCoins": 5, "newStickers": {"Hazard-Bio": 1}, "KaloReticle": {"Dot": 0}})", true, 5},
    };
    const json data = {{"CurrentType", "KaloCrate"}, {"CurrentItem", "Crate9"}};
    KaloRewardManager* rewards = KaloRewardManager::sharedManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(fs::path(path).parent_path());
        fs::create_directories(fs::path(path).parent_path());
        zptest::writeFile(path, c.file);
        revealed.clear();
        // The count belongs to the shared reward manager and may not start at zero, so the check
        // below compares against this value plus one.
        const int blocked = rewards->blockRewardHandling;
        manager->runTestCase(data);
        settle();
        CurrencyReceivedScreen* currency = CurrencyReceivedScreen::screen();
        EXPECT_EQ(shown("CurrencyReceivedScreen"), c.currency);
        if (c.currency) {
            EXPECT_TRUE(revealed.empty());
            // Fatal, because the next two lines read through the pointer.
            ASSERT_NE(currency->reward, nullptr);
            EXPECT_EQ(currency->reward->crate, "Crate9");
            EXPECT_EQ(currency->reward->goldCoins, c.goldCoins);
            EXPECT_EQ(rewards->blockRewardHandling, blocked + 1) << "held while it is open";
            // The screen's own leave lowers the block again; here it is hidden at once.
            currency->hide();
            rewards->decrementBlockRewardHandling("CurrencyLeave");
        } else {
            EXPECT_EQ(revealed, std::vector<std::string>{"Crate9 Crate9"});
        }
    }
    fs::remove_all(fs::path(path).parent_path());
}
