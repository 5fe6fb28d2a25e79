// The gun card of a released gun as the player sees it in the default window (1792 x 828),
// drawn by real GLES2 on Mesa over the bundled layout: every text of the large card and of
// its details column shows (its pixels differ from what lies under it) and is at least 12 px
// high, once the column is scrolled into view.

#include "GunCardScreenKit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Collection/GunCardScreen.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "LabelSight.h"
#include "SceneGraph/NodeBase.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTextLabel.h"

namespace gun_card_sight_test {

class GunCardSightTest : public gun_card_screen_kit::GunCardScreenScene {
protected:
    GunCardSightTest()
    {
        surfaceWidth = 1792;
        surfaceHeight = 828;
    }

    // Scrolls the box until the label's middle is at the middle of the screen, as far as the
    // content goes.
    void scrollIntoView(NodeScrollContainer& box, const NodeBase& label)
    {
        const zcore::Rect r = label.getRenderBoundingRect();
        const float middle = r.origin.y + r.size.height * 0.5f;
        if (middle > -600.0f && middle < 600.0f)
            return;
        box.transitionToDeltaClamped(0.0f, -middle, 0.1f);
        frames(12);
    }

    // Every text under the scroll box, scrolled into view in turn, shows at least 12 px high;
    // the texts named are among them.
    void expectEveryTextShows(NodeScrollContainer& box, const std::vector<std::string>& named)
    {
        const std::vector<std::shared_ptr<NodeTextLabel>> texts = zptest::textsUnder(box);
        std::vector<std::string> seen;
        for (const auto& label : texts)
            seen.push_back(label->getDrawText());
        for (const std::string& text : named)
            EXPECT_NE(std::find(seen.begin(), seen.end(), text), seen.end()) << text;
        for (const auto& label : texts) {
            SCOPED_TRACE(label->getName() + " \"" + label->getDrawText() + "\"");
            scrollIntoView(box, *label);
            const zptest::LabelSight sight = zptest::labelSight(
                *label, [&] { frame(0.0); }, surfaceWidth, surfaceHeight);
            EXPECT_GT(sight.changed, 0) << "hidden: drawn under a sprite or in the colour of what lies under it";
            EXPECT_GE(sight.height(), 12);
        }
    }
};

}  // namespace gun_card_sight_test

using namespace gun_card_sight_test;

TEST_F(GunCardSightTest, EveryTextOfAnOwnedGunsCardAndItsDetailsShowsAtLeast12PxHigh)
{
    putSignedGun("Rifle", {{"name", "Test Rifle"},
                           {"serviceStart", "1949"},
                           {"productionStart", "1948"},
                           {"country", "Soviet Union"},
                           {"manufacturer", "Izhmash"},
                           {"designers", "Mikhail Kalashnikov, Hugo Schmeisser"},
                           {"caliber", "7.62x39mm"},
                           {"gunType", "Assault Rifle"},
                           {"length", "880.00"}});
    putOwned("Rifle");
    putOwnedCard("Rifle");
    // The two layouts of a released gun: with and without the sticker button.
    for (int stickers : {1, 0}) {
        SCOPED_TRACE(stickers ? "stickers" : "stickerless");
        ZPPlatform::setCanCreateStickersForTesting(stickers);
        GunCardScreen* card = GunCardScreen::showScreenForGunKey("Rifle", true);
        settle();
        ASSERT_TRUE(shown("GunCardScreen"));
        auto box = std::dynamic_pointer_cast<NodeScrollContainer>(card->scrollBox);
        ASSERT_TRUE(box);

        expectEveryTextShows(*box,
                             {"Test Rifle", "Origin", "Designers", "Mikhail Kalashnikov", "Hugo Schmeisser",
                              "Service Start", "1949", "Country of Origin", "Specifications", "880", "OPEN WIKI"});
        card->hide();
        settle();
    }
}

// An announced gun's card stands where a released gun's does, with its details column below.
TEST_F(GunCardSightTest, EveryTextOfAnAnnouncedGunsCardAndItsDetailsShowsAtLeast12PxHigh)
{
    put("KaloUnreleasedGun", {{"key", "Next"},
                              {"name", "Next Rifle"},
                              {"isActive", "1"},
                              {"productTarget", "128"},
                              {"dateModified", "1"},
                              {"hasPreview", "0"},
                              {"linkToGun", ""},
                              {"caliber", "6.8x51mm"},
                              {"serviceStart", "2024"},
                              {"country", "Norway"},
                              {"designers", "Ann Smith"}});
    GunCardScreen* card = GunCardScreen::showScreenForGunKey("Next", true);
    settle();
    ASSERT_TRUE(shown("GunCardScreen"));
    ASSERT_EQ(card->baseResourceInfo->getBaseResourceID(), "KaloMenu+V3_GunCardScreen_Unreleased");
    auto box = std::dynamic_pointer_cast<NodeScrollContainer>(card->scrollBox);
    ASSERT_TRUE(box);
    expectEveryTextShows(
        *box, {"Next Rifle", "Origin", "Ann Smith", "Service Start", "2024", "Norway", "6.8x51mm", "OPEN WIKI"});
}
