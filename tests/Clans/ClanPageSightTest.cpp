// The clan page as the player sees it in the default window (1792 x 828), drawn by real GLES2
// on Mesa over the bundled layout: the header's name and tag, a short one and a long one, and
// its level pieces stay inside the header panel, clear of the member list beside it, and the
// name shows in full, at least 12 px high.

#include "ClanScreensKit.h"

#include "Clans/MyClanScreen.h"
#include "LabelSight.h"
#include "LayoutSight.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/ZPScrollMotion.h"

namespace clan_page_sight_test {

using namespace zptest::clans;

class ClanPageSightTest : public ClanScreensFixture {
protected:
    ClanPageSightTest()
    {
        surfaceWidth = 1792;
        surfaceHeight = 828;
    }

    static MyClanScreen* page() { return MyClanScreen::screen(); }
    std::shared_ptr<NodeBase> node(const std::string& name) { return page()->nodeNamed(name, false, nullptr); }
};

}  // namespace clan_page_sight_test

using namespace clan_page_sight_test;

TEST_F(ClanPageSightTest, TheHeaderStaysInItsPanelClearOfTheMemberList)
{
    for (const char* name : {"Night Owls", "Midnight Marksmen Society"}) {
        SCOPED_TRACE(name);
        ZPScreen::hideAll();
        settle();
        json clan = json::parse(R"({"ID": "redl-0003", "tag": "NOWL", "openness": 0, "minCP": 0, "members": 3,
            "leader": "DemoLantern", "XP": 12500, "roleNames": ["Member", "Officer", "Co-Leader", "Leader"],
            "emblem": ["Backing_Round_0", "Icon_Lantern_0"]})");
        clan["name"] = name;
        MyClanScreen::showWithClanData(
            {{"clan", clan}, {"members", json::parse(R"([{"ID": "DemoLantern", "name": "Ines Harrow", "clanRole": 3}])")}});
        settle();
        frames(10);
        ASSERT_TRUE(shown("MyClanScreen"));
        const auto label = std::dynamic_pointer_cast<NodeTextLabel>(node("ClanNameLabel"));
        ASSERT_TRUE(label);
        ASSERT_EQ(label->getText(), std::string(name) + " [NOWL]");

        const zcore::Rect panel = node("HeaderPanel")->getRenderBoundingRect();
        const zcore::Rect list = node("CollectionViewer2")->getRenderBoundingRect();
        for (const char* piece : {"ClanNameLabel", "LevelIcon", "XPBar", "EndLevelIcon", "StartLevelIcon", "PointsLabel"}) {
            const zcore::Rect r = node(piece)->getRenderBoundingRect();
            EXPECT_TRUE(zptest::rectInside(r, panel)) << piece;
            EXPECT_FALSE(zptest::rectsOverlap(r, list)) << piece;
        }
        const zptest::LabelSight sight = zptest::labelSight(*label, [&] { frame(0.0); }, surfaceWidth, surfaceHeight);
        // Shown to its last glyph (but for the side bearings), not cut by the list drawn over it.
        const zcore::Rect pixels = ZPScrollMotion::worldToHardwarePixels(*label, label->getRenderBoundingRect());
        EXPECT_GE(sight.width(), static_cast<int>(pixels.size.width) - 8);
        EXPECT_GE(sight.height(), 12);
    }
}
