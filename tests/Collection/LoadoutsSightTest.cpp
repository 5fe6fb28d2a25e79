// The loadouts list as the player sees it in the default window (1792 x 828), drawn by real
// GLES2 on Mesa over the bundled layout: the rows start at the top of the panel they lie on,
// nothing of them is drawn outside it, scrolling brings the last one fully into it, and the
// active row's check mark is large enough to see.

#include "GunCardScreenKit.h"

#include <algorithm>

#include "Collection/KaloCardManager.h"
#include "Collection/LoadoutsScreen.h"
#include "SceneGraph/NodeBase.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/ZPScrollMotion.h"

namespace loadouts_sight_test {

class LoadoutsSightTest : public gun_card_screen_kit::GunCardScreenScene {
protected:
    LoadoutsSightTest()
    {
        surfaceWidth = 1792;
        surfaceHeight = 828;
    }

    // Pixels of the surface rows (y from the top) first to last that are not the dark dim.
    int litPixelsInRows(int first, int last)
    {
        frame(0.0);
        const std::vector<uint8_t> rgba = gl->readPixels();
        int lit = 0;
        for (int y = std::max(first, 0); y <= std::min(last, surfaceHeight - 1); ++y)
            for (int x = 0; x < surfaceWidth; ++x) {
                const uint8_t* c = &rgba[(static_cast<size_t>(y) * surfaceWidth + x) * 4];
                lit += (c[0] > 40 || c[1] > 40 || c[2] > 40) ? 1 : 0;
            }
        return lit;
    }
};

}  // namespace loadouts_sight_test

using namespace loadouts_sight_test;

TEST_F(LoadoutsSightTest, TheRowsStayInsideTheirPanelAndTheLastScrollsIntoIt)
{
    // Six rows: more than the panel holds (it shows four).
    putSignedGun("Rifle", {{"name", "Test Rifle"}, {"versionAvailable", "7"}});
    putOwned("Rifle");
    put("KaloOwnedCards", {{"key", "Rifle"}, {"card", "Rifle"}, {"dateModified", "1"}, {"loadoutSlots", "6"},
                           {"xLocation", "0"}, {"yLocation", "0"}, {"activeLoadout", "0"}, {"medal", "0"},
                           {"needsSynced", "0"}, {"syncRetriesRemaining", "2"}});
    ASSERT_TRUE(KaloCardManager::sharedManager()->startup());
    LoadoutsScreen* loadouts = LoadoutsScreen::screen();
    loadouts->showToSelectLoadout("Rifle");
    settle();
    frames(30);
    const std::shared_ptr<NodeBase> panel = loadouts->nodeNamed("BackgroundBox", false, nullptr);
    auto box = std::dynamic_pointer_cast<NodeScrollContainer>(loadouts->nodeNamed("VerticalScrollBox", false, nullptr));
    const std::vector<std::shared_ptr<NodeBase>> rows = loadouts->allNodesNamed("Box");
    ASSERT_TRUE(panel && box);
    ASSERT_EQ(rows.size(), 6u);
    const zcore::Rect frameRect = panel->getRenderBoundingRect();
    const float frameTop = frameRect.origin.y + frameRect.size.height;

    // The first row starts at the panel's top, inside it.
    const zcore::Rect first = rows.front()->getRenderBoundingRect();
    EXPECT_LE(first.origin.y + first.size.height, frameTop);
    EXPECT_GT(first.origin.y + first.size.height, frameTop - 0.1f * frameRect.size.height);

    // Every row is cut to the panel, and nothing is drawn between the panel and the bottom of
    // the window (y from the top: the panel's bottom edge in pixels, down to the last row).
    const zcore::Rect framePixels = ZPScrollMotion::worldToHardwarePixels(*panel, frameRect);
    for (const std::shared_ptr<NodeBase>& row : rows) {
        const zcore::Rect clip = row->getClippingPlane();
        EXPECT_GE(clip.origin.y, framePixels.origin.y - 1.0f);
        EXPECT_LE(clip.origin.y + clip.size.height, framePixels.origin.y + framePixels.size.height + 1.0f);
    }
    const int belowPanel = surfaceHeight - static_cast<int>(framePixels.origin.y) + 2;
    EXPECT_EQ(litPixelsInRows(belowPanel, surfaceHeight - 1), 0) << "rows drawn below their panel";

    // The active row's check mark reads where the other rows have their SELECT button.
    const std::shared_ptr<NodeBase> check = loadouts->nodeNamed("SelectCheck", false, nullptr);
    ASSERT_TRUE(check);
    const zcore::Rect checkPixels = ZPScrollMotion::worldToHardwarePixels(*check, check->getRenderBoundingRect());
    EXPECT_GE(checkPixels.size.height, 24.0f) << "a speck beside the row";

    // Scrolled as far as it goes, the last row is inside the panel.
    box->transitionToDeltaClamped(0.0f, 5000.0f, 0.1f);
    frames(20);
    const zcore::Rect last = rows.back()->getRenderBoundingRect();
    EXPECT_GE(last.origin.y, frameRect.origin.y - 1.0f);
    EXPECT_LE(last.origin.y + last.size.height, frameTop + 1.0f);
    EXPECT_EQ(litPixelsInRows(belowPanel, surfaceHeight - 1), 0) << "rows drawn below their panel";
}
