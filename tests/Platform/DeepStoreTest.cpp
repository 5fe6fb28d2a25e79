/*
 * Drives the key-value calls of ZPPlatform against keychains installed through
 * zhost::installForTest, then checks what was returned, what reached the keychain and which error
 * boxes were shown. The fixture installs a fake message box and an in-memory keychain before each
 * test and keeps shared pointers to both, so a test can look behind the platform calls. Two tests
 * install other services over these: one with a keychain that refuses writes, one with the Linux
 * keychain on disk.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "FakeServices.h"
#include "Platform/Host/HostKeychain.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZPPlatform.h"
#include "TempHome.h"

namespace {

// The same user twice: with UserID first, as a caller may write it, and with the keys sorted, as
// the store gives it back. Comparing with the second form therefore also checks the rewrite.
const char* const kSavedUser = R"({"UserID":"u-1001","SharedSecret":"secret-1001"})";
const char* const kSavedUserFlat = R"({"SharedSecret":"secret-1001","UserID":"u-1001"})";

// A keychain whose writes fail, as a locked or full device would.
class FailingKeychain : public zhost::IKeychain {
public:
    std::optional<std::string> get(const std::string&) override { return std::nullopt; }
    bool set(const std::string&, const std::string&) override { return false; }
    bool erase(const std::string&) override { return false; }
};

class DeepStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        zhost::Services fakes;
        fakes.messageBox = messageBox;
        fakes.keychain = keychain;
        zhost::installForTest(std::move(fakes));
    }

    std::vector<std::string> reportedErrors() const
    {
        std::vector<std::string> texts;
        for (const auto& shown : messageBox->shown)
            texts.push_back(shown.title.value_or("<none>") + ": " + shown.message.value_or("<none>"));
        return texts;
    }

    std::shared_ptr<zptest::FakeMessageBox> messageBox = std::make_shared<zptest::FakeMessageBox>();
    // googletest builds a new fixture for each test, so items stored by one test are not seen by
    // the next.
    std::shared_ptr<zhost::IKeychain> keychain = zhost::makeMemoryKeychain();
};

const std::vector<std::string> kReportThisError = {"Report This Error: Fatal Error Saving User To Deep Store"};

TEST_F(DeepStore, CurrentUserRoundTripsAsCompactSortedJsonUnderCurrentUser)
{
    // The spaces inside this value must be gone when it is read back, which shows the user is
    // parsed and written anew, not stored as given.
    ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue("ZP_Current_User", R"( { "UserID" : "u-1001", "SharedSecret" : "secret-1001" } )"));
    EXPECT_EQ(ZPPlatform::deepStoreGetValue("ZP_Current_User"), kSavedUserFlat);
    EXPECT_EQ(keychain->get("CurrentUser"), kSavedUserFlat);
    EXPECT_FALSE(keychain->get("ZP_Current_User").has_value());
    EXPECT_TRUE(messageBox->shown.empty());
}

TEST_F(DeepStore, RefusedUsersLeaveTheEarlierUserInPlace)
{
    struct Case {
        const char* value;
        std::vector<std::string> reported;  // the empty-user refusal is a silent developer alert
    };
    // Two kinds of refusal: well-formed users with a blank field report nothing, while text that
    // does not parse, a missing or non-string field, an array root and a byte that is not valid
    // UTF-8 each give exactly one box.
    const std::vector<Case> cases = {
        {R"({"UserID":"","SharedSecret":"s"})", {}},
        {R"({"UserID":"u","SharedSecret":""})", {}},
        {R"({"UserID":"","SharedSecret":""})", {}},
        {"not json at all", kReportThisError},
        {"", kReportThisError},
        {R"({"UserID":"u"})", kReportThisError},
        {R"({"UserID":7,"SharedSecret":"s"})", kReportThisError},
        {R"(["u","s"])", kReportThisError},
        {"{\"UserID\":\"u\xff\",\"SharedSecret\":\"s\"}", kReportThisError},
    };
    ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue("ZP_Current_User", kSavedUser));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The fake collects boxes across calls, so it is cleared to count those of this case
        // alone.
        messageBox->shown.clear();
        EXPECT_FALSE(ZPPlatform::deepStoreSetKeyValue("ZP_Current_User", c.value));
        EXPECT_EQ(reportedErrors(), c.reported);
        EXPECT_EQ(ZPPlatform::deepStoreGetValue("ZP_Current_User"), kSavedUserFlat);
    }
}

TEST_F(DeepStore, DamagedOrBlankStoredUserReadsAsEmpty)
{
    struct Case {
        const char* stored;
        std::vector<std::string> reported;
    };
    const std::vector<Case> cases = {
        {R"({"SharedSecret":"s","UserID":""})", {}},  // a blank user is a silent developer alert
        {"garbage", kReportThisError},
        {R"({"SharedSecret":"s"})", kReportThisError},
        {R"({"SharedSecret":1,"UserID":"u"})", kReportThisError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        messageBox->shown.clear();
        // Written straight to the keychain, because deepStoreSetKeyValue would refuse these values
        // and the read path would never meet them.
        ASSERT_TRUE(keychain->set("CurrentUser", c.stored));
        EXPECT_EQ(ZPPlatform::deepStoreGetValue("ZP_Current_User"), "");
        EXPECT_EQ(reportedErrors(), c.reported);
    }
}

TEST_F(DeepStore, OrdinaryKeysAndErasingExactlyTheGivenKey)
{
    EXPECT_EQ(ZPPlatform::deepStoreGetValue("ZPUniqueIDDeviceID"), "");
    ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue("ZPUniqueIDDeviceID", "device-1"));
    ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue("ZPUniqueIDDeviceID", "device-2"));
    EXPECT_EQ(ZPPlatform::deepStoreGetValue("ZPUniqueIDDeviceID"), "device-2");
    ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue("ZP_Current_User", kSavedUser));

    // The caller's name for the user is not an item: erasing it removes nothing.
    ZPPlatform::deepStoreEraseKey("ZP_Current_User");
    EXPECT_EQ(ZPPlatform::deepStoreGetValue("ZP_Current_User"), kSavedUserFlat);

    // Reading and writing map ZP_Current_User to the item CurrentUser, but erasing takes the item
    // name literally, so a caller has to pass the mapped name to remove the user.
    EXPECT_TRUE(ZPPlatform::deepStoreEraseKey("CurrentUser"));
    EXPECT_EQ(ZPPlatform::deepStoreGetValue("ZP_Current_User"), "");
    EXPECT_EQ(ZPPlatform::deepStoreGetValue("ZPUniqueIDDeviceID"), "device-2");
    EXPECT_TRUE(ZPPlatform::deepStoreEraseKey("ZPUniqueIDDeviceID"));
    EXPECT_EQ(ZPPlatform::deepStoreGetValue("ZPUniqueIDDeviceID"), "");
    EXPECT_TRUE(messageBox->shown.empty());
}

TEST_F(DeepStore, KeychainWriteFailuresAreReportedToTheCaller)
{
    // This replaces the set from SetUp and carries a keychain but no message box, so the checks
    // below look at return values alone.
    zhost::Services failing;
    failing.keychain = std::make_shared<FailingKeychain>();
    zhost::installForTest(std::move(failing));
    EXPECT_FALSE(ZPPlatform::deepStoreSetKeyValue("ZP_Current_User", kSavedUser));
    EXPECT_FALSE(ZPPlatform::deepStoreSetKeyValue("DEVICE_INSTALL_DATE_KEY", "1700000000"));
    EXPECT_FALSE(ZPPlatform::deepStoreEraseKey("CurrentUser"));
    EXPECT_EQ(ZPPlatform::deepStoreGetValue("ZP_Current_User"), "");
}

TEST_F(DeepStore, TheHostKeychainKeepsTheUserInAPrivateFileAcrossInstances)
{
    zptest::TempHome home;
    zhost::Services real;
    real.keychain = zhost::makeLinuxKeychain();
    zhost::installForTest(std::move(real));

    ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue("ZP_Current_User", kSavedUser));
    const std::string file = zhost::HostPaths::keychain() + "/items.json";
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type; 0600 lets the owner read and
    // write and nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A later launch makes a new keychain over the same file.
    zhost::Services relaunch;
    // A second keychain object starts without the first one's memory, so the user can come back
    // only from the file.
    relaunch.keychain = zhost::makeLinuxKeychain();
    zhost::installForTest(std::move(relaunch));
    EXPECT_EQ(ZPPlatform::deepStoreGetValue("ZP_Current_User"), kSavedUserFlat);
}

}  // namespace
