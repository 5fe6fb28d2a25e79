// The preview thread in a headless run: a render started at refresh R is handed over at
// R + 1, its callbacks and (for a picture in memory) its drawer images with it, however long
// the thread took in wall time. The shared manager's own thread and context, the process's
// main run loop on a virtual clock.

#include "PreviewTestKit.h"

#include <chrono>
#include <thread>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/HostHandOver.h"
#include "Foundation/HostRunLoop.h"
#include "Rendering/ZPDynamicTextureDrawer.h"

using namespace previewtest;

namespace preview_hand_over_test {

using namespace std::chrono_literals;

class PreviewHandOverTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        useVirtualClock();
        loop().reset();
        // The director's pass as a frame runs it, so the manager's 0.1 s tick comes every six refreshes.
        loop().addDisplayLink(1, [](double) { zcore::Director::getInstance()->getScheduler()->update(1.0f / 60.0f); });
        zhost::HostHandOver::instance().enable(6);
    }
    void TearDown() override
    {
        zhost::HostHandOver::instance().disable();
        loop().reset();
        PreviewTest::TearDown();
    }
    static zhost::HostRunLoop& loop() { return zhost::HostRunLoop::main(); }
};

TEST_F(PreviewHandOverTest, ARenderComesAtTheRefreshAfterItStartedHoweverLongTheThreadTook)
{
    ZPPreviewManager* manager = ZPPreviewManager::sharedManager();
    auto gun = itemOf(kBareGun);
    // A run that races ahead of the thread, and one that dawdles so the render is long done.
    struct Case {
        const char* tag;
        ZPPreviewDelivery delivery;
        std::chrono::milliseconds pace;
    };
    for (const Case& c : {Case{"Racing", ZPPreviewDeliveryFile, 0ms}, Case{"Memory", ZPPreviewDeliveryMemory, 0ms},
                          Case{"Dawdling", ZPPreviewDeliveryFile, 30ms}}) {
        SCOPED_TRACE(c.tag);
        std::uint64_t succeededAt = 0;
        std::string failure;
        bool imageThen = false;
        const std::string name = ZPPreviewManager::getFileNameForForType("StoreCard", gun, c.tag);
        const std::string id = manager->generatePreviewIfNeededForItem(
            gun, c.tag, "StoreCard", c.delivery, 8.0f, false,
            [&](const json&) {
                succeededAt = loop().currentRefresh();
                imageThen = ZPDynamicTextureDrawer::sharedManager()->isSpriteResourceLoaded(name);
            },
            [&](const json&, const std::string& message) { failure = message; });
        ASSERT_FALSE(id.empty());
        // The packages are bundled: the check passes in the tick that hands the request out.
        std::uint64_t startedAt = 0;
        while (succeededAt == 0 && failure.empty() && loop().refreshCount() < 3000) {
            manager->updateRequestTimeForID(id);
            loop().runOnce();
            if (startedAt == 0 && manager->getGenerationState() == ZPPreviewManager::Generating)
                startedAt = loop().currentRefresh() - 1;
            std::this_thread::sleep_for(c.pace);
        }
        EXPECT_EQ(failure, "");
        ASSERT_NE(startedAt, 0u);
        EXPECT_FALSE(manager->isRenderingInForeground()) << "the preview context could not be made";
        EXPECT_EQ(succeededAt, startedAt + 1);
        EXPECT_EQ(imageThen, c.delivery == ZPPreviewDeliveryMemory) << "the drawer's images come with the callbacks";
        EXPECT_EQ(zhost::HostHandOver::instance().heldCount(), 0u);
    }
}

}  // namespace preview_hand_over_test
