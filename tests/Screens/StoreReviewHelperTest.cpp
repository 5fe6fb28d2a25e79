// The review prompt: its per-version counter, the two answer paths and the feedback post.

#include <chrono>

#include <nlohmann/json.hpp>

#include "BundledScreensKit.h"
#include "MainThreadPump.h"
#include "TestHttpsServer.h"
#include "Foundation/ZPSystem.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPNetworkThread.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProductManager.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPStoreReviewHelper.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

namespace store_review_test {

using namespace std::chrono_literals;
using nlohmann::json;
using zptest::screens::BundledScreensFixture;

// Exercises the review prompt through its static entry points and judges it by what it leaves
// behind. The counter and version are read both from the shared environment store and from a newly
// built one, which sees only what was saved. Popups are found through the shared easy popup
// screen, and the feedback post through a local HTTPS server. Tests write the stored keys directly
// to put the prompt just before the state they need.
class StoreReviewHelperTest : public BundledScreensFixture {
protected:
    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        ZPScreen::hideAll();
        frames(2);
        ZPProductManager::sharedManager()->name = "Kalovex";
    }
    static json stored(const char* key) { return ZPEnvironmentManager::sharedManager()->getDataForKey(key); }
    // What a later launch reads back from the saved file.
    static json saved(const char* key) { return ZPEnvironmentManager().getDataForKey(key); }

    // An empty string stands both for no open window and for a window without a text node named
    // TitleLabel, so the tests read it as "no prompt is up".
    std::string popupTitle()
    {
        ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
        if (!popup->currentWindow)
            return "";
        auto title = std::dynamic_pointer_cast<NodeTextLabel>(
            popup->currentWindow->getFirstDescendantMatching("", "", "", "TitleLabel", "", ""));
        return title ? title->getText() : "";
    }
    // Presses a button of the current easy popup once it takes input.
    void press(int i)
    {
        // The popup refuses input while it opens, so twenty frames pass before the check.
        frames(20);
        ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
        // A failed ASSERT returns from this helper only; the calling test carries on with the
        // failure recorded.
        ASSERT_TRUE(popup->readyForInput);
        auto button = std::dynamic_pointer_cast<NodeButton>(
            popup->currentWindow->getFirstDescendantMatching("", "", "", "PopupButton" + std::to_string(i), "", ""));
        ASSERT_NE(button, nullptr);
        // The press goes straight to the popup's handler, so no touch position matters.
        popup->handleNodeActivity("ButtonPressed", button, NodeActivityData());
        // Gives the answer time to close this popup and bring up whatever follows it.
        frames(30);
    }
};

TEST_F(StoreReviewHelperTest, TheFifthOccasionOfAVersionAsksOnce)
{
    const int version = ZPSystem::getMinorVersion();
    // The saved value is compared after each call, which shows that every count reaches the file
    // and not only memory.
    for (int call = 1; call <= 4; ++call) {
        ZPStoreReviewHelper::showReviewIfNeeded();
        EXPECT_EQ(saved(ZPStoreReviewHelper::kTimesReviewedKey), call);
        EXPECT_EQ(popupTitle(), "") << call;
    }
    EXPECT_EQ(saved(ZPStoreReviewHelper::kLastVersionKey), version);
    ZPStoreReviewHelper::showReviewIfNeeded();
    EXPECT_EQ(popupTitle(), "WE LOVE YOUR FEEDBACK");
    EXPECT_EQ(saved(ZPStoreReviewHelper::kTimesReviewedKey), 5);

    // A sixth call neither writes nor saves: a value changed in memory stays unsaved.
    ZPEnvironmentManager::sharedManager()->setData(9, ZPStoreReviewHelper::kTimesReviewedKey,
                                                   ZPEnvironmentManagerDataLevel::Persistent);
    ZPStoreReviewHelper::showReviewIfNeeded();
    // Memory still holds 9, so the call wrote nothing; the file still holds 5, so it did not save
    // either.
    EXPECT_EQ(stored(ZPStoreReviewHelper::kTimesReviewedKey), 9);
    EXPECT_EQ(saved(ZPStoreReviewHelper::kTimesReviewedKey), 5);

    // A launch of another minor version starts counting again; counters of the wrong type read
    // as absent.
    struct Case {
        // Both stored values are json so that a case can hold a string or a double where an
        // integer is usual.
        json lastVersion;
        json times;
        int expectedTimes;
    };
    // A string version or a string count is ignored, so the count restarts at 1. Doubles are
    // accepted: the version matches and 2.0 becomes 3.
    const Case cases[] = {
        {version - 1, 5, 1},
        {"12", 5, 1},
        {version, "3", 1},
        {static_cast<double>(version), 2.0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastVersion.dump() + " " + c.times.dump());
        ZPEnvironmentManager::sharedManager()->setData(c.lastVersion, ZPStoreReviewHelper::kLastVersionKey, 2);
        ZPEnvironmentManager::sharedManager()->setData(c.times, ZPStoreReviewHelper::kTimesReviewedKey, 2);
        // Each case stands for a new launch, so the version check is made afresh after the two
        // keys are overwritten and before the call.
        ZPStoreReviewHelper::resetVersionCheckForTesting();
        ZPStoreReviewHelper::showReviewIfNeeded();
        EXPECT_EQ(saved(ZPStoreReviewHelper::kTimesReviewedKey), c.expectedTimes);
        EXPECT_EQ(saved(ZPStoreReviewHelper::kLastVersionKey), version);
    }
}

TEST_F(StoreReviewHelperTest, YesAsksForAReviewAndNoOffersFeedback)
{
    ZPStoreReviewHelper::reviewQuestionAnswered(1);
    frames(5);
    EXPECT_TRUE(shown("ZPAskForAppReviewScreen"));
    EXPECT_FALSE(shown("ZPInputScreen"));

    // Clears the first half's screens, or the review screen would still be up when its absence is
    // checked below.
    ZPScreen::hideAll();
    frames(5);
    // One short of the asking count, so the single call below is the fifth.
    ZPEnvironmentManager::sharedManager()->setData(4, ZPStoreReviewHelper::kTimesReviewedKey, 2);
    // The version has to match the running one; otherwise the count would restart at 1 and no
    // popup would appear.
    ZPEnvironmentManager::sharedManager()->setData(ZPSystem::getMinorVersion(), ZPStoreReviewHelper::kLastVersionKey, 2);
    ZPStoreReviewHelper::showReviewIfNeeded();
    press(0);
    EXPECT_EQ(popupTitle(), "HOW CAN WE IMPROVE?");
    EXPECT_FALSE(shown("ZPAskForAppReviewScreen"));
    press(2);
    EXPECT_TRUE(shown("ZPInputScreen"));
}

TEST_F(StoreReviewHelperTest, FeedbackOfFiveBytesIsPostedWithTheProfileID)
{
    zptest::TestHttpsServer server;
    // The client must accept the test server's certificate before the first post goes out.
    ZPNetworkThread::setCAFile(server.caFile());
    server.setReply("/formResponse", {});

    // Without the endpoint setting nothing goes out.
    EXPECT_TRUE(ZPStoreReviewHelper::feedbackAnswered(1, {"Great game"}));
    ZPEnvironmentManager::sharedManager()->setData(server.url("/formResponse"), ZPStoreReviewHelper::kFeedbackEndpointKey,
                                                   ZPEnvironmentManagerDataLevel::Temporary);
    // Four bytes, one under the limit. The result is true whether or not anything is sent, so only
    // the server's request count tells the cases apart.
    EXPECT_TRUE(ZPStoreReviewHelper::feedbackAnswered(1, {"Good"}));
    EXPECT_TRUE(ZPStoreReviewHelper::feedbackAnswered(1, {""}));
    // Long enough to send, but answer 0 holds it back.
    EXPECT_TRUE(ZPStoreReviewHelper::feedbackAnswered(0, {"Cancelled text"}));
    EXPECT_TRUE(ZPStoreReviewHelper::feedbackAnswered(1, {"Great"}));
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return server.requestCount() >= 1; }));
    // Extra time for a post that should not have gone out to arrive, so that the exact count below
    // means something.
    zptest::pumpMainThreadFor(100ms);
    ASSERT_EQ(server.requestCount(), 1u);
    const auto form = zptest::TestHttpsServer::parseForm(server.requests()[0].body);
    EXPECT_EQ(form.at("entry.1047708314"), ZPPlatform::getVersionString());
    EXPECT_EQ(form.at("entry.1758943470"), ZPIdentityManager::sharedManager()->profileID());
    EXPECT_EQ(form.at("entry.1420749711"), "Great");
}

}  // namespace store_review_test
