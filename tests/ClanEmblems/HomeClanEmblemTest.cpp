#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Clans/ClanAreaSetup.h"
#include "ClanEmblems/ClanEmblemsSetup.h"
#include "EmblemScreensKit.h"
#include "Home/HomeLinksSetup.h"
#include "Home/HomeScreenV2.h"
#include "Widgets/NodeTextLabel.h"

namespace home_clan_emblem_test {

using Keys = std::vector<std::string>;
using nlohmann::json;

// The home screen over its bundled layout, wired to the clan manager by the clan area's set-up,
// with the loopback server's emblem components in the store.
class HomeClanEmblemTest : public zptest::emblems::EmblemScreensFixture {
protected:
    void SetUp() override
    {
        EmblemScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        ClanAreaSetup::install();
        ClanEmblemsSetup::install();
        HomeLinksSetup::install();
        fetchOwnership();
    }

    void TearDown() override
    {
        HomeScreenV2::links() = HomeLinks();
        EmblemScreensFixture::TearDown();
    }

    HomeScreenV2* showHome()
    {
        HomeScreenV2* home = HomeScreenV2::screen();
        home->show();
        settle();
        return home;
    }

    static std::string clanLabel(HomeScreenV2& home)
    {
        auto label = home.typedNodeNamed<NodeTextLabel>("ClanLabel", "test");
        return label ? label->getText() : "<no ClanLabel>";
    }

    // The clan button's rectangle on the screen holds the emblem's whole rectangle.
    static void expectInsideClanButton(HomeScreenV2& home, const NodeEmblem& emblem)
    {
        std::shared_ptr<NodeBase> button = home.nodeNamed("ClanButton", false, nullptr);
        ASSERT_NE(button, nullptr);
        const zcore::Rect outer = button->getRenderBoundingRect();
        const zcore::Mat4& world = emblem.getTransformation().worldMatrix;
        const zcore::Size size = emblem.getSpriteSize();
        const float halfWidth = size.width * std::hypot(world.m[0], world.m[1]) / 2.0f;
        const float halfHeight = size.height * std::hypot(world.m[4], world.m[5]) / 2.0f;
        EXPECT_GT(halfWidth, 10.0f) << "the emblem has a size of its own";
        EXPECT_GE(world.m[12] - halfWidth, outer.origin.x);
        EXPECT_LE(world.m[12] + halfWidth, outer.origin.x + outer.size.width);
        EXPECT_GE(world.m[13] - halfHeight, outer.origin.y);
        EXPECT_LE(world.m[13] + halfHeight, outer.origin.y + outer.size.height);
    }
};

// A player in a clan sees the clan's name on the home screen's clan button and, beside it, the
// clan's emblem: each layer's picture drawn over the button, the icon over the backing.
TEST_F(HomeClanEmblemTest, AClanMemberSeesTheClansEmblemOnTheClanButton)
{
    json update = nightOwls(0);
    update["Clan"]["emblem"] = {"Backing_Round_0", "Icon_Star_1"};
    joinClan(0, update);
    if (HasFatalFailure())
        return;
    HomeScreenV2* home = showHome();
    EXPECT_EQ(clanLabel(*home), "NIGHT OWLS");
    std::shared_ptr<NodeEmblem> emblem = home->typedNodeNamed<NodeEmblem>("Emblem", "test");
    ASSERT_NE(emblem, nullptr) << "the clan button's emblem is an emblem node";
    EXPECT_EQ(emblem->getLayerKeys(), (Keys{"Backing_Round_0", "Icon_Star_1"}));
    ASSERT_EQ(emblem->getLayerNodes().size(), 2u);
    expectInsideClanButton(*home, *emblem);
    settleEmblems(*home);
    ASSERT_EQ(emblem->getFlipState(), NodeEmblem::FlipIdle);
    const std::string checked = expectLayersDrawn(*home, *emblem);
    EXPECT_NE(checked.find("Backing_Round_0 at ("), std::string::npos) << checked;
    EXPECT_NE(checked.find("Icon_Star_1 at ("), std::string::npos) << checked;

    // A new emblem from the clan service replaces the shown one while the screen is up.
    update["Clan"]["emblem"] = {"Backing_Shield_0", "Border_Ring_0"};
    serve(update);
    EXPECT_EQ(emblem->getLayerKeys(), (Keys{"Backing_Shield_0", "Border_Ring_0"}));
    settleEmblems(*home);
    const std::string again = expectLayersDrawn(*home, *emblem);
    EXPECT_NE(again.find("Backing_Shield_0 at ("), std::string::npos) << again;
}

// Without a clan the button invites the player and its emblem is the rainbow backing alone.
TEST_F(HomeClanEmblemTest, APlayerWithoutAClanIsInvitedWithTheRainbowBacking)
{
    ASSERT_EQ(manager()->clan, nullptr);
    HomeScreenV2* home = showHome();
    EXPECT_EQ(clanLabel(*home), "JOIN A CLAN");
    std::shared_ptr<NodeEmblem> emblem = home->typedNodeNamed<NodeEmblem>("Emblem", "test");
    ASSERT_NE(emblem, nullptr);
    EXPECT_EQ(emblem->getLayerKeys(), Keys{"Backing_Rainbow_0"});
    expectInsideClanButton(*home, *emblem);
}

// A layout whose "Emblem" is a plain node shows no emblem, and says so once in the log rather
// than doing nothing unseen.
TEST_F(HomeClanEmblemTest, AnEmblemSlotThatIsNoEmblemNodeIsReported)
{
    auto plain = std::make_shared<NodeBase>();
    plain->setName("Emblem");
    testing::internal::CaptureStdout();
    HomeScreenV2::links().setEmblemLayers(plain, Keys{"Backing_Round_0"});
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("\"Emblem\" is not an emblem node"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

}  // namespace home_clan_emblem_test
