// The range games left in the current period, from the range configuration and the user
// record, on a virtual clock that reads a whole second of server time.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Foundation/HostClock.h"
#include "GameConfiguration.h"
#include "Home/HomeScreenV2.h"
#include "ObjectStoreFixture.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace home_range_uses_test {

using json = nlohmann::json;

// Checks how many range games remain by fixing the time and running a table of configurations and
// user records through one call. The configuration and user managers are shared, so each row loads
// both afresh before it asks. A row checks the returned number and how often the output names the
// period setting.
constexpr double kNowSeconds = 1767225600.0;  // 2026-01-01, with no server offset learnt
constexpr double kNowMs = kNowSeconds * 1000.0;
constexpr double kHourMs = 3600.0 * 1000.0;

class HomeRangeUsesTest : public testing::Test {
protected:
    // The clock is current for the whole process, so it is taken back after each test and does not
    // reach others.
    void SetUp() override { zhost::HostClock::setCurrent(clock); }
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }

    zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
    std::shared_ptr<zhost::HostClock> clock = zhost::HostClock::createVirtual(kNowSeconds);
};

TEST_F(HomeRangeUsesTest, ThePeriodAndTheUsesGiveZeroToThreeAndABadPeriodLengthGrantsNoNewPeriod)
{
    struct Case {
        const char* name;
        const char* rangeConfig;  // the section's JSON text
        double lastResetMs;
        int uses;
        int expected;
        bool alerts;
    };
    // Inside a period the answer is three minus the uses, held between 0 and 3: five used give 0,
    // and -2 gives 3. The period ends only when more than its length has passed: at exactly
    // 3600000 ms two uses still leave 1, one millisecond later all 3 are back. A length of 1.5
    // counts as 1 minute, so 61000 ms is past it. With an unusable length the uses still count,
    // however old the reset is.
    const Case cases[] = {
        {"a reset older than the period, whatever the uses", R"({"MinutesToTimeReset": 60})", kNowMs - 2 * kHourMs, 5, 3,
         false},
        {"inside the period, five used", R"({"MinutesToTimeReset": 60})", kNowMs - kHourMs / 2, 5, 0, false},
        {"inside the period, one used", R"({"MinutesToTimeReset": 60})", kNowMs - kHourMs / 2, 1, 2, false},
        {"inside the period, none used", R"({"MinutesToTimeReset": 60})", kNowMs, 0, 3, false},
        {"a negative count stays at three", R"({"MinutesToTimeReset": 60})", kNowMs, -2, 3, false},
        {"exactly at the period's end: still the old period", R"({"MinutesToTimeReset": 60})", kNowMs - kHourMs, 2, 1,
         false},
        {"a millisecond past the end: a new period", R"({"MinutesToTimeReset": 60})", kNowMs - kHourMs - 1, 2, 3, false},
        {"a fraction of a minute counts as whole minutes", R"({"MinutesToTimeReset": 1.5})", kNowMs - 61000, 3, 3,
         false},
        {"the period length missing", R"({})", kNowMs - 100 * kHourMs, 1, 2, true},
        {"the period length a text", R"({"MinutesToTimeReset": "60"})", kNowMs - 100 * kHourMs, 1, 2, true},
        {"the period length null", R"({"MinutesToTimeReset": null})", kNowMs - 100 * kHourMs, 4, 0, true},
        {"the section not an object", R"([60])", kNowMs - 100 * kHourMs, 0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json document = json::parse(zptest::gameConfigurationDocument());
        document["RangeConfig"] = json::parse(c.rangeConfig);
        // Clears the previous row's configuration before the next one is loaded.
        ZPProductConfigManager::sharedManager()->reset();
        ASSERT_TRUE(zptest::loadGameConfiguration(document.dump()));
        json user = {{"lastRangeResetDate", c.lastResetMs}, {"rangeUses", c.uses}, {"subscribedUntil", 0}};
        ZPProductUserManager::sharedManager()->ingestNewUserData(user);

        // Lies outside the possible 0 to 3, so a value that was never set cannot match a row.
        int remaining = -1;
        const std::string log = zptest::capturedStdout([&] { remaining = HomeScreenV2::getRemainingRangeUses(); });
        EXPECT_EQ(remaining, c.expected);
        // One alert line when the length is unusable, and no exception either way.
        std::size_t alerts = 0;
        // Counts each mention of the key, so rows with a usable length require output that does
        // not name it at all.
        for (std::size_t at = log.find("MinutesToTimeReset"); at != std::string::npos;
             at = log.find("MinutesToTimeReset", at + 1))
            ++alerts;
        EXPECT_EQ(alerts, c.alerts ? 1u : 0u) << log;
    }
}

}  // namespace home_range_uses_test
