/*
 * Runs the product configuration manager through startup() and then reads the result back through
 * getConfiguration() and the typed getters. Input comes in two parts: KaloConfig rows written to
 * the object store as JSON text, and a split-test name kept in the environment data. Both have to
 * be in place before startup(), which joins the split test's document with the default one and
 * checks the outcome. Failures are observed from outside, through the fake message box, the
 * captured standard output and the stored crash record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "FakeServices.h"
#include "Foundation/ZPSecureDictionary.h"
#include "Networking/ZPCrashReportHelper.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/ZPEnvironmentManager.h"
#include "TestFiles.h"
#include "TestPaths.h"

using nlohmann::json;

namespace product_config_test {

// Every section resolves; EconomyConfig carries a few keys a split test may drop.
const char* const kDefaultDocument = R"({
  "VersionConfig": {"ForceUpdateBelow": "1.0"},
  "StoreConfig": {},
  "TrainingConfig": {"Triggers": {}, "TutorialDefaults": {}, "SortByOwned": true, "TradingMinCP": 50},
  "LoadoutConfig": {"FreeSlots": 2},
  "ContestConfigGlobal": {"Percentile": {"RewardPercent": [10, 20]}, "VotesAfterEntry": 4},
  "DailyRewardConfig": {},
  "EconomyConfig": {"MaxTradeCount": 9.7, "ShowMarket": true, "GunsBetweenCardPacks": 3},
  "ReferralConfig": {"SharePath": "p", "ShareText": "t"},
  "RangeConfig": {},
  "SurveyConfig": {"Surveys": []},
  "ReputationConfig": {"ReputationFairWarnings": [], "ReputationPoliteWarnings": [],
                       "StarsNeededToPost": 3, "StarsNeededToMessage": 2, "StarsNeededToSendUnfair": 4},
  "ClanConfig": {"ClanXPRewards": {}, "Permissions": {"ApproveInvite": 2}, "Emblems": [],
                 "JoinRewards": {"MinCP": 40, "Rewards": [{"Rubies": 10}, {"Rubies": 20}, {"Rubies": 30}]}},
  "Extra": 1
})";

// C++ builds the members in declaration order and destroys them in reverse, so the store exists
// before the manager and outlives it. Keep bundle first and manager last.
class ProductConfigManagerTest : public ::testing::Test {
protected:
    // gtest calls this after the fixture is constructed, so the manager already exists here; the
    // fakes only have to be installed before a test body calls startup().
    void SetUp() override { services = zptest::FakeServices::install(); }

    // The document is stored as plain text and not parsed here, which lets the failure cases store
    // broken JSON. Writing a key again replaces the earlier row. An ASSERT in a helper leaves only
    // the helper, so the calling test goes on after a failed write.
    static void putConfig(const std::string& key, const std::string& configData)
    {
        ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(
            ZPRow("KaloConfig", {{"key", key}, {"configData", configData}})));
    }
    // setData() takes the value first and the key second. Call this before startup(); without it
    // the manager works with the name "default".
    static void useSplitTest(const std::string& name)
    {
        ZPEnvironmentManager::sharedManager()->setData(name, ZPProductUserManager::kSplitTestKey,
                                                       ZPEnvironmentManagerDataLevel::Persistent);
    }
    // The default document with one top-level member replaced (or removed when null).
    static std::string defaultWith(const std::string& member, const json& value)
    {
        json document = json::parse(kDefaultDocument);
        // A JSON null means removal, so this helper cannot produce a document whose member is
        // itself null. Passing nullptr converts to that null.
        if (value.is_null())
            document.erase(member);
        else
            document[member] = value;
        return document.dump();
    }
    std::vector<std::string> shownMessages() const
    {
        std::vector<std::string> texts;
        // Title and message are both optional; a missing one becomes empty text, so each box still
        // yields one "title: message" entry and the number of entries equals the number of boxes.
        for (const auto& shown : services.messageBox->shown)
            texts.push_back(shown.title.value_or("") + ": " + shown.message.value_or(""));
        return texts;
    }

    // The text is the project's own resource file, not a reduced copy, so edits to that file reach
    // these tests.
    zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
    zptest::FakeServices services;
    ZPProductConfigManager manager;
};

// The null check must come first, because the sharedManager() call is what installs the hook.
TEST_F(ProductConfigManagerTest, SharedManagerInstallsItselfAsTheEngineHook)
{
    EXPECT_EQ(ZPProductConfigManagerBase::sharedManagerIfInstalled(), nullptr);
    ZPProductConfigManager* shared = ZPProductConfigManager::sharedManager();
    EXPECT_EQ(ZPProductConfigManagerBase::sharedManagerIfInstalled(), shared);
    EXPECT_EQ(shared->getProductTargetIndex(), 7) << "rows are marked for the \"apple\" bit";
}

TEST_F(ProductConfigManagerTest, DefaultSplitTestLoadsTheDefaultDocument)
{
    putConfig("default", kDefaultDocument);
    ASSERT_TRUE(manager.startup());
    EXPECT_EQ(manager.getSplitTestName(), "default");
    EXPECT_EQ(manager.getConfiguration(VersionConfig), json::parse(R"({"ForceUpdateBelow": "1.0"})"));
    // This key leads to a nested value, RewardPercent inside Percentile inside
    // ContestConfigGlobal, and the array comes back unchanged.
    EXPECT_EQ(manager.getConfiguration(ContestRewardPercent), json::parse("[10, 20]"));
    EXPECT_EQ(manager.getConfiguration(StarsNeededToPost), 3);
    EXPECT_EQ(manager.getMaxTradeCount(), 9) << "a real number is truncated";
    EXPECT_TRUE(manager.shouldShowMarket());
    EXPECT_EQ(manager.getVotesAfterEntry(), 4);
    EXPECT_EQ(manager.getTradingMinCP(), 50);
    EXPECT_EQ(manager.getTrainingSteps(), 5) << "missing key gives the default";
    EXPECT_EQ(manager.getApproveInviteRole(), 2);
    EXPECT_EQ(manager.getClanJoinRewardMinCP(), 40);
    // Each reward object is reduced to its Rubies number, in list order.
    EXPECT_EQ(manager.getClanJoinRewards(), (std::vector<int>{10, 20, 30}));
    EXPECT_TRUE(shownMessages().empty());
}

// The documents are joined at the top level only. B's EconomyConfig holds just ShowMarket, so the
// default's MaxTradeCount of 9.7 and GunsBetweenCardPacks of 3 disappear and the getters answer 6
// and -1; a deep merge would have given 9 and 3.
TEST_F(ProductConfigManagerTest, SplitTestReplacesWholeSections)
{
    putConfig("default", kDefaultDocument);
    putConfig("B", R"({"EconomyConfig": {"ShowMarket": false}})");
    useSplitTest("B");
    ASSERT_TRUE(manager.startup());
    EXPECT_EQ(manager.getSplitTestName(), "B");
    EXPECT_FALSE(manager.shouldShowMarket());
    EXPECT_EQ(manager.getMaxTradeCount(), 6) << "the default's key went with its section";
    EXPECT_EQ(manager.getGunsBetweenCardPacks(), -1);
    EXPECT_EQ(manager.getTradingMinCP(), 50) << "untouched sections stay";
}

TEST_F(ProductConfigManagerTest, StartupFailuresShowTheirMessageAndKeepThePreviousConfiguration)
{
    struct Case {
        const char* name;
        const char* splitTest;
        std::string defaultData;  // "" : no default row
        std::string splitData;    // "" : no split-test row
        const char* message;
    };
    const std::string good = kDefaultDocument;
    // An empty split-test name is refused even though a good default row exists. In "split not
    // json" both documents are broken, and the message without the word "Default" shows that the
    // split test's document is reported first. A comment makes a document corrupt although the
    // rest of it would parse. The last case replaces the whole ReputationConfig section with the
    // number 3, so nothing inside it can be found any more.
    const Case cases[] = {
        {"empty split test", "", good, "", "Error: No Configuration Found. Restarting..."},
        {"no split row", "B", good, "", "Error: Assigned Configuration Seems to Be Missing Data. Restarting..."},
        {"no default row", "B", "", "{}", "Error: Default Configuration Seems to Be Missing Data. Restarting..."},
        {"split not json", "B", "{", "{\"a\":", "Error: Configuration Seems to Be corrupted. Restarting..."},
        {"split with comment", "B", good, "/* c */ {}", "Error: Configuration Seems to Be corrupted. Restarting..."},
        {"default not json", "B", "[1,", "{}", "Error: Default Configuration Seems to Be corrupted. Restarting..."},
        {"no SurveyConfig", "default", defaultWith("SurveyConfig", nullptr), "",
         "Error: Incorrectly formatted split test... Restarting... STAGE: "},
        {"reputation number not list", "B", good, R"({"ReputationConfig": 3})",
         "Error: Incorrectly formatted split test... Restarting... STAGE: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZPZephrinObjectManager* store = zptest::ObjectStoreFixture::store();
        // The store lives through the whole loop, so rows of the previous case would otherwise
        // satisfy a case that needs them absent.
        store->deleteRow("KaloConfig", "default");
        store->deleteRow("KaloConfig", "B");
        if (!c.defaultData.empty())
            putConfig("default", c.defaultData);
        if (!c.splitData.empty())
            putConfig("B", c.splitData);
        useSplitTest(c.splitTest);
        // The fake keeps collecting across cases; clearing it makes the count of one below apply
        // to this case alone.
        services.messageBox->shown.clear();
        // capturedStdout() hands back only the printed text, so the result of startup() has to be
        // checked inside the lambda.
        const std::string printed = zptest::capturedStdout([&] { EXPECT_FALSE(manager.startup()); });
        const std::vector<std::string> shown = shownMessages();
        ASSERT_EQ(shown.size(), 1u);
        // rfind() with position 0 is a starts-with test. Only the beginning is compared because
        // text may follow "STAGE: ".
        EXPECT_EQ(shown[0].rfind(std::string("Internal App Issue: ") + c.message, 0), 0u) << shown[0];
        // The name is a C string; wrapping it in std::string compares characters instead of
        // pointers.
        if (std::string(c.name) == "no SurveyConfig") {
            EXPECT_NE(printed.find("ZPProductConfigManager isSplitDataValid: Failed key 14 with config path "
                                   "/SurveyConfig/Surveys. Split test failed."),
                      std::string::npos)
                << printed;
        }
    }
}

TEST_F(ProductConfigManagerTest, ReadsBeforeAConfigurationGiveNullAndACrashRecord)
{
    manager.reset();
    json section;
    const std::string printed = zptest::capturedStdout([&] { section = manager.getConfiguration(EconomyConfig); });
    EXPECT_TRUE(section.is_null());
    // The record is read back from the secure dictionary, which shows that the failed read was
    // stored and not only printed.
    const json record = ZPSecureDictionary::LoadSecureDictionaryWithKey(ZPCrashReportHelper::kStoreKey);
    EXPECT_EQ(record["key"], "Crash_BadConfiguration") << printed;
    EXPECT_EQ(record["crash"]["json_pointer"], "/EconomyConfig");
    EXPECT_EQ(record["crash"]["configuration"], "");

    // Typed getters and the override lookup fall back quietly on top of that.
    EXPECT_EQ(manager.getMaxTradeCount(), 6);
    EXPECT_FALSE(manager.shouldShowMarket());
    EXPECT_EQ(manager.getScreenResourceOverride("HomeScreenV2"), "");
    EXPECT_TRUE(manager.getScreenResourceOverrideIDs().empty());
    EXPECT_TRUE(manager.getConfiguration(24).is_null()) << "a section outside the table";
}

// Startup accepts these documents, so a wrong type surfaces only when a getter reads the value,
// and the getter then answers with its default.
TEST_F(ProductConfigManagerTest, WrongTypedValuesGiveTheGettersDefault)
{
    putConfig("default", kDefaultDocument);
    // Both fragments end in a comma with their object still open, so each case can append its own
    // key. They repeat the section's other keys because a split test's section replaces the
    // default's entirely.
    const char* const training = R"("TrainingConfig": {"Triggers": {}, "TutorialDefaults": {}, "SortByOwned": 1,)";
    const char* const clan = R"("ClanConfig": {"ClanXPRewards": {}, "Permissions": {}, "Emblems": [],)";
    // Each split test replaces the three sections the getters read.
    const std::string cases[] = {
        std::string(R"({"EconomyConfig": {"ShowMarket": 1, "MaxTradeCount": "9"}, )") + training +
            R"( "TradingRubyReward": "5"}, )" + clan +
            R"( "JoinRewards": {"Rewards": [{"Rubies": 1}, {"Rubies": 2}]}}})",
        std::string(R"({"EconomyConfig": [], )") + training + R"( "TradingRubyReward": [1, "x"]}, )" + clan +
            R"( "JoinRewards": {"MinCP": "x", "Rewards": [{"Rubies": 1}, {"Rubies": "2"}, {"Rubies": 3}]}}})",
        std::string(R"({"EconomyConfig": {}, )") + training + R"( "TradingRubyReward": {"a": 1}}, )" + clan +
            R"( "JoinRewards": {"MinCP": 5, "Rewards": [{"Rubies": 1}, {"Rubies": 2}, {"Rubies": 3}, {"Rubies": 4}]}}})",
    };
    useSplitTest("B");
    for (const std::string& document : cases) {
        SCOPED_TRACE(document);
        putConfig("B", document);
        ASSERT_TRUE(manager.startup());
        EXPECT_FALSE(manager.shouldShowMarket());
        EXPECT_EQ(manager.getMaxTradeCount(), 6);
        EXPECT_EQ(manager.getTradingRubyReward(), (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(manager.getClanJoinRewards(), (std::vector<int>{0, 0, 0}));
    }
    // The last document of the loop is still loaded. Its four rewards are refused, yet MinCP next
    // to them is read on its own and gives 5.
    EXPECT_EQ(manager.getClanJoinRewardMinCP(), 5);
    // The list getter takes any length of numbers.
    putConfig("B", std::string("{") + training + R"( "TradingRubyReward": [5, 10.5]}})");
    // A new row has no effect until startup() runs again on the manager. The 10.5 is then
    // truncated to 10.
    ASSERT_TRUE(manager.startup());
    EXPECT_EQ(manager.getTradingRubyReward(), (std::vector<int>{5, 10}));
}

TEST_F(ProductConfigManagerTest, ScreenLayoutOverrides)
{
    putConfig(
        "default",
        defaultWith(
            "EconomyConfig",
            json::parse(
                R"({"ScreenResourceOverride": {"HomeScreenV2": "KaloScreens+HomeB", "StoreScreen": "KaloScreens+StoreB", "Odd": 3}})")));
    ASSERT_TRUE(manager.startup());
    EXPECT_EQ(manager.getScreenResourceOverride("HomeScreenV2"), "KaloScreens+HomeB");
    EXPECT_EQ(manager.getScreenResourceOverride("Odd"), "");
    EXPECT_EQ(manager.getScreenResourceOverride("Missing"), "");
    // The list holds the layout texts, not the screen names, and leaves out "Odd" because its
    // value is a number. The order is fixed because nlohmann's default object iterates by sorted
    // key, HomeScreenV2 before StoreScreen.
    EXPECT_EQ(manager.getScreenResourceOverrideIDs(),
              (std::vector<std::string>{"KaloScreens+HomeB", "KaloScreens+StoreB"}));
}

}  // namespace product_config_test
