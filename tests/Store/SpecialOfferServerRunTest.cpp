// The shipped offer content end to end with the loopback game server: a new player's
// start-up trigger picks the start-up offer from the rows the server sent, the server takes
// the contents it was shown with, and going to the background schedules its notification.
#include "../Product/CommandQueueTestKit.h"

#include <set>

#include "App/AppDelegate.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "RecordingOfferPopup.h"
#include "Store/KaloSpecialOfferManager.h"

namespace special_offer_server_run_test {

using namespace command_queue_kit;

class SpecialOfferServerRunTest : public QueueWithGameServer {};

TEST_F(SpecialOfferServerRunTest, TheStartUpOfferIsShownBoughtIntoAndNotifiedOf)
{
    registerUser();
    // The reply brings the content's rows, the offers among them.
    ASSERT_EQ(answerOf("GetUserData").rfind("success", 0), 0u);
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    ASSERT_TRUE(store->getPackageForType("KaloSpecialOffer", "StartupBundle").exists);
    ASSERT_TRUE(store->getPackageForType("KaloReticle", "RedDot").exists);
    // The launch's configuration system, on the configuration the server sent.
    ASSERT_TRUE(ZPProductConfigManager::sharedManager()->startup());
    ASSERT_FALSE(ZPProductConfigManager::sharedManager()->getSplitTestName().empty());

    zptest::RecordingOfferPopup popup;
    ASSERT_TRUE(KaloSpecialOfferManager::sharedManager()->triggerOffer("startup"));
    ASSERT_EQ(popup.shown.size(), 1u);
    const zptest::RecordingOfferPopup::Shown& up = popup.shown[0];
    EXPECT_EQ(up.key, "StartupBundle") << "the expired offer of higher priority is passed over";
    EXPECT_EQ(up.reticles, std::vector<std::string>{"RedDot"});
    const std::set<std::string> pool = {"DemoM4Uncommon", "DemoM1911Epic", "DemoThompsonLegendary", "DemoWoodlandCard"};
    ASSERT_EQ(up.cards.size(), 2u);
    EXPECT_NE(up.cards[0], up.cards[1]);
    for (const std::string& card : up.cards)
        EXPECT_TRUE(pool.count(card)) << card;

    const std::string answer = answerOf("SetSpecialOffer", {{"offer", up.key}, {"cards", up.cards}, {"reticles", up.reticles}});
    EXPECT_EQ(answer.rfind("success", 0), 0u) << answer;

    AppDelegate application;
    application.applicationDidEnterBackground();
    ASSERT_TRUE(waitUntilIdle());
    const std::vector<json> notes = services.journal->events("notify.schedule");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["identifier"], "Offer0");
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
    EXPECT_NEAR(notes[0]["fireTime"].get<double>(), now + 48 * 3600.0 - 21600.0, 2.0);
    EXPECT_NE(notes[0]["body"].get<std::string>().find("Summer Sale Bundle"), std::string::npos) << notes[0]["body"];
}

}  // namespace special_offer_server_run_test
