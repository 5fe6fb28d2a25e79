// The range lobby as the player sees it in the default window (1792 x 828), drawn by real GLES2
// on Mesa over the bundled layout: the two panels stay their own size (not blown up over the
// screen), the chosen gun's picture is drawn in its own colours over its panel, and each
// level's picture lies inside its row of the level list.

#include "RangeLobbyKit.h"

#include "LabelSight.h"
#include "LayoutSight.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

namespace range_lobby_sight_test {

class RangeLobbySightTest : public range_lobby_kit::RangeLobbyFixture {
protected:
    RangeLobbySightTest()
    {
        surfaceWidth = 1792;
        surfaceHeight = 828;
    }
};

}  // namespace range_lobby_sight_test

using namespace range_lobby_sight_test;

TEST_F(RangeLobbySightTest, TheGunShowsOnItsPanelAndEachLevelPictureStaysInItsRow)
{
    openLobby(false);
    ASSERT_TRUE(zptest::picturesArrive(*lobby->nodeController->getRootNode(), [&] { frame(); }));
    const auto loadoutBack = node(*lobby, "LoadoutBack");
    const auto reticleBack = node(*lobby, "ReticleBack");
    const auto gun = node(*lobby, "PlayerLoadout");
    const auto list = node(*lobby, "LevelSelect");
    ASSERT_TRUE(loadoutBack && reticleBack && gun && list);

    // Each panel holds what lies on it and stays clear of the level list and of the other panel.
    const zcore::Rect loadoutRect = loadoutBack->getRenderBoundingRect();
    const zcore::Rect reticleRect = reticleBack->getRenderBoundingRect();
    for (const char* name : {"GunLabel", "PlayerLoadout", "ChangeGunButton"})
        EXPECT_TRUE(zptest::rectInside(node(*lobby, name)->getRenderBoundingRect(), loadoutRect)) << name;
    for (const char* name : {"ReticleLabel", "PlayerReticle", "ChangeReticleButton"})
        EXPECT_TRUE(zptest::rectInside(node(*lobby, name)->getRenderBoundingRect(), reticleRect)) << name;
    for (const zcore::Rect& panel : {loadoutRect, reticleRect})
        for (const char* name : {"LevelSelect", "LevelOverviewTitle", "PracticeButton", "FindMatchButton"})
            EXPECT_FALSE(zptest::rectsOverlap(panel, node(*lobby, name)->getRenderBoundingRect())) << name;
    EXPECT_FALSE(zptest::rectsOverlap(loadoutRect, reticleRect));

    // The gun's picture is drawn plainly: most of its box changes when it is switched off (a
    // picture under a near-opaque panel changes nothing).
    const zptest::LabelSight sight = zptest::labelSight(*gun, [&] { frame(0.0); }, surfaceWidth, surfaceHeight);
    EXPECT_GT(sight.changed, 2000) << "the gun's picture is a ghost";
    EXPECT_GE(sight.width(), 120);

    // Every level's picture lies inside its own row, and the rows do not overlap.
    const std::vector<std::shared_ptr<NodeBase>> rows = lobby->allNodesNamed("LevelSelectBox");
    const std::vector<std::shared_ptr<NodeBase>> pictures = lobby->allNodesNamed("LevelImage");
    ASSERT_GE(rows.size(), 2u);
    ASSERT_EQ(rows.size(), pictures.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const zcore::Rect row = rows[i]->getRenderBoundingRect();
        const zcore::Rect picture = pictures[i]->getRenderBoundingRect();
        EXPECT_GT(picture.size.height, 0.5f * row.size.height);
        EXPECT_TRUE(zptest::rectInside(picture, row));
        if (i > 0) {
            EXPECT_FALSE(zptest::rectsOverlap(picture, rows[i - 1]->getRenderBoundingRect()));
        }
    }
}
