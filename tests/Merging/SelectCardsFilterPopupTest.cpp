// The card filter popup over its bundled layout on the headless surface, with the real screen
// manager, collection viewers, fading text and message popup, and the real object store holding
// a small catalogue of two sets.

#include "../Home/HomeScreenKit.h"

#include <string>
#include <vector>

#include "Cards/CardCollectionScreen.h"
#include "Merging/MergeScreensSetup.h"
#include "Merging/SelectCardsFilterPopup.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Widgets/NodeCollectionViewer.h"

namespace card_filter_popup_test {

using Mode = CardFilterMode;

// Drives the filter popup through its node activities and list taps, and reads the outcome from
// the settings it holds, the copies it hands to its callback and the nodes it renders. SetUp fills
// the store before any test shows the popup, since the set and group lists are built from those
// rows. The popup is reached through screen(), so its settings and mode carry over from one show
// to the next, and tests reset it where they need a known start. Transitions advance through
// settle() and frames(), so their results are checked after those calls.
class SelectCardsFilterPopupTest : public zptest::home::HomeScreenFixture {
protected:
    void SetUp() override
    {
        HomeScreenFixture::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so it must be asked for
        // here before the store is used.
        if (HasFatalFailure())
            return;
        // Two sets; "Bob's" holds a quote, which the group query must survive.
        struct Card {
            const char* key;
            const char* set;
            const char* group;
        };
        // Alpha's groups come as G2, G1, G1, out of order and with a repeat, so the group list has
        // to sort them and name each once.
        for (const Card& card : {Card{"A1", "Alpha", "G2"}, Card{"A2", "Alpha", "G1"}, Card{"A3", "Alpha", "G1"},
                                 Card{"B1", "Bob's", "Q1"}})
            put("KaloCollectableCards", {{"key", card.key}, {"name", card.key}, {"setKey", card.set},
                                         {"groupKey", card.group}, {"rarity", "0"}, {"variantKey", "Base"},
                                         {"itemType", "KaloGun"}, {"isActive", "1"}});
        // Key and name differ on purpose: the settings select a set by its key, while its group
        // section is titled by its name.
        put("KaloCollectableSets", {{"key", "Alpha"}, {"name", "Alpha Set"}, {"groupEndPrint", "{}"}});
        put("KaloCollectableSets", {{"key", "Bob's"}, {"name", "Bob's Set"}, {"groupEndPrint", "{}"}});
    }

    void TearDown() override
    {
        // Drops the links that the merge install sets, so that no later test starts with them.
        CardCollectionScreen::links() = CardCollectionLinks();
        // The screens are reset while the base fixture still stands; the check covers a SetUp that
        // ended before they were made.
        if (screens)
            zptest::capturedStdout([&] { screens->reset(); });
        HomeScreenFixture::TearDown();
    }

    static void put(const std::string& table, std::unordered_map<std::string, std::string> columns)
    {
        // emplace leaves a column that is already there alone, so these two act as defaults that a
        // caller can override.
        columns.emplace("productTarget", "128");
        columns.emplace("dateModified", "1");
        ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(ZPRow(table, std::move(columns))));
    }

    SelectCardsFilterPopup* showPopup(int cardsFound, Mode mode)
    {
        log += zptest::capturedStdout([&] {
            // The settings arrive by value, so each entry stays a snapshot of its call even when
            // the popup's own settings change later.
            SelectCardsFilterPopup::showPopup([this](FilterSettings settings) { received.push_back(settings); },
                                              cardsFound, mode);
            settle();
        });
        EXPECT_TRUE(shown("SelectCardsFilterPopup"));
        return SelectCardsFilterPopup::screen();
    }

    static bool renders(ZPScreen& screen, const std::string& nodeName)
    {
        // False covers both a node that is switched off and one that does not exist, so a false
        // result does not prove that the node is in the layout.
        std::shared_ptr<NodeBase> node = screen.nodeNamed(nodeName, false, nullptr);
        return node && node->getRenderEnabled();
    }

    static std::string fadingText()
    {
        // The node can be null when no text has been shown, which reads as an empty text here.
        return ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : "";
    }

    // One entry for each call of the callback, in order. Tests clear it just before the step whose
    // calls they count.
    std::vector<FilterSettings> received;
    // Holds captured output. showPopup appends to it, while tests that search for a message assign
    // it, so that they see only the output of that one step.
    std::string log;
};

TEST_F(SelectCardsFilterPopupTest, AResetLeavesTheModesOwnHalfOffAndShowingLabelsTheOwnershipPairForTheMode)
{
    // Read before the first resetFilter, because a reset changes both the mode and the defaults
    // checked here.
    SelectCardsFilterPopup* popup = SelectCardsFilterPopup::screen();
    const FilterSettings fresh = popup->getFilterSettings();
    EXPECT_TRUE(fresh.includeOwned && fresh.includeNotOwned && fresh.includeInPrint && fresh.includeOutOfPrint &&
                fresh.includeLocked && fresh.includeUnlocked);
    EXPECT_TRUE(fresh == FilterSettings()) << "a new popup holds the defaults and no selection";
    EXPECT_EQ(popup->mode, Mode::None);

    struct Case {
        const char* name;
        Mode mode;
        bool notOwned;
        bool locked;
        const char* ownedLabel;
        const char* neededLabel;
    };
    // Each mode starts with a different half off: not-owned for Collection, locked for Getting,
    // and none for Giving.
    for (const Case& c : {Case{"collection", Mode::Collection, false, true, "Owned", "Not Owned"},
                          Case{"giving", Mode::Giving, true, true, "They Have", "They Need"},
                          Case{"getting", Mode::Getting, true, false, "Not Needed", "Needed"}}) {
        SCOPED_TRACE(c.name);
        // Makes the settings differ from a reset first; otherwise the checks for an empty
        // selection and no duplicates flag would prove nothing.
        popup->settings.selectedSets = {"Alpha"};
        popup->settings.onlyDuplicates = true;
        popup->resetFilter(c.mode);
        const FilterSettings reset = popup->getFilterSettings();
        EXPECT_EQ(reset.includeNotOwned, c.notOwned);
        EXPECT_EQ(reset.includeLocked, c.locked);
        EXPECT_TRUE(reset.includeOwned && reset.includeUnlocked && reset.includeInPrint && reset.includeOutOfPrint);
        EXPECT_FALSE(reset.onlyDuplicates);
        EXPECT_TRUE(reset.selectedSets.empty());
        EXPECT_TRUE(received.empty()) << "a reset calls nobody";

        // Mode None keeps the mode of the reset.
        showPopup(5, Mode::None);
        EXPECT_EQ(popup->mode, c.mode);
        EXPECT_EQ(textOf(*popup, "OnlyOwnedText1"), c.ownedLabel);
        EXPECT_EQ(textOf(*popup, "OnlyNeededText1"), c.neededLabel);
        // The checkmarks have to follow the settings that the reset left, so a show must draw them
        // from the record and not from the layout's own state.
        EXPECT_EQ(renders(*popup, "OnlyNeededCheckmark"), c.notOwned);
        EXPECT_EQ(renders(*popup, "OnlyLockedCheckmark"), c.locked);
        EXPECT_TRUE(renders(*popup, "OnlyOwnedCheckmark"));
        EXPECT_FALSE(renders(*popup, "OnlyDuplicatesCheckmark"));
        popup->hide();
        settle();
    }
}

TEST_F(SelectCardsFilterPopupTest, ATogglePassesOnlyWhenEveryPairKeepsAHalfAndTheGettingSideNeverShowsLocks)
{
    struct Case {
        const char* name;
        Mode mode;
        const char* activity;
        const char* refusal;  // "" when the toggle passes
    };
    // The reset decides which tap is refused. Collection starts with only the owned half on, so
    // tapping it would leave neither. Giving starts with both on, so one may go. Getting refuses
    // the locked half outright, although that tap would switch a half on, and refuses the unlocked
    // half because it is the last one.
    for (const Case& c : {
             Case{"own half in the collection", Mode::Collection, "onlyOwnedTouched",
                  "You must check \"Owned\" or \"Not Owned\""},
             Case{"need half off while giving", Mode::Giving, "onlyNeededTouched", ""},
             Case{"lock half while getting", Mode::Getting, "onlyLockedTouched",
                  "You cannot view locked cards of trade partners"},
             Case{"unlocked half while getting", Mode::Getting, "onlyUnlockedTouched",
                  "You must check \"Locked\" or \"Unlocked\""},
             Case{"duplicates", Mode::Collection, "onlyDuplicatesTouched", ""},
         }) {
        SCOPED_TRACE(c.name);
        SelectCardsFilterPopup* popup = SelectCardsFilterPopup::screen();
        popup->resetFilter(c.mode);
        showPopup(4, c.mode);
        received.clear();
        // Blanks the text left by the round before, so that a refusal found below belongs to this
        // tap.
        ZPFadingTextPopup::showText("");
        const FilterSettings before = popup->getFilterSettings();
        // True means only that the activity was recognised, and a refused toggle is recognised
        // too. The refusal shows in the fading text and in the callback staying silent.
        EXPECT_TRUE(activity(*popup, c.activity));
        if (*c.refusal) {
            EXPECT_EQ(fadingText(), c.refusal);
            EXPECT_TRUE(received.empty());
            const FilterSettings after = popup->getFilterSettings();
            EXPECT_TRUE(after == before) << "the record is as before the tap";
        } else {
            ASSERT_EQ(received.size(), 1u);
            // The callback must carry the settings after the toggle: different from those before
            // the tap and equal to those the popup now holds.
            EXPECT_FALSE(received[0] == before);
            EXPECT_TRUE(received[0] == popup->getFilterSettings());
        }
        popup->hide();
        settle();
    }

    // The other modes name the ownership pair by need.
    SelectCardsFilterPopup* popup = SelectCardsFilterPopup::screen();
    popup->resetFilter(Mode::Giving);
    showPopup(4, Mode::None);
    // Both halves are on after the Giving reset. This tap leaves only the owned half, so the next
    // one would leave neither and is refused.
    EXPECT_TRUE(activity(*popup, "onlyNeededTouched"));
    EXPECT_TRUE(activity(*popup, "onlyOwnedTouched"));
    EXPECT_EQ(fadingText(), "You must check \"Needed\" or \"Not Needed\"");
    EXPECT_TRUE(popup->settings.includeOwned);
    EXPECT_TRUE(renders(*popup, "OnlyOwnedCheckmark"));
    // An activity name the popup does not know returns false, unlike a refused toggle.
    EXPECT_FALSE(activity(*popup, "somethingElseTouched"));
}

TEST_F(SelectCardsFilterPopupTest, ARarityCarriesItsTiersAndARefusedToggleUndoesThem)
{
    SelectCardsFilterPopup* popup = SelectCardsFilterPopup::screen();
    popup->resetFilter(Mode::Collection);
    showPopup(3, Mode::Collection);
    EXPECT_TRUE(activity(*popup, "commonTouched"));
    EXPECT_TRUE(popup->settings.common && popup->settings.tier1 && popup->settings.tier2);
    EXPECT_TRUE(renders(*popup, "Tier2Checkmark"));
    // Switches tier 2 off while common stays on. The next common tap must then set both tiers to
    // common's new value, off; flipping each tier would bring tier 2 back.
    EXPECT_TRUE(activity(*popup, "tier2Touched"));
    EXPECT_TRUE(popup->settings.common) << "a tier changes no rarity";
    EXPECT_TRUE(activity(*popup, "commonTouched"));
    EXPECT_FALSE(popup->settings.tier1 || popup->settings.tier2 || popup->settings.common);
    EXPECT_TRUE(activity(*popup, "uncommonTouched"));
    // Uncommon carries tiers 3 and 4 and rare carries tier 5, so tier 5 must still be off at this
    // point.
    EXPECT_TRUE(popup->settings.tier3 && popup->settings.tier4 && !popup->settings.tier5);
    EXPECT_TRUE(activity(*popup, "rareTouched"));
    EXPECT_TRUE(popup->settings.tier5);
    EXPECT_TRUE(activity(*popup, "epicTouched"));
    EXPECT_TRUE(popup->settings.epic);
    // Six toggles passed, so six calls: common twice, then tier 2, uncommon, rare and epic once
    // each.
    EXPECT_EQ(received.size(), 6u);

    // A refused toggle in Getting mode with locks hidden: the tiers it dragged go back too.
    popup->resetFilter(Mode::Getting);
    // Written directly, because a tap that emptied the lock pair would be refused. With both
    // halves off, even a rarity tap fails the pair check, which runs over the whole record and not
    // only over the setting that was touched.
    popup->settings.includeUnlocked = false;
    popup->settings.includeLocked = false;
    received.clear();
    EXPECT_TRUE(activity(*popup, "commonTouched"));
    EXPECT_FALSE(popup->settings.common || popup->settings.tier1 || popup->settings.tier2);
    EXPECT_EQ(fadingText(), "You must check \"Locked\" or \"Unlocked\"");
    EXPECT_TRUE(received.empty());
}

TEST_F(SelectCardsFilterPopupTest, SetsListTheirGroupsAndAnEmptiedGroupEntryStaysUntilItsSetGoes)
{
    SelectCardsFilterPopup* popup = showPopup(6, Mode::Collection);
    ASSERT_EQ(popup->setRows.size(), 2u);
    EXPECT_EQ(popup->setRows[0]["setKey"], "Alpha") << "by name";
    ASSERT_TRUE(popup->setList && popup->groupList);
    // The viewer passed last tells the popup which of its lists was tapped, and the first number
    // is the index in that list. Bob's is picked before Alpha, but the selection is an ordered
    // set, so the order of the taps does not show.
    popup->itemWasTapped(1, 0, 1, popup->setList.get());
    popup->itemWasTapped(0, 0, 0, popup->setList.get());
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].selectedSets, (std::set<std::string>{"Alpha", "Bob's"}));
    frames(60);  // the group list rebuilds halfway through its transition
    ASSERT_EQ(popup->groupSections.size(), 2u);
    EXPECT_EQ(popup->groupSections[0].setName, "Alpha Set");
    EXPECT_EQ(popup->groupSections[0].groupKeys, (std::vector<std::string>{"G1", "G2"}));
    EXPECT_EQ(popup->groupSections[1].setKey, "Bob's");
    EXPECT_EQ(popup->groupSections[1].groupKeys, (std::vector<std::string>{"Q1"})) << "a quoted key still lists";

    // Index 1 of the group list is G2, as Alpha's section lists G1 and then G2. The same tap again
    // takes G2 out.
    popup->itemWasTapped(1, 0, 1, popup->groupList.get());
    EXPECT_EQ(popup->settings.selectedGroups["Alpha"], (std::set<std::string>{"G2"}));
    popup->itemWasTapped(1, 0, 1, popup->groupList.get());
    // The count has to be checked before the line below, because operator[] would create a missing
    // entry and hide its loss.
    ASSERT_EQ(popup->settings.selectedGroups.count("Alpha"), 1u) << "an emptied entry stays";
    EXPECT_TRUE(popup->settings.selectedGroups["Alpha"].empty());
    EXPECT_EQ(received.size(), 4u);

    // Row 0 is Alpha, which is already selected, so this tap deselects it.
    popup->itemWasTapped(0, 0, 0, popup->setList.get());
    EXPECT_EQ(popup->settings.selectedSets, (std::set<std::string>{"Bob's"}));
    EXPECT_EQ(popup->settings.selectedGroups.count("Alpha"), 0u) << "deselecting the set drops its groups";
    popup->itemWasTapped(5, 0, 5, popup->setList.get());
    // Five calls so far: two set taps, two group taps and one deselection. Index 5 lies beyond the
    // two rows and adds none.
    EXPECT_EQ(received.size(), 5u) << "a tap outside the rows is ignored";

    // A selected set the catalogue no longer has gets no section.
    popup->settings.selectedSets.insert("Gone");
    log = zptest::capturedStdout([&] {
        // The set was inserted without a tap, so the list is reloaded by hand. The sections are
        // built again from the selected sets: Gone is logged and passed over, which leaves only
        // Bob's.
        popup->groupList->reloadItems(false, false, true);
    });
    EXPECT_NE(log.find("Bad set searched: Gone"), std::string::npos);
    EXPECT_EQ(popup->groupSections.size(), 1u);
}

TEST_F(SelectCardsFilterPopupTest, BackHidesThroughRunHideOnceOrOffersAResetWhenNothingMatches)
{
    SelectCardsFilterPopup* popup = showPopup(2, Mode::Collection);
    EXPECT_TRUE(activity(*popup, "backButtonTapped"));
    // With 2 cards found, back starts the hide at once; the question about a reset comes only at
    // 0.
    EXPECT_TRUE(popup->isHiding);
    EXPECT_FALSE(activity(*popup, "backButtonTapped")) << "a second back during the hide is ignored";
    settle();
    frames(30);
    settle();
    EXPECT_FALSE(shown("SelectCardsFilterPopup")) << "RunHide ends by removing the popup";

    popup = showPopup(2, Mode::None);
    EXPECT_FALSE(popup->isHiding) << "each load starts afresh";
    popup->setCardsFound(0);
    EXPECT_EQ(textOf(*popup, "QuantityText"), "0 Cards Found");
    const auto label = std::dynamic_pointer_cast<NodeTextLabel>(popup->nodeNamed("QuantityText", false, nullptr));
    ASSERT_TRUE(label);
    // Zero turns the label opaque yellow, and any count checked after it must bring back the
    // half-transparent white, on the same node.
    EXPECT_EQ(label->getColor(), zcore::Vec4(1, 1, 0, 1));
    popup->setCardsFound(12);
    EXPECT_EQ(textOf(*popup, "QuantityText"), "12 Cards Found");
    EXPECT_EQ(label->getColor(), zcore::Vec4(1, 1, 1, 0.5f));
    // Back to 0, since this count decides what the back button does. The callback here only
    // records settings, so the toggle below does not change it.
    popup->setCardsFound(0);

    // Switches on a flag that a reset clears, so that the settings received at the end show a real
    // reset.
    EXPECT_TRUE(activity(*popup, "onlyDuplicatesTouched"));
    received.clear();
    EXPECT_TRUE(activity(*popup, "backButtonTapped"));
    settle();
    ASSERT_TRUE(shown("ZPEasyPopupScreen"));
    EXPECT_EQ(textOf(*ZPEasyPopupScreen::screen(), "TitleLabel"), "NO CARDS FOUND");
    // The filter popup has to stay while the question is open, as the answer still acts on it.
    EXPECT_FALSE(popup->isHiding);
    // Gives the message popup time to arrive before its button is pressed.
    frames(60);
    ZPEasyPopupScreen::screen()->handleNodeActivity(
        "ButtonPressed", ZPEasyPopupScreen::screen()->nodeNamed("PopupButton1", true, nullptr), NodeActivityData());
    // Unlike a bare resetFilter, which calls nobody, this button also hands the reset settings to
    // the callback. The mode is still Collection, because the popup was last shown with
    // Mode::None, so not-owned comes back off.
    ASSERT_EQ(received.size(), 1u) << "CLOSE AND RESET";
    EXPECT_FALSE(received[0].onlyDuplicates);
    EXPECT_FALSE(received[0].includeNotOwned) << "the collection's reset";
    settle();
    frames(30);
    settle();
    EXPECT_FALSE(shown("SelectCardsFilterPopup"));
}

TEST_F(SelectCardsFilterPopupTest, TheCardCollectionFiltersThroughThePopupOnceTheMergeScreensAreInstalled)
{
    // Must come before the collection is shown, since its load already goes through the link to
    // reset the filter popup.
    MergeScreensSetup::install();
    CardCollectionScreen* cards = CardCollectionScreen::screen();
    log = zptest::capturedStdout([&] {
        cards->show();
        settle();
    });
    EXPECT_EQ(log.find("no link is installed for the card filter popup"), std::string::npos) << log;
    EXPECT_EQ(SelectCardsFilterPopup::screen()->mode, Mode::Collection) << "the collection resets it at load";
    cards->filterTouched();
    settle();
    ASSERT_TRUE(shown("SelectCardsFilterPopup"));
    SelectCardsFilterPopup* popup = SelectCardsFilterPopup::screen();
    EXPECT_EQ(textOf(*popup, "OnlyOwnedText1"), "Owned");
    // Nothing is owned: the owned-only list is empty, and showing the unowned ones fills it.
    EXPECT_EQ(popup->cardsFound, 0);
    // One tap makes the whole round: the popup passes its settings to the collection, which stages
    // them, filters its cards again and reports the new count back. The count goes from 0 to 4,
    // the four cards that SetUp stored.
    EXPECT_TRUE(activity(*popup, "onlyNeededTouched"));
    EXPECT_TRUE(cards->stagedState.filter.includeNotOwned);
    EXPECT_EQ(textOf(*popup, "QuantityText"), "4 Cards Found");
    EXPECT_EQ(popup->cardsFound, 4);
}

}  // namespace card_filter_popup_test
