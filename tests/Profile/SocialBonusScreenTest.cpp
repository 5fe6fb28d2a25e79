// The incentive popup over its bundled layouts with the loopback server's configuration (clan
// rewards from 500 CP: 10, 10 and 20 rubies; trade rewards 5, 5 and 10; no trading minimum):
// which incentive is active and which layout a showing loads, what each layout is filled with,
// the showing gap and its count, and where the clan button leads.

#include "ProfileBoardsKit.h"

#include <set>

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Profile/SocialBonusScreen.h"
#include "Widgets/NodeButton.h"

namespace social_bonus_test {

using profile_boards_kit::json;

SocialBonusScreen* bonus() { return SocialBonusScreen::screen(); }

// Each test sets the player's progress, lets the popup decide for itself whether to show, and then
// reads the loaded layout and its nodes.
class SocialBonus : public profile_boards_kit::ProfileScreensScene {
protected:
    void SetUp() override
    {
        ProfileScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        loadSocialConfiguration();
        forgetShowings();
    }

    static ZPEnvironmentManager* settings() { return ZPEnvironmentManager::sharedManager(); }

    // The time and the number of showings are stored under separate keys. Both go, so the next
    // check treats the popup as not shown before.
    static void forgetShowings()
    {
        settings()->removeAllDataForKey(SocialBonusScreen::kShownTimeKey);
        settings()->removeAllDataForKey(SocialBonusScreen::kShownCountKey);
    }

    // These three values decide which incentive is active: points and clanPayStage for the clan's,
    // tradeCount for the trade's.
    void player(int points, int tradeCount, int clanPayStage)
    {
        user()->points = points;
        user()->tradeCount = tradeCount;
        user()->clanPayStage = clanPayStage;
    }

    // Shows the popup when due; the layout it loaded, or "" when it showed nothing.
    std::string showing()
    {
        // Asks through the popup's own check, so a gap that has not yet passed gives "" just as a
        // missing incentive does.
        if (!SocialBonusScreen::showIfNeeded())
            return "";
        settle();
        EXPECT_TRUE(shown("SocialBonusScreen"));
        // Several layouts serve the one screen, so the loaded resource's ID is what tells them
        // apart.
        return bonus()->baseResourceInfo->getBaseResourceID();
    }

    void close()
    {
        if (shown("SocialBonusScreen"))
            bonus()->hide();
        settle();
    }

    std::string text(const std::string& name)
    {
        auto label = bonus()->typedNodeNamed<NodeTextLabel>(name, "test", true);
        // "?" marks a missing label, which keeps it distinct from a label that is there but empty,
        // as the rewards of finished steps are.
        return label ? label->getText() : "?";
    }
    bool rendered(const std::string& name) { return bonus()->nodeNamed(name, true, nullptr)->getRenderEnabled(); }
};

TEST_F(SocialBonus, ThePlayersProgressPicksTheIncentiveAndTheLayout)
{
    // Any of the joining layouts is accepted, so the test does not depend on which one a showing
    // picks.
    const std::set<std::string> joining(std::begin(SocialBonusScreen::kClanJoiningLayouts),
                                        std::end(SocialBonusScreen::kClanJoiningLayouts));
    struct Case {
        int points, trades, stage;
        bool trade, clan;
        const char* layout;  // "joining" for any of the three
    };
    // At stage 0, 250 points bring a joining layout and 600 the clan layout. At 600/1/2 both
    // incentives are active and the clan's is the one shown. 300 points at stage 1 bring nothing,
    // nor does 9000 with three trades and stage 3, where both are finished.
    for (const Case& c : {Case{250, 3, 0, false, true, "joining"}, Case{600, 3, 0, false, true, SocialBonusScreen::kClanLayout},
                          Case{600, 1, 2, true, true, SocialBonusScreen::kClanLayout}, Case{300, 3, 1, false, false, ""},
                          Case{150, 3, 0, false, false, ""}, Case{100, 1, 3, true, false, SocialBonusScreen::kTradeLayout},
                          Case{9000, 3, 3, false, false, ""}}) {
        SCOPED_TRACE(std::to_string(c.points) + "/" + std::to_string(c.trades) + "/" + std::to_string(c.stage));
        // Without this the showing of one case would start the gap and could hold back the next.
        forgetShowings();
        player(c.points, c.trades, c.stage);
        EXPECT_EQ(SocialBonusScreen::isTradeIncentiveActive(), c.trade);
        EXPECT_EQ(SocialBonusScreen::isClanIncentiveActive(), c.clan);
        const std::string layout = showing();
        // Made a string first, because comparing two char pointers would compare addresses and not
        // text.
        if (std::string(c.layout) == "joining")
            EXPECT_EQ(joining.count(layout), 1u) << layout;
        else
            EXPECT_EQ(layout, c.layout);
        // A call that shows nothing must not count as a showing.
        EXPECT_EQ(settings()->getValueForKey<int>(SocialBonusScreen::kShownCountKey, 0), layout.empty() ? 0 : 1);
        close();
    }
}

TEST_F(SocialBonus, TheClanPopupShowsEachStepAndTheButtonLeadsOn)
{
    struct Case {
        int stage;
        std::vector<std::string> rewards;
        const char* button;
    };
    // The stage is the number of steps done, and a finished step has its reward text cleared: at
    // stage 1 the first is empty while "+10" and "+20" remain.
    for (const Case& c : {Case{0, {"+10", "+10", "+20"}, "JOIN CLAN"}, Case{1, {"", "+10", "+20"}, "SEND CHAT"},
                          Case{2, {"", "", "+20"}, "CLAIM SET"}}) {
        SCOPED_TRACE(c.stage);
        forgetShowings();
        player(600, 3, c.stage);
        ASSERT_EQ(showing(), SocialBonusScreen::kClanLayout);
        for (int n = 1; n <= 3; ++n) {
            const std::string step = std::to_string(n);
            EXPECT_EQ(text("Reward" + step), c.rewards[static_cast<size_t>(n - 1)]) << n;
            // Steps are numbered from 1 and the stage counts from 0. At stage 1 step 1 has its
            // check mark and steps 2 and 3 still have their ruby, never both on one step.
            EXPECT_EQ(rendered("Check" + step), n - 1 < c.stage) << n;
            EXPECT_EQ(rendered("RubyBullet" + step), n - 1 >= c.stage) << n;
        }
        EXPECT_EQ(bonus()->typedNodeNamed<NodeButton>("JoinClanButton", "test", true)->getText(), c.button);
        close();
    }
    // From the claim step the clan button opens the collection challenges.
    forgetShowings();
    // Stage 2 is set up again because the loop closed its popup, and the button's target depends
    // on the stage.
    player(600, 3, 2);
    ASSERT_EQ(showing(), SocialBonusScreen::kClanLayout);
    EXPECT_TRUE(bonus()->handleNodeActivity("clanActionTapped", nullptr, NodeActivityData()));
    settle();
    EXPECT_TRUE(shown("ChallengesPopupScreen"));
    EXPECT_FALSE(shown("SocialBonusScreen"));
}

TEST_F(SocialBonus, TheTradePopupShowsRewardsAndChecksForTradesDone)
{
    // Too few points and a finished clan stage leave the trade incentive alone, with one trade
    // done.
    player(100, 1, 3);
    ASSERT_EQ(showing(), SocialBonusScreen::kTradeLayout);
    EXPECT_EQ((std::vector<std::string>{text("RubiesLabel1"), text("RubiesLabel2"), text("RubiesLabel3")}),
              (std::vector<std::string>{"5", "5", "10"}));
    // One trade ticks the first mark only; the rewards stay readable on all three steps, unlike in
    // the clan popup.
    EXPECT_TRUE(rendered("CheckMark1"));
    EXPECT_FALSE(rendered("CheckMark2"));
    EXPECT_FALSE(rendered("CheckMark3"));
    EXPECT_TRUE(bonus()->handleNodeActivity("tradeScreenTapped", nullptr, NodeActivityData()));
    settle();
    EXPECT_TRUE(shown("TradeCardScreen"));
    EXPECT_FALSE(shown("SocialBonusScreen"));
    // An activity the screen does not know is reported as not handled.
    EXPECT_FALSE(bonus()->handleNodeActivity("other", nullptr, NodeActivityData()));
}

TEST_F(SocialBonus, TheGapGrowsWithTheNumberOfShowings)
{
    player(100, 1, 3);
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
    struct Case {
        json count;
        json secondsAgo;
        bool due;
    };
    // Each pair of times encloses a gap: between 40 and 50 seconds after one showing, between 2.7
    // and 2.9 days after thirteen. After fourteen it lies between 1.9 and 2.1 days, shorter than
    // after thirteen, so the gap does not grow without end. A count or time stored as text makes
    // the popup due at once.
    for (const Case& c : {Case{1, 40, false}, Case{1, 50, true}, Case{13, 2.7 * 86400, false}, Case{13, 2.9 * 86400, true},
                          Case{14, 2.1 * 86400, true}, Case{14, 1.9 * 86400, false}, Case{-3, 1.9 * 86400, false},
                          Case{"", 1, true}, Case{"3", 1, true}, Case{4, "now", true}}) {
        SCOPED_TRACE(c.count.dump() + " " + c.secondsAgo.dump());
        settings()->setData(c.count, SocialBonusScreen::kShownCountKey, 2);
        // A number is turned into a time that many seconds before now; text is stored as it
        // stands, to test an unreadable time.
        settings()->setData(c.secondsAgo.is_number() ? json(now - c.secondsAgo.get<double>()) : c.secondsAgo,
                            SocialBonusScreen::kShownTimeKey, 2);
        EXPECT_EQ(SocialBonusScreen::isShowIntervalElapsed(), c.due);
    }
    // A showing counts on from the stored number and stamps the time.
    settings()->setData(json(4), SocialBonusScreen::kShownCountKey, 2);
    // One day is long enough after four showings, so the popup is due and the count can go from 4
    // to 5.
    settings()->setData(json(now - 86400), SocialBonusScreen::kShownTimeKey, 2);
    ASSERT_EQ(showing(), SocialBonusScreen::kTradeLayout);
    EXPECT_EQ(settings()->getValueForKey<int>(SocialBonusScreen::kShownCountKey, 0), 5);
    // The time is compared with a five-second tolerance because now was read before the cases ran.
    EXPECT_NEAR(settings()->getValueForKey<double>(SocialBonusScreen::kShownTimeKey, 0), now, 5.0);
    close();
    // The incentive is still active here, so it is the fresh time stamp that holds the popup back.
    EXPECT_EQ(showing(), "") << "the gap after five showings is 12 hours";
}

}  // namespace social_bonus_test
