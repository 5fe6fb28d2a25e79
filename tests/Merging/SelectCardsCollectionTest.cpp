// The card selection's collection: the twelve sections with the awards last, the filter tests
// (the ownership test by the other side's counts, every card owned in a merge, the lock test
// only on the player's own cards), the search by key, card name and set name, the sorts, and
// the controls that build into the pending state for the viewer's next commit.

#include "SelectCardsKit.h"

#include "Screens/ZPInputScreen.h"
#include "Screens/ZPOptionSelectScreen.h"
#include "Widgets/NodeTextEdit.h"

namespace select_cards_collection_test {
using namespace select_cards_kit;

// Fixture for the three tests: SetUp stores the cards, available() says how many copies of each
// are on offer, and ownTrade() turns that into a request a test can adjust before opening the
// screen. The expected lists depend on all three, so a card added to one of them changes results
// throughout.
class SelectCardsCollectionTest : public SelectCardsScreenTest {
protected:
    void SetUp() override
    {
        SelectCardsScreenTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the cards would be stored on a half-built kit.
        if (HasFatalFailure())
            return;
        // The search "rusty" can match only the name: the key AK_Rust has no "y" after "Rust".
        putCard("AK_Rust", {{"name", "Rusty Rifle"}, {"rarity", "0"}});
        // Rarity 1 with a tier variant: the card is listed under tier 3, and the uncommon filter
        // is expected to leave it out.
        putCard("Ak_Tier3", {{"rarity", "1"}, {"variantKey", "Tier3"}});
        putCard("Epic_T3", {{"rarity", "3"}, {"variantKey", "Tier3"}});
        putCard("Myth", {{"rarity", "5"}});
        // The award flag outranks the rarity: despite rarity 2 the card belongs in the AWARDS
        // section.
        putCard("Award1", {{"rarity", "2"}, {"isAward", "1"}});
        putCard("Legend", {{"rarity", "4"}});
        putCard("Zero", {{"rarity", "0"}});
        // Stored but absent from available(), which shows that the request's counts, not the
        // stored cards, decide what is listed.
        putCard("Unlisted", {{"rarity", "0"}});
        // The set's name holds a word its key lacks, so the search "DOCKS" finds Dock1 through the
        // set name alone; the card's own key has no "docks" in it.
        put("KaloCollectableSets", {{"key", "Harbor"}, {"name", "Harbor Docks"}, {"groupEndPrint", "{}"}});
        putCard("Dock1", {{"rarity", "0"}, {"setKey", "Harbor"}});
    }

    // Eight cards on offer. Three have more than one copy and pass the duplicates filter; Zero has
    // an entry with no copies and must still be listed.
    static Counts available()
    {
        return {{"AK_Rust", 3}, {"Ak_Tier3", 1}, {"Epic_T3", 2}, {"Myth", 1},
                {"Award1", 1},  {"Legend", 2},   {"Zero", 0},    {"Dock1", 1}};
    }
    // A trade of the player's own cards, as no otherUser is set. Only Legend is locked, so the two
    // lock filters split the eight cards seven to one.
    SelectCardsRequest ownTrade()
    {
        SelectCardsRequest request;
        request.availableCounts = available();
        request.lockedCards = std::unordered_set<std::string>{"Legend"};
        // The ownership filters read these counts, not availableCounts: AK_Rust and Myth are what
        // the other side holds, the remaining six are what it lacks.
        request.otherCounts = Counts{{"AK_Rust", 1}, {"Myth", 2}};
        request.sortType = Sort::Name;
        request.instructionText = "What are you trading away";
        request.cancelText = "Cancel";
        request.backText = "Back";
        request.nextText = "Trade";
        request.minCards = 1;
        request.maxCards = 6;
        return request;
    }
    // Takes its list by value, so sorting leaves the caller's keys as they were; used where a test
    // cares which cards are listed but not in what order.
    static Keys sorted(Keys keys)
    {
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

}  // namespace select_cards_collection_test

using namespace select_cards_collection_test;

// Sections in their fixed order with the awards last; only the cards given are listed, one
// without a copy among them; each filter flag and the search test a card as the table says.
TEST_F(SelectCardsCollectionTest, SectionsFiltersAndSearchListTheGivenCards)
{
    SelectCardsScreen* s = open(ownTrade());
    EXPECT_EQ(sectionTitles(s->displayedState),
              (Keys{"MYTHICAL 1", "LEGENDARY 1", "COMMON 3", "TIER 3 BASE SET 2", "AWARDS 1"}));
    EXPECT_EQ(s->displayedState.cardKeys,
              (Keys{"Myth", "Legend", "AK_Rust", "Dock1", "Zero", "Ak_Tier3", "Epic_T3", "Award1"}))
        << "name order within a section; Unlisted is not given";

    // Starts from default settings and applies one change, so a case differs from the unfiltered
    // list only by the flags it names.
    const auto with = [](auto change) {
        FilterSettings filter;
        change(filter);
        return filter;
    };
    struct Case {
        const char* what;
        FilterSettings filter;
        std::string search;
        Keys listed;
    };
    // The ownership and lock halves are on by default, so those cases switch one off. For
    // duplicates, the counts 3, 2 and 2 keep AK_Rust, Epic_T3 and Legend, while cards with one
    // copy or none drop out.
    const std::vector<Case> cases = {
        {"duplicates", with([](FilterSettings& f) { f.onlyDuplicates = true; }), "", {"AK_Rust", "Epic_T3", "Legend"}},
        {"awards", with([](FilterSettings& f) { f.onlyAwards = true; }), "", {"Award1"}},
        {"what they lack",
         with([](FilterSettings& f) { f.includeOwned = false; }),
         "",
         {"Ak_Tier3", "Award1", "Dock1", "Epic_T3", "Legend", "Zero"}},
        {"what they hold", with([](FilterSettings& f) { f.includeNotOwned = false; }), "", {"AK_Rust", "Myth"}},
        {"both ownership halves off",
         with([](FilterSettings& f) { f.includeOwned = f.includeNotOwned = false; }),
         "",
         {}},
        {"unlocked",
         with([](FilterSettings& f) { f.includeLocked = false; }),
         "",
         {"AK_Rust", "Ak_Tier3", "Award1", "Dock1", "Epic_T3", "Myth", "Zero"}},
        {"locked", with([](FilterSettings& f) { f.includeUnlocked = false; }), "", {"Legend"}},
        {"uncommon leaves tier variants out", with([](FilterSettings& f) { f.uncommon = true; }), "", {}},
        {"tier 3", with([](FilterSettings& f) { f.tier3 = true; }), "", {"Ak_Tier3", "Epic_T3"}},
        {"epic takes a tier variant", with([](FilterSettings& f) { f.epic = true; }), "", {"Epic_T3"}},
        {"a set", with([](FilterSettings& f) { f.selectedSets = {"Harbor"}; }), "", {"Dock1"}},
        {"a set's other group",
         with([](FilterSettings& f) {
             // The group choice is stored under its set's key and narrows that set; none of the
             // given cards is in this group, so the list is empty.
             f.selectedSets = {"Frontier"};
             f.selectedGroups["Frontier"] = {"G2"};
         }),
         "",
         {}},
        {"the key, in any case", FilterSettings(), "ak", {"AK_Rust", "Ak_Tier3"}},
        {"the card name", FilterSettings(), "rusty", {"AK_Rust"}},
        {"the set name", FilterSettings(), "DOCKS", {"Dock1"}},
        {"nothing", FilterSettings(), "zzz", {}},
        {"search and filter", with([](FilterSettings& f) { f.onlyDuplicates = true; }), "ak", {"AK_Rust"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CardCollectionState state = s->buildCardCollection(Sort::Name, "CollectionSmall", c.filter, c.search);
        EXPECT_EQ(sorted(state.cardKeys), sorted(c.listed));
        // The sections must account for exactly the listed keys. Duplicates, for example, gives
        // three sections of one card each and three keys; a search without result must give no
        // section at all, since an empty one fails the check inside the loop.
        int counted = 0;
        for (const NodeCollectionSection& section : state.sections) {
            EXPECT_GT(section.itemCount, 0);
            counted += section.itemCount;
        }
        EXPECT_EQ(counted, static_cast<int>(state.cardKeys.size()));
    }

    // A partner's cards: the player's locks are no filter there.
    SelectCardsRequest partner = ownTrade();
    // Legend is still in lockedCards, yet hiding unlocked cards now keeps all eight, where the
    // player's own trade kept Legend alone.
    partner.otherUser = SelectCardsOtherUser{"Rival", "AvatarFox"};
    s = open(partner);
    EXPECT_EQ(s->buildCardCollection(Sort::Name, "CollectionSmall",
                                     with([](FilterSettings& f) { f.includeUnlocked = false; }), "")
                  .cardKeys.size(),
              8u);
    // A merge: every card counts as owned.
    SelectCardsRequest merge;
    // A merge gets its counts through the group list and sets no otherCounts, so the ownership
    // test has no other side to compare with.
    merge.groupOwnedCardCount = std::vector<GroupOwnedCardCount>{GroupOwnedCardCount{1, available()}};
    merge.groupMatch = Keys{""};
    merge.instructionText = "Merge";
    merge.nextText = "MERGE";
    s = open(merge);
    EXPECT_TRUE(s->buildCardCollection(Sort::Name, "CollectionSmall",
                                       with([](FilterSettings& f) { f.includeOwned = false; }), "")
                    .cardKeys.empty());
    // The eight include Zero: in a merge even a card with no copies counts as owned.
    EXPECT_EQ(s->buildCardCollection(Sort::Name, "CollectionSmall",
                                     with([](FilterSettings& f) { f.includeNotOwned = false; }), "")
                  .cardKeys.size(),
              8u);
}

// Sort, card size, search and filter build into the pending state; the viewer's next request
// shows it. A filter change returns to the opening sort and small cards and keeps the search;
// the filter label follows; a search without result keeps what is shown.
TEST_F(SelectCardsCollectionTest, ControlsBuildForTheViewersNextCommit)
{
    SelectCardsRequest request = ownTrade();
    // Differs from the sort ownTrade() sets, so the later return to the opening sort can't be
    // mistaken for a return to name order.
    request.sortType = Sort::OwnedCount;
    SelectCardsScreen* s = open(request);
    EXPECT_EQ(s->displayedState.sortType, Sort::OwnedCount);
    EXPECT_EQ(s->displayedState.cellType, "CollectionSmall");
    // Myth and Legend fill indexes 0 and 1, so index 2 is the first COMMON card: AK_Rust with 3
    // copies, ahead of Dock1 with 1 and Zero with 0.
    EXPECT_EQ(s->displayedState.cardKeys[2], "AK_Rust") << "most copies first in COMMON";

    EXPECT_TRUE(activity(s, "sortTouched"));
    settle();
    EXPECT_EQ(ZPOptionSelectScreen::screen()->options, (Keys{"NAME", "OWNED COUNT", "GLOBAL COUNT", "DATE COLLECTED"}));
    // Calls the handler directly, which leaves the picker on screen; it is hidden by hand below
    // before the next control is used.
    s->sortOptionChosen(ZPOptionSelectScreen::screen()->backText);
    EXPECT_EQ(s->pendingState.sortType, Sort::OwnedCount) << "the picker's back changes nothing";
    EXPECT_EQ(textOf(*s, "SortDefaultText"), "SORT");
    ZPOptionSelectScreen::screen()->hide();
    settle();

    // Two changes without a commit between them: the card size build must start from the pending
    // state, or the sort just chosen would be lost.
    s->sortOptionChosen("GLOBAL COUNT");
    EXPECT_TRUE(activity(s, "cardSizeTouched"));
    EXPECT_EQ(s->pendingState.sortType, Sort::GlobalCount);
    EXPECT_EQ(s->pendingState.cellType, "CollectionLarge");
    EXPECT_EQ(s->displayedState.sortType, Sort::OwnedCount) << "shown only at the viewer's commit";
    EXPECT_EQ(textOf(*s, "SortDefaultText"), "GLOBAL COUNT");
    rebuild();
    EXPECT_EQ(s->displayedState.sortType, Sort::GlobalCount);
    EXPECT_EQ(s->displayedState.cellType, "CollectionLarge");
    EXPECT_FLOAT_EQ(s->nodeNamed("BigCardBackgorund", false, nullptr)->getColor().x, 1.0f);

    s->searchFor("ak");
    rebuild();
    EXPECT_EQ(sorted(s->displayedState.cardKeys), (Keys{"AK_Rust", "Ak_Tier3"}));
    EXPECT_EQ(textOf(*s, "FilterText"), "\"ak\"");
    EXPECT_FALSE(renders(*s, "FilterDefaultText"));
    EXPECT_TRUE(renders(*s, "XIcon"));

    // The filter popup over the selection: its change comes back at once.
    EXPECT_TRUE(activity(s, "filterTouched"));
    settle();
    ASSERT_TRUE(shown("SelectCardsFilterPopup"));
    SelectCardsFilterPopup* popup = SelectCardsFilterPopup::screen();
    EXPECT_EQ(popup->cardsFound, 2);
    // Of the two cards found by "ak", only AK_Rust has more than one copy, so the count falls from
    // 2 to 1.
    EXPECT_TRUE(activity(popup, "onlyDuplicatesTouched"));
    EXPECT_TRUE(s->pendingState.filter.onlyDuplicates);
    EXPECT_EQ(popup->cardsFound, 1) << "the popup is told what the new filter lists";
    EXPECT_EQ(s->pendingState.sortType, Sort::OwnedCount) << "back to the opening sort";
    EXPECT_EQ(s->pendingState.cellType, "CollectionSmall") << "and small cards";
    EXPECT_EQ(s->pendingState.cardKeys, (Keys{"AK_Rust"})) << "the search stays";
    EXPECT_EQ(textOf(*s, "FilterText"), "\"ak\" + FILTER");
    EXPECT_TRUE(activity(popup, "backButtonTapped"));
    // Closing takes some frames. The loop stops as soon as the popup is gone, and its limit turns
    // a popup that never closes into a failed check instead of a hang.
    for (int i = 0; i < 120 && shown("SelectCardsFilterPopup"); ++i)
        frame();
    EXPECT_FALSE(shown("SelectCardsFilterPopup"));
    rebuild();

    // Settling inside the capture adds what is printed while the popup comes up to the log as
    // well.
    log += zptest::capturedStdout([&] {
        s->searchFor("zzz");
        settle();
    });
    EXPECT_EQ(popupTitle(), "NO CARDS FOUND");
    EXPECT_EQ(s->pendingState.cardKeys, (Keys{"AK_Rust"}));
    answerPopup(0);

    // The failed "zzz" left "ak" as the active search, so there is a text to clear. The duplicates
    // filter stays on, which brings back Epic_T3 and Legend beside AK_Rust.
    EXPECT_TRUE(activity(s, "searchButtonTapped"));
    EXPECT_FALSE(shown("ZPInputScreen")) << "the tap clears instead of asking";
    EXPECT_EQ(s->pendingState.searchText, "");
    EXPECT_EQ(sorted(s->pendingState.cardKeys), (Keys{"AK_Rust", "Epic_T3", "Legend"}));
    EXPECT_EQ(textOf(*s, "FilterText"), "FILTER ENABLED");
    EXPECT_TRUE(renders(*s, "SearchIcon"));
    rebuild();

    // The partner's cards have no collection dates to sort by.
    SelectCardsRequest partner = ownTrade();
    partner.otherUser = SelectCardsOtherUser{"Rival", "AvatarFox"};
    s = open(partner);
    EXPECT_TRUE(activity(s, "sortTouched"));
    settle();
    EXPECT_EQ(ZPOptionSelectScreen::screen()->options, (Keys{"NAME", "OWNED COUNT", "GLOBAL COUNT"}));
}

// The selection's search form leads with "SEARCH": its first button searches for the text,
// the second cancels, and an empty text searches for nothing.
TEST_F(SelectCardsCollectionTest, TheSearchFormSearchesOnItsFirstButtonOnly)
{
    SelectCardsScreen* s = open(ownTrade());
    // Opens the form, types and presses one button. It needs a screen without an active search,
    // because the tap would then clear the text instead of opening the form; that is why the one
    // call that really searches comes last.
    const auto answerForm = [&](const std::string& text, const char* button) {
        EXPECT_TRUE(activity(s, "searchButtonTapped"));
        settle();
        ZPInputScreen* form = ZPInputScreen::screen();
        EXPECT_EQ(form->title, "FIND CARD");
        EXPECT_EQ(form->buttonTexts, (Keys{"SEARCH", "CANCEL"}));
        auto field = std::dynamic_pointer_cast<NodeTextEdit>(form->nodeNamed("Field1of1", false, nullptr));
        // Returns from the lambda only; the test itself goes on with its next check.
        ASSERT_NE(field, nullptr);
        field->setText(text);
        form->handleNodeActivity(button, nullptr, NodeActivityData());
        settle();
        // Commits whatever is pending, so a search wrongly started by cancel would show up in
        // displayedState; without it the two checks for an empty text would prove nothing.
        rebuild();
    };

    // Uses a text that does have results, so an unchanged search can only come from the cancel
    // button.
    answerForm("ak", "button2");
    EXPECT_EQ(s->displayedState.searchText, "") << "cancel searches for nothing";
    answerForm("", "button1");
    EXPECT_EQ(s->displayedState.searchText, "");
    answerForm("ak", "button1");
    EXPECT_EQ(s->displayedState.searchText, "ak");
    EXPECT_EQ(sorted(s->displayedState.cardKeys), (Keys{"AK_Rust", "Ak_Tier3"}));
}
