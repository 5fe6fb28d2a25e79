// The game's application object in a whole headless run of the program in this process: the
// product hooks, strings and session flag the launch sets, the sky-box shaders' aspect
// correction, the periodic sync's 30-second rule in every stage, the pushed-text look on
// every 31st frame of the running stage and the push notice that waits for that stage.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppController.h"
#include "App/AppDelegate.h"
#include "Product/ZPProductCommandQueue.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductPlatform.h"
#include "Product/ZPProductUserManager.h"
#include "FakeCommandQueue.h"
#include "Foundation/HostClock.h"
#include "App/ZPProductNodeFactory.h"
#include "Networking/ZPStatTrackingManager.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "Platform/ZPProductCommandQueueBase.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "RunHostMain.h"
#include "Screens/ZPScreen.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace app_delegate_test {

// The game's application object with a look at every frame tick, before and after it.
class ObservedAppDelegate : public AppDelegate {
public:
    void drawScreen() override
    {
        const int call = ticks++;
        if (beforeTick)
            beforeTick(call);
        AppDelegate::drawScreen();
        if (afterTick)
            afterTick(call);
    }
    int ticks = 0;
    std::function<void(int)> beforeTick;
    std::function<void(int)> afterTick;
};

// Platform services whose first pushed text is waiting; counts the looks.
class PushTextPlatform : public ZPProductPlatform {
public:
    std::string getPendingPushText() override { return ++asks == 1 ? "Welcome back" : ""; }
    int asks = 0;
};

// Hears the screen notifications it is subscribed to.
class ListeningScreen : public ZPScreen {
public:
    void gotScreenNotification(const std::string& notificationName, nlohmann::json&) override
    {
        heard.push_back(notificationName);
    }
    std::vector<std::string> heard;
};

class AppDelegateRunTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("KALOVEX_BUNDLE", zptest::builtBundleDir().c_str(), 1); }
    void TearDown() override { unsetenv("KALOVEX_BUNDLE"); }

    // Runs the program headless for the frames; the log it printed.
    std::string run(int frames, const std::string& size = "256x192", const std::vector<std::string>& more = {})
    {
        std::vector<std::string> arguments = {"--headless",          "--size", size, "--scale", "2", "--frames",
                                              std::to_string(frames)};
        arguments.insert(arguments.end(), more.begin(), more.end());
        int exitCode = -1;
        const std::string log = zptest::capturedStdout(
            [&] { exitCode = zptest::runHostMain(arguments, std::make_unique<AppController>()); });
        EXPECT_EQ(exitCode, 0) << log;
        return log;
    }

    ObservedAppDelegate application;
};

TEST_F(AppDelegateRunTest, LaunchInstallsTheProductAndSetsTheSkyboxAspectCorrection)
{
    ZPEnvironmentManager::sharedManager()->setData(true, "Show_Mount_Segments", Temporary);
    std::vector<std::vector<float>> corrections;
    application.afterTick = [&](int call) {
        if (call != 0)
            return;
        ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
        for (const char* shader : {"Skybox", "SkyboxBounds"}) {
            gl->useShader(shader);
            GLint program = 0;
            glGetIntegerv(GL_CURRENT_PROGRAM, &program);
            std::vector<float> value(3, -1.0f);
            glGetUniformfv(static_cast<GLuint>(program),
                           glGetUniformLocation(static_cast<GLuint>(program), "aspectCorrection"), value.data());
            corrections.push_back(value);
        }
    };
    const std::string log = run(2, "2048x1536");

    ASSERT_EQ(corrections.size(), 2u) << log;
    for (const std::vector<float>& value : corrections) {
        EXPECT_FLOAT_EQ(value[0], 1024.0f);
        EXPECT_FLOAT_EQ(value[1], 768.0f);
        EXPECT_NEAR(value[2], 2195.975f, 0.001f);
    }
    EXPECT_EQ(log.find("Out of order init"), std::string::npos) << "every hook is in before the engine asks";
    EXPECT_EQ(ZPProductPlatformBase::sharedManagerIfInstalled(), ZPProductPlatform::sharedManager());
    EXPECT_EQ(ZPProductConfigManagerBase::sharedManagerIfInstalled(), ZPProductConfigManager::sharedManager());
    EXPECT_EQ(ZPProductUserManagerBase::sharedManagerIfInstalled(), ZPProductUserManager::sharedManager());
    EXPECT_EQ(ZPProductNodeFactoryBase::sharedManagerIfInstalled(), ZPProductNodeFactory::sharedManager());
    EXPECT_EQ(ZPProductCommandQueueBase::sharedManagerIfInstalled(), ZPProductCommandQueue::sharedManager());

    const ZPProductManager* product = ZPProductManager::sharedManager();
    EXPECT_EQ(
        std::vector<std::string>({product->name, product->shortName, product->stickerPackageType,
                                  product->menuPackageType, product->attachmentPackageType, product->patternPackageType,
                                  product->mainItemPackageType, product->debugFolder}),
        std::vector<std::string>({"Kalovex", "Kalovex", "KaloSticker", "KaloMenu", "KaloAttachment", "KaloPattern",
                                  "KaloGun", "KaloDebug"}));
    EXPECT_EQ(product->productNodeFactory,
              static_cast<ZPProductNodeFactoryBase*>(ZPProductNodeFactory::sharedManager()));
    EXPECT_EQ(product->defaultMenuPackageType, "ZPDefault") << "the engine's own set stays";
    EXPECT_EQ(ZPEnvironmentManager::sharedManager()->getDataForKey("Show_Mount_Segments"), nlohmann::json(false));

    // The run ended through the background, which took the session statistics (with no user
    // to send them for, they are dropped).
    EXPECT_NE(log.find("SUBMITTING STATS"), std::string::npos) << log;
    EXPECT_EQ(ZPStatTrackingManager::sharedManager()->getStatsAndClear()["ToAdd"], nlohmann::json::object());
}

TEST_F(AppDelegateRunTest, PeriodicSyncWaitsForMoreThanThirtySecondsAlsoDuringStartUp)
{
    std::unique_ptr<zptest::FakeCommandQueue> queue;
    double firstTick = 0.0;
    std::vector<int> syncs;
    std::vector<int> stages;
    application.beforeTick = [&](int call) {
        const std::shared_ptr<zhost::HostClock> clock = zhost::HostClock::current();
        if (call == 0) {
            // In place of the game's queue the launch installed.
            queue = std::make_unique<zptest::FakeCommandQueue>();
            firstTick = clock->now();
        }
        if (call == 3)
            clock->advanceTo(firstTick + 30.0);
        if (call == 4)
            clock->advance(1.0 / 60.0);
    };
    application.afterTick = [&](int) {
        syncs.push_back(queue->periodicSyncs);
        stages.push_back(ZPLifecycleManager::sharedManager()->currentStage);
    };
    const std::string log = run(7);

    ASSERT_EQ(syncs.size(), 7u) << log;
    EXPECT_EQ(syncs, (std::vector<int>{0, 0, 0, 0, 1, 1, 1})) << "30.0 s exactly does not sync; the next frame does";
    EXPECT_LT(stages[4], 5) << "the sync does not wait for the start-up";
}

TEST_F(AppDelegateRunTest, EveryStageChangeIsJournalledOnce)
{
    const std::string log = run(40);
    ASSERT_NE(log.find("STARTING STAGE 1"), std::string::npos) << log;
    std::vector<int> stages;
    for (const nlohmann::json& record : zhost::services().journal->records())
        if (record.value("event", "") == "lifecycle.stage")
            stages.push_back(record.at("stage").get<int>());
    EXPECT_EQ(stages, (std::vector<int>{0, 1}));
}

TEST_F(AppDelegateRunTest, AStageThatIsNoStageIsReportedAndTheRunGoesOn)
{
    const std::string log = run(25, "256x192", {"--until-stage", "9"});
    EXPECT_NE(log.find("--until-stage takes a stage from 0 to 5, not \"9\""), std::string::npos) << log;
    EXPECT_NE(log.find("STARTING STAGE 1"), std::string::npos) << "not stopped at stage 1";
    EXPECT_GE(application.ticks, 20);
}

TEST_F(AppDelegateRunTest, PushedTextIsLookedForOnEvery31stFrameOfTheRunningStage)
{
    constexpr int kRunningFrom = 10;
    PushTextPlatform platform;
    ListeningScreen listener;
    ZPScreen::NotificationSubscriptions["PushReceived"].push_back(&listener);
    std::vector<int> asks;
    std::vector<std::size_t> heard;
    application.beforeTick = [&](int call) {
        // The start-up cannot finish here (no game server): the frames from kRunningFrom on
        // are made running-stage frames.
        if (call == 0)
            ZPProductPlatformBase::setSharedManager(&platform);
        if (call >= kRunningFrom)
            ZPLifecycleManager::sharedManager()->currentStage = 5;
        // A push notice before the running stage is dropped; one in it reaches the screens.
        if (call == 5 || call == 50)
            zhost::HostApplication::delegate()->didReceiveRemoteNotification(nlohmann::json::object());
    };
    application.afterTick = [&](int) {
        asks.push_back(platform.asks);
        heard.push_back(listener.heard.size());
    };
    const std::string log = run(80);
    ZPScreen::NotificationSubscriptions["PushReceived"].clear();

    ASSERT_EQ(asks.size(), 80u) << log;
    EXPECT_EQ(asks[kRunningFrom + 29], 0);
    EXPECT_EQ(asks[kRunningFrom + 30], 1) << "the 31st running frame looks";
    EXPECT_EQ(asks[kRunningFrom + 60], 1);
    EXPECT_EQ(asks[kRunningFrom + 61], 2) << "and the 62nd";
    EXPECT_EQ(asks.back(), 2);
    // The pushed text is shown from the next frame; the early notice never arrives.
    EXPECT_EQ(heard[kRunningFrom + 30], 0u);
    EXPECT_EQ(heard[kRunningFrom + 31], 1u);
    EXPECT_EQ(heard[49], 1u);
    EXPECT_EQ(heard[51], 2u);
    EXPECT_EQ(heard.back(), 2u) << "the empty second text shows nothing";
}

}  // namespace app_delegate_test
