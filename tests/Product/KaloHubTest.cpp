// The hub's seam in a process that installed nothing (a unit test's): each reach says once
// what is missing and does nothing, never a crash on the null screen.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Product/KaloHub.h"
#include "TestFiles.h"
#include "TextCount.h"

namespace kalo_hub_test {

struct HubReach {
    const char* name;
    std::function<void()> reach;
    const char* missing;
};

}  // namespace kalo_hub_test

TEST(KaloHubTest, AnEmptySeamLogsOneLineAndDoesNothing)
{
    KaloHub::links() = KaloHubLinks();
    const kalo_hub_test::HubReach cases[] = {
        {"the screen", [] { EXPECT_EQ(KaloHub::screen(), nullptr); }, "the hub screen"},
        {"the way back", [] { KaloHub::returnFrom(nullptr); }, "the hub screen"},
        {"the season pass", [] { KaloHub::openSeasonPass(nullptr); }, "the season pass"},
    };
    for (const kalo_hub_test::HubReach& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = zptest::capturedStdout(c.reach);
        EXPECT_EQ(zptest::countOf(log, "KaloHub: no link is installed for " + std::string(c.missing) +
                                           "; nothing happens."),
                  1u)
            << log;
        EXPECT_EQ(zptest::countOf(log, "\n"), 1u) << log;
    }
}
