// The merge confirmation over its bundled layout on the headless surface, with the real screen
// manager and the real object store holding the picked cards' catalogue rows.

#include "../Home/HomeScreenKit.h"

#include <string>
#include <vector>

#include "Merging/ConfirmMergeScreen.h"
#include "Widgets/NodeWebImage.h"

namespace confirm_merge_screen_test {

// Opens the confirmation through its static showForCards and reads the result from the nodes of
// the layout. SetUp stores a catalogue row for each card the tests pick, showFor opens the screen
// and lets it settle, and its callback appends each answer to the shared answers list. The tests
// then send button activities and compare that list, so the order of the answers counts too.
class ConfirmMergeScreenTest : public zptest::home::HomeScreenFixture {
protected:
    void SetUp() override
    {
        HomeScreenFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that method, so it has to be checked
        // here before the store is used.
        if (HasFatalFailure())
            return;
        for (const char* key : {"A", "B", "C", "D", "E", "F", "G"})
            ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(
                ZPRow("KaloCollectableCards", {{"key", key}, {"name", key}, {"isActive", "1"},
                                               {"productTarget", "128"}, {"dateModified", "1"}})));
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even after a SetUp that failed, hence the null check. The
        // screens are reset while the base fixture is still up.
        if (screens)
            zptest::capturedStdout([&] { screens->reset(); });
        HomeScreenFixture::TearDown();
    }

    ConfirmMergeScreen* showFor(std::vector<std::string> cards)
    {
        zptest::capturedStdout([&] {
            ConfirmMergeScreen::showForCards(std::move(cards), [this](bool confirmed) { answers.push_back(confirmed); });
            settle();
        });
        EXPECT_TRUE(shown("ConfirmMergeScreen"));
        return ConfirmMergeScreen::screen();
    }

    // Keeps three outcomes apart: no such image node in the layout gives <missing>, a node that is
    // not rendered gives an empty string, and a rendered one gives its URL.
    static std::string imageOf(ConfirmMergeScreen& screen, int k)
    {
        auto image = std::dynamic_pointer_cast<NodeWebImage>(screen.nodeNamed("Card" + std::to_string(k), false, nullptr));
        if (!image)
            return "<missing>";
        return image->getRenderEnabled() ? image->getImageURL() : "";
    }

    std::vector<bool> answers;
};

TEST_F(ConfirmMergeScreenTest, EachDistinctCardShowsOnceWithItsCopyCountAndTheOtherCirclesMoveAway)
{
    ConfirmMergeScreen* confirm = showFor({"A", "B", "A"});
    // Groups keep the order in which the cards first appear, so the second A raises the first
    // group's count and adds no third group.
    EXPECT_EQ(confirm->groupedCards, (std::vector<std::pair<std::string, int>>{{"A", 2}, {"B", 1}}));
    EXPECT_NE(imageOf(*confirm, 1).find("KaloCollectableCards+A"), std::string::npos) << imageOf(*confirm, 1);
    EXPECT_NE(imageOf(*confirm, 2).find("KaloCollectableCards+B"), std::string::npos) << imageOf(*confirm, 2);
    EXPECT_EQ(imageOf(*confirm, 3), "") << "left as the layout has it";
    EXPECT_EQ(textOf(*confirm, "Card1QuantityText"), "2x");
    // An offset of 0 means the circle is in its place, and 10000 moves it out of view. Card B has
    // a single copy and positions 3 to 6 have no card, so only the first circle stays.
    EXPECT_EQ(offsetXOf(*confirm, "QuantityCircle1"), 0.0f);
    for (int k = 2; k <= 6; ++k)
        EXPECT_EQ(offsetXOf(*confirm, "QuantityCircle" + std::to_string(k)), 10000.0f) << k;

    // Each button passes its own answer to the callback, false for back and true for confirm,
    // while an unknown activity is reported as not handled and adds no answer.
    EXPECT_TRUE(activity(*confirm, "backButtonTapped"));
    EXPECT_TRUE(activity(*confirm, "confirmButtonTapped"));
    EXPECT_FALSE(activity(*confirm, "somethingTapped"));
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_TRUE(shown("ConfirmMergeScreen")) << "the caller hides it";
}

TEST_F(ConfirmMergeScreenTest, ANewShowingReplacesTheCardsAndTheCallback)
{
    ConfirmMergeScreen* confirm = showFor({"A", "A"});
    confirm->hide();
    settle();
    std::vector<bool> second;
    zptest::capturedStdout([&] {
        // Nine cards make seven groups: B and C twice, the other five once. B now comes first, so
        // an image left over from the first showing would be noticed.
        ConfirmMergeScreen::showForCards({"B", "C", "D", "E", "F", "G", "A", "B", "C"},
                                         [&second](bool confirmed) { second.push_back(confirmed); });
        settle();
    });
    // The same screen object is used again, and its grouping keeps all seven cards although the
    // layout has no image node for the last.
    EXPECT_EQ(confirm->groupedCards.size(), 7u);
    EXPECT_NE(imageOf(*confirm, 1).find("KaloCollectableCards+B"), std::string::npos);
    EXPECT_EQ(textOf(*confirm, "Card1QuantityText"), "2x");
    EXPECT_EQ(textOf(*confirm, "Card2QuantityText"), "2x");
    EXPECT_EQ(offsetXOf(*confirm, "QuantityCircle3"), 10000.0f);
    EXPECT_EQ(offsetXOf(*confirm, "QuantityCircle6"), 10000.0f);
    EXPECT_EQ(imageOf(*confirm, 7), "<missing>") << "the seventh card has no node to show on";
    EXPECT_TRUE(activity(*confirm, "confirmButtonTapped"));
    EXPECT_EQ(second, (std::vector<bool>{true}));
    // Hiding the screen did not answer the first callback either.
    EXPECT_TRUE(answers.empty()) << "the first callback is gone";
}

}  // namespace confirm_merge_screen_test
