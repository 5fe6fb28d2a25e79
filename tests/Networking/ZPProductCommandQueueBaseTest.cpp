/*
 * Checks the process-wide queue hook: reading it while empty prints a warning and throws, and a
 * later install takes over from an earlier one. Constructing a FakeCommandQueue is what installs
 * it here.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "FakeCommandQueue.h"
#include "Networking/ZPServerCommand.h"
#include "Platform/ZPProductCommandQueueBase.h"
#include "TextCount.h"

namespace {

const std::string kOutOfOrder = "Out of order init for manager. Crash is likely";

using zptest::countOf;

TEST(ZPProductCommandQueueBase, ReadBeforeInstallReportsEveryTimeAndFailsInADefinedWay)
{
    ZPProductCommandQueueBase::setSharedManager(nullptr);
    testing::internal::CaptureStdout();
    for (int read = 0; read < 2; ++read) {
        try {
            ZPProductCommandQueueBase::sharedManager();
            ADD_FAILURE() << "an empty hook handed out a queue";
        } catch (const std::logic_error& error) {
            EXPECT_EQ(error.what(), kOutOfOrder);
        }
    }
    // An engine command sent too early fails the same way instead of dereferencing null.
    EXPECT_THROW(ZPServerCommand::syncAllTableTimesWithSuccess(nullptr, nullptr), std::logic_error);
    const std::string output = testing::internal::GetCapturedStdout();
    // Two reads in the loop and one early engine command make three reports, so the warning is not
    // limited to the first read.
    EXPECT_EQ(countOf(output, kOutOfOrder + "\n"), 3u) << output;
}

TEST(ZPProductCommandQueueBase, ALaterInstallReplacesTheFirstWithoutTellingIt)
{
    zptest::FakeCommandQueue first;
    EXPECT_EQ(ZPProductCommandQueueBase::sharedManager(), &first);
    // Installed while the first queue is still alive, so the hook has to change over.
    zptest::FakeCommandQueue second;
    EXPECT_EQ(ZPProductCommandQueueBase::sharedManager(), &second);

    ZPServerCommand::getUserDataWithSuccess(nullptr, nullptr);
    EXPECT_TRUE(first.commands.empty());
    EXPECT_EQ(second.commandNames(), std::vector<std::string>{"GetUserData"});
    // Neither being installed nor being replaced starts a periodic sync.
    EXPECT_EQ(first.periodicSyncs + second.periodicSyncs, 0);
}

}  // namespace
