// The profile screen as the player sees it in the default window (1792 x 828), drawn by real
// GLES2 on Mesa over the bundled layout, for a player with a clan, claimed badges (one held
// three times) and unclaimed ones: the medals lie clear of the numbers, their board button and
// the rating stars, the clan box lies clear of the banner and the medals, and every number of
// the left column shows in full.

#include "../Store/StoreScreensKit.h"

#include <string>
#include <vector>

#include "App/KaloLifecycleSetup.h"
#include "Clans/KaloClanManager.h"
#include "LabelSight.h"
#include "LayoutSight.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Profile/ProfileScreen.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/NodeRoot.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/ZPScrollMotion.h"

namespace profile_sight_test {

using namespace store_screens_kit;

class ProfileSightTest : public StoreScreensScene {
protected:
    ProfileSightTest()
    {
        surfaceWidth = 1792;
        surfaceHeight = 828;
    }

    void SetUp() override
    {
        StoreScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        ZPServerCommand::getUserDataWithSuccess([](const json&) {}, [](const json&, const std::string&) {});
        ZPProductCommandQueueBase::sharedManager()->addCommandBatch(
            std::make_shared<ZPServerCommandBatch>(KaloLifecycleSetup::startupCommands(), 3));
        ASSERT_TRUE(waitUntilIdle());
    }
    void TearDown() override
    {
        ProfileScreen::screen()->clearStacks();
        KaloClanManager::sharedManager()->clan.reset();
        StoreScreensScene::TearDown();
    }

    static ProfileScreen* profile() { return ProfileScreen::screen(); }
    std::shared_ptr<NodeBase> node(const std::string& name) { return profile()->nodeNamed(name, false, nullptr); }
};

}  // namespace profile_sight_test

using namespace profile_sight_test;

TEST_F(ProfileSightTest, TheMedalsAndTheClanBoxLieClearOfTheNumbersAndTheBanner)
{
    ProfileScreen::pushUser("me");
    ASSERT_TRUE(waitUntilIdle());
    untilSpinnerGone();
    settle();
    const std::vector<ZPRow> badges = ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(
        "KaloBadge", "priority > -10000 ORDER BY priority DESC");
    ASSERT_GE(badges.size(), 4u);
    json record = profile()->currentUserData;
    record["badges"] = {{badges[0]["key"], 3}, {badges[1]["key"], 1}};
    record["points"] = 2000;
    record["clanData"] = {{"name", "Night Owls"}, {"tag", "NOWL"}, {"members", 3}, {"emblem", json::array()}, {"XP", 12500}};
    profile()->fillOtherUserProfile(record);
    ASSERT_TRUE(zptest::picturesArrive(*profile()->nodeController->getRootNode(), [&] { frame(); }));
    ASSERT_EQ(textNamed(profile(), "CPLabel"), "2,000");

    // The left column of numbers with its board button and rating stars.
    std::vector<std::string> column = {"SkillLabelTitle", "SkillLabel", "TradesNumberTitle", "TradesNumber",
                                       "AllStarsAmountLabelTitle", "AllStarsAmountLabel", "StarsIcon1",
                                       "MonthlyStarsAmountLabelTitle", "MonthlyStarsAmountLabel", "StarsIcon2",
                                       "CPLabelTitle", "CPLabel", "CPChartButton", "FairTitle", "PoliteTitle"};
    for (int i = 1; i <= 5; ++i) {
        column.push_back("FStar" + std::to_string(i));
        column.push_back("PStar" + std::to_string(i));
    }
    std::vector<std::string> clear = column;
    for (const char* name : {"ClanBox", "Banner", "BadgesTitle"})
        clear.emplace_back(name);

    // Every medal, claimed or not, and the list's scroll marker lie inside the list and clear of
    // all of those.
    const zcore::Rect list = node("BadgeCollectionViewer")->getRenderBoundingRect();
    std::vector<std::shared_ptr<NodeBase>> pieces = profile()->allNodesNamed("Badge1");
    ASSERT_EQ(pieces.size(), 2u);
    for (const auto& piece : profile()->allNodesNamed("UncollectedBadge"))
        pieces.push_back(piece);
    ASSERT_EQ(pieces.size(), badges.size());
    if (const auto marker = node("Scroll"))
        pieces.push_back(marker);
    for (const auto& piece : pieces) {
        const zcore::Rect r = piece->getRenderBoundingRect();
        SCOPED_TRACE(piece->getName() + " at " + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y));
        EXPECT_GE(r.origin.x, list.origin.x - 0.5f);
        EXPECT_LE(r.origin.x + r.size.width, list.origin.x + list.size.width + 0.5f);
        for (const std::string& name : clear)
            EXPECT_FALSE(zptest::rectsOverlap(r, node(name)->getRenderBoundingRect())) << name;
    }

    // The clan box lies below the banner and right of the column.
    const zcore::Rect clanBox = node("ClanBox")->getRenderBoundingRect();
    EXPECT_FALSE(zptest::rectsOverlap(clanBox, node("Banner")->getRenderBoundingRect()));
    for (const std::string& name : column)
        EXPECT_FALSE(zptest::rectsOverlap(clanBox, node(name)->getRenderBoundingRect())) << name;

    // Each number of the column shows to its last digit: its glyphs span the label's width, but
    // for the side bearings of its first and last glyph.
    for (const char* name : {"SkillLabel", "TradesNumber", "AllStarsAmountLabel", "MonthlyStarsAmountLabel", "CPLabel"}) {
        SCOPED_TRACE(name);
        const std::shared_ptr<NodeBase> label = node(name);
        const zcore::Rect pixels = ZPScrollMotion::worldToHardwarePixels(*label, label->getRenderBoundingRect());
        const zptest::LabelSight sight = zptest::labelSight(*label, [&] { frame(0.0); }, surfaceWidth, surfaceHeight);
        EXPECT_GE(sight.width(), static_cast<int>(pixels.size.width) - 8);
        EXPECT_GE(sight.height(), 12);
    }
}
