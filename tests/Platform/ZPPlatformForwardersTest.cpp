/*
 * Checks the platform set-up calls and the purchase start-up against fake services, a virtual
 * clock and a small test store. The fixture installs these before each test; a test then calls
 * ZPPlatform and looks at the hook's recorded calls, the log or the service journal. Work queued
 * on the main run loop happens only when a test pumps it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeProductHooks.h"
#include "FakeServices.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostRunLoop.h"
#include "Platform/Host/HostStore.h"
#include "Platform/ZPIAPManager.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProduct.h"

namespace {

class ZPPlatformSetUpTest : public testing::Test {
protected:
    void SetUp() override
    {
        zhost::HostClock::setCurrent(zhost::HostClock::createVirtual());
        fakes_ = zptest::FakeServices::install();
        // Output printed while the store is installed is captured and dropped, so it does not
        // clutter the test log.
        testing::internal::CaptureStdout();
        zhost::installForTest({.store = std::make_shared<zhost::HostStore>(
                                   nlohmann::json{{"products", {{"coins100", {{"price", "0.99"}}}}}}, "test store")});
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }

    // Runs a fixed number of loop turns instead of waiting, so queued work gets its chance without
    // real time passing.
    static void pump(int iterations = 4)
    {
        for (int i = 0; i < iterations; ++i)
            zhost::HostRunLoop::main().runOnce();
    }

    zptest::FakeServices fakes_;
};

TEST_F(ZPPlatformSetUpTest, LaunchSetUpCallsTheProductHookAndMakesTheStoreManager)
{
    zptest::FakePlatformHook hook;
    hook.install();
    ZPPlatform::OSSpecificSetup();
    ZPPlatform::OSSpecificSetup();  // once per process
    EXPECT_EQ(hook.calls, std::vector<std::string>{"productSpecificSetup"});
    EXPECT_TRUE(ZPPlatform::canMakePurchases()) << "the manager was made over the installed store";

    ZPPlatform::OSSpecificSetupAfterLaunchOnce();
    EXPECT_EQ(hook.calls, (std::vector<std::string>{"productSpecificSetup", "productSpecificSetupAfterLaunchOnce"}));
}

// No hook is installed here, so both set-up calls take the path where the product part is absent:
// they log it and must not throw.
TEST_F(ZPPlatformSetUpTest, ASetUpWithoutTheProductHookReportsItAndGoesOn)
{
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(ZPPlatform::OSSpecificSetup());
    EXPECT_NO_THROW(ZPPlatform::OSSpecificSetupAfterLaunchOnce());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Out of order init for manager. Crash is likely"), std::string::npos) << log;
    EXPECT_TRUE(ZPPlatform::canMakePurchases()) << "the store manager is made all the same";
}

TEST_F(ZPPlatformSetUpTest, AppReadyAsksForTheWholeProductTableOnce)
{
    testing::internal::CaptureStdout();
    ZPPlatform::OSNotifyAppReady();
    pump();
    testing::internal::GetCapturedStdout();
    const auto requests = fakes_.journal->events("store.request");
    // The assertion stops the test here if there is no request, because requests[0] is read below.
    ASSERT_EQ(requests.size(), 1u);
    std::vector<std::string> expected;
    for (const std::string& key : ZPProduct::iAPItems)
        expected.push_back(ZPProduct::iAPPrefix + key);
    // The request is compared as an ordered list in sorted order, while the product table may have
    // another order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(requests[0]["products"].get<std::vector<std::string>>(), expected);
    EXPECT_TRUE(ZPPlatform::isProductValid("coins100"));
    // The test store offers coins100 alone, so this product gets no store entry and stays invalid.
    EXPECT_FALSE(ZPPlatform::isProductValid("goldpass"));
}

}  // namespace
