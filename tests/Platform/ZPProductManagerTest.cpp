/*
 * Checks the product manager singleton, which holds its names twice, as engine defaults and as
 * running values, along with a pointer to the node factory. The table of member pointers lets one
 * loop check or overwrite all the pairs. The manager picks up the factory hook when it is first
 * made, so each test sets the hook's state before its first call to sharedManager().
 */
#include <gtest/gtest.h>

#include <string>

#include "FakeProductHooks.h"
#include "Platform/ZPProductManager.h"

// Each test runs in its own process, so each one makes the product manager afresh.
namespace {

const std::string kManagerOutOfOrder = "Out of order init for manager. Crash is likely";

// A pointer to member names a field without naming an object; manager->*member.running then reads
// or writes that field in the manager at hand. A further pair needs just a row in the table.
struct NamedMember {
    std::string ZPProductManager::*engineDefault;
    std::string ZPProductManager::*running;
    // The value both fields hold right after the manager is made.
    const char* initial;
    // The value the overwrite test stores in the running field; the default must not follow it.
    const char* game;
};

// The two groups have the same shape: engine default, running product, and what the game sets.
const std::vector<NamedMember> kNames = {
    {&ZPProductManager::defaultName, &ZPProductManager::name, "Zephrinvale Base", "Kalovex"},
    {&ZPProductManager::defaultShortName, &ZPProductManager::shortName, "ZPBase", "Kalovex"},
    {&ZPProductManager::defaultStickerPackageType, &ZPProductManager::stickerPackageType, "ZPDefault", "KaloSticker"},
    {&ZPProductManager::defaultMenuPackageType, &ZPProductManager::menuPackageType, "ZPDefault", "KaloMenu"},
    {&ZPProductManager::defaultAttachmentPackageType, &ZPProductManager::attachmentPackageType, "ZPDefault",
     "KaloAttachment"},
    {&ZPProductManager::defaultPatternPackageType, &ZPProductManager::patternPackageType, "ZPDefault", "KaloPattern"},
    {&ZPProductManager::defaultMainItemPackageType, &ZPProductManager::mainItemPackageType, "ZPDefault", "KaloGun"},
    {&ZPProductManager::defaultDebugFolder, &ZPProductManager::debugFolder, "ZPDebug", "KaloDebug"},
};

TEST(ZPProductManager, MadeAfterTheFactoryHookBothGroupsStartAtTheEngineDefaults)
{
    zptest::FakeNodeFactory factory;
    // Has to come before the first sharedManager() call, because that call makes the manager and
    // reads the hook.
    factory.install();
    testing::internal::CaptureStdout();
    ZPProductManager* manager = ZPProductManager::sharedManager();
    EXPECT_EQ(testing::internal::GetCapturedStdout().find(kManagerOutOfOrder), std::string::npos);

    // A second call must return the same object and not make another.
    EXPECT_EQ(manager, ZPProductManager::sharedManager());
    for (const NamedMember& member : kNames) {
        EXPECT_EQ(manager->*member.engineDefault, member.initial);
        EXPECT_EQ(manager->*member.running, member.initial);
    }
    EXPECT_EQ(manager->productNodeFactory, &factory);
}

TEST(ZPProductManager, TheGameOverwritesOnlyTheRunningGroup)
{
    zptest::FakeNodeFactory factory;
    factory.install();
    ZPProductManager* manager = ZPProductManager::sharedManager();
    // No install() for this one: it reaches the manager by plain assignment, which shows that the
    // game can replace the factory without going through the hook.
    zptest::FakeNodeFactory gameFactory;
    for (const NamedMember& member : kNames)
        manager->*member.running = member.game;
    manager->productNodeFactory = &gameFactory;

    // Asking again must give back the edited object, with no defaults written over the game's
    // values.
    ZPProductManager* again = ZPProductManager::sharedManager();
    for (const NamedMember& member : kNames) {
        EXPECT_EQ(again->*member.running, member.game);
        EXPECT_EQ(again->*member.engineDefault, member.initial);
    }
    EXPECT_EQ(again->productNodeFactory, &gameFactory);
}

TEST(ZPProductManager, MadeBeforeTheFactoryHookItReportsAndHoldsNullWithoutFailingLaunch)
{
    // Makes sure the hook is empty when the manager is made below.
    ZPProductNodeFactoryBase::setSharedManager(nullptr);
    testing::internal::CaptureStdout();
    ZPProductManager* manager = nullptr;
    // Reading an empty hook throws std::logic_error, so the manager has to absorb it while it is
    // being made. The report is still printed, and the pointer stays null.
    EXPECT_NO_THROW(manager = ZPProductManager::sharedManager());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find(kManagerOutOfOrder), std::string::npos) << output;
    // Stops the test here on null, since the lines below dereference the pointer.
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->productNodeFactory, nullptr);
    EXPECT_EQ(manager->name, "Zephrinvale Base");

    // The game sets the factory itself once it has one.
    zptest::FakeNodeFactory factory;
    factory.install();
    manager->productNodeFactory = &factory;
    EXPECT_EQ(ZPProductManager::sharedManager()->productNodeFactory, &factory);
}

}  // namespace
