/*
 * Checks the contract that the five product hooks share: setSharedManager installs an instance,
 * and sharedManager hands out the one installed last or, with none there, prints a report and
 * throws. The typed suite runs the same two tests on each pairing of a hook with its fake, and its
 * fixture empties the hook around each test. The plain tests install fakes themselves and check
 * what is left once a fake goes out of scope, then what the game and the engine see through the
 * interfaces.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "FakeCommandQueue.h"
#include "FakeProductHooks.h"
#include "Platform/ZPProductCommandQueueBase.h"
#include "Platform/ZPProductConfigManagerBase.h"
#include "Platform/ZPProductNodeFactoryBase.h"
#include "Platform/ZPProductPlatformBase.h"
#include "Platform/ZPProductUserManagerBase.h"
#include "TextCount.h"

namespace {

// The tests compare the exception's what() with this text and also look for it in stdout, so the
// thrown message and the printed report must carry the same wording.
const std::string kOutOfOrder = "Out of order init for manager. Crash is likely";

using zptest::countOf;

// A typed test receives a single type parameter, so the hook and the fake that implements it
// travel as a pair and are read back through the two aliases.
template <class HookType, class FakeType>
struct HookAndFake {
    using Hook = HookType;
    using Fake = FakeType;
};

// All five hooks must behave alike, whichever the engine reaches first.
template <class Pair>
class ProductHookTest : public testing::Test {
protected:
    using Hook = typename Pair::Hook;
    using Fake = typename Pair::Fake;

    // The command queue fake installs itself when made; start every case uninstalled.
    void SetUp() override { Hook::setSharedManager(nullptr); }
    // Runs after the test body has returned and its local fakes are destroyed, so the next test
    // finds the hook empty whatever the body installed.
    void TearDown() override { Hook::setSharedManager(nullptr); }
};

using AllHooks = testing::Types<HookAndFake<ZPProductPlatformBase, zptest::FakePlatformHook>,
                                HookAndFake<ZPProductConfigManagerBase, zptest::FakeConfigManager>,
                                HookAndFake<ZPProductUserManagerBase, zptest::FakeUserManager>,
                                HookAndFake<ZPProductNodeFactoryBase, zptest::FakeNodeFactory>,
                                HookAndFake<ZPProductCommandQueueBase, zptest::FakeCommandQueue>>;
TYPED_TEST_SUITE(ProductHookTest, AllHooks);

TYPED_TEST(ProductHookTest, ReadBeforeInstallReportsOnEveryReadThenThrows)
{
    using Hook = typename TestFixture::Hook;
    testing::internal::CaptureStdout();
    // Three reads show that the report is not limited to the first failure; they account for the 3
    // counted below.
    for (int read = 0; read < 3; ++read) {
        try {
            Hook::sharedManager();
            ADD_FAILURE() << "an empty hook handed out an instance";
        } catch (const std::logic_error& error) {
            // One operand is a std::string, so this compares the text and not the pointers. An
            // exception of another type is not caught here and fails the test.
            EXPECT_EQ(error.what(), kOutOfOrder);
        }
    }
    // The quiet read is for code that copes without the hook: no report, no throw.
    EXPECT_EQ(Hook::sharedManagerIfInstalled(), nullptr);
    // The capture ends after the quiet read, so a report from sharedManagerIfInstalled would raise
    // the count to 4.
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(countOf(output, kOutOfOrder + "\n"), 3u) << output;
}

TYPED_TEST(ProductHookTest, ALaterInstallReplacesTheFirstAndClearingRestoresTheFailure)
{
    using Hook = typename TestFixture::Hook;
    using Fake = typename TestFixture::Fake;
    // A fake that installs itself is already in the hook at this point; the explicit install below
    // makes "first" the current one for every type.
    Fake first;
    Fake second;

    Hook::setSharedManager(&first);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Hook::sharedManager(), &first);
    Hook::setSharedManager(&second);
    EXPECT_EQ(Hook::sharedManager(), &second);
    EXPECT_EQ(Hook::sharedManagerIfInstalled(), &second);
    // One capture spans the three reads made with an instance installed, so a report from any of
    // them breaks the 0.
    EXPECT_EQ(countOf(testing::internal::GetCapturedStdout(), kOutOfOrder), 0u);

    Hook::setSharedManager(nullptr);
    // A fresh capture keeps this count to the one read after the hook was emptied.
    testing::internal::CaptureStdout();
    EXPECT_THROW(Hook::sharedManager(), std::logic_error);
    EXPECT_EQ(countOf(testing::internal::GetCapturedStdout(), kOutOfOrder), 1u);
}

TEST(ProductHookFakes, AFakeGoingAwayClearsTheHookOnlyWhileItIsInstalled)
{
    // Declared outside the inner block so that it outlives "replaced", whose destruction at the
    // closing brace is the event under test.
    zptest::FakePlatformHook kept;
    {
        zptest::FakePlatformHook replaced;
        replaced.install();
        kept.install();
    }
    // The replaced fake went while another was installed: the hook still reaches "kept".
    EXPECT_EQ(ZPProductPlatformBase::sharedManager(), &kept);
    {
        zptest::FakePlatformHook installedLast;
        // This takes the hook over from "kept". When installedLast is destroyed the hook ends up
        // empty: "kept" is still alive but is not put back.
        installedLast.install();
    }
    // The installed fake went: nothing dangling is left behind.
    EXPECT_EQ(ZPProductPlatformBase::sharedManagerIfInstalled(), nullptr);
}

TEST(ProductHookFakes, TheHooksReachTheGameThroughTheirInterfaces)
{
    zptest::FakePlatformHook platform;
    platform.install();
    ZPProductPlatformBase::sharedManager()->logCrashlytics("Start Screen: Home");
    ZPProductPlatformBase::sharedManager()->productSpecificSetup();
    EXPECT_EQ(platform.crashLines, std::vector<std::string>{"Start Screen: Home"});
    EXPECT_EQ(platform.calls, std::vector<std::string>{"productSpecificSetup"});

    zptest::FakeConfigManager config;
    config.productTargetIndex = 7;
    // Only index 0 has a configuration, so the request for index 2 below yields a null json value.
    config.configurations[0] = {{"ForceUpdateBelow", "2.0"}};
    config.screenResourceOverrides["Home"] = "ZPDefault+HomeWinter";
    config.install();
    // The pointer has the interface's type, so the calls below are made the way the engine makes
    // them and not on the fake's own type.
    ZPProductConfigManagerBase* hook = ZPProductConfigManagerBase::sharedManager();
    EXPECT_EQ(hook->getProductTargetIndex(), 7);
    EXPECT_EQ(hook->getConfiguration(0)["ForceUpdateBelow"], "2.0");
    EXPECT_TRUE(hook->getConfiguration(2).is_null());
    // A screen without an override keeps its own layout; one with an override is replaced.
    EXPECT_EQ(hook->getScreenResourceOverride("Store"), "");
    EXPECT_EQ(hook->getScreenResourceOverride("Home"), "ZPDefault+HomeWinter");
    // The list holds the replacement layouts, not the screens they replace: "ZPDefault+HomeWinter"
    // and not "Home".
    EXPECT_EQ(hook->getScreenResourceOverrideIDs(), std::vector<std::string>{"ZPDefault+HomeWinter"});

    zptest::FakeUserManager users;
    users.install();
    // One call has to fill the typed fields as well as the raw userData, so "Ada" is read back
    // from both.
    ZPProductUserManagerBase::sharedManager()->ingestNewUserData({{"name", "Ada"}, {"dateCreated", 12.5}});
    EXPECT_EQ(ZPProductUserManagerBase::sharedManager()->name, "Ada");
    EXPECT_EQ(ZPProductUserManagerBase::sharedManager()->dateCreated, 12.5);
    EXPECT_EQ(ZPProductUserManagerBase::sharedManager()->userData["name"], "Ada");
}

}  // namespace
