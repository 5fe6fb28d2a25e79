/*
 * Exercises the product platform layer and watches what leaves it. Settings go in through the
 * shared environment manager, links come out at a replaceable URL opener, push calls appear as
 * records in the fake journal, and breadcrumbs collect in the process-wide crash reporter. The
 * last test forks a child that aborts, then reads the crash file the child leaves behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductPlatform.h"
#include "FakeServices.h"
#include "Platform/Host/HostCrashReporter.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZPEnvironmentManager.h"
#include "TestFiles.h"

using nlohmann::json;

namespace product_platform_test {

// Takes every link whose scheme is in the list, and records what was opened.
class SchemeOpener : public zhost::IUrlOpener {
public:
    explicit SchemeOpener(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}
    // Accepts and records each link without looking at the scheme list, so a link opened without
    // asking canOpenURL() first is recorded too.
    bool openURL(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
    bool canOpenURL(const std::string& url) override
    {
        // The "://" is part of the comparison, so "discord" does not match a longer scheme that
        // merely begins with it.
        for (const std::string& scheme : schemes_)
            if (url.rfind(scheme + "://", 0) == 0)
                return true;
        return false;
    }
    std::vector<std::string> opened;

private:
    std::vector<std::string> schemes_;
};

class ProductPlatformTest : public ::testing::Test {
protected:
    void SetUp() override { services = zptest::FakeServices::install(); }
    // The key comes first here, while setData() wants the value first.
    static void setting(const char* key, const std::string& value)
    {
        ZPEnvironmentManager::sharedManager()->setData(value, key, ZPEnvironmentManagerDataLevel::Temporary);
    }
    // Call after SetUp(), since it replaces the opener in force. The installed services and the
    // returned pointer share one object, so the test can read what was opened, and each call
    // starts with an empty record.
    std::shared_ptr<SchemeOpener> useOpener(std::vector<std::string> schemes)
    {
        auto opener = std::make_shared<SchemeOpener>(std::move(schemes));
        zhost::Services replacements;
        replacements.urlOpener = opener;
        zhost::installForTest(std::move(replacements));
        return opener;
    }

    zptest::FakeServices services;
    ZPProductPlatform platform;
};

TEST_F(ProductPlatformTest, ChatAppLinks)
{
    struct Case {
        const char* name;
        std::vector<std::string> installed;
        bool settings;
        std::string url;
        std::vector<std::string> opened;
    };
    // With the app present, an empty link falls back to the scheme plus "://open", while a given
    // link goes out unchanged. Without the app the store page is opened, although the opener's
    // scheme list is empty and canOpenURL() would refuse it. Without settings nothing is opened
    // even though the scheme is available.
    const Case cases[] = {
        {"app installed, no link", {"discord"}, true, "", {"discord://open"}},
        {"app installed, a link", {"discord"}, true, "discord://invite/x", {"discord://invite/x"}},
        {"no app", {}, true, "discord://invite/x", {"https://apps.example.com/discord"}},
        {"no settings", {"discord"}, false, "discord://invite/x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings live in the shared manager, so values from earlier cases would otherwise still
        // be there in the "no settings" case.
        ZPEnvironmentManager::sharedManager()->removeAllDataForKey(ZPProductPlatform::kChatAppSchemeKey);
        ZPEnvironmentManager::sharedManager()->removeAllDataForKey(ZPProductPlatform::kChatStorePageKey);
        if (c.settings) {
            setting(ZPProductPlatform::kChatAppSchemeKey, "discord");
            setting(ZPProductPlatform::kChatStorePageKey, "https://apps.example.com/discord");
        }
        const auto opener = useOpener(c.installed);
        const std::string printed = zptest::capturedStdout([&] { platform.openChatApp(c.url); });
        EXPECT_EQ(opener->opened, c.opened);
        if (c.opened.empty()) {
            EXPECT_NE(printed.find("nothing opened"), std::string::npos) << printed;
        }
    }
}

TEST_F(ProductPlatformTest, ChatAuthorizeLinkEndsInAnEmptyState)
{
    EXPECT_EQ(
        platform.getChatAuthorizeURL(),
        "https://discord.com/api/oauth2/authorize?client_id=1187736521953214464&token_type=Bearer&redirect_uri="
        "https%3A%2F%2Fwww.kalovex.com%2Fdiscord-linked.htm&response_type=token&scope=identify%20guilds.join&state=")
        << "our own client ID and redirect page when no setting replaces them";
    setting(ZPProductPlatform::kChatClientIDKey, "123");
    // This redirect has a query of its own to show that it is escaped whole: "?" becomes %3F and
    // "=" becomes %3D, so neither can be read as part of the outer query.
    setting(ZPProductPlatform::kChatRedirectKey, "https://kalovex.example/discord?x=1");
    EXPECT_EQ(
        platform.getChatAuthorizeURL(),
        "https://discord.com/api/oauth2/authorize?client_id=123&token_type=Bearer&redirect_uri="
        "https%3A%2F%2Fkalovex.example%2Fdiscord%3Fx%3D1&response_type=token&scope=identify%20guilds.join&state=");
}

TEST_F(ProductPlatformTest, PushClientHearsThePlayerAndTheReviewPageOpens)
{
    platform.loginPushUser("abc");
    platform.setPushEmail("a@b.cd");
    platform.setPushSubscribedTag(false);
    platform.setPushSubscribedTag(true);
    platform.setPushSplitTestTag("B");
    // These three setup calls together add a single push.optIn record, which comes after the tags.
    platform.productSpecificSetupAfterLaunchOnce();
    platform.setup();
    platform.productSpecificSetup();
    EXPECT_EQ(zhost::HostCrashReporter::userID(), "abc") << "the crash user is set with the push login";
    std::vector<json> push;
    // The journal is shared by the fakes, so only events starting with "push." are picked, in the
    // order they were written.
    for (const json& record : services.journal->entries)
        if (record["event"].get<std::string>().rfind("push.", 0) == 0)
            push.push_back(record);
    // The vector becomes a JSON array, so the order of calls is checked too. The boolean tag goes
    // out as the texts "NO" and "YES".
    EXPECT_EQ(json(push), json::parse(R"([
        {"event": "push.login", "externalUserID": "abc"},
        {"event": "push.email", "email": "a@b.cd"},
        {"event": "push.tag", "key": "Subscribed", "value": "NO"},
        {"event": "push.tag", "key": "Subscribed", "value": "YES"},
        {"event": "push.tag", "key": "SplitTest", "value": "B"},
        {"event": "push.optIn"}])"));
    EXPECT_EQ(platform.getPendingPushText(), "");
    EXPECT_EQ(platform.getAdAttributionToken(), "");

    const auto opener = useOpener({"https"});
    platform.openWriteReviewPage();
    EXPECT_TRUE(opener->opened.empty()) << "no review page set";
    setting(ZPProductPlatform::kReviewPageKey, "https://apps.example.com/kalovex");
    platform.openWriteReviewPage();
    EXPECT_EQ(opener->opened, (std::vector<std::string>{"https://apps.example.com/kalovex?action=write-review"}));
}

TEST_F(ProductPlatformTest, CrashBreadcrumbsKeepTheNewest200AndReachTheCrashFile)
{
    // Five more than the limit: steps 0 to 4 drop out and step 5 becomes the oldest. Writing over
    // 200 lines also pushes out anything logged earlier in this process.
    for (int i = 0; i < 205; ++i)
        platform.logCrashlytics("step " + std::to_string(i));
    const std::vector<std::string> lines = zhost::HostCrashReporter::lines();
    ASSERT_EQ(lines.size(), 200u);
    EXPECT_EQ(lines.front(), "virtual void ZPProductPlatform::logCrashlytics(std::string) line 40 $ step 5");
    EXPECT_EQ(lines.back(), "virtual void ZPProductPlatform::logCrashlytics(std::string) line 40 $ step 204");

    const std::string logs = zhost::HostPaths::logs();
    // Emptied before the fork so that the one crash file found later must be the child's.
    std::filesystem::remove_all(logs);
    // The crash has to happen in another process, or it would end the test run. The child starts
    // with a copy of the parent's memory, including the 200 lines logged above.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Installed in the child only, so the signal handling of the test process stays as it was.
        zhost::HostCrashReporter::install();
        zhost::HostCrashReporter::setUserID("user-1");
        zhost::HostCrashReporter::log("last words");
        abort();
    }
    int status = 0;
    // Waiting until the child is gone means the file is no longer being written when it is read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // True only if a signal ended the child, so the reporter must not turn the crash into a normal
    // exit.
    EXPECT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(logs))
        if (entry.path().filename().string().rfind("crash-", 0) == 0)
            files.push_back(entry.path().string());
    ASSERT_EQ(files.size(), 1u);
    // The mask removes the file type bits; 0600 leaves reading and writing to the owner alone.
    EXPECT_EQ(zptest::modeOf(files[0]) & 0777, 0600u);
    const std::string text = zptest::readFile(files[0]);
    EXPECT_EQ(text.rfind("SIGABRT\nuser: user-1\n", 0), 0u) << text;
    // Step 204 was logged by the parent and "last words" by the child, so finding them next to
    // each other shows that inherited lines are written out in order.
    EXPECT_NE(text.find("step 204\nlast words\n"), std::string::npos) << text;
}

}  // namespace product_platform_test
