// A trade's card pickers as the player sees them in the default window (1792 x 828), drawn by
// real GLES2 on Mesa over the bundled layout: on each small card the need flag stands in the
// card's top half and the global count with its caption in the bottom half, apart from each
// other, each inside the card's cell and reading at 3:1.

#include "SelectCardsKit.h"

#include "LabelSight.h"
#include "Widgets/ZPScrollMotion.h"

using namespace select_cards_kit;

namespace select_cards_sight_test {

class SelectCardsSightTest : public SelectCardsScreenTest {
protected:
    SelectCardsSightTest()
    {
        surfaceWidth = 1792;
        surfaceHeight = 828;
    }

    zptest::LabelSight sightOf(NodeBase& label)
    {
        return zptest::labelSight(
            label, [&] { frame(0.0); }, surfaceWidth, surfaceHeight);
    }
};

}  // namespace select_cards_sight_test

using namespace select_cards_sight_test;

TEST_F(SelectCardsSightTest, ACardsFlagsAndGlobalCountStandApartInsideTheCellAndRead)
{
    putCard("DemoAK47Common");
    putOwned("DemoAK47Common", "1");
    putCard("P2");
    struct Case {
        const char* picker;
        bool partners;
        const char* card;
        std::size_t flag;  // the cell's node shown: NeedFlag (4) or TheyNeedFlag (5)
    };
    const Case cases[] = {{"the partner's cards", true, "P2", 4}, {"the player's own cards", false, "DemoAK47Common", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picker);
        SelectCardsRequest request;
        if (c.partners) {
            request.availableCounts = Counts{{"P2", 3}};
            request.otherCounts = Counts{{"DemoAK47Common", 1}};
            request.otherUser = SelectCardsOtherUser{"Rival", "AvatarFox"};
            request.instructionText = "What Cards Do You Want";
        } else {
            request.availableCounts = Counts{{"DemoAK47Common", 1}};
            request.otherCounts = Counts{{"P2", 2}};
            request.instructionText = "What are you trading away";
        }
        request.cancelText = "Cancel";
        request.backText = "Back";
        request.nextText = "Next";
        request.minCards = 1;
        request.maxCards = 6;
        open(request);
        const NodeVector cell = cellOf(c.card);
        ASSERT_EQ(cell.size(), 9u);
        ASSERT_TRUE(cell[c.flag]->getRenderEnabled());
        // The cell's box on the surface, y from the top; the card stands in its middle.
        const zcore::Rect card = ZPScrollMotion::worldToHardwarePixels(*cell[0], cell[0]->getRenderBoundingRect());
        const float top = static_cast<float>(surfaceHeight) - (card.origin.y + card.size.height);
        const float bottom = top + card.size.height;
        const float middle = top + card.size.height * 0.5f;

        const zptest::LabelSight flag = sightOf(*cell[c.flag]);
        const zptest::LabelSight count = sightOf(*cell[7]);
        const zptest::LabelSight caption = sightOf(*cell[8]);
        for (const zptest::LabelSight* sight : {&flag, &count, &caption}) {
            EXPECT_GT(sight->changed, 0);
            EXPECT_GE(sight->contrast, 3.0);
            EXPECT_GE(static_cast<float>(sight->left), card.origin.x);
            EXPECT_LE(static_cast<float>(sight->right), card.origin.x + card.size.width);
            EXPECT_GE(static_cast<float>(sight->top), top);
            EXPECT_LE(static_cast<float>(sight->bottom), bottom);
        }
        EXPECT_LT(static_cast<float>(flag.bottom), middle) << "the flag is in the top half";
        EXPECT_GT(static_cast<float>(caption.top), middle) << "the global count is in the bottom half";
        EXPECT_GT(static_cast<float>(count.top), middle);
        EXPECT_LT(caption.right, count.left) << "the caption stands before its count";
        SelectCardsScreen::screen()->hide();
        settle();
    }
}
