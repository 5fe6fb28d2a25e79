// The card selection's bottom buttons as the player sees them in the default window (1792 x
// 828), drawn by real GLES2 on Mesa over the bundled layout: each button the opener names shows
// the opener's text, visible and at least 12 px high; a button given no text is taken away.

#include "SelectCardsKit.h"

#include "LabelSight.h"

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
};

}  // namespace select_cards_sight_test

using namespace select_cards_sight_test;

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
