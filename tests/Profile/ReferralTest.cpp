// Referrals against the loopback game server: the automatic offer's gates and pass count (on a
// platform that is not "apple", through the test override), the 3-day window for entering a
// code, the referral screen's marks and code, the shared link and sending a code.

#include "ProfileBoardsKit.h"

#include "Common/KaloConstants.h"
#include "Foundation/ZPString.h"
#include "Platform/Host/HostServices.h"
#include "Platform/Host/HostShell.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"
#include "Profile/KaloReferralHelper.h"
#include "Profile/ReferralScreen.h"

namespace referral_test {

using profile_boards_kit::json;

// SetUp puts the player where nothing but the pass count can hold back the offer: not on "apple",
// not subscribed, nobody referred. Each test then changes the values it is about.
class Referrals : public profile_boards_kit::ProfileScreensScene {
protected:
    void SetUp() override
    {
        ProfileScreensScene::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        loadSocialConfiguration();
        KaloReferralHelper::setPlatformStringForTesting(std::string("linux"));
        user()->isSubscribed = false;
        user()->referralCount = 0;
        user()->wasReferred = false;
    }

    void TearDown() override
    {
        // The override lives in the helper and not in the fixture, so it must be lifted or it
        // would reach later tests in the same process.
        KaloReferralHelper::setPlatformStringForTesting(std::nullopt);
        zhost::services().shareSheet.reset();
        ProfileScreensScene::TearDown();
    }

    static ZPEnvironmentManager* settings() { return ZPEnvironmentManager::sharedManager(); }

    // Can be called whether or not the screen is up, so passFrom can end each pass the same way.
    void hideReferral()
    {
        if (shown("ReferralScreen"))
            ReferralScreen::screen()->hide();
        settle();
    }

    // One automatic pass from a stored count; whether it showed the screen.
    bool passFrom(const json& stored)
    {
        settings()->setData(stored, KaloReferralHelper::kViewedCountKey, 2);
        KaloReferralHelper::showReferralWindowIfNeeded();
        // Waits up to five seconds for the spinner's open requests to reach zero, then settles, so
        // that the screen has had its chance to appear before it is looked for.
        zptest::pumpMainThreadUntil([] { return ZPQuickSpinnerScreen::screen()->requestCount == 0; },
                                    std::chrono::milliseconds(5000));
        settle();
        // Noted before hideReferral takes the screen away again.
        const bool wasShown = shown("ReferralScreen");
        hideReferral();
        return wasShown;
    }
};

TEST_F(Referrals, TheOfferShowsAtTheFirstSixPassesThenEveryThird)
{
    for (int count : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
        SCOPED_TRACE(count);
        // Counts 0 to 5 show the screen by the first half; after that 6 and 9 do by the second,
        // while 7, 8, 10 and 11 do not.
        const bool expected = count < 6 || count % 3 == 0;
        EXPECT_EQ(passFrom(count), expected);
        // The count goes up by one whether or not the screen was shown; otherwise a pass at 7
        // would stay at 7 and the offer would not return. The default of -1 tells a missing key
        // from a stored number.
        EXPECT_EQ(settings()->getValueForKey<int>(KaloReferralHelper::kViewedCountKey, -1), count + 1);
        EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    }
    // "" is what a missing key reads as: the first pass.
    settings()->removeAllDataForKey(KaloReferralHelper::kViewedCountKey);
    KaloReferralHelper::showReferralWindowIfNeeded();
    EXPECT_EQ(settings()->getValueForKey<int>(KaloReferralHelper::kViewedCountKey, -1), 1);
    hideReferral();
}

TEST_F(Referrals, TheGatesBeforeTheCountLeaveItUnchanged)
{
    struct Case {
        const char* platform;
        bool subscribed;
        int referred;
        bool offered;
    };
    // The first four cases each close one gate. Four referred players still get the offer and five
    // do not, which fixes the limit between them.
    for (const Case& c : {Case{"apple", false, 0, false}, Case{"linux", true, 0, false}, Case{"linux", false, 5, false},
                          Case{"linux", false, 9, false}, Case{"linux", false, 4, true}}) {
        SCOPED_TRACE(std::string(c.platform) + " " + std::to_string(c.subscribed) + " " + std::to_string(c.referred));
        KaloReferralHelper::setPlatformStringForTesting(std::string(c.platform));
        user()->isSubscribed = c.subscribed;
        user()->referralCount = c.referred;
        // A stored count of 2 would show the screen by itself, so a missing offer is the work of
        // the gate.
        EXPECT_EQ(passFrom(2), c.offered);
        EXPECT_EQ(settings()->getValueForKey<int>(KaloReferralHelper::kViewedCountKey, -1), c.offered ? 3 : 2);
    }
}

TEST_F(Referrals, ACodeMayBeEnteredForThreeDaysAfterTheInstall)
{
    const long long now = ZPSimpleTimer::GetCurrentTime();
    struct Case {
        std::string stored;
        bool referred;
        bool allowed;
    };
    // 259200 seconds are three days. The first case has five seconds left, so a slow run does not
    // push it over the limit; the third is already six seconds past it. A missing date, text and a
    // fraction are refused, and so is a fresh install whose player was already referred.
    for (const Case& c : {Case{std::to_string(now - 259200 + 5), false, true}, Case{std::to_string(now), false, true},
                          Case{std::to_string(now - 259201 - 5), false, false}, Case{"", false, false},
                          Case{"soon", false, false}, Case{"12.5", false, false},
                          Case{std::to_string(now), true, false}}) {
        SCOPED_TRACE(c.stored + (c.referred ? " referred" : ""));
        // The empty string in the table means no stored date at all, so the key is erased rather
        // than written.
        if (c.stored.empty())
            ZPPlatform::deepStoreEraseKey(KaloReferralHelper::kInstallDateKey);
        else
            ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue(KaloReferralHelper::kInstallDateKey, c.stored));
        user()->wasReferred = c.referred;
        EXPECT_EQ(KaloReferralHelper::canEnterReferralCode(), c.allowed);
    }
}

TEST_F(Referrals, TheScreenMarksReferredPlayersAndSharesTheLowerCaseLink)
{
    // This share sheet lets the test read the shared content back from the journal's "share"
    // events.
    zhost::services().shareSheet = std::make_shared<zhost::HostShell>(zhost::HostShell::Config{false, false, "", {}});
    settings()->setData(std::string("https://kalovex.test/"), KaloWebsite::kGameWebsiteBaseKey, 3);
    std::string id = ZPIdentityManager::sharedManager()->profileID();
    // Two copies, because the conversions change their argument in place.
    std::string upper = id, lower = id;
    ZPString::toUppercase(upper);
    ZPString::toLowercase(lower);
    // There are five marks: with 3 referred the first three show, and with 7 all five do, the
    // surplus having no mark of its own.
    for (int referred : {3, 7}) {
        SCOPED_TRACE(referred);
        user()->referralCount = referred;
        KaloReferralHelper::showReferralWindow();
        zptest::pumpMainThreadUntil([] { return ZPQuickSpinnerScreen::screen()->requestCount == 0; },
                                    std::chrono::milliseconds(5000));
        settle();
        ASSERT_TRUE(shown("ReferralScreen"));
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(ReferralScreen::screen()->nodeNamed("Ref" + std::to_string(i) + "Check", true, nullptr)->getRenderEnabled(),
                      i <= referred) << i;
        // The screen shows the code in upper case, while the link checked below carries the same
        // ID in lower case.
        EXPECT_EQ(ReferralScreen::screen()->typedNodeNamed<NodeTextLabel>("MyRef", "test", true)->getText(), upper);
        hideReferral();
    }
    // The loop closed the screen each time, so it is opened once more for its buttons.
    KaloReferralHelper::showReferralWindow();
    zptest::pumpMainThreadUntil([] { return ZPQuickSpinnerScreen::screen()->requestCount == 0; },
                                std::chrono::milliseconds(5000));
    settle();
    EXPECT_TRUE(ReferralScreen::screen()->handleNodeActivity("shareRefCodeButtonTapped", nullptr, NodeActivityData()));
    const std::vector<json> shared = services.journal->events("share");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_NE(shared.back().dump().find("https://kalovex.test/invite.htm?u=" + lower), std::string::npos)
        << shared.back().dump();
    // The help tap returns false and still opens the text viewer, so the return value does not
    // tell whether anything happened.
    EXPECT_FALSE(ReferralScreen::screen()->handleNodeActivity("helpButtonTapped", nullptr, NodeActivityData()));
    settle();
    EXPECT_TRUE(shown("ZPTextViewerScreen"));
    // Removes the base address from the same level 3 it was written to.
    settings()->removeDataForKey(KaloWebsite::kGameWebsiteBaseKey, 3);
}

TEST_F(Referrals, SendingACodeShowsOnlyAFailure)
{
    KaloReferralHelper::setReferrer("KALOFRIEND");
    // The spinner is raised within the call itself, before the server has answered.
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 1);
    ASSERT_TRUE(waitForServer());
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    // An accepted code ends in silence: the spinner goes down and no message box appears.
    EXPECT_TRUE(messageBoxTitles().empty());
    ASSERT_EQ(commandsNamed("EnterReferralCode").size(), 1u);
    EXPECT_EQ(commandsNamed("EnterReferralCode")[0].value("code", ""), "KALOFRIEND");
    KaloReferralHelper::setReferrer("NOSUCHCODE");
    ASSERT_TRUE(waitForServer());
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    // The list holds one title after both codes, so it is the refused one that produced it.
    EXPECT_EQ(messageBoxTitles(), (std::vector<std::string>{"Error"}));
}

}  // namespace referral_test
