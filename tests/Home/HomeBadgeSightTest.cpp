// The home screen's badge counts as the player sees them in the default window (1792 x 828),
// drawn by real GLES2 on Mesa over the bundled layout: each count shows on its red badge, at
// least 12 px high, and stays within the badge's disc.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "HomeScreenKit.h"
#include "LabelSight.h"
#include "Widgets/ZPScrollMotion.h"

namespace home_badge_sight_test {

class HomeBadgeSightTest : public zptest::home::HomeScreenFixture {
protected:
    HomeBadgeSightTest()
    {
        surfaceWidth = 1792;
        surfaceHeight = 828;
    }
};

}  // namespace home_badge_sight_test

using namespace home_badge_sight_test;

TEST_F(HomeBadgeSightTest, EveryCountShowsOnItsBadgeAtLeast12PxHigh)
{
    HomeLinks& links = HomeScreenV2::links();
    links.countUnreadNews = [] { return 3; };
    links.countTradesAwaitingPlayer = [] { return 12; };
    links.countAllMerges = [](int, int) { return 7; };
    links.completedTaskCount = [] { return 4; };
    links.claimableRewardCount = [] { return 5; };
    links.countClaimableSetRewards = [] { return 6; };
    links.clanBadgeCount = [] { return 88; };
    HomeScreenV2* home = showHome();
    home->refreshNewsBadge();
    home->refreshTradeBadge();
    home->refreshMergeBadge();
    home->refreshChallengeBadges();
    home->refreshClanBadge();
    frames(2);

    for (const char* badgeName :
         {"NewsBadge", "TradeBadge", "MergeBadge", "GoldPassBadge", "ChallengesBadge", "ClanBadge"}) {
        SCOPED_TRACE(badgeName);
        const std::shared_ptr<NodeBase> badge = home->nodeNamed(badgeName, false, nullptr);
        const std::shared_ptr<NodeBase> count = home->nodeNamed(std::string(badgeName) + "Text", false, nullptr);
        ASSERT_TRUE(badge && count);
        ASSERT_EQ(badge->getTransformation().offset.x, 0.0f) << "shown";
        const zptest::LabelSight sight = zptest::labelSight(
            *count, [&] { frame(0.0); }, surfaceWidth, surfaceHeight);
        EXPECT_GT(sight.changed, 0) << "the count does not show";
        EXPECT_GE(sight.height(), 12);
        // The disc, in surface pixels from the top: the count lies inside it.
        const zcore::Rect disc = ZPScrollMotion::worldToHardwarePixels(*badge, badge->getRenderBoundingRect());
        const float top = static_cast<float>(surfaceHeight) - (disc.origin.y + disc.size.height);
        EXPECT_GE(static_cast<float>(sight.left), disc.origin.x);
        EXPECT_LE(static_cast<float>(sight.right), disc.origin.x + disc.size.width);
        EXPECT_GE(static_cast<float>(sight.top), top);
        EXPECT_LE(static_cast<float>(sight.bottom), top + disc.size.height);
    }
}
