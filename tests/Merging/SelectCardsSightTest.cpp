// The card selection as the player sees it in the default window (1792 x 828), drawn by real
// GLES2 on Mesa over the bundled layout: each bottom button the opener names shows the opener's
// text, visible and at least 12 px high, and a button given no text is taken away; on each small
// card of a trade's pickers the need flag stands in the card's top half and the global count with
// its caption in the bottom half, apart from each other, each inside the card's cell and reading
// at 3:1.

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

    // The text label the button shows its text in, if it has one.
    static std::shared_ptr<NodeTextLabel> labelOf(ZPScreen& screen, const std::string& buttonName)
    {
        std::shared_ptr<NodeBase> button = screen.nodeNamed(buttonName, false, nullptr);
        if (!button)
            return nullptr;
        for (const std::shared_ptr<NodeBase>& child : button->getChildren())
            if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(child))
                return label;
        return nullptr;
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

TEST_F(SelectCardsSightTest, TheBottomButtonsShowTheOpenersTextsAndOneWithoutTextIsTakenAway)
{
    putMergeCards();
    putOwned("A1", "2", "1");
    struct Case {
        const char* opener;
        std::string cancel, back, next;
    };
    // A merge (as the merge group screen opens it) and the two card steps of a trade or a
    // counter-offer (as the trading flow opens them).
    const Case cases[] = {{"merge", "", "BACK", "MERGE"},
                          {"cards wanted", "Cancel", "Back", "Next"},
                          {"cards given", "Cancel", "Back", "Trade"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        SelectCardsRequest request = mergeRequest();
        if (std::string(c.opener) != "merge") {
            request.groupOwnedCardCount.reset();
            request.groupMatch.reset();
            request.availableCounts = Counts{{"A1", 2}, {"B1", 1}};
            request.minCards = 1;
            request.maxCards = 6;
        }
        request.cancelText = c.cancel;
        request.backText = c.back;
        request.nextText = c.next;
        SelectCardsScreen* s = open(request);
        ASSERT_TRUE(shown("SelectCardsScreen"));
        const std::pair<const char*, const std::string*> buttons[] = {
            {"CancelButton", &c.cancel}, {"BackButton", &c.back}, {"NextButton", &c.next}};
        for (const auto& [name, text] : buttons) {
            SCOPED_TRACE(name);
            if (text->empty()) {
                EXPECT_EQ(s->nodeNamed(name, false, nullptr), nullptr) << "a button without text is taken away";
                continue;
            }
            std::shared_ptr<NodeTextLabel> label = labelOf(*s, name);
            ASSERT_NE(label, nullptr) << "the button has no label to show its text in";
            EXPECT_EQ(label->getDrawText(), *text);
            const zptest::LabelSight sight = zptest::labelSight(
                *label, [&] { frame(0.0); }, surfaceWidth, surfaceHeight);
            EXPECT_GT(sight.changed, 0) << "hidden: drawn under a sprite or in the colour of what lies under it";
            EXPECT_GE(sight.height(), 12);
        }
        s->hide();
        settle();
    }
}
